// Deleted text kept at its position as DeletedText changes with the attributes of the entries
// matched to it, inserted text as inline InsertedText changes, and both read back by the program's
// own IDML import.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "doc/document.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/state.h"
#include "indd/idml/story/changes.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/ranges.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::story::Story;
using model::story::TextRun;

TextRun run(std::string text, std::size_t start) { return files::plain_run(std::move(text), start); }

const std::string k_no_paragraph = "ParagraphStyle/$ID/NormalParagraphStyle";
const std::string k_no_character = "CharacterStyle/$ID/[No character style]";

/// Deleted text sits after the main text in the story's shared position space.
model::story::Deletion deletion(std::string text, std::size_t start) {
  model::story::Deletion d;
  d.runs = {run(std::move(text), start)};
  return d;
}

TEST(StoryChanges, DeletionsTakeTheDeletionEntriesOfTheChangesStartingThere) {
  Document d;
  d.major = 16;
  d.users = {{1, "Bo"}};
  Story s;
  s.uid = 0x30;
  s.deletions[1] = {deletion("gone\r", 100), deletion("also", 105)};
  // The insertion entry and the change run elsewhere are passed over; one deletion entry for two
  // deletions leaves the second with its type only.
  s.changes = {{.entries = {{.user = "Bo", .date = 0, .kind = 1}}, .start = 0, .length = 1},
               {.entries = {{.user = "Ann", .date = 0, .kind = 2}, {.user = "Ann", .date = 10'000'000, .kind = 1}},
                .start = 1,
                .length = 0}};
  Writer w(d, "a.indd");
  w.marks[static_cast<std::size_t>(story::MarkKind::deletions)] = story::deleted_text_mark;
  vt::idml::xml::Xml x;
  x.start("R");
  story::ranges(w, x, std::vector<TextRun>{run("ab", 0)}, s, "u1", true);
  std::string got = x.finish();
  got.erase(0, vt::idml::xml::k_declaration.size());
  std::erase_if(got, [](char c) { return c == '\n' || c == '\t'; });
  const std::string p = "<ParagraphStyleRange AppliedParagraphStyle=\"" + w.style_ref(std::nullopt, true) + "\">";
  const std::string c = "<CharacterStyleRange AppliedCharacterStyle=\"" + w.style_ref(std::nullopt, false) + "\">";
  EXPECT_EQ(got, "<R>" + p + c + "<Content>a</Content>" +
                     "<Change Date=\"1601-01-01T00:00:01\" ChangeType=\"DeletedText\" UserName=\"Ann\" AppliedDocumentUser=\"n\">" +
                     p + c + "<Content>gone</Content></CharacterStyleRange></ParagraphStyleRange></Change>" +
                     "<Change ChangeType=\"DeletedText\">" + p + c +
                     "<Content>also</Content></CharacterStyleRange></ParagraphStyleRange></Change>" +
                     "<Content>b</Content></CharacterStyleRange></ParagraphStyleRange></R>");
  EXPECT_TRUE(w.warnings.empty());
}

model::story::ChangeRun insertion(std::size_t start, std::size_t length) {
  return {.entries = {{.user = "Ann", .date = 0, .kind = 2}}, .start = start, .length = length};
}

