// Spreads, pages, guides, layers and sections on kit documents, and the page layout resolved
// through chains of masters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "indd/reader.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using namespace model::spread;
using tests::words;
using tests::ob;
using tests::cat;
using tests::doc;
using tests::f64s;
using tests::u16s;

// A list after 8 bytes, as child lists are stored.
Bytes listed(std::vector<std::uint32_t> uids, Order o = Order::little) {
  return cat({Bytes(8, 0), kit::u32_list(uids, o)});
}
// A page at horizontal offset `x`, 600 × 800.
kit::DocObject page(std::uint32_t uid, double x, std::vector<kit::Chunk> more = {}) {
  // Of the six doubles in 0x151 the last two are the offset, so x ends up in transform.tx. 0x154
  // holds the bounds. A page needs both chunks to be read at all.
  std::vector<kit::Chunk> c{{0x151, f64s({1, 0, 0, 1, x, 0})}, {0x154, f64s({0, 0, 600, 800})}};
  // The extra chunks go behind these two, and a lookup by tag returns the first match, so `more`
  // can add to a page but not replace its transform or bounds.
  c.insert(c.end(), more.begin(), more.end());
  return ob(uid, 0x50F, std::move(c));
}
Bytes guide_record(std::size_t length, double location, std::uint32_t page_uid, bool horizontal) {
  // These fields take 28 bytes: the location at 0, the page at 8, the direction at 12, a double at
  // 14, the colour code at 22 and a flag at 26. The 6 and the last 1 come back below as color_code
  // and fit_to_page.
  Bytes b = cat({f64s({location}), words({page_uid}), u16s({std::uint16_t(horizontal ? 1 : 0)}), f64s({5}),
                 words({6}), u16s({1})});
  // Grows the record before the writes at 40 and 44, which would otherwise land outside the
  // buffer.
  b.resize(std::max<std::size_t>(b.size(), length), 0);
  // A record of 52 bytes has a type at 40 and an 8-byte zone at 44, which ends exactly at 52. One
  // of 40 bytes stops right before the type.
  if (length >= 52) {
    kit::put32(b, 40, 1, Order::little);
    const Bytes zone = f64s({12.5});
    std::copy(zone.begin(), zone.end(), b.begin() + 44);
  }
  b.resize(length);
  return b;
}

::testing::AssertionResult has(const std::vector<std::string>& w, std::string_view text) {
  // The complete warning has to match, so a changed uid or length in the text counts as missing.
  // On failure the warnings that were found are listed.
  if (std::find(w.begin(), w.end(), text) != w.end()) return ::testing::AssertionSuccess();
  auto out = ::testing::AssertionFailure() << "no warning \"" << text << "\" among:";
  for (const std::string& s : w) out << "\n  " << s;
  return out;
}

