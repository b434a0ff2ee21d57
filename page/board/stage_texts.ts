// The texts of the eight stages: navigation label and subtitle, toolbar title and help, tip.
import type { StageId } from "../model/stages.ts";

export interface StageTexts {
  label: string;
  short?: string; // the navigation label where the full one does not fit
  subtitle: string;
  title: string;
  help: string;
  tip: string;
}

export const STAGE_TEXTS: Record<StageId, StageTexts> = {
  devices: {
    label: "Urządzenia",
    subtitle: "Rozmieść elementy",
    title: "Rozmieszczanie urządzeń",
    help: "Przeciągnij elementy i ustaw je na planszy.",
    tip: "Przeciągnij elementy i ustaw je na planszy.",
  },
  bus: {
    label: "Magistrala",
    subtitle: "Połącz przewody",
    title: "Łączenie magistrali",
    help: "Połącz zielonym przewodem wszystkie urządzenia.",
    tip: "Połącz zielonym przewodem wszystkie urządzenia.",
  },
  power230: {
    label: "Zasilanie 230 V",
    subtitle: "Prowadzenie kabla zasilającego",
    title: "Zasilanie 230 V",
    help: "Prowadzenie kabla zasilającego",
    tip:
      "Kliknij czerwony zacisk początkowy, potem klikaj dowolne punkty trasy i zakończ na drugim " +
      "czerwonym zacisku. Trasę można później edytować dokładnie jak magistralę KNX.",
  },
  params: {
    label: "Parametryzacja",
    subtitle: "Ustaw funkcje",
    title: "Parametryzacja",
    help: "Otwórz parametry przy urządzeniach i wybierz ich funkcje.",
    tip: "Otwórz parametry przy urządzeniach i wybierz ich funkcje.",
  },
  address: {
    label: "Adresowanie",
    subtitle: "IA i adresy grupowe",
    title: "Adresowanie KNX",
    help: "Ustaw adresy indywidualne i grupowe.",
    tip: "Ustaw adresy indywidualne i grupowe.",
  },
  layout: {
    label: "Układanie elementów i instalacji",
    short: "Układanie",
    subtitle: "Rozplanuj wizualizację systemu, ustaw elementy, trasy, tło i przezroczystość.",
    title: "Układanie elementów i instalacji",
    help: "Rozplanuj wizualizację systemu, ustaw elementy, trasy, tło i przezroczystość.",
    tip: "Rozplanuj wizualizację systemu, ustaw elementy, trasy, tło i przezroczystość.",
  },
  run: {
    label: "Uruchomienie",
    subtitle: "Testuj instalację",
    title: "Uruchomienie instalacji",
    help: "Naciśnij sensor i obserwuj telegram — animacja spowolniona do celów dydaktycznych.",
    tip: "Naciśnij sensor i obserwuj pojedynczy telegram.",
  },
  app: {
    label: "Wizualizacja",
    subtitle: "KNX Brevanta Visu",
    title: "KNX Brevanta Visu",
    help: "Połącz aplikację przez lokalny KNXnet/IP Bridge.",
    tip: "Połącz aplikację przez lokalny KNXnet/IP Bridge.",
  },
};

// What the toolbar and the tip show before the first stage change.
export const START_TEXTS = {
  title: "Rozmieszczanie urządzeń",
  help: "Przeciągnij urządzenia z zestawu na planszę.",
  tip: "Dodaj zasilacz, sensor i wybrane urządzenia wykonawcze.",
};
