/* The web-process half of the "ext" road of bench/bridge/roads: a function __benchTake(n, done) in
 * the main frame's page world asks the shell for n bytes with a user message; the reply carries a
 * memfd that is mapped and copied once into an ArrayBuffer for the page: no pieces.
 * Built by run-bench into the folder roads loads web-process extensions from. A measurement only:
 * it checks no origin and would let any page of the window call it. */
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

typedef struct {
  void *data;
  gsize size;
} Mapping;
typedef struct {
  JSCValue *done;
  JSCContext *context;
} Waiting;
static WebKitWebPage *page_of_frame;

static void unmap(gpointer p) {
  Mapping *m = p;
  if (m->data) munmap(m->data, m->size);
  g_free(m);
}

static void on_reply(GObject *source, GAsyncResult *result, gpointer data) {
  Waiting *w = data;
  WebKitUserMessage *reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, NULL);
  Mapping *m = g_new0(Mapping, 1);
  if (reply) {
    guint64 n = 0;
    g_variant_get(webkit_user_message_get_parameters(reply), "t", &n);
    int fd = g_unix_fd_list_get(webkit_user_message_get_fd_list(reply), 0, NULL);
    m->size = n;
    m->data = n ? mmap(NULL, n, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0) : NULL;
    if (m->data == MAP_FAILED) m->data = NULL, m->size = 0;
    close(fd);
    g_object_unref(reply);
  }
  /* An ArrayBuffer over the mapping itself would need the engine's gigacage off, which the web
   * process refuses ("Disabling Primitive gigacage is forbidden"): one copy into a buffer of its own. */
  JSCValue *constructor = jsc_context_get_value(w->context, "ArrayBuffer");
  JSCValue *buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, (double)m->size, G_TYPE_NONE);
  g_object_unref(constructor);
  if (m->size) memcpy(jsc_value_array_buffer_get_data(buffer, NULL), m->data, m->size);
  unmap(m);
  JSCValue *ignored = jsc_value_function_call(w->done, JSC_TYPE_VALUE, buffer, G_TYPE_NONE);
  g_object_unref(ignored);
  g_object_unref(buffer);
  g_object_unref(w->done);
  g_object_unref(w->context);
  g_free(w);
}

static void take(double n, JSCValue *done, gpointer data) {
  (void)data;
  Waiting *w = g_new(Waiting, 1);
  w->done = g_object_ref(done);
  w->context = g_object_ref(jsc_context_get_current());
  webkit_web_page_send_message_to_view(page_of_frame, webkit_user_message_new("take", g_variant_new_uint64((guint64)n)),
                                       NULL, on_reply, w);
}

static void on_cleared(WebKitScriptWorld *world, WebKitWebPage *page, WebKitFrame *frame, gpointer data) {
  (void)data;
  if (!webkit_frame_is_main_frame(frame)) return;
  page_of_frame = page;
  JSCContext *context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue *f = jsc_value_new_function(context, "__benchTake", G_CALLBACK(take), NULL, NULL, G_TYPE_NONE, 2,
                                       G_TYPE_DOUBLE, JSC_TYPE_VALUE);
  jsc_context_set_value(context, "__benchTake", f);
  g_object_unref(f);
  g_object_unref(context);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension *extension) {
  (void)extension;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_cleared), NULL);
}
