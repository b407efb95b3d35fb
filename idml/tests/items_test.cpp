#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "idml/import/entry.h"
#include "idml/tests/import_seed.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::import {
namespace {

using xml::El;

El rect_geometry(double x0, double y0, double x1, double y1) {
  El array = El::make("PathPointArray");
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
    array.push(El::make("PathPointType")
                   .attr("Anchor", fmt::format("{} {}", x, y))
                   .attr("LeftDirection", fmt::format("{} {}", x, y))
                   .attr("RightDirection", fmt::format("{} {}", x, y)));
  return El::make("Properties").child(
      El::make("PathGeometry").child(El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array))));
}

El shape(std::string_view kind, std::string_view self, std::string_view transform = "1 0 0 1 0 0") {
  return El::make(kind).attr("Self", self).attr("ItemTransform", transform).child(rect_geometry(0, 0, 100, 50));
}

/// A package of one page at (0, 0) to (612, 792) in spread coordinates holding `items`.
std::expected<Imported, IdmlError> open(std::vector<El> items, std::vector<El> more = {}) {
  El root = El::make("Document").attr("Name", "Items.indd");
  root.push(El::make("DocumentPreference").attr("FacingPages", "false"));
  root.push(El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  root.push(El::make("Layer").attr("Self", "ly2").attr("Name", "Top"));
  for (El& e : more) root.push(std::move(e));
  El spread = El::make("Spread").attr("Self", "s").child(
      El::make("Page").attr("Self", "p").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 -306 -396"));
  for (El& e : items) spread.push(std::move(e));
  root.push(std::move(spread));
  return import_idml_report_with_previews(kit::package(root, {}), {}, {});
}

TEST(IdmlItems, ShapesGroupsAndTheirFields) {
  std::vector<El> items;
  items.push_back(shape("Rectangle", "r1", "1 0 0 1 -306 -396")
                      .attr("FillColor", "Color/Black")
                      .attr("FillTint", "50")
                      .attr("StrokeWeight", "0")
                      .attr("Name", "$ID/")
                      .attr("Locked", "true")
                      .attr("ItemLayer", "ly2"));
  items.push_back(shape("Oval", "o1").attr("FillTint", "-1").attr("ItemLayer", "nowhere").attr("AppliedObjectStyle", "ObjectStyle/Round")
                      .attr("StrokeWeight", "2").attr("StrokeColor", "Color/Black").attr("Name", "Moon"));
  items.push_back(shape("GraphicLine", "l1").attr("FillTint", "x").attr("Visible", "false")
                      .attr("GradientFillStart", "10 20").attr("GradientFillLength", "100").attr("GradientFillAngle", "90"));
  // Groups in a group, each with its own transform.
  items.push_back(El::make("Group").attr("Self", "g1").attr("ItemTransform", "1 0 0 1 10 0").child(
      El::make("Group").attr("Self", "g2").attr("ItemTransform", "1 0 0 1 0 5").child(shape("Polygon", "pg", "2 0 0 2 0 0"))));
  const auto got = open(std::move(items));
  ASSERT_TRUE(got) << got.error().text();
  const doc::Document& d = got->document;
  const doc::ItemList& list = d.spreads->at(0)->items;
  ASSERT_EQ(list.size(), 4u);
  const doc::Item& r = *list[0];
  EXPECT_EQ(r.shape, doc::Shape::rectangle);
  EXPECT_EQ(r.path.anchor_count(), 4u);
  // The page's top-left corner is the spread's origin: (−306, −396) in IDML, (0, 0) here.
  EXPECT_EQ(r.xf.apply({0, 0}), (geom::Point{-306 + 306, -396 + 396}));
  EXPECT_EQ(r.xf.apply({100, 50}), (geom::Point{100, 50}));
  EXPECT_EQ(r.fill->swatch, "[Black]");
  EXPECT_FLOAT_EQ(r.fill->tint, 0.5f);
  EXPECT_EQ(r.stroke->swatch, "[None]") << "weight 0: no stroke";
  EXPECT_EQ(r.stroke->weight, 1);
  EXPECT_TRUE(r.name.empty());
  EXPECT_TRUE(r.locked);
  EXPECT_EQ(r.layer, d.layers[0].id) << "the last layer of the package is on top";
  EXPECT_EQ(d.layers[0].name, "Top");
  const doc::Item& o = *list[1];
  EXPECT_EQ(o.shape, doc::Shape::oval);
  EXPECT_FLOAT_EQ(o.fill->tint, 1.0f);
  EXPECT_EQ(o.layer, d.layers[0].id) << "an unknown layer: the first";
  EXPECT_EQ(*o.object_style, "Round");
  EXPECT_EQ(o.stroke->weight, 2);
  EXPECT_EQ(o.stroke->swatch, "[Black]");
  EXPECT_EQ(std::string(o.name), "Moon");
  EXPECT_EQ(o.xf.apply({0, 0}), (geom::Point{306, 396})) << "spread (0, 0) is the page's centre";
  const doc::Item& l = *list[2];
  EXPECT_EQ(l.shape, doc::Shape::graphic_line);
  EXPECT_TRUE(l.hidden);
  EXPECT_FLOAT_EQ(l.fill->tint, 1.0f);
  ASSERT_TRUE(l.fill->gradient_vector);
  EXPECT_NEAR((*l.fill->gradient_vector)[2], 10, 1e-9);
  EXPECT_NEAR((*l.fill->gradient_vector)[3], -80, 1e-9);
  EXPECT_EQ(l.fill->gradient_angle, 90.0);
  const doc::Item& g = *list[3];
  ASSERT_TRUE(g.content.group());
  ASSERT_EQ(g.content.group()->items.size(), 1u);
  const doc::Item& inner = *g.content.group()->items[0];
  ASSERT_TRUE(inner.content.group());
  const doc::Item& polygon = *inner.content.group()->items[0];
  EXPECT_EQ(polygon.shape, doc::Shape::polygon);
  EXPECT_EQ(polygon.xf.apply({1, 1}), (geom::Point{2, 2})) << "a member's transform is its own, relative to the group";
  EXPECT_EQ(g.xf.apply(inner.xf.apply({0, 0})), (geom::Point{306 + 10, 396 + 5}));
  EXPECT_TRUE(got->report.empty()) << got->report.front();
}

TEST(IdmlItems, StyledCornersTransparencyAndRepairedValues) {
  std::vector<El> items;
  items.push_back(shape("Rectangle", "styled").attr("AppliedObjectStyle", "ObjectStyle/Round").child(
      El::make("TransparencySetting").child(El::make("BlendingSetting").attr("Opacity", "150").attr("BlendMode", "Multiply"))));
  items.push_back(shape("Rectangle", "flat", "0 0 0 0 5 5").attr("TopRightCornerOption", "BevelCorner").attr("TopRightCornerRadius", "4"));
  // The object styles come through the importer's table, as the style reader fills it.
  auto bytes = [&] {
    El root = El::make("Document").attr("Name", "Items.indd");
    El spread = El::make("Spread").attr("Self", "s").child(El::make("Page").attr("Self", "p").attr("GeometricBounds", "0 0 792 612"));
    for (El& e : items) spread.push(std::move(e));
    root.push(std::move(spread));
    return kit::package(root, {});
  }();
  // Run the importer on the gathered elements with a style table.
  auto package = Package::open(bytes);
  ASSERT_TRUE(package);
  xml::NodeBudget nodes;
  Report report;
  auto gathered = gather(*package, nodes, report);
  ASSERT_TRUE(gathered);
  Importer im({}, {});
  im.object_styles.emplace("ObjectStyle/Round", El::make("ObjectStyle").attr("Self", "ObjectStyle/Round").attr("CornerOption", "RoundedCorner"));
  im.object_style_refs["ObjectStyle/Round"] = "Round corners";
  ASSERT_TRUE(im.run(gathered->elements));
  ASSERT_EQ(im.spreads.size(), 1u);
  const doc::ItemList& list = im.spreads[0].items;
  ASSERT_EQ(list.size(), 2u);
  const doc::Item& styled = *list[0];
  EXPECT_EQ(*styled.object_style, "Round corners");
  EXPECT_EQ(*styled.corners, geom::CornerOptions::uniform(geom::CornerShape::rounded, 12)) << "the style's option, radius 12";
  EXPECT_FLOAT_EQ(styled.opacity, 1.0f);
  EXPECT_EQ(styled.blend, color::BlendMode::multiply);
  const doc::Item& flat = *list[1];
  EXPECT_EQ(flat.xf, geom::Affine::identity()) << "a singular transform: the identity";
  EXPECT_EQ(flat.corners->corners[1], (geom::Corner{geom::CornerShape::bevel, 4}));
  EXPECT_EQ(flat.corners->corners[0].shape, geom::CornerShape::none);
  EXPECT_EQ(im.warnings.entries(), (std::vector<std::string>{
                                       "styled: its opacity 150 is outside 0 … 100; 100 is used",
                                       "flat: its transform is singular; the identity is used",
                                   }));
}

// A transform is used as written unless computing with it leaves the floating-point range (the
// determinant of 1e154 squared is 1e308, within it; of 1e155 squared, past it) or it flattens the
// item; either gives the identity and an entry naming which. Texts that are no six numbers give
// the identity without one, as an absent transform does.
TEST(IdmlItems, TransformsOutOfRangeOrSingularAreTheIdentity) {
  const std::string out_of_range = "t: a number of its transform is out of range; the identity is used";
  const std::string singular = "t: its transform is singular; the identity is used";
  struct Case {
    std::string transform;
    geom::Affine want;
    std::vector<std::string> report;
  };
  const geom::Affine id = geom::Affine::identity();
  const std::vector<Case> cases = {
      {"2 0 0 2 10 20", {2, 0, 0, 2, 10, 20}, {}},
      {"1e154 0 0 1e154 0 0", {1e154, 0, 0, 1e154, 0, 0}, {}},
      {"1e300 0 0 1 0 0", {1e300, 0, 0, 1, 0, 0}, {}},
      {"1e155 0 0 1e155 0 0", id, {out_of_range}},
      {"1e300 0 0 1e300 0 0", id, {out_of_range}},
      {"0 1e300 -1e300 0 0 0", id, {out_of_range}},
      {"1e400 0 0 1 0 0", id, {out_of_range}},
      {"1 0 0 1 -1e400 0", id, {out_of_range}},
      {"0 0 0 0 5 5", id, {singular}},
      {"1e-200 0 0 1e-200 0 0", id, {singular}},
      {"nan 0 0 1 0 0", id, {}},
      {"1 0 0 1 0", id, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transform);
    std::vector<El> items;
    items.push_back(shape("Rectangle", "t", c.transform));
    const auto got = open(std::move(items));
    ASSERT_TRUE(got) << got.error().text();
    const doc::ItemList& list = (*got->document.spreads)[0]->items;
    ASSERT_EQ(list.size(), 1u);
    // The page's spread puts items 306 pt right and 396 pt down.
    EXPECT_EQ(list[0]->xf, geom::Affine::translate({306, 396}) * c.want);
    EXPECT_EQ(got->report, c.report);
  }
}

std::string left_out_entry(std::size_t count, std::string_view kind, bool form) {
  return fmt::format("{} {} element(s) on the spreads were left out: {}", count, kind,
                     form ? "the import does not read form objects, so their states and actions are not in the document"
                          : "the import makes no page item of them");
}

// Spread children the import makes no item of are left out, one report entry per kind with its
// count in the order first met, and the rest of the package (a frame with its story's text) opens.
TEST(IdmlItems, SpreadChildrenThatGiveNoItemAreLeftOutOnePerKind) {
  std::vector<El> items;
  for (const char* kind : {"HtmlItem", "EPSText", "CheckBox", "TextBox", "TextBox", "Button", "MultiStateObject",
                           "TimingSetting", "HtmlItem"})
    items.push_back(El::make(kind).attr("Self", kind).child(rect_geometry(0, 0, 10, 10)));
  items.push_back(shape("Oval", "kept"));
  items.push_back(shape("TextFrame", "tf").attr("ParentStory", "st"));
  std::vector<El> story;
  story.push_back(El::make("Story").attr("Self", "st").child(
      El::make("ParagraphStyleRange").child(El::make("CharacterStyleRange").child(El::make("Content").text("A page of text")))));
  const auto got = open(std::move(items), std::move(story));
  ASSERT_TRUE(got) << got.error().text();
  const doc::ItemList& kept = (*got->document.spreads)[0]->items;
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]->shape, doc::Shape::oval);
  ASSERT_NE(kept[1]->text_frame(), nullptr);
  EXPECT_EQ(got->document.stories->at(kept[1]->text_frame()->story)->text(), "A page of text");
  EXPECT_EQ(got->report, (std::vector<std::string>{
                             left_out_entry(2, "HtmlItem", false), left_out_entry(1, "EPSText", false),
                             left_out_entry(1, "CheckBox", true), left_out_entry(2, "TextBox", true),
                             left_out_entry(1, "Button", true), left_out_entry(1, "MultiStateObject", true),
                             left_out_entry(1, "TimingSetting", false)}));

  // One entry per kind, 20 kinds at most: the rest are counted in one line.
  for (const std::size_t kinds : {20u, 23u}) {
    SCOPED_TRACE(kinds);
    std::vector<El> many;
    for (std::size_t k = 0; k < kinds; ++k) {
      many.push_back(El::make(fmt::format("Unknown{}", k)));
      many.push_back(El::make(fmt::format("Unknown{}", k)));
    }
    many.push_back(shape("Oval", "kept"));
    const auto crowded = open(std::move(many));
    ASSERT_TRUE(crowded) << crowded.error().text();
    EXPECT_EQ((*crowded->document.spreads)[0]->items.size(), 1u);
    std::vector<std::string> want;
    for (std::size_t k = 0; k < 20; ++k) want.push_back(left_out_entry(2, fmt::format("Unknown{}", k), false));
    if (kinds > 20) want.push_back(fmt::format("… and {} more", kinds - 20));
    EXPECT_EQ(crowded->report, want);
  }
  // A wrap of mode none loses nothing, and a text frame in a group naming no story opens with an
  // empty story of its own.
  std::vector<El> plain;
  plain.push_back(shape("Oval", "nowrap").child(El::make("TextWrapPreference").attr("TextWrapMode", "None")));
  plain.push_back(El::make("Group").child(El::make("TextFrame").attr("Self", "tf")));
  const auto opened = open(std::move(plain));
  ASSERT_TRUE(opened);
  ASSERT_EQ(opened->document.stories->size(), 1u);
  EXPECT_EQ(opened->document.stories->begin()->second->frames.size(), 1u);
}

