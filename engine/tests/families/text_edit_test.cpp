// Typing and deleting through the program's registry: typographer's quotes by language,
// autocorrect, break pairing, text beside a table anchor, tracked changes, and the input method's
// deletion around the selection with its commit, all or nothing.

#include "base/json.h"
#include "engine/cmd/text/edit.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/table_grid.h"
#include "engine/cmd/text/format.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"

namespace vt::engine::cmd::text {
namespace {

const std::string k_page_break = "\xEE\x80\x84";    // U+E004
const std::string k_column_break = "\xEE\x80\x82";  // U+E002
const std::string k_table_mark = "\xEE\x80\x89";    // U+E009

/// A program session on one page holding a text frame of `text`; `@s` names its story in scripts.
struct Stage {
  Session session{command_registry(), program_seams()};
  doc::ItemId frame;
  doc::StoryId story;
  explicit Stage(std::string_view text, bool tracked = false) {
    doc::Document d = kit::document("Typing");
    std::tie(frame, story) =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {300, 200}, d.default_layer(), "", {});
    d.story_mut(story)->insert_raw(0, doc::MarkedText{text});
    d.settings.track_changes = tracked;
    session.add_document(DocState(std::move(d)));
  }
  void run(std::string script) {
    for (std::size_t at = script.find("@s"); at != std::string::npos; at = script.find("@s", at))
      script.replace(at, 2, std::to_string(story.value));
    const auto ran = scenario::run(session, script);
    ASSERT_TRUE(ran) << ran.error();
  }
  void caret(std::size_t at) { select(at, at); }
  void select(std::size_t anchor, std::size_t focus) {
    run(fmt::format(R"(text.select {{"story": @s, "anchor": {}, "focus": {}}})", anchor, focus));
  }
  /// Types `text` (a JSON string's body) and expects the caret at `pos`.
  void type(std::string_view json_text, std::size_t pos, std::string_view more = "") {
    run(fmt::format(R"(text.insert {{"text": "{}"{}, "$expect": {{"result": {{"pos": {}}}}}}})", json_text, more, pos));
  }
  [[nodiscard]] const doc::Story& text() const { return *session.active()->doc->story(story); }
  [[nodiscard]] std::optional<doc::ChangeMark> change_at(std::size_t at) const {
    const doc::ChangeMark* m = text().format_after(at).over.change();
    return m ? std::optional(*m) : std::nullopt;
  }
  [[nodiscard]] doc::TextSel selection() const { return *session.active()->selection.text; }
};

TEST(TextQuotes, TheTableByLanguage) {
  const std::array<char32_t, 4> dflt{0x201C, 0x201D, 0x2018, 0x2019};
  const std::array<char32_t, 4> guillemets{0x00AB, 0x00BB, 0x2039, 0x203A};
  const std::array<char32_t, 4> corners{0x300C, 0x300D, 0x300E, 0x300F};
  const std::array<char32_t, 4> low9{0x201E, 0x201C, 0x201A, 0x2018};
  const std::pair<std::string_view, std::array<char32_t, 4>> cases[] = {
      {"", dflt},
      {"Latin", dflt},
      {"English: USA", dflt},
      {"German: Swiss", guillemets},
      {"fr_CH", guillemets},
      {"it_CH", guillemets},
      {"German", low9},
      {"cs", low9},
      {"lt", low9},
      {"French", guillemets},
      {"ru", guillemets},
      {"nb", guillemets},
      {"el", guillemets},
      {"Spanish", {0x00AB, 0x00BB, 0x201C, 0x201D}},
      {"pt_BR", {0x00AB, 0x00BB, 0x201C, 0x201D}},
      {"Dutch", {0x201E, 0x201D, 0x201A, 0x2019}},
      {"pl", {0x201E, 0x201D, 0x201A, 0x2019}},
      {"hr", {0x201E, 0x201D, 0x201A, 0x2019}},
      {"Swedish", {0x201D, 0x201D, 0x2019, 0x2019}},
      {"fi", {0x201D, 0x201D, 0x2019, 0x2019}},
      {"Danish", {0x00BB, 0x00AB, 0x203A, 0x2039}},
      {"Japanese", corners},
      {"zh", corners},
      {"Chinese (Traditional)", corners},
      {"zh-Hans", dflt},
      {"Chinese (Simplified)", dflt},
      {"zh_SG", dflt},
      {"fil", dflt},
  };
  for (const auto& [language, quotes] : cases) {
    SCOPED_TRACE(language);
    EXPECT_EQ(quote_marks(language), quotes);
  }
}

TEST(TextInsert, StraightQuotesTurnByThePreviousCharacterAndTheLanguage) {
  Stage stage("");
  stage.caret(0);
  // Opening after the start, a space and "("; an apostrophe after a letter.
  stage.type(R"(\"Hi\" (don't 'x'))", 26);
  EXPECT_EQ(stage.text().text(), "\u201CHi\u201D (don\u2019t \u2018x\u2019)");
  // Raw, and with the preference off, they stay straight.
  stage.type(R"( \"raw\")", 32, R"(, "raw": true)");
  stage.session.prefs.typographers_quotes = false;
  stage.type(R"( 'off')", 38);
  EXPECT_EQ(stage.text().text(), "\u201CHi\u201D (don\u2019t \u2018x\u2019) \"raw\" 'off'");
  // The paragraph's language picks the marks; the character before the caret decides opening.
  Stage swiss("Wort ");
  swiss.session.active()->doc.make_mut().story_mut(swiss.story)->edit_formats(
      [](doc::ParaFormat& p) { p.chars.set_language(std::string("German: Swiss")); }, [](doc::CharFormat&) {});
  swiss.caret(5);
  swiss.type(R"(\"a\")", 10);
  EXPECT_EQ(swiss.text().text(), "Wort \u00ABa\u00BB");
}

TEST(TextInsert, AutocorrectCarriesTheFirstCapital) {
  struct Case {
    std::string_view before, typed, more, after;
    bool tracked;
  };
  const Case cases[] = {
      {"teh", " ", "", "the ", false},
      {"Teh", " ", "", "The ", false},
      {"TEH", ",", "", "The,", false},
      {"teh", "s", "", "tehs", false},
      {"teh", " ", R"(, "raw": true)", "teh ", false},
      {"teh", " ", "", "teh ", true},
      {"so teh", "\\n", "", "so the\n", false},
      {"\xC3\xA9t\xC3\xA9", " ", "", "\xC3\xA9t\xC3\xA9 ", false},
      {"Strasse", " ", "", "SSe ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + "|" + std::string(c.typed));
    Stage stage(c.before, c.tracked);
    stage.session.prefs.autocorrect = true;
    stage.session.prefs.autocorrect_list = {{"teh", "the"}, {"TEH", "not this one"}, {"\xC3\x89T\xC3\x89", "x"},
                                             {"strasse", "\xC3\x9F" "e"}};
    stage.caret(c.before.size());
    stage.type(c.typed, c.after.size(), c.more);
    EXPECT_EQ(stage.text().text(), c.after);
  }
}

TEST(TextInsert, BreaksKeepTheLineFeedEndingTheirParagraph) {
  // Between a break and its line feed the text starts the next paragraph.
  Stage between("ab" + k_page_break + "\ncd");
  between.caret(5);
  between.type("x", 7);
  EXPECT_EQ(between.text().text(), "ab" + k_page_break + "\nxcd");
  // A typed break before a line feed adds none; in mid-paragraph it brings one.
  Stage end("ab\ncd");
  end.caret(2);
  end.type("\\ue004", 5);
  EXPECT_EQ(end.text().text(), "ab" + k_page_break + "\ncd");
  Stage middle("abcd");
  middle.caret(2);
  middle.type("\\ue004", 6);
  EXPECT_EQ(middle.text().text(), "ab" + k_page_break + "\ncd");
  // Marks that bind records can't be typed.
  middle.type("\\ue009", 9);
  EXPECT_EQ(middle.text().text(), "ab" + k_page_break + "\n\xEF\xBF\xBD" "cd");
}

TEST(TextDelete, BreakAndLineFeedGoTogether) {
  Stage stage("a" + k_column_break + "\nb");
  stage.caret(0);
  stage.run(R"(text.delete {})");
  EXPECT_EQ(stage.text().text(), "a" + k_column_break + "\nb");
  EXPECT_EQ(stage.session.active()->history.undo.size(), 0u);
  stage.caret(5);
  stage.run(R"(text.delete {})");
  EXPECT_EQ(stage.text().text(), "ab");
  EXPECT_EQ(stage.selection().focus, 1u);
  Stage forward("a" + k_column_break + "\nb");
  forward.caret(1);
  forward.run(R"(text.delete {"forward": true})");
  EXPECT_EQ(forward.text().text(), "ab");
}

TEST(TextDelete, ForwardByClusterBackspaceByScalarWordsWhole) {
  const std::string coder = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";
  Stage stage("a" + coder + "b");
  stage.caret(1);
  stage.run(R"(text.delete {"forward": true})");
  EXPECT_EQ(stage.text().text(), "ab");
  Stage back("a" + coder + "b");
  back.caret(12);
  back.run(R"(text.delete {})");
  EXPECT_EQ(back.text().text(), "a\xF0\x9F\x91\xA9\xE2\x80\x8D" "b");
  // A forward word delete over a decomposed accent takes the accent with its word.
  Stage cafe("cafe\xCC\x81 noir");
  cafe.caret(0);
  cafe.run(R"(text.delete {"forward": true, "word": true})");
  EXPECT_EQ(cafe.text().text(), " noir");
  // A selected range goes whole, whatever "word" and "forward" say.
  Stage range("alpha beta");
  range.select(7, 2);
  range.run(R"(text.delete {"word": true})");
  EXPECT_EQ(range.text().text(), "aleta");
  EXPECT_EQ(range.selection().focus, 2u);
}

TEST(TextInsert, BesideATableAnchorTextMakesAParagraphOfItsOwn) {
  Stage stage("Table");
  doc::Story& s = *stage.session.active()->doc.make_mut().story_mut(stage.story);
  ASSERT_TRUE(s.insert_table(s.len(), doc::Table::make(7, 1, 2, 0, 0, 200)));
  const std::string before = s.text();
  const std::size_t mark = before.find(k_table_mark);
  ASSERT_NE(mark, std::string::npos);
  // After the anchor: a new paragraph after the table's.
  stage.caret(mark + 3);
  stage.type("x", mark + 5);
  EXPECT_EQ(stage.text().text(), before.substr(0, mark + 3) + "\nx" + before.substr(mark + 3));
  // At the anchor: a paragraph before the table's, the caret before its line feed.
  stage.caret(mark);
  stage.type("y", mark + 1);
  EXPECT_EQ(stage.text().text().substr(mark, 2), "y\n");
  EXPECT_EQ(stage.text().text().substr(mark + 2, 3), k_table_mark);
}

TEST(TextTracked, TypingAndDeletingMarkTheText) {
  Stage stage("one two", true);
  // Typing over a word marks it deleted and inserts after it.
  stage.select(4, 7);
  stage.type("2", 8);
  EXPECT_EQ(stage.text().text(), "one two2");
  EXPECT_EQ(stage.change_at(4), doc::ChangeMark::deleted);
  EXPECT_EQ(stage.change_at(7), doc::ChangeMark::inserted);
  // Typing over a tracked insertion removes it outright.
  stage.select(7, 8);
  stage.type("3", 8);
  EXPECT_EQ(stage.text().text(), "one two3");
  EXPECT_EQ(stage.change_at(7), doc::ChangeMark::inserted);
  // Forward delete of a tracked insertion removes it and the caret stays.
  stage.caret(7);
  stage.run(R"(text.delete {"forward": true})");
  EXPECT_EQ(stage.text().text(), "one two");
  EXPECT_EQ(stage.selection().focus, 7u);
  // Forward delete steps over what it marks; Backspace stays before it.
  stage.caret(0);
  stage.run(R"(text.delete {"forward": true})");
  stage.run(R"(text.delete {"forward": true})");
  EXPECT_EQ(stage.selection().focus, 2u);
  EXPECT_EQ(stage.change_at(1), doc::ChangeMark::deleted);
  stage.caret(3);
  stage.run(R"(text.delete {})");
  EXPECT_EQ(stage.selection().focus, 2u);
  EXPECT_EQ(stage.change_at(2), doc::ChangeMark::deleted);
  EXPECT_EQ(stage.text().text(), "one two");
  EXPECT_FALSE(stage.change_at(3).has_value());
}

TEST(TextDeleteSurrounding, CountsCharactersOrBytesAndKeepsTheDirection) {
  // "hello" with a two-byte second letter: two characters back from the end are "lo".
  Stage chars("h\xC3\xA9llo");
  chars.caret(6);
  chars.run(R"(text.deleteSurrounding {"before": 2, "$expect": {"result": {"anchor": 4, "focus": 4, "deletedBefore": [4, 6], "deletedAfter": [6, 6], "lengthBefore": 6, "lengthAfter": 4}}})");
  EXPECT_EQ(chars.text().text(), "h\xC3\xA9l");
  // One byte back from after a two-byte character moves forward to the boundary: nothing goes.
  Stage bytes("ab\xC3\xA9");
  bytes.caret(4);
  bytes.run(R"(text.deleteSurrounding {"before": 1, "bytes": true, "$expect": {"at": {"/deletedBefore": [4, 4]}}})");
  EXPECT_EQ(bytes.text().text(), "ab\xC3\xA9");
  // A backward selection stays backward, both ends moved back by what went before them.
  Stage backward("abcdef");
  backward.select(5, 3);
  backward.run(R"(text.deleteSurrounding {"before": 1, "after": 1, "$expect": {"at": {"/anchor": 4, "/focus": 2}}})");
  EXPECT_EQ(backward.text().text(), "abde");
  // Counts that are not non-negative integers count as 0.
  backward.run(R"(text.deleteSurrounding {"before": -1, "after": "2", "$expect": {"at": {"/lengthAfter": 4}}})");
  // A commit types over the selection in the same step; control characters alone type nothing.
  Stage commit("abc");
  commit.caret(3);
  commit.run(R"(text.deleteSurrounding {"before": 1, "commit": "XY", "$expect": {"at": {"/lengthAfter": 4, "/anchor": 4}}})");
  EXPECT_EQ(commit.text().text(), "abXY");
  EXPECT_EQ(commit.session.active()->history.undo.size(), 1u);
  EXPECT_EQ(commit.session.active()->history.undo.back().label, "Delete Surrounding Text");
  commit.run(R"(text.deleteSurrounding {"before": 1, "commit": "\u0001", "$expect": {"at": {"/lengthAfter": 3}}})");
  EXPECT_EQ(commit.text().text(), "abX");
}

TEST(TextInsert, CellsAndNotesTrackNothingTabsStepCellsAndOneSelectedCellIsReplaced) {
  Stage stage("Body", true);
  doc::Story& s = *stage.session.active()->doc.make_mut().story_mut(stage.story);
  doc::Table table = doc::Table::make(7, 1, 2, 0, 0, 200);
  table.cell_mut(0, 0)->text = doc::Story::with_text(doc::StoryId{0}, "left", {});
  table.cell_mut(0, 1)->text = doc::Story::with_text(doc::StoryId{0}, "right", {});
  ASSERT_TRUE(s.insert_table(s.len(), std::move(table)));
  const std::uint64_t note = *s.insert_note(2, "note", {});
  const doc::CellAddr left{7, 0, 0};
  const auto in = [&](const doc::CellAddr& cell, std::size_t at) {
    stage.session.active()->selection = doc::Selection::of_text(doc::TextSel{stage.story, at, at, stage.frame, cell});
  };
  const auto text_of = [&](const doc::CellAddr& cell) {
    return stage.session.active()->doc->text_story(stage.story, cell)->text();
  };
  // Typed into a cell and a footnote untracked, though the document tracks changes.
  in(left, 4);
  stage.type("!", 5);
  EXPECT_EQ(text_of(left), "left!");
  EXPECT_FALSE(stage.session.active()->doc->text_story(stage.story, left)->format_after(4).over.change());
  in(doc::CellAddr::footnote(note), 4);
  stage.type("\\t", 5);
  EXPECT_EQ(text_of(doc::CellAddr::footnote(note)), "note\t");
  // A tab in a cell moves to the next cell, whose whole text is selected, and types nothing.
  in(left, 0);
  stage.run(R"(text.insert {"text": "\t", "$expect": {"result": {"row": 0, "col": 1}}})");
  EXPECT_EQ(text_of(left), "left!");
  EXPECT_EQ(stage.selection().cell, (doc::CellAddr{7, 0, 1}));
  EXPECT_EQ(stage.selection().focus, 5u);
  // One selected cell: typing replaces its text.
  in(left, 1);
  stage.session.active()->selection.cells = doc::TableSel{stage.story, 7, doc::CellRange::cell(0, 0)};
  stage.type("new", 3);
  EXPECT_EQ(text_of(left), "new");
}

TEST(TextInsert, TakesThePendingTypingFormatThenDropsIt) {
  Stage stage("ab");
  stage.caret(1);
  auto format = std::make_shared<TypingFormat>();
  format->selection = stage.selection();
  format->attrs.set_size(20.0);
  format->doc_view = stage.session.active()->view_id;
  stage.session.typing_format = format;
  stage.type("xy", 3);
  EXPECT_EQ(stage.text().text(), "axyb");
  ASSERT_TRUE(stage.text().format_after(1).over.size());
  EXPECT_EQ(*stage.text().format_after(2).over.size(), 20.0);
  EXPECT_FALSE(stage.text().format_after(3).over.size());
  EXPECT_FALSE(stage.session.typing_format);
}

std::expected<void, std::string> refuse(std::size_t, std::size_t) { return std::unexpected(std::string("no room")); }

TEST(TextDeleteSurrounding, ACommitThatCannotBeTypedChangesNothing) {
  Stage stage("abc");
  stage.caret(3);
  const DocState& before = *stage.session.active();
  const auto doc = before.doc;
  const auto revision = before.revision;
  const std::size_t steps = before.history.undo.size();
  {
    const ScopedReserve fake(refuse);
    stage.run(R"(text.deleteSurrounding {"before": 2, "commit": "Z", "$expect": {"error": "could not reserve text insertion: no room"}})");
    stage.run(R"(text.insert {"text": "Z", "$expect": {"error": "could not reserve text insertion: no room"}})");
  }
  const DocState& after = *stage.session.active();
  EXPECT_TRUE(after.doc.same_object(doc));
  EXPECT_EQ(after.revision, revision);
  EXPECT_EQ(after.history.undo.size(), steps);
  EXPECT_EQ(stage.selection().focus, 3u);
  // The real request refuses a size that overflows, naming it.
  const auto overflow = reserve_command_text(stage.text(), std::numeric_limits<std::size_t>::max() - 1);
  ASSERT_FALSE(overflow);
  EXPECT_TRUE(overflow.error().text().starts_with("could not reserve text insertion: ")) << overflow.error().text();
  EXPECT_NE(overflow.error().text().find("overflow"), std::string::npos);
  EXPECT_TRUE(reserve_command_text(stage.text(), 10));
}

}  // namespace
}  // namespace vt::engine::cmd::text
