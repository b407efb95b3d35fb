/*
 * Tells from raw bytes whether a buffer is an IDML package or a known image, words package errors,
 * and writes Base64. The package test tries the leading bytes first and falls back to walking the
 * ZIP central directory, which it locates through find_end_record; that search also serves callers
 * outside this file. The byte readers at the top and the prefix test are shared by the ZIP and
 * image code. Sizes and offsets come from the input, so they are compared with the buffer before
 * anything is read through them.
 */
#include "idml/package_basics.h"

#include "idml/package/end_record.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/base64.h"
#include "format/eps.h"
#include "images/eps.h"

namespace vt::idml {

namespace {

using Bytes = std::span<const std::uint8_t>;

// None of these readers checks bounds: the caller must have shown that all the bytes exist. Bytes
// are widened to 32 bits before shifting, so a high byte of 0x80 or more never lands in the sign
// bit of an int. For the bytes 34 12, le16 gives 0x1234 and be16 gives 0x3412.
std::uint32_t le16(Bytes b, std::size_t at) { return b[at] | std::uint32_t{b[at + 1]} << 8; }
std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
std::uint64_t le64(Bytes b, std::size_t at) { return le32(b, at) | std::uint64_t{le32(b, at + 4)} << 32; }
std::uint32_t be16(Bytes b, std::size_t at) { return std::uint32_t{b[at]} << 8 | b[at + 1]; }
std::uint32_t be32(Bytes b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

// A buffer too short for the prefix is a plain mismatch, so callers can use this as a combined
// length and content test. The cast to unsigned matters for prefix bytes above 0x7F, such as the
// first one of PNG and JPEG.
bool starts(Bytes b, std::string_view prefix, std::size_t at = 0) {
  return b.size() >= at + prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                                                      [](char p, std::uint8_t c) { return static_cast<std::uint8_t>(p) == c; });
}

bool ends_with_idml(std::string_view name) { return base::ascii_iends_with(name, ".idml"); }

// The package rule: a stored `mimetype` entry first.
bool mimetype_first(Bytes b) {
  // 1.–2.
  if (b.size() < 38 || !starts(b, "PK\x03\x04") || !starts(b, "mimetype", 30)) return false;
  // 3.–4.
  const std::size_t data = 38 + le16(b, 28);
  // The data starts after the 30-byte local header, the 8-byte name and the extra field. The media
  // type is compared in the raw file bytes, so a compressed entry does not match.
  return data <= b.size() && starts(b, k_media_type, data);
}

constexpr std::size_t k_end_record = 22;
constexpr std::size_t k_central_header = 46;
constexpr std::size_t k_local_header = 30;
constexpr std::size_t k_zip64_locator = 20;
constexpr std::size_t k_zip64_end = 56;
// As many directory records as a package may hold when it is opened; more and it is refused there.
constexpr std::size_t k_max_entries = 100'000;

// The fallback: the central directory names `designmap.xml` and a stored `mimetype` whose data is
// the media type.
bool listed_as_idml(Bytes b) {
  const auto end_record = find_end_record(b);
  if (!end_record) return false;
  const std::size_t end = end_record->at;
  const std::uint64_t count = end_record->count, size = end_record->size, offset = end_record->offset;
  // The order keeps the subtraction from wrapping: offset is known to be at most end before end -
  // offset is formed. Once this passes, offset + size cannot overflow or reach beyond the end
  // record.
  if (offset > end || size > end - offset || count > k_max_entries) return false;
  bool designmap = false, mimetype = false;
  std::size_t at = offset;
  const std::size_t stop = offset + size;
  for (std::size_t i = 0; i < count; ++i) {
    if (at + k_central_header > stop || !starts(b, "PK\x01\x02", at)) return false;
    const std::uint32_t method = le16(b, at + 10);
    const std::size_t name_length = le16(b, at + 28);
    const std::size_t record = k_central_header + name_length + le16(b, at + 30) + le16(b, at + 32);
    if (at + record > stop) return false;
    const auto name = b.subspan(at + k_central_header, name_length);
    // The prefix test alone would also accept a longer name such as "designmap.xml.bak"; the
    // length check makes the match exact.
    if (name_length == 13 && starts(name, "designmap.xml")) designmap = true;
    if (name_length == 8 && starts(name, "mimetype") && method == 0) {
      // An offset kept in a ZIP64 extra field (0xFFFFFFFF here) lies past 4 GiB: not looked for.
      const std::size_t local = le32(b, at + 42);
      if (local + k_local_header <= b.size() && starts(b, "PK\x03\x04", local)) {
        // Name and extra lengths are read again from the local header, because its extra field may
        // differ in length from the one in the central directory.
        const std::size_t data = local + k_local_header + le16(b, local + 26) + le16(b, local + 28);
        if (data <= b.size() && starts(b, k_media_type, data)) mimetype = true;
      }
    }
    if (designmap && mimetype) return true;
    at += record;
  }
  return false;
}

bool is_jpeg_frame(std::uint8_t m) {
  return (m >= 0xC0 && m <= 0xCF) && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

std::optional<PixelSize> jpeg_size(Bytes b) {
  // 1.
  if (b.size() < 12) return std::nullopt;
  // 2.
  std::size_t p = 2;
  // p + 9 < size covers the furthest read below, the width at p + 7 and p + 8. A segment's length
  // counts its own two bytes but not the marker, so a segment of length 16 at p = 2 moves p to 20.
  while (p + 9 < b.size()) {
    if (b[p] != 0xFF) {
      ++p;
      continue;
    }
    // After the marker come two length bytes and one precision byte, then height before width;
    // PixelSize takes them the other way round.
    if (is_jpeg_frame(b[p + 1])) return PixelSize{be16(b, p + 7), be16(b, p + 5)};
    p += 2 + be16(b, p + 2);
  }
  return std::nullopt;
}

}  // namespace

std::string IdmlError::text() const {
  switch (kind) {
    case Kind::not_idml: return fmt::format("not an IDML package: {}", reason);
    case Kind::part_error: return fmt::format("IDML part {}: {}", part, reason);
    case Kind::invalid_document: return fmt::format("invalid IDML document: {}", reason);
    case Kind::too_large: return reason;
  }
  return reason;
}

bool is_idml(std::span<const std::uint8_t> bytes, std::string_view name) {
  // The first test needs only the start of a file, so a caller may pass just that. With the
  // default empty name the directory walk never runs.
  if (mimetype_first(bytes)) return true;
  return ends_with_idml(name) && listed_as_idml(bytes);
}

std::optional<ImageKind> sniff_image(std::span<const std::uint8_t> b) {
  if (format::is_eps(b)) {
    std::optional<PixelSize> size;
    if (const auto s = images::eps::eps_pixel_size(b)) size = PixelSize{s->width, s->height};
    return ImageKind{"application/postscript", size};
  }
  if (starts(b, "\x89PNG\r\n\x1A\n")) {
    std::optional<PixelSize> size;
    // A PNG cut off before byte 24 is still reported as PNG, only without a size.
    if (b.size() >= 24) size = PixelSize{be32(b, 16), be32(b, 20)};
    return ImageKind{"image/png", size};
  }
  if (starts(b, "\xFF\xD8")) return ImageKind{"image/jpeg", jpeg_size(b)};
  if (b.size() >= 10 && starts(b, "GIF8")) return ImageKind{"image/gif", PixelSize{le16(b, 6), le16(b, 8)}};
  if (b.size() >= 12 && starts(b, "RIFF") && starts(b, "WEBP", 8)) return ImageKind{"image/webp", std::nullopt};
  // The explicit length 4 is needed because the signatures contain a NUL, at which a view built
  // from the bare literal would end.
  if (starts(b, std::string_view("II*\0", 4)) || starts(b, std::string_view("MM\0*", 4)))
    return ImageKind{"image/tiff", std::nullopt};
  if (starts(b, "%PDF")) return ImageKind{"application/pdf", std::nullopt};
  return std::nullopt;
}

std::vector<std::uint8_t> base64_decode(std::string_view text) { return base::base64_decode(text); }

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  static constexpr char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t n = bytes.size();
  const std::size_t groups = (n + 2) / 3;
  // Written in place into its final size: images of many megabytes pass through here.
  std::string out(groups * 4 + (groups == 0 ? 0 : (groups - 1) / 19), '\0');
  char* at = out.data();
  for (std::size_t group = 0, i = 0; i < n; ++group, i += 3) {
    // A break goes before groups 19, 38 and so on, never after the last one, which matches the
    // (groups - 1) / 19 bytes reserved. With 57 bytes there are 19 groups and 76 characters; with
    // 58 there are 20 groups, 80 characters and one line feed.
    if (group != 0 && group % 19 == 0) *at++ = '\n';
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | (i + 1 < n ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                            (i + 2 < n ? std::uint32_t{bytes[i + 2]} : 0);
    *at++ = k_alphabet[v >> 18 & 63];
    *at++ = k_alphabet[v >> 12 & 63];
    *at++ = i + 1 < n ? k_alphabet[v >> 6 & 63] : '=';
    *at++ = i + 2 < n ? k_alphabet[v & 63] : '=';
  }
  return out;
}

std::optional<EndRecord> find_end_record(std::span<const std::uint8_t> b) {
  if (b.size() < k_end_record) return std::nullopt;
  // The end record sits within the last 22 + 65,535 bytes (its comment).
  const std::size_t lowest = b.size() > k_end_record + 0xFFFF ? b.size() - k_end_record - 0xFFFF : 0;
  // Starts one too high because the loop condition decrements after comparing: the first position
  // tested is size - 22 and the last is lowest.
  std::size_t end = b.size() - k_end_record + 1;
  bool found = false;
  // The last record whose comment ends the file: a file cut short anywhere has none.
  while (end-- > lowest)
    if (starts(b, "PK\x05\x06", end) && end + k_end_record + le16(b, end + 20) == b.size()) {
      found = true;
      break;
    }
  // The flag is needed because after a failed search end has been decremented once more, and has
  // wrapped round if lowest was 0.
  if (!found) return std::nullopt;
  EndRecord r{.at = end, .disk = le16(b, end + 4), .directory_disk = le16(b, end + 6), .count = le16(b, end + 10),
              .size = le32(b, end + 12), .offset = le32(b, end + 16)};
  // An archive of more than 65,535 entries keeps its counts in the ZIP64 end record, which the
  // locator just before the end record points at.
  if (r.count == 0xFFFF || r.size == 0xFFFFFFFF || r.offset == 0xFFFFFFFF) {
    if (end < k_zip64_locator || !starts(b, "PK\x06\x07", end - k_zip64_locator)) return std::nullopt;
    const std::uint64_t record = le64(b, end - k_zip64_locator + 8);
    // The bounds come first, so that a huge 64-bit record offset cannot wrap inside starts. The 56
    // fixed bytes must fit in front of the locator, which also covers the reads below.
    if (record > end - k_zip64_locator || end - k_zip64_locator - record < k_zip64_end || !starts(b, "PK\x06\x06", record))
      return std::nullopt;
    r.disk = le32(b, record + 16);
    r.directory_disk = le32(b, record + 20);
    r.count = le64(b, record + 32);
    r.size = le64(b, record + 40);
    r.offset = le64(b, record + 48);
  }
  return r;
}

}  // namespace vt::idml
