// Fonts.xml: families and their fonts, composite fonts in uid order with their entries, and a
// written package whose composite fonts the program's own IDML import reads back.
#include <gtest/gtest.h>

#include <string>

#include "doc/document.h"
#include "idml/import/entry.h"
#include "indd/document.h"
#include "indd/idml/resources/fonts.h"
#include "indd/idml/state.h"
#include "indd/idml/tests/package_files.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;

// The PostScript and full names are built from the style, so font("Bold", 2) gives
// SampleSerif-Bold and Sample Serif Bold. An empty style leaves the joining hyphen behind, and the
// expected PostScriptName="SampleSerif-" relies on that.
model::font::Font font(std::string style, std::int32_t type) {
  model::font::Font f;
  f.name = std::move(style);
  f.postscript_name = "SampleSerif-" + f.name;
  f.full_name = "Sample Serif " + f.name;
  f.version = "1.0";
  f.font_type = type;
  return f;
}

// The uid is stored in the family as well as being the key of d.fonts, so the callers below pass
// the same number twice. A writing_script of 0 is still written, as WritingScript="0".
model::font::FontFamily family(std::uint32_t uid, std::string name, std::vector<model::font::Font> fonts) {
  model::font::FontFamily f;
  f.uid = uid;
  f.name = std::move(name);
  f.writing_script = 0;
  f.fonts = std::move(fonts);
  return f;
}

// The parameter named family is the uid of a font family, not a name; the writer looks it up in
// d.fonts to fill AppliedFont. The four scale flags end up as one attribute: {1, 1, 1, 1} gives
// ScaleOption="true", {0, 0, 0, 0} gives "false", and {1, 0, 1, 1} gives no attribute. Ranges
// include both ends, so {'x', 'z'} is written as xyz.
model::cjk::CompositeFontEntry cf_entry(std::uint32_t uid, std::uint32_t family, std::array<std::uint16_t, 4> scale,
                                        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {}) {
  model::cjk::CompositeFontEntry e;
  e.uid = uid;
  e.name = {"Entry", false};
  e.font = family;
  e.font_style = {"Regular", false};
  e.relative_size = 100, e.horizontal_scale = 100, e.vertical_scale = 100;
  e.scale_flags = scale;
  e.ranges = std::move(ranges);
  return e;
}

std::string part(const Writer& w) { return resources::fonts(w); }

bool holds(const std::string& xml, std::string_view piece) { return xml.find(piece) != std::string::npos; }

TEST(Fonts, FamiliesAndTheirFonts) {
  Document d;
  d.major = 21;
  d.minor = 0;
  model::font::Font bold = font("Bold", 2);
  bold.builtin = true;
  bold.platform_name = "mac";
  model::font::Font plain = font("", -1);
  plain.font_type = -1;
  // Uid 0x1f is listed ahead of 0x2 so that the order check below proves sorting by uid and not by
  // the order given here.
  d.fonts = {{0x1f, family(0x1f, "Sample Serif ", {bold, plain})}, {0x2, family(0x2, "Empty", {})},
            {0x3, family(0x3, "Unscripted", {font("Bold", 1)})}};
  // For this family the expected text goes from FontType straight to FullName, which shows that
  // WritingScript is absent and not written empty.
  d.fonts[0x3].writing_script = 0x8000'0001u;
  const std::string xml = part(Writer(d, "a.indd"));
  // Families in uid order; the trailing blank stays on the family's name only.
  EXPECT_LT(xml.find(R"(<FontFamily Self="di2" Name="Empty" />)"), xml.find(R"(<FontFamily Self="di1f")")) << xml;
  // The match includes the closing quote, so the family name must keep its blank. In the font
  // below, the Self has two blanks before Bold, the family's own and the separator, while Name has
  // one because the trailing blank is dropped there.
  EXPECT_TRUE(holds(xml, R"(<FontFamily Self="di1f" Name="Sample Serif ">)")) << xml;
  EXPECT_TRUE(holds(xml, R"(<Font Self="di1fFontnSample Serif  Bold" FontFamily="Sample Serif " Name="Sample Serif Bold" )"
                         R"(PostScriptName="SampleSerif-Bold" FontStyleName="$ID/Bold" WritingScript="0" )"
                         R"(FullName="Sample Serif Bold" FullNameNative="" FontStyleNameNative="" PlatformName="mac" )"
                         R"(Version="1.0" TypekitID="$ID/" />)"))
      << xml;
  // An empty style: "Regular" in the name, the family name alone in the Self; type -1 is "Unknown".
  EXPECT_TRUE(holds(xml, R"(<Font Self="di1fFontnSample Serif " FontFamily="Sample Serif " Name="Sample Serif Regular" )"
                         R"(PostScriptName="SampleSerif-" FontStyleName="" FontType="Unknown" WritingScript="0" )"))
      << xml;
  // A font without a platform name still gets the attribute, holding the bare $ID/ prefix.
  EXPECT_TRUE(holds(xml, R"(PlatformName="$ID/")")) << xml;
  // A script code with no IDML form is left out.
  EXPECT_TRUE(holds(xml, R"(FontStyleName="Bold" FontType="TrueType" FullName="Sample Serif Bold")")) << xml;
}

