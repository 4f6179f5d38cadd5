#include "platform/gtk/global_shortcut_keybinder.h"

#include <X11/XKBlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>
// Xlib defines Status (and more) as macros; ours is a type.
#undef Status

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/check.h"

namespace wispane {

struct KeybinderShortcuts::Binding {
  KeyCombination combination;
  std::string accelerator;
  ShortcutHandler handler;
  std::weak_ptr<KeybinderShortcuts*> owner;
  std::vector<int> keycodes;  // the keys that give the combination's key
  // Between a press and the release of its key. A key held down repeats its
  // press (the server's auto-repeat); one physical press acts once.
  bool held = false;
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
  ShortcutEvent event;
};

// The handler runs from an idle callback rather than inside an event filter:
// keybinder walks its binding list while it calls us, and a handler that
// unregisters a shortcut (a change of shortcut does) would change that list
// under it.
void deliver_later(const std::weak_ptr<KeybinderShortcuts*>& owner, const KeyCombination& combination,
                   ShortcutEvent event) {
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Delivery*>(data);
        if (auto alive = d->owner.lock()) (*alive)->deliver_for_backend(d->combination, d->event);
        return G_SOURCE_REMOVE;
      },
      new Delivery{owner, combination, event}, [](gpointer data) { delete static_cast<Delivery*>(data); });
}

// Sees the releases of grabbed keys, which keybinder ignores: while a grab is
// active the key's events come to the root window.
GdkFilterReturn watch_key_releases(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  const XEvent* event = static_cast<const XEvent*>(xevent);
  if (event->type == KeyRelease) static_cast<KeybinderShortcuts*>(data)->note_key_release(event->xkey.keycode);
  return GDK_FILTER_CONTINUE;
}

}  // namespace

static void on_keybinder_press(const char*, void* user_data) {
  auto* binding = static_cast<KeybinderShortcuts::Binding*>(user_data);
  if (binding->held) return;  // an auto-repeat of the press that acted
  binding->held = true;
  deliver_later(binding->owner, binding->combination, ShortcutEvent::Pressed);
}

KeybinderShortcuts::KeybinderShortcuts()
    : m_thread(std::this_thread::get_id()), m_alive(std::make_shared<KeybinderShortcuts*>(this)) {
  gdk_window_add_filter(gdk_get_default_root_window(), watch_key_releases, this);
}

KeybinderShortcuts::~KeybinderShortcuts() {
  gdk_window_remove_filter(gdk_get_default_root_window(), watch_key_releases, this);
  (void)unregister_all();
}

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
    // A held key then repeats as presses alone, with one release at the end,
    // so that a press can be paired with its release.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(GDK_DISPLAY_XDISPLAY(display), True, &detectable);
    initialised = true;
  }
  return std::unique_ptr<KeybinderShortcuts>(new KeybinderShortcuts());
}

void KeybinderShortcuts::assert_main_thread() const {
  WISPANE_CHECK(std::this_thread::get_id() == m_thread, "KeybinderShortcuts is used on the thread that created it");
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
  std::vector<int> keycodes;
  for (gint i = 0; i < n_keys; ++i) keycodes.push_back(static_cast<int>(keys[i].keycode));
  g_free(keys);

  auto binding =
      std::make_unique<Binding>(Binding{combination, accelerator, std::move(handler), m_alive, std::move(keycodes)});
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

void KeybinderShortcuts::note_key_release(int keycode) {
  for (auto& [combination, binding] : m_bindings) {
    if (!binding->held) continue;
    if (std::find(binding->keycodes.begin(), binding->keycodes.end(), keycode) == binding->keycodes.end()) continue;
    binding->held = false;
    deliver_later(m_alive, combination, ShortcutEvent::Released);
  }
}

void KeybinderShortcuts::deliver_for_backend(const KeyCombination& combination, ShortcutEvent event) {
  auto it = m_bindings.find(combination);
  // Unregistered between the key event and this delivery: the event is dropped.
  if (it == m_bindings.end()) return;
  // A copy, because the handler may unregister (and so destroy) its own binding.
  ShortcutHandler handler = it->second->handler;
  if (handler) handler(combination, event);
}

namespace {

// Stands in for the key grab where the display cannot give one, answering as
// the grab itself would: a text that does not parse gets the parser's error, a
// registration the reason, and since nothing is ever registered, unregistering
// a combination answers that it is not registered.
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
