/*
 * Gathers the start options, services, command handler and exit hook in one private record, then
 * hands them to a new GTK application. The add and set calls may come in any order, but the dialog
 * service, the opener service and a command handler must all be there before `build`. A successful
 * `build` moves the services out of the record, so a builder yields one application.
 */
#include "shell/application.hpp"

#include <gtk/gtk.h>

#include "shell/gtk/app.hpp"
#include "shell/gtk/dialogs.hpp"
#include "shell/gtk/opener.hpp"

#if ORVALE_HAVE_SCRIPTED
#include "shell/scripted/logging_opener.hpp"
#include "shell/scripted/scripted_dialogs.hpp"
#endif
#if ORVALE_HAVE_SECRET_STORE
#include "shell/secret/libsecret_store.hpp"
#endif

namespace orvale::shell {

using gtk::gtk_application;
using gtk::native_dialogs;
using gtk::desktop_opener;

namespace {

#if !ORVALE_HAVE_SECRET_STORE
// Only while the keyring store is not part of the build: refuses, never keeps a secret in the clear.
class no_secret_store final : public secret_store {
 public:
  result<void> store(const std::string&, const std::string&) override { return make_error("secret store unavailable"); }
  // An error, not an empty optional: the caller can tell a store that is unavailable from a secret
  // that was never stored.
  result<std::optional<std::string>> read(const std::string&) override {
    return make_error("secret store unavailable");
  }
  result<void> remove(const std::string&) override { return make_error("secret store unavailable"); }
};
#endif

// The file-system service: the page is granted none of its commands.
struct file_system_service {};

}  // namespace

struct app_builder::parts {
  start_options options;
  std::unique_ptr<file_dialogs> dialogs;
  std::optional<file_system_service> file_system;
  std::unique_ptr<opener> open;
  command_handler handler = nullptr;
  void (*exit_hook)() = nullptr;
};

app_builder::app_builder(start_options options) : parts_(std::make_unique<parts>()) {
  parts_->options = std::move(options);
}

// Defined here because destroying the `unique_ptr` needs `parts` as a complete type.
app_builder::~app_builder() = default;

result<void> app_builder::add_dialog_service() {
#if ORVALE_HAVE_SCRIPTED
  // Both are needed: a script without automation still gets the native dialogs. A script that
  // fails to load leaves the service unset, so `build` would refuse too.
  if (parts_->options.automation && parts_->options.dialog_script) {
    auto script = scripted_dialogs::load(*parts_->options.dialog_script);
    if (!script) return make_error("the dialog script cannot be used: " + script.error_text());
    parts_->dialogs = std::make_unique<scripted_dialogs>(std::move(script.value()));
    return {};
  }
#endif
  parts_->dialogs = std::make_unique<native_dialogs>();
  return {};
}

void app_builder::add_file_system_service() { parts_->file_system.emplace(); }

void app_builder::add_opener_service() {
#if ORVALE_HAVE_SCRIPTED
  if (parts_->options.automation && parts_->options.opener_log) {
    parts_->open = std::make_unique<logging_opener>(*parts_->options.opener_log);
    return;
  }
#endif
  parts_->open = std::make_unique<desktop_opener>();
}

void app_builder::set_command_handler(command_handler handler) { parts_->handler = handler; }

void app_builder::set_exit_hook(void (*hook)()) { parts_->exit_hook = hook; }

result<std::unique_ptr<application>> app_builder::build(app_context context) {
  if (!parts_->dialogs || !parts_->open || !parts_->handler)
    return make_error("the application needs its dialog and opener services and a command handler");
  // Must precede the application's constructor, which already uses GTK and WebKit. Unlike
  // `gtk_init`, this reports a missing display instead of ending the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    // With DISPLAY=":7" the error ends in "display :7"; an unset or empty variable gives "(DISPLAY
    // is not set)".
    const char* display = g_getenv("DISPLAY");
    return make_error(std::string("cannot open the display") +
                      (display && *display ? std::string(" ") + display : std::string(" (DISPLAY is not set)")));
  }
#if ORVALE_HAVE_SECRET_STORE
  std::unique_ptr<secret_store> secrets = std::make_unique<libsecret_store>();
#else
  std::unique_ptr<secret_store> secrets = std::make_unique<no_secret_store>();
#endif
  // Options are copied while the services move, which leaves `dialogs` and `open` null: another
  // `build` then stops at the first check.
  auto app = std::make_unique<gtk_application>(std::move(context), parts_->options, parts_->handler,
                                               std::move(parts_->dialogs), std::move(parts_->open), std::move(secrets));
  // May be null; the application tests the hook before running it at exit.
  app->set_exit_hook(parts_->exit_hook);
  return std::unique_ptr<application>(std::move(app));
}

}  // namespace orvale::shell
