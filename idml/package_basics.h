#pragma once
// What IDML import, IDML export and the file commands share about a package: its error type, the
// content test, recognising embedded images and the Base64 of image contents. Nothing here keeps
// state or fails.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::idml {

inline constexpr std::string_view k_media_type = "application/vnd.adobe.indesign-idml-package";

struct IdmlError {
  /// `too_large`: the import's memory budget spent outside any one part; the reason is the
  /// budget's refusal, which names the package and the limit.
  enum class Kind : std::uint8_t { not_idml, part_error, invalid_document, too_large };
  Kind kind = Kind::not_idml;
  std::string part;  ///< `part_error` only
  std::string reason;

  [[nodiscard]] static IdmlError not_idml(std::string reason) { return {Kind::not_idml, {}, std::move(reason)}; }
  [[nodiscard]] static IdmlError part_error(std::string part, std::string reason) {
    return {Kind::part_error, std::move(part), std::move(reason)};
  }
  [[nodiscard]] static IdmlError invalid_document(std::string reason) {
    return {Kind::invalid_document, {}, std::move(reason)};
  }
  [[nodiscard]] static IdmlError too_large(std::string reason) { return {Kind::too_large, {}, std::move(reason)}; }
  /// "not an IDML package: {}", "IDML part {}: {}", "invalid IDML document: {}", or the reason
  /// alone (`too_large`).
  [[nodiscard]] std::string text() const;
  friend bool operator==(const IdmlError&, const IdmlError&) = default;
};

/// Whether the bytes are an IDML package: a ZIP whose first entry is a stored `mimetype` holding
/// the media type, which a file's first bytes decide. With a `name` ending ".idml" (any case) and
/// the whole file, also a ZIP whose central directory lists a `designmap.xml` and a stored
/// `mimetype` holding the media type elsewhere than first, in at most 100,000 entries (as many as
/// the package reader opens), ZIP64 counts included.
[[nodiscard]] bool is_idml(std::span<const std::uint8_t> bytes, std::string_view name = {});

struct PixelSize {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
struct ImageKind {
  std::string_view media_type;  ///< one of seven static texts
  std::optional<PixelSize> size;
  friend bool operator==(const ImageKind&, const ImageKind&) = default;
};
/// EPS, PNG, JPEG, GIF, WebP, TIFF or PDF from the first bytes, with the pixel size where the header
/// holds it; none for anything else.
[[nodiscard]] std::optional<ImageKind> sniff_image(std::span<const std::uint8_t> bytes);

/// Both alphabets; every other byte (padding, white space, junk) skipped; trailing bits dropped.
[[nodiscard]] std::vector<std::uint8_t> base64_decode(std::string_view text);
/// The standard alphabet with padding, a line feed before every 19th group of three bytes.
[[nodiscard]] std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace vt::idml
