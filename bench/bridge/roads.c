/* The roads a large byte array can take between the shell and its page, measured in one WebKitGTK
 * window (the engine and the display of the client) and reported by the page itself:
 *   scheme     fetch() POST to a custom scheme answered from a GMemoryInputStream (the client's
 *              road until it took scheme-now)
 *   msg-b64    a script message with a reply; the bytes as a base64 string, decoded in the page
 *   msg-latin1 the same with one character (U+0000-U+00FF) per byte
 *   msg-buffer the same with an ArrayBuffer made by the shell (JSCValue), no text at all
 *   loopback   fetch() of a SoupServer on 127.0.0.1, a secret in the path, the Origin checked
 *   scheme-now the scheme, answered by a stream whose reads complete at once (no main-loop turn per
 *              piece for most pieces: the engine reads 8 KiB a time whatever the stream), like the client's
 *              scheme answers now
 *   ext        a web-process extension (road_ext.c): the bytes in a memfd, mapped in the web process
 *              and copied into an ArrayBuffer for the page (replies only; needs road_ext.so beside
 *              this program or in ROADS_EXT_DIR)
 * both ways: replies (shell to page) and requests (page to shell). Every road is checked once on
 * all 256 byte values before it is timed. It also reports whether a frame of another origin inside
 * the page sees the message handler (the bridge's rule: only the app's own pages may call).
 *   bench/bridge/roads [RUNS] [PAGE_JS]   (prints one line per road and size; medians in ms and MB/s)
 * ROADS=scheme,loopback (a comma list) times only those roads.
 * Not a test: nothing here fails on a slow figure. */
#define _GNU_SOURCE
#include <gio/gunixfdlist.h>
#include <jsc/jsc.h>
#include <libsoup/soup.h>
#include <sys/mman.h>
#include <unistd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static JSCContext *jsc;
static char secret[65];
static guint port;
static int runs = 7;

static guint8 *pattern(gsize n) {
  guint8 *b = g_malloc(n ? n : 1);
  for (gsize i = 0; i < n; i++) b[i] = (guint8)((i * 131u + (i >> 8)) & 0xff);
  return b;
}

/* Checks a request's bytes against the pattern: 1 when they are what the page sent. */
static int same_pattern(const guint8 *b, gsize n) {
  for (gsize i = 0; i < n; i++)
    if (b[i] != (guint8)((i * 131u + (i >> 8)) & 0xff)) return 0;
  return 1;
}

static const char *page_html =
    "<!doctype html><meta charset=utf-8><body><iframe id=f src='benchother://localhost/frame.html'></iframe>"
    "<script src='bench://localhost/page.js'></script>";
static const char *frame_html =
    "<!doctype html><script>parent.postMessage({frameSees: !!(window.webkit && window.webkit.messageHandlers && "
    "window.webkit.messageHandlers.road)}, '*');</script>";

static char *page_js;

/* A memory stream whose asynchronous reads call back at once, up to a depth, instead of one
 * main-loop turn per read (GTask's rule for a task returned in the iteration that made it). */
typedef struct {
  GObject parent;
  gssize n;
} QuickResult;
typedef struct {
  GObjectClass parent;
} QuickResultClass;
static void quick_result_iface(GAsyncResultIface *iface);
G_DEFINE_TYPE_WITH_CODE(QuickResult, quick_result, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_ASYNC_RESULT, quick_result_iface))
static void quick_result_init(QuickResult *r) { (void)r; }
static void quick_result_class_init(QuickResultClass *c) { (void)c; }
static gpointer quick_result_user_data(GAsyncResult *r) {
  (void)r;
  return NULL;
}
static GObject *quick_result_source(GAsyncResult *r) {
  (void)r;
  return NULL;
}
static gboolean quick_result_tagged(GAsyncResult *r, gpointer tag) {
  (void)r, (void)tag;
  return FALSE;
}
static void quick_result_iface(GAsyncResultIface *iface) {
  iface->get_user_data = quick_result_user_data;
  iface->get_source_object = quick_result_source;
  iface->is_tagged = quick_result_tagged;
}

