#pragma once

// The global-shortcut facility on X11, through keybinder (an X key grab on the
// root window). Main thread only, after GTK is initialised.

#include <map>
#include <memory>
#include <thread>

#include "platform/global_shortcut.h"

namespace wispane {

class KeybinderShortcuts final : public GlobalShortcuts {
 public:
  // Fails with kShortcutNoX11Text when GDK's display is not an X11 one
  // (Wayland, or no display at all).
  static Result<std::unique_ptr<KeybinderShortcuts>> create();
  ~KeybinderShortcuts() override;

  KeybinderShortcuts(const KeybinderShortcuts&) = delete;
  KeybinderShortcuts& operator=(const KeybinderShortcuts&) = delete;

  Status register_shortcut(std::string_view text, ShortcutHandler handler) override;
  Status unregister_shortcut(std::string_view text) override;
  Status unregister_all() override;

  struct Binding;
  // Called by the idle callback that carries a press or a release from the
  // event filters to the main loop; not for other callers.
  void deliver_for_backend(const KeyCombination& combination, ShortcutEvent event);
  // A key was released (main thread, from the root window's event filter):
  // the bindings held down by it are free to fire again.
  void note_key_release(int keycode);

 private:
  KeybinderShortcuts();
  void assert_main_thread() const;

  std::thread::id m_thread;
  // Owned by us; keybinder holds a plain pointer to each as its user data.
  std::map<KeyCombination, std::unique_ptr<Binding>> m_bindings;
  // Pending deliveries hold a weak reference, so a press that arrives after
  // the facility (or the binding) is gone is dropped.
  std::shared_ptr<KeybinderShortcuts*> m_alive;
};

// The facility for this session: keybinder on X11; elsewhere (Wayland, no
// display) one that refuses every registration with the reason, so the
// program still starts and reports the shortcut as not ready.
std::unique_ptr<GlobalShortcuts> create_global_shortcuts();

}  // namespace wispane
