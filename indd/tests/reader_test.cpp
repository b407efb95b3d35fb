// The reader frame: the object cache, chunks and lists, interface colours, the once-per-object
// record and the two budgets that bound a conversion by its file.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "indd/reader.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using model::reader::Once;
using model::reader::Reader;
using model::reader::Rgb;
using tests::words;

// Object 2 carries the lists; 3 to 7 are the colour cases. Object 3 is complete: the word 5, the
// count 3 and three doubles, 30 bytes in all. Object 4 starts with 6 instead, 5 has the right
// bytes under another class, 6 stops after one double and 7 has no chunk. Every number is written
// in order o, so one description serves both byte orders.
kit::Description frame_doc(kit::Order o = kit::Order::little) {
  kit::Description d;
  d.order = o;
  kit::Bytes color = words({5}, o);
  kit::append16(color, 3, o);
  for (double v : {0.25, 0.5, 1.0}) kit::append_f64(color, v, o);
  kit::Bytes other_form = words({6}, o);
  kit::append16(other_form, 3, o);
  kit::Bytes short_color = words({5}, o);
  kit::append16(short_color, 3, o);
  kit::append_f64(short_color, 0.5, o);
  d.objects = {
      {.uid = 2, .class_id = 0x999, .chunks = {{0x10, kit::u32_list({7, 8, 9}, o)}, {0x11, words({1, 2, 1, 5}, o)},
                                                {0x12, {1, 2, 3}}, {0x21B05, kit::u32_list({}, o)}}, .placement = {}},
      {.uid = 3, .class_id = 0x1F11, .chunks = {{0x1F01, color}}, .placement = {}},
      {.uid = 4, .class_id = 0x1F11, .chunks = {{0x1F01, other_form}}, .placement = {}},
      {.uid = 5, .class_id = 0x1F12, .chunks = {{0x1F01, color}}, .placement = {}},
      {.uid = 6, .class_id = 0x1F11, .chunks = {{0x1F01, short_color}}, .placement = {}},
      {.uid = 7, .class_id = 0x1F11, .chunks = {}, .placement = {}},
  };
  return d;
}

TEST(Reader, FetchesEachObjectOnceAndSharesIt) {
  auto f = tests::open(frame_doc());
  const auto rec = std::make_shared<audit::Recorder>();
  f->db->set_recorder(rec);
  Reader r(*f->db);
  auto a = r.object(2);
  auto b = r.object(2);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->get(), b->get()) << "the second read shares the cached object";
  // The counter proves the single fetch. The recorder's log is compared as a set, in which a
  // second fetch of object 2 wouldn't show.
  EXPECT_EQ(r.objects_fetched(), 1u);
  EXPECT_EQ(rec->log().objects, std::set<std::uint32_t>{2});
  // A chunk handed out keeps its object alive after the reader is gone.
  std::optional<model::reader::SharedChunk> kept;
  {
    Reader other(*f->db);
    // The chunk is copied out before the inner reader and its cache end with this scope, so only
    // the chunk itself can keep the bytes alive.
    kept = *other.chunk(2, 0x12).value();
  }
  EXPECT_EQ(std::vector<std::uint8_t>(kept->data.begin(), kept->data.end()), (std::vector<std::uint8_t>{1, 2, 3}));
}

// What the cache keeps counts against the import's memory budget: a budget of exactly what the
// objects take reads them all (and reads them again for nothing), one byte less refuses the last in
// words that name the file and the limit.
TEST(Reader, CachedObjectsCountAgainstTheMemoryBudget) {
  auto f = tests::open(frame_doc());
  const std::uint32_t uids[] = {2, 3, 4, 5};
  base::MemoryBudget measured("a.indd");
  {
    Reader r(*f->db, &measured);
    for (const std::uint32_t uid : uids) ASSERT_TRUE(r.object(uid));
  }
  // The reader is already destroyed here, yet the use must still be above the raw sizes, so
  // destroying it doesn't give back what its cache took.
  const std::uint64_t need = measured.used();
  std::uint64_t bytes = 0;
  for (const std::uint32_t uid : uids) bytes += f->db->object(uid).value()->size();
  EXPECT_GT(need, bytes) << "the copies and what holds them";
  // Bookkeeping is bounded as well: under 512 bytes for each object on average, 2048 for the four.
  EXPECT_LT(need, bytes + 4 * 512);

  base::MemoryBudget exact("a.indd", need);
  Reader enough(*f->db, &exact);
  for (const std::uint32_t uid : uids) ASSERT_TRUE(enough.object(uid));
  // The budget is used up to the last byte by now, so this read succeeds only if a cache hit
  // charges nothing.
  EXPECT_TRUE(enough.object(2)) << "a cached object takes nothing more";

  base::MemoryBudget short_one("a.indd", need - 1);
  Reader r(*f->db, &short_one);
  // The order matches the measuring run, so the first three fit and object 5 is the one left a
  // byte short.
  for (const std::uint32_t uid : {2u, 3u, 4u}) ASSERT_TRUE(r.object(uid));
  const auto refused = r.object(5);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Error::Kind::too_large);
  EXPECT_EQ(refused.error().text(),
            fmt::format("a.indd needs more memory to import than the {} bytes one import may use", need - 1));
}

