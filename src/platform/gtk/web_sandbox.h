#pragma once

// The engine's sandbox: every web process (the remote pages' and the
// program's own) runs under bubblewrap in namespaces of its own, seeing only
// the system's files, the fonts and what the program adds for it.

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace wispane::gtk {

// Switches the sandbox on for `context` when this machine can run it, with
// the user's own font folders shared read-only. Must run before the context
// starts its first web process. Where bubblewrap cannot make its namespaces
// (not installed, or user namespaces refused) the engine could start no web
// process at all, so the program runs without the sandbox and says so in one
// "SANDBOX_UNAVAILABLE <reason>" line on standard error. The same line is
// written where the machine says it is a Flatpak but no Flatpak portal
// answers, for there the engine runs its web processes unsandboxed.
void enable_web_sandbox(WebKitWebContext* context);

// The font folders fontconfig reads that lie outside what the sandbox shows
// anyway (the system's tree, the user's usual font folders), outermost first
// and never one that holds the home folder, so that a web process finds every
// font the program's pages may be styled with.
std::vector<std::string> private_font_folders();

}  // namespace wispane::gtk
