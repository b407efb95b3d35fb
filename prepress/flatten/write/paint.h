#pragma once
// The flattened page writer's failures and its paints: a flattener paint (an ink colour or a
// gradient of ink colours) as the PDF surface's colour that keeps process and spot inks apart,
// with the overprint settings to write it under.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "geom/affine.h"
#include "pdf/export/surface.h"
#include "pdfread/write_base.h"
#include "prepress/flatten/display.h"
#include "prepress/ink.h"

namespace vt::prepress::flatten::write {

/// The most colorants of one DeviceN space in PDF 1.4 output, and in later versions.
inline constexpr std::size_t k_max_colorants_pdf14 = 8;
inline constexpr std::size_t k_max_colorants = 32;

namespace write_error {
struct Pdf {
  ::vt::pdf::write::WriteError error;
  friend bool operator==(const Pdf&, const Pdf&) = default;
};
struct Color {
  InkColor color;
  friend bool operator==(const Color&, const Color&) = default;
};
struct DeviceN {
  std::size_t count = 0, limit = 0;
  friend bool operator==(const DeviceN&, const DeviceN&) = default;
};
struct SpotInks {
  std::vector<std::string> names;  ///< the inks left out
  std::size_t count = 0, limit = 0;
  friend bool operator==(const SpotInks&, const SpotInks&) = default;
};
struct PageBox {
  friend bool operator==(const PageBox&, const PageBox&) = default;
};
struct Image {
  std::string text;
  friend bool operator==(const Image&, const Image&) = default;
};
struct NotWritten {
  std::string text;
  friend bool operator==(const NotWritten&, const NotWritten&) = default;
};
struct Region {
  std::string text;
  friend bool operator==(const Region&, const Region&) = default;
};
}  // namespace write_error

/// A failure to write a flattened page.
struct WriteError {
  std::variant<write_error::Pdf, write_error::Color, write_error::DeviceN, write_error::SpotInks,
               write_error::PageBox, write_error::Image, write_error::NotWritten, write_error::Region>
      kind;
  [[nodiscard]] std::string text() const;
  friend bool operator==(const WriteError&, const WriteError&) = default;
};

/// An ink colour as failures show it: "Tints([(InkId(4), 0.5), (InkId(0), 1)])", "All(1)",
/// "None".
[[nodiscard]] std::string debug_text(const InkColor& color);

/// 0 for NaN, else the value limited to 0..1.
[[nodiscard]] double normalized(double v);

/// A paint for the surface and the overprint settings it is written under.
struct WrittenPaint {
  ::vt::pdf::surface::Paint paint;
  OverprintFlags overprint;
};

/// What the writer's paints read of the page.
struct PaintContext {
  const InkSet& inks;
  const CmykConversion& conversion;
  std::size_t max_colorants = k_max_colorants;
};

/// The surface's colorant of an ink of the set: a process ink by its name, a spot by its name
/// with its CMYK equivalent; none for an ink outside the set, a spot without a name or without a
/// CMYK equivalent.
[[nodiscard]] std::optional<::vt::pdf::surface::Colorant> colorant(const PaintContext& ctx, InkId ink);
/// A DeviceN colour over the given process inks at their tints (cyan, magenta, yellow, black).
[[nodiscard]] std::optional<::vt::pdf::surface::Color> process_device_n(const PaintContext& ctx,
                                                                  const std::vector<InkId>& inks,
                                                                  const std::array<float, 4>& tints);

/// A solid ink colour under the item's overprint: overprinted process colours over only the inks
/// they name, a colour of more inks than the output takes refused.
[[nodiscard]] std::expected<WrittenPaint, WriteError> solid(const PaintContext& ctx, const InkColor& color,
                                                            const OverprintFlags& overprint);
/// A gradient, extended at both ends, its stops over the union of their inks; `base` is the
/// transform the paint is set under.
[[nodiscard]] std::expected<WrittenPaint, WriteError> gradient(const PaintContext& ctx, const Gradient& g,
                                                               const OverprintFlags& overprint,
                                                               const ::vt::geom::Affine& base);
/// `solid` or `gradient` by the paint's kind.
[[nodiscard]] std::expected<WrittenPaint, WriteError> paint(const PaintContext& ctx, const Paint& p,
                                                            const OverprintFlags& overprint,
                                                            const ::vt::geom::Affine& base);

}  // namespace vt::prepress::flatten::write
