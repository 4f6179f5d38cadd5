// Shell open through GIO with a temporary XDG MIME configuration that names a
// recording script as the mailto handler.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "base/files.h"
#include "desktop_helpers.h"
#include "platform/gtk/shell_open_gio.h"

namespace wispane::testing {
namespace {

namespace fs = std::filesystem;

class GioShellOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(data && config) << "run under tests/integration/with-desktop";
    // Set up before GIO first reads the configuration in this process.
    ASSERT_TRUE(write_file_atomic(fs::path(data) / "applications/wispane-test-mail.desktop",
                                  "[Desktop Entry]\nType=Application\nName=Test Mail\n"
                                  "Exec=\"" WISPANE_RECORD_ARG_SCRIPT "\" %u\n"
                                  "MimeType=x-scheme-handler/mailto;inode/directory;\n")
                    .has_value());
    ASSERT_TRUE(write_file_atomic(fs::path(config) / "mimeapps.list",
                                  "[Default Applications]\nx-scheme-handler/mailto=wispane-test-mail.desktop\n"
                                  "inode/directory=wispane-test-mail.desktop\n")
                    .has_value());
    m_record = fs::path(data) / "mailto-record.txt";
    fs::remove(m_record);
    ::setenv("WISPANE_TEST_RECORD", m_record.c_str(), 1);
  }

  fs::path m_record;
};

TEST_F(GioShellOpenerTest, MailtoLinkReachesTheConfiguredHandlerUnchanged) {
  const std::string link = "mailto:someone@example.com?subject=Hi%20there&body=a%26b";
  GioShellOpener opener;
  ASSERT_TRUE(opener.open(link).has_value());
  ASSERT_TRUE(spin_until([&] { return fs::exists(m_record); })) << "the handler was not launched";
  EXPECT_EQ(read_file(m_record).value(), link);
}

TEST_F(GioShellOpenerTest, FolderGoesToTheFolderHandler) {
  fs::path folder = m_record.parent_path() / "a folder";
  fs::create_directories(folder);
  GioShellOpener opener;
  ASSERT_TRUE(opener.open(folder.string()).has_value());
  ASSERT_TRUE(spin_until([&] { return fs::exists(m_record); })) << "the handler was not launched";
  // Opened as its file: URI, which GIO hands to a %u handler as the local path.
  EXPECT_EQ(read_file(m_record).value(), folder.string());
}

TEST_F(GioShellOpenerTest, SchemeWithoutHandlerAnswersTheSystemErrorText) {
  GioShellOpener opener;
  auto refused = opener.open("wispane-nothing-handles-this:42");
  ASSERT_FALSE(refused.has_value());
  // GIO's own refusal, or, where the machine looks like a Flatpak, the
  // desktop portal's that GIO asks after finding no handler itself.
  EXPECT_TRUE(std::regex_search(refused.error(), std::regex(R"(\(g-(io|dbus)-error-quark [0-9]+\)$)")))
      << refused.error();
  EXPECT_FALSE(fs::exists(m_record));
}

}  // namespace
}  // namespace wispane::testing
