// The notation's parse trees, and input nested far past what a recursive reader could take.

#include "engine/math/parse.h"

#include <gtest/gtest.h>

#include <string>

namespace vt::engine::math {
namespace {

// An input and the text print gives for its tree. Scripts print as base, superscript, subscript
// and a radical as radicand, index, with "-" for a part that is absent; row() is a part that is
// there but empty.
struct Case {
  const char* input;
  const char* tree;
};

// Input is never refused: each malformed case has a tree of its own. Missing arguments become
// empty rows, a group left open ends with the input, and an unknown command becomes text with its
// backslash. The place matters too: a leading ^ raises over an empty base at the top, but is an
// ordinary symbol right after \left(.
TEST(MathParse, Trees) {
  const Case cases[] = {
      {"", "row()"},
      {"x^2_i", "row(scripts(sym(x,var) sym(2,num) sym(i,var)))"},
      {"x_i^2", "row(scripts(sym(x,var) sym(2,num) sym(i,var)))"},
      {"x^a^b", "row(scripts(sym(x,var) sym(b,var) -))"},
      {"x ^ {2}", "row(scripts(sym(x,var) row(sym(2,num)) -))"},
      {"^2", "row(scripts(row() sym(2,num) -))"},
      {"x^23", "row(scripts(sym(x,var) sym(23,num) -))"},
      {"\\frac12", "row(frac(sym(12,num) row()))"},
      {"\\frac{1}{2}", "row(frac(row(sym(1,num)) row(sym(2,num))))"},
      {"\\frac 1 2", "row(frac(sym(1,num) sym(2,num)))"},
      {"\\dfrac ab\\tfrac", "row(frac(sym(a,var) sym(b,var)) frac(row() row()))"},
      {"2x", "row(sym(2,num) sym(x,var))"},
      {"x2.5.1", "row(sym(x,var) sym(2.5.1,num))"},
      {"a-b", "row(sym(a,var) sym(−,bin) sym(b,var))"},
      {"-a", "row(sym(−,bin) sym(a,var))"},
      {"a*b+c", "row(sym(a,var) sym(∗,bin) sym(b,var) sym(+,bin) sym(c,var))"},
      {"x'", "row(sym(x,var) sym(′,ord))"},
      {"a,b;c<d=e>f|/!", "row(sym(a,var) sym(,,punct) sym(b,var) sym(;,punct) sym(c,var) sym(<,rel) sym(d,var) "
                        "sym(=,rel) sym(e,var) sym(>,rel) sym(f,var) sym(|,ord) sym(/,ord) sym(!,ord))"},
      {"é中", "row(sym(é,var) sym(中,var))"},
      {"\\sqrt[3]{x}", "row(sqrt(row(sym(x,var)) row(sym(3,num))))"},
      {"\\sqrt x", "row(sqrt(sym(x,var) -))"},
      {"\\sqrt[3x", "row(sqrt(row() row(sym(3,num) sym(x,var))))"},
      {"\\sqrt[}]{x}", "row(sqrt(row(sym(x,var)) row(sym(},ord))))"},
      {"\\left(\\frac{a}{b}\\right)", "row(delim((,),row(frac(row(sym(a,var)) row(sym(b,var))))))"},
      {"\\left.x\\right)", "row(delim(,),row(sym(x,var))))"},
      {"\\left(x", "row(delim((,,row(sym(x,var))))"},
      {"\\left(x^2\\right)", "row(delim((,),row(scripts(sym(x,var) sym(2,num) -))))"},
      {"\\left(^2\\right)", "row(delim((,),row(sym(^,ord) sym(2,num))))"},
      {"\\left(x\\rightarrow y\\right)", "row(delim((,),row(sym(x,var) sym(→,rel) sym(y,var))))"},
      {"\\left\\langle x\\right\\rangle", "row(delim(⟨,⟩,row(sym(x,var))))"},
      {"\\left\\| x\\right|", "row(delim(‖,|,row(sym(x,var))))"},
      {"\\left\\{ x\\right\\}", "row(delim({,},row(sym(x,var))))"},
      {"\\left\\foo x\\right a", "row(delim(,a,row(sym(x,var))))"},
      {"\\text{a {b} c}", "row(text(a {b} c))"},
      {"\\text x", "row(text(x))"},
      {"\\text{ab", "row(text(ab))"},
      {"\\mathrm{d}x", "row(text(d) sym(x,var))"},
      {"\\sin x", "row(text(sin) sym(x,var))"},
      {"\\alpha\\varepsilon\\Gamma", "row(sym(α,var) sym(ε,var) sym(Γ,ord))"},
      {"\\Alpha", "row(text(\\Alpha))"},
      {"a\\,b", "row(sym(a,var) space(0.1667) sym(b,var))"},
      {"a\\!b\\ \\quad\\qquad", "row(sym(a,var) space(-0.1667) sym(b,var) space(0.2500) space(1.0000) space(2.0000))"},
      {"\\{\\}\\#\\_", "row(sym({,punct) sym(},punct) sym(#,ord) sym(_,ord))"},
      {"\\le\\times\\infty", "row(sym(≤,rel) sym(×,bin) sym(∞,ord))"},
      {"}", "row(sym(},ord))"},
      {"{a", "row(row(sym(a,var)))"},
      {"\\", "row(text(\\))"},
      {"\\\\", "row(text(\\\\))"},
      {"\\right)", "row(text(\\right) sym(),ord))"},
      {"\\sum_{k}^n\\int", "row(scripts(op(∑) sym(n,var) row(sym(k,var))) op(∫))"},
      {"\v x\xc2\x85y\xe3\x80\x80z", "row(sym(x,var) sym(y,var) sym(z,var))"},
      {"\xff", "row(sym(\xef\xbf\xbd,ord))"},
  };
  // The input is added to the message because all cases share this one line.
  for (const Case& c : cases) EXPECT_EQ(print(parse(c.input)), c.tree) << c.input;
}

// A name is a run of ASCII letters or else one single character of any kind, and at the end of
// input it is empty. The rest column shows that reading the name takes nothing beyond it: after
// frac12 the 12 is still there as one number.
TEST(MathParse, CommandNames) {
  struct C {
    const char* after_backslash;
    std::u32string name;
    const char* rest;
  };
  for (const C& c : {C{"frac12", U"frac", "row(sym(12,num))"}, C{"12", U"1", "row(sym(2,num))"}, C{"", U"", "row()"},
                     C{"éa", U"é", "row(sym(a,var))"}}) {
    Parser p(c.after_backslash);
    // The order matters: command() moves the parser past the name, and parse() on the same parser
    // then reads what is left.
    EXPECT_EQ(p.command(), c.name) << c.after_backslash;
    EXPECT_EQ(print(p.parse()), c.rest) << c.after_backslash;
  }
}

/// The depth of nested rows down the first item of each row, and the innermost row.
std::pair<int, const Row*> row_depth(const Node& n) {
  // The outermost row does not count, so {{x}} has depth 2.
  int depth = 0;
  const Row* r = &std::get<Row>(n.kind);
  // The walk stops before an empty first row. A refused group leaves just such an empty row, which
  // must not count as a level.
  while (!r->items.empty() && std::holds_alternative<Row>(r->items.front()->kind) &&
         !std::get<Row>(r->items.front()->kind).items.empty()) {
    r = &std::get<Row>(r->items.front()->kind);
    ++depth;
  }
  // The pointer leads into the caller's tree, so the node passed in has to outlive it.
  return {depth, r};
}

// Past the bound an opening brace leaves an empty row and opens nothing, so what follows it lands
// in the row that is already open. Its closing brace then has no partner and ends up as an
// ordinary symbol at the top.
TEST(MathParse, NestingStopsAtItsBoundAndTheRestIsStillRead) {
  const int n = 300;
  const Node tree = parse(std::string(n, '{') + "x" + std::string(n, '}'));
  const auto [depth, inner] = row_depth(tree);
  EXPECT_EQ(depth, k_max_depth - 1) << "the top row is level 1; groups open up to level 255";
  // The top row takes one level, so k_max_depth - 1 groups open. With the bound at 255 that is
  // 254, and 46 of the 300 braces are refused.
  const int refused = n - (k_max_depth - 1);
  // The innermost row holds one empty row for each refused brace and then the x, 47 items in all.
  ASSERT_EQ(inner->items.size(), std::size_t(refused + 1));
  for (int i = 0; i < refused; ++i) EXPECT_EQ(print(*inner->items[std::size_t(i)]), "row()");
  EXPECT_EQ(print(*inner->items.back()), "sym(x,var)");
  const Row& top = std::get<Row>(tree.kind);
  // The first item is the nest of groups; the others are the closing braces left over.
  ASSERT_EQ(top.items.size(), std::size_t(1 + refused)) << "the unmatched braces are ordinary at the top";
  EXPECT_EQ(print(*top.items.back()), "sym(},ord)");

  // One level fewer is read whole.
  const Node whole = parse(std::string(k_max_depth - 1, '{') + "x");
  // The groups are never closed in this input, which does not change their depth.
  const auto [depth2, inner2] = row_depth(whole);
  EXPECT_EQ(depth2, k_max_depth - 1);
  EXPECT_EQ(inner2->items.size(), 1u);
  const Node one_more = parse(std::string(k_max_depth, '{') + "x");
  const auto [depth3, inner3] = row_depth(one_more);
  EXPECT_EQ(depth3, k_max_depth - 1);
  // One brace too many shows as the empty row in front of the x.
  EXPECT_EQ(inner3->items.size(), 2u);

  // A braced argument counts two levels: from a row at level 253 it is read, from 254 it is not,
  // and what follows its "{" belongs to the enclosing row.
  const std::string read = print(parse(std::string(k_max_depth - 3, '{') + "\\frac{a}{b}"));
  // Only the fraction is searched for, since it is printed inside hundreds of enclosing rows.
  EXPECT_NE(read.find("frac(row(sym(a,var)) row(sym(b,var)))"), std::string::npos) << read;
  const std::string refused_arg = print(parse(std::string(k_max_depth - 2, '{') + "\\frac{a}{b}"));
  // The refused brace gives the numerator an empty row, and the a after it is then taken as the
  // unbraced denominator.
  EXPECT_NE(refused_arg.find("frac(row() sym(a,var))"), std::string::npos) << refused_arg;
}

// Each command takes the next one as its first argument, so the tree is as deep as the text has
// commands, and only the innermost one gets the y. Both trees are also destroyed at the end of
// each round, so a destructor that recursed would fail here as well.
TEST(MathParse, UnbracedNestingIsUnboundedAndCostsNoStack) {
  // A million fractions or radicals deep: parsed, compared, printed and released with
  // work lists on the heap.
  for (const std::string_view unit : {"\\frac", "\\sqrt"}) {
    std::string text;
    for (int i = 0; i < 1'000'000; ++i) text += unit;
    // The blank ends the last command's name; without it the y would become part of the name.
    text += " y";
    const Node a = parse(text);
    // Parsed a second time so that equal has to walk two separate trees.
    const Node b = parse(text);
    EXPECT_TRUE(equal(a, b)) << unit;
    const std::string printed = print(a);
    EXPECT_TRUE(printed.ends_with(")")) << unit;
    EXPECT_NE(printed.find("sym(y,var)"), std::string::npos) << unit;
  }
  // These guard against an equal that says yes to everything: one pair differs in a leaf, the
  // other in whether an index is present.
  EXPECT_FALSE(equal(parse("\\frac{a}{b}"), parse("\\frac{a}{c}")));
  EXPECT_FALSE(equal(parse("\\sqrt[2]{a}"), parse("\\sqrt{a}")));
}

}  // namespace
}  // namespace vt::engine::math
