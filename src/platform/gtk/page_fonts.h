#pragma once

// Which families the engine would draw the program's own pages with here
// (fontconfig), and the user style sheet that hands the pages the stack
// shortened to them (see platform/font_stack.h).

#include <webkit2/webkit2.h>

#include <string>

#include "platform/gtk/webkit_ref.h"

namespace wispane::gtk {

// Whether the engine takes `family` itself for the pages' text: the engine's
// own rule for a named family, asked of fontconfig as the engine asks it.
bool engine_takes_family(const std::string& family);

// A style sheet setting the pages' `--font` to `stack`.
GRef<WebKitUserStyleSheet> page_font_sheet(const std::string& stack);

}  // namespace wispane::gtk