// The fuzz seed holding every kind of spread child the import makes no item of, mixed inks that
// paint a frame and text, and transforms out of range: it opens with the text and the other items,
// and the report names each thing left out or repaired.
TEST(IdmlItems, TheFuzzSeedOfWhatIsLeftOutOpens) {
  const std::vector<std::uint8_t> bytes = kit::import_seed("leftout.idml");
  ASSERT_FALSE(bytes.empty());
  const auto done = import_idml_report_with_previews(bytes, {}, {});
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_TRUE(done->document.check());
  const doc::ItemList& items = (*done->document.spreads)[0]->items;
  ASSERT_EQ(items.size(), 5u) << "the rectangle, oval, polygon, group and text frame";
  EXPECT_EQ(items[0]->fill->swatch, "[None]") << "a mixed ink paints no colour";
  ASSERT_NE(items[4]->text_frame(), nullptr);
  EXPECT_EQ(done->document.stories->at(items[4]->text_frame()->story)->text(), "A page of text\n");
  const std::string mixed = "swatch(es) were left out: the document has no mixed inks, so what is painted with one shows no colour";
  std::vector<std::string> want = {"1 MixedInkGroup " + mixed, "2 MixedInk " + mixed,
                                   "huge: a number of its transform is out of range; the identity is used",
                                   "far: a number of its transform is out of range; the identity is used",
                                   "flat: its transform is singular; the identity is used"};
  for (const char* kind : {"HtmlItem", "EPSText"}) want.push_back(left_out_entry(1, kind, false));
  for (const char* kind : {"CheckBox", "TextBox", "RadioButton", "ComboBox", "ListBox", "SignatureField", "Button",
                           "MultiStateObject"})
    want.push_back(left_out_entry(1, kind, true));
  want.push_back(left_out_entry(1, "TimingSetting", false));
  EXPECT_EQ(done->report, want);
}

