// Graphic.xml: which swatches are written, their attributes in order, and a converted kit file's
// swatches read back by the program's own IDML import.
#include <gtest/gtest.h>

#include <string>

#include "doc/document.h"
#include "idml/import/entry.h"
#include "indd/document.h"
#include "indd/idml/graphic.h"
#include "indd/idml/state.h"
#include "indd/idml/tests/package_files.h"
#include "indd/tests/kit/swatches.h"

namespace vt::indd::idml {
namespace {

using model::color::Color;
using model::document::Document;

// The three true flags become ColorEditable, ColorRemovable and Visible. Model 0 is written as
// Process and 1 as Spot; space codes 5, 6 and 7 are written as RGB, CMYK and LAB, and 14 is turned
// into RGB.
Color colour(std::uint32_t uid, std::string name, std::uint32_t space, std::vector<double> values, std::uint32_t model = 0) {
  Color c;
  c.uid = uid;
  c.name = std::move(name);
  c.space_code = space;
  c.values = std::move(values);
  c.model = model;
  c.flags = {true, true, true};
  return c;
}

// The set holds references made by other parts, such as "Color/u13", and keeps an otherwise
// unneeded swatch in the output. The writer ends with this call, so tests that read warnings make
// their own.
std::string part(const Document& d, const std::set<std::string>& used = {}) {
  const Writer w(d, "a.indd");
  return graphic(w, used);
}

bool holds(const std::string& xml, std::string_view piece) { return xml.find(piece) != std::string::npos; }

TEST(Graphic, SwatchesAreWrittenWhenNamedOrReferred) {
  Document d;
  d.major = 16;
  // The three unnamed colours are each kept for a different reason: 0x11 is the base of a tint,
  // 0x12 is a gradient stop, and 0x13 is named only by the set passed to part.
  d.colors = {colour(0x10, "Red", 5, {1, 0, 0}, 1), colour(0x11, "", 6, {0, 0, 0, 1}), colour(0x12, "", 5, {0, 1, 0}),
              colour(0x13, "", 7, {50, 1, 2}), colour(0x14, "Hue", 14, {0.5, 1, 1})};
  d.colors[0].creator_id = 7;
  // The alternate is set on the base colour, yet the tint is also expected to carry
  // AlternateSpace="LAB", so a tint takes it from its base.
  d.colors[1].alternate = model::color::Alternate{7, {1, 2, 3}};
  model::color::Tint tint{.uid = 0x20, .base = 0x11, .value = 50, .override_code = 0};
  d.tints = {{tint, "Tint/u11 50%25", "u11 50%"}};
  // Maps a uid to the Self by which other elements name it. The unnamed gradient 0x31 gets no
  // entry here.
  d.swatch_refs = {{0x10, "Color/Red"}, {0x11, "Color/u11"}, {0x12, "Color/u12"}, {0x13, "Color/u13"}, {0x30, "Gradient/Fade"}};
  model::color::Gradient g;
  g.uid = 0x30;
  g.name = "Fade";
  g.gradient_type = 2;
  // A stop's position is a fraction written as a percentage, so 0.5 becomes Location="50". No
  // colour has uid 0x99, and that stop falls back to Color/Black.
  g.stops = {{0, 0.5, 0x10}, {0.5, 0.6, 0x99}};
  model::color::Gradient unnamed;
  unnamed.uid = 0x31;
  unnamed.stops = {{0, 0, 0x12}};
  d.gradients = {g, unnamed};
  model::color::Ink ink{.uid = 0x40, .name = {"Process Cyan", true}, .neutral_density = 0.61, .trap_order = 1,
                        .frequency = 150, .angle = 15, .convert_to_process = std::nullopt};
  d.inks = {ink};
  model::color::MixedInk group{.uid = 0x50, .name = "B", .inks = {0x40}, .values = {}, .spot_colors = {0x10}, .member = false,
                               .group = 0, .is_group = true, .creator_id = std::nullopt, .flags = {}};
  // The empty ink list makes the writer take the inks of group 0x50. Values are written as
  // percentages without rounding or exponent: 0.25 gives 25, and 2^-20 times 100 gives
  // 0.000095367431640625.
  model::color::MixedInk a{.uid = 0x52, .name = "A", .inks = {}, .values = {0.25, 0x1p-20}, .spot_colors = {}, .member = true,
                           .group = 0x50, .is_group = false, .creator_id = std::nullopt, .flags = {}};
  // Copied from the mixed ink above, but no longer a member, so its own ink list counts; that list
  // names ink 0x41, which is not in d.inks.
  model::color::MixedInk lost = a;
  lost.uid = 0x53, lost.name = "Lost", lost.member = false, lost.inks = {0x41};
  // The group is put last, so finding it ahead of its mixed ink in the output shows that the
  // writer reorders them.
  d.mixed_inks = {lost, a, group};
  d.swatch_refs[0x50] = "MixedInkGroup/B";
  // Dash lengths are written as they stand, 4 2, while stripe positions are fractions of the width
  // and come out as percentages, 25 50.
  d.stroke_styles = {{.uid = 0x60, .name = "Dots", .dashed = true, .values = {4, 2}, .end_cap = 1, .corner_adjustment = 3},
                     {.uid = 0x61, .name = "Bars", .dashed = false, .values = {0.25, 0.5}, .end_cap = 0, .corner_adjustment = 0}};

  // One string serves the checks down to the stroke styles, so a change to the setup above can
  // affect several of them.
  const std::string xml = part(d, {"Color/u13"});
  EXPECT_TRUE(holds(xml, R"(<Color Self="Color/Red" Model="Spot" Space="RGB" ColorValue="255 0 0" ColorOverride="Normal" )"
                         R"(SpotInkAliasSpotColorReference="n" Name="Red" ColorEditable="true" ColorRemovable="true" Visible="true" )"
                         R"(AlternateSpace="NoAlternateColor" AlternateColorValue="" SwatchCreatorID="7" ConvertToHsb="false")"))
      << xml;
  // Unnamed: the tint's base and the colour another part names are kept; the gradient stop's
  // colour of an unwritten gradient is kept too, as the stops count whatever their gradient.
  EXPECT_TRUE(holds(xml, R"(<Color Self="Color/u11" Model="Process" Space="CMYK" ColorValue="0 0 0 100")")) << xml;
  EXPECT_TRUE(holds(xml, R"(AlternateSpace="LAB" AlternateColorValue="1 2 3")")) << xml;
  EXPECT_TRUE(holds(xml, R"(<Color Self="Color/u13")")) << xml;
  EXPECT_TRUE(holds(xml, R"(<Color Self="Color/u12")")) << xml;
  // Hue 0.5 is half way round the colour circle; with full saturation and brightness that is cyan,
  // 0 255 255. The red above has ConvertToHsb="false", so the "true" checked next belongs to a
  // colour stored as hue.
  EXPECT_TRUE(holds(xml, R"(<Color Self="Color/Hue" Model="Process" Space="RGB" ColorValue="0 255 255")")) << xml;
  EXPECT_TRUE(holds(xml, R"(ConvertToHsb="true")")) << xml;
  EXPECT_TRUE(holds(xml, R"(<Ink Self="Ink/$ID/Process Cyan" Name="$ID/Process Cyan" Angle="15" Frequency="150" )"
                         R"(NeutralDensity="0.61" TrapOrder="1")"))
      << xml;
  // The group first, then the mixed ink, which takes its inks from the group; the one naming an
  // ink the document lacks is left out.
  const auto group_at = xml.find(R"(<MixedInkGroup Self="MixedInkGroup/B" Model="Mixedinkmodel" InkList="Ink/$ID/Process%20Cyan" )"
                                 R"(InkNameList="$ID/Process%20Cyan" MixedInkSpotColorNameList="Red" MixedInkSpotColorList="Color/Red" Name="B")");
  const auto mixed_at = xml.find(R"(<MixedInk Self="MixedInk/A" Model="Mixedinkmodel" Space="MixedInk" InkList="Ink/$ID/Process%20Cyan" )"
                                 R"(InkPercentages="25 0.000095367431640625" BaseColor="MixedInkGroup/B")");
  // Both positions must be asserted before they are compared. A missing mixed ink would give npos,
  // the largest size_t, and the order check would then pass.
  ASSERT_NE(group_at, std::string::npos) << xml;
  ASSERT_NE(mixed_at, std::string::npos) << xml;
  EXPECT_LT(group_at, mixed_at);
  EXPECT_FALSE(holds(xml, "MixedInk/Lost"));
  // The Self holds the percent sign escaped as %25, while the Name shows it as typed.
  EXPECT_TRUE(holds(xml, R"(<Tint Self="Tint/u11 50%25" TintValue="50" BaseColor="Color/u11" Name="u11 50%" ColorOverride="Normal" )"
                         R"(AlternateSpace="LAB")"))
      << xml;
  // The document above defines no such swatch, so the writer adds None by itself.
  EXPECT_TRUE(holds(xml, R"(<Swatch Self="Swatch/None" Name="None" ColorEditable="false" ColorRemovable="false" Visible="true")"));
  EXPECT_TRUE(holds(xml, R"(<Gradient Self="Gradient/Fade" Type="Radial" Name="Fade")")) << xml;
  EXPECT_TRUE(holds(xml, R"(<GradientStop Self="u30GradientStop0" StopColor="Color/Red" Location="0" />)")) << xml;
  EXPECT_TRUE(holds(xml, R"(<GradientStop Self="u30GradientStop1" StopColor="Color/Black" Location="50" />)")) << xml;
  EXPECT_FALSE(holds(xml, "Gradient/u31")) << "an unnamed gradient nothing names";
  // Neither style is in d.stroke_styles; the writer supplies the built-in ones, in a fixed order
  // that is not alphabetical.
  EXPECT_LT(xml.find(R"(StrokeStyle Self="StrokeStyle/$ID/Triple_Stroke")"), xml.find(R"(StrokeStyle Self="StrokeStyle/$ID/Solid")"));
  EXPECT_TRUE(holds(xml, R"(<DashedStrokeStyle Self="DashedStrokeStyle/Dots" DashArray="4 2" StrokeCornerAdjustment="DashesAndGaps" )"
                         R"(EndCap="RoundEndCap" Name="Dots" />)"))
      << xml;
  EXPECT_TRUE(holds(xml, R"(<StripedStrokeStyle Self="StripedStrokeStyle/Bars" StripeArray="25 50" Name="Bars" />)")) << xml;

  // The same document is written again with only the version changed, so the missing attribute can
  // be due to nothing else.
  d.major = 15;
  EXPECT_FALSE(holds(part(d), "ConvertToHsb")) << "written from version 16 on";
}

// A mixed ink's unnamed spot colour is written although nothing else names it, so the package
// resolves every colour reference; a tint whose base has no reference is left out with a warning.
TEST(Graphic, MixedInkColoursAreKeptAndBaselessTintsLeftOut) {
  Document d;
  d.major = 16;
  d.colors = {colour(0x11, "", 6, {0, 0, 0, 1})};
  // There is no entry for 0x77, the base of the tint below; this is the case that leads to the
  // warning.
  d.swatch_refs = {{0x11, "Color/u11"}, {0x50, "MixedInkGroup/B"}};
  model::color::Ink ink{.uid = 0x40, .name = {"Process Cyan", true}, .neutral_density = 0.61, .trap_order = 1,
                        .frequency = 150, .angle = 15, .convert_to_process = std::nullopt};
  d.inks = {ink};
  d.mixed_inks = {{.uid = 0x50, .name = "B", .inks = {0x40}, .values = {}, .spot_colors = {0x11}, .member = false, .group = 0,
                   .is_group = true, .creator_id = std::nullopt, .flags = {}}};
  model::color::Tint orphan{.uid = 0x20, .base = 0x77, .value = 30, .override_code = 0};
  d.tints = {{orphan, "Tint/Lost 30%25", "Lost 30%"}};
  const Writer w(d, "a.indd");
  // Called directly and not through part, because the warnings are read from this writer
  // afterwards. The empty set means that no other part names a colour.
  const std::string xml = graphic(w, {});
  EXPECT_TRUE(holds(xml, R"(<Color Self="Color/u11")")) << xml;
  EXPECT_TRUE(holds(xml, R"(<MixedInkGroup Self="MixedInkGroup/B")")) << xml;
  EXPECT_FALSE(holds(xml, "<Tint ")) << xml;
  ASSERT_EQ(w.warnings.size(), 1u);
  EXPECT_EQ(w.warnings[0], "tint Lost 30% has no base colour; left out");
  // The spread is added only now, since the part above needs nothing but colours and inks, and
  // then the whole package goes through the checker.
  files::letter_spread(d);
  files::expect_checker_clean(files::written(d, "mixed.indd"), "mixed.idml");
}

TEST(Graphic, PastedSmoothShadesCarryTheirContents) {
  Document d;
  // The contents are 28 bytes, a four-byte code followed by three eight-byte numbers. With code 1
  // the Base64 text therefore starts with AAAAAQ and ends with two padding signs.
  d.constant_shade = model::settings::ConstantShade{.uid = 0x20, .name = model::settings::ShadeName{false, "Flat"}, .code = 1,
                                                    .values = {0, 0, 0}};
  // In a ShadeName the flag comes before the text: true writes $ID/Sunset, false writes plain
  // Flat. The six header numbers become ContentsMatrix.
  d.axial_shades = {{.uid = 0x10, .name = model::settings::ShadeName{true, "Sunset"}, .header = {1, 0, 0, 1, 0, 0}, .shading = {1, 2, 3}},
                    {.uid = 0x11, .name = std::nullopt, .header = {}, .shading = {4}}};
  // Only the axial shade is named in the set; the constant shade is expected without a reference
  // to it.
  const std::string xml = part(d, {"PastedSmoothShade/u10"});
  const auto axial = xml.find(R"(<PastedSmoothShade Self="PastedSmoothShade/u10" ContentsType="AxialShade" )"
                              R"(ContentsMatrix="1 0 0 1 0 0" Name="$ID/Sunset" ContentsVersion="0" SpotColorList="" )"
                              R"(ContentsEncoding="Ascii64Encoding" ColorEditable="true")");
  const auto constant = xml.find(R"(<PastedSmoothShade Self="PastedSmoothShade/u20" ContentsType="ConstantShade" Name="Flat" )"
                                 R"(ContentsVersion="0" SpotColorList="" ContentsEncoding="Ascii64Encoding" ContentsMatrix="1 0 0 1 0 0")");
  // Asserted before the comparison, since a missing constant shade would give npos and seem to
  // come later.
  ASSERT_NE(axial, std::string::npos) << xml;
  ASSERT_NE(constant, std::string::npos) << xml;
  EXPECT_LT(axial, constant) << "in uid order";
  // The shading bytes 1, 2, 3 are AQID in Base64.
  EXPECT_TRUE(holds(xml, "<Contents><![CDATA[AQID]]></Contents>")) << xml;
  // The constant shade's contents: its code and three numbers, big-endian.
  EXPECT_TRUE(holds(xml, "<![CDATA[AAAAAQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==")) << xml;
  EXPECT_FALSE(holds(xml, "PastedSmoothShade/u11")) << "an axial shade nothing refers to";
}

// A kit INDD file of swatches converts into a package the checker passes, whose swatches the
// program's own import reads as the file held them.
TEST(Graphic, AConvertedFilesSwatchesReachTheImport) {
  // The same swatches are built in both byte orders, and the expected values do not change with
  // the order.
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    const kit::Description d = kit::swatch_description(o);
    auto c = indd::convert(kit::document(d).bytes, "Swatches.indd");
    ASSERT_TRUE(c) << c.error().text();
    files::expect_checker_clean(c->idml, "converted-swatches.idml");
    auto imported = vt::idml::import::import_idml(c->idml);
    ASSERT_TRUE(imported) << imported.error().reason;
    // The map holds pointers into the imported swatches, so imported must outlive it. If two
    // swatches shared a name, the later one would replace the earlier.
    std::map<std::string, const color::Swatch*> by_name;
    for (const color::Swatch& s : *imported->swatches) by_name[s.name] = &s;
    // Each name is checked before it is looked up, because operator[] on a missing key would
    // insert a null pointer that the next line would follow.
    ASSERT_TRUE(by_name.contains("Brand Red"));
    // get_if gives null when the swatch is of another kind, so the assertion after it checks the
    // kind too.
    const auto* red = std::get_if<color::SwatchColor>(&by_name["Brand Red"]->value);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->color, color::Color::rgb(1, 0, 0));
    ASSERT_TRUE(by_name.contains("Ocean"));
    const auto* ocean = std::get_if<color::SwatchColor>(&by_name["Ocean"]->value);
    ASSERT_NE(ocean, nullptr);
    EXPECT_EQ(ocean->color_type, color::ColorType::spot);
    // 0.5 is exact in binary, so the colours can be compared with ==. The tint's 0.4 is not, which
    // is why that check allows for float rounding.
    EXPECT_EQ(ocean->color, color::Color::cmyk(1, 0.5f, 0, 0));
    ASSERT_TRUE(by_name.contains("Brand Red 40%"));
    const auto* tint = std::get_if<color::SwatchTint>(&by_name["Brand Red 40%"]->value);
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->base, "Brand Red");
    EXPECT_FLOAT_EQ(tint->tint, 0.4f);
    ASSERT_TRUE(by_name.contains("Fade"));
    const auto* fade = std::get_if<color::SwatchGradient>(&by_name["Fade"]->value);
    ASSERT_NE(fade, nullptr);
    ASSERT_EQ(fade->gradient.stops.size(), 2u);
    EXPECT_FLOAT_EQ(fade->gradient.stops[0].midpoint, 0.5f);
  }
}

}  // namespace
}  // namespace vt::indd::idml
