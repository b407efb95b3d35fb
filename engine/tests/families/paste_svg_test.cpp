// "edit.pasteSvg" on the scenario runner (each step saved and reopened), its conversion rules one by
// one, hostile markup, and the pasted items drawn beside rsvg-convert's drawing of the same markup.
#include "base/json.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "color/swatch.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/paste_svg/paste_svg.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"
#include "images/images.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

namespace json = base::json;
namespace ps = cmd::paste_svg;

// Wraps `body` in a root element that declares both namespaces, so a test can use xlink attributes
// without declaring anything. `size` replaces the width and height attributes outright; the
// default canvas of 200 × 100 px is 150 × 75 pt at 0.75 pt per px.
std::string svg(std::string_view body, std::string_view size = "width='200' height='100'") {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " + std::string(size) +
         ">" + std::string(body) + "</svg>";
}

/// A document of one 100 × 200 pt page (or of the page given) with the default swatches.
struct Clip {
  Session session{command_registry()};

  explicit Clip(double width = 100, double height = 200) {
    doc::PageRules rules = doc::page_kit::k_single;
    rules.page_width = width;
    rules.page_height = height;
    doc::Document d = doc::page_kit::pages(1, rules);
    d.swatches_mut() = color::default_swatches();
    session.add_document(DocState(std::move(d)));
  }

  /// One pasting step on the scenario runner with its expectation; the error names the step.
  std::expected<void, std::string> paste(const std::string& markup, json::Value extra = json::Value::object(),
                                         json::Value expect = json::Value::object()) {
    // `extra` carries the other parameters, such as "at" or "spread", and "svg" is set after them,
    // so it wins over a key of that name. `dump()` escapes quotes and line breaks, which keeps the
    // markup one JSON string inside the step.
    json::Value params = std::move(extra);
    params["svg"] = markup;
    if (!expect.empty()) params["$expect"] = std::move(expect);
    return scenario::run(session, "edit.pasteSvg " + params.dump());
  }
  /// The step must be refused with `reason` and leave the document value as it was.
  void refused(const std::string& markup, std::string_view reason, json::Value extra = json::Value::object()) {
    // The handle taken here keeps the earlier document value alive, so the comparison below is by
    // identity against a live object: a command that rebuilt an equal document would still fail
    // the test.
    const base::Shared<doc::Document> before = session.active()->doc;
    // The expected error is handed to the runner, so a refusal with this text counts as a step
    // that ran well; hence the check that `ran` holds a value.
    auto ran = paste(markup, std::move(extra),
                     json::Value{{"error", fmt::format("invalid parameters for `edit.pasteSvg`: {}", reason)}});
    EXPECT_TRUE(ran) << ran.error();
    EXPECT_TRUE(session.active()->doc.same_object(before));
  }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  [[nodiscard]] const doc::Spread& spread() const { return *doc().spreads->front(); }
  [[nodiscard]] const doc::Item& top(std::size_t i) const { return *spread().items.at(i); }
  /// The swatches whose name starts with "R=".
  [[nodiscard]] std::vector<color::Swatch> pasted_swatches() const {
    std::vector<color::Swatch> out;
    for (const color::Swatch& s : *doc().swatches)
      if (s.name.starts_with("R=")) out.push_back(s);
    return out;
  }
};

geom::Rect item_bounds(const doc::Item& item) { return item.bounds(); }

TEST(PasteSvg, GroupsFoldAndKeepTheirOpacity) {
  Clip c;
  auto ran = c.paste(svg("<g opacity='0.5'><rect width='10' height='10' fill='red' opacity='0.8'/></g>"
                         "<g opacity='0.25'><rect width='10' height='10' fill='red'/><rect x='20' width='10' height='10' fill='lime'/></g>"),
                     json::Value{{"at", {0, 0}}}, json::Value{{"at", {{"/warnings", json::Value::array()}}}});
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_EQ(c.spread().items.size(), 2u);
  // A group of one becomes its member with the opacities multiplied.
  EXPECT_EQ(c.top(0).shape, doc::Shape::path);
  EXPECT_FLOAT_EQ(c.top(0).opacity, 0.4f);
  // A group of two stays a group; its members are numbered before it.
  const doc::Item& g = c.top(1);
  ASSERT_TRUE(g.is_group());
  EXPECT_FLOAT_EQ(g.opacity, 0.25f);
  ASSERT_EQ(g.children().size(), 2u);
  EXPECT_LT(g.children().at(1)->id.value, g.id.value);
  EXPECT_EQ(c.session.active()->selection.items, (std::vector<doc::ItemId>{c.top(0).id, c.top(1).id}));
}

