#include "platform/gtk/glib_util.h"

namespace wispane::gtk {

std::string glib_error_text(const GError* error) {
  if (!error) return "unknown error";
  const char* domain = g_quark_to_string(error->domain);
  return std::string(error->message ? error->message : "") + " (" + (domain ? domain : "?") + " " +
         std::to_string(error->code) + ")";
}

std::string take_glib_error_text(GError* error) {
  std::string text = glib_error_text(error);
  if (error) g_error_free(error);
  return text;
}

}  // namespace wispane::gtk
