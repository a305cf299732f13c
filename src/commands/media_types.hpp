// The audio and lyric file types the commands know, by extension (without the dot): the pickers
// offer them, the folder scans list them and the workspace counts them, so all agree on one list.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "core/text.hpp"

namespace orvale::commands {

inline constexpr std::array<std::string_view, 6> audio_extensions = {"mp3", "flac", "wav", "m4a", "aac", "ogg"};
// Also the order in which a lyric file beside an audio file is looked for.
inline constexpr std::array<std::string_view, 3> lyric_extensions = {"lrc", "txt", "krc"};

// `ext` is one of `known`, ASCII case ignored.
constexpr bool is_one_of(std::string_view ext, std::span<const std::string_view> known) noexcept {
  for (std::string_view k : known) {
    if (ascii_iequals(ext, k)) return true;
  }
  return false;
}

}  // namespace orvale::commands
