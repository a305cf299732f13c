// The page's secrets in the system's real store, across separate runs of orvale-invoke: on Linux
// the Secret Service, which needs a session bus with an unlocked keyring (run them through
// scripts/with-keyring; without one they fail, they never skip); on Windows the user's credential
// store.
#ifdef _WIN32
#include <windows.h>
#include <wincred.h>
#else
#include <sys/stat.h>

#include "private_keyring_posix.hpp"
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "invoke.hpp"
#include "platform.hpp"

namespace orvale::blackbox {
namespace {

namespace fs = std::filesystem;
using orvale::testing::windows_build;

std::string unique_suffix() {
  std::random_device device;
  std::mt19937_64 random(device() ^
                         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
  return text;
}

class Secrets : public ::testing::Test {
 protected:
  std::string key(std::string_view name) { return "music.test." + std::string(name) + "." + suffix_; }
  invoke_result store(const std::string& k, const std::string& v) {
    return invoke("store_secret", args({{"key", k}, {"value", v}}));
  }
  invoke_result read(const std::string& k) { return invoke("read_secret", args({{"key", k}})); }
  invoke_result remove(const std::string& k) { return invoke("delete_secret", args({{"key", k}})); }

  std::string suffix_ = unique_suffix();
};

TEST_F(Secrets, AValueStoredByOneRunIsReadByTheNext) {
  const std::string k = key("accessToken");
  const std::string value = "令牌 ✓ tøken \"quoted\" \\ \n end";
  auto stored = store(k, value);
  ASSERT_EQ(stored.out, R"({"ok":null})") << "is a Secret Service running? " << stored.out;
  auto again = read(k);
  ASSERT_TRUE(again.ok()) << again.out;
  EXPECT_EQ(again.value(), value);
  EXPECT_EQ(remove(k).out, R"({"ok":null})");
}

TEST_F(Secrets, EmptyTextIsAValueLikeAnyOther) {
  const std::string k = key("empty");
  ASSERT_EQ(store(k, "").out, R"({"ok":null})");
  EXPECT_EQ(read(k).out, R"({"ok":""})");
  EXPECT_EQ(remove(k).out, R"({"ok":null})");
}

TEST_F(Secrets, UnknownAndDeletedKeysReadNullAndDeletingTwiceIsNoFailure) {
  const std::string k = key("password");
  EXPECT_EQ(read(k).out, R"({"ok":null})");
  EXPECT_EQ(remove(k).out, R"({"ok":null})");  // never stored
  ASSERT_EQ(store(k, "secret").out, R"({"ok":null})");
  EXPECT_EQ(remove(k).out, R"({"ok":null})");
  EXPECT_EQ(remove(k).out, R"({"ok":null})");
  EXPECT_EQ(read(k).out, R"({"ok":null})");
}

TEST_F(Secrets, StoringTwiceKeepsOnlyTheSecondValue) {
  const std::string k = key("refreshToken");
  ASSERT_EQ(store(k, "first").out, R"({"ok":null})");
  ASSERT_EQ(store(k, "second").out, R"({"ok":null})");
  EXPECT_EQ(read(k).out, R"({"ok":"second"})");
  remove(k);
  EXPECT_EQ(read(k).out, R"({"ok":null})");
}

TEST_F(Secrets, KeysAreKeptApart) {
  const std::string a = key("a"), b = key("b");
  ASSERT_EQ(store(a, "value-a").out, R"({"ok":null})");
  ASSERT_EQ(store(b, "value-b").out, R"({"ok":null})");
  EXPECT_EQ(read(a).out, R"({"ok":"value-a"})");
  remove(b);
  EXPECT_EQ(read(a).out, R"({"ok":"value-a"})");
  EXPECT_EQ(read(b).out, R"({"ok":null})");
  remove(a);
}

TEST_F(Secrets, AKeyWithANulCharacterIsRefusedNotCut) {
  // Cut at the NUL, "k\0x" would name the item of "k".
  const std::string k = key("nul");
  ASSERT_EQ(store(k, "kept").out, R"({"ok":null})");
  const std::string cut = k + std::string(1, '\0') + "other";
  const invoke_result refused[] = {store(cut, "replaced"), read(cut), remove(cut)};
  for (const auto& r : refused) {
    EXPECT_EQ(r.error(), "secret store: a key cannot contain a NUL character") << r.out;
  }
  EXPECT_EQ(read(k).out, R"({"ok":"kept"})");
  remove(k);
}

bool file_contains(const fs::path& file, const std::string& needle) {
  std::ifstream in(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return content.find(needle) != std::string::npos;
}

// Every regular file below `root` (or `root` itself, when it is one) whose bytes contain `needle`.
std::vector<std::string> files_containing(const fs::path& root, const std::string& needle) {
  std::vector<std::string> found;
  std::error_code ec;
  if (!fs::exists(root, ec)) return found;
  if (fs::is_regular_file(root, ec)) {
    if (file_contains(root, needle)) found.push_back(text_of(root));
    return found;
  }
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec)) continue;
    if (file_contains(it->path(), needle)) found.push_back(text_of(it->path()));
  }
  return found;
}

#ifndef _WIN32
fs::path keyring_folder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "keyrings";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / ".local/share/keyrings";
}

