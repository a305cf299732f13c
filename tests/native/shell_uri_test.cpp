#include <gtest/gtest.h>

#include "shell/uri.hpp"

namespace orvale::shell {
namespace {

TEST(ShellUri, PercentDecoding) {
  struct row {
    std::string_view in;
    std::optional<std::string> out;
  };
  const row rows[] = {
      {"plain", "plain"},    {"a%20b", "a b"},      {"%E6%AD%8C", "\xE6\xAD\x8C"}, {"%e6%ad%8c", "\xE6\xAD\x8C"},
      {"a+b", "a+b"},        {"%2F%2e%2E", "/.."},  {"%", std::nullopt},           {"%4", std::nullopt},
      {"ab%", std::nullopt}, {"%zz", std::nullopt}, {"%00", std::string("\0", 1)},
  };
  for (const auto& r : rows) EXPECT_EQ(percent_decode(r.in), r.out) << r.in;
}

TEST(ShellUri, PercentEncodingRoundTrips) {
  for (std::string_view path : {"/tmp/a b/歌#1?.mp3", "/x/%41/y", "/plain/path.txt"}) {
    const auto encoded = percent_encode_path(path);
    EXPECT_EQ(encoded.find_first_of(" #?"), std::string::npos) << encoded;
    EXPECT_EQ(percent_decode(encoded), std::string(path));
  }
}

TEST(ShellUri, AssetPaths) {
  struct row {
    std::string_view uri;
    std::optional<std::string> path;  // nullopt: refused
  };
  const row rows[] = {
      {"asset://localhost/tmp/song.mp3", "/tmp/song.mp3"},
      {"asset://localhost/tmp/a%20b/%E6%AD%8C.mp3", "/tmp/a b/\xE6\xAD\x8C.mp3"},
      {"asset://localhost/tmp/x.mp3?v=1#t", "/tmp/x.mp3"},
      {"asset://localhost/tmp/a%23b.txt", "/tmp/a#b.txt"},
      {"asset://localhost/tmp/..x/y..", "/tmp/..x/y.."},
      {"asset://localhost/tmp/.../z", "/tmp/.../z"},
      {"asset://localhost/tmp/../etc/passwd", std::nullopt},
      {"asset://localhost/tmp/..%2Fetc%2Fpasswd", std::nullopt},
      {"asset://localhost/tmp/%2E%2E/etc/passwd", std::nullopt},
      {"asset://localhost/%2e%2e", std::nullopt},
      {"asset://localhost/tmp/x/..", std::nullopt},
      {"asset://localhost/tmp/%00x", std::nullopt},
      {"asset://localhost/tmp/%zz", std::nullopt},
      {"asset://localhost/", std::nullopt},
      {"asset://localhost", std::nullopt},
      {"asset://otherhost/tmp/x", std::nullopt},
      {"orvale://localhost/tmp/x", std::nullopt},
      {"file:///tmp/x", std::nullopt},
  };
  for (const auto& r : rows) {
    const auto got = asset_file_path(r.uri);
    if (r.path) {
      ASSERT_TRUE(got.ok()) << r.uri << ": " << got.error_text();
      EXPECT_EQ(got.value(), *r.path) << r.uri;
    } else {
      EXPECT_FALSE(got.ok()) << r.uri << " gave " << got.value();
    }
  }
}

TEST(ShellUri, Origins) {
  EXPECT_TRUE(is_app_origin("orvale://localhost"));
  for (std::string_view o : {"orvale://localhost/", "null", "", "asset://localhost", "orvale://localhost.evil",
                             "http://localhost", "ORVALE://localhost"})
    EXPECT_FALSE(is_app_origin(o)) << o;
  EXPECT_TRUE(is_app_page("orvale://localhost/index.html?view=desktop-lyrics"));
  EXPECT_TRUE(is_app_page("orvale://localhost/"));
  for (std::string_view p : {"orvale://localhost", "orvale://localhost.evil/x", "orvale://localhost@evil/",
                             "asset://localhost/tmp/x.html", "data:text/html,x", "about:blank"})
    EXPECT_FALSE(is_app_page(p)) << p;
}

TEST(ShellUri, WindowsNavigateOnlyWithinTheApp) {
  using v = navigation_verdict;
  struct row {
    std::string_view uri;
    navigation_verdict verdict;
  };
  const row rows[] = {
      {"orvale://localhost/index.html", v::stay},
      {"orvale://localhost/index.html?view=desktop-lyrics-settings#top", v::stay},
      {"about:srcdoc", v::stay},  // a frame's inline document
      {"https://example.com/pay?order=1", v::open_outside},
      {"http://127.0.0.1:8080/", v::open_outside},
      {"HTTPS://example.com/", v::open_outside},
      {"mailto:help@example.com", v::open_outside},
      // Look-alikes of the app origin are other hosts.
      {"orvale://localhost.evil/index.html", v::refuse},
      {"orvale://localhost@evil/index.html", v::refuse},
      {"orvale://localhost", v::refuse},
      // Local files, however they are named, and documents made up by a page.
      {"asset://localhost/%2Ftmp%2Fpage.html", v::refuse},
      {"file:///etc/passwd", v::refuse},
      {"data:text/html,<p>x", v::refuse},
      {"blob:orvale://localhost/5b11856b-1cce-4e75-b2fd-9308bcd4f91b", v::refuse},
      {"about:blank", v::refuse},
      {"orvale-ipc://localhost/invoke/ping", v::refuse},
      {"javascript:alert(1)", v::refuse},
      {"ftp://example.com/", v::refuse},
      {"httpx://example.com/", v::refuse},
      {"http:/example.com", v::refuse},
      {"", v::refuse},
  };
  for (const auto& r : rows) EXPECT_EQ(judge_navigation(r.uri), r.verdict) << r.uri;
}

TEST(ShellUri, Ranges) {
  struct row {
    std::string_view header;
    std::uint64_t size;
    range_kind kind;
    std::uint64_t first = 0, last = 0;
  };
  const row rows[] = {
      {"bytes=0-9", 10, range_kind::partial, 0, 9},
      {"bytes=2-5", 10, range_kind::partial, 2, 5},
      {"bytes=2-", 10, range_kind::partial, 2, 9},
      {"bytes=5-100", 10, range_kind::partial, 5, 9},
      {"bytes=-3", 10, range_kind::partial, 7, 9},
      {"bytes=-30", 10, range_kind::partial, 0, 9},
      {" bytes = 1 - 2 ", 10, range_kind::whole},  // the unit is "bytes=" exactly
      {"bytes= 1-2", 10, range_kind::partial, 1, 2},
      {"bytes=9-9", 10, range_kind::partial, 9, 9},
      {"bytes=10-", 10, range_kind::unsatisfiable},
      {"bytes=10-20", 10, range_kind::unsatisfiable},
      {"bytes=-0", 10, range_kind::unsatisfiable},
      {"bytes=0-", 0, range_kind::unsatisfiable},
      {"bytes=5-2", 10, range_kind::whole},
      {"bytes=0-1,3-4", 10, range_kind::whole},
      {"items=0-1", 10, range_kind::whole},
      {"bytes=a-b", 10, range_kind::whole},
      {"bytes=-", 10, range_kind::whole},
      {"bytes=1", 10, range_kind::whole},
      {"bytes=99999999999999999999-", 10, range_kind::whole},
      {"", 10, range_kind::whole},
  };
  for (const auto& r : rows) {
    const auto got = parse_range(r.header, r.size);
    EXPECT_EQ(got.kind, r.kind) << "'" << r.header << "' of " << r.size;
    if (r.kind == range_kind::partial && got.kind == range_kind::partial) {
      EXPECT_EQ(got.range.first, r.first) << r.header;
      EXPECT_EQ(got.range.last, r.last) << r.header;
    }
  }
}

}  // namespace
}  // namespace orvale::shell