// A missing object is always an error here, but a missing chunk depends on the call: nothing from
// chunk and uid_list_or_none, an empty list from uid_list and children, an error from required.
TEST(Reader, ChunksAndListsAnswerPerTheirRules) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    auto f = tests::open(frame_doc(o));
    Reader r(*f->db);
    EXPECT_EQ(r.object(99).error().text(), "corrupt database: object 99 has no data");
    EXPECT_EQ(r.chunk(99, 1).error().text(), "corrupt database: object 99 has no data");
    EXPECT_EQ(r.chunk(2, 0x77).value(), std::nullopt);
    EXPECT_EQ(r.required(2, 0x77).error().text(), "corrupt database: object 2 has no chunk 0x77");
    EXPECT_EQ(r.uid_list(2, 0x10).value(), (std::vector<std::uint32_t>{7, 8, 9}));
    EXPECT_EQ(r.uid_list(2, 0x77).value(), std::vector<std::uint32_t>{});
    // Of the words 1, 2, 1, 5 the first two are the skipped bytes, the third is the count and 5 is
    // the single child.
    EXPECT_EQ(r.children(2, 0x11).value(), std::vector<std::uint32_t>{5}) << "8 bytes skipped, then the list";
    EXPECT_EQ(r.children(2, 0x77).value(), std::vector<std::uint32_t>{});
    // A chunk that is present but too short fails, unlike a missing one, which gives an empty
    // list.
    EXPECT_FALSE(r.children(2, 0x12)) << "fewer than 8 bytes";
    // The expected value is wrapped in an optional to tell a list that is present but empty from
    // no list at all.
    EXPECT_EQ(r.uid_list_or_none(2).value(), std::optional<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{}))
        << "a count of 0 is an empty list";
    EXPECT_EQ(r.uid_list_or_none(3).value(), std::nullopt) << "a missing chunk is nothing";
  }
}

TEST(Reader, InterfaceColours) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    auto f = tests::open(frame_doc(o));
    Reader r(*f->db);
    // These three values are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(r.ui_color(3).value(), (Rgb{0.25, 0.5, 1.0}));
    EXPECT_EQ(r.ui_color(4).value(), std::nullopt) << "another stored form";
    EXPECT_EQ(r.ui_color(5).value(), std::nullopt) << "another class";
    EXPECT_EQ(r.ui_color(7).value(), std::nullopt) << "no colour chunk";
    // Class and form both match here, so the reader goes on to the doubles and runs out after the
    // first. Only a colour it has begun to read can fail; the mismatches above give nothing.
    EXPECT_FALSE(r.ui_color(6)) << "a short read is an error";
  }
}

TEST(Reader, WarningsKeepTheirOrderAndAttributeFailuresBecomeOne) {
  auto f = tests::open(frame_doc());
  Reader r(*f->db);
  r.warn("first");
  // A failure turns into an empty result and one warning, built from the label and the error's
  // text. A success passes its value through and adds no warning.
  EXPECT_EQ(r.attrs_or_warn<int>("media 5", Result<int>(std::unexpected(Error::corrupt("short")))), std::nullopt);
  EXPECT_EQ(r.attrs_or_warn<int>("media 6", Result<int>(3)), 3);
  r.warn("last");
  EXPECT_EQ(r.warnings(), (std::vector<std::string>{"first", "media 5: attribute list left out: corrupt database: short", "last"}));
}

// Twenty warnings of a kind are kept; the twenty-first becomes a count that later ones raise,
// while warnings of other kinds go on after it.
TEST(Reader, WarningsOfOneKindStopAtTwenty) {
  model::reader::Warnings w;
  for (int i = 0; i < 20; ++i) w.add("item " + std::to_string(i) + " left out");
  EXPECT_EQ(w.texts().size(), 20u);
  EXPECT_EQ(w.texts().back(), "item 19 left out");
  // Texts that differ only in their number count as one kind. This one puts the count at index 20,
  // the story goes behind it, and item 21 then raises the count in place, which makes 20 + 1 + 1 =
  // 22 texts.
  w.add("item 20 left out");
  w.add("story 1 left out");
  w.add("item 21 left out");
  ASSERT_EQ(w.texts().size(), 22u);
  EXPECT_EQ(w.texts()[20], "… and 2 more");
  EXPECT_EQ(w.texts()[21], "story 1 left out");
}

TEST(Reader, DecodesAnObjectOnceOfEachKind) {
  auto f = tests::open(frame_doc());
  Reader r(*f->db);
  EXPECT_TRUE(r.once(Once::item, "item", 5));
  EXPECT_TRUE(r.once(Once::graphic, "graphic", 5)) << "kinds are kept apart";
  EXPECT_FALSE(r.once(Once::item, "item", 5));
  // first_time sees what once recorded for the same kind, but reports a repeat without a warning,
  // so the list below holds just the one for the item.
  EXPECT_FALSE(r.first_time(Once::graphic, 5));
  EXPECT_EQ(r.warnings(), std::vector<std::string>{"item 5 is listed more than once; left out"});
}

// Seven objects in the file: seven page items fit, the eighth fails; story text up to the file's
// length fits, one unit more fails.
TEST(Reader, BudgetsFollowTheFile) {
  auto f = tests::open(frame_doc());
  Reader r(*f->db);
  // Calls add up: 6 and then the default of 1 reach the limit of 7. frame_doc lists only six
  // objects, so the limit can't be read off that list.
  EXPECT_TRUE(r.count_items(6));
  EXPECT_TRUE(r.count_items());
  EXPECT_EQ(r.count_items().error().text(), "corrupt database: more page items than the 7 objects in the file");
  const std::size_t size = f->bytes.size();
  EXPECT_TRUE(r.count_text(size - 1));
  EXPECT_TRUE(r.count_text(1));
  EXPECT_FALSE(r.count_text(1));
  // In a plain sum, size plus the largest size_t would wrap to size - 1 and seem to fit.
  EXPECT_FALSE(r.count_text(std::numeric_limits<std::size_t>::max())) << "no count wraps";
}

}  // namespace
}  // namespace vt::indd
