// Text frames: neighbours and story from the frame thread, threads walked once, and frame
// orientations.
#include <gtest/gtest.h>

#include <algorithm>

#include "indd/audit.h"
#include "indd/document.h"
#include "indd/reader.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using tests::words;
using tests::ob;


// Frame 100 + i holds text object 200 + i; its columns are 1000 + 10 i + j, in thread `thread`.
struct Threads {
  std::vector<kit::DocObject> objects;
  // The payload builders below encode their bytes with this order as soon as they are called, so
  // it has to be set before the first frame() or thread().
  Order o = Order::little;
  // A column names its frame in two steps up: its 0x15B chunk starts with the text object's uid,
  // and that object's 0x15B chunk starts with the frame's. frame(1, 50, 2) adds objects 101, 201,
  // 1010 and 1011, both columns pointing at thread 50. The thread object itself comes from
  // thread().
  void frame(std::uint32_t i, std::uint32_t thread, std::uint32_t columns) {
    objects.push_back(ob(100 + i, 0x6201));
    objects.push_back(ob(200 + i, 0x263, {{0x15B, words({100 + i}, o)}}));
    for (std::uint32_t j = 0; j < columns; ++j)
      objects.push_back(ob(column(i, j), 0x227, {{0x15B, words({200 + i}, o)}, {0x220, words({thread}, o)}}));
  }
  // Keep j below 10, or uids collide: column(1, 10) and column(2, 0) are both 1020. For the same
  // reason i stays below 100, where 100 + i would run into the text objects.
  static std::uint32_t column(std::uint32_t i, std::uint32_t j) { return 1000 + 10 * i + j; }
  // The 0x205 chunk is the story uid followed by the counted list of column uids, in thread order.
  // The columns need not exist or belong to this thread, which the tests use to build odd lists.
  void thread(std::uint32_t uid, std::uint32_t story, const std::vector<std::uint32_t>& columns) {
    Bytes b = words({story}, o);
    const Bytes l = kit::u32_list(columns, o);
    b.insert(b.end(), l.begin(), l.end());
    objects.push_back(ob(uid, 0x900, {{0x205, b}}));
  }
  std::unique_ptr<tests::Opened> open() {
    kit::Description d;
    d.order = o;
    d.objects = objects;
    return tests::open(d);
  }
};

// previous and next hold frame uids such as 102, not column uids. An empty member means there is
// no such neighbour or story, and the defaulted comparison checks the three together.
struct Links {
  std::optional<std::uint32_t> story, previous, next;
  friend bool operator==(const Links&, const Links&) = default;
};
// A failed read is reported here and then returned as empty Links, so a comparison with Links{}
// alone does not tell failure from a column without a thread; the EXPECT_TRUE does. Its message,
// with the call to error(), is evaluated only when the check fails.
Links links(Reader& r, std::uint32_t column) {
  auto t = r.text_frame_links(column);
  EXPECT_TRUE(t) << t.error().text();
  if (!t) return {};
  return {t->story, t->previous, t->next};
}

