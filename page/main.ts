// The page's entry point: reads what the host handed over and starts the board.
import { startBoard } from "./board/app.ts";
import { readBootGlobals } from "./services/boot_globals.ts";

const boot = readBootGlobals();
startBoard();

const version = document.getElementById("appVersion");
if (version) version.textContent = boot.version ? `v${boot.version}` : "";
