/*
 * Checks how colours are read from JSON and how the swatch commands name, list, copy and rename
 * what they store. `parse_color` is tested first on its own, by table, by the names its results
 * take and against an outside colour converter, because the commands take their colours in the
 * same forms. The command tests then run scripts on a `ColorStage`, where each line carries its
 * expected result or error, and afterwards look at the swatch list for what the answer does not
 * show. Lines of a script share one document, so a later name such as "Blue copy 3" depends on the
 * calls before it.
 */
#include "base/json.h"
#include "engine/cmd/style/swatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "color/settings.h"
#include "engine/tests/families/color_kit.h"

namespace vt::engine::cmd::style {
namespace {
using base::json::Value;
using color::Color;
using kit::json_of;

// Every accepted form and the boundaries of each, on both sides.
TEST(ParseColor, AcceptedAndRefusedForms) {
  // Eight-bit levels are written as divisions by 255 because the colours are compared for
  // equality: hex 80 is 128, and the short form "f80" doubles its second digit to 88, which is
  // 136.
  const Color orange = Color::rgb(1.0f, 128.0f / 255.0f, 0.0f);
  const Color red = Color::rgb(1, 0, 0);
  struct Case {
    const char* json;
    // No value means the form must be refused; two empty optionals compare equal, so one
    // comparison serves both outcomes.
    std::optional<Color> want;
  };
  // One component above 1 puts the whole array on the 0..255 scale: in [2, 1, 0] the 1 becomes
  // 1/255, while in [1, 1, 1] it stays full. [300, -20, 0] scales to about 1.18 and -0.08 and is
  // then clamped. A fourth number and the last two digits of an eight-digit hex text do not affect
  // the colour. With `model` the CMYK parts are fractions; without it they are percentages, so "m"
  // is 0.5 in one and 50 in the other for the same ink.
  const Case cases[] = {
      // Texts.
      {R"("#FF8000")", orange},
      {R"("ff8000")", orange},
      {R"("  #f80 ")", Color::rgb(1.0f, 136.0f / 255.0f, 0.0f)},
      {R"("#ff8000cc")", orange},
      {R"("Red")", red},
      {R"("RED")", red},
      {R"("#ff80")", std::nullopt},
      {R"("orange")", std::nullopt},
      // Arrays: fractions up to 1, then 0..255; clamped after scaling.
      {"[1, 0.5, 0]", Color::rgb(1, 0.5f, 0)},
      {"[1, 1, 1]", Color::rgb(1, 1, 1)},
      {"[1.5, 0, 0]", Color::rgb(static_cast<float>(1.5 / 255), 0, 0)},
      {"[2, 1, 0]", Color::rgb(static_cast<float>(2.0 / 255), static_cast<float>(1.0 / 255), 0)},
      {"[255, 0, 0, 7]", red},
      {"[300, -20, 0]", red},
      {"[-0.5, 0.5, 0]", Color::rgb(0, 0.5f, 0)},
      {"[255, 0]", std::nullopt},
      {R"([255, "0", 0])", std::nullopt},
      // The stored form: within 0.0001 of the range, clamped; beyond, refused.
      {R"({"model": "rgb", "r": 1.00005, "g": 0, "b": -0.00005})", red},
      {R"({"model": "rgb", "r": 1.0001, "g": 0, "b": -0.0001})", red},
      {R"({"model": "rgb", "r": 1.00012, "g": 0, "b": 0})", std::nullopt},
      {R"({"model": "rgb", "r": 0, "g": 0, "b": -0.00012})", std::nullopt},
      {R"({"model": "rgb", "r": 1.01, "g": 0, "b": 0})", std::nullopt},
      {R"({"model": "rgb", "r": 0, "g": -0.01, "b": 0})", std::nullopt},
      {R"({"model": "cmyk", "c": 0, "m": 0.5, "y": 1, "k": 0})", Color::cmyk(0, 0.5f, 1, 0)},
      {R"({"model": "gray", "k": 0.25})", Color::gray(0.25f)},
      {R"({"model": "gray"})", std::nullopt},
      {R"({"model": "lab", "l": 1})", std::nullopt},
      // Grey: a fraction up to 1, a percentage above; clamped.
      {R"({"gray": 50})", Color::gray(0.5f)},
      {R"({"gray": 0.5})", Color::gray(0.5f)},
      {R"({"gray": 1})", Color::gray(1)},
      {R"({"gray": 1.5})", Color::gray(static_cast<float>(1.5 / 100))},
      {R"({"gray": 150})", Color::gray(1)},
      {R"({"gray": -3})", Color::gray(0)},
      {R"({"gray": "50"})", std::nullopt},
      // CMYK percentages: 100 is full ink, and more is held there.
      {R"({"c": 0, "m": 50, "y": 100, "k": 0})", Color::cmyk(0, 0.5f, 1, 0)},
      {R"({"c": 101, "m": 0, "y": 0, "k": -1})", Color::cmyk(1, 0, 0, 0)},
      {R"({"c": 0, "m": 50, "y": 100})", std::nullopt},
      // Nothing else is a colour.
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"255", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(parse_color(json_of(c.json)), c.want);
  }
  // Infinities and NaN reach the reader only from code: every form refuses them. A finite value
  // past the float range is clamped like any other.
  const double inf = std::numeric_limits<double>::infinity();
  // The values are built directly, since JSON text has no way to write them. NaN is false in every
  // ordered comparison, so a test for "too large" or "too small" would not catch it by itself.
  for (const double bad : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parse_color(Value::array({bad, 0, 0})), std::nullopt);
    // The bad number is also tried in last place, so checking just the first component is not
    // enough.
    EXPECT_EQ(parse_color(Value::array({0, 0, bad})), std::nullopt);
    EXPECT_EQ(parse_color(Value{{"gray", bad}}), std::nullopt);
    EXPECT_EQ(parse_color(Value{{"c", 0}, {"m", 0}, {"y", 0}, {"k", bad}}), std::nullopt);
    EXPECT_EQ(parse_color(Value{{"model", "rgb"}, {"r", bad}, {"g", 0}, {"b", 0}}), std::nullopt);
    EXPECT_EQ(parse_color(Value{{"model", "gray"}, {"k", bad}}), std::nullopt);
  }
  // 1e300 divided by 255 is still far beyond the largest float, about 3.4e38, and must still come
  // out as exactly 1.
  EXPECT_EQ(parse_color(Value::array({1e300, 0, 0})), red);
  EXPECT_EQ(parse_color(Value{{"gray", 1e300}}), Color::gray(1));
  EXPECT_EQ(parse_color(Value{{"c", 1e300}, {"m", 0}, {"y", 0}, {"k", 0}}), Color::cmyk(1, 0, 0, 0));
  // The stored form allows only 0.0001 beyond its range, so here the same huge value is refused
  // and not clamped.
  EXPECT_EQ(parse_color(Value{{"model", "rgb"}, {"r", 1e300}, {"g", 0}, {"b", 0}}), std::nullopt);
}

// The names colours take: CMYK in whole percent, grey and RGB by display RGB × 255, rounded half
// away from zero and never "-0", at both ends of the range.
TEST(ParseColor, ValueNamesOfClampedColours) {
  struct Case {
    const char* json;
    const char* name;
  };
  // In the first row the inks are percentages, so 0.6 rounds up to 1; in the second they are
  // fractions, so 0.006 is 0.6 percent and gives 1, and 0.996 is 99.6 percent and gives 100. Grey
  // counts ink, not light: 0 is white and 100 is black. A half gives 127.5 on the 255 scale and
  // rounds to 128.
  const Case cases[] = {
      {R"({"c": 150, "m": -5, "y": 0.6, "k": 100})", "C=100 M=0 Y=1 K=100"},
      {R"({"model": "cmyk", "c": -0.00005, "m": 1.00005, "y": 0.006, "k": 0.996})", "C=0 M=100 Y=1 K=100"},
      {R"({"model": "rgb", "r": -0.0001, "g": 1.0001, "b": 0.5})", "R=0 G=255 B=128"},
      {R"({"gray": 0.5})", "R=128 G=128 B=128"},
      {R"({"gray": 0})", "R=255 G=255 B=255"},
      {R"({"gray": 100})", "R=0 G=0 B=0"},
      {"[1e21, -1e21, 0]", "R=255 G=0 B=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::optional<Color> got = parse_color(json_of(c.json));
    // Every row here must parse, and `*got` below needs a value.
    ASSERT_TRUE(got);
    EXPECT_EQ(color::value_name(*got), c.name);
  }
}

// CMYK colours shown on screen through the working CMYK profile, as LittleCMS converts them with
// the same profile, intent and black-point compensation (unclipped values clipped, no lookup
// table in between).
TEST(ParseColor, CmykToHexAgreesWithTransicc) {
  const color::Cms cms = color::Cms::default_state();
  // Supplies the bytes of the working CMYK profile, so the outside tool converts with the very
  // profile the engine uses.
  const auto intent = cms.output_intent();
  ASSERT_TRUE(intent) << "the working CMYK space gives no profile";
  const std::filesystem::path icc = std::filesystem::temp_directory_path() / "vt_style_cmyk.icc";
  {
    // The block around the stream ends its life, which flushes and closes the file before the tool
    // opens it. Binary mode keeps the profile's bytes from being altered as line ends.
    std::ofstream out(icc, std::ios::binary);
    out.write(reinterpret_cast<const char*>(intent->icc->data()), static_cast<std::streamsize>(intent->icc->size()));
  }
  const std::vector<std::array<int, 4>> inks = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 50, 100, 0}, {20, 40, 60, 80},
                                                {0, 0, 0, 100}, {100, 100, 100, 100}};
  std::string input;
  // One ink per line, so the answers come back in the same order and can be matched by index.
  for (const auto& k : inks) input += fmt::format("{} {} {} {}\n", k[0], k[1], k[2], k[3]);
  // The text is passed as the format of `printf`, which works because it holds just digits, spaces
  // and line breaks and no percent sign. `-b` is given only when the engine's own settings use
  // black-point compensation; otherwise the two sides would differ on dark inks.
  const auto lines = test_tools::lines_of(test_tools::command_output(
      fmt::format("printf {} | transicc -n -s -c0 -t1 {} -i {} -o '*sRGB' 2>/dev/null", test_tools::shell_quote(input),
                  cms.settings().bpc ? "-b" : "", test_tools::shell_quote(icc.string()))));
  // Removed before the checks below, any of which may leave the test early.
  std::filesystem::remove(icc);
  std::vector<std::array<double, 3>> want;
  for (const std::string& line : lines) {
    std::array<double, 3> rgb{};
    // A line that does not start with three numbers is skipped, so blank lines or other text in
    // the output do not shift the results.
    if (std::sscanf(line.c_str(), "%lf %lf %lf", &rgb[0], &rgb[1], &rgb[2]) == 3) want.push_back(rgb);
  }
  // The counts must agree before `want[i]` can stand for `inks[i]`. If the tool is not installed
  // no numbers arrive, and the message shows what came back.
  ASSERT_EQ(want.size(), inks.size()) << "transicc (liblcms2-utils) gave: " << fmt::format("{}", fmt::join(lines, "|"));
  for (std::size_t i = 0; i < inks.size(); ++i) {
    const auto& k = inks[i];
    const Value given{{"c", k[0]}, {"m", k[1]}, {"y", k[2]}, {"k", k[3]}};
    SCOPED_TRACE(given.dump());
    const std::optional<Color> c = parse_color(given);
    ASSERT_TRUE(c);
    // The percentages become fractions on the way in and must come back as the same whole numbers.
    EXPECT_EQ(color::value_name(*c), fmt::format("C={} M={} Y={} K={}", k[0], k[1], k[2], k[3]));
    const std::string hex = c->to_hex();
    unsigned r = 0, g = 0, b = 0;
    // Hex holds whole levels while the tool answers with fractions, so rounding alone can set the
    // two apart by half a level.
    ASSERT_EQ(std::sscanf(hex.c_str(), "#%02x%02x%02x", &r, &g, &b), 3);
    // Within 2 levels: the two engines' black points differ slightly, by up to 1.83 levels at full
    // black ink here; everything lighter agrees within rounding.
    const double within = k[3] >= 80 ? 2.0 : 1.0;
    EXPECT_NEAR(r, want[i][0], within);
    EXPECT_NEAR(g, want[i][1], within);
    EXPECT_NEAR(b, want[i][2], within);
  }
}

// A missing, empty or blank name is replaced by the colour's value name, and a name already taken
// gets a number, as in "Sky 2". The text "yes" does not count as true for `spot`, so "Sky" stays a
// process colour.
TEST(SwatchCreate, ColourSwatchesNamedByValueOrName) {
  ColorStage s;
  // The stage starts with swatches of its own, so additions are counted from here.
  const std::size_t before = s.swatch_count();
  const auto ran = s.run(R"~(swatch.create {"color": "#ff0000", "$expect": {"result": {"name": "R=255 G=0 B=0"}}}
swatch.create {"color": [255, 0, 0], "$expect": {"result": {"name": "R=255 G=0 B=0 2"}}}
swatch.create {"color": {"c": 0, "m": 50, "y": 100, "k": 0}, "name": "  ", "spot": true, "$expect": {"result": {"name": "C=0 M=50 Y=100 K=0"}}}
swatch.create {"color": {"gray": 50}, "name": "", "$expect": {"result": {"name": "R=128 G=128 B=128"}}}
swatch.create {"color": "#00f", "name": "Sky", "spot": "yes", "$expect": {"result": {"name": "Sky"}}}
swatch.create {"color": "#00f", "name": "Sky", "$expect": {"result": {"name": "Sky 2"}}}
swatch.create {"name": "x", "$expect": {"error": "invalid parameters for `swatch.create`: missing color (or gradient)"}}
swatch.create {"color": "orange", "$expect": {"error": "invalid parameters for `swatch.create`: bad color"}}
swatch.create {"color": {"model": "rgb", "r": 1.01, "g": 0, "b": 0}, "$expect": {"error": "invalid parameters for `swatch.create`: bad color"}})~");
  ASSERT_TRUE(ran) << ran.error();
  // Six of the nine calls are accepted, and the three refused ones must add nothing.
  ASSERT_EQ(s.swatch_count(), before + 6);
  const color::Swatch* spot = s.swatch("C=0 M=50 Y=100 K=0");
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(std::get<color::SwatchColor>(spot->value).color_type, color::ColorType::spot);
  // A swatch made by this command counts as named even when its name was taken from its value.
  EXPECT_TRUE(spot->named);
  EXPECT_FALSE(spot->hidden || spot->locked);
  EXPECT_EQ(std::get<color::SwatchColor>(s.swatch("Sky")->value).color_type, color::ColorType::process);
  // Only the name gets the number; the second red holds the same colour as the first.
  EXPECT_EQ(s.swatch_color("R=255 G=0 B=0 2"), Color::rgb(1, 0, 0));
  // Appended in order at the end of the list.
  EXPECT_EQ(s.current().swatches->back().name, "Sky 2");
}

// Three gradients are stored and then examined; the calls after them each break one rule and must
// report that rule. `kind` is matched with its case, so "Radial" is unknown, and a `gradient` key
// that is present but null is still read as a gradient, even with a `color` beside it.
TEST(SwatchCreate, GradientSwatches) {
  ColorStage s;
  // Gives the stops a plain colour swatch to refer to by name.
  s.change([](doc::Document& d) { d.swatches_mut().push_back(color::Swatch::color("Leaf", Color::rgb(0, 1, 0))); });
  const auto ran = s.run(R"(swatch.create {"gradient": {"stops": [{"location": 100, "color": "#000000"}, {"location": 0, "swatch": "Leaf", "opacity": 150, "midpoint": 5}, {"location": 0, "color": [0, 0, 1], "midpoint": 95}]}, "$expect": {"result": {"name": "New Gradient Swatch"}}}
swatch.create {"gradient": {"kind": "radial", "stops": [{"location": 150, "color": "red"}, {"color": "blue", "location": "x"}]}, "name": " ", "$expect": {"result": {"name": "New Gradient Swatch 2"}}}
swatch.create {"gradient": {"stops": [{"color": "red", "midpoint": 14}, {"color": "blue", "location": 100, "midpoint": 86}]}, "name": "Inside", "$expect": {"result": {"name": "Inside"}}}
swatch.create {"gradient": {"kind": "Radial", "stops": []}, "$expect": {"error": "invalid parameters for `swatch.create`: unknown gradient kind Radial"}}
swatch.create {"gradient": null, "color": "red", "$expect": {"error": "invalid parameters for `swatch.create`: a gradient needs stops"}}
swatch.create {"gradient": {"stops": [{"color": "red"}]}, "$expect": {"error": "invalid parameters for `swatch.create`: a gradient needs at least two stops"}}
swatch.create {"gradient": {"stops": [{"swatch": "Nope"}, {"color": "red"}]}, "$expect": {"error": "invalid parameters for `swatch.create`: no swatch named `Nope`"}}
swatch.create {"gradient": {"stops": [{"swatch": "New Gradient Swatch"}, {"color": "red"}]}, "$expect": {"error": "invalid parameters for `swatch.create`: `New Gradient Swatch` is a gradient; a stop takes a colour"}}
swatch.create {"gradient": {"stops": [{"swatch": "[None]"}, {"color": "red"}]}, "$expect": {"error": "invalid parameters for `swatch.create`: `[None]` has no color"}}
swatch.create {"gradient": {"stops": [{"swatch": 3}, {"color": "red"}]}, "$expect": {"error": "invalid parameters for `swatch.create`: a stop needs a swatch or a color"}}
swatch.create {"gradient": {"stops": [{"color": "#zz"}, {"color": "red"}]}, "$expect": {"error": "invalid parameters for `swatch.create`: a stop has a bad color"}})");
  ASSERT_TRUE(ran) << ran.error();
  // The given stops lie at 100, 0 and 0, so after sorting the black one is last and the two at 0
  // follow in the order they were written.
  const auto& g = std::get<color::SwatchGradient>(s.swatch("New Gradient Swatch")->value).gradient;
  EXPECT_EQ(g.kind, color::GradientKind::linear);
  ASSERT_EQ(g.stops.size(), 3u);
  // Sorted, equal offsets keeping their given order; opacity and midpoint held to their ranges.
  EXPECT_EQ(g.stops[0].swatch, std::optional<std::string>("Leaf"));
  // A stop made from a swatch holds the swatch's colour as well as its name.
  EXPECT_EQ(g.stops[0].color, Color::rgb(0, 1, 0));
  EXPECT_EQ(g.stops[0].opacity, 1.0f);
  // Midpoints are held between 13 and 87 percent: the given 5 is raised to 0.13, and the 95 of the
  // next stop is lowered to 0.87.
  EXPECT_EQ(g.stops[0].midpoint, 0.13f);
  EXPECT_EQ(g.stops[1].color, Color::rgb(0, 0, 1));
  EXPECT_EQ(g.stops[1].midpoint, 0.87f);
  EXPECT_EQ(g.stops[2].offset, 1.0f);
  const auto& r = std::get<color::SwatchGradient>(s.swatch("New Gradient Swatch 2")->value).gradient;
  EXPECT_EQ(r.kind, color::GradientKind::radial);
  ASSERT_EQ(r.stops.size(), 2u);
  EXPECT_EQ(r.stops[0].color, Color::rgb(0, 0, 1));  // the location that is not a number counts as 0
  // The red stop was given first, at 150; its location is held to 100 percent, so it sorts after
  // the blue one.
  EXPECT_EQ(r.stops[1].offset, 1.0f);
  // Midpoints just inside the limits stay as given.
  const auto& inside = std::get<color::SwatchGradient>(s.swatch("Inside")->value).gradient;
  // 14 and 86 percent lie one step within the limits, so a narrower range would change them and
  // fail here.
  EXPECT_EQ(inside.stops[0].midpoint, 0.14f);
  EXPECT_EQ(inside.stops[1].midpoint, 0.86f);
}

// The source of the new swatch is the one named in `swatch`, else the fill or stroke of the
// selected item, else a default colour. What happens next depends on that source: a listed swatch
// is copied, while a hidden one is brought into the list itself.
TEST(SwatchNew, CopiesListsAndMakesDefaults) {
  ColorStage s;
  doc::ItemId blue_box, hidden_box, gradient_box, none_box;
  s.change([](doc::Document& d) {
    auto& list = d.swatches_mut();
    // "Blue copy" exists from the start, so the first copy of "Blue" has to move on to "Blue copy
    // 2".
    list.push_back(color::Swatch::color("Blue", Color::rgb(0, 0, 1)));
    list.push_back(color::Swatch::color("Blue copy", Color::rgb(0, 0, 1)));
    // This colour and the gradient after it start hidden: the boxes below use them, but they are
    // not yet listed.
    list.push_back(color::Swatch{"R=9 G=9 B=9", color::SwatchColor{Color::rgb8(9, 9, 9)}, false, false, true});
    list.push_back(color::Swatch{"Gradient", color::SwatchGradient{color::Gradient::default_gradient()}, false, false,
                                 true});
  });
  blue_box = s.rect({0, 0, 10, 10});
  hidden_box = s.rect({0, 0, 10, 10});
  gradient_box = s.rect({0, 0, 10, 10});
  none_box = s.rect({0, 0, 10, 10});
  // The boxes must exist before their paint can be set, so this is a second change. `none_box` is
  // left as it was made, and its fill later reads as "[None]".
  s.change([&](doc::Document& d) {
    d.item_mut(blue_box)->fill.make_mut().swatch = "Blue";
    d.item_mut(hidden_box)->stroke.make_mut().swatch = "R=9 G=9 B=9";
    d.item_mut(gradient_box)->fill.make_mut().swatch = "Gradient";
  });
  // With nothing selected, the first call below can't take its colour from a box and falls back on
  // the default.
  s.state().selection = {};
  const auto ran = s.run(R"(swatch.new {"$expect": {"result": {"name": "C=0 M=50 Y=100 K=0"}}}
swatch.new {"swatch": "Blue", "$expect": {"result": {"name": "Blue copy 2"}}}
swatch.new {"swatch": "[Paper]", "$expect": {"result": {"name": "[Paper] copy"}}}
swatch.new {"swatch": "[None]", "$expect": {"error": "invalid parameters for `swatch.new`: `[None]` can't be made a new swatch"}}
swatch.new {"swatch": "[Registration]", "$expect": {"error": "invalid parameters for `swatch.new`: `[Registration]` can't be made a new swatch"}}
swatch.new {"swatch": "Nope", "$expect": {"error": "invalid parameters for `swatch.new`: no swatch named `Nope`"}})");
  ASSERT_TRUE(ran) << ran.error();
  // The copy of the built-in "[Paper]" must not take over a lock, or the new swatch could not be
  // edited.
  EXPECT_FALSE(s.swatch("[Paper] copy")->locked);
  EXPECT_TRUE(s.swatch("Blue copy 2")->named);
  // From the selection: a named fill is copied, a hidden stroke listed, a hidden gradient listed
  // under a gradient's name, and each stays applied.
  s.select_items({blue_box});
  // "Blue copy" and "Blue copy 2" are both taken by now, so the next free number is 3.
  ASSERT_TRUE(s.run(R"(swatch.new {"$expect": {"result": {"name": "Blue copy 3"}}})"));
  s.select_items({hidden_box});
  ASSERT_TRUE(s.run(R"(swatch.new {"target": "stroke", "$expect": {"result": {"name": "R=9 G=9 B=9"}}})"));
  EXPECT_FALSE(s.swatch("R=9 G=9 B=9")->hidden);
  // Listing a hidden colour keeps its value name and leaves it unnamed, unlike the copies made
  // above.
  EXPECT_FALSE(s.swatch("R=9 G=9 B=9")->named);
  s.select_items({gradient_box});
  ASSERT_TRUE(s.run(R"(swatch.new {"$expect": {"result": {"name": "New Gradient Swatch"}}})"));
  // The gradient is renamed as it is listed, so the box must follow to the new name, and looking
  // up the old one below finds nothing.
  EXPECT_EQ(s.item(gradient_box).fill->swatch, "New Gradient Swatch");
  EXPECT_FALSE(s.swatch("New Gradient Swatch")->hidden);
  EXPECT_EQ(s.swatch("Gradient"), nullptr);
  s.select_items({none_box});
  ASSERT_TRUE(s.run(R"(swatch.new {"$expect": {"error": "invalid parameters for `swatch.new`: `[None]` can't be made a new swatch"}})"));
  // An id that belongs to no item, to show that a stale selection gives an error and does not fall
  // back on the default colour.
  s.select_items({doc::ItemId{999999}});
  ASSERT_TRUE(s.run(R"(swatch.new {"$expect": {"error": "invalid parameters for `swatch.new`: no such item"}})"));
  // Each run that went through another command's body is still one step of this one.
  ASSERT_FALSE(s.state().history.undo.empty());
  // Checks the label of the newest step; the ASSERT before it is needed because `back()` on an
  // empty history is undefined.
  EXPECT_EQ(s.state().history.undo.back().label, "New Swatch");
}

// Covers both ways to pick the swatch, by name and through the selected item, and both outcomes:
// listing it under the name it has, or renaming it in place.
TEST(SwatchAddToSwatches, ListsAndRenamesUnnamedColours) {
  ColorStage s;
  s.change([](doc::Document& d) {
    d.swatches_mut().push_back(color::Swatch{"R=9 G=9 B=9", color::SwatchColor{Color::rgb8(9, 9, 9)}, false, false, true});
    d.swatches_mut().push_back(color::Swatch::color("Taken", Color::rgb(0, 0, 1)));
  });
  const doc::ItemId box = s.rect({0, 0, 10, 10});
  s.change([&](doc::Document& d) { d.item_mut(box)->fill.make_mut().swatch = "R=9 G=9 B=9"; });
  s.state().selection = {};
  // Listing the same colour twice gives the same answer, so the call can be repeated. A name
  // already taken is refused here, where `swatch.create` would add a number, and a blank name is
  // refused, where `swatch.create` would use the value name.
  const auto ran = s.run(R"(swatch.addToSwatches {"$expect": {"error": "invalid parameters for `swatch.addToSwatches`: select an object or give `swatch`"}}
swatch.addToSwatches {"swatch": "R=9 G=9 B=9", "$expect": {"result": {"name": "R=9 G=9 B=9"}}}
swatch.addToSwatches {"swatch": "R=9 G=9 B=9", "$expect": {"result": {"name": "R=9 G=9 B=9"}}}
swatch.addToSwatches {"swatch": "[Registration]", "$expect": {"error": "invalid parameters for `swatch.addToSwatches`: special swatches are already listed"}}
swatch.addToSwatches {"swatch": "Gone", "$expect": {"error": "invalid parameters for `swatch.addToSwatches`: no swatch `Gone`"}}
swatch.addToSwatches {"swatch": "R=9 G=9 B=9", "name": "Taken", "$expect": {"error": "invalid parameters for `swatch.addToSwatches`: a swatch named `Taken` exists"}}
swatch.addToSwatches {"swatch": "R=9 G=9 B=9", "name": " ", "$expect": {"error": "invalid parameters for `swatch.addToSwatches`: a swatch needs a name"}})");
  ASSERT_TRUE(ran) << ran.error();
  // The pointer leads into the swatch list, so it is used only before the next command changes
  // that list.
  const color::Swatch* listed = s.swatch("R=9 G=9 B=9");
  EXPECT_FALSE(listed->hidden);
  // Listing alone does not make the colour a named one; the rename below does.
  EXPECT_FALSE(listed->named);
  // Renamed from the selection: the item follows, and the swatch keeps its place.
  const auto place = [&](std::string_view name) {
    // A name that is not found gives the length of the list, which can't equal the position of a
    // swatch that was found, so a lost swatch fails the comparison.
    return std::ranges::find(*s.current().swatches, name, &color::Swatch::name) - s.current().swatches->begin();
  };
  const auto at = place("R=9 G=9 B=9");
  // The next call gives no `swatch`, so it takes the one from this box's fill.
  s.select_items({box});
  ASSERT_TRUE(s.run(R"(swatch.addToSwatches {"name": "Smoke", "$expect": {"result": {"name": "Smoke"}}})"));
  EXPECT_EQ(place("Smoke"), at);
  EXPECT_TRUE(s.swatch("Smoke")->named);
  EXPECT_EQ(s.item(box).fill->swatch, "Smoke");
}

}  // namespace
}  // namespace vt::engine::cmd::style
