#include "shell/secret/windows/credential_store.hpp"

#include <windows.h>
#include <wincred.h>

#include <memory>

#include "core/os_error.hpp"
#include "core/windows/wide.hpp"
#include "shell/secret/platform_store.hpp"

namespace orvale::shell {

// CRED_MAX_CREDENTIAL_BLOB_SIZE is 5 * 512 since Windows 7; mingw-w64's header still has 512.
static_assert(credential_store::max_target_length == CRED_MAX_GENERIC_TARGET_NAME_LENGTH);

namespace {

bool stands_for_itself(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == '~';
}

error failure(const char* what, DWORD code) {
  return error{std::string("secret store: ") + what + ": " + os_error_text(static_cast<int>(code))};
}

// The wide target name of `key`, or the refusal of a key the store cannot name.
result<std::wstring> target_of(const std::string& key) {
  // Target names are C texts: a key with a NUL would be cut there and name another key's credential.
  if (key.find('\0') != std::string::npos) return error{"secret store: a key cannot contain a NUL character"};
  std::string name = credential_store::target_name(key);
  if (name.size() > credential_store::max_target_length) {
    return error{"secret store: the key is too long for the credential store (" + std::to_string(name.size()) +
                 " characters in its name, at most " + std::to_string(credential_store::max_target_length) + ")"};
  }
  return windows::widen(name);  // ASCII only: widened unchanged
}

struct credential_free {
  void operator()(CREDENTIALW* c) const { ::CredFree(c); }
};

}  // namespace

std::string credential_store::target_name(const std::string& key) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string name = target_prefix;
  name.reserve(name.size() + key.size() * 3);
  for (unsigned char c : key) {
    if (stands_for_itself(c)) {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += hex[c >> 4];
      name += hex[c & 0xF];
    }
  }
  return name;
}

result<void> credential_store::store(const std::string& key, const std::string& value) {
  auto target = target_of(key);
  if (!target) return std::move(target).take_error();
  // Checked here: not every implementation of the store refuses a longer blob itself.
  if (value.size() > max_value_bytes) {
    return error{"secret store: could not store the secret: the value takes " + std::to_string(value.size()) +
                 " bytes, more than the credential store's limit of " + std::to_string(max_value_bytes)};
  }
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.value().data();
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  credential.CredentialBlobSize = static_cast<DWORD>(value.size());
  // The store copies the blob and never writes through this pointer.
  credential.CredentialBlob = value.empty() ? nullptr : reinterpret_cast<LPBYTE>(const_cast<char*>(value.data()));
  if (!::CredWriteW(&credential, 0)) return failure("could not store the secret", ::GetLastError());
  return {};
}

result<std::optional<std::string>> credential_store::read(const std::string& key) {
  auto target = target_of(key);
  if (!target) return std::move(target).take_error();
  CREDENTIALW* raw = nullptr;
  if (!::CredReadW(target.value().c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_NOT_FOUND) return std::optional<std::string>();
    return failure("could not read the secret", code);
  }
  std::unique_ptr<CREDENTIALW, credential_free> credential(raw);
  std::optional<std::string> value(std::in_place);
  if (credential->CredentialBlobSize > 0 && credential->CredentialBlob) {
    value->assign(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    // The store's copy of the secret is wiped before it is given back.
    ::SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  }
  return value;
}

result<void> credential_store::remove(const std::string& key) {
  auto target = target_of(key);
  if (!target) return std::move(target).take_error();
  if (!::CredDeleteW(target.value().c_str(), CRED_TYPE_GENERIC, 0)) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_NOT_FOUND) return failure("could not delete the secret", code);
  }
  return {};
}

std::unique_ptr<secret_store> make_platform_secret_store() { return std::make_unique<credential_store>(); }

}  // namespace orvale::shell
