#pragma once

// The building blocks of the command table. A command is one row: its name, how
// it runs, its caller check, its argument decoders and its body. Every command,
// main-thread or task, runs the same sequence: decode the arguments in order
// (the first failure is the answer), run the caller check (its text is the
// answer), run the body, answer its value or its error text, exactly once.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/caller_checks.h"
#include "base/json/decode.h"
#include "base/runtime/task.h"
#include "base/result.h"
#include "browser/manager.h"
#include "platform/app.h"

namespace wispane {

enum class Runs {
  MainThread,  // to its answer inside the dispatcher's call, on the main thread
  Task,        // as a task on the worker pool, answering when it ends
  // Arguments and caller check on the main thread, at once; the body, which
  // writes "app-data.json", in the store's write queue on a worker, answering
  // once its write is done. No frame of the user interface waits for the disk.
  Storage,
};

enum class CallerCheck {
  LocalMain,       // require_local_main_origin
  Settings,        // require_settings_origin
  AppPage,         // require_app_page_origin
  Toolbar,         // require_toolbar_origin: the context carries the browser's labels
  CallerBrowser,   // resolve_caller_browser: the context carries the browser's labels
  MainForBrowser,  // require_main_origin_for_browser, for the first argument (browserId)
  ContentWebView,  // caller_content_webview: the context carries the labels and the content web view
};

// The caller as the checks see it: the invocation's label and the page address
// read when its message arrived, on whichever thread the check runs.
class InvocationCaller final : public CallerPage {
 public:
  explicit InvocationCaller(const Invocation& invocation) : m_invocation(invocation) {}
  const std::string& label() const override { return m_invocation.label(); }
  Result<std::string> current_url() const override { return m_invocation.url(); }

 private:
  const Invocation& m_invocation;
};

// What a body gets besides its arguments.
struct CommandContext {
  App& app;
  const Invocation& invocation;
  InvocationCaller caller;
  // Set by the Toolbar, CallerBrowser and ContentWebView checks: the browser
  // the caller belongs to, so that no body resolves its caller again.
  std::optional<BrowserLabels> browser;
  // Set by the ContentWebView check.
  std::shared_ptr<WebView> content_webview;
};

using CommandReply = Result<json::Value>;
using CommandHandler = std::function<void(App&, Invocation&)>;
// A row's argument decoding alone: its answer is that of the handler's first
// step (ok, or the first decoding error). Runs no check and no body.
using ArgumentDecoder = std::function<Status(const json::Value& args)>;

struct CommandRow {
  std::string_view name;
  Runs runs;
  CallerCheck check;
  CommandHandler handler;
  ArgumentDecoder decode_arguments;
};

// --- argument decoders -------------------------------------------------------

// One argument: its key and how its JSON value is read. Optional arguments
// (text or null) take a missing key or null as none.
template <typename T, bool Optional = false>
struct ArgumentSpec {
  using value_type = std::conditional_t<Optional, std::optional<T>, T>;
  std::string_view key;
  Result<T> (*read)(const json::Value&);

