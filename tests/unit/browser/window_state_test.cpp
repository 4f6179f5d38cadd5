/*
 * Tests the window-state store: records are written as compact JSON through a temporary file,
 * lookups return copies, poisoned locks and a bad folder give fixed errors, failed writes roll
 * back settings updates, and saves are debounced per window on a manual clock. WindowStateTest
 * gives each test a fresh temporary directory, a target path under a "data" folder that does not
 * yet exist, and a diagnostic sink that collects lines into m_lines. DebouncedSaveTest adds a
 * ManualRuntime; its advance() moves the clock and runs any scheduled save that falls due. Fixture
 * files hold the exact bytes a save must produce.
 */
#include "browser/window_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/diag.h"
#include "base/files.h"
#include "base/runtime/asio_runtime.h"
#include "base/runtime/manual_runtime.h"

namespace wispane {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads an expected-bytes file from the window-state folder under WISPANE_TEST_DATA.
std::string fixture(const std::string& name) {
  return read_file(fs::path(WISPANE_TEST_DATA) / "window-state" / name).value();
}

// Sets only id, url and a 920x620 size; every other field keeps the WindowRecord default. Later
// checks rely on those defaults being zoom 1.0, opacity 1.0 and always_on_top true.
WindowRecord record(uint64_t id, std::string url = "https://example.com/") {
  WindowRecord r;
  r.id = id;
  r.url = std::move(url);
  r.width = 920;
  r.height = 620;
  return r;
}

// Decodes the file as it now stands and returns the ids in stored order, which shows which windows
// a save included.
std::vector<uint64_t> ids_in_file(const fs::path& path) {
  std::vector<uint64_t> ids;
  StateFile state = decode_window_state(read_file(path).value()).value();
  for (const WindowRecord& r : state.windows) ids.push_back(r.id);
  return ids;
}

class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/wispane-winstate-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so tmpl must be a writable array and not a string
    // literal.
    m_dir = mkdtemp(tmpl);
    // The "data" folder is not created here, so the first save has to create it.
    m_path = m_dir / "data" / "window-state.json";
    // The lambda captures nothing, so it can be passed as a plain function; the fixture travels
    // through the void* context instead.
    set_diagnostic_sink_for_testing(
        [](std::string_view line, void* self) {
          static_cast<WindowStateTest*>(self)->m_lines.emplace_back(line);
        },
        this);
  }
  void TearDown() override {
    // The sink is cleared before the fixture is destroyed, so a later diagnostic cannot write into
    // a dead m_lines.
    set_diagnostic_sink_for_testing(nullptr, nullptr);
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(m_dir, ec);
  }
  // Stores are held by shared_ptr because the debounced-save tests let a store die while a save
  // for it is still scheduled.
  std::shared_ptr<WindowStateStore> make_store(WindowStateStore::Records records = {}) {
    return std::make_shared<WindowStateStore>(m_path, std::move(records));
  }
  std::string file() { return read_file(m_path).value(); }

  fs::path m_dir;
  fs::path m_path;
  std::vector<std::string> m_lines;
};

TEST_F(WindowStateTest, WritesTheExactCompactBytesInIdOrderCreatingTheFolder) {
  auto store = make_store();
  // The first save has an empty store, so it writes only the empty encoding.
  ASSERT_TRUE(save_window_state(*store));  // the folder "data" does not exist yet
  EXPECT_EQ(file(), fixture("encoded-empty.json"));

  WindowRecord five = record(5);
  five.y = INT32_MIN;
  WindowRecord two = record(2, "https://例子.example/路径?q=中文");
  two.x = -10;
  two.y = INT32_MAX;
  two.width = UINT32_MAX;
  two.height = 1;
  two.opacity = 0.35;
  two.zoom = 1.25;
  two.always_on_top = false;
  two.hide_mode = HideMode::leave;
  // Five is inserted before two. The expected fixture still lists two first, so the file is
  // ordered by id and not by insertion order.
  ASSERT_TRUE(upsert_window_state(*store, five));
  ASSERT_TRUE(upsert_window_state(*store, two));
  EXPECT_EQ(file(), fixture("encoded.json"));
  // temp_path_for names the side file that is written before the rename. After a successful save,
  // no such file may remain.
  EXPECT_FALSE(fs::exists(temp_path_for(m_path)));

  // What is written reads back to the same records.
  StateFile back = decode_window_state(file()).value();
  EXPECT_EQ(back.version, 1u);
  EXPECT_EQ(back.windows, (std::vector<WindowRecord>{two, five}));
  // The snapshot matches the decoded file, id order included.
  EXPECT_EQ(window_state_snapshot(*store).value(), back.windows);
}

