// The slide writer through the export: page lists, culling, layers and parent pages, ids, fills,
// strokes, opacity, outlines and placements, and text frames beside graphics without assets.

#include <gtest/gtest.h>

#include <numbers>

#include "doc/parents.h"
#include "pptx/exporter.h"
#include "pptx/tests/pptx_kit.h"

namespace vt::pptx {
namespace {

using deck::put;
using deck::rect;

// Searches for an exact run of bytes, so a piece has to match the attribute order, quoting and
// spacing that the writer uses. A harmless reordering of attributes also fails these tests.
bool has(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }
// The search resumes one character after each hit, so overlapping hits would count separately. The
// pieces counted here, such as "<p:sp>", cannot overlap themselves. An empty piece must not be
// passed if the count is to mean anything.
std::size_t count(std::string_view text, std::string_view piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

/// The export's slide shapes; the test fails when it fails.
std::string shapes_of(const doc::Document& d, int slide = 1) {
  // Slides are numbered from 1, unlike the page indices of the document. EXPECT is used because
  // ASSERT cannot return from a function that has a result; a failed export then yields an empty
  // string, in which no piece is found.
  auto out = kit::run(d);
  EXPECT_TRUE(out) << (out ? "" : out.error().text());
  return out ? kit::shapes(out->bytes, slide) : std::string();
}

// A failed export becomes the single entry "failed" and is not reported here, so a caller sees it
// only through the warnings it compares.
std::vector<std::string> warnings_of(const doc::Document& d) {
  auto out = kit::run(d);
  return out ? out->warnings : std::vector<std::string>{"failed"};
}

// Turns degrees into radians for the rotations in the placement table: 30 * k_rad is about 0.5236.
constexpr double k_rad = std::numbers::pi / 180;

// Page lists hold indices from 0 while the messages count from 1: with five pages, index 7 is
// reported as page 8. In {0, 7, 9} the first missing page is the one named. Repeats are kept, so
// {2, 2, 0} gives three slides, and an absent list means the whole document, whereas an empty list
// is an error.
TEST(Export, PageListsAreCheckedBeforeAnySlide) {
  doc::Document d = deck::pages(5);
  struct Case {
    std::optional<std::vector<std::uint32_t>> pages;
    std::string error;
    std::uint32_t slides;
  };
  const Case cases[] = {
      {std::vector<std::uint32_t>{}, "the document has no pages to export", 0},
      {std::vector<std::uint32_t>{0, 7, 9}, "page 8 does not exist", 0},
      {std::vector<std::uint32_t>{5}, "page 6 does not exist", 0},
      {std::vector<std::uint32_t>{4}, "", 1},
      {std::vector<std::uint32_t>{2, 2, 0}, "", 3},
      {std::nullopt, "", 5},
  };
  for (const Case& c : cases) {
    PptxOptions o;
    o.pages = c.pages;
    const auto out = kit::run(d, o);
    // An empty error text marks a case that has to succeed. The assertion stands first because the
    // lines below read either the value or the error, and only one of them exists.
    ASSERT_EQ(out.has_value(), c.error.empty()) << c.error;
    if (out) EXPECT_EQ(out->slides, c.slides);
    else EXPECT_EQ(out.error().text(), c.error);
  }
  // A document without pages must give the same message as an empty page list. The spreads are
  // emptied directly, so the item index is dropped by hand, and the page count is confirmed before
  // the export is tried.
  doc::Document none = deck::pages(1);
  none.spreads.make_mut().clear();
  none.forget_item_index();
  ASSERT_EQ(none.page_count(), 0u);
  EXPECT_EQ(kit::run(none).error().text(), "the document has no pages to export");
}

// The first page measures 612 by 792 pt. A difference of 0.4 or of exactly 0.5 pt passes silently,
// 0.6 pt warns, and a page turned on its side warns although its area is the same.
TEST(Export, DifferingPageSizesWarnOnceBeyondHalfAPoint) {
  const std::string warning = "pages of different sizes: PowerPoint has one slide size, so every slide uses the first page's";
  struct Case {
    double w2, h2;
    bool warns;
  };
  const Case cases[] = {{612.4, 792, false}, {612, 792.5, false}, {612.6, 792, true}, {792, 612, true}};
  for (const Case& c : cases) {
    doc::Document d = deck::pages(3);
    // Two later pages get the differing size, so a count of 1 shows that the warning is given once
    // per export and not once per page.
    d.spread_mut(1).pages[0].width = c.w2;
    d.spread_mut(1).pages[0].height = c.h2;
    d.spread_mut(2).pages[0].width = c.w2;
    d.spread_mut(2).pages[0].height = c.h2;
    const auto w = warnings_of(d);
    EXPECT_EQ(std::ranges::count(w, warning), c.warns ? 1 : 0) << c.w2 << "x" << c.h2;
  }
  // The slide size is in EMU, 12700 to the point: 612 * 12700 = 7772400 and 792 * 12700 =
  // 10058400. The second page's width of 100 pt leaves no trace in it.
  doc::Document d = deck::pages(2);
  d.spread_mut(1).pages[0].width = 100;
  const auto out = kit::run(d);
  EXPECT_TRUE(has(kit::part(out->bytes, "ppt/presentation.xml"), R"(<p:sldSz cx="7772400" cy="10058400"/>)"))
      << "the first page's size";
}

// The items are squares of 1 pt lying wholly left of the page. Without bleed or stroke the limit
// falls between 1.5 and 2.5 pt outside the edge. A bleed of 1 pt or a default stroke moves it
// beyond 2.5 pt, and with the stroke it still lies short of 3.5 pt.
TEST(Slide, ItemsOffThePageAreCulledByTheirMarginAndBleed) {
  struct Case {
    double right;  // the item's right edge, left of the page
    double bleed;
    bool stroked;
    bool written;
  };
  const Case cases[] = {
      {-2.5, 0, false, false}, {-1.5, 0, false, true}, {-2.5, 1, false, true},
      {-2.5, 0, true, true},   {-3.5, 0, true, false},
  };
  for (const Case& c : cases) {
    doc::Document d = deck::pages(1);
    // Only the third of the four bleed values is set, and it has to widen the left side of this
    // single page, where the items lie.
    d.settings.bleed = {0, 0, c.bleed, 0};
    put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({c.right - 1, 100, c.right, 101}), "Red", [&](doc::Item& i) {
      // Assigning a default Stroke is what makes the item stroked; without this the rectangle has
      // a fill only, as the two rows at -2.5 without bleed show by their different results.
      if (c.stroked) i.stroke.make_mut() = doc::Stroke{};
    });
    EXPECT_EQ(has(shapes_of(d), "<p:sp>"), c.written) << c.right << " bleed " << c.bleed << " stroked " << c.stroked;
  }
}

// Six rectangles go in and one comes out. An item that is skipped must not use up an id, otherwise
// the numbers in the names would show gaps.
TEST(Slide, HiddenNonPrintingAndInvisibleItemsTakeNoId) {
  doc::Document d = deck::pages(1);
  // The two layers differ in their first and third flags: this one has the first off and the third
  // on, the next one the reverse. Either flag being off is enough to drop the items of the layer.
  doc::Layer hidden{doc::LayerId{d.alloc()}, "Hidden", {}, false, false, true, true, false};
  doc::Layer quiet{doc::LayerId{d.alloc()}, "Quiet", {}, true, false, false, true, false};
  d.layers.push_back(hidden);
  d.layers.push_back(quiet);
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 10, 10}), "Red", [](doc::Item& i) { i.hidden = true; });
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 10, 10}), "Red", [](doc::Item& i) { i.nonprinting = true; });
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 10, 10}), "Red", [&](doc::Item& i) { i.layer = hidden.id; });
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 10, 10}), "Red", [&](doc::Item& i) { i.layer = quiet.id; });
  rect(d, 0, {0, 0, 10, 10}, "[None]");  // neither filled nor stroked
  rect(d, 0, {20, 20, 30, 30});
  const std::string s = shapes_of(d);
  EXPECT_EQ(count(s, "<p:sp>"), 1u) << s;
  // The last rectangle put on the page still gets 2, the first id a shape receives on a slide, and
  // its default name repeats that id.
  EXPECT_TRUE(has(s, R"(<p:cNvPr id="2" name="Rectangle 2"/>)")) << s;
}

