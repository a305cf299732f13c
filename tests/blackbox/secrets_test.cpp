// The page's secrets in the real Secret Service, across separate runs of orvale-invoke. These
// tests need a session bus with an unlocked keyring: run them through scripts/with-keyring.
// Without one they fail; they never skip.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "invoke.hpp"

namespace orvale::blackbox {
namespace {

namespace fs = std::filesystem;

std::string unique_suffix() {
  std::random_device device;
  std::mt19937_64 random(device() ^ static_cast<std::uint64_t>(
                                        std::chrono::steady_clock::now().time_since_epoch().count()));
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

// Every regular file below `root` whose bytes contain `needle`.
std::vector<std::string> files_containing(const fs::path& root, const std::string& needle) {
  std::vector<std::string> found;
  std::error_code ec;
  if (!fs::exists(root, ec)) return found;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.find(needle) != std::string::npos) found.push_back(it->path().string());
  }
  return found;
}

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

TEST_F(Secrets, TheValueIsOnDiskOnlyEncrypted) {
  const std::string k = key("plain");
  const std::string value = "plain-text-canary-" + unique_suffix() + "-明文";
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
  remove(k);
}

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

TEST_F(Secrets, AnotherProgramsItemUnderTheSameKeyIsNotTouched) {
  // secret-tool stores under its own generic schema, as any other program would.
  ASSERT_EQ(std::system("command -v secret-tool >/dev/null"), 0) << "secret-tool (libsecret-tools) is missing";
  const std::string k = key("shared");
  ASSERT_EQ(std::system(("printf other | secret-tool store --label=other key '" + k + "'").c_str()), 0);
  EXPECT_EQ(read(k).out, R"({"ok":null})");
  ASSERT_EQ(store(k, "ours").out, R"({"ok":null})");
  EXPECT_EQ(remove(k).out, R"({"ok":null})");
  EXPECT_EQ(run_shell("secret-tool lookup key '" + k + "'"), "other");
  (void)std::system(("secret-tool clear key '" + k + "'").c_str());
}

TEST_F(Secrets, WithoutASecretServiceTheStoreFailsAndKeepsNothing) {
  temp_folder home;
  invoke_options options;
  options.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (home / "no-bus").string();
  options.env["DISPLAY"] = std::nullopt;
  options.env["HOME"] = home.text();
  options.env["XDG_DATA_HOME"] = (home / "data").string();
  options.env["XDG_RUNTIME_DIR"] = (home / "run").string();
  const std::string value = "refused-canary-" + unique_suffix();
  auto r = invoke("store_secret", args({{"key", key("refused")}, {"value", value}}), options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.error().rfind("secret store: could not store the secret", 0), 0u) << r.out;
  EXPECT_EQ(files_containing(home.path(), value), std::vector<std::string>{});
  EXPECT_EQ(files_containing(build_dir(), value), std::vector<std::string>{});
  auto read_back = invoke("read_secret", args({{"key", key("refused")}}), options);
  EXPECT_EQ(read_back.error().rfind("secret store: could not read the secret", 0), 0u) << read_back.out;
}

}  // namespace
}  // namespace orvale::blackbox
