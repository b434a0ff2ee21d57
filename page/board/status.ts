// The bus state in the header and the status bar.
import { countsAsConnected } from "../model/bus_live.ts";
import { liveDeviceIds } from "./render.ts";
import { devicePowered } from "../model/supply.ts";
import { T } from "../services/i18n.ts";
import { installation } from "./context.ts";
import { byId } from "./dom.ts";

// Live: a power supply exists and every other device is on a powered segment.
export function busIsLive(): boolean {
  const supplies = installation.devices.filter((d) => d.type === "power");
  if (supplies.length === 0) return false;
  const live = liveDeviceIds();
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
  if (supplies.length > 0 && !supplies.some((d) => devicePowered(installation, d))) {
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
