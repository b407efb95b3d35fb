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

// Builds small stories in memory, turns them into IDML and checks how tracked changes come out.
// Some tests pass text runs and a story straight to `story::ranges` and compare the resulting XML
// as one exact string. The others write a whole package, import it again and compare the text, in
// one case also each character's change state. Changes, deletions and hyperlink sources all refer
// to character positions in the story, so the numbers in a test only make sense against its run
// texts.
TextRun run(std::string text, std::size_t start) { return files::plain_run(std::move(text), start); }

// Style references expected where a run has no style of its own. Some tests spell them out through
// these constants, others ask the writer with `style_ref(std::nullopt, ...)`.
const std::string k_plain_paragraph = "ParagraphStyle/$ID/NormalParagraphStyle";
const std::string k_plain_character = "CharacterStyle/$ID/[No character style]";

/// Deleted text sits after the main text in the story's shared position space.
model::story::Deletion deletion(std::string text, std::size_t start) {
  // The start given here is only where the deleted characters live. Where they show up in the
  // output is decided by the key in `Story::deletions`: text at 100 stored under key 1 is written
  // between characters 0 and 1.
  model::story::Deletion d;
  d.runs = {run(std::move(text), start)};
  return d;
}

TEST(StoryChanges, DeletionsTakeTheDeletionEntriesOfTheChangesStartingThere) {
  Document d;
  d.major = 16;
  // Ann, whose entry ends up in the output, is not in this list, and her change is expected with
  // `AppliedDocumentUser` "n".
  d.users = {{1, "Bo"}};
  Story s;
  s.uid = 0x30;
  // Both deletions hang on position 1, so only the change starting at 1 can supply their
  // attributes. Its kind 2 entry is skipped and its kind 1 entry goes to "gone"; nothing is left
  // for "also". Bo's entry is of kind 1 too, but its change starts at 0.
  s.deletions[1] = {deletion("gone\r", 100), deletion("also", 105)};
  // The insertion entry and the change run elsewhere are passed over; one deletion entry for two
  // deletions leaves the second with its type only.
  s.changes = {{.entries = {{.user = "Bo", .date = 0, .kind = 1}}, .start = 0, .length = 1},
               {.entries = {{.user = "Ann", .date = 0, .kind = 2}, {.user = "Ann", .date = 10'000'000, .kind = 1}},
                .start = 1,
                .length = 0}};
  Writer w(d, "a.indd");
  // `ranges` reaches deletions and tables through this handler table, indexed by mark kind, so the
  // handler has to be in place before the call.
  w.marks[static_cast<std::size_t>(story::MarkKind::deletions)] = story::deleted_text_mark;
  vt::idml::xml::Xml x;
  // `ranges` writes into an element that is already open. R serves as that parent, and `finish`
  // closes it.
  x.start("R");
  story::ranges(w, x, std::vector<TextRun>{run("ab", 0)}, s, "u1", true);
  std::string got = x.finish();
  // Drops the XML declaration and then the line breaks and tabs of the layout, so the comparison
  // depends on elements and text alone. Newlines and tabs inside content would vanish as well, so
  // the texts here must not rely on them.
  got.erase(0, vt::idml::xml::k_declaration.size());
  std::erase_if(got, [](char c) { return c == '\n' || c == '\t'; });
  // The same two opening tags serve twice: around the main text and again inside each DeletedText
  // change, which carries its own paragraph and character range.
  const std::string p = "<ParagraphStyleRange AppliedParagraphStyle=\"" + w.style_ref(std::nullopt, true) + "\">";
  const std::string c = "<CharacterStyleRange AppliedCharacterStyle=\"" + w.style_ref(std::nullopt, false) + "\">";
  // Date 10'000'000 counts 100-nanosecond ticks from the start of 1601, hence one second past
  // midnight. The `\r` ending "gone" leaves no trace in the content.
  EXPECT_EQ(got, "<R>" + p + c + "<Content>a</Content>" +
                     "<Change Date=\"1601-01-01T00:00:01\" ChangeType=\"DeletedText\" UserName=\"Ann\" AppliedDocumentUser=\"n\">" +
                     p + c + "<Content>gone</Content></CharacterStyleRange></ParagraphStyleRange></Change>" +
                     "<Change ChangeType=\"DeletedText\">" + p + c +
                     "<Content>also</Content></CharacterStyleRange></ParagraphStyleRange></Change>" +
                     "<Content>b</Content></CharacterStyleRange></ParagraphStyleRange></R>");
  // A deletion left without an entry is not reported as a warning.
  EXPECT_TRUE(w.warnings.empty());
}

