/*
 * Checks how args_reader takes single values out of a command's JSON arguments and how it words a
 * refusal. The boolean and number tests run tables: each row becomes the text of one argument
 * object, a new reader is built on it, and either the value or the complete error text is
 * compared. The last test covers raw values, where a missing key is an answer and not an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/args.hpp"

namespace orvale {
namespace {

// Every refusal starts with this. It names key v and command c, so readers below are built for "c"
// and the refused reads ask for "v"; another name would break each comparison.
const std::string head = "invalid args `v` for command `c`: ";

TEST(ArgsReader, Booleans) {
  struct row {
    std::string_view args;
    std::optional<bool> value;  // nullopt: refused with `error`
    std::string_view error;
  };
  // Nothing is converted: the number 1 and the text "true" are refused like null. A missing key is
  // refused too, with a wording of its own after the common start.
  const row rows[] = {
      {R"({"v":true})", true, ""},
      {R"({"v": false })", false, ""},
      {R"({"v":1})", std::nullopt, "expected a boolean, found the number 1"},
      {R"({"v":"true"})", std::nullopt, "expected a boolean, found the text \"true\""},
      {R"({"v":null})", std::nullopt, "expected a boolean, found null"},
      {R"({})", std::nullopt, "command c missing required key v"},
  };
  for (const auto& r : rows) {
    args_reader reader("c", payload{std::string(r.args), std::nullopt});
    auto got = reader.boolean("v");
    if (r.value) {
      // Stops the test here on a refusal, since the next line reads the value.
      ASSERT_TRUE(got.ok()) << r.args << ": " << got.error_text();
      EXPECT_EQ(*got, *r.value) << r.args;
    } else {
      ASSERT_FALSE(got.ok()) << r.args;
      EXPECT_EQ(got.error_text(), head + std::string(r.error)) << r.args;
    }
  }
}

TEST(ArgsReader, Numbers) {
  struct row {
    std::string_view number;
    std::optional<double> value;  // nullopt: refused with `error`
    std::string_view error;
  };
  // What counts is the size of the whole number, not its exponent alone. 12345e-330 is
  // 1.2345e-326, too small for a double, and becomes zero; 1000000e303 and 0.1e310 both equal
  // 1e309, above the limit of about 1.8e308, and are refused.
  const row rows[] = {
      {"0", 0.0, ""},
      {"-12.5", -12.5, ""},
      {"1E+2", 100.0, ""},
      {"2.5e-3", 0.0025, ""},
      {"18446744073709551616", 18446744073709551616.0, ""},
      {"5e-324", 5e-324, ""},  // the smallest double
      // Below the smallest double: zero, as JSON readers take it, wherever the digits stand.
      {"1e-400", 0.0, ""},
      {"12345e-330", 0.0, ""},
      {"0.000001e-320", 0.0, ""},
      {"-1e-400", -0.0, ""},
      // Beyond the largest double.
      {"1e309", std::nullopt, "expected a number, found the number 1e309 (out of range)"},
      {"1000000e303", std::nullopt, "expected a number, found the number 1000000e303 (out of range)"},
      {"0.1e310", std::nullopt, "expected a number, found the number 0.1e310 (out of range)"},
      {"\"1\"", std::nullopt, "expected a number, found the text \"1\""},
      {"true", std::nullopt, "expected a number, found the boolean true"},
      {"[1]", std::nullopt, "expected a number, found an array"},
  };
  for (const auto& r : rows) {
    args_reader reader("c", payload{R"({"v":)" + std::string(r.number) + "}", std::nullopt});
    auto got = reader.number("v");
    if (r.value) {
      ASSERT_TRUE(got.ok()) << r.number << ": " << got.error_text();
      EXPECT_EQ(*got, *r.value) << r.number;
      // Needed for the row -1e-400: -0.0 and 0.0 compare equal, so the line above would not notice
      // a lost sign.
      EXPECT_EQ(std::signbit(*got), std::signbit(*r.value)) << r.number;
    } else {
      ASSERT_FALSE(got.ok()) << r.number;
      EXPECT_EQ(got.error_text(), head + std::string(r.error)) << r.number;
    }
  }
}

// Any value's raw text, for the commands that hand a value on or read inside it.
TEST(ArgsReader, RawValues) {
  // The blanks around the value of v must not appear in the result, while the blank inside its
  // array must stay, as the text is handed on unparsed.
  args_reader reader("c", payload{R"({"v": {"a":[1, 2]} ,"n":null})", std::nullopt});
  auto v = reader.value("v");
  ASSERT_TRUE(v.ok() && v->has_value());
  EXPECT_EQ(**v, R"({"a":[1, 2]})");
  // A null that is present comes back as the text null, which keeps it apart from the absent key
  // below.
  auto n = reader.value("n");
  ASSERT_TRUE(n.ok() && n->has_value());
  EXPECT_EQ(**n, "null");
  // Unlike boolean(), a missing key succeeds here with an empty optional, so callers have two
  // things to test.
  auto absent = reader.value("w");
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());
  args_reader broken("c", payload{R"({"v":)", std::nullopt});
  auto refused = broken.value("v");
  ASSERT_FALSE(refused.ok());
  // Only the common start is compared; the wording that follows for cut-off JSON is left open.
  EXPECT_EQ(refused.error_text().substr(0, head.size()), head);
}

}  // namespace
}  // namespace orvale
