#pragma once

// Diagnostic lines on standard error: "KEY field=value ..." or "KEY text", one
// line each, written in one call so that lines from threads never interleave.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace wispane {

// Writes `line` followed by a newline to standard error in a single write.
void write_diagnostic_line(std::string_view line);

// "KEY text".
void diag(std::string_view key, std::string_view text);

// "KEY name=value name=value".
void diag_fields(std::string_view key,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

// "KEY id=<browser id> error=<text>": a failure that concerns one browser window.
void diag_for_browser(std::string_view key, std::uint64_t id, std::string_view error);

// Tests capture the lines instead of writing them: a non-null sink receives each
// line (without the newline). Not thread-safe to switch while lines are written.
using DiagnosticSink = void (*)(std::string_view line, void* context);
void set_diagnostic_sink_for_testing(DiagnosticSink sink, void* context);

}  // namespace wispane
