// Find/Change of text through the program's registry: the rows, the caret escapes, refusals, the
// domains and their targets, listing with its limit, the Find Next walk and its context, empty
// matches, Change All with its Change Format, and searches that run out of steps.

#include "base/json.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "compose/grep.h"
#include "doc/styles.h"
#include "doc/table_grid.h"
#include "engine/cmd/find/find.h"
#include "engine/cmd/params.h"
#include "engine/tests/find/find_kit.h"

namespace vt::engine::cmd::find {
namespace {
namespace json = base::json;

// A refused command is recorded as a failure but does not stop the test: the caller gets null,
// which `walk` reads as the end of the matches.
json::Value ok_value(const CmdResult& r) {
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  return r ? *r : json::Value();
}

/// (start, end) of each listed or stepped match.
std::vector<std::pair<std::size_t, std::size_t>> spans(const json::Value& list) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (const json::Value& m : list) out.emplace_back(m["start"].get<std::size_t>(), m["end"].get<std::size_t>());
  return out;
}

/// Every match "find.next" steps to until it answers null (at most `limit`).
std::vector<json::Value> walk(Stage& st, const std::string& params, std::size_t limit = 100) {
  // The limit keeps a walk that never answers null from hanging the test. The closing null is not
  // stored, and the last match is left selected.
  std::vector<json::Value> out;
  for (std::size_t i = 0; i < limit; ++i) {
    json::Value v = ok_value(st("find.next", params));
    if (v.is_null()) break;
    out.push_back(std::move(v));
  }
  return out;
}

// Rows are compared by position, so their order matters as much as their content. Each tuple holds
// id, label, `acts` and `edits`; only the two change rows edit, and only the plain text listing
// does not act.
TEST(FindRegistry, FiveRowsInOrder) {
  const auto rows = specs();
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::tuple<std::string_view, std::string_view, bool, bool>> want = {
      {"find.objects", "Find Object", true, false},
      {"find.changeObjects", "Change All (Object)", true, true},
      {"find.find", "Find", false, false},
      {"find.change", "Change All", true, true},
      {"find.next", "Find Next", true, false}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, std::get<0>(want[i]));
    EXPECT_EQ(rows[i].label, std::get<1>(want[i]));
    EXPECT_EQ(rows[i].acts, std::get<2>(want[i])) << rows[i].id;
    EXPECT_EQ(rows[i].edits, std::get<3>(want[i])) << rows[i].id;
    EXPECT_EQ(find_command(rows[i].id)->run, rows[i].run);
    EXPECT_TRUE(params::accepted(command_registry(), rows[i].params).has_value()) << rows[i].id;
  }
  EXPECT_EQ(rows[4].shortcut, "Cmd+Alt+F");
  EXPECT_EQ(rows[2].menu, (std::vector<std::string_view>{"Edit", "Find/Change"}));
  EXPECT_EQ(rows[4].menu, (std::vector<std::string_view>{"Edit"}));
  Session empty{command_registry(), program_seams()};
  const auto refused = empty.execute("find.find", json::Value{{"find", "x"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "command `find.find` is not available right now: no document open");
}

TEST(FindEscapes, CaretPairsInOrder) {
  // A caret binds to the character after it when the two form an escape, even if another caret
  // stands before: `^^t` gives a caret and a tab, not the two characters `^t`. In `^^x`, where no
  // escape follows, the doubled caret becomes one. Unknown pairs and a caret at the end stay as
  // typed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"^p", "\n"},       {"^t", "\t"},          {"^n", "\u2028"},   {"^#", "\uE000"}, {"^_", "\u2014"},
      {"^=", "\u2013"},   {"^-", "\u00AD"},      {"^s", "\u00A0"},   {"^^", "^"},      {"^^t", "^\t"},
      {"^^p", "^\n"},     {"^^x", "^x"},         {"^^^^", "^^"},     {"a^", "a^"},     {"^x", "^x"},
      {"^p^t^", "\n\t^"}, {"é^sé", "é\u00A0é"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(metachars(in), out) << in;
  // The same escapes in a literal search: a caret and a tab, but not a lone tab.
  Stage st("a\tb ^\tc ^x");
  // By byte offset the tabs are at 1 and 5 and the carets at 4 and 8. `^t` finds both tabs, the
  // second although a caret precedes it, while `^^t` finds only 4 to 6.
  EXPECT_EQ(spans(ok_value(st("find.find", R"({"find": "^t"})"))),
            (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {5, 6}}));
  EXPECT_EQ(spans(ok_value(st("find.find", R"({"find": "^^t"})"))),
            (std::vector<std::pair<std::size_t, std::size_t>>{{4, 6}}));
  EXPECT_EQ(spans(ok_value(st("find.find", R"({"find": "^^x"})"))),
            (std::vector<std::pair<std::size_t, std::size_t>>{{8, 10}}));
}

TEST(FindRefusals, NameTheFindCommand) {
  Stage st("text");
  // One byte over the limit. The script uses it whole for the refusal, and `substr(1)`, exactly at
  // the limit, for the search that is accepted and finds nothing.
  const std::string long_text(compose::grep::k_max_pattern_bytes + 1, 'a');
  // Braces are doubled because fmt::format fills in the two long texts. A bad search is reported
  // under `find` whichever command was given, and a number as search text counts as missing. Bad
  // change formats are reported under `find.change`.
  st.run(fmt::format(R"(
find.find {{"$expect": {{"error": "invalid parameters for `find`: missing `find`"}}}}
find.next {{"find": 3, "$expect": {{"error": "invalid parameters for `find`: missing `find`"}}}}
find.change {{"find": "", "$expect": {{"error": "invalid parameters for `find`: empty search"}}}}
find.find {{"find": "{}", "$expect": {{"error": "invalid parameters for `find`: search text longer than 4096 bytes"}}}}
find.find {{"find": "{}", "$expect": {{"result": []}}}}
find.find {{"find": "t", "scope": "selection", "$expect": {{"error": "invalid parameters for `find`: no text selected"}}}}
find.find {{"find": "t", "story": 999, "$expect": {{"error": "invalid parameters for `find`: no such story"}}}}
find.change {{"find": "t", "charStyle": "Nope", "$expect": {{"error": "invalid parameters for `find.change`: no character style `Nope`"}}}}
find.change {{"find": "t", "paraStyle": "Nope", "$expect": {{"error": "invalid parameters for `find.change`: no paragraph style `Nope`"}}}}
)",
                     long_text, long_text.substr(1)));
  const auto attr = st("find.change", R"({"find": "t", "attrs": {"noSuchAttribute": 1}})");
  ASSERT_FALSE(attr);
  // `rfind` with position 0 is a starts-with test: the message may go on after the attribute's
  // name.
  EXPECT_EQ(attr.error().text().rfind("invalid parameters for `find.change`: unknown attribute `noSuchAttribute`", 0), 0u);
  const auto bad = st("find.next", R"({"find": "a(", "grep": true})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text().rfind("invalid parameters for `find`: bad GREP: U_REGEX_MISMATCHED_PAREN", 0), 0u)
      << bad.error().text();
}

TEST(FindDomain, FromParams) {
  // A whole-number `story` such as 7 wins over `scope`. A negative, fractional or string `story`
  // is ignored, and the scope decides as if it were absent. A scope that is unknown or not a
  // string means the whole document, so a mistyped scope widens the search instead of failing.
  const std::vector<std::pair<std::string, Domain>> cases = {
      {R"({})", {Domain::Kind::document, {}}},
      {R"({"scope": "elsewhere"})", {Domain::Kind::document, {}}},
      {R"({"scope": 3})", {Domain::Kind::document, {}}},
      {R"({"scope": "selection"})", {Domain::Kind::selection, {}}},
      {R"({"scope": "story"})", {Domain::Kind::story_of_selection, {}}},
      {R"({"scope": "selection", "story": 7})", {Domain::Kind::one_story, doc::StoryId{7}}},
      {R"({"scope": "story", "story": -7})", {Domain::Kind::story_of_selection, {}}},
      {R"({"story": 7.5})", {Domain::Kind::document, {}}},
      {R"({"story": "7"})", {Domain::Kind::document, {}}},
  };
  for (const auto& [params, want] : cases) EXPECT_EQ(Domain::from_params(json::parse(params).value()), want) << params;
  // Domains are compared by meaning, not by their JSON: a scope beside a valid story changes
  // nothing, and an unknown scope equals none.
  EXPECT_TRUE(same_find_domain(json::parse(R"({"story": 3, "scope": "story"})").value(),
                               json::parse(R"({"story": 3})").value()));
  EXPECT_FALSE(same_find_domain(json::parse(R"({"story": 3})").value(), json::parse(R"({"story": 4})").value()));
  EXPECT_TRUE(same_find_domain(json::parse(R"({"scope": "x"})").value(), json::parse(R"({})").value()));
}

/// Three stories: the stage's "x1 x2" holding a 2 × 2 table, then "x3", then "x4 x5".
struct ThreeStories : Stage {
  doc::StoryId second, third;
  ThreeStories() : Stage("x1 x2") {
    change([&](doc::Document& d) {
      doc::Story& s = *d.story_mut(story);
      // The table goes in at the end of the story, so the x's of `x1 x2` stay at 0 and 3. Its id,
      // 1, is the number the expected `cell` objects use. Strings are given by rows: `ax` is row
      // 0, column 0 and `xx` is row 1, column 1.
      const auto table = doc::Table::from_strings(1, {{"ax", "b"}, {"c", "xx"}}, {}, {}, 100);
      ASSERT_TRUE(s.insert_table(s.len(), table));
      second = d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 300}, {100, 50}, d.default_layer(), "x3", {})->second;
      third = d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 400}, {100, 50}, d.default_layer(), "x4 x5", {})->second;
    });
  }
};

