#pragma once

// Guarded<T>: data behind a mutex that becomes unusable ("poisoned") once a
// holder leaves its scope by an exception. Every later lock() answers the
// lock's own message, so a half-done change is never seen as valid data.

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "base/result.h"

namespace wispane {

template <typename T>
class Guarded {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : m_owner(std::exchange(other.m_owner, nullptr)),
          m_lock(std::move(other.m_lock)),
          m_exceptions(other.m_exceptions) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      // A holder that leaves by an exception may have left the data half changed.
      if (m_owner && std::uncaught_exceptions() > m_exceptions) m_owner->m_poisoned = true;
    }

    T& operator*() { return m_owner->m_data; }
    T* operator->() { return &m_owner->m_data; }
    const T& operator*() const { return m_owner->m_data; }
    const T* operator->() const { return &m_owner->m_data; }
    T& get() { return m_owner->m_data; }

    // Marks the lock unusable from now on, as a failed holder would.
    void poison() { m_owner->m_poisoned = true; }

   private:
    friend class Guarded;
    Guard(Guarded* owner, std::unique_lock<std::mutex> lock)
        : m_owner(owner), m_lock(std::move(lock)), m_exceptions(std::uncaught_exceptions()) {}
    Guarded* m_owner;
    std::unique_lock<std::mutex> m_lock;
    int m_exceptions;
  };

  explicit Guarded(std::string message, T data = T{})
      : m_message(std::move(message)), m_data(std::move(data)) {}

  // Locks; answers the lock's message when a previous holder failed.
  Result<Guard> lock() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_poisoned) return Error{m_message};
    return Guard(this, std::move(lock));
  }

  bool is_poisoned() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_poisoned;
  }

  // For tests: makes the lock unusable, as a holder that failed would.
  void poison_for_testing() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_poisoned = true;
  }

  const std::string& message() const { return m_message; }

 private:
  std::string m_message;
  std::mutex m_mutex;
  bool m_poisoned = false;
  T m_data;
};

}  // namespace wispane
