#pragma once

// get_runtime_info: what the launcher's status card shows.

#include "app/command.h"

namespace wispane {

CommandReply get_runtime_info_command(CommandContext& context);

}  // namespace wispane
