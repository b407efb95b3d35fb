// The release archive's reader on arbitrary bytes, read as a gzip tarball whose listed size is the
// input's own: it never hands on more bytes than its content cap, reading ends (no entry loop past
// the entry bound), and a refusal always says why.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/fault.h"
#include "update/self_update.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace su = vt::update::self_update;
  const su::ArchiveLimits limits{size};
  std::uint64_t handed = 0;
  const auto read = su::read_program(std::span<const std::uint8_t>(data, size), "vellumtrove", limits,
                                     [&](std::span<const std::uint8_t> b) {
                                       handed += b.size();
                                       return std::expected<void, std::string>();
                                     });
  VT_CHECK(handed <= limits.content_cap(), "the program is no larger than the content cap");
  VT_CHECK(read || !read.error().empty(), "a refusal says why");
  return 0;
}
