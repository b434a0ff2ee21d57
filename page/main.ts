// The page's entry point: reads what the host handed over and fills the document shell.
import { readBootGlobals } from "./services/boot_globals.ts";

const boot = readBootGlobals();

const version = document.getElementById("appVersion");
if (version) version.textContent = boot.version ? `v${boot.version}` : "";

const linkState = document.getElementById("appLinkState");
if (linkState) linkState.textContent = boot.desktop ? "" : "Tryb przeglądarki";