TEST(TextFrames, NeighboursFromTheThread) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    Threads k;
    k.o = o;
    // Frame 1 has two columns listed one after the other: it counts once.
    k.frame(1, 50, 2);
    k.frame(2, 50, 1);
    k.frame(3, 50, 1);
    // The columns 1010, 1011, 1020 and 1030 lead to frames 101, 101, 102 and 103, which leaves the
    // chain 101, 102, 103.
    k.thread(50, 300, {Threads::column(1, 0), Threads::column(1, 1), Threads::column(2, 0), Threads::column(3, 0)});
    // Frames 4, 5, 4: the second 4 is dropped, so that no next link leads back to frame 4.
    k.frame(4, 51, 2);
    k.frame(5, 51, 1);
    k.thread(51, 0, {Threads::column(4, 0), Threads::column(5, 0), Threads::column(4, 1)});
    // A column whose hierarchy chunk is shorter than 4 bytes names no frame.
    k.objects.push_back(ob(1900, 0x227, {{0x15B, Bytes{1, 2, 3}}, {0x220, words({52}, o)}}));
    k.frame(6, 52, 1);
    // Column 1900 stands first in the list but adds no frame, so frame 106 is alone in the chain
    // and has no previous one. Column 1900 still gets story 301 from the thread.
    k.thread(52, 301, {1900, Threads::column(6, 0)});
    // A column without a thread link, and a thread object without its list.
    k.objects.push_back(ob(1901, 0x227));
    k.frame(7, 53, 1);
    // Object 53 exists but has no 0x205 chunk. That counts as a column without links, not as an
    // error: links() would report a failed read.
    k.objects.push_back(ob(53, 0x900));
    auto f = k.open();
    Reader r(*f->db);
    EXPECT_EQ(links(r, Threads::column(1, 0)), (Links{300, {}, 102}));
    EXPECT_EQ(links(r, Threads::column(1, 1)), (Links{300, {}, 102}));
    EXPECT_EQ(links(r, Threads::column(2, 0)), (Links{300, 101, 103}));
    EXPECT_EQ(links(r, Threads::column(3, 0)), (Links{300, 102, {}}));
    EXPECT_EQ(links(r, Threads::column(4, 1)), (Links{{}, {}, 105})) << "story 0 is no story";
    EXPECT_EQ(links(r, Threads::column(5, 0)), (Links{{}, 104, {}}));
    EXPECT_EQ(links(r, 1900), (Links{301, {}, {}}));
    EXPECT_EQ(links(r, Threads::column(6, 0)), (Links{301, {}, {}})) << "the column without a frame is skipped";
    EXPECT_EQ(links(r, 1901), (Links{}));
    EXPECT_EQ(links(r, Threads::column(7, 0)), (Links{}));
  }
}

TEST(TextFrames, AThreadThatComesBackEndsAtItsLastNewFrame) {
  // Frames 1, 2, 3, 1, 2: following next links from frame 1 reaches 3 and stops.
  Threads k;
  for (std::uint32_t i = 1; i <= 3; ++i) k.frame(i, 50, 2);
  k.thread(50, 300, {Threads::column(1, 0), Threads::column(2, 0), Threads::column(3, 0), Threads::column(1, 1),
                     Threads::column(2, 1)});
  auto f = k.open();
  Reader r(*f->db);
  std::vector<std::uint32_t> walked;
  std::optional<std::uint32_t> at = 101;
  // The bound of 10 ends the loop even if the next links run in a circle, so such a result shows
  // up as a wrong list instead of a hanging test.
  while (at && walked.size() < 10) {
    walked.push_back(*at);
    // Turns a frame uid back into its index: 101 - 100 = 1, whose first column is 1010.
    at = links(r, Threads::column(*at - 100, 0)).next;
  }
  EXPECT_EQ(walked, (std::vector<std::uint32_t>{101, 102, 103}));
  EXPECT_EQ(links(r, Threads::column(1, 1)), (Links{300, {}, 102})) << "a later column of a frame has its first place";
  // Column 1031 is not in the thread's list at all. It still gets the place of frame 103, because
  // the place is found by the column's frame and not by the column.
  EXPECT_EQ(links(r, Threads::column(3, 1)), (Links{300, 102, {}}));
}

TEST(TextFrames, ABrokenThreadFailsEachFrameAfterOneWalk) {
  Threads k;
  for (std::uint32_t i = 0; i < 5; ++i) k.frame(i, 50, 1);
  // The list claims one more column than it holds.
  Bytes b = words({300, 6});
  // Five uids follow a count of 6, so reading the list runs out of bytes at the sixth.
  for (std::uint32_t i = 0; i < 5; ++i) kit::append32(b, Threads::column(i, 0), Order::little);
  k.objects.push_back(ob(50, 0x900, {{0x205, b}}));
  auto f = k.open();
  const auto count = std::make_shared<audit::Recorder>();
  // The recorder is attached before the Reader exists, so lookups made from its construction on
  // are counted.
  f->db->set_recorder(count);
  Reader r(*f->db);
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_FALSE(r.text_frame_links(Threads::column(i, 0)));
  // Five calls failed but the list chunk was looked up once, so the failure of the walk is kept
  // per thread and handed to the later frames.
  EXPECT_EQ(count->chunk_lookups(0x205), 1u);
}

