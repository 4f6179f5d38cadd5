/*
 * Tests the invoke bridge, which turns a page's command message into a call to the invoke_handler
 * hook and sends the answer back. FakeApp::invoke builds a well-formed message from a name and
 * arguments, while invoke_message sends raw text to exercise parsing and limits. Each call returns
 * a FakeReply that records whether it was resolved or rejected, its text and how many answers
 * arrived. The tests cover what a handler sees and the refusals made before dispatch, as well as
 * replies that are dropped, answered twice or answered from another thread.
 */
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
    // Returning false marks the command as not handled, so the bridge answers for the handler.
    if (inv.command() != "echo") return false;
    seen = inv.label() + " " + inv.url().value() + " " + inv.args().dump();
    inv.reply().resolve(nlohmann::json{{"ok", true}});
    return true;
  };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  // app.start() must succeed first, so that the main window from the config exists before anything
  // is invoked.
  auto reply = app.invoke("main", "echo", {{"x", 1}});
  EXPECT_EQ(seen, "main wispane://localhost/index.html {\"x\":1}");
  EXPECT_EQ(reply->state(), FakeReply::State::Resolved);
  EXPECT_EQ(reply->value(), "{\"ok\":true}");
  // answers counts every answer that reached the page, so 1 shows the reply was sent once.
  EXPECT_EQ(reply->answers(), 1);
}

TEST(InvokeBridge, UnknownNameIsRejectedAsNotFoundWithTheWholeNameEscaped) {
  AppHooks hooks;
  hooks.invoke_handler = [](App&, Invocation&) { return false; };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  struct Case {
    std::string name;
    std::string text;
  };
  // The whole name goes into the text exactly as given, with no trimming or case folding, so
  // "Echo" and "echo " differ from a handled "echo".
  for (const Case& c : {Case{"Echo", "Command Echo not found"}, Case{"echo ", "Command echo  not found"},
                        Case{"plugin:window|close", "Command plugin:window|close not found"},
                        // A NUL must not cut the text short, nor a line break start a new line.
                        Case{std::string("list_bookmarks\0x", 16), "Command list_bookmarks\\u0000x not found"},
                        Case{"a\nb\"c\\", "Command a\\nb\\\"c\\\\ not found"},
                        Case{"书签", "Command 书签 not found"}}) {
    auto reply = app.invoke("main", c.name);
    EXPECT_EQ(reply->state(), FakeReply::State::Rejected);
    EXPECT_EQ(reply->value(), c.text);
    EXPECT_EQ(reply->answers(), 1);
  }
}

TEST(InvokeBridge, MalformedMessagesAreRefusedBeforeDispatch) {
  AppHooks hooks;
  int calls = 0;
  hooks.invoke_handler = [&](App&, Invocation&) { return ++calls, false; };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  // Each message is refused for its shape: text that is not JSON, a top level that is not an
  // object, a cmd that is not a string, or args that are missing or not an object.
  for (const char* message : {"not json", "[]", "{\"cmd\":5,\"args\":{}}", "{\"cmd\":\"x\"}",
                              "{\"cmd\":\"x\",\"args\":[1]}", "{\"cmd\":\"x\",\"args\":null}"}) {
    auto reply = app.invoke_message("main", message);
    EXPECT_EQ(reply->state(), FakeReply::State::Rejected) << message;
    EXPECT_EQ(reply->value(), kBadInvokeMessageText) << message;
  }
  // The handler was never reached, since each refusal happens before dispatch.
  EXPECT_EQ(calls, 0);
}

