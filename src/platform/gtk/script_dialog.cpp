#include "platform/gtk/script_dialog.h"

#include <string_view>

#include "base/url/url.h"
#include "platform/gtk/webkit_ref.h"

namespace wispane::gtk {

namespace {

constexpr const char* kOkLabel = "确定";
constexpr const char* kCancelLabel = "取消";

struct Pending {
  GRef<WebKitScriptDialog> request;
  GtkEntry* entry;  // the prompt's field; null for alert and confirm
};

// Takes what the user chose: confirm() and prompt() get it when the dialog
// goes; closing it by the window manager counts as 取消.
void on_response(GtkDialog* box, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  const bool accepted = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(pending->request.get())) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(pending->request.get(), accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Without a text the page's prompt() answers null, as for a cancel.
      if (accepted) webkit_script_dialog_prompt_set_text(pending->request.get(), gtk_entry_get_text(pending->entry));
      break;
    default:
      break;
  }
  gtk_widget_destroy(GTK_WIDGET(box));
}

// Answers the page and lets it run on, also when the dialog goes with its
// window before the user chose (the page then gets the cancel's answer).
void on_destroy(GtkWidget*, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  webkit_script_dialog_close(pending->request.get());
  delete pending;
}

constexpr std::string_view kEngineTitlePrefix = "JavaScript - ";

// What the engine's title becomes: the address after its prefix without the
// password; any other text stays.
std::string engine_dialog_title(std::string_view title) {
  auto url = Url::parse(title.substr(kEngineTitlePrefix.size()));
  if (!url) return std::string(title);
  url->clear_password();
  return std::string(kEngineTitlePrefix) + url->href();
}

// The labels of the engine's dialog, which it draws as a child of the view.
void retitle_labels(GtkWidget* widget, gpointer) {
  if (GTK_IS_LABEL(widget)) {
    const char* text = gtk_label_get_text(GTK_LABEL(widget));
    if (text && std::string_view(text).starts_with(kEngineTitlePrefix)) {
      const std::string title = engine_dialog_title(text);
      if (title != text) gtk_label_set_text(GTK_LABEL(widget), title.c_str());
    }
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), retitle_labels, nullptr);
}

// Runs once the engine has put its dialog in the view and before the next
// frame is drawn (the redraw's priority comes after this one's).
gboolean retitle_engine_dialog(gpointer data) {
  auto* view = static_cast<GWeakRef*>(data);
  if (GObject* widget = static_cast<GObject*>(g_weak_ref_get(view))) {
    gtk_container_forall(GTK_CONTAINER(widget), retitle_labels, nullptr);
    g_object_unref(widget);
  }
  return G_SOURCE_REMOVE;
}

void free_view_ref(gpointer data) {
  auto* view = static_cast<GWeakRef*>(data);
  g_weak_ref_clear(view);
  delete view;
}

// The page that asked is gone with its process: nothing the user answers
// reaches it any more (a 确定 would seem to do what it asked and do nothing),
// and the page that loads in its place asks again if it still wants to know.
void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer box) {
  gtk_widget_destroy(GTK_WIDGET(box));
}

}  // namespace

gboolean on_engine_script_dialog(WebKitWebView* view, WebKitScriptDialog*, gpointer) {
  auto* ref = new GWeakRef;
  g_weak_ref_init(ref, view);
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, retitle_engine_dialog, ref, free_view_ref);
  return FALSE;
}

bool show_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, const std::string& title) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return false;

  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  GtkWidget* box = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  gtk_window_set_transient_for(GTK_WINDOW(box), parent);
  gtk_window_set_modal(GTK_WINDOW(box), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(box), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
  gtk_window_set_position(GTK_WINDOW(box), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_MOUSE);
  // Browser windows stay on top of others; the question must not end up
  // beneath one of them.
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);

  if (type != WEBKIT_SCRIPT_DIALOG_ALERT) gtk_dialog_add_button(GTK_DIALOG(box), kCancelLabel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), kOkLabel, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);

  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(box));
  gtk_container_set_border_width(GTK_CONTAINER(area), 12);
  gtk_box_set_spacing(GTK_BOX(area), 10);
  GtkWidget* message = gtk_label_new(webkit_script_dialog_get_message(dialog));
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(message), 40);
  gtk_label_set_xalign(GTK_LABEL(message), 0);
  gtk_box_pack_start(GTK_BOX(area), message, FALSE, FALSE, 0);
  GtkEntry* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = GTK_ENTRY(gtk_entry_new());
    gtk_entry_set_text(entry, webkit_script_dialog_prompt_get_default_text(dialog));
    gtk_entry_set_activates_default(entry, TRUE);
    gtk_box_pack_start(GTK_BOX(area), GTK_WIDGET(entry), FALSE, FALSE, 0);
  }

  // Answered later, from the dialog's response: the page waits meanwhile and
  // the main loop keeps running (no nested loop).
  auto* pending = new Pending{GRef<WebKitScriptDialog>::ref(dialog), entry};
  g_signal_connect(box, "response", G_CALLBACK(on_response), pending);
  g_signal_connect(box, "destroy", G_CALLBACK(on_destroy), pending);
  g_signal_connect_object(view, "web-process-terminated", G_CALLBACK(on_process_ended), box,
                          static_cast<GConnectFlags>(0));
  gtk_widget_show_all(box);
  if (entry) gtk_widget_grab_focus(GTK_WIDGET(entry));
  return true;
}

}  // namespace wispane::gtk