// Every frame of a thread asks for its neighbours; the thread is walked once, so the hierarchy
// lookups grow with the columns, not with frames × columns.
TEST(TextFrames, EachThreadIsWalkedOnce) {
  // Two sizes show the growth: 40 lookups for 10 frames and 160 for 40. Walking the thread anew
  // for every frame would take 2 × 10 × 10 + 20 = 220 at the smaller size.
  for (const std::uint32_t frames : {10u, 40u}) {
    SCOPED_TRACE(frames);
    Threads k;
    std::vector<std::uint32_t> columns;
    for (std::uint32_t i = 0; i < frames; ++i) {
      k.frame(i, 50, 1);
      columns.push_back(Threads::column(i, 0));
    }
    k.thread(50, 300, columns);
    auto f = k.open();
    const auto count = std::make_shared<audit::Recorder>();
    f->db->set_recorder(count);
    Reader r(*f->db);
    for (std::uint32_t i = 0; i < frames; ++i) {
      auto t = r.text_frame_links(Threads::column(i, 0));
      ASSERT_TRUE(t);
      EXPECT_EQ(t->previous.has_value(), i > 0);
      EXPECT_EQ(t->next.has_value(), i + 1 < frames);
    }
    // Two lookups per column in the walk, two for each frame's own column.
    EXPECT_EQ(count->chunk_lookups(0x15B), 4u * frames);
  }
}

TEST(TextFrames, Orientations) {
  auto matrix = [](std::initializer_list<double> vs) {
    Bytes b;
    for (double v : vs) kit::append_f64(b, v, Order::little);
    return b;
  };
  kit::Description d;
  // Objects 10 and 11 hold an unrotated and a quarter-turned matrix, with offsets that must not
  // matter. Object 12 is scaled by 0.5, which matches neither orientation, and object 13 has 47
  // bytes where six doubles take 48.
  d.objects = {ob(10, 0x263, {{0x2DE, matrix({1, 0, 0, 1, 5, 5})}}), ob(11, 0x263, {{0x2DE, matrix({0, 1, -1, 0, 9, 9})}}),
               ob(12, 0x263, {{0x2DE, matrix({0.5, 0, 0, 0.5, 0, 0})}}), ob(13, 0x263, {{0x2DE, Bytes(47, 0)}}),
               ob(14, 0x263)};
  auto f = tests::open(d);
  Reader r(*f->db);
  using Entry = std::optional<std::optional<model::story::Orientation>>;
  // The two layers of optional mean different things. Entry() is empty outside: object 14 has no
  // matrix chunk. Entry(std::in_place) holds an empty inner value: a chunk is there, but it gives
  // no orientation.
  const std::pair<std::uint32_t, Entry> cases[] = {
      {10, Entry(0u)}, {11, Entry(1u)}, {12, Entry(std::in_place)}, {13, Entry(std::in_place)}, {14, Entry()}};
  for (const auto& [uid, expect] : cases) {
    SCOPED_TRACE(uid);
    auto o = r.frame_orientation(uid);
    ASSERT_TRUE(o);
    EXPECT_EQ(*o, expect);
  }
}