// Newest modification time of the files in `folder`.
std::int64_t newest_change(const fs::path& folder) {
  std::int64_t newest = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    struct stat info;
    if (::stat(entry.path().c_str(), &info) == 0)
      newest = std::max<std::int64_t>(newest, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec);
  }
  return newest;
}
#endif

TEST_F(Secrets, TheValueIsOnDiskOnlyEncrypted) {
  const std::string k = key("plain");
  const std::string value = "plain-text-canary-" + unique_suffix() + "-明文";
#ifdef _WIN32
  // The credential store keeps its files in the Credentials folders of the profile, encrypted;
  // neither they nor the build's own files hold the text in the clear. (Not the whole profile:
  // some of its folders may be links to a whole home folder, as in a wine prefix, where the store
  // keeps its items in the registry instead.)
  ASSERT_EQ(store(k, value).out, R"({"ok":null})");
  EXPECT_EQ(read(k).value(), value);
  for (const char* variable : {"APPDATA", "LOCALAPPDATA"}) {
    const char* folder = std::getenv(variable);
    ASSERT_NE(folder, nullptr) << variable;
    EXPECT_EQ(files_containing(fs_path(folder) / "Microsoft" / "Credentials", value), std::vector<std::string>{});
  }
  for (const auto& entry : fs::directory_iterator(build_dir())) {
    if (entry.is_regular_file()) EXPECT_EQ(files_containing(entry.path(), value), std::vector<std::string>{});
  }
#else
  const fs::path keyrings = keyring_folder();
  std::int64_t before = newest_change(keyrings);
  ASSERT_EQ(store(k, value).out, R"({"ok":null})");
  EXPECT_EQ(read(k).value(), value);
  // The store wrote its keyring file (the secret is kept on disk, not only in memory) ...
  EXPECT_GT(newest_change(keyrings), before) << keyrings;
  // ... and no file of the keyring, the home folder or the build holds the text in the clear.
  EXPECT_EQ(files_containing(keyrings, value), std::vector<std::string>{});
  EXPECT_EQ(files_containing(build_dir(), value), std::vector<std::string>{});
  // The throwaway home of scripts/with-keyring is small enough to search whole.
  const char* home = std::getenv("HOME");
  if (home && std::string(home).find("orvale-keyring") != std::string::npos) {
    EXPECT_EQ(files_containing(home, value), std::vector<std::string>{});
  }
#endif
  remove(k);
}