typedef struct {
  GInputStream parent;
  GBytes *bytes;
  gsize pos;
  guint depth;
} QuickStream;
typedef struct {
  GInputStreamClass parent;
} QuickStreamClass;
G_DEFINE_TYPE(QuickStream, quick_stream, G_TYPE_INPUT_STREAM)
static void quick_stream_init(QuickStream *s) { (void)s; }
static void quick_stream_finalize(GObject *o) {
  g_bytes_unref(((QuickStream *)o)->bytes);
  G_OBJECT_CLASS(quick_stream_parent_class)->finalize(o);
}
static gssize quick_read(GInputStream *stream, void *buffer, gsize count, GCancellable *c, GError **e) {
  (void)c, (void)e;
  QuickStream *s = (QuickStream *)stream;
  gsize size = 0;
  const guint8 *data = g_bytes_get_data(s->bytes, &size);
  gsize n = MIN(count, size - s->pos);
  memcpy(buffer, data + s->pos, n);
  s->pos += n;
  return (gssize)n;
}
typedef struct {
  GObject *stream;
  GAsyncReadyCallback cb;
  gpointer data;
  QuickResult *r;
} QuickLater;
static gboolean quick_later(gpointer p) {
  QuickLater *l = p;
  l->cb(l->stream, G_ASYNC_RESULT(l->r), l->data);
  g_object_unref(l->r), g_object_unref(l->stream), g_free(l);
  return G_SOURCE_REMOVE;
}
static void quick_read_async(GInputStream *stream, void *buffer, gsize count, int prio, GCancellable *c,
                             GAsyncReadyCallback cb, gpointer data) {
  QuickStream *s = (QuickStream *)stream;
  QuickResult *r = g_object_new(quick_result_get_type(), NULL);
  r->n = quick_read(stream, buffer, count, c, NULL);
  if (s->depth < 64) {
    g_object_ref(stream); /* the reader may drop its last reference in the callback */
    s->depth++;
    cb(G_OBJECT(stream), G_ASYNC_RESULT(r), data);
    s->depth--;
    g_object_unref(r);
    g_object_unref(stream);
    return;
  }
  QuickLater *l = g_new(QuickLater, 1);
  *l = (QuickLater){g_object_ref(G_OBJECT(stream)), cb, data, r};
  g_idle_add_full(prio, quick_later, l, NULL);
}
static gssize quick_read_finish(GInputStream *stream, GAsyncResult *r, GError **e) {
  (void)stream, (void)e;
  return ((QuickResult *)r)->n;
}
static void quick_stream_class_init(QuickStreamClass *c) {
  G_OBJECT_CLASS(c)->finalize = quick_stream_finalize;
  G_INPUT_STREAM_CLASS(c)->read_fn = quick_read;
  G_INPUT_STREAM_CLASS(c)->read_async = quick_read_async;
  G_INPUT_STREAM_CLASS(c)->read_finish = quick_read_finish;
}

static int quick_answers;

static void answer(WebKitURISchemeRequest *request, int status, const char *type, GBytes *body) {
  GInputStream *stream;
  if (quick_answers) {
    QuickStream *q = g_object_new(quick_stream_get_type(), NULL);
    q->bytes = g_bytes_ref(body);
    stream = G_INPUT_STREAM(q);
  } else {
    stream = g_memory_input_stream_new_from_bytes(body);
  }
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(body));
  webkit_uri_scheme_response_set_status(response, status, NULL);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders *h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(h, "Content-Type", type);
  soup_message_headers_replace(h, "Access-Control-Allow-Origin", "bench://localhost");
  webkit_uri_scheme_response_set_http_headers(response, h);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

static gsize query_n(const char *uri) {
  const char *q = strstr(uri, "n=");
  return q ? (gsize)g_ascii_strtoull(q + 2, NULL, 10) : 0;
}

static void on_bench_scheme(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  const char *path = webkit_uri_scheme_request_get_path(request);
  const char *uri = webkit_uri_scheme_request_get_uri(request);
  if (!strcmp(path, "/index.html")) {
    answer(request, 200, "text/html", g_bytes_new_static(page_html, strlen(page_html)));
  } else if (!strcmp(path, "/page.js")) {
    answer(request, 200, "text/javascript", g_bytes_new_static(page_js, strlen(page_js)));
  } else if (!strcmp(path, "/reply") || !strcmp(path, "/reply-now")) {
    gsize n = query_n(uri);
    quick_answers = !strcmp(path, "/reply-now");
    answer(request, 200, "application/octet-stream", g_bytes_new_take(pattern(n), n));
    quick_answers = 0;
  } else if (!strcmp(path, "/request")) {
    /* The body arrives as a stream the engine fills; read it whole, like the client. */
    GInputStream *in = webkit_uri_scheme_request_get_http_body(request);
    GByteArray *all = g_byte_array_new();
    guint8 buf[1 << 16];
    gssize got;
    while (in && (got = g_input_stream_read(in, buf, sizeof buf, NULL, NULL)) > 0) g_byte_array_append(all, buf, got);
    if (in) g_object_unref(in);
    char *text = g_strdup_printf("%d", same_pattern(all->data, all->len) ? (int)all->len : -1);
    g_byte_array_unref(all);
    answer(request, 200, "text/plain", g_bytes_new_take(text, strlen(text)));
  } else {
    answer(request, 404, "text/plain", g_bytes_new_static("", 0));
  }
}