// Kind 2 marks an insertion, and date 0 gives the 1601-01-01T00:00:00 seen in the expected tags.
// The range excludes its end: `insertion(1, 2)` over "abcd" covers "b" and "c".
model::story::ChangeRun insertion(std::size_t start, std::size_t length) {
  return {.entries = {{.user = "Ann", .date = 0, .kind = 2}}, .start = start, .length = length};
}

// Inserted characters within one run go into one Change inside the character range, cut wherever
// something else must hold them: a table mark, a hyperlink source.
TEST(StoryChanges, InsertionsAreInlineChangesCutByWhatTheyCannotHold) {
  const std::string ins = "<Change Date=\"1601-01-01T00:00:00\" ChangeType=\"InsertedText\" UserName=\"Ann\" AppliedDocumentUser=\"n\">";
  const std::string src = "<HyperlinkTextSource Self=\"u70\" Name=\"L\" Hidden=\"false\" AppliedCharacterStyle=\"n\">";
  // The members after `inner` have defaults, so most cases leave them out. They are filled by
  // position: a case that moves the table must first pass an empty `{}` for `deletions`.
  struct Case {
    const char* name;
    std::vector<TextRun> runs;
    std::vector<model::story::ChangeRun> changes;
    bool source = false;  // a character-level source over positions 2 and 3
    std::vector<std::string> inner;  // per character range, between its tags
    std::map<std::size_t, std::vector<model::story::Deletion>> deletions{};
    std::size_t table_at = 1;
  };
  // Carries the type only, because the changes in these cases have no deletion entry at the
  // position of the deleted text.
  const std::string dropped = "<Change ChangeType=\"DeletedText\"><ParagraphStyleRange AppliedParagraphStyle=\"" + k_plain_paragraph +
                              "\"><CharacterStyleRange AppliedCharacterStyle=\"" + k_plain_character +
                              "\"><Content>x</Content></CharacterStyleRange></ParagraphStyleRange></Change>";
  // A source over 2 and 3 is held when the insertion covers all of it: `insertion(1, 3)` covers 1
  // to 3 and wraps it. `insertion(2, 1)` covers only "c", so the elements would overlap; an empty
  // Change goes ahead of the source and a second one inside it around "c". The table character is
  // written as a split literal, since the hex escape `\x16` would otherwise swallow a following
  // "b" or "d" as further digits.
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
      {"deleted text inside a held source stays in it",
       {run("abcde", 0)},
       {insertion(1, 3)},
       true,
       {"<Content>a</Content>" + ins + "<Content>b</Content>" + src + "<Content>c</Content>" + dropped +
        "<Content>d</Content></HyperlinkTextSource></Change><Content>e</Content>"},
       {{3, {deletion("x", 100)}}}},
      {"the character after deleted text at an insertion's start is still inserted",
       {run("abcd", 0)},
       {insertion(1, 2)},
       false,
       {"<Content>a</Content>" + dropped + ins + "<Content>bc</Content></Change><Content>d</Content>"},
       {{1, {deletion("x", 100)}}}},
  };
  for (const Case& k : cases) {
    // Adds the case name to a failure message, as all cases share the same assertion.
    SCOPED_TRACE(k.name);
    Document d;
    d.major = 16;
    // The key and the uid must agree: the source range below refers to 0x70, and the expected tag
    // shows it in hex as "u70".
    d.text_sources[0x70].uid = 0x70;
    d.text_sources[0x70].name = "L";
    Story s;
    s.uid = 0x30;
    s.changes = k.changes;
    // Each case gets a table entry, even those without one in their text. Only the `\x16`
    // character brings out a Table element, so the entry at position 1 does nothing for "abcd".
    s.tables[k.table_at] = {};
    s.deletions = k.deletions;
    // `flag` false makes this a character-level source, which sits inside a character range. The
    // run-level sources further down set it to true and enclose whole character ranges.
    if (k.source) s.source_ranges = {{.start = 2, .length = 2, .source = 0x70, .flag = false}};
    Writer w(d, "a.indd");
    // Stands in for the real table output with an empty element, so the cases show where the table
    // lands without depending on its contents.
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
    // The ranges are joined inside a single paragraph range, so each entry of `inner` must be the
    // complete content of one character range, in order.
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
  // Puts "more" in a different paragraph from "keep", which makes `insertion(4, 3)`, covering the
  // return, "m" and "o", span two paragraphs.
  s.runs[1].paragraph = 1;
  s.deletions[2] = {deletion("old", 100)};
  // The second insertion crosses into the next paragraph: its Change holds paragraph ranges.
  s.changes = {insertion(3, 1), insertion(4, 3)};
  std::vector<std::uint8_t> out;
  auto written = write(d, "a.indd", out);
  // Has to stop the test on failure, since the lines after it dereference the result. In the next
  // check `front()` is evaluated only when the list is not empty, because the message is built on
  // failure alone.
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(written->empty()) << written->front();
  auto imported = vt::idml::import::import_idml(out);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->stories->size(), 1u);
  // "old" was stored under key 2, so it returns between "ke" and "ep". The import gives the
  // paragraph return as a newline and the final one not at all.
  EXPECT_EQ(imported->stories->begin()->second->text(), "keoldep\nmore");
  files::expect_checker_clean(out, "changes-round-trip.idml");
  const Writer w(d, "a.indd");
  // The layout is kept here, so the line break and tabs are part of the search. The insertion of
  // the single "p" has Content directly inside its Change; only the one crossing paragraphs can
  // match.
  EXPECT_NE(story::story(w, s).find("<Change Date=\"1601-01-01T00:00:00\" ChangeType=\"InsertedText\" UserName=\"Ann\" "
                                   "AppliedDocumentUser=\"n\">\n\t\t\t<ParagraphStyleRange"),
            std::string::npos);
}

