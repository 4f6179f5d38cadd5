/*
 * Tests the download helpers: turning a suggested file name into one plain, valid UTF-8 name,
 * allowing only some address schemes, cutting long names within kMaxDownloadNameBytes, and placing
 * a counter before the last extension of a name that is taken.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "platform/download_name.h"

namespace wispane {
namespace {

TEST(DownloadName, HostileSuggestionsBecomeAPlainNameInTheFolder) {
  struct Case {
    std::string suggested, saved;
  } cases[] = {
      {"notes.txt", "notes.txt"},
      {"报告 2026.pdf", "报告 2026.pdf"},
      {".bashrc", "bashrc"},
      {"../../x", "x"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\autorun.inf", "autorun.inf"},
      {"a/b\\c.txt", "c.txt"},
      {"  . .profile ", "profile"},
      {"bad\x01\nna\tme\x7f.txt", "badname.txt"},
      {"c1\xc2\x85x", "c1x"},
      {"in\xffvalid", "in\xef\xbf\xbdvalid"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {"dir/", "download"},
      {"\x1b\x1b", "download"},
  };
  for (const Case& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.saved) << c.suggested;
}

// Only http, https, data and blob addresses are allowed, with the scheme matched in any case.
// file, the app's own scheme, about, ftp, a bare path and an empty address are refused.
TEST(DownloadName, OnlyAPagesOwnAnswersAndDataAreDownloaded) {
  struct Case {
    std::string address;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:8000/a.bin", true},
      {"HTTPS://example.com/a.bin", true},
      {"data:text/plain,hello", true},
      {"blob:http://127.0.0.1:8000/5a1c", true},
      {"file:///etc/hostname", false},
      {"FILE:///dev/zero", false},
      {"wispane://localhost/index.html", false},
      {"about:blank", false},
      {"ftp://example.com/a.bin", false},
      {"/etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_allowed_download_source(c.address), c.allowed) << c.address;
}

TEST(DownloadName, ALongNameIsCutOnACharacterAndKeepsItsExtension) {
  // 300 ASCII bytes, two three-byte characters and ".tar.gz" exceed the limit, so the name must be
  // cut.
  const std::string long_chinese = std::string(300, 'a') + "\xe4\xb8\xad\xe6\x96\x87" + ".tar.gz";
  std::string stem;
  // A stem made only of three-byte characters can be cut cleanly only on a multiple of three
  // bytes.
  for (int i = 0; i < 100; ++i) stem += "\xe4\xb8\xad";  // 300 bytes of three-byte characters
  for (const std::string& suggested : {long_chinese, stem + ".txt", std::string(400, 'b')}) {
    const std::string saved = safe_download_name(suggested);
    EXPECT_LE(saved.size(), kMaxDownloadNameBytes) << suggested;
    // A valid UTF-8 result shows that the cut never splits a character.
    EXPECT_TRUE(is_valid_utf8(saved)) << saved;
    EXPECT_EQ(saved.substr(0, 1), suggested.substr(0, 1));
  }
  // Only the last extension is certain to survive the cut, so just ".gz" is checked.
  EXPECT_EQ(safe_download_name(long_chinese).substr(safe_download_name(long_chinese).size() - 3), ".gz");
  EXPECT_EQ(safe_download_name(stem + ".txt").substr(safe_download_name(stem + ".txt").size() - 4), ".txt");
}

TEST(DownloadName, TakenNamesGetACounterBeforeTheExtension) {
  // Counter 0 leaves the name as it is.
  EXPECT_EQ(numbered_download_name("notes.txt", 0), "notes.txt");
  EXPECT_EQ(numbered_download_name("notes.txt", 1), "notes (1).txt");
  // The counter goes before the last dot only, so ".tar" stays part of the stem.
  EXPECT_EQ(numbered_download_name("archive.tar.gz", 12), "archive.tar (12).gz");
  EXPECT_EQ(numbered_download_name("README", 2), "README (2)");
  // Nothing follows the final dot, so the counter is appended after it.
  EXPECT_EQ(numbered_download_name("trailing.", 1), "trailing. (1)");
}

}  // namespace
}  // namespace wispane
