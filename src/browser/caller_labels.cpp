/*
 * Turns the label of a calling web view into its browser id and, in the resolve functions, into
 * the labels of that live browser. A label is accepted only when the labels rebuilt from its
 * parsed id contain it exactly, so the id text must be canonical. The resolve functions then lock
 * the registry, look up the id, and check that the entry's stored labels still contain the
 * caller's label.
 */
#include "browser/caller_labels.h"

#include <charconv>
#include <string>

namespace wispane {

namespace {

constexpr std::string_view kToolbarPrefix = "browser-toolbar-";
constexpr std::string_view kResizePrefix = "browser-resize-";

// One or more ASCII digits read as an unsigned 64-bit number without overflow,
// in the browser id range; anything else is none. (For an unsigned type
// from_chars takes neither a sign nor white space.)
std::optional<std::uint64_t> parse_id_digits(std::string_view digits) {
  std::uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // from_chars stops at the first non-digit, so `stop != end` rejects any trailing text after the
  // digits; an empty string fails as an error.
  if (error != std::errc() || stop != end || !is_valid_browser_id(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint64_t> toolbar_label_id(std::string_view label) {
  if (!label.starts_with(kToolbarPrefix)) return std::nullopt;
  auto id = parse_id_digits(label.substr(kToolbarPrefix.size()));
  // Comparing with the label built from the id rules out leading zeros.
  if (!id || make_browser_labels(*id).toolbar_label != label) return std::nullopt;
  return id;
}

std::optional<std::uint64_t> resize_border_label_id(std::string_view label) {
  if (!label.starts_with(kResizePrefix)) return std::nullopt;
  std::string_view rest = label.substr(kResizePrefix.size());
  // The id is read after the first hyphen of the rest. What comes before it is checked only by
  // comparing the whole label with the three border labels rebuilt from that id.
  const auto hyphen = rest.find('-');
  if (hyphen == std::string_view::npos) return std::nullopt;
  auto id = parse_id_digits(rest.substr(hyphen + 1));
  if (!id || !is_resize_border_label(make_browser_labels(*id), label)) return std::nullopt;
  return id;
}

bool is_resize_border_label(const BrowserLabels& labels, std::string_view label) {
  return label == labels.resize_west_label || label == labels.resize_east_label ||
         label == labels.resize_south_label;
}

Result<BrowserLabels> resolve_toolbar_label(BrowserManager& manager, std::string_view label) {
  const auto id = toolbar_label_id(label);
  if (!id) return Error{std::string(kNotAToolbarText)};
  auto registry = TRY(lock_browser_registry(manager));
  auto found = registry->entries.find(*id);
  if (found == registry->entries.end()) return Error{std::string(kBrowserNotRegisteredText)};
  // The label is checked against the labels the registry holds, not the rebuilt ones, so it passes
  // only when the registered entry itself carries it.
  if (found->second.labels.toolbar_label != label) return Error{"工具栏与浏览窗口注册信息不匹配"};
  return found->second.labels;
}

Result<BrowserLabels> resolve_resize_border_label(BrowserManager& manager, std::string_view label) {
  const auto id = resize_border_label_id(label);
  if (!id) return Error{std::string(kNotAResizeBorderText)};
  auto registry = TRY(lock_browser_registry(manager));
  auto found = registry->entries.find(*id);
  if (found == registry->entries.end()) return Error{std::string(kBrowserNotRegisteredText)};
  if (!is_resize_border_label(found->second.labels, label)) {
    return Error{"缩放边框与浏览窗口注册信息不匹配"};
  }
  return found->second.labels;
}

}  // namespace wispane
