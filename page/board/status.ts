// The bus state in the header and the status bar.
import { busLiveIds, countsAsConnected } from "../model/bus_live.ts";
import type { Installation } from "../model/installation.ts";
import { T } from "../services/i18n.ts";
import { installation } from "./context.ts";
import { byId } from "./dom.ts";

// Whether a KNX power supply has its 230 V; the 230 V layer answers this once it exists.
let powerSupplyFed: (installation: Installation, id: string) => boolean = () => true;

export function setPowerSupplyFed(check: (installation: Installation, id: string) => boolean): void {
  powerSupplyFed = check;
}

// Live: a power supply exists and every other device is on a powered segment.
export function busIsLive(): boolean {
  const supplies = installation.devices.filter((d) => d.type === "power");
  if (supplies.length === 0) return false;
  const live = busLiveIds(installation);
  return installation.devices.every(
    (d) => d.type === "power" || countsAsConnected(d.type) || live.has(d.id),
  );
}

export function updateStatus(): void {
  const supplies = installation.devices.filter((d) => d.type === "power");
  const live = busIsLive();
  const badge = byId("busBadge");
  badge.classList.toggle("live", live);
  let text = live ? "29 V DC · aktywna" : "Brak zasilania lub przerwa";
  if (supplies.length > 0 && !supplies.some((d) => powerSupplyFed(installation, d.id))) {
    text = "AWARIA ZASILANIA LINII KNX";
    badge.classList.remove("live");
    badge.classList.add("fault");
  } else {
    badge.classList.remove("fault");
  }
  byId("busBadgeText").textContent = T(text);
  byId("statusDot").classList.toggle("on", live);
  byId("statusPower").textContent = live ? `${T("Zasilanie: ")}29 V DC` : T("Zasilanie: brak");
  byId("statusCounts").textContent =
    `${installation.devices.length}${T(" urządzeń")} · ${installation.connections.length}${T(" KNX · ")}` +
    `${installation.powerCables.length}${T(" × 230 V")}`;
}
