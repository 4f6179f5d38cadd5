#pragma once

#include <webkit2/webkit2.h>

namespace wispane::gtk {

class GtkApp;

// Serves wispane://localhost/<path> from the embedded assets: the content type
// by extension, the content security policy on HTML, 404 for anything unknown
// (another host included). The scheme is secure (its pages are a secure
// context) and local (remote pages cannot load or link it).
void register_local_scheme(WebKitWebContext* context, GtkApp& app);

}  // namespace wispane::gtk