  Result<value_type> decode(const json::Value& args, std::string_view command) const {
    if constexpr (Optional) return json::optional_argument(args, command, key, read);
    else return json::argument(args, command, key, read);
  }
};

inline ArgumentSpec<std::string> text_arg(std::string_view key) { return {key, &json::read_string}; }
inline ArgumentSpec<std::string, true> text_or_null_arg(std::string_view key) { return {key, &json::read_string}; }
inline ArgumentSpec<std::uint32_t> u32_arg(std::string_view key) { return {key, &json::read_u32}; }
inline ArgumentSpec<std::uint64_t> u64_arg(std::string_view key) { return {key, &json::read_u64}; }
inline ArgumentSpec<double> number_arg(std::string_view key) { return {key, &json::read_f64}; }
inline ArgumentSpec<bool> bool_arg(std::string_view key) { return {key, &json::read_bool}; }
// An enumeration: `read` is a reader such as one built on json::read_enum, whose
// reason names the allowed texts.
template <typename E>
ArgumentSpec<E> enum_arg(std::string_view key, Result<E> (*read)(const json::Value&)) {
  return {key, read};
}

namespace detail {

BrowserManager& browser_manager(App& app);

template <CallerCheck Check, typename... Values>
Status run_caller_check(CommandContext& context, const std::tuple<Values...>& values) {
  const CallerPage& caller = context.caller;
  if constexpr (Check == CallerCheck::LocalMain) {
    return require_local_main_origin(caller);
  } else if constexpr (Check == CallerCheck::Settings) {
    return require_settings_origin(caller);
  } else if constexpr (Check == CallerCheck::AppPage) {
    return require_app_page_origin(caller, browser_manager(context.app));
  } else if constexpr (Check == CallerCheck::Toolbar) {
    context.browser = TRY(require_toolbar_origin(caller, browser_manager(context.app)));
    return ok();
  } else if constexpr (Check == CallerCheck::CallerBrowser) {
    context.browser = TRY(resolve_caller_browser(caller, browser_manager(context.app)));
    return ok();
  } else if constexpr (Check == CallerCheck::MainForBrowser) {
    static_assert(sizeof...(Values) >= 1, "the browser check reads the browserId argument");
    static_assert(std::is_same_v<std::tuple_element_t<0, std::tuple<Values...>>, std::uint64_t>,
                  "the browser check reads the browserId argument");
    return require_main_origin_for_browser(caller, browser_manager(context.app), std::get<0>(values));
  } else {
    static_assert(Check == CallerCheck::ContentWebView);
    CallerContent admitted = TRY(caller_content_webview(context.app, caller));
    context.browser = std::move(admitted.browser);
    context.content_webview = std::move(admitted.content);
    return ok();
  }
}

// Decodes the arguments left to right, stopping at the first failure.
template <size_t I = 0, typename Tuple, typename Specs>
Status decode_arguments(Tuple& values, const Specs& specs, const json::Value& args, std::string_view command) {
  if constexpr (I == std::tuple_size_v<Specs>) {
    return ok();
  } else {
    auto decoded = std::get<I>(specs).decode(args, command);
    if (!decoded) return Error{std::move(decoded).error()};
    std::get<I>(values) = std::move(decoded).value();
    return decode_arguments<I + 1>(values, specs, args, command);
  }
}

// Queues a storage command's body in the app-data store's write queue.
void post_storage_body(App& app, Task body);

}  // namespace detail

// Builds one row. `Body` is called as body(context, argument values...) and
// answers the command's JSON value or its error text.
template <CallerCheck Check, typename Body, typename... Specs>
CommandRow command(std::string_view name, Runs runs, Body body, Specs... specs) {
  using Values = std::tuple<typename Specs::value_type...>;
  std::tuple<Specs...> spec_tuple(specs...);
  CommandHandler handler = [name, runs, body, specs = spec_tuple](App& app, Invocation& invocation) {
    Values values;
    CommandContext context{app, invocation, InvocationCaller(invocation), std::nullopt, nullptr};
    Status admitted = [&]() -> Status {
      TRY(detail::decode_arguments(values, specs, invocation.args(), name));
      return detail::run_caller_check<Check>(context, values);
    }();
    if (!admitted) return invocation.reply().send(CommandReply(Error{std::move(admitted).error()}));
    if (runs == Runs::Storage) {
      // The checked caller goes with the body; the invocation, with its reply, too.
      detail::post_storage_body(
          app, Task([&app, body, values = std::move(values), browser = context.browser,
                     content = context.content_webview, taken = std::move(invocation)]() mutable {
            CommandContext queued{app, taken, InvocationCaller(taken), browser, content};
            const CommandReply answer =
                std::apply([&](auto&... v) -> CommandReply { return body(queued, v...); }, values);
            taken.reply().send(answer);
          }));
      return;
    }
    const CommandReply answer =
        std::apply([&](auto&... v) -> CommandReply { return body(context, v...); }, values);
    invocation.reply().send(answer);
  };
  ArgumentDecoder decoder = [name, specs = spec_tuple](const json::Value& args) -> Status {
    Values values;
    return detail::decode_arguments(values, specs, args, name);
  };
  return CommandRow{name, runs, Check, std::move(handler), std::move(decoder)};
}

}  // namespace wispane
