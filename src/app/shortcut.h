#pragma once

// The global shortcut: registering a text with its handler, the handler that
// toggles the target browser window, the start registration of set-up, and the
// command that swaps the registered shortcut for a new one, undoing every step
// it had made when a later step fails.

#include <string>
#include <string_view>

#include "base/json/read.h"
#include "base/result.h"
#include "platform/global_shortcut.h"
#include "storage/model.h"

namespace wispane {

class App;
struct AppDataStore;

// Parses and registers `text` system-wide with on_global_shortcut as its
// handler. Both a text that does not parse and a refused registration fail with
// "<text> 注册失败：<facility's text>".
Status register_global_shortcut(App& app, std::string_view text);

// A press hides the target browser window when it is visible and brings it
// onto the monitor under the mouse when it is hidden; a release does nothing.
// A failure is written as "GLOBAL_SHORTCUT_ERROR {}" and nothing else happens.
void on_global_shortcut(App& app, const KeyCombination& combination, ShortcutEvent event);

// Set-up's registration of the stored shortcut ("Ctrl+Alt+B" when the settings
// cannot be read). A failure is written as "GLOBAL_SHORTCUT_REGISTER_ERROR {}";
// either way the outcome goes into ShortcutStatus. Never fails set-up.
void register_shortcut_at_start(App& app);

// Validates the text (trimmed, 1 to 128 characters, no control characters)
// before any lock is taken, then stores it as the settings' shortcut and
// writes "app-data.json". Answers the settings after the change.
Result<AppSettings> save_shortcut_setting(AppDataStore& store, std::string_view text);

// The primary text alone when the rollback step succeeded, else the primary
// text, "；", the label, "：" and the rollback step's error.
std::string append_rollback_error(std::string primary, std::string_view label, const Status& rollback);

// The command body of set_global_shortcut: the settings after the change as
// JSON, or one error text that also names every undo step that failed.
// ShortcutStatus changes only when the whole change succeeded.
Result<json::Value> set_global_shortcut(App& app, std::string_view shortcut);

}  // namespace wispane
