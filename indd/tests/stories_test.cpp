// Stories: strands merged in both byte orders, character positions in UTF-16 units, runs cut at
// every boundary and handed to their owners, the markers' objects, tracked changes, the story's
// own chunks, and the strand and block listed twice.
#include <gtest/gtest.h>

#include <random>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "indd/convert.h"
#include "indd/reader.h"
#include "indd/tests/dump.h"
#include "indd/tests/kit/hyperlinks.h"
#include "indd/tests/kit/story.h"
#include "indd/tests/kit/xml.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
namespace story = model::story;
using tests::cat;
using tests::ob;


using Writer = kit::StoryWriter;

// The reader is built on the database inside file, so file is declared first: members are
// destroyed in reverse order, and the database goes after the reader and the story.
struct Read {
  std::unique_ptr<tests::Opened> file;
  std::unique_ptr<Reader> reader;
  // Starts as an error, so a test that looks at it before read_story has filled it fails with "not
  // read".
  Result<story::Story> story = std::unexpected(Error::corrupt("not read"));
};

// Builds a one-off document from the objects, opens it and reads story uid. The objects' chunks
// are already encoded bytes, so o must be the order their Writer used. The story's result is
// handed back unchecked, since some tests expect a failure; the file and reader come along so that
// warnings and later reads can be looked at too.
Read read_story(Order o, std::vector<kit::DocObject> objects, std::uint32_t uid) {
  kit::Description d;
  d.order = o;
  d.objects = std::move(objects);
  Read r;
  r.file = tests::open(d);
  r.reader = std::make_unique<Reader>(*r.file->db);
  r.story = r.reader->story(uid);
  return r;
}

// "Hello", U+2000B and "abcdefgh": 14 characters in 15 units (a text record counts units). Paragraph runs of 6 and 8
// characters, character runs of 3 and 11, the last four characters owned by the footnote whose
// marker is at character 7, the rest by the story.
std::vector<kit::DocObject> paragraphs_story(Order o) {
  const Writer w{o};
  // Sits on the first paragraph run and the second character run, so the record counts tell which
  // run's list a piece of text received.
  const kit::AttrRecord bold{.code = 0x5, .parts = {{.id = 1, .data = w.u32s({7})}}};
  // The chain is the same for every strand: the story's chunk 0x223 lists the strands, a strand's
  // 0x261 lists blocks with their lengths in characters, and a block's 0x262 holds records under a
  // code, such as 0x202 for text, 0x204 for paragraph runs or 0x2A4 for owners. The lengths in one
  // strand add up to the story's 14. Block 101 covers 9 characters but its text record says 10,
  // because U+2000B takes two units.
  return {
      ob(10, 0x201, {{0x223, w.strands(20, {21, 22, 23, 24})}}),
      ob(20, 0x2B0, {{0x261, w.blocks({{5, 100}, {9, 101}})}}),
      ob(100, 0x2B1, {{0x262, w.block(0x202, {w.text(u"Hello", 5)})}}),
      ob(101, 0x2B1, {{0x262, w.block(0x202, {w.text(u"\xD840\xDC0B" u"abcdefgh", 10)})}}),
      ob(21, 0x2B0, {{0x261, w.blocks({{14, 102}})}}),
      ob(102, 0x2B1, {{0x262, w.block(0x204, {w.format(6, 500, {bold}), w.format(8, 0, {})})}}),
      ob(22, 0x2B0, {{0x261, w.blocks({{14, 103}})}}),
      ob(103, 0x2B1, {{0x262, w.block(0x203, {w.format(3, 600, {}), w.format(11, 0, {bold})})}}),
      ob(23, 0x2B0, {{0x261, w.blocks({{14, 104}})}}),
      ob(104, 0x2B1, {{0x262, w.block(0x209, {w.markers(7, {}), w.markers(1, {{0x24F, 700}}), w.markers(6, {})})}}),
      ob(24, 0x2B0, {{0x261, w.blocks({{14, 105}})}}),
      ob(105, 0x2B1, {{0x262, w.block(0x2A4, {w.owner(10, 10), w.owner(4, 700)})}}),
      ob(700, 0x24F),
  };
}