TEST_F(WindowStateTest, EncodingRefusesWhatJsonCannotCarry) {
  WindowRecord r = record(1);
  // JSON has no NaN, so encoding returns a failure instead of writing a non-JSON number.
  r.opacity = std::nan("");
  EXPECT_FALSE(encode_window_state(StateFile{1, {r}}));
}

TEST_F(WindowStateTest, HideModeTextsAreExact) {
  EXPECT_EQ(write_hide_mode(HideMode::none), "none");
  EXPECT_EQ(write_hide_mode(HideMode::leave), "leave");
  EXPECT_EQ(read_hide_mode(json::Value("leave")).value(), HideMode::leave);
  EXPECT_EQ(read_hide_mode(json::Value("none")).value(), HideMode::none);
  // Matching is exact: a different case or a trailing space is rejected, and each rejection
  // message names both accepted texts.
  for (const char* bad : {"Leave", "NONE", "", "leave "}) {
    auto r = read_hide_mode(json::Value(bad));
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().find("none"), std::string::npos);
    EXPECT_NE(r.error().find("leave"), std::string::npos);
  }
}

TEST_F(WindowStateTest, LookupsAnswerCopiesOrTheirErrors) {
  auto store = make_store({{3, record(3)}});
  Result<WindowRecord> found = find_window_state(*store, 3);
  ASSERT_TRUE(found);
  found->url = "https://changed.example/";
  // Changing the copy returned at 123 leaves the stored url unchanged.
  EXPECT_EQ(find_window_state(*store, 3)->url, "https://example.com/");
  EXPECT_EQ(find_window_state(*store, 4).error(), "找不到窗口状态");
  // An unknown id gives the same message to a lookup and to a settings update, and neither one
  // creates the file.
  EXPECT_EQ(update_window_state_settings(*store, 4, {.zoom = 1.5}).error(), "找不到窗口状态");
  EXPECT_FALSE(fs::exists(m_path));

  // mark_exiting returns the previous flag, so only the first caller sees false.
  EXPECT_FALSE(store->mark_exiting());
  EXPECT_TRUE(store->mark_exiting());
  EXPECT_TRUE(store->is_exiting());
}

TEST_F(WindowStateTest, UnusableLocksAnswerTheirMessagesAndWriteNothing) {
  ManualClock clock;
  ManualRuntime runtime(clock);
  {
    auto store = make_store({{1, record(1)}});
    // With the records lock poisoned, reads, writes and URL recording all fail with one shared
    // message.
    store->poison_for_testing(WindowStateStore::Lock::records);
    EXPECT_EQ(find_window_state(*store, 1).error(), "窗口状态不可用");
    EXPECT_EQ(window_state_snapshot(*store).error(), "窗口状态不可用");
    EXPECT_EQ(upsert_window_state(*store, record(2)).error(), "窗口状态不可用");
    EXPECT_EQ(save_window_state(*store).error(), "窗口状态不可用");
    EXPECT_EQ(update_window_state_settings(*store, 1, {.zoom = 1.5}).error(), "窗口状态不可用");
    EXPECT_EQ(record_window_url(runtime, *store, 1, "https://a.example/").error(), "窗口状态不可用");
  }
  {
    auto store = make_store({{1, record(1)}});
    // A poisoned write lock fails only the calls that write. The failed settings update leaves
    // zoom at its default of 1.0.
    store->poison_for_testing(WindowStateStore::Lock::write);
    EXPECT_EQ(save_window_state(*store).error(), "状态写入锁不可用");
    EXPECT_EQ(update_window_state_settings(*store, 1, {.zoom = 1.5}).error(), "状态写入锁不可用");
    EXPECT_EQ(find_window_state(*store, 1)->zoom, 1.0);
  }
  EXPECT_FALSE(fs::exists(m_path));
  // None of the failed calls above scheduled a task on the runtime.
  EXPECT_EQ(runtime.pending(), 0u);

  // A bare file name has no parent folder, so the save is refused before anything is written.
  WindowStateStore bare("window-state.json", {});
  EXPECT_EQ(save_window_state(bare).error(), "状态文件目录无效");
}

