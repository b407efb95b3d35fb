#include "base/read_to_end.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace vt::base {
namespace {

constexpr std::size_t probe = k_read_probe_bytes;

/// An open file holding `size` bytes of a pattern, positioned at its start.
class File {
 public:
  explicit File(std::size_t size) : fd_(::memfd_create("read-to-end", MFD_CLOEXEC)), bytes_(size) {
    for (std::size_t i = 0; i < size; ++i) bytes_[i] = std::uint8_t((i * 31) % 251);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::write(fd_, bytes_.data(), size), ssize_t(size));
    EXPECT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
  }
  ~File() { ::close(fd_); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] std::vector<std::uint8_t> first(std::size_t n) const {
    return {bytes_.begin(), bytes_.begin() + std::ptrdiff_t(std::min(n, bytes_.size()))};
  }

 private:
  int fd_;
  std::vector<std::uint8_t> bytes_;
};

TEST(ReadToEnd, AFileAsLongAsItStatedFillsABufferOfItsOwnSize) {
  // Sizes on both sides of the probe and of the reserved size, and limits below the size.
  struct Case {
    std::size_t size;
    std::uint64_t limit;
  };
  constexpr Case cases[] = {{0, 100},           {1, 100},           {probe - 1, 1 << 20}, {probe, 1 << 20},
                            {probe + 1, 1 << 20}, {3 * probe + 7, 1 << 20}, {(1 << 20) + 1, 4 << 20},
                            {5000, probe},      {5000, 5000},       {5000, 4999},         {5000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes, limit " << c.limit);
    File file(c.size);
    const auto got = read_to_end<std::uint8_t>(file.fd(), c.size, c.limit);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, file.first(std::size_t(c.limit)));
    EXPECT_EQ(got->capacity(), got->size());
  }
}

TEST(ReadToEnd, AStatedLengthThatIsWrongStillReadsToTheEndOrTheLimit) {
  // Stated short of the end by less than, exactly and more than a probe; past the end; none.
  struct Case {
    std::size_t size;
    std::uint64_t stated, limit;
  };
  constexpr Case cases[] = {{5000, 4999, 1 << 20},          {5000, 5000 - probe, 1 << 20},
                            {5000, 5000 - probe + 1, 1 << 20}, {5 * probe, probe - 1, 1 << 20},
                            {5 * probe, 0, 1 << 20},        {5 * probe, 0, 2 * probe + 3},
                            {5 * probe, 100, probe},        {100, 5000, 1 << 20},
                            {0, 5000, 1 << 20},             {5000, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes stated as " << c.stated << ", limit " << c.limit);
    File file(c.size);
    const auto got = read_to_end<std::byte>(file.fd(), c.stated, c.limit);
    ASSERT_TRUE(got);
    const auto want = file.first(std::size_t(c.limit));
    ASSERT_EQ(got->size(), want.size());
    EXPECT_TRUE(std::equal(got->begin(), got->end(), want.begin(),
                           [](std::byte a, std::uint8_t b) { return std::uint8_t(a) == b; }));
  }
}

TEST(ReadToEnd, KernelFilesStatingNoLengthAreReadToTheEndOrTheLimit) {
  // Every byte of these comes through the probe and the buffers it grows.
  const auto read = [](const char* path, std::uint64_t limit) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    auto got = read_to_end<std::uint8_t>(fd, 0, limit);
    ::close(fd);
    return got;
  };
  for (const char* path : {"/proc/self/status", "/proc/self/smaps"}) {
    const auto whole = read(path, 1 << 24);
    ASSERT_TRUE(whole) << path;
    ASSERT_GT(whole->size(), 500u) << path;
    EXPECT_EQ(whole->back(), '\n') << path;
    for (const std::uint64_t limit : {std::uint64_t{10}, std::uint64_t{300}, probe - 1, probe + 1000, 2 * probe + 1000}) {
      // The process changes between reads: a margin keeps the limit short of the end.
      if (limit + 200 > whole->size()) continue;
      SCOPED_TRACE(::testing::Message() << path << ", limit " << limit);
      const auto got = read(path, limit);
      ASSERT_TRUE(got);
      EXPECT_EQ(got->size(), limit);
      EXPECT_TRUE(std::equal(got->begin(), got->begin() + 5, whole->begin()));
    }
  }
}

TEST(ReadToEnd, ShortReadsPastTheStatedLengthStopAtTheLimit) {
  // Records of 1,000 bytes, one a read: the third probe comes back short of its room, and the
  // buffer it grew holds room past the limit for the read after it.
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  const std::vector<std::uint8_t> record(1000, 7);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(::write(ends[1], record.data(), record.size()), 1000);
  ::close(ends[1]);
  const auto got = read_to_end<std::uint8_t>(ends[0], 0, 3500);
  ::close(ends[0]);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 3500u);
}

TEST(ReadToEnd, AFailedReadGivesItsError) {
  const int fd = ::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_to_end<std::uint8_t>(fd, 0, 100).error(), EISDIR);
  EXPECT_EQ(read_to_end<std::uint8_t>(fd, 100, 100).error(), EISDIR);
  ::close(fd);
  EXPECT_EQ(read_to_end<std::uint8_t>(-1, 0, 100).error(), EBADF);
}

}  // namespace
}  // namespace vt::base
