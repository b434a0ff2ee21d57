// The page's entry point: starts the board and the link to the host.
import { startBoard } from "./board/app.ts";
import { installAppDialogs, showWelcome } from "./board/app_dialogs.ts";
import { startAutonomousMode } from "./board/autonomous_mode.ts";
import { installConnectPanel } from "./board/connect_panel.ts";
import { initBridge } from "./board/host_link_board.ts";
import { installStandaloneExport } from "./board/standalone_export.ts";
import { initLocalization } from "./services/localization.ts";

startBoard();
installStandaloneExport();
installConnectPanel();
installAppDialogs();
showWelcome();
// An exported simulation loads its project before the host link pushes the device list.
startAutonomousMode();
initBridge();
initLocalization();
