// A drag source for the client tests: a small window that a real pointer drags an address out of,
// as a user drags a link from a browser or a file manager onto a window.
//   dragsource URI     prints "ready WINDOW" (its X window) once shown, "began" when a drag starts, "accepted" when
//                      a window under the pointer would take the drop, "dropped" or "failed" at the
//                      end of a drag, and ends after that
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>

static const char* uri;

static void on_get(GtkWidget* w, GdkDragContext* c, GtkSelectionData* data, guint info, guint time, gpointer p) {
  (void)w, (void)c, (void)info, (void)time, (void)p;
  gchar* uris[] = {(gchar*)uri, NULL};
  gtk_selection_data_set_uris(data, uris);
}

static void on_action(GdkDragContext* c, GdkDragAction action, gpointer p) {
  (void)c, (void)p;
  if (action) printf("accepted\n");
  fflush(stdout);
}

static void on_begin(GtkWidget* w, GdkDragContext* c, gpointer p) {
  (void)w, (void)p;
  printf("began\n");
  fflush(stdout);
  g_signal_connect(c, "action-changed", G_CALLBACK(on_action), NULL);
}

static void on_end(GtkWidget* w, GdkDragContext* c, gpointer p) {
  (void)w, (void)c, (void)p;
  printf("dropped\n");
  fflush(stdout);
  gtk_main_quit();
}

static gboolean on_failed(GtkWidget* w, GdkDragContext* c, GtkDragResult result, gpointer p) {
  (void)w, (void)c, (void)p;
  printf("failed %d\n", (int)result);
  fflush(stdout);
  gtk_main_quit();
  return TRUE;
}

static gboolean on_mapped(GtkWidget* w, GdkEvent* e, gpointer p) {
  (void)e, (void)p;
  // The window manager may have placed the window meanwhile: the server knows where, by its id.
  printf("ready %lu\n", (unsigned long)GDK_WINDOW_XID(gtk_widget_get_window(gtk_widget_get_toplevel(w))));
  fflush(stdout);
  return FALSE;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  uri = argv[1];
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry targets[] = {{(gchar*)"text/uri-list", 0, 0}};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY | GDK_ACTION_LINK | GDK_ACTION_MOVE);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), NULL);
  g_signal_connect(box, "drag-begin", G_CALLBACK(on_begin), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(box, "drag-failed", G_CALLBACK(on_failed), NULL);
  g_signal_connect(box, "map-event", G_CALLBACK(on_mapped), NULL);
  gtk_widget_add_events(box, GDK_STRUCTURE_MASK);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
