/*
 * Turns GLib errors into text and records signal handlers so they can be disconnected together;
 * each record's instance is a weak pointer, so disconnect_all passes over instances already
 * disposed.
 */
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

void SignalConnections::connect(gpointer instance, const char* signal, GCallback callback, gpointer data, bool after) {
  const gulong id = g_signal_connect_data(instance, signal, callback, data, nullptr, after ? G_CONNECT_AFTER
                                                                                            : GConnectFlags(0));
  Connection& connection = m_connections.emplace_back(Connection{G_OBJECT(instance), id});
  // The weak pointer targets this list element's field, which never moves, and GLib sets it to
  // null when the instance is disposed.
  g_object_add_weak_pointer(connection.instance, reinterpret_cast<gpointer*>(&connection.instance));
}

void SignalConnections::disconnect_all() {
  for (Connection& connection : m_connections) {
    if (!connection.instance) continue;
    g_signal_handler_disconnect(connection.instance, connection.id);
    // Removing the weak pointer keeps GLib from writing into the element after clear frees it.
    g_object_remove_weak_pointer(connection.instance, reinterpret_cast<gpointer*>(&connection.instance));
  }
  m_connections.clear();
}

}  // namespace wispane::gtk
