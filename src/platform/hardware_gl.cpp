/*
 * Decides whether GL is drawn in hardware. this_gl_machine reads LIBGL_ALWAYS_SOFTWARE into a
 * GlMachine. has_hardware_gl checks that setting first, then looks for a renderD node the process
 * may read and write whose driver is not vgem.
 */
#include "platform/hardware_gl.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace wispane {

namespace {

// Empty, "0" and "false" leave GL free to use hardware; any other value, such as "1" or "true",
// forces software.
bool says_software(const std::optional<std::string>& value) {
  return value && !value->empty() && *value != "0" && *value != "false";
}

bool draws(const std::filesystem::path& drm_class_dir, const std::string& node) {
  std::error_code error;
  const auto driver = std::filesystem::read_symlink(drm_class_dir / node / "device" / "driver", error);
  // Unknown driver: count the node, as the engine would use it.
  return error || driver.filename() != "vgem";
}

}  // namespace

GlMachine this_gl_machine() {
  GlMachine machine;
  if (const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE")) machine.libgl_always_software = value;
  return machine;
}

bool has_hardware_gl(const GlMachine& machine) {
  if (says_software(machine.libgl_always_software)) return false;
  std::error_code error;
  // A folder that cannot be listed, or an error partway through the scan, ends the loop and
  // answers false.
  for (std::filesystem::directory_iterator it(machine.render_node_dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("renderD")) continue;
    if (::access(it->path().c_str(), R_OK | W_OK) != 0) continue;
    if (draws(machine.drm_class_dir, name)) return true;
  }
  return false;
}

}  // namespace wispane
