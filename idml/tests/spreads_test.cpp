/*
 * Builds small packages in memory, runs the full import on them, and checks the spreads, pages,
 * margins, columns and guides that come out, together with the report. The element builders feed
 * `inline_package`, which puts their results under the designmap's root, and `open` imports that
 * with a fixed clock. Rules that need no page are tested by calling margins_of, fit_columns or
 * spread_view_rotation directly. Many checks come in pairs: the value used after a bad input, and
 * whether a report entry goes with it.
 */
#include "idml/import/spreads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idml/import/entry.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::import {
namespace {

using xml::El;
using Bytes = std::vector<std::uint8_t>;

/// A package whose designmap holds the elements themselves.
Bytes inline_package(std::vector<El> elements) {
  El root = El::make("Document").attr("Name", "Kit.indd");
  // The order given is the order in the package, which lets a test put a spread ahead of the
  // parent it names.
  for (El& e : elements) root.push(std::move(e));
  return kit::package(root, {});
}

// A failed import is recorded as a test failure and yields an empty Imported. The clock returns 7,
// which gives the creation time a known value.
Imported open(std::vector<El> elements) {
  ImportLimits limits;
  limits.clock = [] { return std::int64_t{7}; };
  auto got = import_idml_report_with_previews(inline_package(std::move(elements)), {}, {}, limits);
  EXPECT_TRUE(got) << got.error().text();
  return got ? std::move(*got) : Imported{};
}

// GeometricBounds reads top, left, bottom, right: the default is a page 612 wide and 792 high. The
// last two numbers of the transform shift the page within its spread.
El page(std::string_view self, std::string_view transform, std::string_view bounds = "0 0 792 612") {
  return El::make("Page").attr("Self", self).attr("GeometricBounds", bounds).attr("ItemTransform", transform);
}

// The transform is the identity, so a spread made here has no view rotation unless a test sets
// another. `kind` turns the same element into a MasterSpread.
El spread(std::string_view self, std::vector<El> pages, std::string_view kind = "Spread") {
  El s = El::make(kind).attr("Self", self).attr("ItemTransform", "1 0 0 1 0 0");
  for (El& p : pages) s.push(std::move(p));
  return s;
}

El facing(bool on) { return El::make("DocumentPreference").attr("FacingPages", on); }

// x is relative to the left edge of the spread's first page, not to the spine, so the first entry
// of a spread has x 0.
struct PageWant {
  double x, width, height;
  doc::PageSide side;
};

TEST(IdmlSpreads, PageRectanglesSidesAndOrigin) {
  using enum doc::PageSide;
  struct Case {
    const char* name;
    std::vector<El> elements;
    std::vector<std::vector<PageWant>> spreads;
  };
  std::vector<Case> cases;
  // The shift of -306 places the page about the spread's origin and still gives x 0. Without
  // facing pages the side is single, wherever the page lies.
  cases.push_back({"single pages, not facing",
                   [] {
                     std::vector<El> v;
                     v.push_back(facing(false));
                     v.push_back(spread("s1", [] {
                       std::vector<El> p;
                       p.push_back(page("p1", "1 0 0 1 -306 -396"));
                       return p;
                     }()));
                     v.push_back(spread("s2", [] {
                       std::vector<El> p;
                       p.push_back(page("p2", "1 0 0 1 -306 -396", "0 0 500 400"));
                       return p;
                     }()));
                     return v;
                   }(),
                   {{{0, 612, 792, single}}, {{0, 400, 500, single}}}});
  // The spine lies at x 0 of the spread. p1 runs from -612 to 0 and ends there, so it is a left
  // page; p2 starts there and is a right page, at x 0 - (-612) = 612.
  cases.push_back({"facing pages about the spine",
                   [] {
                     std::vector<El> v;
                     v.push_back(facing(true));
                     v.push_back(spread("s1", [] {
                       std::vector<El> p;
                       p.push_back(page("p1", "1 0 0 1 -612 -396"));
                       p.push_back(page("p2", "1 0 0 1 0 -396"));
                       return p;
                     }()));
                     return v;
                   }(),
                   {{{0, 612, 792, left}, {612, 612, 792, right}}}});
  // p3 starts at 612, which gives x 612 + 612 = 1224. The side comes from the position and not
  // from the place in the list, so two right pages follow each other.
  cases.push_back({"three pages, the spine after the first",
                   [] {
                     std::vector<El> v;
                     v.push_back(facing(true));
                     v.push_back(spread("s1", [] {
                       std::vector<El> p;
                       p.push_back(page("p1", "1 0 0 1 -612 -396"));
                       p.push_back(page("p2", "1 0 0 1 0 -396"));
                       p.push_back(page("p3", "1 0 0 1 612 -396"));
                       return p;
                     }()));
                     return v;
                   }(),
                   {{{0, 612, 792, left}, {612, 612, 792, right}, {1224, 612, 792, right}}}});
  // The right edges are -611.999999 + 612 = 0.000001 and -611.99999 + 612 = 0.00001. An exact
  // comparison with 0 would make the first page a right one.
  cases.push_back({"the right edge within 1e-6 of the spine is a left page, 1e-5 past it a right page",
                   [] {
                     std::vector<El> v;
                     v.push_back(facing(true));
                     v.push_back(spread("s1", [] {
                       std::vector<El> p;
                       p.push_back(page("p1", "1 0 0 1 -611.999999 0"));
                       return p;
                     }()));
                     v.push_back(spread("s2", [] {
                       std::vector<El> p;
                       p.push_back(page("p2", "1 0 0 1 -611.99999 0"));
                       return p;
                     }()));
                     return v;
                   }(),
                   {{{0, 612, 792, left}}, {{0, 612, 792, right}}}});
  // A bounds list of three numbers is unusable as a whole: its 10 is ignored, and the size comes
  // from PageWidth and PageHeight.
  cases.push_back({"three bounds take the document's page size at the spread's origin",
                   [] {
                     std::vector<El> v;
                     v.push_back(El::make("DocumentPreference").attr("PageWidth", "300").attr("PageHeight", "400").attr("FacingPages", "false"));
                     v.push_back(spread("s1", [] {
                       std::vector<El> p;
                       p.push_back(page("p1", "1 0 0 1 0 0", "0 0 10"));
                       return p;
                     }()));
                     return v;
                   }(),
                   {{{0, 300, 400, single}}}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported got = open(std::move(c.elements));
    const doc::Document& d = got.document;
    // ASSERT guards the indexing below. It also ends the test, so later cases do not run after a
    // wrong count.
    ASSERT_EQ(d.spreads->size(), c.spreads.size());
    for (std::size_t s = 0; s < c.spreads.size(); ++s) {
      const doc::Spread& spread = *d.spreads->at(s);
      ASSERT_EQ(spread.pages.size(), c.spreads[s].size());
      for (std::size_t k = 0; k < c.spreads[s].size(); ++k) {
        SCOPED_TRACE(k);
        const doc::Page& p = spread.pages[k];
        EXPECT_DOUBLE_EQ(p.x, c.spreads[s][k].x);
        EXPECT_DOUBLE_EQ(p.width, c.spreads[s][k].width);
        EXPECT_DOUBLE_EQ(p.height, c.spreads[s][k].height);
        EXPECT_EQ(p.side, c.spreads[s][k].side);
      }
    }
    // Holds for the three-bounds case too: falling back to the document's size for an incomplete
    // list is not reported, unlike a complete size that is refused.
    EXPECT_TRUE(got.report.empty());
  }
}

TEST(IdmlSpreads, PassesRunInOrderAndFillThePageMapAndIds) {
  // The document spread comes before its parent in the package; the parent is still read first.
  std::vector<El> v;
  v.push_back(El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  // m1 stands later in the package than this page, so the link resolves only if parent spreads are
  // read in an earlier pass.
  El doc_page = page("p1", "1 0 0 1 0 0").attr("AppliedMaster", "m1");
  std::vector<El> pages;
  pages.push_back(std::move(doc_page));
  v.push_back(spread("s1", std::move(pages)));
  std::vector<El> parent_pages;
  parent_pages.push_back(page("mp1", "1 0 0 1 0 0"));
  v.push_back(spread("m1", std::move(parent_pages), "MasterSpread").attr("Name", "B-Chapter"));
  const doc::Document d = open(std::move(v)).document;
  ASSERT_EQ(d.parents->size(), 1u);
  const doc::Spread& parent = *d.parents->at(0);
  EXPECT_EQ(parent.id, doc::SpreadId{2}) << "layer 1, then the parent spread";
  EXPECT_EQ(parent.pages.at(0).id, doc::PageId{3});
  EXPECT_EQ(parent.parent->prefix, "B");
  EXPECT_EQ(parent.parent->name, "Chapter");
  const doc::Spread& spread = *d.spreads->at(0);
  EXPECT_EQ(spread.id, doc::SpreadId{4});
  EXPECT_EQ(spread.pages.at(0).id, doc::PageId{5});
  EXPECT_EQ(spread.pages.at(0).parent, parent.id);
  // next_id is the id given out last, here that of the page, and not a free one.
  EXPECT_EQ(d.next_id, 5u);
  EXPECT_EQ(d.created, 7) << "no metadata: the importer's clock";
}

// `top` is written for the bottom as well and `left` for the right. An empty `positions` leaves
// the attribute out instead of writing it empty.
El margin_pref(double top, double left, int count = 1, double gutter = 12, std::string_view positions = "") {
  El m = El::make("MarginPreference")
             .attr("Top", std::to_string(top))
             .attr("Bottom", std::to_string(top))
             .attr("Left", std::to_string(left))
             .attr("Right", std::to_string(left))
             .attr("ColumnCount", std::to_string(count))
             .attr("ColumnGutter", std::to_string(gutter));
  if (!positions.empty()) m.set("ColumnsPositions", positions);
  return m;
}

TEST(IdmlSpreads, ParentsMarginsAndColumns) {
  std::vector<El> v;
  v.push_back(facing(false));
  v.push_back(margin_pref(20, 30));
  // Parent A with margins of its own; parent B based on A; parent C naming itself; parent D whose
  // pages name different parents.
  const auto parent = [](std::string_view self, std::string_view name, std::vector<std::string_view> applied,
                         std::optional<El> margins = std::nullopt) {
    El s = El::make("MasterSpread").attr("Self", self).attr("Name", name).attr("ItemTransform", "1 0 0 1 0 0");
    // One page for each entry of `applied`, side by side at steps of 612. An empty entry leaves
    // AppliedMaster off, and the same margins are copied into each page.
    for (std::size_t i = 0; i < applied.size(); ++i) {
      El p = page(fmt::format("{}p{}", self, i), fmt::format("1 0 0 1 {} 0", 612 * i));
      if (!applied[i].empty()) p.set("AppliedMaster", applied[i]);
      if (margins) p.push(*margins);
      s.push(std::move(p));
    }
    return s;
  };
  v.push_back(parent("A", "A-Parent", {""}, margin_pref(50, 60)));
  v.push_back(parent("B", "B-Parent", {"A"}));
  // Without a hyphen the whole name serves as prefix and as name, which is why the report below
  // says "Cover-Cover".
  v.push_back(parent("C", "Cover", {"C"}));
  v.push_back(parent("D", "D-Mixed", {"A", "B"}));
  std::vector<El> pages;
  // The four pages get their margins in different ways: from the parent alone, from an element
  // that repeats the parent's values, from one that differs, and from neither.
  pages.push_back(page("on-parent", "1 0 0 1 0 0").attr("AppliedMaster", "A"));
  pages.push_back(page("same-as-parent", "1 0 0 1 612 0").attr("AppliedMaster", "A").child(margin_pref(50, 60)));
  pages.push_back(page("own", "1 0 0 1 1224 0").attr("AppliedMaster", "A").child(margin_pref(10, 10)));
  pages.push_back(page("default", "1 0 0 1 1836 0"));
  v.push_back(spread("s1", std::move(pages)));
  const Imported got = open(std::move(v));
  const doc::Document& d = got.document;
  ASSERT_EQ(d.parents->size(), 4u);
  const auto& a = *d.parents->at(0);
  EXPECT_EQ(a.pages[0].margins, (doc::Margins{50, 50, 60, 60}));
  EXPECT_EQ(d.parents->at(1)->parent->based_on, a.id) << "a parent based on a parent";
  EXPECT_EQ(d.parents->at(2)->parent->prefix, "Cover");
  EXPECT_EQ(d.parents->at(2)->parent->name, "Cover");
  EXPECT_EQ(d.parents->at(2)->parent->based_on, std::nullopt) << "its own base is ignored";
  EXPECT_EQ(d.parents->at(3)->parent->based_on, a.id) << "the first page's base is kept";
  // The base is held once, on the parent spread; the pages carry no parent of their own although
  // both named one.
  for (const auto& p : d.parents->at(3)->pages) EXPECT_EQ(p.parent, std::nullopt);
  EXPECT_EQ(got.report, (std::vector<std::string>{
                            "parent Cover-Cover: a page names its own parent as its base, which is ignored",
                            "parent D-Mixed: its pages are based on different parents; only the first page's is kept",
                        }));
  const auto& pg = d.spreads->at(0)->pages;
  EXPECT_EQ(pg[0].margins, (doc::Margins{50, 50, 60, 60})) << "copied from the parent page";
  EXPECT_FALSE(pg[0].local_margins);
  // local_margins depends on the values, not on the presence of an element: this page has a
  // MarginPreference and is still not local.
  EXPECT_FALSE(pg[1].local_margins) << "equal to the parent page's";
  EXPECT_EQ(pg[2].margins, doc::Margins::uniform(10));
  EXPECT_TRUE(pg[2].local_margins);
  // With no parent and no element of its own, the page takes 20 and 30 from the MarginPreference
  // directly under the document.
  EXPECT_EQ(pg[3].margins, (doc::Margins{20, 20, 30, 30})) << "the preferences' margins";
  EXPECT_FALSE(pg[3].local_margins);
}

TEST(IdmlSpreads, MarginPreferenceColumns) {
  struct Case {
    int count;
    std::string positions;
    std::uint32_t want_count;
    std::optional<std::vector<double>> want_positions;
  };
  // The count is held between 1 and 216. Two columns with a gutter of 12 split a width of 212
  // evenly into (212 - 12) / 2 = 100, that is 0 100 112 212, so those positions add nothing and
  // are dropped; 0 90 102 212 has columns of 90 and 110 and is kept. A word that is no number, or
  // a step backwards, drops the positions but not the count.
  const std::vector<Case> cases = {
      {0, "", 1, std::nullopt},
      {500, "", 216, std::nullopt},
      {2, "0 100 112 212", 2, std::nullopt},  // even columns for 212
      {2, "0 90 102 212", 2, std::vector<double>{0, 90, 102, 212}},
      {2, "0 90 x 212", 2, std::nullopt},
      {2, "0 90 80 212", 2, std::nullopt},  // out of order
      {2, "0 90 102 212 5 6", 2, std::nullopt},  // five words read, the width 5 fails the check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.positions);
    const MarginsColumns got = margins_of(margin_pref(36, 36, c.count, 12, c.positions));
    EXPECT_EQ(got.columns.count, c.want_count);
    EXPECT_EQ(got.columns.positions, c.want_positions);
  }
  // Values that do not read as finite numbers fall back to 36 for a margin and 12 for the gutter.
  const MarginsColumns garbage = margins_of(El::make("MarginPreference").attr("Top", "x").attr("ColumnGutter", "nan"));
  EXPECT_EQ(garbage.margins, doc::Margins::uniform(36));
  EXPECT_EQ(garbage.columns.gutter, 12);
  // Kept only on a page whose margin box is the positions' width.
  const doc::Columns explicit_columns{2, 12, std::vector<double>{0, 90, 102, 212}};
  // The margin box is 412 - 100 - 100 = 212, the last position. A difference of 0.009 is accepted,
  // one of 1 is not; then the positions go and the count of 2 stays.
  EXPECT_TRUE(fit_columns(explicit_columns, doc::Margins::uniform(100), 412).positions);
  EXPECT_TRUE(fit_columns(explicit_columns, doc::Margins::uniform(100), 412.009).positions);
  EXPECT_FALSE(fit_columns(explicit_columns, doc::Margins::uniform(100), 413).positions);
  EXPECT_EQ(fit_columns(explicit_columns, doc::Margins::uniform(100), 413).count, 2u);
  // On a page: kept and dropped.
  std::vector<El> v;
  v.push_back(facing(false));
  std::vector<El> pages;
  // 284 - 36 - 36 = 212 fits the positions; the next page's 612 - 72 = 540 does not.
  pages.push_back(page("fits", "1 0 0 1 0 0", "0 0 792 284").child(margin_pref(36, 36, 2, 12, "0 90 102 212")));
  pages.push_back(page("wide", "1 0 0 1 284 0").child(margin_pref(36, 36, 2, 12, "0 90 102 212")));
  v.push_back(spread("s", std::move(pages)));
  const doc::Document d = open(std::move(v)).document;
  EXPECT_TRUE(d.spreads->at(0)->pages[0].columns.positions);
  EXPECT_FALSE(d.spreads->at(0)->pages[1].columns.positions);
  EXPECT_EQ(d.spreads->at(0)->pages[1].columns.count, 2u);
}

TEST(IdmlSpreads, GuidesAndViewRotation) {
  std::vector<El> v;
  v.push_back(facing(true));
  // With PageOrigin the locations count from the page, so a vertical guide needs the page's x
  // added: page r lies at 612, and 10 becomes 622. The horizontal guide keeps its 10.
  v.push_back(El::make("ViewPreference").attr("RulerOrigin", "PageOrigin"));
  v.push_back(El::make("Layer").attr("Self", "ly"));
  const auto guide = [](std::string_view location, std::string_view orientation = "Vertical") {
    return El::make("Guide").attr("Location", location).attr("Orientation", orientation);
  };
  std::vector<El> pages;
  pages.push_back(page("l", "1 0 0 1 -612 -396"));
  // The locations probe the range: 9999999 passes, 10000000 and its negative do not, and neither
  // do nan and a word. Three of the seven guides remain.
  pages.push_back(page("r", "1 0 0 1 0 -396")
                      .child(guide("10"))
                      .child(guide("10", "Horizontal").attr("ItemLayer", "ly").attr("Locked", "true"))
                      .child(guide("9999999").attr("FitToPage", "false").attr("GuideType", "Liquid"))
                      .child(guide("10000000"))
                      .child(guide("-10000000"))
                      .child(guide("nan"))
                      .child(guide("ten")));
  v.push_back(spread("s", std::move(pages)).attr("ItemTransform", "0 1 -1 0 0 0"));
  const doc::Document d = open(std::move(v)).document;
  const doc::Spread& s = *d.spreads->at(0);
  EXPECT_EQ(s.pages[0].view_rotation, 1);
  EXPECT_EQ(s.pages[1].view_rotation, 0) << "the first page only";
  const auto& g = s.pages[1].guides;
  ASSERT_EQ(g.size(), 3u) << "unusable locations skipped";
  EXPECT_EQ(g[0].position, 622) << "a page-origin vertical guide is moved by the page's x";
  EXPECT_EQ(g[0].orientation, doc::Orientation::vertical);
  EXPECT_EQ(g[1].position, 10);
  EXPECT_EQ(g[1].layer, d.layers.front().id);
  EXPECT_TRUE(g[1].locked);
  // The range applies to the written location, before the page's x is added: the stored 10000611
  // is past the limit and stands.
  EXPECT_EQ(g[2].position, 9999999 + 612.0);
  EXPECT_TRUE(g[2].spread);
  EXPECT_TRUE(g[2].liquid);

  // The first four numbers decide the quarter turns, and the shift 5 5 makes no difference. Yet a
  // seventh number or an unreadable shift makes the whole text count as no rotation. A deviation
  // of 1e-7 is tolerated, one of 1e-5 is not.
  const std::vector<std::pair<std::string, int>> rotations = {
      {"0 1 -1 0 0 0", 1}, {"-1 0 0 -1 5 5", 2}, {"0 -1 1 0 0 0", 3}, {"1 0 0 1 0 0", 0},
      {"0 1 -1 0 0 0 0", 0}, {"0 1 -1 0 0 x", 0}, {"0 1.0000001 -1 0 0 0", 1}, {"0 1.00001 -1 0 0 0", 0}};
  for (const auto& [text, want] : rotations) EXPECT_EQ(spread_view_rotation(text), want) << text;
}

TEST(IdmlSpreads, PageSizesTheDocumentSetupRefusesTakeTheDocumentsSize) {
  // 216 inches are 216 × 72 = 15552 pt, which is why 15552 passes in the cases below and 15553
  // does not.
  const std::string refused = "is outside 0 < size ≤ 216 in; the document's page size 612 × 792 pt is used";
  const std::string margins = "page odd: the margins are more than the page holds; they are kept within it";
  struct Case {
    std::string bounds;
    double want_width;
    std::string report;  // its start and end around the size, or the whole entry
  };
  // The report writes the size out in full, even 1e300 as a 1 and 300 zeros. In the last case the
  // edges are put in order, from -5 to 0, which gives a width of 5. That size is accepted, so the
  // page keeps it and the entry is about the margins instead.
  const std::vector<Case> cases = {
      {"0 0 792 0", 612, "page odd: the size 0 × 792 pt " + refused},
      {"0 0 792 1e300", 612, "page odd: the size 1" + std::string(300, '0') + " × 792 pt " + refused},
      {"0 0 792 15553", 612, "page odd: the size 15553 × 792 pt " + refused},
      {"0 0 792 15552", 15552, ""},
      // The corners are ordered: bounds running backwards give the same page, here a narrow one.
      {"0 0 792 -5", 5, margins},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bounds);
    std::vector<El> v;
    v.push_back(facing(false));
    std::vector<El> pages;
    pages.push_back(page("odd", "1 0 0 1 0 0", c.bounds));
    v.push_back(spread("s", std::move(pages)));
    const Imported got = open(std::move(v));
    const doc::Page& p = got.document.spreads->at(0)->pages.at(0);
    EXPECT_EQ(p.width, c.want_width);
    EXPECT_EQ(p.height, 792);
    // An empty string in a case stands for an empty report, not for an empty entry.
    EXPECT_EQ(got.report, c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report});
  }
  // Margins wider than the page are kept within it.
  std::vector<El> v;
  v.push_back(facing(false));
  std::vector<El> pages;
  pages.push_back(page("narrow", "1 0 0 1 0 0", "0 0 100 100").child(margin_pref(80, 1e9)));
  v.push_back(spread("s", std::move(pages)));
  const Imported got = open(std::move(v));
  // Top and left are served first: the top keeps 80 of the 100, which leaves 20 for the bottom;
  // the left margin of 1e9 is cut to 100, which leaves 0 for the right.
  EXPECT_EQ(got.document.spreads->at(0)->pages[0].margins, (doc::Margins{80, 20, 100, 0}));
  EXPECT_EQ(got.report, (std::vector<std::string>{"page narrow: the margins are more than the page holds; they are kept within it"}));
}

}  // namespace
}  // namespace vt::idml::import