TEST(Spreads, PagesGuidesItemsAndTheirContainers) {
  // Spread 20 names the containers 50 and 51 in 0x503, and each container names its children in
  // 0x303. Pages, guides and the item 70 are mixed in one list and told apart by the objects they
  // lead to. Chunk 0x14580 holds two tab orders, each a page uid and a list: one for page 60 and
  // one for page 99.
  auto f = doc({
      ob(20, 0x900,
         {{0x503, listed({50, 51})},
          {0x56E, f64s({1, 0, 0, 1, 0, 10})},
          {0x1B8, words({2})},
          {0x14580, cat({words({2, 60}), kit::u32_list({70, 71}, Order::little), words({99}),
                         kit::u32_list({1}, Order::little)})},
          {0x10833, cat({Bytes(20, 0), f64s({150, 300})})},
          {0x2050C, words({0x205CC, 0, 1})},
          {0x1A8, u16s({1})},
          {0x140A, words({70})}}),
      ob(50, 0x301, {{0x302, words({30})}, {0x303, listed({60, 61, 80, 81, 82, 70})}}),
      ob(51, 0x301, {{0x303, listed({62})}}),
      page(60, -600), page(61, 0), page(62, 600),
      ob(80, 0x3301, {{0x3308, guide_record(40, 100, 60, true)}, {0x2C2D, words({1})}}),
      ob(81, 0x3301, {{0x3308, guide_record(52, 200, 0, false)}, {0x1424, cat({words({3}), kit::u32_list({7, 8}, Order::little)})}}),
      ob(82, 0x3301, {{0x3308, guide_record(44, 300, 0, false)}}),
      ob(70, 0x6201),
  });
  Reader r(*f->db);
  auto s = r.spread(20);
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_EQ(s->transform.ty, 10);
  EXPECT_EQ(s->binding_location, 2u);
  ASSERT_EQ(s->pages.size(), 3u) << "a spread of three pages, across two containers";
  EXPECT_EQ(s->pages[0].uid, 60u);
  // Page 62 is in the second container, so pages are gathered container by container, in list
  // order.
  EXPECT_EQ(s->pages[2].uid, 62u);
  EXPECT_EQ(s->pages[0].tab_order, (std::vector<std::uint32_t>{70, 71}));
  EXPECT_TRUE(s->pages[1].tab_order.empty()) << "the entry for page 99, not on the spread, is dropped";
  EXPECT_EQ(s->pages[1].bounds, (std::array<double, 4>{0, 0, 600, 800}));
  // Guide 82 is gone but the spread still succeeds: a record of unknown length costs that guide
  // and adds a warning.
  ASSERT_EQ(s->guides.size(), 2u);
  EXPECT_EQ(s->guides[0].uid, 80u);
  // The guide's own record has no layer. The 30 comes from chunk 0x302 of container 50, which
  // lists the guide.
  EXPECT_EQ(s->guides[0].layer, 30u);
  EXPECT_TRUE(s->guides[0].horizontal);
  EXPECT_TRUE(s->guides[0].locked);
  EXPECT_EQ(s->guides[0].page, 60u);
  EXPECT_EQ(s->guides[0].color_code, 6);
  EXPECT_TRUE(s->guides[0].fit_to_page);
  EXPECT_FALSE(s->guides[0].guide_type) << "a 40-byte record has no type or zone";
  EXPECT_EQ(s->guides[1].guide_type, 1);
  EXPECT_EQ(s->guides[1].guide_zone, 12.5);
  ASSERT_TRUE(s->guides[1].overridden);
  EXPECT_EQ(s->guides[1].overridden->second, (std::vector<std::uint32_t>{7, 8}));
  EXPECT_TRUE(has(r.warnings(), "guide 82: guide record of 44 bytes is not known; left out"));
  ASSERT_EQ(s->items.size(), 1u);
  EXPECT_EQ(s->items[0].uid, 70u);
  EXPECT_TRUE(s->flattener_resolutions);
  // The two resolutions stand behind 20 other bytes in chunk 0x10833.
  EXPECT_EQ(s->gradient_resolution, 150);
  EXPECT_EQ(s->line_art_resolution, 300);
  // The chunk stores 0x205CC, 0 and 1; the middle word is not part of the pair.
  EXPECT_EQ(s->page_transition, std::make_pair(0x205CCu, 1u));
  EXPECT_EQ(s->page_shuffle, 1);
  EXPECT_FALSE(s->show_master_items);
  EXPECT_EQ(s->primary_text_frame, 70u);
}

TEST(Spreads, MissingChunksFailTheSpread) {
  // Here one bad object fails the whole spread, unlike a guide of unknown length. The error names
  // the object at fault, page 60 in the later cases, not the spread that was asked for. The page
  // without bounds has its matrix in 0x5CC instead of 0x151, and the error is about 0x154. In the
  // last case the chunk counts three columns but holds two doubles.
  struct Case {
    const char* what;
    std::vector<kit::DocObject> objects;
    std::string error;
  } cases[] = {
      {"no container list", {ob(20, 0x900)}, "corrupt database: object 20 has no chunk 0x503"},
      {"a page without a transform",
       {ob(20, 0x900, {{0x503, listed({50})}}), ob(50, 0x301, {{0x303, listed({60})}}),
        ob(60, 0x50F, {{0x154, f64s({0, 0, 1, 1})}})},
       "corrupt database: object 60 has no chunk 0x151"},
      {"a page without bounds",
       {ob(20, 0x900, {{0x503, listed({50})}}), ob(50, 0x301, {{0x303, listed({60})}}),
        ob(60, 0x50F, {{0x5CC, f64s({1, 0, 0, 1, 0, 0})}})},
       "corrupt database: object 60 has no chunk 0x154"},
      {"more column positions than the chunk holds",
       {ob(20, 0x900, {{0x503, listed({50})}}), ob(50, 0x301, {{0x303, listed({60})}}),
        page(60, 0, {{0x528, cat({words({3}), f64s({0, 1})})}})},
       "corrupt database: page 60: 3 column positions"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The objects are moved out of the case, so the loop variable is a non-const reference and a
    // case can be opened just once.
    auto f = doc(std::move(c.objects));
    Reader r(*f->db);
    auto s = r.spread(20);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), c.error);
  }
}

