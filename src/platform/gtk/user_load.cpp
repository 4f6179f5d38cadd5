#include "platform/gtk/user_load.h"

#include <cstring>
#include <utility>

namespace wispane::gtk {

namespace {

constexpr const char* kProbeWorld = "wispane-load-probe";
// The widget the engine draws a page's dialog with, over the page.
constexpr const char* kEngineDialogWidget = "WebKitScriptDialogImpl";

struct Probe {
  std::weak_ptr<UserLoad> load;
  unsigned generation;
};

// What a dialog answers when nobody saw it: as dismissed (confirm() false,
// prompt() null); the question before leaving lets the page go.
void answer_unseen(WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, FALSE); break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, TRUE); break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
    case WEBKIT_SCRIPT_DIALOG_PROMPT: break;
  }
}

void destroy_engine_dialog(GtkWidget* child, gpointer) {
  if (std::strcmp(G_OBJECT_TYPE_NAME(child), kEngineDialogWidget) == 0) gtk_widget_destroy(child);
}

}  // namespace

UserLoad::~UserLoad() { forget(); }

void UserLoad::forget() {
  if (m_end_source) g_source_remove(std::exchange(m_end_source, 0));
  if (m_unanswered_source) g_source_remove(std::exchange(m_unanswered_source, 0));
  m_view = nullptr;
  m_waiting.reset();
  m_dialog = {};
}

Status UserLoad::ask(Kind kind, const std::string& address) {
  if (!m_view) return Error{kLoadNotStartedText};
  dismiss_open_dialog();
  Request request{kind, address, {}, false};
  if (kind == Kind::Back || kind == Kind::Forward) {
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(m_view);
    request.item = GRef<WebKitBackForwardListItem>::ref(kind == Kind::Back ? webkit_back_forward_list_get_back_item(list)
                                                                           : webkit_back_forward_list_get_forward_item(list));
  }
  issue(request, false);
  // NOTE: the engine names the request as loading at once, also while the
  // page's process has not taken it yet; a view that names none dropped it.
  if (!webkit_web_view_is_loading(m_view)) {
    m_waiting.reset();
    return Error{kLoadNotStartedText};
  }
  m_waiting = std::move(request);
  probe();
  if (m_unanswered_source) g_source_remove(m_unanswered_source);
  m_unanswered_source = g_timeout_add(kUnansweredMs, &UserLoad::on_unanswered, this);
  return ok();
}

// The engine keeps its dialog on the page after it was answered through the
// API: what is left of it goes with the answer, or a press on it would answer
// once more.
void UserLoad::dismiss_open_dialog() {
  GRef<WebKitScriptDialog> dialog = std::exchange(m_dialog, {});
  if (!dialog || !m_view) return;
  answer_unseen(dialog.get());
  webkit_script_dialog_close(dialog.get());  // nothing happens to one answered before
  gtk_container_forall(GTK_CONTAINER(m_view), &destroy_engine_dialog, nullptr);
}

void UserLoad::issue(const Request& request, bool again) {
  switch (request.kind) {
    case Kind::Address: webkit_web_view_load_uri(m_view, request.address.c_str()); return;
    case Kind::Reload: webkit_web_view_reload(m_view); return;
    case Kind::Back:
    case Kind::Forward:
      // A step through the history of a process that was ended goes to the
      // item itself: the engine's own step finds no page to step from.
      if (again && request.item)
        webkit_web_view_go_to_back_forward_list_item(m_view, request.item.get());
      else if (request.kind == Kind::Back)
        webkit_web_view_go_back(m_view);
      else
        webkit_web_view_go_forward(m_view);
      return;
  }
}

void UserLoad::probe() {
  auto* data = new Probe{weak_from_this(), ++m_generation};
  webkit_web_view_evaluate_javascript(m_view, "0", -1, kProbeWorld, nullptr, nullptr, &UserLoad::on_probed, data);
}

void UserLoad::on_probed(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Probe> probe(static_cast<Probe*>(data));
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error) g_error_free(error);
  // Run or refused, the page's process has dealt with every request before it.
  auto load = probe->load.lock();
  if (load && probe->generation == load->m_generation) load->m_waiting.reset();
}

void UserLoad::load_started() { m_waiting.reset(); }

gboolean UserLoad::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer p) {
  auto* self = static_cast<UserLoad*>(p);
  const bool leaving = webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
  // The question before leaving comes once the page's process has taken the
  // request: the user is asked as usual.
  if (!self->m_waiting || leaving) {
    self->m_dialog = GRef<WebKitScriptDialog>::ref(dialog);
    if (self->m_waiting) self->m_waiting->asking_user = true;
    return FALSE;
  }
  answer_unseen(dialog);
  // Ended once: what still comes is the ended process's last word.
  if (!self->m_waiting->page_ended && !self->m_end_source)
    self->m_end_source = g_idle_add(&UserLoad::on_end_page, self);
  return TRUE;
}

// Outside the dialog's signal: ending the process from within it would pull
// the engine's dialog machinery out from under itself.
gboolean UserLoad::on_end_page(gpointer p) {
  auto* self = static_cast<UserLoad*>(p);
  self->m_end_source = 0;
  if (self->m_view && self->m_waiting) self->end_page_and_ask_again();
  return G_SOURCE_REMOVE;
}

gboolean UserLoad::on_unanswered(gpointer p) {
  auto* self = static_cast<UserLoad*>(p);
  self->m_unanswered_source = 0;
  if (self->m_view && self->m_waiting && !self->m_waiting->page_ended && !self->m_waiting->asking_user)
    self->end_page_and_ask_again();
  return G_SOURCE_REMOVE;
}

void UserLoad::end_page_and_ask_again() {
  m_waiting->page_ended = true;
  ++m_generation;  // the ended process's probe no longer counts
  webkit_web_view_terminate_web_process(m_view);
  issue(*m_waiting, true);
  probe();
}

}  // namespace wispane::gtk
