/*
 * Checks placeholder filling and isolation in three ways: tables of exact results, hand-worked
 * cases of nested controls, and random text held to rules alone. The tables of filled and wrapped
 * text mostly pass both sides through show, which turns invisible controls into readable names, so
 * a mismatch can be read in the log. The random test has no expected string; it relies on
 * balanced, a separate replay of the controls, and on is_one_isolate, which has its own table.
 */
#include "plait_i18n/fmt.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <vector>

namespace vt::plait_i18n {
namespace {

// Spelled out so a failing case shows which control went where.
const std::string LRI = "\u2066", RLI = "\u2067", FSI = "\u2068", PDI = "\u2069";
const std::string LRE = "\u202A", RLE = "\u202B", PDF = "\u202C", LRO = "\u202D", RLO = "\u202E";
const std::string LRM = "\u200E", RLM = "\u200F", ALM = "\u061C";

// Scans by byte, not by character: each name is tried at the current position, and a byte that
// starts none of them is copied as it is. Ill-formed UTF-8 therefore passes through unchanged.
std::string show(std::string_view s) {
  struct Name {
    const std::string* bytes;
    const char* name;
  };
  const Name names[] = {{&LRI, "<LRI>"}, {&RLI, "<RLI>"}, {&FSI, "<FSI>"}, {&PDI, "<PDI>"},
                        {&LRE, "<LRE>"}, {&RLE, "<RLE>"}, {&PDF, "<PDF>"}, {&LRO, "<LRO>"},
                        {&RLO, "<RLO>"}, {&LRM, "<LRM>"}, {&RLM, "<RLM>"}, {&ALM, "<ALM>"}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool named = false;
    for (const Name& n : names) {
      // Near the end substr returns fewer bytes than asked for, which compares unequal, so no
      // length test is needed.
      if (s.substr(i, n.bytes->size()) == *n.bytes) {
        out += n.name;
        // ALM takes two bytes in UTF-8 and the other controls three, hence the step by the name's
        // own size.
        i += n.bytes->size();
        named = true;
        break;
      }
    }
    if (!named) out += s[i++];
  }
  return out;
}

struct FillCase {
  const char* what;
  std::string templ;
  // A vector keeps repeated names and their order, which the case giving "a" first as 1 and later
  // as x depends on.
  std::vector<std::pair<std::string, std::string>> values;
  std::string want;

  // The views point into this case's own strings, so the result must not outlive the case. The
  // loop binds by reference for the same reason: views into a copied pair would dangle after each
  // pass.
  [[nodiscard]] std::vector<Arg> args() const {
    std::vector<Arg> out;
    for (const auto& [name, value] : values) out.push_back({name, value});
    return out;
  }
};

TEST(Fill, Table) {
  const std::string ar = "\u0645\u062D\u062C\u0648\u0632";  // an Arabic word
  const std::string rli_value = RLI + "abc" + PDI;
  // Two of the brace cases pin a name as everything from the first "{" to the next "}": "{{n}}"
  // asks for "{n", which has no argument there, while "{{n}" finds one given under that very name.
  const FillCase cases[] = {
      {"no values", "Keyboard Shortcuts", {}, "Keyboard Shortcuts"},
      {"an English sentence is never isolated", "{chord} is reserved by the system", {{"chord", "⌘Q"}},
       "⌘Q is reserved by the system"},
      {"an Arabic sentence isolates its values in FSI", ar + " {chord}", {{"chord", "⌘Q"}},
       ar + " " + FSI + "⌘Q" + PDI},
      {"an Arabic value in an English sentence isolates every value", "{a} and {b}",
       {{"a", ar}, {"b", "Copy"}}, FSI + ar + PDI + " and " + FSI + "Copy" + PDI},
      {"three values, the first pair of a name wins", "{a}{b}{a}{c}", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"a", "x"}},
       "1213"},
      {"an isolated value loses its marks in an English sentence", "set {n}", {{"n", rli_value}}, "set abc"},
      {"an isolated value keeps its own kind in an Arabic sentence", ar + " {n}", {{"n", rli_value}},
       ar + " " + RLI + "abc" + PDI},
      {"a stray PDF isolates an English sentence and is dropped", "x {v}", {{"v", "a" + PDF + "b"}},
       "x " + FSI + "ab" + PDI},
      {"a stray PDI likewise", "x {v}", {{"v", "a" + PDI}}, "x " + FSI + "a" + PDI},
      {"a mark in a value isolates", "x {v}", {{"v", "a" + RLM}}, "x " + FSI + "a" + RLM + PDI},
      {"an open embedding is closed", "x {v}", {{"v", LRE + "abc"}}, "x " + FSI + LRE + "abc" + PDF + PDI},
      {"an isolate run with controls inside still counts", "x {v}", {{"v", LRI + "a" + PDF + PDI}},
       "x " + LRI + "a" + PDI},
      {"an unknown placeholder stays as written", "{who} said {n}", {{"n", "2"}}, "{who} said 2"},
      {"a trailing brace stays with the rest", "a {n} b {c", {{"n", "1"}}, "a 1 b {c"},
      {"a lone closing brace is text", "a } {n}", {{"n", "1"}}, "a } 1"},
      {"doubled braces are no escape", "{{n}}", {{"n", "1"}}, "{{n}}"},
      {"a name holding a brace", "{{n}", {{"{n", "1"}}, "1"},
      {"values are not scanned", "{a}", {{"a", "{b}"}, {"b", "no"}}, "{b}"},
      {"an empty value in an Arabic sentence adds nothing", ar + "{v}.", {{"v", ""}}, ar + "."},
      {"an empty name", "{}", {{"", "e"}}, "e"},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(show(fmt(c.templ, c.args())), show(c.want));
  }
  // With the check off nothing is isolated, and isolate runs lose their marks.
  EXPECT_EQ(fill(ar + " {n}", std::vector<Arg>{{"n", "⌘Q"}}, false), ar + " ⌘Q");
  EXPECT_EQ(fill("{n}", std::vector<Arg>{{"n", rli_value}}, false), "abc");
  // A lone PDF is no isolate run, so with the check off it comes through untouched.
  EXPECT_EQ(show(fill("{n}", std::vector<Arg>{{"n", "a" + PDF}}, false)), show("a" + PDF));
}

