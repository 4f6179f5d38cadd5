// Start-up time and memory of the framework against WebKitGTK's MiniBrowser.
// Each run starts a program on a fresh page, waits for the page's "loaded"
// ping on a local port, lets it settle, sums the PSS of its process tree and
// stops it. Reported: medians of the runs, and the ratios.
//
//   framework_bench APP_BINARY PAGE_FILE [RUNS]   (under tests/integration/with-desktop)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Listener {
  int fd = -1;
  int port = 0;
};

Listener listen_local() {
  Listener l;
  l.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(l.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The page's fixed port: MiniBrowser drops the query of a file address.
  addr.sin_port = htons(47613);
  if (bind(l.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::perror("framework_bench: port 47613");
    std::exit(1);
  }
  listen(l.fd, 16);
  socklen_t len = sizeof addr;
  getsockname(l.fd, reinterpret_cast<sockaddr*>(&addr), &len);
  l.port = ntohs(addr.sin_port);
  return l;
}

// Waits for `count` pings; answers false on time-out.
bool wait_pings(const Listener& l, int count, std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{l.fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const int c = accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    char buf[1024];
    const ssize_t n = read(c, buf, sizeof buf);
    const char reply[] = "HTTP/1.0 204 No Content\r\nConnection: close\r\n\r\n";
    (void)!write(c, reply, sizeof reply - 1);
    close(c);
    if (n > 0 && std::string(buf, static_cast<size_t>(n)).find("GET /loaded") != std::string::npos) --count;
  }
  return true;
}

std::map<int, int> parents() {
  std::map<int, int> table;
  DIR* dir = opendir("/proc");
  while (dirent* e = readdir(dir)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state;
    int ppid;
    rest >> state >> ppid;
    table[pid] = ppid;
  }
  closedir(dir);
  return table;
}

// The PSS of `root` and all its descendants, in KiB.
long tree_pss_kib(int root) {
  const auto table = parents();
  long total = 0;
  for (const auto& [pid, ppid] : table) {
    bool inside = pid == root;
    for (int p = ppid, hops = 0; !inside && p > 1 && hops < 16; ++hops) {
      if (p == root) inside = true;
      auto it = table.find(p);
      if (it == table.end()) break;
      p = it->second;
    }
    if (!inside) continue;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value;
    std::string unit;
    while (rollup >> key) {
      if (key == "Pss:") {
        rollup >> value >> unit;
        total += value;
        break;
      }
      rollup.ignore(4096, '\n');
    }
  }
  return total;
}

struct Sample {
  double seconds = 0;
  double pss_mib = 0;
};

bool run_once(const std::vector<std::string>& argv, const Listener& l, int pings, Sample& out) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  const bool loaded = wait_pings(l, pings, std::chrono::seconds(30));
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let it settle
  out.pss_mib = tree_pss_kib(pid) / 1024.0;
  kill(-pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return loaded;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

struct Result {
  double seconds, pss_mib;
};

Result measure(const char* name, const std::vector<std::string>& argv, const Listener& l, int pings, int runs) {
  std::vector<double> t, m;
  for (int i = 0; i < runs; ++i) {
    Sample s;
    if (!run_once(argv, l, pings, s)) {
      std::fprintf(stderr, "%s: no load within 30 s\n", name);
      std::exit(1);
    }
    t.push_back(s.seconds);
    m.push_back(s.pss_mib);
  }
  const Result r{median(t), median(m)};
  std::printf("%-34s start %6.3f s   PSS %7.1f MiB\n", name, r.seconds, r.pss_mib);
  std::fflush(stdout);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: framework_bench APP PAGE_FILE [RUNS]\n");
    return 2;
  }
  const std::string app = argv[1], page = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  const std::string mini = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
  signal(SIGPIPE, SIG_IGN);
  Listener l = listen_local();
  const std::string port = std::to_string(l.port);
  std::printf("medians of %d runs\n", runs);
  const Result browser = measure("MiniBrowser, file page", {mini, "file://" + page}, l, 1, runs);
  const Result never = measure("framework, 1 view, compositing never", {app, port, "1", "never"}, l, 1, runs);
  const Result dflt = measure("framework, 1 view, engine default", {app, port, "1", "default"}, l, 1, runs);
  const Result four_never = measure("framework, 4 views, never", {app, port, "4", "never"}, l, 4, runs);
  const Result four_dflt = measure("framework, 4 views, engine default", {app, port, "4", "default"}, l, 4, runs);
  std::printf("ratios to MiniBrowser (goal <= 1.10): start %.2f / %.2f, memory %.2f / %.2f (never / default)\n",
              never.seconds / browser.seconds, dflt.seconds / browser.seconds, never.pss_mib / browser.pss_mib,
              dflt.pss_mib / browser.pss_mib);
  std::printf("each extra local view (goal <= 5 MiB): %.1f MiB never, %.1f MiB default\n",
              (four_never.pss_mib - never.pss_mib) / 3, (four_dflt.pss_mib - dflt.pss_mib) / 3);
  return 0;
}
