#pragma once

// Blocking channels between threads.
//
// `make_channel` gives a bounded channel with copyable senders and one receiver:
// a receive ends with a value, or with nothing once every sender has gone (or,
// for `receive_until`/`receive_for`, once the deadline has passed).
//
// `make_oneshot` is the reply channel of a closure posted to the main thread:
// one move-only sender that sends at most once, and a receiver that waits
// without a time limit. A reply to a receiver that has gone is dropped.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace wispane {

namespace channel_detail {

template <typename T>
struct State {
  explicit State(size_t cap) : capacity(cap) {}
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<T> queue;
  size_t capacity;
  size_t senders = 0;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <typename T>
class Receiver;
template <typename T>
class OneShotReceiver;

template <typename T>
class Sender {
 public:
  Sender(const Sender& other) : m_state(other.m_state) { attach(); }
  Sender(Sender&& other) noexcept : m_state(std::move(other.m_state)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(m_state, other.m_state);
    return *this;
  }
  ~Sender() { detach(); }

  // Queues the value; false when the receiver has gone or the channel is full
  // (the value is then dropped; a sender never waits).
  bool send(T value) const {
    if (!m_state) return false;
    {
      std::lock_guard<std::mutex> lock(m_state->mutex);
      if (!m_state->receiver_alive || m_state->queue.size() >= m_state->capacity) return false;
      m_state->queue.push_back(std::move(value));
    }
    m_state->changed.notify_all();
    return true;
  }

 private:
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(size_t capacity);
  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : m_state(std::move(state)) { attach(); }

  void attach() {
    if (!m_state) return;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    ++m_state->senders;
  }
  void detach() {
    if (!m_state) return;
    {
      std::lock_guard<std::mutex> lock(m_state->mutex);
      --m_state->senders;
    }
    m_state->changed.notify_all();
    m_state.reset();
  }

  std::shared_ptr<channel_detail::State<T>> m_state;
};

template <typename T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!m_state) return;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->receiver_alive = false;
    m_state->queue.clear();
  }

  // Waits for a value; nothing once every sender has gone without sending.
  std::optional<T> receive() {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->changed.wait(lock, [&] { return !m_state->queue.empty() || m_state->senders == 0; });
    return take(lock);
  }

  // Waits until the deadline at the latest; nothing when it passed first.
  std::optional<T> receive_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->changed.wait_until(lock, deadline,
                                [&] { return !m_state->queue.empty() || m_state->senders == 0; });
    return take(lock);
  }

  template <typename Rep, typename Period>
  std::optional<T> receive_for(std::chrono::duration<Rep, Period> timeout) {
    return receive_until(std::chrono::steady_clock::now() + timeout);
  }

 private:
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(size_t capacity);
  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : m_state(std::move(state)) {}

  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (m_state->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(m_state->queue.front()));
    m_state->queue.pop_front();
    return value;
  }

  std::shared_ptr<channel_detail::State<T>> m_state;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel(size_t capacity = 1) {
  auto state = std::make_shared<channel_detail::State<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

template <typename T>
class OneShotSender {
 public:
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&&) noexcept = default;
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;

  // Sends the one reply and gives the sender up; false when nobody waits any more.
  bool send(T value) {
    if (!m_sender) return false;
    bool sent = m_sender->send(std::move(value));
    m_sender.reset();
    return sent;
  }

 private:
  template <typename U>
  friend std::pair<OneShotSender<U>, OneShotReceiver<U>> make_oneshot();
  explicit OneShotSender(Sender<T> sender) : m_sender(std::move(sender)) {}
  std::optional<Sender<T>> m_sender;
};

template <typename T>
class OneShotReceiver {
 public:
  // Waits for the reply without a time limit; nothing when the sender was
  // dropped without replying (for example with a closure that never ran).
  std::optional<T> receive() { return m_receiver.receive(); }

 private:
  template <typename U>
  friend std::pair<OneShotSender<U>, OneShotReceiver<U>> make_oneshot();
  explicit OneShotReceiver(Receiver<T> receiver) : m_receiver(std::move(receiver)) {}
  Receiver<T> m_receiver;
};

template <typename T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> make_oneshot() {
  auto [sender, receiver] = make_channel<T>(1);
  return {OneShotSender<T>(std::move(sender)), OneShotReceiver<T>(std::move(receiver))};
}

}  // namespace wispane