TEST(FindListing, StoriesInOrderEachBeforeItsCells) {
  ThreeStories st;
  const json::Value list = ok_value(st("find.find", R"({"find": "x"})"));
  const std::uint64_t s = st.story.value;
  // Offsets in a cell count from the start of that cell's text, so the x of `ax` is at 1 and `xx`
  // gives 0 and 1. Cells come in row order after all the text of their story. Matches in the
  // story's own text have no `cell` key.
  const json::Value want = json::parse(fmt::format(R"([
    {{"story": {0}, "start": 0, "end": 1, "text": "x"}},
    {{"story": {0}, "start": 3, "end": 4, "text": "x"}},
    {{"story": {0}, "start": 1, "end": 2, "text": "x", "cell": {{"table": 1, "row": 0, "col": 0}}}},
    {{"story": {0}, "start": 0, "end": 1, "text": "x", "cell": {{"table": 1, "row": 1, "col": 1}}}},
    {{"story": {0}, "start": 1, "end": 2, "text": "x", "cell": {{"table": 1, "row": 1, "col": 1}}}},
    {{"story": {1}, "start": 0, "end": 1, "text": "x"}},
    {{"story": {2}, "start": 0, "end": 1, "text": "x"}},
    {{"story": {2}, "start": 3, "end": 4, "text": "x"}}])",
                                               s, st.second.value, st.third.value))
                               .value();
  EXPECT_EQ(list, want);
  // Listing stores the context without moving it: the walk still starts at the beginning.
  ASSERT_NE(st.session.find, nullptr);
  EXPECT_EQ(st.session.find->cursor, 0u);
  EXPECT_EQ(ok_value(st("find.next", R"({"find": "x"})"))["start"], 0);
}

