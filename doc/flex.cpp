/*
 * Gives the auto-layout settings their stored JSON form: tables pair enumerators with names, and
 * one schema pairs keys with members. Writing and reading both go through that schema, so the two
 * directions cannot disagree on a key. Numbers get no range check here.
 */
#include "doc/flex.h"

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// These strings are what files hold, so an enumerator can be renamed freely but its string cannot
// change without affecting stored documents.
constexpr base::EnumName<FlexDirection> k_direction_names[] = {{FlexDirection::row, "row"},
                                                               {FlexDirection::row_reverse, "rowReverse"},
                                                               {FlexDirection::column, "column"},
                                                               {FlexDirection::column_reverse, "columnReverse"}};
constexpr base::EnumName<FlexJustify> k_justify_names[] = {
    {FlexJustify::flex_start, "flexStart"},        {FlexJustify::center, "center"},
    {FlexJustify::flex_end, "flexEnd"},            {FlexJustify::space_between, "spaceBetween"},
    {FlexJustify::space_around, "spaceAround"},    {FlexJustify::space_evenly, "spaceEvenly"}};
constexpr base::EnumName<FlexAlign> k_align_names[] = {
    {FlexAlign::start, "start"}, {FlexAlign::center, "center"}, {FlexAlign::end, "end"}};
// `auto` is a C++ keyword, hence an enumerator whose name differs from its stored text.
constexpr base::EnumName<FlexSize> k_size_names[] = {{FlexSize::fixed, "fixed"}, {FlexSize::automatic, "auto"}};

// Built on the first call and then shared; initialisation of a local static is thread-safe, and
// the returned reference stays valid.
const json::Record<FlexLayout>& flex_schema() {
  static const auto s = json::Record<FlexLayout>("FlexLayout")
                            .field("direction", &FlexLayout::direction)
                            .field("wrap", &FlexLayout::wrap)
                            .field("justify", &FlexLayout::justify)
                            .field("align", &FlexLayout::align)
                            .field("width", &FlexLayout::width)
                            .field("height", &FlexLayout::height)
                            .field("padding", &FlexLayout::padding)
                            .field("gapH", &FlexLayout::gap_h)
                            .field("gapV", &FlexLayout::gap_v);
  return s;
}

}  // namespace

// The argument's value is ignored; its type alone picks the overload. The span views a static
// table, so it may be kept.
std::span<const base::EnumName<FlexDirection>> enum_names(FlexDirection) { return k_direction_names; }
std::span<const base::EnumName<FlexJustify>> enum_names(FlexJustify) { return k_justify_names; }
std::span<const base::EnumName<FlexAlign>> enum_names(FlexAlign) { return k_align_names; }
std::span<const base::EnumName<FlexSize>> enum_names(FlexSize) { return k_size_names; }

void write_json(json::Out& o, const FlexLayout& v) { flex_schema().write(o, v); }
json::Status read_json(const json::Value& v, FlexLayout& out) { return flex_schema().read(v, out); }

}  // namespace vt::doc
