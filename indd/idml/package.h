#pragma once
// The IDML package: "mimetype" first, then the parts in name order, every entry stored and dated
// 1980-01-01, so that equal parts give equal bytes and the media type sits at offset 38 as IDML
// readers look for it. What a plain ZIP archive cannot count is refused: more than 65,535
// entries, a name longer than 65,535 bytes, an entry of 4 GiB or more, a package past 4 GB.
// The package is streamed into a sink an entry at a time; embedded contents left out of a part
// are encoded as Base64 straight into the sink, so no part need be held with its contents.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::indd::idml {

inline constexpr std::string_view k_media_type = "application/vnd.adobe.indesign-idml-package";
/// Entries a package holds at most, "mimetype" included.
inline constexpr std::size_t k_max_entries = 65535;
inline constexpr std::size_t k_max_name = 65535;

/// Part bytes by their name inside the package, in byte-wise name order.
using Parts = std::map<std::string, std::string>;

/// Bytes whose Base64 in CDATA sections (as `Xml::base64_cdata` writes them) belongs at offset
/// `at` of a part's text. The bytes are the model's and must outlive the packing.
struct Embedded {
  std::size_t at = 0;
  std::span<const std::uint8_t> bytes;
};
/// The embedded contents of parts, by part name, each part's in the order of their offsets.
using Deferred = std::map<std::string, std::vector<Embedded>, std::less<>>;

/// What the program's own IDML import reads at most: one part, and all parts together.
struct ImportLimits {
  std::uint64_t part = 0, budget = 0;
};
[[nodiscard]] ImportLimits import_limits();

/// Where a package goes: bytes appended in order, and a few of them written again once known (an
/// entry's checksum follows its contents). Offsets count from the package's first byte.
class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  virtual ~Sink() = default;
  /// The package's whole length, told once before its first byte.
  virtual void expect(std::uint64_t /*size*/) {}
  [[nodiscard]] virtual std::expected<void, std::string> append(std::span<const std::uint8_t> bytes) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> rewrite(std::uint64_t at, std::span<const std::uint8_t> bytes) = 0;
  /// After the last byte.
  [[nodiscard]] virtual std::expected<void, std::string> finish() { return {}; }
};

/// Appends to the caller's vector, whatever it held before.
class VectorSink final : public Sink {
 public:
  explicit VectorSink(std::vector<std::uint8_t>& out) : out_(out), start_(out.size()) {}
  void expect(std::uint64_t size) override;
  std::expected<void, std::string> append(std::span<const std::uint8_t> bytes) override;
  std::expected<void, std::string> rewrite(std::uint64_t at, std::span<const std::uint8_t> bytes) override;

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t start_;
};

/// Writes to the caller's open, seekable file from its current offset, through a buffer of
/// `k_buffer` bytes, so that the package is never held whole. The file stays the caller's; one
/// that cannot be written in place (a pipe, a file opened for appending) fails the write.
class FileSink final : public Sink {
 public:
  static constexpr std::size_t k_buffer = std::size_t{1} << 20;
  explicit FileSink(int fd);
  std::expected<void, std::string> append(std::span<const std::uint8_t> bytes) override;
  std::expected<void, std::string> rewrite(std::uint64_t at, std::span<const std::uint8_t> bytes) override;
  std::expected<void, std::string> finish() override;

 private:
  std::expected<void, std::string> flush();

  int fd_;
  std::int64_t start_ = -1;    ///< the file's offset at the package's first byte; -1: not seekable
  std::uint64_t flushed_ = 0;  ///< package bytes in the file
  std::vector<std::uint8_t> buffer_;
};

/// The package of `parts` with their `deferred` contents streamed into `out`, or the reason it
/// cannot be written (then nothing was given to `out`, unless the sink itself failed). A package the
/// import would refuse for its size is refused too.
[[nodiscard]] std::expected<void, std::string> pack(const Parts& parts, const Deferred& deferred, Sink& out,
                                                    ImportLimits limits);
[[nodiscard]] std::expected<void, std::string> pack(const Parts& parts, std::vector<std::uint8_t>& out);
[[nodiscard]] std::expected<void, std::string> pack(const Parts& parts, std::vector<std::uint8_t>& out, ImportLimits limits);

}  // namespace vt::indd::idml
