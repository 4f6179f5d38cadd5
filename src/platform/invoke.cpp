#include "platform/invoke.h"

#include <utility>

#include "base/json/write.h"
#include "platform/app.h"
#include "platform/webview.h"

namespace wispane {

InvokeReply& InvokeReply::operator=(InvokeReply&& other) noexcept {
  if (this != &other) {
    if (m_sink) std::exchange(m_sink, nullptr)->reject(kReplyDroppedText);
    m_sink = std::move(other.m_sink);
  }
  return *this;
}

InvokeReply::~InvokeReply() {
  if (m_sink) std::exchange(m_sink, nullptr)->reject(kReplyDroppedText);
}

// Replies never throw: a string with invalid UTF-8 (a page title from a
// damaged document, say) is sent with replacement characters.
void InvokeReply::resolve(const nlohmann::json& value) {
  resolve_json_text(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void InvokeReply::resolve(const nlohmann::ordered_json& value) {
  resolve_json_text(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void InvokeReply::resolve_json_text(std::string json_text) {
  if (m_sink) std::exchange(m_sink, nullptr)->resolve(std::move(json_text));
}

void InvokeReply::reject(std::string error) {
  if (m_sink) std::exchange(m_sink, nullptr)->reject(std::move(error));
}

Invocation::Invocation(std::string command, json::Value args, std::shared_ptr<WebView> caller, InvokeReply reply)
    : m_command(std::move(command)),
      m_args(std::move(args)),
      m_label(caller ? caller->label() : std::string()),
      m_url(caller ? caller->url() : Result<std::string>(Error{std::string(kWebViewClosedText)})),
      m_caller(std::move(caller)),
      m_reply(std::move(reply)) {}

std::string command_not_found_text(const std::string& command) {
  auto quoted = json::write(json::Value(command), json::Layout::compact);
  // Names come from the strict reader, so they are valid UTF-8 and always write;
  // a name from elsewhere that is not is shown as such rather than passed on raw.
  std::string shown = quoted ? quoted->substr(1, quoted->size() - 2) : std::string("(invalid UTF-8)");
  return "Command " + shown + " not found";
}

void dispatch_invocation(App& app, const InvokeHandler& handler, Invocation invocation) {
  const std::string command = invocation.command();
  const bool handled = handler && handler(app, invocation);
  // A handled command answered (or took over the reply); an unhandled one gets
  // the not-found text. Whatever is still pending is answered by the reply's
  // destructor with the dropped-reply text.
  if (!handled) invocation.reply().reject(command_not_found_text(command));
}

Result<BridgeMessage> parse_bridge_message(std::string_view json_text) {
  // The size is judged before a byte is read, the depth while reading: the
  // reader stops at the first container past the limit, so no input makes it
  // (or anything after it) go deeper than that.
  if (json_text.size() > kBridgeMessageMaxBytes) return Error{kBadInvokeMessageText};
  auto parsed = json::parse(json_text, kBridgeMessageMaxDepth);
  if (!parsed || !parsed->is_object()) return Error{kBadInvokeMessageText};
  json::Value& message = *parsed;
  auto cmd = message.find("cmd");
  auto args = message.find("args");
  if (cmd == message.end() || !cmd->is_string() || args == message.end() || !args->is_object())
    return Error{kBadInvokeMessageText};
  return BridgeMessage{std::move(cmd->get_ref<std::string&>()), std::move(*args)};
}

}  // namespace wispane
