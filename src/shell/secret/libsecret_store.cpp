#include "shell/secret/libsecret_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <optional>

#include "shell/glib/glib_ptr.hpp"
#include "shell/secret/platform_store.hpp"

namespace orvale::shell {

namespace {

const SecretSchema* schema() {
  static const SecretSchema value = {libsecret_store::schema_name,
                                     SECRET_SCHEMA_NONE,
                                     {
                                         {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     },
                                     0,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};
  return &value;
}

using value_ptr = g_unique_ptr<SecretValue, secret_value_unref>;
using attributes_ptr = g_unique_ptr<GHashTable, g_hash_table_unref>;

struct item_list_free {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using item_list_ptr = std::unique_ptr<GList, item_list_free>;

error failure(GError* raw, const char* what) {
  g_error_ptr e(raw);
  if (e && g_error_matches(e.get(), SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
    return error{libsecret_store::locked_text};
  }
  std::string text = "secret store: ";
  text += what;
  if (e && e->message && *e->message) {
    text += ": ";
    text += e->message;
  }
  return error{std::move(text)};
}

error still_locked() { return error{libsecret_store::locked_text}; }

// Attributes are C texts: a key with a NUL would be cut there and name another key's item.
std::optional<error> refuse_key(const std::string& key) {
  if (key.find('\0') == std::string::npos) return std::nullopt;
  return error{"secret store: a key cannot contain a NUL character"};
}

attributes_ptr attributes_of(const std::string& key) {
  return attributes_ptr(secret_attributes_build(schema(), "key", key.c_str(), nullptr));
}

// The shared connection to the Secret Service, with a session for carrying secrets.
result<g_object_ptr<SecretService>> service(const char* what) {
  GError* e = nullptr;
  SecretService* raw = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &e);
  if (!raw) return failure(e, what);
  g_clear_error(&e);
  return g_object_ptr<SecretService>::adopt(raw);
}

// This application's items under `key`. The service is asked to unlock the locked ones first, as
// any desktop program does (the keyring may show the user a prompt for its password); what it
// leaves locked stays in the list, locked.
result<item_list_ptr> find_items(SecretService* service, const std::string& key, bool all, const char* what) {
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | (all ? SECRET_SEARCH_ALL : SECRET_SEARCH_NONE));
  GError* e = nullptr;
  GList* items = secret_service_search_sync(service, schema(), attributes_of(key).get(), flags, nullptr, &e);
  item_list_ptr owned(items);
  if (e) return failure(e, what);
  return owned;
}

}  // namespace

result<void> libsecret_store::store(const std::string& key, const std::string& value) {
  if (auto refused = refuse_key(key)) return std::move(*refused);
  static constexpr const char* what = "could not store the secret";
  auto connected = service(what);
  if (!connected) return std::move(connected).take_error();
  SecretService* svc = connected.value().get();
  // New secrets go to the default collection: unlock it first, or fail as locked.
  GError* e = nullptr;
  g_object_ptr<SecretCollection> collection = g_object_ptr<SecretCollection>::adopt(
      secret_collection_for_alias_sync(svc, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &e));
  if (e) return failure(e, what);
  if (collection && secret_collection_get_locked(collection.get())) {
    GList* asked = g_list_append(nullptr, collection.get());
    GList* unlocked = nullptr;
    secret_service_unlock_sync(svc, asked, nullptr, &unlocked, &e);
    g_list_free(asked);
    item_list_ptr owned(unlocked);
    if (e) return failure(e, what);
    if (!unlocked) return still_locked();
  }
  // Stored as raw bytes with an explicit length: an empty text stays an empty text.
  value_ptr secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
  std::string label = std::string(schema_name) + " " + key;
  gboolean ok = secret_service_store_sync(svc, schema(), attributes_of(key).get(), SECRET_COLLECTION_DEFAULT,
                                          label.c_str(), secret.get(), nullptr, &e);
  if (!ok || e) return failure(e, what);
  return {};
}

result<std::optional<std::string>> libsecret_store::read(const std::string& key) {
  if (auto refused = refuse_key(key)) return std::move(*refused);
  static constexpr const char* what = "could not read the secret";
  auto connected = service(what);
  if (!connected) return std::move(connected).take_error();
  auto found = find_items(connected.value().get(), key, false, what);
  if (!found) return std::move(found).take_error();
  GList* items = found.value().get();
  if (!items) return std::optional<std::string>();
  auto* item = static_cast<SecretItem*>(items->data);
  // A locked item is there, but its value cannot be had: that is no "none stored".
  if (secret_item_get_locked(item)) return still_locked();
  GError* e = nullptr;
  if (!secret_item_load_secret_sync(item, nullptr, &e)) return failure(e, what);
  value_ptr secret(secret_item_get_secret(item));
  if (!secret) return error{std::string("secret store: ") + what};
  gsize length = 0;
  const gchar* bytes = secret_value_get(secret.get(), &length);
  return std::optional<std::string>(std::string(bytes ? bytes : "", bytes ? length : 0));
}

result<void> libsecret_store::remove(const std::string& key) {
  if (auto refused = refuse_key(key)) return std::move(*refused);
  static constexpr const char* what = "could not delete the secret";
  auto connected = service(what);
  if (!connected) return std::move(connected).take_error();
  auto found = find_items(connected.value().get(), key, true, what);
  if (!found) return std::move(found).take_error();
  // Every item must go, or the key still holds a value: refuse before deleting any.
  for (GList* l = found.value().get(); l; l = l->next) {
    if (secret_item_get_locked(static_cast<SecretItem*>(l->data))) return still_locked();
  }
  for (GList* l = found.value().get(); l; l = l->next) {
    GError* e = nullptr;
    if (!secret_item_delete_sync(static_cast<SecretItem*>(l->data), nullptr, &e)) return failure(e, what);
  }
  return {};
}

std::unique_ptr<secret_store> make_platform_secret_store() { return std::make_unique<libsecret_store>(); }

}  // namespace orvale::shell
