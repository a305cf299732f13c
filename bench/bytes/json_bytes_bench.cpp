// The byte-array road against nlohmann::json on the same texts: decoding the arguments of a
// 64 MiB save and encoding the reply of a 32 MiB head read. Each measurement runs in a child
// process of its own, so that its peak memory (VmHWM, reset after the input is built) is its
// own. Prints time and peak-memory ratios (ours / peer); a benchmark, not a test.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/local_files.hpp"
#include "core/args.hpp"
#include "core/json_bytes.hpp"

namespace {

using namespace orvale;

// The fixed seed makes each call with the same size return the same bytes, so both sides of a
// comparison work on equal input. Bytes are filled eight at a time; a size that is not a multiple
// of 8 keeps zeros in its last size % 8 bytes.
std::vector<std::uint8_t> random_bytes(std::size_t size) {
  std::mt19937_64 random(2026);
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::uint64_t v = random();
    std::memcpy(bytes.data() + i, &v, 8);
  }
  return bytes;
}

// `field` has to include the colon, since it is matched as a line prefix and cut off by its
// length. stol then skips the padding and stops at the unit: "VmRSS:   2048 kB" gives 2048.
// Returns -1 when no line matches.
long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

struct sample {
  double ms = 0;
  long peak_kib = 0;  // growth of the peak resident size over the size before the operation
};

// Runs prepare() then, timed, run() in a child process.
sample measure(const std::function<std::function<void()>()>& prepare) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Input is built here, in the child and ahead of both the baseline and the clock, so neither
    // figure includes it.
    auto run = prepare();
    long before = status_kib("VmRSS:");
    {
      // The inner block matters: closing the stream is what pushes the buffered "5" to the kernel
      // before the clock starts. The child leaves through _exit, which runs no destructors, so
      // without the block the reset might never be written.
      std::ofstream clear("/proc/self/clear_refs");
      clear << "5";  // resets VmHWM to the current resident size
    }
    auto start = std::chrono::steady_clock::now();
    run();
    auto end = std::chrono::steady_clock::now();
    sample s;
    s.ms = std::chrono::duration<double, std::milli>(end - start).count();
    s.peak_kib = status_kib("VmHWM:") - before;
    (void)!::write(fds[1], &s, sizeof s);
    ::_exit(0);
  }
  ::close(fds[1]);
  sample s;
  // Reading comes before waitpid and blocks until the child reports. Because the parent has closed
  // its own write end, a child that aborts yields end of file, hence a short read, and the whole
  // benchmark stops.
  if (::read(fds[0], &s, sizeof s) != sizeof s) std::abort();
  ::close(fds[0]);
  int status;
  ::waitpid(pid, &status, 0);
  return s;
}

// Sorts by time alone, so the peak returned belongs to the run with the median time and is not
// itself a median. An even count takes the upper middle: 4 runs pick index 2, the third fastest.
// `runs` must be at least 1.
sample median_of(int runs, const std::function<std::function<void()>()>& prepare) {
  std::vector<sample> all;
  for (int i = 0; i < runs; ++i) all.push_back(measure(prepare));
  std::sort(all.begin(), all.end(), [](const sample& a, const sample& b) { return a.ms < b.ms; });
  return all[all.size() / 2];
}

void report(const char* what, const sample& ours, const sample& peer) {
  std::printf("%s\n", what);
  std::printf("  byte road      %9.1f ms  %8.1f MiB peak\n", ours.ms, ours.peak_kib / 1024.0);
  std::printf("  nlohmann::json %9.1f ms  %8.1f MiB peak\n", peer.ms, peer.peak_kib / 1024.0);
  // Below 1 means the byte road used less. A peer peak of zero or less prints 0.000 for memory
  // instead of dividing by it.
  std::printf("  ratio (ours / peer): time %.3f, peak memory %.3f\n", ours.ms / peer.ms,
              peer.peak_kib > 0 ? static_cast<double>(ours.peak_kib) / peer.peak_kib : 0.0);
}

// Writes to a volatile must be carried out, which keeps the measured results in use.
volatile std::size_t sink;

}  // namespace

int main(int argc, char** argv) {
  // atoi turns non-numeric text into 0, which max raises to 1, as median_of needs.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::size_t save_size = std::size_t{64} << 20;
  const std::size_t head_size = std::size_t{32} << 20;

  auto save_args = [save_size] {
    auto bytes = random_bytes(save_size);
    std::string text = R"({"directory":"/home/user/Music/下载","fileName":"示例 歌曲.flac","bytes":)";
    json::append_byte_array(text, bytes);
    text += '}';
    return text;
  };

  sample decode_ours = median_of(runs, [&] {
    // std::function requires a copyable callable; the shared_ptr lets its copies share one large
    // text instead of duplicating it.
    auto text = std::make_shared<std::string>(save_args());
    return std::function<void()>([text] {
      // Moves the text out, so this closure is good for a single call; measure() makes just one
      // per child.
      args_reader reader("save_downloaded_file_to_directory", payload{std::move(*text), std::nullopt});
      auto directory = reader.text("directory");
      auto file_name = reader.text("fileName");
      auto bytes = reader.bytes("bytes");
      if (!directory || !file_name || !bytes) std::abort();
      sink = bytes->size();
    });
  });
  sample decode_peer = median_of(runs, [&] {
    auto text = std::make_shared<std::string>(save_args());
    return std::function<void()>([text] {
      auto doc = nlohmann::json::parse(*text);
      auto directory = doc.at("directory").get<std::string>();
      auto file_name = doc.at("fileName").get<std::string>();
      auto bytes = doc.at("bytes").get<std::vector<std::uint8_t>>();
      sink = bytes.size() + directory.size() + file_name.size();
    });
  });
  report("decode the arguments of a 64 MiB save_downloaded_file_to_directory", decode_ours, decode_peer);

  sample encode_ours = median_of(runs, [&] {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(random_bytes(head_size));
    return std::function<void()>([bytes] {
      payload reply = commands::local_file_bytes("示例 歌曲.flac", std::move(*bytes));
      std::string text = json::to_text(reply);
      sink = text.size();
    });
  });
  sample encode_peer = median_of(runs, [&] {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(random_bytes(head_size));
    return std::function<void()>([bytes] {
      nlohmann::ordered_json reply;
      reply["fileName"] = "示例 歌曲.flac";
      // nlohmann::json turns the vector into an ordinary array with one JSON value per byte, and
      // that conversion is part of the timed work. ordered_json keeps fileName ahead of bytes.
      reply["bytes"] = std::move(*bytes);
      std::string text = reply.dump();
      sink = text.size();
    });
  });
  report("encode the reply of a 32 MiB read_local_file_head_bytes", encode_ours, encode_peer);
  return 0;
}