// One px is 0.75 pt, for lengths, stroke weights and dashes alike: 100 px gives 75 pt, a 2 px
// stroke 1.5 pt, and the dashes 4 and 2 become 3.0 and 1.5. Under scale(2) the weight grows with
// the outline: 2 × 2 × 0.75 = 3 pt.
TEST(PasteSvg, GeometryInPointsAndStrokeWeights) {
  Clip c;
  ASSERT_TRUE(c.paste(svg("<rect width='100' height='50' fill='none' stroke='black' stroke-width='2'/>"
                          "<rect width='100' height='50' transform='translate(0 200) scale(2)' fill='none' stroke='black' stroke-width='2'/>"
                          "<path d='M0 0 L10 10' stroke='black'/><path d='M0 0 L10 10 Z' stroke='black'/>"
                          "<polyline points='0,0 5,0 5,5' fill='none' stroke='black' stroke-dasharray='4 2' stroke-linecap='round' stroke-linejoin='bevel'/>"),
                      json::Value{{"at", {0, 0}}}));
  ASSERT_EQ(c.spread().items.size(), 5u);
  // The bounds are those of the outline: with the stroke counted, the width would be 76.5 pt and
  // not 75.
  const geom::Rect a = item_bounds(c.top(0));
  EXPECT_DOUBLE_EQ(a.width(), 75);
  EXPECT_DOUBLE_EQ(a.height(), 37.5);
  EXPECT_DOUBLE_EQ(c.top(0).stroke->weight, 1.5);
  EXPECT_TRUE(c.top(0).fill->is_none());
  EXPECT_DOUBLE_EQ(item_bounds(c.top(1)).width(), 150);
  EXPECT_DOUBLE_EQ(c.top(1).stroke->weight, 3);
  // An open path of one straight segment becomes a line item, while the same two points closed
  // with Z stay a path.
  EXPECT_EQ(c.top(2).shape, doc::Shape::graphic_line);
  EXPECT_EQ(c.top(3).shape, doc::Shape::path);
  const doc::Stroke& dashed = c.top(4).stroke;
  EXPECT_EQ(dashed.kind, (doc::StrokeType{doc::StrokeType::Dashed{{3.0, 1.5}}}));
  EXPECT_EQ(dashed.cap, doc::Cap::round);
  EXPECT_EQ(dashed.join, doc::Join::bevel);
}

TEST(PasteSvg, BoundsAreTheCurvesNotTheirControlPoints) {
  // The control points reach y = -100, the curve only -75: 56.25 pt once in points.
  Clip c;
  ASSERT_TRUE(c.paste(svg("<path d='M0 0 C0 -100 100 -100 100 0' fill='none' stroke='black'/>"), json::Value{{"at", {0, 0}}}));
  // Halfway along the curve the two control points weigh 3/8 each, so y = 0.75 × -100 = -75 px.
  // With the centre of the bounds put on (0, 0), the top lies half of 56.25 pt above zero and the
  // left edge half of 75 pt to its left.
  const geom::Rect b = c.top(0).path.bounds().value();
  EXPECT_NEAR(b.height(), 56.25, 1e-9);
  EXPECT_NEAR(b.y0, -28.125, 1e-9);
  EXPECT_NEAR(b.x0, -37.5, 1e-9);
  const auto art = [] {
    ps::ArtPath p;
    p.path.move_to({0, 0});
    p.path.curve_to({0, -100}, {100, -100}, {100, 0});
    return std::vector<ps::Art>{ps::Art{std::move(p)}};
  }();
  EXPECT_NEAR(ps::bounds(art)->y0, -75, 1e-9);
}