TEST(Slide, ColoursAlphaAndNestedOpacity) {
  doc::Document d = deck::pages(1);
  rect(d, 0, {0, 0, 10, 10});
  // An opacity this close to 1 counts as opaque: no alpha of 99950 is written, so this rectangle
  // and the plain one before it make up the two matches counted below.
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({20, 0, 30, 10}), "Red", [](doc::Item& i) { i.opacity = 0.9995f; });
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({40, 0, 50, 10}), "Red", [](doc::Item& i) { i.opacity = 0.9f; });
  // A tint is mixed into the colour towards white and is not written as alpha: half of red gives
  // 255, 127.5, 127.5, which rounds to FF8080.
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({60, 0, 70, 10}), "Red", [](doc::Item& i) { i.fill.make_mut().tint = 0.5f; });
  const std::string s = shapes_of(d);
  EXPECT_EQ(count(s, R"(<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)"), 2u) << s;
  EXPECT_TRUE(has(s, R"(<a:srgbClr val="FF0000"><a:alpha val="90000"/></a:srgbClr>)")) << s;
  EXPECT_TRUE(has(s, R"(<a:srgbClr val="FF8080"/>)")) << s;

  // 50 % inside a group of 50 %.
  doc::Document g = deck::pages(1);
  // The member is finished before it is moved into the group, and the group before it is inserted,
  // because each move hands the item over. The group has no path of its own, so its box must come
  // from its member.
  doc::Item member = doc::Item::make(doc::ItemId{g.alloc()}, g.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({10, 10, 50, 50}));
  member.fill.make_mut().swatch = "Red";
  member.opacity = 0.5f;
  doc::Item group = doc::Item::make(doc::ItemId{g.alloc()}, g.default_layer(), doc::Shape::group, {});
  group.opacity = 0.5f;
  doc::Content::Group members;
  members.items.push_back(base::Shared<doc::Item>(std::move(member)));
  group.content.kind = std::move(members);
  ASSERT_TRUE(g.insert_item(doc::SpreadRef::doc_spread(0), std::move(group)));
  const std::string gs = shapes_of(g);
  // The opacities multiply down the nesting and end up on the member's fill: 0.5 * 0.5 = 0.25,
  // written as 25000 in thousandths of a percent.
  EXPECT_TRUE(has(gs, R"(<a:srgbClr val="FF0000"><a:alpha val="25000"/></a:srgbClr>)")) << gs;
  // The group takes its id before its members do, hence 2 for the group and 3 for the rectangle
  // inside.
  EXPECT_TRUE(gs.starts_with(R"(<p:grpSp><p:nvGrpSpPr><p:cNvPr id="2" name="Group 2"/>)")) << gs;
  // The child box equals the group's own box, so members keep their page coordinates without
  // scaling: 10 pt is 127000 EMU and the side of 40 pt is 508000.
  EXPECT_TRUE(has(gs, R"(<a:off x="127000" y="127000"/><a:ext cx="508000" cy="508000"/><a:chOff x="127000" y="127000"/><a:chExt cx="508000" cy="508000"/>)")) << gs;
  EXPECT_TRUE(has(gs, R"(<p:cNvPr id="3" name="Rectangle 3"/>)")) << gs;
}

