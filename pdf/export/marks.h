#pragma once
// The printer's marks of one sheet (`Exporter::marks`, marks.cpp): crop marks at the trim corners,
// bleed marks on the bleed edges, all one path stroked once in the registration colour, and a line
// of page information below the sheet. Every mark begins the marks distance outside the trim,
// which is never inside the bleed; the media box the pipeline grew holds them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/bezpath.h"
#include "pdf/export/pipeline.h"
#include "pdf/options.h"

namespace vt::pdf::marks {

/// The length of a crop mark and of a bleed mark, points.
inline constexpr double kCropLength = 18;
inline constexpr double kBleedLength = 9;
/// The thinnest stroke drawn, points.
inline constexpr double kMinWeight = 0.05;
inline constexpr double kMiterLimit = 4;
/// The page information's size, and its baseline's start from the trim's bottom-left corner less
/// the marks distance: right and down, points.
inline constexpr double kInfoSize = 6;
inline constexpr double kInfoX = 6, kInfoY = 10;
/// The face the page information is set in.
inline constexpr std::string_view kInfoFamily = "Source Sans 3", kInfoStyle = "Regular";

/// The crop and bleed marks the switches ask for, `distance` outside the trim: each mark one
/// sub-path of one line. Empty when neither switch is on; no bleed marks when the bleed is the trim.
[[nodiscard]] geom::BezPath mark_lines(const Marks& marks, const pipeline::Sheet& sheet, double distance);

/// The stroke width of the marks: the weight, and at least kMinWeight.
[[nodiscard]] double stroke_width(const Marks& marks);

/// "{title}    Page {label}", followed by "    YYYY-MM-DD HH:MM UTC" of `time` when given.
[[nodiscard]] std::string page_info(std::string_view title, std::string_view label, std::optional<std::int64_t> time);

/// Each shaped glyph's text as [start, end) bytes: from its cluster to the cluster of the first
/// following glyph whose cluster differs, or to `text_size` when there is none or that cluster is
/// smaller.
[[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> glyph_ranges(std::span<const std::uint64_t> clusters,
                                                                            std::size_t text_size);

}  // namespace vt::pdf::marks
