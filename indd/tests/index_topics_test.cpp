// The index: topics read depth first into their tree with sort orders, page references and cross
// references; sections that fail are left out with their warning; levels bounded, so that a chunk
// of a million levels is refused after the bound's records.
#include <gtest/gtest.h>

#include "indd/index_topics.h"
#include "indd/reader.h"
#include "indd/tests/kit/xml.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
namespace index = model::index;
using tests::cat;
using tests::ob;
using tests::u16s;
using tests::words;

constexpr object::Encoding k_le{header::ByteOrder::little, 2};

// The index object 5 listing `sections`, each a section object with its topic chunk.
kit::Description indexed(const std::vector<std::pair<std::uint32_t, Bytes>>& sections,
                         Order o = Order::little) {
  // The index's list is a zero 16-bit field, a 16-bit count and one 32-bit uid per section, so two
  // sections make 2 + 2 + 8 = 12 bytes. Uid 5 belongs to the index object, and section uids must
  // differ from it.
  kit::Description d;
  d.order = o;
  Bytes list;
  kit::append16(list, 0, o);
  kit::append16(list, static_cast<std::uint16_t>(sections.size()), o);
  for (const auto& [uid, chunk] : sections) kit::append32(list, uid, o);
  d.objects.push_back(ob(5, 0x13004, {{0x13005, list}}));
  for (const auto& [uid, chunk] : sections) d.objects.push_back(ob(uid, 0x13005, {{0x13007, chunk}}));
  return d;
}

TEST(IndexTopics, FourLevelsWithSortOrdersReferencesAndCrossReferences) {
  const Order o = Order::little;
  // The records are flat; the level alone places a topic. "Dogs" at level 2 after "Cubs" at level
  // 4 closes Cubs, Lions and Cats and becomes the second child of Animals. The cross references of
  // Animals and Lions have to be consumed in full, or the record after each would be read from the
  // wrong offset.
  const std::vector<kit::TopicRecord> records = {
      {.level = 1,
       .name = u"Animals",
       .sort_order = u"animals",
       .page_references = {100, 101},
       .cross_references = 1},
      {.level = 2, .name = u"Cats", .sort_order = {}, .page_references = {102}, .cross_references = 0},
      {.level = 3, .name = u"Lions", .sort_order = {}, .page_references = {}, .cross_references = 2},
      {.level = 4, .name = u"Cubs", .sort_order = u"cubs", .page_references = {103}, .cross_references = 0},
      {.level = 2, .name = u"Dogs", .sort_order = {}, .page_references = {}, .cross_references = 0},
      {.level = 1, .name = {}, .sort_order = {}, .page_references = {}, .cross_references = 0},
  };
  // Both sections hold the same records, of which two are at level 1. Section 6 announces 2 and is
  // kept; section 7 announces 3 and fails only after its last byte, which is why its message says
  // 0 bytes left.
  auto file =
      tests::open(indexed({{6, kit::topic_records(2, records, o)}, {7, kit::topic_records(3, records, o)}}));
  Reader r(*file->db);
  auto ix = r.index();
  ASSERT_TRUE(ix) << ix.error().text();
  ASSERT_TRUE(*ix);
  EXPECT_EQ((*ix)->uid, 5u);
  // Sections add their topics to one list, so a failing section must add none: had the topics of
  // section 7 stayed, there would be four.
  const std::vector<index::Topic>& top = (*ix)->topics;
  ASSERT_EQ(top.size(), 2u) << "the second section expects three top topics";
  EXPECT_EQ(r.warnings(),
            std::vector<std::string>{
                "index section 7 left out: corrupt database: 2 top topics, 3 expected, 0 bytes left"});
  EXPECT_EQ(top[0].name, "Animals");
  EXPECT_EQ(top[0].sort_order, "animals");
  EXPECT_EQ(top[0].page_references, (std::vector<std::uint32_t>{100, 101}));
  ASSERT_EQ(top[0].subtopics.size(), 2u);
  EXPECT_EQ(top[0].subtopics[1].name, "Dogs");
  // Each level down the first branch has a single child, so a topic attached one level too high or
  // too low shows up in these sizes.
  const index::Topic& cats = top[0].subtopics[0];
  ASSERT_EQ(cats.subtopics.size(), 1u);
  ASSERT_EQ(cats.subtopics[0].subtopics.size(), 1u);
  const index::Topic& cubs = cats.subtopics[0].subtopics[0];
  EXPECT_EQ(cubs.name, "Cubs");
  EXPECT_EQ(cubs.sort_order, "cubs");
  EXPECT_EQ(cubs.page_references, std::vector<std::uint32_t>{103});
  // A topic without a name is still a topic; it is kept with an empty string.
  EXPECT_EQ(top[1].name, "");
  EXPECT_TRUE(top[1].subtopics.empty());
}

