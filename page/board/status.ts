// The bus state in the header and the status bar.
import { countsAsConnected } from "../model/bus_live.ts";
import { liveDeviceIds } from "./render.ts";
import { devicePowered } from "../model/supply.ts";
import { POWER_HOOKS } from "../devices/type_lookups.ts";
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
  // A supply without its own 230 V gives no 29 V, however well the bus is wired: the header
  // and the status bar tell the same truth.
  const lineFailure = supplies.length > 0 && !supplies.some((d) => devicePowered(installation, d, POWER_HOOKS));
  const live = !lineFailure && busIsLive();
  const badge = byId("busBadge");
  badge.classList.toggle("live", live);
  badge.classList.toggle("fault", lineFailure);
  const text = lineFailure ? "AWARIA ZASILANIA LINII KNX" : live ? "29 V DC · aktywna" : "Brak zasilania lub przerwa";
  byId("busBadgeText").textContent = T(text);
  byId("statusDot").classList.toggle("on", live);
  byId("statusPower").textContent = live ? `${T("Zasilanie: ")}29 V DC` : T("Zasilanie: brak");
  byId("statusCounts").textContent =
    `${installation.devices.length}${T(" urządzeń")} · ${installation.connections.length}${T(" KNX · ")}` +
    `${installation.powerCables.length}${T(" × 230 V")}`;
}