TEST(Slide, StrokesDashesJoinsAndArrowheads) {
  doc::Document d = deck::pages(1);
  // This line gathers the cases that need converting: an odd dash list, a miter limit below 1, an
  // arrowhead without a counterpart and an alignment that DrawingML lacks.
  put(d, 0, doc::Shape::path, geom::shapes::line({10, 10}, {100, 10}), "[None]", [](doc::Item& i) {
    doc::Stroke& s = i.stroke.make_mut();
    s = doc::Stroke{};
    s.swatch = "Blue";
    s.weight = 2;
    s.kind.kind = doc::StrokeType::Dashed{{6, 3, 2}};
    s.cap = doc::Cap::round;
    s.join = doc::Join::miter;
    s.miter_limit = 0.5;
    s.start = doc::Arrowhead::barbed;
    s.end = doc::Arrowhead::bar;
    s.align = doc::StrokeAlign::outside;
  });
  // The weight of 3000 pt would be 38100000 EMU. It is held at 20116800, the largest line width
  // DrawingML allows, which is 1584 pt.
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({10, 50, 100, 90}), "[None]", [](doc::Item& i) {
    doc::Stroke& s = i.stroke.make_mut();
    s = doc::Stroke{};
    s.swatch = "Blue";
    s.weight = 3000;
    s.kind.kind = doc::StrokeType::Wavy{};
    s.align = doc::StrokeAlign::inside;
    s.join = doc::Join::bevel;
  });
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({10, 100, 100, 140}), "[None]", [](doc::Item& i) {
    doc::Stroke& s = i.stroke.make_mut();
    s = doc::Stroke{};
    s.swatch = "Blue";
    s.kind.kind = doc::StrokeType::ThinThickThin{};
    s.join = doc::Join::round;
    s.kind.kind = doc::StrokeType::Dotted{};
  });
  const std::string s = shapes_of(d);
  // Dashes are percentages of the line width in thousandths, and an odd list is run through twice
  // to make pairs: 6 3 2 6 3 2 at 2 pt becomes 300 and 150 %, 100 and 300 %, 150 and 100 %. The
  // miter limit of 0.5 is raised to 1, written as 100000. The bar at the end leaves no tailEnd,
  // and the outside alignment leaves no algn.
  EXPECT_TRUE(has(s, R"(<a:ln w="25400" cap="rnd" cmpd="sng"><a:solidFill><a:srgbClr val="0000FF"/></a:solidFill><a:custDash><a:ds d="300000" sp="150000"/><a:ds d="100000" sp="300000"/><a:ds d="150000" sp="100000"/></a:custDash><a:miter lim="100000"/><a:headEnd type="stealth" w="lg" len="lg"/></a:ln>)")) << s;
  EXPECT_TRUE(has(s, R"(<a:ln w="20116800" cap="flat" cmpd="sng" algn="in"><a:solidFill><a:srgbClr val="0000FF"/></a:solidFill><a:prstDash val="solid"/><a:bevel/></a:ln>)")) << s;
  EXPECT_TRUE(has(s, R"(<a:prstDash val="sysDot"/><a:round/>)")) << s;
  // Of the three items only the open line can cause this and the next match, since the other two
  // are plain rectangles.
  EXPECT_TRUE(has(s, R"(<a:custGeom>)")) << "a line is no rectangle";
  EXPECT_TRUE(has(s, R"( fill="none">)")) << "an open path";
  // The three warnings come from the first two items. Each text must appear exactly once in the
  // export's list.
  const auto w = warnings_of(d);
  for (const std::string_view text : {"bar arrowheads have no PowerPoint equivalent and are left out",
                                      "strokes aligned outside are centred on the path (PowerPoint has centre and inside only)",
                                      "wavy, hashed, striped and custom stroke styles are exported as solid lines"})
    EXPECT_EQ(std::ranges::count(w, text), 1) << text;
}

