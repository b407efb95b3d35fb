#pragma once
// What the shaper needs before it shapes: text cut into runs of one direction and one script, the
// feature list for a run, feature switches typed as text, and the features a face offers.

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/face.h"

namespace vt::fonts {

/// One run of one direction and one script: bytes [start, end) of the UTF-8 text.
struct DirectionRun {
  std::size_t start = 0;
  std::size_t end = 0;
  bool rtl = false;
  hb_script_t script = HB_SCRIPT_COMMON;
  friend bool operator==(const DirectionRun&, const DirectionRun&) = default;
};

/// The runs of a text, contiguous and covering it; each paragraph takes its direction from its
/// first strong character. Common and inherited characters join the script around them.
[[nodiscard]] std::vector<DirectionRun> direction_runs(std::string_view text);
/// Whether the character's bidirectional class is R or AL.
[[nodiscard]] bool is_rtl(char32_t c);
/// The features to shape a run with: an Arabic run never has contextual alternates switched off.
[[nodiscard]] std::vector<hb_feature_t> script_features(std::span<const hb_feature_t> features, hb_script_t script);
/// "-liga" (off), "+kern" or "kern" (on), for the whole text; nothing for anything else.
[[nodiscard]] std::optional<hb_feature_t> feature(std::string_view text);

/// A font's vertical line metrics at its default location, in font units.
struct LineMetrics {
  float units_per_em = 1000;
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
  friend bool operator==(const LineMetrics&, const LineMetrics&) = default;
};
/// Nothing when the bytes are no font at `index`; units per em is at least 1.
[[nodiscard]] std::optional<LineMetrics> line_metrics(std::span<const std::byte> bytes, std::uint32_t index);
/// The glyph of the first character the face maps; 0 when it maps none.
[[nodiscard]] std::uint32_t first_glyph(const FontFace& face, std::span<const char32_t> chars);

/// The OpenType features a face offers and the names of its stylistic sets 1–20.
struct FontFeatures {
  std::set<std::string> tags;
  std::map<int, std::string> stylistic_set_names;
};

}  // namespace vt::fonts

namespace vt::fonts::features {

/// The GSUB and GPOS feature tags of the face, with the stylistic sets' names from the name table.
[[nodiscard]] FontFeatures font_features(const FontFace& face);

}  // namespace vt::fonts::features
