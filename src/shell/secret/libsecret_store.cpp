#include "shell/secret/libsecret_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <optional>

#include "shell/glib/glib_ptr.hpp"
#include "shell/secret/platform_store.hpp"

namespace orvale::shell {

namespace {

const SecretSchema* schema() {
  static const SecretSchema value = {
      libsecret_store::schema_name,
      SECRET_SCHEMA_NONE,
      {
          {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &value;
}

using value_ptr = g_unique_ptr<SecretValue, secret_value_unref>;

error failure(GError* raw, const char* what) {
  g_error_ptr e(raw);
  std::string text = "secret store: ";
  text += what;
  if (e && e->message && *e->message) {
    text += ": ";
    text += e->message;
  }
  return error{std::move(text)};
}

// Attributes are C texts: a key with a NUL would be cut there and name another key's item.
std::optional<error> refuse_key(const std::string& key) {
  if (key.find('\0') == std::string::npos) return std::nullopt;
  return error{"secret store: a key cannot contain a NUL character"};
}

}  // namespace

result<void> libsecret_store::store(const std::string& key, const std::string& value) {
  if (auto refused = refuse_key(key)) return std::move(*refused);
  // Stored as raw bytes with an explicit length: an empty text stays an empty text.
  value_ptr secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
  std::string label = std::string(schema_name) + " " + key;
  GError* e = nullptr;
  gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                                  label.c_str(), secret.get(), nullptr, &e,
                                                  "key", key.c_str(), nullptr);
  if (!ok || e) return failure(e, "could not store the secret");
  return {};
}

result<std::optional<std::string>> libsecret_store::read(const std::string& key) {
  if (auto refused = refuse_key(key)) return std::move(*refused);
  GError* e = nullptr;
  value_ptr secret(secret_password_lookup_binary_sync(schema(), nullptr, &e, "key", key.c_str(),
                                                      nullptr));
  if (e) return failure(e, "could not read the secret");
  if (!secret) return std::optional<std::string>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(secret.get(), &length);
  return std::optional<std::string>(std::string(bytes ? bytes : "", bytes ? length : 0));
}

result<void> libsecret_store::remove(const std::string& key) {
  if (auto refused = refuse_key(key)) return std::move(*refused);
  GError* e = nullptr;
  // Returns false both for "nothing was there" (no error) and for a failure (error set).
  secret_password_clear_sync(schema(), nullptr, &e, "key", key.c_str(), nullptr);
  if (e) return failure(e, "could not delete the secret");
  return {};
}

std::unique_ptr<secret_store> make_platform_secret_store() { return std::make_unique<libsecret_store>(); }

}  // namespace orvale::shell