// The shapes are put in the order in which their ids are checked later: three gradient rectangles
// take 2 to 4, the frame 5 and the ellipse inside it 6.
TEST(Slide, GradientsEffectsAndPastedContents) {
  doc::Document d = deck::pages(1);
  // The swatches must be in the document under these names before the items below refer to them.
  // The second stop is half opaque, which has to come out as alpha on that stop alone.
  for (const auto kind : {color::GradientKind::linear, color::GradientKind::radial}) {
    color::Gradient g{kind, {color::GradientStop::make(0, color::Color::rgb(1, 0, 0)), color::GradientStop::make(1, color::Color::rgb(0, 0, 1))}};
    g.stops[1].opacity = 0.5f;
    d.swatches_mut().push_back(color::Swatch{kind == color::GradientKind::linear ? "Lin" : "Rad", color::SwatchGradient{g}});
  }
  // The shadow below asks for the global light, so its direction comes from this angle.
  d.settings.global_light = 120;
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 100, 100}), "Lin", [](doc::Item& i) {
    i.fill.make_mut().gradient_angle = 90;
    doc::Effects& fx = i.effects.make_mut();
    fx.drop_shadow.on = true;
    fx.drop_shadow.global_light = true;
    fx.drop_shadow.distance = -3;
    fx.drop_shadow.size = 2;
    fx.drop_shadow.color = "Red";
    fx.drop_shadow.opacity = 0.5f;
    fx.outer_glow.on = true;
    fx.outer_glow.color = "Blue";
    fx.outer_glow.opacity = 1;
    fx.feather = 1;
  });
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({0, 200, 100, 300}), "Lin", [](doc::Item& i) {
    // The vector takes the place of an angle. It points 10 right and 10 down, which is 45°
    // clockwise on the page: 45 * 60000 = 2700000.
    i.fill.make_mut().gradient_vector = doc::GradientVector{0, 0, 10, 10};
  });
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({200, 0, 300, 100}), "Rad", [](doc::Item&) {});
  // A frame with a shape pasted inside that reaches past it.
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({200, 200, 300, 300}), "Blue", [&](doc::Item& frame) {
    doc::Item inside = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::oval,
                                       geom::shapes::ellipse({250, 250, 350, 350}));
    inside.fill.make_mut().swatch = "Red";
    doc::Content::Group members;
    members.items.push_back(base::Shared<doc::Item>(std::move(inside)));
    frame.content.kind = std::move(members);
  });
  const auto out = kit::run(d);
  ASSERT_TRUE(out);
  const std::string s = kit::shapes(out->bytes);
  // DrawingML measures angles clockwise in 60000ths of a degree, so the document's 90° becomes
  // 270°: 270 * 60000 = 16200000.
  EXPECT_TRUE(has(s, R"(<a:gradFill rotWithShape="1"><a:gsLst><a:gs pos="0"><a:srgbClr val="FF0000"/></a:gs><a:gs pos="100000"><a:srgbClr val="0000FF"><a:alpha val="50000"/></a:srgbClr></a:gs></a:gsLst><a:lin ang="16200000" scaled="0"/></a:gradFill>)")) << s;
  EXPECT_TRUE(has(s, R"(<a:lin ang="2700000" scaled="0"/>)")) << "the Gradient tool's direction\n" << s;
  EXPECT_TRUE(has(s, R"(<a:path path="circle"><a:fillToRect l="50000" t="50000" r="50000" b="50000"/></a:path></a:gradFill>)")) << s;
  // The light's 120° counter-clockwise gives the direction 180° − 120°.
  EXPECT_TRUE(has(s, R"(<a:effectLst><a:glow rad="88900"><a:srgbClr val="0000FF"/></a:glow><a:outerShdw blurRad="25400" dist="38100" dir="3600000" algn="ctr" rotWithShape="0"><a:srgbClr val="FF0000"><a:alpha val="50000"/></a:srgbClr></a:outerShdw><a:softEdge rad="12700"/></a:effectLst>)")) << s;
  // Both names must be present before their positions are compared, since a missing name would
  // give npos and make the comparison meaningless.
  ASSERT_TRUE(has(s, R"(name="Rectangle 5")") && has(s, R"(name="Ellipse 6")")) << s;
  EXPECT_LT(s.find(R"(name="Rectangle 5")"), s.find(R"(name="Ellipse 6")")) << "the frame, then what it holds";
  // The whole list is compared, so the order of the warnings matters and an additional or repeated
  // one fails the test.
  EXPECT_EQ(out->warnings, (std::vector<std::string>{
                               "gradients set with the Gradient tool use their angle only; PowerPoint stretches them over the whole shape",
                               "contents pasted into a frame are not clipped to it"}));
}

