#pragma once

// Result<T>: a value or one display text. Shaped like std::expected<T, std::string>
// (has_value, operator bool, value, error, value_or) so that it can become an
// alias once the toolchains here support <expected> in C++20 mode. Asking an
// error for its value (or a value for its error) is a programming error and
// stops the program in every build, the message naming the error.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace wispane {

// The error half of a Result, so that `return Error{"text"};` converts into any Result<T>.
struct Error {
  std::string text;
};

inline Error make_error(std::string text) { return Error{std::move(text)}; }

namespace detail {
// Abort with "check failed: value() of an error: <text>" / "error() of a value".
[[noreturn]] void value_of_error(const std::string& error);
[[noreturn]] void error_of_value();
}  // namespace detail

template <typename T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : m_data(std::in_place_index<1>, std::move(error.text)) {}  // NOLINT
  template <typename U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
             !std::is_same_v<std::remove_cvref_t<U>, Error> && !std::is_same_v<std::remove_cvref_t<U>, T>)
  Result(U&& value) : m_data(std::in_place_index<0>, T(std::forward<U>(value))) {}  // NOLINT

  bool has_value() const { return m_data.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { check_value(); return std::get<0>(m_data); }
  const T& value() const& { check_value(); return std::get<0>(m_data); }
  T&& value() && { check_value(); return std::get<0>(std::move(m_data)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const& { check_error(); return std::get<1>(m_data); }
  std::string&& error() && { check_error(); return std::get<1>(std::move(m_data)); }

  template <typename U>
  T value_or(U&& fallback) const& { return has_value() ? value() : static_cast<T>(std::forward<U>(fallback)); }

 private:
  void check_value() const {
    if (!has_value()) detail::value_of_error(*std::get_if<1>(&m_data));
  }
  void check_error() const {
    if (has_value()) detail::error_of_value();
  }

  std::variant<T, std::string> m_data;
};

// Result<void>: success carries nothing.
template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;
  Result() = default;
  Result(Error error) : m_error(std::move(error.text)), m_failed(true) {}  // NOLINT

  bool has_value() const { return !m_failed; }
  explicit operator bool() const { return has_value(); }
  void value() const {
    if (m_failed) detail::value_of_error(m_error);
  }
  const std::string& error() const& {
    if (!m_failed) detail::error_of_value();
    return m_error;
  }
  std::string&& error() && {
    if (!m_failed) detail::error_of_value();
    return std::move(m_error);
  }

 private:
  std::string m_error;
  bool m_failed = false;
};

using Status = Result<void>;

inline Status ok() { return {}; }

// The system error text of an errno value: "<strerror> (os error N)".
std::string system_error_text(int errnum);
// The same for the current errno.
std::string last_system_error_text();

}  // namespace wispane

// TRY(expr): evaluates a Result; on failure returns its error from the enclosing
// function, otherwise yields the value (GCC/Clang statement expression).
#define WISPANE_TRY(expr)                                              \
  __extension__({                                                                   \
    auto _wispane_try = (expr);                                        \
    if (!_wispane_try.has_value())                                     \
      return ::wispane::Error{std::move(_wispane_try).error()};        \
    std::move(_wispane_try).value();                                   \
  })
#define TRY(expr) WISPANE_TRY(expr)
