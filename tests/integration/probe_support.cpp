/*
 * Gives the probes their shared helpers. A Recorder stores bridge reports and event strings behind
 * one mutex and hands out copies or lookups, so the scenario thread can read while other threads
 * add. wait_until polls a condition against a deadline. run_command captures a shell command's
 * output, and x_window_of and screen_pixel build on it with xdotool and ImageMagick.
 * count_web_processes reads /proc to find the WebKit processes that descend from this one.
 */
#include "probe_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace wispane::probe {

void Recorder::add_report(Report report) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_reports.push_back(std::move(report));
}

void Recorder::add_event(std::string event) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_events.push_back(std::move(event));
}

// Returns a copy taken under the lock, so the caller can iterate while other threads keep adding.
std::vector<Report> Recorder::reports() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_reports;
}

std::vector<std::string> Recorder::events() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_events;
}

std::optional<Report> Recorder::find(const std::string& kind, const std::string& label) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Scans in insertion order, so the earliest matching report wins; an empty label accepts any
  // label.
  for (const Report& r : m_reports)
    if (r.args.value("kind", "") == kind && (label.empty() || r.label == label)) return r;
  return std::nullopt;
}

size_t Recorder::count(const std::string& kind, const std::string& label) {
  std::lock_guard<std::mutex> lock(m_mutex);
  size_t n = 0;
  for (const Report& r : m_reports)
    if (r.args.value("kind", "") == kind && (label.empty() || r.label == label)) ++n;
  return n;
}

bool Recorder::has_event(const std::string& event) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const std::string& e : m_events)
    if (e == event) return true;
  return false;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A last check after the deadline counts a condition that became true during the final sleep.
  return done();
}

Result<std::string> run_command(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return Error{"popen failed: " + command};
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  // The pclose status is a wait status, so a process killed by a signal is also nonzero; the
  // captured output goes into the error to show why.
  if (status != 0) return Error{"command failed (" + std::to_string(status) + "): " + command + "\n" + out};
  return out;
}

Result<std::string> x_window_of(const std::string& title) {
  std::string out = TRY(run_command("xdotool search --name '^" + title + "$' 2>/dev/null"));
  std::istringstream lines(out);
  std::string id;
  // With several windows matching, only the first id printed is used.
  if (!(lines >> id)) return Error{"no X window titled " + title};
  return id;
}

namespace {

struct ProcInfo {
  int parent = 0;
  std::string name;
};

std::map<int, ProcInfo> process_table() {
  std::map<int, ProcInfo> table;
  DIR* dir = opendir("/proc");
  if (!dir) return table;
  while (dirent* entry = readdir(dir)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name is cut at the last ')', since a process name may itself contain parentheses.
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    ProcInfo info;
    info.name = line.substr(open + 1, close - open - 1);
    // Skips ") " to reach the state field and then the parent pid.
    std::istringstream rest(line.substr(close + 2));
    char state;
    rest >> state >> info.parent;
    table[pid] = info;
  }
  closedir(dir);
  return table;
}

}  // namespace

int count_web_processes() {
  const auto table = process_table();
  const int self = getpid();
  int count = 0;
  for (const auto& [pid, info] : table) {
    // Kernel process names are cut to 15 characters, hence the truncated prefix.
    if (info.name.rfind("WebKitWebProces", 0) != 0) continue;
    // Counted when this process is an ancestor (the sandbox puts bwrap between).
    for (int p = info.parent, hops = 0; p > 1 && hops < 10; ++hops) {
      if (p == self) {
        ++count;
        break;
      }
      auto it = table.find(p);
      if (it == table.end()) break;
      p = it->second.parent;
    }
  }
  return count;
}

Result<std::string> screen_pixel(int x, int y) {
  // ImageMagick prints "0,0: (r,g,b)  #RRGGBB  srgb(...)".
  std::string out = TRY(run_command("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                                    " -depth 8 txt:- 2>/dev/null"));
  const size_t line = out.find('\n');
  const size_t hash = line == std::string::npos ? line : out.find('#', line);
  // The '#' must come after the header line and be followed by six hex digits, e.g. "#FF8000"
  // yields "ff8000".
  if (hash == std::string::npos || hash + 7 > out.size()) return Error{"no pixel in: " + out};
  std::string hex = out.substr(hash + 1, 6);
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hex;
}

}  // namespace wispane::probe
