#pragma once

// The program's own dialogs for alert(), confirm() and prompt() of its own
// pages: titled with the product name, Chinese buttons, modal to the window
// whose page asked. And the engine's own dialogs of remote pages, whose
// titles name the page's address, kept free of the address's password.

#include <webkit2/webkit2.h>

#include <string>

namespace wispane::gtk {

// Shows the dialog for a page's request and answers it once the user has;
// false (the engine's own dialog) for the question before leaving a page. The
// dialog goes, unanswered, when the page's web process ends.
bool show_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, const std::string& title);

// A "script-dialog" handler that leaves the dialog to the engine (false) and
// has its title, "JavaScript - " and the page's whole address, drawn without
// the address's password.
gboolean on_engine_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer);

}  // namespace wispane::gtk