TEST_F(WindowStateTest, SettingsUpdateWritesAtOnceAndRollsBackAFailedWrite) {
  auto store = make_store({{1, record(1)}, {2, record(2)}});
  ASSERT_TRUE(update_window_state_settings(*store, 1, {.opacity = 0.5, .hide_mode = HideMode::leave}));
  WindowRecord one = decode_window_state(file()).value().windows.at(0);
  EXPECT_EQ(one.opacity, 0.5);
  EXPECT_EQ(one.hide_mode, HideMode::leave);
  // zoom was not in the update, so it keeps its earlier value.
  EXPECT_EQ(one.zoom, 1.0);  // values not given stay

  // The rename fails while a folder stands where the file belongs.
  fs::remove(m_path);
  // A directory now sits at the target path. The temporary file is still written, but the rename
  // onto the target fails with EISDIR.
  fs::create_directory(m_path);
  Status failed = update_window_state_settings(*store, 1, {.opacity = 0.2, .zoom = 2.0, .always_on_top = false});
  EXPECT_EQ(failed.error(), "Is a directory (os error 21)");
  WindowRecord kept = find_window_state(*store, 1).value();
  // The failed update is rolled back in memory. None of opacity 0.2, zoom 2.0 or always_on_top
  // false is kept.
  EXPECT_EQ(kept.opacity, 0.5);
  EXPECT_EQ(kept.zoom, 1.0);
  EXPECT_TRUE(kept.always_on_top);
  EXPECT_EQ(kept.hide_mode, HideMode::leave);
  EXPECT_TRUE(fs::exists(temp_path_for(m_path)));  // left for the next save

  // The next save replaces the target with the temporary file and leaves the
  // rejected values out.
  fs::remove(m_path);
  // With the directory removed, the save succeeds and consumes the leftover temporary file. The
  // file then holds the rolled-back values, not the rejected ones.
  ASSERT_TRUE(save_window_state(*store));
  EXPECT_FALSE(fs::exists(temp_path_for(m_path)));
  EXPECT_EQ(decode_window_state(file()).value().windows.at(0), kept);
}