TEST(Spreads, PageRecordsAndTheirLengths) {
  // Font uid, a byte, the style as a string, five doubles and four words. Dropping the final byte
  // cuts into the last alignment value, which is what page 62 is given.
  const Bytes grid = cat({words({9}), Bytes{0}, kit::string(u"Regular", Order::little, 2), f64s({12, 1, 2, 1, 1}),
                          words({3, 0, 3, 1})});
  // Page 60 has its chunks in full, page 61 has short or zero ones, and pages 62 and 63 refer to
  // the objects 90 and 91 for their colour.
  auto f = doc({
      page(60, 0,
           {{0x51A, cat({f64s({36, 36, 36, 36}), u16s({1})})},
            {0x528, cat({words({2}), f64s({0, 500, 12}), u16s({1})})},
            {0xCD02, grid},
            {0x1404, cat({words({1}), kit::u32_list({5, 6, 7}, Order::little), kit::u32_list({0, 9}, Order::little)})},
            {0xCD04, cat({words({4}), u16s({1})})},
            {0x563, words({0, 5})},
            {0x140F, cat({words({23}), u16s({0}), f64s({1, 0, 0, 1, 3, 4})})},
            {0x5FF, words({1})}}),
      page(61, 0,
           {{0x51A, Bytes(33, 0)},
            {0x528, cat({words({2}), f64s({0, 500, 12}), u16s({0, 0, 1})})},
            {0x5FF, words({0})},
            {0x140F, cat({words({0}), u16s({0})})}}),
      page(62, 0, {{0x5FF, words({90})}, {0xCD02, Bytes(grid.begin(), grid.end() - 1)}}),
      page(63, 0, {{0x5FF, words({91})}}),
      ob(90, 0x1F11, {{0x1F01, cat({words({5}), u16s({3}), f64s({1, 0.5, 0})})}}),
      ob(91, 0x900),
  });
  Reader r(*f->db);
  auto a = r.page(60);
  ASSERT_TRUE(a) << a.error().text();
  ASSERT_TRUE(a->margins);
  EXPECT_TRUE(a->margins->own);
  ASSERT_TRUE(a->columns);
  // The count of 2 covers 0 and 500; the double after them, 12, is the gutter.
  EXPECT_EQ(a->columns->positions, (std::vector<double>{0, 500}));
  EXPECT_EQ(a->columns->gutter, 12);
  EXPECT_TRUE(a->columns->own);
  EXPECT_FALSE(a->columns->direction) << "the chunk ends right after the first flag";
  ASSERT_TRUE(a->layout_grid);
  EXPECT_EQ(a->layout_grid->font_family, 9u);
  EXPECT_EQ(a->layout_grid->font_style, "Regular");
  EXPECT_EQ(a->layout_grid->point_size, 12);
  EXPECT_EQ(a->layout_grid->alignment, (std::array<std::int32_t, 4>{3, 0, 3, 1}));
  // The two lists are paired by index, 5 with 0 and 6 with 9. The 7 has no partner and is dropped.
  EXPECT_EQ(a->overrides, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{5, 0}, {6, 9}}));
  EXPECT_EQ(a->grid_starting_point, 4u);
  EXPECT_EQ(a->use_master_grid, true);
  // Chunk 0x563 holds 0 and 5, and the rule is the second word.
  EXPECT_EQ(a->layout_rule, 5u);
  EXPECT_EQ(a->applied_master, 23u);
  EXPECT_EQ(a->master_transform.tx, 3);
  // In chunk 0x5FF the values 0 and 1 are codes, for no colour and for the master's colour. 90 and
  // 91 are uids of colour objects; 91 exists but has no colour chunk, so page 63 gets the kind
  // unreadable and is still read.
  EXPECT_EQ(a->color.kind, PageColor::Kind::use_master);

  auto b = r.page(61);
  ASSERT_TRUE(b) << b.error().text();
  // Four doubles and the 2-byte flag make 34 bytes. Short margins are dropped and the page is
  // kept, whereas a short layout grid fails page 62.
  EXPECT_FALSE(b->margins) << "33 bytes are too few";
  ASSERT_TRUE(b->columns);
  // Three flags follow the gutter here: the first is own, and the 1 read as direction is the
  // third.
  EXPECT_EQ(b->columns->direction, 1);
  EXPECT_FALSE(b->columns->own);
  // A master uid of 0 means no master. The chunk also ends before any matrix, so the transform
  // keeps its default.
  EXPECT_FALSE(b->applied_master);
  EXPECT_EQ(b->master_transform, model::item::Matrix{});
  EXPECT_EQ(b->color.kind, PageColor::Kind::nothing);

  auto c = r.page(62);
  ASSERT_FALSE(c) << "a layout grid one byte short";
  auto d = r.page(63);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->color.kind, PageColor::Kind::unreadable);
  Reader r2(*f->db);
  // Page 62 refers to colour 90 but fails on its grid, so the colour is read directly, by a fresh
  // reader.
  auto rgb = r2.ui_color_ref(90);
  ASSERT_TRUE(rgb && *rgb);
  EXPECT_EQ((*rgb)->kind, PageColor::Kind::rgb);
  EXPECT_EQ((*rgb)->rgb, (Rgb{1, 0.5, 0}));
}