TEST(Stories, TextRunsAndOwnersInBothByteOrders) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    Read r = read_story(o, paragraphs_story(o), 10);
    ASSERT_TRUE(r.story) << r.story.error().text();
    const story::Story& s = *r.story;
    struct Want {
      std::string_view text;
      // start counts UTF-16 units over the whole story, not characters or UTF-8 bytes; paragraph
      // is the index of the paragraph run.
      std::size_t start, paragraph;
      // A run stored with style uid 0 reads back as no style.
      std::optional<std::uint32_t> para_style, char_style;
      std::size_t para_records, char_records;
    };
    // Characters are cut at 3 (character run), 6 (paragraph run) and 10 (owner). The pair is
    // character 5, so cuts after it move one unit: 0, 3, 7 and 11. The piece at 11 belongs to the
    // footnote and is missing here.
    const std::vector<Want> want = {
        {"Hel", 0, 0, 500, 600, 1, 0},
        {"lo\xF0\xA0\x80\x8B", 3, 0, 500, std::nullopt, 1, 1},
        {"abcd", 7, 1, std::nullopt, std::nullopt, 0, 1},
    };
    ASSERT_EQ(s.runs.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      const story::TextRun& run = s.runs[i];
      EXPECT_EQ(run.text, want[i].text);
      EXPECT_EQ(run.start, want[i].start);
      EXPECT_EQ(run.paragraph, want[i].paragraph);
      EXPECT_EQ(run.para_style, want[i].para_style);
      EXPECT_EQ(run.char_style, want[i].char_style);
      // The lists are dereferenced next, so a null one has to end the test here; a run without
      // attributes carries an empty list instead.
      ASSERT_TRUE(run.para_attrs && run.char_attrs);
      EXPECT_EQ(run.para_attrs->records.size(), want[i].para_records);
      EXPECT_EQ(run.char_attrs->records.size(), want[i].char_records);
    }
    EXPECT_EQ(s.runs[1].units(), 4u) << "the pair counts two";
    EXPECT_EQ(s.runs[0].para_attrs.get(), s.runs[1].para_attrs.get()) << "one paragraph run, one shared list";
    // The character run of 11 is cut in two by the paragraph boundary at unit 7, and both pieces
    // point at the one decoded list.
    EXPECT_EQ(s.runs[1].char_attrs.get(), s.runs[2].char_attrs.get());
    ASSERT_EQ(s.footnotes.size(), 1u);
    const auto& [at, f] = *s.footnotes.begin();
    EXPECT_EQ(at, 8u) << "character 7 lies one unit past the pair";
    EXPECT_EQ(f.uid, 700u);
    ASSERT_EQ(f.runs.size(), 1u);
    EXPECT_EQ(f.runs[0].text, "efgh");
    // The owner range starts at character 10, which is unit 11. A footnote's runs keep their
    // position in the whole story's text and do not restart at 0.
    EXPECT_EQ(f.runs[0].start, 11u);
    EXPECT_EQ(r.reader->warnings(), std::vector<std::string>{});
  }
}

// The story in the model's dump: the same text for the same file, and for the file in the other
// byte order.
TEST(Stories, TheDumpIsDeterministicAndIndependentOfByteOrder) {
  std::vector<std::string> dumps;
  // Little is there twice on purpose: dumps 0 and 1 compare two reads of equal input, dumps 0 and
  // 2 compare the byte orders.
  for (const Order o : {Order::little, Order::little, Order::big}) {
    kit::Description d;
    d.order = o;
    // read_model goes by the document's own story list, unlike read_story, which asks the reader
    // for a uid directly.
    d.stories = {10};
    d.objects = paragraphs_story(o);
    auto doc = read_model(kit::document(d).bytes);
    ASSERT_TRUE(doc) << doc.error().text();
    ASSERT_EQ(doc->stories.size(), 1u);
    dumps.push_back(tests::dump(*doc));
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_EQ(dumps[0], dumps[2]);
  // Equal dumps could also be equally empty, so this pins a piece of content: the footnote keyed
  // by unit 8 with its text starting at unit 11.
  EXPECT_NE(dumps[0].find(R"("footnotes":{"8":{"uid":700,"runs":[{"text":"efgh","start":11,)"), std::string::npos) << dumps[0];
}

// Positions at and past the text, an owner the story cannot place, and the order in which owners
// are tried: the first range in collection order that holds a run's start.
TEST(Stories, SplitRunsAndOffsetsPastTheText) {
  const std::u16string units = u"a\xD83D\xDE00" u"bc";
  const std::vector<std::size_t> offsets = story::char_offsets(units);
  // One entry per character plus a last one for the total: "a" at 0, the pair at 1, "b" at 3, "c"
  // at 4, and the end at 5.
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 3, 4, 5}));
  EXPECT_EQ(story::to_units(offsets, 4), 5u);
  EXPECT_EQ(story::to_units(offsets, 5), 6u) << "past the text the pair still adds its unit";
  // Past the table, the remaining characters count one unit each: the text ends at character 4 and
  // unit 5, so 100 gives 5 + 96 = 101.
  EXPECT_EQ(story::to_units(offsets, 100), 101u);

  // Two paragraph runs and no character runs: cut at the paragraph boundary and the owner start only.
  const auto attrs = std::make_shared<const model::attrs::Attrs>();
  // Lengths are in units at this level, not in characters as in the stored records: the first
  // run's 3 covers "a" and the pair.
  const std::vector<story::FormatRun> paras = {{.length = 3, .style = 0, .attrs = attrs}, {.length = 2, .style = 9, .attrs = attrs}};
  // The paragraph boundary cuts at 3 and the owner start at 4. Owner start 50 lies past the 5
  // units and must add neither a cut nor an empty run, which leaves [0, 3), [3, 4) and [4, 5).
  const std::vector<story::TextRun> runs = story::split_runs(units, paras, {}, {4, 50});
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "a\xF0\x9F\x98\x80");
  EXPECT_EQ(runs[0].para_style, std::nullopt) << "style uid 0 is none";
  EXPECT_EQ(runs[0].para_attrs.get(), attrs.get());
  EXPECT_EQ(runs[1].start, 3u);
  EXPECT_EQ(runs[1].para_style, 9u);
  EXPECT_EQ(runs[2].start, 4u);
  EXPECT_EQ(runs[2].paragraph, 1u);
  // Without character runs the pieces still get a list that is empty but not null, so callers can
  // read records without a check.
  for (const auto& run : runs) {
    ASSERT_TRUE(run.char_attrs);
    EXPECT_TRUE(run.char_attrs->records.empty());
    EXPECT_EQ(run.char_style, std::nullopt);
  }
}

