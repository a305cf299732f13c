/*
 * Hands an existing path to GIO as a file URI and returns errno or GIO's own failure text as the
 * error.
 */
#include "shell/gtk/opener.hpp"

#include <cerrno>

#include <gio/gio.h>
#include <sys/stat.h>

#include "core/os_error.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace orvale::shell::gtk {

result<void> desktop_opener::open(const std::filesystem::path& target) {
  struct stat info {};
  // GIO is asked only once the path is known to exist; a missing one is answered from errno.
  if (::stat(target.c_str(), &info) != 0) return os_error(errno);
  auto file = g_object_ptr<GFile>::adopt(g_file_new_for_path(target.c_str()));
  g_char_ptr uri(g_file_get_uri(file.get()));
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw)) {
    g_error_ptr failure(raw);
    return make_error(error_text(failure.get()));
  }
  return {};
}

}  // namespace orvale::shell::gtk
