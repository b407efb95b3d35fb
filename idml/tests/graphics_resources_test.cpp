/*
 * Runs hand-built IDML resource elements through the importer and checks the swatches, stroke
 * styles, ink settings, colour groups and numbered lists that come out. Most tests use a helper
 * that imports on construction and then look swatches up by name or by IDML reference. Looking up
 * a reference can itself create a swatch that was held back, so checks on what the import alone
 * produced come before such lookups. The last two tests build whole packages and import them as
 * documents, one of them also saving and reloading the result.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "color/swatch.h"
#include "format/package.h"
#include "idml/import/entry.h"
#include "idml/import/graphics_resources.h"
#include "idml/tests/kit/package_kit.h"
#include "idml/import/importer.h"
#include "idml/values/parse.h"

namespace vt::idml::import {
namespace {

using xml::El;

// An empty name or space leaves the attribute out altogether, which is how the cases without a
// colour space are made. Callers may override what is set here: a later attr("Model", "Spot")
// replaces the "Process" value.
El color_el(std::string_view self, std::string_view name, std::string_view space, std::string_view value) {
  El e = El::make("Color").attr("Self", self).attr("Model", "Process").attr("ColorValue", value);
  if (!name.empty()) e.set("Name", name);
  if (!space.empty()) e.set("Space", space);
  return e;
}

// Without a value the TintValue attribute is missing, which is a different case from one that is
// out of range.
El tint_el(std::string_view self, std::string_view base, std::optional<std::string_view> value) {
  El e = El::make("Tint").attr("Self", self).attr("BaseColor", base);
  if (value) e.set("TintValue", *value);
  return e;
}

// Imports the elements on construction and keeps the importer open to inspection. Gtest's fatal
// assertions cannot be used in a constructor, so a failed run is recorded and the test carries on.
struct Read {
  Importer im{{}, {}};
  explicit Read(std::vector<El> elements) { EXPECT_TRUE(im.run(elements)); }
  // Returns null when no swatch has the name. The pointer leads into the importer's own list, so
  // do not keep it over a call that may add a swatch, such as swatch_ref.
  const color::Swatch* find(std::string_view name) const {
    const auto at = std::ranges::find(im.swatches, name, &color::Swatch::name);
    return at == im.swatches.end() ? nullptr : &*at;
  }
  // A missing name records a failure and yields a default value, so the caller's comparison can go
  // on without a null dereference.
  color::SwatchValue value(std::string_view name) const {
    const color::Swatch* s = find(name);
    EXPECT_NE(s, nullptr) << name;
    return s ? s->value : color::SwatchValue{};
  }
};

color::SwatchValue process(color::Color c) { return color::SwatchColor{c, color::ColorType::process}; }

TEST(IdmlGraphicsResources, ColourValuesBySpace) {
  // The expected colour comes from the project's own Lab conversion, so this case only checks that
  // the space is recognised; the next test measures the conversion's accuracy.
  const auto lab = values::lab_to_color(50, 20, -30);
  struct Case {
    std::string space, value;
    std::optional<color::Color> want;
  };
  // RGB components are divided by 255 and CMYK ones by 100. Without a space, four numbers are read
  // as CMYK, but three are refused and not taken for RGB. A wrong count or an infinite component
  // gives no colour.
  const std::vector<Case> cases = {
      {"RGB", "255 128 0", color::Color::rgb(1, 128.0f / 255, 0)},
      {"RGB", "255 128", std::nullopt},
      {"LAB", "50 20 -30", lab},
      {"CMYK", "10 20 30 40", color::Color::cmyk(0.1f, 0.2f, 0.3f, 0.4f)},
      {"", "10 20 30 40", color::Color::cmyk(0.1f, 0.2f, 0.3f, 0.4f)},
      {"", "10 20 30", std::nullopt},
      {"RGB", "1 2 inf", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(color_value_of(color_el("Color/x", "x", c.space, c.value)), c.want) << c.space << " " << c.value;
}

// Lab swatches as a package lists them, through the whole colour pass: each one's sRGB equals
// LittleCMS's Lab (D50) to sRGB within one level, whatever the group order and naming do.
TEST(IdmlGraphicsResources, LabSwatchesAgainstLittleCms) {
  cmsHPROFILE lab = cmsCreateLab4Profile(cmsD50_xyY());
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // These flags stop LittleCMS from swapping in an optimised pipeline and from reusing its last
  // result, so the reference is computed in full for every colour.
  const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
  cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
  cmsHTRANSFORM to_rgb = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
  ASSERT_TRUE(to_lab && to_rgb);
  // Lab of random in-gamut colours, written with four decimals as a package holds them; some share
  // a name, so the pass renames them; one is named only by its values.
  std::mt19937 rng(20270103);
  // The range keeps clear of the sRGB cube's faces, where rounding the Lab text could push a
  // colour out of gamut and clip it. The generator's fixed seed gives the same sequence on each
  // run.
  std::uniform_real_distribution<double> unit(0.02, 0.98);
  std::vector<El> in;
  std::vector<std::array<double, 3>> expected;
  // With i % 20 in the name, entries 0, 20 and 40 are all "Lab 0", so the pass has collisions to
  // resolve. Entry 7 has the bare "$ID/" prefix for a name, and every fifth entry is a spot
  // colour.
  for (int i = 0; i < 60; ++i) {
    const double rgb[3] = {unit(rng), unit(rng), unit(rng)};
    cmsCIELab l;
    cmsDoTransform(to_lab, rgb, &l, 1);
    const std::string value = fmt::format("{:.4f} {:.4f} {:.4f}", l.L, l.a, l.b);
    // The reference is computed from the numbers read back out of the text, so rounding to four
    // decimals is not counted as an error of the importer.
    cmsCIELab read;
    std::istringstream(value) >> read.L >> read.a >> read.b;
    double want[3];
    cmsDoTransform(to_rgb, &read, want, 1);
    expected.push_back({want[0], want[1], want[2]});
    in.push_back(color_el(fmt::format("Color/lab{}", i), i == 7 ? "$ID/" : fmt::format("Lab {}", i % 20), "LAB", value)
                     .attr("Model", i % 5 == 0 ? "Spot" : "Process"));
  }
  // The expected values are plain numbers by now, so the transforms and profiles can go before the
  // importer runs.
  cmsDeleteTransform(to_lab);
  cmsDeleteTransform(to_rgb);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  Read r(std::move(in));
  double worst = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // Look up by reference first: after renaming, the name written in the element may belong to
    // another colour.
    const std::string name = r.im.swatch_ref(fmt::format("Color/lab{}", i));
    const color::Swatch* s = r.find(name);
    ASSERT_NE(s, nullptr) << name;
    const auto* c = std::get_if<color::SwatchColor>(&s->value);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->color_type, i % 5 == 0 ? color::ColorType::spot : color::ColorType::process);
    const auto* rgb = std::get_if<color::Color::Rgb>(&c->color.value);
    ASSERT_NE(rgb, nullptr);
    // Keeps the largest deviation over all channels and colours, so that one check after the loop
    // covers them all. The limit of 1/255 is one 8-bit level, about 0.0039.
    worst = std::max({worst, std::abs(rgb->r - expected[i][0]), std::abs(rgb->g - expected[i][1]), std::abs(rgb->b - expected[i][2])});
  }
  EXPECT_LE(worst, 1.0 / 255);
  EXPECT_FALSE(r.find(r.im.swatch_ref("Color/lab7"))->named) << "named by its values";
}

// Sorts colours into those that become swatches at once, those held back until something refers to
// them, and those that give none. The special swatches follow rules of their own.
TEST(IdmlGraphicsResources, SwatchesSpecialColoursAndUnnamedOnes) {
  std::vector<El> in;
  in.push_back(color_el("Color/Black", "Black", "CMYK", "0 0 0 50"));
  in.push_back(color_el("Color/Registration", "Registration", "CMYK", "0 0 0 50"));
  in.push_back(color_el("Color/Paper", "Paper", "CMYK", "0 0 0 0"));
  // A name that merely spells out the colour's values still becomes the swatch's name, but the
  // swatch is flagged as not named.
  in.push_back(color_el("Color/c", "C=0 M=100 Y=0 K=0", "CMYK", "0 100 0 0"));
  in.push_back(color_el("Color/spot", "Gold", "CMYK", "0 20 80 10").attr("Model", "Spot"));
  in.push_back(color_el("Color/hidden", "Hidden", "RGB", "0 0 255").attr("Visible", "false"));
  in.push_back(color_el("Color/nameless", "$ID/", "RGB", "0 255 0"));
  // RGB needs three numbers, so this colour makes no swatch.
  in.push_back(color_el("Color/short", "Short", "RGB", "1 2"));
  Read r(std::move(in));
  EXPECT_EQ(r.value("[Black]"), process(color::Color::cmyk(0, 0, 0, 1))) << "the fixed black stays";
  // Paper without any ink is stored as RGB white, not as CMYK zeros; the tinted paper at the end
  // of the test keeps its CMYK values.
  EXPECT_EQ(r.value("[Paper]"), color::SwatchValue(color::SwatchPaper{color::Color::rgb(1, 1, 1)}));
  ASSERT_NE(r.find("C=0 M=100 Y=0 K=0"), nullptr);
  EXPECT_FALSE(r.find("C=0 M=100 Y=0 K=0")->named);
  ASSERT_NE(r.find("Gold"), nullptr);
  EXPECT_TRUE(r.find("Gold")->named);
  EXPECT_EQ(std::get<color::SwatchColor>(r.value("Gold")).color_type, color::ColorType::spot);
  EXPECT_EQ(r.find("Hidden"), nullptr);
  EXPECT_EQ(r.find("Short"), nullptr);
  // The package's own colours only: none of a new document's defaults.
  EXPECT_EQ(r.im.swatches.size(), 4u + 2u);
  // The lookup creates the swatch, so the size check above has to come first. The new swatch is
  // called by its values, even though the element was named "Hidden".
  EXPECT_EQ(r.im.swatch_ref("Color/hidden"), "R=0 G=0 B=255") << "made a swatch when referred to";
  EXPECT_EQ(r.im.swatch_ref("Color/nameless"), "R=0 G=255 B=0");

  Read tinted({color_el("Color/Paper", "Paper", "CMYK", "0 0 5 0")});
  EXPECT_EQ(tinted.value("[Paper]"), color::SwatchValue(color::SwatchPaper{color::Color::cmyk(0, 0, 0.05f, 0)}));
}

TEST(IdmlGraphicsResources, TintsClampedNamedAndOnTheirOwnBase) {
  std::vector<El> in;
  // A tint listed before its base, two same-named colours each with a tint.
  in.push_back(El::make("ColorGroup").attr("Self", "ColorGroup/Root").attr("IsRootColorGroup", "true")
                   .child(El::make("ColorGroupSwatch").attr("SwatchItemRef", "Tint/second"))
                   .child(El::make("ColorGroupSwatch").attr("SwatchItemRef", "Color/b")));
  // This colour is listed first but is not in the group, and grouped entries are named first. So
  // Color/b takes "Leaf" and this one becomes "Leaf 2".
  in.push_back(color_el("Color/a", "Leaf", "RGB", "0 255 0"));
  in.push_back(color_el("Color/b", "Leaf", "RGB", "0 0 255"));
  in.push_back(tint_el("Tint/first", "Color/a", "50"));
  in.push_back(tint_el("Tint/second", "Color/b", "40").attr("Name", "Sea"));
  in.push_back(tint_el("Tint/over", "Color/a", "500"));
  // A negative tint ends at 100%, like one that is too large or missing. All three then want the
  // name "Leaf 100%", so the later two get the suffixes 2 and 3.
  in.push_back(tint_el("Tint/under", "Color/a", "-20"));
  in.push_back(tint_el("Tint/absent", "Color/a", std::nullopt));
  in.push_back(tint_el("Tint/third", "Color/a", "33.3333333333"));
  // A tint with no base colour at all is based on black.
  in.push_back(El::make("Tint").attr("Self", "Tint/black").attr("TintValue", "25"));
  Read r(std::move(in));
  EXPECT_EQ(r.im.swatch_refs.at("Color/b"), "Leaf") << "first in the group order, so it keeps the name";
  EXPECT_EQ(r.im.swatch_refs.at("Color/a"), "Leaf 2");
  struct Case {
    std::string ref, name, base;
    float tint;
  };
  // A generated tint name starts from the name the base had in the package, while the base field
  // holds the name it has after renaming: Tint/first is "Leaf 50%" but is based on "Leaf 2". The
  // percentage keeps nine decimals, as Tint/third shows.
  const std::vector<Case> cases = {
      {"Tint/first", "Leaf 50%", "Leaf 2", 0.5f},   {"Tint/second", "Sea", "Leaf", 0.4f},
      {"Tint/over", "Leaf 100%", "Leaf 2", 1.0f},    {"Tint/under", "Leaf 100% 2", "Leaf 2", 1.0f},
      {"Tint/absent", "Leaf 100% 3", "Leaf 2", 1.0f}, {"Tint/third", "Leaf 33.333333333%", "Leaf 2", 0.333333333f},
      {"Tint/black", "[Black] 25%", "[Black]", 0.25f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.im.swatch_refs.at(c.ref), c.name) << c.ref;
    EXPECT_EQ(r.value(c.name), color::SwatchValue(color::SwatchTint{c.base, c.tint})) << c.ref;
  }
  // Each tint paints its own base's colour.
  EXPECT_EQ(color::resolve(r.im.swatches, "Sea", 1.0f), color::apply_tint(color::Color::rgb(0, 0, 1), 0.4f));
  EXPECT_EQ(r.im.swatches[4].name, "Sea") << "ordered by the group, first after the four special swatches";
}

// Follows gradient stops through clamping, sorting and linking to swatches, then checks that a
// nameless gradient waits for a reference.
TEST(IdmlGraphicsResources, GradientsStopsSortedClampedAndLinked) {
  std::vector<El> in;
  in.push_back(color_el("Color/red", "Red", "RGB", "255 0 0"));
  in.push_back(color_el("Color/loose", "$ID/", "RGB", "0 255 0").attr("Visible", "false"));
  in.push_back(tint_el("Tint/half", "Color/red", "50"));
  // Passing no midpoint leaves the attribute out, so the stop must fall back to one half.
  const auto stop = [](std::string_view color, std::string_view location, std::optional<std::string_view> mid) {
    El s = El::make("GradientStop").attr("StopColor", color).attr("Location", location);
    if (mid) s.set("Midpoint", *mid);
    return s;
  };
  // Locations 100, -10, 150 and 40 clamp to 1, 0, 1 and 0.4. After sorting, the two stops at 1
  // keep their listed order, red before its tint.
  in.push_back(El::make("Gradient").attr("Self", "Gradient/g").attr("Name", "Sunset").attr("Type", "Radial")
                   .child(stop("Color/red", "100", "50"))
                   .child(stop("Color/loose", "-10", "30"))
                   .child(stop("Tint/half", "150", "170"))
                   .child(stop("Color/Black", "40", std::nullopt)));
  in.push_back(El::make("Gradient").attr("Self", "Gradient/held").attr("Name", "$ID/").child(stop("Color/red", "0", {})));
  Read r(std::move(in));
  // The value has to live in a local, because the pointer taken next leads into it.
  const color::SwatchValue sunset = r.value("Sunset");
  const auto* g = std::get_if<color::SwatchGradient>(&sunset);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->gradient.kind, color::GradientKind::radial);
  using S = color::GradientStop;
  // Each stop ends up with the midpoint of the stop listed after it, taken before sorting. Red,
  // listed first, gets 0.3 from the loose colour, which gets 170 clamped to 1 from the tint. The
  // tint and black end up at 0.5, since black has no midpoint and nothing follows it. The loose
  // colour has no swatch yet, so its stop carries only the colour and no link.
  const std::vector<S> want = {
      {0.0f, color::Color::rgb(0, 1, 0), 1.0f, 1.0f, std::nullopt},
      {0.4f, color::Color::cmyk(0, 0, 0, 1), 1.0f, 0.5f, "[Black]"},
      {1.0f, color::Color::rgb(1, 0, 0), 1.0f, 0.3f, "Red"},
      {1.0f, color::apply_tint(color::Color::rgb(1, 0, 0), 0.5f), 1.0f, 0.5f, "Red 50%"},
  };
  EXPECT_EQ(g->gradient.stops, want);
  EXPECT_EQ(r.find("Gradient"), nullptr) << "held back until referred to";
  // A gradient has no values to be called by, so without a name it becomes plain "Gradient".
  EXPECT_EQ(r.im.swatch_ref("Gradient/held"), "Gradient");
  ASSERT_NE(r.find("Gradient"), nullptr);
  EXPECT_FALSE(r.find("Gradient")->named);
  EXPECT_EQ(std::get<color::SwatchGradient>(r.value("Gradient")).gradient.stops.at(0).swatch, "Red");
}

// Puts the smaller resources through one import: stroke styles, ink settings, colour groups and
// numbered lists, each with an entry that should be dropped or altered.
TEST(IdmlGraphicsResources, StrokeStylesInksGroupsAndLists) {
  std::vector<El> in;
  in.push_back(El::make("DashedStrokeStyle").attr("Self", "d").attr("Name", "Dash").attr("DashArray", "6 3"));
  in.push_back(El::make("DottedStrokeStyle").attr("Self", "o").attr("Name", "Dots"));
  in.push_back(El::make("StripedStrokeStyle").attr("Self", "s").attr("Name", "Bands").attr("StripeArray", "0 30 70 100 5"));
  // A stroke style without a Self gives no entry, hence three styles from four elements.
  in.push_back(El::make("DashedStrokeStyle").attr("Name", "No self"));
  const auto ink = [](std::string_view name) { return El::make("Ink").attr("Self", std::string("Ink/") + std::string(name)).attr("Name", name); };
  // Process inks do not appear in the conversion list even when flagged, with or without the
  // "$ID/" prefix; of the flagged inks only Gold is left.
  in.push_back(ink("Process Cyan").attr("ConvertToProcess", "true"));
  in.push_back(ink("$ID/Process Magenta").attr("ConvertToProcess", "true"));
  // An ink that is its own alias gives no alias entry, so only Silver's remains.
  in.push_back(ink("Gold").attr("ConvertToProcess", "true").attr("AliasInkName", "Gold"));
  in.push_back(ink("Silver").attr("ConvertToProcess", "false").attr("AliasInkName", "Gold"));
  in.push_back(color_el("Color/gold", "Gold", "CMYK", "0 20 80 10"));
  in.push_back(El::make("ColorGroup").attr("Self", "ColorGroup/g").attr("Name", "Metals").attr("IsRootColorGroup", "false")
                   .child(El::make("ColorGroupSwatch").attr("SwatchItemRef", "Color/gold"))
                   .child(El::make("ColorGroupSwatch").attr("SwatchItemRef", "Color/nowhere"))
                   .child(El::make("ColorGroupSwatch").attr("SwatchItemRef", "Color/Black")));
  in.push_back(El::make("ColorGroup").attr("Self", "ColorGroup/n"));
  // The default list gives no entry of its own. Of the two lists called "Steps" the first wins, so
  // numbering across stories stays on.
  in.push_back(El::make("NumberingList").attr("Self", "NumberingList/$ID/[Default]").attr("Name", "$ID/[Default]"));
  in.push_back(El::make("NumberingList").attr("Self", "NumberingList/a").attr("Name", "Steps").attr("ContinueNumbersAcrossStories", "true"));
  in.push_back(El::make("NumberingList").attr("Self", "NumberingList/b").attr("Name", "Steps"));
  Read r(std::move(in));
  ASSERT_EQ(r.im.stroke_styles.size(), 3u);
  EXPECT_EQ(r.im.stroke_styles[0].kind.kind, doc::StrokeType::Kind(doc::StrokeType::Dashed{{6, 3}}));
  EXPECT_EQ(r.im.stroke_styles[1].kind.kind, doc::StrokeType::Kind(doc::StrokeType::Dotted{}));
  // The array holds pairs of start and end in percent, while the result holds start and width: 70
  // to 100 becomes 0.7 with a width of 0.3.
  const doc::StrokeType::Stripes bands{{{0, 0.3}, {0.7, 0.3}}};
  EXPECT_EQ(r.im.stroke_styles[2].kind.kind, doc::StrokeType::Kind(bands)) << "the odd last number dropped";
  EXPECT_EQ(r.im.inks.to_process, (std::vector<std::string>{"Gold"}));
  EXPECT_EQ(r.im.inks.aliases, (std::vector<std::array<std::string, 2>>{{"Silver", "Gold"}}));
  // The reference to an unknown colour is dropped from the group while its neighbours stay in
  // order. A group without a name or swatches is kept under the name "Color Group".
  EXPECT_EQ(r.im.color_groups, (std::vector<doc::ColorGroup>{{"Metals", {"Gold", "[Black]"}}, {"Color Group", {}}}));
  EXPECT_EQ(r.im.numbered_lists, (std::vector<doc::NumberedList>{{"Steps", true}}));
}

// Imports 200 colours that share five names and one value. They are not merged: each gets its own
// swatch, and the n-th holder of a name gets the suffix n.
TEST(IdmlGraphicsResources, ManySameNamedColoursGetDistinctNames) {
  std::vector<El> in;
  constexpr int k_names = 5, k_each = 40;
  for (int i = 0; i < k_names * k_each; ++i)
    in.push_back(color_el("Color/" + std::to_string(i), "N" + std::to_string(i % k_names), "RGB", "1 2 3"));
  Read r(std::move(in));
  std::set<std::string> names;
  for (const color::Swatch& s : r.im.swatches) EXPECT_TRUE(names.insert(s.name).second) << s.name;
  // Color/7 has the name N2 (7 % 5) and is the second to use it, after Color/2. The last colour,
  // number 199, is the fortieth N4.
  EXPECT_EQ(r.im.swatch_refs.at("Color/7"), "N2 2");
  EXPECT_EQ(r.im.swatch_refs.at(fmt::format("Color/{}", k_names * k_each - 1)), fmt::format("N4 {}", k_each));
}


TEST(IdmlGraphicsResources, OddResourcesStillMakeADocumentTheNativeFileKeeps) {
  // Tints on nothing, on a tint, before their base in the group order and on a colour named like a
  // special swatch; a gradient without stops; a colour named "[None]".
  std::vector<El> graphic;
  // The group puts the tint ahead of the colours and leaves out its base, Color/b. The tint's name
  // and its link to the base must come out right although the base is named later.
  graphic.push_back(El::make("ColorGroup").attr("Self", "ColorGroup/Root").attr("IsRootColorGroup", "true")
                        .child(El::make("ColorGroupSwatch").attr("SwatchItemRef", "Tint/first"))
                        .child(El::make("ColorGroupSwatch").attr("SwatchItemRef", "Color/a")));
  graphic.push_back(color_el("Color/a", "Leaf", "RGB", "0 255 0"));
  graphic.push_back(color_el("Color/b", "Leaf", "RGB", "0 0 255"));
  graphic.push_back(color_el("Color/n", "[None]", "RGB", "9 9 9"));
  graphic.push_back(tint_el("Tint/first", "Color/b", "50"));
  // A base that is named but does not exist turns into "[None]", unlike a missing BaseColor, which
  // means black.
  graphic.push_back(tint_el("Tint/nothing", "Color/missing", "50"));
  graphic.push_back(tint_el("Tint/of-tint", "Tint/first", "50"));
  graphic.push_back(tint_el("Tint/none", "Color/n", "20"));
  graphic.push_back(El::make("Gradient").attr("Self", "Gradient/empty").attr("Name", "Empty"));
  El spread = El::make("Spread").attr("Self", "s").child(El::make("Page").attr("Self", "p").attr("GeometricBounds", "0 0 792 612"));
  const auto bytes = kit::package({{"Resources/Graphic.xml", kit::part_root("Graphic", std::move(graphic))},
                                   {"Spreads/Spread_s.xml", kit::part_root("Spread", [&] {
                                      // The vector is filled by hand because a braced list would
                                      // copy the element instead of moving it.
                                      std::vector<El> v;
                                      v.push_back(std::move(spread));
                                      return v;
                                    }())}});
  auto imported = import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().text();
  const doc::Document& d = *imported;
  std::vector<std::string> names;
  for (const color::Swatch& s : *d.swatches) names.push_back(s.name);
  // The four special swatches lead, then the group's entries, then the rest as listed. Color/a
  // takes "Leaf" through the group, which leaves "Leaf 2" for Color/b, and the colour called
  // "[None]" yields to the special swatch and becomes "[None] 2".
  const std::vector<std::string> want = {"[None]", "[Registration]", "[Paper]", "[Black]", "Leaf 50%", "Leaf",
                                         "Leaf 2", "[None] 2", "[None] 50%", "Leaf 50% 50%", "[None] 20%", "Empty"};
  EXPECT_EQ(names, want);
  // The name must belong to an existing tint: the lookup result is dereferenced without a check,
  // and std::get throws for another kind of swatch.
  const auto tint_of = [&](std::string_view name) { return std::get<color::SwatchTint>(color::SwatchView(*d.swatches).find(name)->value); };
  EXPECT_EQ(tint_of("Leaf 50%").base, "Leaf 2") << "its own base, not the first of the name nor itself";
  EXPECT_EQ(tint_of("[None] 20%").base, "[None] 2");
  // Saving and loading must return the same swatches, including the tint of a tint and the
  // gradient without stops.
  auto saved = format::save(d);
  ASSERT_TRUE(saved) << saved.error().message();
  auto loaded = format::load(*saved);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(*loaded->document.swatches, *d.swatches);
}

// Mixed inks and mixed-ink groups have no swatch of the document's to become: each kind is left
// out with one report entry and its count, what they paint shows no colour, and the package's
// other colours and items open.
TEST(IdmlGraphicsResources, MixedInksAreLeftOutAndReported) {
  std::vector<El> graphic;
  graphic.push_back(El::make("Ink").attr("Self", "Ink/Gold").attr("Name", "Gold"));
  graphic.push_back(El::make("MixedInkGroup").attr("Self", "MixedInkGroup/Blend").attr("Name", "Blend")
                        .attr("Model", "Mixedinkmodel").attr("InkList", "Ink/$ID/Process%20Cyan Ink/Gold"));
  // This ink takes its inks from the group above, while the next one lists its own. Both count
  // under the same report entry.
  graphic.push_back(El::make("MixedInk").attr("Self", "MixedInk/Blend 1").attr("Name", "Blend 1").attr("Space", "MixedInk")
                        .attr("BaseColor", "MixedInkGroup/Blend").attr("InkPercentages", "40 60"));
  graphic.push_back(El::make("MixedInk").attr("Self", "MixedInk/Solo").attr("Name", "Solo").attr("Space", "MixedInk")
                        .attr("InkList", "Ink/Gold").attr("InkPercentages", "80"));
  graphic.push_back(color_el("Color/Teal", "Teal", "CMYK", "100 0 40 0"));
  std::vector<El> spreads;
  // One rectangle is filled with a left-out ink and one with an ordinary colour, so the test also
  // shows that dropping the ink leaves its neighbour alone.
  spreads.push_back(El::make("Spread").attr("Self", "s")
                        .child(El::make("Page").attr("Self", "p").attr("GeometricBounds", "0 0 792 612"))
                        .child(El::make("Rectangle").attr("Self", "mixed").attr("FillColor", "MixedInk/Solo"))
                        .child(El::make("Rectangle").attr("Self", "teal").attr("FillColor", "Color/Teal")));
  const auto bytes = kit::package({{"Resources/Graphic.xml", kit::part_root("Graphic", std::move(graphic))},
                                   {"Spreads/Spread_s.xml", kit::part_root("Spread", std::move(spreads))}});
  auto imported = import_idml_report_with_previews(bytes, {}, {});
  ASSERT_TRUE(imported) << imported.error().text();
  const doc::Document& d = imported->document;
  std::vector<std::string> names;
  for (const color::Swatch& s : *d.swatches) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"[None]", "[Registration]", "[Paper]", "[Black]", "Teal"}));
  const doc::ItemList& items = (*d.spreads)[0]->items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->fill->swatch, "[None]");
  EXPECT_EQ(items[1]->fill->swatch, "Teal");
  const std::string why = "swatch(es) were left out: the document has no mixed inks, so what is painted with one shows no colour";
  // Each kind gives one line with its count, not one line per swatch, and the group's line comes
  // before that of the inks.
  EXPECT_EQ(imported->report, (std::vector<std::string>{"1 MixedInkGroup " + why, "2 MixedInk " + why}));
}

}  // namespace
}  // namespace vt::idml::import