El boundary(std::size_t points) {
  El array = El::make("PathPointArray");
  for (std::size_t i = 0; i < points; ++i)
    array.push(El::make("PathPointType").attr("Anchor", fmt::format("{} {}", i % 64, i / 64)));
  return El::make("Properties").child(
      El::make("PathGeometry").child(El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array))));
}

TEST(IdmlItems, WrapsTextOnAPathAndWhatAFrameHolds) {
  std::vector<El> items;
  items.push_back(shape("Oval", "w4096").child(El::make("TextWrapPreference").attr("TextWrapMode", "Contour").child(boundary(4096))));
  El props = boundary(4097);
  props.push(El::make("TextWrapOffset").attr("Top", "3"));
  items.push_back(shape("Oval", "w4097").child(
      El::make("TextWrapPreference").attr("TextWrapMode", "BoundingBoxTextWrap").child(std::move(props))));
  // A text path whose story is unknown is passed over; the frame's graphic wins over its nested frame.
  items.push_back(shape("GraphicLine", "tp").child(El::make("TextPath").attr("ParentStory", "Story/none")));
  items.push_back(shape("Rectangle", "both").child(El::make("Image").attr("Self", "img")).child(El::make("Oval").attr("Self", "inner")));
  base::ScopedLogCapture log;
  const auto got = open(std::move(items));
  ASSERT_TRUE(got) << got.error().text();
  const doc::ItemList& list = got->document.spreads->at(0)->items;
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->wrap->mode, doc::WrapMode::contour);
  ASSERT_TRUE(list[0]->wrap->path);
  EXPECT_EQ(list[0]->wrap->path->anchor_count(), 4096u);
  EXPECT_EQ(list[1]->wrap->mode, doc::WrapMode::bounding_box) << "the rest of the wrap stays";
  EXPECT_EQ(list[1]->wrap->offsets[0], 3);
  EXPECT_FALSE(list[1]->wrap->path);
  EXPECT_EQ(log.records(), (std::vector<base::LogRecord>{{base::LogLevel::warn, "vellumtrove_idml::import::item",
                                                          "IDML: custom text wrap boundary of w4097 dropped: too many points"}}));
  EXPECT_EQ(got->report, (std::vector<std::string>{"w4097: its custom text wrap boundary is dropped: too many points"}));
  EXPECT_FALSE(list[2]->content.text_frame());
  ASSERT_TRUE(list[3]->content.graphic());
}