// The offset table against Python's UTF-16 decoder: each decoded character takes two units when
// it lies past the basic plane, one otherwise (an unpaired surrogate decodes to one U+FFFD).
TEST(Stories, CharOffsetsMatchPythonsDecoder) {
  // A fixed seed gives the same inputs on every run, so a reported index can be reproduced.
  std::mt19937 random(20270103);
  // The first and last high and low surrogates, one valid pair, a plain letter, and U+FFFD itself,
  // which must count like any other single unit.
  const char16_t alphabet[] = {u'a', 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD840, 0xDC0B, 0xFFFD};
  // Chosen by hand: a pair, the same units swapped, a high surrogate at the end, and a high
  // surrogate in front of a whole pair. The last must give 0 1 2 4: the lone one counts one unit
  // and does not swallow the pair's first half.
  std::vector<std::u16string> inputs = {{0xD840, 0xDC0B}, {0xDC0B, 0xD840}, {0xD840}, {u'x', 0xD840, 0xD840, 0xDC0B}};
  for (int i = 0; i < 200; ++i) {
    std::u16string s;
    // Lengths run from 1 to 10. An empty string would add no argument to the unquoted command line
    // below, so Python would print one line fewer and the lines would no longer match the inputs.
    for (std::size_t n = 1 + random() % 10; n > 0; --n) s.push_back(alphabet[random() % std::size(alphabet)]);
    inputs.push_back(s);
  }
  // Prints the running sum of units for each argument, starting with 0, which is the same layout
  // as char_offsets: one entry per character and the total.
  const std::string program =
      "import sys\nfor h in sys.argv[1:]:\n  t = bytes.fromhex(h).decode('utf-16-le', 'replace')\n"
      "  o = [0]\n  for c in t: o.append(o[-1] + (2 if ord(c) > 0xFFFF else 1))\n  print(' '.join(map(str, o)))\n";
  // All inputs go into one command, so the interpreter starts once and not once per string.
  std::string command = "/usr/bin/python3 -c " + test_tools::shell_quote(program);
  for (const auto& s : inputs) {
    command += ' ';
    // Low byte first, because the program decodes utf-16-le whatever the host's byte order is.
    for (const char16_t u : s) command += fmt::format("{:02x}{:02x}", u & 0xFF, u >> 8);
  }
  const auto lines = test_tools::lines_of(test_tools::command_output(command));
  // Has to hold before the loop, which indexes lines by input number.
  ASSERT_EQ(lines.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::string ours;
    for (const std::size_t v : story::char_offsets(inputs[i])) ours += (ours.empty() ? "" : " ") + std::to_string(v);
    EXPECT_EQ(ours, lines[i]) << i;
  }
}

