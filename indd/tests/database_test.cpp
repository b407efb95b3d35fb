// The page map, the three trees and the joining of object segments, on kit files and on files
// the corruption helpers break.
#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "indd/container.h"
#include "indd/database.h"
#include "indd/tests/kit/kit.h"

namespace vt::indd {
namespace {

using database::Database;
using kit::Bytes;

Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

Result<Database> open(std::span<const std::uint8_t> bytes, database::OpenStats* stats = nullptr) {
  auto c = container::Container::parse(bytes);
  if (!c) return std::unexpected(c.error());
  return Database::open(*c, stats);
}

std::string open_error(std::span<const std::uint8_t> bytes) {
  auto db = open(bytes);
  return db ? std::string("opened") : db.error().text();
}

std::string fetch_error(std::span<const std::uint8_t> bytes, std::uint32_t uid) {
  auto db = open(bytes);
  if (!db) return "open: " + db.error().text();
  auto o = db->object(uid);
  if (!o) return o.error().text();
  return *o ? "fetched" : "absent";
}

// One set of objects: small and large, on data pages and in record chains, one without a class.
std::vector<kit::Object> objects() {
  std::vector<kit::Object> list;
  list.push_back({.uid = 1, .class_id = 0x101, .data = pattern(40, 1), .placement = {}});
  list.push_back({.uid = 5, .class_id = 0x202, .data = pattern(9000, 2), .placement = {}});
  list.push_back({.uid = 6, .class_id = {}, .data = {}, .placement = {}});
  list.push_back({.uid = 9, .class_id = 0x303, .data = pattern(3000, 3), .placement = {true, 0, {{1000, 1000, 1000}}}});
  list.push_back({.uid = 12, .class_id = 0x404, .data = pattern(7000, 4),
                  .placement = {true, 0, {{3000, 500}, {1, 1, 2498}, {1000}}}});
  for (std::uint32_t uid = 100; uid < 700; ++uid)
    list.push_back({.uid = uid, .class_id = uid, .data = pattern(uid % 50, std::uint8_t(uid)), .placement = {}});
  return list;
}

kit::Built build(kit::Options o, const std::vector<kit::Object>& list = objects()) {
  kit::FileBuilder b(std::move(o));
  for (const kit::Object& ob : list) b.add(ob);
  return b.build();
}

TEST(Database, FetchesEveryObjectAndItsClass) {
  for (const auto order : {kit::Order::little, kit::Order::big}) {
    for (const std::uint32_t major : {2u, 3u}) {
      kit::Options o;
      o.order = order;
      o.major = major;
      o.third = {4, 8, 15};
      const kit::Built built = build(o);
      auto db = open(built.bytes);
      ASSERT_TRUE(db) << db.error().text();
      EXPECT_EQ(db->marker(), major < 3 ? 1 : 2);
      EXPECT_EQ(db->byte_order(), order == kit::Order::big ? header::ByteOrder::big : header::ByteOrder::little);
      for (const kit::Object& ob : objects()) {
        SCOPED_TRACE(ob.uid);
        auto bytes = db->object(ob.uid);
        ASSERT_TRUE(bytes) << bytes.error().text();
        ASSERT_TRUE(*bytes);
        EXPECT_EQ(**bytes, ob.data);
        EXPECT_EQ(db->class_of(ob.uid), ob.class_id);
      }
      EXPECT_EQ(db->object(2).value(), std::nullopt);
      EXPECT_EQ(db->object(0xFFFFFFFF).value(), std::nullopt);
      EXPECT_EQ(db->class_of(2), std::nullopt);
      EXPECT_EQ(std::vector<std::uint32_t>(db->third().begin(), db->third().end()), (std::vector<std::uint32_t>{4, 8, 15}));
    }
  }
}

// The same objects split differently, their pages shuffled through the page map and the trees
// shaped otherwise, give the same bytes per uid.
TEST(Database, LayoutDoesNotChangeTheBytes) {
  const std::vector<kit::Object> base = objects();
  std::vector<kit::Object> resplit = base;
  for (kit::Object& ob : resplit) {
    if (ob.data.size() > 2000) ob.placement = {true, 0, {}};
    std::size_t left = ob.data.size();
    if (!ob.placement.records) {
      ob.placement.segment = 1 + ob.uid % 700;
      continue;
    }
    while (left > 0) {
      const std::size_t a = std::min<std::size_t>(left, 333), b = std::min<std::size_t>(left - a, 2100);
      ob.placement.chains.push_back(b > 0 ? std::vector<std::size_t>{a, b} : std::vector<std::size_t>{a});
      left -= a + b;
    }
  }
  struct Layout {
    const char* what;
    kit::Options options;
    const std::vector<kit::Object>* list;
  };
  kit::Options shuffled, narrow, sparse;
  shuffled.shuffle = kit::Options::Shuffle::reverse;
  narrow.leaf_fanout = 3;
  narrow.interior_fanout = 2;
  narrow.shuffle = kit::Options::Shuffle::interleave;
  sparse.logical_first = 985;  // the first page-map page holds four of them
  sparse.logical_stride = 1001;
  const Layout layouts[] = {{"plain", {}, &base},      {"reversed pages", shuffled, &base}, {"narrow trees", narrow, &base},
                            {"sparse map", sparse, &base}, {"split otherwise", {}, &resplit}, {"both", narrow, &resplit}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.what);
    const kit::Built built = build(l.options, *l.list);
    auto db = open(built.bytes);
    ASSERT_TRUE(db) << db.error().text();
    for (const kit::Object& ob : base) {
      auto bytes = db->object(ob.uid);
      ASSERT_TRUE(bytes && *bytes) << ob.uid;
      EXPECT_EQ(**bytes, ob.data) << ob.uid;
    }
  }
}

TEST(Database, TreesOfThirtyThreeLevelsAreRead) {
  for (const std::size_t extra : {32u, 33u}) {
    kit::Options o;
    o.extra_depth = extra;
    EXPECT_EQ(open_error(build(o, {objects()[0]}).bytes), extra == 32 ? "opened" : "corrupt database: object tree is too deep");
  }
}

// A small file whose pages the cases below patch: object 5 has two data segments, 9 a chain of
// three records, 10 a single record.
struct Small {
  kit::Built built;
  Small() {
    kit::FileBuilder b;
    b.add({.uid = 5, .class_id = 1, .data = pattern(5000, 9), .placement = {false, 2500, {}}});
    b.add({.uid = 9, .class_id = 1, .data = pattern(300, 8), .placement = {true, 0, {{100, 100, 100}}}});
    b.add({.uid = 10, .class_id = 1, .data = pattern(10, 7), .placement = {true, 0, {{10}}}});
    built = b.build();
  }
  std::uint32_t leaf(int tree) const { return built.leaves[tree].at(0); }
  // Entry i of tree 0's leaf, word w.
  std::size_t entry_at(std::size_t i, int w) const { return std::size_t{leaf(0)} * kit::k_page + 4 + 16 * i + 4 * w; }
  std::uint32_t word(std::size_t i, int w) const { return kit::get_le32(built.bytes, entry_at(i, w)); }
  Bytes with(std::size_t i, int w, std::uint32_t v) const {
    Bytes b = built.bytes;
    kit::put_le32(b, entry_at(i, w), v);
    return b;
  }
  // The file offset of a record: entry i's first record (slot in w2's high half, logical page w3).
  std::size_t record_at(std::size_t i) const {
    const std::uint32_t page = built.physical_of.at(word(i, 3));
    const std::uint32_t slot = word(i, 2) >> 16;
    return std::size_t{page} * kit::k_page + kit::get_le32(built.bytes, std::size_t{page} * kit::k_page + 4060 - 4 * slot);
  }
};

TEST(Database, OpenErrorsNameWhatIsWrong) {
  const Small s;
  auto patched = [&](auto&& change) {
    Bytes b = s.built.bytes;
    change(b);
    return b;
  };
  const std::uint32_t pages = s.built.database_pages;
  const std::uint32_t unmapped = 900;
  struct Case {
    const char* what;
    Bytes bytes;
    std::string text;
  } cases[] = {
      {"directory at the page count", patched([&](Bytes& b) { kit::patch_masters_u32(b, 936, pages); }),
       fmt::format("no object database: the page directory is page {0}, but the file has only {0} database pages", pages)},
      {"directory just inside", patched([&](Bytes& b) { kit::patch_masters_u32(b, 936, pages - 1); }),
       fmt::format("corrupt database: page {} has type 6, expected 4", pages - 1)},
      {"page-map page of another type", patched([&](Bytes& b) { kit::patch_page_u32(b, 2, 128, 2); }),
       "corrupt database: page 2 has type 4, expected 5"},
      {"page-map page named twice", patched([&](Bytes& b) { kit::patch_page_u32(b, 2, 132, 3); }),
       "corrupt database: page-map page 3 is named twice"},
      {"root not mapped", patched([&](Bytes& b) { kit::patch_masters_u32(b, 2944, unmapped); }),
       "corrupt database: logical page 900 is not mapped"},
      {"root on a data page", patched([&](Bytes& b) { kit::patch_masters_u32(b, 2940, 1); }),
       fmt::format("corrupt database: tree page {} has type 8", s.built.physical_of.at(1))},
      {"fewer entries than declared", patched([&](Bytes& b) { kit::patch_masters_u32(b, 2960, 4); }),
       "corrupt database: tree 1 has 3 entries, master page says 4"},
      {"more entries than declared", patched([&](Bytes& b) { kit::patch_masters_u32(b, 2952, 3); }),
       "corrupt database: tree 0 has more than the 3 entries its master page says"},
      {"entries out of uid order", s.with(0, 1, 11), "corrupt database: tree 0 is out of uid order at entry 1"},
      {"leaf count past its page", patched([&](Bytes& b) { kit::inflate_count(b, s.leaf(1), 256); }),
       fmt::format("corrupt database: tree page {} has 256 entries, more than a page holds", s.leaf(1))},
      {"leaf count a page can hold", patched([&](Bytes& b) { kit::inflate_count(b, s.leaf(1), 255); }),
       "corrupt database: tree 1 has more than the 3 entries its master page says"},
      {"root mapped past the file's end", patched([&](Bytes& b) {
         kit::patch_page_u32(b, 3, 128 + 4 * unmapped, 0x00FFFFFF);
         kit::patch_masters_u32(b, 2944, unmapped);
       }),
       "corrupt database: read past end of file at 0xffffff000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(open_error(c.bytes), c.text);
  }
  EXPECT_EQ(open_error(s.built.bytes), "opened");
}

TEST(Database, InteriorChildCountsAreBoundedByThePage) {
  kit::Options o;
  o.extra_depth = 1;
  const kit::Built built = build(o, {objects()[0]});
  const std::uint32_t node = built.interiors[0].at(0);
  struct Case {
    std::uint32_t count;
    std::string text;
  } cases[] = {
      {0, "opened"},  // the first child is still walked
      {1, "opened"},
      {340, "corrupt database: logical page 0 is not mapped"},  // read, and its zero children fail
      {341, fmt::format("corrupt database: tree page {} has 341 children, more than a page holds", node)},
      {0xFFFFFFFF, fmt::format("corrupt database: tree page {} has 4294967295 children, more than a page holds", node)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Bytes b = built.bytes;
    kit::inflate_count(b, node, c.count);
    EXPECT_EQ(open_error(b), c.text);
  }
}

TEST(Database, AJoinedObjectHoldsOnlyItsBytes) {
  // Grown segment by segment, three data segments or three records would leave room for four.
  kit::FileBuilder b;
  b.add({.uid = 5, .class_id = 1, .data = pattern(7500, 9), .placement = {false, 2500, {}}});
  b.add({.uid = 9, .class_id = 1, .data = pattern(300, 8), .placement = {true, 0, {{100, 100, 100}}}});
  const kit::Built built = b.build();
  auto c = container::Container::parse(built.bytes);
  ASSERT_TRUE(c);
  auto db = c->database();
  ASSERT_TRUE(db) << db.error().text();
  for (const auto& [uid, size] : {std::pair{5u, 7500u}, std::pair{9u, 300u}}) {
    auto ob = db->object(uid);
    ASSERT_TRUE(ob && *ob) << uid;
    EXPECT_EQ((*ob)->size(), size);
    EXPECT_EQ((*ob)->capacity(), size) << uid;
  }
}

TEST(Database, SegmentErrors) {
  const Small s;
  // Entries: 0, 1 object 5's data segments; 2 object 9's chain; 3 object 10's record.
  ASSERT_EQ(s.word(1, 1), 5u);
  ASSERT_EQ(s.word(2, 1), 9u);
  ASSERT_EQ(s.word(3, 1), 10u);
  auto at_record = [&](std::size_t entry, std::size_t offset, std::uint16_t v) {
    Bytes b = s.built.bytes;
    kit::put_le16(b, s.record_at(entry) + offset, v);
    return b;
  };
  const std::size_t chain = s.record_at(2), single = s.record_at(3);
  const std::uint32_t chain_page = s.word(2, 3);
  Bytes far_record = s.built.bytes;
  const std::uint64_t single_page = std::uint64_t{s.built.physical_of.at(s.word(3, 3))} * kit::k_page;
  kit::put_le32(far_record, single_page + 4060 - 4 * (s.word(3, 2) >> 16), 0x7FFFFFF0);
  // Slot 1015's directory word is the page's first four bytes: the first record's header.
  const std::uint64_t chain_base = std::uint64_t{s.built.physical_of.at(chain_page)} * kit::k_page;
  const std::uint64_t slot_1015 = chain_base + kit::get_le32(s.built.bytes, chain_base);
  struct Case {
    const char* what;
    Bytes bytes;
    std::uint32_t uid;
    std::string text;
  } cases[] = {
      {"segments 1, 3", s.with(1, 0, 3), 5, "corrupt database: object 5 is missing segment 2"},
      {"3952 bytes on a data page", s.with(0, 2, 3952), 5, "fetched"},
      {"3953 bytes on a data page", s.with(0, 2, 3953), 5, "corrupt database: segment of 3953 bytes on a data page"},
      {"data segment on a tree page", s.with(0, 3, s.leaf(0)), 5,
       fmt::format("corrupt database: page {} has type 6, expected 8", s.leaf(0))},
      {"data page past the file", s.with(0, 3, 0x10000000), 5, "corrupt database: read past end of file at 0x10000000ff4"},
      {"record page not mapped", s.with(2, 3, 900), 9, "corrupt database: logical page 900 is not mapped"},
      {"slot 1016", s.with(2, 2, (1016u << 16) | 300), 9, "corrupt database: slot 1016 is outside its page"},
      {"slot 1015 is inside", s.with(2, 2, (1015u << 16) | 300), 9,
       fmt::format("corrupt database: read past end of file at {:#x}", slot_1015)},
      {"slot word of another slot", at_record(2, 2, 0x8000 | 7), 9,
       fmt::format("corrupt database: slot 1 of logical page {} holds record 0x8007", chain_page)},
      {"record shorter than its header", at_record(3, 0, 3), 10,
       fmt::format("corrupt database: record at {:#x} runs past end of file", single)},
      {"record past the file", far_record, 10, fmt::format("corrupt database: read past end of file at {:#x}", single_page + 0x7FFFFFF0)},
      {"final record too short", at_record(3, 0, 4 + 9), 10,
       fmt::format("corrupt database: record at {:#x} is shorter than 10", single)},
      {"continued record too short", at_record(2, 0, 11), 9,
       fmt::format("corrupt database: continued record at {:#x} is too short", chain)},
      {"continued piece of everything", at_record(2, 0, 12 + 300), 9, fmt::format("corrupt database: bad continuation at {:#x}", chain)},
      {"empty continued piece", at_record(2, 0, 12), 9, fmt::format("corrupt database: bad continuation at {:#x}", chain)},
      {"continuation word's low half", at_record(2, 4, 1), 9, fmt::format("corrupt database: bad continuation at {:#x}", chain)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fetch_error(c.bytes, c.uid), c.text);
  }
}

TEST(Database, AFinalRecordGivesOnlyTheBytesStillNeeded) {
  const Small s;
  const Bytes b = s.with(3, 2, (s.word(3, 2) & 0xFFFF0000) | 6);
  auto db = open(b);
  ASSERT_TRUE(db);
  auto bytes = db->object(10);
  ASSERT_TRUE(bytes && *bytes);
  const Bytes all = pattern(10, 7);
  EXPECT_EQ(**bytes, Bytes(all.begin(), all.begin() + 6));
}

// The walk reads each tree page once: a node naming its child twice on each of 32 levels would
// otherwise visit 2^32 leaves.
TEST(Database, RepeatedChildrenAndCyclesAreRefusedAfterFewPages) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool opens;
  } cases[] = {
      {"fan-out bomb", kit::fanout_bomb(32, 2), false},
      {"three references", kit::fanout_bomb(3, 3), false},
      {"a chain of single children", kit::fanout_bomb(32, 1), true},
      {"cycle of one", kit::page_cycle(1), false},
      {"cycle of ten", kit::page_cycle(10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    database::OpenStats stats;
    auto db = open(c.bytes, &stats);
    EXPECT_EQ(bool(db), c.opens);
    if (!db) {
      EXPECT_TRUE(db.error().message.ends_with("is reached twice")) << db.error().text();
    }
    EXPECT_LE(stats.tree_pages, c.bytes.size() / kit::k_page);
    EXPECT_GE(stats.tree_pages, 1u);
  }
}

// A tree longer than its master page says stops at the first leaf past the count, not at the end.
TEST(Database, ALongTreeStopsAtTheDeclaredCount) {
  std::vector<kit::Object> list;
  for (std::uint32_t uid = 1; uid <= 2000; ++uid) list.push_back({.uid = uid, .class_id = 1, .data = {1}, .placement = {}});
  kit::Options o;
  o.leaf_fanout = 1;
  kit::Built built = build(o, list);
  kit::patch_masters_u32(built.bytes, 2952, 1);
  database::OpenStats stats;
  auto db = open(built.bytes, &stats);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().text(), "corrupt database: tree 0 has more than the 1 entries its master page says");
  // The root, one interior node and two leaves of 2,000.
  EXPECT_EQ(stats.tree_pages, 4u);
}

// An object that names one record chain looping on itself cannot grow past the file.
// A data page holds one segment and a record slot one record: what an object names that another
// object, or its own chain, named before is refused, so the objects fetched never hold more than
// the file; fetching an object again claims nothing and reads as before.
TEST(Database, PagesAndRecordsNamedTwiceAreRefused) {
  kit::Record loop{1, {0xAA}, kit::Record::Next{1, 4}};
  for (const std::uint32_t size : {0xFFFFu, 100u}) {
    std::vector<Bytes> pages = {kit::record_page({loop}), kit::leaf_page({{{1, 1, (1u << 16) | size, 4}}}), kit::leaf_page({})};
    EXPECT_EQ(fetch_error(kit::hand_file(pages, 5, 1), 1), "corrupt database: slot 1 of logical page 4 is named twice");
  }

  const Bytes one_page = kit::hand_file({kit::data_page(Bytes(100, 7)), kit::leaf_page({{{1, 1, 100, 4}}, {{1, 2, 60, 4}}}),
                                         kit::leaf_page({})},
                                        5, 2);
  auto db = open(one_page);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->object(2).value());
  EXPECT_EQ(db->object(1).error().text(), "corrupt database: data page 4 is named twice");
  for (int again = 0; again < 2; ++again) {
    auto o = db->object(2);
    ASSERT_TRUE(o && *o);
    EXPECT_EQ(**o, Bytes(60, 7));
  }

  // Two chains that end in one final record; each alone reads.
  const kit::Record last{1, Bytes(50, 1), std::nullopt};
  const kit::Record via2{2, Bytes(10, 2), kit::Record::Next{1, 4}}, via3{3, Bytes(10, 3), kit::Record::Next{1, 4}};
  const auto chains = [&](std::vector<kit::Entry> entries) {
    return kit::hand_file({kit::record_page({last, via2, via3}), kit::leaf_page(entries), kit::leaf_page({})}, 5,
                          static_cast<std::uint32_t>(entries.size()));
  };
  const kit::Entry first{{1, 1, (2u << 16) | 60, 4}}, second{{1, 2, (3u << 16) | 60, 4}};
  EXPECT_EQ(fetch_error(chains({first}), 1), "fetched");
  EXPECT_EQ(fetch_error(chains({second}), 2), "fetched");
  const Bytes two = chains({first, second});
  auto both = open(two);
  ASSERT_TRUE(both);
  ASSERT_TRUE(both->object(1).value());
  EXPECT_EQ(both->object(2).error().text(), "corrupt database: slot 1 of logical page 4 is named twice");
}

// The hostile shape: every entry of the object index names one full data page. As written, each
// object fetched was a copy of that page: 250 entries, some 240 KB of copies from a 28 KB file.
TEST(Database, ObjectsNamingOnePageHoldNoMoreThanTheFile) {
  std::vector<kit::Entry> entries;
  for (std::uint32_t uid = 1; uid <= 250; ++uid) entries.push_back({{1, uid, 3952, 4}});
  const Bytes b = kit::hand_file({kit::data_page(Bytes(3952, 9)), kit::leaf_page(entries), kit::leaf_page({})}, 5, 250);
  auto db = open(b);
  ASSERT_TRUE(db);
  std::uint64_t held = 0;
  std::size_t refused = 0;
  for (std::uint32_t uid = 1; uid <= 250; ++uid) {
    auto o = db->object(uid);
    if (o && *o) held += (*o)->size();
    refused += !o;
  }
  EXPECT_EQ(refused, 249u);
  EXPECT_LE(held, b.size());
}

TEST(Database, U32ChecksTheFileEnd) {
  const Small s;
  auto db = open(s.built.bytes);
  ASSERT_TRUE(db);
  const std::uint64_t size = s.built.bytes.size();
  EXPECT_TRUE(db->u32(size - 4));
  EXPECT_EQ(db->u32(size - 3).error().text(), fmt::format("corrupt database: read past end of file at {:#x}", size - 3));
  EXPECT_FALSE(db->u32(std::uint64_t{1} << 63));
}

}  // namespace
}  // namespace vt::indd

