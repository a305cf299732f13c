// The page's secrets in the real credential store of the signed-in user.
#include "shell/secret/windows/credential_store.hpp"

#include <windows.h>
#include <wincred.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/os_error.hpp"
#include "core/windows/wide.hpp"
#include "shell/secret/platform_store.hpp"

namespace orvale::shell {
namespace {

std::string unique_suffix() {
  std::mt19937_64 random(std::random_device{}() ^
                         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return std::to_string(random());
}

// A generic credential written straight to the store, as another program would.
bool write_raw(const std::wstring& target, const std::string& blob) {
  CREDENTIALW c{};
  c.Type = CRED_TYPE_GENERIC;
  c.TargetName = const_cast<wchar_t*>(target.c_str());
  c.Persist = CRED_PERSIST_LOCAL_MACHINE;
  c.CredentialBlobSize = static_cast<DWORD>(blob.size());
  c.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(blob.data()));
  return ::CredWriteW(&c, 0);
}

struct raw_credential {
  bool found = false;
  DWORD type = 0, persist = 0;
  std::string blob;
};

raw_credential read_raw(const std::wstring& target) {
  CREDENTIALW* c = nullptr;
  raw_credential r;
  if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &c)) return r;
  r.found = true;
  r.type = c->Type;
  r.persist = c->Persist;
  r.blob.assign(reinterpret_cast<const char*>(c->CredentialBlob), c->CredentialBlobSize);
  ::CredFree(c);
  return r;
}

class CredentialStore : public ::testing::Test {
 protected:
  // A key of this run; every key made here is deleted afterwards.
  std::string key(const std::string& name) {
    keys_.push_back("music.test." + name + "." + suffix_);
    return keys_.back();
  }
  void TearDown() override {
    for (const auto& k : keys_) (void)store_.remove(k);
  }
  std::optional<std::string> read_ok(const std::string& k) {
    auto r = store_.read(k);
    EXPECT_TRUE(r.ok()) << r.error_text();
    return r ? r.value() : std::nullopt;
  }

  credential_store store_;
  std::string suffix_ = unique_suffix();
  std::vector<std::string> keys_;
};

