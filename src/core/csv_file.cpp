// The CSV reader's source of bytes from a file on disk, over the platform's file layer.
#include <utility>

#include "core/csv.hpp"
#include "core/file.hpp"

namespace orvale::csv {

namespace {

class file_source final : public byte_source {
 public:
  explicit file_source(fs::file file) : file_(std::move(file)) {}

  result<std::size_t> read(std::span<char> out) override { return file_.read_some(out.data(), out.size()); }

 private:
  fs::file file_;
};

}  // namespace

result<std::unique_ptr<byte_source>> open_file(const std::string& path) {
  auto opened = fs::open_read(path);
  if (!opened) return std::move(opened).take_error();
  return std::unique_ptr<byte_source>(std::make_unique<file_source>(std::move(opened).value()));
}

}  // namespace orvale::csv
