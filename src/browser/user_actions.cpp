/*
 * Answers whether a remote page may start a download, a print dialog or a sign-in dialog, or hand
 * a link to the system, by reading the counters in the view's PressRecord. Each check spends a use
 * only when it answers yes, so a refusal leaves the record unchanged. decide_user_action routes a
 * request by its kind to the first three of these checks.
 */
#include "browser/user_actions.h"

namespace wispane {

namespace {

// Spends one `use` of the latest press when it was made in the page shown now
// and has fewer than `limit` uses of that kind.
bool spend_press_on_page(PressRecord& presses, PressUse use, unsigned limit) {
  if (!presses.press_on_page() || presses.press_uses(use) >= limit) return false;
  presses.spend_press(use);
  return true;
}

}  // namespace

bool allow_download(PressRecord& presses, DownloadSource source) {
  // A UserLoad that did not come from a press passes without spending anything. A UserLoad that
  // did come from a press falls through and counts against that press's kDownloadsPerPress budget.
  if (source == DownloadSource::UserLoad && !presses.load_from_press()) return true;
  return spend_press_on_page(presses, PressUse::Download, kDownloadsPerPress);
}

bool allow_print(PressRecord& presses) {
  // The print dialog opens on an unused press in the shown page, or on a user-loaded page that has
  // not printed yet.
  const bool by_press = presses.press_on_page() && presses.press_uses(PressUse::Print) == 0;
  const bool by_load = presses.page_from_user_load() && presses.page_uses(PressUse::Print) == 0;
  if (!by_press && !by_load) return false;
  // Both counters are spent together whichever path allowed it, so neither the press nor the page
  // can open a second dialog.
  presses.spend_press(PressUse::Print);
  presses.spend_page(PressUse::Print);
  return true;
}

bool allow_sign_in(PressRecord& presses, SignInAttempt attempt) {
  if (presses.user_load_pending()) return true;
  // A retry passes when take_credentials_given answers true. Otherwise it needs an unspent press,
  // like a first attempt.
  if (attempt == SignInAttempt::Retry && presses.take_credentials_given()) return true;
  return spend_press_on_page(presses, PressUse::SignIn, 1);
}

bool allow_external_hand_over(PressRecord& presses) {
  const auto age = presses.press_age();
  // The link is refused when there is no press, when the press is older than
  // kUserActivationWindow, or when the press already handed over a link.
  if (!age || *age > kUserActivationWindow || presses.press_uses(PressUse::ExternalLink) > 0) return false;
  presses.spend_press(PressUse::ExternalLink);
  return true;
}

bool decide_user_action(PressRecord& presses, const UserActionRequest& request) {
  switch (request.kind) {
    case UserActionKind::Download: return allow_download(presses, request.download);
    case UserActionKind::Print: return allow_print(presses);
    case UserActionKind::SignIn:
      return allow_sign_in(presses, request.sign_in_retry ? SignInAttempt::Retry : SignInAttempt::First);
  }
  // This is reached only for a kind value outside the three cases, and such a request is refused.
  return false;
}

}  // namespace wispane