TEST(FindListing, StopsAtExactlyTenThousand) {
  std::string text;
  // Each copy holds one a and one b, so either letter has 10,001 matches, more than a listing
  // returns. The shorter text below has 9,999 and is listed whole.
  for (int i = 0; i < 10'001; ++i) text += "ab ";
  Stage st(text);
  EXPECT_EQ(ok_value(st("find.find", R"({"find": "a"})")).size(), k_max_listed);
  EXPECT_EQ(ok_value(st("find.find", R"({"find": "b", "story": @s})")).size(), k_max_listed);
  Stage fewer(text.substr(0, 3 * 9'999));
  EXPECT_EQ(ok_value(fewer("find.find", R"({"find": "a"})")).size(), 9'999u);
}

TEST(FindNext, DocumentWalkFromTheCaretNeverWraps) {
  ThreeStories st;
  st.state().selection = doc::Selection::of_text(doc::TextSel{st.third, 2, 2, {}, {}});
  st.state().bump_revision();
  const std::string params = R"({"find": "x"})";
  std::vector<std::pair<std::uint64_t, std::size_t>> seen;
  // Matches in cells appear here under their story's id: the last three entries with `s` are the x
  // of `ax` and the two of `xx`.
  for (const json::Value& m : walk(st, params)) seen.emplace_back(m["story"].get<std::uint64_t>(), m["start"].get<std::size_t>());
  const std::uint64_t s = st.story.value;
  // From the caret in the third story, then the stories before it (cells after their story); the
  // third story's text before the caret is not searched again.
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, std::size_t>>{
                      {st.third.value, 3}, {s, 0}, {s, 3}, {s, 1}, {s, 0}, {s, 1}, {st.second.value, 0}}));
  // Exhausted: null again until something changes.
  EXPECT_TRUE(ok_value(st("find.next", params)).is_null());
  EXPECT_TRUE(ok_value(st("find.next", params)).is_null());
  // The selection of the last step is the match, in the story's first frame.
  const doc::TextSel sel = *st.state().selection.text;
  // The null answers left the selection alone: it is still on the last match the walk reached.
  EXPECT_EQ(sel.story, st.second);
  EXPECT_EQ(std::pair(sel.anchor, sel.focus), std::pair(std::size_t{0}, std::size_t{1}));
  EXPECT_EQ(sel.frame, st.doc().story(st.second)->frames.front());
}

TEST(FindNext, CellMatchesSelectTheCell) {
  ThreeStories st;
  const auto steps = walk(st, R"({"find": "xx"})");
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0], json::parse(fmt::format(R"({{"story": {}, "start": 0, "end": 2, "cell": {{"table": 1, "row": 1, "col": 1}}}})",
                                              st.story.value))
                          .value());
  EXPECT_EQ(st.state().selection.text->cell, (doc::CellAddr{1, 1, 1}));
}

