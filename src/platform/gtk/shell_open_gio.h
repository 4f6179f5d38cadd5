#pragma once

// Shell open through GIO: the handler the user's XDG MIME configuration names
// for the link's scheme (x-scheme-handler/<scheme>).

#include "platform/shell_open.h"

namespace wispane {

class GioShellOpener final : public ShellOpener {
 public:
  // Any thread: GIO's default-handler lookup and launch need no main loop.
  Status open(std::string_view text) override;
};

}  // namespace wispane