TEST(Spreads, LayersInBothByteOrders) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    // Locked 1, visible 0, printable 1, lock guides 0, colour uid 90, UI 1, then the name and ignore-wrap.
    Bytes rec = cat({u16s({1, 0, 1, 0}, o), u16s({0}, o), words({90}, o), u16s({1}, o), Bytes(3, 0)});
    // The parts already add up to 19 bytes (8 + 2 + 4 + 2 + 3). The resize pins the offset at
    // which the name starts, whatever is put in front of it.
    rec.resize(19);
    const Bytes name = kit::string(u"Art", o, 2);
    rec.insert(rec.end(), name.begin(), name.end());
    const Bytes wrap = u16s({1}, o);
    rec.insert(rec.end(), wrap.begin(), wrap.end());
    auto f = doc({ob(30, 0x302, {{0x304, rec}}), ob(31, 0x302),
                  ob(90, 0x1F11, {{0x1F01, cat({words({5}, o), u16s({3}, o), f64s({0, 0, 1}, o)})}})},
                 o);
    Reader r(*f->db);
    auto l = r.layer(30, true);
    ASSERT_TRUE(l) << l.error().text();
    EXPECT_TRUE(l->first);
    EXPECT_TRUE(l->locked);
    EXPECT_FALSE(l->visible);
    // Locked and visible are expected from both byte orders, so those flags are checked above,
    // outside this branch.
    if (o == Order::little) {
      EXPECT_EQ(l->name, "Art");
      ASSERT_TRUE(l->settings);
      EXPECT_EQ(l->settings->color, (Rgb{0, 0, 1}));
      EXPECT_TRUE(l->settings->printable);
      EXPECT_FALSE(l->settings->lock_guides);
      EXPECT_TRUE(l->settings->ui);
      EXPECT_TRUE(l->settings->ignore_wrap);
    } else {
      EXPECT_FALSE(l->settings) << "settings are read from little-endian records only";
    }
    auto missing = r.layer(31, false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "corrupt database: object 31 has no chunk 0x304");
  }
}

