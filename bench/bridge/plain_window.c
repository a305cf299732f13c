/* The start-up peer: the plainest WebKitGTK window that loads a page from disk, drivable by
 * WebKitWebDriver like the client. No schemes, no bridge, no manifest, no embedded assets. */
#include <stdio.h>
#include <webkit2/webkit2.h>

static WebKitWebView *view;

static WebKitWebView *on_create(WebKitAutomationSession *session, gpointer data) {
  (void)session, (void)data;
  return view;
}

static void on_automation(WebKitWebContext *context, WebKitAutomationSession *session, gpointer data) {
  (void)context, (void)data;
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create), NULL);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  WebKitWebContext *context = webkit_web_context_get_default();
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation), NULL);
  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, TRUE);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // PLAIN_WINDOW_SIZE=WxH sizes the window as the page it stands in for (default 1200 x 800).
  int width = 1200, height = 800;
  const char *size = g_getenv("PLAIN_WINDOW_SIZE");
  if (size && sscanf(size, "%dx%d", &width, &height) != 2) return 2;
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                      "is-controlled-by-automation", TRUE, NULL));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(view, argv[argc - 1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
