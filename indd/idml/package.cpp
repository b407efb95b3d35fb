/*
 * Builds a ZIP archive of stored entries and streams it into a sink. The main pack sizes every
 * entry and checks the limits first, then writes each local header with its contents, and last the
 * central directory and the end record. Pieces weaves the Base64 of embedded contents into a
 * part's text; such a part's checksum is known only afterwards and is patched into its header
 * through the sink's rewrite. VectorSink works in memory, while FileSink buffers and must tell
 * bytes still in the buffer from bytes already in the file.
 */
#include "indd/idml/package.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "idml/package/package.h"
#include "idml/xml/write.h"

namespace vt::indd::idml {

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Continues a running checksum, so pieces fed in order, starting from 0, give the same result as
// the whole text at once.
std::uint32_t crc_of(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
}

// The fields as the ZIP library wrote them before the package was streamed, so that a package
// keeps its bytes: made by version 6.3 on Unix, version 1.0 needed for stored data, and the
// attributes of a plain file readable and writable by all.
constexpr std::uint16_t k_made_by = 0x033F, k_needed = 10, k_date = 0x0021;
constexpr std::uint32_t k_file_attributes = 0100666u << 16;

/// Little-endian fields into a small record.
class Record {
 public:
  explicit Record(std::size_t size) { bytes_.reserve(size); }
  // Only the low 16 bits are kept, so a larger value is cut silently; pack checks name lengths and
  // the entry count beforehand for that reason.
  Record& u16(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  // The low half goes first, so 0x04034B50 comes out as the bytes 50 4B 03 04.
  Record& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Record& text(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The name is a view of a key in the caller's parts, which must outlive the entry. One size is
// enough because stored data is as long packed as unpacked, and offset is where the local header
// starts in the package.
struct Entry {
  std::string_view name;
  std::uint32_t crc = 0, size = 0, offset = 0;
};

/// UTF-8 is flagged only for a name that is not plain ASCII.
std::uint16_t name_flags(std::string_view name) {
  // Without the cast a platform with signed char would see bytes from 0x80 up as negative and
  // never set the flag.
  return std::ranges::any_of(name, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) ? 0x0800 : 0;
}

// The fixed fields take 30 bytes. The checksum follows 4 + 2 + 2 + 2 + 2 + 2 = 14 bytes, the
// distance pack uses to patch it, so a change to the fields before it must change that number too.
Record local_header(const Entry& e) {
  Record r(30 + e.name.size());
  r.u32(0x04034B50).u16(k_needed).u16(name_flags(e.name)).u16(0).u16(0).u16(k_date);
  r.u32(e.crc).u32(e.size).u32(e.size).u16(static_cast<std::uint32_t>(e.name.size())).u16(0).text(e.name);
  return r;
}

// The fixed fields take 46 bytes. This repeats the checksum and adds the entry's offset, so it can
// be built only after the entry's contents have been written.
Record central_record(const Entry& e) {
  Record r(46 + e.name.size());
  r.u32(0x02014B50).u16(k_made_by).u16(k_needed).u16(name_flags(e.name)).u16(0).u16(0).u16(k_date);
  r.u32(e.crc).u32(e.size).u32(e.size).u16(static_cast<std::uint32_t>(e.name.size())).u16(0).u16(0).u16(0).u16(0).u32(k_file_attributes);
  r.u32(e.offset).text(e.name);
  return r;
}

/// One part's text with its embedded contents put back, a piece at a time.
class Pieces {
 public:
  Pieces(std::string_view text, std::span<const Embedded> embedded) : text_(text), embedded_(embedded) {}

  /// The next piece (into `scratch` for encoded contents); empty when all were given.
  std::span<const std::uint8_t> next(std::string& scratch) {
    // For a text of 10 bytes with contents at 4, the calls give bytes 0 to 3, the encoded contents
    // in one or more pieces, bytes 4 to 9, and then an empty span.
    while (true) {
      if (encoding_) {
        scratch.clear();
        // The piece points into scratch, which the next call clears, so the caller must be done
        // with it by then.
        if (encoding_->next(scratch)) return bytes_of(scratch);
        encoding_.reset();
        ++index_;
      }
      const std::size_t until = index_ < embedded_.size() ? embedded_[index_].at : text_.size();
      // When contents sit at the very start or two share an offset, there is no text between them.
      // That stretch is skipped, since an empty piece would tell the caller that the part is over.
      if (at_ < until) {
        const std::string_view piece = text_.substr(at_, until - at_);
        at_ = until;
        return bytes_of(piece);
      }
      if (index_ >= embedded_.size()) return {};
      encoding_.emplace(embedded_[index_].bytes);
    }
  }

 private:
  std::string_view text_;
  std::span<const Embedded> embedded_;
  // at_ counts the text bytes already given out; index_ is the embedded item being encoded or
  // waited for, and moves on only when its encoding is used up.
  std::size_t at_ = 0, index_ = 0;
  std::optional<vt::idml::xml::Base64Cdata> encoding_;
};

}  // namespace

ImportLimits import_limits() { return {vt::idml::k_part_limit, vt::idml::k_package_budget}; }

void VectorSink::expect(std::uint64_t size) { out_.reserve(out_.size() + static_cast<std::size_t>(size)); }

std::expected<void, std::string> VectorSink::append(std::span<const std::uint8_t> bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  return {};
}

std::expected<void, std::string> VectorSink::rewrite(std::uint64_t at, std::span<const std::uint8_t> bytes) {
  // Package offsets start at 0, so start_ skips what the vector held before. The range must
  // already have been appended.
  std::ranges::copy(bytes, out_.begin() + static_cast<std::ptrdiff_t>(start_ + at));
  return {};
}

FileSink::FileSink(int fd) : fd_(fd) {
  // A file opened for appending takes every write at its end, the checksums' too.
  const int flags = ::fcntl(fd, F_GETFL);
  // For a pipe or a file opened for appending, start_ keeps its -1. A constructor cannot return an
  // error, so the failure comes from the first flush or in-file rewrite.
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (flags >= 0 && (flags & O_APPEND) == 0 && at >= 0) start_ = at;
  buffer_.reserve(k_buffer);
}

std::expected<void, std::string> FileSink::flush() {
  if (start_ < 0) return std::unexpected(std::string("the package's file cannot be written in place"));
  std::size_t done = 0;
  // write may take only part of the buffer, so the loop carries on from done; a return of 0 sets
  // no errno, hence EIO in the message.
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(fmt::format("the package could not be written: {}", std::strerror(n < 0 ? errno : EIO)));
    done += static_cast<std::size_t>(n);
  }
  // Counted only once the whole buffer is out. This keeps the first byte of the buffer at package
  // offset flushed_, which rewrite relies on.
  flushed_ += buffer_.size();
  buffer_.clear();
  return {};
}

std::expected<void, std::string> FileSink::append(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // Takes what still fits. The buffer is flushed as soon as it is full, so the next round has
    // room again.
    const std::size_t n = std::min(bytes.size(), k_buffer - buffer_.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
    if (buffer_.size() == k_buffer)
      if (auto f = flush(); !f) return f;
  }
  return {};
}

// A range that begins in the file and ends in the buffer is flushed first, after which it lies
// wholly in the file and takes the pwrite path.
std::expected<void, std::string> FileSink::rewrite(std::uint64_t at, std::span<const std::uint8_t> bytes) {
  // Bytes still in the buffer are changed there; the rest in the file.
  if (at < flushed_ && at + bytes.size() > flushed_)
    if (auto f = flush(); !f) return f;
  if (at >= flushed_) {
    std::ranges::copy(bytes, buffer_.begin() + static_cast<std::ptrdiff_t>(at - flushed_));
    return {};
  }
  if (start_ < 0) return std::unexpected(std::string("the package's file cannot be written in place"));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pwrite leaves the file's offset alone, so later flushes still continue at the end of the
    // package.
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(static_cast<std::uint64_t>(start_) + at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(fmt::format("the package could not be written: {}", std::strerror(n < 0 ? errno : EIO)));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Nothing else writes out a buffer that is only partly full, so without this call the package
// would lose its tail.
std::expected<void, std::string> FileSink::finish() { return flush(); }

std::expected<void, std::string> pack(const Parts& parts, std::vector<std::uint8_t>& out) {
  return pack(parts, out, import_limits());
}

std::expected<void, std::string> pack(const Parts& parts, std::vector<std::uint8_t>& out, ImportLimits limits) {
  VectorSink sink(out);
  return pack(parts, {}, sink, limits);
}

std::expected<void, std::string> pack(const Parts& parts, const Deferred& deferred, Sink& out, ImportLimits limits) {
  // The limits are checked before anything is written: past them the archive's 16- and 32-bit
  // fields would wrap and a corrupt package would pass for a good one.
  if (parts.size() + 1 > k_max_entries) return std::unexpected(std::string("too many entries for an IDML package"));
  std::vector<Entry> entries;
  entries.reserve(parts.size() + 1);
  std::vector<std::span<const Embedded>> contents;
  contents.reserve(parts.size() + 1);
  std::uint64_t total = 22;
  auto count = [&](std::string_view name, std::uint64_t size, std::span<const Embedded> embedded) -> std::expected<void, std::string> {
    if (name.size() > k_max_name) return std::unexpected(std::string("entry name too long for an IDML package"));
    if (size >= (std::uint64_t{1} << 32)) return std::unexpected(std::string("entry too large"));
    // The name counts twice, in the local header and in the directory. With "mimetype" alone the
    // package comes to 22 + 30 + 46 + 16 + 43 = 157 bytes.
    total += 30 + 46 + 2 * std::uint64_t{name.size()} + size;
    entries.push_back({name, 0, static_cast<std::uint32_t>(size), 0});
    contents.push_back(embedded);
    return {};
  };
  if (auto c = count("mimetype", k_media_type.size(), {}); !c) return c;
  // This sums contents only, for the import's budget, while total includes headers and names for
  // the 4 GiB bound.
  std::uint64_t read = k_media_type.size();
  for (const auto& [name, text] : parts) {
    std::span<const Embedded> embedded;
    if (const auto it = deferred.find(name); it != deferred.end()) embedded = it->second;
    std::uint64_t size = text.size();
    std::size_t last = 0;
    for (const Embedded& e : embedded) {
      // Pieces goes through the list once from front to back, so offsets may repeat but must not
      // fall or pass the end of the text.
      if (e.at < last || e.at > text.size()) return std::unexpected(fmt::format("part {} holds its contents out of place", name));
      last = e.at;
      // This length must equal what Pieces later gives out, because the header is written with it
      // and only the checksum is patched.
      size += vt::idml::xml::Base64Cdata(e.bytes).size();
    }
    if (auto c = count(name, size, embedded); !c) return c;
    if (size > limits.part) return std::unexpected(fmt::format("part {} is larger than the IDML import reads", name));
    read += size;
  }
  if (read > limits.budget) return std::unexpected(std::string("the parts are larger together than the IDML import reads"));
  if (total >= (std::uint64_t{1} << 32)) return std::unexpected(std::string("package larger than 4 GB"));

  out.expect(total);
  std::uint32_t offset = 0;
  std::string scratch;
  auto texts = parts.begin();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    // Entry 0 is the media type; the others were added in map order, so one iterator keeps text
    // and entry in step.
    const std::string_view text = i == 0 ? k_media_type : std::string_view((texts++)->second);
    e.offset = offset;
    // A part without contents has its checksum before its header; one with them gets it once they
    // have been written.
    if (contents[i].empty()) e.crc = text.empty() ? 0 : crc_of(0, bytes_of(text));
    if (auto a = out.append(local_header(e).bytes()); !a) return a;
    Pieces pieces(text, contents[i]);
    std::uint32_t crc = 0;
    for (auto piece = pieces.next(scratch); !piece.empty(); piece = pieces.next(scratch)) {
      if (!contents[i].empty()) crc = crc_of(crc, piece);
      if (auto a = out.append(piece); !a) return a;
    }
    if (!contents[i].empty()) {
      e.crc = crc;
      Record r(4);
      r.u32(crc);
      if (auto a = out.rewrite(offset + 14, r.bytes()); !a) return a;
    }
    // "mimetype" takes 30 + 8 + 43 = 81 bytes, so the next header starts at 81. The earlier check
    // of total keeps this sum from wrapping.
    offset += static_cast<std::uint32_t>(30 + e.name.size() + e.size);
  }
  const std::uint32_t directory = offset;
  for (const Entry& e : entries) {
    const Record r = central_record(e);
    if (auto a = out.append(r.bytes()); !a) return a;
    offset += static_cast<std::uint32_t>(r.bytes().size());
  }
  Record end(22);
  end.u32(0x06054B50).u16(0).u16(0).u16(static_cast<std::uint32_t>(entries.size())).u16(static_cast<std::uint32_t>(entries.size()));
  // By now offset is the end of the directory, so the difference is the directory's length.
  end.u32(offset - directory).u32(directory).u16(0);
  if (auto a = out.append(end.bytes()); !a) return a;
  return out.finish();
}

}  // namespace vt::indd::idml