// Inserted characters within one run go into one Change inside the character range, cut wherever
// something else must hold them: a table mark, a hyperlink source.
TEST(StoryChanges, InsertionsAreInlineChangesCutByWhatTheyCannotHold) {
  const std::string ins = "<Change Date=\"1601-01-01T00:00:00\" ChangeType=\"InsertedText\" UserName=\"Ann\" AppliedDocumentUser=\"n\">";
  const std::string src = "<HyperlinkTextSource Self=\"u70\" Name=\"L\" Hidden=\"false\" AppliedCharacterStyle=\"n\">";
  struct Case {
    const char* name;
    std::vector<TextRun> runs;
    std::vector<model::story::ChangeRun> changes;
    bool source = false;  // a character-level source over positions 2 and 3
    std::vector<std::string> inner;  // per character range, between its tags
    std::map<std::size_t, std::vector<model::story::Deletion>> deletions{};
    std::size_t table_at = 1;
  };
  const std::string dropped = "<Change ChangeType=\"DeletedText\"><ParagraphStyleRange AppliedParagraphStyle=\"" + k_no_paragraph +
                              "\"><CharacterStyleRange AppliedCharacterStyle=\"" + k_no_character +
                              "\"><Content>x</Content></CharacterStyleRange></ParagraphStyleRange></Change>";
  const std::vector<Case> cases = {
      {"inside one run", {run("abcd", 0)}, {insertion(1, 2)}, false,
       {"<Content>a</Content>" + ins + "<Content>bc</Content></Change><Content>d</Content>"}},
      {"a change without insertion passed over",
       {run("abcd", 0)},
       {{.entries = {{.user = "Ann", .date = 0, .kind = 1}}, .start = 0, .length = 1}, insertion(1, 2)},
       false,
       {"<Content>a</Content>" + ins + "<Content>bc</Content></Change><Content>d</Content>"}},
      {"a table mark inside stays out of it", {run("a\x16" "b", 0)}, {insertion(0, 3)}, false,
       {ins + "<Content>a</Content></Change><Table />" + ins + "<Content>b</Content></Change>"}},
      {"a source inside it, held by it", {run("abcde", 0)}, {insertion(1, 3)}, true,
       {"<Content>a</Content>" + ins + "<Content>b</Content>" + src +
        "<Content>cd</Content></HyperlinkTextSource></Change><Content>e</Content>"}},
      {"a source held by it, which goes on after the source", {run("abcdef", 0)}, {insertion(1, 4)}, true,
       {"<Content>a</Content>" + ins + "<Content>b</Content>" + src +
        "<Content>cd</Content></HyperlinkTextSource><Content>e</Content></Change><Content>f</Content>"}},
      {"a source starting with it, held", {run("abcde", 0)}, {insertion(2, 2)}, true,
       {"<Content>ab</Content>" + ins + src + "<Content>cd</Content></HyperlinkTextSource></Change><Content>e</Content>"}},
      {"an insertion starting with a source and shorter: marked ahead of it, its text inside",
       {run("abcde", 0)},
       {insertion(2, 1)},
       true,
       {"<Content>ab</Content>" + ins.substr(0, ins.size() - 1) + " />" + src + ins +
        "<Content>c</Content></Change><Content>d</Content></HyperlinkTextSource><Content>e</Content>"}},
      {"a table mark inside the source: not held", {run("ab\x16" "de", 0)}, {insertion(0, 5)}, true,
       {ins + "<Content>ab</Content></Change>" + src + "<Table />" + ins +
        "<Content>d</Content></Change></HyperlinkTextSource>" + ins + "<Content>e</Content></Change>"},
       {},
       2},
      {"deleted text inside the source: not held, so no Change inside another",
       {run("abcde", 0)},
       {insertion(1, 3)},
       true,
       {"<Content>a</Content>" + ins + "<Content>b</Content></Change>" + src + ins + "<Content>c</Content></Change>" +
        dropped + ins + "<Content>d</Content></Change></HyperlinkTextSource><Content>e</Content>"},
       {{3, {deletion("x", 100)}}}},
      {"the character after deleted text at an insertion's start is still inserted",
       {run("abcd", 0)},
       {insertion(1, 2)},
       false,
       {"<Content>a</Content>" + dropped + ins + "<Content>bc</Content></Change><Content>d</Content>"},
       {{1, {deletion("x", 100)}}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Document d;
    d.major = 16;
    d.text_sources[0x70].uid = 0x70;
    d.text_sources[0x70].name = "L";
    Story s;
    s.uid = 0x30;
    s.changes = k.changes;
    s.tables[k.table_at] = {};
    s.deletions = k.deletions;
    if (k.source) s.source_ranges = {{.start = 2, .length = 2, .source = 0x70, .flag = false}};
    Writer w(d, "a.indd");
    w.marks[static_cast<std::size_t>(story::MarkKind::table)] = [](const Writer&, vt::idml::xml::Xml& x, const story::Mark&) {
      x.start("Table").end();
    };
    w.marks[static_cast<std::size_t>(story::MarkKind::deletions)] = story::deleted_text_mark;
    vt::idml::xml::Xml x;
    x.start("R");
    story::ranges(w, x, k.runs, s, "u1", true);
    std::string got = x.finish();
    got.erase(0, vt::idml::xml::k_declaration.size());
    std::erase_if(got, [](char c) { return c == '\n' || c == '\t'; });
    std::string want = "<R><ParagraphStyleRange AppliedParagraphStyle=\"" + w.style_ref(std::nullopt, true) + "\">";
    for (const std::string& inner : k.inner)
      want += "<CharacterStyleRange AppliedCharacterStyle=\"" + w.style_ref(std::nullopt, false) + "\">" + inner + "</CharacterStyleRange>";
    EXPECT_EQ(got, want + "</ParagraphStyleRange></R>");
  }
}

TEST(StoryChanges, ChangedTextComesBackThroughTheImport) {
  Document d;
  d.major = 16;
  d.spreads.emplace_back().uid = 0x20;
  Story& s = d.stories.emplace_back();
  s.uid = 0x100;
  s.runs = {run("keep\r", 0), run("more\r", 5)};
  s.runs[1].paragraph = 1;
  s.deletions[2] = {deletion("old", 100)};
  // The second insertion crosses into the next paragraph: its Change holds paragraph ranges.
  s.changes = {insertion(3, 1), insertion(4, 3)};
  std::vector<std::uint8_t> out;
  auto written = write(d, "a.indd", out);
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(written->empty()) << written->front();
  auto imported = vt::idml::import::import_idml(out);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->stories->size(), 1u);
  EXPECT_EQ(imported->stories->begin()->second->text(), "keoldep\nmore");
  files::expect_checker_clean(out, "changes-round-trip.idml");
  const Writer w(d, "a.indd");
  EXPECT_NE(story::story(w, s).find("<Change Date=\"1601-01-01T00:00:00\" ChangeType=\"InsertedText\" UserName=\"Ann\" "
                                   "AppliedDocumentUser=\"n\">\n\t\t\t<ParagraphStyleRange"),
            std::string::npos);
}

}  // namespace
}  // namespace vt::indd::idml