// Every marker kind through its reader, a note, a deletion owning its text, tracked changes and
// the story's own chunks.
TEST(Stories, MarkersChangesAndChunks) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    const Writer w{o};
    // Two entries in one change record, after their count. The 64-bit date is stored as two words
    // with the high one first in both byte orders: {1, 2} reads as (1 << 32) | 2.
    Bytes change = cat({w.u16(2), {0}, kit::string(u"ann", o, 2), w.u16(1), w.u32s({1, 2}), Bytes(2, 0), {0},
                        kit::string(u"bo", o, 2), w.u16(3), w.u32s({0, 5}), Bytes(2, 0)});
    // All of these land on one position: the marker strand first covers two characters without
    // markers, then hangs the whole list on the next one. That is why the results below sit under
    // key 2, and why kinds that keep one entry per position can be told from those that keep a
    // list. Object 50, named by the last marker, is not among the objects, and the story must
    // still read.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> marks = {
        {0x2805, 40}, {0xA40A, 41}, {0xA429, 42}, {0xB651, 43}, {0xCA64, 44}, {0x13006, 45}, {0x13006, 46},
        {0x1353C, 47}, {0x1353C, 48}, {0x262, 49}, {0x9999, 50}};
    // Vertical (code 1), optical margin on, a text frame.
    const Bytes margin = cat({w.u16(1), Bytes(10, 0), w.u16(1), w.u16(0)});
    Bytes index30(30, 0), index14(14, 0);
    // Gives marker 45 a topic, which must be gone from the result once marker 46 at the same
    // position has replaced it.
    kit::put32(index30, 26, 77, o);
    kit::put32(index14, 0, 1, o);
    kit::put32(index14, 6, 1, o);
    Bytes dir;
    kit::append16(dir, 1, o);
    // Some values are reached through a second object: the story's chunk 0x8C40 names object 60,
    // and that object's 0x11613 holds the TOC style 61. Anchored object 49 likewise lists 51 and
    // 52 behind a count of 2.
    std::vector<kit::DocObject> objects = {
        ob(10, 0x2801, {{0x223, w.strands(20, {21, 22, 23})}, {0x2EE, margin}, {0xA44C, cat({{1}, kit::string(u"T", o, 2)})},
                        {0x50F96, dir}, {0xBF14, w.u32s({3, 4})}, {0x8C40, w.u32s({60})}}),
        ob(60, 0x900, {{0x11613, w.u32s({61})}}),
        ob(20, 0x2B0, {{0x261, w.blocks({{6, 100}})}}),
        ob(100, 0x2B1, {{0x262, w.block(0x202, {w.text(u"abcdef", 6)})}}),
        ob(21, 0x2B0, {{0x261, w.blocks({{6, 101}})}}),
        ob(101, 0x2B1, {{0x262, w.block(0x209, {w.markers(2, {}), w.markers(4, marks)})}}),
        ob(23, 0x2B0, {{0x261, w.blocks({{6, 102}})}}),
        ob(102, 0x2B1, {{0x262, w.block(0x2A4, {w.owner(2, 10), w.owner(2, 41), w.owner(1, 10), w.owner(1, 999)})}}),
        ob(22, 0x2B0, {{0x261, w.blocks({{6, 103}})}}),
        ob(103, 0x2B1, {{0x262, w.block(0xA466, {w.record(3, change), w.record(3, w.u16(0))})}}),
        ob(40, 0x2805, {{0x22616, w.u32s({90})}}),
        ob(41, 0xA40A),
        ob(42, 0xA429, {{0xA412, cat({w.u32s({2}), kit::segments({{.latin1 = true, .units = {'j', 'o'}}}, o), w.u32s({0, 7, 1, 8})})}}),
        ob(43, 0xB651),
        ob(44, 0xCA64),
        ob(45, 0x13006, {{0x13009, index30}}),
        ob(46, 0x13006, {{0x13009, index14}}),
        ob(47, 0x1353C, {{0x1352B, w.u32s({80})}}),
        ob(48, 0x1353C, {{0x1351E, w.u32s({0, 0, 81})}}),
        ob(80, 0x13504, {{0x13508, kit::destination_name(u"here", o)}, {0x13526, w.u32s({0})}}),
        ob(81, 0x13504, {{0x13508, kit::destination_name(u"there", o)}, {0x13526, cat({w.u32s({0}), w.u16(1)})}}),
        ob(49, 0x262, {{0x2C8, w.u32s({0, 0, 2, 51, 52})}}),
        ob(51, 0x6201),
        ob(52, 0x999),
    };
    Read r = read_story(o, objects, 10);
    ASSERT_TRUE(r.story) << r.story.error().text();
    const story::Story& s = *r.story;
    // Units 2..3 belong to deletion 41 (at position 2), unit 5 to an unknown owner and is dropped.
    ASSERT_EQ(s.runs.size(), 2u);
    EXPECT_EQ(s.runs[0].text, "ab");
    EXPECT_EQ(s.runs[1].text, "e");
    ASSERT_EQ(s.deletions.at(2).size(), 1u);
    ASSERT_EQ(s.deletions.at(2)[0].runs.size(), 1u);
    EXPECT_EQ(s.deletions.at(2)[0].runs[0].text, "cd");
    // The pair is the marker's object and the endnote named in that object's chunk 0x22616.
    EXPECT_EQ(s.endnotes.at(2), std::pair(40u, 90u));
    const story::Note& note = s.notes.at(2);
    EXPECT_EQ(note.user, "jo");
    EXPECT_EQ(note.created, 7u);
    // The note's time words are {0, 7, 1, 8}, high word first: created is 7 and modified is (1 <<
    // 32) | 8.
    EXPECT_EQ(note.modified, (std::uint64_t{1} << 32) | 8);
    EXPECT_TRUE(s.tables.empty()) << "a table marker without its table chunk reads nothing";
    EXPECT_EQ(s.variables.at(2).uid, 44u);
    EXPECT_EQ(s.index_markers.at(2).uid, 46u) << "the later marker at a position replaces the earlier";
    // Marker 45 had topic 77; an empty topic shows that the replacement is whole and the two
    // chunks are not merged.
    EXPECT_EQ(s.index_markers.at(2).topic, std::nullopt);
    EXPECT_TRUE(s.index_markers.at(2).current_page);
    // Unlike index markers, destinations at one position add up, in the order of their markers.
    // The two markers name their destination through different chunks: 0x1352B holds 80 as its
    // first word, 0x1351E holds 81 as its third.
    ASSERT_EQ(s.destinations.at(2).size(), 2u);
    EXPECT_EQ(s.destinations.at(2)[0].uid, 80u);
    EXPECT_EQ(s.destinations.at(2)[1].uid, 81u);
    // Objects 80 and 81 have the same class; apart from the name they differ in chunk 0x13526,
    // where 81 has a trailing 16-bit 1. That decides the prefix of the reference.
    EXPECT_EQ(s.destinations.at(2)[0].reference(), "HyperlinkTextDestination/here");
    EXPECT_EQ(s.destinations.at(2)[1].reference(), "ParagraphDestination/there");
    ASSERT_EQ(s.anchored.at(2).size(), 1u) << "an object that is no page item is left out";
    EXPECT_EQ(s.anchored.at(2)[0].uid, 51u);
    ASSERT_EQ(s.changes.size(), 2u);
    ASSERT_EQ(s.changes[0].entries.size(), 2u);
    EXPECT_EQ(s.changes[0].entries[0], (story::ChangeEntry{.user = "ann", .date = (std::uint64_t{1} << 32) | 2, .kind = 1}));
    EXPECT_EQ(s.changes[0].entries[1].user, "bo");
    // Starts are sums of the record lengths before them, so the second record of 3 begins at 3. It
    // has an entry count of 0 and is kept all the same.
    EXPECT_EQ(s.changes[1].start, 3u);
    EXPECT_EQ(s.changes[1].length, 3u);
    EXPECT_TRUE(s.changes[1].entries.empty());
    // The chunk stores a byte 1 and then just "T"; the "$ID/" prefix is put on while reading.
    EXPECT_EQ(s.chunks.title, "$ID/T");
    EXPECT_EQ(s.chunks.direction, 1u);
    EXPECT_EQ(s.chunks.frame, std::pair(std::uint16_t{1}, std::uint16_t{0}));
    EXPECT_EQ(s.chunks.optical_margin, std::pair(0.0, std::uint16_t{1}));
    EXPECT_EQ(s.xml_element, std::pair(3u, 4u));
    EXPECT_EQ(s.toc_style, 61u);
    EXPECT_TRUE(s.endnote_story);
  }
}

