/*
 * Reads the saved browser windows at startup and keeps only those that can be reopened. The file
 * is read and decoded; a file that cannot be read gives an empty store, and a decode failure or a
 * different version number drops every record. The records that remain are filtered one by one and
 * keyed by id. The App overload resolves the data folder and registers the store, which keeps its
 * path for later writes.
 */
#include "window/restore.h"

#include <cmath>
#include <optional>

#include "base/files.h"
#include "base/url/url.h"
#include "platform/app.h"

namespace wispane {
namespace {

// 2^53 - 1 is the largest integer a double holds exactly.
constexpr uint64_t kMaxBrowserId = (uint64_t{1} << 53) - 1;

bool is_web_url(const std::string& url) {
  std::optional<Url> parsed = Url::parse(url);
  return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
}

}  // namespace

// Example: opacity 0.05 or zoom 2.5 rejects a record; opacity 1.0 with zoom 0.5 passes. isfinite
// turns away NaN and infinities.
bool is_restorable_record(const WindowRecord& r) {
  return r.id >= 1 && r.id <= kMaxBrowserId && is_web_url(r.url) && r.width > 0 && r.height > 0 &&
         std::isfinite(r.opacity) && r.opacity >= 0.1 && r.opacity <= 1.0 && std::isfinite(r.zoom) &&
         r.zoom >= 0.5 && r.zoom <= 2.0;
}

WindowStateStore::Records keep_restorable_records(const std::vector<WindowRecord>& stored) {
  WindowStateStore::Records kept;
  size_t passed = 0;
  for (const WindowRecord& record : stored) {
    // The cap counts records that pass, duplicates included, so a file that repeats an id can keep
    // fewer distinct windows than kMaxRestoredWindows.
    if (passed == kMaxRestoredWindows) break;
    if (!is_restorable_record(record)) continue;
    ++passed;
    // Later records replace earlier ones of the same id.
    kept.insert_or_assign(record.id, record);
  }
  return kept;
}

WindowStateStore::Records restorable_records_from(std::string_view bytes) {
  Result<StateFile> file = decode_window_state(bytes);
  // A single bad field fails the whole decode, so nothing is restored from that file.
  if (!file || file->version != kStateFileVersion) return {};
  return keep_restorable_records(file->windows);
}

std::shared_ptr<WindowStateStore> load_window_state(const std::filesystem::path& path) {
  Result<std::string> bytes = read_file(path);
  WindowStateStore::Records records;
  if (bytes) records = restorable_records_from(*bytes);
  return std::make_shared<WindowStateStore>(path, std::move(records));
}

Status load_window_state(App& app) {
  std::string folder = TRY(app.app_data_dir());
  app.manage<WindowStateStore>(load_window_state(std::filesystem::path(folder) / kWindowStateFileName));
  return ok();
}

}  // namespace wispane
