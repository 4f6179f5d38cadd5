/*
 * Performs one bounded HTTPS GET through libcurl's easy interface and turns the outcome into a
 * Result. is_https_url parses the address with curl's own URL parser, and https_get refuses
 * anything else before it touches curl. global_init_once then runs libcurl's global setup once per
 * process. Each request owns its easy handle, its header list and a Sink, and curl_easy_perform
 * feeds the Sink through write_body. transport_error_text maps a transport failure to a message,
 * reading both curl's error buffer and the Sink's oversized flag; any HTTP status, error statuses
 * included, goes back to the caller.
 */
#include "platform/updater/https_client.h"

#include <curl/curl.h>

#include <strings.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace wispane {
namespace {

// These deleters let unique_ptr release curl's easy handle, header list and parsed URL on every
// return path.
struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// std::call_once makes concurrent first callers wait until curl_global_init has finished, so only
// one thread ever runs it.
void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Holds the response body for one request; oversized records that write_body refused data, which
// curl itself reports only as a write error.
struct Sink {
  std::string body;
  std::uint64_t max_bytes = 0;
  bool oversized = false;
};

// curl calls this for each chunk; size * count is that chunk's byte count. Example: with max_bytes
// 100 and 90 bytes held, a 20-byte chunk gives 110 > 100, so none of it is kept.
size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->body.size() + n > sink->max_bytes) {
    sink->oversized = true;
    return 0;  // makes curl stop with CURLE_WRITE_ERROR
  }
  sink->body.append(data, n);
  return n;
}

// Only these curl codes are reported as a TLS failure; every other code falls through to the
// general texts.
bool is_tls_error(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return true;
    default:
      return false;
  }
}

// The size check comes first because a refused chunk ends as CURLE_WRITE_ERROR and a too-large
// announced size ends as CURLE_FILESIZE_EXCEEDED, and both should name the limit. curl's error
// buffer is used when filled, being more specific than curl_easy_strerror.
std::string transport_error_text(CURLcode code, const char* detail, const Sink& sink) {
  std::string why = detail[0] != '\0' ? detail : curl_easy_strerror(code);
  if (sink.oversized || code == CURLE_FILESIZE_EXCEEDED)
    return "下载内容超过大小上限（" + std::to_string(sink.max_bytes) + " 字节）";
  if (is_tls_error(code)) return "TLS 连接失败：" + why;
  if (code == CURLE_OPERATION_TIMEDOUT) return "网络请求超时：" + why;
  if (code == CURLE_PARTIAL_FILE) return "下载不完整：" + why;
  if (code == CURLE_UNSUPPORTED_PROTOCOL) return "只允许 HTTPS 连接：" + why;
  return "网络请求失败：" + why;
}

}  // namespace

// The scheme match ignores case, and an address with an empty host is refused.
bool is_https_url(const std::string& url) {
  std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool https = curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
               curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && ::strcasecmp(scheme, "https") == 0 &&
               host[0] != '\0';
  curl_free(scheme);
  curl_free(host);
  return https;
}

Result<HttpsResponse> https_get(const std::string& url, const HttpsLimits& limits, std::string_view accept) {
  if (!is_https_url(url)) return Error{"只允许 HTTPS 地址"};
  global_init_once();
  std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
  if (!curl) return Error{"网络请求失败：无法初始化"};
  CURL* c = curl.get();

  Sink sink;
  sink.max_bytes = limits.max_bytes;
  char detail[CURL_ERROR_SIZE] = {0};
  std::string accept_header = "Accept: " + std::string(accept);
  std::unique_ptr<curl_slist, SlistFree> headers(curl_slist_append(nullptr, accept_header.c_str()));

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // These protocol lists limit both the first request and every followed redirect to https, so a
  // redirect to plain http ends with CURLE_UNSUPPORTED_PROTOCOL.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl has its own compiled-in root store and ignores the variable that
  // OpenSSL honours; pass it on so a test (or a user) can name other roots.
  if (const char* roots = std::getenv("SSL_CERT_FILE"); roots && roots[0] != '\0')
    curl_easy_setopt(c, CURLOPT_CAINFO, roots);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
  // This option refuses a body early when the server announces a larger one; write_body still
  // enforces the same limit on the bytes that actually arrive.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Wispane-Updater");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

  CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) return Error{transport_error_text(code, detail, sink)};
  HttpsResponse response;
  // The status is read only after a successful transfer; a non-2xx answer is not an error at this
  // level.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(sink.body);
  return response;
}

}  // namespace wispane
