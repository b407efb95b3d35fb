#pragma once
// The one ZIP writer of the program's packages: an archive built in memory, entries in the order
// added, each stored or compressed with DEFLATE and stamped 1980-01-01 00:00:00, so that equal
// contents give equal bytes. The Deflate level is the writer's, 1 (fastest) to 9 (smallest); 6 is
// zlib's own default, about as small as 9 on XML for far less time.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "doc/asset.h"

namespace vt::format {

class ZipWriter {
 public:
  static constexpr int k_default_level = 6;

  /// `expected` is the archive's likely size, reserved at once. A level outside 1 to 9 makes every
  /// compressed entry fail.
  explicit ZipWriter(std::size_t expected, int level = k_default_level);
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter();

  /// Compressed entries are compressed at once; the bytes of a stored one must stay alive until
  /// `finish`, which is when the archive is written. The error is the ZIP library's text.
  [[nodiscard]] std::expected<void, std::string> add(const std::string& name, std::span<const std::uint8_t> data,
                                                     bool deflate);
  /// The archive's bytes; nothing can be added afterwards.
  [[nodiscard]] std::expected<doc::Bytes, std::string> finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vt::format
