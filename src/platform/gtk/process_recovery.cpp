// The program's own pages after their shared web process ended (a crash, its
// memory used up, or killed): without this the launcher, every toolbar and
// border and the settings stayed blank for the rest of the run.
//
// NOTE: the engine reloads a view whose process ended in a process of its
// own, related views or not, so a reload would leave each local page in a
// process of its own. Each such view is made anew instead, the first one
// without a related view (a new process), the others related to it.

#include <algorithm>
#include <vector>

#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_webview.h"

namespace wispane::gtk {

void GtkApp::local_process_ended() {
  // A view made now would be put into the ended process (or one of its own).
  m_local_anchor = nullptr;
  m_spare_local_views.clear();
  if (!m_local_recovery) m_local_recovery = g_idle_add(&GtkApp::on_recover_local_pages, this);
}

gboolean GtkApp::on_recover_local_pages(gpointer p) {
  auto* self = static_cast<GtkApp*>(p);
  self->m_local_recovery = 0;
  self->recover_local_pages();
  return G_SOURCE_REMOVE;
}

void GtkApp::recover_local_pages() {
  std::vector<std::shared_ptr<GtkWebViewImpl>> local;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [label, view] : m_webviews)
      if (view->kind() == WebViewKind::LocalPage) local.push_back(view);
  }
  // In the order they were made: a window stacks its views in the order they
  // were put in, and the borders must stay over the toolbar.
  std::sort(local.begin(), local.end(), [](const auto& a, const auto& b) { return a->serial() < b->serial(); });
  for (const auto& view : local) view->load_anew();
}

}  // namespace wispane::gtk