// Story 300 is threaded from frame 101 on spread 20 to frame 102 on spread 21; the frames'
// orientations are collected through the page items into the story's.
TEST(TextFrames, AThreadAcrossSpreadsAndItsStoryOrientation) {
  auto matrix = [](std::initializer_list<double> vs) {
    Bytes b;
    for (double v : vs) kit::append_f64(b, v, Order::little);
    return b;
  };
  // Eight zero bytes come before the counted list; the first four are where a parent uid goes when
  // one is needed.
  auto listed = [](std::vector<std::uint32_t> uids) {
    Bytes b(8, 0);
    const Bytes l = kit::u32_list(uids, Order::little);
    b.insert(b.end(), l.begin(), l.end());
    return b;
  };
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "one frame vertical" : "both horizontal");
    kit::Description d;
    d.spreads = {20, 21};
    d.stories = {300};
    d.objects = {ob(20, 0x900, {{0x503, listed({50})}}), ob(21, 0x900, {{0x503, listed({51})}}),
                 ob(50, 0x301, {{0x303, listed({101})}}), ob(51, 0x301, {{0x303, listed({102})}}),
                 ob(300, 0x201, {kit::textless_strands(300, Order::little)})};
    for (std::uint32_t i = 1; i <= 2; ++i) {
      const Bytes m = i == 2 && vertical ? matrix({0, 1, -1, 0, 0, 0}) : matrix({1, 0, 0, 1, 0, 0});
      d.objects.push_back(ob(100 + i, 0x6201, {{0x15B, listed({200 + i})}}));
      Bytes text_kids = listed({1000 + i});
      // Writes the parent uid over the zeros at offset 0. The document is read downwards through
      // the lists, while the links go upwards from column to frame, so this object needs both
      // directions.
      kit::put32(text_kids, 0, 100 + i, Order::little);
      d.objects.push_back(ob(200 + i, 0x263, {{0x15B, text_kids}, {0x2DE, m}}));
      // The three words are the parent uid, four zero bytes and a list count of 0, so the column
      // has no children. Columns are numbered 1001 and 1002 here, not by Threads::column.
      d.objects.push_back(ob(1000 + i, 0x227, {{0x15B, words({200 + i, 0, 0})}, {0x220, words({60})}}));
    }
    Bytes thread = words({300});
    const Bytes columns = kit::u32_list({1001, 1002}, Order::little);
    thread.insert(thread.end(), columns.begin(), columns.end());
    d.objects.push_back(ob(60, 0x902, {{0x205, thread}}));
    auto f = tests::open(d);
    Reader r(*f->db);
    auto doc = r.document(d.major, d.minor);
    ASSERT_TRUE(doc) << doc.error().text();
    ASSERT_EQ(doc->spreads.size(), 2u);
    ASSERT_EQ(doc->spreads[0].items.size(), 1u);
    ASSERT_EQ(doc->spreads[1].items.size(), 1u);
    const auto* first = std::get_if<model::item::TextFrame>(&doc->spreads[0].items[0].kind);
    const auto* second = std::get_if<model::item::TextFrame>(&doc->spreads[1].items[0].kind);
    ASSERT_TRUE(first && second);
    // The next frame lies on the other spread: the links follow the thread, whatever spread the
    // frames are on.
    EXPECT_EQ((Links{first->story, first->previous, first->next}), (Links{300, {}, 102}));
    EXPECT_EQ((Links{second->story, second->previous, second->next}), (Links{300, 101, {}}));
    ASSERT_EQ(doc->stories.size(), 1u);
    const std::string warning = "story 300: text orientation of its frames is not known or differs; written as horizontal";
    // The search is for the whole text, so a change to the reader's wording makes the vertical
    // case fail here.
    const bool warned = std::ranges::find(doc->warnings, warning) != doc->warnings.end();
    EXPECT_EQ(warned, vertical);
    // Frames that agree on horizontal give 0. With one frame turned the story keeps no
    // orientation, and only the warning speaks of horizontal.
    EXPECT_EQ(doc->stories[0].orientation, vertical ? std::nullopt : std::optional<model::story::Orientation>(0));
  }
}

}  // namespace
}  // namespace vt::indd

