#pragma once

// The rules for what a remote page may do only when the user asked for it: a
// download, the print dialog, a sign-in dialog, a link handed to the system.
// Each answers from the view's PressRecord and spends what it used; the
// backend asks (WebViewHandlers::on_user_action) and carries out the answer.
//
// A press stands for as long as the page it was made in is shown, not for a
// time: a page may start its download or its print dialog a while after the
// click on its button. The link handed to another program keeps the few
// seconds of activation browsers give a press (kUserActivationWindow).

#include "platform/press_record.h"
#include "platform/webview.h"

namespace wispane {

// How many downloads one press lets a page start: a button that fetches a few
// files works, and a page cannot fill the disk on one click.
inline constexpr unsigned kDownloadsPerPress = 5;

// The main-frame load the user asked for through the program (an address,
// reload, back, forward) may always become a download. Any other download
// needs a press in the page shown now, kDownloadsPerPress each in all: the
// load of a link the press clicked that becomes a download is one of them.
bool allow_download(PressRecord& presses, DownloadSource source);

// The print dialog: once per press in the page shown now, and once for a page
// a load of the user's brought (one that prints itself as it opens). Either
// way a dialog the user closed is followed by another only after a new press,
// so a page that calls print() again each time cannot keep the user in it.
bool allow_print(PressRecord& presses);

enum class SignInAttempt { First, Retry };

// The sign-in dialog: whenever the server asks while a load the user asked
// for is under way; once after the user's credentials were refused (a wrong
// password's retry); otherwise once per press in the page shown now.
bool allow_sign_in(PressRecord& presses, SignInAttempt attempt);

// A mail, phone or message link handed to the system: one per press, within
// kUserActivationWindow of it.
bool allow_external_hand_over(PressRecord& presses);

// The rule for `request`, as the content web view's handler answers it.
bool decide_user_action(PressRecord& presses, const UserActionRequest& request);

}  // namespace wispane
