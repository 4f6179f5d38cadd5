/*
 * Tests restoring saved browser windows at startup. The fixture writes window records straight
 * into the state store, and restore_browser_windows builds a window for each. The tests then check
 * the live registry ids, the windows themselves, the records left in memory, the state file on
 * disk and any lines logged. A built window's record is corrected to the monitors present now and
 * written back. A window that fails to build is logged and skipped, while a monitor, lock or
 * reservation failure ends the whole restore with its text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/restore.h"
#include "browser_fixture.h"

namespace wispane::testing {
namespace {

class RestoreWindows : public BrowserFixture {
 protected:
  // The url ends in the record's id, so each restored window's address traces back to its record.
  static WindowRecord saved(std::uint64_t id, PhysicalRect rect = {100, 80, 800, 600}) {
    return WindowRecord{.id = id, .url = "https://example.com/" + std::to_string(id), .x = rect.x, .y = rect.y,
                        .width = rect.width, .height = rect.height};
  }
  // Stores the records under the store's lock, replacing any that share an id.
  void keep(std::vector<WindowRecord> records) {
    auto stored = m_states->lock_window_states();
    for (WindowRecord& r : records) (*stored)->insert_or_assign(r.id, std::move(r));
  }
  std::vector<std::uint64_t> live_ids() {
    std::vector<std::uint64_t> ids;
    const auto entries = list_browser_entries(manager());
    EXPECT_TRUE(entries.has_value());
    // After a failed lookup this returns an empty list, so the caller's comparison fails instead
    // of reading a missing value.
    if (!entries) return ids;
    for (const auto& entry : *entries) ids.push_back(entry.labels.browser_id);
    return ids;
  }
};

TEST_F(RestoreWindows, SavedWindowsComeBackWithTheirIdsAndSettingsAndNewOnesGoAbove) {
  WindowRecord three = saved(3, {100, 80, 800, 600});
  three.zoom = 1.5;
  three.opacity = 0.5;
  three.always_on_top = false;
  three.hide_mode = HideMode::leave;
  keep({three, saved(7, {900, 300, 640, 480})});

  ASSERT_TRUE(restore_browser_windows(m_app));
  // Windows come back under their saved ids, not renumbered from 1.
  EXPECT_EQ(live_ids(), (std::vector<std::uint64_t>{3, 7}));
  auto window = window_of(3);
  EXPECT_EQ(window->outer_position().value(), (PhysicalPosition{100, 80}));
  EXPECT_EQ(window->inner_size().value(), (PhysicalSize{800, 600}));
  EXPECT_FALSE(window->is_always_on_top().value());
  EXPECT_EQ(content_of(3)->zoom().value(), 1.5);
  EXPECT_EQ(content_of(3)->url().value(), "https://example.com/3");
  EXPECT_EQ(ids_in_state_file(), (std::vector<std::uint64_t>{3, 7}));
  // The whole record is kept unchanged, opacity and hide mode included.
  EXPECT_EQ(find_window_state(*m_states, 3).value(), three);
  // The counter was raised past the highest restored id, 7, so the next new window gets 8.
  EXPECT_EQ(take_next_browser_id(manager()).value(), 8u);
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(RestoreWindows, WindowsAreRaisedToTheSizeFloorAndPlacedOnTheMonitorsPresentNow) {
  m_app.set_monitors({Monitor{"DP-1", {0, 0}, {1920, 1080}, {0, 0, 1920, 1040}, 1.0},
                      Monitor{"DP-2", {1920, 0}, {1280, 1024}, {1920, 0, 1280, 984}, 1.0}},
                     1);
  // Saved on a monitor that is gone: the primary monitor's work area takes it.
  keep({saved(1, {5000, 5000, 300, 200}), saved(2, {100, 900, 800, 600})});
  ASSERT_TRUE(restore_browser_windows(m_app));

  const WindowRecord one = find_window_state(*m_states, 1).value();
  // 300x200 is raised to 480x320, and lying on no monitor, the window is pushed into the primary
  // right monitor's work area: x = 3200 − 480 = 2720 and y = 984 − 320 = 664.
  EXPECT_EQ((PhysicalRect{one.x, one.y, one.width, one.height}), (PhysicalRect{2720, 664, 480, 320}));
  EXPECT_EQ(window_of(1)->outer_position().value(), (PhysicalPosition{2720, 664}));
  const WindowRecord two = find_window_state(*m_states, 2).value();
  // Window 2 is on the left monitor, but its bottom, 900 + 600 = 1500, passes the work area's
  // 1040, so y moves up to 1040 − 600 = 440 and x stays.
  EXPECT_EQ((PhysicalRect{two.x, two.y, two.width, two.height}), (PhysicalRect{100, 440, 800, 600}));
  const StateFile file = decode_window_state(read_file(state_path()).value()).value();
  // The state file holds the corrected record, not the one loaded.
  EXPECT_EQ(file.windows.front(), one);
}

TEST_F(RestoreWindows, WithoutAnyMonitorWindowsKeepTheirSizeAtTheOrigin) {
  m_app.set_monitors({}, std::nullopt);
  keep({saved(4, {700, 500, 920, 620})});
  ASSERT_TRUE(restore_browser_windows(m_app));
  const WindowRecord four = find_window_state(*m_states, 4).value();
  // With no monitor to fit into, only the position changes, to the origin.
  EXPECT_EQ((PhysicalRect{four.x, four.y, four.width, four.height}), (PhysicalRect{0, 0, 920, 620}));
}

TEST_F(RestoreWindows, AWindowThatCannotBeBuiltIsReportedCleanedUpAndTriedAgainNextTime) {
  // A web view already holding the content label makes the build of window 3
  // fail after its outer window exists.
  ASSERT_TRUE(m_app.create_window({.label = "browser-content-3", .page_url = "index.html"}));
  const WindowRecord three = saved(3, {5000, 5000, 300, 200});
  keep({three, saved(7)});

  ASSERT_TRUE(restore_browser_windows(m_app));
  ASSERT_EQ(m_lines.size(), 1u);
  EXPECT_TRUE(m_lines[0].starts_with("WINDOW_RESTORE_ERROR id=3 error=")) << m_lines[0];
  // The outer window made before the failure was closed again.
  EXPECT_FALSE(m_app.window("browser-window-3"));
  EXPECT_EQ(live_ids(), (std::vector<std::uint64_t>{7}));
  // The record stays as loaded, so the next save writes it again.
  EXPECT_EQ(find_window_state(*m_states, 3).value(), three);
  ASSERT_TRUE(save_window_state(*m_states));
  EXPECT_EQ(ids_in_state_file(), (std::vector<std::uint64_t>{3, 7}));
  // Its id was freed: the registry counts one window.
  EXPECT_TRUE(reserve_browser_id(manager(), 3));
}

TEST_F(RestoreWindows, EveryOtherFailureEndsTheRestore) {
  // The monitors are asked even with nothing saved.
  m_app.failures().fail_next("monitors", "没有显示器信息");
  EXPECT_EQ(restore_browser_windows(m_app).error(), "没有显示器信息");
  m_app.failures().fail_next("primary_monitor", "没有主显示器");
  EXPECT_EQ(restore_browser_windows(m_app).error(), "没有主显示器");
  // Neither failed run created the state file.
  EXPECT_FALSE(std::filesystem::exists(state_path()));

  m_states->poison_for_testing(WindowStateStore::Lock::records);
  EXPECT_EQ(restore_browser_windows(m_app).error(), "窗口状态不可用");
}

TEST_F(RestoreWindows, RecordsThatCannotBeWrittenAreReportedAndEveryWindowStillComesBack) {
  keep({saved(1), saved(2)});
  break_state_folder();
  ASSERT_TRUE(restore_browser_windows(m_app));
  EXPECT_EQ(live_ids(), (std::vector<std::uint64_t>{1, 2}));
  // One write error is logged for each record.
  ASSERT_EQ(m_lines.size(), 2u);
  for (const std::string& line : m_lines) EXPECT_TRUE(line.starts_with("WINDOW_STATE_WRITE_ERROR ")) << line;
  // Held in memory: once the disk takes writes again, the next save has them.
  repair_state_folder();
  ASSERT_TRUE(save_window_state(*m_states));
  EXPECT_EQ(ids_in_state_file(), (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(RestoreWindows, ARefusedReservationEndsTheRestore) {
  open();  // browser 1 is live already
  keep({saved(1)});
  // The restore stops with the reservation's own refusal text.
  EXPECT_EQ(restore_browser_windows(m_app).error(), "浏览窗口 ID 已被占用");
}

}  // namespace
}  // namespace wispane::testing
