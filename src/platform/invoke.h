#pragma once

// The invoke bridge: a page calls `window.__wispaneInvoke(command, args)`, the
// framework hands an Invocation to the program's dispatcher, and exactly one
// answer goes back, resolving or rejecting the page's promise.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "base/json/read.h"
#include "base/result.h"

namespace wispane {

class App;
class WebView;

// The text sent when a reply handle is dropped without an answer, so that no
// page promise waits for ever.
inline constexpr const char* kReplyDroppedText = "命令未返回结果";

// Where a reply goes. Implemented by the backend (and the fake); called exactly
// once, from any thread. `json_text` is a complete JSON text.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void resolve(std::string json_text) = 0;
  virtual void reject(std::string error) = 0;
};

// A move-only handle that sends one answer. Answers after the first are ignored;
// a handle destroyed unanswered rejects with kReplyDroppedText. Safe to move to
// and use on a worker thread (the backend posts the answer to the main thread).
class InvokeReply {
 public:
  InvokeReply() = default;
  explicit InvokeReply(std::shared_ptr<ReplySink> sink) : m_sink(std::move(sink)) {}
  InvokeReply(InvokeReply&& other) noexcept = default;
  InvokeReply& operator=(InvokeReply&& other) noexcept;
  InvokeReply(const InvokeReply&) = delete;
  InvokeReply& operator=(const InvokeReply&) = delete;
  ~InvokeReply();

  // Sends a JSON value. Both kinds are taken so that ordered output stays ordered.
  void resolve(const nlohmann::json& value);
  void resolve(const nlohmann::ordered_json& value);
  // Sends an already written JSON text as the value.
  void resolve_json_text(std::string json_text);
  void reject(std::string error);
  // Sends a command's outcome: its value or its error text.
  // A Status resolves with null.
  template <typename T>
  void send(const Result<T>& result) {
    if (!result) return reject(result.error());
    if constexpr (std::is_void_v<T>) resolve_json_text("null");
    else if constexpr (std::is_same_v<T, nlohmann::ordered_json>) resolve(*result);
    else resolve(nlohmann::json(*result));
  }

  // False once answered (or moved from).
  bool pending() const { return m_sink != nullptr; }

 private:
  std::shared_ptr<ReplySink> m_sink;
};

// One call from a page. Move it into a task to answer later; the caller's
// web view stays reachable through it.
class Invocation {
 public:
  // Made on the main thread as the message arrives: that is when the caller's
  // page address is read (see url()).
  Invocation(std::string command, json::Value args, std::shared_ptr<WebView> caller, InvokeReply reply);
  Invocation(Invocation&&) noexcept = default;
  Invocation& operator=(Invocation&&) noexcept = default;

  const std::string& command() const { return m_command; }
  // Always a JSON object, read once by the strict reader within the bridge's
  // limits: the bridge refuses anything else before dispatch.
  const json::Value& args() const { return m_args; }
  // The calling web view's label, fixed when the view was made.
  const std::string& label() const { return m_label; }
  // The page address the calling web view showed when the message arrived (or
  // the framework's text if it could not be read then). Every caller check
  // judges this one reading: a task that runs later, when the view may have
  // gone on to another page, still judges the page that sent the message.
  const Result<std::string>& url() const { return m_url; }
  const std::shared_ptr<WebView>& webview() const { return m_caller; }
  InvokeReply& reply() { return m_reply; }

 private:
  std::string m_command;
  json::Value m_args;
  std::string m_label;
  Result<std::string> m_url;
  std::shared_ptr<WebView> m_caller;
  InvokeReply m_reply;
};

// The program's command dispatcher. Answers whether the name is one of the
// program's commands; for such a name it has taken over the invocation and sends
// its own answer (now or later). For any other name it must leave the reply
// untouched: the framework then rejects with command_not_found_text(name).
using InvokeHandler = std::function<bool(App&, Invocation&)>;

// "Command {} not found" with the name in the braces, escaped as in a JSON
// string (without the quotes), so that a NUL or a line break in the name can
// neither cut the text short nor forge another line.
std::string command_not_found_text(const std::string& command);

// Runs `handler` for one message of a page and makes sure exactly one answer is
// sent: the backend's bridge and the fake both go through here.
void dispatch_invocation(App& app, const InvokeHandler& handler, Invocation invocation);

}  // namespace wispane

namespace wispane {

// The page side posts one JSON text {"cmd": <string>, "args": <object>}. Anything
// else (not strict JSON, a key given twice, a missing or non-string name, args
// that are not an object, a text over kBridgeMessageMaxBytes or nesting deeper
// than kBridgeMessageMaxDepth) answers kBadInvokeMessageText and runs nothing.
inline constexpr const char* kBadInvokeMessageText = "无效的命令调用消息";

// Far above any command's real arguments (the largest are a URL and a title),
// low enough that no page can make the reader hold much: the message itself is
// level 1, its args level 2.
inline constexpr size_t kBridgeMessageMaxBytes = 1024 * 1024;
inline constexpr size_t kBridgeMessageMaxDepth = 64;

struct BridgeMessage {
  std::string command;
  json::Value args;
};
Result<BridgeMessage> parse_bridge_message(std::string_view json_text);

}  // namespace wispane