std::string repeated(const std::string& piece, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

TEST_F(CredentialStore, ValuesAreReadBackExactlyAsStored) {
  struct row {
    const char* name;
    std::string key_name, value;
  };
  const std::vector<row> rows = {
      {"an ASCII token", "accessToken", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl"},
      {"Chinese key and value", "login.password.张三", "密码：春眠不觉晓 ✓"},
      {"the empty text", "empty", ""},
      {"quotes, backslashes, line breaks, NUL", "odd", std::string("\"a\" \\b\r\n\tc\0d", 14)},
      {"a key of upper case and punctuation", "Key With Spaces/And\\Slashes%41", "v"},
      {"exactly the store's limit in ASCII", "limit.ascii", std::string(credential_store::max_value_bytes, 'x')},
      // 853 three-byte characters and one byte: 2560 bytes.
      {"exactly the store's limit in Chinese", "limit.chinese", repeated("中", 853) + "!"},
  };
  for (const auto& r : rows) {
    const std::string k = key(r.key_name);
    auto stored = store_.store(k, r.value);
    ASSERT_TRUE(stored.ok()) << r.name << ": " << stored.error_text();
    EXPECT_EQ(read_ok(k), std::optional<std::string>(r.value)) << r.name;
  }
}

TEST_F(CredentialStore, StoringAgainKeepsOnlyTheSecondValue) {
  const std::string k = key("refreshToken");
  ASSERT_TRUE(store_.store(k, "first value, longer than the second").ok());
  ASSERT_TRUE(store_.store(k, "second").ok());
  EXPECT_EQ(read_ok(k), std::optional<std::string>("second"));
}

TEST_F(CredentialStore, MissingAndDeletedKeysReadNullAndDeletingTwiceIsNoFailure) {
  const std::string k = key("password.李四");
  EXPECT_EQ(read_ok(k), std::nullopt);
  EXPECT_TRUE(store_.remove(k).ok()) << "never stored";
  ASSERT_TRUE(store_.store(k, "secret").ok());
  for (int time = 1; time <= 2; ++time) {
    auto removed = store_.remove(k);
    EXPECT_TRUE(removed.ok()) << "delete " << time << ": " << removed.error_text();
  }
  EXPECT_EQ(read_ok(k), std::nullopt);
}

TEST_F(CredentialStore, KeysThatDifferOnlyInCaseOrEscapesAreKeptApart) {
  // The store's own comparison ignores case; each pair must still name two secrets.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Key", "key"}, {"Ä", "ä"}, {"Σ", "σ"}, {"%41", "A"}, {"%4a", "%4A"}, {"a/b", "a\\b"}, {"ǅ", "ǆ"},
  };
  for (const auto& [a, b] : pairs) {
    const std::string ka = key(a), kb = key(b);
    ASSERT_TRUE(store_.store(ka, "value of " + a).ok()) << a;
    ASSERT_TRUE(store_.store(kb, "value of " + b).ok()) << b;
    EXPECT_EQ(read_ok(ka), std::optional<std::string>("value of " + a)) << a << " / " << b;
    EXPECT_EQ(read_ok(kb), std::optional<std::string>("value of " + b)) << a << " / " << b;
    ASSERT_TRUE(store_.remove(kb).ok());
    EXPECT_EQ(read_ok(ka), std::optional<std::string>("value of " + a)) << "deleting " << b << " kept " << a;
  }
}

TEST_F(CredentialStore, ValuesOverTheLimitAreRefusedAndTheEarlierValueStays) {
  const std::string k = key("large");
  ASSERT_TRUE(store_.store(k, "earlier").ok());
  struct row {
    const char* name;
    std::string value;
  };
  const std::vector<row> rows = {
      {"one byte over", std::string(credential_store::max_value_bytes + 1, 'y')},
      {"a character across the limit", std::string(credential_store::max_value_bytes - 1, 'y') + "中"},
      {"a mebibyte", std::string(1 << 20, 'z')},
  };
  for (const auto& r : rows) {
    auto refused = store_.store(k, r.value);
    ASSERT_FALSE(refused.ok()) << r.name;
    EXPECT_EQ(refused.error_text(), "secret store: could not store the secret: the value takes " +
                                        std::to_string(r.value.size()) +
                                        " bytes, more than the credential store's limit of 2560")
        << r.name;
    EXPECT_EQ(read_ok(k), std::optional<std::string>("earlier")) << r.name;
  }
}

TEST_F(CredentialStore, KeysTheStoreCannotNameAreRefusedWithoutTouchingOthers) {
  const std::string k = key("nul");
  ASSERT_TRUE(store_.store(k, "kept").ok());
  const std::string cut = k + std::string(1, '\0') + "other";
  // Escaped, a Chinese character takes nine characters of the target name.
  const std::string too_long = repeated("长", 32767 / 9 + 1);
  struct row {
    const char* name;
    std::string key;
    std::string text;
  };
  const std::vector<row> rows = {
      {"a NUL character", cut, "secret store: a key cannot contain a NUL character"},
      {"a name over the store's limit", too_long,
       "secret store: the key is too long for the credential store (" +
           std::to_string(credential_store::target_name(too_long).size()) + " characters in its name, at most 32767)"},
  };
  for (const auto& r : rows) {
    auto stored = store_.store(r.key, "replaced");
    auto read = store_.read(r.key);
    auto removed = store_.remove(r.key);
    EXPECT_EQ(stored.ok() ? "stored" : stored.error_text(), r.text) << r.name;
    EXPECT_EQ(read.ok() ? "read" : read.error_text(), r.text) << r.name;
    EXPECT_EQ(removed.ok() ? "deleted" : removed.error_text(), r.text) << r.name;
  }
  EXPECT_EQ(read_ok(k), std::optional<std::string>("kept"));
}

TEST_F(CredentialStore, ARefusalOfTheStoreIsTheSystemsTextAndLeavesNothingBehind) {
  // Some stores take target names shorter than the documented limit (wine's: 247 characters). A
  // key past such a store's own limit is refused with the system's message and code, and nothing
  // is stored; a store that takes it keeps it like any other.
  const std::string k = key(std::string(400, 'n'));
  auto stored = store_.store(k, "long-key value");
  if (stored.ok()) {
    EXPECT_EQ(read_ok(k), std::optional<std::string>("long-key value"));
    return;
  }
  const std::string prefix = "secret store: could not store the secret: ";
  const std::string& text = stored.error_text();
  ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
  const std::size_t code_at = text.rfind(" (os error ");
  ASSERT_NE(code_at, std::string::npos) << text;
  const int code = std::stoi(text.substr(code_at + 11));
  EXPECT_EQ(text.substr(prefix.size()), os_error_text(code));
  EXPECT_EQ(read_ok(k), std::nullopt);
  EXPECT_TRUE(store_.remove(k).ok());
}

TEST_F(CredentialStore, SecretsAreGenericCredentialsOfThisUserUnderTheApplicationsNames) {
  const std::string k = key("layout.Token");
  ASSERT_TRUE(store_.store(k, "值 value").ok());
  const auto raw = read_raw(windows::widen(credential_store::target_name(k)));
  ASSERT_TRUE(raw.found);
  EXPECT_EQ(raw.type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(raw.persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
  EXPECT_EQ(raw.blob, "值 value");  // the UTF-8 bytes
  // Stored names: changing them would lose every secret users have kept.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"music.accessToken", "com.corbinet.musicplayer/music.access%54oken"},
      {"music.login.password", "com.corbinet.musicplayer/music.login.password"},
      {"张 A%", "com.corbinet.musicplayer/%E5%BC%A0%20%41%25"},
      {"", "com.corbinet.musicplayer/"},
  };
  for (const auto& [key_text, target] : names) EXPECT_EQ(credential_store::target_name(key_text), target) << key_text;
}

TEST_F(CredentialStore, AnotherProgramsCredentialsUnderTheSameKeyAreNotTouched) {
  const std::string k = key("accessToken");
  const std::vector<std::wstring> theirs = {windows::widen(k), windows::widen("other.program/" + k)};
  for (const auto& target : theirs) ASSERT_TRUE(write_raw(target, "theirs"));
  EXPECT_EQ(read_ok(k), std::nullopt);
  ASSERT_TRUE(store_.store(k, "ours").ok());
  EXPECT_EQ(read_ok(k), std::optional<std::string>("ours"));
  ASSERT_TRUE(store_.remove(k).ok());
  for (const auto& target : theirs) {
    EXPECT_EQ(read_raw(target).blob, "theirs") << windows::narrow(target).value_or("?");
    ::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0);
  }
}

TEST(PlatformSecretStore, IsTheCredentialStore) {
  auto store = make_platform_secret_store();
  EXPECT_NE(dynamic_cast<credential_store*>(store.get()), nullptr);
}

}  // namespace
}  // namespace orvale::shell
