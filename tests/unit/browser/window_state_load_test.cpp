#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/files.h"
#include "browser/restore.h"
#include "support/fake_platform.h"

namespace wispane {
namespace {
namespace fs = std::filesystem;

class LoadWindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/wispane-winload-XXXXXX";
    m_dir = mkdtemp(tmpl);
    m_path = m_dir / "window-state.json";
    set_diagnostic_sink_for_testing([](std::string_view, void* lines) { ++*static_cast<int*>(lines); }, &m_lines);
  }
  void TearDown() override {
    set_diagnostic_sink_for_testing(nullptr, nullptr);
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  // Loads a fixture as "window-state.json" and checks that loading left the
  // file exactly as it was and said nothing.
  std::vector<WindowRecord> load_fixture(const std::string& name) {
    const std::string bytes = read_file(fs::path(WISPANE_TEST_DATA) / "window-state" / name).value();
    EXPECT_TRUE(write_file_atomic(m_path, bytes));
    auto store = load_window_state(m_path);
    EXPECT_EQ(store->path(), m_path);
    EXPECT_EQ(read_file(m_path).value(), bytes) << name;
    EXPECT_FALSE(fs::exists(temp_path_for(m_path))) << name;
    EXPECT_EQ(m_lines, 0) << name;
    return window_state_snapshot(*store).value();
  }
  static std::vector<uint64_t> ids(const std::vector<WindowRecord>& records) {
    std::vector<uint64_t> out;
    for (const auto& r : records) out.push_back(r.id);
    return out;
  }

  fs::path m_dir;
  fs::path m_path;
  int m_lines = 0;
};

TEST_F(LoadWindowStateTest, EachFileGivesItsRestorableRecordsAndStaysUntouched) {
  struct Case {
    const char* file;
    std::vector<uint64_t> ids;
  };
  const Case cases[] = {
      {"two-windows.json", {3, 7}},
      {"empty-windows.json", {}},
      {"array-form.json", {5, 6}},
      // One bad value anywhere makes the whole file unusable.
      {"version-2.json", {}},
      {"missing-zoom.json", {}},
      {"duplicate-key.json", {}},
      {"x-out-of-range.json", {}},
      {"negative-width.json", {}},
      {"bad-hide-mode.json", {}},
      {"wrong-type.json", {}},
      {"fraction-in-integer.json", {}},
      {"trailing-text.json", {}},
      {"byte-order-mark.json", {}},
      {"truncated.json", {}},
      {"windows-not-array.json", {}},
      {"array-form-short.json", {}},
      // Records outside the limits are dropped one by one.
      {"skipped-records.json", {11, 9007199254740991}},
      // The address must parse as an http or https URL.
      {"addresses.json", {2, 3, 7}},
      // The first five that pass, in id order.
      {"seven-records.json", {1, 2, 7, 8, 9}},
      {"duplicate-ids.json", {2, 4}},
      // Duplicates count towards the five: the sixth record (id 2) is not considered.
      {"duplicates-count.json", {1}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(load_fixture(c.file)), c.ids) << c.file;
}

TEST_F(LoadWindowStateTest, KeptRecordsKeepTheirValuesAsStored) {
  std::vector<WindowRecord> two = load_fixture("two-windows.json");
  ASSERT_EQ(two.size(), 2u);
  const WindowRecord seven{7, "https://news.example.org/a?b=1#c", -1920, 0, 800, 600, 1.0, 2.0, false,
                           HideMode::leave};
  EXPECT_EQ(two[1], seven);
  EXPECT_EQ(two[0].opacity, 0.1);
  EXPECT_EQ(two[0].zoom, 0.5);

  std::vector<WindowRecord> array = load_fixture("array-form.json");
  const WindowRecord five{5, "https://array.example/", -5, 6, 1024, 768, 0.75, 1.5, false, HideMode::leave};
  EXPECT_EQ(array.at(0), five);

  // Addresses are kept as stored, not as the parser would write them.
  std::vector<WindowRecord> addresses = load_fixture("addresses.json");
  EXPECT_EQ(addresses.at(0).url, "HTTPS://Upper.Example/");
  EXPECT_EQ(addresses.at(1).url, " https://padded.example/ ");

  // Of two records with one id, the one later in the file wins.
  EXPECT_EQ(load_fixture("duplicate-ids.json").at(1).url, "https://second.example/");
  EXPECT_EQ(load_fixture("duplicates-count.json").at(0).x, 4);
}

TEST_F(LoadWindowStateTest, AMissingOrUnreadableFileGivesNoRecordsAndNoFile) {
  auto store = load_window_state(m_path);
  EXPECT_TRUE(window_state_snapshot(*store).value().empty());
  EXPECT_FALSE(store->is_exiting());
  EXPECT_FALSE(fs::exists(m_path));

  fs::create_directory(m_path);  // cannot be read as a file
  EXPECT_TRUE(window_state_snapshot(*load_window_state(m_path)).value().empty());
  EXPECT_EQ(m_lines, 0);
}

// The copies kept beside "window-state.json", by name.
std::vector<fs::path> kept_copies(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with("window-state.json.unreadable-")) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

const WindowRecord kNewWindow{1, "https://new.example/", 10, 20, 920, 620, 1.0, 1.0, true, HideMode::none};

// A damaged file restores nothing, as ever; the first save (a new window)
// keeps its bytes beside it before replacing it, once per damaged start.
TEST_F(LoadWindowStateTest, ADamagedFileIsKeptBesideItBeforeTheFirstSaveReplacesIt) {
  const std::string good = read_file(fs::path(WISPANE_TEST_DATA) / "window-state" / "two-windows.json").value();
  std::string invalid_utf8 = good;
  invalid_utf8.replace(invalid_utf8.find("news"), 4, "n\xFFws");
  struct Case {
    const char* kind;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"invalid UTF-8", invalid_utf8},
      {"wrong type", read_file(fs::path(WISPANE_TEST_DATA) / "window-state" / "wrong-type.json").value()},
      {"byte-order mark", "\xEF\xBB\xBF" + good},
      {"trailing text", good + "x"},
      {"foreign version", read_file(fs::path(WISPANE_TEST_DATA) / "window-state" / "version-2.json").value()},
  };
  for (const Case& c : cases) {
    for (size_t start = 1; start <= 2; ++start) {
      ASSERT_TRUE(write_file_atomic(m_path, c.bytes));
      auto store = load_window_state(m_path);
      EXPECT_TRUE(window_state_snapshot(*store).value().empty()) << c.kind;
      EXPECT_EQ(kept_copies(m_dir).size(), start - 1) << c.kind << ": nothing is kept before a save";
      ASSERT_TRUE(upsert_window_state(*store, kNewWindow)) << c.kind;
      ASSERT_TRUE(save_window_state(*store)) << c.kind;  // the second save keeps nothing more
      const auto copies = kept_copies(m_dir);
      ASSERT_EQ(copies.size(), start) << c.kind;
      for (const fs::path& copy : copies) EXPECT_EQ(read_file(copy).value(), c.bytes) << c.kind;
      EXPECT_EQ(decode_window_state(read_file(m_path).value())->windows, std::vector<WindowRecord>{kNewWindow})
          << c.kind;
    }
    for (const fs::path& copy : kept_copies(m_dir)) fs::remove(copy);
  }
  EXPECT_EQ(m_lines, 0);
}

// A file of this version is usable even when the limits drop records from it:
// those records are replaced without a copy, as are a missing file's.
TEST_F(LoadWindowStateTest, AUsableFileIsReplacedWithoutACopy) {
  for (const char* fixture : {"skipped-records.json", "seven-records.json", "empty-windows.json"}) {
    load_fixture(fixture);
    ASSERT_TRUE(upsert_window_state(*load_window_state(m_path), kNewWindow)) << fixture;
    EXPECT_TRUE(kept_copies(m_dir).empty()) << fixture;
  }
  fs::remove(m_path);
  ASSERT_TRUE(upsert_window_state(*load_window_state(m_path), kNewWindow));
  EXPECT_TRUE(kept_copies(m_dir).empty());
}

// When the damaged file cannot be kept, no save replaces it: a new window's
// record is refused (so its window is not built) rather than the file lost.
TEST_F(LoadWindowStateTest, ADamagedFileThatCannotBeKeptIsNotReplaced) {
  fs::create_directory(m_path);
  auto store = load_window_state(m_path);
  EXPECT_EQ(upsert_window_state(*store, kNewWindow).error(), "无法保留损坏的数据文件：Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(m_path));
  EXPECT_EQ(m_lines, 1);
}

TEST_F(LoadWindowStateTest, ALoadedFileSavesAndLoadsAgainToTheSameRecords) {
  std::vector<WindowRecord> first = load_fixture("two-windows.json");
  auto store = load_window_state(m_path);
  ASSERT_TRUE(save_window_state(*store));
  EXPECT_EQ(window_state_snapshot(*load_window_state(m_path)).value(), first);
}

TEST_F(LoadWindowStateTest, ARecordWithTheLongestAddressAWindowKeepsLoadsAgain) {
  const std::string prefix = "https://long.example/?";
  WindowRecord record = kNewWindow;
  record.url = prefix + std::string(kMaxWindowUrlBytes - prefix.size(), 'a');
  auto store = load_window_state(m_path);
  ASSERT_TRUE(upsert_window_state(*store, record));
  EXPECT_EQ(window_state_snapshot(*load_window_state(m_path)).value(), std::vector<WindowRecord>{record});
}

TEST_F(LoadWindowStateTest, TheSetUpStepRegistersTheStoreOrAnswersTheFolderError) {
  fake::FakeApp app;
  app.failures().fail_next("app_data_dir", "无法解析应用数据目录");
  EXPECT_EQ(load_window_state(app).error(), "无法解析应用数据目录");
  EXPECT_EQ(app.try_state<WindowStateStore>(), nullptr);

  load_fixture("two-windows.json");
  app.set_app_data_dir(m_dir.string());
  ASSERT_TRUE(load_window_state(app));
  WindowStateStore& store = app.state<WindowStateStore>();
  EXPECT_EQ(store.path(), m_path);
  EXPECT_EQ(ids(window_state_snapshot(store).value()), (std::vector<uint64_t>{3, 7}));
}

}  // namespace
}  // namespace wispane
