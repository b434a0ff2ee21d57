// One view entry per device type, registered from one explicit list and keyed by the same type
// id as the behaviour registry. Start-up fails loudly when a type lacks its view.
import { TYPE_IDS } from "../../model/catalogue.ts";
import { couplerView } from "./coupler_view.ts";
import { dimmerView } from "./dimmer_view.ts";
import { infoPanelView } from "./info_panel_view.ts";
import { ipInterfaceView } from "./ip_interface_view.ts";
import { junctionView } from "./junction_view.ts";
import { logicView } from "./logic_view.ts";
import { powerView } from "./power_view.ts";
import { presenceView } from "./presence_view.ts";
import { temperatureView } from "./temperature_view.ts";
import { multiSwitchView, switch1View } from "./push_button_view.ts";
import { relay1View, relay4View } from "./relay_view.ts";
import { blind4View, blindView } from "./blind_view.ts";
import { airconView, radiatorView } from "./climate_view.ts";
import { textLabelView } from "./text_label_view.ts";
import { thermostatView } from "./thermostat_view.ts";
import { weatherView } from "./weather_view.ts";
import { valueSliderView } from "./slider_view.ts";
import { clockView } from "./clock_view.ts";
import { sceneView } from "./scene_view.ts";
import { blockView } from "../mains/block_view.ts";
import { breakerView } from "../mains/breaker_view.ts";
import { distributionBoardView } from "../mains/distribution_board_view.ts";
import { blindMotorView, fanView, lampView } from "../mains/load_views.ts";
import type { DeviceView } from "./view.ts";

const VIEWS: readonly DeviceView[] = [
  powerView,
  ipInterfaceView,
  switch1View,
  multiSwitchView,
  presenceView,
  temperatureView,
  weatherView,
  valueSliderView,
  relay1View,
  relay4View,
  dimmerView,
  blindView,
  blind4View,
  radiatorView,
  airconView,
  infoPanelView,
  junctionView,
  couplerView,
  textLabelView,
  thermostatView,
  clockView,
  sceneView,
  logicView,
  distributionBoardView,
  breakerView,
  blockView,
  lampView,
  blindMotorView,
  fanView,
];

const byType = new Map(VIEWS.map((view) => [view.type, view]));

export function viewOf(type: string): DeviceView {
  const view = byType.get(type);
  if (!view) throw new Error(`device type "${type}" has no view`);
  return view;
}

// Throws, naming every problem, when the list and the catalogue disagree.
export function assertViewsComplete(
  entries: readonly DeviceView[] = VIEWS,
  catalogue: readonly string[] = TYPE_IDS,
): void {
  const types = entries.map((view) => view.type);
  const missing = catalogue.filter((type) => !types.includes(type));
  const unknown = types.filter((type) => !catalogue.includes(type));
  const doubled = types.filter((type, i) => types.indexOf(type) !== i);
  if (missing.length || unknown.length || doubled.length) {
    throw new Error(`device views incomplete: missing [${missing}] unknown [${unknown}] doubled [${doubled}]`);
  }
}
