// The bus state in the header and the status bar.
import { countsAsConnected } from "../model/bus_live.ts";
import { liveDeviceIds } from "./live_now.ts";
import { isPowered } from "./mains/mains_now.ts";
import { T } from "../services/i18n.ts";
import { installation } from "./context.ts";
import { byId, setText } from "./dom.ts";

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
  const lineFailure = supplies.length > 0 && !supplies.some((d) => isPowered(d));
  const live = !lineFailure && busIsLive();
  const badge = byId("busBadge");
  badge.classList.toggle("live", live);
  badge.classList.toggle("fault", lineFailure);
  const text = lineFailure ? "AWARIA ZASILANIA LINII KNX" : live ? "29 V DC · aktywna" : "Brak zasilania lub przerwa";
  setText(byId("busBadgeText"), T(text));
  byId("statusDot").classList.toggle("on", live);
  setText(byId("statusPower"), live ? `${T("Zasilanie: ")}29 V DC` : T("Zasilanie: brak"));
  setText(
    byId("statusCounts"),
    `${installation.devices.length}${T(" urządzeń")} · ${installation.connections.length}${T(" KNX · ")}` +
      `${installation.powerCables.length}${T(" × 230 V")}`,
  );
}
