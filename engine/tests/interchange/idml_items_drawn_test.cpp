// An imported spread of shapes draws pixel for pixel as the same shapes given the same paint with
// the object commands in a native document: fills with a tint, strokes, corner options, opacity.
#include <gtest/gtest.h>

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
  d.swatches = base::Shared<doc::SwatchList>(doc::SwatchList(color::default_swatches()));
  return d;
}

std::vector<std::uint8_t> drawn(const doc::Document& d) {
  render::Renderer renderer;
  compose::cache::Cache cache{compose::cache_seams()};
  const auto page = renderer.render_page(d, cache, 0, false, render::RenderOptions{}, 1.0);
  return page ? page->pixels : std::vector<std::uint8_t>{};
}

struct Shape {
  geom::Rect box;
  std::vector<std::pair<std::string, std::string>> attributes;  ///< on the IDML element
  std::optional<double> opacity;                                 ///< percent, in its transparency setting
  std::vector<std::pair<std::string, json::Value>> commands;    ///< the same on a native rectangle
};

El rectangle(const Shape& s, std::size_t i) {
  El array = El::make("PathPointArray");
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{
           {s.box.x0, s.box.y0}, {s.box.x1, s.box.y0}, {s.box.x1, s.box.y1}, {s.box.x0, s.box.y1}})
    array.push(El::make("PathPointType").attr("Anchor", fmt::format("{} {}", x, y)));
  El e = El::make("Rectangle").attr("Self", fmt::format("r{}", i)).attr("ItemTransform", "1 0 0 1 0 0").attr("ItemLayer", "ly");
  for (const auto& [name, value] : s.attributes) e.set(name, value);
  e.push(El::make("Properties").child(
      El::make("PathGeometry").child(El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array)))));
  if (s.opacity)
    e.push(El::make("TransparencySetting").child(El::make("BlendingSetting").attr("Opacity", fmt::format("{}", *s.opacity))));
  return e;
}

TEST(IdmlShapesDrawn, AsTheObjectCommandsPaintTheSameShapes) {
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
  root.push(El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  Session importing{command_registry(), program_seams()};
  const CmdResult opened = importing.execute("file.openIdml", place_kit::inline_file(idml::kit::package(root, parts), "shapes.idml"));
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_TRUE(strings(opened->at("warnings")).empty());

  // The shapes on a native page, painted by the commands; `skipped` shape leaves out its last one.
  const auto painted = [&](std::optional<std::size_t> skipped) {
    doc::Document native = native_page();
    std::vector<doc::ItemId> ids;
    for (const Shape& s : shapes) ids.push_back(place_kit::empty_frame(native, s.box));
    Session painting{command_registry(), program_seams()};
    painting.add_document(DocState(std::move(native)));
    for (std::size_t i = 0; i < shapes.size(); ++i)
      for (std::size_t c = 0; c < shapes[i].commands.size(); ++c) {
        if (skipped == i && c + 1 == shapes[i].commands.size()) continue;
        json::Value with = shapes[i].commands[c].second;
        with["ids"] = json::Value::array({ids[i].value});
        const CmdResult r = painting.execute(shapes[i].commands[c].first, with);
        EXPECT_TRUE(r) << shapes[i].commands[c].first << ": " << r.error().text();
      }
    return drawn(*painting.active()->doc);
  };
  const std::vector<std::uint8_t> a = drawn(*importing.active()->doc);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, painted(std::nullopt)) << "pixel for pixel";
  EXPECT_NE(a, drawn(letter())) << "the shapes are drawn";
  // Each shape's paint takes part: the page without one of the commands draws otherwise.
  for (std::size_t i = 0; i < shapes.size(); ++i)
    EXPECT_NE(a, painted(i)) << "without " << shapes[i].commands.back().first << " on shape " << i;
}

}  // namespace
}  // namespace vt::engine
