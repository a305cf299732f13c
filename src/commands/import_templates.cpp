/*
 * Reads the song, singer and album CSV templates of an import workspace and turns them into data
 * for the page plus a list of problem texts. One shared reading loop hands each good row or
 * problem to a sink. Song rows are collected first and then matched by path to audio entries that
 * a scan has already found, filling in their titles and lyrics; singer and album rows become new
 * records as they are read. A bad row, a missing picture or an unreadable template adds a text and
 * never stops the rest.
 */
#include "commands/import_templates.hpp"

#include <array>
#include <unordered_map>
#include <utility>

#include "core/fs_walk.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/unicode_case.hpp"

namespace orvale::commands {

namespace {

// `read_workspace_templates` moves the cells out by index, c[0] to c[4], so this order must match
// the fields of `ImportSongRow`. The singer and album arrays below are tied to their row types in
// the same way.
constexpr std::array<csv::column, 5> song_columns{{
    {"歌曲名", true},
    {"歌手名", true},
    {"专辑名", false},
    {"音频文件", true},
    {"歌词文件", false},
}};

constexpr std::array<csv::column, 7> singer_columns{{
    {"歌手名", true},
    {"别名", false},
    {"语种", false},
    {"风格", false},
    {"地区", false},
    {"头像文件", false},
    {"简介", false},
}};

constexpr std::array<csv::column, 8> album_columns{{
    {"专辑名", true},
    {"歌手名", true},
    {"发行年份", false},
    {"唱片公司", false},
    {"风格", false},
    {"语种", false},
    {"封面文件", false},
    {"简介", false},
}};

// What differs between the three templates.
struct template_kind {
  std::string_view file_name;
  csv::row_schema schema;
  std::string_view open_failure;  // "...：" followed by the system's error text
  std::string_view format_head;   // followed by the line
  std::string_view format_tail;   // followed by the reader's message
};

// The three records are built once, on first use, and live until the program ends, so callers may
// keep the reference. The schema texts name the number of columns and must change along with the
// arrays above.
const template_kind& kind_of(workspace_template which) {
  static const template_kind song{song_template_name,
                                  {song_columns, "struct ImportSongRow with 5 elements"},
                                  "无法读取歌曲模板：",
                                  "歌曲模板第 ",
                                  " 行格式错误："};
  static const template_kind singer{singer_template_name,
                                    {singer_columns, "struct ImportArtistRow with 7 elements"},
                                    "无法读取歌手模板：",
                                    "歌手模板第 ",
                                    " 行格式错误："};
  static const template_kind album{album_template_name,
                                   {album_columns, "struct ImportAlbumRow with 8 elements"},
                                   "无法读取专辑模板：",
                                   "专辑模板第 ",
                                   " 行格式错误："};
  switch (which) {
    case workspace_template::song: return song;
    case workspace_template::singer: return singer;
    case workspace_template::album: break;
  }
  return album;
}

// The line that the texts give a record: its number plus 2 (the header row is line 1).
std::string line_of(std::uint64_t record_index) { return std::to_string(record_index + 2); }

// Turns an empty cell into "no value", which leaves the field of a song entry null.
std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::string slashes_forward(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace

// `ordered_json` keeps keys in the order they are assigned, so the order of these lines is the
// order in the reply. Empty texts stay "", while a missing picture becomes null.
nlohmann::ordered_json to_json(const ImportArtist& artist) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["name"] = artist.name;
  j["alias"] = artist.alias;
  j["language"] = artist.language;
  j["genre"] = artist.genre;
  j["region"] = artist.region;
  j["avatarPath"] = artist.avatar_path ? nlohmann::ordered_json(*artist.avatar_path) : nullptr;
  j["intro"] = artist.intro;
  return j;
}

nlohmann::ordered_json to_json(const ImportAlbum& album) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["title"] = album.title;
  j["singer"] = album.singer;
  // Null both when the cell was empty and when its year was invalid; the second case also has a
  // problem text.
  j["publishYear"] = album.publish_year ? nlohmann::ordered_json(*album.publish_year) : nullptr;
  j["company"] = album.company;
  j["genre"] = album.genre;
  j["language"] = album.language;
  j["coverPath"] = album.cover_path ? nlohmann::ordered_json(*album.cover_path) : nullptr;
  j["description"] = album.description;
  return j;
}

nlohmann::ordered_json to_json(const std::vector<ImportArtist>& artists) {
  // Starts as an array, so an empty list replies [] and not null.
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (const auto& a : artists) j.push_back(to_json(a));
  return j;
}

nlohmann::ordered_json to_json(const std::vector<ImportAlbum>& albums) {
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (const auto& a : albums) j.push_back(to_json(a));
  return j;
}

// Joins copies of the three lists in a fixed order: song, singer, album. The lists themselves stay
// as they are.
std::vector<std::string> workspace_templates::template_errors() const {
  std::vector<std::string> all;
  all.reserve(song_errors.size() + singer_errors.size() + album_errors.size());
  all.insert(all.end(), song_errors.begin(), song_errors.end());
  all.insert(all.end(), singer_errors.begin(), singer_errors.end());
  all.insert(all.end(), album_errors.begin(), album_errors.end());
  return all;
}

// A field that is empty after trimming gives an empty path, which `resolve_workspace_file` takes
// as "no file".
std::string join_workspace_path(std::string_view workspace, std::string_view field) {
  std::string text = paths::native_separators(trim_white_space(field));
  if (text.empty()) return text;
  return paths::resolve(workspace, text);
}

std::optional<std::string> resolve_workspace_file(std::string_view workspace, std::string_view field) {
  std::string path = join_workspace_path(workspace, field);
  // The text checks come before the disk is asked: an empty path names nothing, and a NUL would
  // cut the path short in a system call. The result is nullopt for an empty field and for a
  // missing file alike, so callers look at the field itself to tell the two apart.
  if (path.empty() || paths::has_nul(path) || !fs::is_regular_file(path)) return std::nullopt;
  return paths::to_text(path);
}

// The key under which template paths and scanned paths meet: "Songs\A.MP3" and "songs/a.mp3" give
// the same one. It is for comparing only; files are opened by their unfolded path.
std::string to_slash_path(std::string_view path) { return to_lower_full(slashes_forward(paths::to_text(path))); }

// Accepts an optional sign and decimal digits, nothing else: "+1999" gives 1999, while "", "-", "
// 1999" and "1999年" give nullopt.
std::optional<std::int32_t> parse_publish_year(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Magnitudes up to 2^31 fit the range (2^31 itself only when negative).
  constexpr std::int64_t limit = std::int64_t{1} << 31;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so `value` is at most 2^31 before the next multiplication by 10
    // and cannot overflow 64 bits, however long the text is.
    if (value > limit) return std::nullopt;
  }
  if (negative) value = -value;
  // Refuses 2147483648, which passes the check in the loop; -2147483648 is negative by now and
  // goes through.
  if (value > limit - 1) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Every record ends as one call of `sink.row` or `sink.problem`. The sink is called during the
// read, in file order.
void read_template_rows(std::string_view workspace, workspace_template which, const template_sink& sink,
                        const template_opener& open) {
  const template_kind& kind = kind_of(which);
  const std::string path = paths::join(workspace, kind.file_name);
  // A template that is not there is no problem: the function returns without calling the sink.
  if (paths::has_nul(path) || !fs::is_regular_file(path)) return;

  // An `open` that is set replaces the normal way of opening the file; the check above still asks
  // the disk first.
  auto source = open ? open(path) : csv::open_file(path);
  if (!source) {
    sink.problem(std::string(kind.open_failure) + source.error_text());
    return;
  }
  csv::reader reader(std::move(*source));
  auto header = reader.read_header();
  if (!header) {
    // The file exists but could not be read: say so rather than contribute nothing.
    sink.problem(std::string(kind.open_failure) + header.error_text());
    return;
  }

  auto format_text = [&](std::uint64_t index, const std::string& message) {
    std::string text(kind.format_head);
    text += line_of(index);
    text += kind.format_tail;
    text += message;
    return text;
  };

  for (std::uint64_t index = 0;; ++index) {
    csv::read_outcome outcome = reader.next();
    if (std::holds_alternative<csv::end_of_file>(outcome)) return;
    if (auto* refused = std::get_if<csv::refusal>(&outcome)) {
      // A refused record is reported and the loop asks for the next one; only the end of the file
      // ends it.
      sink.problem(format_text(index, refused->message));
      continue;
    }
    auto columns = csv::fill_row(kind.schema, *header, std::get<csv::record>(outcome));
    if (!columns) {
      sink.problem(format_text(index, columns.error_text()));
      continue;
    }
    sink.row(index, std::move(*columns));
  }
}

std::vector<std::string> apply_song_rows(std::string_view workspace, const std::vector<ImportSongRow>& rows,
                                         std::vector<local_audio_entry>& entries) {
  std::vector<std::string> problems;
  // Without rows there is nothing to match, so the keys of all entries need not be computed.
  if (rows.empty()) return problems;

  // Each entry's match key once; the first entry in list order keeps a key.
  std::unordered_map<std::string, std::size_t> by_key;
  by_key.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // `try_emplace` leaves an existing key alone. The map holds indexes into `entries`, which is
    // neither resized nor reordered here.
    by_key.try_emplace(to_slash_path(entries[i].path), i);
  }

