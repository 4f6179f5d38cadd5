#pragma once

// What the user did in one web view, for the rules that ask whether the user
// acted before a page may do what only the user may start: a download, the
// print dialog, a sign-in dialog, a link handed to another program (the rules
// themselves are browser/user_actions). The view reports what happens in it
// (presses, main-frame loads, the pages they show, the user's answers to a
// sign-in dialog); the rules read it and spend what they used. Kept the same
// way by every backend and by the fake view, on a clock of the caller's.
// Main thread only.

#include <array>
#include <cstdint>
#include <optional>

#include "base/clock.h"
#include "platform/webview.h"

namespace wispane {

// What a press is spent on. Each has its own count per press (and per page),
// so that one press is good for one of each, not one in all.
enum class PressUse { Download, Print, SignIn, ExternalLink };

enum class SignInAnswer { Credentials, Cancelled };

class PressRecord {
 public:
  using Duration = MonotonicClock::Duration;

  explicit PressRecord(const MonotonicClock& clock);

  // --- what the view reports ---

  // A pointer button or key pressed in the page itself: not in a dialog the
  // engine shows over it, whose own buttons and fields are no part of the page.
  void note_press();
  // The program asks the view for a main-frame load (an address the user gave,
  // reload, back, forward, a window restored): the next load to start is the
  // user's.
  void note_load_asked();
  // The load just asked for (note_load_asked) is the program's own doing, not
  // the user's: the reload after the page's process ended. It starts as the
  // page's load, and no press is credited to it. Nothing when none is asked.
  void note_asked_load_is_programs();
  // A main-frame load starts; answers whom it is for (LoadCause): the user's
  // when the program asked for it on the user's behalf, or when it is the
  // first load to start within kUserActivationWindow of the latest press.
  LoadCause note_load_started();
  // The load under way committed a document of its own: the page shown
  // before, and every press in it, are left.
  void note_page_shown();
  // The main-frame load under way is over, however it ended.
  void note_load_ended();
  // The user answered a sign-in dialog over this view.
  void note_sign_in_answered(SignInAnswer answer);

  // --- what the rules read and spend ---

  // How long ago the latest press was made; none before the first.
  std::optional<Duration> press_age() const;
  // Whether the latest press was made in the page shown now.
  bool press_on_page() const;
  // How often the latest press was spent on `use`.
  unsigned press_uses(PressUse use) const;
  void spend_press(PressUse use);

  // Whether the page shown now came with a load of the user's (LoadCause::User).
  bool page_from_user_load() const;
  // Whether the latest main-frame load to start was the user's by a press (a
  // clicked link) rather than asked for by the program.
  bool load_from_press() const;
  // How often the page shown now was granted `use` by that load.
  unsigned page_uses(PressUse use) const;
  void spend_page(PressUse use);

  // Whether a main-frame load of the user's is asked for or under way.
  bool user_load_pending() const;
  // Takes the user's answer with credentials to the latest sign-in dialog on
  // the page shown now: true once per such answer.
  bool take_credentials_given();

 private:
  using Uses = std::array<unsigned, 4>;
  static size_t index(PressUse use) { return static_cast<size_t>(use); }

  const MonotonicClock& m_clock;
  std::uint64_t m_page = 1;  // counts the documents shown

  struct Press {
    Duration at{};
    std::uint64_t page = 0;
    bool credited_to_load = false;
    Uses uses{};
  };
  std::optional<Press> m_press;  // the latest

  bool m_page_from_user_load = false;
  Uses m_page_uses{};

  bool m_load_asked = false;
  bool m_program_load = false;  // the next load to start is the program's own
  bool m_load_from_press = false;
  struct Load {
    bool active = false;
    LoadCause cause = LoadCause::Page;
  };
  Load m_load;
  std::uint64_t m_credentials_page = 0;  // where the user last gave credentials; 0 when not since
};

}  // namespace wispane
