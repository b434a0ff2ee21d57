// The KNX IP interface: where the simulated bus meets the KNXnet/IP tunnelling server, so
// ETS and visualisation apps on the network reach the installation through it.
import type { DeviceView } from "./view.ts";

export const ipInterfaceView: DeviceView = {
  type: "ipInterface",
  faceHtml: () =>
    `<div class="faceIpInterface"><div class="ipBrand">KNXnet/IP</div>` +
    `<div class="ipPort">UDP 3671</div><div class="ipTools">ETS / KNX Brevanta Visu</div></div>`,
  paramsHtml: () => "",
};
