#include "browser/restore.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/files.h"
#include "base/url/url.h"
#include "browser/factory.h"
#include "browser/placement.h"
#include "browser/registry.h"
#include "platform/app.h"
#include "platform/geometry.h"
#include "platform/monitor.h"

namespace wispane {
namespace {

constexpr std::string_view kInvalidRestoredIdText = "恢复窗口 ID 无效";

bool is_web_url(const std::string& url) {
  std::optional<Url> parsed = Url::parse(url);
  return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
}

// Undoes a failed build: the id goes (with its reservation) and so does the
// half-built window; the record stays in the store as it was loaded.
void discard_failed_restore(App& app, const BrowserLabels& labels, const std::string& error) {
  diag_fields("WINDOW_RESTORE_ERROR", {{"id", std::to_string(labels.browser_id)}, {"error", error}});
  unregister_browser(app.state<BrowserManager>(), labels.browser_id);
  if (auto window = app.window(labels.window_label)) (void)window->destroy();
}

// The record with its size raised to the floor and its rectangle fitted into
// the monitors present now.
WindowRecord placed_record(WindowRecord record, const std::vector<PhysicalRect>& areas,
                           const std::optional<PhysicalRect>& preferred) {
  const PhysicalRect wanted{record.x, record.y, std::max(record.width, kRestoredSizeFloor.width),
                            std::max(record.height, kRestoredSizeFloor.height)};
  const PhysicalRect placed = fit_rect_to_monitors(wanted, areas, preferred);
  record.x = placed.x;
  record.y = placed.y;
  record.width = placed.width;
  record.height = placed.height;
  return record;
}

}  // namespace

bool is_restorable_record(const WindowRecord& r) {
  return is_valid_browser_id(r.id) && is_web_url(r.url) && r.width > 0 && r.height > 0 &&
         std::isfinite(r.opacity) && r.opacity >= 0.1 && r.opacity <= 1.0 && std::isfinite(r.zoom) &&
         r.zoom >= 0.5 && r.zoom <= 2.0;
}

WindowStateStore::Records keep_restorable_records(const std::vector<WindowRecord>& stored) {
  WindowStateStore::Records kept;
  size_t passed = 0;
  for (const WindowRecord& record : stored) {
    if (passed == kMaxRestoredWindows) break;
    if (!is_restorable_record(record)) continue;
    ++passed;
    // Later records replace earlier ones of the same id.
    kept.insert_or_assign(record.id, record);
  }
  return kept;
}

std::optional<WindowStateStore::Records> restorable_records_from(std::string_view bytes) {
  Result<StateFile> file = decode_window_state(bytes);
  if (!file || file->version != kStateFileVersion) return std::nullopt;
  return keep_restorable_records(file->windows);
}

std::shared_ptr<WindowStateStore> load_window_state(const std::filesystem::path& path) {
  bool missing = false;
  Result<std::string> bytes = read_file(path, &missing);
  std::optional<WindowStateStore::Records> records;
  if (bytes) records = restorable_records_from(*bytes);
  // NOTE: a file that reads as a StateFile of this version is usable even when
  // the limits drop some of its records; only a file that gives nothing at all
  // (or cannot be read) is kept aside before the first save replaces it.
  const LoadedFile loaded = records || missing ? LoadedFile::usable : LoadedFile::damaged;
  return std::make_shared<WindowStateStore>(path, std::move(records).value_or(WindowStateStore::Records{}), loaded);
}

Status load_window_state(App& app) {
  std::string folder = TRY(app.app_data_dir());
  app.manage<WindowStateStore>(load_window_state(std::filesystem::path(folder) / kWindowStateFileName));
  return ok();
}

Status restore_browser_windows(App& app) {
  auto& store = app.state<WindowStateStore>();
  auto& manager = app.state<BrowserManager>();
  const std::vector<WindowRecord> records = TRY(window_state_snapshot(store));
  // The monitors are asked even when nothing is saved: a desktop that cannot
  // list them is a failure of the start either way.
  const std::vector<PhysicalRect> areas = collect_monitor_work_areas(TRY(app.monitors()));
  const std::optional<Monitor> primary = TRY(app.primary_monitor());
  const std::optional<PhysicalRect> preferred =
      primary ? std::optional<PhysicalRect>(primary->work_area) : std::nullopt;

  for (const WindowRecord& saved : records) {
    const WindowRecord record = placed_record(saved, areas, preferred);
    const Url url = TRY(check_browsing_url(record.url));
    if (!is_valid_browser_id(record.id)) return Error{std::string(kInvalidRestoredIdText)};
    // Windows opened later get ids above every restored one.
    raise_next_browser_id_past(manager, record.id);
    const BrowserLabels labels = TRY(reserve_browser_id(manager, record.id));
    auto built = build_browser_window(app, labels, url, &record);
    if (!built) {
      discard_failed_restore(app, labels, built.error());
      continue;
    }
    // NOTE: a record that cannot be written (a read-only or full disk) is
    // kept in memory and the start goes on: a start only has to read, and
    // ending it would lock the user out of every window and bookmark for as
    // long as the disk stays so. The file still holds the saved windows.
    if (Status stored = upsert_window_state(store, record); !stored) diag("WINDOW_STATE_WRITE_ERROR", stored.error());
  }
  return ok();
}

}  // namespace wispane