/// A closed outline through the points.
geom::PathData outline(std::vector<geom::Point> points) {
  // The first point is read without a check, so the list must not be empty. The closing element
  // draws the last edge, which is why callers need not repeat the first point.
  std::vector<geom::PathEl> els{geom::PathEl::move_to(points[0])};
  for (std::size_t i = 1; i < points.size(); ++i) els.push_back(geom::PathEl::line_to(points[i]));
  els.push_back(geom::PathEl::close_path());
  return geom::PathData::from_bezpath(geom::BezPath(std::move(els)));
}

TEST(Slide, OutlinesAndPlacements) {
  // A case passes when every piece in its want list occurs in the slide. The transform is applied
  // to the item and leaves the path as it is; the rounded flag adds corners of 10 pt.
  struct Case {
    std::string_view name;
    doc::Shape shape;
    geom::PathData path;
    geom::Affine xf;
    bool rounded;
    std::vector<std::string_view> want;
  };
  // Most of the shapes fill this box of 100 by 50 pt, in EMU 1270000 by 635000 at 1270000,
  // 1270000. Its centre, 150, 125, is the point the rotations turn about, so the unrotated offset
  // stays the same.
  const geom::Rect r{100, 100, 200, 150};
  geom::PathData diamond = geom::PathData::from_bezpath(geom::BezPath({geom::PathEl::move_to({150, 100}), geom::PathEl::line_to({200, 125}),
                                                                       geom::PathEl::line_to({150, 150}), geom::PathEl::line_to({100, 125}),
                                                                       geom::PathEl::close_path()}));
  std::vector<geom::PathEl> arcs;
  const geom::BezPath oval = geom::shapes::ellipse(r).to_bezpath();
  // Leaving out the closing element keeps the same curves but makes the path open, so it may no
  // longer become the ellipse preset.
  for (const geom::PathEl& el : oval.elements())
    if (el.kind != geom::PathElKind::close_path) arcs.push_back(el);
  const geom::PathData open_oval = geom::PathData::from_bezpath(geom::BezPath(arcs));
  // A frame with a hole: both outlines in one path, so that the even-odd fill keeps the hole.
  std::vector<geom::PathEl> ring = outline({{100, 100}, {200, 100}, {200, 150}, {100, 150}}).to_bezpath().elements();
  const geom::BezPath hole = outline({{120, 110}, {180, 110}, {180, 140}, {120, 140}}).to_bezpath();
  ring.insert(ring.end(), hole.elements().begin(), hole.elements().end());
  const geom::PathData holed = geom::PathData::from_bezpath(geom::BezPath(ring));
  // A mirror is written as a vertical flip plus a half turn: x to 300 - x gives rot 180 * 60000 =
  // 10800000, and with 30° more, 210 * 60000 = 12600000. Turns are brought into one circle, so
  // -90° is 270° and 360° leaves no rot at all. A shear has no attribute and goes into the
  // outline: x + 0.5y - 50 moves the lower edge 25 pt right, so the width is 125 pt or 1587500. A
  // line's height of 0 is written as 1.
  const std::vector<Case> cases{
      {"plain", doc::Shape::rectangle, geom::shapes::rectangle(r), {}, false,
       {R"(<a:xfrm><a:off x="1270000" y="1270000"/><a:ext cx="1270000" cy="635000"/></a:xfrm><a:prstGeom prst="rect">)"}},
      // DrawingML turns clockwise on the page, the document's rotations counter-clockwise.
      {"rotated 30", doc::Shape::rectangle, geom::shapes::rectangle(r), geom::Affine::rotate_about(-30 * k_rad, {150, 125}), false,
       {R"(<a:xfrm rot="1800000"><a:off x="1270000" y="1270000"/>)", R"(prst="rect")"}},
      {"rounded", doc::Shape::rectangle, geom::shapes::rectangle(r), {}, true, {"<a:custGeom>", "<a:cubicBezTo>"}},
      {"diamond", doc::Shape::polygon, diamond, {}, false, {"<a:custGeom>", R"(<a:path w="1270000" h="635000">)", "<a:close/>"}},
      // Three corners of the box and the first again, and the four corners crossed.
      {"triangle", doc::Shape::polygon, outline({{100, 100}, {200, 150}, {100, 150}, {100, 100}}), {}, false, {"<a:custGeom>"}},
      {"bow tie", doc::Shape::polygon, outline({{100, 100}, {200, 150}, {200, 100}, {100, 150}}), {}, false, {"<a:custGeom>"}},
      {"closed out", doc::Shape::polygon, outline({{100, 100}, {200, 100}, {200, 150}, {100, 150}, {100, 100}}), {}, false,
       {R"(prst="rect")"}},
      {"ellipse", doc::Shape::oval, geom::shapes::ellipse(r), {}, false, {R"(prst="ellipse")"}},
      {"open ellipse", doc::Shape::oval, open_oval, {}, false, {"<a:custGeom>", R"( fill="none">)"}},
      {"mirrored", doc::Shape::rectangle, geom::shapes::rectangle(r), geom::Affine{-1, 0, 0, 1, 300, 0}, false,
       {R"(<a:xfrm rot="10800000" flipV="1"><a:off x="1270000" y="1270000"/>)"}},
      {"flipped vertically", doc::Shape::rectangle, geom::shapes::rectangle(r), geom::Affine{1, 0, 0, -1, 0, 250}, false,
       {R"(<a:xfrm flipV="1"><a:off x="1270000" y="1270000"/>)", R"(prst="rect")"}},
      // Mirrored both ways is a half turn.
      {"flipped both ways", doc::Shape::rectangle, geom::shapes::rectangle(r), geom::Affine{-1, 0, 0, -1, 300, 250}, false,
       {R"(<a:xfrm rot="10800000"><a:off x="1270000" y="1270000"/>)"}},
      {"rotated 30 and mirrored", doc::Shape::oval, geom::shapes::ellipse(r),
       geom::Affine::rotate_about(-30 * k_rad, {150, 125}) * geom::Affine{-1, 0, 0, 1, 300, 0}, false,
       {R"(<a:xfrm rot="12600000" flipV="1"><a:off x="1270000" y="1270000"/>)", R"(prst="ellipse")"}},
      {"with a hole", doc::Shape::rectangle, holed, {}, false,
       {R"(<a:path w="1270000" h="635000"><a:moveTo><a:pt x="0" y="0"/></a:moveTo>)",
        R"(<a:close/><a:moveTo><a:pt x="254000" y="127000"/></a:moveTo>)"}},
      {"minus 90", doc::Shape::rectangle, geom::shapes::rectangle(r), geom::Affine::rotate_about(90 * k_rad, {150, 125}), false,
       {R"(<a:xfrm rot="16200000">)"}},
      {"whole turn", doc::Shape::rectangle, geom::shapes::rectangle(r), geom::Affine::rotate_about(360 * k_rad, {150, 125}), false,
       {R"(<a:xfrm><a:off x="1270000" y="1270000"/>)"}},
      {"sheared", doc::Shape::rectangle, geom::shapes::rectangle(r), geom::Affine{1, 0, 0.5, 1, -50, 0}, false,
       {R"(<a:xfrm><a:off x="1270000" y="1270000"/><a:ext cx="1587500" cy="635000"/></a:xfrm><a:custGeom>)"}},
      {"horizontal line", doc::Shape::graphic_line, geom::shapes::line({100, 100}, {200, 100}), {}, false,
       {R"(<a:path w="1270000" h="1" fill="none">)"}},
  };
  for (const Case& c : cases) {
    doc::Document d = deck::pages(1);
    // Every case has a red fill, so the fill="none" expected of open paths shows that the path
    // itself refuses the fill. The stroke is set for closed and open shapes alike.
    put(d, 0, c.shape, c.path, "Red", [&](doc::Item& i) {
      i.xf = c.xf;
      i.stroke.make_mut() = doc::Stroke{};
      if (c.rounded) i.corners.make_mut() = geom::CornerOptions::uniform(geom::CornerShape::rounded, 10);
    });
    const std::string s = shapes_of(d);
    for (const std::string_view w : c.want) EXPECT_TRUE(has(s, w)) << c.name << ": " << w << "\n" << s;
  }
}

