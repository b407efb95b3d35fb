// The Drop Caps and Nested Styles and the GREP Style sections: the clamps and defaults of their
// rows, the red state agreeing with the composer's own compiler over a table of patterns, one
// compile per change of a pattern's text however many frames draw it, the memo's bound, the rows'
// buttons in a drawn dialog, and OK carrying all of it into a style whose composed text shows the
// character styles over the ranges they name.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/style/drop_caps.h"
#include "app-ui/dialogs/style/grep.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/dialogs/style/tests/style_kit.h"
#include "app-ui/kit/i18n/i18n.h"
#include "base/json.h"
#include "compose/entry.h"
#include "compose/grep.h"
#include "doc/document.h"
#include "doc/styles.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;
using testing::Program;

// Fails every comparison, so a limit made of comparisons alone would let it through; both tables
// of entries below include it.
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(DropCaps, EntriesAreCutTowardZeroAndLimited) {
  // What was typed, the limit that applies to that row, and the count expected in the field.
  struct Case {
    double typed;
    std::uint32_t highest;
    std::uint32_t stored;
  };
  // The fraction is dropped before anything else matters: 2.9 lines give 2 and 149.7 characters
  // give 149. Zero is allowed, so 0.99, -3 and NaN all end there.
  const std::vector<Case> cases = {
      {30, k_drop_cap_lines_max, 25},  {25, k_drop_cap_lines_max, 25},   {26, k_drop_cap_lines_max, 25},
      {2.9, k_drop_cap_lines_max, 2},  {0.99, k_drop_cap_lines_max, 0},  {-3, k_drop_cap_lines_max, 0},
      {nan, k_drop_cap_lines_max, 0},  {200, k_drop_cap_chars_max, 150}, {150, k_drop_cap_chars_max, 150},
      {151, k_drop_cap_chars_max, 150}, {149.7, k_drop_cap_chars_max, 149},
  };
  for (const Case& c : cases) EXPECT_EQ(drop_cap_value(c.typed, c.highest), c.stored) << c.typed;
  EXPECT_EQ(k_drop_cap_lines_max, 25u);
  EXPECT_EQ(k_drop_cap_chars_max, 150u);

  // Nested counts follow another rule than drop caps: they round to the nearest number, 2.5 giving
  // 3, and start at 1. The huge entry has to be limited before it becomes an integer, because
  // converting a double that does not fit is undefined.
  const std::vector<std::pair<double, std::uint32_t>> counts = {
      {0, 1}, {1, 1}, {2.5, 3}, {999, 999}, {1000, 999}, {1e30, 999}, {-5, 1}, {nan, 1}};
  for (const auto& [typed, stored] : counts) EXPECT_EQ(nested_count_value(typed), stored) << typed;
}

