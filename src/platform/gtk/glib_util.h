#pragma once

// Small GLib helpers: error texts and owning pointers for GObjects.

#include <glib-object.h>

#include <string>
#include <utility>

namespace wispane::gtk {

// The system error text of a GLib error: "<message> (<domain> <code>)", the
// GLib form of "(os error N)"; consumes nothing.
std::string glib_error_text(const GError* error);

// Takes the error, answers its text and frees it.
std::string take_glib_error_text(GError* error);

// A strong reference to a GObject.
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
    if (object) g_object_ref(object);
    return adopt(object);
  }
  GRef(const GRef& other) : m_object(other.m_object) {
    if (m_object) g_object_ref(m_object);
  }
  GRef(GRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~GRef() {
    if (m_object) g_object_unref(m_object);
  }
  T* get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

}  // namespace wispane::gtk
