#include "app/run.h"

#include <cstdio>
#include <cstdlib>

namespace wispane {

void run(int, char**) {
  std::fputs("Wispane启动失败: the application is not built yet\n", stderr);
  std::exit(1);
}

}  // namespace wispane
