#pragma once

// Helpers for the facility tests on the private desktop: initialising GTK once,
// turning the main loop until something happened, running tools and a helper
// process that holds a key combination.

#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace wispane::testing {

inline bool init_gtk_once() {
  static const bool ok = gtk_init_check(nullptr, nullptr);
  return ok;
}

// Turns the default main context until `done` holds or `limit` has passed (the
// limit only bounds a failing test; a passing one returns as soon as it can).
inline bool spin_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs a program to its end; answers its exit status (-1 when it could not run).
inline int run_program(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status,
                    &error)) {
    g_printerr("cannot run %s: %s\n", args[0].c_str(), error->message);
    g_error_free(error);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int xdotool_key(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"xdotool", "key"};
  args.insert(args.end(), keys.begin(), keys.end());
  return run_program(args);
}

// The helper X client of x11_key_holder.c. Its first line says whether it got
// the grab; it lets go when we close its standard input.
class KeyHolder {
 public:
  KeyHolder(const std::string& program, const std::string& keysym, const std::string& modifiers) {
    std::vector<std::string> args{program, keysym, modifiers};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &m_pid,
                                  &m_stdin, &m_stdout, nullptr, &error)) {
      m_first_line = std::string("spawn failed: ") + error->message;
      g_error_free(error);
      return;
    }
    char c = 0;
    while (::read(m_stdout, &c, 1) == 1 && c != '\n') m_first_line += c;
  }
  ~KeyHolder() { release(); }
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;

  const std::string& first_line() const { return m_first_line; }

  void release() {
    if (m_pid <= 0) return;
    ::close(m_stdin);
    ::close(m_stdout);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    g_spawn_close_pid(m_pid);
    m_pid = 0;
  }

 private:
  GPid m_pid = 0;
  int m_stdin = -1;
  int m_stdout = -1;
  std::string m_first_line;
};

}  // namespace wispane::testing
