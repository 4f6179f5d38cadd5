#pragma once

// In-memory shell open for unit tests: records every text handed over and can
// be told to fail.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell_open.h"

namespace wispane::testing {

class FakeShellOpener final : public ShellOpener {
 public:
  // Thread-safe, as the real one is: commands may open links from workers.
  Status open(std::string_view text) override;

  // Every later open fails with `error` (after recording the text); nothing
  // clears it but clear_failure().
  void fail_with(std::string error);
  void clear_failure();
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex m_mutex;
  std::optional<std::string> m_failure;
  std::vector<std::string> m_opened;
};

}  // namespace wispane::testing
