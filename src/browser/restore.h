#pragma once

// Bringing back the browser windows of the last run: loading
// "window-state.json" into the WindowStateStore, and rebuilding one window per
// kept record on the monitors present now. A damaged or foreign file never
// stops the start; it simply restores nothing and stays as it is until the
// next save replaces it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "browser/window_state.h"
#include "platform/geometry.h"

namespace wispane {

class App;

// At most this many browser windows exist at once, so at most this many come back.
inline constexpr size_t kMaxRestoredWindows = 5;

// Whether a stored record may be restored: id 1 … 2^53−1, an address that
// parses as a URL (WHATWG) of scheme http or https, a non-zero size, finite opacity 0.1 … 1.0 and zoom 0.5 … 2.0.
bool is_restorable_record(const WindowRecord& record);

// The records to restore, from the stored ones in file order: the first five
// that pass, ordered by id; of records with the same id the last in the file
// wins (so duplicates still count towards the five).
WindowStateStore::Records keep_restorable_records(const std::vector<WindowRecord>& stored);

// The records to restore from the bytes of a file; none when the file is not a
// StateFile of version 1 (an empty map when it is one with nothing to restore).
std::optional<WindowStateStore::Records> restorable_records_from(std::string_view bytes);

// Reads the file at `path` (none when it cannot be read) and creates the store
// with the records to restore. Writes nothing and reports nothing; a file that
// is present but gives no StateFile of this version is kept beside itself
// ("window-state.json.unreadable-…") before the store's first save.
std::shared_ptr<WindowStateStore> load_window_state(const std::filesystem::path& path);

// Smaller saved windows come back this large (physical pixels).
inline constexpr PhysicalSize kRestoredSizeFloor{480, 320};

// Rebuilds one browser window per saved record, in ascending id order, with its
// id, address and display settings, placed into the work areas of the monitors
// present now. A window that cannot be built is written as
// "WINDOW_RESTORE_ERROR id={} error={}", cleaned up and skipped (its record
// stays as loaded, to be tried again next time). A rebuilt window whose record
// cannot be written is written as "WINDOW_STATE_WRITE_ERROR {}" and kept, its
// record held in memory. Every other failure ends the restore with its text,
// leaving the windows already rebuilt in place.
Status restore_browser_windows(App& app);

// The set-up step: the store for "window-state.json" in the application-data
// folder, registered with the application. Fails only when that folder cannot
// be resolved (the framework's error text).
Status load_window_state(App& app);

}  // namespace wispane
