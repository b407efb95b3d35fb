// Page items as the writer gives them: element names and the order of their attributes, the stroke
// and fill values an item leaves to its object style, overprint only where a paint puts ink, the
// settings of nested items and old documents, layout constraints, gradients shared by members,
// text paths, text-frame options reduced against a style (insets compared side by side), text wrap.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <regex>

#include <fmt/format.h>

#include "doc/anchored_items.h"
#include "doc/document.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/attrs.h"
#include "indd/document.h"
#include "indd/idml/items/children.h"
#include "indd/idml/items/frame_prefs.h"
#include "indd/idml/items/item.h"
#include "indd/idml/spreads/spread.h"
#include "indd/idml/state.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/tests/xml_text.h"

namespace vt::indd::idml {
namespace {

using model::attrs::Value;
using model::document::Document;
using model::item::PageItem;
namespace v = model::attrs::v;

// A document with two swatches to paint with: reference 5 resolves to a colour, 6 to None. The
// major version decides which attributes and elements are written, so tests about versions pass
// their own.
Document document(std::uint32_t major = 16) {
  Document d;
  d.major = major;
  d.swatch_refs = {{5, "Color/u5"}, {6, "Swatch/None"}};
  return d;
}

// What `write` emits comes back inside a `<P>` element, so expected texts start with "<P>", and a
// call that writes nothing yields "<P />".
std::string body(const std::function<void(vt::idml::xml::Xml&)>& write) { return xml_text::inside_p(write); }

// `nested` applies to the item passed in, as if another item held it; its own children are written
// by the same call.
std::string item_xml(const Writer& w, const PageItem& item, bool nested = false) {
  return body([&](vt::idml::xml::Xml& x) { items::page_item(w, x, item, nested, {}); });
}

/// The attribute names of the first element after `<P>`, in order.
std::vector<std::string> attr_names(const std::string& xml) {
  // Searching from 1 skips the '<' of `<P>` itself, so `start` lands on the first element inside
  // it. The tag ends at the next '>', so the items passed here must have no attribute value with a
  // bare '>' in it.
  const std::size_t start = xml.find('<', 1), end = xml.find('>', start);
  const std::string tag = xml.substr(start, end - start);
  std::vector<std::string> out;
  // The leading space and the '=' keep the element's name out of the result: `<Group Self="u1"
  // Name="$ID/"` gives Self and Name.
  const std::regex name(R"( ([A-Za-z]+)=)");
  // The iterator refers to both `tag` and `name` while it runs, so both are named locals and not
  // temporaries.
  for (auto it = std::sregex_iterator(tag.begin(), tag.end(), name); it != std::sregex_iterator(); ++it) out.push_back((*it)[1]);
  return out;
}

/// The value of attribute `name` on the first element holding it; none when no element does.
std::optional<std::string> attr(const std::string& xml, const std::string& name) {
  // The space before and the `="` after make this match a whole name: asking for "Name" does not
  // stop at an attribute that merely ends in it. The search runs over the whole text, children
  // included, so an expected nullopt says that no element in it has the attribute.
  const std::size_t at = xml.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nullopt;
  // The 3 covers the space, the '=' and the opening quote: for "Self" found at 5 the value starts
  // at 5 + 4 + 3 = 12.
  const std::size_t from = at + name.size() + 3;
  return xml.substr(from, xml.find('"', from) - from);
}

// `records` pairs a numeric attribute id with its value. The attribute list is allocated even when
// there are no records, so an item from here has a non-null `attrs`; copies of the item share that
// list.
PageItem item(std::uint32_t uid, model::item::ItemKind kind, std::vector<std::pair<std::uint32_t, Value>> records = {}) {
  PageItem i;
  i.uid = uid;
  i.kind = std::move(kind);
  auto list = std::make_shared<model::attrs::Attrs>();
  list->records = std::move(records);
  i.attrs = list;
  return i;
}

// The corners run top left, bottom left, bottom right, top right. The three positions of a point
// are the same, so the sides are straight.
model::item::Path rectangle(double l, double t, double r, double b) {
  model::item::Path p;
  for (const model::item::XY xy : {model::item::XY{l, t}, {l, b}, {r, b}, {r, t}}) p.points.push_back({xy, xy, xy, 0});
  return p;
}

// The element name depends on more than the kind: a text frame is looked up through its story. The
// attribute order is compared as a list, since a reordering would still be well-formed XML and
// would pass a check by name.
TEST(Items, ElementNamesAndTheOrderOfTheirAttributes) {
  Document d = document();
  d.stories.emplace_back().uid = 0x40;
  // Both frames below have the same kind; this flag on story 0x40 is what turns the one that
  // refers to it into an EndnoteTextFrame.
  d.stories.back().endnote_story = true;
  d.stories.emplace_back().uid = 0x41;
  // Keyed by item uid: item 0x12 gets LinkResourceId 9, which is expected further down.
  d.link_source_ids = {{0x12, 9}};
  d.layers.resize(1);
  d.layers[0].uid = 3;
  Writer w(d, "a.indd");
  // ItemLayer is written for layer 3 because it is listed here. Layer 4, tried later, is in
  // neither this list nor the document.
  w.written_layers = {3};
  model::item::TextFrame endnotes, frame;
  endnotes.story = 0x40;
  frame.story = 0x41;
  frame.next = 0x13;
  auto form = [](model::item::FormKind k) {
    model::item::Form f;
    f.kind = k;
    return f;
  };
  const struct {
    model::item::ItemKind kind;
    std::string_view element;
  } kinds[] = {
      {model::item::Shape{0}, "Rectangle"},   {model::item::Shape{1}, "Oval"},
      {model::item::Shape{2}, "Polygon"},     {model::item::Shape{3}, "GraphicLine"},
      {model::item::Shape{7}, "GraphicLine"}, {model::item::Group{}, "Group"},
      {frame, "TextFrame"},                   {endnotes, "EndnoteTextFrame"},
      {model::item::EpsText{}, "EPSText"},    {form(model::item::FormKind::check_box), "CheckBox"},
      {form(model::item::FormKind::multi_state), "MultiStateObject"},
  };
  // The 5 extra characters are "<P><" and the space after the name. Comparing that space as well
  // means a longer name with the same beginning does not pass.
  for (const auto& k : kinds) {
    const PageItem i = item(0x12, k.kind);
    EXPECT_EQ(items::element_name(w, i), k.element);
    EXPECT_EQ(item_xml(w, i).substr(0, k.element.size() + 5), "<P><" + std::string(k.element) + " ") << k.element;
  }
  PageItem f = item(0x12, frame, {{0x6E68, Value{v::U32{5}}}});
  f.layer = 3;
  f.props.name = model::item::ItemName{"Body", true};
  f.transform = {0, 1, -1, 0, 10.5, 20};
  const std::string xml = item_xml(w, f);
  const std::vector<std::string> names = attr_names(xml);
  const std::vector<std::string> leading = {"Self",   "ParentStory",         "PreviousTextFrame", "NextTextFrame",    "ContentType",
                                            "LinkResourceId", "FillColor", "AppliedObjectStyle", "ItemLayer", "ItemTransform",
                                            "Name", "Visible", "Locked", "ParentInterfaceChangeCount", "TargetInterfaceChangeCount",
                                            "LastUpdatedInterfaceChangeCount", "OverriddenPageItemProps",
                                            "HorizontalLayoutConstraints", "VerticalLayoutConstraints", "GradientFillStart"};
  // This has to stop the test when names are missing, because the next line advances an iterator
  // by `leading.size()`, which must not go past the end of `names`.
  ASSERT_GE(names.size(), leading.size()) << xml;
  // The comparison covers the leading names; those after GradientFillStart may vary with the
  // item's paint without breaking it.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(leading.size())), leading) << xml;
  EXPECT_EQ(attr(xml, "ParentStory"), "u41");
  EXPECT_EQ(attr(xml, "NextTextFrame"), "u13");
  EXPECT_EQ(attr(xml, "PreviousTextFrame"), "n");
  EXPECT_EQ(attr(xml, "LinkResourceId"), "9");
  EXPECT_EQ(attr(xml, "ItemTransform"), "0 1 -1 0 10.5 20");
  EXPECT_EQ(attr(xml, "Name"), "$ID/Body");
  EXPECT_EQ(attr(xml, "AppliedObjectStyle"), "n") << "the package holds no object styles yet";
  // A nested item names no layer and leaves "Locked" out; an unnamed one is "$ID/"; a layer the
  // package does not hold is not named.
  f.props.name.reset();
  const std::string nested = item_xml(w, f, true);
  EXPECT_EQ(attr(nested, "ItemLayer"), std::nullopt);
  EXPECT_EQ(attr(nested, "Locked"), std::nullopt);
  EXPECT_EQ(attr(nested, "Name"), "$ID/");
  f.layer = 4;
  // The item is written as not nested here, so the unknown layer is the one reason for ItemLayer
  // to be absent.
  EXPECT_EQ(attr(item_xml(w, f), "ItemLayer"), std::nullopt);
  // Shapes say whether they hold a graphic.
  PageItem r = item(0x14, model::item::Shape{0});
  EXPECT_EQ(attr(item_xml(w, r), "ContentType"), "Unassigned");
  r.props.graphic_frame = true;
  EXPECT_EQ(attr(item_xml(w, r), "ContentType"), "GraphicType");
}

// One item goes through writers for versions 7, 21 and 21.4. Nothing about it changes between the
// first two, so the differences in their output come from the version alone.
TEST(Items, SettingsOfOldAndNewDocuments) {
  const Document old = document(7), since = document(21);
  PageItem i = item(0x20, model::item::Shape{0});
  i.props.parent_change_counts = {1, 2};
  // Of this pair only the list reaches the attribute: the text is "7 8", without the leading 1.
  i.props.overridden_props = std::pair<std::uint32_t, std::vector<std::uint32_t>>{1, {7, 8}};
  i.props.allow_overrides = false;
  i.props.hidden = true;
  i.props.locked = true;
  const std::string before = item_xml(Writer(old, "a.indd"), i);
  for (const char* name : {"ParentInterfaceChangeCount", "OverriddenPageItemProps", "HorizontalLayoutConstraints",
                           "BeforeGroupingLayerPosition"})
    EXPECT_EQ(attr(before, name), std::nullopt) << name;
  // The stored flag is `hidden`, the attribute is its opposite, so true becomes Visible="false".
  EXPECT_EQ(attr(before, "Visible"), "false");
  EXPECT_EQ(attr(before, "Locked"), "true");
  EXPECT_EQ(attr(before, "AllowOverrides"), "false");
  const std::string after = item_xml(Writer(since, "a.indd"), i);
  EXPECT_EQ(attr(after, "ParentInterfaceChangeCount"), "1 2");
  EXPECT_EQ(attr(after, "OverriddenPageItemProps"), "7 8");
  // Without a stored byte the constraints are those of 34.
  EXPECT_EQ(attr(after, "HorizontalLayoutConstraints"), "FlexibleDimension FixedDimension FlexibleDimension");
  EXPECT_EQ(attr(after, "VerticalLayoutConstraints"), "FlexibleDimension FixedDimension FlexibleDimension");
  EXPECT_EQ(attr(after, "BeforeGroupingLayerPosition"), std::nullopt) << "21.0 is before 21.4";
  Document later = document(21);
  // The minor version counts as well: BeforeGroupingLayerPosition is there at 21.4. The item gets
  // a grouping layer but no position, and the position is then written as -1.
  later.minor = 4;
  i.props.grouping_layer = 9;
  const std::string grouped = item_xml(Writer(later, "a.indd"), i);
  EXPECT_EQ(attr(grouped, "BeforeGroupingLayerReference"), "u9");
  EXPECT_EQ(attr(grouped, "BeforeGroupingLayerPosition"), "-1");

  // Each half of the byte makes one text: the high half the first, the low half the second. Bits
  // are read from the lowest up, a set bit meaning FixedDimension. 0x15 has 1 (001) on top, giving
  // Fixed Flexible Flexible, and 5 (101) below, giving Fixed Flexible Fixed. The default 34 is
  // 0x22, so both halves are 010: Flexible Fixed Flexible. A fourth bit set in either half, as in
  // 0x08 and 0x80, gives no texts at all.
  const struct {
    std::uint8_t byte;
    std::optional<std::pair<std::string, std::string>> texts;
  } constraints[] = {
      {0x15, std::pair<std::string, std::string>{"FixedDimension FlexibleDimension FlexibleDimension",
                                                 "FixedDimension FlexibleDimension FixedDimension"}},
      {0x77, std::pair<std::string, std::string>{"FixedDimension FixedDimension FixedDimension",
                                                 "FixedDimension FixedDimension FixedDimension"}},
      {0x08, std::nullopt},
      {0x80, std::nullopt},
  };
  for (const auto& c : constraints) EXPECT_EQ(items::layout_constraints(c.byte), c.texts) << int(c.byte);
}

// Two texts that are numbers from end to end compare by value with a small tolerance: a difference
// of 0.000004 at 12 passes, 0.00001 does not. Other texts must match exactly, case included. That
// is why "NaN" equals itself here, which it would not as a floating-point number, and why "12pt"
// is not 12.
TEST(Items, SameValueOfTwoTexts) {
  const struct {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"0", "0.0", true},  {"0", "-0", true},          {"1e3", "1000", true},  {"12", "12.000004", true},
      {"12", "12.00001", false}, {"true", "True", false}, {"nan", "NaN", false}, {"NaN", "NaN", true},
      {"Color/u5", "Color/u5", true}, {"12", "12pt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(items::same_value(c.a, c.b), c.same) << c.a << " " << c.b;
}

// An object style giving FillColor u5, StrokeWeight 2 and FillTint 100: what the item writes itself.
TEST(Items, StrokeAndFillLeftToTheStyleOnlyWhereItGivesTheSame) {
  const Document d = document();
  Writer w(d, "a.indd");
  // The style is held by a shared pointer and registered with the writer once. Later changes to
  // `style->categories` therefore reach the writer without registering it again.
  auto style = std::make_shared<items::StyleValues>();
  // Values are kept as the text the attribute would have. A full tint is spelled "-1", which is
  // also what an item's tint of 100 becomes.
  style->values = {{"FillColor", "Color/u5"}, {"StrokeWeight", "2.0000001"}, {"FillTint", "-1"}, {"StrokeTint", "50"}};
  w.object_style_values[77] = style;
  // Writes a rectangle with these records; `applied` is the uid of its object style, and nullopt
  // leaves it without one.
  const auto written = [&](std::vector<std::pair<std::uint32_t, Value>> records, std::optional<std::uint32_t> applied) {
    PageItem i = item(0x30, model::item::Shape{0}, std::move(records));
    i.object_style = applied;
    return item_xml(w, i);
  };
  // In order: fill colour, stroke weight, fill tint, stroke tint. Three agree with the style above
  // and the stroke tint, 40 against 50, does not.
  const std::vector<std::pair<std::uint32_t, Value>> own = {
      {0x6E68, Value{v::U32{5}}}, {0x6E65, Value{v::F64{2}}}, {0x6E69, Value{v::F64{100}}}, {0x6E66, Value{v::F64{40}}}};
  const std::string styled = written(own, 77);
  EXPECT_EQ(attr(styled, "FillColor"), std::nullopt);
  EXPECT_EQ(attr(styled, "StrokeWeight"), std::nullopt) << "2 and 2.0000001 are one value";
  EXPECT_EQ(attr(styled, "FillTint"), "-1") << "a full tint is always the item's own";
  EXPECT_EQ(attr(styled, "StrokeTint"), "40");
  // With no style applied there is nothing to leave a value to, so the same records are written in
  // full.
  const std::string plain = written(own, std::nullopt);
  EXPECT_EQ(attr(plain, "FillColor"), "Color/u5");
  EXPECT_EQ(attr(plain, "StrokeWeight"), "2");
  // A style whose categories leave fill unmanaged gives it back to the item.
  style->categories = std::vector<std::uint32_t>{112949};
  // Until now the style had no category list, and its fill and stroke values both counted. Once a
  // list is set, the style speaks for the groups it names: stroke weight still stays out, while
  // the fill colour returns even though the two colours are equal.
  const std::string unmanaged = written(own, 77);
  EXPECT_EQ(attr(unmanaged, "FillColor"), "Color/u5");
  EXPECT_EQ(attr(unmanaged, "StrokeWeight"), std::nullopt) << "stroke is the style's";
  style->categories.reset();
  // Dashes belong to a dashed stroke only.
  const std::vector<std::pair<std::uint32_t, Value>> dashes = {{0x5A35, Value{v::Dashes{{3, 2}, 0}}}};
  // `records` is a copy, so the dashes stay the same for both calls. The stroke's class goes in
  // the second half of the pair.
  const auto stroke = [&](std::uint32_t cls) {
    auto records = dashes;
    records.push_back({0x6E6E, Value{v::Pair{0, cls}}});
    return written(records, std::nullopt);
  };
  // Relies on the first entry of the table being a stroke other than the dashed one.
  const std::string solid = stroke(kind::k_stroke_styles[0].value);
  EXPECT_EQ(attr(solid, "StrokeDashAndGap"), std::nullopt) << solid;
  EXPECT_EQ(attr(solid, "StrokeCornerAdjustment"), std::nullopt);
  // The class is looked up by name, so the test does not depend on its number or its place in the
  // table. Zero stands for not found, and the assertion after the loop stops the test in that
  // case.
  std::uint32_t dashed_class = 0;
  for (const auto& e : kind::k_stroke_styles)
    if (e.name == "Dashed") dashed_class = e.value;
  ASSERT_NE(dashed_class, 0u);
  const std::string dashed = stroke(dashed_class);
  EXPECT_EQ(attr(dashed, "StrokeType"), "StrokeStyle/$ID/Dashed");
  EXPECT_EQ(attr(dashed, "StrokeDashAndGap"), "3 2") << dashed;
}

// Whether there is ink is decided from colour and tint together, before the overprint flag is
// looked at.
TEST(Items, OverprintOnlyWhereThePaintPutsInk) {
  const Document d = document(16);
  const Writer w(d, "a.indd");
  const Value on{v::U16{1}}, off{v::U16{0}};
  const struct {
    std::vector<std::pair<std::uint32_t, Value>> records;
    std::optional<std::string> fill;
  } cases[] = {
      {{{0x6E68, Value{v::U32{5}}}, {0x6E6A, on}}, "true"},
      {{{0x6E68, Value{v::U32{5}}}, {0x6E6A, off}}, "false"},
      {{{0x6E68, Value{v::U32{6}}}, {0x6E6A, on}}, std::nullopt},                             // "None" carries no ink
      {{{0x6E68, Value{v::U32{5}}}, {0x6E69, Value{v::F64{0}}}, {0x6E6A, on}}, std::nullopt},  // tint 0
      {{{0x6E6A, on}}, std::nullopt},                                                           // no colour
  };
  // Where there is ink the attribute is written for both states, so an "off" flag gives "false"
  // and not silence. In the last three cases the flag is on and still nothing is written.
  for (const auto& c : cases) EXPECT_EQ(attr(item_xml(w, item(1, model::item::Shape{0}, c.records)), "OverprintFill"), c.fill);
  // A group writes what all its members agree on, and nothing when they disagree.
  PageItem group = item(2, model::item::Group{});
  // The members are of different kinds on purpose: what a group shares is compared by value, not
  // by the shape of its members.
  group.children = {item(3, model::item::Shape{0}, {{0x6E68, Value{v::U32{5}}}, {0x6E6A, on}, {0x6E65, Value{v::F64{1.5}}}}),
                    item(4, model::item::Shape{1}, {{0x6E68, Value{v::U32{5}}}, {0x6E6A, on}, {0x6E65, Value{v::F64{1.5}}}})};
  std::string xml = item_xml(w, group);
  EXPECT_EQ(attr(xml, "OverprintFill"), "true");
  EXPECT_EQ(attr(xml, "StrokeWeight"), "1.5") << "shared by the members";
  EXPECT_EQ(attr(xml, "FillColor"), "Color/u5");
  // The second member now differs in overprint and in weight, 2 against 1.5, while its colour
  // still agrees.
  group.children[1] = item(4, model::item::Shape{1}, {{0x6E68, Value{v::U32{5}}}, {0x6E6A, off}, {0x6E65, Value{v::F64{2}}}});
  xml = item_xml(w, group);
  // The text is cut before the first member because the members carry these attributes themselves,
  // and a search of the whole text would find theirs.
  EXPECT_EQ(xml.substr(0, xml.find("<Rectangle")).find("OverprintFill"), std::string::npos) << xml;
  EXPECT_EQ(xml.substr(0, xml.find("<Rectangle")).find("StrokeWeight"), std::string::npos);
}

TEST(Items, GradientsOfLeavesAndSharedByMembers) {
  const Document d = document();
  const Writer w(d, "a.indd");
  const PageItem bare = item(1, model::item::Shape{0});
  const items::Pairs defaults = items::gradients(w, bare);
  // A leaf without any gradient record still gets the full list of ten defaults. The assertion
  // guards the indexing below.
  ASSERT_EQ(defaults.size(), 10u);
  EXPECT_EQ(defaults[0], (std::pair<std::string, std::string>{"GradientFillStart", "0 0"}));
  EXPECT_EQ(defaults[2], (std::pair<std::string, std::string>{"GradientFillAngle", "0"}));
  PageItem group = item(2, model::item::Group{});
  // Record 21790 is the fill gradient's angle and 21791 its length. The angles agree at 30 and are
  // shared; the lengths, 10 and 12, do not and drop out.
  group.children = {item(3, model::item::Shape{0}, {{21790, Value{v::F64{30}}}, {21791, Value{v::F64{10}}}}),
                    item(4, model::item::Shape{0}, {{21790, Value{v::F64{30}}}, {21791, Value{v::F64{12}}}})};
  const items::Pairs shared = items::gradients(w, group);
  EXPECT_NE(std::ranges::find(shared, std::pair<std::string, std::string>{"GradientFillAngle", "30"}), shared.end());
  // The search is by name alone, so a length with whichever value would be found and fail the
  // test.
  EXPECT_EQ(std::ranges::find(shared, "GradientFillLength", &std::pair<std::string, std::string>::first), shared.end());
  // A group without members has nothing to agree on and gets no pairs, unlike a bare leaf with its
  // ten defaults.
  EXPECT_TRUE(items::gradients(w, item(5, model::item::Group{})).empty());
}

// Children in order, members through their composed transforms, and text on paths.
TEST(Items, ChildrenInTheirOrder) {
  const Document d = document();
  const Writer w(d, "a.indd");
  // Shape code 3 is a line. The same item is copied as a rectangle further down to show what
  // depends on the kind and not on the records.
  PageItem line = item(0x10, model::item::Shape{3});
  line.paths = {rectangle(0, 0, 10, 10)};
  line.label = {{"k", "v"}};
  model::item::TextPath t;
  t.uid = 0x11;
  t.story = 0x40;
  t.start = 1.5;
  t.end = 20;
  // Two copies of one text path, changed separately below. The first, with the standard effect, is
  // written with alignment, effect and spacing; the second leaves those out and goes from
  // FlipPathEffect straight to the brackets.
  line.text_paths = {t, t};
  line.text_paths[0].standard_effect = true;
  line.text_paths[1].uid = 0x12;
  line.text_paths[1].flipped = true;
  // This record is what gives AutoFit="true" on the rectangle; the line has the same record and
  // writes no fitting option.
  line.attrs = std::make_shared<model::attrs::Attrs>(model::attrs::Attrs{{{28291, Value{v::U16{1}}}}});
  const std::string xml = item_xml(w, line);
  // The label comes before the geometry inside one Properties element, then the text paths follow,
  // then the text wrap.
  const std::size_t props = xml.find("<Properties><Label><KeyValuePair Key=\"k\" Value=\"v\" /></Label><PathGeometry>"),
                    path = xml.find("<TextPath Self=\"u11\""), wrap = xml.find("<TextWrapPreference");
  ASSERT_NE(props, std::string::npos) << xml;
  EXPECT_LT(props, path);
  EXPECT_LT(path, wrap);
  EXPECT_NE(xml.find("<TextPath Self=\"u11\" ParentStory=\"u40\" PathAlignment=\"CenterPathAlignment\" "
                     "TextAlignment=\"BaselineTextAlignment\" PathEffect=\"RainbowPathEffect\" FlipPathEffect=\"NotFlipped\" "
                     "PathSpacing=\"0\" StartBracket=\"1.5\" EndBracket=\"20\" PreviousTextFrame=\"n\" NextTextFrame=\"n\" />"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<TextPath Self=\"u12\" ParentStory=\"u40\" FlipPathEffect=\"Flipped\" StartBracket"), std::string::npos);
  EXPECT_EQ(xml.find("FrameFittingOption"), std::string::npos) << "a line has no fitting";
  EXPECT_EQ(xml.find("InCopyExportOption"), std::string::npos);
  // Same records, paths and text paths as the line; only the kind is changed.
  PageItem box = line;
  box.kind = model::item::Shape{0};
  EXPECT_NE(item_xml(w, box).find("<FrameFittingOption AutoFit=\"true\" />"), std::string::npos);
  box.paths.clear();
  box.label.clear();
  const std::string empty = item_xml(w, box);
  // Looking for '>' from 3 passes over the one that ends "<P>" and finds the end of the item's own
  // tag. Only what directly follows is tested, because the text wrap element has a Properties of
  // its own.
  EXPECT_FALSE(empty.substr(empty.find('>', 3) + 1).starts_with("<Properties>")) << empty;

  // A group in a group moved by (100, 0), turned a quarter: the inner members' parent transform
  // is the inner group's, then the outer's, then the spread's.
  const model::item::Matrix spread{1, 0, 0, 1, 0, -396}, outer{1, 0, 0, 1, 100, 0}, inner{0, 1, -1, 0, 0, 0};
  // `compose` applies its first argument first. Traced for (10, 20): the quarter turn gives (-20,
  // 10), the outer group moves it to (80, 10), the spread to (80, -386). Swapping the arguments
  // would turn the outer move as well.
  const model::item::Matrix inner_parent = items::compose(inner, items::compose(outer, spread));
  const model::item::XY p = inner_parent.apply({10, 20});
  const model::item::XY q = spread.apply(outer.apply(inner.apply({10, 20})));
  EXPECT_DOUBLE_EQ(p.x, q.x);
  EXPECT_DOUBLE_EQ(p.y, q.y);
  EXPECT_DOUBLE_EQ(p.x, 80);
  EXPECT_DOUBLE_EQ(p.y, -386);
  // Members are written depth first: the inner group, its oval, and only then the polygon that
  // follows the inner group in the outer list.
  PageItem g = item(0x30, model::item::Group{}), g2 = item(0x31, model::item::Group{});
  g2.children = {item(0x32, model::item::Shape{1})};
  g.children = {g2, item(0x33, model::item::Shape{2})};
  const std::string nested = item_xml(w, g);
  const std::size_t a = nested.find("<Group Self=\"u31\""), b = nested.find("<Oval Self=\"u32\""), c = nested.find("<Polygon Self=\"u33\"");
  ASSERT_NE(b, std::string::npos) << nested;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(nested.find("<TextWrapPreference"), a) << "the group's own children come before its members";
  // An item pasted into a rectangle is written inside it.
  PageItem holder = item(0x40, model::item::Shape{0});
  holder.children = {item(0x41, model::item::Shape{1})};
  const std::string pasted = item_xml(w, holder);
  const std::size_t inner_at = pasted.find("<Oval Self=\"u41\"");
  EXPECT_NE(inner_at, std::string::npos) << pasted;
  EXPECT_LT(inner_at, pasted.find("</Rectangle>"));
}

// A list naming a group inside itself past the reader's bound cannot come from the reader, but the
// writer keeps its own guard: the items past it are left out with a warning.
TEST(Items, NestingPastTheBoundIsLeftOut) {
  const Document d = document();
  const Writer w(d, "a.indd");
  PageItem root = item(1, model::item::Group{});
  PageItem* at = &root;
  // The root has uid 1 and the child made in step k has uid k + 2, so the loop leaves a chain of
  // k_max_write_depth + 2 groups. Counting the root as depth 0, the group at the bound has uid
  // k_max_write_depth + 1 and is written; the one below it is not.
  for (std::uint32_t k = 0; k < items::k_max_write_depth + 1; ++k) {
    at->children = {item(k + 2, model::item::Group{})};
    // The pointer stays good because a group's member list is assigned once, before stepping into
    // it, and not touched again.
    at = &at->children[0];
  }
  const std::string xml = item_xml(w, root);
  // The closing quote belongs to the pattern: without it a shorter uid would match the beginning
  // of a longer one.
  EXPECT_NE(xml.find(fmt::format("Self=\"u{:x}\"", items::k_max_write_depth + 1)), std::string::npos);
  EXPECT_EQ(xml.find(fmt::format("Self=\"u{:x}\"", items::k_max_write_depth + 2)), std::string::npos);
  // One warning is expected for the whole tree. It gives the uid in decimal, while Self has it in
  // hexadecimal. The writer is const here and still collects warnings.
  EXPECT_EQ(w.warnings, std::vector<std::string>{fmt::format("item {}: nested deeper than {}; left out",
                                                             items::k_max_write_depth + 2, items::k_max_write_depth)});
}

// Two columns and a gutter of 12 are the values a style repeats in the reduction test below; the
// fixed width of 100 is one the style does not give.
model::item::TextFramePrefs frame_prefs() {
  model::item::TextFramePrefs p;
  p.column_count = 2;
  p.gutter = 12;
  p.fixed_width = 100;
  return p;
}

// A null `style` means nothing to reduce against. In the inset test, `plain` true gives the four
// insets as a list, while false gives the uniform inset as a single number.
std::string frame_xml(const Writer& w, const model::item::TextFramePrefs& p, const items::StyleValues* style, bool plain) {
  return body([&](vt::idml::xml::Xml& x) { items::text_frame_preference(w, x, p, style, plain); });
}

// Insets equal to the style's only side by side: (0, 0, 0, 6) against (6, 0, 0, 0) keeps its own.
TEST(FramePrefs, InsetsAreTheStylesOnlySideBySide) {
  items::StyleValues style;
  // With this category listed, the style's insets and frame values count in the comparison.
  style.categories = std::vector<std::uint32_t>{112958};
  style.insets = std::array<double, 4>{6, 0, 0, 0};
  const std::string k_list = "<InsetSpacing type=\"list\"><ListItem type=\"unit\">0</ListItem><ListItem type=\"unit\">0</ListItem>"
                             "<ListItem type=\"unit\">0</ListItem><ListItem type=\"unit\">6</ListItem></InsetSpacing>";
  model::item::TextFramePrefs p = frame_prefs();
  p.insets = {0, 0, 0, 6};
  p.uniform_inset = 4;
  // One document on each side of version 10, where the rule for leaving insets out changes.
  const Document v9 = document(9), v11 = document(11);
  const Writer w9(v9, "a.indd"), w11(v11, "a.indd");
  EXPECT_NE(frame_xml(w9, p, &style, true).find(k_list), std::string::npos) << frame_xml(w9, p, &style, true);
  EXPECT_NE(frame_xml(w11, p, &style, true).find(k_list), std::string::npos);
  EXPECT_NE(frame_xml(w9, p, &style, false).find("<InsetSpacing type=\"unit\">4</InsetSpacing>"), std::string::npos);
  // Now each side equals the style's. Version 9 leaves the insets out; version 11 writes them
  // anyway, and so does version 9 when there is no style.
  p.insets = {6, 0, 0, 0};
  EXPECT_EQ(frame_xml(w9, p, &style, true).find("InsetSpacing"), std::string::npos);
  EXPECT_NE(frame_xml(w11, p, &style, true).find("InsetSpacing"), std::string::npos) << "after 10 always written";
  EXPECT_NE(frame_xml(w9, p, nullptr, true).find("InsetSpacing"), std::string::npos);
}

TEST(FramePrefs, AttributesReducedAgainstTheStyle) {
  items::StyleValues style;
  style.categories = std::vector<std::uint32_t>{112958};
  style.frame_values = {{"TextColumnCount", "2"}, {"TextColumnGutter", "12"}, {"VerticalBalanceColumns", "true"}};
  // Against the style the column count and gutter agree, the balancing differs, and the fixed
  // width has no counterpart, so one item covers the three outcomes.
  const model::item::TextFramePrefs p = frame_prefs();
  const Document v9 = document(9), v10 = document(10);
  const std::string old = frame_xml(Writer(v9, "a.indd"), p, &style, false);
  EXPECT_EQ(attr(old, "TextColumnCount"), std::nullopt) << old;
  EXPECT_EQ(attr(old, "TextColumnGutter"), std::nullopt);
  EXPECT_EQ(attr(old, "VerticalBalanceColumns"), "false") << "the style's differs";
  EXPECT_EQ(attr(old, "TextColumnFixedWidth"), "100") << "the style gives none";
  const std::string since = frame_xml(Writer(v10, "a.indd"), p, &style, false);
  // From version 10 the column count is written even when it equals the style's; the gutter is
  // still left out when equal.
  EXPECT_EQ(attr(since, "TextColumnCount"), "2");
  EXPECT_EQ(attr(since, "TextColumnGutter"), std::nullopt);
  // Here a style without a category list stands for nothing, so the equal gutter is written. This
  // is the reverse of stroke and fill, where a missing list lets the style's values count.
  style.categories.reset();
  EXPECT_EQ(attr(frame_xml(Writer(v9, "a.indd"), p, &style, false), "TextColumnGutter"), "12") << "a style without categories";
}

TEST(FramePrefs, OptionsWithoutAStyle) {
  const Document d = document(16);
  const Writer w(d, "a.indd");
  model::item::TextFramePrefs p = frame_prefs();
  p.first_baseline = 2;
  // An index outside the table of names drops the attribute; the number itself is not written.
  p.vertical_justification = 9;
  p.auto_sizing_type = 1;
  p.reference_point = 8;
  p.auto_sizing = model::item::AutoSizing{.min_height = 30, .min_width = 0, .use_min_height = true};
  const std::string xml = frame_xml(w, p, nullptr, true);
  EXPECT_EQ(attr(xml, "FirstBaselineOffset"), "CapHeight");
  EXPECT_EQ(attr(xml, "VerticalJustification"), std::nullopt) << "index 9 has no name";
  EXPECT_EQ(attr(xml, "AutoSizingType"), "HeightOnly");
  EXPECT_EQ(attr(xml, "AutoSizingReferencePoint"), "BottomRightPoint");
  EXPECT_EQ(attr(xml, "MinimumHeightForAutoSizing"), "30");
  EXPECT_EQ(attr(xml, "MinimumFirstBaselineOffset"), "0");
  // None of these values were set on the frame: without a style the option is written out with its
  // defaults.
  EXPECT_NE(xml.find("<BaselineFrameGridOption UseCustomBaselineFrameGrid=\"false\" StartingOffsetForBaselineFrameGrid=\"0\" "
                     "BaselineFrameGridRelativeOption=\"TopOfInset\" BaselineFrameGridIncrement=\"12\" />"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<TextFrameFootnoteOptionsObject EnableOverrides=\"false\" SpanFootnotesAcross=\"false\" "
                     "MinimumSpacingOption=\"12\" SpaceBetweenFootnotes=\"6\" />"),
            std::string::npos);
  const Document v11 = document(11);
  EXPECT_EQ(frame_xml(Writer(v11, "a.indd"), p, nullptr, true).find("TextFrameFootnoteOptionsObject"), std::string::npos);
  // A style giving the same baseline grid, with its category on, leaves the option out.
  items::StyleValues style;
  // The style holds no values of its own, yet with these two categories on, both options disappear
  // as long as the frame keeps the defaults.
  style.categories = std::vector<std::uint32_t>{44488, 44490};
  EXPECT_EQ(frame_xml(w, p, &style, true).find("BaselineFrameGridOption"), std::string::npos);
  EXPECT_EQ(frame_xml(w, p, &style, true).find("TextFrameFootnoteOptionsObject"), std::string::npos);
  // A single value away from the default is enough to bring the footnote options back, even with
  // the category on.
  p.footnotes_span = true;
  EXPECT_NE(frame_xml(w, p, &style, true).find("SpanFootnotesAcross=\"true\""), std::string::npos);
}

TEST(TextWrap, Preferences) {
  model::item::TextWrap jump;
  jump.mode = 1;
  jump.side = 2;
  // Zero is the value that gives ApplyToMasterPageOnly="true".
  jump.master_word = 0;
  // Stored as left, top, right, bottom but written as Top, Left, Bottom, Right, so 1, 2, 3, 4
  // comes out as 2, 1, 4, 3. Four different numbers make a swapped side visible.
  jump.offsets = {1, 2, 3, 4};
  jump.paths = {rectangle(0, 0, 5, 5)};
  model::item::TextWrap odd = jump;
  odd.mode = 2;
  model::item::TextWrap none_mode = jump;
  none_mode.mode = 0;
  none_mode.master_word = 1;
  const auto wrap = [](const std::optional<model::item::TextWrap>& w, const std::optional<model::item::Contour>& c = {}) {
    return body([&](vt::idml::xml::Xml& x) { items::text_wrap_preference(x, w, c); });
  };
  // An item without a wrap still gets the element, filled with defaults.
  EXPECT_EQ(wrap(std::nullopt),
            "<P><TextWrapPreference Inverse=\"false\" ApplyToMasterPageOnly=\"false\" TextWrapSide=\"BothSides\" "
            "TextWrapMode=\"None\"><Properties><TextWrapOffset Top=\"0\" Left=\"0\" Bottom=\"0\" Right=\"0\" /></Properties>"
            "</TextWrapPreference></P>");
  const std::string jumped = wrap(jump);
  EXPECT_NE(jumped.find("ApplyToMasterPageOnly=\"true\" TextWrapSide=\"RightSide\" TextWrapMode=\"JumpObjectTextWrap\""),
            std::string::npos)
      << jumped;
  EXPECT_NE(jumped.find("<PathGeometry>"), std::string::npos);
  EXPECT_NE(jumped.find("<TextWrapOffset Top=\"2\" Left=\"1\" Bottom=\"4\" Right=\"3\" />"), std::string::npos);
  // Mode 2 suppresses the whole element, which is different from having no wrap.
  EXPECT_EQ(wrap(odd), "<P />");
  EXPECT_EQ(wrap(none_mode).find("PathGeometry"), std::string::npos) << "no boundary without a wrap";
  EXPECT_NE(wrap(std::nullopt, model::item::Contour{5, true}).find("<ContourOption ContourType=\"SameAsClipping\" IncludeInsideEdges=\"true\" />"),
            std::string::npos);
  // A contour type without a name drops its element and leaves the rest of the wrap in place.
  EXPECT_EQ(wrap(std::nullopt, model::item::Contour{7, true}).find("ContourOption"), std::string::npos);
}

namespace round_trip {

using model::spread::Page;
using model::spread::Spread;
using model::story::TextRun;

// Paragraph and character attributes point at one shared empty list, so neither is null.
TextRun run(std::string text) {
  TextRun r;
  r.text = std::move(text);
  r.para_attrs = r.char_attrs = std::make_shared<const model::attrs::Attrs>();
  return r;
}

Page page(std::uint32_t uid, double tx, double ty) {
  Page p;
  p.uid = uid;
  p.bounds = {0, 0, 612, 792};
  p.transform.tx = tx;
  p.transform.ty = ty;
  return p;
}

// `previous` and `next` are uids that the caller must keep consistent on both frames of a thread.
// The bottom-heavy insets (0, 0, 0, 6) are what the import is compared with later.
PageItem frame(std::uint32_t uid, std::uint32_t story, std::optional<std::uint32_t> previous, std::optional<std::uint32_t> next,
               model::item::Matrix at) {
  model::item::TextFrame f;
  f.story = story;
  f.previous = previous;
  f.next = next;
  f.prefs = frame_prefs();
  f.prefs->insets = {0, 0, 0, 6};
  PageItem i = item(uid, f);
  i.paths = {rectangle(0, 0, 200, 100)};
  i.transform = at;
  return i;
}

// The fill is swatch 6, so a document using these shapes must have that reference. The stroke
// weight of 0.5 is checked after the import. Points have no curves, so even an oval has straight
// sides, and its kind comes from `code` alone. Code 3, the line, is the one left open.
PageItem shape(std::uint32_t uid, std::uint8_t code, std::vector<model::item::XY> points, model::item::Matrix at) {
  PageItem i = item(uid, model::item::Shape{code}, {{0x6E68, Value{v::U32{6}}}, {0x6E65, Value{v::F64{0.5}}}});
  model::item::Path& p = i.paths.emplace_back();
  for (const model::item::XY xy : points) p.points.push_back({xy, xy, xy, 0});
  p.open = code == 3;
  i.transform = at;
  return i;
}

/// Spreads of two facing pages, each with a threaded pair of frames (one turned), a rectangle, an
/// oval, a polygon, a line and a group holding a shape and a moved group with a frame; the first
/// story holds an anchored rectangle.
Document layout(std::size_t spreads) {
  Document d;
  d.major = 16;
  d.swatch_refs = {{6, "Swatch/None"}};
  // Needed for more than speed: `threaded` refers to an element of this vector and is still used
  // after the second story is added. Without room for both stories of each spread, that addition
  // could move the vector and leave the reference dangling.
  d.stories.reserve(2 * spreads);
  // One counter numbers spreads, pages, stories and items alike, so no uid occurs twice in the
  // document.
  std::uint32_t uid = 0x1000;
  for (std::size_t i = 0; i < spreads; ++i) {
    Spread& s = d.spreads.emplace_back();
    s.uid = uid++;
    s.binding_location = 1;
    s.transform.ty = 1000.25 * static_cast<double>(i);
    s.pages = {page(uid, -612, -396), page(uid + 1, 0, -396)};
    uid += 2;
    // The frames' uids are taken ahead because the two threaded frames name each other before the
    // second one exists.
    const std::uint32_t first = uid++, second = uid++, nested = uid++;
    model::story::Story& threaded = d.stories.emplace_back();
    threaded.uid = uid++;
    threaded.runs = {run(fmt::format("Spread {} runs\xEF\xBF\xBC across two frames\r", i))};
    // The key is the position of the anchor character, U+FFFC, in the run. "Spread 0 runs" is 13
    // characters long, so the anchor is at 13; from spread 10 on the number has two digits and it
    // moves to 14.
    threaded.anchored[13 + (i >= 10 ? 1 : 0)] = {shape(uid++, 0, {{0, 0}, {0, 20}, {30, 20}, {30, 0}}, {})};
    model::story::Story& grouped = d.stories.emplace_back();
    grouped.uid = uid++;
    grouped.runs = {run(fmt::format("In group {}\r", i))};
    s.items.push_back(frame(first, threaded.uid, std::nullopt, second, {1, 0, 0, 1, -580.25, -380}));
    // A true rotation, since 0.8² + 0.6² = 1: the frame is turned but not scaled.
    s.items.push_back(frame(second, threaded.uid, first, std::nullopt, {0.8, 0.6, -0.6, 0.8, 40, -300.5}));
    s.items.push_back(shape(uid++, 0, {{0, 0}, {0, 50}, {80, 50}, {80, 0}}, {1, 0, 0, 1, -500, 100}));
    s.items.push_back(shape(uid++, 1, {{0, 25}, {40, 50}, {80, 25}, {40, 0}}, {2, 0, 0, 0.5, -300, 100}));
    s.items.push_back(shape(uid++, 2, {{0, 0}, {60, 0}, {30, 52}}, {1, 0, 0, 1, -100, 150}));
    s.items.push_back(shape(uid++, 3, {{0, 0}, {150, 75}}, {1, 0, 0, 1, 100, 200}));
    PageItem group = item(uid++, model::item::Group{});
    group.transform = {0, 1, -1, 0, 300, -200};
    PageItem inner = item(uid++, model::item::Group{});
    inner.transform = {1, 0, 0, 1, 25.125, 10};
    inner.children = {frame(nested, grouped.uid, std::nullopt, std::nullopt, {1, 0, 0, 1, 5, 5})};
    group.children = {shape(uid++, 1, {{0, 0}, {0, 30}, {30, 30}, {30, 0}}, {1, 0, 0, 1, 0, 0}), inner};
    s.items.push_back(std::move(group));
  }
  return d;
}

// Walks the model's items and the imported ones side by side, carrying the accumulated parent
// transform of each. It counts what it visits, so the caller can tell that the walk reached
// everything. Both documents are held by reference and must outlive it.
struct Walk {
  const Document& model;
  const doc::Document& imported;
  std::size_t frames = 0, items = 0;

  // `to` is the model's parent transform and `at` the import's. A failed ASSERT returns from this
  // call only; the levels above carry on, and the totals then fall short.
  void compare(std::span<const PageItem> want, const doc::ItemList& got, const model::item::Matrix& to, const geom::Affine& at) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      const PageItem& w = want[k];
      const doc::Item& g = *got[k];
      SCOPED_TRACE(fmt::format("item {:x}", w.uid));
      ++items;
      const model::item::Matrix mine = items::compose(w.transform, to);
      // Same order as the line above in the other notation: the item's own transform first, then
      // its parent's.
      const geom::Affine theirs = at * g.xf;
      const std::vector<geom::Anchor> anchors = g.path.anchors();
      if (!w.paths.empty()) {
        ASSERT_EQ(anchors.size(), w.paths[0].points.size());
        for (std::size_t p = 0; p < anchors.size(); ++p) {
          const model::item::XY a = mine.apply(w.paths[0].points[p].anchor);
          const geom::Point b = theirs * anchors[p].point;
          EXPECT_NEAR(a.x, b.x, 1e-6);
          EXPECT_NEAR(a.y, b.y, 1e-6);
        }
      }
      if (const auto* f = std::get_if<model::item::TextFrame>(&w.kind)) {
        const doc::TextFrame* tf = g.content.text_frame();
        ASSERT_TRUE(tf);
        ++frames;
        // The result is used without a check for the end, so the model must hold a story for each
        // frame it has, as `layout` does.
        const auto story = std::ranges::find(model.stories, *f->story, &model::story::Story::uid);
        std::string text = story->runs[0].text;
        text.pop_back();  // the story's final return
        const std::string back = imported.stories->at(tf->story)->text();
        EXPECT_EQ(back.substr(0, 6), text.substr(0, 6));
        // Equal length shows that the anchor character survived in the text as well, at its three
        // bytes in UTF-8.
        EXPECT_EQ(back.size(), text.size()) << back;
        EXPECT_EQ(tf->options.columns, 2u);
        EXPECT_EQ(tf->options.inset, (doc::Sides{0, 0, 0, 6}));
      } else if (std::holds_alternative<model::item::Group>(w.kind)) {
        const auto* members = g.content.group();
        ASSERT_TRUE(members);
        compare(w.children, members->items, mine, theirs);
      } else {
        // Indexed by the model's shape code, so a model compared here may use codes 0 to 3 only.
        static constexpr doc::Shape k_shapes[] = {doc::Shape::rectangle, doc::Shape::oval, doc::Shape::polygon,
                                                  doc::Shape::graphic_line};
        EXPECT_EQ(g.shape, k_shapes[std::get<model::item::Shape>(w.kind).code]);
        EXPECT_NEAR(g.stroke->weight, 0.5, 1e-9);
      }
    }
  }
};

// Through the writer, the package checker and the program's own import: every item where the
// model has it (its points through the composed transforms, within 1e-6 pt), frames with their
// story, columns and insets in order, shapes of their kind and stroke.
TEST(ItemsRoundTrip, ItemsComeBackWhereTheModelHasThem) {
  // Twelve spreads go past 10, so both anchor positions, 13 and 14, occur.
  const Document d = layout(12);
  const std::vector<std::uint8_t> bytes = files::written(d, "Items.indd");
  files::expect_checker_clean(bytes, "items.idml");
  auto imported = vt::idml::import::import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->spreads->size(), d.spreads.size());
  Walk walk{d, *imported};
  for (std::size_t i = 0; i < d.spreads.size(); ++i) {
    SCOPED_TRACE(i);
    // The model's items are placed relative to the spread, the imported ones relative to the
    // origin computed from its pages. Starting the model's side with a move by minus that origin
    // brings the two together.
    const model::item::XY origin = spreads::spread_origin(d.spreads[i].pages);
    walk.compare(d.spreads[i].items, (*imported->spreads)[i]->items, {1, 0, 0, 1, -origin.x, -origin.y}, geom::Affine::identity());
  }
  // Each spread has three frames: the threaded pair and the one in the inner group. Its ten items
  // are seven on the spread, two in the group and one in the inner group; anchored rectangles are
  // not part of this walk.
  EXPECT_EQ(walk.frames, 36u);
  EXPECT_EQ(walk.items, 12u * 10u);
  // Each threaded story runs through its two frames, in order, and holds its anchored rectangle.
  std::size_t threaded = 0;
  for (const auto& [id, story] : *imported->stories)
    if (story->frames.size() == 2) ++threaded;
  EXPECT_EQ(threaded, 12u);
  const std::vector<doc::AnchoredItem> anchored = doc::anchored_items(*imported);
  ASSERT_EQ(anchored.size(), 12u);
  for (const doc::AnchoredItem& a : anchored) {
    EXPECT_EQ(imported->stories->at(a.story)->frames.size(), 2u) << "in the threaded story";
    EXPECT_EQ(a.item->shape, doc::Shape::rectangle);
    // A path without bounds becomes an empty rectangle here, so it fails the size checks and is
    // not dereferenced.
    const geom::Rect box = a.item->path.bounds().value_or(geom::Rect{});
    EXPECT_NEAR(box.x1 - box.x0, 30, 1e-6);
    EXPECT_NEAR(box.y1 - box.y0, 20, 1e-6);
  }
}

/// A random tree of items: groups up to four deep, frames threading the document's stories,
/// shapes of every kind (some holding a pasted item), turned and scaled transforms, names and
/// labels of any text.
PageItem random_item(Document& d, std::uint32_t& uid, std::size_t depth) {
  // The upper end is exclusive. Below depth 4 the choice is 0 to 6, with 6 a group and 5 a text
  // frame; at depth 4 groups are no longer offered. Together with the same limit on pasted items,
  // this makes the recursion end.
  const int which = *rc::gen::inRange(0, depth < 4 ? 7 : 6);
  // These values cannot give a matrix that collapses: the product of the two scales is at least
  // 0.5 in size, that of the two skews at most 0.0625, so the determinant is never 0. Negative
  // scales give mirrored items.
  const model::item::Matrix at{*rc::gen::element(1.0, 0.5, -1.0), *rc::gen::element(0.0, 0.25), *rc::gen::element(0.0, -0.25),
                               *rc::gen::element(1.0, 2.0), static_cast<double>(*rc::gen::inRange(-900, 900)),
                               static_cast<double>(*rc::gen::inRange(-500, 500)) / 4};
  PageItem i;
  if (which == 6) {
    i = item(uid++, model::item::Group{});
    i.transform = at;
    // Zero to three members, so empty groups occur too.
    const int members = *rc::gen::inRange(0, 4);
    for (int k = 0; k < members; ++k) i.children.push_back(random_item(d, uid, depth + 1));
  } else if (which == 5) {
    model::story::Story& s = d.stories.emplace_back();
    s.uid = uid++;
    // Markup characters test the escaping; the lone return is a story with no text.
    s.runs = {run(*rc::gen::element(std::string("Text\r"), std::string("<&>\"'\r"), std::string("\r")))};
    i = frame(uid++, s.uid, std::nullopt, std::nullopt, at);
    // About half of the frames lose their preferences. The frame is copied out of the variant,
    // changed and put back.
    i.kind = [&] {
      model::item::TextFrame f = std::get<model::item::TextFrame>(i.kind);
      if (*rc::gen::arbitrary<bool>()) f.prefs.reset();
      return f;
    }();
  } else {
    i = shape(uid++, static_cast<std::uint8_t>(which), {{0, 0}, {0, 10}, {10, 10}}, at);
    if (depth < 4 && *rc::gen::inRange(0, 4) == 0) i.children.push_back(random_item(d, uid, depth + 1));
  }
  if (*rc::gen::arbitrary<bool>()) i.props.name = model::item::ItemName{*rc::gen::element(std::string("a <b>"), std::string("\"&"))};
  if (*rc::gen::arbitrary<bool>()) i.label = {{"key", "<value & more>"}};
  if (*rc::gen::arbitrary<bool>()) {
    model::item::TextWrap w;
    // Mode 2 is among them, for which no wrap element is written.
    w.mode = *rc::gen::element(0u, 1u, 2u, 3u, 6u);
    w.paths = i.paths;
    i.text_wrap = w;
  }
  return i;
}

// Counts items at every depth, those pasted into shapes included.
std::size_t count(std::span<const PageItem> items) {
  std::size_t n = 0;
  for (const PageItem& i : items) n += 1 + count(i.children);
  return n;
}
// Goes down through group content only, so a pasted item counts on this side where the import
// gives its holder group content.
std::size_t count(const doc::ItemList& items) {
  std::size_t n = 0;
  for (const auto& i : items) n += 1 + (i->content.group() ? count(i->content.group()->items) : 0);
  return n;
}

// Any such model writes a package the checker finds clean (every Self unique, every reference
// naming an element) and the import opens with every item.
RC_GTEST_PROP(ItemsRoundTrip, AnyItemTreeWritesACleanPackage, ()) {
  Document d;
  // Versions from both sides of the changes the tests above look at.
  d.major = *rc::gen::element(7u, 9u, 16u, 21u);
  d.swatch_refs = {{6, "Swatch/None"}};
  std::uint32_t uid = 0x100;
  Spread& s = d.spreads.emplace_back();
  s.uid = uid++;
  s.pages = {page(uid++, 0, -396)};
  const int n = *rc::gen::inRange(1, 8);
  // `s` stays valid although `d` is passed along: `random_item` adds to the document's stories,
  // not to its spreads.
  for (int k = 0; k < n; ++k) s.items.push_back(random_item(d, uid, 0));
  std::vector<std::uint8_t> bytes;
  auto written = write(d, "Random.indd", bytes);
  RC_ASSERT(written.has_value());
  const std::filesystem::path at = files::save(bytes, "random-items.idml");
  const std::string report = files::checked(at);
  // The file is removed before the assertion, so a failing case does not leave it behind; the
  // import below reads the bytes in memory.
  std::filesystem::remove(at);
  RC_ASSERT(files::unexpected_problems(report).empty());
  auto imported = vt::idml::import::import_idml(bytes);
  RC_ASSERT(imported.has_value());
  RC_ASSERT(count((*imported->spreads)[0]->items) == count(s.items));
}

}  // namespace round_trip

}  // namespace
}  // namespace vt::indd::idml
