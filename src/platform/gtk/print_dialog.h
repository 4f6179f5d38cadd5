#pragma once

// The print dialog a page's print() opens.

#include <webkit2/webkit2.h>

namespace wispane::gtk {

// Asks with GTK's print dialog, over the view's window, and prints the page
// with what the user chose; a cancel prints nothing. The engine's own dialog
// is not used: with the engine's sandbox on, the engine hands printing to the
// desktop's print portal instead, and on a desktop without one (no
// xdg-desktop-portal, or none that can start) a page's print showed nothing at
// all. Printing itself needs no portal.
void run_print_dialog(WebKitWebView* view, WebKitPrintOperation* operation);

}  // namespace wispane::gtk
