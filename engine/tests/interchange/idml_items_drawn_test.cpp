// An imported spread of shapes draws pixel for pixel as the same shapes given the same paint with
// the object commands in a native document: fills with a tint, strokes, corner options, opacity,
// and gradient fills along their own lines.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "idml/tests/kit/package_kit.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

using namespace interchange_kit;
using idml::xml::El;

/// A letter page holding the special swatches, as every new document does.
doc::Document native_page() {
  doc::Document d = letter();
  // The commands below name "[Black]" and "[Paper]" as swatches, so the list has to be in place
  // before the document goes into a session.
  d.swatches = base::Shared<doc::SwatchList>(doc::SwatchList(color::default_swatches()));
  return d;
}

// Each call has its own renderer and cache, so the order in which the tests draw their pages can't
// matter. A failed render comes back empty, which is why a drawing is checked for bytes before it
// is compared.
std::vector<std::uint8_t> drawn(const doc::Document& d) {
  render::Renderer renderer;
  compose::cache::Cache cache{compose::cache_seams()};
  const auto page = renderer.render_page(d, cache, 0, false, render::RenderOptions{}, 1.0);
  return page ? page->pixels : std::vector<std::uint8_t>{};
}

// One record feeds both sides of the comparison: `attributes` and `opacity` build the package's
// element, `commands` paint the native rectangle in the order given. The last command must make a
// visible difference on its own, since the test leaves it out once to see the page change.
struct Shape {
  geom::Rect box;
  std::vector<std::pair<std::string, std::string>> attributes;  ///< on the IDML element
  std::optional<double> opacity;                                 ///< percent, in its transparency setting
  std::vector<std::pair<std::string, json::Value>> commands;    ///< the same on a native rectangle
};

// Writes the box as a closed path in page coordinates, which works because the item's transform is
// the identity. The layer id "ly" has to match the Layer element that the tests add to the design
// map.
El rectangle(const Shape& s, std::size_t i) {
  El array = El::make("PathPointArray");
  // Corners go round from the top left: a box of 20, 20, 120, 80 gives the anchors "20 20", "120
  // 20", "120 80" and "20 80".
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{
           {s.box.x0, s.box.y0}, {s.box.x1, s.box.y0}, {s.box.x1, s.box.y1}, {s.box.x0, s.box.y1}})
    array.push(El::make("PathPointType").attr("Anchor", fmt::format("{} {}", x, y)));
  El e = El::make("Rectangle").attr("Self", fmt::format("r{}", i)).attr("ItemTransform", "1 0 0 1 0 0").attr("ItemLayer", "ly");
  for (const auto& [name, value] : s.attributes) e.set(name, value);
  e.push(El::make("Properties").child(
      El::make("PathGeometry").child(El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array)))));
  // Without an opacity the element is left out altogether, so the other shapes also cover an item
  // that has no transparency setting.
  if (s.opacity)
    e.push(El::make("TransparencySetting").child(El::make("BlendingSetting").attr("Opacity", fmt::format("{}", *s.opacity))));
  return e;
}