TEST(PasteSvg, ColoursBecomeSwatchesOnce) {
  Clip c;
  // A swatch of that name with another value is already there.
  c.session.active()->doc.make_mut().swatches_mut().push_back(
      color::Swatch::color("R=255 G=0 B=0", color::Color::rgb8(1, 2, 3)));
  // Both notations mean pure red, so fill and stroke share one swatch. The name built from the
  // values is already taken by the colour (1, 2, 3), so the new swatch gets the suffix " 2". The
  // second paste, in a third notation, must find that swatch again, or the count below would be
  // three.
  ASSERT_TRUE(c.paste(svg("<rect width='10' height='10' fill='#f00' stroke='red'/>")));
  ASSERT_TRUE(c.paste(svg("<rect width='10' height='10' fill='rgb(255,0,0)'/>")));
  const auto made = c.pasted_swatches();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[1].name, "R=255 G=0 B=0 2");
  EXPECT_EQ(made[1].value, (color::SwatchValue{color::SwatchColor{color::Color::rgb8(255, 0, 0)}}));
  EXPECT_FALSE(made[1].locked);
  EXPECT_FALSE(made[1].named);
  EXPECT_TRUE(made[1].hidden);
  for (std::size_t i : {0, 1}) EXPECT_EQ(c.top(i).fill->swatch, "R=255 G=0 B=0 2");
  EXPECT_EQ(c.top(0).stroke->swatch, "R=255 G=0 B=0 2");
  // An existing plain colour of the same value is reused by its own name.
  Clip d;
  // Matching goes by value before a name is made up, so pure blue takes "Signal" and no "R=0 G=0
  // B=255" is added.
  d.session.active()->doc.make_mut().swatches_mut().push_back(color::Swatch::color("Signal", color::Color::rgb8(0, 0, 255)));
  ASSERT_TRUE(d.paste(svg("<rect width='10' height='10' fill='blue'/>")));
  EXPECT_EQ(d.top(0).fill->swatch, "Signal");
  EXPECT_TRUE(d.pasted_swatches().empty());
}

TEST(PasteSvg, WarningsInTheirOrder) {
  Clip c;
  // The counts come from the markup: the gradient and the pattern make 2, the red rectangle with a
  // half-transparent fill and a full stroke makes 1, the image makes 1. The text adds an item but
  // no warning.
  auto ran = c.paste(
      svg("<defs><linearGradient id='g'><stop stop-color='#0000ff'/></linearGradient><pattern id='p' width='2' height='2'/></defs>"
          "<rect width='10' height='10' fill='url(#g)'/><rect width='10' height='10' fill='url(#p)' stroke='black'/>"
          "<rect width='10' height='10' fill='red' fill-opacity='0.5' stroke='black'/>"
          "<image href='http://example.invalid/a.png' width='4' height='4'/><text>Hi</text>"),
      json::Value::object(),
      json::Value{{"at",
                   {{"/warnings", {"2 gradient or pattern paint(s) pasted as their first colour",
                                   "1 object(s) with different fill and stroke opacity pasted with the fill's opacity for both",
                                   "1 embedded image(s) left out (place images with File › Place)"}}}}});
  ASSERT_TRUE(ran) << ran.error();
  // The three rectangles and the text's outlines.
  ASSERT_EQ(c.spread().items.size(), 4u);
  // The gradient has one stop, blue, which becomes the fill. The pattern is empty and so has no
  // first colour to give: its fill ends as none, yet it is counted in the warning.
  EXPECT_EQ(c.top(0).fill->swatch, "R=0 G=0 B=255");
  EXPECT_TRUE(c.top(1).fill->is_none());
  EXPECT_FLOAT_EQ(c.top(2).opacity, 0.5f);
}

