#include "app/dispatcher.h"

#include <algorithm>
#include <vector>

#include "app/runtime_info.h"
#include "base/runtime/runtime.h"
#include "browser/commands.h"

namespace wispane {

namespace {

// One row per command: adding a command is one line here plus its body.
std::vector<CommandRow> build_command_table() {
  return {
      command<CallerCheck::LocalMain>(
          "open_browser", Runs::Task,
          [](CommandContext& c, const std::string& url) { return open_browser_command(c.app, url); }, text_arg("url")),
      command<CallerCheck::AppPage>(
          "new_browser", Runs::Task,
          [](CommandContext& c, const std::optional<std::string>& url) { return new_browser_command(c.app, url); },
          text_or_null_arg("url")),
      command<CallerCheck::Settings>("clear_site_data", Runs::Task,
                                     [](CommandContext& c) { return clear_site_data_command(c.app); }),
      command<CallerCheck::LocalMain>("get_runtime_info", Runs::MainThread, &get_runtime_info_command),
  };
}

}  // namespace

std::span<const CommandRow> command_table() {
  static const std::vector<CommandRow> table = build_command_table();
  return table;
}

const CommandRow* find_command(std::span<const CommandRow> table, std::string_view name) {
  auto found = std::find_if(table.begin(), table.end(), [name](const CommandRow& row) { return row.name == name; });
  return found == table.end() ? nullptr : &*found;
}

bool invoke_handler(App& app, Invocation& invocation) { return dispatch_command(app, command_table(), invocation); }

bool dispatch_command(App& app, std::span<const CommandRow> table, Invocation& invocation) {
  const CommandRow* row = find_command(table, invocation.command());
  if (!row) return false;
  if (row->runs == Runs::MainThread) {
    row->handler(app, invocation);
    return true;
  }
  // The task owns the invocation from here; should it be dropped unrun, the
  // reply handle still answers once, with the framework's dropped-reply text.
  app.state<Runtime>().spawn(
      Task([&app, handler = row->handler, taken = std::move(invocation)]() mutable { handler(app, taken); }));
  return true;
}

}  // namespace wispane
