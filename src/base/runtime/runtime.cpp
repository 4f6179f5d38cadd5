#include "base/runtime/runtime.h"

namespace wispane {

void Runtime::set_main_thread_poster(MainThreadPoster poster) {
  std::lock_guard<std::mutex> lock(m_poster_mutex);
  m_poster = std::move(poster);
}

Status Runtime::post_to_main_thread(Task task) const {
  MainThreadPoster poster;
  {
    std::lock_guard<std::mutex> lock(m_poster_mutex);
    poster = m_poster;
  }
  // The hook runs outside the lock: an inline run may post again.
  if (!poster) return Error{std::string(kNoMainThreadText)};
  return poster(std::move(task));
}

void Runtime::run_spawned(Task& task) {
  try {
    task();
  } catch (...) {  // NOLINT(bugprone-empty-catch)
  }
}

}  // namespace wispane
