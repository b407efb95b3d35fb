// Gradient swatches read from an IDML package against the same gradients made with "swatch.create"
// (the New Color Swatch command, which takes a gradient's stops; "swatch.new" only copies one):
// sampled across their length through `color::Gradient`, both give the same pixels.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "color/gradient.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::engine {
namespace {

namespace json = base::json;
using idml::xml::El;

struct Stop {
  std::string ref;       // the package's colour reference
  std::string swatch;    // the swatch the same colour is listed as
  double location;       // as written, in percent, maybe outside 0–100
  std::optional<double> midpoint;  // of the segment before this stop, in percent
};

struct GradientCase {
  std::string name, type;
  std::vector<Stop> stops;
};

// In order with midpoints and a location past the end; out of order and below the start; a radial
// one of two stops.
const std::vector<GradientCase> k_cases = {
    {"Dawn", "Linear",
     {{"Color/red", "Red", 0, std::nullopt}, {"Color/ocean", "Ocean", 35, 30}, {"Tint/half", "Half red", 70, 80},
      {"Color/Black", "[Black]", 130, 55}}},
    {"Shuffled", "Linear",
     {{"Color/ocean", "Ocean", 90, std::nullopt}, {"Color/Paper", "[Paper]", -15, std::nullopt}, {"Color/red", "Red", 40, std::nullopt},
      {"Tint/half", "Half red", 40, std::nullopt}}},
    {"Glow", "Radial", {{"Tint/half", "Half red", 20, std::nullopt}, {"Color/ocean", "Ocean", 100, 65}}},
};

idml::kit::Bytes gradient_package() {
  std::vector<El> graphic;
  graphic.push_back(El::make("Color").attr("Self", "Color/red").attr("Name", "Red").attr("Model", "Process").attr("Space", "RGB")
                        .attr("ColorValue", "230 20 40"));
  graphic.push_back(El::make("Color").attr("Self", "Color/ocean").attr("Name", "Ocean").attr("Model", "Process")
                        .attr("Space", "CMYK").attr("ColorValue", "90 30 10 5"));
  graphic.push_back(El::make("Tint").attr("Self", "Tint/half").attr("Name", "Half red").attr("BaseColor", "Color/red")
                        .attr("TintValue", "50"));
  for (const GradientCase& g : k_cases) {
    El e = El::make("Gradient").attr("Self", "Gradient/" + g.name).attr("Name", g.name).attr("Type", g.type);
    for (const Stop& s : g.stops) {
      El stop = El::make("GradientStop").attr("StopColor", s.ref).attr("Location", fmt::format("{}", s.location));
      if (s.midpoint) stop.set("Midpoint", fmt::format("{}", *s.midpoint));
      e.push(std::move(stop));
    }
    graphic.push_back(std::move(e));
  }
  std::vector<El> spread;
  spread.push_back(El::make("Spread").attr("Self", "sp").child(
      El::make("Page").attr("Self", "pg").attr("GeometricBounds", "0 0 400 300")));
  return idml::kit::package({{"Resources/Graphic.xml", idml::kit::part_root("Graphic", std::move(graphic))},
                             {"Spreads/Spread_sp.xml", idml::kit::part_root("Spread", std::move(spread))}});
}

/// The gradient's ramp as 8-bit pixels, 512 across.
std::vector<std::array<std::uint8_t, 4>> pixels(const color::Gradient& g) {
  std::vector<std::array<std::uint8_t, 4>> out;
  for (int x = 0; x < 512; ++x) {
    const color::RampEntry e = g.sample((static_cast<float>(x) + 0.5f) / 512.0f);
    out.push_back(e.color.to_rgba8(e.opacity));
  }
  return out;
}

const color::Gradient& gradient_named(const doc::Document& d, std::string_view name) {
  static const color::Gradient none;
  const color::Swatch* s = d.swatch(name);
  EXPECT_NE(s, nullptr) << name;
  const auto* g = s ? std::get_if<color::SwatchGradient>(&s->value) : nullptr;
  EXPECT_NE(g, nullptr) << name;
  return g ? g->gradient : none;
}

TEST(IdmlGradients, ImportedGradientsDrawAsTheSameGradientsMadeByTheSwatchCommand) {
  Session s{command_registry(), program_seams()};
  const auto opened = s.execute("file.openIdml", place_kit::inline_file(gradient_package(), "gradients.idml"));
  ASSERT_TRUE(opened) << opened.error().detail;
  for (const GradientCase& g : k_cases) {
    SCOPED_TRACE(g.name);
    // The user's road: each stop at its location, the midpoint the package gives the segment
    // after it put on the stop that starts that segment.
    json::Value stops = json::Value::array();
    for (std::size_t i = 0; i < g.stops.size(); ++i) {
      json::Value stop{{"swatch", g.stops[i].swatch}, {"location", g.stops[i].location}};
      if (i + 1 < g.stops.size() && g.stops[i + 1].midpoint) stop["midpoint"] = *g.stops[i + 1].midpoint;
      stops.push_back(std::move(stop));
    }
    const std::string made_name = g.name + " made";
    const auto made = s.execute(
        "swatch.create", json::Value{{"name", made_name},
                                  {"gradient", {{"kind", g.type == "Radial" ? "radial" : "linear"}, {"stops", std::move(stops)}}}});
    ASSERT_TRUE(made) << made.error().detail;
    const doc::Document& d = *s.active()->doc;
    const color::Gradient& imported = gradient_named(d, g.name);
    const color::Gradient& native = gradient_named(d, made_name);
    EXPECT_EQ(imported.kind, native.kind);
    ASSERT_EQ(imported.stops.size(), native.stops.size());
    const auto ours = pixels(imported), theirs = pixels(native);
    std::size_t differing = 0;
    for (std::size_t x = 0; x < ours.size(); ++x)
      if (ours[x] != theirs[x]) ++differing;
    EXPECT_EQ(differing, 0u);
    // The ramp is not flat: the stops' colours show in it.
    EXPECT_NE(ours.front(), ours.back());
  }
}

}  // namespace
}  // namespace vt::engine