TEST(IndexTopics, RecordsThatFailTheirSection) {
  struct Case {
    std::vector<kit::TopicRecord> records;
    Bytes tail;
    std::string error;
  };
  const Order o = Order::little;
  // Level 3 directly after level 1 skips a level, and 0 lies below the first one. In the last case
  // the topic itself reads well, but two bytes remain after it, and leftover bytes fail the whole
  // chunk.
  const std::vector<Case> cases = {
      {{{.level = 1}, {.level = 3}}, {}, "corrupt database: index topic of level 3"},
      {{{.level = 0}}, {}, "corrupt database: index topic of level 0"},
      {{{.level = 1}}, Bytes(2, 0), "corrupt database: 1 top topics, 1 expected, 2 bytes left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Bytes chunk = cat({kit::topic_records(1, c.records, o), c.tail});
    object::Cursor cur(chunk, k_le);
    auto topics = index::read_topics(cur);
    ASSERT_FALSE(topics);
    EXPECT_EQ(topics.error().text(), c.error);
  }
  // A page-reference count past the bytes.
  Bytes bad = kit::topic_records(1, {{.level = 1}}, o);
  // The count lies at byte 22: ten bytes of chunk header, then twelve bytes into the first record.
  // A thousand 32-bit uids cannot follow in a record that was written with none, so the count has
  // to be refused before it is used.
  kit::put32(bad, 10 + 4 + 4 + 4, 1000, o);
  object::Cursor cur(bad, k_le);
  auto refs = index::read_topics(cur);
  ASSERT_FALSE(refs);
  EXPECT_EQ(refs.error().text(), "corrupt database: 1000 page references");
}

// Levels 1, 2, … n in a row: 100 levels are read, 101 refused. A million levels in 24 MB are
// refused after the bound's records, with the tree built so far destroyed without recursion.
TEST(IndexTopics, NestingIsBoundedByLevel) {
  const Order o = Order::little;
  // Writes the ten-byte header by hand, with one top topic, a zero 16-bit field and the record
  // count at byte 6, and then one record per level. The 16-bit level wraps after 65535, so a piece
  // that has to count up steadily must not be longer.
  auto nested = [&](std::size_t levels) {
    Bytes b = words({1});
    kit::append16(b, 0, o);
    kit::append32(b, static_cast<std::uint32_t>(levels), o);
    b.reserve(b.size() + levels * 22);
    for (std::size_t l = 1; l <= levels; ++l) {
      const Bytes rec = kit::topic_record({.level = static_cast<std::uint16_t>(l)}, o);
      b.insert(b.end(), rec.begin(), rec.end());
    }
    return b;
  };
  const std::size_t record = kit::topic_record({.level = 1}, o).size();
  {
    const Bytes chunk = nested(index::k_max_topic_level);
    object::Cursor c(chunk, k_le);
    auto topics = index::read_topics(c);
    ASSERT_TRUE(topics) << topics.error().text();
    std::size_t depth = 0;
    // Follows the first child from the top and counts the topics on the way, without recursion. A
    // chunk of exactly `k_max_topic_level` levels must give a chain of that length.
    for (const index::Topic* t = &topics->front(); t;
         t = t->subtopics.empty() ? nullptr : &t->subtopics.front())
      ++depth;
    EXPECT_EQ(depth, index::k_max_topic_level);
  }
  // One level past the bound and a million levels must give the same error, since the size of the
  // rest may not matter once a level is refused.
  for (const std::size_t levels : {index::k_max_topic_level + 1, std::size_t{1'000'000}}) {
    SCOPED_TRACE(levels);
    // Level fields are 16 bits: a million levels count up past the bound long before they wrap.
    Bytes chunk = nested(std::min<std::size_t>(levels, 65535));
    // The second piece loses its own ten-byte header, and the count at byte 6 is raised to the
    // total, so the result is one chunk with a consistent count. The levels start again at 1 in
    // it, but reading stops long before that point.
    if (levels > 65535) {
      const Bytes more = nested(levels - 65535);
      chunk.insert(chunk.end(), more.begin() + 10, more.end());
      kit::put32(chunk, 6, static_cast<std::uint32_t>(levels), o);
    }
    object::Cursor c(chunk, k_le);
    auto topics = index::read_topics(c);
    ASSERT_FALSE(topics);
    EXPECT_EQ(topics.error().text(), "corrupt database: index topic of level 101");
    // The limit is the header, the hundred accepted records and the refused one. A parser that
    // scanned all the records first and checked levels afterwards would reach far beyond it.
    EXPECT_LE(c.reach(), 10 + record * (index::k_max_topic_level + 1))
        << "read no record past the refused one";
  }
  // Through the reader: the section is left out, the index kept.
  auto file = tests::open(indexed({{6, nested(index::k_max_topic_level + 1)}}));
  Reader r(*file->db);
  auto ix = r.index();
  ASSERT_TRUE(ix && *ix);
  // The failure stays within its section: the index is still returned, with no topics.
  EXPECT_TRUE((*ix)->topics.empty());
  EXPECT_EQ(r.warnings(),
            std::vector<std::string>{"index section 6 left out: corrupt database: index topic of level 101"});
}

// A million nested topics, more than any stack holds frames for, are destroyed and moved without
// recursion.
TEST(IndexTopics, ADeepTreeIsDestroyedWithoutRecursion) {
  index::Index ix;
  ix.topics.emplace_back();
  // The pointer stays valid because each `subtopics` vector receives a single element, and nothing
  // is added to a vector once the loop has moved below it.
  index::Topic* at = &ix.topics.back();
  for (int i = 0; i < 1'000'000; ++i) {
    at->subtopics.emplace_back();
    at = &at->subtopics.back();
  }
  at->name = "deepest";
  // Moving must hand the tree over without walking it. `clear` then destroys the million levels at
  // once, and a destructor that called itself for each child would overflow the stack here.
  index::Index moved = std::move(ix);
  EXPECT_EQ(moved.topics.size(), 1u);
  moved.topics.clear();
  EXPECT_TRUE(moved.topics.empty());
}

TEST(IndexTopics, BigEndianFilesAndASecondIndex) {
  {
    kit::Description d = indexed({{6, kit::topic_records(1, {{.level = 1}}, Order::big)}}, Order::big);
    auto file = tests::open(d);
    Reader r(*file->db);
    auto ix = r.index();
    ASSERT_TRUE(ix);
    // For a big-endian file the call succeeds with no index at all and without a warning, although
    // the objects are there. Callers have to check the inner optional as well as the result.
    EXPECT_FALSE(*ix);
    EXPECT_TRUE(r.warnings().empty());
  }
  kit::Description d = indexed({{6, kit::topic_records(1, {{.level = 1, .name = u"A"}}, Order::little)}});
  // The two further index objects follow object 5 and have no section list. They cause one warning
  // together, not one each, and the topic read from object 5 remains.
  d.objects.push_back(ob(8, 0x13004));
  d.objects.push_back(ob(9, 0x13004));
  auto file = tests::open(d);
  Reader r(*file->db);
  auto ix = r.index();
  ASSERT_TRUE(ix && *ix);
  ASSERT_EQ((*ix)->topics.size(), 1u);
  EXPECT_EQ(r.warnings(), std::vector<std::string>{"more than one index; only the first is written"});
}

}  // namespace
}  // namespace vt::indd
