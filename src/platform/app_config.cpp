/*
 * Builds an HTML page's policy header from the configured policy plus a script-src with 'self' and
 * the allowed hash sources.
 */
#include "platform/app_config.h"

namespace wispane {

std::string html_content_security_policy(const AppConfig& config, std::string_view key) {
  std::string policy = config.content_security_policy;
  policy += "; script-src 'self'";
  for (const std::string& hash : config.script_hashes_all_pages) policy += " " + hash;
  for (const auto& [page, hashes] : config.script_hashes_by_page) {
    // Every entry whose page equals key adds its hashes, so a page listed twice gets both lists.
    if (page != key) continue;
    for (const std::string& hash : hashes) policy += " " + hash;
  }
  return policy;
}

}  // namespace wispane