TEST(Spreads, Sections) {
  const Order o = Order::little;
  // The head is a byte, the prefix, a byte, the marker and four words: start page 60, first number
  // 5, style 0x4C16 and 0 for not continuing the numbering.
  const Bytes head = cat({Bytes{0}, kit::string(u"A", o, 2), Bytes{0}, kit::string(u"M", o, 2), words({60, 5, 0x4C16, 0})});
  const Bytes full = cat({head, u16s({0, 1}), Bytes{1}, kit::string(u"Alt", o, 2)});
  const Bytes marker = kit::string(u"M", o, 2);
  // One byte is missing from the marker string, after a prefix that reads without trouble. That
  // makes it possible to see whether a half-read head leaks its prefix into the result.
  const Bytes broken = cat({Bytes{0}, kit::string(u"A", o, 2), Bytes{0}, Bytes(marker.begin(), marker.end() - 1)});
  auto f = doc({ob(40, 0x900, {{0x4C02, full}}), ob(41, 0x900, {{0x4C02, broken}}), ob(42, 0x900, {{0x4C02, head}}),
                ob(43, 0x900, {{0x4C02, cat({Bytes{0}, kit::string(u"", o, 2), Bytes{0}, kit::string(u"", o, 2),
                                              words({0, 1, 0x4C14, 1})})}}),
                ob(44, 0x900)});
  Reader r(*f->db);
  auto a = r.section(40);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->prefix, "A");
  EXPECT_EQ(a->marker, "M");
  EXPECT_EQ(a->start_page, 60u);
  EXPECT_EQ(a->page_number_start, 5u);
  EXPECT_EQ(a->page_number_style, 0x4C16u);
  EXPECT_FALSE(a->continue_numbering);
  EXPECT_TRUE(a->include_prefix);
  ASSERT_TRUE(a->alternate_layout);
  EXPECT_EQ(a->alternate_layout->text, "Alt");
  // 41 has the cut head and 44 has no such chunk. Both succeed with the same defaults: numbering
  // continues, starts at 1 and has style 0x4C15.
  for (const std::uint32_t uid : {41u, 44u}) {
    auto b = r.section(uid);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->prefix, "") << "a break in the head keeps every default";
    EXPECT_EQ(b->page_number_start, 1u);
    EXPECT_EQ(b->page_number_style, 0x4C15u);
    EXPECT_TRUE(b->continue_numbering);
  }
  // Section 42 ends right after the head's four words, so the include-prefix flag and the
  // alternate layout are absent.
  auto c = r.section(42);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->prefix, "A") << "a broken tail keeps the head";
  EXPECT_FALSE(c->alternate_layout);
  auto d = r.section(43);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->page_number_style, 0x4C14u);
  // The field keeps the unknown style 0x4C14 and the warning reports it. Comparing the whole list
  // also shows that the broken and missing sections, 41 and 44, gave no warning.
  EXPECT_EQ(r.warnings(), std::vector<std::string>{"section 43: page number style 0x4c14 is not known; left out"});
}

// [SECTION] The page layout through masters

Page model_page(std::uint32_t uid, double x, std::optional<std::uint32_t> master, std::optional<double> margin,
                bool own) {
  Page p;
  p.uid = uid;
  p.transform.tx = x;
  p.applied_master = master;
  // Without a value the page has no margins at all, and `own` has no effect.
  if (margin) p.margins = Margins{*margin, 0, 0, 0, own};
  return p;
}
Spread model_spread(std::uint32_t uid, std::vector<Page> pages) {
  Spread s;
  s.uid = uid;
  s.pages = std::move(pages);
  return s;
}
std::optional<double> left(const Page& p) { return p.margins ? std::optional(p.margins->left) : std::nullopt; }

TEST(PageLayout, MastersOfOneAndTwoPages) {
  std::vector<Spread> masters{model_spread(100, {model_page(1, 0, {}, 10, true)}),
                              // stored right page first: left to right is 3, then 2
                              model_spread(101, {model_page(2, 600, {}, 22, true), model_page(3, 0, {}, 21, true)})};
  // Each page looks for the master page at its own position, counted from the left. Pages 13 and
  // 14 are at positions 0 and 1 of master 101, so they get 21 from page 3 and 22 from page 2. Page
  // 12 is marked as having its own margins and keeps 7. Page 10 has a 1 that is not marked, so the
  // master's 10 replaces it.
  std::vector<Spread> spreads{model_spread(
      20, {model_page(10, 0, 100, 1, false), model_page(11, 600, 100, {}, false), model_page(12, 1200, 100, 7, true)}),
                              model_spread(21, {model_page(13, 0, 101, 1, false), model_page(14, 600, 101, {}, false),
                                                model_page(15, 1200, 101, 5, false)})};
  // The result is written into the pages passed in, which is why the checks read `spreads` again.
  ASSERT_TRUE(resolve_page_layout(spreads, masters));
  EXPECT_EQ(left(spreads[0].pages[0]), 10) << "a one-page master serves every position";
  EXPECT_EQ(left(spreads[0].pages[1]), 10);
  EXPECT_EQ(left(spreads[0].pages[2]), 7) << "the page's own margins";
  EXPECT_EQ(left(spreads[1].pages[0]), 21);
  EXPECT_EQ(left(spreads[1].pages[1]), 22);
  EXPECT_EQ(left(spreads[1].pages[2]), 5) << "no master page at position 2: its own unmarked margins";
}

