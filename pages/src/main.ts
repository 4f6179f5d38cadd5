import "./styles/tokens.css";
import "./styles/shell.css";
import { bridge_call } from "./shell/command";
import { start_page } from "./shell/page";
import { VIEW_CONTROLLERS } from "./views";

document.addEventListener("DOMContentLoaded", () => {
  void start_page(window, bridge_call(window), VIEW_CONTROLLERS);
});
