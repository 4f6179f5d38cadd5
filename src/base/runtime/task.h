#pragma once

// Task: a move-only `void()` closure. Tasks carry the sending end of a reply
// channel, which must not be copied, so std::function (copyable) cannot hold them.

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace wispane {

class Task {
 public:
  Task() = default;
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Task> && std::invocable<std::remove_cvref_t<F>&>)
  Task(F&& fn)  // NOLINT(google-explicit-constructor): a closure is a task
      : m_impl(std::make_unique<Impl<std::remove_cvref_t<F>>>(std::forward<F>(fn))) {}

  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;

  explicit operator bool() const { return m_impl != nullptr; }
  void operator()() { m_impl->call(); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void call() = 0;
  };
  template <typename F>
  struct Impl final : Base {
    explicit Impl(F&& f) : fn(std::move(f)) {}
    explicit Impl(const F& f) : fn(f) {}
    void call() override { fn(); }
    F fn;
  };
  std::unique_ptr<Base> m_impl;
};

}  // namespace wispane
