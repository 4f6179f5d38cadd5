/*
 * Tests has_hardware_gl, which decides from the device tree and the LIBGL_ALWAYS_SOFTWARE value
 * whether GL can draw on the GPU. Machine builds a small dev/dri and sys/class/drm tree in a
 * temporary folder and removes it on destruction. node adds device files and driver links to that
 * tree. described hands the folders and the software setting over as a GlMachine. Each case builds
 * a fresh Machine, so no case sees another's nodes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/hardware_gl.h"

namespace wispane {
namespace {

namespace fs = std::filesystem;

// A machine laid out in a folder: dev/dri with its nodes, sys/class/drm with
// each node's driver link.
class Machine {
 public:
  // Creates a private temporary root holding empty dev/dri and sys/class/drm folders.
  Machine() {
    // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/hardware-gl-XXXXXX";
    m_root = ::mkdtemp(pattern);
    fs::create_directories(m_root / "dev/dri");
    fs::create_directories(m_root / "sys/class/drm");
  }
  ~Machine() { fs::remove_all(m_root); }

  // Adds a device node with the given permission bits and, unless driver is empty, a device/driver
  // link pointing at a folder named after the driver.
  void node(const std::string& name, const std::string& driver, mode_t mode = 0666) {
    const fs::path path = m_root / "dev/dri" / name;
    // The node is an ordinary one-byte file; only its name and mode matter to the check.
    std::ofstream(path).put('\0');
    ::chmod(path.c_str(), mode);
    // An empty driver leaves the node without any driver link.
    if (driver.empty()) return;
    fs::create_directories(m_root / "sys/bus/drivers" / driver);
    fs::create_directories(m_root / "sys/class/drm" / name / "device");
    fs::create_symlink(m_root / "sys/bus/drivers" / driver, m_root / "sys/class/drm" / name / "device/driver");
  }

  // software is the LIBGL_ALWAYS_SOFTWARE value, or nullopt when the variable is unset.
  GlMachine described(std::optional<std::string> software = std::nullopt) const {
    return {std::move(software), m_root / "dev/dri", m_root / "sys/class/drm"};
  }

 private:
  fs::path m_root;
};

TEST(HardwareGl, ARenderNodeOfADrawingDriverIsHardwareUnlessGlIsToldToDrawOnTheCpu) {
  struct Case {
    const char* what;
    const char* node;
    const char* driver;
    std::optional<std::string> software;
    bool hardware;
  } cases[] = {
      {"a GPU's render node", "renderD128", "i915", std::nullopt, true},
      {"a driver the kernel does not name", "renderD128", "", std::nullopt, true},
      {"LIBGL_ALWAYS_SOFTWARE=1", "renderD128", "amdgpu", "1", false},
      {"LIBGL_ALWAYS_SOFTWARE=true", "renderD128", "amdgpu", "true", false},
      {"LIBGL_ALWAYS_SOFTWARE=0", "renderD128", "amdgpu", "0", true},
      {"LIBGL_ALWAYS_SOFTWARE empty", "renderD128", "amdgpu", "", true},
      {"only the virtual memory-sharing node", "renderD128", "vgem", std::nullopt, false},
      {"only a primary node (no render node)", "card0", "i915", std::nullopt, false},
  };
  for (const Case& c : cases) {
    Machine machine;
    machine.node(c.node, c.driver);
    EXPECT_EQ(has_hardware_gl(machine.described(c.software)), c.hardware) << c.what;
  }
}

TEST(HardwareGl, NoRenderNodeTheSessionMayOpenIsSoftware) {
  Machine none;
  // Folders that do not exist give software rather than an error.
  EXPECT_FALSE(has_hardware_gl(GlMachine{std::nullopt, "/nonexistent/dri", "/nonexistent/drm"})) << "no /dev/dri";
  EXPECT_FALSE(has_hardware_gl(none.described())) << "an empty /dev/dri";

  Machine both;
  both.node("renderD128", "vgem");
  both.node("renderD129", "nouveau");
  // One GPU render node is enough, whatever other nodes sit beside it.
  EXPECT_TRUE(has_hardware_gl(both.described())) << "a GPU beside the virtual node";

  // Root opens any file, so a node closed to the session is tried only as
  // another user.
  if (::geteuid() != 0) {
    Machine closed;
    // Mode 0000 closes the node to everyone but root, so the check has to try opening it rather
    // than only see that it exists.
    closed.node("renderD128", "i915", 0000);
    EXPECT_FALSE(has_hardware_gl(closed.described())) << "a render node the session may not open";
  }
}

}  // namespace
}  // namespace wispane