TEST(PasteSvg, GroupsPastSixtyFourLevelsAreLeftOut) {
  // Built as a tree: the markup itself stops at the preflight's depth cap first (below).
  images::svg::Group root;
  images::svg::Group* at = &root;
  // Round n puts a path and an empty group into group n - 1, the root standing for 0, then moves
  // into the new group. The result is 70 paths on a single chain of nested groups, with the last
  // group empty.
  for (int level = 1; level <= 70; ++level) {
    images::svg::Path p;
    p.segments.move_to({0, 0});
    p.segments.line_to({double(level), 0});
    p.fill = images::svg::Fill{};
    at->children.push_back(images::svg::Node{std::move(p)});
    at->children.push_back(images::svg::Node{images::svg::Group{}});
    // The pointer is taken after both additions because growing the vector could move its
    // elements; the vector that holds the new group isn't touched again in this loop.
    at = &std::get<images::svg::Group>(at->children.back().kind);
  }
  ps::Stats stats;
  const std::vector<ps::Art> art = ps::convert(root, 0, stats);
  EXPECT_TRUE(stats.too_deep);
  // The paths of the top level and of groups 1 to 64 are kept.
  std::size_t kept = 0;
  // Walks down the converted tree. A level holds at most one group, so following that one pointer
  // reaches the paths of the whole chain; it stays null at a level with no group, which ends the
  // walk.
  const std::vector<ps::Art>* level = &art;
  while (level) {
    const std::vector<ps::Art>* next = nullptr;
    for (const ps::Art& a : *level) {
      if (std::holds_alternative<ps::ArtPath>(a.kind)) ++kept;
      else next = &std::get<ps::ArtGroup>(a.kind).children;
    }
    level = next;
  }
  EXPECT_EQ(kept, 65u);
  ps::Stats shallow;
  (void)ps::convert(std::get<images::svg::Group>(root.children.back().kind), 6, shallow);
  EXPECT_TRUE(shallow.too_deep);
  // Both sides of the limit: from 63 the inner group stands at 64 and is accepted, from 64 it
  // would stand at 65 and is not, though it is empty. The flag is tested between the two calls
  // because both write to the same `Stats`.
  ps::Stats fits;
  images::svg::Group one;
  one.children.push_back(images::svg::Node{images::svg::Group{}});
  (void)ps::convert(one, 63, fits);
  EXPECT_FALSE(fits.too_deep);
  (void)ps::convert(one, 64, fits);
  EXPECT_TRUE(fits.too_deep);
}

TEST(PasteSvg, PlacedOnTheFirstPageOrAt) {
  Clip c;
  // The rectangle's own x and y don't count: the centre of its bounds is put on the centre of the
  // 100 × 200 pt page, (50, 100), or on the point in "at".
  ASSERT_TRUE(c.paste(svg("<rect x='3' y='7' width='40' height='20' fill='red'/>")));
  EXPECT_EQ(item_bounds(c.top(0)).center(), (geom::Point{50, 100}));
  ASSERT_TRUE(c.paste(svg("<rect x='3' y='7' width='40' height='20' fill='red'/>"), json::Value{{"at", {0, 0}}}));
  EXPECT_EQ(item_bounds(c.top(1)).center(), (geom::Point{0, 0}));
}

