/*
 * Turns text frames, their options and text wraps into JSON and back, and holds the few
 * calculations those records need. Each enum has a table of stored names, reached through the
 * `enum_names` overload for its type, and each record kept as an object has a schema listing its
 * keys. The `write_json` and `read_json` functions at the end mostly hand over to these schemas.
 * The baseline grid is the exception, being a short array handled element by element, and options
 * get one more step after reading, which brings the column count into range.
 */
#include "doc/text_frame.h"

#include <algorithm>

#include "base/json.h"
#include "doc/page.h"
#include "doc/item_schemas_internal.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// The strings in this table and those below are part of the stored form. An enumerator can be
// renamed freely, but changing a string changes what is written and which stored documents can be
// read.
constexpr base::EnumName<ColumnsKind> k_columns_kind_names[] = {{ColumnsKind::fixed_number, "fixedNumber"},
                                                                {ColumnsKind::fixed_width, "fixedWidth"},
                                                                {ColumnsKind::flexible_width, "flexibleWidth"}};
constexpr base::EnumName<VerticalJustification> k_vj_names[] = {{VerticalJustification::top, "top"},
                                                                {VerticalJustification::center, "center"},
                                                                {VerticalJustification::bottom, "bottom"},
                                                                {VerticalJustification::justify, "justify"}};
constexpr base::EnumName<FirstBaseline> k_first_baseline_names[] = {
    {FirstBaseline::ascent, "ascent"},   {FirstBaseline::cap_height, "capHeight"},
    {FirstBaseline::leading, "leading"}, {FirstBaseline::x_height, "xHeight"},
    {FirstBaseline::fixed, "fixed"},     {FirstBaseline::embox_height, "emboxHeight"}};
constexpr base::EnumName<AutoSize> k_auto_size_names[] = {
    {AutoSize::off, "off"},
    {AutoSize::height_only, "heightOnly"},
    {AutoSize::width_only, "widthOnly"},
    {AutoSize::height_and_width, "heightAndWidth"},
    {AutoSize::height_and_width_proportionally, "heightAndWidthProportionally"}};
constexpr base::EnumName<FrameGridRelative> k_grid_relative_names[] = {{FrameGridRelative::top_of_page, "page"},
                                                                       {FrameGridRelative::top_margin, "margin"},
                                                                       {FrameGridRelative::top_of_frame, "frame"},
                                                                       {FrameGridRelative::top_inset, "inset"}};
constexpr base::EnumName<PathAlign> k_path_align_names[] = {{PathAlign::baseline, "baseline"},
                                                            {PathAlign::ascender, "ascender"},
                                                            {PathAlign::descender, "descender"},
                                                            {PathAlign::center, "center"}};
constexpr base::EnumName<WrapMode> k_wrap_mode_names[] = {{WrapMode::none, "none"},
                                                          {WrapMode::bounding_box, "boundingBox"},
                                                          {WrapMode::contour, "contour"},
                                                          {WrapMode::jump_object, "jumpObject"},
                                                          {WrapMode::jump_to_next_column, "jumpToNextColumn"}};
constexpr base::EnumName<WrapSide> k_wrap_side_names[] = {
    {WrapSide::both_sides, "bothSides"},         {WrapSide::right_side, "rightSide"},
    {WrapSide::left_side, "leftSide"},           {WrapSide::towards_spine, "towardsSpine"},
    {WrapSide::away_from_spine, "awayFromSpine"}, {WrapSide::largest_area, "largestArea"}};
// "boundingBox" is also a wrap mode's name. The two do not clash because each enum type has its
// own table.
constexpr base::EnumName<ContourType> k_contour_names[] = {
    {ContourType::bounding_box, "boundingBox"},     {ContourType::detect_edges, "detectEdges"},
    {ContourType::alpha_channel, "alphaChannel"},   {ContourType::photoshop_path, "photoshopPath"},
    {ContourType::graphic_frame, "graphicFrame"}, {ContourType::same_as_clipping, "sameAsClipping"}};

}  // namespace

