#include <gtest/gtest.h>

#include <thread>

#include "support/fake_platform.h"
#include "platform/invoke.h"

namespace wispane {
namespace {

using fake::FakeApp;
using fake::FakeReply;

AppConfig one_window_config() {
  AppConfig config;
  WindowSettings main;
  main.label = "main";
  main.page_url = "index.html";
  config.windows.push_back(main);
  return config;
}

TEST(InvokeBridge, HandledCommandSeesNameArgsLabelAndUrl) {
  AppHooks hooks;
  std::string seen;
  hooks.invoke_handler = [&](App&, Invocation& inv) {
    if (inv.command() != "echo") return false;
    seen = inv.label() + " " + inv.url().value() + " " + inv.args().dump();
    inv.reply().resolve(nlohmann::json{{"ok", true}});
    return true;
  };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  auto reply = app.invoke("main", "echo", {{"x", 1}});
  EXPECT_EQ(seen, "main wispane://localhost/index.html {\"x\":1}");
  EXPECT_EQ(reply->state(), FakeReply::State::Resolved);
  EXPECT_EQ(reply->value(), "{\"ok\":true}");
  EXPECT_EQ(reply->answers(), 1);
}

TEST(InvokeBridge, UnknownNameIsRejectedAsNotFound) {
  AppHooks hooks;
  hooks.invoke_handler = [](App&, Invocation&) { return false; };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  for (const char* name : {"Echo", "echo ", "plugin:window|close"}) {
    auto reply = app.invoke("main", name);
    EXPECT_EQ(reply->state(), FakeReply::State::Rejected);
    EXPECT_EQ(reply->value(), std::string("Command ") + name + " not found");
    EXPECT_EQ(reply->answers(), 1);
  }
}

TEST(InvokeBridge, MalformedMessagesAreRefusedBeforeDispatch) {
  AppHooks hooks;
  int calls = 0;
  hooks.invoke_handler = [&](App&, Invocation&) { return ++calls, false; };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  for (const char* message : {"not json", "[]", "{\"cmd\":5,\"args\":{}}", "{\"cmd\":\"x\"}",
                              "{\"cmd\":\"x\",\"args\":[1]}", "{\"cmd\":\"x\",\"args\":null}"}) {
    auto reply = app.invoke_message("main", message);
    EXPECT_EQ(reply->state(), FakeReply::State::Rejected) << message;
    EXPECT_EQ(reply->value(), kBadInvokeMessageText) << message;
  }
  EXPECT_EQ(calls, 0);
}

TEST(InvokeBridge, DroppedReplySendsTheInternalErrorOnce) {
  AppHooks hooks;
  hooks.invoke_handler = [](App&, Invocation& inv) {
    Invocation taken = std::move(inv);  // handled, then dropped without an answer
    return true;
  };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  auto reply = app.invoke("main", "anything");
  EXPECT_EQ(reply->state(), FakeReply::State::Rejected);
  EXPECT_EQ(reply->value(), kReplyDroppedText);
  EXPECT_EQ(reply->answers(), 1);
}

TEST(InvokeBridge, OnlyTheFirstAnswerCountsAndOrderedJsonKeepsItsOrder) {
  AppHooks hooks;
  hooks.invoke_handler = [](App&, Invocation& inv) {
    nlohmann::ordered_json value;
    value["zeta"] = 1;
    value["alpha"] = 2;
    inv.reply().resolve(value);
    inv.reply().reject("late");
    return true;
  };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  auto reply = app.invoke("main", "x");
  EXPECT_EQ(reply->value(), "{\"zeta\":1,\"alpha\":2}");
  EXPECT_EQ(reply->answers(), 1);
}

TEST(InvokeBridge, TaskAnswersFromAWorkerAndReadsTheUrlThere) {
  AppHooks hooks;
  std::thread worker;
  hooks.invoke_handler = [&](App&, Invocation& inv) {
    worker = std::thread([inv = std::move(inv)]() mutable {
      auto url = inv.url();
      inv.reply().send(url);
    });
    return true;
  };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  auto reply = app.invoke("main", "task");
  worker.join();
  EXPECT_EQ(reply->state(), FakeReply::State::Resolved);
  EXPECT_EQ(reply->value(), "\"wispane://localhost/index.html\"");
}

}  // namespace
}  // namespace wispane
