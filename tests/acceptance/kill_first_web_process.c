// kill_first_web_process <pid> <delay ms> <timeout s>: watches /proc for the
// first web process of the engine that descends from <pid> and SIGKILLs it
// <delay ms> after it first shows under its own name (as soon as it has
// replaced the sandbox's image with its own). Prints "<pid> <ms after it was
// seen>" and exits 0; exits 1 when <pid> ended or the time ran out first.
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define MAX_PID (1 << 22)

static unsigned char *known;  // per pid: 0 unseen, 1 not ours, 2 ours

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The parent and the name (/proc/<pid>/stat's second field) of a process.
static int read_stat(int pid, int *parent, char *name, size_t size) {
  char path[64], buffer[512];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  size_t n = fread(buffer, 1, sizeof buffer - 1, f);
  fclose(f);
  buffer[n] = 0;
  char *open = strchr(buffer, '('), *close = strrchr(buffer, ')');
  if (!open || !close || close < open) return -1;
  size_t length = (size_t)(close - open - 1);
  if (length >= size) length = size - 1;
  memcpy(name, open + 1, length);
  name[length] = 0;
  char state;
  return sscanf(close + 2, "%c %d", &state, parent) == 2 ? 0 : -1;
}

static int descends(int pid, int root) {
  char name[64];
  for (int depth = 0; depth < 16 && pid > 1; ++depth) {
    if (pid == root || (pid < MAX_PID && known[pid] == 2)) return 1;
    if (pid < MAX_PID && known[pid] == 1) return 0;
    int parent;
    if (read_stat(pid, &parent, name, sizeof name) != 0) return 0;
    pid = parent;
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s <pid> <delay ms> <timeout s>\n", argv[0]);
    return 2;
  }
  const int root = atoi(argv[1]);
  const double delay = atof(argv[2]);
  const double deadline = now_ms() + atof(argv[3]) * 1e3;
  known = calloc(MAX_PID, 1);
  while (now_ms() < deadline) {
    DIR *proc = opendir("/proc");
    if (!proc) return 1;
    struct dirent *entry;
    while ((entry = readdir(proc))) {
      const int pid = atoi(entry->d_name);
      if (pid <= 0 || pid >= MAX_PID || pid == root || known[pid] == 1) continue;
      if (!known[pid]) known[pid] = descends(pid, root) ? 2 : 1;
      if (known[pid] != 2) continue;
      char name[64];
      int parent;
      if (read_stat(pid, &parent, name, sizeof name) != 0) continue;
      // The kernel keeps 15 characters of a process's name.
      if (strncmp(name, "WebKitWebProcess", 15) != 0) continue;
      const double seen = now_ms();
      while (now_ms() < seen + delay) usleep(200);
      kill(pid, SIGKILL);
      printf("%d %.1f\n", pid, now_ms() - seen);
      return 0;
    }
    closedir(proc);
    if (kill(root, 0) != 0) return 1;
  }
  return 1;
}
