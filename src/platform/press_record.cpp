#include "platform/press_record.h"

#include <utility>

namespace wispane {

PressRecord::PressRecord(const MonotonicClock& clock) : m_clock(clock) {}

void PressRecord::note_press() { m_press = Press{m_clock.now(), m_page, false, {}}; }

void PressRecord::note_load_asked() { m_load_asked = true; }

// NOTE: a load the program asked for that never starts (another place in the
// same document, an address refused before it loads) leaves its mark for the
// next load to start, which then counts as the user's: one page load too many
// is let through that way, while a mark that ran out could cost the user's own
// load its visit.
void PressRecord::note_asked_load_is_programs() {
  if (std::exchange(m_load_asked, false)) m_program_load = true;
}

LoadCause PressRecord::note_load_started() {
  LoadCause cause = LoadCause::Page;
  m_load_from_press = false;
  if (std::exchange(m_program_load, false)) {
    // A press just before the page's process ended is no press for the page
    // loaded again, nor for what that page then loads by itself.
    if (m_press) m_press->credited_to_load = true;
  } else if (std::exchange(m_load_asked, false)) {
    cause = LoadCause::User;
  } else {
    // A press is credited to the first load that starts within
    // kUserActivationWindow of it, so a click on a link counts, and the steps
    // a page then takes on its own (a redirect by script) count as the page's.
    const auto age = press_age();
    if (age && *age <= kUserActivationWindow && !m_press->credited_to_load) {
      m_press->credited_to_load = true;
      m_load_from_press = true;
      cause = LoadCause::User;
    }
  }
  m_load = Load{true, cause};
  return cause;
}

void PressRecord::note_page_shown() {
  ++m_page;
  m_page_from_user_load = m_load.active && m_load.cause == LoadCause::User;
  m_page_uses = {};
}

void PressRecord::note_load_ended() { m_load = Load{}; }

void PressRecord::note_sign_in_answered(SignInAnswer answer) {
  m_credentials_page = answer == SignInAnswer::Credentials ? m_page : 0;
}

std::optional<PressRecord::Duration> PressRecord::press_age() const {
  if (!m_press) return std::nullopt;
  return m_clock.now() - m_press->at;
}

bool PressRecord::press_on_page() const { return m_press && m_press->page == m_page; }

unsigned PressRecord::press_uses(PressUse use) const { return m_press ? m_press->uses[index(use)] : 0; }

void PressRecord::spend_press(PressUse use) {
  if (m_press) ++m_press->uses[index(use)];
}

bool PressRecord::page_from_user_load() const { return m_page_from_user_load; }

bool PressRecord::load_from_press() const { return m_load_from_press; }

unsigned PressRecord::page_uses(PressUse use) const { return m_page_uses[index(use)]; }

void PressRecord::spend_page(PressUse use) { ++m_page_uses[index(use)]; }

bool PressRecord::user_load_pending() const {
  return m_load_asked || (m_load.active && m_load.cause == LoadCause::User);
}

bool PressRecord::take_credentials_given() {
  const bool given = m_credentials_page != 0 && m_credentials_page == m_page;
  m_credentials_page = 0;
  return given;
}

}  // namespace wispane