  for (const ImportSongRow& row : rows) {
    // An empty audio cell counts as not found without a lookup, and its problem text then ends at
    // the colon.
    auto found = row.audio_file.empty() ? by_key.end()
                                        : by_key.find(to_slash_path(join_workspace_path(workspace, row.audio_file)));
    if (found == by_key.end()) {
      problems.push_back("模板音频不存在：" + row.audio_file);
      continue;
    }
    local_audio_entry& entry = entries[found->second];
    // The row replaces all three values, so an empty cell clears what was there. When two rows
    // name the same audio file, the later one wins.
    entry.title = non_empty(row.title);
    entry.singer = non_empty(row.singer);
    entry.album = non_empty(row.album);

    // Without a lyric cell the entry keeps the lyric file the scan may have found.
    if (row.lyric_file.empty()) continue;
    const std::string norm = slashes_forward(row.lyric_file);
    std::optional<lyric_file> lyric;
    std::string first = join_workspace_path(workspace, norm);
    if (!paths::has_nul(first)) lyric = read_lyric_file(first);
    constexpr std::string_view songs_prefix = "songs/";
    // Second try for a lyric named by its place among the songs: "songs/A/B/x.lrc" is looked up as
    // lyrics/A/B/x.lrc in the workspace. The prefix must match exactly, including case, but
    // backslashes already count as slashes.
    if (!lyric && norm.starts_with(songs_prefix)) {
      std::string second = paths::join(paths::join(workspace, "lyrics"),
                                       paths::native_separators(std::string_view(norm).substr(songs_prefix.size())));
      if (!paths::has_nul(second)) lyric = read_lyric_file(second);
    }
    if (lyric) {
      // Path and bytes are replaced together, so the bytes of an earlier lyric never stay beside a
      // new path. They may be null, for example for a file above `max_lyric_bytes`.
      entry.lyric_path = std::move(lyric->path);
      entry.lyric_bytes = std::move(lyric->bytes);
    } else if (!entry.lyric_path) {
      // Reported only when the entry has no lyric at all; one found by the scan stays in use
      // without a message.
      problems.push_back("模板歌词不存在：" + row.lyric_file);
    }
  }
  return problems;
}

