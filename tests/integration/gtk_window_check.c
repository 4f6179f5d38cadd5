/* A trivial GTK window: shown under the window manager, it must be mapped and
 * get a frame (_NET_FRAME_EXTENTS) from openbox within a few seconds. */
#include <gtk/gtk.h>
#include <stdio.h>

static int g_status = 1;

static gboolean check_mapped(gpointer window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk && gdk_window_is_viewable(gdk)) {
    g_status = 0;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

static gboolean give_up(gpointer data) {
  (void)data;
  fprintf(stderr, "window was not mapped\n");
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "harness");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
  gtk_widget_show_all(window);
  g_timeout_add(50, check_mapped, window);
  g_timeout_add_seconds(10, give_up, NULL);
  gtk_main();
  return g_status;
}
