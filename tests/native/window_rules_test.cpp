#include <gtest/gtest.h>

#include <optional>

#include "shell/window_rules.hpp"

namespace orvale::shell {
namespace {

TEST(WindowRules, Labels) {
  struct row {
    std::string_view label;
    bool valid;
  };
  const row rows[] = {
      {"main", true},
      {"desktop-lyrics", true},
      {"Mini_Player2", true},
      {"group/child:1", true},
      {"", false},
      {"two words", false},
      {"tab\t", false},
      {"a.b", false},
      {"a?b", false},
      {"\xE6\xAD\x8C", false},  // letters outside ASCII
      {std::string_view("a\0b", 3), false},
  };
  for (const auto& r : rows) EXPECT_EQ(valid_label(r.label), r.valid) << "'" << r.label << "'";
}

TEST(WindowRules, PageAddresses) {
  struct row {
    std::string_view url;
    std::optional<std::string> address;  // nullopt: refused
  };
  const row rows[] = {
      {"index.html", "orvale://localhost/index.html"},
      {"/index.html", "orvale://localhost/index.html"},
      {"//lyrics?x=1#top", "orvale://localhost/lyrics?x=1#top"},
      {"", "orvale://localhost/"},
      {"orvale://localhost/", "orvale://localhost/"},
      {"orvale://localhost/mini.html?a=b", "orvale://localhost/mini.html?a=b"},
      {"orvale://localhost", std::nullopt},
      {"orvale://localhost.evil/x", std::nullopt},
      {"orvale://other/x", std::nullopt},
      {"https://example.com/", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"data:text/html,<p>x</p>", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
  };
  for (const auto& r : rows) {
    const auto got = window_page_address(r.url);
    if (r.address) {
      ASSERT_TRUE(got.ok()) << r.url << ": " << got.error_text();
      EXPECT_EQ(*got, *r.address) << r.url;
    } else {
      ASSERT_FALSE(got.ok()) << r.url << " -> " << *got;
      EXPECT_EQ(got.error_text(), "window url must be a page of the application: " + std::string(r.url));
    }
  }
}

}  // namespace
}  // namespace orvale::shell
