// Transparency and effect settings: every row of the table in item and style mode, values left to
// the style or base style, ranges on both sides of their bounds, the knockout and inner-shadow
// rules, opacity stops, and the settings as page items, object styles and the import see them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "color/blend.h"
#include "doc/document.h"
#include "doc/item.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/items/item.h"
#include "indd/idml/items/transparency.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/object_style.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/tests/one_page.h"

namespace vt::indd::idml {
namespace {

using kind::Case;
using model::attrs::Attrs;
using model::attrs::Value;
using model::document::Document;
namespace v = model::attrs::v;
namespace t = transparency;

// Swatch ids 5, 6 and 7 are the ones the attribute lists below use; an attribute holding one of
// them as a U32 is written out as the text given here. The default version 16 lies above the
// version gate that the object style test checks with 4.
Document document(std::uint32_t major = 16) {
  Document d;
  d.major = major;
  d.swatch_refs = {{5, "Color/u5"}, {6, "Swatch/None"}, {7, "Color/Black"}};
  return d;
}

Attrs attrs(std::vector<std::pair<std::uint32_t, Value>> records) {
  Attrs a;
  a.records = std::move(records);
  return a;
}

/// A value of the row's kind and its text, and a second value with another text.
struct Sample {
  Value value, other;
  std::string text;
};
// Chooses by the row's kind alone, so the test over the whole table needs no list of expected
// values per row. The two values must differ, or the check against a base holding the other one
// would find nothing to write.
Sample sample(const t::Row& row) {
  const kind::Kind& k = row.kind;
  switch (k.which) {
    case Case::boolean: return {Value{v::I32{1}}, Value{v::I32{0}}, "true"};
    case Case::enumeration: {
      // The last entry is taken because its value has to differ from the 0 used as the second
      // value.
      const kind::EnumEntry& e = k.table.back();
      return {Value{v::I32{static_cast<std::int32_t>(e.value)}}, Value{v::I32{0}}, std::string(e.name)};
    }
    case Case::swatch: return {Value{v::U32{5}}, Value{v::U32{6}}, "Color/u5"};
    case Case::point: return {Value{v::Point{1, 2.5}}, Value{v::Point{0, 0}}, "1 2.5"};
    case Case::number_in_range: {
      // A quarter of the way up stays inside the range and away from its upper end, which serves
      // as the second value: 0 to 100 gives 25 against 100.
      const double n = k.low + (k.high - k.low) / 4;
      return {Value{v::F64{n}}, Value{v::F64{k.high}}, format::num(n)};
    }
    default: return {Value{v::F64{7.5}}, Value{v::F64{1}}, "7.5"};
  }
}

/// "outer/inner" of each node and its attributes in order.
std::vector<std::string> flat(const t::Settings& s) {
  // Two levels only: attributes on the outer node itself, or on nodes below the inner one such as
  // opacity stops, give no line. An inner node without attributes gives none either, so tests
  // about empty elements look at the nodes themselves.
  std::vector<std::string> out;
  for (const values::Node& outer : s.nodes)
    for (const values::Node& inner : outer.children)
      for (const auto& [name, text] : inner.attributes) out.push_back(fmt::format("{}/{}/{}={}", outer.name, inner.name, name, text));
  return out;
}

TEST(Transparency, EveryRowInItemAndStyleMode) {
  const Document d = document();
  const Writer w(d, "T.indd");
  // Pins the size of the table, so adding or dropping a row fails here before the loop runs.
  ASSERT_EQ(t::rows().size(), 84u);
  for (const t::Row& row : t::rows()) {
    const std::string where = fmt::format("{}/{}/{}", t::outer_names()[row.outer], t::inner_names()[row.inner], row.name);
    SCOPED_TRACE(where);
    const Sample s = sample(row);
    std::vector<std::pair<std::uint32_t, Value>> records = {{row.code, s.value}};
    const bool inner_shadow_swatch = row.inner == 3 && row.outer == 0 && row.kind.which == Case::swatch;
    // An inner shadow's colour is written only while the shadow is switched on, so this row needs
    // a second record to give any output.
    if (inner_shadow_swatch) records.push_back({0x1084D, Value{v::I32{1}}});
    const Attrs own = attrs(records);
    // Item mode, without a style: only the rows items may carry.
    std::vector<std::string> item = flat(t::settings(w, own, false, nullptr, "u1"));
    // The switch added above is written as an attribute of its own; it is taken out so that one
    // expected line fits every row.
    if (inner_shadow_swatch)
      std::erase_if(item, [](const std::string& e) { return e == "TransparencySetting/InnerShadowSetting/Applied=true"; });
    // Rows meant for styles only must give nothing on an item, even when the item holds a value
    // for them.
    if (row.styles_only) {
      EXPECT_TRUE(item.empty());
    } else {
      EXPECT_EQ(item, std::vector<std::string>{where + "=" + s.text});
      // Against a style giving the same: left to the style.
      EXPECT_TRUE(flat(t::settings(w, own, false, &own, "u1")).empty());
    }
    // Style mode: written only against a base holding another value.
    const Attrs other = attrs({{row.code, s.other}});
    // The base holds only this row's code, so the added inner-shadow switch has no base value and
    // stays out; nothing has to be removed here as in item mode.
    EXPECT_EQ(flat(t::settings(w, own, true, &other, "u1")), std::vector<std::string>{where + "=" + s.text});
    EXPECT_TRUE(flat(t::settings(w, own, true, &own, "u1")).empty());
    const Attrs none;
    EXPECT_TRUE(flat(t::settings(w, own, true, &none, "u1")).empty()) << "no base value";
  }
}

TEST(Transparency, RangesOnBothSidesOfTheirBounds) {
  const Document d = document();
  const Writer w(d, "T.indd");
  // Each comparison with NaN is false, so a test for "below the low or above the high bound" alone
  // would let it through; the case below expects it to be refused.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::uint32_t code;
    Value value;
    bool written;
  };
  // The bounds themselves count as inside: 1000 is written and 1000.0001 is not. Integer values
  // are held to the same ranges as doubles, as -1001 and 101 show.
  const Case cases[] = {
      {0x1081B, Value{v::F64{1000}}, true},   {0x1081B, Value{v::F64{1000.0001}}, false}, {0x1081B, Value{v::F64{-1000}}, true},
      {0x1081B, Value{v::I32{-1001}}, false}, {0x1081B, Value{v::F64{1500}}, false},      {0x1081E, Value{v::F64{100}}, true},
      {0x1081E, Value{v::U16{101}}, false},   {0x1081E, Value{v::F64{-0.5}}, false},      {0x1081E, Value{v::F64{nan}}, false},
      {0x1EB8D, Value{v::F64{-180}}, true},   {0x1EB8D, Value{v::F64{180.5}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:x} {}", c.code, c.written));
    // The second record is in range in each case, so two lines are expected when the tested value
    // is written and one when it is refused.
    const Attrs own = attrs({{c.code, c.value}, {0x10820, Value{v::F64{5}}}});
    const t::Settings s = t::settings(w, own, false, nullptr, "u1");
    const std::vector<std::string> written = flat(s);
    EXPECT_EQ(written.size(), c.written ? 2u : 1u) << "the rest of the element is still written";
    EXPECT_EQ(s.out_of_range.size(), c.written ? 0u : 1u);
  }
  const Attrs far = attrs({{0x1081B, Value{v::F64{1500}}}});
  const t::Settings s = t::settings(w, far, false, nullptr, "u1");
  ASSERT_EQ(s.out_of_range.size(), 1u);
  EXPECT_EQ(s.out_of_range[0], (t::OutOfRange{"DropShadowSetting", "XOffset", 1500}));
  EXPECT_TRUE(s.nodes.empty()) << "no empty elements";
  EXPECT_EQ(t::out_of_range_warning("item", 500, s.out_of_range[0]),
            "item 500: DropShadowSetting XOffset 1500 is outside the IDML range; left out");
}

TEST(Transparency, KnockoutInnerShadowAndBlackShadow) {
  const Document d = document();
  const Writer w(d, "T.indd");
  const Attrs empty;
  const Attrs style_false = attrs({{0x1EB6F, Value{v::I32{0}}}});
  // Missing on both sides counts as true on both.
  EXPECT_TRUE(flat(t::settings(w, empty, false, &empty, "u1")).empty());
  // The item has no value and so counts as true, while the style says false. The two differ, so
  // the true has to be written out; left out, the item would follow the style.
  EXPECT_EQ(flat(t::settings(w, empty, false, &style_false, "u1")),
            std::vector<std::string>{"TransparencySetting/DropShadowSetting/KnockedOut=true"});
  EXPECT_TRUE(flat(t::settings(w, empty, false, nullptr, "u1")).empty()) << "without a style nothing stands in";
  // The inner shadow's colour only while the item's own inner shadow is on.
  for (const auto& [applied, written] : {std::pair{Value{v::I32{1}}, true}, {Value{v::U16{1}}, true}, {Value{v::I32{0}}, false}}) {
    // The colour is counted rather than the whole list compared, because the switch gives a line
    // of its own. The switch works as I32 or as U16.
    const std::vector<std::string> out = flat(t::settings(w, attrs({{0x1084E, Value{v::U32{5}}}, {0x1084D, applied}}), false, nullptr, "u1"));
    EXPECT_EQ(std::ranges::count(out, "TransparencySetting/InnerShadowSetting/EffectColor=Color/u5"), written ? 1 : 0);
  }
  // With no switch record at all the colour is left out, just as with a switch of 0.
  EXPECT_TRUE(flat(t::settings(w, attrs({{0x1084E, Value{v::U32{5}}}}), false, nullptr, "u1")).empty());
  // A black drop shadow against a source without a colour is the default.
  const Attrs black = attrs({{0x10837, Value{v::U32{7}}}});
  // An empty style and no style are different cases: the empty one is a source to compare with,
  // where a missing colour stands for black, while with a null pointer there is nothing to compare
  // and black is written.
  EXPECT_TRUE(flat(t::settings(w, black, false, &empty, "u1")).empty());
  EXPECT_EQ(flat(t::settings(w, black, false, nullptr, "u1")).size(), 1u);
}

TEST(Transparency, OpacityStops) {
  const Document d = document();
  const Writer w(d, "T.indd");
  const std::vector<std::array<double, 3>> three = {{0, 0.25, 100}, {0.5, 0.75, 40}, {1, 1, 0}};
  // Each triple is a position, a midpoint position and an opacity; each stop is a midpoint, an
  // opacity and a location in percent. The midpoint goes to the following stop, as a share of the
  // gap: 0.25 between 0 and 0.5 gives 50 on the second stop, 0.75 between 0.5 and 1 gives 50 on
  // the third. The first stop has none.
  EXPECT_EQ(t::stops(three), (std::vector<t::Stop>{{std::nullopt, 100, 0}, {50, 40, 50}, {50, 0, 100}}));
  // 0.1234567891234 is 12.34567891234 percent; the digits after the ninth decimal are dropped.
  EXPECT_EQ(t::stops(std::vector<std::array<double, 3>>{{0.1234567891234, 0, 1}})[0].location, 12.345678912);
  const Attrs own = attrs({{0x1EB8C, Value{v::Triples{three}}}, {0x1EB8A, Value{v::I32{1}}}});
  const t::Settings s = t::settings(w, own, false, nullptr, "u1f4");
  ASSERT_EQ(s.nodes.size(), 1u);
  const values::Node& feather = s.nodes[0].children.at(0);
  EXPECT_EQ(feather.name, "GradientFeatherSetting");
  ASSERT_EQ(feather.children.size(), 3u);
  // The stop's name joins the item's, the outer and the inner element's, each element followed by
  // 1, and then the stop's index from 0. No Midpoint appears on the first stop.
  EXPECT_EQ(feather.children[0].attributes,
            (std::vector<std::pair<std::string, std::string>>{
                {"Self", "u1f4TransparencySetting1GradientFeatherSetting1OpacityGradientStop0"}, {"Opacity", "100"}, {"Location", "0"}}));
  EXPECT_EQ(feather.children[2].attr("Midpoint"), "50");
  // Two stops at one place: no stops, the other attributes kept.
  const Attrs same = attrs({{0x1EB95, Value{v::Triples{{{0.5, 0.6, 1}, {0.5, 0.7, 2}}}}}, {0x1EB93, Value{v::I32{1}}}});
  // Both stops lie at 0.5, so the gap that a midpoint would be measured against is zero.
  const t::Settings cut = t::settings(w, same, false, nullptr, "u1");
  ASSERT_EQ(cut.nodes.size(), 1u);
  EXPECT_EQ(cut.nodes[0].name, "StrokeTransparencySetting");
  EXPECT_TRUE(cut.nodes[0].children.at(0).children.empty());
  EXPECT_EQ(cut.nodes[0].children.at(0).attr("Applied"), "true");
  // Equal to the style's: left to it.
  EXPECT_TRUE(t::settings(w, attrs({{0x1EB9E, Value{v::Triples{three}}}}), false, &own, "u1").nodes.size() == 1);
  // Values are compared code by code. The style above held the same triples under 0x1EB8C, so they
  // were still written for 0x1EB9E; here both sides hold them under 0x1EB9E and nothing is left.
  const Attrs fill = attrs({{0x1EB9E, Value{v::Triples{three}}}});
  EXPECT_TRUE(t::settings(w, fill, false, &fill, "u1").nodes.empty());
}

model::style::ObjectStyle style(std::uint32_t uid, std::string name, bool builtin, Attrs transparency) {
  model::style::ObjectStyle s;
  s.uid = uid;
  s.name = std::move(name);
  s.builtin = builtin;
  s.transparency_attrs = std::move(transparency);
  return s;
}

TEST(Transparency, ObjectStylesAgainstTheRoot) {
  // Versions 4 and 16 lie on either side of the gate at 5: below it neither the setting nor the
  // range warning appears.
  for (const std::uint32_t major : {4u, 16u}) {
    SCOPED_TRACE(major);
    Document d = document(major);
    // The root needs a value for both codes, since a style's setting is written only against a
    // base that has one.
    d.object_styles[0x90] = style(0x90, "[None]", true, attrs({{0x10816, Value{v::F64{100}}}, {0x1081B, Value{v::F64{7}}}}));
    d.object_styles[0x91] = style(0x91, "Faded", false, attrs({{0x10816, Value{v::F64{30}}}, {0x1081B, Value{v::F64{1500}}}}));
    const Writer w(d, "S.indd");
    vt::idml::xml::Xml x;
    styles::object_style_element(w, x, d.object_styles.at(0x91));
    const std::string xml = x.finish();
    EXPECT_EQ(xml.find("<BlendingSetting Opacity=\"30\""), major < 5 ? std::string::npos : xml.find("<BlendingSetting")) << xml;
    // Missing for two reasons: the gate in version 4, the range of the value 1500 in version 16.
    EXPECT_EQ(xml.find("XOffset"), std::string::npos);
    const bool warned = std::ranges::count(
        w.warnings, std::string("object style 145: DropShadowSetting XOffset 1500 is outside the IDML range; left out"));
    EXPECT_EQ(warned, major >= 5);
  }
}

// A rectangle at 40 % in multiply mode comes back so through the program's own import; an offset
// out of range is reported by item.
TEST(TransparencyRoundTrip, ItemOpacityAndBlendReachTheDocument) {
  Document d = document();
  // The id 0x1F4 is the 500 named in the expected warning.
  model::item::PageItem& r = files::rectangle_frame(files::one_page(d), 0x1F4, 100, 50);
  // The offset of -2000 is beyond the low bound of -1000, so it costs a warning and its own
  // attribute, while the write still succeeds with the other two.
  r.attrs = std::make_shared<const Attrs>(
      attrs({{0x10816, Value{v::F64{40}}}, {0x10817, Value{v::I32{1}}}, {0x1081B, Value{v::F64{-2000}}}}));
  std::vector<std::uint8_t> bytes;
  const auto written = write(d, "Faded.indd", bytes);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(std::ranges::count(*written,
                               std::string("item 500: DropShadowSetting XOffset -2000 is outside the IDML range; left out")),
            1);
  files::expect_checker_clean(bytes, "transparency.idml");
  auto imported = vt::idml::import::import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().reason;
  const auto& items = (*imported->spreads)[0]->items;
  ASSERT_EQ(items.size(), 1u);
  // 40 percent comes back as a fraction in a float, hence the comparison that allows for rounding.
  EXPECT_FLOAT_EQ(items[0]->opacity, 0.4f);
  EXPECT_EQ(items[0]->blend, color::BlendMode::multiply);
}

}  // namespace
}  // namespace vt::indd::idml
