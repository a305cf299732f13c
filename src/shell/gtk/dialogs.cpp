/*
 * Shows native file choosers for callers on worker threads and blocks each caller until the user
 * answers. The four public methods each describe their dialog in a request; the worker posts it to
 * the main loop, where the chooser is built and shown, and waits on a future. The response handler
 * fulfils the matching promise with the chosen paths, or with nothing on a cancel. The main loop
 * must keep turning while a worker waits.
 */
#include "shell/gtk/dialogs.hpp"

#include <future>
#include <memory>

#include <gtk/gtk.h>

#include "shell/glib/glib_ptr.hpp"

namespace orvale::shell::gtk {

namespace {

using paths = std::optional<std::vector<std::filesystem::path>>;

struct request {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  bool multiple = false;
  std::optional<file_filter> filter;
  std::string suggested_name;
};

// "*.mp3" matching any letter case: GTK 3 patterns are case-sensitive.
std::string any_case_pattern(const std::string& extension) {
  // "mp3" becomes "*.[mM][pP]3". Only ASCII letters get both cases; the bytes of other UTF-8
  // characters pass through unchanged.
  std::string pattern = "*.";
  for (unsigned char c : extension) {
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(g_ascii_tolower(c));
      pattern += static_cast<char>(g_ascii_toupper(c));
      pattern += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      // Brackets make a wildcard character stand for itself: "a*" gives "*.[aA][*]", which matches
      // a literal star.
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

// Shared between the waiting worker and the dialog on the main loop.
struct exchange {
  std::promise<paths> answer;
  // Guards the promise, which throws when it is set a second time; the first answer wins.
  bool answered = false;
  void give(paths value) {
    if (answered) return;
    answered = true;
    answer.set_value(std::move(value));
  }
  ~exchange() { give(std::nullopt); }  // a dialog that never ran counts as cancelled
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* shared = static_cast<std::shared_ptr<exchange>*>(data);
  // Stays empty unless the user accepts and at least one choice has a local path, so callers never
  // get an empty list from here.
  paths result;
  if (response == GTK_RESPONSE_ACCEPT) {
    std::vector<std::filesystem::path> chosen;
    GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) {
      // Null for a file without a local path, such as some remote locations; that entry is
      // skipped.
      g_char_ptr path(g_file_get_path(G_FILE(f->data)));
      if (path) chosen.emplace_back(path.get());
    }
    // The chooser hands over both the list and a reference to each file, so both are released.
    g_slist_free_full(files, g_object_unref);
    if (!chosen.empty()) result = std::move(chosen);
  }
  (*shared)->give(std::move(result));
  // Drops the reference taken when it was shown.
  auto shown = g_object_ptr<GtkNativeDialog>::adopt(dialog);
  // `shown` is released only at the end of the scope, after this call, so the dialog stays valid
  // throughout it. The answer has been given by then, as destroying the dialog may also free
  // `data`.
  gtk_native_dialog_destroy(dialog);
}

paths run_dialog(request r) {
  if (g_main_context_is_owner(g_main_context_default())) return std::nullopt;  // would deadlock the loop
  auto shared = std::make_shared<exchange>();
  auto waiting = shared->answer.get_future();
  // GTK may be used only from the main loop's thread, so the whole dialog is built there. The
  // request moves into the closure because this returns before the dialog exists.
  post_to_main([shared, r = std::move(r)]() mutable {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, nullptr, r.action, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, r.multiple);
    if (r.filter) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, r.filter->name.c_str());
      for (const auto& extension : r.filter->extensions)
        gtk_file_filter_add_pattern(filter, any_case_pattern(extension).c_str());
      gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
    if (r.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (!r.suggested_name.empty()) gtk_file_chooser_set_current_name(chooser, r.suggested_name.c_str());
    }
    // The handler owns its own heap-allocated `shared_ptr`, deleted with the signal connection.
    // That keeps the exchange alive after this closure has returned and while the dialog is still
    // open.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(on_response), new std::shared_ptr<exchange>(shared),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<exchange>*>(data); }, GConnectFlags(0));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), FALSE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  // Blocks this worker for as long as the dialog stays open.
  return waiting.get();
}

// Turns the list of a single-choice dialog into one path; a cancel stays empty.
std::optional<std::filesystem::path> first(paths chosen) {
  if (!chosen || chosen->empty()) return std::nullopt;
  return chosen->front();
}

}  // namespace

std::optional<std::filesystem::path> native_dialogs::pick_file(const std::optional<file_filter>& filter) {
  return first(run_dialog({GTK_FILE_CHOOSER_ACTION_OPEN, false, filter, {}}));
}

std::optional<std::vector<std::filesystem::path>> native_dialogs::pick_files(const std::optional<file_filter>& filter) {
  return run_dialog({GTK_FILE_CHOOSER_ACTION_OPEN, true, filter, {}});
}

std::optional<std::filesystem::path> native_dialogs::pick_folder() {
  return first(run_dialog({GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false, std::nullopt, {}}));
}

std::optional<std::filesystem::path> native_dialogs::save_file(const std::string& suggested_name) {
  return first(run_dialog({GTK_FILE_CHOOSER_ACTION_SAVE, false, std::nullopt, suggested_name}));
}

}  // namespace orvale::shell::gtk
