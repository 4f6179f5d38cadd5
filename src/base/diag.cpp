/*
 * Formats diagnostic lines and sends each one either to a test sink or to standard error. The sink
 * function and its context are two process globals set by set_diagnostic_sink_for_testing and read
 * on every line, without a lock.
 */
#include "base/diag.h"

#include <unistd.h>

#include <cerrno>

namespace wispane {
namespace {
DiagnosticSink g_sink = nullptr;
void* g_sink_context = nullptr;
}  // namespace

void write_diagnostic_line(std::string_view line) {
  if (g_sink) {
    g_sink(line, g_sink_context);
    return;
  }
  // The newline is joined to the text in one buffer, so it leaves in the same write as the line.
  std::string out(line);
  out.push_back('\n');
  const char* p = out.data();
  size_t left = out.size();
  // Partial writes resume from where they stopped, and an interrupted write is retried. Any other
  // error drops the rest of the line.
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // Nowhere left to report to.
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void diag(std::string_view key, std::string_view text) {
  std::string line(key);
  line.push_back(' ');
  line.append(text);
  write_diagnostic_line(line);
}

void diag_fields(std::string_view key,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  std::string line(key);
  for (const auto& [name, value] : fields) {
    line.push_back(' ');
    line.append(name);
    line.push_back('=');
    line.append(value);
  }
  write_diagnostic_line(line);
}

void diag_for_browser(std::string_view key, std::uint64_t id, std::string_view error) {
  // The id is turned into a named string first because diag_fields takes views, and a view of a
  // temporary would dangle.
  const std::string id_text = std::to_string(id);
  diag_fields(key, {{"id", id_text}, {"error", error}});
}

void set_diagnostic_sink_for_testing(DiagnosticSink sink, void* context) {
  g_sink = sink;
  g_sink_context = context;
}

}  // namespace wispane
