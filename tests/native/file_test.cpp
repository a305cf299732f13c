/*
 * Writes ten known bytes to a temporary file and checks what positioned reads return inside,
 * across and past its end.
 */
#include "core/file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace orvale::fs {
namespace {

namespace fsys = std::filesystem;

TEST(FileReads, ReadAtGivesTheBytesFromAnOffsetUpToTheEnd) {
  const fsys::path path =
      fsys::temp_directory_path() / ("orvale-read-at-" + std::to_string(std::random_device{}()) + ".bin");
  std::ofstream(path, std::ios::binary) << "0123456789";
  struct row {
    std::uint64_t offset;
    std::size_t size;
    std::string bytes;
  };
  const row rows[] = {
      {0, 10, "0123456789"}, {3, 4, "3456"}, {7, 10, "789"}, {9, 1, "9"}, {10, 4, ""}, {1000, 4, ""}, {2, 0, ""},
  };
  {
    // The enclosing block destroys the opened file before the removal below.
    auto opened = open_read(path.string());
    ASSERT_TRUE(opened.ok()) << opened.error_text();
    for (const auto& r : rows) {
      // A short read is a success: size 10 at offset 7 gives 3 bytes and offset 10 gives 0, so
      // just the first *got bytes are compared.
      std::string buffer(r.size, '\0');
      const auto got = opened->read_at(buffer.data(), buffer.size(), r.offset);
      ASSERT_TRUE(got.ok()) << got.error_text();
      EXPECT_EQ(buffer.substr(0, *got), r.bytes) << r.offset << "+" << r.size;
    }
  }
  std::error_code ignored;
  fsys::remove(path, ignored);
}

}  // namespace
}  // namespace orvale::fs
