/*
 * Asks the user how to print through GTK's Unix print dialog, over the view's window. The dialog
 * starts from the operation's current settings and page setup. On OK, the chosen settings and page
 * setup are written back into the operation and it prints; any other response prints nothing.
 */
#include "platform/gtk/print_dialog.h"

#include <gtk/gtkunixprint.h>

namespace wispane::gtk {

void run_print_dialog(WebKitWebView* view, WebKitPrintOperation* operation) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // Null when the view is not yet inside a window; the dialog then opens without a parent.
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  // Titled from GTK's own translations, so the title matches the language of the dialog's other
  // texts.
  GtkWidget* widget = gtk_print_unix_dialog_new(g_dgettext("gtk30", "Print"), parent);
  GtkPrintUnixDialog* dialog = GTK_PRINT_UNIX_DIALOG(widget);
  // What the engine lays out itself, as its own dialog offers it.
  gtk_print_unix_dialog_set_manual_capabilities(
      dialog, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                                                GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                                                GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                                GTK_PRINT_CAPABILITY_SCALE));
  // The page setup is offered as a tab inside this dialog, not a separate one.
  gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
  if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation))
    gtk_print_unix_dialog_set_settings(dialog, settings);
  if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation))
    gtk_print_unix_dialog_set_page_setup(dialog, setup);
  if (gtk_dialog_run(GTK_DIALOG(widget)) == GTK_RESPONSE_OK) {
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
    // With no printer selected, the settings keep whatever printer they already named.
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog))
      gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, gtk_print_unix_dialog_get_page_setup(dialog));
    // gtk_print_unix_dialog_get_settings returns a new object owned by the caller, so it is
    // released here after being handed on.
    g_object_unref(settings);
    webkit_print_operation_print(operation);
  }
  // gtk_dialog_run blocks until any response, so the dialog is destroyed here whether or not
  // anything was printed.
  gtk_widget_destroy(widget);
}

}  // namespace wispane::gtk
