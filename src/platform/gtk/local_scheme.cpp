/*
 * Answers requests for the program's own scheme from the embedded assets. register_local_scheme
 * hands serve to the web context as the scheme's handler and marks the scheme secure, local and
 * CORS-enabled. serve parses the request's address, turns away other hosts, maps the path to an
 * asset key and reads it. finish then builds the response, with a content security policy on HTML
 * only.
 */
#include "platform/gtk/local_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "platform/gtk/glib_util.h"
#include "platform/gtk/gtk_app.h"
#include "platform/local_origin.h"

namespace wispane::gtk {

namespace {

// Finishes `request` with `body` as the whole response. A null `policy` leaves out the
// Content-Security-Policy header.
void finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
            std::string_view content_type, const std::string* policy) {
  const gsize size = body.size();
  // g_strndup copies the body into memory the GBytes owns, so the response does not depend on
  // `body`'s buffer once this returns.
  auto bytes = GRef<GBytes>::adopt(g_bytes_new_take(g_strndup(body.data(), size), size));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto owned = GRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  WebKitURISchemeResponse* response = owned.get();
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // With explicit headers WebKit takes the type from them, not from the response.
  soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
  // Module scripts load in CORS mode; only the local origin itself may read.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "wispane://localhost");
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// Runs once per request. An address that does not parse has no host, so it falls to the 404 below.
void serve(WebKitURISchemeRequest* request, gpointer app_ptr) {
  auto* app = static_cast<GtkApp*>(app_ptr);
  const AppConfig& config = app->config();
  auto uri = GRef<GUri>::adopt(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr));
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  const std::string path = uri ? g_uri_get_path(uri.get()) : "";
  const bool local_host = host && std::string_view(host) == kLocalHost;
  if (!local_host) return finish(request, 404, "Not Found", "Not Found", "text/plain", nullptr);

  const std::string key = asset_key_for_path(path);
  // With no asset store configured, every path is answered as not found.
  auto asset = config.assets ? config.assets->read(key) : std::nullopt;
  if (!asset) return finish(request, 404, "Not Found", "Not Found", "text/plain", nullptr);
  // The asset exists but reading it failed: a 500 whose body is the error text.
  if (!*asset) return finish(request, 500, "Internal Server Error", asset->error(), "text/plain", nullptr);
  const std::string_view type = content_type_for_key(key);
  if (type == "text/html") {
    // Built per key; it outlives finish, which gets its address.
    const std::string policy = html_content_security_policy(config, key);
    return finish(request, 200, "OK", std::move(**asset), type, &policy);
  }
  finish(request, 200, "OK", std::move(**asset), type, nullptr);
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, GtkApp& app) {
  const std::string scheme(kLocalScheme);
  // The context passes &app to serve on every request and is given no destroy notify, so `app`
  // must outlive the scheme's use.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
  // Module scripts are fetched in CORS mode, even from their own origin.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace wispane::gtk