// The 30-byte index chunk gives a topic, 29 bytes none; a note of 0 units has no user name.
TEST(Stories, IndexChunkLengthsAndAnEmptyNoteUser) {
  const Writer w{Order::little};
  // The topic is four bytes at offset 26, so 30 is the shortest chunk that holds it whole and 29
  // falls one byte short.
  for (const std::size_t length : {29u, 30u}) {
    Bytes index(length, 0);
    // Writing at offset 26 needs 30 bytes; without the condition the short case would write past
    // its own buffer.
    if (length >= 30) kit::put32(index, 26, 5, Order::little);
    // The first strand holds a marker block and there is no text at all. The markers are still
    // read and placed at position 0.
    Read r = read_story(Order::little,
                        {ob(10, 0x201, {{0x223, w.strands(20, {})}}), ob(20, 0x2B0, {{0x261, w.blocks({{1, 100}})}}),
                         ob(100, 0x2B1, {{0x262, w.block(0x209, {w.markers(1, {{0x13006, 45}, {0xA429, 42}})})}}),
                         ob(45, 0x13006, {{0x13009, index}}), ob(42, 0xA429, {{0xA412, w.u32s({0, 0, 0, 0, 0})}})},
                        10);
    ASSERT_TRUE(r.story) << r.story.error().text();
    EXPECT_EQ(r.story->index_markers.at(0).topic, length == 30 ? std::optional<std::uint32_t>(5) : std::nullopt);
    EXPECT_EQ(r.story->notes.at(0).user, "");
  }
}