TEST(FindNext, SelectionScopeAcknowledgesItsOwnSelection) {
  Stage st("x0 x1 x2 x3 x4");
  // The x's stand at 0, 3, 6, 9 and 12, and the selection covers 4 to 11. Each step replaces the
  // selection with its match, so the walk must hold on to the first range; searching the new
  // selection instead would never reach the x at 9.
  st.select(11, 4);  // backwards over "1 x2 x3"
  const auto steps = walk(st, R"({"find": "x", "scope": "selection"})");
  EXPECT_EQ(spans(json::Value(steps)), (std::vector<std::pair<std::size_t, std::size_t>>{{6, 7}, {9, 10}}));
  // A new selection starts a new walk from it; story scope starts after it.
  st.select(3, 4);
  EXPECT_EQ(ok_value(st("find.next", R"({"find": "x", "scope": "story"})"))["start"], 6);
  // Selecting again resets the position; otherwise the search would go on from the match at 6 that
  // the last step selected.
  st.select(3, 4);
  EXPECT_EQ(ok_value(st("find.next", R"({"find": "x"})"))["start"], 6);
  // Changing a switch restarts the walk over the same targets, from the selection.
  EXPECT_EQ(ok_value(st("find.next", R"({"find": "x"})"))["start"], 9);
  // There is no capital X, so this step answers null and leaves the match at 9 selected. The next
  // step starts after that match and finds 12.
  EXPECT_EQ(ok_value(st("find.next", R"({"find": "X", "caseSensitive": true})")), json::Value());
  EXPECT_EQ(ok_value(st("find.next", R"({"find": "x", "caseSensitive": true})"))["start"], 12);
}