TEST(Slide, ParentPageItemsLieUnderThePagesOwnOnEveryPageUsingTheParent) {
  doc::Document d = deck::pages(2);
  // The parent is added only if the document has none yet, and it is then applied to both pages.
  // The assertion after this confirms that the first page really has a parent, whichever way it
  // came about.
  if (d.parents->empty()) {
    const doc::SpreadId parent = doc::add_parent(d, "A", "Parent", 1, doc::Margins::uniform(36), 12);
    const std::size_t both[] = {0, 1};
    ASSERT_TRUE(doc::apply_parent(d, both, parent));
  }
  ASSERT_TRUE(doc::parent_page_for(d, 0));
  // The banner lives on the parent spread and is blue, so the name finds it on the slides while
  // FF0000 can only come from the page's own rectangle.
  doc::Item banner = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({0, 0, 612, 40}));
  banner.fill.make_mut().swatch = "Blue";
  banner.name = "Banner";
  ASSERT_TRUE(d.insert_item(doc::SpreadRef::parent_spread(0), std::move(banner)));
  rect(d, 0, {10, 10, 20, 20});
  const auto out = kit::run(d);
  ASSERT_TRUE(out);
  for (int slide = 1; slide <= 2; ++slide) {
    const std::string s = kit::shapes(out->bytes, slide);
    EXPECT_EQ(count(s, R"(name="Banner")"), 1u) << slide;
    if (slide == 1) {
      // Shapes written earlier lie beneath later ones, so the position in the XML stands for the
      // stacking order.
      EXPECT_LT(s.find("Banner"), s.find("FF0000")) << "beneath the page's own";
    }
  }
  // A page that hides its parent's items.
  d.spread_mut(1).pages[0].show_parent_items = false;
  EXPECT_FALSE(has(kit::shapes(kit::run(d)->bytes, 2), "Banner"));
}

