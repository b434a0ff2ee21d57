// What the host keeps for the page between its runs. Every run serves the page from a new
// loopback port, so the browser's own storage of an earlier run is out of reach; a host with a
// configuration folder says so in its boot script (__KNX_HOST_STORAGE__) and hands over the
// stored settings with the page itself (__KNX_SETTINGS__), before any page script runs. A page
// without the host, or a standalone simulation, has neither and keeps what it can in the browser.
declare global {
  interface Window {
    __KNX_HOST_STORAGE__?: boolean;
    __KNX_SETTINGS__?: Record<string, unknown>;
  }
}

export function hostKeepsData(from: Window = window): boolean {
  return from.__KNX_HOST_STORAGE__ === true && from.__KNX_AUTONOMOUS__ !== true;
}

// A setting as the host had it when it served the page; undefined when it has none.
export function hostSetting(key: string, from: Window = window): unknown {
  if (!hostKeepsData(from)) return undefined;
  const settings = from.__KNX_SETTINGS__;
  return settings && typeof settings === "object" && Object.prototype.hasOwnProperty.call(settings, key) ? settings[key] : undefined;
}

// Stores one setting at the host; what the host answers becomes the known settings, so a
// reload in this run starts from them too. A failure costs only the memory of the choice.
export async function storeHostSetting(key: string, value: string | number | boolean | null, from: Window = window): Promise<void> {
  if (!hostKeepsData(from) || hostSetting(key, from) === value) return;
  from.__KNX_SETTINGS__ = { ...(from.__KNX_SETTINGS__ ?? {}), [key]: value };
  try {
    const response = await fetch("/settings", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ [key]: value }),
    });
    const reply = (await response.json()) as { ok?: boolean; error?: string };
    if (!reply.ok) throw new Error(reply.error ?? "settings_failed");
  } catch (error) {
    console.error(error);
  }
}