// The argument's value is ignored; its type alone selects the overload. The spans view constant
// arrays with static lifetime, so callers may keep them.
std::span<const base::EnumName<ColumnsKind>> enum_names(ColumnsKind) { return k_columns_kind_names; }
std::span<const base::EnumName<VerticalJustification>> enum_names(VerticalJustification) { return k_vj_names; }
std::span<const base::EnumName<FirstBaseline>> enum_names(FirstBaseline) { return k_first_baseline_names; }
std::span<const base::EnumName<AutoSize>> enum_names(AutoSize) { return k_auto_size_names; }
std::span<const base::EnumName<FrameGridRelative>> enum_names(FrameGridRelative) { return k_grid_relative_names; }
std::span<const base::EnumName<PathAlign>> enum_names(PathAlign) { return k_path_align_names; }
std::span<const base::EnumName<WrapMode>> enum_names(WrapMode) { return k_wrap_mode_names; }
std::span<const base::EnumName<WrapSide>> enum_names(WrapSide) { return k_wrap_side_names; }
std::span<const base::EnumName<ContourType>> enum_names(ContourType) { return k_contour_names; }

// Zero gives 1 and 500 gives 216. The `columns` field itself is left as it is, so code that lays
// out columns must ask here instead of reading the field.
std::uint32_t TextFrameOptions::column_count() const { return std::clamp<std::uint32_t>(columns, 1, k_max_columns); }

// Every member counts, even one with no effect in the current mode: a wrap with mode `none` and a
// top offset of 3 is not default.
bool TextWrap::is_default() const { return *this == TextWrap{}; }

// For an area with `x1` 200 and `y0` 50, the composed point (10, 12) lands at (188, 60): advancing
// along a line moves down the page, and each further line moves left from the right edge.
geom::Affine vertical_text_xf(const geom::Rect& area) { return {0.0, 1.0, -1.0, 0.0, area.x1, area.y0}; }

// [SECTION] Stored forms

namespace {

// Shared by the wrong-type and wrong-length errors, so both describe the accepted forms in the
// same words.
constexpr std::string_view k_grid_expected = "[start, increment] or [start, increment, relativeTo]";

// Left out when 0, a negative zero included.
constexpr auto is_zero_length = [](double v) { return v == 0.0; };

// The schema is built on first use and then shared by reading and writing. A local static is
// initialised once even when several threads arrive together, and it does not depend on the
// initialisation order of other source files. The other schemas here work the same way.
const json::Record<PathType>& path_type_schema() {
  static const auto s = json::Record<PathType>("PathType")
                            .field("start", &PathType::start)
                            .field("end", &PathType::end, stored::is_absent)
                            .field("flip", &PathType::flip)
                            .field("align", &PathType::align);
  return s;
}

// A new option needs a line here as well as its member, or its value is lost when written and read
// back. Each value that may be left out equals its member's default (false, 0 or absent), so
// leaving it out loses nothing; a negative zero returns as plain 0, which compares equal. Flags
// and sizes are judged separately: `auto_size_use_min_height` set with a height of 0 stores the
// flag alone.
const json::Record<TextFrameOptions>& options_schema() {
  using O = TextFrameOptions;
  static const auto s = json::Record<O>("TextFrameOptions")
                            .field("columns", &O::columns)
                            .field("columnsKind", &O::columns_kind)
                            .field("gutter", &O::gutter)
                            .field("columnWidth", &O::column_width)
                            .field("balanceColumns", &O::balance_columns)
                            .field("inset", &O::inset)
                            .field("verticalJustification", &O::vertical_justification)
                            .field("vjParagraphSpacingLimit", &O::vj_paragraph_spacing_limit)
                            .field("firstBaseline", &O::first_baseline)
                            .field("firstBaselineMin", &O::first_baseline_min)
                            .field("ignoreWrap", &O::ignore_wrap)
                            .field("autoSize", &O::auto_size)
                            .field("autoSizeRef", &O::auto_size_ref)
                            .field("autoSizeUseMinHeight", &O::auto_size_use_min_height, json::omit_default)
                            .field("autoSizeMinHeight", &O::auto_size_min_height, is_zero_length)
                            .field("autoSizeUseMinWidth", &O::auto_size_use_min_width, json::omit_default)
                            .field("autoSizeMinWidth", &O::auto_size_min_width, is_zero_length)
                            .field("autoSizeNoLineBreaks", &O::auto_size_no_line_breaks, json::omit_default)
                            .field("columnRule", &O::column_rule)
                            .field("columnRuleWeight", &O::column_rule_weight)
                            .field("columnRuleColor", &O::column_rule_color)
                            .field("columnRuleTint", &O::column_rule_tint)
                            .field("columnRuleOffset", &O::column_rule_offset)
                            .field("columnRuleTopInset", &O::column_rule_top_inset)
                            .field("columnRuleBottomInset", &O::column_rule_bottom_inset)
                            .field("baselineGrid", &O::baseline_grid, stored::is_absent)
                            .field("path", &O::path, stored::is_absent);
  return s;
}

// The custom outline is the one optional part. It is stored alongside `mode` and `contour` and
// does not replace them, so those settings survive while an outline is present.
const json::Record<TextWrap>& wrap_schema() {
  static const auto s = json::Record<TextWrap>("TextWrap")
                            .field("mode", &TextWrap::mode)
                            .field("offsets", &TextWrap::offsets)
                            .field("invert", &TextWrap::invert)
                            .field("side", &TextWrap::side)
                            .field("contour", &TextWrap::contour)
                            .field("path", &TextWrap::path, stored::is_absent);
  return s;
}

}  // namespace

