// The preview reader on arbitrary bytes, as an open file: nothing or at most 4 MiB.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "base/fault.h"
#include "format/file.h"
#include "format/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("preview", MFD_CLOEXEC);
  VT_CHECK(fd >= 0, "a memory file");
  const vt::format::File file(fd);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    VT_CHECK(n > 0, "the input is written");
    done += static_cast<std::size_t>(n);
  }
  VT_CHECK(::lseek(fd, 0, SEEK_SET) == 0, "back to the start");
  if (const auto preview = vt::format::read_preview(file)) VT_CHECK(preview->size() <= (4u << 20), "within 4 MiB");
  return 0;
}
