// A file mapped for reading that another program may cut short while it is
// read: touching a page past the new end of the file would end the process
// (SIGBUS). While a MappedFile is open, such a page reads as zero bytes
// instead and cut() says so, so the reader can refuse the file.
#pragma once

#include <cstddef>
#include <string_view>

namespace qs::dxf {

class MappedFile {
 public:
  // Maps `size` bytes of the open file `fd` (which may be closed afterwards);
  // ok() is false when it cannot be mapped.
  MappedFile(int fd, std::size_t size);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool ok() const { return base_ != nullptr; }
  std::string_view text() const { return {base_, size_}; }
  // Hands back the pages of [from, to) already read.
  void release(std::size_t from, std::size_t to) const;
  // Whether the file was found shorter than it was when mapped.
  bool cut() const;

 private:
  const char* base_ = nullptr;
  std::size_t size_ = 0;
  int slot_ = -1;  // in the table the signal handler looks through
};

}  // namespace qs::dxf
