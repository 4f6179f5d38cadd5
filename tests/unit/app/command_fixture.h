#pragma once

// Browser windows on the fake platform with the real command dispatcher and
// the launcher on the local origin: a test sends a command from a page's label
// and reads the answer once the due tasks (the write queue) have run.

#include <gtest/gtest.h>

#include <string>

#include "app/dispatcher.h"
#include "support/fake_platform.h"
#include "unit/browser/browser_fixture.h"

namespace wispane::testing {

class CommandFixture : public BrowserFixture {
 protected:
  CommandFixture() {
    m_app.hooks().invoke_handler = invoke_handler;
    EXPECT_TRUE(m_app.create_window({.label = "main", .page_url = "index.html"}));
  }

  // The answer's JSON text, or its error text.
  std::string call(const std::string& label, const std::string& command,
                   nlohmann::json args = nlohmann::json::object()) {
    auto reply = m_app.invoke(label, command, std::move(args));
    m_runtime->run_due();  // a storage command answers from the write queue
    EXPECT_NE(reply->state(), fake::FakeReply::State::Pending) << command;
    EXPECT_EQ(reply->answers(), 1) << command;
    return reply->value();
  }
};

}  // namespace wispane::testing