static void on_other_scheme(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  answer(request, 200, "text/html", g_bytes_new_static(frame_html, strlen(frame_html)));
}

/* Script messages: {op: "reply", form, n} answers n bytes in a form; {op: "request", form, data}
 * answers the length of the bytes received (or -1 when they are not the pattern). */
static gboolean on_road(WebKitUserContentManager *m, JSCValue *message, WebKitScriptMessageReply *reply, gpointer d) {
  (void)m, (void)d;
  /* The shell's own script context, made once the engine runs (made before, it stalls the loads). */
  if (!jsc) jsc = jsc_context_new();
  JSCValue *op_v = jsc_value_object_get_property(message, "op");
  JSCValue *form_v = jsc_value_object_get_property(message, "form");
  char *op = jsc_value_to_string(op_v);
  char *form = jsc_value_to_string(form_v);
  JSCValue *out = NULL;
  if (!strcmp(op, "reply")) {
    JSCValue *n_v = jsc_value_object_get_property(message, "n");
    gsize n = (gsize)jsc_value_to_double(n_v);
    g_object_unref(n_v);
    guint8 *b = pattern(n);
    if (!strcmp(form, "b64")) {
      char *text = g_base64_encode(b, n);
      out = jsc_value_new_string(jsc, text);
      g_free(text);
      g_free(b);
    } else if (!strcmp(form, "latin1")) {
      /* One character per byte: bytes 0x80-0xff take two bytes of UTF-8. */
      char *text = g_malloc(2 * n + 1), *p = text;
      for (gsize i = 0; i < n; i++) {
        if (b[i] < 0x80) *p++ = (char)b[i];
        else *p++ = (char)(0xc0 | (b[i] >> 6)), *p++ = (char)(0x80 | (b[i] & 0x3f));
      }
      *p = 0;
      out = jsc_value_new_string(jsc, text);
      g_free(text);
      g_free(b);
    } else {
      out = jsc_value_new_array_buffer(jsc, b, n, g_free, b);
    }
  } else {
    JSCValue *data_v = jsc_value_object_get_property(message, "data");
    long result = -2;
    if (jsc_value_is_array_buffer(data_v)) {
      gsize n = 0;
      guint8 *b = jsc_value_array_buffer_get_data(data_v, &n);
      result = same_pattern(b, n) ? (long)n : -1;
    } else if (jsc_value_is_typed_array(data_v)) {
      gsize n = 0;
      guint8 *b = jsc_value_typed_array_get_data(data_v, &n);
      result = same_pattern(b, n) ? (long)n : -1;
    } else if (jsc_value_is_string(data_v)) {
      char *text = jsc_value_to_string(data_v);
      gsize n = 0;
      guint8 *b = g_base64_decode(text, &n);
      result = same_pattern(b, n) ? (long)n : -1;
      g_free(b);
      g_free(text);
    }
    g_object_unref(data_v);
    out = jsc_value_new_number(jsc, (double)result);
  }
  webkit_script_message_reply_return_value(reply, out);
  g_object_unref(out);
  g_free(op), g_free(form);
  g_object_unref(op_v), g_object_unref(form_v);
  return TRUE;
}

/* The loopback server: only <secret>/reply and <secret>/request, only from the page's origin. */
static void on_http(SoupServer *server, SoupServerMessage *msg, const char *path, GHashTable *query, gpointer d) {
  (void)server, (void)query, (void)d;
  SoupMessageHeaders *rq = soup_server_message_get_request_headers(msg);
  SoupMessageHeaders *rs = soup_server_message_get_response_headers(msg);
  const char *origin = soup_message_headers_get_one(rq, "Origin");
  const int ours = origin && !strcmp(origin, "bench://localhost");
  soup_message_headers_replace(rs, "Access-Control-Allow-Origin", ours ? origin : "null");
  soup_message_headers_replace(rs, "Vary", "Origin");
  char prefix[80];
  g_snprintf(prefix, sizeof prefix, "/%s/", secret);
  if (!ours || strncmp(path, prefix, strlen(prefix))) {
    soup_server_message_set_status(msg, 403, NULL);
    return;
  }
  const char *what = path + strlen(prefix);
  if (!strcmp(soup_server_message_get_method(msg), "OPTIONS")) {
    soup_message_headers_replace(rs, "Access-Control-Allow-Methods", "GET, POST");
    soup_message_headers_replace(rs, "Access-Control-Allow-Headers", "Content-Type");
    soup_server_message_set_status(msg, 204, NULL);
  } else if (!strcmp(what, "reply")) {
    GUri *uri = soup_server_message_get_uri(msg);
    const char *q = g_uri_get_query(uri);
    gsize n = q && !strncmp(q, "n=", 2) ? (gsize)g_ascii_strtoull(q + 2, NULL, 10) : 0;
    soup_server_message_set_status(msg, 200, NULL);
    soup_server_message_set_response(msg, "application/octet-stream", SOUP_MEMORY_TAKE, (char *)pattern(n), n);
  } else if (!strcmp(what, "request")) {
    SoupMessageBody *body = soup_server_message_get_request_body(msg);
    GBytes *all = soup_message_body_flatten(body);
    gsize n = 0;
    const guint8 *b = g_bytes_get_data(all, &n);
    char *text = g_strdup_printf("%ld", same_pattern(b, n) ? (long)n : -1L);
    g_bytes_unref(all);
    soup_server_message_set_status(msg, 200, NULL);
    soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_TAKE, text, strlen(text));
  } else {
    soup_server_message_set_status(msg, 404, NULL);
  }
}

