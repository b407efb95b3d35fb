// The release archive's reader on tar data of the fuzzer's, gzip-compressed here so that mutations
// reach the tar reader rather than die in the gzip checksum; the listed size is the compressed
// file's, as a release lists it. The reader never hands on more bytes than its content cap,
// reading ends (no entry loop past the entry bound), and a refusal always says why.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/fault.h"
#include "update/self_update.h"

namespace {

std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> data) {
  z_stream z{};
  // 15 window bits, plus 16 for the gzip wrapper.
  VT_CHECK(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK,
           "deflate starts");
  std::vector<std::uint8_t> out(deflateBound(&z, data.size()));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  VT_CHECK(deflate(&z, Z_FINISH) == Z_STREAM_END, "the bound holds the whole stream");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace su = vt::update::self_update;
  const std::vector<std::uint8_t> archive = gzip(std::span<const std::uint8_t>(data, size));
  const su::ArchiveLimits limits{archive.size()};
  std::uint64_t handed = 0;
  const auto read = su::read_program(archive, "vellumtrove", limits, [&](std::span<const std::uint8_t> b) {
    handed += b.size();
    return std::expected<void, std::string>();
  });
  VT_CHECK(handed <= limits.content_cap(), "the program is no larger than the content cap");
  VT_CHECK(read || !read.error().empty(), "a refusal says why");
  return 0;
}