#ifdef _WIN32
// Another program's generic credential named by the bare key, as a program that does not encode
// its names would write it.
std::wstring wide(const std::string& text) {
  std::wstring out(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
  return out;
}
bool other_program_store(const std::string& k, const std::string& value) {
  std::wstring target = wide(k);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.CredentialBlobSize = static_cast<DWORD>(value.size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(value.data()));
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  return CredWriteW(&credential, 0);
}
std::string other_program_lookup(const std::string& k) {
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(wide(k).c_str(), CRED_TYPE_GENERIC, 0, &credential)) return "";
  std::string value(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
  CredFree(credential);
  return value;
}
void other_program_clear(const std::string& k) { CredDeleteW(wide(k).c_str(), CRED_TYPE_GENERIC, 0); }
#else
// Runs a shell command line and gives its standard output.
std::string run_shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// secret-tool stores under its own generic schema, as any other program would.
bool other_program_store(const std::string& k, const std::string& value) {
  return std::system(("printf " + value + " | secret-tool store --label=other key '" + k + "'").c_str()) == 0;
}
std::string other_program_lookup(const std::string& k) { return run_shell("secret-tool lookup key '" + k + "'"); }
void other_program_clear(const std::string& k) { (void)std::system(("secret-tool clear key '" + k + "'").c_str()); }
#endif

TEST_F(Secrets, AnotherProgramsItemUnderTheSameKeyIsNotTouched) {
  if (!windows_build) {
    ASSERT_EQ(std::system("command -v secret-tool >/dev/null"), 0) << "secret-tool (libsecret-tools) is missing";
  }
  const std::string k = key("shared");
  ASSERT_TRUE(other_program_store(k, "other"));
  EXPECT_EQ(read(k).out, R"({"ok":null})");
  ASSERT_EQ(store(k, "ours").out, R"({"ok":null})");
  EXPECT_EQ(remove(k).out, R"({"ok":null})");
  EXPECT_EQ(other_program_lookup(k), "other");
  other_program_clear(k);
}

TEST_F(Secrets, WithoutASecretServiceTheStoreFailsAndKeepsNothing) {
  if (windows_build)
    GTEST_SKIP() << "takes the Secret Service's session bus away; the Windows credential store needs no "
                    "service address that a child's environment could take away";
  temp_folder home;
  invoke_options options;
  options.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + text_of(home / "no-bus");
  options.env["DISPLAY"] = std::nullopt;
  options.env["HOME"] = home.text();
  options.env["XDG_DATA_HOME"] = text_of(home / "data");
  options.env["XDG_RUNTIME_DIR"] = text_of(home / "run");
  const std::string value = "refused-canary-" + unique_suffix();
  auto r = invoke("store_secret", args({{"key", key("refused")}, {"value", value}}), options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.error().rfind("secret store: could not store the secret", 0), 0u) << r.out;
  EXPECT_EQ(files_containing(home.path(), value), std::vector<std::string>{});
  EXPECT_EQ(files_containing(build_dir(), value), std::vector<std::string>{});
  auto read_back = invoke("read_secret", args({{"key", key("refused")}}), options);
  EXPECT_EQ(read_back.error().rfind("secret store: could not read the secret", 0), 0u) << read_back.out;
}

#ifndef _WIN32
// A keyring the desktop has locked (after idle time, or a login without the keyring's password).
// The store asks the keyring to unlock; here no prompt can be shown, so it stays locked, and every
// operation then fails with the one text, whatever it was asked to do: a read must not pass for "no
// secret" (the page would take a stored sign-in for none), a delete must not pass for done (the
// tokens would outlive a sign-out), and nothing is written anywhere else instead.
TEST_F(Secrets, OnALockedKeyringEveryOperationFailsWithOneTextAndChangesNothing) {
  private_keyring keyring;
  invoke_options options;
  options.env = keyring.env();
  auto run = [&](std::string_view name, const std::string& arguments) { return invoke(name, arguments, options); };
  const std::string kept = key("kept"), absent = key("absent");
  ASSERT_EQ(run("store_secret", args({{"key", kept}, {"value", "stored-before-the-lock"}})).out, R"({"ok":null})");

  keyring.lock();
  const std::string locked_text = "secret store: the keyring is locked and was not unlocked";
  const std::pair<std::string, invoke_result> refused[] = {
      {"read of a stored key", run("read_secret", args({{"key", kept}}))},
      {"store over a stored key", run("store_secret", args({{"key", kept}, {"value", "replaced"}}))},
      {"store of a new key", run("store_secret", args({{"key", absent}, {"value", "new"}}))},
      {"delete of a stored key", run("delete_secret", args({{"key", kept}}))},
  };
  for (const auto& [what, r] : refused) {
    EXPECT_EQ(r.exit_code, 0) << what;
    EXPECT_EQ(r.error(), locked_text) << what << ": " << r.out;
  }
  // Which keys hold a value the keyring tells while locked; only the values are locked away.
  EXPECT_EQ(run("read_secret", args({{"key", absent}})).out, R"({"ok":null})");
  EXPECT_EQ(run("delete_secret", args({{"key", absent}})).out, R"({"ok":null})");
  EXPECT_TRUE(keyring.default_locked());

  keyring.unlock();
  EXPECT_EQ(run("read_secret", args({{"key", kept}})).out, R"({"ok":"stored-before-the-lock"})");
  EXPECT_EQ(run("read_secret", args({{"key", absent}})).out, R"({"ok":null})");
  // Unlocked again, the same delete goes through.
  EXPECT_EQ(run("delete_secret", args({{"key", kept}})).out, R"({"ok":null})");
  EXPECT_EQ(run("read_secret", args({{"key", kept}})).out, R"({"ok":null})");
}
#endif

}  // namespace
}  // namespace orvale::blackbox