TEST(IdmlItems, FramesAndTextPathsOpenWithTheirStoriesAndOptions) {
  const auto story = [](std::string_view self, std::string text) {
    return El::make("Story").attr("Self", self).child(
        El::make("ParagraphStyleRange").child(El::make("CharacterStyleRange").child(El::make("Content").text(std::move(text)))));
  };
  std::vector<El> stories;
  stories.push_back(story("st", "Framed text"));
  stories.push_back(story("sp", "Along the line"));
  std::vector<El> items;
  items.push_back(shape("TextFrame", "tf")
                      .attr("ParentStory", "st")
                      .attr("PreviousTextFrame", "n")
                      .attr("NextTextFrame", "n")
                      .child(El::make("TextFramePreference").attr("TextColumnCount", "2").attr("TextColumnGutter", "9")));
  items.push_back(shape("GraphicLine", "line").child(El::make("TextPath").attr("ParentStory", "sp").attr("StartBracket", "5")));
  const auto got = open(std::move(items), std::move(stories));
  ASSERT_TRUE(got) << got.error().text();
  const doc::Document& d = got->document;
  const doc::ItemList& list = d.spreads->at(0)->items;
  ASSERT_EQ(list.size(), 2u);
  ASSERT_EQ(d.stories->size(), 2u);
  struct Want {
    std::string text;
    std::uint32_t columns;
    std::optional<double> path_start;
  };
  const std::vector<Want> wants = {{"Framed text", 2, std::nullopt}, {"Along the line", 1, 5.0}};
  for (std::size_t i = 0; i < wants.size(); ++i) {
    SCOPED_TRACE(wants[i].text);
    const doc::TextFrame* tf = list[i]->content.text_frame();
    ASSERT_TRUE(tf);
    const doc::Story& text = *d.stories->at(tf->story);
    EXPECT_EQ(text.text(), wants[i].text);
    EXPECT_EQ(std::vector<doc::ItemId>(text.frames.begin(), text.frames.end()), std::vector<doc::ItemId>{list[i]->id})
        << "threaded once into its story";
    EXPECT_EQ(tf->options.columns, wants[i].columns);
    EXPECT_EQ(tf->options.path ? std::optional<double>(tf->options.path->start) : std::nullopt, wants[i].path_start);
  }
  EXPECT_EQ(list[0]->content.text_frame()->options.gutter, 9);
}

