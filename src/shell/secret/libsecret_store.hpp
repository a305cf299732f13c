// The page's secrets in the user's Secret Service keyring (libsecret). Items carry this
// application's own schema, so other programs' items under the same key are never touched, and
// the keyring belongs to the logged-in user. A locked keyring is asked to unlock, as for any
// desktop program; a refusal of the service is an error text, never a value that is not there or a
// delete that did not happen, and nothing is ever kept in plain text instead.
#pragma once

#include <optional>
#include <string>

#include "shell/services.hpp"

namespace orvale::shell {

class libsecret_store final : public secret_store {
 public:
  // The schema name, after the application's identifier.
  static constexpr const char* schema_name = "com.corbinet.musicplayer";
  // What every operation answers when the keyring holding the item (or, for a new item, the default
  // collection) is locked and the service did not unlock it: the user dismissed the prompt, or no
  // prompt could be shown.
  static constexpr const char* locked_text = "secret store: the keyring is locked and was not unlocked";

  result<void> store(const std::string& key, const std::string& value) override;
  result<std::optional<std::string>> read(const std::string& key) override;
  result<void> remove(const std::string& key) override;
};

}  // namespace orvale::shell