// Each case sits next to a limit: TypekitID is absent at 9.1 and present at 9.2, and the $ID/
// prefix on PostScriptName appears for a 7.0 file saved by build 522 but not by build 523 or when
// the build is unknown.
TEST(Fonts, VersionGatedAttributes) {
  struct Case {
    std::uint32_t major, minor;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> saved;
    std::optional<std::uint32_t> build;
    bool typekit, keyed_postscript;
  };
  for (const Case& c : {Case{9, 1, {}, {}, false, false}, Case{9, 2, {}, {}, true, false},
                        Case{7, 0, std::pair{7u, 0u}, 522, false, true}, Case{7, 0, std::pair{7u, 0u}, 523, false, false},
                        Case{7, 0, std::pair{7u, 0u}, {}, false, false}}) {
    // An unknown build is traced as 0; the writer itself gets the empty optional.
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " build " << c.build.value_or(0));
    Document d;
    d.major = c.major, d.minor = c.minor, d.writer_version = c.saved, d.writer_build = c.build;
    d.fonts = {{1, family(1, "F", {font("Bold", 1)})}};
    const std::string xml = part(Writer(d, "a.indd"));
    EXPECT_EQ(holds(xml, "TypekitID="), c.typekit) << xml;
    EXPECT_EQ(holds(xml, R"(PostScriptName="$ID/SampleSerif-Bold")"), c.keyed_postscript) << xml;
    EXPECT_TRUE(holds(xml, R"(FontType="TrueType")")) << xml;
    // Before 21 a trailing blank would be kept in the fonts' names too.
    EXPECT_TRUE(holds(xml, R"(Name="F Bold")")) << xml;
  }
}

TEST(Fonts, CompositeFontsInUidOrderWithTheirEntries) {
  Document d;
  d.major = 16;
  d.fonts = {{0x5, family(0x5, "Kana", {font("Regular", 6)})}};
  // The false beside the name marks it as plain text, so it is written as "A" without a $ID/
  // prefix.
  auto composite = [](std::uint32_t uid, std::string name, std::vector<model::cjk::CompositeFontEntry> entries) {
    return model::document::CompositeFont{uid, {std::move(name), false}, std::move(entries)};
  };
  // The uids are given as 0x30, 0x12, 0x20, so the expected order A, B, C can come only from
  // sorting.
  d.composite_fonts = {composite(0x30, "C", {}),
                       composite(0x12, "A",
                                 {cf_entry(0x40, 0x5, {1, 1, 1, 1}, {{'a', 'c'}}), cf_entry(0x41, 0x99, {0, 0, 0, 0}, {{'x', 'z'}}),
                                  cf_entry(0x42, 0x5, {1, 0, 1, 1}, {{0x3042, 0x3042}})}),
                       composite(0x20, "B", {})};
  // Index 1 is the position in the vector above, which is font A. Its entries cover three lock
  // values: the untouched first one writes Locked="false", 1 writes "true" and 7 writes no
  // attribute.
  d.composite_fonts[1].entries[1].locked = 1;
  d.composite_fonts[1].entries[2].locked = 7;
  const Writer w(d, "a.indd");
  const std::string xml = part(w);
  const std::size_t a = xml.find(R"(<CompositeFont Self="CompositeFont/A" Name="A">)");
  const std::size_t b = xml.find(R"(<CompositeFont Self="CompositeFont/B" Name="B" />)");
  const std::size_t c = xml.find(R"(<CompositeFont Self="CompositeFont/C" Name="C" />)");
  ASSERT_NE(a, std::string::npos) << xml;
  EXPECT_LT(a, b) << xml;
  EXPECT_LT(b, c) << xml;
  // The first entry is the base one: its ranges are not written.
  EXPECT_TRUE(holds(xml, R"(<CompositeFontEntry Self="u40" Name="Entry" FontStyle="Regular" RelativeSize="100" )"
                         R"(HorizontalScale="100" VerticalScale="100" Locked="false" ScaleOption="true" BaselineShift="0">)"
                         "\n\t\t\t<Properties>\n\t\t\t\t<AppliedFont type=\"string\">Kana</AppliedFont>"))
      << xml;
  // A family the document lacks writes no AppliedFont; mixed switches and an unknown lock write nothing.
  EXPECT_TRUE(holds(xml, R"(<CompositeFontEntry Self="u41" Name="Entry" FontStyle="Regular" RelativeSize="100" )"
                         R"(HorizontalScale="100" VerticalScale="100" CustomCharacters="xyz" Locked="true" ScaleOption="false" )"
                         R"(BaselineShift="0" />)"))
      << xml;
  // U+3042 must come out as its three UTF-8 bytes, E3 81 82. BaselineShift follows the characters
  // directly, which shows that both Locked and ScaleOption were left out.
  EXPECT_TRUE(holds(xml, "VerticalScale=\"100\" CustomCharacters=\"\xE3\x81\x82\" BaselineShift=\"0\">")) << xml;
  // Leaving out the unknown family 0x99 is silent; it adds no warning.
  EXPECT_TRUE(w.warnings.empty());
}