// A full or read-only disk, on a tiny tmpfs the test mounts where it may.
TEST_F(WindowStateTest, FailedWritesOnAFullOrReadOnlyDiskKeepMemoryAndFile) {
  fs::path mnt = m_dir / "tiny";
  fs::create_directory(mnt);
  // Mounting needs root. Without it, or if the mount fails, the test is skipped instead of
  // failing.
  if (geteuid() != 0 ||
      std::system(("mount -t tmpfs -o size=64k tmpfs " + mnt.string() + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "needs root to mount a tiny tmpfs";
  // The destructor unmounts the tmpfs even when an ASSERT returns from the test early.
  struct Unmount {
    fs::path at;
    ~Unmount() { (void)std::system(("umount " + at.string()).c_str()); }
  } unmount{mnt};
  auto store = std::make_shared<WindowStateStore>(mnt / "window-state.json", WindowStateStore::Records{{1, record(1)}});
  ASSERT_TRUE(save_window_state(*store));
  const std::string before = read_file(mnt / "window-state.json").value();
  {
    std::ofstream filler(mnt / "filler", std::ios::binary);
    std::string block(4096, 'x');
    // Writes 4 KiB blocks until a write or flush fails, so the 64 KiB tmpfs has no room left for
    // the temporary file.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  // On ENOSPC the zoom change is dropped from memory, and the file keeps the bytes it had before.
  EXPECT_EQ(update_window_state_settings(*store, 1, {.zoom = 1.5}).error(), "No space left on device (os error 28)");
  EXPECT_EQ(find_window_state(*store, 1)->zoom, 1.0);
  EXPECT_EQ(read_file(mnt / "window-state.json").value(), before);

  fs::remove(mnt / "filler");
  // The filler is removed so space is no longer the cause. The remount makes every write fail with
  // EROFS.
  ASSERT_EQ(std::system(("mount -o remount,ro " + mnt.string()).c_str()), 0);
  EXPECT_EQ(update_window_state_settings(*store, 1, {.opacity = 0.4}).error(), "Read-only file system (os error 30)");
  EXPECT_EQ(find_window_state(*store, 1)->opacity, 1.0);
  // Adding a new record also fails on the read-only mount, and the file bytes stay as before.
  EXPECT_EQ(upsert_window_state(*store, record(2)).error(), "Read-only file system (os error 30)");
  EXPECT_EQ(read_file(mnt / "window-state.json").value(), before);
}

class DebouncedSaveTest : public WindowStateTest {
 protected:
  // Changes a record in memory as the geometry recording does, then schedules.
  void move(const std::shared_ptr<WindowStateStore>& store, uint64_t id, int32_t x) {
    {
      // The guard's block ends before scheduling, so the records lock is no longer held when
      // schedule_window_state_save runs.
      auto records = store->lock_window_states().value();
      // at() throws for an id that is not stored, so move expects an existing record.
      records->at(id).x = x;
    }
    ASSERT_TRUE(schedule_window_state_save(m_runtime, *store, id));
  }
  ManualClock m_clock;
  // m_runtime is built from m_clock; members are initialised in declaration order, so m_clock must
  // be declared first.
  ManualRuntime m_runtime{m_clock};
};

// Window 1 changes at t=0, 100 and 200, and window 2 at t=250. Each change replaces the pending
// save of its own window, so window 1 writes once at 200+250=450 and window 2 writes at 500. The
// saves that would have run at 250 and 350 write nothing.
TEST_F(DebouncedSaveTest, ABurstWritesOnce250msAfterItsLastChangeAndEachBrowserOnItsOwn) {
  auto store = make_store({{1, record(1)}, {2, record(2)}});
  move(store, 1, 10);
  m_runtime.advance(100ms);
  move(store, 1, 20);
  m_runtime.advance(100ms);
  move(store, 1, 30);   // t = 200: the burst's last change
  m_runtime.advance(50ms);
  move(store, 2, 5);    // t = 250: another browser, debounced on its own
  m_runtime.advance(199ms);
  EXPECT_FALSE(fs::exists(m_path)) << "nothing is written before 250 ms after the last change";
  m_runtime.advance(1ms);  // t = 450
  ASSERT_TRUE(fs::exists(m_path));
  EXPECT_EQ(decode_window_state(file()).value().windows.at(0).x, 30);
  fs::remove(m_path);
  m_runtime.advance(49ms);
  EXPECT_FALSE(fs::exists(m_path));
  m_runtime.advance(1ms);  // t = 500: browser 2's own write of the whole file
  // Window 2's save writes the whole store, not only its own record.
  EXPECT_EQ(ids_in_file(m_path), (std::vector<uint64_t>{1, 2}));
  fs::remove(m_path);
  m_runtime.advance(10s);
  EXPECT_FALSE(fs::exists(m_path)) << "the earlier generations of the burst wrote nothing";
  EXPECT_EQ(m_runtime.pending(), 0u);
  // Once its save has run, a window leaves no debounce entry behind, so a later change starts
  // afresh.
  EXPECT_EQ(store->pending_saves_for_testing(), 0u) << "a browser keeps nothing once its save is done";
  move(store, 1, 60);  // a later change of the same browser is saved as the first was
  m_runtime.advance(250ms);
  EXPECT_EQ(decode_window_state(file()).value().windows.at(0).x, 60);
}

TEST_F(DebouncedSaveTest, AClosedBrowsersPendingSaveStillWritesTheOthers) {
  auto store = make_store({{1, record(1)}, {2, record(2)}});
  move(store, 2, 40);
  {
    auto records = store->lock_window_states().value();
    // The record is erased after its save was scheduled, as a closed window would be.
    records->erase(2);  // closed meanwhile
  }
  m_runtime.advance(250ms);
  // That window's save still runs and writes the remaining records.
  EXPECT_EQ(ids_in_file(m_path), (std::vector<uint64_t>{1}));
}

TEST_F(DebouncedSaveTest, AddressChangesAreRecordedAndDebounced) {
  auto store = make_store({{1, record(1)}});
  // An unknown id fails at once and schedules nothing.
  EXPECT_EQ(record_window_url(m_runtime, *store, 9, "https://b.example/").error(), "找不到窗口状态");
  EXPECT_EQ(m_runtime.pending(), 0u);
  ASSERT_TRUE(record_window_url(m_runtime, *store, 1, "https://b.example/"));
  // The URL is in memory at once; only the file write waits for the debounce.
  EXPECT_EQ(find_window_state(*store, 1)->url, "https://b.example/");
  m_runtime.advance(250ms);
  EXPECT_EQ(decode_window_state(file()).value().windows.at(0).url, "https://b.example/");
}

TEST_F(DebouncedSaveTest, UnusableGenerationsAndAGoneStoreSkipSilently) {
  {
    auto store = make_store({{1, record(1)}});
    move(store, 1, 1);
    store->poison_for_testing(WindowStateStore::Lock::save_generations);
    // With the generations lock poisoned, a new schedule is refused. The save scheduled before the
    // poisoning is still pending.
    EXPECT_EQ(schedule_window_state_save(m_runtime, *store, 1).error(), "状态防抖锁不可用");
    EXPECT_EQ(m_runtime.pending(), 1u);  // only the earlier one
    m_runtime.advance(1s);
  }
  {
    auto store = make_store({{1, record(1)}});
    move(store, 1, 1);
  }  // the store is gone before the task wakes
  m_runtime.advance(1s);
  EXPECT_FALSE(fs::exists(m_path));
  // An empty m_lines shows that both cases stayed silent.
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(DebouncedSaveTest, AFailedWriteIsReportedAndMemoryKeepsTheChange) {
  auto store = make_store({{1, record(1)}});
  // A directory at the target path makes the debounced write fail.
  fs::create_directories(m_path);
  move(store, 1, 77);
  m_runtime.advance(250ms);
  // The failure comes out as exactly one prefixed diagnostic line, and the in-memory change is
  // kept.
  EXPECT_EQ(m_lines, (std::vector<std::string>{"WINDOW_STATE_WRITE_ERROR Is a directory (os error 21)"}));
  EXPECT_EQ(find_window_state(*store, 1)->x, 77);
}

TEST_F(WindowStateTest, DebouncedSaveRunsOnTheRealRuntime) {
  auto store = make_store({{1, record(1)}});
  {
    // AsioRuntime uses real timers, so the test polls for the file for up to 10 s. The runtime is
    // destroyed at the end of the block, before the file is checked.
    AsioRuntime runtime;
    ASSERT_TRUE(record_window_url(runtime, *store, 1, "https://real.example/"));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(m_path) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(decode_window_state(file()).value().windows.at(0).url, "https://real.example/");
}

}  // namespace
}  // namespace wispane
