/*
 * Checks the tables that translate between the model's enumerations and the names IDML uses for
 * them. Most tables come as a reading and a writing function, and check_pair drives both over
 * every value listed for the enumeration, then tries names that must not match. Tables where
 * values share a name, or where the name depends on an axis, are tested by hand. The last test
 * fixes single rows that a round trip cannot confirm, since a wrong name used in both directions
 * would still read back.
 */
#include "idml/names/enums.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "color/blend.h"
#include "doc/anchored.h"
#include "doc/attr_enums.h"
#include "doc/graphic.h"
#include "doc/number_style.h"
#include "doc/page.h"
#include "doc/paint.h"
#include "doc/pdf_crop.h"
#include "doc/rules_lists.h"
#include "doc/tab_stops.h"
#include "doc/text_frame.h"
#include "geom/corners.h"
#include "geom/units.h"

namespace vt::idml::names {
namespace {

// Every member of a model enumeration, from the model's own list of stored names.
template <class E>
std::vector<E> members() {
  // The argument E{} serves to choose the enumeration's list by its type.
  std::vector<E> out;
  for (const auto& n : enum_names(E{})) out.push_back(n.value);
  return out;
}

// Every member of an enumeration without such a list, which counts from 0 to its last member.
template <class E>
std::vector<E> members_up_to(E last) {
  std::vector<E> out;
  // This works only while the values are contiguous from 0 and `last` really is the last one. A
  // member added after it is not tested until the caller passes the new one.
  for (unsigned i = 0; i <= static_cast<unsigned>(last); ++i) out.push_back(static_cast<E>(i));
  return out;
}

// Every value writes a name of its own that reads back as that value; a name off by its case or
// by white space, the empty text and a foreign name read as the pair's default.
template <class E, class In, class Out, class Fallback>
void check_pair(std::string_view pair, const std::vector<E>& values, In in, Out out, Fallback fallback) {
  SCOPED_TRACE(pair);
  // Without this an empty list would skip the loop and the pair would pass almost untested.
  ASSERT_FALSE(values.empty());
  for (const E value : values) {
    const std::string_view name = out(value);
    SCOPED_TRACE(static_cast<int>(value));
    ASSERT_FALSE(name.empty()) << "a value without a row";
    // Wrapping the value in an optional lets the same line compare readers that return E and
    // readers that return an optional. It also proves the names distinct: if two values shared
    // one, at least one of them would read back as the other.
    EXPECT_EQ(in(name), std::optional<E>(value)) << name;
    // A name that is already in lower case equals its lowered form and is a correct name, so that
    // variant is passed over.
    for (const std::string& near : {" " + std::string(name), std::string(name) + "\t", base::ascii_lowered(name)})
      if (near != name) {
        EXPECT_EQ(in(near), fallback) << near;
      }
  }
  EXPECT_EQ(in(""), fallback);
  EXPECT_EQ(in("Unknown"), fallback);
}

TEST(IdmlNames, PageItemGeometryAndColourTablesRoundTrip) {
  using namespace doc;
  // Corner shapes go through members_up_to with their last member, as blend modes do below,
  // instead of through a list of stored names.
  check_pair("corner", members_up_to(geom::CornerShape::fancy), corner_in, corner_out,
             geom::CornerShape::none);
  check_pair("fitting", members<Fitting>(), fitting_in, fitting_out, Fitting::none);
  check_pair("pdf_crop", members<PdfCrop>(), pdf_crop_in, pdf_crop_out, PdfCrop::crop);
  // A fallback of nullopt means the reader reports an unknown name, so the caller can tell it from
  // a real value. The other tables of this test put a default in its place.
  check_pair("clipping_kind", members<ClippingKind>(), clipping_kind_in, clipping_kind_out, std::nullopt);
  check_pair("auto_size", members<AutoSize>(), auto_size_in, auto_size_out, AutoSize::off);
  check_pair("first_baseline", members<FirstBaseline>(), first_baseline_in, first_baseline_out,
             FirstBaseline::ascent);
  check_pair("vj", members<VerticalJustification>(), vj_in, vj_out, VerticalJustification::top);
  check_pair("path_align", members<PathAlign>(), path_align_in, path_align_out, PathAlign::baseline);
  check_pair("wrap_mode", members<WrapMode>(), wrap_mode_in, wrap_mode_out, WrapMode::none);
  check_pair("wrap_side", members<WrapSide>(), wrap_side_in, wrap_side_out, WrapSide::both_sides);
  check_pair("contour_type", members<ContourType>(), contour_type_in, contour_type_out,
             ContourType::same_as_clipping);
  check_pair("stroke_align", members<StrokeAlign>(), stroke_align_in, stroke_align_out, StrokeAlign::center);
  check_pair("cap", members<Cap>(), cap_in, cap_out, Cap::butt);
  check_pair("join", members<Join>(), join_in, join_out, Join::miter);
  check_pair("arrow", members<Arrowhead>(), arrow_in, arrow_out, Arrowhead::none);
  check_pair("blend", members_up_to(color::BlendMode::luminosity), blend_in, blend_out,
             color::BlendMode::normal);
  // The units come from the array of all units in the geometry code, so a unit added there is
  // tested without a change here.
  check_pair("unit", std::vector<geom::Unit>(std::begin(geom::k_all_units), std::end(geom::k_all_units)),
             unit_in, unit_out, geom::Unit::points);
  check_pair("liquid_rule", members<LiquidRule>(), liquid_rule_in, liquid_rule_out, LiquidRule::off);

  // The nine anchor points are numbered 0 to 8 and have no enumeration, so they are looped over
  // directly.
  for (unsigned point = 0; point <= 8; ++point) EXPECT_EQ(anchor_in(anchor_out(point)), point);
  EXPECT_EQ(anchor_out(4), "CenterAnchor");
  // A number above 8 is written as the last point, so the writer gives a valid name for values out
  // of range.
  EXPECT_EQ(anchor_out(9), "BottomRightAnchor");
  EXPECT_EQ(anchor_out(200), "BottomRightAnchor");
  // Neither this nor the lower-case name below matches a row, and both read as 4, the centre.
  EXPECT_EQ(anchor_in("Center"), 4);
  EXPECT_EQ(anchor_in("topleftanchor"), 4);
}

TEST(IdmlNames, TextTablesRoundTrip) {
  using namespace doc;
  check_pair("digits", members<Digits>(), digits_in, digits_out, std::nullopt);
  check_pair("position", members<Position>(), position_in, position_out, std::nullopt);
  check_pair("caps", members<Capitalization>(), caps_in, caps_out, std::nullopt);
  check_pair("align", members<Align>(), align_in, align_out, std::nullopt);
  check_pair("tab_align", members<TabAlign>(), tab_align_in, tab_align_out, TabAlign::left);
  check_pair("start_para", members<StartParagraph>(), start_para_in, start_para_out, std::nullopt);
  check_pair("box_top", members<BoxTop>(), box_top_in, box_top_out, BoxTop::ascent);
  check_pair("box_bottom", members<BoxBottom>(), box_bottom_in, box_bottom_out, BoxBottom::descent);
  check_pair("box_width", members<BoxWidth>(), box_width_in, box_width_out, BoxWidth::column);
  check_pair("list_align", members<ListAlign>(), list_align_in, list_align_out, ListAlign::left);
  check_pair("number_style", members<NumberStyle>(), number_style_in, number_style_out, NumberStyle::arabic);
  // Note styles are written by number_style_out, so their own reader must understand every name
  // that function gives.
  check_pair("note_style", members<NumberStyle>(), note_style_in, number_style_out, NumberStyle::arabic);
  EXPECT_EQ(note_style_in("Asterisk"), NumberStyle::symbols);
}

// The pairs where values share a name or a value has none of its own.
TEST(IdmlNames, SharedAndMissingNames) {
  using doc::NumberStyle;
  using doc::Position;
  for (const NumberStyle style : members<NumberStyle>()) {
    SCOPED_TRACE(static_cast<int>(style));
    const std::string_view format = numbering_format_out(style);
    ASSERT_FALSE(format.empty());
    // Symbols have no format of their own and are written as the arabic one, so they come back as
    // arabic. Each other style must survive the round trip.
    EXPECT_EQ(numbering_format_in(format), style == NumberStyle::symbols ? NumberStyle::arabic : style);
  }
  EXPECT_EQ(numbering_format_out(NumberStyle::symbols), "1, 2, 3, 4...");
  EXPECT_EQ(numbering_format_out(NumberStyle::kanji),
            "\xE4\xB8\x80, \xE4\xBA\x8C, \xE4\xB8\x89, \xE5\x9B\x9B...");
  EXPECT_EQ(numbering_format_in("I, II, III, IV..."), NumberStyle::upper_roman);
  // The reader looks at the first item before a comma and trims it. " I " is therefore enough for
  // upper roman, and "1, 2, 3" reads as arabic without the dots.
  EXPECT_EQ(numbering_format_in(" I "), NumberStyle::upper_roman);
  EXPECT_EQ(numbering_format_in("1, 2, 3"), NumberStyle::arabic);
  EXPECT_EQ(numbering_format_in("\xE4\xB8\x80"), NumberStyle::kanji);
  EXPECT_EQ(numbering_format_in("*"), std::nullopt);
  EXPECT_EQ(numbering_format_in(""), std::nullopt);
  // The item before the comma is empty, so there is nothing to recognise even though a valid
  // number follows.
  EXPECT_EQ(numbering_format_in(", 1"), std::nullopt);

  const std::pair<Position, std::string_view> markers[] = {
      {Position::normal, "NormalMarker"},          {Position::superscript, "SuperscriptMarker"},
      {Position::subscript, "SubscriptMarker"},    {Position::ot_superscript, "SuperscriptMarker"},
      {Position::ot_subscript, "SubscriptMarker"}, {Position::ot_numerator, "NormalMarker"},
      {Position::ot_denominator, "NormalMarker"},
  };
  // Ties the table to the enumeration: a new position fails here until it gets a row.
  ASSERT_EQ(std::size(markers), members<Position>().size());
  for (const auto& [position, marker] : markers) EXPECT_EQ(note_marker_out(position), marker);
  // Two positions write this marker, and reading it gives the plain superscript. The OpenType
  // variants are thus not restored by a round trip.
  EXPECT_EQ(note_marker_in("SuperscriptMarker"), Position::superscript);
  EXPECT_EQ(note_marker_in("SubscriptMarker"), Position::subscript);
  EXPECT_EQ(note_marker_in("NormalMarker"), Position::normal);
  // A name from another table is unknown here and reads as normal.
  EXPECT_EQ(note_marker_in("OTSuperscript"), Position::normal);

  using doc::AnchorRelative;
  for (const AnchorRelative rel : members<AnchorRelative>()) {
    SCOPED_TRACE(static_cast<int>(rel));
    const std::string_view across = anchor_rel_out(rel, AnchorAxis::horizontal);
    ASSERT_FALSE(across.empty());
    EXPECT_EQ(anchor_rel_in(across), rel);
    const std::string_view down = anchor_rel_out(rel, AnchorAxis::vertical);
    // Compares two truth values: the names for the two axes must differ for `anchor` and be equal
    // for every other member.
    EXPECT_EQ(down == across, rel != AnchorRelative::anchor) << down;
    // The reader takes no axis, so it has to know both names of `anchor`.
    EXPECT_EQ(anchor_rel_in(down), rel);
  }
  EXPECT_EQ(anchor_rel_out(AnchorRelative::anchor, AnchorAxis::horizontal), "AnchorLocation");
  EXPECT_EQ(anchor_rel_out(AnchorRelative::anchor, AnchorAxis::vertical), "LineBaseline");
  // The name differs from a row at least by its case, so it falls back to `anchor`.
  EXPECT_EQ(anchor_rel_in("pageedge"), AnchorRelative::anchor);
}

TEST(IdmlNames, NamedRowsOfTheFormat) {
  // The unit q is written as "U", and the more obvious "Q" is not understood and reads as points.
  EXPECT_EQ(unit_out(geom::Unit::q), "U");
  EXPECT_EQ(unit_in("Q"), geom::Unit::points);
  EXPECT_EQ(corner_in("RoundedCorner"), geom::CornerShape::rounded);
  EXPECT_EQ(corner_in("roundedcorner"), geom::CornerShape::none);
  EXPECT_EQ(fitting_out(doc::Fitting::fit_proportionally), "Proportionally");
  EXPECT_EQ(liquid_rule_out(doc::LiquidRule::controlled_by_parent), "UseMaster");
  EXPECT_EQ(caps_out(doc::Capitalization::open_type_all_small_caps), "CapToSmallCap");
  EXPECT_EQ(align_out(doc::Align::towards_spine), "ToBindingSide");
  EXPECT_EQ(number_style_out(doc::NumberStyle::arabic_three_digits), "DoubleLeadingZeros");
  EXPECT_EQ(blend_out(color::BlendMode::color_burn), "ColorBurn");
  EXPECT_EQ(contour_type_in("Nothing"), doc::ContourType::same_as_clipping);
  EXPECT_EQ(wrap_side_in("Nothing"), doc::WrapSide::both_sides);
  EXPECT_EQ(clipping_kind_in("Nothing"), std::nullopt);
  // Letter case matters here as well, and the result is nullopt and not the normal position, so an
  // unknown name stays distinguishable.
  EXPECT_EQ(position_in("normal"), std::nullopt);
  // The model's stored blend names are IDML's.
  for (const auto mode : members_up_to(color::BlendMode::luminosity))
    EXPECT_EQ(blend_out(mode), color::stored_name(mode));
}

}  // namespace
}  // namespace vt::idml::names