// An entry whose ranges expand past the reader's cap is written cut, and the conversion says so.
TEST(Fonts, CutCharactersAreWarned) {
  Document d;
  d.major = 16;
  // Each range spans 0x20 to 0x10FFFF, 1,114,080 code points, and the second repeats the first.
  // The ranges sit on the second entry because those of the base entry are not written.
  d.composite_fonts = {{1, {"A", false}, {cf_entry(2, 0, {}), cf_entry(3, 0, {}, {{0x20, 0x10FFFF}, {0x20, 0x10FFFF}})}}};
  // The writer is kept in a variable because its warnings are filled while the part is written and
  // are read afterwards.
  const Writer w(d, "a.indd");
  const std::string xml = part(w);
  ASSERT_EQ(w.warnings.size(), 1u);
  EXPECT_EQ(w.warnings[0], "the characters of composite font entry 3 were cut");
  // The text still starts at 0x20 and 0x21, so the cut takes characters from the end. The failure
  // message is limited to 400 characters because the list can be huge.
  EXPECT_TRUE(holds(xml, R"(CustomCharacters=" !)")) << xml.substr(0, 400);
}

TEST(Fonts, CompositeFontsReachTheImport) {
  Document d;
  d.major = 16;
  d.fonts = {{0x5, family(0x5, "Kana", {font("Regular", 6)})}, {0x6, family(0x6, "Latin", {font("Bold", 6)})}};
  // The first entry is the base and has no ranges; the second covers 'a' to 'e', which the import
  // must give back as abcde.
  d.composite_fonts = {{0x12, {"Mixed", false}, {cf_entry(0x40, 0x5, {1, 1, 1, 1}), cf_entry(0x41, 0x6, {0, 0, 0, 0}, {{'a', 'e'}})}}};
  files::letter_spread(d);
  const std::vector<std::uint8_t> package = files::written(d, "fonts.indd");
  files::expect_checker_clean(package, "fonts.idml");
  auto imported = vt::idml::import::import_idml(package);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->styles->composite_fonts.size(), 1u);
  // This reference points into imported, and from here on its name hides the font helper above.
  const doc::CompositeFont& font = imported->styles->composite_fonts[0];
  EXPECT_EQ(font.name, "Mixed");
  ASSERT_EQ(font.entries.size(), 2u);
  EXPECT_EQ(font.entries[0].family, "Kana");
  EXPECT_EQ(font.entries[0].characters, "");
  EXPECT_EQ(font.entries[1].family, "Latin");
  EXPECT_EQ(font.entries[1].characters, "abcde");
  EXPECT_FALSE(font.entries[1].scale_option);
}

}  // namespace
}  // namespace vt::indd::idml