TEST(InvokeBridge, HostileMessagesAreRefusedWithinTheLimitsAndNothingRuns) {
  AppHooks hooks;
  int calls = 0;
  // The handler resolves everything, so any rejection below comes from the bridge's own checks.
  hooks.invoke_handler = [&](App&, Invocation& inv) {
    ++calls;
    inv.reply().resolve_json_text("null");
    return true;
  };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  // Wraps a value as the x argument of an otherwise valid message.
  const auto with_args = [](const std::string& value) {
    return R"({"cmd":"get_app_settings","args":{"x":)" + value + "}}";
  };
  // Builds 1 nested depth times inside the given opening and closing texts.
  const auto nested = [](size_t depth, const std::string& open, const std::string& close) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += open;
    text += "1";
    for (size_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  // The message is the first level and its args the second, so 62 more are the most a value may add.
  const size_t room = kBridgeMessageMaxDepth - 2;
  // The smallest message with a string value; what it lacks of the byte limit is the number of
  // characters a string may add.
  const std::string envelope = with_args(R"("")");
  // The envelope already holds both quotes, so adding that many letters between them lands exactly
  // on kBridgeMessageMaxBytes.
  const std::string fills_the_limit = with_args('"' + std::string(kBridgeMessageMaxBytes - envelope.size(), 'a') + '"');
  ASSERT_EQ(fills_the_limit.size(), kBridgeMessageMaxBytes);

  for (const std::string& message :
       {with_args(nested(200'000, "[", "]")), with_args(nested(200'000, "{\"\":", "}")),
        with_args(nested(200'000, "{\"a\":", "}")),  // over the size limit as well
        with_args(nested(room + 1, "[", "]")), with_args(nested(room + 1, "{\"k\":", "}")),
        with_args('"' + std::string(kBridgeMessageMaxBytes - envelope.size() + 1, 'a') + '"'),
        std::string(R"({"cmd":"get_app_settings","cmd":"list_bookmarks","args":{}})"),
        std::string(R"({"cmd":"get_app_settings","args":{"k":1,"k":2}})"),
        std::string(R"({"cmd":"get_app_settings","args":{}})") + std::string(1, '\0'),
        std::string(R"({"cmd":"get_app_)") + std::string(1, '\0') + R"(settings","args":{}})"}) {
    auto reply = app.invoke_message("main", message);
    EXPECT_EQ(reply->state(), FakeReply::State::Rejected) << message.substr(0, 80);
    EXPECT_EQ(reply->value(), kBadInvokeMessageText) << message.substr(0, 80);
  }
  EXPECT_EQ(calls, 0);

  // Right at the limits the message is taken.
  for (const std::string& message : {with_args(nested(room, "[", "]")), with_args(nested(room, "{\"k\":", "}")),
                                     fills_the_limit}) {
    EXPECT_EQ(app.invoke_message("main", message)->state(), FakeReply::State::Resolved) << message.substr(0, 80);
  }
  EXPECT_EQ(calls, 3);
}

TEST(InvokeBridge, DroppedReplySendsTheInternalErrorOnce) {
  AppHooks hooks;
  hooks.invoke_handler = [](App&, Invocation& inv) {
    // Moving the invocation into a local that dies at the end of the handler drops the reply
    // unanswered, and the bridge then rejects it for the handler.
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
    // The reject comes after the resolve and is ignored, so the page receives only the first
    // answer.
    inv.reply().reject("late");
    return true;
  };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  auto reply = app.invoke("main", "x");
  // ordered_json keeps insertion order, so zeta stays ahead of alpha in the sent text.
  EXPECT_EQ(reply->value(), "{\"zeta\":1,\"alpha\":2}");
  EXPECT_EQ(reply->answers(), 1);
}

TEST(InvokeBridge, TaskAnswersFromAWorkerAndReadsTheUrlThere) {
  AppHooks hooks;
  std::thread worker;
  hooks.invoke_handler = [&](App&, Invocation& inv) {
    // The invocation is moved into the thread, so the reply can outlive the handler, which returns
    // true before any answer is given.
    worker = std::thread([inv = std::move(inv)]() mutable {
      auto url = inv.url();
      // send answers with whatever url() returned; the resolved value below shows the URL was read
      // on the worker thread.
      inv.reply().send(url);
    });
    return true;
  };
  FakeApp app(one_window_config(), hooks);
  ASSERT_TRUE(app.start());
  auto reply = app.invoke("main", "task");
  // Joining first makes sure the worker's answer has arrived before the state is checked.
  worker.join();
  EXPECT_EQ(reply->state(), FakeReply::State::Resolved);
  EXPECT_EQ(reply->value(), "\"wispane://localhost/index.html\"");
}

}  // namespace
}  // namespace wispane
