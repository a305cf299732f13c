// The page's secrets in the Windows credential store: one generic credential of the signed-in
// user per key, kept on this computer (never roamed), with the value's UTF-8 bytes as its blob.
// The credentials' target names start with the application's identifier, so another program's
// credentials under the same key are never touched. A refusal of the store is an error text;
// nothing is ever kept in plain text instead, and neither a value nor a key appears in an error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "shell/services.hpp"

namespace orvale::shell {

class credential_store final : public secret_store {
 public:
  // Every target name of ours starts with this: the application's identifier and a slash.
  static constexpr const char* target_prefix = "com.corbinet.musicplayer/";
  // The store's limits: bytes of a credential's blob, UTF-16 units of a generic target name.
  static constexpr std::size_t max_value_bytes = 5 * 512;
  static constexpr std::size_t max_target_length = 32767;

  // The target name of `key`. The store compares target names without regard to case ("Key"
  // and "key" would name one credential), so only lower-case ASCII letters, digits and ".-_~"
  // stand for themselves; every other byte of the key's UTF-8 is written "%XX" (upper-case
  // hexadecimal). Distinct keys get target names that differ in more than case.
  static std::string target_name(const std::string& key);

  result<void> store(const std::string& key, const std::string& value) override;
  result<std::optional<std::string>> read(const std::string& key) override;
  result<void> remove(const std::string& key) override;
};

}  // namespace orvale::shell
