/*
 * Pins the text that `debug_text` writes for an item and its content. Small builders make a plain
 * item, a group and an item with a graphic, and the first tests compare stretches of their text
 * with literals. The last test goes the other way: it makes one small change at a time to a copy
 * of a group and expects the text to differ from that of the group left as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "doc/item_debug.h"

namespace vt::doc {
namespace {

Item plain(std::uint64_t id) {
  auto path = geom::PathData::single(geom::SubPath::polyline(std::vector<geom::Point>{{0, 0}, {10, 0}}, false));
  return Item::make(ItemId{id}, LayerId{1}, Shape::graphic_line, std::move(path));
}

// Takes the members by value and moves each into a block of the group's list. The group keeps the
// two-point path of `plain`, changing only shape and content.
Item group_of(std::uint64_t id, std::vector<Item> members) {
  Item g = plain(id);
  g.shape = Shape::group;
  Content::Group content;
  for (auto& m : members) content.items.emplace_back(std::move(m));
  g.content.kind = std::move(content);
  return g;
}

// The asset, size and clip set here are quoted again in the expected texts, and the clip gives the
// last test something to edit, so they must change together.
Item with_graphic() {
  Item i = plain(4);
  Graphic g;
  g.asset = AssetId{9};
  g.size = {100, 50};
  g.clip = ClippingPath::make(ClippingKind::detect_edges, {});
  i.content.kind = g;
  return i;
}

TEST(ItemDebug, NewItemSpellsOutEveryFieldInDeclaredOrder) {
  // The start and end are matched in place and the stretches between by search, so a field added,
  // renamed or moved inside a quoted stretch fails. Whole numbers in floating fields keep a
  // decimal, as in 10.0.
  const std::string text = debug_text(plain(3));
  EXPECT_TRUE(text.starts_with(
      "Item { id: ItemId(3), name: \"\", layer: LayerId(1), shape: GraphicLine, path: PathData { subpaths: "
      "[SubPath { anchors: [Anchor { point: Point { x: 0.0, y: 0.0 }, in_handle: Point { x: 0.0, y: 0.0 }, "
      "out_handle: Point { x: 0.0, y: 0.0 }, kind: Corner }, Anchor { point: Point { x: 10.0, y: 0.0 }, "
      "in_handle: Point { x: 10.0, y: 0.0 }, out_handle: Point { x: 10.0, y: 0.0 }, kind: Corner }], "
      "closed: false }] }, xf: Affine { a: 1.0, b: 0.0, c: 0.0, d: 1.0, e: 0.0, f: 0.0 }, "
      "fill: Fill { swatch: \"[None]\", tint: 1.0, gradient_angle: None, gradient_vector: None, overprint: false }, "
      "stroke: Stroke { swatch: \"[None]\", tint: 1.0, weight: 1.0, kind: Solid, align: Center, cap: Butt, "
      "join: Miter, miter_limit: 4.0, start: None, end: None, gap_swatch: \"[None]\", gap_tint: 1.0, "
      "overprint: false, gap_overprint: false, gradient_angle: None, gradient_vector: None }, "
      "corners: CornerOptions { corners: [Corner { shape: None, size: 0.0 }, Corner { shape: None, size: 0.0 }, "
      "Corner { shape: None, size: 0.0 }, Corner { shape: None, size: 0.0 }] }, opacity: 1.0, blend: Normal, "
      "effects: Effects { drop_shadow: DropShadow { on: false, color: \"[Black]\", opacity: 0.75, angle: 120.0, "
      "global_light: false, distance: 7.0, size: 5.0, spread: 0.0 }, feather: 0.0, "
      "feather_options: FeatherOptions { choke: 0.0, corners: Diffused }, "))
      << text;
  EXPECT_NE(text.find("inner_glow: InnerGlow { on: false, color: \"[Paper]\", opacity: 0.75, size: 7.0, choke: 0.0, "
                      "center: false, mode: Screen, technique: Softer }"),
            std::string::npos)
      << text;
  // `None` is written both for an enumeration member, as in `mode`, and for an absent optional, as
  // in `path`.
  EXPECT_NE(text.find("wrap: TextWrap { mode: None, offsets: [0.0, 0.0, 0.0, 0.0], invert: false, side: BothSides, "
                      "contour: SameAsClipping, path: None }, locked: false"),
            std::string::npos)
      << text;
  // Fields held in the `extras` block, such as `alt_text` and `button`, are written among the
  // item's own, with no mention of the block.
  EXPECT_TRUE(text.ends_with(
      "object_style: \"[None]\", content: Unassigned, overrides: None, label: \"\", alt_text: \"\", liquid: None, "
      "export_options: ExportOptions { artifact: false, rasterize: false, align: \"\", page_break_before: false }, "
      "form_field: None, live_caption: None, pdf_hidden_layers: [], pdf_layer_override: false, media: None, "
      "button: None, states: [], active_state: 0, xml_tag: \"\", isolate: false, knockout: false, flex: None }"))
      << text;
}

TEST(ItemDebug, ContentsAndEnumerationMembersWithData) {
  EXPECT_EQ(debug_text(Content{}), "Unassigned");
  EXPECT_EQ(debug_text(Content{Content::Group{}}), "Group { items: [] }");

  Content text{TextFrame{StoryId{5}, {}}};
  EXPECT_TRUE(debug_text(text).starts_with("Text(TextFrame { story: StoryId(5), options: TextFrameOptions { columns: "
                                           "1, columns_kind: FixedNumber, gutter: 12.0,"));
  EXPECT_TRUE(debug_text(text).ends_with("baseline_grid: None, path: None } })")) << debug_text(text);

  const std::string graphic = debug_text(with_graphic().content);
  EXPECT_TRUE(graphic.starts_with(
      "Graphic(Graphic { layer_options: None, asset: AssetId(9), size: (100.0, 50.0), xf: Affine {"))
      << graphic;
  EXPECT_NE(graphic.find("clip: Some(ClippingPath { kind: DetectEdges, path: PathData { subpaths: [] }, invert: false, "
                         "include_inside_edges: false, restrict_to_frame: false, use_high_resolution: true, "
                         "threshold: 25.0, tolerance: 2.0, inset: 0.0, source_name: \"\", source_index: -1 }), "
                         "auto_fit: None, fit_align: 4, crop: [0.0, 0.0, 0.0, 0.0]"),
            std::string::npos)
      << graphic;

  Item i = plain(1);
  i.stroke.make_mut().kind.kind = StrokeType::Dashed{{6, 3}};
  i.extras.make_mut().button = ButtonAction{button::GoToUrl{"https://example.org"}};
  i.live_caption = LiveCaption{ItemId{2}, "<name>"};
  i.extras.make_mut().media = MediaOptions{.poster = AssetId{3}};
  const std::string t = debug_text(i);
  EXPECT_NE(t.find("kind: Dashed { pattern: [6.0, 3.0] }"), std::string::npos) << t;
  EXPECT_NE(t.find("button: Some(GoToUrl { url: \"https://example.org\" })"), std::string::npos) << t;
  EXPECT_NE(t.find("live_caption: Some(LiveCaption { source: ItemId(2), template: \"<name>\" })"), std::string::npos);
  EXPECT_NE(t.find("poster: Some(AssetId(3)) }"), std::string::npos) << t;

  // Replaces the dashes and the button set above. An alternative with no data, such as
  // `GoToNextPage`, is written without braces.
  i.stroke.make_mut().kind.kind = StrokeType::Stripes{{{0.0, 0.25}}};
  i.extras.make_mut().button = ButtonAction{button::GoToNextPage{}};
  EXPECT_NE(debug_text(i).find("kind: Stripes { bands: [(0.0, 0.25)] }"), std::string::npos);
  EXPECT_NE(debug_text(i).find("button: Some(GoToNextPage)"), std::string::npos);

  // The attributes go in as b, a and come out as a, b: the text orders them by key, so it does not
  // depend on the order of entry. In the parents, an empty entry and index 0 stay distinct as None
  // and Some(0).
  GraphicLayerOptions layers{{{"b", "2"}, {"a", "1"}}, {{}}, {std::nullopt, 0}};
  Item g = with_graphic();
  g.content.graphic_mut()->layer_options = layers;
  EXPECT_NE(debug_text(g).find("layer_options: Some(GraphicLayerOptions { attributes: {\"a\": \"1\", \"b\": \"2\"}, "
                               "layers: [{}], parents: [None, Some(0)] })"),
            std::string::npos)
      << debug_text(g);
}

TEST(ItemDebug, TextsAndNumbersAreWrittenUnambiguously) {
  Item i = plain(1);
  // Quote, backslash, newline and tab have short escapes; the other control characters here are
  // written by code point in braces. The bytes C2 85 are one character in UTF-8 and come out as a
  // single escape for 85, while é is printable and stays.
  i.name = "a \"b\" \\ c\nd\te\x01\x7f\xc2\x85 é";
  // Must be written as a float: widened to double, 0.3f would read 0.30000001192092896.
  i.opacity = 0.3f;
  i.xf.e = std::numeric_limits<double>::quiet_NaN();
  i.xf.f = -std::numeric_limits<double>::infinity();
  i.fill.make_mut().gradient_angle = 1e20;
  const std::string t = debug_text(i);
  EXPECT_NE(t.find(R"(name: "a \"b\" \\ c\nd\te\u{1}\u{7f}\u{85} é")"), std::string::npos) << t;
  EXPECT_NE(t.find("opacity: 0.3,"), std::string::npos) << t;
  EXPECT_NE(t.find("e: NaN, f: -inf }"), std::string::npos) << t;
  EXPECT_NE(t.find("gradient_angle: Some(1e+20)"), std::string::npos) << t;
}

TEST(ItemDebug, AnyDifferingFieldChangesTheText) {
  const Item base = group_of(10, {plain(11), with_graphic()});
  ASSERT_EQ(debug_text(base), debug_text(Item(base)));

  using Edit = std::function<void(Item&)>;
  // Turns an edit of an item into an edit of member `n` of a group, parting the list and then the
  // member from `base`. `n` and `f` are captured by value, since the result is kept after this
  // call returns.
  const auto member = [](std::size_t n, std::function<void(Item&)> f) {
    return [n, f](Item& g) { f((*g.children_mut())[n].make_mut()); };
  };
  const auto graphic_of = [](Item& i) -> Graphic& { return *i.content.graphic_mut(); };
  // Several edits are the least a field can change: a list goes from empty to one empty string,
  // `overrides` from none to id 0, `liquid` from none to a default one. −0.0 equals 0.0 under
  // `==`, but the text must still differ.
  const std::pair<std::string_view, Edit> edits[] = {
      {"drop shadow opacity", [](Item& i) { i.effects.make_mut().drop_shadow.opacity = 0.5f; }},
      {"satin invert", [](Item& i) { i.effects.make_mut().satin.invert = true; }},
      {"directional feather width", [](Item& i) { i.effects.make_mut().directional_feather.widths[2] = 1; }},
      {"member's name", member(0, [](Item& m) { m.name = "x"; })},
      {"clipping path tolerance",
       member(1, [&](Item& m) { graphic_of(m).clip->make_mut().tolerance = 3; })},
      {"graphic fit alignment", member(1, [&](Item& m) { graphic_of(m).fit_align = 0; })},
      {"member order", [](Item& i) { std::swap((*i.children_mut())[0], (*i.children_mut())[1]); }},
      {"one member fewer", [](Item& i) { i.children_mut()->pop_back(); }},
      {"stroke end", [](Item& i) { i.stroke.make_mut().end = Arrowhead::bar; }},
      {"stroke style name", [](Item& i) { i.stroke.make_mut().kind.kind = StrokeType::Style{"a"}; }},
      {"corner", [](Item& i) { i.corners.make_mut().corners[3].shape = geom::CornerShape::fancy; }},
      {"wrap path", [](Item& i) { i.wrap.make_mut().path = geom::PathData{}; }},
      {"overrides", [](Item& i) { i.extras.make_mut().overrides = ItemId{0}; }},
      {"liquid", [](Item& i) { i.extras.make_mut().liquid = ObjectLiquid{}; }},
      {"form field option", [](Item& i) { i.extras.make_mut().form_field.emplace().options.push_back(""); }},
      {"hidden PDF layer", [](Item& i) { i.extras.make_mut().pdf_hidden_layers.push_back(""); }},
      {"state", [](Item& i) { i.extras.make_mut().states.push_back(""); }},
      {"active state", [](Item& i) { i.extras.make_mut().active_state = 1; }},
      {"flex gap", [](Item& i) { i.flex = FlexLayout{.gap_v = 1}; }},
      {"knockout", [](Item& i) { i.knockout = true; }},
      {"anchor kind", [](Item& i) { i.path.anchor_mut(0, 0)->kind = geom::AnchorKind::smooth; }},
      {"negative zero", [](Item& i) { i.xf.e = -0.0; }},
  };
  for (const auto& [what, edit] : edits) {
    SCOPED_TRACE(what);
    // The copy shares its blocks with `base`, so an edit of a shared part must go through
    // `make_mut` or a `_mut` accessor; a write that reached `base` would change both texts alike
    // and hide the difference.
    Item changed = base;
    edit(changed);
    EXPECT_NE(debug_text(changed), debug_text(base));
  }
}

}  // namespace
}  // namespace vt::doc
