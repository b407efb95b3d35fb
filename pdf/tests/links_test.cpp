// Link annotations and the outline: destinations by sheet, source rectangles of items and text
// ranges, the annotations of each sheet and the pruned outline. The written file is in
// links_file_test.cpp.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "compose/entry.h"
#include "compose/xref.h"
#include "doc/hyperlink.h"
#include "doc/mark_records.h"
#include "pdf/export/links.h"
#include "pdf/write/write.h"
#include "pdf/tests/link_fixtures.h"
#include "render/tests/render_fixtures.h"

namespace vt::pdf::links {
namespace {

namespace rt = render::test;
using namespace test_links;
using write::PageTarget;
using write::UriTarget;

// [SECTION] The document: pages A | B C | D of 200 × 100 points, and a parent spread.
//
// Items: 1 on A, 2 on C, 4 inside group 3 (moved by 10, 5) on B, text frames 500 (on C) and 501
// (on D) of story 7, 502 (on A) of story 8, and 9 on the parent spread.

constexpr doc::StoryId kStory{7}, kXrefStory{8};
constexpr double kAscent = 8, kDescent = 2, kAdvance = 5;

/// A line of one-byte glyphs for story bytes [start, end), the first at `x`, on `baseline`.
compose::Line line(std::uint64_t start, std::uint64_t end, double x, double baseline) {
  compose::Line l;
  l.start = start;
  l.end = end;
  l.baseline = baseline;
  l.ascent = kAscent;
  l.descent = kDescent;
  for (std::uint64_t k = start; k < end; ++k) {
    compose::PlacedGlyph g;
    g.x = x + double(k - start) * kAdvance;
    g.advance = kAdvance;
    g.line_offset = std::uint32_t(k - start);
    g.text_len = 1;
    g.glyph = 1;
    g.inked = true;
    l.glyphs.push_back(g);
  }
  return l;
}

compose::FrameText frame_text(std::uint64_t id, std::vector<compose::Line> lines) {
  compose::FrameText f;
  f.frame = doc::ItemId{id};
  f.lines = std::move(lines);
  return f;
}

struct Fixture {
  doc::Document d;
  std::map<doc::StoryId, compose::ComposedStory> compositions;
  std::map<std::uint64_t, std::uint64_t> anchor_pages;
  compose::cache::Cache cache{seams()};

  compose::cache::Seams seams() {
    compose::cache::Seams s;
    s.compose_among = [this](const doc::Document&, doc::StoryId story, const compose::cache::ComposeOptions&,
                             std::span<const compose::SharedComposition>) {
      auto it = compositions.find(story);
      return it == compositions.end() ? compose::ComposedStory{} : it->second;
    };
    s.xref_index = [this](const doc::Document&, compose::cache::Cache&) {
      auto index = std::make_shared<compose::XrefIndex>();
      for (auto [anchor, page] : anchor_pages) index->anchors[anchor] = {page, ""};
      return std::shared_ptr<const compose::XrefIndex>(index);
    };
    return s;
  }

  Fixture() {
    auto b = rt::page(0, 200, 100, doc::PageSide::left);
    auto c = rt::page(200, 200, 100, doc::PageSide::right);
    auto member = rt::rect_item(4, {30, 30, 50, 50}, "Red");
    auto group = rt::group_item(3, {member});
    group.xf = geom::Affine::translate({10, 5});
    d = rt::document({rt::spread(1, {rt::page(0, 200, 100)},
                                 {rt::rect_item(1, {20, 20, 60, 40}, "Red"), text_frame(502, {0, 60, 200, 100}, kXrefStory)}),
                      rt::spread(2, {b, c},
                                 {rt::rect_item(2, {220, 30, 260, 50}, "Red"), group,
                                  text_frame(500, {210, 10, 390, 90}, kStory)}),
                      rt::spread(3, {rt::page(0, 200, 100)}, {text_frame(501, {10, 10, 190, 90}, kStory)})},
                     {rt::spread(9, {rt::page(0, 200, 100)}, {rt::rect_item(9, {10, 10, 50, 50}, "Red")})});
    auto story = doc::Story::with_text(kStory, doc::MarkedText{std::string(40, 'x')}, {});
    story.frames = {doc::ItemId{500}, doc::ItemId{501}};
    d.stories.make_mut().insert_or_assign(kStory, base::Shared<doc::Story>(std::move(story)));
    // Frame 500: three lines of ten bytes, the first ending in an automatic hyphen; frame 501 the rest.
    auto first = line(0, 10, 210, 20);
    compose::PlacedGlyph hyphen = first.glyphs[first.glyphs.size() - 1];
    hyphen.x += kAdvance;
    hyphen.text_len = 0;
    first.glyphs.push_back(hyphen);
    compose::ComposedStory c7;
    c7.story = kStory;
    c7.frames.push_back(frame_text(500, {first, line(10, 20, 210, 35), line(20, 30, 210, 50)}));
    c7.frames.push_back(frame_text(501, {line(30, 40, 10, 20)}));
    compositions[kStory] = c7;
  }