TEST(PasteSvg, Refusals) {
  Clip c;
  const std::string one = svg("<rect width='10' height='10'/>");
  c.refused(svg(""), "the SVG on the clipboard has no paths to paste", {});
  {
    json::Value none = json::Value::object();
    auto ran = scenario::run(c.session, R"(edit.pasteSvg {"$expect": {"error": "invalid parameters for `edit.pasteSvg`: missing svg"}}
edit.pasteSvg {"svg": 5, "$expect": {"error": "invalid parameters for `edit.pasteSvg`: missing svg"}})");
    EXPECT_TRUE(ran) << ran.error();
  }
  c.refused("hello <svg>", "the clipboard doesn't hold SVG markup");
  c.refused("<svg xmlns='http://www.w3.org/2000/svg'><rect", "the SVG on the clipboard can't be read");
  c.refused(svg("<image href='data:image/png;base64,AAAA' width='4' height='4'/>"), "the SVG on the clipboard has no paths to paste");
  c.refused(one, "no such spread", json::Value{{"spread", 3}});
  c.refused(one, "`spread.kind` must be `doc` or `parent`", json::Value{{"spread", {{"kind", "x"}, {"index", 0}}}});
  // With "at" the spread is looked for on insertion.
  const base::Shared<doc::Document> before = c.session.active()->doc;
  // This error comes from the insertion and lacks the "invalid parameters" prefix that `refused`
  // adds, so the step and the unchanged document are checked by hand.
  auto ran = c.paste(one, json::Value{{"spread", 3}, {"at", {0, 0}}}, json::Value{{"error", "no spread Doc(3)"}});
  EXPECT_TRUE(ran) << ran.error();
  EXPECT_TRUE(c.session.active()->doc.same_object(before));
}

