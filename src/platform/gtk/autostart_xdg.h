#pragma once

// Start at login as an XDG autostart entry: "<identifier>.desktop" in
// $XDG_CONFIG_HOME/autostart (or ~/.config/autostart), launching the installed
// program with no extra arguments.

#include <filesystem>
#include <string>

#include "platform/autostart.h"

namespace wispane {

struct AutostartOptions {
  std::string identifier;  // "com.maruvo.wispane"
  std::string name;        // the entry's Name, "Wispane"
  // The program the entry launches; empty means the running program
  // (/proc/self/exe).
  std::filesystem::path executable;
};

class XdgAutostart final : public Autostart {
 public:
  explicit XdgAutostart(AutostartOptions options) : m_options(std::move(options)) {}

  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

  // Where the entry lives, resolved from the environment at each call, so the
  // answer follows XDG_CONFIG_HOME as the session sets it.
  Result<std::filesystem::path> entry_path() const;

 private:
  AutostartOptions m_options;
};

// The Exec value for a program path without arguments: the path in double
// quotes with the Desktop Entry quoting rules applied (the key file's own
// string escapes come on top when the entry is written). Fails for a path that
// is not UTF-8 (an entry file must be UTF-8).
Result<std::string> desktop_exec_for(const std::string& program_path);

// The whole entry file.
Result<std::string> autostart_entry_text(const std::string& name, const std::string& program_path);

}  // namespace wispane