// Whole-story failures: the missing chunks, a record past its chunk, a strand or a block listed
// twice (which would decode the same bytes again per entry) and a block shared with another story.
TEST(Stories, FailuresEndTheStory) {
  const Writer w{Order::little};
  // Shared by the cases that must fail for another reason than their text.
  const Bytes text = w.block(0x202, {w.text(u"ab", 2)});
  struct Case {
    std::string_view name;
    std::vector<kit::DocObject> objects;
    std::string error;
  };
  // Each case stores just enough to reach its error. In the text case the record claims 3 units
  // and stores 2, while the strand's length of 2 is right, so the failure comes from reading the
  // record and not from the strand.
  const std::vector<Case> cases = {
      {"no strand list", {ob(10, 0x201)}, "object 10 has no chunk 0x223"},
      {"no block runs", {ob(10, 0x201, {{0x223, w.strands(20, {})}}), ob(20, 0x2B0, {{0x261, w.blocks({{2, 100}})}}), ob(100, 0x2B1)},
       "object 100 has no chunk 0x262"},
      {"strand twice",
       {ob(10, 0x201, {{0x223, w.strands(20, {20})}}), ob(20, 0x2B0, {{0x261, w.blocks({{2, 100}})}}), ob(100, 0x2B1, {{0x262, text}})},
       "story 10: strand 20 is listed more than once"},
      {"block twice",
       {ob(10, 0x201, {{0x223, w.strands(20, {})}}), ob(20, 0x2B0, {{0x261, w.blocks({{2, 100}, {2, 100}})}}),
        ob(100, 0x2B1, {{0x262, text}})},
       "story 10: strand block 100 is listed more than once"},
      {"text past its record",
       {ob(10, 0x201, {{0x223, w.strands(20, {})}}), ob(20, 0x2B0, {{0x261, w.blocks({{2, 100}})}}),
        ob(100, 0x2B1, {{0x262, w.block(0x202, {w.text(u"ab", 3)})}})},
       "chunk data ends"},
      {"note without its record",
       {ob(10, 0x201, {{0x223, w.strands(20, {})}}), ob(20, 0x2B0, {{0x261, w.blocks({{1, 100}})}}),
        ob(100, 0x2B1, {{0x262, w.block(0x209, {w.markers(1, {{0xA429, 42}})})}}), ob(42, 0xA429)},
       "object 42 has no chunk 0xa412"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read r = read_story(Order::little, c.objects, 10);
    ASSERT_FALSE(r.story);
    // Matches a part of the message, since the error's text may put more around it.
    EXPECT_NE(r.story.error().text().find(c.error), std::string::npos) << r.story.error().text();
  }
  // A block one story has decoded fails the next story that lists it.
  Read r = read_story(Order::little,
                      {ob(10, 0x201, {{0x223, w.strands(20, {})}}), ob(11, 0x201, {{0x223, w.strands(21, {})}}),
                       ob(20, 0x2B0, {{0x261, w.blocks({{2, 100}})}}), ob(21, 0x2B0, {{0x261, w.blocks({{2, 100}})}}),
                       ob(100, 0x2B1, {{0x262, text}})},
                      10);
  ASSERT_TRUE(r.story) << r.story.error().text();
  EXPECT_EQ(r.story->runs.at(0).text, "ab");
  // Strand 21 lists block 100, which story 10 has already decoded through this same reader.
  // Decoded blocks are therefore remembered across calls of story, and asking a fresh reader for
  // story 11 would not test this.
  EXPECT_FALSE(r.reader->story(11));
}

// Overlapping owner ranges: a run goes to the first range listed that holds its start, wherever
// the ranges start.
TEST(Stories, ARunGoesToTheFirstOwnerListedThatHoldsIt) {
  const Writer w{Order::little};
  // Block 102 covers two characters with a record that names no owner, which pushes story 10's
  // range to [2, 6). Footnote 700's [0, 6) overlaps it from the next strand. The starts 0 and 2
  // cut the text into "ab" and "cdefgh": both ranges hold 2, and story 10 is listed first. The end
  // at 6 makes no cut, so "gh" goes along with its run.
  Read r = read_story(Order::little,
                      {ob(10, 0x201, {{0x223, w.strands(20, {21, 22, 23})}}), ob(20, 0x2B0, {{0x261, w.blocks({{8, 100}})}}),
                       ob(100, 0x2B1, {{0x262, w.block(0x202, {w.text(u"abcdefgh", 8)})}}),
                       ob(21, 0x2B0, {{0x261, w.blocks({{1, 101}})}}),
                       ob(101, 0x2B1, {{0x262, w.block(0x209, {w.markers(1, {{0x24F, 700}})})}}),
                       // Story 10 owns 2..5 first; footnote 700 then owns 0..5, the rest of it.
                       ob(22, 0x2B0, {{0x261, w.blocks({{2, 102}, {4, 103}})}}),
                       ob(102, 0x2B1, {{0x262, w.block(0x420D, {w.record(2, {})})}}),
                       ob(103, 0x2B1, {{0x262, w.block(0x2A4, {w.owner(4, 10)})}}),
                       ob(23, 0x2B0, {{0x261, w.blocks({{6, 104}})}}),
                       ob(104, 0x2B1, {{0x262, w.block(0x2A4, {w.owner(6, 700)})}})},
                      10);
  ASSERT_TRUE(r.story) << r.story.error().text();
  std::vector<std::string> main, note;
  for (const auto& run : r.story->runs) main.push_back(run.text);
  for (const auto& run : r.story->footnotes.at(0).runs) note.push_back(run.text);
  EXPECT_EQ(note, (std::vector<std::string>{"ab"}));
  EXPECT_EQ(main, (std::vector<std::string>{"cdefgh"})) << "runs are cut at owner starts, not at their ends";
}

// A failed attribute list keeps its run with its length and style and an empty list, warned.
TEST(Stories, ABrokenAttributeListKeepsItsRun) {
  const Writer w{Order::little};
  // The run's length 2 and its style 5 come before the list that cannot be decoded, which is how
  // both can outlive the failure.
  const Bytes broken = w.record(2, cat({w.u32s({5}), w.u16(3), w.u32s({1})}));
  Read r = read_story(Order::little,
                      {ob(10, 0x201, {{0x223, w.strands(20, {21})}}), ob(20, 0x2B0, {{0x261, w.blocks({{2, 100}})}}),
                       ob(100, 0x2B1, {{0x262, w.block(0x202, {w.text(u"ab", 2)})}}), ob(21, 0x2B0, {{0x261, w.blocks({{2, 101}})}}),
                       ob(101, 0x2B1, {{0x262, w.block(0x204, {broken})}})},
                      10);
  ASSERT_TRUE(r.story) << r.story.error().text();
  ASSERT_EQ(r.story->runs.size(), 1u);
  EXPECT_EQ(r.story->runs[0].para_style, 5u);
  EXPECT_TRUE(r.story->runs[0].para_attrs->records.empty());
  ASSERT_EQ(r.reader->warnings().size(), 1u);
  // A search limited to position 0 tests for a prefix; the decoder's own reason after the colon is
  // left open.
  EXPECT_EQ(r.reader->warnings()[0].rfind("story 10, text formatting: attribute list left out: ", 0), 0u) << r.reader->warnings()[0];
}

}  // namespace
}  // namespace vt::indd

