// Where the scans find an audio file's lyric file and how they read it: beside the audio file,
// through the folder a walk holds open, and in a workspace's lyric folders listed once per scan.
// The commands' own texts and the walk live in audio_scan.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/audio_scan.hpp"
#include "core/fs_walk.hpp"

namespace orvale::commands {

// The first of <stem>.{lrc,txt,krc} beside `audio_path`. `dir`, when not plain, is the audio
// file's folder as a walk holds it open, and `listing`, when given, is what that folder held when
// it was listed: a candidate that cannot be among those names is not looked up.
std::optional<lyric_file> sidecar_lyric(std::string_view audio_path, fs::dir_ref dir,
                                        const fs::folder_listing* listing);

// The lyric folders of a workspace that its walk looks into, each listed once per scan, so that
// the candidates of thousands of songs are judged against memory before the disk is asked. A
// folder that is missing gives nothing; one that exists but cannot be listed, or whose listing
// ends early, is asked directly.
class lyric_folders {
 public:
  std::optional<lyric_file> find(const std::string& folder, std::string_view stem);

 private:
  struct listed_folder {
    bool missing = false;
    std::vector<std::string> names;
    std::vector<std::string_view> views;
    std::optional<fs::folder_listing> listing;
  };

  static std::unique_ptr<listed_folder> load(const std::string& folder);

  std::unordered_map<std::string, std::unique_ptr<listed_folder>> cache_;
};

}  // namespace orvale::commands
