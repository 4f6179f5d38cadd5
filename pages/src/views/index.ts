import { start_app_shell } from "./app_shell";
import { start_border } from "./border";
import { start_toolbar } from "./toolbar";
import type { ViewControllers } from "./view";

export const VIEW_CONTROLLERS: ViewControllers = {
  launcher: start_app_shell,
  settings: start_app_shell,
  browser: start_toolbar,
  resize: start_border,
};
