// libFuzzer target for the address rules of the shell's schemes.
//
// The input is split at its first newline into an address and a "Range" header. Checked: an asset
// address either names an absolute local path with no ".." segment and no NUL, that is
// what its percent-decoded path says, or it is refused with a text; a page of the app origin only
// ever gets an asset of the compiled table; a window only ever stays on a page of the app origin
// (or a frame's inline document) and hands only web and mail addresses to the browser; a byte
// range answer always lies inside the file.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/assets.hpp"
#include "shell/uri.hpp"

namespace {

using namespace orvale;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "address rule promise broken: %s\n", what);
  std::abort();
}

constexpr std::array<shell::embedded_asset, 3> table{{
    {"/assets/app.js", "text/javascript", nullptr, 0},
    {"/assets/app.css", "text/css", nullptr, 0},
    {"/index.html", "text/html", nullptr, 0},
}};

void check_asset_path(std::string_view uri) {
  auto path = shell::asset_file_path(uri);
  if (!path) {
    if (path.error_text().empty()) broken("a refused address without a text");
    return;
  }
  const std::string& p = path.value();
  if (p.empty() || p.front() != '/') broken("a path that is not absolute");
  if (p.find('\0') != std::string::npos) broken("a path with a NUL");
  std::size_t at = 0;
  while (at <= p.size()) {
    std::size_t end = p.find('/', at);
    if (end == std::string::npos) end = p.size();
    std::string_view segment(p.data() + at, end - at);
    if (segment == "..") broken("a path that steps up");
    at = end + 1;
  }
  auto encoded = shell::local_uri_path(uri, shell::asset_scheme);
  if (!encoded) broken("a path from an address of another scheme");
  auto decoded = shell::percent_decode(*encoded);
  if (!decoded || *decoded != p) broken("a path that is not what the address says");
}

void check_app_page(std::string_view uri) {
  auto path = shell::local_uri_path(uri, shell::app_scheme);
  if (!path) return;
  const shell::embedded_asset* found = shell::find_asset(table, *path);
  if (found && (found < table.data() || found >= table.data() + table.size())) broken("an asset outside the table");
}

void check_navigation(std::string_view uri) {
  switch (shell::judge_navigation(uri)) {
    case shell::navigation_verdict::stay:
      if (!shell::is_app_page(uri) && uri != "about:srcdoc") broken("a window that leaves the app");
      break;
    case shell::navigation_verdict::open_outside:
      if (!shell::opens_outside(uri) || shell::is_app_page(uri))
        broken("the browser handed an address it does not take");
      break;
    case shell::navigation_verdict::refuse:
      if (shell::is_app_page(uri)) broken("a page of the app refused");
      break;
  }
}

void check_range(std::string_view header, std::uint64_t size) {
  auto answer = shell::parse_range(header, size);
  if (answer.kind == shell::range_kind::partial) {
    if (size == 0 || answer.range.first > answer.range.last || answer.range.last >= size)
      broken("a range outside the file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t newline = input.find('\n');
  std::string_view address = input.substr(0, newline);
  std::string_view header = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  check_asset_path(address);
  check_asset_path(std::string("asset://localhost") + std::string(address));
  check_app_page(address);
  check_app_page(std::string("orvale://localhost") + std::string(address));
  check_navigation(address);
  for (std::uint64_t file_size : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1000}, UINT64_MAX})
    check_range(header, file_size);

  std::string encoded = shell::percent_encode_path(address);
  auto decoded = shell::percent_decode(encoded);
  if (!decoded || *decoded != address) broken("percent encoding does not round-trip");
  return 0;
}
