#pragma once

// The system error text of a GLib error: its message, then the domain and code
// in parentheses ("... (g-io-error-quark 1)"), the GLib form of "(os error N)".

#include <glib.h>

#include <string>

namespace wispane {

inline std::string gerror_text(const GError* error) {
  if (error == nullptr) return "unknown error";
  std::string text = error->message ? error->message : "";
  text += " (";
  text += g_quark_to_string(error->domain);
  text += ' ';
  text += std::to_string(error->code);
  text += ')';
  return text;
}

}  // namespace wispane
