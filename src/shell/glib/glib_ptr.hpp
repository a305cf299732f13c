// RAII for GLib resources (GObject references, GError, g_malloc texts, boxed values), and closures
// posted to the main loop. GLib only: shared by the GTK backend and the Secret Service store.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <glib-object.h>

namespace orvale::shell {

// Owns one reference to a GObject.
template <class T>
class g_object_ptr {
 public:
  g_object_ptr() = default;
  static g_object_ptr adopt(T* object) { return g_object_ptr(object); }
  static g_object_ptr ref(T* object) { return g_object_ptr(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }
  g_object_ptr(const g_object_ptr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  g_object_ptr(g_object_ptr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  g_object_ptr& operator=(g_object_ptr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~g_object_ptr() {
    if (object_) g_object_unref(object_);
  }
  T* get() const noexcept { return object_; }
  T* release() noexcept { return std::exchange(object_, nullptr); }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  explicit g_object_ptr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// A weak handle to a GObject that may go away (a web view whose window closed).
template <class T>
class g_weak_ptr {
 public:
  explicit g_weak_ptr(T* object) { g_weak_ref_init(&ref_, object); }
  g_weak_ptr(const g_weak_ptr&) = delete;
  g_weak_ptr& operator=(const g_weak_ptr&) = delete;
  ~g_weak_ptr() { g_weak_ref_clear(&ref_); }
  g_object_ptr<T> lock() { return g_object_ptr<T>::adopt(static_cast<T*>(g_weak_ref_get(&ref_))); }

 private:
  GWeakRef ref_;
};

// Owns a value that `release` frees (g_bytes_unref, webkit_user_script_unref, ...).
template <auto release>
struct freed_by {
  template <class T>
  void operator()(T* value) const {
    if (value) release(value);
  }
};
template <class T, auto release>
using g_unique_ptr = std::unique_ptr<T, freed_by<release>>;

using g_error_ptr = g_unique_ptr<GError, g_error_free>;
using g_char_ptr = g_unique_ptr<char, g_free>;
using g_bytes_ptr = g_unique_ptr<GBytes, g_bytes_unref>;

inline std::string error_text(const GError* e) { return e && e->message ? e->message : "unknown error"; }

// Runs `task` on the main loop (at once when called there). The closure is freed even if it never runs.
inline void post_to_main(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace orvale::shell
