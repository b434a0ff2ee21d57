// The globals the host's boot script sets before any page script runs. A page opened without
// the host (a file on disk) has none of them.
declare global {
  interface Window {
    __KNX_QUIT_TOKEN__?: string;
    __KNX_DESKTOP__?: boolean;
    __KNX_BUILD_VERSION__?: string;
    __KNX_BUILD_STAMP__?: string;
    __KNX_HEARTBEAT__?: () => void;
    __KNX_AUTONOMOUS__?: boolean;
    __KNX_AUTONOMOUS_PROJECT_B64__?: string;
  }
}

export interface BootGlobals {
  desktop: boolean;
  quitToken: string;
  version: string;
  buildStamp: string;
  autonomous: boolean;
  autonomousProjectBase64: string;
}

export function readBootGlobals(from: Window = window): BootGlobals {
  return {
    desktop: from.__KNX_DESKTOP__ === true,
    quitToken: from.__KNX_QUIT_TOKEN__ ?? "",
    version: from.__KNX_BUILD_VERSION__ ?? "",
    buildStamp: from.__KNX_BUILD_STAMP__ ?? "",
    autonomous: from.__KNX_AUTONOMOUS__ === true,
    autonomousProjectBase64: from.__KNX_AUTONOMOUS_PROJECT_B64__ ?? "",
  };
}
