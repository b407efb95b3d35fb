// The style sheet's fonts: the pairs the paragraph styles use, file names and types, CSS weights
// and generic families.

#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/styles.h"
#include "epub/fonts.h"

namespace vt::epub {
namespace {

// Checks how font names become CSS: css_weight_style reads a weight and slant from a style name,
// generic_family picks the fallback family, font_file derives a path and media type, and
// stylesheet_fonts gathers the (family, style) pairs a document's paragraph styles resolve to. The
// first three run on tables of literals. The last test builds a chain of styles, because a pair
// may come partly from a style and partly from the one it is based on.
TEST(CssWeightStyle, ReadsTheFirstWeightWordAndTheSlant) {
  struct Case {
    std::string_view name;
    std::uint16_t weight;
    std::string_view style;
  };
  // "Semi Bold" must give 600 and "Extra Bold Italic" 800, so the two-word weights have to be
  // recognised before plain Bold's 700 is. A name without a weight word means 400, and Oblique
  // counts as italic.
  const Case cases[] = {{"Regular", 400, "normal"},        {"Bold Italic", 700, "italic"},
                        {"SemiBold", 600, "normal"},       {"Semi Bold", 600, "normal"},
                        {"Semi-Bold", 600, "normal"},      {"Black Oblique", 900, "italic"},
                        {"Extra Bold Italic", 800, "italic"}, {"ExtraLight", 200, "normal"},
                        {"Light", 300, "normal"},          {"Thin", 100, "normal"},
                        {"Oblique", 400, "italic"},        {"DemiBold", 600, "normal"},
                        {"Heavy", 900, "normal"},          {"Medium Italic", 500, "italic"},
                        {"", 400, "normal"}};
  for (const Case& c : cases) EXPECT_EQ(css_weight_style(c.name), (WeightStyle{c.weight, c.style})) << c.name;
}

TEST(GenericFamily, TheMapWhenGenericElseTheName) {
  // Source Code Pro shows a map entry winning over the word Code in the name. "math" is not
  // accepted as a generic here, so Odd Sans is judged by its name.
  const GenericFamilies map{{"Brush", "cursive"}, {"Source Code Pro", "serif"}, {"Odd Sans", "math"}};
  struct Case {
    std::string_view family, generic;
  };
  // Barcode ends in "code" but stays serif, unlike Fira Code: the word must stand alone.
  const Case cases[] = {{"Brush", "cursive"},
                        {"Source Code Pro", "serif"},
                        {"Odd Sans", "sans-serif"},
                        {"Fira Code", "monospace"},
                        {"Courier New", "monospace"},
                        {"Consolas", "monospace"},
                        {"DejaVu Sans Mono", "monospace"},
                        {"Franklin Gothic", "sans-serif"},
                        {"Helvetica Neue", "sans-serif"},
                        {"Minion Pro", "serif"},
                        {"Barcode", "serif"},
                        {"", "serif"}};
  for (const Case& c : cases) EXPECT_EQ(generic_family(c.family, map), c.generic) << c.family;
}

TEST(FontFile, TypedByItsFirstBytesAndNamedByFamilyAndStyle) {
  struct Case {
    std::size_t index;
    std::string_view family, style, magic, path, type;
  };
  // Runs of characters other than ASCII letters and digits shrink to one hyphen, so " A/b..c "
  // with "--X--" gives a-b-c-x, and an empty style adds no hyphen. Data that begins with none of
  // wOF2, wOFF and OTTO, or is too short to, is taken as ttf.
  const Case cases[] = {{2, "Inter", "Regular", "wOF2", "fonts/2-inter-regular.woff2", "font/woff2"},
                        {0, "Minion Pro", "Bold Italic", "OTTO", "fonts/0-minion-pro-bold-italic.otf", "font/otf"},
                        {1, "Noto Sans", "Regular", "wOFF", "fonts/1-noto-sans-regular.woff", "font/woff"},
                        {3, " A/b..c ", "--X--", "ttcf", "fonts/3-a-b-c-x.ttf", "font/ttf"},
                        {4, "Short", "", "OT", "fonts/4-short.ttf", "font/ttf"},
                        {5, "Caf\xC3\xA9 \"X\"", "Bold", "true", "fonts/5-caf-x-bold.ttf", "font/ttf"}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> data(c.magic.begin(), c.magic.end());
    const FontFile file = font_file(c.index, FontView{c.family, c.style, data});
    EXPECT_EQ(file.path, c.path) << c.family;
    EXPECT_EQ(file.media_type, c.type) << c.family;
  }
}

TEST(StylesheetFonts, EachResolvedPairOnceInStoredOrder) {
  doc::Document d;
  doc::Styles& styles = d.styles_mut();
  styles = doc::Styles::builtin();
  // An attribute passed as nullopt is left unset and so inherited; the empty family of "Empty" is
  // set, and yields no pair.
  const auto add = [&](std::string name, std::optional<std::string> based_on, std::optional<std::string> family,
                       std::optional<std::string> style) {
    doc::ParagraphStyle s;
    s.name = std::move(name);
    s.based_on = std::move(based_on);
    if (family) s.chars.set_font_family(*family);
    if (style) s.chars.set_font_style(*style);
    styles.paragraph.push_back(std::move(s));
  };
  styles.paragraph.mut().front().chars.set_font_family("Never Used");  // "[No Paragraph Style]"
  add("Body", "[Basic Paragraph]", "Minion Pro", std::nullopt);
  add("Body Bold", "Body", std::nullopt, "Bold");     // family through the chain
  add("Body again", "Body", std::nullopt, std::nullopt);  // the same pair as "Body"
  add("Empty", std::nullopt, "", "Bold");
  add("Inter", std::nullopt, "Inter", "Regular");
  const std::vector<std::pair<std::string, std::string>> want{{"Source Serif 4", "Regular"},
                                                              {"Minion Pro", "Regular"},
                                                              {"Minion Pro", "Bold"},
                                                              {"Inter", "Regular"}};
  // Makes sure the "Never Used" font really went to the style that is to be passed over; on
  // another style the comparison would mean something else.
  ASSERT_EQ(styles.paragraph.front().name, "[No Paragraph Style]");
  EXPECT_EQ(stylesheet_fonts(d), want);
}

}  // namespace
}  // namespace vt::epub
