// Content types of the files the shell serves, by file extension (letter case ignored). Shared by
// the asset embedding tool and the asset scheme, so both give a file the same type.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace orvale::shell {

// Only the last extension of the last path component counts: "covers/a.b.PNG" gives "png", so
// image/png. The result views a string literal and stays valid after the call.
inline std::string_view content_type_for(std::string_view file_name) {
  struct entry {
    std::string_view extension;
    std::string_view type;
  };
  // Extensions stand here without the dot and in lower case. Only the file's own extension is
  // lowered before comparing, so an entry with a capital would never match.
  static constexpr entry table[] = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"md", "text/markdown; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"lrc", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"bmp", "image/bmp"},
      {"ico", "image/x-icon"},
      {"avif", "image/avif"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
      {"mp3", "audio/mpeg"},
      {"flac", "audio/flac"},
      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},
      {"m4a", "audio/mp4"},
      {"aac", "audio/aac"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
      {"csv", "text/csv; charset=utf-8"},
      {"xml", "application/xml"},
  };
  // Folders are cut off first, or the dot in "v1.2/readme" would start an extension.
  const auto slash = file_name.find_last_of('/');
  const auto name = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  // A leading dot marks a hidden file, not an extension: ".json" gets the generic type.
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF,
  // which a plain char beyond ASCII can be.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& e : table)
    if (e.extension == ext) return e.type;
  // Unknown extensions end here, as does the empty one of "name.".
  return "application/octet-stream";
}

}  // namespace orvale::shell
