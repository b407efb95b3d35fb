#pragma once
// Paragraph rules above and below, the reference lines of paragraph border and shading boxes, and
// the list vocabulary of the paragraph records.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/paint.h"

namespace vt::doc {

enum class BoxWidth : std::uint8_t { column, text };
enum class BoxTop : std::uint8_t { ascent, baseline, em_box, leading };
enum class BoxBottom : std::uint8_t { descent, baseline, em_box };
enum class ListType : std::uint8_t { none, bullets, numbers };
enum class ListAlign : std::uint8_t { left, center, right };

inline constexpr std::array<base::EnumName<BoxWidth>, 2> k_box_width_names{{
    {BoxWidth::column, "column"},
    {BoxWidth::text, "text"},
}};
inline constexpr std::array<base::EnumName<BoxTop>, 4> k_box_top_names{{
    {BoxTop::ascent, "ascent"},
    {BoxTop::baseline, "baseline"},
    {BoxTop::em_box, "emBox"},
    {BoxTop::leading, "leading"},
}};
inline constexpr std::array<base::EnumName<BoxBottom>, 3> k_box_bottom_names{{
    {BoxBottom::descent, "descent"},
    {BoxBottom::baseline, "baseline"},
    {BoxBottom::em_box, "emBox"},
}};
inline constexpr std::array<base::EnumName<ListType>, 3> k_list_type_names{{
    {ListType::none, "none"},
    {ListType::bullets, "bullets"},
    {ListType::numbers, "numbers"},
}};
inline constexpr std::array<base::EnumName<ListAlign>, 3> k_list_align_names{{
    {ListAlign::left, "left"},
    {ListAlign::center, "center"},
    {ListAlign::right, "right"},
}};
constexpr std::span<const base::EnumName<BoxWidth>> enum_names(BoxWidth) { return k_box_width_names; }
constexpr std::span<const base::EnumName<BoxTop>> enum_names(BoxTop) { return k_box_top_names; }
constexpr std::span<const base::EnumName<BoxBottom>> enum_names(BoxBottom) { return k_box_bottom_names; }
constexpr std::span<const base::EnumName<ListType>> enum_names(ListType) { return k_list_type_names; }
constexpr std::span<const base::EnumName<ListAlign>> enum_names(ListAlign) { return k_list_align_names; }

/// A line drawn with a paragraph, above its first line or below its last. The colour "Text Color"
/// stands for the colour of the paragraph's text; a gap colour of "[None]" leaves the gaps empty.
struct Rule {
  bool on = false;
  double weight = 1.0;
  std::string color = "Text Color";
  float tint = 1.0f;
  bool column_width = true;  ///< as wide as the column (true) or as the text
  double offset = 0.0;
  double left_indent = 0.0;
  double right_indent = 0.0;
  StrokeType type{};
  std::string gap_color = "[None]";
  float gap_tint = 1.0f;
  bool keep_in_frame = false;

  friend bool operator==(const Rule&, const Rule&) = default;
};

/// The stored object: "type", "gapColor", "gapTint" and "keepInFrame" are left out at their
/// defaults (compared exactly). Reads an object or an array; null is refused for every field.
void write_json(base::json::Out&, const Rule&);
base::json::Status read_json(const base::json::Value&, Rule&);

}  // namespace vt::doc
