// The page's entry point: starts the board and the link to the host.
import { startBoard } from "./board/app.ts";
import { installAppDialogs, showWelcome } from "./board/app_dialogs.ts";
import { installConnectPanel } from "./board/connect_panel.ts";
import { initBridge } from "./board/host_link_board.ts";

startBoard();
installConnectPanel();
installAppDialogs();
showWelcome();
initBridge();
