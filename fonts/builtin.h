#pragma once
// The fonts compiled into the program: 13 complete OpenType files with TrueType outlines and no
// variation axes, all under the Open Font License. Entry 0 is also the source of the last-resort face.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "fonts/face.h"

namespace vt::fonts {

/// What each built-in file is: its typographic family, style, weight class, units per em and
/// PostScript name, as its name, OS/2 and head tables say.
struct BuiltInFont {
  std::string_view family;
  std::string_view style;
  int weight;
  int units_per_em;
  std::string_view postscript_name;
};

inline constexpr std::size_t k_built_in_count = 13;
inline constexpr std::array<BuiltInFont, k_built_in_count> k_built_in_fonts{{
    {"Source Sans 3", "Regular", 400, 1000, "SourceSans3-Regular"},
    {"Source Sans 3", "Semibold", 600, 1000, "SourceSans3-Semibold"},
    {"Source Sans 3", "Bold", 700, 1000, "SourceSans3-Bold"},
    {"Source Sans 3", "Italic", 400, 1000, "SourceSans3-It"},
    {"Source Serif 4", "Regular", 400, 1000, "SourceSerif4-Regular"},
    {"Source Serif 4", "Italic", 400, 1000, "SourceSerif4-It"},
    {"Source Serif 4", "Semibold", 600, 1000, "SourceSerif4-Semibold"},
    {"Source Serif 4", "Bold", 700, 1000, "SourceSerif4-Bold"},
    {"Source Serif 4", "Bold Italic", 700, 1000, "SourceSerif4-BoldIt"},
    {"Inter", "Regular", 400, 2048, "Inter-Regular"},
    {"Inter", "Medium", 500, 2048, "Inter-Medium"},
    {"Inter", "SemiBold", 600, 2048, "Inter-SemiBold"},
    {"JetBrains Mono", "Regular", 400, 1000, "JetBrainsMono-Regular"},
}};

/// The built-in font files' bytes, in the order of k_built_in_fonts; they live for the whole run.
[[nodiscard]] std::span<const std::span<const std::byte>, k_built_in_count> built_in_fonts() noexcept;

/// The face used when no other can be found: built-in entry 0, made once per process.
[[nodiscard]] SharedFace last_resort_face();

}  // namespace vt::fonts