// A run-level source over whole character ranges: an insertion starting with it and shorter is
// marked by an empty Change in a character range of its own ahead of it, after the deleted text
// there; one as long as the source encloses the source's character ranges inside it, deleted
// text and all.
TEST(StoryChanges, InsertionsAtARunLevelSourceStart) {
  // Left without its closing bracket so that a case can end it as an empty element with " />" or
  // open it with ">".
  const std::string ins = "<Change Date=\"1601-01-01T00:00:00\" ChangeType=\"InsertedText\" UserName=\"Ann\" AppliedDocumentUser=\"n\"";
  const std::string src = "<HyperlinkTextSource Self=\"u70\" Name=\"L\" Hidden=\"false\" AppliedCharacterStyle=\"n\">";
  const std::string csr = "<CharacterStyleRange AppliedCharacterStyle=\"" + k_plain_character + "\">";
  const std::string dropped = "<Change ChangeType=\"DeletedText\"><ParagraphStyleRange AppliedParagraphStyle=\"" + k_plain_paragraph +
                              "\">" + csr + "<Content>x</Content></CharacterStyleRange></ParagraphStyleRange></Change>";
  struct Case {
    const char* name;
    std::size_t inserted;
    std::string inner;  // inside the paragraph range
  };
  // The source covers 0 to 3, both runs. With one inserted character the Change cannot wrap the
  // source's ranges, so it is marked ahead and again around "a". With four it covers both ranges
  // and sits directly inside the source.
  const std::vector<Case> cases = {
      {"shorter", 1,
       csr + dropped + ins + " /></CharacterStyleRange>" + src + csr + ins + "><Content>a</Content></Change><Content>b</Content></CharacterStyleRange>" +
           csr + "<Content>cd</Content></CharacterStyleRange></HyperlinkTextSource>"},
      {"as long", 4,
       src + ins + ">" + csr + dropped + "<Content>ab</Content></CharacterStyleRange>" + csr +
           "<Content>cd</Content></CharacterStyleRange></Change></HyperlinkTextSource>"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Document d;
    d.major = 16;
    d.text_sources[0x70] = files::text_source(0x70, "L");
    Story s;
    s.uid = 0x30;
    s.changes = {insertion(0, k.inserted)};
    s.deletions[0] = {deletion("x", 100)};
    s.source_ranges = {{.start = 0, .length = 4, .source = 0x70, .flag = true}};
    Writer w(d, "a.indd");
    w.marks[static_cast<std::size_t>(story::MarkKind::deletions)] = story::deleted_text_mark;
    vt::idml::xml::Xml x;
    x.start("R");
    // Two runs with the same style still give two character ranges, which lets the test show a
    // source and a Change spanning more than one.
    story::ranges(w, x, std::vector<TextRun>{run("ab", 0), run("cd", 2)}, s, "u1", true);
    std::string got = x.finish();
    got.erase(0, vt::idml::xml::k_declaration.size());
    std::erase_if(got, [](char c) { return c == '\n' || c == '\t'; });
    EXPECT_EQ(got, "<R><ParagraphStyleRange AppliedParagraphStyle=\"" + k_plain_paragraph + "\">" + k.inner + "</ParagraphStyleRange></R>");
  }
}

/// Per character of the imported story: D deleted, I inserted, - neither.
std::string change_marks(const doc::Story& s) {
  std::string out;
  for (const auto& r : s.runs()) {
    // Null means the run has no change. Any mark other than inserted counts as deleted.
    const doc::ChangeMark* m = r.format.over.change();
    // Repeats the letter for the length of the run, so the result lines up with the story text:
    // four inserted characters in one run add "IIII".
    out.append(r.len, !m ? '-' : *m == doc::ChangeMark::inserted ? 'I' : 'D');
  }
  return out;
}

// Sources inside and at the start of insertions, with deleted text where they start, read back
// with every character's change: the package is one the checker and the import take.
TEST(StoryChanges, InsertionsAroundSourcesComeBackThroughTheImport) {
  Document d;
  d.major = 16;
  d.spreads.emplace_back().uid = 0x20;
  d.text_sources[0x70] = files::text_source(0x70, "Whole");
  d.text_sources[0x71] = files::text_source(0x71, "Held");
  d.text_sources[0x72] = files::text_source(0x72, "After");
  Story& s = d.stories.emplace_back();
  s.uid = 0x100;
  // Positions run from "a" at 0 through "e" at 4 and "j" at 9 to the return at 12. The insertions
  // therefore cover "a", "efgh" and "j", and the sources "abcd", "fg" and "jk".
  s.runs = {run("abcd", 0), run("efghijkl\r", 4)};
  s.deletions[0] = {deletion("x", 100)};
  s.deletions[9] = {deletion("y", 101)};
  // An insertion shorter than the run-level source it starts with; one holding a character-level
  // source; deleted text where a shorter insertion starts with a character-level source.
  s.changes = {insertion(0, 1), insertion(4, 4), insertion(9, 1)};
  s.source_ranges = {{.start = 0, .length = 4, .source = 0x70, .flag = true},
                     {.start = 5, .length = 2, .source = 0x71, .flag = false},
                     {.start = 9, .length = 2, .source = 0x72, .flag = false}};
  std::vector<std::uint8_t> out;
  auto written = write(d, "a.indd", out);
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(written->empty()) << written->front();
  files::expect_checker_clean(out, "insertions-around-sources.idml");
  auto imported = vt::idml::import::import_idml(out);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->stories->size(), 1u);
  const doc::Story& story = *imported->stories->begin()->second;
  // "x" comes back before "a" and "y" before "j", their keys being 0 and 9. Read against the marks
  // below: "x" D, "a" I, "bcd" unmarked, "efgh" I, "i" unmarked, "y" D, "j" I, "kl" unmarked.
  EXPECT_EQ(story.text(), "xabcdefghiyjkl");
  EXPECT_EQ(change_marks(story), "DI---IIII-DI--");
  // The import shows which characters are changed but not how the elements nest, so the story is
  // written once more by itself and searched as XML.
  Writer w(d, "a.indd");
  w.marks[static_cast<std::size_t>(story::MarkKind::deletions)] = story::deleted_text_mark;
  std::string xml = story::story(w, s);
  std::erase_if(xml, [](char c) { return c == '\n' || c == '\t'; });
  const std::string ins = "<Change Date=\"1601-01-01T00:00:00\" ChangeType=\"InsertedText\" UserName=\"Ann\" AppliedDocumentUser=\"n\"";
  // Together with the next check this proves that one Change runs from "e" through the source
  // around "fg" to "h", without being closed and reopened at the source.
  EXPECT_NE(xml.find(ins + "><Content>e</Content><HyperlinkTextSource Self=\"u71\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Content>fg</Content></HyperlinkTextSource><Content>h</Content></Change>"), std::string::npos) << xml;
  // The closing tag is that of the deleted "y": the deleted text comes first, then the empty
  // Change for the insertion of "j", then the source.
  EXPECT_NE(xml.find("</Change>" + ins + " /><HyperlinkTextSource Self=\"u72\""), std::string::npos) << xml;
}

}  // namespace
}  // namespace vt::indd::idml