TEST(NestedStyles, RowsReadTheirDefaultsAndNewRowsTakeTheSecondStyle) {
  EXPECT_TRUE(nested_through(Json::object()));
  EXPECT_TRUE(nested_through(Json{{"through", true}}));
  EXPECT_TRUE(nested_through(Json{{"through", 0}})) << "only a JSON false means up to";
  EXPECT_FALSE(nested_through(Json{{"through", false}}));
  // A missing kind and an unknown one both read as "words", so a row can be drawn from any stored
  // value.
  EXPECT_EQ(nested_until_kind(Json::object()), "words");
  EXPECT_EQ(nested_until_kind(Json{{"until", {{"kind", "bogus"}}}}), "words");
  EXPECT_EQ(nested_until_kind(Json{{"until", {{"kind", "emSpace"}}}}), "emSpace");
  // Counts read from stored JSON go through the same limits, 4000 giving 999. Text is not parsed,
  // so "3" counts as no number and gives 1.
  EXPECT_EQ(nested_count(Json{{"count", 4000}}, "count"), 999u);
  EXPECT_EQ(nested_count(Json{{"count", "3"}}, "count"), 1u);
  // A row without a style gives back the name passed in as the default.
  EXPECT_EQ(nested_style_of(Json::object(), "[None]"), "[None]");
  EXPECT_EQ(nested_style_of(Json::object(), ""), "");
  // The "chars" kind cannot work without characters to look for, so it starts with a colon; "tab"
  // needs nothing more.
  EXPECT_EQ(until_value("chars"), (Json{{"kind", "chars"}, {"chars", ":"}}));
  EXPECT_EQ(until_value("tab"), (Json{{"kind", "tab"}}));
  EXPECT_EQ(nested_until_kinds().size(), 11u);

  // The first name in the list is "[None]", so a new row takes the second. Where "[None]" is alone
  // the row stores an empty style name, not the text "[None]".
  const std::vector<std::string> only_none{"[None]"}, two{"[None]", "Lead"};
  EXPECT_EQ(new_nested_style(only_none),
            (Json{{"style", ""}, {"through", true}, {"count", 1}, {"until", {{"kind", "words"}}}}));
  EXPECT_EQ(new_nested_style(two)["style"], "Lead");
  EXPECT_EQ(new_nested_line_style(only_none), (Json{{"style", ""}, {"lines", 1}}));
  EXPECT_EQ(new_nested_line_style(two), (Json{{"style", "Lead"}, {"lines", 1}}));
}

TEST(NestedStyles, TheCategoryWordComesFirstWhereTheLanguageSaysSo) {
  // The labels go before and after the count field, as in "for 2 lines"; the second follows the
  // count's singular or plural.
  EXPECT_EQ(line_count_labels("", 1), (LineCountLabels{"for", "line"}));
  EXPECT_EQ(line_count_labels("", 2), (LineCountLabels{"for", "lines"}));
  EXPECT_EQ(until_label("", "words"), "words");
  ASSERT_TRUE(i18n::category_first("ru"));
  // The expected text is built from the translation itself, so rewording the translation does not
  // break the test.
  const std::string lines(i18n::tr("ru", "lines"));
  EXPECT_EQ(line_count_labels("ru", 3), (LineCountLabels{lines + ":", ""})) << "no \"for\" label";
  EXPECT_EQ(until_label("ru", "words"), std::string(i18n::tr("ru", "words")) + ":");
}

TEST(GrepStyles, ANewRowIsDigitsWithTheFirstStyleAfterNone) {
  const std::vector<std::string> only_none{"[None]"}, three{"[None]", "Em", "Strong"};
  EXPECT_EQ(new_grep_row(only_none), (Json{{"style", ""}, {"pattern", "\\d+"}}));
  EXPECT_EQ(new_grep_row(three), (Json{{"style", "Em"}, {"pattern", "\\d+"}}));
  // An empty list of names must work too, with the same result as "[None]" alone.
  EXPECT_EQ(new_grep_row({}), (Json{{"style", ""}, {"pattern", "\\d+"}}));
  // A member of the wrong type and a row that is no object both read as empty text.
  EXPECT_EQ(row_text(Json{{"style", 3}}, "style"), "");
  EXPECT_EQ(row_text(Json("x"), "pattern"), "");

  // A written field wins over the base even when it is not a list, so the rows are empty. The
  // base's row shows when the field is absent, as in the dialog after this one.
  const Dialog d{.id = "paragraphStyleOptions", .fields = Json{{"p.grepStyles", "not a list"}}};
  EXPECT_EQ(grep_rows(d, Json{{"grepStyles", Json::array({{{"pattern", "a"}}})}}), Json::array());
  const Dialog fresh{.id = "paragraphStyleOptions"};
  EXPECT_EQ(grep_rows(fresh, Json{{"grepStyles", Json::array({{{"pattern", "a"}}})}}).size(), 1u);
}