// The two sides state the same amounts in different units: the package has tints and opacity in
// percent, the commands as fractions, so FillTint 40 stands beside 0.4 and Opacity 50 beside 0.5.
TEST(IdmlShapesDrawn, AsTheObjectCommandsPaintTheSameShapes) {
  // The boxes keep clear of each other, strokes included, so drawing order plays no part in the
  // result. In the third shape the second entry of `corners` is the top right one, the counterpart
  // of the TopRightCorner attributes; the null entries set nothing of their own.
  const std::vector<Shape> shapes = {
      {{20, 20, 120, 80},
       {{"FillColor", "Color/Black"}, {"FillTint", "40"}, {"StrokeColor", "Color/Black"}, {"StrokeWeight", "3"}},
       std::nullopt,
       {{"object.fill", json::Value{{"swatch", "[Black]"}, {"tint", 0.4}}},
        {"object.stroke", json::Value{{"swatch", "[Black]"}, {"weight", 3}}}}},
      {{150, 20, 250, 100},
       {{"FillColor", "Color/Black"}, {"FillTint", "70"}, {"CornerOption", "RoundedCorner"}, {"CornerRadius", "10"}},
       std::nullopt,
       {{"object.fill", json::Value{{"swatch", "[Black]"}, {"tint", 0.7}}},
        {"object.cornerOptions", json::Value{{"shape", "rounded"}, {"size", 10}}}}},
      {{20, 150, 120, 220},
       {{"FillColor", "Color/Black"}, {"TopRightCornerOption", "BevelCorner"}, {"TopRightCornerRadius", "15"},
        {"StrokeColor", "Color/Black"}, {"StrokeWeight", "2"}, {"StrokeTint", "60"}},
       std::nullopt,
       {{"object.fill", json::Value{{"swatch", "[Black]"}}},
        {"object.stroke", json::Value{{"swatch", "[Black]"}, {"weight", 2}, {"tint", 0.6}}},
        {"object.cornerOptions",
         json::Value{{"shape", "none"}, {"size", 12}, {"corners", json::Value::array({nullptr, json::Value{{"shape", "bevel"}, {"size", 15}}, nullptr, nullptr})}}}}},
      {{150, 150, 250, 220}, {{"FillColor", "Color/Black"}}, 50.0, {{"object.fill", json::Value{{"swatch", "[Black]"}}}, {"object.opacity", json::Value{{"opacity", 0.5}}}}},
  };
  El spread = El::make("Spread").attr("Self", "sp0").child(
      El::make("Page").attr("Self", "pg0").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 0 0"));
  for (std::size_t i = 0; i < shapes.size(); ++i) spread.push(rectangle(shapes[i], i));
  std::vector<idml::kit::Part> parts;
  parts.push_back({"Spreads/Spread_sp0.xml", idml::kit::part_root("Spread", {std::move(spread)})});
  El root = idml::kit::designmap({parts[0].name});
  root.push(El::make("DocumentPreference").attr("FacingPages", "false").attr("PageWidth", "612").attr("PageHeight", "792"));
  // The rectangles refer to this layer by its Self value; the two have to change together.
  root.push(El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  Session importing{command_registry(), program_seams()};
  const CmdResult opened = importing.execute("file.openIdml", place_kit::inline_file(idml::kit::package(root, parts), "shapes.idml"));
  ASSERT_TRUE(opened) << opened.error().text();
  // An empty list shows that the import understood every attribute used here; something dropped
  // with a warning would fail at this point, before any pixels are compared.
  EXPECT_TRUE(strings(opened->at("warnings")).empty());

  // The shapes on a native page, painted by the commands; `skipped` shape leaves out its last one.
  const auto painted = [&](std::optional<std::size_t> skipped) {
    // Each call starts from a new document and session, so a painting with a command left out
    // carries nothing over from the one before.
    doc::Document native = native_page();
    std::vector<doc::ItemId> ids;
    // The ids are gathered before the document is moved into the session and stay good afterwards,
    // as they are plain values.
    for (const Shape& s : shapes) ids.push_back(place_kit::empty_frame(native, s.box));
    Session painting{command_registry(), program_seams()};
    painting.add_document(DocState(std::move(native)));
    for (std::size_t i = 0; i < shapes.size(); ++i)
      for (std::size_t c = 0; c < shapes[i].commands.size(); ++c) {
        // An empty optional equals no index, so std::nullopt skips nothing. For the third shape,
        // with three commands, `skipped` 2 leaves out the one at c = 2, its corner options.
        if (skipped == i && c + 1 == shapes[i].commands.size()) continue;
        // Works on a copy, since the shared table has no "ids" and is read again by later calls.
        // Naming the item outright means that no selection has to be set up.
        json::Value with = shapes[i].commands[c].second;
        with["ids"] = json::Value::array({ids[i].value});
        const CmdResult r = painting.execute(shapes[i].commands[c].first, with);
        EXPECT_TRUE(r) << shapes[i].commands[c].first << ": " << r.error().text();
      }
    return drawn(*painting.active()->doc);
  };
  const std::vector<std::uint8_t> a = drawn(*importing.active()->doc);
  // Had both renders failed, the comparison below would match two empty vectors and pass.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, painted(std::nullopt)) << "pixel for pixel";
  EXPECT_NE(a, drawn(letter())) << "the shapes are drawn";
  // Each shape's paint takes part: the page without one of the commands draws otherwise.
  for (std::size_t i = 0; i < shapes.size(); ++i)
    EXPECT_NE(a, painted(i)) << "without " << shapes[i].commands.back().first << " on shape " << i;
}

// Gradient fills: the package's gradients and the line each shape gives its fill, against the same
// swatches made with "swatch.create" and the same lines dragged with "object.gradient".
TEST(IdmlShapesDrawn, GradientFillsDrawAsTheGradientCommandPaintsThem) {
  // The line is kept as two end points because the command takes them so; the package's start,
  // length and angle are worked out from it. `angle` is in degrees and must agree with `from` and
  // `to`, since nothing here checks one against the other.
  struct GradientShape {
    geom::Rect box;
    std::string gradient;
    geom::Point from, to;  // the fill's line on the page
    std::optional<double> angle;
  };
  // Page y grows downwards while the angle turns counter-clockwise, hence the minus before the
  // sine: from 320, 130 a length of 150 at 30 degrees ends near 449.9, 55. The third line starts
  // at its box's centre, 140, 320, and its length of 100 is the radius of the radial fill.
  const std::vector<GradientShape> shapes = {
      {{20, 20, 260, 120}, "Dawn", {40, 70}, {240, 70}, std::nullopt},
      {{300, 20, 580, 140}, "Dawn", {320, 130}, {320 + 150 * std::cos(std::numbers::pi / 6), 130 - 150 * std::sin(std::numbers::pi / 6)}, 30.0},
      {{20, 200, 260, 440}, "Glow", {140, 320}, {240, 320}, std::nullopt},
  };
  std::vector<El> graphic;
  graphic.push_back(El::make("Color").attr("Self", "Color/red").attr("Name", "Red").attr("Model", "Process").attr("Space", "RGB")
                        .attr("ColorValue", "230 20 40"));
  graphic.push_back(El::make("Color").attr("Self", "Color/ocean").attr("Name", "Ocean").attr("Model", "Process")
                        .attr("Space", "CMYK").attr("ColorValue", "90 30 10 5"));
  // The Midpoint of 30 is written on the stop at 60 but shapes the stretch from 0 to 60, which
  // puts the even mix at location 18.
  graphic.push_back(El::make("Gradient").attr("Self", "Gradient/Dawn").attr("Name", "Dawn").attr("Type", "Linear")
                        .child(El::make("GradientStop").attr("StopColor", "Color/red").attr("Location", "0"))
                        .child(El::make("GradientStop").attr("StopColor", "Color/ocean").attr("Location", "60").attr("Midpoint", "30"))
                        .child(El::make("GradientStop").attr("StopColor", "Color/Black").attr("Location", "100")));
  // Color/Paper, like Color/Black above, has no Color element in this list, so the import has to
  // know both by their ids.
  graphic.push_back(El::make("Gradient").attr("Self", "Gradient/Glow").attr("Name", "Glow").attr("Type", "Radial")
                        .child(El::make("GradientStop").attr("StopColor", "Color/Paper").attr("Location", "0"))
                        .child(El::make("GradientStop").attr("StopColor", "Color/ocean").attr("Location", "100")));
  El spread = El::make("Spread").attr("Self", "sp0").child(
      El::make("Page").attr("Self", "pg0").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 0 0"));
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const GradientShape& g = shapes[i];
    // The commands stay empty because this test paints its native side from `shapes` itself;
    // `Shape` is borrowed here just to reuse `rectangle`.
    Shape s{g.box, {{"FillColor", "Gradient/" + g.gradient}}, std::nullopt, {}};
    s.attributes.emplace_back("GradientFillStart", fmt::format("{} {}", g.from.x, g.from.y));
    // The length is the distance between the end points: 200 for the first shape, 150 for the
    // second and 100 for the third.
    s.attributes.emplace_back("GradientFillLength", fmt::format("{}", std::hypot(g.to.x - g.from.x, g.to.y - g.from.y)));
    // Horizontal lines leave the attribute out, so the import's default angle of zero is covered
    // too.
    if (g.angle) s.attributes.emplace_back("GradientFillAngle", fmt::format("{}", *g.angle));
    spread.push(rectangle(s, i));
  }
  std::vector<idml::kit::Part> parts;
  parts.push_back({"Resources/Graphic.xml", idml::kit::part_root("Graphic", std::move(graphic))});
  parts.push_back({"Spreads/Spread_sp0.xml", idml::kit::part_root("Spread", {std::move(spread)})});
  El root = idml::kit::designmap({parts[0].name, parts[1].name});
  root.push(El::make("DocumentPreference").attr("FacingPages", "false").attr("PageWidth", "612").attr("PageHeight", "792"));
  root.push(El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  Session importing{command_registry(), program_seams()};
  const CmdResult opened = importing.execute("file.openIdml", place_kit::inline_file(idml::kit::package(root, parts), "gradients.idml"));
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_TRUE(strings(opened->at("warnings")).empty());

  // `dragged` false leaves every fill on its gradient's default line.
  const auto painted = [&](bool dragged) {
    doc::Document native = native_page();
    std::vector<doc::ItemId> ids;
    for (const GradientShape& g : shapes) ids.push_back(place_kit::empty_frame(native, g.box));
    Session painting{command_registry(), program_seams()};
    painting.add_document(DocState(std::move(native)));
    const auto run = [&](std::string_view id, const json::Value& params) {
      const CmdResult r = painting.execute(id, params);
      EXPECT_TRUE(r) << id << ": " << r.error().text();
    };
    // The colours come before the gradients, whose stops refer to them by name. Their values
    // repeat the package's ColorValue figures, and any difference would show up in the pixels.
    run("swatch.create", json::Value{{"name", "Red"}, {"color", json::Value::array({230, 20, 40})}});
    run("swatch.create", json::Value{{"name", "Ocean"}, {"color", json::Value{{"c", 90}, {"m", 30}, {"y", 10}, {"k", 5}}}});
    // A package's midpoint belongs to the segment before its stop; the command's to the one after.
    run("swatch.create",
        json::Value{{"name", "Dawn"},
                    {"gradient", {{"kind", "linear"},
                                  {"stops", json::Value::array({json::Value{{"swatch", "Red"}, {"location", 0}, {"midpoint", 30}},
                                                                json::Value{{"swatch", "Ocean"}, {"location", 60}},
                                                                json::Value{{"swatch", "[Black]"}, {"location", 100}}})}}}});
    run("swatch.create",
        json::Value{{"name", "Glow"},
                    {"gradient", {{"kind", "radial"},
                                  {"stops", json::Value::array({json::Value{{"swatch", "[Paper]"}, {"location", 0}},
                                                                json::Value{{"swatch", "Ocean"}, {"location", 100}}})}}}});
    // The gradient goes on as the fill first, and the line is then dragged on that fill.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const json::Value on = json::Value::array({ids[i].value});
      run("object.fill", json::Value{{"swatch", shapes[i].gradient}, {"ids", on}});
      if (dragged)
        run("object.gradient", json::Value{{"from", json::Value::array({shapes[i].from.x, shapes[i].from.y})},
                                           {"to", json::Value::array({shapes[i].to.x, shapes[i].to.y})},
                                           {"ids", on}});
    }
    return drawn(*painting.active()->doc);
  };
  const std::vector<std::uint8_t> a = drawn(*importing.active()->doc);
  ASSERT_FALSE(a.empty());
  const std::vector<std::uint8_t> b = painted(true);
  ASSERT_EQ(a.size(), b.size());
  // Counting the differing bytes keeps a failure readable, where comparing the vectors would print
  // both pages. The sizes are asserted equal first, so b[i] stays in range.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) ++differing;
  EXPECT_EQ(differing, 0u) << "bytes of " << a.size();
  // Without this check the test would also pass if import and command both ignored the lines and
  // fell back to the default one.
  EXPECT_NE(a, painted(false)) << "each fill follows its own line";
  EXPECT_NE(a, drawn(letter())) << "the shapes are drawn";
}

}  // namespace
}  // namespace vt::engine
