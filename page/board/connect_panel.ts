// The connection panel of the visualisation stage, the IP interface's head line, the version
// label and badge, and the close command.
import { STAGE_IDS } from "../model/stages.ts";
import { isValidIndividualAddress } from "../model/individual_address.ts";
import { hostLink, link } from "./host_link_board.ts";
import { readBootGlobals } from "../services/boot_globals.ts";
import { T } from "../services/i18n.ts";
import { onLanguageChange } from "../services/localization.ts";
import { clock, installation } from "./context.ts";
import { byId, esc } from "./dom.ts";

const PRODUCT = "KNX Lab";

function panelHtml(): string {
  const steps = [
    "W aplikacji wybierz połączenie KNXnet/IP Tunnelling.",
    "Wpisz adres komputera oraz port 3671.",
    "Dodaj ręcznie adresy grupowe używane na planszy.",
    "Wysyłaj polecenia i obserwuj telegramy.",
  ];
  return (
    `<div class="connectStage">${esc(T("ETAP "))}${STAGE_IDS.length}</div>` +
    `<h3 class="connectTitle">${esc(T("Połączenie z KNX Brevanta Visu"))}</h3>` +
    `<div class="connectStores"><figure><div class="storeTile" aria-hidden="true">App Store</div><figcaption>iPhone / iPad</figcaption></figure>` +
    `<div class="appIcon" aria-hidden="true">KNX</div>` +
    `<figure><div class="storeTile" aria-hidden="true">Google Play</div><figcaption>Android</figcaption></figure></div>` +
    `<p>${esc(T("Uruchom lokalny KNX Bridge na komputerze. Telefon i komputer muszą znajdować się w tej samej sieci."))}</p>` +
    `<label class="connectField"><span>${esc(T("Adres komputera"))}</span><input id="bridgeIp" placeholder="${esc(
      T("np. 192.168.1.20"),
    )}" value="${esc(hostLink.currentBridgeIp())}"></label>` +
    `<label class="connectField"><span>${esc(T("Port KNXnet/IP"))}</span><input value="3671" readonly></label>` +
    `<button type="button" id="bridgeCheck">${esc(T("Sprawdź lokalny Bridge"))}</button>` +
    `<div id="bridgeState"><span></span></div>` +
    `<ol class="connectSteps">${steps.map((s) => `<li>${esc(T(s))}</li>`).join("")}</ol>` +
    `<p class="connectNote">${esc(T("KNX Brevanta Bridge działa automatycznie"))}</p>` +
    `<a class="connectDiagnostics" href="/diagnostics" download="KNX-Bridge-diagnostics.json">${esc(
      T("Zapisz diagnostykę połączenia"),
    )}</a>` +
    `<p class="connectNote">${esc(T("Dodaj interfejs IP, połącz go z zasilaną magistralą i nadaj adres indywidualny."))}</p>`
  );
}

function showState(): void {
  const state = document.getElementById("bridgeState");
  if (state) {
    state.classList.toggle("connected", link.bridgeConnected);
    state.querySelector("span")!.textContent = T(link.stateText);
  }
  // The IP interface's head line names the computer's address while the link is up.
  for (const box of document.querySelectorAll<HTMLElement>('.device[data-type="ipInterface"]')) {
    const device = installation.devices.find((d) => d.id === box.dataset.deviceId);
    const line = box.querySelector(".deviceSub");
    if (!device || !line) continue;
    const ip = hostLink.currentBridgeIp();
    line.textContent =
      link.bridgeConnected && ip
        ? `${isValidIndividualAddress(device.ia) ? device.ia : "—"} · IP: ${ip}`
        : device.ia || T("wpisz adres poniżej");
  }
}

// The version labels are fixed parts of the page (the header, the welcome and the about
// dialogs): found once, not looked for in the whole document at every tick and switch.
let labels: HTMLElement[] | null = null;

function versionLabels(again = false): void {
  const boot = readBootGlobals();
  labels ??= [...document.querySelectorAll<HTMLElement>(".welcomeVersion, .appVersion")];
  for (const label of labels) {
    if (!again && label.dataset.version === boot.version) continue;
    label.dataset.version = boot.version;
    label.innerHTML = `${esc(T("Wersja"))} ${esc(boot.version)} <small>(baza 1.34.29)</small>`;
  }
  const badge = byId("buildBadge");
  const text = `${PRODUCT} v${boot.version} · build ${boot.buildStamp}`;
  if (badge.textContent !== text) badge.textContent = text;
}

export function installConnectPanel(): void {
  const panel = byId("appConnectPanel");
  panel.innerHTML = panelHtml();
  panel.addEventListener("click", (event) => {
    const button = (event.target as Element).closest<HTMLButtonElement>("#bridgeCheck");
    if (!button) return;
    button.disabled = true;
    void hostLink.checkBridge().finally(() => {
      button.disabled = false;
    });
  });
  panel.addEventListener("input", (event) => {
    const input = event.target as HTMLInputElement;
    if (input.id === "bridgeIp") hostLink.setBridgeIp(input.value.trim());
  });
  hostLink.onLinkState(() => {
    const input = document.getElementById("bridgeIp") as HTMLInputElement | null;
    if (input && document.activeElement !== input && input.value !== hostLink.currentBridgeIp()) input.value = hostLink.currentBridgeIp();
    showState();
  });
  showState();
  versionLabels();
  clock().setInterval(versionLabels, 800);
  onLanguageChange(() => {
    versionLabels(true);
    showState();
  });
}