namespace vt::indd {
namespace {

// Any set of objects, split into any segments and record chains, under any tree shape, page
// order and page numbering, reads back byte for byte with its classes.
RC_GTEST_PROP(Database, AnyLayoutReadsBack, ()) {
  kit::Options o;
  o.order = *rc::gen::element(kit::Order::little, kit::Order::big);
  o.leaf_fanout = static_cast<std::size_t>(*rc::gen::inRange(1, 256));
  o.interior_fanout = static_cast<std::size_t>(*rc::gen::inRange(2, 341));
  o.extra_depth = static_cast<std::size_t>(*rc::gen::inRange(0, 4));
  o.logical_first = static_cast<std::uint32_t>(*rc::gen::inRange(1, 5000));
  o.logical_stride = static_cast<std::uint32_t>(*rc::gen::inRange(1, 2000));
  o.shuffle = *rc::gen::element(kit::Options::Shuffle::none, kit::Options::Shuffle::reverse, kit::Options::Shuffle::interleave);
  const int count = *rc::gen::inRange(1, 40);
  std::vector<kit::Object> list;
  std::uint32_t uid = 0;
  // Pages the kit may plan, counted from above: every data page, record piece and tree entry can
  // take a page, and the tree's interior pages at most as many again.
  std::uint64_t pages = 64;
  for (int i = 0; i < count; ++i) {
    uid += static_cast<std::uint32_t>(*rc::gen::inRange(1, 100000));
    kit::Object ob;
    ob.uid = uid;
    if (*rc::gen::arbitrary<bool>()) ob.class_id = *rc::gen::arbitrary<std::uint32_t>();
    const std::size_t size = static_cast<std::size_t>(*rc::gen::inRange(0, 9000));
    ob.data = pattern(size, static_cast<std::uint8_t>(i));
    if (*rc::gen::arbitrary<bool>()) {
      ob.placement.segment = static_cast<std::size_t>(*rc::gen::inRange(1, 3953));
      pages += 3 * std::max<std::uint64_t>(1, (size + ob.placement.segment - 1) / ob.placement.segment);
    } else {
      ob.placement.records = true;
      // Chains of up to four pieces, each piece at most 1500 bytes so that it fits a page; an
      // empty object is one empty final record (without a segment it would not be listed).
      if (size == 0) ob.placement.chains = {{0}};
      for (std::size_t left = size; left > 0;) {
        std::vector<std::size_t> chain;
        const int pieces = *rc::gen::inRange(1, 5);
        for (int p = 0; p < pieces && left > 0; ++p) {
          const std::size_t piece = std::min(left, static_cast<std::size_t>(*rc::gen::inRange(1, 1500)));
          chain.push_back(piece);
          left -= piece;
        }
        pages += 2 + chain.size();
        ob.placement.chains.push_back(std::move(chain));
      }
      pages += 3;
    }
    list.push_back(std::move(ob));
  }
  // The logical page numbers must fit the page map: the stride shrinks until they do.
  constexpr std::uint64_t k_map_pages = 989u * 989u;
  RC_PRE(o.logical_first + pages < k_map_pages);
  if (o.logical_first + std::uint64_t{o.logical_stride} * pages >= k_map_pages)
    o.logical_stride = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (k_map_pages - 1 - o.logical_first) / pages));
  const kit::Built built = build(o, list);
  auto db = open(built.bytes);
  RC_ASSERT(db.has_value());
  for (const kit::Object& ob : list) {
    auto bytes = db->object(ob.uid);
    RC_ASSERT(bytes.has_value());
    RC_ASSERT(bytes->has_value());
    RC_ASSERT(**bytes == ob.data);
    RC_ASSERT(db->class_of(ob.uid) == ob.class_id);
  }
}

}  // namespace
}  // namespace vt::indd
