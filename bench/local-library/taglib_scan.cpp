// The floor of the local library scan: reads, natively with TagLib, what the page takes from each
// file (title, artist, album, genre, unsynchronised lyrics, the first picture and the duration).
//   taglib-scan FILE...   prints the elapsed milliseconds and how many files gave a title, a cover
//                         and a duration
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/xiphcomment.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Zero stands for absent: no picture, no text, or no duration of at least a whole second.
struct found {
  bool title = false;
  int seconds = 0;
  std::size_t cover_bytes = 0;
  std::size_t text_bytes = 0;
};

// A file without an ID3v2 tag still returns its duration, which is read first; the other fields
// keep their defaults.
found read_mp3(const char* path) {
  found out;
  TagLib::MPEG::File file(path, true, TagLib::AudioProperties::Average);
  if (const auto* audio = file.audioProperties()) out.seconds = audio->lengthInSeconds();
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
  if (!tag) return out;
  // to8Bit(true) yields UTF-8, so text_bytes counts encoded bytes, not characters: "é" adds 2.
  std::string text =
      tag->title().to8Bit(true) + tag->artist().to8Bit(true) + tag->album().to8Bit(true) + tag->genre().to8Bit(true);
  out.title = !tag->title().isEmpty();
  // frameList hands out base-class frame pointers, so the cast selects real lyrics frames and
  // skips others under the same ID. The break keeps just the first match.
  for (auto* frame : tag->frameList("USLT")) {
    if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame)) {
      text += lyrics->text().to8Bit(true);
      break;
    }
  }
  for (auto* frame : tag->frameList("APIC")) {
    if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
      out.cover_bytes = picture->picture().size();
      break;
    }
  }
  out.text_bytes = text.size();
  return out;
}

// Unlike read_mp3, a missing comment block does not end the read: FLAC pictures are stored outside
// it and are still looked up.
found read_flac(const char* path) {
  found out;
  TagLib::FLAC::File file(path, true, TagLib::AudioProperties::Average);
  if (const auto* audio = file.audioProperties()) out.seconds = audio->lengthInSeconds();
  std::string text;
  if (TagLib::Ogg::XiphComment* comment = file.xiphComment()) {
    text = comment->title().to8Bit(true) + comment->artist().to8Bit(true) + comment->album().to8Bit(true) +
           comment->genre().to8Bit(true);
    out.title = !comment->title().isEmpty();
    const auto& fields = comment->fieldListMap();
    // The isEmpty test guards front(), which needs at least one value.
    if (auto it = fields.find("LYRICS"); it != fields.end() && !it->second.isEmpty())
      text += it->second.front().to8Bit(true);
  }
  const auto pictures = file.pictureList();
  if (!pictures.isEmpty()) out.cover_bytes = pictures.front()->data().size();
  out.text_bytes = text.size();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  int titles = 0;
  int covers = 0;
  int durations = 0;
  std::size_t bytes = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    // Matches the exact lower-case suffix: "song.flac" has 9 characters and is compared from index
    // 4. Every other name goes to read_mp3, including a bare ".flac", which fails the length test.
    const bool flac = path.size() > 5 && path.compare(path.size() - 5, 5, ".flac") == 0;
    const found f = flac ? read_flac(argv[i]) : read_mp3(argv[i]);
    titles += f.title ? 1 : 0;
    covers += f.cover_bytes > 0 ? 1 : 0;
    durations += f.seconds > 0 ? 1 : 0;
    bytes += f.cover_bytes + f.text_bytes;
  }
  // One elapsed time for the whole list, covering file opening as well as tag reading; it is not a
  // per-file average.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("{\"ms\":%.3f,\"titles\":%d,\"covers\":%d,\"durations\":%d,\"bytes\":%zu}\n", ms, titles, covers,
              durations, bytes);
  return 0;
}