TEST(PageLayout, ChainsStopAtNineLevelsAndAtACycle) {
  // Masters 200.. each based on the next; the last holds the margins.
  auto chain = [](int levels) {
    std::vector<Spread> masters;
    for (int i = 0; i < levels; ++i) {
      const auto uid = static_cast<std::uint32_t>(200 + i);
      const bool last = i == levels - 1;
      // The last master has no master of its own and holds the only margins, 33, marked as its
      // own. A page based on 200 therefore sees 33 only if the walk reaches the end of the chain.
      masters.push_back(model_spread(uid, {model_page(uid, 0, last ? std::nullopt : std::optional(uid + 1),
                                                      last ? std::optional(33.0) : std::nullopt, last)}));
    }
    return masters;
  };
  // With 9 levels the walk visits masters 200 to 208 and finds the margins on the ninth. With 10
  // they sit on 209, one step past the limit, and the page ends up with none, without an error.
  for (const auto& [levels, expect] : {std::pair{9, std::optional(33.0)}, std::pair{10, std::optional<double>()}}) {
    SCOPED_TRACE(levels);
    auto masters = chain(levels);
    std::vector<Spread> spreads{model_spread(20, {model_page(10, 0, 200, {}, false)})};
    ASSERT_TRUE(resolve_page_layout(spreads, masters));
    EXPECT_EQ(left(spreads[0].pages[0]), expect);
  }
  // 300 and 301 based on each other, neither with margins of its own.
  std::vector<Spread> masters{model_spread(300, {model_page(300, 0, 301, 4, false)}),
                              model_spread(301, {model_page(301, 0, 300, {}, false)})};
  // From page 10 the walk goes to 300, then 301, then back to 300. No margins on the way are
  // marked as own, so the unmarked 4 on master 300 is used.
  std::vector<Spread> spreads{model_spread(20, {model_page(10, 0, 300, {}, false)})};
  ASSERT_TRUE(resolve_page_layout(spreads, masters));
  EXPECT_EQ(left(spreads[0].pages[0]), 4) << "the cycle's own unmarked value";
  // Masters are resolved in place as well: 301 had no margins and gets the 4 from 300, on which it
  // is based.
  EXPECT_EQ(left(masters[1].pages[0]), 4);
}

TEST(PageLayout, LeftToRightByTheTotalOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // By index the offsets are 5, NaN, -NaN, 5, -1 and NaN. Sorted, that is -NaN (2), -1 (4), the
  // two fives (0, 3) and the two NaNs (1, 5). The result holds indexes into the stored pages, not
  // uids.
  Spread s = model_spread(20, {model_page(1, 5, {}, {}, false), model_page(2, nan, {}, {}, false),
                               model_page(3, -nan, {}, {}, false), model_page(4, 5, {}, {}, false),
                               model_page(5, -1, {}, {}, false), model_page(6, nan, {}, {}, false)});
  EXPECT_EQ(left_to_right(s), (std::vector<std::size_t>{2, 4, 0, 3, 1, 5}))
      << "negative NaN first, positive NaN last, equal ones in file order";
  // Many NaNs: a comparator that is not a strict weak order can run past the range here.
  Spread many;
  // Every third offset is NaN, 67 of the 200, and the others repeat the values 0 to 6, so there
  // are many ties too.
  for (std::uint32_t i = 0; i < 200; ++i) many.pages.push_back(model_page(i, i % 3 == 0 ? nan : double(i % 7), {}, {}, false));
  const auto a = left_to_right(many);
  EXPECT_EQ(a, left_to_right(many));
  // This order puts a number before any NaN and treats NaNs as equal, which makes it a valid order
  // for is_sorted. It may ignore the sign of a NaN because the pages above hold only positive
  // ones.
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end(), [&](std::size_t x, std::size_t y) {
    const double px = many.pages[x].transform.tx, py = many.pages[y].transform.tx;
    return !std::isnan(px) && (std::isnan(py) || px < py);
  }));
}

}  // namespace
}  // namespace vt::indd