TEST(GrepStyles, TheRedStateIsTheComposersOwnCompileResult) {
  // The table does not say which patterns are bad; the composer's compiler decides that in the
  // loop. The long entries sit at and just past the 4096 limit.
  const std::vector<std::string> patterns = {
      "\\d+",          "(a",           "a)",          "[abc",        "[[:alpha:]]+", "[[:bogus:]]",
      "(?<=\\$)\\d+",  "(?<!x)y",      "(?<=a+)b",    "\\",          "a\\",          "\\p{Lu}",
      "\\p{Bogus}",    "a{2,1}",       "a{,",         "*a",          "+",            "a**",
      "~b",            "~=",           "~<",          "\\Q(\\E",     "(?i)abc",      "(?z)abc",
      "[z-a]",         "\\x{110000}",  "\\u12",       "(?<name>a)",  "(?<1a>a)",     "\\k<nope>",
      "\\1",           "(a)\\1",       "^\\s*$",      "[^\\r]+",     "\\n",          "a|b|",
      std::string(4096, 'a'),          std::string(4097, 'a'),       "(" + std::string(4095, 'a'),
      "\xC3\xA9+",
  };
  ASSERT_EQ(patterns.size(), 40u);
  std::size_t bad = 0;
  for (const std::string& p : patterns) {
    // Long patterns are named by their size, to keep a failure readable.
    SCOPED_TRACE(p.size() > 40 ? fmt::format("{} bytes", p.size()) : p);
    const auto compiled = compose::grep::Grep::create(p, {});
    const std::optional<std::string> error = grep_error(p);
    EXPECT_EQ(error.has_value(), !compiled.has_value());
    // The answer from the memo must equal one worked out afresh.
    EXPECT_EQ(grep_error_fresh(p), error);
    if (!error) continue;
    ++bad;
    EXPECT_TRUE(error->starts_with("bad GREP: ")) << *error;
    EXPECT_NE(error->find(compiled.error().text()), std::string::npos) << "the compiler's own message";
  }
  // Keeps the loop from proving nothing: of the 40 patterns at least 10 must fail and at least 10
  // must compile.
  EXPECT_GE(bad, 10u) << "the table holds both kinds";
  EXPECT_LE(bad, 30u);
  EXPECT_NE(grep_error(std::string(4097, 'a'))->find("4096"), std::string::npos) << "the limit, not a crash";
  EXPECT_FALSE(grep_error(""));
}

TEST(GrepStyles, TheMemoKeepsTheLastPatternTextsAndDropsTheOldest) {
  // Texts no other test uses. The memo and its counter outlive a single test, so a shared text
  // might already be compiled; for the same reason the counts are taken as differences from
  // `start`.
  const auto pattern = [](std::size_t i) { return fmt::format("memo-bound-{}-x+", i); };
  const std::uint64_t start = grep_compiles();
  for (std::size_t i = 0; i < k_grep_memo_size; ++i) (void)grep_error(pattern(i));
  EXPECT_EQ(grep_compiles() - start, k_grep_memo_size);
  (void)grep_error(pattern(0));
  EXPECT_EQ(grep_compiles() - start, k_grep_memo_size) << "all of them kept";
  (void)grep_error("memo-bound-one-more");
  (void)grep_error(pattern(1));
  // Asking for text 0 again made text 1 the least recent. The extra text pushed text 1 out, so
  // both the extra one and the repeated text 1 had to be compiled: two more.
  EXPECT_EQ(grep_compiles() - start, k_grep_memo_size + 2) << "the least recent one was dropped";
}

// A program with one section of a new paragraph style open. click() draws that dialog itself
// through the callback, so a test can press a button by its id without setting up a body first.
struct Sections : Program {
  void open_new(std::string_view section) {
    open_new_style(app, true);
    d().fields["section"] = std::string(section);
  }
  bool click(std::string_view id) {
    return click_shown(id, [&] { paragraph_style_options(app, h.tk, d()); });
  }
};