void apply_singer_row(std::string_view workspace, std::uint64_t record_index, const ImportArtistRow& row,
                      std::vector<ImportArtist>& artists, std::vector<std::string>& problems) {
  if (row.name.empty()) {
    problems.push_back("歌手模板第 " + line_of(record_index) + " 行缺少歌手名");
    return;
  }
  auto avatar = resolve_workspace_file(workspace, row.avatar_file);
  // A named picture that cannot be found is reported, but the singer is still added, with a null
  // avatar.
  if (!row.avatar_file.empty() && !avatar) {
    problems.push_back("歌手头像不存在：" + row.avatar_file);
  }
  artists.push_back(
      ImportArtist{row.name, row.alias, row.language, row.genre, row.region, std::move(avatar), row.intro});
}

void apply_album_row(std::string_view workspace, std::uint64_t record_index, const ImportAlbumRow& row,
                     std::vector<ImportAlbum>& albums, std::vector<std::string>& problems) {
  // One text covers both cells, and the row is dropped whichever of them is missing.
  if (row.title.empty() || row.singer.empty()) {
    problems.push_back("专辑模板第 " + line_of(record_index) + " 行缺少专辑名或歌手名");
    return;
  }
  std::optional<std::int32_t> year;
  if (!row.publish_year.empty()) {
    year = parse_publish_year(row.publish_year);
    // An invalid year does not drop the album: it is added without a year, and a missing cover can
    // add a second text for the same row.
    if (!year) {
      problems.push_back("专辑模板第 " + line_of(record_index) + " 行发行年份无效：" + row.publish_year);
    }
  }
  auto cover = resolve_workspace_file(workspace, row.cover_file);
  if (!row.cover_file.empty() && !cover) {
    problems.push_back("专辑封面不存在：" + row.cover_file);
  }
  albums.push_back(ImportAlbum{row.title, row.singer, year, row.company, row.genre, row.language, std::move(cover),
                               row.description});
}

