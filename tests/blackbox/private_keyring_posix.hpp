// A gnome-keyring of the test's own, on a session bus of its own, under a throwaway home: a test
// may lock it without taking the keyring away from the tests that run beside it in the keyring
// of scripts/with-keyring. The keyring starts unlocked with the password "orvale".
//
//   private_keyring keyring;
//   invoke_options options;
//   options.env = keyring.env();   // orvale-invoke then talks to this keyring only
//   keyring.lock();                // as the desktop locks it: org.freedesktop.Secret.Service.Lock
//   keyring.unlock();              // with the password, not through a prompt
//
// Neither the bus nor the keyring has a display: an unlock that the keyring would ask the user
// for (its prompter) cannot be shown, so a locked keyring stays locked until `unlock`.
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "invoke.hpp"

namespace orvale::blackbox {

class private_keyring {
 public:
  static constexpr const char* password = "orvale";

  private_keyring() {
    address_ = "unix:path=" + text_of(home_ / "bus");
    for (const char* folder : {"home", "data", "config", "runtime"}) std::filesystem::create_directory(home_ / folder);
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
    // The bus hands its own environment to the services it starts (the keyring's prompter).
    std::string pid_text = run_shell(
        environment() + " dbus-daemon --session --fork --nopidfile --print-pid=1 --address=" + quoted(address_) +
        " </dev/null");
    daemons_.bus = std::atoi(pid_text.c_str());
    if (daemons_.bus <= 0) throw std::runtime_error("dbus-daemon did not start: " + pid_text);
    connection_.reset(connect());
    // The launcher reads the password, starts the daemon (which makes the login keyring with that
    // password on first use) and returns.
    run_shell("printf %s " + quoted(password) + " | " + environment() + " DBUS_SESSION_BUS_ADDRESS=" +
              quoted(address_) + " gnome-keyring-daemon --unlock --components=secrets >/dev/null");
    wait_until_default_unlocked(true);
    daemons_.keyring = keyring_pid();
  }
  private_keyring(const private_keyring&) = delete;
  private_keyring& operator=(const private_keyring&) = delete;

  // What a child needs to use this keyring and no other.
  std::map<std::string, std::optional<std::string>> env() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", address_},
            {"HOME", text_of(home_ / "home")},
            {"XDG_DATA_HOME", text_of(home_ / "data")},
            {"XDG_CONFIG_HOME", text_of(home_ / "config")},
            {"XDG_RUNTIME_DIR", text_of(home_ / "runtime")},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt}};
  }

  bool default_locked() {
    GVariant* reply = call(default_collection(), "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), "(v)");
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    bool locked = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
  }

  void lock() {
    const std::string collection = default_collection();
    const gchar* paths[] = {collection.c_str(), nullptr};
    g_variant_unref(call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                         g_variant_new("(^ao)", paths), "(aoo)"));
    wait_until_default_unlocked(false);
  }

  // Through the keyring's own interface for unlocking with the password, which needs no prompt; the
  // password travels in a plain session of this connection.
  void unlock() {
    const std::string collection = default_collection();
    GVariant* opened = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                            g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
    GVariant* output = nullptr;
    gchar* session = nullptr;
    g_variant_get(opened, "(vo)", &output, &session);
    g_variant_unref(output);
    g_variant_unref(opened);
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password, std::char_traits<char>::length(password), 1),
        "text/plain");
    g_free(session);
    g_variant_unref(call("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                         "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", collection.c_str(), secret), "()"));
    wait_until_default_unlocked(true);
  }

 private:
  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  std::string environment() const {
    std::string text = "env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL";
    for (const auto& [name, value] : env())
      if (value && name != "DBUS_SESSION_BUS_ADDRESS") text += " " + name + "=" + quoted(*value);
    return text;
  }

  static std::string run_shell(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
  }

  // The bus may take a moment to listen after its launcher returned.
  GDBusConnection* connect() {
    const auto deadline = std::chrono::steady_clock::now() + start_limit;
    while (true) {
      GError* e = nullptr;
      GDBusConnection* c = g_dbus_connection_new_for_address_sync(
          address_.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &e);
      if (c) return c;
      std::string why = e ? e->message : "";
      g_clear_error(&e);
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("cannot reach the private bus: " + why);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // A method call on the Secret Service; throws on a D-Bus error.
  GVariant* call(const std::string& path, const char* interface, const char* method, GVariant* parameters,
                 const char* reply_type) {
    GError* e = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection_.get(), "org.freedesktop.secrets", path.c_str(), interface,
                                                  method, parameters, G_VARIANT_TYPE(reply_type),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 30'000, nullptr, &e);
    if (!reply) {
      std::string why = e ? e->message : "no reply";
      g_clear_error(&e);
      throw std::runtime_error(std::string(method) + ": " + why);
    }
    return reply;
  }

  bool service_running() {
    GError* e = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.secrets"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5'000, nullptr, &e);
    g_clear_error(&e);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
  }

  std::string default_collection() {
    GVariant* reply = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                           g_variant_new("(s)", "default"), "(o)");
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string text = path;
    g_variant_unref(reply);
    if (text == "/") throw std::runtime_error("the keyring has no default collection");
    return text;
  }

  // Only the bus is asked whether the service is there: a call to the service before then would
  // have the bus start a second daemon.
  void wait_until_default_unlocked(bool unlocked) {
    const auto deadline = std::chrono::steady_clock::now() + start_limit;
    std::string why;
    while (std::chrono::steady_clock::now() < deadline) {
      try {
        if (service_running() && default_locked() != unlocked) return;
      } catch (const std::exception& failure) {
        why = failure.what();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error(std::string("the private keyring's default collection did not become ") +
                             (unlocked ? "unlocked" : "locked") + (why.empty() ? "" : ": " + why));
  }

  // Generous: a daemon on a machine whose cores are all busy may take many seconds.
  static constexpr std::chrono::seconds start_limit{120};

  int keyring_pid() {
    GError* e = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                  g_variant_new("(s)", "org.freedesktop.secrets"),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5'000, nullptr, &e);
    g_clear_error(&e);
    if (!reply) return -1;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<int>(pid);
  }

  // Whether a process that is not our child has ended (or is only left for its parent to reap).
  static bool ended(int pid) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
  }

  // Ends the bus and the keyring daemon, also when the start failed half-way, and waits until they
  // are gone: a daemon still writing its files would leave them behind the removed home folder.
  struct daemon_processes {
    int bus = -1;
    int keyring = -1;
    ~daemon_processes() {
      for (int pid : {keyring, bus})
        if (pid > 0) ::kill(pid, SIGTERM);
      const auto deadline = std::chrono::steady_clock::now() + start_limit;
      for (int pid : {keyring, bus})
        while (pid > 0 && !ended(pid) && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  struct connection_unref {
    void operator()(GDBusConnection* c) const { g_object_unref(c); }
  };

  temp_folder home_;
  std::string address_;
  daemon_processes daemons_;
  std::unique_ptr<GDBusConnection, connection_unref> connection_;
};

}  // namespace orvale::blackbox