TEST(GrepStyles, OneCompilePerTextChangeOverAHundredFrames) {
  Sections p;
  p.open_new("grep");
  const std::uint64_t start = grep_compiles();
  for (int frame = 0; frame < 100; ++frame) {
    // The text changes at frames 0, 10 and so on to 90, which makes ten texts over a hundred
    // frames. Each ends in an unclosed group, so the memo has to keep errors as well as successes.
    if (frame % 10 == 0)
      p.d().fields["p.grepStyles"] =
          Json::array({{{"style", ""}, {"pattern", fmt::format("memo-frames-{}(", frame / 10)}}});
    p.frame();
  }
  EXPECT_EQ(grep_compiles() - start, 10u);
}

TEST(GrepStyles, TheButtonsAddAndDeleteRows) {
  Sections p;
  p.open_new("grep");
  ASSERT_TRUE(p.click("gsNew"));
  EXPECT_EQ(p.d().fields["p.grepStyles"], Json::array({{{"style", ""}, {"pattern", "\\d+"}}}))
      << "only [None] exists";
  ASSERT_TRUE(p.click("gsDelete0"));
  // The empty list is a written value, so rows of a base style do not come back after the last one
  // is deleted.
  EXPECT_EQ(p.d().fields["p.grepStyles"], Json::array()) << "deleting the only row stores an empty list";

  ASSERT_TRUE(p.app.run("style.character.create", Json{{"name", "Em"}}));
  // Opened anew so that the section starts without the empty list left by the deletion and offers
  // the style just created.
  p.open_new("grep");
  ASSERT_TRUE(p.click("gsNew"));
  ASSERT_TRUE(p.click("gsNew"));
  // Each press appends a row, and equal rows are not merged.
  EXPECT_EQ(p.d().fields["p.grepStyles"], Json::array({{{"style", "Em"}, {"pattern", "\\d+"}},
                                                        {{"style", "Em"}, {"pattern", "\\d+"}}}));
}

TEST(NestedStyles, TheButtonsAddAndDeleteRowsOfEachList) {
  Sections p;
  ASSERT_TRUE(p.app.run("style.character.create", Json{{"name", "Lead"}}));
  p.open_new("nested");
  ASSERT_TRUE(p.click("psnestedStylesNew"));
  ASSERT_TRUE(p.click("psnestedLineStylesNew"));
  EXPECT_EQ(p.d().fields["p.nestedStyles"], Json::array({new_nested_style(std::vector<std::string>{"[None]", "Lead"})}));
  EXPECT_EQ(p.d().fields["p.nestedLineStyles"], Json::array({{{"style", "Lead"}, {"lines", 1}}}));
  EXPECT_FALSE(p.d().field("p.dropCapLines")) << "drawing alone writes nothing";
}

/// The sizes of the composed glyphs of `story` by the story position of their cluster.
std::map<std::uint64_t, double> glyph_sizes(const doc::Document& doc, doc::StoryId story) {
  // Glyphs that share a cluster share a position, and the last one sets the entry. The size is
  // taken without its sign because the vertical scale may be negative.
  std::map<std::uint64_t, double> out;
  const compose::ComposedStory composed = compose::compose_story(doc, story, {});
  for (std::size_t f = 0; f < composed.frames.size(); ++f)
    for (const compose::Line& line : composed.frames[f].lines)
      for (const compose::PlacedGlyph& g : line.glyphs) out[line.text_start(g)] = std::abs(g.scale_y);
  return out;
}

