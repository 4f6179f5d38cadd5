#pragma once

// One HTTPS GET with libcurl: HTTPS only (redirects included), peer and host
// verification on, a size limit and connect and overall time-outs. The trusted
// roots are the system's, or the file that SSL_CERT_FILE names.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace wispane {

struct HttpsLimits {
  std::uint64_t max_bytes = 0;
  std::chrono::milliseconds connect_timeout{0};
  std::chrono::milliseconds total_timeout{0};
};

struct HttpsResponse {
  long status = 0;
  std::string body;
};

// True for an absolute URL with the scheme https and a host.
bool is_https_url(const std::string& url);

// Answers any HTTP status; fails on a transport error (TLS, time-out,
// truncated or oversized body, refused redirect) with its own text.
Result<HttpsResponse> https_get(const std::string& url, const HttpsLimits& limits, std::string_view accept);

}  // namespace wispane
