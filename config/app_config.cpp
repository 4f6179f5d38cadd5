#include "config/app_config.h"

#include "config/embedded_assets.h"
#include "config/page_font_stack.h"

// Written at build time from the page build (or the fixture pages).
const wispane::config::EmbeddedPages& wispane_embedded_pages();

namespace wispane::config {

AppConfig build_app_config() {
  AppConfig config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);

  WindowSettings launcher;
  launcher.label = "main";
  launcher.page_url = "index.html";
  launcher.title = std::string(kProductName);
  launcher.inner_size = {960, 680};
  launcher.min_inner_size = LogicalSize{480, 320};
  launcher.center = true;
  launcher.visible = true;

  WindowSettings settings;
  settings.label = "settings";
  settings.page_url = "index.html?view=settings";
  settings.title = "设置 — " + std::string(kProductName);
  settings.inner_size = {560, 520};
  settings.min_inner_size = LogicalSize{480, 420};
  settings.center = true;
  settings.visible = false;

  config.windows = {launcher, settings};

  const EmbeddedPages& pages = wispane_embedded_pages();
  config.content_security_policy = std::string(kContentSecurityPolicy);
  config.script_hashes_all_pages = pages.script_hashes_all_pages;
  config.script_hashes_by_page = pages.script_hashes_by_page;
  config.page_font_stack = std::string(kPageFontStack);
  config.default_window_icon = default_window_icon();
  config.assets = &pages.assets;
  return config;
}

}  // namespace wispane::config
