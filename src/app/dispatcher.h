#pragma once

// The command dispatcher the framework calls for every command a page invokes.

#include <span>
#include <string_view>

#include "app/command.h"
#include "platform/app.h"

namespace wispane {

// Answers whether the name is one of the program's commands (exact, byte for
// byte). For a command it has started it, which sends its own answer; for any
// other name it leaves the invocation untouched.
bool invoke_handler(App& app, Invocation& invocation);

// The same against any table: how invoke_handler runs a row.
bool dispatch_command(App& app, std::span<const CommandRow> table, Invocation& invocation);

// Every command of the program, one row each.
std::span<const CommandRow> command_table();

// The row of a name in the table, or none.
const CommandRow* find_command(std::span<const CommandRow> table, std::string_view name);

}  // namespace wispane
