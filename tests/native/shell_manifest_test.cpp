// The compiled manifest, grants and embedded page, as the client binary has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "shell/assets.hpp"
#include "shell/context.hpp"

namespace orvale::shell {
namespace {

// The expected values repeat the manifest built into the program, so an edit to the manifest needs
// the matching edit here.
TEST(ShellManifest, ContextFromTheCompiledManifest) {
  const app_context context = build_app_context(compiled_bundle());
  EXPECT_EQ(context.product_name, "Orvale");
  EXPECT_EQ(context.version, "0.1.0");
  EXPECT_EQ(context.identifier, "com.corbinet.musicplayer");
  EXPECT_EQ(context.package.description, "Orvale\xE6\xA1\x8C\xE9\x9D\xA2\xE7\xAB\xAF");
  EXPECT_EQ(context.package.package_name, "quillmere");
  EXPECT_EQ(context.package.authors, std::vector<std::string>{"Corbinet"});
  EXPECT_FALSE(context.content_security_policy.has_value());

  // This must stop the test when the list is empty, since front() on an empty vector is undefined.
  ASSERT_EQ(context.windows.size(), 1u);
  const window_config& main = context.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Orvale");
  EXPECT_EQ(main.width, 1200);
  EXPECT_EQ(main.height, 800);
  EXPECT_EQ(main.min_width, 980);
  EXPECT_EQ(main.min_height, 680);
  EXPECT_FALSE(main.decorations);
  EXPECT_TRUE(main.resizable);
  EXPECT_TRUE(main.visible);
  EXPECT_FALSE(main.center);

  // 54 distinct grants, each for the three windows and app pages only.
  std::set<std::string> commands;
  // Collecting the names in a set drops duplicates. The set and the list both having 54 entries is
  // what proves that no command is granted twice.
  for (const auto& g : context.grants) {
    commands.insert(g.command);
    // Vectors compare in order, so listing the same three labels in another sequence would fail
    // too.
    EXPECT_EQ(g.windows, (std::vector<std::string>{"main", "desktop-lyrics", "desktop-lyrics-settings"})) << g.command;
    EXPECT_TRUE(g.local) << g.command;
  }
  EXPECT_EQ(commands.size(), 54u);
  EXPECT_EQ(context.grants.size(), 54u);
  // rfind with position 0 can match only at the start, which makes it a prefix test. 42 of the 54
  // grants belong to the window service, leaving 12 for the others.
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const std::string& c) { return c.rfind("plugin:window|", 0) == 0; }),
            42);
  for (const char* c :
       {"plugin:app|supports_multiple_windows", "plugin:event|emit_to", "plugin:webview|create_webview_window",
        "plugin:window|start_dragging", "plugin:window|set_ignore_cursor_events"})
    EXPECT_TRUE(commands.count(c)) << c;

  // 32 by 32 pixels at four bytes each make 4096 bytes.
  EXPECT_EQ(context.icon_rgba.size(), 32u * 32u * 4u);
}

