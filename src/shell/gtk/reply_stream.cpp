/*
 * Serves a list of byte blocks as a GInputStream whose asynchronous reads do their copying before
 * they return. new_reply_stream moves the blocks into a fresh object; each read copies from the
 * current block and advances a cursor of block index and offset. An asynchronous read wraps the
 * count or error in a small GAsyncResult object and passes it to the callback, which collects it
 * through read_finish. Up to a nesting limit the callback runs at once, beyond it from an idle
 * source.
 */
#include "shell/gtk/reply_stream.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvale::shell::gtk {

namespace {

// The result of one read, handed to the reader's callback.
struct ReplyRead {
  GObject parent;
  gssize count;
  GError* error;
};
struct ReplyReadClass {
  GObjectClass parent;
};

void reply_read_async_result_init(GAsyncResultIface* iface);

G_DEFINE_TYPE_WITH_CODE(ReplyRead, reply_read, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_ASYNC_RESULT, reply_read_async_result_init))

void reply_read_init(ReplyRead* read) {
  read->count = 0;
  read->error = nullptr;
}

void reply_read_finalize(GObject* object) {
  g_clear_error(&reinterpret_cast<ReplyRead*>(object)->error);
  G_OBJECT_CLASS(reply_read_parent_class)->finalize(object);
}

void reply_read_class_init(ReplyReadClass* klass) { G_OBJECT_CLASS(klass)->finalize = reply_read_finalize; }

void reply_read_async_result_init(GAsyncResultIface* iface) {
  iface->get_user_data = [](GAsyncResult*) -> gpointer { return nullptr; };
  iface->get_source_object = [](GAsyncResult*) -> GObject* { return nullptr; };
  // Saying no to every tag makes g_input_stream_read_finish go on to this class's read_finish
  // instead of treating the result as a GTask.
  iface->is_tagged = [](GAsyncResult*, gpointer) -> gboolean { return FALSE; };
}

struct ReplyStream {
  GInputStream parent;
  // Held by pointer because GObject allocates the instance without running C++ constructors; init
  // creates the vector and finalize deletes it.
  std::vector<GBytes*>* pieces;
  std::size_t piece;
  gsize offset;
  unsigned depth;
};
struct ReplyStreamClass {
  GInputStreamClass parent;
};

G_DEFINE_TYPE(ReplyStream, reply_stream, G_TYPE_INPUT_STREAM)

void reply_stream_init(ReplyStream* stream) {
  stream->pieces = new std::vector<GBytes*>();
  stream->piece = 0;
  stream->offset = 0;
  stream->depth = 0;
}

void reply_stream_finalize(GObject* object) {
  auto* stream = reinterpret_cast<ReplyStream*>(object);
  for (GBytes* bytes : *stream->pieces) g_bytes_unref(bytes);
  delete stream->pieces;
  G_OBJECT_CLASS(reply_stream_parent_class)->finalize(object);
}

// Fills as much of the buffer as the blocks allow, crossing block ends: with blocks of 5 and 3
// bytes, a read of 6 takes 5 and 1, the next takes 2, and the one after returns 0 for the end.
gssize reply_stream_read(GInputStream* input, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  auto* stream = reinterpret_cast<ReplyStream*>(input);
  gsize done = 0;
  while (done < count && stream->piece < stream->pieces->size()) {
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data((*stream->pieces)[stream->piece], &size));
    const gsize n = std::min(count - done, size - stream->offset);
    if (n > 0) std::memcpy(static_cast<std::uint8_t*>(buffer) + done, data + stream->offset, n);
    done += n;
    stream->offset += n;
    // Also steps over an empty block, which would otherwise keep the loop going forever.
    if (stream->offset == size) {
      ++stream->piece;
      stream->offset = 0;
    }
  }
  return static_cast<gssize>(done);
}

struct LaterCall {
  GObject* stream;
  GAsyncReadyCallback callback;
  gpointer data;
  ReplyRead* read;
};

// Deep enough that a main-loop turn costs little per 8 KiB read; shallow enough for any stack.
constexpr unsigned most_nested_reads = 64;

void reply_stream_read_async(GInputStream* input, void* buffer, gsize count, int priority, GCancellable* cancellable,
                             GAsyncReadyCallback callback, gpointer data) {
  auto* stream = reinterpret_cast<ReplyStream*>(input);
  auto* read = static_cast<ReplyRead*>(g_object_new(reply_read_get_type(), nullptr));
  // The buffer is filled here even when the callback is put off, so the later call only delivers
  // the result.
  read->count = reply_stream_read(input, buffer, count, cancellable, &read->error);
  if (stream->depth < most_nested_reads) {
    // The reader may drop its last reference to the stream inside the callback (its last read).
    g_object_ref(input);
    ++stream->depth;
    callback(G_OBJECT(input), G_ASYNC_RESULT(read), data);
    --stream->depth;
    g_object_unref(read);
    g_object_unref(input);
    return;
  }
  // When each callback starts the next read, reads 1 to 64 nest and read 65 lands here; the stack
  // then unwinds to depth 0 before the idle source runs. The extra reference keeps the stream
  // alive until then.
  auto* later = new LaterCall{G_OBJECT(g_object_ref(input)), callback, data, read};
  g_idle_add_full(
      priority,
      [](gpointer p) -> gboolean {
        auto* call = static_cast<LaterCall*>(p);
        call->callback(call->stream, G_ASYNC_RESULT(call->read), call->data);
        g_object_unref(call->read);
        g_object_unref(call->stream);
        delete call;
        return G_SOURCE_REMOVE;
      },
      later, nullptr);
}

gssize reply_stream_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  auto* read = reinterpret_cast<ReplyRead*>(result);
  if (read->error) {
    // A copy goes out because the result object still owns its error and frees it in finalize.
    g_propagate_error(error, g_error_copy(read->error));
    return -1;
  }
  return read->count;
}

void reply_stream_class_init(ReplyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = reply_stream_finalize;
  auto* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = reply_stream_read;
  input->read_async = reply_stream_read_async;
  input->read_finish = reply_stream_read_finish;
}

}  // namespace

GInputStream* new_reply_stream(std::vector<GBytes*> pieces) {
  // The stream takes over the caller's reference to each block and drops it in finalize.
  auto* stream = static_cast<ReplyStream*>(g_object_new(reply_stream_get_type(), nullptr));
  *stream->pieces = std::move(pieces);
  return G_INPUT_STREAM(stream);
}

}  // namespace orvale::shell::gtk
