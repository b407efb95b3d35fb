// Layout proportions, spacing between symbol classes, the exact SVG text, and what the writer
// leaves out so that every picture parses.

#include "engine/math/typeset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <string>

#include "engine/math/parse.h"

namespace vt::engine::math {
namespace {

const Fonts& f() { return Fonts::built_in(); }

std::vector<Elem> laid(std::string_view text, double size, MBox* box = nullptr) {
  Boxes boxes;
  const Node n = parse(text);
  const BoxId id = lay_out(n, size, f(), boxes);
  if (box) *box = boxes[id];
  return boxes.elements(id);
}

const TextElem& text_at(const std::vector<Elem>& e, std::size_t i) { return std::get<TextElem>(e.at(i)); }

TEST(MathTypeset, EmptyAndOneLetter) {
  EXPECT_EQ(to_svg("", 12).svg,
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="2.40pt" height="2.40pt" viewBox="0 0 2.400 2.400"></svg>)");
  const Picture x = to_svg("x", 12);
  const double adv = f().advance(U'x', true, 12);
  EXPECT_GT(adv, 3);
  EXPECT_DOUBLE_EQ(x.width, adv + 2.4);
  EXPECT_DOUBLE_EQ(x.height, 0.72 * 12 + 0.22 * 12 + 2.4);
  EXPECT_NE(x.svg.find(R"(height="13.68pt")"), std::string::npos) << x.svg;
  EXPECT_NE(x.svg.find(R"(<text x="1.200" y="9.840" font-family="'Source Serif 4'" font-size="12.000" font-style="italic">x</text></svg>)"),
            std::string::npos)
      << x.svg;
}

TEST(MathTypeset, SpacingBetweenClasses) {
  const double s = 12;
  const auto adv = [&](char32_t c, bool italic = false) { return f().advance(c, italic, s); };
  struct Case {
    const char* text;
    std::size_t element;
    double x;
  };
  const double a = adv(U'a', true), plus = adv(U'+'), minus = adv(U'−'), eq = adv(U'='), comma = adv(U',');
  const Case cases[] = {
      {"a+b", 1, a + 4.0 / 18 * s},
      {"a+b", 2, a + 4.0 / 18 * s + plus + 4.0 / 18 * s},
      {"-a", 1, minus},                              // first: unary, no space
      {"a=-b", 1, a + 5.0 / 18 * s},                 // the relation's space on both sides
      {"a=-b", 2, a + 5.0 / 18 * s + eq + 5.0 / 18 * s},
      {"a=-b", 3, a + 5.0 / 18 * s + eq + 5.0 / 18 * s + minus},  // after a relation: ordinary
      {"a,b", 1, a},                                 // punctuation: nothing before
      {"a,b", 2, a + comma + 3.0 / 18 * s},          // and 3/18 after
      {"a+-b", 2, a + 4.0 / 18 * s + plus + 4.0 / 18 * s},  // the second operator is ordinary
      {"a\\,b", 1, a + s / 6},
  };
  for (const Case& c : cases) EXPECT_NEAR(text_at(laid(c.text, s), c.element).x, c.x, 1e-9) << c.text << " #" << c.element;
}

TEST(MathTypeset, ScriptsFractionsRadicalsAndDelimiters) {
  const double s = 12;
  // A superscript: 0.7 of the size, 0.05 s right of the base, raised at least 0.42 s.
  const auto sup = laid("x^2", s);
  EXPECT_DOUBLE_EQ(text_at(sup, 1).size, 0.7 * s);
  EXPECT_NEAR(text_at(sup, 1).x, f().advance(U'x', true, s) + 0.05 * s, 1e-9);
  EXPECT_NEAR(text_at(sup, 1).y, -0.42 * s, 1e-9);
  // A big operator's limits sit centred above and below it.
  MBox sum_box;
  const auto sum = laid("\\sum_a^b", s, &sum_box);
  const double op_w = f().advance(U'∑', false, 1.5 * s);
  for (const std::size_t i : {1u, 2u}) {
    const TextElem& t = text_at(sum, i);
    const double w = f().advance(t.text == "a" ? U'a' : U'b', true, 0.7 * s);
    EXPECT_NEAR(t.x + w / 2, op_w / 2 + (sum_box.width - op_w) / 2, 1e-9) << t.text;
  }
  EXPECT_LT(text_at(sum, 1).y, 0);
  EXPECT_GT(text_at(sum, 2).y, 0);

  // A fraction of two symbols: parts at 0.85 s, the rule 0.06 s thick and 0.2 s wider.
  MBox frac_box;
  const auto frac = laid("\\frac{a}{b}", s, &frac_box);
  const auto& rule = std::get<RectElem>(frac.at(0));
  EXPECT_DOUBLE_EQ(text_at(frac, 1).size, 0.85 * s);
  EXPECT_NEAR(rule.height, 0.72, 1e-12);
  EXPECT_NEAR(rule.width, std::max(f().advance(U'a', true, 10.2), f().advance(U'b', true, 10.2)) + 2.4, 1e-9);
  EXPECT_NEAR(rule.y, -(0.25 * s + 0.36), 1e-12);

  // The floors: the rule stays 0.4 below 6.67 pt, the radical's stroke below 8 pt.
  struct Floor {
    const char* text;
    double size, stroke;
  };
  for (const Floor& c : {Floor{"\\frac ab", 6.6, 0.4}, Floor{"\\frac ab", 7, 0.42}, Floor{"\\sqrt x", 7.9, 0.4},
                         Floor{"\\sqrt x", 9, 0.45}}) {
    const auto e = laid(c.text, c.size);
    const double got = std::holds_alternative<RectElem>(e[0]) ? std::get<RectElem>(e[0]).height : std::get<PolyElem>(e[0]).stroke;
    EXPECT_NEAR(got, c.stroke, 1e-12) << c.text << " at " << c.size;
  }

  // Parentheses grow to a fraction's height and depth, and stay at the size around one letter.
  MBox body;
  (void)laid("\\frac{a}{b}", s, &body);
  EXPECT_NEAR(text_at(laid("\\left(\\frac{a}{b}\\right)", s), 0).size, body.height + body.depth, 1e-9);
  EXPECT_DOUBLE_EQ(text_at(laid("\\left(x\\right)", s), 0).size, s);
}

TEST(MathTypeset, TheWriterEscapesAndLeavesOutWhatXmlForbids) {
  const std::string amp = to_svg("\\text{a<b&c}", 12).svg;
  for (const char* t : {">a</text>", ">&lt;</text>", ">b</text>", ">&amp;</text>", ">c</text>"})
    EXPECT_NE(amp.find(t), std::string::npos) << t;
  // A character the serif faces lack is written in the sans face and never slanted.
  const std::string cjk = to_svg("中", 12).svg;
  EXPECT_NE(cjk.find("font-family=\"'Source Sans 3'\""), std::string::npos) << cjk;
  EXPECT_EQ(cjk.find("italic"), std::string::npos) << cjk;
  // C0 controls leave, vertical tab, form feed and NEL become blanks, U+FFFE and U+FFFF leave.
  const std::string ctl = to_svg("\x01\\text{a\x0b" "b\x0c" "c\xc2\x85" "d\x02}\xef\xbf\xbe\xef\xbf\xbf", 12).svg;
  for (const char c : ctl) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20) << int(c);
  EXPECT_EQ(ctl.find("\xc2\x85"), std::string::npos);
  EXPECT_EQ(ctl.find("\xef\xbf\xbe"), std::string::npos);
  EXPECT_EQ(ctl.find("\xef\xbf\xbf"), std::string::npos);
  std::size_t blanks = 0;
  for (std::size_t at = 0; (at = ctl.find("> </text>", at)) != std::string::npos; ++at) ++blanks;
  EXPECT_EQ(blanks, 3u);
}

struct Comma : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(MathTypeset, NumbersDoNotFollowTheLocale) {
  const std::string before = to_svg("\\frac{1}{2}+\\sqrt[3]{x}", 10.5).svg;
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Comma));
  const std::string after = to_svg("\\frac{1}{2}+\\sqrt[3]{x}", 10.5).svg;
  std::locale::global(saved);
  EXPECT_EQ(before, after);
  EXPECT_NE(before.find(R"(font-size="10.500")"), std::string::npos) << before;
}

TEST(MathTypeset, DeepChainsLayOutWithoutStack) {
  std::string text;
  for (int i = 0; i < 100'000; ++i) text += "\\frac";
  text += "x";
  const Picture p = to_svg(text, 12);
  EXPECT_TRUE(std::isfinite(p.width) && std::isfinite(p.height));
  EXPECT_TRUE(p.svg.ends_with("</svg>"));
}

}  // namespace
}  // namespace vt::engine::math
