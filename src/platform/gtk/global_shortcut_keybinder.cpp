#include "platform/gtk/global_shortcut_keybinder.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>
// Xlib defines Status (and more) as macros; ours is a type.
#undef Status

#include <cstring>

namespace wispane {

struct KeybinderShortcuts::Binding {
  KeyCombination combination;
  std::string accelerator;
  ShortcutHandler handler;
  std::weak_ptr<KeybinderShortcuts*> owner;
};

namespace {

// keybinder and GTK take X keysym names.
std::string keysym_name(const std::string& key) {
  static const std::map<std::string, std::string, std::less<>> names{
      {"ArrowDown", "Down"},   {"ArrowLeft", "Left"},   {"ArrowRight", "Right"},    {"ArrowUp", "Up"},
      {"Backspace", "BackSpace"}, {"Delete", "Delete"}, {"End", "End"},             {"Enter", "Return"},
      {"Escape", "Escape"},    {"Home", "Home"},        {"Insert", "Insert"},       {"PageDown", "Page_Down"},
      {"PageUp", "Page_Up"},   {"Space", "space"},      {"Tab", "Tab"},
  };
  if (auto it = names.find(key); it != names.end()) return it->second;
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return std::string(1, static_cast<char>(key[0] - 'A' + 'a'));
  return key;  // digits and F1-F12 are their own keysym names
}

std::string accelerator_for(const KeyCombination& c) {
  std::string accel;
  if (c.modifiers & kModifierCommand) accel += "<Super>";
  if (c.modifiers & kModifierCtrl) accel += "<Control>";
  if (c.modifiers & kModifierAlt) accel += "<Alt>";
  if (c.modifiers & kModifierShift) accel += "<Shift>";
  return accel + keysym_name(c.key);
}

// keybinder writes its own warning when a grab fails; the caller gets the
// error as a value instead, so that warning is kept off standard error.
void quiet_failed_binding_warning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (message && std::strncmp(message, "Binding '", 9) == 0) return;
  g_log_default_handler(domain, level, message, nullptr);
}

struct Delivery {
  std::weak_ptr<KeybinderShortcuts*> owner;
  KeyCombination combination;
};

}  // namespace

// NOTE: keybinder reports key presses only (it listens for KeyPress on the root
// window), so handlers registered here never see ShortcutEvent::Released.
//
// The handler runs from an idle callback rather than inside keybinder's event
// filter: keybinder walks its binding list while it calls us, and a handler
// that unregisters a shortcut (a change of shortcut does) would change that
// list under it.
static void on_keybinder_press(const char*, void* user_data) {
  auto* binding = static_cast<KeybinderShortcuts::Binding*>(user_data);
  auto* delivery = new Delivery{binding->owner, binding->combination};
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Delivery*>(data);
        if (auto alive = d->owner.lock()) {
          (*alive)->deliver_press_for_backend(d->combination);
        }
        return G_SOURCE_REMOVE;
      },
      delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
}

KeybinderShortcuts::KeybinderShortcuts()
    : m_thread(std::this_thread::get_id()), m_alive(std::make_shared<KeybinderShortcuts*>(this)) {}

KeybinderShortcuts::~KeybinderShortcuts() { (void)unregister_all(); }

Result<std::unique_ptr<KeybinderShortcuts>> KeybinderShortcuts::create() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return Error{std::string(kShortcutNoX11Text)};
  static bool initialised = false;
  if (!initialised) {
    keybinder_init();
    // Raw mode matches the grabbed key code and modifiers as they are, so that
    // "Shift+A" fires for Shift with the A key instead of depending on which
    // symbol Shift turns the key into.
    keybinder_set_use_cooked_accelerators(FALSE);
    initialised = true;
  }
  return std::unique_ptr<KeybinderShortcuts>(new KeybinderShortcuts());
}

void KeybinderShortcuts::assert_main_thread() const {
  if (std::this_thread::get_id() != m_thread) {
    g_error("KeybinderShortcuts used off the thread that created it");
  }
}

Status KeybinderShortcuts::register_shortcut(std::string_view text, ShortcutHandler handler) {
  assert_main_thread();
  KeyCombination combination = TRY(parse_key_combination(text));
  if (m_bindings.contains(combination)) return Error{std::string(kShortcutAlreadyRegisteredText)};

  std::string accelerator = accelerator_for(combination);
  guint keyval = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(accelerator.c_str(), &keyval, &mods);
  GdkKeymapKey* keys = nullptr;
  gint n_keys = 0;
  if (keyval == 0 || !gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                                        keyval, &keys, &n_keys)) {
    return Error{"键盘上没有这个按键：" + combination.key};
  }
  g_free(keys);

  auto binding = std::make_unique<Binding>(Binding{combination, accelerator, std::move(handler), m_alive});
  guint log_handler = g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, quiet_failed_binding_warning, nullptr);
  gboolean bound = keybinder_bind(accelerator.c_str(), on_keybinder_press, binding.get());
  g_log_remove_handler(nullptr, log_handler);
  if (!bound) {
    // The key exists (checked above), so a refused grab means another X
    // client holds the combination. keybinder has already let go of the
    // variants (with Num Lock, Caps Lock, ...) that it did get.
    return Error{std::string(kShortcutTakenText)};
  }
  m_bindings.emplace(std::move(combination), std::move(binding));
  return ok();
}

Status KeybinderShortcuts::unregister_shortcut(std::string_view text) {
  assert_main_thread();
  KeyCombination combination = TRY(parse_key_combination(text));
  auto it = m_bindings.find(combination);
  if (it == m_bindings.end()) return Error{std::string(kShortcutNotRegisteredText)};
  keybinder_unbind(it->second->accelerator.c_str(), on_keybinder_press);
  m_bindings.erase(it);
  return ok();
}

Status KeybinderShortcuts::unregister_all() {
  assert_main_thread();
  for (auto& [combination, binding] : m_bindings) keybinder_unbind(binding->accelerator.c_str(), on_keybinder_press);
  m_bindings.clear();
  return ok();
}

void KeybinderShortcuts::deliver_press_for_backend(const KeyCombination& combination) {
  auto it = m_bindings.find(combination);
  // Unregistered between the press and this delivery: the press is dropped.
  if (it == m_bindings.end()) return;
  // A copy, because the handler may unregister (and so destroy) its own binding.
  ShortcutHandler handler = it->second->handler;
  if (handler) handler(combination, ShortcutEvent::Pressed);
}

namespace {

class UnavailableShortcuts final : public GlobalShortcuts {
 public:
  explicit UnavailableShortcuts(std::string reason) : m_reason(std::move(reason)) {}
  Status register_shortcut(std::string_view text, ShortcutHandler) override {
    TRY(parse_key_combination(text));
    return Error{m_reason};
  }
  Status unregister_shortcut(std::string_view text) override {
    TRY(parse_key_combination(text));
    return Error{std::string(kShortcutNotRegisteredText)};
  }
  // Nothing was ever registered, so there is nothing to release.
  Status unregister_all() override { return ok(); }

 private:
  std::string m_reason;
};

}  // namespace

std::unique_ptr<GlobalShortcuts> create_global_shortcuts() {
  auto created = KeybinderShortcuts::create();
  if (created) return std::move(*created);
  return std::make_unique<UnavailableShortcuts>(std::move(created).error());
}

}  // namespace wispane