namespace vt::indd {
namespace {

// Builds a record of n zero bytes and copies the values to their offsets. Each value must end
// within n, as nothing checks it: in cols22 the double at 14 fills bytes 14 to 21, the last of 22.
Bytes sized(std::size_t n, std::initializer_list<std::pair<std::size_t, Bytes>> at) {
  Bytes b(n, 0);
  for (const auto& [off, v] : at) std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(off));
  return b;
}
Bytes f64(double v) {
  Bytes b;
  kit::append_f64(b, v, Order::little);
  return b;
}
Bytes u16(std::uint16_t v) {
  Bytes b;
  kit::append16(b, v, Order::little);
  return b;
}
Bytes cat3(Bytes a, const Bytes& b, const Bytes& c) {
  a.insert(a.end(), b.begin(), b.end());
  a.insert(a.end(), c.begin(), c.end());
  return a;
}

TEST(TextFrames, PreferenceRecordLengths) {
  // Count at 0, gutter at 4, fixed width at 14. Byte 12, the fixed-width flag, stays zero here and
  // is set in cols40, which also reaches far enough to hold the maximum width at 32.
  const Bytes cols22 = sized(22, {{0, words({2})}, {4, f64(12)}, {14, f64(100)}});
  const Bytes cols40 = sized(40, {{0, words({3})}, {12, {1}}, {32, f64(250)}});
  const Bytes frame26 = sized(26, {{0, u16(1)}, {2, u16(3)}, {20, u16(1)}, {22, u16(2)}, {24, u16(8)}});
  // The longer form goes on after byte 26 with the minimum sizes 30 and 40 at 28 and 38, and its
  // flags at 26, 36 and 46. frame26 ends before them.
  const Bytes frame48 = sized(48, {{22, u16(1)}, {26, u16(1)}, {28, f64(30)}, {36, u16(1)}, {38, f64(40)}, {46, u16(1)}});
  // The last field, at 20, is the uid of object 90, from which the grid colour is read. It ends at
  // byte 24, so the 23-byte record of object 12 is one byte short.
  const Bytes grid = sized(24, {{0, u16(1)}, {2, f64(6)}, {10, u16(2)}, {12, f64(14)}, {20, words({90})}});
  const Bytes insets = sized(44, {{0, f64(1)}, {12, f64(2)}, {20, f64(3)}, {28, f64(4)}, {36, f64(5)}});
  kit::Description d;
  d.objects = {
      ob(10, 0x263),                                                  // no column record
      ob(11, 0x263, {{0x2D1, cols22}}),                               // the substitute frame record
      ob(12, 0x263, {{0x2D1, cols40}, {0x2CE, frame26}, {0x2834, Bytes(23, 0)}}),
      ob(13, 0x263, {{0x2D1, cols22}, {0x2CE, frame48}, {0x2834, grid}, {0x22646, sized(40, {{0, words({1})}, {28, f64(0.5)}, {36, words({7})}})},
                     {0x22608, sized(20, {{2, u16(1)}, {4, f64(8)}, {12, f64(9)}})}, {0x3730, u16(1)}, {0xCD41, u16(1)}}),
      ob(14, 0x263, {{0x2D1, Bytes(21, 0)}}),                         // too short
      ob(20, 0x6201, {{0x3723, insets}}),
      ob(90, 0x1F11, {{0x1F01, cat3(words({5}), u16(3), cat3(f64(0), f64(1), f64(0)))}}),
  };
  auto f = tests::open(d);
  Reader r(*f->db);
  // Object 20 supplies the insets and t the text object. No preferences and a failed read both
  // come back empty, but the failure is reported first, so EXPECT_FALSE(prefs(10)) stands for a
  // successful read that found none.
  auto prefs = [&](std::uint32_t t) {
    auto p = r.text_frame_preferences(20, t);
    EXPECT_TRUE(p) << p.error().text();
    return p ? *p : std::nullopt;
  };
  EXPECT_FALSE(prefs(10));
  EXPECT_FALSE(prefs(14));
  auto a = prefs(11);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->column_count, 2);
  EXPECT_EQ(a->gutter, 12);
  EXPECT_EQ(a->fixed_width, 100);
  EXPECT_FALSE(a->use_fixed_width);
  EXPECT_FALSE(a->max_column_width);
  EXPECT_EQ(a->auto_sizing_type, 0);
  EXPECT_EQ(a->reference_point, 4) << "the substitute's centre";
  EXPECT_EQ(a->auto_sizing, model::item::AutoSizing{});
  // The record holds 2, 3, 4, 5 from offset 12 on; the result swaps the values within each pair.
  // The uniform inset is the separate double at offset 0.
  EXPECT_EQ(a->insets, (std::array<double, 4>{3, 2, 5, 4}));
  EXPECT_EQ(a->uniform_inset, 1);
  auto b = prefs(12);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->use_fixed_width);
  EXPECT_EQ(b->max_column_width, 250);
  EXPECT_EQ(b->first_baseline, 1);
  EXPECT_EQ(b->vertical_justification, 3);
  EXPECT_TRUE(b->balance_columns);
  EXPECT_EQ(b->auto_sizing_type, 2);
  EXPECT_EQ(b->reference_point, 8);
  EXPECT_FALSE(b->auto_sizing) << "26 bytes hold no minimum sizes";
  EXPECT_FALSE(b->baseline_grid) << "23 bytes hold no grid";
  auto c = prefs(13);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->auto_sizing);
  EXPECT_EQ(*c->auto_sizing, (model::item::AutoSizing{30, 40, true, true, true}));
  ASSERT_TRUE(c->baseline_grid);
  EXPECT_EQ(c->baseline_grid->increment, 14);
  EXPECT_EQ(c->baseline_grid->relative_to, 2);
  EXPECT_EQ(c->grid_color, (std::array<double, 3>{0, 1, 0}));
  EXPECT_EQ(c->column_rule, std::make_pair(0.5, 7u));
  EXPECT_EQ(c->column_rule_override, true);
  EXPECT_EQ(c->footnote_spacing, std::make_pair(8.0, 9.0));
  EXPECT_TRUE(c->footnotes_span);
  EXPECT_EQ(c->ignore_wrap, true);
  EXPECT_TRUE(c->frame_grid);
}

}  // namespace
}  // namespace vt::indd

