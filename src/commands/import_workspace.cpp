/*
 * Sets up a catalogue import folder on disk and reports its state as one JSON text. Set-up fills
 * in whatever folders and files are absent and then runs the same scan as the plain scan command,
 * so both give the same kind of reply. The scan walks the folder twice: first to collect and sort
 * audio entries, which the song template then decorates, and again to count files and bytes.
 * Nothing is remembered between calls. A folder or walk failure replaces the reply with an error,
 * while template problems travel inside it.
 */
#include "commands/import_workspace.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "commands/audio_scan.hpp"
#include "commands/import_templates.hpp"
#include "commands/media_types.hpp"
#include "core/fs_walk.hpp"
#include "core/json_bytes.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/file.hpp"

namespace orvale::commands {

namespace {

constexpr std::string_view workbook_name = "音乐资料.xlsx";
constexpr std::string_view readme_name = "README.txt";
// Set-up and the missing-folder check share this list, and its order is the order of
// `missingDirs`.
constexpr std::array<std::string_view, 4> workspace_dirs = {"artists", "albums", "songs", "lyrics"};
// The pictures a workspace counts, as artist, album or other images by their folder.
constexpr std::array<std::string_view, 4> image_extensions = {"jpg", "jpeg", "png", "webp"};

constexpr std::string_view not_a_workspace = "请选择一个文件夹作为资料包工作区";
constexpr std::string_view workspace_missing = "资料包文件夹不存在";

// The templates open in a spreadsheet program: UTF-8 with a byte-order mark, header row only.
constexpr std::string_view singer_template = "\xEF\xBB\xBF歌手名,别名,语种,风格,地区,头像文件,简介\r\n";
constexpr std::string_view album_template = "\xEF\xBB\xBF专辑名,歌手名,发行年份,唱片公司,风格,语种,封面文件,简介\r\n";
constexpr std::string_view song_template = "\xEF\xBB\xBF歌曲名,歌手名,专辑名,音轨号,音频文件,歌词文件,风格,语种\r\n";

constexpr std::string_view readme_text =
    "音乐资料包使用说明\r\n"
    "\r\n"
    "1. 当前版本生成 3 个 CSV 模板：音乐资料-歌手.csv、音乐资料-专辑.csv、音乐资料-歌曲.csv。CSV 可以直接用 Excel 打开和编辑。\r\n"
    "2. 歌手头像放入 artists 目录。示例：歌手名=闻溪舟，头像文件=artists/闻溪舟.jpg。\r\n"
    "3. 专辑封面放入 albums 目录。示例：专辑名=潮汐信，歌手名=闻溪舟，封面文件=albums/潮汐信.jpg。\r\n"
    "4. 歌曲文件放入 songs 目录，建议按 歌手/专辑/歌曲文件 组织。示例：songs/闻溪舟/潮汐信/01 雾中邮差.mp3。\r\n"
    "5. 歌词可以放在歌曲同目录并保持同名，也可以放入 lyrics 目录；放在 lyrics 目录时建议保持相同的歌手/专辑子目录和文件名。\r\n"
    "6. 回到客户端，选择这个资料包文件夹并扫描，确认整理队列后再上传入库。\r\n"
    "7. 后续版本会升级为真正的多 sheet Excel 工作簿。\r\n";

// Creates `path` with `bytes` only when no entry of that name exists. The create is exclusive,
// so an entry that appears meanwhile, or a link (dangling or not), is left untouched: set-up never
// replaces or writes through anything.
result<void> write_if_missing(const std::string& path, std::string_view bytes) {
  // Only a shortcut for the usual repeat run; the exclusive create below settles the cases that
  // this test cannot see.
  if (fs::exists(path)) return {};
  fs::failure_kind kind = fs::failure_kind::other;
  auto created = fs::create_new(path, &kind);
  if (!created) {
    // The name was taken after the test or by a dangling link. That counts as success, just as if
    // the test had found it.
    if (kind == fs::failure_kind::exists) return {};
    return std::move(created).take_error();
  }
  fs::file fd = std::move(created).value();
  auto written = fd.write_all(bytes);
  // Closing belongs to the write: an error that shows up only at close also takes the removal
  // path.
  if (written) written = fd.close();
  // Only our own half-written file: leaving it would make every later set-up skip it.
  if (!written) {
    // The handle goes first, since a platform may refuse to delete a file that is still open.
    fd.reset();
    fs::remove_file(path);
  }
  return written;
}

// Appends a JSON array of strings; an empty list gives [] and two texts give ["a","b"].
void append_texts(std::string& out, const std::vector<std::string>& texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += ',';
    json::append_string(out, texts[i]);
  }
  out += ']';
}

}  // namespace

std::vector<std::string> missing_workspace_dirs(std::string_view workspace) {
  std::vector<std::string> missing;
  for (std::string_view name : workspace_dirs) {
    // A plain file named "songs" counts as missing too, because only a folder satisfies the test.
    if (!fs::is_dir(paths::join(workspace, name))) missing.emplace_back(name);
  }
  return missing;
}

// Adds to `stats` without clearing it, so the caller passes fresh counters.
result<void> collect_workspace_stats(std::string_view workspace, workspace_file_stats& stats) {
  return fs::walk_files(workspace, [&](const fs::walk_item& item) {
    const fs::metadata* meta = item.meta();
    // An item without metadata is left out of the totals as well as the kinds.
    if (!meta) return;
    // Counted before the kind is known, so the totals also cover files of no listed kind, such as
    // README.txt.
    stats.total_files += 1;
    stats.total_bytes += meta->size;
    std::string_view name = item.name();
    if (is_audio_file(name)) {
      stats.audio += 1;
      return;
    }
    auto ext = paths::extension(name);
    if (!ext || !is_valid_utf8(*ext)) return;
    if (is_one_of(*ext, lyric_extensions)) {
      stats.lyric += 1;
    } else if (is_one_of(*ext, image_extensions)) {
      // Only the first element of the branch decides, compared with exact case: a picture under
      // "Artists", or directly in the workspace, is an other image.
      auto branch = item.branch();
      if (!branch.empty() && branch.front() == "artists") {
        stats.artist_images += 1;
      } else if (!branch.empty() && branch.front() == "albums") {
        stats.album_images += 1;
      } else {
        stats.other_images += 1;
      }
    }
  });
}

