/*
 * Asks answer_asset for files in a temporary folder and checks status, type, body and headers.
 * There are two kinds of answer: short ones carry their bytes in body, while a whole file comes as
 * an open handle in whole together with its size. The fixture builds the folder and the
 * percent-encoded addresses, one table covers the answers with a body, and separate tests cover
 * the open handle and a missing file.
 */
#include "shell/asset_answer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "shell/uri.hpp"

namespace orvale::shell {
namespace {

namespace fsys = std::filesystem;

// A folder of its own with one ten-byte song, removed afterwards.
class AssetAnswers : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in the string itself, so the pattern has to be writable.
  // dir_ is set only after that worked, so TearDown never gets the unfilled pattern.
  void SetUp() override {
    std::string pattern = (fsys::temp_directory_path() / "orvale-asset-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fsys::create_directory(dir_ / "inner");
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // before a test asks for them. The blank in the name makes the address depend on
    // percent-encoding.
    std::ofstream(dir_ / "a b.mp3", std::ios::binary) << "0123456789";
    std::ofstream(dir_ / "empty.txt", std::ios::binary);
  }
  // The overload with an error code does not throw, so a failed removal cannot fail a test.
  void TearDown() override {
    std::error_code ignored;
    fsys::remove_all(dir_, ignored);
  }
  // The path is absolute and brings its own leading slash, so none is put after the host.
  std::string address(const std::string& relative) const {
    return "asset://localhost" + percent_encode_path((dir_ / relative).string());
  }
  // Gives "(none)" for an absent header, which lets a table row demand absence and tells it apart
  // from an empty value. Names are compared with case.
  std::string header(const asset_answer& a, std::string_view name) const {
    for (const auto& [key, value] : a.headers)
      if (key == name) return value;
    return "(none)";
  }

  fsys::path dir_;
};

TEST_F(AssetAnswers, StatusesBodiesAndHeaders) {
  struct row {
    std::string_view method;
    std::string file;  // under the folder; "" for the raw address below
    std::string raw;
    std::optional<std::string_view> range;
    int status;
    std::string content_type;
    std::string body;  // for every answer but a whole file
    std::string content_range;
  };
  const row rows[] = {
      {"OPTIONS", "a b.mp3", "", std::nullopt, 204, "text/plain", "", "(none)"},
      {"GET", "a b.mp3", "", "bytes=2-5", 206, "audio/mpeg", "2345", "bytes 2-5/10"},
      {"GET", "a b.mp3", "", "bytes=-3", 206, "audio/mpeg", "789", "bytes 7-9/10"},
      {"GET", "a b.mp3", "", "bytes=8-100", 206, "audio/mpeg", "89", "bytes 8-9/10"},
      {"GET", "a b.mp3", "", "bytes=10-", 416, "text/plain; charset=utf-8", "range not satisfiable", "bytes */10"},
      {"GET", "empty.txt", "", "bytes=0-", 416, "text/plain; charset=utf-8", "range not satisfiable", "bytes */0"},
      {"GET", "inner", "", std::nullopt, 404, "text/plain; charset=utf-8", "not a file", "(none)"},
      {"GET", "", "asset://localhost/tmp/../etc/passwd", std::nullopt, 403, "text/plain; charset=utf-8",
       "asset path steps up with ..", "(none)"},
      {"GET", "", "orvale://localhost/index.html", std::nullopt, 403, "text/plain; charset=utf-8",
       "not an asset address", "(none)"},
  };
  for (const auto& r : rows) {
    const std::string uri = r.file.empty() ? r.raw : address(r.file);
    const auto got = answer_asset(r.method, uri, r.range);
    EXPECT_EQ(got.status, r.status) << uri;
    EXPECT_EQ(got.content_type, r.content_type) << uri;
    EXPECT_EQ(got.body, r.body) << uri;
    EXPECT_EQ(header(got, "Content-Range"), r.content_range) << uri;
    // No row may leave a file open: the body is the complete answer here.
    EXPECT_FALSE(got.whole) << uri;
    if (r.status == 206 || r.status == 416) {
      EXPECT_EQ(header(got, "Accept-Ranges"), "bytes") << uri;
      EXPECT_EQ(header(got, "Cache-Control"), "no-cache") << uri;
    }
  }
}

// Several ranges at once, or a unit other than bytes, are treated as if no range had been asked
// for: status 200 and the whole file, not 416.
TEST_F(AssetAnswers, AWholeFileIsHandedOnOpen) {
  for (std::optional<std::string_view> range :
       {std::optional<std::string_view>(), std::optional<std::string_view>("bytes=0-1,4-5"),
        std::optional<std::string_view>("items=0-1")}) {
    auto got = answer_asset("GET", address("a b.mp3"), range);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.content_type, "audio/mpeg");
    EXPECT_EQ(got.whole_size, 10u);
    EXPECT_EQ(header(got, "Accept-Ranges"), "bytes");
    ASSERT_TRUE(got.whole);
    // Larger than the song, so bytes beyond the expected ten would show up in the comparison.
    std::string bytes(16, '\0');
    const auto n = got.whole.read_some(bytes.data(), bytes.size());
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(bytes.substr(0, *n), "0123456789");
  }
}

TEST_F(AssetAnswers, AMissingFileIsNotFoundWithTheSystemsText) {
  const auto got = answer_asset("GET", address("gone.mp3"), std::nullopt);
  EXPECT_EQ(got.status, 404);
  // The wording comes from the system, so the test asks only that there is some.
  EXPECT_FALSE(got.body.empty());
  EXPECT_FALSE(got.whole);
}

}  // namespace
}  // namespace orvale::shell
