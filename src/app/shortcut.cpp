#include "app/shortcut.h"

#include <memory>
#include <optional>
#include <string>

#include "app/shortcut_status.h"
#include "base/diag.h"
#include "base/text.h"
#include "browser/auto_hide.h"
#include "browser/placement.h"
#include "browser/webview_ops.h"
#include "platform/app.h"
#include "storage/codec.h"
#include "storage/store.h"
#include "storage/validate.h"

namespace wispane {

namespace {

// The key grabs belong to the main thread; set_global_shortcut runs in the
// app-data write queue and hands them over.
Status unregister_global_shortcut(App& app, std::string_view text) {
  return app.call_on_main([&app, text] { return app.state<GlobalShortcuts>().unregister_shortcut(text); });
}

// One press: the target browser window is hidden when visible, else brought
// onto the monitor under the mouse.
Status toggle_target_browser(App& app) {
  const std::uint64_t last_active = app.state<VisibilityController>().last_active_browser.load();
  const std::uint64_t id = TRY(resolve_target_browser(app, last_active));
  const std::shared_ptr<Window> window = TRY(browser_window_by_id(app, id));
  if (TRY(window->is_visible())) return hide_browser_window(app, id, *window);
  return show_browser_on_cursor_screen(app, id, *window);
}

}  // namespace

Status register_global_shortcut(App& app, std::string_view text) {
  // The handler holds the application by reference: the facility and its
  // handlers go with the application at the end of the run.
  Status registered = app.call_on_main([&app, text] {
    return app.state<GlobalShortcuts>().register_shortcut(
        text, [&app](const KeyCombination& combination, ShortcutEvent event) {
          on_global_shortcut(app, combination, event);
        });
  });
  if (!registered) return Error{std::string(text) + " 注册失败：" + registered.error()};
  return ok();
}

void on_global_shortcut(App& app, const KeyCombination&, ShortcutEvent event) {
  if (event == ShortcutEvent::Released) return;
  if (Status toggled = toggle_target_browser(app); !toggled) diag("GLOBAL_SHORTCUT_ERROR", toggled.error());
}

void register_shortcut_at_start(App& app) {
  const Result<AppSettings> settings = read_app_settings(app.state<AppDataStore>());
  const std::string text = settings ? settings->shortcut : std::string(kDefaultShortcut);
  std::optional<std::string> error;
  if (Status registered = register_global_shortcut(app, text); !registered) {
    diag("GLOBAL_SHORTCUT_REGISTER_ERROR", registered.error());
    error = registered.error();
  }
  set_shortcut_status(app.state<ShortcutStatus>(), text, std::move(error));
}

Result<AppSettings> save_shortcut_setting(AppDataStore& store, std::string_view text) {
  std::string valid = TRY(validate_shortcut_text(text));
  return save_app_data(store, [&](AppDataSnapshot& snapshot) -> Result<AppSettings> {
    snapshot.settings.shortcut = valid;
    return snapshot.settings;
  });
}

std::string append_rollback_error(std::string primary, std::string_view label, const Status& rollback) {
  if (rollback) return primary;
  primary += "；";
  primary += label;
  primary += "：";
  primary += rollback.error();
  return primary;
}

Result<json::Value> set_global_shortcut(App& app, std::string_view shortcut) {
  ShortcutStatus& status = app.state<ShortcutStatus>();
  AppDataStore& store = app.state<AppDataStore>();
  const std::string new_text = trim_unicode(shortcut);

  // Held to the end, across the file write; the app-data locks come after it.
  auto update = status.update_lock.lock();
  if (!update) return Error{update.error()};

  const std::string old_text = current_shortcut(status);
  if (new_text == old_text && is_shortcut_ready(status)) {
    // Written again; the registration and the status stay as they are.
    return serialize_app_settings(TRY(save_shortcut_setting(store, new_text)));
  }
  // Read before anything is registered: the old text counts as registered only
  // when its registration did not fail.
  const bool old_registered = is_shortcut_ready(status);

  TRY(register_global_shortcut(app, new_text));

  // From here on both texts may be registered for a moment; every failure
  // undoes what was done and names each undo step that failed too.
  Result<AppSettings> saved = save_shortcut_setting(store, new_text);
  if (!saved) {
    return Error{append_rollback_error(std::move(saved).error(), "新快捷键注销失败",
                                       unregister_global_shortcut(app, new_text))};
  }
  if (old_registered) {
    if (Status released = unregister_global_shortcut(app, old_text); !released) {
      const Status new_released = unregister_global_shortcut(app, new_text);
      const Result<AppSettings> restored = save_shortcut_setting(store, old_text);
      const Status restored_status = restored ? ok() : Status(Error{restored.error()});
      std::string text = append_rollback_error("旧快捷键注销失败：" + released.error(), "新快捷键回收失败",
                                               new_released);
      return Error{append_rollback_error(std::move(text), "设置回滚失败", restored_status)};
    }
  }
  set_shortcut_status(status, new_text, std::nullopt);
  return serialize_app_settings(*saved);
}

}  // namespace wispane