TEST(IdmlItems, TextOnAPathTakesItsBracketsAndRecordsItsThread) {
  Importer im({}, {});
  im.story_refs["Story/p"] = doc::StoryId{9};
  // The line is 100 points long.
  const auto with_path = [&](El text_path) {
    El e = El::make("GraphicLine").attr("Self", "line");
    El array = El::make("PathPointArray");
    array.push(El::make("PathPointType").attr("Anchor", "0 0"));
    array.push(El::make("PathPointType").attr("Anchor", "100 0"));
    e.push(El::make("Properties").child(El::make("PathGeometry").child(
        El::make("GeometryPathType").attr("PathOpen", "true").child(std::move(array)))));
    e.push(std::move(text_path));
    return im.item(e, geom::Affine::identity());
  };
  struct Case {
    std::string start, end;
    double want_start;
    std::optional<double> want_end;
  };
  for (const Case& c : std::vector<Case>{{"-5", "99.98", 0, 99.98}, {"10", "99.995", 10, std::nullopt}, {"0", "100", 0, std::nullopt},
                                         {"", "-1", 0, std::nullopt}, {"3", "nan", 3, std::nullopt}}) {
    El tp = El::make("TextPath").attr("ParentStory", "Story/p").attr("FlipPathEffect", "Flipped").attr("TextAlignment", "CenterAlignment");
    if (!c.start.empty()) tp.set("StartBracket", c.start);
    tp.set("EndBracket", c.end);
    const auto it = with_path(std::move(tp));
    ASSERT_TRUE(it && it->content.text_frame()) << c.end;
    const doc::TextFrame& tf = *it->content.text_frame();
    EXPECT_EQ(tf.story, doc::StoryId{9});
    ASSERT_TRUE(tf.options.path);
    EXPECT_EQ(tf.options.path->start, c.want_start) << c.start;
    EXPECT_EQ(tf.options.path->end, c.want_end) << c.end;
    EXPECT_TRUE(tf.options.path->flip);
    EXPECT_EQ(tf.options.path->align, doc::PathAlign::center);
  }
  ASSERT_EQ(im.frame_threads.size(), 5u);
  EXPECT_EQ(im.frame_threads[0].parent_story, "Story/p");
  EXPECT_EQ(im.frame_threads[0].previous, "n");
  EXPECT_EQ(im.frame_threads[0].next, "n");
}

TEST(IdmlItems, GroupsNestedAsDeepAsTheParserAllows) {
  // The parser holds 256 open elements: the designmap's root, the spread, 247 groups and the
  // rectangle with its five levels of path geometry fit.
  El inner = shape("Rectangle", "deep");
  for (int i = 0; i < 247; ++i) inner = El::make("Group").attr("ItemTransform", "1 0 0 1 1 0").child(std::move(inner));
  std::vector<El> items;
  items.push_back(std::move(inner));
  const auto got = open(std::move(items));
  ASSERT_TRUE(got) << got.error().text();
  const doc::Item* at = &*got->document.spreads->at(0)->items[0];
  int depth = 0;
  while (at->content.group()) {
    at = &*at->content.group()->items[0];
    ++depth;
  }
  EXPECT_EQ(depth, 247);
  EXPECT_EQ(at->shape, doc::Shape::rectangle);
}

}  // namespace
}  // namespace vt::idml::import
