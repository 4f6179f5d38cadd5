#pragma once

// Small GLib helpers: error texts, owning references and signal handlers
// that go with their owner.

#include <glib-object.h>

#include <list>
#include <string>
#include <utility>

namespace wispane::gtk {

// The system error text of a GLib error: "<message> (<domain> <code>)", the
// GLib form of "(os error N)"; consumes nothing.
std::string glib_error_text(const GError* error);

// Takes the error, answers its text and frees it.
std::string take_glib_error_text(GError* error);

// How a reference-counted GLib type is referenced and let go of: GObjects
// here; boxed types specialize it where they are used.
template <typename T>
struct GRefTraits {
  static void ref(T* object) { g_object_ref(object); }
  static void unref(T* object) { g_object_unref(object); }
};

template <>
struct GRefTraits<GBytes> {
  static void ref(GBytes* bytes) { g_bytes_ref(bytes); }
  static void unref(GBytes* bytes) { g_bytes_unref(bytes); }
};

template <>
struct GRefTraits<GUri> {
  static void ref(GUri* uri) { g_uri_ref(uri); }
  static void unref(GUri* uri) { g_uri_unref(uri); }
};

// A strong reference to a reference-counted GLib object, let go of when the
// holder goes.
template <typename T>
class GRef {
 public:
  GRef() = default;
  // Adopts a reference the caller owns (a "transfer full" return value).
  static GRef adopt(T* object) {
    GRef r;
    r.m_object = object;
    return r;
  }
  // Takes a new reference to a borrowed object.
  static GRef ref(T* object) {
    if (object) GRefTraits<T>::ref(object);
    return adopt(object);
  }
  GRef(const GRef& other) : m_object(other.m_object) {
    if (m_object) GRefTraits<T>::ref(m_object);
  }
  GRef(GRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~GRef() {
    if (m_object) GRefTraits<T>::unref(m_object);
  }
  T* get() const { return m_object; }
  // Hands the reference over to the caller.
  T* release() { return std::exchange(m_object, nullptr); }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

// The signal handlers an object of ours connected with itself as their data.
// They are disconnected together when that object goes (or earlier), so no
// signal reaches it once it is gone. An instance disposed before that has
// dropped its handlers itself and is passed over.
class SignalConnections {
 public:
  SignalConnections() = default;
  SignalConnections(const SignalConnections&) = delete;
  SignalConnections& operator=(const SignalConnections&) = delete;
  ~SignalConnections() { disconnect_all(); }

  void connect(gpointer instance, const char* signal, GCallback callback, gpointer data, bool after = false);
  void disconnect_all();

 private:
  struct Connection {
    GObject* instance;  // weak: null once the instance is disposed
    gulong id;
  };
  // A list: the weak pointers point into its elements, which never move.
  std::list<Connection> m_connections;
};

}  // namespace wispane::gtk
