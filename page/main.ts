// The page's entry point: starts the board and the link to the host.
import { startBoard } from "./board/app.ts";
import { installAppDialogs, showWelcome } from "./board/app_dialogs.ts";
import { installConnectPanel } from "./board/connect_panel.ts";
import { initBridge } from "./services/host_link.ts";

startBoard();
installConnectPanel();
installAppDialogs();
showWelcome();
initBridge();
