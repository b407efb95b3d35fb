/*
 * Checks the XML elements that page items, their effects and placed graphics turn into: names,
 * attribute and child order, ids and numbers as text. A test takes a Fixture, makes items or
 * assets with it, wraps its document and options in an Ex and inspects what item_el, image_el or a
 * smaller function returns, without writing a package. Items are handed over directly and need not
 * be on a spread, but the assets, stories and object styles they should find are put into the
 * document before the Ex is built.
 */
#include "idml/export/items.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/new_document.h"
#include "geom/shapes.h"
#include "idml/export/graphics.h"
#include "idml/package/package.h"
#include "idml/package_basics.h"
#include "idml/tests/export_kit.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {
namespace {

// Ids for items and assets come from the document's own alloc, so the two kinds do not get
// clashing ids. The static helpers take an item by value and return it with new content, which
// lets calls be nested.
struct Fixture {
  doc::Document d = doc::make_document({});
  ExportOptions options;

  // Places the item on the first layer but does not add it to a spread; the default outline is 100
  // by 50 points.
  doc::Item item(doc::Shape kind, geom::PathData path = geom::shapes::rectangle({0, 0, 100, 50})) {
    return doc::Item::make(doc::ItemId{d.alloc()}, d.layers.front().id, kind, std::move(path));
  }
  // Stores the asset and returns its id. Without a link the asset has no path on disk, and
  // image_el is expected to embed it whatever the options say.
  doc::AssetId asset(std::string name, std::string mime, std::vector<std::uint8_t> bytes,
                     std::optional<std::string> link = std::nullopt,
                     std::optional<std::array<std::uint32_t, 2>> pixels = std::nullopt) {
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.pixels = pixels;
    a.name = std::move(name);
    a.mime = std::move(mime);
    a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
    a.link = std::move(link);
    return d.assets.make_mut().insert(std::move(a));
  }
  // Replaces the content of the item. The default size, 144 by 72 points, is 2 by 1 inches.
  static doc::Item with_graphic(doc::Item it, doc::AssetId id, std::array<double, 2> size = {144, 72}) {
    doc::Graphic g;
    g.asset = id;
    g.size = size;
    it.content.kind = doc::Block<doc::Graphic>(std::move(g));
    return it;
  }
  // Passing a path, even a default one, makes this text on a path, which changes the element name
  // and adds a TextPath child. The story id is stored as given and need not exist in the document.
  static doc::Item with_frame(doc::Item it, doc::StoryId story, std::optional<doc::PathType> path = std::nullopt) {
    doc::TextFrame f;
    f.story = story;
    f.options.path = path;
    it.content.kind = doc::Block<doc::TextFrame>(std::move(f));
    return it;
  }
};

// Content is considered before shape: text in a frame gives TextFrame for the six shapes, while
// text on a path takes the name of the shape. The name Group needs both group content and the
// group shape; that shape with a graphic, or with no content, becomes a Rectangle.
TEST(IdmlExportItems, ElementNameByContentThenShape) {
  using K = doc::Shape;
  Fixture f;
  const doc::AssetId png = f.asset("a.png", "image/png", {1, 2, 3});
  struct Case {
    // After the shape come the names expected for a text frame, text on a path, a graphic and
    // group content.
    K shape;
    std::string frame, frame_on_path, graphic, group;
  };
  const std::vector<Case> cases = {
      {K::rectangle, "TextFrame", "Rectangle", "Rectangle", "Rectangle"},
      {K::oval, "TextFrame", "Oval", "Oval", "Oval"},
      {K::polygon, "TextFrame", "Polygon", "Polygon", "Polygon"},
      {K::graphic_line, "TextFrame", "GraphicLine", "GraphicLine", "GraphicLine"},
      {K::path, "TextFrame", "Polygon", "Polygon", "Polygon"},
      {K::group, "TextFrame", "Polygon", "Rectangle", "Group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    EXPECT_EQ(item_element_name(Fixture::with_frame(f.item(c.shape), doc::StoryId{9})), c.frame);
    EXPECT_EQ(item_element_name(Fixture::with_frame(f.item(c.shape), doc::StoryId{9}, doc::PathType{})), c.frame_on_path);
    EXPECT_EQ(item_element_name(Fixture::with_graphic(f.item(c.shape), png)), c.graphic);
    // An item without content gets the same name as one with a graphic, so both share a column.
    EXPECT_EQ(item_element_name(f.item(c.shape)), c.graphic);
    doc::Item grouped = f.item(c.shape);
    grouped.content.kind = doc::Block<doc::Content::Group>(doc::Content::Group{});
    EXPECT_EQ(item_element_name(grouped), c.group);
  }
}

TEST(IdmlExportItems, AttributesInOrderWithThreadsGradientsAndCorners) {
  Fixture f;
  doc::Item a = Fixture::with_frame(f.item(doc::Shape::oval), doc::StoryId{0x51});
  doc::Item b = Fixture::with_frame(f.item(doc::Shape::rectangle), doc::StoryId{0x51});
  doc::Story story;
  story.id = doc::StoryId{0x51};
  // The order of frames is the thread: a comes first and so has no previous frame, written "n",
  // and b is its next.
  story.frames = {a.id, b.id};
  f.d.stories.make_mut().insert_or_assign(story.id, base::Shared<doc::Story>(std::move(story)));
  // From (0, 0) to (10, 10) the length is the square root of 200, written 14.142135624. The angle
  // has the opposite sign to the difference in y, so going 10 right and 10 in y gives -45.
  a.fill.make_mut().gradient_vector = doc::GradientVector{0, 0, 10, 10};
  // Just an angle is set here, so the stroke gets no start or length attribute, and StrokeColor
  // follows GradientStrokeAngle directly.
  a.stroke.make_mut().gradient_angle = 30.0;
  a.corners.make_mut() = geom::CornerOptions::uniform(geom::CornerShape::inverse_rounded, 6);
  Ex ex(f.d, f.options);
  const xml::El e = item_el(ex, a, geom::Affine::translate({1, 2}));
  EXPECT_EQ(e.name.view(), "TextFrame");
  const std::vector<std::string> first{"Self", "ParentStory", "PreviousTextFrame", "NextTextFrame", "ContentType", "Name",
                                       "ItemLayer", "Visible", "Locked", "Nonprinting", "AppliedObjectStyle",
                                       "ItemTransform", "FillColor", "FillTint", "OverprintFill", "GradientFillStart",
                                       "GradientFillLength", "GradientFillAngle", "GradientStrokeAngle", "StrokeColor"};
  const std::vector<std::string> names = attr_names(e);
  // Guards the range built on the next line. The comparison covers the leading attributes and
  // names.back() the last one, so the order of those in between is not pinned here.
  ASSERT_GE(names.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(first.size())), first);
  EXPECT_EQ(names.back(), "BottomLeftCornerRadius");
  EXPECT_EQ(attr(e, "PreviousTextFrame"), "n");
  EXPECT_EQ(attr(e, "NextTextFrame"), uid(b.id.value));
  EXPECT_EQ(attr(e, "ContentType"), "TextType");
  EXPECT_EQ(attr(e, "Name"), "$ID/");
  EXPECT_EQ(attr(e, "AppliedObjectStyle"), "ObjectStyle/$ID/[None]");
  EXPECT_EQ(attr(e, "ItemTransform"), "1 0 0 1 1 2");
  EXPECT_EQ(attr(e, "GradientFillStart"), "0 0");
  EXPECT_EQ(attr(e, "GradientFillLength"), "14.142135624");
  EXPECT_EQ(attr(e, "GradientFillAngle"), "-45");
  EXPECT_EQ(attr(e, "GradientStrokeAngle"), "30");
  EXPECT_EQ(attr(e, "TopLeftCornerOption"), "InverseRoundedCorner");
  EXPECT_EQ(attr(e, "TopLeftCornerRadius"), "6");
  EXPECT_EQ(child_names(e), (std::vector<std::string>{"Properties", "TextFramePreference", "TextWrapPreference"}));
  // A frame missing from every story's thread writes "n" both ways.
  const doc::Item lone = Fixture::with_frame(f.item(doc::Shape::rectangle), doc::StoryId{0x77});
  const xml::El l = item_el(ex, lone, {});
  EXPECT_EQ(attr(l, "ParentStory"), "u77");
  EXPECT_EQ(attr(l, "NextTextFrame"), "n");
  EXPECT_EQ(attr(l, "TopLeftCornerOption"), "<absent>");
  // A zero-length gradient vector writes 0, never -0.
  doc::Item flat = f.item(doc::Shape::rectangle);
  // Both ends are the same point, so the vector has neither length nor direction. Turning the sign
  // of a zero angle gives a negative zero in floating point, which would be printed with its
  // minus.
  flat.fill.make_mut().gradient_vector = doc::GradientVector{3, 3, 3, 3};
  EXPECT_EQ(attr(item_el(ex, flat, {}), "GradientFillAngle"), "0");
  EXPECT_EQ(attr(item_el(ex, flat, {}), "GradientFillLength"), "0");
}

// Covers the children that depend on content: members of a group, the TextPath of text on a path,
// and the fitting and image of a graphic frame.
TEST(IdmlExportItems, GroupsTextPathsAndFitting) {
  Fixture f;
  const doc::AssetId png = f.asset("a.png", "image/png", {1, 2, 3});
  doc::Item member = f.item(doc::Shape::rectangle);
  // A member keeps its own transform. The group is exported at (100, 0), yet the Rectangle inside
  // is expected at 7 8 and not at 107 8, so the two offsets are not added up.
  member.xf = geom::Affine::translate({7, 8});
  doc::Item group = f.item(doc::Shape::group, {});
  doc::Content::Group content;
  content.items.push_back(base::Shared<doc::Item>(member));
  group.content.kind = doc::Block<doc::Content::Group>(std::move(content));
  Ex ex(f.d, f.options);
  const xml::El g = item_el(ex, group, geom::Affine::translate({100, 0}));
  EXPECT_EQ(attr(g, "ContentType"), "<absent>");
  EXPECT_EQ(child_names(g), (std::vector<std::string>{"TextWrapPreference", "Rectangle"}));
  EXPECT_EQ(attr(*g.find("Rectangle"), "ItemTransform"), "1 0 0 1 7 8");
  // A path 200 points long: no end, or one past it, brackets the whole path.
  const geom::PathData line = geom::shapes::line({0, 0}, {200, 0});
  // The end is clamped to the length of the path: none and 500 both give 200, while the start of
  // 10 is kept.
  for (const std::optional<double> end : {std::optional<double>{}, std::optional<double>{500.0}}) {
    doc::PathType path;
    path.start = 10;
    path.end = end;
    const xml::El e = item_el(ex, Fixture::with_frame(f.item(doc::Shape::oval, line), doc::StoryId{3}, path), {});
    EXPECT_EQ(e.name.view(), "Oval");
    EXPECT_EQ(attr(e, "ContentType"), "TextType");
    EXPECT_EQ(child_names(e), (std::vector<std::string>{"Properties", "TextPath", "TextFramePreference", "TextWrapPreference"}));
    EXPECT_EQ(attr(*e.find("TextPath"), "EndBracket"), "200");
    EXPECT_EQ(attr(*e.find("TextPath"), "StartBracket"), "10");
  }
  // Fitting is written unless it is none, centred and uncropped; a graphic whose asset is gone
  // writes no graphic element.
  doc::Item framed = Fixture::with_graphic(f.item(doc::Shape::group), png);
  const xml::El plain = item_el(ex, framed, {});
  EXPECT_EQ(plain.name.view(), "Rectangle");
  EXPECT_EQ(attr(plain, "ContentType"), "GraphicType");
  EXPECT_EQ(child_names(plain), (std::vector<std::string>{"Properties", "TextWrapPreference", "Image"}));
  // A crop on one edge is enough to bring in FrameFittingOption, even though nothing else about
  // the fitting has changed. Index 0 is the top edge.
  framed.content.graphic_mut()->crop[0] = 1;
  const xml::El cropped = item_el(ex, framed, {});
  ASSERT_NE(cropped.find("FrameFittingOption"), nullptr);
  EXPECT_EQ(attr(*cropped.find("FrameFittingOption"), "AutoFit"), "false");
  EXPECT_EQ(attr(*cropped.find("FrameFittingOption"), "TopCrop"), "1");
  EXPECT_EQ(attr(*cropped.find("FrameFittingOption"), "FittingAlignment"), "CenterAnchor");
  // No asset has this id, so the Image disappears, while the frame keeps its fitting because the
  // crop set above is still there.
  framed.content.graphic_mut()->asset = doc::AssetId{0xdead};
  EXPECT_EQ(child_names(item_el(ex, framed, {})), (std::vector<std::string>{"Properties", "TextWrapPreference", "FrameFittingOption"}));
}

// TransparencySetting is expected only if the opacity, the blend mode, an effect that counts or
// the object style calls for it. BlendingSetting is then its first child, and the effects follow.
TEST(IdmlExportItems, TransparencyOnlyWhenSomethingShows) {
  Fixture f;
  doc::ObjectStyle styled;
  styled.name = "Shadowed";
  // Engages the style's effects without turning one on. Their presence is enough to make an item
  // with this style write a drop shadow and a feather setting.
  styled.effects = doc::Effects{};
  f.d.styles.make_mut().object.push_back(styled);
  struct Case {
    std::string name;
    // A plain function pointer works because the lambdas in the table capture nothing; one with a
    // capture would not convert.
    void (*change)(doc::Item&);
    std::vector<std::string> children;  // of the TransparencySetting; empty for none
  };
  // An inner shadow does not count as something to show, so on its own it leaves the item without
  // a TransparencySetting.
  const std::vector<Case> cases = {
      {"opaque and plain", [](doc::Item&) {}, {}},
      {"only an inner shadow", [](doc::Item& i) { i.effects.make_mut().inner_shadow.on = true; }, {}},
      {"half opaque", [](doc::Item& i) { i.opacity = 0.5f; }, {"BlendingSetting"}},
      {"multiplied", [](doc::Item& i) { i.blend = color::BlendMode::multiply; }, {"BlendingSetting"}},
      {"a drop shadow", [](doc::Item& i) { i.effects.make_mut().drop_shadow.on = true; }, {"BlendingSetting", "DropShadowSetting"}},
      {"a feather", [](doc::Item& i) { i.effects.make_mut().feather = 2; }, {"BlendingSetting", "FeatherSetting"}},
      {"a style with effects", [](doc::Item& i) { i.object_style.make_mut() = "Shadowed"; },
       {"BlendingSetting", "DropShadowSetting", "FeatherSetting"}},
      {"both feathers", [](doc::Item& i) {
         // Both feathers are switched on together to show that one does not suppress the other and
         // that the directional one is written first.
         i.effects.make_mut().directional_feather.on = true;
         i.effects.make_mut().gradient_feather.on = true;
       },
       {"BlendingSetting", "DirectionalFeatherSetting", "GradientFeatherSetting"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Item it = f.item(doc::Shape::rectangle);
    c.change(it);
    Ex ex(f.d, f.options);
    const xml::El e = item_el(ex, it, {});
    const xml::El* t = e.find("TransparencySetting");
    // Cases without expected children stop here, so the null check below applies just to those
    // that must have the element.
    if (c.children.empty()) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(child_names(*t), c.children);
  }
  // Only the style has effects: they are written off for this item.
  doc::Item it = f.item(doc::Shape::rectangle);
  it.object_style.make_mut() = "Shadowed";
  it.opacity = 0.5f;
  Ex ex(f.d, f.options);
  // Copies the element, because the tree that find looks into is a temporary that is gone after
  // this statement.
  const xml::El t = *item_el(ex, it, {}).find("TransparencySetting");
  EXPECT_EQ(attr(*t.find("BlendingSetting"), "Opacity"), "50");
  EXPECT_EQ(attr(*t.find("DropShadowSetting"), "Mode"), "None");
  EXPECT_EQ(attr(*t.find("FeatherSetting"), "Mode"), "None");
  // A shadow at 90 degrees, 5 points away, falls straight below.
  doc::Effects fx;
  fx.drop_shadow.on = true;
  fx.drop_shadow.angle = 90;
  fx.drop_shadow.distance = 5;
  // One element comes back, since the shadow is the one effect switched on.
  const std::vector<xml::El> els = effect_els(ex, fx, false);
  ASSERT_EQ(els.size(), 1u);
  // The x offset comes from the cosine of 90 degrees, which in floating point is a tiny number and
  // not quite zero; a plain "0" is expected in the text. The y offset is 5 times the sine, hence
  // 5.
  EXPECT_EQ(attr(els[0], "XOffset"), "0");
  EXPECT_EQ(attr(els[0], "YOffset"), "5");
}

TEST(IdmlExportItems, FramePreferenceAndWrap) {
  doc::TextFrameOptions o;
  // A frame has at least one column in the XML, so 0 is written as 1.
  o.columns = 0;
  // Far beyond the range of reference points; the result is the last one, BottomRightPoint, and
  // not an error.
  o.auto_size_ref = 200;
  EXPECT_EQ(attr(text_frame_pref(o, "Color/Black"), "TextColumnCount"), "1");
  EXPECT_EQ(attr(text_frame_pref(o, "Color/Black"), "TextColumnFixedWidth"), "<absent>");
  EXPECT_EQ(attr(text_frame_pref(o, "Color/Black"), "ColumnRuleInsetChainOverride"), "true");
  EXPECT_EQ(attr(text_frame_pref(o, "Color/Black"), "AutoSizingReferencePoint"), "BottomRightPoint");
  // The fixed width is written once a column width is set; above, without one, the attribute is
  // absent.
  o.column_width = 40;
  // Changing one inset alone turns ColumnRuleInsetChainOverride from true to false.
  o.column_rule_top_inset = 2;
  o.inset = {1, 2, 3, 4};
  const xml::El e = text_frame_pref(o, "Color/Black");
  EXPECT_EQ(attr(e, "TextColumnFixedWidth"), "40");
  EXPECT_EQ(attr(e, "ColumnRuleInsetChainOverride"), "false");
  // Cuts off the XML declaration, so the comparison covers just the element. The whole text is
  // compared, including tabs and line breaks, and the four insets must keep their order.
  EXPECT_EQ(xml::document(*e.prop_el("InsetSpacing")).substr(xml::k_declaration.size()),
            "<InsetSpacing type=\"list\">\n\t<ListItem type=\"unit\">1</ListItem>\n\t<ListItem type=\"unit\">2</ListItem>\n"
            "\t<ListItem type=\"unit\">3</ListItem>\n\t<ListItem type=\"unit\">4</ListItem>\n</InsetSpacing>\n");
  doc::TextWrap wrap;
  wrap.mode = doc::WrapMode::contour;
  wrap.path = geom::shapes::rectangle({0, 0, 5, 5});
  // The last of the four offsets is the right one, as the check at the end shows, so they do not
  // run clockwise from the top.
  wrap.offsets = {1, 2, 3, 4};
  const xml::El w = text_wrap_pref(wrap);
  EXPECT_EQ(attr(w, "TextWrapMode"), "Contour");
  EXPECT_EQ(child_names(w), (std::vector<std::string>{"Properties", "ContourOption"}));
  EXPECT_EQ(child_names(*w.find("Properties")), (std::vector<std::string>{"PathGeometry", "TextWrapOffset"}));
  EXPECT_EQ(attr(*w.prop_el("TextWrapOffset"), "Right"), "4");
}

// A slash in a style name opens a group, except in a bracketed name, which stays whole. The style
// keeps its full name, and the group has its own part as Name and the path so far in Self, joined
// by an escaped colon: "Heads/Sub/H1" ends up in Sub, whose id ends in "Heads%3aSub".
TEST(IdmlExportItems, StyleGroupsNestByTheirNames) {
  StyleGroup tree;
  // The order of insertion matters here. "Plain" comes last yet is written ahead of the groups,
  // and "Heads/H2" ahead of the subgroup Sub, because the styles of a level precede its groups.
  // The empty part in "A//B" gives a group with an empty name and is not skipped.
  for (const std::string_view name : {"[Bracketed/Name]", "Heads/Sub/H1", "Heads/H2", "A//B", "Plain"})
    tree.insert(name, xml::El::make("ParagraphStyle").attr("Name", name));
  xml::El root = xml::El::make("RootParagraphStyleGroup");
  // emit is called on an rvalue and may consume the tree, so the tree is not used again
  // afterwards.
  std::move(tree).emit(root, "ParagraphStyleGroup", "");
  EXPECT_EQ(xml::document(root).substr(xml::k_declaration.size()),
            "<RootParagraphStyleGroup>\n"
            "\t<ParagraphStyle Name=\"[Bracketed/Name]\"/>\n"
            "\t<ParagraphStyle Name=\"Plain\"/>\n"
            "\t<ParagraphStyleGroup Self=\"ParagraphStyleGroup/Heads\" Name=\"Heads\">\n"
            "\t\t<ParagraphStyle Name=\"Heads/H2\"/>\n"
            "\t\t<ParagraphStyleGroup Self=\"ParagraphStyleGroup/Heads%3aSub\" Name=\"Sub\">\n"
            "\t\t\t<ParagraphStyle Name=\"Heads/Sub/H1\"/>\n"
            "\t\t</ParagraphStyleGroup>\n"
            "\t</ParagraphStyleGroup>\n"
            "\t<ParagraphStyleGroup Self=\"ParagraphStyleGroup/A\" Name=\"A\">\n"
            "\t\t<ParagraphStyleGroup Self=\"ParagraphStyleGroup/A%3a\" Name=\"\">\n"
            "\t\t\t<ParagraphStyle Name=\"A//B\"/>\n"
            "\t\t</ParagraphStyleGroup>\n"
            "\t</ParagraphStyleGroup>\n"
            "</RootParagraphStyleGroup>\n");
}

// [SECTION] Placed graphics

TEST(IdmlExportGraphics, UrisEscapeInOnePass) {
  // A path as the document stores it, and the link URI expected for it.
  struct Case {
    std::string path, uri;
  };
  // In a single pass a space gives %20 and a percent sign %25, and the signs just written are not
  // escaped again: "100% sure" becomes "100%25%20sure", while a literal "%20" becomes "%2520".
  // Backslashes turn into slashes, a path that already starts with "file:" is not given a second
  // prefix, and letters outside ASCII stay as they are.
  const std::vector<Case> cases = {
      {"/Users/me/My Pics/a#1.tif", "file:/Users/me/My%20Pics/a%231.tif"},
      {"C:\\img\\b.png", "file:C:/img/b.png"},
      {"file:/tmp/c.png", "file:/tmp/c.png"},
      {"/tmp/100% sure.png", "file:/tmp/100%25%20sure.png"},
      {"/tmp/%20", "file:/tmp/%2520"},
      {"/tmp/Ærø.png", "file:/tmp/Ærø.png"},
      {"rel/x.png", "file:rel/x.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_to_uri(c.path), c.uri) << c.path;
  // The import's reader of link URIs gives the same paths back, and the same names for files
  // without a path (written unescaped, as the format describes them, "50% off #2" would come back otherwise).
  for (const std::string_view path : {"/Users/me/My Pics/a#1.tif", "/tmp/100% sure.png", "/tmp/%20", "/tmp/Ærø 2.png"})
    EXPECT_EQ(uri_to_path(path_to_uri(path)), std::optional<std::string>(path)) << path;
  // "a%41.png" is the telling case: %41 stands for "A", so without escaping the name would come
  // back as "aA.png".
  for (const std::string_view name : {"50% off #2.png", "a%41.png", "Ærø.png"})
    EXPECT_EQ(uri_to_path(file_uri(name)), std::optional<std::string>(name)) << name;
  EXPECT_EQ(format_name("image/jpeg"), "JPEG");
  // The lookup is case-sensitive, and a type it does not know is reported as PNG.
  EXPECT_EQ(format_name("image/JPEG"), "Portable Network Graphics (PNG)");
  EXPECT_EQ(format_name("application/pdf"), "Adobe Portable Document Format (PDF)");
  // These names are refused as layer attributes: Self and xmlns have a meaning of their own in the
  // element, and the others are empty, start with a digit or contain a space or colon. A plain
  // name made of letters, digits, dots, hyphens or underscores passes.
  for (const std::string_view name : {"Self", "xmlns", "", "1abc", "a b", "a:b"}) EXPECT_FALSE(graphic_layer_attribute_name(name)) << name;
  for (const std::string_view name : {"Name-1.x", "_hidden", "LayerName"}) EXPECT_TRUE(graphic_layer_attribute_name(name)) << name;
}

TEST(IdmlExportGraphics, ElementKindPpiContentsAndLink) {
  Fixture f;
  // The name e.bin and the general MIME type say nothing about the format, so the EPS element
  // expected below has to come from the first bytes of the file.
  const std::vector<std::uint8_t> eps_bytes = {'%', '!', 'P', 'S', '-', 'A', 'd', 'o', 'b', 'e', '-', '3', '.', '0', ' ',
                                               'E', 'P', 'S', 'F', '-', '3', '.', '0', '\n'};
  // At 144 by 72 points the frame shows 2 by 1 inches, so 600 by 300 pixels give 600 / 2 = 300 and
  // 300 / 1 = 300 pixels per inch.
  const doc::AssetId png = f.asset("a.png", "image/png", {1, 2, 3, 4}, "/pics/a.png", {{600, 300}});
  const doc::AssetId eps = f.asset("e.bin", "application/octet-stream", eps_bytes);
  const doc::AssetId pdf = f.asset("p.pdf", "application/pdf", {'%', 'P', 'D', 'F'});
  // The name of a file without a stored path is escaped as a path is: the import percent-decodes.
  const doc::AssetId pathless = f.asset("50% off #2.png", "image/png", {9});
  const auto graphic_of = [&](doc::AssetId id) {
    doc::Graphic g;
    g.asset = id;
    g.size = {144, 72};
    return g;
  };
  for (const bool embed : {true, false}) {
    SCOPED_TRACE(embed);
    // Set before the Ex is built, so that each pass exports under its own setting.
    f.options.embed_images = embed;
    Ex ex(f.d, f.options);
    const xml::El image = image_el(ex, *f.d.assets->at(png), graphic_of(png));
    EXPECT_EQ(image.name.view(), "Image");
    EXPECT_EQ(attr(image, "ActualPpi"), "300 300");
    EXPECT_EQ(image.prop_el("Contents") != nullptr, embed);
    const xml::El* link = image.find("Link");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(attr(*link, "StoredState"), embed ? "Embedded" : "Normal");
    EXPECT_EQ(attr(*link, "LinkResourceURI"), "file:/pics/a.png");
    const xml::El lone = image_el(ex, *f.d.assets->at(pathless), graphic_of(pathless));
    EXPECT_NE(lone.prop_el("Contents"), nullptr);  // always embedded
    EXPECT_EQ(attr(*lone.find("Link"), "LinkResourceURI"), "file:50%25%20off%20%232.png");
  }
  // embed_images is still false from the last pass. The EPS and the PDF were added without a link.
  Ex ex(f.d, f.options);
  const xml::El e = image_el(ex, *f.d.assets->at(eps), graphic_of(eps));
  EXPECT_EQ(e.name.view(), "EPS");
  EXPECT_EQ(attr(*e.find("Link"), "LinkResourceFormat"), "$ID/Encapsulated PostScript (EPS)");
  const xml::El p = image_el(ex, *f.d.assets->at(pdf), graphic_of(pdf));
  EXPECT_EQ(p.name.view(), "PDF");
  // Resolution needs a pixel size, and this asset was stored without one.
  EXPECT_EQ(attr(p, "ActualPpi"), "<absent>");
  ASSERT_NE(p.find("PDFAttribute"), nullptr);
  EXPECT_EQ(attr(*p.find("PDFAttribute"), "PageNumber"), "1");
  EXPECT_EQ(child_names(p), (std::vector<std::string>{"Properties", "Link", "PDFAttribute"}));
  // Works on a copy, so the asset in the document keeps its page.
  doc::Asset last = *f.d.assets->at(pdf);
  last.page = std::numeric_limits<std::uint32_t>::max();
  // The largest 32-bit value has to appear in full, neither wrapped round to 0 nor shown as a
  // negative number.
  EXPECT_EQ(attr(*image_el(ex, last, graphic_of(pdf)).find("PDFAttribute"), "PageNumber"), "4294967295");
}

TEST(IdmlExportGraphics, EachAssetIsEncodedOnceForEveryFrameShowingIt) {
  Fixture f;
  const doc::AssetId png = f.asset("a.png", "image/png", std::vector<std::uint8_t>(3000, 7));
  Ex ex(f.d, f.options);
  doc::Graphic g;
  g.asset = png;
  const xml::El a = image_el(ex, *f.d.assets->at(png), g);
  const xml::El b = image_el(ex, *f.d.assets->at(png), g);
  // The encoded text is kept in the Ex, so two images of one asset leave one entry. A new Ex
  // starts again with nothing encoded.
  EXPECT_EQ(ex.encoded.size(), 1u);
  const std::string text = a.prop_el("Contents")->text_content();
  EXPECT_EQ(text, b.prop_el("Contents")->text_content());
  // Decoding shows that the shared text holds the 3000 bytes in full, and the line below that the
  // two elements still get different ids.
  EXPECT_EQ(base64_decode(text), std::vector<std::uint8_t>(3000, 7));
  EXPECT_NE(attr(a, "Self"), attr(b, "Self"));
}

TEST(IdmlExportGraphics, ClippingAndLayerTrees) {
  doc::ClippingPath clip = doc::ClippingPath::make(doc::ClippingKind::alpha_channel, geom::shapes::rectangle({0, 0, 4, 4}));
  const xml::El c = clipping_settings(clip);
  // No index was set, which is written as -1, and a path without a name is written as "$ID/".
  EXPECT_EQ(attr(c, "Index"), "-1");
  EXPECT_EQ(attr(c, "AppliedPathName"), "$ID/");
  EXPECT_EQ(attr(c, "ClippingType"), "AlphaChannel");
  EXPECT_NE(c.prop_el("ClippingPathGeometry"), nullptr);

  Fixture f;
  const doc::AssetId pdf = f.asset("p.pdf", "application/pdf", {'%', 'P', 'D', 'F'});
  // Returns the layer element for a list of parents, where parents[i] is the index of the layer
  // that holds layer i and nullopt puts it at the top. The result is a copy, as the image it is
  // found in is a temporary.
  const auto tree = [&](std::vector<std::optional<std::uint64_t>> parents) {
    doc::GraphicLayerOptions o;
    // Self is given on purpose: it must be dropped, while OverrideCount passes through.
    o.attributes = {{"Self", "x"}, {"OverrideCount", "2"}};
    for (std::size_t i = 0; i < parents.size(); ++i) o.layers.push_back({{"Name", fmt::format("L{}", i)}});
    // Moved after the loop, which still reads the size of parents.
    o.parents = std::move(parents);
    doc::Graphic g;
    g.asset = pdf;
    g.layer_options = std::move(o);
    Ex ex(f.d, f.options);
    return *image_el(ex, *f.d.assets->at(pdf), g).find("GraphicLayerOption");
  };
  // Written as name[children…].
  const auto shape_of = [](const xml::El& e) {
    // A lambda cannot call itself by name, so it receives itself as an argument. The return type
    // is spelt out because it could not be deduced at the recursive call.
    const auto walk = [](const auto& self, const xml::El& at) -> std::string {
      std::string out;
      for (const xml::El& layer : at.find_all("GraphicLayer")) {
        out += attr(layer, "Name");
        const std::string inner = self(self, layer);
        if (!inner.empty()) out += "[" + inner + "]";
        out += " ";
      }
      return out;
    };
    return walk(walk, e);
  };
  // L1 and L3 belong to L0, and L2 to L1, which gives the nested text below.
  const xml::El option = tree({std::nullopt, 0, 1, 0});
  EXPECT_EQ(attr(option, "Self"), "<absent>");
  EXPECT_EQ(attr(option, "OverrideCount"), "2");
  EXPECT_EQ(shape_of(option), "L0[L1[L2 ] L3 ] ");
  // The last layer takes the smallest new id.
  const auto id_of = [](const xml::El& e) { return std::stoull(attr(e, "Self").substr(1), nullptr, 16); };
  const xml::El& l0 = *option.find("GraphicLayer");
  std::vector<const xml::El*> under;
  for (const xml::El& l : l0.find_all("GraphicLayer")) under.push_back(&l);
  ASSERT_EQ(under.size(), 2u);
  // Ids are handed out from the last layer back to the first: L3 has a smaller one than L1, and L1
  // a smaller one than L0. The text after "u" is read as hex so that the comparison is by number.
  EXPECT_LT(id_of(*under[1]), id_of(*under[0]));
  EXPECT_LT(id_of(*under[0]), id_of(l0));
  // L1 names layer 2, which comes after it, as its parent. Such a link is ignored and L1 goes to
  // the top; a parent has to come earlier in the list.
  EXPECT_EQ(shape_of(tree({std::nullopt, 2, std::nullopt})), "L0 L1 L2 ");
  // A chain of 241: the first 240 nest, the 241st is written at the top.
  std::vector<std::optional<std::uint64_t>> chain{std::nullopt};
  for (std::uint64_t i = 1; i < 241; ++i) chain.push_back(i - 1);
  const xml::El deep = tree(chain);
  std::vector<const xml::El*> top;
  for (const xml::El& l : deep.find_all("GraphicLayer")) top.push_back(&l);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(attr(*top[1], "Name"), "L240");
  std::size_t depth = 0;
  // Follows the first child down until find returns null. It counts L0 to L239, so the limit of
  // 240 is reached but not passed.
  for (const xml::El* at = top[0]; at; at = at->find("GraphicLayer")) ++depth;
  EXPECT_EQ(depth, 240u);
}

}  // namespace
}  // namespace vt::idml::exporter