TEST(ParagraphLists, ConfirmedSectionsReachTheStyleAndTheComposedText) {
  Program p;
  // 20 and 30 differ from each other and from the body size of 12, so a glyph's size tells which
  // style reached it.
  ASSERT_TRUE(p.app.run("style.character.create", Json{{"name", "Lead"}, {"chars", {{"size", 20.0}}}}));
  ASSERT_TRUE(p.app.run("style.character.create", Json{{"name", "Digits"}, {"chars", {{"size", 30.0}}}}));
  const doc::StoryId story = p.selected_text("Price 42 EUR");
  open_new_style(p.app, true);
  p.d().fields["rename"] = "Priced";
  p.d().fields["apply"] = true;
  p.d().fields["p.dropCapLines"] = drop_cap_value(2.9, k_drop_cap_lines_max);
  p.d().fields["p.dropCapChars"] = 1;
  Json nested = new_nested_style(std::vector<std::string>{"[None]", "Lead"});
  // Makes the nested style run up to the end of the first word, not through it, which is what
  // leaves the space at position 5 in body size.
  nested["through"] = false;
  p.d().fields["p.nestedStyles"] = Json::array({nested});
  p.d().fields["p.grepStyles"] = Json::array({{{"style", "Digits"}, {"pattern", "\\d+"}}});
  p.d().fields["section"] = "grep";
  // Draws the GREP section alone; the drop cap and nested fields belong to a section that is not
  // shown and must still be confirmed.
  p.frame();
  ASSERT_TRUE(dialogs::confirm(p.app));

  const Json inspected = *p.app.session.execute("document.inspect", Json::object());
  const std::string dump = inspected.dump();
  EXPECT_NE(dump.find("Priced"), std::string::npos);
  const doc::ParagraphStyle* style = p.styles().para("Priced");
  ASSERT_NE(style, nullptr);
  const Json para = style->para.to_value();
  EXPECT_EQ(para["dropCapLines"], 2);
  EXPECT_EQ(para["dropCapChars"], 1);
  ASSERT_EQ(para["nestedStyles"].size(), 1u);
  EXPECT_EQ(para["nestedStyles"][0]["style"], "Lead");
  EXPECT_EQ(para["nestedStyles"][0]["through"], false);
  EXPECT_EQ(para["grepStyles"], Json::array({{{"style", "Digits"}, {"pattern", "\\d+"}}}));

  // "Price 42 EUR": the drop cap takes "P", the nested style runs up to the first word's end, the
  // GREP style takes exactly "42".
  const std::map<std::uint64_t, double> sizes = glyph_sizes(*p.app.session.active()->doc, story);
  ASSERT_EQ(sizes.size(), 12u);
  // Position 9 is the "E" of "EUR", which none of the three settings touches, so it serves as the
  // measure for the others.
  const double body = sizes.at(9);
  for (const std::uint64_t i : {9, 10, 11}) EXPECT_DOUBLE_EQ(sizes.at(i), body) << i;
  // Positions 1 to 4 are "rice", the rest of the first word after the drop cap at 0, and 6 and 7
  // are "42". Ratios to the body size are compared, so the scale of the composed glyphs does not
  // matter.
  for (const std::uint64_t i : {1, 2, 3, 4}) EXPECT_NEAR(sizes.at(i) / body, 20.0 / 12.0, 1e-9) << i;
  for (const std::uint64_t i : {6, 7}) EXPECT_NEAR(sizes.at(i) / body, 30.0 / 12.0, 1e-9) << i;
  EXPECT_DOUBLE_EQ(sizes.at(5), body) << "up to the delimiter leaves the space out";
  EXPECT_DOUBLE_EQ(sizes.at(8), body);
}

TEST(GrepStyles, ABadPatternIsKeptAsTypedAndRefusedOnlyAtOK) {
  Program p;
  ASSERT_TRUE(p.app.run("style.character.create", Json{{"name", "Em"}}));
  open_new_style(p.app, true);
  // An unclosed group, which the compiler refuses.
  p.d().fields["p.grepStyles"] = Json::array({{{"style", "Em"}, {"pattern", "(\\d"}}});
  p.d().fields["section"] = "grep";
  p.frame();
  EXPECT_EQ(p.d().fields["p.grepStyles"][0]["pattern"], "(\\d") << "drawing leaves the pattern as typed";
  const auto refused = dialogs::confirm(p.app);
  ASSERT_FALSE(refused);
  // A refused confirm leaves the dialog open on the GREP section with the edits in it, so the
  // pattern can be corrected.
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.d().s("section"), "grep");
  EXPECT_NE(refused.error().find("bad GREP"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
