#pragma once
// SVG through librsvg, bounded before it sees a byte (size, gzip, depth, events, no internal
// document type subset, no XInclude, embedded SVG images checked the same way), never reaching
// files or the network, and drawing text with the application's fonts only.
//
// librsvg lays text out with Pango, which has no per-span hook: each parse gets its own Pango font
// map on a fontconfig configuration that holds nothing but our faces (the built-in ones, the
// families the document names, resolved through the font database by family or PostScript name,
// and the database's fallback faces for characters none of them covers). Which face a span gets
// among those is fontconfig's matching order.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "images/image.h"

namespace vt::images {

using SvgBytesView = std::span<const std::uint8_t>;

inline constexpr std::size_t k_svg_max_bytes = 16'777'216;
inline constexpr int k_svg_max_depth = 64;
inline constexpr std::size_t k_svg_max_events = 100'000;
/// Embedded SVG images inside embedded SVG images: how deep the check follows them.
inline constexpr int k_svg_max_nesting = 8;
/// Distinct characters looked at for fallback faces.
inline constexpr std::size_t k_svg_max_characters = 8192;

/// The document's bytes: the data itself, or its gzip inflation.
class SvgData {
 public:
  explicit SvgData(SvgBytesView view) : view_(view) {}
  explicit SvgData(std::vector<std::uint8_t> owned) : owned_(std::move(owned)), view_(owned_) {}
  SvgData(SvgData&& other) noexcept : owned_(std::move(other.owned_)), view_(owned_.empty() ? other.view_ : owned_) {}
  SvgData(const SvgData&) = delete;
  SvgData& operator=(const SvgData&) = delete;
  SvgData& operator=(SvgData&&) = delete;
  [[nodiscard]] SvgBytesView bytes() const { return view_; }

 private:
  std::vector<std::uint8_t> owned_;
  SvgBytesView view_;
};
[[nodiscard]] std::optional<SvgData> svg_data(SvgBytesView data);

/// What the preflight learnt on its way: the families named, the characters of the text, and which
/// embedded images to leave out (counted among the image and feImage elements with a data URL, in
/// document order; their references are emptied in a copy).
struct SvgPreflight {
  bool ok = false;
  std::set<std::string> families;
  std::set<char32_t> characters;
  std::vector<std::size_t> left_out;
  std::size_t data_images = 0;
  std::size_t events = 0;
  /// What the checks of embedded documents read, all levels together; past either bound further
  /// embedded documents are left out, so one document's work stays bounded by its own size.
  std::size_t embedded_bytes = 0;
  std::size_t embedded_events = 0;
};
[[nodiscard]] SvgPreflight svg_preflight_report(SvgBytesView bytes, int nesting = 0);
[[nodiscard]] bool svg_preflight(SvgBytesView bytes);
/// The document again with the references of the embedded images `left_out` names (sorted) emptied.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> svg_without(SvgBytesView bytes,
                                                                   const std::vector<std::size_t>& left_out);

/// A parsed document with the fonts its text is drawn with.
class SvgTree {
 public:
  struct Impl;
  explicit SvgTree(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  /// The document size in CSS pixels.
  [[nodiscard]] double width() const;
  [[nodiscard]] double height() const;
  /// Draws into premultiplied RGBA pixels of w × h, scaled by s on both axes.
  [[nodiscard]] bool render(std::uint32_t w, std::uint32_t h, float s, std::vector<std::uint8_t>& rgba) const;
  /// A one-page PDF of `w` × `h` points holding the document as vectors through cairo's PDF
  /// surface (filter effects rasterised at 288 pixels an inch, text in the parse's outline faces);
  /// `complete` is false when parts could not be drawn. None when no file could be made.
  struct Pdf {
    std::vector<std::uint8_t> bytes;
    bool complete = true;
  };
  [[nodiscard]] std::optional<Pdf> render_pdf(double w, double h) const;

 private:
  std::shared_ptr<Impl> impl_;
};
[[nodiscard]] std::optional<SvgTree> svg_tree(SvgBytesView data);

struct SvgPixmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  ///< premultiplied
};
/// At most `target` pixels on the longer side.
[[nodiscard]] std::optional<SvgPixmap> render_svg(SvgBytesView data, std::uint32_t target);

/// The document size in points (CSS pixels × 0.75).
[[nodiscard]] std::optional<NaturalSize> svg_natural_size(SvgBytesView data);

}  // namespace vt::images