TEST(FindNext, ItemsOnlyStartsAtTheLowestStory) {
  ThreeStories st;
  st.state().selection = doc::Selection::of_items({st.frame});
  st.state().bump_revision();
  // A selected frame gives no text position, so a document walk starts at the story with the
  // lowest id, while the two scopes below, which need text, are refused.
  EXPECT_EQ(ok_value(st("find.next", R"({"find": "x"})"))["story"], st.story.value);
  st.state().selection = doc::Selection::of_items({st.frame});
  st.state().bump_revision();
  for (const char* scope : {"story", "selection"}) {
    const auto r = st("find.next", fmt::format(R"({{"find": "x", "scope": "{}"}})", scope));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "invalid parameters for `find`: no text selected");
  }
  // A caret in a cell is a text selection, yet story scope refuses it with a message of its own
  // instead of searching the story around the table.
  st.state().selection = doc::Selection::of_text(doc::TextSel{st.story, 0, 0, {}, doc::CellAddr{1, 0, 0}});
  const auto cells = st("find.find", R"({"find": "x", "scope": "story"})");
  ASSERT_FALSE(cells);
  EXPECT_EQ(cells.error().text(),
            "invalid parameters for `find`: Story/Selection search in table cells or notes is not supported");
}

TEST(FindEmptyMatches, OneRuleForListingSteppingAndChanging) {
  // "x*" on "axxbé": never the same empty match twice, none where a match ended, forward by
  // whole characters.
  const std::vector<std::pair<std::size_t, std::size_t>> want = {{0, 0}, {1, 3}, {4, 4}, {6, 6}};
  // Bytes are a 0, x 1 and 2, b 3, é 4 and 5. The pattern matches empty before a, takes both x's
  // as 1 to 3, is passed over at 3 because a match just ended there, and matches empty at 4 and at
  // the end, 6.
  Stage st("axxbé");
  const std::string params = R"({"find": "x*", "grep": true})";
  EXPECT_EQ(spans(ok_value(st("find.find", params))), want);
  // An empty match at 0 leaves the caret where it was, so the walk has to remember that it has
  // been there or it would answer 0 to 0 again.
  EXPECT_EQ(spans(json::Value(walk(st, params))), want);
  EXPECT_EQ(ok_value(st("find.change", R"({"find": "x*", "grep": true, "change": "-"})")), (json::Value{{"count", 4}}));
  EXPECT_EQ(st.text().text(), "-a-b-é-");
}

TEST(FindContextLife, DroppedByEditsAndChanges) {
  Stage st("x y x");
  ASSERT_TRUE(st("find.next", R"({"find": "x"})"));
  ASSERT_NE(st.session.find, nullptr);
  // A step moves the selection itself, and the stored context must still count as current
  // afterwards, or the walk could not go on.
  EXPECT_TRUE(is_current(*st.session.find, st.state()));
  // Any committed edit drops it, and the next step starts afresh from the selection.
  ASSERT_TRUE(st("text.insert", R"({"text": "Q"})"));
  EXPECT_EQ(st.session.find, nullptr);
  ASSERT_TRUE(st("find.next", R"({"find": "x"})"));
  // An object search edits nothing here, but it too drops the text walk.
  ASSERT_TRUE(st("find.objects", R"({})"));
  EXPECT_EQ(st.session.find, nullptr);
  // A revision the walk did not make is a change.
  ASSERT_TRUE(st("find.next", R"({"find": "x"})"));
  // The raised revision alone makes the copy out of date, although text and selection are the same
  // as before.
  FindContext copy = *st.session.find;
  st.state().bump_revision();
  EXPECT_FALSE(is_current(copy, st.state()));
}