TEST(IsOneIsolate, Runs) {
  struct Case {
    std::string text;
    bool one;
  };
  // The row with two runs starts with an initiator and ends with a PDI, yet is false because the
  // first run closes early; looking at both ends is not enough.
  const Case cases[] = {
      {LRI + "x" + PDI, true},       {LRI + LRI + "x" + PDI + PDI, true}, {FSI + PDI, true},
      {RLI + "a" + PDI + "b" + LRI + PDI, false},
      {LRI + "x" + PDI + "y", false}, {"x" + LRI + "y" + PDI, false},      {LRI + "x", false},
      {"", false},                    {PDI, false},                        {LRE + "x" + PDF, false},
      {LRI + LRI + "x" + PDI, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_one_isolate(c.text), c.one) << show(c.text);
}

// Replays the controls of `s`: every closer has its opener, none is left open, and an embedding
// never closes across an isolate.
bool balanced(std::string_view s) {
  // Used as a stack, innermost opener last: 'i' for an isolate, 'e' for an embedding or override.
  std::string open;
  const auto at = [&](std::size_t i, const std::string& c) { return s.substr(i, c.size()) == c; };
  for (std::size_t i = 0; i < s.size();) {
    if (at(i, LRI) || at(i, RLI) || at(i, FSI)) {
      open += 'i';
    } else if (at(i, LRE) || at(i, RLE) || at(i, LRO) || at(i, RLO)) {
      open += 'e';
    } else if (at(i, PDI)) {
      // After LRI and LRE the stack is "ie", so a PDI is refused here even though an isolate is
      // open further down.
      if (open.empty() || open.back() != 'i') return false;
      open.pop_back();
    } else if (at(i, PDF)) {
      if (open.empty() || open.back() != 'e') return false;
      open.pop_back();
    } else {
      ++i;
      continue;
    }
    // Every control that gets here is three bytes long. LRM, RLM and ALM open nothing and are
    // stepped over as plain bytes.
    i += 3;
  }
  return open.empty();
}

TEST(Wrap, KnownCases) {
  EXPECT_EQ(show(wrap(k_fsi, "")), show(FSI + PDI));
  // The PDI closes the LRI, so the RLE inside it needs a PDF first; the PDF that ends the input
  // then has no opener and is dropped.
  EXPECT_EQ(show(wrap(k_rli, LRI + RLE + "a" + PDI + PDF)), show(RLI + LRI + RLE + "a" + PDF + PDI + PDI));
  EXPECT_EQ(show(wrap(k_lri, PDF + "a" + RLO + LRI)), show(LRI + "a" + RLO + LRI + PDI + PDF + PDI));
  // The checker has to be able to fail, or the random test would prove nothing.
  EXPECT_FALSE(balanced(PDF));
  EXPECT_FALSE(balanced(LRI + LRE + PDI + PDF));
}

RC_GTEST_PROP(Wrap, AlwaysBalancedAndOneIsolate, ()) {
  // "\xE2" and "\xE2\x81" are the opening bytes of an isolate control cut short, which puts
  // ill-formed text right beside real controls.
  const std::vector<std::string> atoms{LRI, RLI, FSI, PDI, LRE, RLE, PDF, LRO, RLO, LRM, RLM, ALM,
                                       "a", " ", "\u0628", "\xE2", "\xE2\x81", "\xFF", "{n}"};
  // Indices into atoms; inRange leaves out its upper bound, so atoms.size() is not drawn. An empty
  // list gives an empty text.
  const auto parts = *rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(0, atoms.size()));
  std::string text;
  for (std::size_t p : parts) text += atoms[p];
  const char32_t initiator = *rc::gen::element(k_lri, k_rli, k_fsi);
  const std::string w = wrap(initiator, text);
  RC_ASSERT(balanced(w));
  RC_ASSERT(is_one_isolate(w));
  // Whatever the values, a filled sentence is balanced.
  const std::string arabic = "\u0645 {n} {m}";
  RC_ASSERT(balanced(fmt(arabic, {{"n", text}, {"m", text}})));
  RC_ASSERT(balanced(fmt("x {n}", {{"n", text}})));
}

}  // namespace
}  // namespace vt::plait_i18n
