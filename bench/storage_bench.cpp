// save_app_data of a full snapshot beside the floor it cannot beat (writing the
// same bytes by plain write + fsync + rename + folder fsync), and loading the
// same file at start, and at 1x, 10x and 100x the seeded data. Goals: save <=
// 1.2x the floor; load <= 5 ms; the scaled loads linear, 100x <= 50 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/codec.h"
#include "storage/load.h"
#include "storage/store.h"

namespace {
using namespace wispane;
namespace fs = std::filesystem;

// 500 history entries and 200 bookmarks in four categories, as a heavy user has.
AppDataSnapshot full_snapshot() {
  AppDataSnapshot s;
  s.default_bookmarks_seed_version = 1;
  for (int c = 0; c < 4; ++c)
    s.bookmark_categories.push_back({"c-1765860000000-" + std::to_string(c + 1), "分类 " + std::to_string(c),
                                     static_cast<uint32_t>(c), 1765860000000});
  for (int b = 0; b < 200; ++b) {
    Bookmark mark;
    mark.id = "b-1765860000000-" + std::to_string(100 + b);
    mark.url = "https://www.site" + std::to_string(b) + ".example.com/section/page?id=" + std::to_string(b);
    mark.title = "收藏的网页标题 " + std::to_string(b) + " - Example Site";
    mark.favicon_url = "https://www.site" + std::to_string(b) + ".example.com/favicon.ico";
    mark.created_at = 1765860000000ull + static_cast<uint64_t>(b);
    if (b % 5 != 0) mark.category_id = s.bookmark_categories[b % 4].id;
    mark.position = static_cast<uint32_t>(b / 5);
    s.bookmarks.push_back(mark);
  }
  for (int h = 0; h < 500; ++h) {
    std::string n = std::to_string(h);
    s.history.push_back({"h-1765860000000-" + std::to_string(1000 + h),
                         "https://news.example.org/articles/2026/12/" + n + "/a-long-article-title-" + n,
                         "新闻标题第 " + n + " 条：一段不短的中文标题文字", 1765860000000ull - static_cast<uint64_t>(h)});
  }
  return s;
}

fs::path bench_dir() {
  const char* env = std::getenv("WISPANE_BENCH_DIR");
  fs::path dir = env ? fs::path(env) : fs::current_path() / "storage-bench";
  fs::create_directories(dir);
  return dir;
}

// The floor: the POSIX form of a durable atomic replace, nothing else.
void plain_durable_write(const fs::path& target, const std::string& bytes) {
  fs::path tmp = target;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
    std::abort();
  ::close(fd);
  if (::rename(tmp.c_str(), target.c_str()) != 0) std::abort();
  int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) std::abort();
  ::close(dir);
}