namespace vt::indd {
namespace {

// "abcdef": paragraph runs of 3 (style 500) and 3 (style 0), character runs of 2 and 4, so runs
// [0, 2), [2, 3) and [3, 6). An old file's hyperlink source marks characters 0 and 1 (markers 80
// and 81, named by source object 90).
std::vector<kit::DocObject> sourced_story(Order o, std::vector<kit::Chunk> source_chunks) {
  const Writer w{o};
  // The two marker objects that source 90 is made of. It is added here so that a caller's further
  // chunks for object 90 can go in front.
  source_chunks.push_back({0x13524, w.u32s({80, 81})});
  // Story 10 has to stay the first element, because tests replace objects[0] to add strands.
  // Objects 91 and 92 are sources no marker names: 91 has the chunk 0x135A0 that flags a source,
  // 92 has none. Object 95 is an endnote range naming endnote 77, and 96 is one naming 0, which
  // means no endnote.
  return {
      ob(10, 0x201, {{0x223, w.strands(20, {21, 22, 23, 24})}}),
      ob(20, 0x2B0, {{0x261, w.blocks({{6, 100}})}}),
      ob(100, 0x2B1, {{0x262, w.block(0x202, {w.text(u"abcdef", 6)})}}),
      ob(21, 0x2B0, {{0x261, w.blocks({{6, 101}})}}),
      ob(101, 0x2B1, {{0x262, w.block(0x204, {w.format(3, 500, {}), w.format(3, 0, {})})}}),
      ob(22, 0x2B0, {{0x261, w.blocks({{6, 102}})}}),
      ob(102, 0x2B1, {{0x262, w.block(0x203, {w.format(2, 0, {}), w.format(4, 0, {})})}}),
      ob(23, 0x2B0, {{0x261, w.blocks({{6, 103}})}}),
      ob(103, 0x2B1, {{0x262, w.block(0x209, {w.markers(1, {{0x13508, 80}}), w.markers(5, {{0x1353B, 81}})})}}),
      ob(24, 0x2B0, {{0x261, w.blocks({{6, 104}})}}),
      ob(104, 0x2B1, {{0x262, w.block(0x2A4, {w.owner(6, 10)})}}),
      ob(90, 0x13502, std::move(source_chunks)),
      ob(91, 0x13502, {{0x135A0, w.u32s({1})}}),
      ob(92, 0x13502),
      ob(95, 0x2804, {{0x2261A, w.u32s({77})}}),
      ob(96, 0x2804, {{0x2261A, w.u32s({0})}}),
  };
}

TEST(Stories, OldHyperlinkSourcesComeFromTheirMarkers) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    Read r = read_story(o, sourced_story(o, {}), 10);
    ASSERT_TRUE(r.story) << r.story.error().text();
    // Markers at characters 0 and 1 make one range of length 2. It fits the character run [0, 2)
    // exactly, so it stays unflagged.
    EXPECT_EQ(r.story->source_ranges, (std::vector<model::hyperlink::SourceRange>{{.start = 0, .length = 2, .source = 90, .flag = false}}));
  }
  // A newer file ignores the markers.
  kit::Description d;
  d.objects = sourced_story(Order::little, {});
  auto file = tests::open(d);
  Reader r(*file->db);
  // Must be set before story is called, as it decides where sources are read from. This is why the
  // reader is made here and not through read_story.
  r.major = 6;
  auto s = r.story(10);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->source_ranges.empty());
}

// A flagged source (over two character runs) holding the marker of an XML element is left out; a
// marker of no element, or one past the source's end, keeps it.
TEST(Stories, FlaggedHyperlinkSourcesHoldNoXmlElementMarker) {
  struct Case {
    std::int32_t at;
    bool special;
    bool kept;
  };
  // The source covers [1, 3). A marker at 2 is inside and drops it, unless the node is special; a
  // marker at 3 is at the end, which is already outside.
  for (const Case c : {Case{2, false, false}, Case{2, true, true}, Case{3, false, true}}) {
    SCOPED_TRACE(::testing::Message() << c.at << (c.special ? " special" : ""));
    const Order o = Order::little;
    const Writer w{o};
    kit::XmlNodeRecord node;
    node.key = {1, 2};
    // Ties the node to its marker: the marker tree below carries the same 501.
    node.start = 501;
    node.special = c.special;
    std::vector<kit::DocObject> objects = sourced_story(o, {});
    // Adds strand 25 for the hyperlink tree and strand 26 for the XML markers. The story's own
    // chunk 0x16126 names page 0x71 of the node tree, as strand 25's names page 0x70 of the range
    // tree.
    objects[0] = ob(10, 0x201, {{0x223, w.strands(20, {21, 22, 23, 24, 25, 26})}, {0x16126, w.u32s({0x71})}});
    objects.push_back(ob(25, 0xCA1C, {{0x16126, w.u32s({0x70})}}));
    objects.push_back(ob(0x70, 0xCA1D, {{0x16127, kit::tree_page(0, {{.id = 1, .offset = 1, .length = 2, .source = 92}}, o)}}));
    objects.push_back(ob(26, 0x2B8, {{0xCA57, kit::xml_marker_tree({{c.at, 501, 0}}, o)}}));
    objects.push_back(ob(0x71, 0x2B9, {{0x16127, kit::xml_node_page(0, {kit::xml_node(node, o)}, o)}}));
    kit::Description d;
    d.objects = std::move(objects);
    auto file = tests::open(d);
    Reader r(*file->db);
    r.major = 6;
    auto s = r.story(10);
    ASSERT_TRUE(s) << s.error().text();
    // The marker is read in all three cases; a conflict costs the source, not the marker.
    ASSERT_EQ(s->xml_markers.size(), 1u);
    EXPECT_EQ(s->source_ranges.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(r.warnings(), c.kept ? std::vector<std::string>{}
                                   : std::vector<std::string>{"story 10: hyperlink source 92 holds an XML marker; left out"});
  }
}

// A newer file's hyperlink strand places its sources through the range tree; a broken tree leaves
// the story's sources out with a warning and keeps the story.
TEST(Stories, HyperlinkSourcesComeFromTheStrandsRangeTree) {
  for (const bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "broken" : "whole");
    const Order o = Order::little;
    const Writer w{o};
    std::vector<kit::DocObject> objects = sourced_story(o, {});
    objects[0] = ob(10, 0x201, {{0x223, w.strands(20, {21, 22, 23, 24, 25})}});
    objects.push_back(ob(25, 0xCA1C, {{0x16126, w.u32s({0x70})}}));
    // The broken tree's one node, id 1, points left to a node 2 that the page does not hold.
    objects.push_back(ob(0x70, 0xCA1D,
                         {{0x16127, kit::tree_page(0, {{.id = 1, .left = broken ? 2u : 0u, .offset = 1, .length = 2, .source = 92}}, o)}}));
    kit::Description d;
    d.objects = std::move(objects);
    auto file = tests::open(d);
    Reader r(*file->db);
    r.major = 6;
    auto s = r.story(10);
    ASSERT_TRUE(s) << s.error().text();
    if (broken) {
      EXPECT_TRUE(s->source_ranges.empty());
      ASSERT_EQ(r.warnings().size(), 1u);
      EXPECT_EQ(r.warnings()[0], "story 10: hyperlink sources left out: corrupt database: range tree is inconsistent");
    } else {
      // [1, 3) crosses the character boundary at 2 inside one paragraph style, so the range is
      // flagged although object 92 has no chunk asking for it.
      EXPECT_EQ(s->source_ranges, (std::vector<model::hyperlink::SourceRange>{{.start = 1, .length = 2, .source = 92, .flag = true}}));
      EXPECT_TRUE(r.warnings().empty());
    }
  }
}

