// Object styles: each style's element over the version's defaults (enable flags and effect
// categories by version and category list, text-frame insets, wrap, overprint before and after
// 21.4, the root's exceptions), the values a style gives its items along its based-on chain, and
// styled items read back by the program's own import with the values they leave to their style.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>

#include "doc/document.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/items/item.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/object_style.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"
#include "indd/model/style.h"

namespace vt::indd::idml {
namespace {

using model::attrs::Value;
using model::document::Document;
using model::style::ObjectStyle;
namespace v = model::attrs::v;

// Keeps the records in the order given, as ids paired with typed values.
model::attrs::Attrs list(std::vector<std::pair<std::uint32_t, Value>> records) {
  model::attrs::Attrs a;
  a.records = std::move(records);
  return a;
}

// Tint and stroke weight records hold an F64, colour and overprint records a U32; the tests must
// pair each id with its type.
constexpr std::uint32_t k_fill_color = 0x6E68, k_fill_tint = 0x6E69, k_fill_overprint = 0x6E6A, k_stroke_weight = 0x6E65;

// The smallest document a style can be written against: a version, three swatch references and the
// root style.
Document document(std::uint32_t major, std::uint32_t minor = 0) {
  Document d;
  d.major = major;
  d.minor = minor;
  // 9 has a swatch reference but no entry among the document's colours, which matters for the ink
  // tests.
  d.swatch_refs = {{6, "Swatch/None"}, {8, "Color/Paper"}, {9, "Color/u9"}};
  // The root at 0x90 is where based-on chains end. Being built in, it is referred to with the $ID/
  // prefix, unlike the styles the tests add.
  d.object_styles[0x90] = ObjectStyle{.uid = 0x90, .name = "[None]", .builtin = true};
  return d;
}

// Leaves categories, base, frame, wrap and export options unset, so that each test adds just what
// it checks.
ObjectStyle style(std::uint32_t uid, std::string name) {
  ObjectStyle s;
  s.uid = uid;
  s.name = std::move(name);
  return s;
}

/// The element as the styles part writes it, without line feeds and indentation.
std::string element(const Writer& w, const ObjectStyle& s) {
  // The XML declaration stays in the result, so callers look up attributes and fragments instead
  // of comparing the whole text.
  vt::idml::xml::Xml x;
  styles::object_style_element(w, x, s);
  std::string xml = x.finish();
  std::erase_if(xml, [](char c) { return c == '\n' || c == '\t'; });
  return xml;
}

// Looks only in the first start tag with this exact name. The space after the tag name keeps
// ObjectStyle from matching ObjectStyleObjectEffectsCategorySettings. A missing element and a
// missing attribute both give nullopt.
std::optional<std::string> attr(const std::string& xml, std::string_view tag, std::string_view name) {
  const std::size_t at = xml.find("<" + std::string(tag) + " ");
  if (at == std::string::npos) return std::nullopt;
  const std::string start = xml.substr(at, xml.find('>', at) - at);
  const std::size_t found = start.find(fmt::format(" {}=\"", name));
  if (found == std::string::npos) return std::nullopt;
  const std::size_t from = found + name.size() + 3;
  return start.substr(from, start.find('"', from) - from);
}

// The enable flags: a row only when the version has it and the list holds all or none of its ids;
// the effect categories by the object's id and the three others only when they agree.
TEST(ObjectStyles, EnableFlagsAndEffectCategoriesByVersionAndList) {
  struct Case {
    std::uint32_t major, minor;
    std::vector<std::uint32_t> categories;
    // nullopt means the attribute must be absent, which is a different result from a written
    // "false".
    std::vector<std::pair<std::string_view, std::optional<std::string>>> want;
  };
  // EnableStrokeAndCornerOptions needs both 0x1B935 and 0x1B936: the first row has one of them and
  // gets no attribute, the second has both and gets "true". EnableTransformAttributes works the
  // same way with seven ids. The rows for 11 and 12, and for 15.0 and 15.1, sit on either side of
  // the version where a flag first appears.
  const std::vector<Case> cases = {
      {16, 0, {0x1B933, 0x1B935}, {{"EnableFill", "true"}, {"EnableStroke", "false"}, {"EnableStrokeAndCornerOptions", std::nullopt}}},
      {16, 0, {0x1B935, 0x1B936}, {{"EnableStrokeAndCornerOptions", "true"}}},
      {12, 0, {0xADCA}, {{"EnableTextFrameFootnoteOptions", "true"}, {"EnableTransformAttributes", std::nullopt}}},
      {11, 0, {}, {{"EnableTextFrameFootnoteOptions", std::nullopt}, {"EnableTextFrameAutoSizingOptions", "false"}}},
      {15, 0, {0xADCB}, {{"EnableTextFrameColumnRuleOptions", std::nullopt}}},
      {15, 1, {0xADCB}, {{"EnableTextFrameColumnRuleOptions", "true"}}},
      {13, 0, {0x6EA1, 0x6EA2, 0x6EA3, 0x6EA4, 0x6EA5, 0x6EA6, 0x6EA7}, {{"EnableTransformAttributes", "true"}}},
      {13, 0, {0x6EA1}, {{"EnableTransformAttributes", std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}.{} with {} ids", c.major, c.minor, c.categories.size()));
    const Document d = document(c.major, c.minor);
    const Writer w(d, "a.indd");
    ObjectStyle s = style(0x91, "Framed");
    // An empty list is still a list: in the 11.0 row it turns a flag to "false" instead of leaving
    // it out.
    s.categories = c.categories;
    const std::string xml = element(w, s);
    for (const auto& [name, value] : c.want) EXPECT_EQ(attr(xml, "ObjectStyle", name), value) << name;
  }
  const Document d = document(20);
  const Writer w(d, "a.indd");
  ObjectStyle fill_only = style(0x91, "Fill effects");
  // The three categories besides the object's do not agree in this list, so they keep what the
  // defaults say, while the object's own is set from its id.
  fill_only.categories = {0x1B937, 0x1B948};
  std::string xml = element(w, fill_only);
  EXPECT_EQ(attr(xml, "ObjectStyleObjectEffectsCategorySettings", "EnableTransparency"), "true");
  EXPECT_EQ(attr(xml, "ObjectStyleFillEffectsCategorySettings", "EnableTransparency"), "true") << "the defaults' own";
  ObjectStyle none_of_three = fill_only;
  // Spelled out as a vector because a bare pair of braces assigned to an optional would clear it,
  // and an unset list is not an empty one. Now all three agree on being absent, so "false"
  // replaces the default "true".
  none_of_three.categories = std::vector<std::uint32_t>{};
  xml = element(w, none_of_three);
  EXPECT_EQ(attr(xml, "ObjectStyleObjectEffectsCategorySettings", "EnableTransparency"), "false");
  EXPECT_EQ(attr(xml, "ObjectStyleStrokeEffectsCategorySettings", "EnableTransparency"), "false");
}

// The root style writes none of what only other styles carry, and before 21.4 no overprint.
TEST(ObjectStyles, TheRootStyleKeepsToItsDefaults) {
  const Document d = document(20);
  const Writer w(d, "a.indd");
  // A copy, so the root held by the document, which the Writer works from, stays plain.
  ObjectStyle root = d.object_styles.at(0x90);
  // This and the next two settings would each write something on another style: EnableFill, a
  // shortcut of "0 0", and an overprint, since colour 9 counts as ink. Their absence below is
  // therefore due to the style being the root.
  root.categories = {0x1B933};
  root.shortcut = 0;
  root.attrs = list({{k_fill_overprint, Value{v::U32{1}}}, {k_fill_color, Value{v::U32{9}}}});
  const std::string xml = element(w, root);
  EXPECT_EQ(attr(xml, "ObjectStyle", "Self"), "ObjectStyle/$ID/[None]");
  for (const std::string_view name : {"KeyboardShortcut", "ApplyNextParagraphStyle", "EnableFill", "OverprintFill"})
    EXPECT_EQ(attr(xml, "ObjectStyle", name), std::nullopt) << name;
  // The root does write its own attributes, so the checks above do not pass merely because its
  // records are ignored.
  EXPECT_EQ(attr(xml, "ObjectStyle", "FillColor"), "Color/u9");
  EXPECT_EQ(attr(xml, "ObjectStyle", "MiterLimit"), "4") << "the root's defaults";
  EXPECT_EQ(xml.find("BasedOn"), std::string::npos);
  // The counterpart to the root: the same shortcut 0 is written here, and the base appears as a
  // BasedOn element.
  ObjectStyle other = style(0x91, "Other");
  other.shortcut = 0;
  other.based_on = 0x90;
  const std::string based = element(w, other);
  EXPECT_EQ(attr(based, "ObjectStyle", "KeyboardShortcut"), "0 0");
  EXPECT_EQ(attr(based, "ObjectStyle", "ApplyNextParagraphStyle"), "false");
  EXPECT_NE(based.find("<BasedOn type=\"string\">$ID/[None]</BasedOn>"), std::string::npos) << based;
}

// Before 21.4 an overprint is written only where the paint puts ink; from 21.4 as it is.
TEST(ObjectStyles, OverprintOnlyWhereThePaintPutsInkBefore214) {
  struct Case {
    std::uint32_t major, minor, color;
    std::optional<double> tint;
    std::optional<std::string> want;
  };
  // Colour 8 is Paper and 6 is None, neither of which puts down ink; 9 does. At 21.4 the overprint
  // on Paper is written all the same. For colour 9, a missing tint counts as full ink and a tint
  // of 0 as none.
  for (const Case& c : {Case{20, 0, 8, std::nullopt, std::nullopt}, Case{21, 4, 8, std::nullopt, "true"},
                        Case{20, 0, 9, std::nullopt, "true"}, Case{20, 0, 9, 0.0, std::nullopt}, Case{20, 0, 9, 40.0, "true"},
                        Case{20, 0, 6, 40.0, std::nullopt}}) {
    SCOPED_TRACE(fmt::format("{}.{}, colour {}", c.major, c.minor, c.color));
    const Document d = document(c.major, c.minor);
    const Writer w(d, "a.indd");
    std::vector<std::pair<std::uint32_t, Value>> records = {{k_fill_overprint, Value{v::U32{1}}}, {k_fill_color, Value{v::U32{c.color}}}};
    // The record is added only when the case has a tint, because no tint and a tint of 0 give
    // different results.
    if (c.tint) records.push_back({k_fill_tint, Value{v::F64{*c.tint}}});
    const auto pairs = styles::overprint_attrs(w, list(records), false);
    // Stays empty unless the pair turns up, so a skipped overprint compares equal to nullopt.
    std::optional<std::string> got;
    for (const auto& [name, value] : pairs)
      if (name == "OverprintFill") got = value;
    EXPECT_EQ(got, c.want);
  }
  Document d = document(20);
  // Adds to the document's colours, and so has to run before the Writer below is built.
  const auto colour = [&](std::uint32_t uid, std::string name, std::uint32_t space, std::vector<double> values) {
    model::color::Color c;
    c.uid = uid;
    c.name = std::move(name);
    c.space_code = space;
    c.values = std::move(values);
    d.colors.push_back(std::move(c));
  };
  // White lies at opposite ends in the two spaces: four zeros in space 6, three ones in space 5. A
  // check for zeros alone would take the RGB white for ink.
  colour(10, "White", 6, {0, 0, 0, 0});
  colour(11, "Grey", 6, {0, 0, 0, 50});
  colour(12, "RGB white", 5, {1, 1, 1});
  const Writer w(d, "a.indd");
  EXPECT_FALSE(styles::carries_ink(w, 10));
  EXPECT_TRUE(styles::carries_ink(w, 11));
  EXPECT_FALSE(styles::carries_ink(w, 12));
  // An unknown colour counts as ink, so its overprint is kept rather than lost.
  EXPECT_TRUE(styles::carries_ink(w, 13)) << "no such colour";
}

// Insets written only when all four agree; a wrap mode without an IDML name writes no wrap mode.
TEST(ObjectStyles, TextFrameInsetsAndWrap) {
  const Document d = document(16);
  const Writer w(d, "a.indd");
  ObjectStyle s = style(0x91, "Frame");
  s.text_frame = model::style::ObjectStyleFrame{};
  s.text_frame->column_count = 2;
  // All four sides are equal here, which gives a list of four items, not a single value.
  s.text_frame->insets = {6, 6, 6, 6};
  std::string xml = element(w, s);
  EXPECT_EQ(attr(xml, "TextFramePreference", "TextColumnCount"), "2");
  EXPECT_NE(xml.find("<InsetSpacing type=\"list\"><ListItem type=\"unit\">6</ListItem><ListItem type=\"unit\">6</ListItem>"
                     "<ListItem type=\"unit\">6</ListItem><ListItem type=\"unit\">6</ListItem></InsetSpacing>"),
            std::string::npos)
      << xml;
  // With unequal sides the whole element is left out, not just the sides that differ.
  s.text_frame->insets = {6, 0, 6, 0};
  xml = element(w, s);
  EXPECT_EQ(xml.find("InsetSpacing"), std::string::npos);
  s.wrap = model::item::TextWrap{};
  s.wrap->mode = 3;
  // The four different values show the order: the second is Top and the third is Right.
  s.wrap->offsets = {1, 2, 3, 4};
  xml = element(w, s);
  EXPECT_EQ(attr(xml, "TextWrapPreference", "TextWrapMode"), "BoundingBoxTextWrap");
  EXPECT_EQ(attr(xml, "TextWrapOffset", "Top"), "2");
  EXPECT_EQ(attr(xml, "TextWrapOffset", "Right"), "3");
  // Mode 2 has no IDML name. The offsets are still set in the model, but they are left out
  // together with the mode.
  s.wrap->mode = 2;
  xml = element(w, s);
  EXPECT_EQ(attr(xml, "TextWrapPreference", "TextWrapMode"), std::nullopt);
  EXPECT_EQ(xml.find("TextWrapOffset"), std::string::npos);
}

// Along the chain each style once, nearest first: a circle ends at the first style met again,
// a missing base goes on with the root, and only the applied style's own categories count.
TEST(ObjectStyles, ValuesAlongTheBasedOnChain) {
  Document d = document(16);
  ObjectStyle a = style(0x91, "A"), b = style(0x92, "B"), lost = style(0x93, "Lost base");
  // A is based on B and B on A, a circle that a plain walk up the chain would never leave.
  a.based_on = 0x92;
  b.based_on = 0x91;
  // No style has uid 0x999, so this chain breaks at its first step.
  lost.based_on = 0x999;
  a.attrs = list({{k_stroke_weight, Value{v::F64{2}}}});
  b.attrs = list({{k_stroke_weight, Value{v::F64{3}}}, {k_fill_tint, Value{v::F64{40}}}});
  // Only the base gets categories, so that the check on A can show they are not inherited.
  b.categories = {0x1B933};
  // The document holds copies, so each style must be complete before it is stored.
  d.object_styles[a.uid] = a;
  d.object_styles[b.uid] = b;
  d.object_styles[lost.uid] = lost;
  const Writer w(d, "a.indd");
  const items::SharedStyle va = items::style_values(w, 0x91);
  ASSERT_TRUE(va);
  // A's own 2 hides B's 3, while the tint of 40 comes from B because A has none.
  EXPECT_EQ(va->item("StrokeWeight"), "2") << "the nearest wins";
  EXPECT_EQ(va->item("FillTint"), "40");
  EXPECT_EQ(va->item("MiterLimit"), std::nullopt) << "a circle never reaches the root";
  // B's list must not show through here.
  EXPECT_FALSE(va->categories);
  // Asking again gives back the same shared result instead of walking the chain a second time.
  EXPECT_EQ(items::style_values(w, 0x91), va) << "resolved once";
  const items::SharedStyle vl = items::style_values(w, 0x93);
  ASSERT_TRUE(vl);
  // The style has no attributes of its own, so this 4 can only come from the root's defaults.
  EXPECT_EQ(vl->item("MiterLimit"), "4") << "on with the root";
  const items::SharedStyle vr = items::style_values(w, 0x90);
  ASSERT_TRUE(vr);
  EXPECT_TRUE(vr->root);
  // An unknown style gives no values at all, unlike a known style whose base is unknown.
  EXPECT_FALSE(items::style_values(w, 0x999));
  EXPECT_EQ(items::object_style_ref(w, 0x92), "ObjectStyle/B");
  // Without a style there is no name to build a reference from, so the caller gets nullopt.
  EXPECT_EQ(items::object_style_ref(w, 0x999), std::nullopt);
}

// Through the writer, the package checker and the program's own import: the styles come back with
// their based-on chain, and an item leaving its stroke weight to its style gets the style's.
TEST(ObjectStyles, StyledItemsComeBackWithTheirStylesValues) {
  Document d = document(16);
  ObjectStyle thick = style(0x91, "Thick"), child = style(0x92, "Thick child");
  thick.attrs = list({{k_stroke_weight, Value{v::F64{4}}}, {0x6E64, Value{v::U32{6}}}});
  // The child sets no stroke weight, so the comparison with an item's weight has to reach through
  // to Thick.
  child.based_on = 0x91;
  d.object_styles[thick.uid] = thick;
  d.object_styles[child.uid] = child;
  model::spread::Spread& spread = d.spreads.emplace_back();
  spread.uid = 0x20;
  spread.pages.emplace_back().uid = 0x21;
  spread.pages.back().bounds = {0, 0, 612, 792};
  // 4 equals what the child inherits and may be left to the style; 1 differs and must be written
  // on the item.
  for (const auto& [uid, weight] : {std::pair{0x30u, 4.0}, {0x31u, 1.0}}) {
    model::item::PageItem& i = spread.items.emplace_back();
    i.uid = uid;
    i.kind = model::item::Shape{0};
    i.object_style = 0x92;
    i.attrs = std::make_shared<const model::attrs::Attrs>(
        list({{k_stroke_weight, Value{v::F64{weight}}}, {k_fill_color, Value{v::U32{6}}}, {0x6E64, Value{v::U32{6}}}}));
    model::item::Path& p = i.paths.emplace_back();
    for (const model::item::XY xy : {model::item::XY{0, 0}, {0, 10}, {10, 10}, {10, 0}}) p.points.push_back({xy, xy, xy, 0});
  }
  const std::vector<std::uint8_t> bytes = files::written(d, "Styled.indd");
  files::expect_checker_clean(bytes, "styled.idml");
  const std::string part = files::entry(bytes, "Spreads/Spread_u20.xml");
  const std::size_t first = part.find("Self=\"u30\""), second = part.find("Self=\"u31\"");
  // Both positions are asserted before the tags are cut out, since the searches below start from
  // them.
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // Cuts the start tag out, from the last opening bracket before Self to the next closing one, so
  // that a StrokeWeight on another element cannot be taken for this item's.
  const std::string first_tag = part.substr(part.rfind('<', first), part.find('>', first) - part.rfind('<', first));
  const std::string second_tag = part.substr(part.rfind('<', second), part.find('>', second) - part.rfind('<', second));
  EXPECT_EQ(first_tag.find("StrokeWeight"), std::string::npos) << "left to the style: " << first_tag;
  EXPECT_NE(second_tag.find("StrokeWeight=\"1\""), std::string::npos) << second_tag;
  EXPECT_NE(first_tag.find("AppliedObjectStyle=\"ObjectStyle/Thick child\""), std::string::npos) << first_tag;
  auto imported = vt::idml::import::import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().reason;
  const auto& object_styles = imported->styles->object;
  // Finds styles by name, since the imported based-on link is a name and not a uid.
  const auto by_name = [&](std::string_view name) { return std::ranges::find(object_styles, name, &doc::ObjectStyle::name); };
  // Asserted, not just expected, because the lookup is dereferenced further down and a missing
  // style would give the end iterator.
  ASSERT_NE(by_name("Thick"), object_styles.end());
  ASSERT_NE(by_name("Thick child"), object_styles.end());
  EXPECT_EQ(by_name("Thick child")->based_on, "Thick");
  const doc::ItemList& items = (*imported->spreads)[0]->items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(*items[0]->object_style, "Thick child");
  // The item's tag carried no weight, so this 4 was resolved on import from Thick through Thick
  // child. The other item keeps its own 1.
  EXPECT_EQ(items[0]->stroke->weight, 4);
  EXPECT_EQ(items[1]->stroke->weight, 1);
}

TEST(ObjectStyles, ExportOptionsFirstFromVersion9) {
  ObjectStyle s = style(0x91, "Tagged");
  s.export_options = model::item::ExportOptions{};
  s.export_options->apply_tag = 1;
  // 8 and 9 are the two sides of the limit; 16 shows that the element stays in later versions.
  const struct {
    std::uint32_t major;
    bool written;
  } cases[] = {{8, false}, {9, true}, {16, true}};
  for (const auto& c : cases) {
    const Document d = document(c.major);
    const Writer w(d, "a.indd");
    // Works on the node tree instead of the XML text, so that the order of the children can be
    // checked directly.
    const values::Node node = styles::object_style_node(w, s, false);
    const auto first = std::ranges::find(node.children, std::string("ObjectExportOption"), &values::Node::name);
    EXPECT_EQ(first != node.children.end(), c.written) << c.major;
    if (c.written) {
      // Being present is not enough: the element has to come before every other child of the
      // style.
      EXPECT_EQ(first, node.children.begin());
      EXPECT_EQ(first->attr("ApplyTagType"), "TagArtifact");
      EXPECT_FALSE(first->attr("AIGeneratedAltText"));
    }
    // The search above stops at the first match, so this count is what would catch a second
    // element.
    EXPECT_EQ(std::ranges::count(node.children, std::string("ObjectExportOption"), &values::Node::name), c.written ? 1 : 0);
  }
}

}  // namespace
}  // namespace vt::indd::idml
