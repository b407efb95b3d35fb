#pragma once
// The presentation package: every part of a PresentationML file written as text by our own code,
// and the ZIP archive of them built in memory through the program's one ZIP writer.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/asset.h"

namespace vt::pptx {

enum class RelKind : std::uint8_t {
  office_document,
  core_properties,
  extended_properties,
  slide_master,
  slide,
  pres_props,
  view_props,
  theme,
  table_styles,
  slide_layout,
  font,
  image,
};

/// One relationship of a part; the target is relative to the part's folder.
struct Rel {
  std::string id;
  RelKind kind = RelKind::image;
  std::string target;
  friend bool operator==(const Rel&, const Rel&) = default;
};

/// One written page: its shape-tree content, its own relationships (from "rId2"), its name and its
/// size in points.
struct Slide {
  std::string xml;
  std::vector<Rel> rels;
  std::string name;
  double width = 0, height = 0;
};

/// A file of the media folder.
struct Media {
  std::string name;
  doc::Bytes data;
};

/// A family and its font parts, in the slots regular, bold, italic and bold italic.
struct EmbeddedFont {
  std::string name;
  std::array<std::optional<doc::Bytes>, 4> blobs;
};

/// The relationship type's URI.
[[nodiscard]] std::string_view rel_type(RelKind kind);

/// The text of one relationships part.
[[nodiscard]] std::string rels(std::span<const Rel> list);

namespace package {

/// The presentation's parts in their order, as (name, text or bytes); what `write` archives.
struct Part {
  std::string name;
  std::string text;
  /// A font or media part's bytes (the text is then empty).
  std::span<const std::uint8_t> bytes;
  bool deflate = true;
};

/// The package's parts. `created` is whole seconds since 1970-01-01 00:00:00 UTC; the slide width
/// and height are in points (clamped to 1–56 inches).
[[nodiscard]] std::vector<Part> parts(std::optional<std::int64_t> created, std::span<const Slide> slides,
                                      std::span<const Media> media, std::span<const EmbeddedFont> fonts,
                                      std::string_view title, std::string_view creator, double width, double height);

/// The package's bytes, or the archive writer's error text.
[[nodiscard]] std::expected<doc::Bytes, std::string> write(std::optional<std::int64_t> created,
                                                           std::span<const Slide> slides, std::span<const Media> media,
                                                           std::span<const EmbeddedFont> fonts, std::string_view title,
                                                           std::string_view creator, double width, double height);

/// "YYYY-MM-DDThh:mm:ssZ" of the seconds, the year clamped to 0–9999.
[[nodiscard]] std::string w3c_time(std::int64_t seconds);

}  // namespace package

}  // namespace vt::pptx