TEST(FindChange, FirstCountsAndDeletes) {
  Stage st("one two one two");
  // `first` stops after one replacement, and finding nothing succeeds with count 0. An empty
  // `change` deletes the match but not the spaces around it, hence two spaces after the 1 and one
  // at the end.
  st.run(R"(
find.change {"find": "one", "change": "1", "first": true, "$expect": {"result": {"count": 1}}}
find.change {"find": "zzz", "change": "1", "first": true, "$expect": {"result": {"count": 0}}}
find.change {"find": "two", "change": "", "$expect": {"result": {"count": 2}}}
)");
  EXPECT_EQ(st.text().text(), "1  one ");
  // One undo step for all of a change.
  st.run(R"(edit.undo {})");
  EXPECT_EQ(st.text().text(), "1 two one two");
}

TEST(FindChange, CaseInsensitiveKeepsTheFirstCharactersFormat) {
  Stage st("Word word WORD");
  st.change([&](doc::Document& d) {
    d.story_mut(st.story)->format_chars(0, 1, [](doc::CharFormat& f) { f.over.set_size(20.0); });
  });
  ASSERT_TRUE(st("find.change", R"({"find": "word", "change": "term"})"));
  EXPECT_EQ(st.text().text(), "term term term");
  // Offset 3 is the last letter of the first `term`, so the size that only the W had now reaches
  // the end of the word. Offset 5 starts the second `term`, whose original had no size.
  ASSERT_NE(st.text().format_after(3).over.size(), nullptr);
  EXPECT_EQ(*st.text().format_after(3).over.size(), 20.0);
  EXPECT_EQ(st.text().format_after(5).over.size(), nullptr);
}

TEST(FindChange, ChangeFormatOnly) {
  Stage st("a big b big");
  st.change([&](doc::Document& d) {
    doc::CharacterStyle em;
    em.name = "Em";
    em.chars.set_font_style("Italic");
    d.styles_mut().character.push_back(std::move(em));
    doc::ParagraphStyle head;
    head.name = "Head";
    d.styles_mut().paragraph.push_back(std::move(head));
    d.story_mut(st.story)->format_chars(0, 11, [](doc::CharFormat& f) { f.over.set_size(9.0); });
  });
  // With no `change` the text stays and only the format is applied. An attribute given as null
  // removes the override, so the matches at 2 and 8 lose the size 9 while the b at 6 keeps it.
  st.run(R"(
find.change {"find": "big", "charStyle": "Em", "attrs": {"size": null}, "$expect": {"result": {"count": 2}}}
)");
  EXPECT_EQ(st.text().text(), "a big b big");
  for (const std::size_t at : {2u, 8u}) {
    EXPECT_EQ(st.text().format_after(at).style, "Em") << at;
    EXPECT_EQ(st.text().format_after(at).over.size(), nullptr) << at;
  }
  ASSERT_NE(st.text().format_after(6).over.size(), nullptr);
  EXPECT_EQ(st.text().format_after(6).style, "[None]");
  // Only the b at 6 is followed by a space, so there is one match. The paragraph style goes to the
  // whole paragraph, though the match is two characters long.
  st.run(R"(find.change {"find": "b ", "paraStyle": "Head", "attrs": {"size": 30}, "$expect": {"result": {"count": 1}}})");
  EXPECT_EQ(st.text().para_format(0).style, "Head");
  EXPECT_EQ(*st.text().format_after(6).over.size(), 30.0);
}