namespace vt::indd {
namespace {

TEST(TextFrames, TextOnAPath) {
  // The record has 34 bytes: path uid and a zero word (8), effect (8), flipped and a zero byte
  // (2), start and end (16). Both forms of the effect take 8 bytes, so the later offsets do not
  // move.
  auto record = [](std::uint32_t p, bool standard, std::uint8_t flipped) {
    Bytes b = words({p, 0});
    const Bytes effect = standard ? cat3(u16(1), u16(4), words({3})) : Bytes(8, 0);
    b.insert(b.end(), effect.begin(), effect.end());
    b.insert(b.end(), {flipped, 0});
    const Bytes se = cat3(f64(0.25), f64(0.75), {});
    b.insert(b.end(), se.begin(), se.end());
    return b;
  };
  auto kids = [](std::uint32_t tag, std::vector<std::uint32_t> uids) {
    Bytes b(8, 0);
    const Bytes l = kit::u32_list(uids, Order::little);
    b.insert(b.end(), l.begin(), l.end());
    return kit::Chunk{tag, b};
  };
  Threads k;
  // The path's column 601 sits in thread 50 after frame 1's column; its frame is item 10.
  k.frame(1, 50, 1);
  k.objects.push_back(ob(10, 0x6201, {{0xB30A, record(500, true, 1)}}));
  // The path lists 510 before 520. Object 510 has another class and no column, so the column has
  // to be found through the second child.
  k.objects.push_back(ob(500, 0xB320, {kids(0xB334, {510, 520})}));
  k.objects.push_back(ob(510, 0x900));
  Bytes parent = words({10});
  const kit::Chunk inner = kids(0x15B, {601});
  // Skips the first four zero bytes of the list chunk, as the parent uid 10 takes their place.
  // Object 520 then leads up to item 10 and down to column 601, and that is how item 10 becomes
  // the frame after 101 in the thread.
  parent.insert(parent.end(), inner.data.begin() + 4, inner.data.end());
  k.objects.push_back(ob(520, 0x263, {{0x15B, parent}}));
  k.objects.push_back(ob(601, 0xB318, {{0x15B, words({520})}, {0x220, words({50})}}));
  k.thread(50, 300, {Threads::column(1, 0), 601});
  k.objects.push_back(ob(11, 0x6201, {{0xB30A, record(510, true, 0)}}));  // another class
  Bytes short_record = record(500, false, 0);
  short_record.pop_back();
  k.objects.push_back(ob(12, 0x6201, {{0xB30A, short_record}}));
  k.objects.push_back(ob(13, 0x6201, {{0xB30A, record(500, false, 0)}}));
  auto f = k.open();
  Reader r(*f->db);
  auto t = r.text_path(10);
  // The outer value says that the read succeeded, the inner one that the item has a text path.
  // Item 11 has the first without the second, while items 12 and 14 fail outright.
  ASSERT_TRUE(t && *t) << (t ? "none" : t.error().text());
  EXPECT_EQ((*t)->uid, 500u);
  EXPECT_TRUE((*t)->flipped);
  EXPECT_TRUE((*t)->standard_effect);
  EXPECT_EQ((*t)->start, 0.25);
  EXPECT_EQ((*t)->end, 0.75);
  EXPECT_EQ((*t)->story, 300u);
  EXPECT_EQ((*t)->previous, 101u);
  EXPECT_FALSE((*t)->next);
  auto other = r.text_path(11);
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other) << "an object of another class is no text path";
  EXPECT_FALSE(r.text_path(12)) << "a record one byte short fails";
  auto plain = r.text_path(13);
  ASSERT_TRUE(plain && *plain);
  EXPECT_FALSE((*plain)->standard_effect);
  EXPECT_FALSE((*plain)->flipped);
  EXPECT_FALSE(r.text_path(14)) << "no object 14";
}

}  // namespace
}  // namespace vt::indd
