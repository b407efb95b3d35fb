// Linked stories: the link, style mappings in all five groups, Word options of nineteen and twenty
// values, spreadsheet options, the apply flag, mapping preferences, the failures each left out with
// its warning, the document's own mappings and the link-source table.
#include <gtest/gtest.h>

#include "indd/reader.h"
#include "indd/tests/kit/story.h"
#include "indd/tests/kit/xml.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
namespace links = model::story_link;
using tests::cat;
using tests::ob;
using tests::words;

// Link chunk 0x8C9B naming resource 61, whose chunk 0x8C92 holds the URI alone.
std::vector<kit::DocObject> link_objects() {
  // The resource uid 61 is the third word, at byte 8. Five words and the 16-bit 1 make 22 bytes,
  // the resize fills with zeros up to byte 32, and the last five words bring the record to 52
  // bytes. The resize is what keeps those last words at offset 32.
  Bytes link = words({0, 0, 61, 0, 0});
  kit::append16(link, 1, Order::little);
  link.resize(32, 0);
  link = cat({link, words({0}), words({1, 2, 3, 4})});
  const std::string uri = "file:text.docx";
  // The resource record is one zero byte, a 32-bit length and the characters without a terminator:
  // 1 + 4 + 14 = 19 bytes for this URI.
  Bytes resource{0};
  kit::append32(resource, static_cast<std::uint32_t>(uri.size()), Order::little);
  resource.insert(resource.end(), uri.begin(), uri.end());
  return {ob(60, 0x8C01, {{0x8C9B, link}}), ob(61, 0x8C02, {{0x8C92, resource}})};
}

// Joins the strings back to back and writes no count; the caller puts the counts in front, so it
// can also state more names than follow.
Bytes names(const std::vector<std::u16string>& list) {
  Bytes out;
  for (const auto& n : list) out = cat({out, kit::flagged(n, 0, Order::little)});
  return out;
}

// The reader is built on the database inside file, so file is declared first and destroyed last.
// Both are held by pointer, which lets a Linked be moved without changing their addresses. chunks
// starts as an error, so it cannot pass for a successful read.
struct Linked {
  std::unique_ptr<tests::Opened> file;
  std::unique_ptr<Reader> reader;
  Result<links::StoryLinkChunks> chunks = std::unexpected(Error::corrupt("not read"));
};

// Builds a document around story 10, adding the strands chunk that no caller has to give, and
// reads its link chunks at once. Objects 60 and 61 are in each document, but a story gets the link
// only when its 0x8CBC chunk names uid 60. Extra objects must therefore keep clear of uids 10, 60
// and 61.
Linked read(std::vector<kit::Chunk> story_chunks, std::vector<kit::DocObject> more = {}) {
  const kit::StoryWriter w{Order::little};
  story_chunks.push_back({0x223, w.strands(10, {})});
  more.push_back(ob(10, 0x201, std::move(story_chunks)));
  for (auto& l : link_objects()) more.push_back(std::move(l));
  Linked out;
  out.file = tests::doc(std::move(more));
  out.reader = std::make_unique<Reader>(*out.file->db);
  out.chunks = out.reader->story_link_chunks(10);
  return out;
}

