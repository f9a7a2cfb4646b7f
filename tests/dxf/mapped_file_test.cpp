// A mapped drawing file that another program cuts short while it is read.
#include "dxf/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(MappedFileTest, PagesPastTheNewEndReadAsZeroAndTheCutIsReported) {
  const long page = ::sysconf(_SC_PAGESIZE);
  char path[] = "/tmp/qs-mapped-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text(static_cast<size_t>(3 * page), 'x');
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  {
    qs::dxf::MappedFile mapped(fd, text.size());
    ASSERT_TRUE(mapped.ok());
    EXPECT_EQ(mapped.text(), text);
    EXPECT_FALSE(mapped.cut());
    mapped.release(0, text.size());  // pages handed back are read again from the file
    ASSERT_EQ(::ftruncate(fd, page + 10), 0);
    const std::string_view seen = mapped.text();
    EXPECT_EQ(seen[0], 'x');
    EXPECT_EQ(seen[page + 9], 'x');
    EXPECT_EQ(seen[page + 10], '\0');  // the rest of the last page of the file
    EXPECT_FALSE(mapped.cut());
    EXPECT_EQ(seen[2 * page + 5], '\0');  // a page the file no longer has
    EXPECT_EQ(seen[3 * page - 1], '\0');
    EXPECT_TRUE(mapped.cut());
  }
  ::close(fd);
  ::unlink(path);
}

TEST(MappedFileDeathTest, OtherBusErrorsStillEndTheProcess) {
  char path[] = "/tmp/qs-mapped-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "0\nEOF\n", 6), 6);
  qs::dxf::MappedFile mapped(fd, 6);
  ::close(fd);
  ::unlink(path);
  ASSERT_TRUE(mapped.ok());
  // Ends as it would have without the handler (by the signal, or by the
  // sanitizer's report of it).
  EXPECT_DEATH(::raise(SIGBUS), "");
}

}  // namespace