/* The "ext" road: n bytes of the pattern in a memfd, passed back with the reply. */
static gboolean on_user_message(WebKitWebView *v, WebKitUserMessage *message, gpointer d) {
  (void)v, (void)d;
  if (strcmp(webkit_user_message_get_name(message), "take")) return FALSE;
  guint64 n = 0;
  g_variant_get(webkit_user_message_get_parameters(message), "t", &n);
  int fd = memfd_create("reply", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, n ? (off_t)n : 1) != 0) return FALSE;
  guint8 *p = mmap(NULL, n ? n : 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  for (gsize i = 0; i < n; i++) p[i] = (guint8)((i * 131u + (i >> 8)) & 0xff);
  munmap(p, n ? n : 1);
  GUnixFDList *fds = g_unix_fd_list_new_from_array(&fd, 1);
  webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list("taken", g_variant_new_uint64(n), fds));
  g_object_unref(fds);
  return TRUE;
}

static gboolean on_failed(WebKitWebView *v, WebKitLoadEvent e, char *uri, GError *error, gpointer d) {
  (void)v, (void)e, (void)d;
  fprintf(stderr, "load failed %s: %s\n", uri, error->message);
  gtk_main_quit();
  return FALSE;
}

static void on_done(WebKitUserContentManager *m, WebKitJavascriptResult *result, gpointer d) {
  (void)m, (void)d;
  char *text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  printf("%s\n", text);
  fflush(stdout);
  if (!strcmp(text, "end")) gtk_main_quit();
  g_free(text);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc > 1) runs = atoi(argv[1]);
  guint8 raw[32];
  for (int i = 0; i < 32; i++) raw[i] = (guint8)g_random_int_range(0, 256);
  for (int i = 0; i < 32; i++) g_snprintf(secret + 2 * i, 3, "%02x", raw[i]);

  SoupServer *server = soup_server_new(NULL, NULL);
  soup_server_add_handler(server, NULL, on_http, NULL, NULL);
  GError *error = NULL;
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    fprintf(stderr, "listen: %s\n", error->message);
    return 1;
  }
  GSList *uris = soup_server_get_uris(server);
  port = g_uri_get_port(uris->data);
  g_slist_free_full(uris, (GDestroyNotify)g_uri_unref);

  gchar *script = NULL;
  gsize script_len = 0;
  gchar *js_path = g_build_filename(g_path_get_dirname(argv[0]), "roads.js", NULL);
  if (argc > 2) js_path = argv[2];
  if (!g_file_get_contents(js_path, &script, &script_len, &error)) {
    fprintf(stderr, "%s\n", error->message);
    return 1;
  }
  const char *only = g_getenv("ROADS");
  page_js = g_strdup_printf("const RUNS = %d; const LOOPBACK = 'http://127.0.0.1:%u/%s/'; const ONLY = '%s';\n%s", runs,
                            port, secret, only ? only : "", script);

  WebKitWebContext *context = webkit_web_context_get_default();
  const char *ext_dir = g_getenv("ROADS_EXT_DIR");
  webkit_web_context_set_web_extensions_directory(context, ext_dir ? ext_dir : g_path_get_dirname(argv[0]));
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_local(security, "bench");
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");
  webkit_security_manager_register_uri_scheme_as_secure(security, "benchother");
  webkit_web_context_register_uri_scheme(context, "bench", on_bench_scheme, NULL, NULL);
  webkit_web_context_register_uri_scheme(context, "benchother", on_other_scheme, NULL, NULL);

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::road", G_CALLBACK(on_road), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "road", NULL);
  g_signal_connect(content, "script-message-received::done", G_CALLBACK(on_done), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "done");

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  WebKitWebView *view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                                     "user-content-manager", content, NULL));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "load-failed", G_CALLBACK(on_failed), NULL);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(view, "bench://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