TEST(StoryLinks, ALinkedStoryWithMappingsOptionsAndPreferences) {
  const Order o = Order::little;
  const std::vector<std::vector<kit::StyleMappingEntry>> groups = {
      {{u"Heading 1", u"Head", 0}, {u"Body*", u"Text", 1}}, {{u"Strong", u"Bold", 0}}, {{u"Table", u"T", 0}},
      {{u"Cell", u"C", 0}, {u"Cell 2", u"C", 0}},           {{u"Grid", u"G", 1}},
  };
  // In 0x8CBC the second word is the flag and the third the link uid. The apply flag is the word
  // at byte 6, after six zero bytes. Chunk 0x12202 only names object 70, which holds the options.
  // The two counts of 0x12216 each cover a pair of names, so 1 and 1 take four strings.
  Linked l = read({{0x8CBC, words({0, 1, 60})},
                   {0x21D12, cat({Bytes(6, 0), words({1})})},
                   {0x21D30, kit::style_mappings(groups, o)},
                   {0x12202, words({70})},
                   {0x12216, cat({words({1, 1}), names({u"a", u"b", u"c", u"d"})})}},
                  {ob(70, 0x12213, {{0x12213, kit::excel_options(2, {u"Sheet1", u"A1:C3", u"x"}, o)}})});
  ASSERT_TRUE(l.chunks) << l.chunks.error().text();
  const links::StoryLinkChunks& c = *l.chunks;
  ASSERT_TRUE(c.link);
  EXPECT_EQ(c.link->uid, 60u);
  EXPECT_EQ(c.link->uri, "file:text.docx");
  EXPECT_EQ(c.apply_style_mappings, true);
  // The first two groups keep their mappings, while the remaining three are only counted: 1 + 2 +
  // 1 = 4.
  const links::StyleMappings want{.paragraph = {{"Heading 1", "Head", 0}, {"Body*", "Text", 1}},
                                  .character = {{"Strong", "Bold", 0}},
                                  .other = 4};
  EXPECT_EQ(c.style_mappings, want);
  ASSERT_TRUE(c.import_options);
  EXPECT_EQ(std::get<links::ExcelOptions>(*c.import_options),
            (links::ExcelOptions{2, {"Sheet1", "A1:C3", "x"}}));
  ASSERT_TRUE(c.mapping_prefs);
  EXPECT_EQ(c.mapping_prefs->first, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(c.mapping_prefs->second, (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(l.reader->warnings(), std::vector<std::string>{});
}

// Word option records hold nineteen values; a twentieth is kept when present, fewer than nineteen
// leave the options out with the story's other settings kept.
TEST(StoryLinks, WordOptionsOfNineteenAndTwentyValues) {
  // The lengths lie on both sides of each limit: 18 is too short, 19 and 20 are kept whole, and 21
  // loses its last value.
  for (const std::size_t n : {18u, 19u, 20u, 21u}) {
    SCOPED_TRACE(n);
    Bytes values;
    // Each value is 100 plus its index, so a shifted read shows up: index 18, the nineteenth
    // value, must be 118.
    for (std::uint32_t i = 0; i < n; ++i) kit::append32(values, 100 + i, Order::little);
    Linked l =
        read({{0x8CBC, words({0, 1, 60})}, {0x12202, words({70})}}, {ob(70, 0x12210, {{0x12210, values}})});
    ASSERT_TRUE(l.chunks) << l.chunks.error().text();
    EXPECT_TRUE(l.chunks->link) << "the link stays";
    if (n < links::k_word_values) {
      EXPECT_FALSE(l.chunks->import_options);
      ASSERT_EQ(l.reader->warnings().size(), 1u);
      EXPECT_TRUE(l.reader->warnings()[0].starts_with("story 10: import options left out: "));
      // Without options the std::get below would have nothing to read, so the short case ends
      // here.
      continue;
    }
    ASSERT_TRUE(l.chunks->import_options);
    const auto& w = std::get<links::WordOptions>(*l.chunks->import_options);
    ASSERT_EQ(w.values.size(), std::min<std::size_t>(n, links::k_word_values_max));
    EXPECT_EQ(w.values[18], 118u);
    EXPECT_EQ(l.reader->warnings(), std::vector<std::string>{});
  }
}

TEST(StoryLinks, PartsThatCannotBeReadAreLeftOutWithTheirWarnings) {
  struct Case {
    std::string_view what;
    std::vector<kit::Chunk> chunks;
    std::vector<kit::DocObject> more;
    std::vector<std::string> warnings;
  };
  const Order o = Order::little;
  // Each case breaks one part, and its warnings must match exactly. Parts that are merely too
  // short or switched off go without a warning, while a record that contradicts its own counts or
  // ends early gives one. The word 9 put before a valid mapping record is taken as a count its
  // bytes cannot hold, and counts of 2 and 1 would need six names where two are given.
  const std::vector<Case> cases = {
      {"a link object without its record",
       {{0x8CBC, words({0, 1, 80})}},
       {ob(80, 0x8C01)},
       {"story 10: link 80 cannot be read; left out"}},
      {"11 bytes give no link, 9 no apply flag", {{0x8CBC, Bytes(11, 1)}, {0x21D12, Bytes(9, 1)}}, {}, {}},
      {"a zero flag gives no link", {{0x8CBC, words({0, 0, 60})}}, {}, {}},
      {"more mappings than bytes",
       {{0x21D30, cat({words({9}), kit::style_mappings({{{u"a", u"b", 0}}}, o)})}},
       {},
       {"story 10: style mappings left out: corrupt database: 9 style mappings"}},
      {"a short spreadsheet record",
       {{0x12202, words({70})}},
       {ob(70, 0x12213, {{0x12213, Bytes(18, 0)}})},
       {"story 10: import options left out: corrupt database: chunk data ends while reading bytes at 16"}},
      {"preferences naming more than their bytes",
       {{0x12216, cat({words({2, 1}), names({u"a", u"b"})})}},
       {},
       {"story 10: style mapping preferences left out: corrupt database: 2 and 1 style mappings"}},
  };
  // The expectations are shared, so no case may carry a second part that can be read. The read as
  // a whole must still succeed: a broken part never fails the story.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked l = read(c.chunks, c.more);
    ASSERT_TRUE(l.chunks) << l.chunks.error().text();
    EXPECT_FALSE(l.chunks->link);
    EXPECT_FALSE(l.chunks->import_options);
    EXPECT_FALSE(l.chunks->mapping_prefs);
    // Mappings that are left out compare equal to an empty set, the same as for a story that has
    // none.
    EXPECT_EQ(l.chunks->style_mappings, links::StyleMappings{});
    EXPECT_FALSE(l.chunks->apply_style_mappings);
    EXPECT_EQ(l.reader->warnings(), c.warnings);
  }
  // Ten bytes of zeros give the flag, false.
  Linked off = read({{0x21D12, Bytes(10, 0)}});
  ASSERT_TRUE(off.chunks);
  EXPECT_EQ(off.chunks->apply_style_mappings, false);
}

TEST(StoryLinks, TheDocumentsMappingsAndLinkSourceTable) {
  const Order o = Order::little;
  // Document mappings come from the chunk of object 50, not from a story. The first group is left
  // empty to show that the second still lands in the character mappings.
  kit::Description d;
  d.objects = {ob(50, 0x2202, {{0x21D30, kit::style_mappings({{}, {{u"Em", u"Italic", 0}}}, o)}})};
  // The count says ten pairs; three are there, the last naming story 0x12 again.
  d.root_chunks = {{0x21D06, words({0, 10, 7, 0x11, 8, 0x12, 9, 0x12})}};
  auto file = tests::open(d);
  Reader r(*file->db);
  const auto mappings = r.document_style_mappings();
  ASSERT_TRUE(mappings);
  EXPECT_EQ(mappings->character, (std::vector<links::StyleMapping>{{"Em", "Italic", 0}}));
  auto ids = r.link_source_ids();
  ASSERT_TRUE(ids) << ids.error().text();
  // Each pair is an id followed by a story uid, and the map is keyed by the story. The later pair
  // wins, so 0x12 gives 9 and not 8.
  EXPECT_EQ(*ids, (std::map<std::uint32_t, std::uint32_t>{{0x11, 7}, {0x12, 9}}));

  // The chunk promises five mappings and ends there, and no link-source table is written.
  auto bare = tests::doc({ob(50, 0x2202, {{0x21D30, words({5})}})});
  Reader b(*bare->db);
  // This call must come before the warnings are checked, since reading the mappings is what
  // records the warning. The absent table, in contrast, gives an empty map and no error.
  EXPECT_FALSE(b.document_style_mappings());
  EXPECT_EQ(b.warnings(),
            std::vector<std::string>{"document style mappings left out: corrupt database: 5 style mappings"});
  auto ids_none = b.link_source_ids();
  ASSERT_TRUE(ids_none);
  EXPECT_TRUE(ids_none->empty());
}

}  // namespace
}  // namespace vt::indd
