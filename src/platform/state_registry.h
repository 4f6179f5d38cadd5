#pragma once

// Shared state objects of the program, found by their type. Each type is
// registered once and lives until the registry goes (the end of the run);
// looking up a type that was never registered is a programming error and stops
// the program with a message naming the type.

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace wispane {

class StateRegistry {
 public:
  StateRegistry() = default;
  StateRegistry(const StateRegistry&) = delete;
  StateRegistry& operator=(const StateRegistry&) = delete;

  // Registers `object` as the T. Answers false (and keeps the first) when a T
  // is already registered.
  template <typename T>
  bool manage(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_objects.try_emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(object))).second;
  }
  template <typename T, typename... Args>
  bool emplace(Args&&... args) {
    return manage<T>(std::make_shared<T>(std::forward<Args>(args)...));
  }

  // The registered T; aborts when there is none.
  template <typename T>
  T& state() {
    if (T* found = try_state<T>()) return *found;
    missing_state(typeid(T).name());
  }
  template <typename T>
  T* try_state() {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_objects.find(std::type_index(typeid(T)));
    return it == m_objects.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  [[noreturn]] static void missing_state(const char* type_name);

  std::mutex m_mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> m_objects;
};

}  // namespace wispane