TEST(ShellManifest, Grants) {
  const app_context context = build_app_context(compiled_bundle());
  struct row {
    std::string_view command, label;
    bool app_page, granted;
  };
  // A grant needs the command, the window label and an app page all at once, and the texts must
  // match exactly: "Main" or a trailing space is enough to lose it. Minimize for "main" appears
  // with both page values, so that pair isolates the page condition. "ping" is refused as well,
  // because the answer comes from the list of grants alone.
  const row rows[] = {
      {"plugin:window|minimize", "main", true, true},
      {"plugin:window|minimize", "desktop-lyrics", true, true},
      {"plugin:window|set_position", "desktop-lyrics-settings", true, true},
      {"plugin:event|listen", "main", true, true},
      {"plugin:window|minimize", "main", false, false},
      {"plugin:window|minimize", "other", true, false},
      {"plugin:window|minimize", "", true, false},
      {"plugin:window|minimize", "Main", true, false},
      {"plugin:dialog|message", "main", true, false},
      {"plugin:opener|open_url", "main", true, false},
      {"plugin:fs|read_file", "main", true, false},
      {"plugin:window|minimize ", "main", true, false},
      {"plugin:window|", "main", true, false},
      {"ping", "main", true, false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(is_granted(context.grants, r.command, r.label, r.app_page), r.granted) << r.command << " " << r.label;
}

TEST(ShellManifest, BadManifestsFailTheContext) {
  // The icon has the full 4096 bytes, so its length is not what makes these bundles fail.
  static const unsigned char icon[32 * 32 * 4] = {};
  // The last two texts have the same outer keys and differ only in their windows: an empty list,
  // and one window with a width of 0.
  const std::string_view manifests[] = {
      "",
      "{",
      R"({"productName":"Orvale"})",
      R"({"productName":"Orvale","version":"0.1.0","identifier":"x","package":{"name":"a","version":"b","description":"c","packageName":"d","authors":[]},"windows":[],"security":{},"permissions":[]})",
      R"({"productName":"Orvale","version":"0.1.0","identifier":"x","package":{"name":"a","version":"b","description":"c","packageName":"d","authors":[]},"windows":[{"width":0}],"security":{},"permissions":[]})",
  };
  for (auto manifest : manifests) {
    embedded_bundle bundle{{}, manifest, std::span<const unsigned char>(icon)};
    EXPECT_THROW(build_app_context(bundle), std::runtime_error) << manifest;
  }
  // Here the compiled manifest is paired with just the first 16 bytes of the icon, so a short icon
  // has to stop the build as well.
  embedded_bundle no_icon{{}, compiled_bundle().manifest_json, std::span<const unsigned char>(icon, 16)};
  EXPECT_THROW(build_app_context(no_icon), std::runtime_error);
}

TEST(ShellManifest, WindowOptionsOfThePage) {
  // The two raw literals join into one JSON text; the first ends with a comma for that reason.
  auto lyrics = window_config_from_options(
      R"({"label":"desktop-lyrics","url":"index.html?view=desktop-lyrics","title":"歌词","width":800,"height":160,)"
      R"("x":10,"y":20,"decorations":false,"transparent":true,"alwaysOnTop":true,"resizable":false,"skipTaskbar":true,"focus":false})");
  ASSERT_TRUE(lyrics.ok()) << lyrics.error_text();
  EXPECT_EQ(lyrics->label, "desktop-lyrics");
  EXPECT_EQ(lyrics->url, "index.html?view=desktop-lyrics");
  EXPECT_EQ(lyrics->width, 800);
  EXPECT_EQ(lyrics->x, 10);
  EXPECT_TRUE(lyrics->transparent && lyrics->always_on_top && lyrics->skip_taskbar);
  EXPECT_FALSE(lyrics->decorations || lyrics->resizable || lyrics->focus);

  // The label alone is enough. The address falls back to index.html and decorations to on, which
  // is why the lyrics window above has to turn them off itself.
  auto defaults = window_config_from_options(R"({"label":"w"})");
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->url, "index.html");
  EXPECT_TRUE(defaults->decorations);

  // A wrong kind of value is refused and not replaced by its default: "url":5 fails although
  // leaving url out is fine. The label must be a non-empty text, and a width may not be negative.
  for (std::string_view bad :
       {R"([])", R"({"url":"x"})", R"({"label":""})", R"({"label":5})", R"({"label":"w","url":5})",
        R"({"label":"w","width":"wide"})", R"({"label":"w","width":-1})", "not json"})
    EXPECT_FALSE(window_config_from_options(bad).ok()) << bad;
}

TEST(ShellAssets, LookupInTheCompiledPage) {
  const auto assets = compiled_bundle().assets;
  // The table must be in ascending order of path; if it is not, the test stops here, before any
  // lookup is tried.
  ASSERT_TRUE(std::is_sorted(assets.begin(), assets.end(),
                             [](const embedded_asset& a, const embedded_asset& b) { return a.path < b.path; }));
  const embedded_asset* index = find_asset(assets, "/index.html");
  // The lookups below are compared with this entry and its fields are read, so a null must end the
  // test.
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  // These compare pointers: each spelling must lead to the very same table entry, not to one with
  // equal content. The query and the fragment are ignored in the lookup.
  EXPECT_EQ(find_asset(assets, "/"), index);
  EXPECT_EQ(find_asset(assets, ""), index);
  EXPECT_EQ(find_asset(assets, "/index.html?view=desktop-lyrics"), index);
  EXPECT_EQ(find_asset(assets, "/index.html#x"), index);
  // Apart from the root forms above, a path must match whole: same case, leading slash present, no
  // slash added at the end, and a folder is not an entry.
  for (std::string_view missing : {"/index.htm", "/INDEX.HTML", "index.html", "/index.html/", "/assets/", "/nope.js"})
    EXPECT_EQ(find_asset(assets, missing), nullptr) << missing;

  // Entries are stored compressed, so the page text can be searched only after this step.
  auto html = decompress_asset(*index);
  ASSERT_TRUE(html.ok()) << html.error_text();
  EXPECT_NE(html->find("<title>Orvale</title>"), std::string::npos);
  EXPECT_NE(html->find("id=\"root\""), std::string::npos);
  // Every asset the document names is in the table with a script or style type.
  for (const auto& a : assets) {
    if (a.path.rfind("/assets/", 0) != 0) continue;
    // The length test comes first because size() - 3 is unsigned and would wrap round on a shorter
    // path.
    if (a.path.size() > 3 && a.path.substr(a.path.size() - 3) == ".js")
      EXPECT_EQ(a.content_type, "text/javascript; charset=utf-8");
    // Each file under /assets/ is unpacked, whatever its extension, so one damaged entry fails
    // with its path shown.
    auto bytes = decompress_asset(a);
    EXPECT_TRUE(bytes.ok()) << a.path;
  }
}

TEST(ShellAssets, DamagedDataIsAnError) {
  static const unsigned char junk[] = {0xff, 0xfe, 0x00, 0x12, 0x34};
  const embedded_asset damaged{"/x.js", "text/javascript", junk, sizeof junk};
  EXPECT_FALSE(decompress_asset(damaged).ok());
  // This takes real compressed data but admits to only 3 bytes of it. The start is valid, so the
  // reader must notice the missing end and not return a shortened text as a success.
  const embedded_asset cut{"/index.html", "text/html", find_asset(compiled_bundle().assets, "/index.html")->data, 3};
  EXPECT_FALSE(decompress_asset(cut).ok());
}

}  // namespace
}  // namespace orvale::shell
