// Local file reads at the edges the black-box tests cannot reach: memory that cannot be had.
#include "commands/local_files.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "child_process.hpp"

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

}  // namespace
}  // namespace orvale::commands