// The checks over the runs [0, 2), [2, 3) and [3, 6), paragraph style 500 until 3.
TEST(Stories, HyperlinkSourcesAndEndnoteRangesAreChecked) {
  using model::hyperlink::SourceRange;
  struct Case {
    std::string_view name;
    SourceRange range;
    // Empty when nothing may reach source_ranges. That covers dropped ranges and also endnote
    // ranges, which go to endnote_ranges.
    std::optional<SourceRange> kept;
    std::string warning;
  };
  // Ranges are start and length. {1, 3} is [1, 4) and crosses 3, where the paragraph style changes
  // from 500 to none; {5, 4} is [5, 9) and leaves the 6 units of text; {3, 1} with source 91 lies
  // inside one run and is flagged by its object's chunk alone. An empty range goes without a
  // warning.
  const std::vector<Case> cases = {
      {"inside one run", {0, 2, 92, false}, SourceRange{0, 2, 92, false}, ""},
      {"over two contiguous runs of one paragraph style: flagged", {1, 2, 92, false}, SourceRange{1, 2, 92, true}, ""},
      {"its source object's chunk flags it", {3, 1, 91, false}, SourceRange{3, 1, 91, true}, ""},
      {"across paragraph styles", {1, 3, 92, false}, std::nullopt, "story 10: hyperlink source 92 spans several paragraph style ranges; left out"},
      {"past the text", {5, 4, 92, false}, std::nullopt, "story 10: hyperlink source 92 spans several text ranges; left out"},
      {"empty", {2, 0, 92, false}, std::nullopt, ""},
      {"an endnote range inside a run", {3, 3, 95, false}, std::nullopt, ""},
      {"an endnote range over two runs", {1, 2, 95, false}, std::nullopt, "story 10: endnote range 95 spans several text ranges; left out"},
      {"an endnote range without its endnote", {3, 1, 96, false}, std::nullopt, "story 10: endnote range 96 spans several text ranges; left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new story for each case, since check_sources writes into the story and adds to the
    // reader's warnings.
    Read r = read_story(Order::little, sourced_story(Order::little, {}), 10);
    ASSERT_TRUE(r.story);
    story::Story& s = *r.story;
    // Reading has already placed source 90 from its markers; it is removed so that the list shows
    // the result of this check alone.
    s.source_ranges.clear();
    const std::size_t before = r.reader->warnings().size();
    ASSERT_TRUE(story::check_sources(*r.reader, s, {c.range}));
    EXPECT_EQ(s.source_ranges, c.kept ? std::vector<SourceRange>{*c.kept} : std::vector<SourceRange>{});
    const auto& w = r.reader->warnings();
    if (c.warning.empty()) {
      EXPECT_EQ(w.size(), before);
    } else {
      // Anything but exactly one new warning turns into an empty string, which cannot equal the
      // expected text, so missing and surplus warnings both fail.
      EXPECT_EQ(w.size() == before + 1 ? w.back() : "", c.warning);
    }
    // Picks the one endnote case that succeeds; its endnote 77 comes from object 95's chunk
    // 0x2261A.
    if (c.range.source == 95 && c.warning.empty()) {
      EXPECT_EQ(s.endnote_ranges, (std::vector<story::EndnoteRange>{{.start = 3, .length = 3, .uid = 95, .endnote = 77}}));
    }
  }
  // A one-character source on a text variable is not flagged by its chunk alone.
  Read r = read_story(Order::little, sourced_story(Order::little, {}), 10);
  ASSERT_TRUE(r.story);
  r.story->source_ranges.clear();
  // Puts a text variable at unit 3, just where the range checked next starts. The same {3, 1, 91}
  // came out flagged in the cases above, so the variable is what makes the difference.
  r.story->variables[3] = {};
  ASSERT_TRUE(story::check_sources(*r.reader, *r.story, {{3, 1, 91, false}}));
  EXPECT_EQ(r.story->source_ranges, (std::vector<SourceRange>{{3, 1, 91, false}}));
}

}  // namespace
}  // namespace vt::indd
