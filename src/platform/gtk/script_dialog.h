#pragma once

// The program's own dialogs for alert(), confirm() and prompt() of its own
// pages: titled with the product name, Chinese buttons, modal to the window
// whose page asked.

#include <webkit2/webkit2.h>

#include <string>

namespace wispane::gtk {

// Shows the dialog for a page's request and answers it once the user has;
// false (the engine's own dialog) for the question before leaving a page.
bool show_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, const std::string& title);

}  // namespace wispane::gtk