// The story is the only field in these schemas marked required: a frame has no sensible default
// story, whereas every option has a default value.
const json::Record<TextFrame>& schemas::text_frame() {
  static const auto s = json::Record<TextFrame>("TextFrame")
                            .field("story", &TextFrame::story, json::required)
                            .field("options", &TextFrame::options);
  return s;
}

// A grid starting at 12 with increment 14 is written as [12, 14] when measured from the page and
// as [12, 14, "inset"] when measured from the inset. The short form relies on `top_of_page` being
// the member's default, so changing that default would change the meaning of grids already stored.
void write_json(json::Out& o, const FrameBaselineGrid& v) {
  o.begin_array();
  o.number(v.start);
  o.number(v.increment);
  if (v.relative_to != FrameGridRelative::top_of_page) json::write(o, v.relative_to);
  o.end_array();
}

// The result is built in a local and assigned only after every element has been read, so a failure
// leaves `out` as it was.
json::Status read_json(const json::Value& v, FrameBaselineGrid& out) {
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, k_grid_expected));
  // 1., 2. start and increment; 4. nothing after relativeTo.
  if (v.size() < 2 || v.size() > 3) {
    // An array that is too long is reported as length 4 whatever its real size, so seven elements
    // also give 4: reading would stop at the first surplus one. A short array reports its true
    // length, 0 or 1.
    return std::unexpected(json::invalid_length(v.size() > 3 ? 4 : v.size(), k_grid_expected));
  }
  // `relative_to` starts as `top_of_page`, which is what a two-element array means.
  FrameBaselineGrid g;
  if (auto s = json::Codec<double>::read(v[0], g.start); !s) return s;
  if (auto s = json::Codec<double>::read(v[1], g.increment); !s) return s;
  // 3. relativeTo when present.
  if (v.size() == 3)
    if (auto s = json::Codec<FrameGridRelative>::read(v[2], g.relative_to); !s) return s;
  out = g;
  return {};
}

// Path types, frames and wraps are read straight into `out` by their schemas, without the local
// copy that grids and options use. After an error, do not count on `out` being unchanged for these
// three.
void write_json(json::Out& o, const PathType& v) { path_type_schema().write(o, v); }
json::Status read_json(const json::Value& v, PathType& out) { return path_type_schema().read(v, out); }
void write_json(json::Out& o, const TextFrameOptions& v) { options_schema().write(o, v); }

// Reads into a fresh set of options, so nothing previously in `out` mixes with the stored values,
// and `out` changes only on success.
json::Status read_json(const json::Value& v, TextFrameOptions& out) {
  TextFrameOptions o;
  if (auto s = options_schema().read(v, o); !s) return s;
  // An out-of-range count is corrected, not rejected: a stored 0 becomes 1 and 500 becomes 216.
  // The corrected number is what the next write stores. This has to follow the schema's read,
  // which would otherwise overwrite it.
  o.columns = o.column_count();
  out = std::move(o);
  return {};
}

void write_json(json::Out& o, const TextFrame& v) { schemas::text_frame().write(o, v); }
json::Status read_json(const json::Value& v, TextFrame& out) { return schemas::text_frame().read(v, out); }
void write_json(json::Out& o, const TextWrap& v) { wrap_schema().write(o, v); }
json::Status read_json(const json::Value& v, TextWrap& out) { return wrap_schema().read(v, out); }

}  // namespace vt::doc