workspace_templates read_workspace_templates(std::string_view workspace, std::vector<local_audio_entry> entries,
                                             const template_opener& open) {
  workspace_templates out;
  out.entries = std::move(entries);

  std::vector<ImportSongRow> song_rows;
  read_template_rows(workspace, workspace_template::song,
                     {[&](std::uint64_t, std::vector<std::string> c) {
                        song_rows.push_back(ImportSongRow{std::move(c[0]), std::move(c[1]), std::move(c[2]),
                                                          std::move(c[3]), std::move(c[4])});
                      },
                      [&](std::string text) { out.song_errors.push_back(std::move(text)); }},
                     open);
  // Counts the rows that were read in full, including those whose audio file is not found below.
  out.song_row_count = song_rows.size();
  for (auto& text : apply_song_rows(workspace, song_rows, out.entries)) {
    out.song_errors.push_back(std::move(text));
  }
  // The rows are used up; their texts are let go before the other templates are read.
  song_rows = {};

  read_template_rows(workspace, workspace_template::singer,
                     {[&](std::uint64_t index, std::vector<std::string> c) {
                        ImportArtistRow row{std::move(c[0]), std::move(c[1]), std::move(c[2]), std::move(c[3]),
                                            std::move(c[4]), std::move(c[5]), std::move(c[6])};
                        // The index goes along because the singer and album texts name a line,
                        // while those of song rows name the file.
                        apply_singer_row(workspace, index, row, out.artists, out.singer_errors);
                      },
                      [&](std::string text) { out.singer_errors.push_back(std::move(text)); }},
                     open);

  read_template_rows(workspace, workspace_template::album,
                     {[&](std::uint64_t index, std::vector<std::string> c) {
                        ImportAlbumRow row{std::move(c[0]), std::move(c[1]), std::move(c[2]), std::move(c[3]),
                                           std::move(c[4]), std::move(c[5]), std::move(c[6]), std::move(c[7])};
                        apply_album_row(workspace, index, row, out.albums, out.album_errors);
                      },
                      [&](std::string text) { out.album_errors.push_back(std::move(text)); }},
                     open);

  return out;
}

}  // namespace orvale::commands