TEST(FindChange, SelectionInsideStaysValid) {
  Stage st("aé€éb aé€éb");
  // Offsets are bytes: the first € takes 3 to 5, so the focus at 4 is inside it, and the anchor at
  // 10 is the start of the second word.
  st.select(10, 4);  // backwards, from inside "€" in the second word's range
  ASSERT_TRUE(st("find.change", R"({"find": "é€é", "change": "-"})"));
  EXPECT_EQ(st.text().text(), "a-b a-b");
  const doc::TextSel sel = *st.state().selection.text;
  // Offsets are not moved along with the text: 10 is past the new length and is cut to 7, while 4
  // is a character boundary in the new text and stays. The selection remains backwards.
  EXPECT_EQ(std::pair(sel.anchor, sel.focus), std::pair(std::size_t{7}, std::size_t{4}));
  doc::TextSel caret = doc::TextSel::caret(st.story, 9);
  repair_selection(caret, "aé");
  EXPECT_EQ(caret.anchor, 3u);
  doc::TextSel inside{st.story, 1, 2, {}, {}};
  // Offset 2 is inside é, which takes bytes 1 and 2. The end moves up to 3 rather than down to 1,
  // so the range still covers é and does not collapse to a caret.
  repair_selection(inside, "aéb");
  EXPECT_EQ(std::pair(inside.anchor, inside.focus), std::pair(std::size_t{1}, std::size_t{3}));
}

TEST(FindStops, PathologicalPatternChangesNothing) {
  Stage st(std::string(100'000, 'a'));
  // The last checks ask for this very document object, so even a change that produced an equal
  // document would fail.
  const auto before = st.state().doc;
  for (std::string_view id : {"find.find", "find.change", "find.next"}) {
    // Nested repetition over 100,000 a's with no b to finish on gives the matcher a vast number of
    // ways to fail. The stop must be reported as an error, not as an empty result.
    const auto r = st(id, R"({"find": "(a*)*b", "grep": true, "change": "x"})");
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error().text().rfind(fmt::format("invalid parameters for `{}`: GREP search stopped: ",
                                                      id == "find.find" ? "find" : id),
                                          0),
              0u)
        << r.error().text();
  }
  EXPECT_TRUE(st.state().doc.same_object(before));
  EXPECT_EQ(st.state().history.undo.size(), 0u);
}

TEST(FindOptions, UnixLinesAndFullCaseFolding) {
  // "$" ends a line at a line feed only, never before a forced line break.
  Stage lines("a\u2028a\na");
  // The forced break takes bytes 1 to 3, so the a's are at 0, 4 and 6. The first stands before
  // that break and does not match.
  EXPECT_EQ(spans(ok_value(lines("find.find", R"({"find": "a$", "grep": true})"))),
            (std::vector<std::pair<std::size_t, std::size_t>>{{4, 5}, {6, 7}}));
  // Ignoring case, the engine folds fully: these are pinned, not surprises.
  struct Fold {
    std::string text, find;
    bool grep;
    std::vector<std::pair<std::size_t, std::size_t>> want;
  };
  // Matches are given in bytes of the text as written, not of its folded form: the ligature in the
  // fifth case takes three bytes, the plain `fi` after it two.
  const std::vector<Fold> folds = {
      {"Straße STRASSE", "ss", false, {{4, 6}, {12, 14}}},
      {"Straße STRASSE", "ß", false, {{4, 6}, {12, 14}}},
      {"Straße STRASSE", "ß", true, {{4, 6}, {12, 14}}},
      {"ǅ ǆ Ǆ", "ǆ", false, {{0, 2}, {3, 5}, {6, 8}}},
      {"ﬁne fine", "fi", false, {{0, 3}, {6, 8}}},
      {"Σσς", "σ", false, {{0, 2}, {2, 4}, {4, 6}}},
      // "İ" folds to "i" and a combining dot, so a lone "i" matches only the "i".
      {"İi", "i", false, {{2, 3}}},
  };
  for (const Fold& f : folds) {
    Stage st(f.text);
    const json::Value params{{"find", f.find}, {"grep", f.grep}};
    EXPECT_EQ(spans(ok_value(st.session.execute("find.find", params))), f.want) << f.text << " / " << f.find;
  }
}

}  // namespace
}  // namespace vt::engine::cmd::find
