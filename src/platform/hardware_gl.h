#pragma once

// Whether this machine draws GL in hardware. The engine's compositing draws
// every page through GL: on a GPU that is cheap, but where GL is drawn by the
// CPU (no GPU the session may use, as on most virtual machines and build
// servers) it costs each web process tens of megabytes and buys nothing a
// plain software drawing does not.

#include <filesystem>
#include <optional>
#include <string>

namespace wispane {

struct GlMachine {
  // The value of LIBGL_ALWAYS_SOFTWARE, if set: anything but "" , "0" and
  // "false" makes the GL library draw on the CPU whatever the machine has.
  std::optional<std::string> libgl_always_software;
  // Where the DRM render nodes are ("renderD128", ...): the engine's GPU path
  // allocates its buffers on one, so a session with none it may open has no
  // hardware GL.
  std::filesystem::path render_node_dir = "/dev/dri";
  // The kernel's view of those nodes, naming each node's driver
  // ("<dir>/renderD128/device/driver" links to it).
  std::filesystem::path drm_class_dir = "/sys/class/drm";
};

// The machine as this process finds it.
GlMachine this_gl_machine();

// True when a render node this process may open for reading and writing
// belongs to a driver that draws (the virtual "vgem" node only shares memory),
// and GL is not told to draw on the CPU.
bool has_hardware_gl(const GlMachine& machine);

}  // namespace wispane