TEST(PasteSvg, HostileMarkupIsRefusedWithNothingAdded) {
  std::string deep = "<svg xmlns='http://www.w3.org/2000/svg'>";
  for (int i = 0; i < 10'000; ++i) deep += "<g>";
  deep += "<rect width='1' height='1'/>";
  for (int i = 0; i < 10'000; ++i) deep += "</g>";
  deep += "</svg>";
  // 70 levels are past the 64 that the converter keeps, yet the reason is the reader's: the markup
  // is turned down before there is a tree to convert.
  std::string seventy = "<svg xmlns='http://www.w3.org/2000/svg'>";
  for (int i = 0; i < 70; ++i) seventy += "<g>";
  seventy += "<rect width='1' height='1'/>";
  for (int i = 0; i < 70; ++i) seventy += "</g>";
  seventy += "</svg>";
  constexpr std::string_view k_unreadable = "the SVG on the clipboard can't be read";
  constexpr std::string_view k_range = "the SVG on the clipboard is outside the supported range";
  // The reason tells at which stage a case stops: text the reader turns down, art that leaves no
  // paths, or numbers out of range. 10 × 1e308 and the nested scales, 1e200 × 1e200, overflow a
  // double to infinity, whereas a width of 1e300 and a stroke of 1e308 are finite and must be
  // caught by the range limit.
  const std::pair<std::string, std::string_view> cases[] = {
      {"<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY lol 'lol'><!ENTITY lol2 '&lol;&lol;'>]>"
       "<svg xmlns='http://www.w3.org/2000/svg'><text>&lol2;</text><rect width='1' height='1'/></svg>", k_unreadable},
      {svg("<xi:include xmlns:xi='http://www.w3.org/2001/XInclude' href='file:///etc/passwd'/><rect width='1' height='1'/>"),
       k_unreadable},
      {svg("<use href='http://example.invalid/art.svg#a'/><image href='file:///etc/passwd' width='1' height='1'/>"),
       "the SVG on the clipboard has no paths to paste"},
      {deep, k_unreadable},
      {seventy, k_unreadable},
      {svg("<rect width='10' height='10' transform='matrix(1e308 0 0 1e308 0 0)'/>"), k_range},
      {svg("<g transform='scale(1e200)'><g transform='scale(1e200)'><rect width='10' height='10'/></g></g>"), k_range},
      {svg("<rect width='10' height='10' stroke='black' stroke-width='1e308'/>"), k_range},
      {svg("<rect width='1e300' height='10'/>"), k_range},
  };
  for (const auto& [markup, reason] : cases) {
    SCOPED_TRACE(markup.substr(0, 160));
    Clip c;
    c.refused(markup, reason);
  }
  // A doctype naming a file outside: the file is never read, and the art is pasted.
  Clip c;
  ASSERT_TRUE(c.paste("<!DOCTYPE svg SYSTEM 'file:///etc/passwd'><svg xmlns='http://www.w3.org/2000/svg'><rect width='2' height='1'/></svg>"));
}

TEST(PasteSvg, PlacedArtStaysWithinTheRange) {
  // 40 px = 30 pt wide: centred at 99,985 it ends at 100,000 exactly.
  const std::string box = svg("<rect width='40' height='20' fill='red'/>");
  Clip c;
  ASSERT_TRUE(c.paste(box, json::Value{{"at", {99'985, 0}}}));
  EXPECT_DOUBLE_EQ(item_bounds(c.top(0)).x1, 100'000);
  // Half of 30 pt is 15, so the right edge would be at 100,000.5. Vertically the half height is
  // 7.5 pt, and -99,992.6 - 7.5 = -100,000.1 is past the other end.
  c.refused(box, "the SVG on the clipboard is outside the supported range", json::Value{{"at", {99'985.5, 0}}});
  c.refused(box, "the SVG on the clipboard is outside the supported range", json::Value{{"at", {0, -99'992.6}}});
  // "at" itself is held to ±100,000: a vertical line, which has no width, lands on the edge.
  ASSERT_TRUE(c.paste(svg("<line y2='10' stroke='black'/>"), json::Value{{"at", {1e9, 0}}}));
  EXPECT_DOUBLE_EQ(item_bounds(c.top(1)).x0, 100'000);
  ASSERT_TRUE(c.paste(svg("<line y2='10' stroke='black'/>"), json::Value{{"at", {-1e300, 0}}}));
  EXPECT_DOUBLE_EQ(item_bounds(c.top(2)).x0, -100'000);
}

TEST(PasteSvg, RoundsToFourPlaces) {
  const std::pair<double, double> cases[] = {{1.23454, 1.2345}, {1.23455, 1.2346}, {-1.23455, -1.2346}, {0.00005, 0.0001},
                                             {2.5, 2.5}, {1e300, 1e300}};
  for (const auto& [x, want] : cases) EXPECT_DOUBLE_EQ(ps::round(x), want) << x;
  // Four places mean scaling by 10,000: 1e300 becomes 1e304, still a double, but 1e305 becomes
  // 1e309 and overflows. A caller therefore can't take a finite result for granted, even from a
  // finite number.
  EXPECT_FALSE(std::isfinite(ps::round(1e305)));
}

TEST(PasteSvg, RecognisesMarkup) {
  // A byte order mark, white space, an XML declaration and a comment may come before the root
  // element; other text may not.
  EXPECT_TRUE(ps::is_svg_markup("\xEF\xBB\xBF \n <?xml version='1.0'?><svg/>"));
  EXPECT_TRUE(ps::is_svg_markup("<!-- x --><svg xmlns='http://www.w3.org/2000/svg'/>"));
  EXPECT_FALSE(ps::is_svg_markup("text <svg/>"));
  EXPECT_FALSE(ps::is_svg_markup("<html/>"));
  EXPECT_FALSE(ps::is_svg_markup("<" + std::string(5000, ' ') + "<svg/>"));
}

// [SECTION] Against rsvg-convert

bool have_rsvg() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

/// Straight RGBA of a PNG file.
std::optional<std::vector<std::uint8_t>> png_rgba(const std::string& path, std::uint32_t& w, std::uint32_t& h) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator make this a variable; without them the line
  // would be read as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = images::decode_rgba(bytes);
  if (!image) return std::nullopt;
  w = image->width;
  h = image->height;
  return image->pixels;
}

TEST(PasteSvg, DrawsAsRsvgConvertDoes) {
  if (!have_rsvg()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  struct Art {
    const char* name;
    std::string markup;
  };
  // Solid colours only; each drawing's bounds are centred on its canvas so that pasting it on the
  // page's centre puts it where rsvg-convert draws it. rsvg-convert finds the system's fonts, so the
  // text names one installed on the system rather than a built-in face.
  const Art cases[] = {
      {"shapes", svg("<rect x='10' y='10' width='180' height='80' fill='#3366cc'/>"
                     "<circle cx='60' cy='50' r='30' fill='#ffcc00' stroke='#000' stroke-width='4'/>"
                     "<ellipse cx='140' cy='50' rx='40' ry='20' fill='none' stroke='#cc0000' stroke-width='6'/>")},
      {"paths and transforms", svg("<g transform='translate(100 50) rotate(30)'><path d='M-40 -15 L40 -15 Q55 0 40 15 L-40 15 "
                                   "A15 15 0 0 1 -40 -15 Z' fill='#22aa44' stroke='#114422' stroke-width='3' "
                                   "stroke-linejoin='round'/></g><rect x='0' y='0' width='200' height='100' fill='none' "
                                   "stroke='#663399' stroke-width='2'/>")},
      {"opacity and lines", svg("<rect x='0' y='0' width='200' height='100' fill='#eeeeee'/><g opacity='0.5'>"
                                "<rect x='20' y='20' width='100' height='60' fill='#0000ff'/><rect x='80' y='30' width='100' "
                                "height='40' fill='#ff0000'/></g><line x1='10' y1='90' x2='190' y2='10' stroke='#000' "
                                "stroke-width='5' stroke-linecap='round'/>")},
      {"text", svg("<rect x='0' y='0' width='200' height='100' fill='#ffffee'/><text x='100' y='65' "
                   "font-family='DejaVu Sans' font-size='40' text-anchor='middle' fill='#aa0000'>Vector</text>")},
  };
  for (const Art& art : cases) {
    SCOPED_TRACE(art.name);
    // The page has the size of the 200 × 100 px canvas in points. The paste below gives no "at",
    // so the art's centre goes on the page's centre.
    Clip c(150, 75);
    ASSERT_TRUE(c.paste(art.markup));
    const std::string stem = ::testing::TempDir() + "paste_svg_" + std::to_string(::getpid());
    {
      // The inner block closes the stream, so the markup is written out before the converter is
      // started.
      std::ofstream out(stem + ".svg");
      out << art.markup;
    }
    // At 96 dpi one px of the markup is one pixel of the PNG, and the white background stands for
    // the paper, which leaves no transparent pixels to compare.
    ASSERT_EQ(std::system(("rsvg-convert --dpi-x 96 --dpi-y 96 -b white -o " + stem + ".png " + stem + ".svg").c_str()), 0);
    std::uint32_t w = 0, h = 0;
    const auto want = png_rgba(stem + ".png", w, h);
    // Both files go before the first check on the picture, as a failing ASSERT leaves the test at
    // once.
    std::remove((stem + ".svg").c_str());
    std::remove((stem + ".png").c_str());
    ASSERT_TRUE(want);
    ASSERT_EQ(w, 200u);
    ASSERT_EQ(h, 100u);
    render::Renderer renderer;
    compose::cache::Cache cache{compose::cache_seams()};
    // A scale of 1 / 0.75 pixels per pt undoes the change to points: 150 pt × 4/3 = 200 pixels.
    const auto page = renderer.render_page(c.doc(), cache, 0, false, render::RenderOptions{}, 1.0 / 0.75);
    ASSERT_TRUE(page);
    // The loop below indexes both buffers with the same width and height, so a difference in size
    // must end the test here.
    ASSERT_EQ(page->width, w);
    ASSERT_EQ(page->height, h);
    // A pixel counts as different when its worst colour channel is off by more than 32 of 255,
    // which leaves room for small differences in edge smoothing. Of the 20,000 pixels, 0.005
    // allows 100. Alpha isn't compared.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
      // The page is opaque, so its premultiplied pixels are its colours.
      int worst = 0;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(page->pixels[4 * i + k]) - int((*want)[4 * i + k])));
      if (worst > 32) ++differing;
    }
    EXPECT_LE(double(differing) / (double(w) * h), 0.005) << differing << " of " << w * h << " pixels differ";
    // Setting this variable keeps the pasted drawing and its markup for looking at; the markup is
    // written again because it was removed above.
    if (std::getenv("VT_KEEP_PASTE_PNG")) {
      const auto png = page->to_png();
      std::ofstream(stem + "-pasted.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
      std::ofstream(stem + ".svg") << art.markup;
    }
  }
}

}  // namespace
}  // namespace vt::engine
