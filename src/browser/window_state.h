#pragma once

// The window-state store: one saved record per open browser window, mirrored
// into "window-state.json" so that the windows come back at the next start.
//
// Lock order: `write_lock` before `records`; `save_generations` is never held
// together with another lock of the store. Nothing here may be called while the
// caller holds the `records` guard, except through that guard itself.
//
// Saves are synchronous on the calling thread. Frequent changes (address,
// geometry) go through the debounced save, which writes 250 ms after the last
// change of a browser; everything else writes at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/files.h"
#include "base/guarded.h"
#include "base/json/read.h"
#include "base/result.h"
#include "base/runtime/runtime.h"

namespace wispane {

// Auto-hide behaviour of a browser window; its JSON text is "none" or "leave".
enum class HideMode : uint8_t {
  none = 0,   // never hides by itself
  leave = 1,  // hides when the pointer leaves the window
};

// One saved browser window; the same ten values in memory and in the file.
struct WindowRecord {
  uint64_t id = 0;
  std::string url;     // as last recorded, not normalised
  int32_t x = 0;       // outer position, physical pixels
  int32_t y = 0;
  uint32_t width = 0;  // inner size, physical pixels
  uint32_t height = 0;
  double opacity = 1.0;
  double zoom = 1.0;
  bool always_on_top = true;
  HideMode hide_mode = HideMode::none;

  bool operator==(const WindowRecord&) const = default;
};

inline constexpr uint32_t kStateFileVersion = 1;

// The content of "window-state.json".
struct StateFile {
  uint32_t version = kStateFileVersion;
  std::vector<WindowRecord> windows;
};

inline constexpr std::string_view kWindowStateFileName = "window-state.json";
inline constexpr std::chrono::milliseconds kWindowStateDebounce{250};

// The display settings a toolbar command changes; the given ones are stored.
struct WindowSettingsUpdate {
  std::optional<double> opacity;
  std::optional<double> zoom;
  std::optional<bool> always_on_top;
  std::optional<HideMode> hide_mode;
};

// Owned by a shared_ptr (load_window_state makes it so): a debounced save task
// holds the store weakly, as a background task holds the application.
class WindowStateStore : public std::enable_shared_from_this<WindowStateStore> {
 public:
  // Ordered by id: the file lists the records in ascending id order.
  using Records = std::map<uint64_t, WindowRecord>;
  using RecordsGuard = Guarded<Records>::Guard;

  // `loaded` says whether start found a damaged file in its place, whose bytes
  // are kept beside it before the first save replaces it.
  WindowStateStore(std::filesystem::path path, Records records, LoadedFile loaded = LoadedFile::usable);
  WindowStateStore(const WindowStateStore&) = delete;
  WindowStateStore& operator=(const WindowStateStore&) = delete;

  const std::filesystem::path& path() const { return m_path; }

  // Locks `records` ("窗口状态不可用" once a holder failed). Callers that
  // change records directly release the guard before saving.
  Result<RecordsGuard> lock_window_states() { return m_records.lock(); }

  // Set once by the exit path before its final save and never cleared; answers
  // whether it was already set. While set, closing a window keeps its record.
  bool mark_exiting() { return m_exiting.exchange(true); }
  bool is_exiting() const { return m_exiting.load(); }

  enum class Lock { records, save_generations, write };
  void poison_for_testing(Lock lock);
  // How many browsers have a save on its way.
  size_t pending_saves_for_testing();

 private:
  friend Status save_window_state(WindowStateStore& store);
  friend Status update_window_state_settings(WindowStateStore& store, uint64_t id,
                                             const WindowSettingsUpdate& update);
  friend Status schedule_window_state_save(Runtime& runtime, WindowStateStore& store, uint64_t id);
  friend void debounced_save_task(const std::weak_ptr<WindowStateStore>& store, uint64_t id,
                                  uint64_t generation);

  std::filesystem::path m_path;
  Guarded<Records> m_records;
  // The debounce generation of each browser with a save on its way.
  Guarded<std::unordered_map<uint64_t, uint64_t>> m_save_generations;
  uint64_t m_last_generation = 0;  // under m_save_generations' lock
  // Serialises every write of the file, and guards what the file on the disk
  // still needs before it is replaced.
  Guarded<DamagedFileKeeper> m_write_lock;
  std::atomic<bool> m_exiting{false};
};

// A copy of one record; "找不到窗口状态" when there is none for the id.
Result<WindowRecord> find_window_state(WindowStateStore& store, uint64_t id);

// Copies of all records in ascending id order.
Result<std::vector<WindowRecord>> window_state_snapshot(WindowStateStore& store);

// Inserts the record or replaces the one with its id, then saves at once. When
// the lock fails the record is discarded and nothing is written.
Status upsert_window_state(WindowStateStore& store, WindowRecord record);

// The immediate save: under `write_lock`, a copy of all records is encoded and
// written. The copy is taken under `write_lock`, so the last write always
// holds the latest state.
Status save_window_state(WindowStateStore& store);

// Stores the given settings and writes the file at once, holding both locks
// across the write; when the write fails the record gets its old values back
// and the write's error is answered.
Status update_window_state_settings(WindowStateStore& store, uint64_t id, const WindowSettingsUpdate& update);

// The longest address a window's record takes. A link or a page's own
// address may well pass the 4096 bytes that a stored history or bookmark
// address is held to, and the window should still come back on it; a page can
// also give itself an address of megabytes (history.pushState), which would
// be written again with every save of the window and loaded at every start.
inline constexpr size_t kMaxWindowUrlBytes = 65536;

// Whether a window's record may take `url`: an http or https address of at
// most kMaxWindowUrlBytes. The caller keeps the record's last address for any
// other.
bool is_recordable_window_url(std::string_view url);

// Replaces the record's address, then schedules a debounced save.
Status record_window_url(Runtime& runtime, WindowStateStore& store, uint64_t id, std::string url);

// The debounced save: a new generation for the browser, and a task that writes
// the whole file 250 ms later unless a newer change of the same browser was
// scheduled meanwhile. A failed write is reported as "WINDOW_STATE_WRITE_ERROR {}".
Status schedule_window_state_save(Runtime& runtime, WindowStateStore& store, uint64_t id);

// The body of the debounced task, after its sleep. It ends silently when the
// store has gone, the generations lock is unusable, or a newer change came.
void debounced_save_task(const std::weak_ptr<WindowStateStore>& store, uint64_t id, uint64_t generation);

// The compact JSON of a StateFile; fails only for a value JSON cannot carry
// (a float that is not finite, a string that is not UTF-8).
Result<std::string> encode_window_state(const StateFile& file);

// Reads a StateFile strictly: both keys and all ten keys of every record are
// required, wrong types, out-of-range integers, an unknown hide mode and a key
// given twice fail the whole file; unknown keys are skipped; an object may be
// given as an array of its values in key order.
Result<StateFile> decode_window_state(std::string_view bytes);

// "none" or "leave".
std::string_view write_hide_mode(HideMode mode);
// A hide mode given as JSON: exactly the string "none" or "leave"; any other
// value's reason names the two accepted texts.
Result<HideMode> read_hide_mode(const json::Value& value);

}  // namespace wispane
