// Local file reads at the edges the black-box tests cannot reach: memory that cannot be had, and
// the head read that the message road takes as a sealed memory file.
#include "commands/local_files.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "shell/sealed_memfd.hpp"

namespace orvale::commands {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a child process limited to `bytes` of address space; gives what it reports.
std::string with_address_space_limit(rlim_t bytes, const std::function<std::string()>& body) {
  return orvale::testing::in_child(
      [bytes] {
        rlimit rl{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &rl);
        return std::string();
      },
      body);
}

TEST(LocalFileReads, AFileTooLargeForMemoryAnswersOutOfMemory) {
  // A sparse 4 GiB file costs no disk space; reading it whole needs 4 GiB of memory.
  std::string pattern = (fs::temp_directory_path() / "orvale-big.XXXXXX").string();
  int fd = ::mkstemp(pattern.data());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
  ::close(fd);
  std::string answer = with_address_space_limit(std::size_t{1} << 30, [&] {
    auto read = read_local_file_bytes(pattern);
    return read ? std::string("read") : read.error_text();
  });
  fs::remove(pattern);
  EXPECT_EQ(answer, "out of memory");
}

TEST(LocalFileReads, ReplyKeepsTheBytesOutOfTheJson) {
  payload p = local_file_bytes("a \"b\".mp3", {1, 2});
  EXPECT_EQ(p.json, R"({"fileName":"a \"b\".mp3"})");
  EXPECT_EQ(p.bytes, (std::vector<std::uint8_t>{1, 2}));
}

struct head_case {
  const char* name;
  std::size_t file_bytes;
  std::uint64_t max_bytes;
};

class SealedHeadRead : public ::testing::TestWithParam<head_case> {};

// The sealed memory file holds exactly what the buffered read gives: the file's first bytes, cut
// at the asked count or where the file ends, and nothing anyone could change any more.
TEST_P(SealedHeadRead, HoldsTheSameBytesAsTheBufferedRead) {
  const head_case& c = GetParam();
  const fs::path path = fs::temp_directory_path() / ("orvale-head-" + std::to_string(::getpid()) + "-" + c.name);
  std::vector<std::uint8_t> content(c.file_bytes);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>((i * 131 + i / 251) & 0xff);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));

  auto buffered = read_local_file_head_bytes(path.string(), c.max_bytes);
  auto sealed = read_local_file_head_bytes(path.string(), c.max_bytes, true);
  fs::remove(path);
  ASSERT_TRUE(buffered.ok() && sealed.ok());
  ASSERT_TRUE(buffered->bytes.has_value());
  EXPECT_EQ(sealed->json, buffered->json);
  EXPECT_FALSE(sealed->bytes.has_value());
  ASSERT_TRUE(sealed->sealed);
  const std::uint64_t size = sealed->sealed->size;
  ASSERT_EQ(size, buffered->bytes->size());
  EXPECT_TRUE(shell::is_sealed_memfd(sealed->sealed->fd, size));
  std::vector<std::uint8_t> got(size);
  ASSERT_TRUE(size == 0 || shell::read_sealed_memfd(sealed->sealed->fd, got.data(), size));
  EXPECT_EQ(got, *buffered->bytes);
}

INSTANTIATE_TEST_SUITE_P(Heads, SealedHeadRead,
                         ::testing::Values(head_case{"shorter-than-asked", 70'000, 262'144},
                                           head_case{"cut-at-the-count", 3'000'000, 262'144},
                                           head_case{"sixteen-mib-of-more", 17'000'000, 16'777'216},
                                           head_case{"empty-file", 0, 262'144}, head_case{"nothing-asked", 4'096, 0},
                                           head_case{"past-the-cap", 100, ~std::uint64_t{0}}),
                         [](const ::testing::TestParamInfo<head_case>& info) {
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

TEST(LocalFileReads, SealedHeadReadOfAMissingFileAnswersAsTheBufferedOne) {
  auto sealed = read_local_file_head_bytes("/nonexistent/orvale/song.mp3", 16, true);
  ASSERT_FALSE(sealed.ok());
  EXPECT_EQ(sealed.error_text(), file_missing_text);
}

}  // namespace
}  // namespace orvale::commands