  [[nodiscard]] std::vector<Sheet> sheets(bool spreads, std::optional<std::vector<std::uint32_t>> pages = {},
                                          bool bleed = false) const {
    PdfOptions o;
    o.spreads = spreads;
    o.pages = std::move(pages);
    o.bleed = bleed;
    auto s = pipeline::sheets(d, o);
    EXPECT_TRUE(s);
    return s ? *s : std::vector<Sheet>{};
  }
  void link(std::string name, doc::HyperlinkSource source, doc::HyperlinkDest dest) {
    d.hyperlinks.push_back({d.hyperlinks.size() + 1, std::move(name), std::move(source), std::move(dest)});
  }
  void button(std::uint64_t id, std::size_t spread, geom::Rect r, doc::ButtonAction::Kind action) {
    auto it = rt::rect_item(id, r, "Red");
    it.name = fmt::format("button {}", id);
    it.extras.make_mut().button = doc::ButtonAction{std::move(action)};
    d.spreads.make_mut()[spread].make_mut().items.emplace_back(std::move(it));
  }
};

// [SECTION] Destinations and source rectangles

TEST(LinksDestinations, APageLeadsToTheSheetShowingIt) {
  const Fixture f;
  struct Case {
    const char* name;
    std::vector<Sheet> sheets;
    std::vector<std::optional<std::size_t>> expected;  // pages A, B, C, D, and one past them
  };
  const Case cases[] = {
      {"single pages", f.sheets(false), {0, 1, 2, 3, std::nullopt}},
      {"spreads", f.sheets(true), {0, 1, 1, 2, std::nullopt}},
      {"pages C and D", f.sheets(false, std::vector<std::uint32_t>{2, 3}), {std::nullopt, std::nullopt, 0, 1, std::nullopt}},
      // The spread of C is one sheet, which shows B as well.
      {"the spread of C", f.sheets(true, std::vector<std::uint32_t>{2}), {std::nullopt, 0, 0, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint64_t page = 0; page < c.expected.size(); ++page)
      EXPECT_EQ(destination(f.d, c.sheets, page), c.expected[page]) << "page " << page;
  }
}

TEST(LinksSources, ATextRangeGivesOneBoxPerLineOnEachFramesSpread) {
  Fixture f;
  // Bytes 5 to 34: the end of line 1 (its hyphen stands for no text), lines 2 and 3 whole, and the
  // start of the line in the frame on D.
  const auto range = text_source(kStory, 5, 35);
  EXPECT_EQ(source_rects(f.d, f.cache, range, 1),
            (std::vector<geom::Rect>{{235, 12, 260, 22}, {210, 27, 260, 37}, {210, 42, 260, 52}}));
  EXPECT_EQ(source_rects(f.d, f.cache, range, 2), (std::vector<geom::Rect>{{10, 12, 35, 22}}));
  EXPECT_TRUE(source_rects(f.d, f.cache, range, 0).empty());
  // A range the lines hold no glyph of, and a story the document lacks.
  EXPECT_TRUE(source_rects(f.d, f.cache, text_source(kStory, 40, 41), 1).empty());
  EXPECT_TRUE(source_rects(f.d, f.cache, text_source(doc::StoryId{99}, 0, 5), 1).empty());
}

TEST(LinksSources, AnItemGivesItsBoxThroughItsGroupsOnItsOwnSpreadOnly) {
  Fixture f;
  EXPECT_EQ(source_rects(f.d, f.cache, item_source(4), 1), (std::vector<geom::Rect>{{40, 35, 60, 55}}));
  EXPECT_EQ(source_rects(f.d, f.cache, item_source(2), 1), (std::vector<geom::Rect>{{220, 30, 260, 50}}));
  EXPECT_TRUE(source_rects(f.d, f.cache, item_source(4), 0).empty());
  // On a parent spread, and missing.
  EXPECT_TRUE(source_rects(f.d, f.cache, item_source(9), 0).empty());
  EXPECT_TRUE(source_rects(f.d, f.cache, item_source(999), 1).empty());
}

// [SECTION] Annotations of a sheet

TEST(LinksAnnotations, HyperlinksFollowTheirSourcesOntoTheSheetsThatShowThem) {
  Fixture f;
  f.link("Site", item_source(2), to_url("https://example.com/a b"));
  f.link("Mail", text_source(kStory, 25, 35), {doc::HyperlinkDest::Email{"ann@example.com"}});
  f.link("To D", item_source(4), to_page(3));
  f.link("To nowhere", item_source(1), to_page(7));
  f.link("Gone", item_source(999), to_url("https://example.com"));
  f.link("Parent", item_source(9), to_url("https://example.com"));
  const UriTarget site{"https://example.com/a b"}, mail{"mailto:ann@example.com"};

  // Single pages: C's sheet starts at x 200; the text on D is on sheet 3.
  const auto singles = f.sheets(false);
  EXPECT_TRUE(annotations(f.d, f.cache, singles, 0).empty());
  EXPECT_EQ(annotations(f.d, f.cache, singles, 1), (std::vector{annotation({40, 35, 60, 55}, PageTarget{3}, "To D")}));
  EXPECT_EQ(annotations(f.d, f.cache, singles, 2),
            (std::vector{annotation({20, 30, 60, 50}, site, "Site"), annotation({35, 42, 60, 52}, mail, "Mail")}));
  EXPECT_EQ(annotations(f.d, f.cache, singles, 3), (std::vector{annotation({10, 12, 35, 22}, mail, "Mail")}));

  // Spreads: the right page keeps its x; destinations count sheets.
  const auto spreads = f.sheets(true);
  EXPECT_EQ(annotations(f.d, f.cache, spreads, 1),
            (std::vector{annotation({220, 30, 260, 50}, site, "Site"), annotation({235, 42, 260, 52}, mail, "Mail"),
                         annotation({40, 35, 60, 55}, PageTarget{2}, "To D")}));
  EXPECT_EQ(annotations(f.d, f.cache, spreads, 2), (std::vector{annotation({10, 12, 35, 22}, mail, "Mail")}));

  // D not exported: the link to it goes, the others stay.
  const auto first_three = f.sheets(false, std::vector<std::uint32_t>{0, 1, 2});
  EXPECT_TRUE(annotations(f.d, f.cache, first_three, 1).empty());
  EXPECT_EQ(annotations(f.d, f.cache, first_three, 2).size(), 2U);
}

TEST(LinksAnnotations, RectanglesAreCutToTheBleedAndTheSlugHasNone) {
  Fixture f;
  f.d.settings.bleed = {3, 3, 3, 3};
  auto& items = f.d.spreads.make_mut()[0].make_mut().items;
  items.emplace_back(rt::rect_item(20, {-20, 10, 20, 30}, "Red"));
  items.emplace_back(rt::rect_item(21, {-50, 10, -10, 30}, "Red"));
  f.link("Half out", item_source(20), to_page(0));
  f.link("In the slug", item_source(21), to_page(0));
  // Sheet A: bleed -3 … 203, which is the media; the link runs from the bleed's edge.
  const auto sheets = f.sheets(false, {}, true);
  EXPECT_EQ(annotations(f.d, f.cache, sheets, 0), (std::vector{annotation({0, 13, 23, 33}, PageTarget{0}, "Half out")}));
}

TEST(LinksAnnotations, ButtonsGoToPagesRelativeToTheSheetsFirstPage) {
  using A = doc::ButtonAction;
  Fixture f;
  f.button(30, 0, {0, 0, 10, 10}, A::GoToPreviousPage{});  // on the first page: nowhere
  f.button(31, 0, {10, 0, 20, 10}, A::GoToNextPage{});
  f.button(32, 1, {210, 0, 220, 10}, A::GoToNextPage{});  // on C, the spread's second page
  f.button(33, 1, {220, 0, 230, 10}, A::GoToPreviousPage{});
  f.button(34, 2, {0, 0, 10, 10}, A::GoToNextPage{});  // on the last page: nowhere
  f.button(35, 2, {10, 0, 20, 10}, A::GoToFirstPage{});
  f.button(36, 2, {20, 0, 30, 10}, A::GoToLastPage{});
  f.button(37, 2, {30, 0, 40, 10}, A::GoToPage{99});
  f.button(38, 2, {40, 0, 50, 10}, A::GoToUrl{"https://example.com"});
  f.button(39, 2, {50, 0, 60, 10}, A::GoToPage{1});
  f.d.spreads.make_mut()[2].make_mut().items.back().make_mut().hidden = true;  // 39 is not exported

  auto targets = [&](const std::vector<Sheet>& sheets, std::size_t i) {
    std::vector<std::pair<std::string, write::LinkTarget>> out;
    for (auto& a : annotations(f.d, f.cache, sheets, i)) out.emplace_back(a.alt, a.target);
    return out;
  };
  using T = std::vector<std::pair<std::string, write::LinkTarget>>;
  const auto singles = f.sheets(false);
  // In the order of the exported items: the topmost first.
  EXPECT_EQ(targets(singles, 0), (T{{"button 31", PageTarget{1}}}));
  // C's sheet counts from C; the spread's sheet counts from B, whose next page is C on the same sheet.
  EXPECT_EQ(targets(singles, 2), (T{{"button 33", PageTarget{1}}, {"button 32", PageTarget{3}}}));
  const auto spreads = f.sheets(true);
  EXPECT_EQ(targets(spreads, 1), (T{{"button 33", PageTarget{0}}, {"button 32", PageTarget{1}}}));
  EXPECT_EQ(targets(spreads, 2), (T{{"button 38", UriTarget{"https://example.com"}}, {"button 36", PageTarget{2}},
                                    {"button 35", PageTarget{0}}}));
}

TEST(LinksAnnotations, CrossReferencesPairTheirMarksWithTheListInOrder) {
  Fixture f;
  const std::string mark(kCrossRefMark);
  const std::string text = "see " + mark + " and " + mark + " or " + mark;
  auto story = doc::Story::with_text(kXrefStory, doc::MarkedText{text}, {});
  story.frames = {doc::ItemId{502}};
  // Three marks, two entries: the first leads to D, the second to an anchor the index lacks.
  story.xrefs = {base::Shared<doc::CrossRef>(doc::CrossRef{11, "Page Number"}),
                 base::Shared<doc::CrossRef>(doc::CrossRef{12, "Full Paragraph"})};
  f.d.stories.make_mut().insert_or_assign(kXrefStory, base::Shared<doc::Story>(std::move(story)));
  f.anchor_pages = {{11, 3}};
  // One glyph per byte, so each mark is three glyphs of one byte.
  compose::ComposedStory c8;
  c8.story = kXrefStory;
  c8.frames.push_back(frame_text(502, {line(0, text.size(), 0, 80)}));
  f.compositions[kXrefStory] = c8;
  const std::size_t at = text.find(mark);
  const double x0 = double(at) * kAdvance;
  EXPECT_EQ(annotations(f.d, f.cache, f.sheets(false), 0),
            (std::vector{annotation({x0, 72, x0 + 3 * kAdvance, 82}, PageTarget{3}, "Cross-reference: Page Number")}));
  // Both entries resolving: the third mark still has none.
  f.anchor_pages = {{11, 3}, {12, 1}};
  compose::cache::Cache fresh{f.seams()};
  const auto all = annotations(f.d, fresh, f.sheets(false), 0);
  ASSERT_EQ(all.size(), 2U);
  EXPECT_EQ(all[1].alt, "Cross-reference: Full Paragraph");
  EXPECT_EQ(all[1].target, write::LinkTarget(PageTarget{1}));
  EXPECT_FLOAT_EQ(all[1].left, float(double(text.find(mark, at + 3)) * kAdvance));
}

RC_GTEST_PROP(LinksAnnotations, SourcesLocatedOnceGiveWhatEachSheetComputesAfresh, ()) {
  // Hyperlinks from every kind of source to every kind of destination, over any pages and sheet
  // kind; the export's annotator, asked in any order, against a new one with a new cache per sheet.
  Fixture f;
  const std::size_t links = *rc::gen::inRange<std::size_t>(0, 10);
  for (std::size_t k = 0; k < links; ++k) {
    doc::HyperlinkSource source;
    if (*rc::gen::arbitrary<bool>()) {
      source = item_source(*rc::gen::element<std::uint64_t>(1, 2, 3, 4, 9, 999));
    } else {
      const auto start = *rc::gen::inRange<std::uint64_t>(0, 45);
      source = text_source(*rc::gen::element(kStory, doc::StoryId{99}), start, start + *rc::gen::inRange<std::uint64_t>(0, 20));
    }
    doc::HyperlinkDest dest = *rc::gen::arbitrary<bool>() ? to_page(*rc::gen::inRange<std::uint64_t>(0, 6))
                                                          : to_url(*rc::gen::element<std::string>("https://a", "b c"));
    f.link(fmt::format("link {}", k), std::move(source), std::move(dest));
  }
  using A = doc::ButtonAction;
  const std::size_t buttons = *rc::gen::inRange<std::size_t>(0, 4);
  for (std::size_t k = 0; k < buttons; ++k) {
    const auto spread = *rc::gen::inRange<std::size_t>(0, 3);
    const double x = spread == 1 ? *rc::gen::element(10.0, 210.0) : 10.0;
    f.button(40 + k, spread, {x, 60, x + 20, 80},
             *rc::gen::element<A::Kind>(A::GoToNextPage{}, A::GoToPreviousPage{}, A::GoToLastPage{}, A::GoToPage{2}));
  }
  std::vector<std::uint32_t> pages{0, 1, 2, 3};
  std::shuffle(pages.begin(), pages.end(), std::mt19937(*rc::gen::arbitrary<unsigned>()));
  pages.resize(*rc::gen::inRange<std::size_t>(1, 5));
  const auto sheets = f.sheets(*rc::gen::arbitrary<bool>(), pages, *rc::gen::arbitrary<bool>());
  std::vector<std::size_t> order(sheets.size());
  std::iota(order.begin(), order.end(), 0);
  order = *rc::gen::elementOf(std::vector{order, std::vector<std::size_t>(order.rbegin(), order.rend())});
  Annotator annotator(f.d, f.cache, sheets);
  for (auto i : order) {
    compose::cache::Cache fresh{f.seams()};
    RC_ASSERT(annotator.sheet(i) == annotations(f.d, fresh, sheets, i));
  }
}

// [SECTION] Outline

TEST(LinksOutline, ABookmarkNotExportedTakesItsChildrenWithIt) {
  Fixture f;
  using B = doc::Bookmark;
  f.d.bookmarks = {B{"A", 0, {B{"A1", 3, {B{"A1a", 1, {}, false}}, false}, B{"A2", 1, {}, true}}, false},
                   B{"C", 2, {B{"C1", 0, {}, false}}, false}, B{"Far", 99, {}, false}};
  using N = write::OutlineNode;
  EXPECT_EQ(outline(f.d, f.sheets(false, std::vector<std::uint32_t>{0, 1})),
            (std::vector<N>{N{"A", 0, {N{"A2", 1, {}}}}}));
  EXPECT_EQ(outline(f.d, f.sheets(true)),
            (std::vector<N>{N{"A", 0, {N{"A1", 2, {N{"A1a", 1, {}}}}, N{"A2", 1, {}}}}, N{"C", 1, {N{"C1", 0, {}}}}}));
  // Every bookmark outside the export: an outline without entries; no bookmarks: none.
  EXPECT_EQ(outline(f.d, f.sheets(false, std::vector<std::uint32_t>{3})), std::vector<N>{});
  f.d.bookmarks.clear();
  EXPECT_EQ(outline(f.d, f.sheets(false)), std::nullopt);
}

}  // namespace
}  // namespace vt::pdf::links