TEST(Slide, TextFramesCarryTheirTextAndAGraphicWithoutItsAssetIsItsFrame) {
  doc::Document d = deck::pages(1);
  const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {50, 50}, {200, 100}, d.default_layer(), "Hello", {});
  ASSERT_TRUE(made) << made.error().message();
  d.update_item(made->first, [](doc::Item& i) { i.fill.make_mut().swatch = "Red"; });
  // The Graphic names no asset. The item must still be written, under a Picture name, instead of
  // vanishing from the slide.
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({50, 200, 100, 250}), "Blue", [](doc::Item& i) {
    i.content.kind = doc::Graphic{};
  });
  const auto out = kit::run(d);
  ASSERT_TRUE(out);
  const std::string s = kit::shapes(out->bytes);
  EXPECT_TRUE(has(s, R"(name="Text Frame 2")")) << s;
  // Kerning may part the word into runs of their own spacing.
  EXPECT_TRUE(has(s, "<a:t>He")) << s;
  EXPECT_LT(s.find("<a:t>He"), s.find(R"(name="Picture )")) << s;
  EXPECT_EQ(std::ranges::count(out->warnings, "text is not exported yet"), 0);
}

TEST(Slide, IdsAndNamesAreUniqueAndEscaped) {
  doc::Document d = deck::pages(2);
  put(d, 0, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 10, 10}), "Red", [](doc::Item& i) {
    // The name holds the characters XML reserves and a control character that XML 1.0 forbids even
    // in escaped form. The former come out as entities and the latter is dropped.
    i.name = "a<b> & \"c\"\x01";
    i.extras.make_mut().alt_text = "alt 'text'";
  });
  rect(d, 0, {20, 0, 30, 10});
  rect(d, 1, {20, 0, 30, 10});
  const auto out = kit::run(d);
  ASSERT_TRUE(out);
  const std::string s = kit::shapes(out->bytes);
  EXPECT_TRUE(has(s, R"(<p:cNvPr id="2" name="a&lt;b&gt; &amp; &quot;c&quot;" descr="alt &apos;text&apos;"/>)")) << s;
  EXPECT_TRUE(has(s, R"(<p:cNvPr id="3" name="Rectangle 3"/>)")) << s;
  // Ids need to be unique within one slide only, so the lone rectangle of the second page is 2
  // again although the first slide has used that number.
  EXPECT_TRUE(has(kit::shapes(out->bytes, 2), R"(<p:cNvPr id="2" name="Rectangle 2"/>)")) << "ids start again per slide";
  const kit::Json verdict = kit::checked(out->bytes);
  // The verdict is checked to be an object before its problems are read by key. An empty array
  // there means the checker had nothing to report about the package as a whole.
  ASSERT_TRUE(verdict.is_object());
  EXPECT_EQ(verdict["problems"], kit::Json::array()) << verdict["problems"].dump();
}

}  // namespace
}  // namespace vt::pptx
