// The three CSV templates of a catalogue import workspace: the song template decorates the audio
// entries that the workspace scan found, the singer and album templates become `artists` and
// `albums`, and every problem in them becomes one text for `templateErrors`. Reading never fails
// and never writes to disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/audio_scan.hpp"
#include "core/csv.hpp"
#include "core/result.hpp"

namespace orvale::commands {

// File names of the templates, directly in the workspace folder.
inline constexpr std::string_view song_template_name = "音乐资料-歌曲.csv";
inline constexpr std::string_view singer_template_name = "音乐资料-歌手.csv";
inline constexpr std::string_view album_template_name = "音乐资料-专辑.csv";

enum class workspace_template { song, singer, album };

// Rows as read from the templates: one text per column, in column order.
struct ImportSongRow {
  std::string title;       // 歌曲名 (required)
  std::string singer;      // 歌手名 (required)
  std::string album;       // 专辑名
  std::string audio_file;  // 音频文件 (required)
  std::string lyric_file;  // 歌词文件
};

struct ImportArtistRow {
  std::string name;         // 歌手名 (required)
  std::string alias;        // 别名
  std::string language;     // 语种
  std::string genre;        // 风格
  std::string region;       // 地区
  std::string avatar_file;  // 头像文件
  std::string intro;        // 简介
};

struct ImportAlbumRow {
  std::string title;         // 专辑名 (required)
  std::string singer;        // 歌手名 (required)
  std::string publish_year;  // 发行年份
  std::string company;       // 唱片公司
  std::string genre;         // 风格
  std::string language;      // 语种
  std::string cover_file;    // 封面文件
  std::string description;   // 简介
};

// One singer of the singer template. JSON keys: name, alias, language, genre, region,
// avatarPath, intro.
struct ImportArtist {
  std::string name;
  std::string alias;
  std::string language;
  std::string genre;
  std::string region;
  std::optional<std::string> avatar_path;
  std::string intro;
};

// One album of the album template. JSON keys: title, singer, publishYear, company, genre,
// language, coverPath, description.
struct ImportAlbum {
  std::string title;
  std::string singer;
  std::optional<std::int32_t> publish_year;
  std::string company;
  std::string genre;
  std::string language;
  std::optional<std::string> cover_path;
  std::string description;
};

nlohmann::ordered_json to_json(const ImportArtist& artist);
nlohmann::ordered_json to_json(const ImportAlbum& album);
nlohmann::ordered_json to_json(const std::vector<ImportArtist>& artists);
nlohmann::ordered_json to_json(const std::vector<ImportAlbum>& albums);

// What the templates of one workspace gave.
struct workspace_templates {
  // The entries that were passed in, same length and order, some decorated by song rows.
  std::vector<local_audio_entry> entries;
  // Records of the song template that became rows (`templateSongCount`).
  std::uint64_t song_row_count = 0;
  std::vector<ImportArtist> artists;
  std::vector<ImportAlbum> albums;
  // Problem texts of each template, in the order in which they arose.
  std::vector<std::string> song_errors;
  std::vector<std::string> singer_errors;
  std::vector<std::string> album_errors;

  // `templateErrors`: the song texts, then the singer texts, then the album texts.
  std::vector<std::string> template_errors() const;
};

// How a template file is opened; tests put a failing source here. The default opens the file.
using template_opener = std::function<result<std::unique_ptr<csv::byte_source>>(const std::string& path)>;

// Reads the song, singer and album templates of `workspace` (the scan's argument text,
// unchanged), one after the other, and applies the song rows to `entries` (already sorted).
workspace_templates read_workspace_templates(std::string_view workspace, std::vector<local_audio_entry> entries,
                                             const template_opener& open = {});

// What reading one template gives, record by record in file order: a row (its record number
// from 0 and its column texts in column order) or a problem text. A template that is not an
// existing regular file gives nothing.
struct template_sink {
  std::function<void(std::uint64_t record_index, std::vector<std::string> columns)> row;
  std::function<void(std::string text)> problem;
};
void read_template_rows(std::string_view workspace, workspace_template which, const template_sink& sink,
                        const template_opener& open = {});

// Applies the song rows in file order to `entries` (first entry whose match key equals the row's
// audio key wins); returns the problem texts in row order.
std::vector<std::string> apply_song_rows(std::string_view workspace, const std::vector<ImportSongRow>& rows,
                                         std::vector<local_audio_entry>& entries);

// The singer rule and the album rule for the row with record number `record_index`: adds the
// singer or album (when the row has its name) and the row's problem texts in rule order.
void apply_singer_row(std::string_view workspace, std::uint64_t record_index, const ImportArtistRow& row,
                      std::vector<ImportArtist>& artists, std::vector<std::string>& problems);
void apply_album_row(std::string_view workspace, std::uint64_t record_index, const ImportAlbumRow& row,
                     std::vector<ImportAlbum>& albums, std::vector<std::string>& problems);

// A path that a template names, joined to the workspace: trimmed of white space, its separators
// written as the platform's own, then resolved against the workspace folder (paths::resolve: an
// absolute path replaces it, a relative one is joined under it). Nothing is normalised ("." and
// ".." stay). Empty for an empty text.
std::string join_workspace_path(std::string_view workspace, std::string_view field);

// The path text of the existing regular file (links followed) that `field` names, or nullopt
// when the field is empty or names no such file. Any extension is accepted.
std::optional<std::string> resolve_workspace_file(std::string_view workspace, std::string_view field);

// The match key of a path: its text (non-UTF-8 parts as U+FFFD), every "\" as "/", lower-cased
// by the full Unicode mapping.
std::string to_slash_path(std::string_view path);

// The year rule for a non-empty "发行年份": an optional "+" or "-", then one or more ASCII digits
// and nothing else, within the signed 32-bit range (leading zeros allowed). nullopt for any other
// text.
std::optional<std::int32_t> parse_publish_year(std::string_view text);

}  // namespace orvale::commands
