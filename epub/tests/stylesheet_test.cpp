// Classes, the export mapping and the style sheet; the sheet of a document of fifty styles read by
// a CSS parser (python3-tinycss2) that must find every selector a class of the maps and every
// colour the swatch's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "color/color.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "epub/stylesheet.h"

namespace vt::epub {
namespace {

// A style hangs off "[Basic Paragraph]" unless the caller passes another parent; std::nullopt
// makes a root that inherits nothing.
doc::ParagraphStyle para(std::string name, std::optional<std::string> based_on = "[Basic Paragraph]") {
  doc::ParagraphStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  return s;
}

doc::CharacterStyle character(std::string name) {
  doc::CharacterStyle s;
  s.name = std::move(name);
  return s;
}

// Each call builds a fresh document, so a test may change its styles and swatches freely. The
// added Brick is written as #cc331a: 0.8 × 255 = 204 = cc, 0.2 × 255 = 51 = 33, and 0.1 × 255 =
// 25.5 rounds up to 26 = 1a.
doc::Document document() {
  doc::Document d;
  d.styles_mut() = doc::Styles::builtin();
  d.swatches_mut() = color::default_swatches();
  d.swatches_mut().push_back(color::Swatch::color("Brick", color::Color::rgb(0.8f, 0.2f, 0.1f)));
  return d;
}

/// The rule of the sheet that starts with `selector` and a blank.
std::string rule_of(std::string_view sheet, std::string_view selector) {
  // The blank and brace belong to the match, so ".big" can't find a rule for ".bigger" or for
  // ".big.other". The search reads line by line and so needs each rule to stay on one line of the
  // sheet.
  const std::string start = std::string(selector) + " { ";
  for (const std::string& line : test_tools::lines_of(sheet))
    if (line.starts_with(start)) return line;
  // A found line holds at least the selector and brace, so comparing the result with "" proves
  // that no such rule was written.
  return {};
}

TEST(ClassNames, UniqueAfterSluggingInStoredOrder) {
  const std::string_view names[] = {"Body", "body", "BODY", "Heading 1", "heading-1", "body-2", "Body", "***"};
  const ClassMap map = class_names(names);
  // Traced in order: "Body" takes body, "body" body-2, "BODY" body-3. "body-2" then finds its own
  // slug taken and becomes body-2-2. The second "Body" gets body-4, which replaces the first
  // entry, since the map holds one class per name. "***" leaves no slug and falls back to basic.
  const ClassMap want{{"Body", "body-4"},          {"body", "body-2"},       {"BODY", "body-3"},
                      {"Heading 1", "heading-1"},  {"heading-1", "heading-1-2"},
                      {"body-2", "body-2-2"},      {"***", "basic"}};
  EXPECT_EQ(map, want);
  EXPECT_EQ(class_names(names), map);
}

TEST(ExportMapping, AllowedElementsClassesAndTheCaptionOutsideAFigure) {
  doc::Document d = document();
  doc::Styles& s = d.styles_mut();
  for (const char* name : {"Seven", "Upper", "Caption", "Head", "Marked", "Plain"}) s.paragraph.push_back(para(name));
  // The key's prefix, "p:" or "c:", keeps a paragraph style and a character style of the same name
  // apart. An empty class means the one from the class map. Neither h7 nor the upper-case H1 is
  // accepted as an element, so both come out as p.
  s.export_tags["p:Seven"] = {"h7", "", false};
  s.export_tags["p:Upper"] = {"H1", "", false};
  s.export_tags["p:Caption"] = {"figcaption", "cap", false};
  s.export_tags["p:Head"] = {"h2", "", true};
  // The literal is split because a hex escape takes in every hex digit that follows: "\x01b" would
  // be one character, not two. The cases expect the escaped characters to go and the blank to
  // stay, which leaves the two classes "abc" and "d".
  s.export_tags["p:Marked"] = {"p", "a\x01" "b\xEE\x80\x8B" "c\xEF\xBF\xBE d", false};
  s.character.push_back(character("Loud"));
  s.character.push_back(character("Heading"));
  s.export_tags["c:Loud"] = {"strong", "loud", false};
  // An h1 is refused for a character style, whose text sits inside a paragraph, and the mapping
  // falls back to span.
  s.export_tags["c:Heading"] = {"h1", "", false};
  const ClassMap paras = para_classes(s), chars = char_classes(s);
  struct Case {
    std::string_view name;
    bool character;
    InFigure figure;
    Mapping want;
  };
  // Caption appears twice because figcaption is accepted only inside a figure; elsewhere the
  // element becomes p but the class cap is kept. "Not A Style", and "Plain" asked for as a
  // character style, are in neither map they are looked up in, so their class is the slug of the
  // name.
  const Case cases[] = {
      {"Seven", false, InFigure::no, {"p", "seven"}},
      {"Upper", false, InFigure::no, {"p", "upper"}},
      {"Caption", false, InFigure::no, {"p", "cap"}},
      {"Caption", false, InFigure::yes, {"figcaption", "cap"}},
      {"Head", false, InFigure::no, {"h2", "head"}},
      {"Marked", false, InFigure::no, {"p", "abc d"}},
      {"Plain", false, InFigure::no, {"p", "plain"}},
      {"Not A Style", false, InFigure::no, {"p", "not-a-style"}},
      {"Loud", true, InFigure::no, {"strong", "loud"}},
      {"Heading", true, InFigure::no, {"span", "heading"}},
      {"Plain", true, InFigure::no, {"span", "plain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The class map has to be of the same kind as the flag, or a character style would be looked
    // up among the paragraph classes.
    EXPECT_EQ(export_mapping(s, c.name, c.character, c.character ? chars : paras, c.figure), c.want);
  }
}

TEST(ClassSelector, EscapesWhatAnIdentifierCannotHold) {
  struct Case {
    std::string_view attr;
    // Holds no value when the attribute names no class, that is when it is empty or all white
    // space.
    std::optional<std::string> selector;
  };
  // The value is split at white space and each class gets its own dot. A character that can't
  // stand in its place is written as its hex code and a blank: a leading "2" becomes "\32 ". The
  // blank ends the escape; without it "\32col" would take the "c" as a further hex digit. A digit
  // after a leading hyphen is escaped too, while one later in the name, as in "a1-2", stays as it
  // is.
  const Case cases[] = {{"note 2col", ".note.\\32 col"},
                        {"2col", ".\\32 col"},
                        {"-", ".\\2d "},
                        {"-1a", ".-\\31 a"},
                        {"a1-2", ".a1-2"},
                        {"\t a\nb\f\r", ".a.b"},
                        {"a.b#c", ".a\\2e b\\23 c"},
                        {"x</style>", ".x\\3c \\2f style\\3e "},
                        {"caf\xC3\xA9", ".caf\xC3\xA9"},
                        {"_x", "._x"},
                        {" \t ", std::nullopt},
                        {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(class_selector(c.attr), c.selector) << c.attr;
}

TEST(OverrideCss, OnlyTheOverridesItWritesInOrder) {
  const doc::Document d = document();
  doc::CharAttrs all;
  all.set_font_style("Bold Italic").set_fill("Brick").set_fill_tint(0.5f).set_underline(true);
  // The size and the strikethrough are set here but missing from the expected text: an override
  // carries neither into the CSS.
  all.set_capitalization(doc::Capitalization::all_caps).set_size(30).set_strikethrough(true);
  // The half tint is taken from the document's own resolution, so the test checks that the
  // override uses the same colour without fixing the tint formula.
  const std::array<std::uint8_t, 4> half = d.resolve_color("Brick", 0.5f)->to_rgba8(1.0f);
  EXPECT_EQ(override_css(d, all), fmt::format("font-weight: bold; font-style: italic; color: #{:02x}{:02x}{:02x}; "
                                              "text-decoration: underline; text-transform: uppercase;",
                                              half[0], half[1], half[2]));
  doc::CharAttrs off;
  // Each of these three yields nothing: an underline switched off, small caps, and a fill whose
  // swatch doesn't exist.
  off.set_underline(false).set_capitalization(doc::Capitalization::small_caps).set_fill("No Such Swatch");
  EXPECT_EQ(override_css(d, off), "");
  doc::CharAttrs fill;
  fill.set_fill("Brick");
  EXPECT_EQ(override_css(d, fill), "color: #cc331a;");
}

TEST(Stylesheet, LengthsInEmOfTheBaseSizeAndTheRulesAsWritten) {
  doc::Document d = document();
  doc::Styles& s = d.styles_mut();
  // This size is the divisor for the lengths below: 6 / 12 gives 0.500em, 3 / 12 gives 0.250em,
  // -1.5 / 12 gives -0.125em, and a size of 18 gives 1.500em.
  s.para_mut("[Basic Paragraph]")->chars.set_size(12);
  doc::ParagraphStyle spaced = para("Spaced");
  spaced.para.set_space_before(6).set_left_indent(3).set_first_line_indent(-1.5).set_align(doc::Align::fully_justified);
  spaced.para.set_hyphenate(false);
  // Tracking counts thousandths of an em, so 50 becomes 0.050em. The leading of 14.4 over a size
  // of 12 becomes a line height of 1.200, without a unit.
  spaced.chars.set_tracking(50).set_leading(doc::Leading::points(14.4)).set_font_family("Say \"Hi\"");
  s.paragraph.push_back(spaced);
  doc::ParagraphStyle big = para("Big");
  big.chars.set_size(18).set_font_style("Semi Bold Italic").set_fill("Brick").set_underline(true);
  big.chars.set_strikethrough(true).set_capitalization(doc::Capitalization::small_caps);
  big.para.set_align(doc::Align::away_from_spine);
  s.paragraph.push_back(big);
  // The child switches off only the underline, so the strikethrough inherited from Big must
  // survive alone, and all caps replaces the parent's small caps.
  doc::ParagraphStyle child = para("Child", "Big");
  child.chars.set_capitalization(doc::Capitalization::all_caps).set_underline(false);
  s.paragraph.push_back(child);
  doc::CharacterStyle bare = character("Bare");
  s.character.push_back(bare);
  // The slug would start with a digit, so the class gets a prefix and becomes s-2-red.
  doc::CharacterStyle red = character("2 Red");
  red.chars.set_fill("Brick").set_font_style("Bold").set_size(6);
  s.character.push_back(red);

  // The map gives a generic family for Minion only, which no style here uses, so the families in
  // the rules below end in the default, serif. The empty last argument embeds no fonts, hence no
  // @font-face rule.
  const std::string sheet = stylesheet_with(d, {{"Minion", "sans-serif"}}, {});
  const std::array<std::uint8_t, 4> black = d.resolve_color("[Black]")->to_rgba8(1.0f);
  const std::string black_hex = fmt::format("#{:02x}{:02x}{:02x}", black[0], black[1], black[2]);
  EXPECT_EQ(sheet.find("@font-face"), std::string::npos);
  // The margins run top, right, bottom, left, so the space before comes first and the left indent
  // last. The quotes in the family are escaped as "\22 " to keep them from ending the CSS string.
  EXPECT_EQ(rule_of(sheet, ".spaced"),
            ".spaced { text-align: justify; margin: 0.500em 0.000em 0.000em 0.250em; text-indent: -0.125em; "
            "line-height: 1.200; hyphens: manual; font-family: \"Say \\22 Hi\\22 \", serif; font-weight: 400; "
            "font-style: normal; font-size: 1.000em; letter-spacing: 0.050em; color: " +
                black_hex + "; }");
  EXPECT_EQ(rule_of(sheet, ".big"),
            ".big { text-align: right; margin: 0.000em 0.000em 0.000em 0.000em; text-indent: 0.000em; "
            "line-height: 1.200; hyphens: auto; -webkit-hyphens: auto; font-family: \"Source Serif 4\", serif; "
            "font-weight: 600; font-style: italic; font-size: 1.500em; font-variant: small-caps; "
            "text-decoration: underline line-through; color: #cc331a; }");
  // Through the based-on chain: the parent's size, alignment and colour, its own caps.
  const std::string child_rule = rule_of(sheet, ".child");
  // Searched for piece by piece, so this check rests only on the inherited and overridden values
  // and not on the rest of the rule.
  for (const char* part : {"text-align: right;", "font-size: 1.500em;", "text-transform: uppercase;",
                           "text-decoration: line-through;", "color: #cc331a;"})
    EXPECT_NE(child_rule.find(part), std::string::npos) << part;
  EXPECT_EQ(child_rule.find("letter-spacing"), std::string::npos);
  // A character style that sets nothing still gets its rule, though an empty one; a paragraph
  // style is written out with its inherited values.
  EXPECT_EQ(rule_of(sheet, ".bare"), ".bare { }");
  EXPECT_EQ(rule_of(sheet, ".s-2-red"), ".s-2-red { font-weight: bold; color: #cc331a; font-size: 0.500em; }");
  // The built-in "[None]" and "[No Paragraph Style]" have no rule at all.
  EXPECT_EQ(rule_of(sheet, ".none"), "");
  EXPECT_EQ(rule_of(sheet, ".no-paragraph-style"), "");
  EXPECT_NE(sheet.find("body { margin: 0 5%; font-size: 1em; }\nfigure { margin: 1em 0; text-align: center; }\n"
                       "figure img { max-width: 100%; }\nh1, h2, h3 { font-size: inherit; margin: 0; }\n"),
            std::string::npos);
}

TEST(Stylesheet, BaseSizeBelowOneOrNotANumberCountsAsOne) {
  // With a base counted as 1, the size 2 gives 2.000em; dividing by 0.5 would give 4.000em. NaN
  // needs its own case because a plain "base < 1" is false for it.
  for (const double base : {0.5, std::nan("")}) {
    doc::Document d = document();
    doc::Styles& s = d.styles_mut();
    s.para_mut("[Basic Paragraph]")->chars.set_size(base);
    doc::ParagraphStyle two = para("Two", std::nullopt);
    two.chars.set_size(2);
    s.paragraph.push_back(two);
    EXPECT_NE(rule_of(stylesheet_with(d, {}, {}), ".two").find("font-size: 2.000em;"), std::string::npos) << base;
  }
}

TEST(Stylesheet, FontFaceRulePerEmbeddedFontWithEscapedFamily) {
  const doc::Document d = document();
  const std::vector<std::uint8_t> woff2{'w', 'O', 'F', '2', 0};
  // The position in this list opens the file name, which keeps two fonts with the same slug apart.
  // The extension follows the data: bytes that start with wOF2 give .woff2, the empty data gives
  // .ttf. Black is written as weight 900 and Oblique as italic.
  const FontView fonts[] = {{"Inter", "Regular", woff2}, {"Evil\"</style>", "Black Oblique", {}}};
  const std::string sheet = stylesheet_with(d, {}, fonts);
  EXPECT_TRUE(sheet.starts_with(
      "@font-face { font-family: \"Inter\"; src: url(\"fonts/0-inter-regular.woff2\"); font-weight: 400; "
      "font-style: normal; }\n"
      "@font-face { font-family: \"Evil\\22 \\3c /style\\3e \"; src: url(\"fonts/1-evil-style-black-oblique.ttf\"); "
      "font-weight: 900; font-style: italic; }\nbody {"))
      << sheet;
}

/// Reads a sheet with tinycss2: exits non-zero on any parse error, a selector that is not a chain
/// of classes, a declaration list that does not parse, or a rule appended after the sheet that is
/// not read as the last rule (an unclosed block swallows it); else prints each rule's classes and
/// its colour.
constexpr std::string_view k_check_css = R"(import sys, tinycss2
css = open(sys.argv[1], encoding='utf-8').read()
rules = [r for r in tinycss2.parse_stylesheet(css + '\n.end-of-sheet { }') if r.type != 'whitespace']
if any(r.type == 'error' for r in rules): sys.exit('parse error')
last = rules.pop()
if last.type != 'qualified-rule' or tinycss2.serialize(last.prelude).strip() != '.end-of-sheet': sys.exit('unclosed')
for rule in rules:
    if rule.type == 'at-rule' and rule.at_keyword == 'font-face': continue
    if rule.type != 'qualified-rule': sys.exit('unexpected ' + rule.type)
    decls = tinycss2.parse_declaration_list(rule.content, skip_whitespace=True)
    if any(d.type != 'declaration' for d in decls): sys.exit('bad declarations in ' + tinycss2.serialize(rule.prelude))
    prelude = [t for t in rule.prelude if t.type != 'whitespace']
    text = tinycss2.serialize(rule.prelude).strip()
    if text in ('body', 'figure', 'figure img', 'h1, h2, h3'): continue
    if len(prelude) % 2 or not prelude: sys.exit('odd selector ' + text)
    classes = []
    for dot, ident in zip(prelude[::2], prelude[1::2]):
        if dot.type != 'literal' or dot.value != '.' or ident.type != 'ident': sys.exit('not a class: ' + text)
        classes.append(ident.value)
    colour = [d for d in decls if d.name == 'color']
    hexes = [t.value for d in colour for t in d.value if t.type == 'hash']
    print(' '.join(classes), hexes[0] if hexes else '-')
)";

struct Checked {
  int status = -1;
  std::vector<std::string> lines;
};

// The file has one fixed name, so two calls must not overlap; the one test that uses it calls it
// in sequence.
Checked check_css(const std::string& sheet) {
  const std::string path = ::testing::TempDir() + "epub_sheet.css";
  // The stream is a temporary, destroyed at the end of this statement, so the sheet is flushed and
  // closed before Python opens it.
  std::ofstream(path, std::ios::binary) << sheet;
  // The script goes in through -c, which makes the path sys.argv[1]. Its messages are discarded,
  // so a failure shows only in the status.
  const test_tools::ToolRun run = test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(k_check_css) +
                                                          " " + test_tools::shell_quote(path) + " 2>/dev/null");
  std::remove(path.c_str());
  return {run.status, test_tools::lines_of(run.out)};
}

TEST(Stylesheet, FiftyStylesParseAndMeetTheirClassesAndSwatches) {
  doc::Document d = document();
  doc::Styles& s = d.styles_mut();
  std::map<std::string, std::string> swatch_of;  // class → swatch
  for (int i = 0; i < 40; ++i) {
    const std::string swatch = fmt::format("Swatch {}", i);
    d.swatches_mut().push_back(color::Swatch::color(
        swatch, i % 2 ? color::Color::cmyk(i / 40.0f, 0.3f, 1 - i / 40.0f, 0.1f)
                      : color::Color::rgb(i / 40.0f, 0.5f, 1 - i / 40.0f)));
    // Names that collide after slugging, start with digits and hold markup and quotes.
    const std::string name = i % 4 == 0 ? fmt::format("Body {}", i / 4)
                             : i % 4 == 1 ? fmt::format("body-{}", i / 4)
                             : i % 4 == 2 ? fmt::format("{} <b>\"x\"</b>", i)
                                          : fmt::format("Caf\xC3\xA9 {}", i);
    // Neighbouring names collide on purpose: i = 4 gives "Body 1" and i = 5 gives "body-1", both
    // with the slug body-1.
    doc::ParagraphStyle p = para(name);
    // Every third style, from 0 on, has a tint of 0.4, so a sheet that ignored tints would fail
    // the colour check. Every fifth has a family with a quote and a backslash, which would break
    // the string if left unescaped.
    p.chars.set_fill(swatch).set_fill_tint(i % 3 ? 1.0f : 0.4f).set_font_family(i % 5 ? "Inter" : "Odd\"Family\\");
    s.paragraph.push_back(p);
  }
  // "Body 3" is the style made at i = 12. Its class holds two names, so its rule needs a chained
  // selector with an escaped digit.
  s.export_tags["p:Body 3"] = {"h1", "head 2col", false};
  for (int i = 0; i < 10; ++i) {
    // Even numbers from 2 on collide with the one before: i = 1 gives "Emph 1" and i = 2 gives
    // "emph-1".
    doc::CharacterStyle c = character(i % 2 ? fmt::format("Emph {}", i) : fmt::format("emph-{}", i - 1));
    if (i % 3 == 0) c.chars.set_fill(fmt::format("Swatch {}", i));
    s.character.push_back(c);
  }
  const std::string sheet = stylesheet_with(d, {{"Inter", "sans-serif"}}, {});
  const Checked checked = check_css(sheet);
  // This has to stop the test: if Python or tinycss2 can't run, the status is non-zero too, and
  // the checks on broken sheets at the end would pass without having parsed anything.
  ASSERT_EQ(checked.status, 0) << sheet;

  const ClassMap paras = para_classes(s), chars = char_classes(s);
  std::set<std::string> classes;
  for (const auto& [name, cls] : paras) classes.insert(cls);
  for (const auto& [name, cls] : chars) classes.insert(cls);
  // These two come from the export tag and so are in neither class map. The parser hands back
  // identifiers unescaped, so the plain "2col" is what the output holds.
  classes.insert("head");
  classes.insert("2col");
  // Every rule but the two left out ("[No Paragraph Style]", "[None]").
  EXPECT_EQ(checked.lines.size(), s.paragraph.size() - 1 + s.character.size() - 1);
  std::size_t coloured = 0;
  for (const std::string& line : checked.lines) {
    SCOPED_TRACE(line);
    // Splits at blanks; a line such as "head 2col 80bf40" gives two classes and then the colour.
    // When no blank is left, find returns npos, min turns it into the line's length, and the last
    // word ends the loop.
    const std::vector<std::string> words = [&] {
      std::vector<std::string> w;
      for (std::size_t at = 0; at <= line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        w.push_back(line.substr(at, end - at));
        at = end + 1;
      }
      return w;
    }();
    for (std::size_t i = 0; i + 1 < words.size(); ++i) EXPECT_TRUE(classes.contains(words[i])) << words[i];
    const std::string& colour = words.back();
    if (colour == "-") continue;
    // The rule's style: a paragraph style's fill is at its tint, a character style's at 1.
    const auto expect_swatch = [&](const doc::CharAttrs& chars, float tint) {
      // The bytes are worked out here from the resolved floats, clamped and rounded, so the
      // sheet's hex digits are compared with a separate calculation.
      const color::Float3 rgb = d.resolve_color(*chars.fill(), tint)->to_rgb();
      const auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
      EXPECT_EQ(colour, fmt::format("{:02x}{:02x}{:02x}", byte(rgb[0]), byte(rgb[1]), byte(rgb[2])));
      // Counted so that the test can tell that the comparisons really ran; a rule that matched no
      // style would otherwise pass in silence.
      ++coloured;
    };
    for (const doc::ParagraphStyle& p : s.paragraph) {
      const std::string cls = export_mapping(s, p.name, false, paras, InFigure::no).class_name;
      // Only the first class is compared, which is enough as "head" belongs to one style. The tint
      // is read without a check, so a paragraph style given a fill here must be given a tint as
      // well.
      if (p.chars.fill() && cls.substr(0, cls.find(' ')) == words[0]) expect_swatch(p.chars, *p.chars.fill_tint());
    }
    for (const doc::CharacterStyle& c : s.character)
      if (c.chars.fill() && chars.at(c.name) == words[0]) expect_swatch(c.chars, 1.0f);
  }
  // All 40 paragraph styles have a fill, and of the character styles those at 0, 3, 6 and 9: 40 +
  // 4 = 44.
  EXPECT_EQ(coloured, 44u);

  // The check can fail: a brace taken out anywhere is caught.
  for (const std::size_t at : {sheet.find('{'), sheet.find('}', sheet.size() / 2), sheet.rfind('}')}) {
    std::string broken = sheet;
    broken.erase(at, 1);
    // Losing the last brace is the subtle case: CSS closes an open block at the end of the input
    // without an error. The rule that the script appends is then read as part of that block, and
    // its absence at the end gives the failure.
    EXPECT_NE(check_css(broken).status, 0) << "without the brace at " << at;
  }
}

}  // namespace
}  // namespace vt::epub