result<payload> build_workspace_scan(const std::string& directory) {
  auto meta = fs::stat_path(directory);
  // Every failure of the lookup gives this text, not just an absent folder.
  if (!meta.ok()) return make_error(std::string(workspace_missing));
  if (!meta->is_dir) return make_error(std::string(not_a_workspace));

  auto in_workspace = [&](std::string_view name) { return paths::join(directory, name); };
  bool has_excel = fs::exists(in_workspace(workbook_name));
  // The workbook alone is enough; without it all three CSV templates must exist, so two of three
  // still give false.
  if (!has_excel) {
    has_excel = fs::exists(in_workspace(singer_template_name)) && fs::exists(in_workspace(album_template_name)) &&
                fs::exists(in_workspace(song_template_name));
  }
  bool has_readme = fs::exists(in_workspace(readme_name));
  std::vector<std::string> missing = missing_workspace_dirs(directory);
  // The readme has no say in this.
  bool initialized = has_excel && missing.empty();

  std::vector<local_audio_entry> entries;
  auto walked = collect_workspace_audio_entries(directory, directory, entries);
  if (!walked.ok()) return std::move(walked).take_error();
  // Must come before the templates are applied: the first entry that matches a song row wins, so
  // the order decides which of several equal keys is decorated.
  sort_audio_entries(entries);

  workspace_templates templates = read_workspace_templates(directory, std::move(entries));

  workspace_file_stats stats;
  // A separate walk, so a file added in between can make `audioCount` differ from the number of
  // entries.
  auto counted = collect_workspace_stats(directory, stats);
  if (!counted.ok()) return std::move(counted).take_error();

  // Written straight into the text, in the reply's key order; the entries may carry lyric bytes.
  std::string out = "{\"directory\":";
  json::append_string(out, directory);
  // Both helpers write a leading comma and an unescaped key: they need a member before them and
  // plain literal keys.
  auto flag = [&](const char* key, bool value) {
    out += ",\"";
    out += key;
    out += value ? "\":true" : "\":false";
  };
  auto count = [&](const char* key, std::uint64_t value) {
    out += ",\"";
    out += key;
    out += "\":";
    out += std::to_string(value);
  };
  flag("initialized", initialized);
  flag("hasExcel", has_excel);
  flag("hasReadme", has_readme);
  out += ",\"missingDirs\":";
  append_texts(out, missing);
  count("audioCount", stats.audio);
  count("lyricCount", stats.lyric);
  count("artistImageCount", stats.artist_images);
  count("albumImageCount", stats.album_images);
  count("otherImageCount", stats.other_images);
  count("totalFiles", stats.total_files);
  count("totalBytes", stats.total_bytes);
  count("templateSongCount", templates.song_row_count);
  out += ",\"templateErrors\":";
  append_texts(out, templates.template_errors());
  using dom = nlohmann::ordered_json;
  out += ",\"artists\":";
  // Template texts may hold invalid UTF-8; the replace handler writes U+FFFD where the default one
  // would throw.
  out += to_json(templates.artists).dump(-1, ' ', false, dom::error_handler_t::replace);
  out += ",\"albums\":";
  out += to_json(templates.albums).dump(-1, ' ', false, dom::error_handler_t::replace);
  out += ",\"entries\":";
  append_json(out, templates.entries);
  out += '}';
  return payload{std::move(out), std::nullopt};
}

result<payload> scan_import_workspace(const std::string& directory) { return build_workspace_scan(directory); }

result<payload> initialize_import_workspace(const std::string& directory) {
  // An empty text names no folder; creating "" would only fail with a confusing system text.
  if (directory.empty()) return make_error(std::string(not_a_workspace));
  if (!fs::exists(directory)) {
    // A text with a NUL would create a shorter path than the one asked for.
    if (paths::has_nul(directory)) return fs::stat_path(directory).take_error();
    auto created = fs::make_dirs(directory);
    if (!created.ok()) return std::move(created).take_error();
  }
  // Also catches an existing plain file, which skipped the creation above.
  if (!fs::is_dir(directory)) return make_error(std::string(not_a_workspace));

  for (std::string_view name : workspace_dirs) {
    std::string sub = paths::join(directory, name);
    fs::failure_kind kind = fs::failure_kind::other;
    auto made = fs::make_dir(sub, &kind);
    // An existing folder or a link to one is accepted; a file of that name ends set-up with the
    // creation error.
    if (!made.ok() && !(kind == fs::failure_kind::exists && fs::is_dir(sub))) return std::move(made).take_error();
  }

  const std::pair<std::string_view, std::string_view> files[] = {
      {singer_template_name, singer_template},
      {album_template_name, album_template},
      {song_template_name, song_template},
      {readme_name, readme_text},
  };
  // The first failure stops the loop and keeps the files already written; a later run skips those
  // and continues with the rest.
  for (const auto& [name, bytes] : files) {
    auto written = write_if_missing(paths::join(directory, name), bytes);
    if (!written.ok()) return std::move(written).take_error();
  }
  return build_workspace_scan(directory);
}

}  // namespace orvale::commands
