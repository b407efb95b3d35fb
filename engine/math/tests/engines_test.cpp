// Parse trees against three independent readers of the notation (KaTeX, pandoc, blahtexml) through
// MathML in one normal form (mathml_oracle.py), and the spacing around operators against
// blahtexml's. Where the notation departs from TeX on purpose the difference is listed by name;
// a listed difference that no longer differs fails too.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "engine/math/parse.h"
#include "engine/math/typeset.h"
#include "engine/math/tests/corpus.h"

namespace vt::engine::math {
namespace {

namespace json = base::json;

// [SECTION] Our tree in the oracle's normal form

std::string in_quotes(std::string_view s) { return json::Value(std::string(s)).dump(); }

// form and row_items call each other: a row's items are printed by form, and form prints a row
// through row_items.
std::vector<std::string> row_items(const Node& n);

// Prints a node the way the oracle script does, so that two trees agree exactly when their strings
// do. Symbol class and size play no part. For x^2 the top row has the single item Scripts with
// only sup set, which gives (sup "x" "2") without brackets around it.
std::string form(const Node& n) {
  if (const auto* s = std::get_if<Symbol>(&n.kind)) return in_quotes(s->text);
  if (const auto* t = std::get_if<Text>(&n.kind)) return in_quotes(t->text);
  if (const auto* b = std::get_if<BigOperator>(&n.kind)) return in_quotes(b->text);
  if (const auto* f = std::get_if<Fraction>(&n.kind))
    return fmt::format("(frac {} {})", form(*f->numerator), form(*f->denominator));
  if (const auto* r = std::get_if<Radical>(&n.kind)) {
    // The radicand comes before the index, so \sqrt[3]{x} prints as (root "x" "3").
    if (r->index) return fmt::format("(root {} {})", form(*r->radicand), form(*r->index));
    return fmt::format("(sqrt {})", form(*r->radicand));
  }
  if (const auto* s = std::get_if<Scripts>(&n.kind)) {
    // With both scripts the subscript is printed first, whatever order the input had them in.
    if (s->sup && s->sub) return fmt::format("(subsup {} {} {})", form(*s->base), form(*s->sub), form(*s->sup));
    // If sup is null, sub is dereferenced unchecked, so a Scripts node has to carry at least one
    // of the two.
    return fmt::format("({} {} {})", s->sup ? "sup" : "sub", form(*s->base), form(s->sup ? *s->sup : *s->sub));
  }
  if (const auto* d = std::get_if<Delimited>(&n.kind))
    return fmt::format("(delim {} {} {})", in_quotes(d->left), in_quotes(d->right), form(*d->body));
  // The node has to be a Row by now: std::get in row_items throws for any other kind. Spaces
  // inside a row do not get this far, since row_items skips them.
  const std::vector<std::string> items = row_items(n);
  // A row of one item prints as that item, so {x} and x compare equal. An empty row keeps its
  // brackets and prints as [].
  if (items.size() == 1) return items.front();
  return "[" + fmt::format("{}", fmt::join(items, " ")) + "]";
}

/// A row's items with nested rows spliced in and spaces left out.
std::vector<std::string> row_items(const Node& n) {
  std::vector<std::string> out;
  for (const NodePtr& i : std::get<Row>(n.kind).items) {
    if (std::holds_alternative<Space>(i->kind)) continue;
    if (std::holds_alternative<Row>(i->kind)) {
      // The recursion flattens any depth of grouping: a{bc}d yields four items, and an empty group
      // yields none.
      for (std::string& s : row_items(*i)) out.push_back(std::move(s));
      continue;
    }
    out.push_back(form(*i));
  }
  return out;
}

/// Departures from TeX that the notation makes on purpose, and forms the tools read apart, by tool
/// ("*" for all three).
struct Divergence {
  // Compared as a whole string, so it must be spelled exactly as in the corpus.
  const char* expression;
  const char* tool;
  const char* why;
};
// An entry has to earn its place: its expression must be in the corpus and must still differ for
// each tool it names that gave an answer, or the first test fails. An entry for one tool says
// nothing about the others, so x' is still expected to agree with pandoc.
constexpr Divergence k_divergences[] = {
    {"\\frac12", "*", "unbraced digits are one number: 12 over nothing"},
    {"x^23", "katex", "unbraced digits are one number: the whole 23 is raised"},
    {"x^23", "blahtex", "unbraced digits are one number: the whole 23 is raised"},
    {"x'", "katex", "the prime stays on the baseline"},
    {"x'", "blahtex", "the prime stays on the baseline"},
    {"f'(x)", "katex", "the prime stays on the baseline"},
    {"f'(x)", "blahtex", "the prime stays on the baseline"},
    {"a\\cdot b", "*", "the dot is U+00B7, where the tools write U+22C5"},
    {"3.14", "blahtex", "blahtexml splits a decimal number at its point"},
    {"x2.5", "blahtex", "blahtexml splits a decimal number at its point"},
    {"(a)", "pandoc", "pandoc reads plain parentheses as a fenced group"},
    {"[a]", "pandoc", "pandoc reads plain brackets as a fenced group"},
    {"a|b|", "pandoc", "pandoc reads plain bars as a fenced group"},
    {"f'(x)", "pandoc", "pandoc reads plain parentheses as a fenced group"},
    {"y_1_{i}", "*", "a second script of one kind replaces the first, where TeX refuses it"},
    {"\\dfrac{x}{y}", "blahtex", "blahtexml knows no \\dfrac"},
    {"\\tfrac{x}{y}", "blahtex", "blahtexml knows no \\tfrac"},
};

// What the oracle says about one expression. A form is empty when the tool gave none. Each spacing
// row stands for one leaf of the formula; the spacing test reads index 1 as the space before it
// and index 2 as the space after it, both as text.
struct Answer {
  std::map<std::string, std::optional<std::string>> forms;
  std::vector<std::array<std::optional<std::string>, 3>> spacing;
};

// Hands all expressions to the oracle script in one JSON file and reads one JSON object per output
// line, in the order of the input. The exit status is not examined here; a script that stops early
// shows as a short result, so callers compare the sizes before they index.
std::vector<Answer> ask(const std::vector<std::string>& exprs) {
  // The process id in the name keeps test processes that run at the same time from sharing a file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / fmt::format("math-corpus-{}.json", ::getpid());
  {
    json::Value list = json::Value::array();
    for (const std::string& e : exprs) list.push_back(e);
    // The stream is a temporary, destroyed at the end of this statement, so the list is flushed
    // and closed before the script opens it.
    std::ofstream(file) << list.dump();
  }
  const std::string script = std::string(VT_MATH_TESTS_DIR) + "/mathml_oracle.py";
  const test_tools::ToolRun run =
      test_tools::run_command("/usr/bin/python3 " + test_tools::shell_quote(script) + " " + test_tools::shell_quote(file.string()));
  // The run is over and its output is held in run, so the input file is no longer needed.
  std::filesystem::remove(file);
  std::vector<Answer> out;
  for (const std::string& line : test_tools::lines_of(run.out)) {
    // A blank line must not count as an answer, or every later answer would shift by one
    // expression.
    if (line.empty()) continue;
    const json::Value v = json::Value::parse(line);
    Answer a;
    for (const char* tool : {"katex", "pandoc", "blahtex"})
      a.forms[tool] = v[tool].is_null() ? std::nullopt : std::optional<std::string>(v[tool].get<std::string>());
    for (const json::Value& s : v["spacing"]) {
      std::array<std::optional<std::string>, 3> row;
      for (std::size_t i = 0; i < 3; ++i)
        if (!s[i].is_null()) row[i] = s[i].get<std::string>();
      a.spacing.push_back(row);
    }
    out.push_back(std::move(a));
  }
  return out;
}

// True when the table excuses this tool's different reading of this expression, either by the
// tool's name or by "*".
bool listed(std::string_view expr, std::string_view tool) {
  for (const Divergence& d : k_divergences)
    if (d.expression == expr && (std::string_view(d.tool) == "*" || d.tool == tool)) return true;
  return false;
}

TEST(MathEngines, ParseTreesAgreeWithThreeReadersApartFromTheListedDepartures) {
  const std::vector<std::string> exprs = fixtures::corpus();
  const std::vector<Answer> answers = ask(exprs);
  // An assertion and not an expectation, because the loop below indexes answers by the position in
  // exprs.
  ASSERT_EQ(answers.size(), exprs.size()) << "the oracle answers one line per expression";
  // Counts the comparisons for each tool. A tool absent from this map gave no answer at all, which
  // the checks below take as not installed.
  std::map<std::string, int> compared;
  std::set<std::pair<std::string, std::string>> differing;
  for (std::size_t i = 0; i < exprs.size(); ++i) {
    const std::string ours = form(parse(exprs[i]));
    for (const auto& [tool, theirs] : answers[i].forms) {
      if (!theirs) continue;  // the tool is not installed
      ++compared[tool];
      if (*theirs == ours) continue;
      // Recorded before the table is consulted, because the loop over the table needs the listed
      // differences too.
      differing.insert({exprs[i], tool});
      EXPECT_TRUE(listed(exprs[i], tool)) << tool << " reads " << exprs[i] << " as " << *theirs << ", we as " << ours;
    }
  }
  // The opposite direction: each listed difference must have been seen. Tools that gave no answer
  // are passed over, as nothing could differ for them.
  for (const Divergence& d : k_divergences)
    for (const char* tool : {"katex", "pandoc", "blahtex"})
      if ((std::string_view(d.tool) == "*" || d.tool == std::string_view(tool)) && compared.contains(tool)) {
        EXPECT_TRUE(differing.contains({d.expression, tool})) << d.expression << " no longer differs for " << tool;
      }
  for (const char* tool : {"katex", "pandoc", "blahtex"})
    if (!compared.contains(tool)) GTEST_LOG_(INFO) << tool << " is not installed (scripts/deps.d/engine.list)";
  // Without this the test would pass on a machine where nothing was compared.
  EXPECT_FALSE(compared.empty()) << "none of katex, pandoc, blahtexml is installed";
}

// In a text-style row an operator between two letters stands off by its class's space on each
// side: binary 4/18, relation 5/18, punctuation 3/18 after it only. blahtexml gives each operator
// its own space before and after; the gap between two leaves is the one's after plus the other's
// before, and here the larger of the two asks.
TEST(MathEngines, SpacingAroundOperatorsAgreesWithBlahtex) {
  const std::vector<std::string> exprs = {"a+b", "a-b", "a=b", "a<b", "a,b", "a;b", "a\\times b", "a\\cdot b",
                                          "a\\le b", "a\\to b", "a\\pm b", "a=-b", "-a", "a+-b", "a,-b"};
  const std::vector<Answer> answers = ask(exprs);
  ASSERT_EQ(answers.size(), exprs.size());
  // ask fills in all three tool names for each answer, so at() finds the key even when the tool
  // gave nothing.
  if (!answers.front().forms.at("blahtex")) GTEST_SKIP() << "blahtexml is not installed (scripts/deps.d/engine.list)";
  // The value hardly matters, since each gap is divided by it again before the comparison.
  const double s = 10;
  const Fonts& f = Fonts::built_in();
  // Turns a length such as "0.222em" into 0.222 by cutting the two letters of the unit. A missing
  // value and a bare "0", which has no unit to cut, both count as zero.
  const auto em = [](const std::optional<std::string>& v) {
    if (!v || *v == "0") return 0.0;
    return std::stod(v->substr(0, v->size() - 2));
  };
  for (std::size_t i = 0; i < exprs.size(); ++i) {
    Boxes boxes;
    const Node n = parse(exprs[i]);
    const std::vector<Elem> e = boxes.elements(lay_out(n, s, f, boxes));
    const auto& leaves = answers[i].spacing;
    // Leaves and elements are matched by index, so there has to be one text element for each leaf.
    // The expressions hold plain symbols only, which also lets std::get<TextElem> succeed below.
    ASSERT_EQ(leaves.size(), e.size()) << exprs[i];
    // Written as k + 1 < size so that an empty list would not wrap around below zero.
    for (std::size_t k = 0; k + 1 < e.size(); ++k) {
      const auto& a = std::get<TextElem>(e[k]);
      const auto& b = std::get<TextElem>(e[k + 1]);
      // From the right edge of one glyph to the left edge of the next. For a+b the gap before the
      // plus is 4/18 of the size, or 0.2222 once divided by s.
      const double gap = b.x - (a.x + f.width(a.text, a.italic, s));
      EXPECT_NEAR(gap / s, em(leaves[k][2]) + em(leaves[k + 1][1]), 0.0006) << exprs[i] << " between " << a.text << " and " << b.text;
    }
  }
}

}  // namespace
}  // namespace vt::engine::math
