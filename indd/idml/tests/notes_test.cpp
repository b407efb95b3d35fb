// Footnotes, endnote references and ranges, and editorial notes in story text, and footnotes read
// back by the program's own IDML import.
#include <gtest/gtest.h>

#include <algorithm>

#include "doc/document.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/state.h"
#include "indd/idml/story/markers.h"
#include "indd/idml/story/notes.h"
#include "indd/idml/story/ranges.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::story::Story;
using model::story::TextRun;

// `start` is the run's offset in its story. Notes are keyed by the offset of their mark, so a run
// "a", mark, "b", mark from 0 has its marks at 1 and 3.
TextRun run(std::string text, std::size_t start) { return files::plain_run(std::move(text), start); }

std::string body(const Writer& w, const std::vector<TextRun>& runs, const Story& s) {
  vt::idml::xml::Xml x;
  x.start("R");
  story::ranges(w, x, runs, s, "u1", true);
  std::string xml = x.finish();
  // Drops the XML declaration by its length, so that the result starts at R and can be compared
  // whole.
  xml.erase(0, vt::idml::xml::k_declaration.size());
  // Line feeds and tabs go from the text content as well as from the layout, so no case can expect
  // one in its output.
  std::erase_if(xml, [](char c) { return c == '\n' || c == '\t'; });
  return xml;
}

TEST(StoryNotes, NotesAndEndnotesInTheCharacterRange) {
  struct Case {
    const char* name;
    std::vector<TextRun> runs;
    // Gets a Writer besides the model because the endnote ranges known to exist are kept there and
    // not in the story.
    std::function<void(Document&, Story&, Writer&)> setup;
    std::string inner;  // inside the paragraph range
    std::vector<std::string> warnings;
  };
  // `c` and `p` only open their ranges; each expected string closes them itself.
  const std::string c = "<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character style]\">";
  const std::string p = "<ParagraphStyleRange AppliedParagraphStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\">";
  const std::vector<Case> cases = {
      {"a footnote's own text without its last paragraph mark; an endnote wins over a footnote",
       {run("a\x04" "b\x04", 0)},
       [](Document&, Story& s, Writer& w) {
         // The key 1 is the offset of the first mark. The trailing return ends the note's last
         // paragraph and must not reach the Content.
         s.footnotes[1].runs = {run("Note\r", 1)};
         s.footnotes[3].runs = {run("Lost", 3)};
         // Offset 3 now has both a footnote and an endnote, and the text "Lost" must not appear.
         // The pair is the endnote's own uid and the uid of its text range.
         s.endnotes[3] = {0x80, 0x81};
         // Without this entry the endnote would be dropped with a warning, as in the next case.
         w.endnote_ranges.insert(0x81);
       },
       c + "<Content>a</Content><Footnote>" + p + c + "<Content>Note</Content></CharacterStyleRange></ParagraphStyleRange>" +
           "</Footnote><Content>b</Content><Endnote Self=\"u80\" EndnoteTextRange=\"u81\" /></CharacterStyleRange>",
       {}},
      {"an endnote whose range no story holds is left out",
       {run("a\x04", 0)},
       [](Document&, Story& s, Writer&) { s.endnotes[1] = {0x80, 0x81}; },
       c + "<Content>a</Content></CharacterStyleRange>",
       {"story 48: the endnote at 1 has no text range in the endnote story; left out"}},
      {"a note by an author the document does not know, with its dates",
       {run("x\xEF\xBB\xBFy", 0)},
       [](Document&, Story& s, Writer&) {
         // Dates count steps of 100 ns from 1601-01-01, so 10,000,000 is one second past midnight.
         // With no matching user in the document, the name is still written and the user reference
         // becomes "n".
         s.notes[1] = {.runs = {run("Hm", 1)}, .user = "Ann", .created = 0, .modified = 10'000'000, .uid = 5};
       },
       c + "<Content>x</Content><Note Collapsed=\"false\" CreationDate=\"1601-01-01T00:00:00\" "
           "ModificationDate=\"1601-01-01T00:00:01\" UserName=\"Ann\" AppliedDocumentUser=\"n\">" +
           p + c + "<Content>Hm</Content></CharacterStyleRange></ParagraphStyleRange></Note><Content>y</Content></CharacterStyleRange>",
       {}},
      {"endnote ranges: one ends at the run's end, the next starts at its end; no source opens inside",
       {run("abcd", 0), run("e", 4)},
       [](Document& d, Story& s, Writer&) {
         // Listed in reverse on purpose: output follows `start`, not list order. The range over 0
         // to 2 must close before the one from 2 to 4 opens, and that one must close before the
         // next run's character range begins.
         s.endnote_ranges = {{.start = 2, .length = 2, .uid = 0x91, .endnote = 0x80},
                             {.start = 0, .length = 2, .uid = 0x90, .endnote = 0x80}};
         // The source exists in the document, so its absence from the output comes from lying
         // inside an endnote range, not from a failed lookup.
         d.text_sources[0x70].uid = 0x70;
         s.source_ranges = {{.start = 1, .length = 1, .source = 0x70, .flag = false}};
       },
       c + "<EndnoteRange Self=\"u90\" SourceEndnote=\"u80\"><Content>ab</Content></EndnoteRange>"
           "<EndnoteRange Self=\"u91\" SourceEndnote=\"u80\"><Content>cd</Content></EndnoteRange></CharacterStyleRange>" +
           c + "<Content>e</Content></CharacterStyleRange>",
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Document d;
    d.major = 16;
    Story s;
    s.uid = 0x30;
    // The setup needs a Writer before the document is complete. This one only collects the endnote
    // ranges; the Writer under test is built afterwards on the filled document and takes them
    // over.
    Writer probe(d, "a.indd");
    k.setup(d, s, probe);
    Writer w(d, "a.indd");
    w.endnote_ranges = probe.endnote_ranges;
    // Both sets of mark writers must be registered before the ranges are written.
    story::add_note_writers(w.marks);
    story::add_marker_writers(w.marks);
    EXPECT_EQ(body(w, k.runs, s), "<R>" + p + k.inner + "</ParagraphStyleRange></R>");
    // The whole list is compared, so a case without warnings also proves that none was given.
    // Story uid 0x30 reads as 48 there.
    EXPECT_EQ(w.warnings, k.warnings);
  }
}

// A footnote whose text holds a footnote mark at a position its own story gives another footnote:
// the nesting guard bounds it, and the package still opens.
TEST(StoryNotes, FootnotesComeBackThroughTheImport) {
  Document d;
  d.major = 16;
  // The import refuses a package without spreads, so the document gets one although only the story
  // matters.
  d.spreads.emplace_back().uid = 0x20;
  Story& s = d.stories.emplace_back();
  s.uid = 0x100;
  s.runs = {run("Text\x04" "end\r", 0)};
  // "Text" and "Foot" are both four characters long, so each mark sits at 4. Looking up 4 inside
  // the footnote finds the same footnote again, which would nest without end if nothing stopped
  // it.
  s.footnotes[4].runs = {run("Foot\x04", 0)};
  std::vector<std::uint8_t> out;
  auto written = write(d, "a.indd", out);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, std::vector<std::string>{"story 256: a note or cell contains its own anchor; written as text"});
  auto imported = vt::idml::import::import_idml(out);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->stories->size(), 1u);
  const auto& story = *imported->stories->begin()->second;
  // Only the outer footnote comes back as a note, because the inner mark was written as text.
  ASSERT_EQ(story.notes.size(), 1u);
  files::expect_checker_clean(out, "notes-round-trip.idml");
}

}  // namespace
}  // namespace vt::indd::idml
