#include "platform/gtk/local_page_process.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "base/diag.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_webview.h"
#include "platform/local_origin.h"

namespace wispane::gtk {

namespace {

// A browser window's own pages that draw without compositing (its borders)
// take the views a closed window left instead of new ones: as many as one
// browser window has, so that the engine's making of a view is not paid anew
// with every window opened and closed. (The most of what a view used to leave
// behind, the engine's key-binding helper, is let go of since; see new_view.)
// A view that composites (the toolbar) is not kept (see keep_spare).
constexpr size_t kSpareLocalViews = 3;

}  // namespace

LocalPageProcess::LocalPageProcess(GtkApp& app) : m_app(app) {}

LocalPageProcess::~LocalPageProcess() { set_anchor(nullptr); }

void LocalPageProcess::set_anchor(WebKitWebView* view) {
  if (m_anchor) g_object_remove_weak_pointer(G_OBJECT(m_anchor), reinterpret_cast<gpointer*>(&m_anchor));
  m_anchor = view;
  if (m_anchor) g_object_add_weak_pointer(G_OBJECT(m_anchor), reinterpret_cast<gpointer*>(&m_anchor));
}

void LocalPageProcess::view_made(WebKitWebView* view) {
  if (!m_anchor) set_anchor(view);
}

void LocalPageProcess::view_left(GtkWidget* gone) {
  if (!gone || !m_anchor || GTK_WIDGET(m_anchor) != gone) return;
  set_anchor(nullptr);
  for (const auto& other : m_app.local_views())
    if (other->widget()) {
      set_anchor(WEBKIT_WEB_VIEW(other->widget()));
      break;
    }
}

bool LocalPageProcess::keep_spare(WebKitWebView* view) {
  if (m_spares.size() >= kSpareLocalViews) return false;
  // A composited view that leaves its window and is shown in another leaves
  // both the program and the web process holding one of its frame buffers for
  // good (a toolbar's: 196 KiB in each, with every window opened and closed),
  // while one that goes with its window leaves nothing of them behind.
  if (webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)) !=
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER)
    return false;
  m_spares.push_back({GRef<WebKitWebView>::ref(view), false});
  g_signal_connect(view, "load-changed", G_CALLBACK(&LocalPageProcess::on_spare_view_load), this);
  // A blank document of the local origin: it holds nothing, and it does not
  // look like a web page to anything that lists the views.
  webkit_web_view_load_html(view, "", std::string(kLocalOriginUrl).c_str());
  return true;
}

void LocalPageProcess::on_spare_view_load(WebKitWebView* view, WebKitLoadEvent event, gpointer p) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || uri != kLocalOriginUrl) return;
  auto* self = static_cast<LocalPageProcess*>(p);
  for (SpareView& spare : self->m_spares)
    if (spare.view.get() == view) spare.blank = true;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&LocalPageProcess::on_spare_view_load), self);
}

GRef<WebKitWebView> LocalPageProcess::take_spare() {
  for (auto it = m_spares.rbegin(); it != m_spares.rend(); ++it) {
    if (!it->blank) continue;
    GRef<WebKitWebView> view = std::move(it->view);
    m_spares.erase(std::next(it).base());
    return view;
  }
  return {};
}

// Without this the launcher, every toolbar and border and the settings stayed
// blank for the rest of the run once their process ended (a crash, its memory
// used up, or killed).
//
// NOTE: the engine reloads a view whose process ended in a process of its
// own, related views or not, so a reload would leave each local page in a
// process of its own. Each such view is made anew instead, the first one
// without a related view (a new process), the others related to it.
void LocalPageProcess::ended(const std::string& label, std::string_view reason) {
  if (!m_ended_labels.empty()) m_ended_labels.push_back(',');
  m_ended_labels.append(label);
  m_ended_reason = reason;
  // A view made now would be put into the ended process (or one of its own).
  set_anchor(nullptr);
  m_spares.clear();
  if (!m_recovery) m_recovery = g_idle_add(&LocalPageProcess::on_recover, this);
}

gboolean LocalPageProcess::on_recover(gpointer p) {
  auto* self = static_cast<LocalPageProcess*>(p);
  self->m_recovery = 0;
  self->recover();
  return G_SOURCE_REMOVE;
}

void LocalPageProcess::recover() {
  diag_fields("WEB_PROCESS_ENDED", {{"label", m_ended_labels}, {"reason", m_ended_reason}});
  m_ended_labels.clear();
  std::vector<std::shared_ptr<GtkWebViewImpl>> local = m_app.local_views();
  // In the order they were made: a window stacks its views in the order they
  // were put in, and the borders must stay over the toolbar.
  std::sort(local.begin(), local.end(), [](const auto& a, const auto& b) { return a->serial() < b->serial(); });
  for (const auto& view : local) view->load_anew();
}

}  // namespace wispane::gtk