void BM_PlainWriteFsyncRename(benchmark::State& state) {
  fs::path file = bench_dir() / "plain" / "app-data.json";
  fs::create_directories(file.parent_path());
  std::string bytes = encode_app_data(full_snapshot()).value();
  for (auto _ : state) plain_durable_write(file, bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_SaveAppData(benchmark::State& state) {
  fs::path dir = bench_dir() / "save";
  fs::create_directories(dir);
  AppDataStore store(dir / "app-data.json", full_snapshot());
  bool keep = false;
  for (auto _ : state) {
    auto r = save_app_data(store, [&](AppDataSnapshot& s) -> Result<bool> {
      s.settings.keep_running_after_last_window = keep = !keep;
      return keep;
    });
    if (!r) std::abort();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * encode_app_data(full_snapshot())->size()));
}

// Both in turns within one loop, so that drift of the disk hits them alike;
// the counter save_over_floor is the goal's ratio.
void BM_SaveBesideFloor(benchmark::State& state) {
  fs::path dir = bench_dir() / "turns";
  fs::create_directories(dir / "plain");
  AppDataStore store(dir / "app-data.json", full_snapshot());
  std::string bytes = encode_app_data(full_snapshot()).value();
  using Clock = std::chrono::steady_clock;
  Clock::duration plain{}, save{};
  bool keep = false;
  // The two alternate which goes first, so that neither always meets the disk
  // just after the other's flush.
  bool floor_first = true;
  auto save_once = [&] {
    auto r = save_app_data(store, [&](AppDataSnapshot& s) -> Result<bool> {
      s.settings.keep_running_after_last_window = keep = !keep;
      return keep;
    });
    if (!r) std::abort();
  };
  for (auto _ : state) {
    if (floor_first) {
      auto t0 = Clock::now();
      plain_durable_write(dir / "plain" / "app-data.json", bytes);
      auto t1 = Clock::now();
      save_once();
      auto t2 = Clock::now();
      plain += t1 - t0;
      save += t2 - t1;
    } else {
      auto t0 = Clock::now();
      save_once();
      auto t1 = Clock::now();
      plain_durable_write(dir / "plain" / "app-data.json", bytes);
      auto t2 = Clock::now();
      save += t1 - t0;
      plain += t2 - t1;
    }
    floor_first = !floor_first;
  }
  auto ms = [&](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
  };
  state.counters["floor_ms"] = ms(plain);
  state.counters["save_ms"] = ms(save);
  state.counters["save_over_floor"] = ms(save) / ms(plain);
}

// The part of a save that is ours: backup copy and encoding, without the disk.
void BM_BackupAndEncode(benchmark::State& state) {
  AppDataSnapshot s = full_snapshot();
  std::string buffer;
  for (auto _ : state) {
    AppDataSnapshot backup = s;
    benchmark::DoNotOptimize(backup);
    buffer.clear();
    if (!encode_app_data_into(buffer, s)) std::abort();
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_LoadAppData(benchmark::State& state) {
  fs::path dir = bench_dir() / "load";
  fs::create_directories(dir);
  if (!store_app_data(dir / "app-data.json", full_snapshot())) std::abort();
  for (auto _ : state) {
    auto store = load_app_data(dir);
    benchmark::DoNotOptimize(store);
  }
}

// The seeded data (the built-in category with its 21 bookmarks) `times` over:
// each further copy is a category of its own holding the same 21 sites under
// addresses of their own, so nothing is dropped as a duplicate on loading.
AppDataSnapshot seeded_times(int times) {
  AppDataSnapshot s = default_app_data();
  seed_default_bookmarks(s);
  const std::vector<Bookmark> seeded = s.bookmarks;
  for (int k = 1; k < times; ++k) {
    const std::string category = "c-1765860000000-" + std::to_string(k);
    s.bookmark_categories.push_back({category, "分类 " + std::to_string(k), static_cast<uint32_t>(k), 1765860000000});
    for (const Bookmark& b : seeded) {
      Bookmark copy = b;
      copy.id = b.id + "-" + std::to_string(k);
      copy.url = b.url + "?copy=" + std::to_string(k);
      copy.category_id = category;
      s.bookmarks.push_back(std::move(copy));
    }
  }
  return s;
}

// Loading the seeded data at 1x, 10x and 100x: the time should grow with the
// size, no faster.
void BM_LoadSeededTimes(benchmark::State& state) {
  const int times = static_cast<int>(state.range(0));
  fs::path dir = bench_dir() / ("load-x" + std::to_string(times));
  fs::create_directories(dir);
  if (!store_app_data(dir / "app-data.json", seeded_times(times))) std::abort();
  for (auto _ : state) {
    auto store = load_app_data(dir);
    benchmark::DoNotOptimize(store);
  }
  state.counters["bookmarks"] = static_cast<double>(21 * times);
}

// The disk's speed drifts on a shared machine, so the floor and the save run
// in turns (--benchmark_repetitions) and are compared run by run.
BENCHMARK(BM_PlainWriteFsyncRename)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SaveAppData)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SaveBesideFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK(BM_BackupAndEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAppData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSeededTimes)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
