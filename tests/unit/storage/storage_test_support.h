#pragma once

// Shared helpers of the storage tests: a scratch folder, fixture files and
// small record builders.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/files.h"
#include "storage/codec.h"
#include "storage/store.h"

namespace wispane::testing {

namespace fs = std::filesystem;

inline std::string app_data_fixture(const std::string& name) {
  return read_file(std::string(WISPANE_TEST_DATA) + "/app-data/" + name).value();
}

// A fresh folder under /tmp, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/wispane-storage-XXXXXX";
    m_path = ::mkdtemp(tmpl);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
  }
  const fs::path& path() const { return m_path; }
  fs::path operator/(const std::string& name) const { return m_path / name; }

 private:
  fs::path m_path;
};

inline Bookmark bookmark(std::string id, std::string url, std::optional<std::string> category, uint32_t position) {
  Bookmark b;
  b.id = std::move(id);
  b.url = std::move(url);
  b.title = b.id;
  b.created_at = 1700000000000;
  b.category_id = std::move(category);
  b.position = position;
  return b;
}

inline BookmarkCategory category(std::string id, uint32_t position, std::string title = "") {
  BookmarkCategory c;
  c.title = title.empty() ? id : std::move(title);
  c.id = std::move(id);
  c.position = position;
  c.created_at = 1700000000000;
  return c;
}

inline HistoryEntry history_entry(std::string id, std::string url) {
  return HistoryEntry{std::move(id), std::move(url), "t", 1700000000000};
}

// A store whose file lives in a scratch folder.
struct StoreFixture {
  ScratchDir dir;
  std::unique_ptr<AppDataStore> store;

  explicit StoreFixture(AppDataSnapshot snapshot = {}) {
    store = std::make_unique<AppDataStore>(dir / "app-data.json", std::move(snapshot));
  }
  AppDataSnapshot memory() { return **lock_app_data(*store); }
  // What the file holds now, decoded; none when it is missing.
  std::optional<AppDataSnapshot> file() {
    auto bytes = read_file(store->path);
    if (!bytes) return std::nullopt;
    return decode_app_data(*bytes).value();
  }
  std::string file_bytes() { return read_file(store->path).value_or(""); }
};

// A tiny tmpfs, for writes that fail for want of space. Needs root; empty
// (and the test skips) otherwise.
class TinyTmpfs {
 public:
  explicit TinyTmpfs(const fs::path& at, const char* size = "16k") : m_path(at) {
    fs::create_directories(at);
    if (::geteuid() == 0 && ::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0)
      m_mounted = true;
  }
  ~TinyTmpfs() {
    if (m_mounted) ::umount(m_path.c_str());
  }
  bool mounted() const { return m_mounted; }
  // Fills the file system up to its last few bytes.
  void fill() {
    std::string block(1024, 'x');
    FILE* f = std::fopen((m_path / "filler").c_str(), "w");
    while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    if (f) std::fclose(f);
  }

 private:
  fs::path m_path;
  bool m_mounted = false;
};

}  // namespace wispane::testing
