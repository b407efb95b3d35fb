/*
 * Checks the steps that prepare a PDF export: choosing sheets and their trim, bleed and media
 * boxes, walking a spread's printable items, collecting warnings, rewriting version strings in
 * finished bytes, and settling dates and document metadata. The page-based tests build a small
 * document in memory, pass it with a PdfOptions to the pipeline functions and compare plain return
 * values, so no PDF is written. Sheets returned by sheets() feed page_graphics(), which is why box
 * geometry is pinned down first. The tests share only the small builder functions, and each one
 * creates its own document and options.
 */
#include "pdf/export/pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/asset.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/new_document.h"
#include "doc/tests/item_fixtures.h"
#include "pdf/export/metadata.h"
#include "pdf/export/warnings.h"

namespace vt::pdf {
namespace {

/// Facing pages: [right], [left, right], [left]; bleed top 3, bottom 4, inside 5, outside 6.
doc::Document four_pages(std::array<double, 4> bleed = {3, 4, 5, 6}) {
  // Pages measure 612 by 792 and a spread has one coordinate system, so the right page of the
  // middle spread begins at x = 612.
  doc::NewDocument nd;
  nd.pages = 4;
  nd.bleed = bleed;
  return doc::make_document(nd);
}

// Page numbers here are zero-based, while sheet labels and error texts count from one: {0} selects
// the page labelled "1".
PdfOptions with_pages(std::vector<std::uint32_t> pages) {
  PdfOptions o;
  o.pages = std::move(pages);
  return o;
}

TEST(Sheets, SinglePagesBleedOutsideOnTheOuterEdge) {
  auto doc = four_pages();
  auto o = with_pages({0, 1, 2, 3});
  o.bleed = true;
  auto s = pipeline::sheets(doc, o);
  ASSERT_TRUE(s) << s.error().text();
  // Stops the test on a wrong count, because the loop below indexes four entries without checking.
  ASSERT_EQ(s->size(), 4U);
  struct Case {
    std::size_t spread;
    geom::Rect trim, bleed;
  };
  // Inside and outside swap with the side of the spine, and y grows downwards. The first page is a
  // right page, so its box runs from 0 - 5 to 612 + 6 across and from 0 - 3 to 792 + 4 down. In
  // the middle spread the inside bleed reaches into the neighbouring page: the right page starts
  // at 612 - 5 = 607.
  const Case cases[] = {
      {0, {0, 0, 612, 792}, {-5, -3, 618, 796}},       // right page: inside on the left
      {1, {0, 0, 612, 792}, {-6, -3, 617, 796}},       // left page: outside on the left
      {1, {612, 0, 1224, 792}, {607, -3, 1230, 796}},  // right page of the spread
      {2, {0, 0, 612, 792}, {-6, -3, 617, 796}},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*s)[i].spread, cases[i].spread);
    EXPECT_EQ((*s)[i].trim, cases[i].trim);
    EXPECT_EQ((*s)[i].bleed, cases[i].bleed);
    // With no marks requested, nothing lies beyond the bleed, so the media box equals it.
    EXPECT_EQ((*s)[i].media, cases[i].bleed);
    EXPECT_EQ((*s)[i].label, std::to_string(i + 1));
  }
  // Bleed off: the three boxes are one.
  o.bleed = false;
  auto plain = pipeline::sheets(doc, o);
  ASSERT_TRUE(plain);
  for (const auto& sheet : *plain) {
    EXPECT_EQ(sheet.bleed, sheet.trim);
    EXPECT_EQ(sheet.media, sheet.trim);
  }
}

TEST(Sheets, SpreadsOncePerSpreadAtItsFirstListedPage) {
  auto doc = four_pages();
  // Page 2 brings in spread 1, page 1 belongs to that same spread and adds nothing, then 3 and 0
  // bring in spreads 2 and 0. The result order is therefore 1, 2, 0: the order of first mention,
  // not document order.
  auto o = with_pages({2, 1, 3, 0});
  o.spreads = true;
  o.bleed = true;
  auto s = pipeline::sheets(doc, o);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 3U);
  // The label names the pages from left to right although the right one was listed first. The
  // literal is split because a hex escape takes in every hex digit that follows, so "\x93" and "3"
  // in one literal would be read as a single escape.
  EXPECT_EQ((*s)[0].label,
            "2\xE2\x80\x93"
            "3");
  EXPECT_EQ((*s)[0].trim, (geom::Rect{0, 0, 1224, 792}));
  EXPECT_EQ((*s)[0].bleed, (geom::Rect{-6, -3, 1230, 796}));  // outside on both outer edges
  EXPECT_EQ((*s)[1].label, "4");
  EXPECT_EQ((*s)[1].bleed, (geom::Rect{-6, -3, 617, 796}));  // a lone left page
  EXPECT_EQ((*s)[2].bleed, (geom::Rect{-5, -3, 618, 796}));  // a lone right page
  EXPECT_EQ(pipeline::sheet_spreads(doc, o), (std::vector<std::size_t>{1, 2, 0}));
}

TEST(Sheets, MarksGrowTheMedia) {
  struct Case {
    double bleed, offset;
    bool bleed_on;
    double growth;
  };
  // Growth is the larger of the active bleed and the mark offset, plus 24. Row one gives max(3, 6)
  // + 24 = 30 and row two max(12, 10) + 24 = 36. In row three the bleed is switched off, so 12 is
  // ignored and 6 + 24 = 30. A negative or NaN offset counts as zero, which leaves 3 + 24 = 27.
  const Case cases[] = {{3, 6, true, 30},
                        {12, 10, true, 36},
                        {12, 6, false, 30},
                        {3, -4, true, 27},
                        {3, std::nan(""), true, 27}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.growth);
    auto doc = four_pages({c.bleed, c.bleed, c.bleed, c.bleed});
    auto o = with_pages({0});
    o.bleed = c.bleed_on;
    o.marks.offset = c.offset;
    o.marks.crop = true;
    auto s = pipeline::sheets(doc, o);
    ASSERT_TRUE(s);
    const auto& sheet = s->front();
    EXPECT_EQ(sheet.media, (geom::Rect{-c.growth, -c.growth, 612 + c.growth, 792 + c.growth}));
    // Marks enlarge the media box only; the bleed box differs from the trim just when bleed is
    // switched on.
    EXPECT_EQ(sheet.bleed == sheet.trim, !c.bleed_on);
  }
}

// A negative bleed must not pull the box inside the trim, so each side is held at zero.
TEST(Sheets, NegativeBleedCountsAsNone) {
  auto doc = four_pages({-3, -3, -3, -3});
  auto o = with_pages({0});
  o.bleed = true;
  EXPECT_EQ(pipeline::sheets(doc, o)->front().bleed, (geom::Rect{0, 0, 612, 792}));
}

TEST(Sheets, Refusals) {
  auto doc = four_pages();
  auto empty = pipeline::sheets(doc, with_pages({}));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text(), "nothing to export (no pages selected)");
  // Index 1 is valid, so the error names the first bad index, 7, as page 8 and does not go on to
  // 9.
  auto past = pipeline::sheets(doc, with_pages({1, 7, 9}));
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().text(), "page 8 does not exist");
  // sheet_spreads() has no error to return: a page that does not exist simply contributes no
  // spread.
  EXPECT_TRUE(pipeline::sheet_spreads(doc, with_pages({9})).empty());
  // Options with no page list set mean the whole document, unlike the explicitly empty list
  // refused above.
  EXPECT_EQ(pipeline::sheets(doc, PdfOptions{})->size(), 4U);
}

TEST(Pipeline, MarkStartAndPrintColour) {
  PdfOptions o;
  o.marks.offset = 6;
  // The start is the largest of the offset and the four bleeds, so marks stay clear of the widest
  // side: 9 beats 6 here. A negative or NaN offset drops out, leaving the largest bleed or zero.
  EXPECT_EQ(pipeline::mark_start(o, 1, 2, 9, 3), 9);
  o.marks.offset = -1;
  EXPECT_EQ(pipeline::mark_start(o, 0, 0, 0, 0), 0);
  o.marks.offset = std::nan("");
  EXPECT_EQ(pipeline::mark_start(o, 0, 2, 0, 0), 2);

  struct Case {
    doc::BlendSpace space;
    Standard::Kind standard;
    bool print;
  };
  // The standard decides first: both PDF/X kinds give print colour and PDF/A-2b does not, whatever
  // the blend space. Only with no standard does the document's blend space decide.
  const Case cases[] = {
      {doc::BlendSpace::cmyk, Standard::none, true},   {doc::BlendSpace::cmyk, Standard::pdf_a2b, false},
      {doc::BlendSpace::rgb, Standard::none, false},   {doc::BlendSpace::rgb, Standard::pdf_x4, true},
      {doc::BlendSpace::rgb, Standard::pdf_x1a, true}, {doc::BlendSpace::rgb, Standard::pdf_a2b, false},
      {doc::BlendSpace::cmyk, Standard::pdf_x4, true},
  };
  auto doc = four_pages();
  for (const auto& c : cases) {
    doc.settings.blend_space = c.space;
    PdfOptions p;
    p.standard = c.standard;
    EXPECT_EQ(pipeline::print_color(doc, p), c.print) << int(c.space) << " " << int(c.standard);
  }
}

TEST(Pipeline, ExportedItemsDepthFirstFromTheTop) {
  using namespace doc::test_items;
  auto hidden = frame(4);
  hidden.hidden = true;
  auto nonprinting = frame(5);
  nonprinting.nonprinting = true;
  nonprinting.content.kind = doc::Content::Group{};
  const auto shift = geom::Affine::translate({10, 0});
  auto inner = group_of(6, {frame(7), frame(8)}, geom::Affine::translate({0, 5}));
  auto group = group_of(2, {frame(3), hidden, inner}, shift);
  auto off_layer = frame(9, {}, doc::LayerId{2});
  auto unprintable_layer = frame(10, {}, doc::LayerId{3});
  auto missing_layer = frame(11, {}, doc::LayerId{99});
  // Items are listed from bottom to top. Item 5 is a nonprinting group, and the last three sit on
  // an invisible layer, an unprintable one and one that does not exist; all four must be left out.
  auto d = document_of(
      {spread_of(1, {frame(1), group, nonprinting, off_layer, unprintable_layer, missing_layer})});
  d.layers = {doc::Layer{}, doc::Layer{}, doc::Layer{}};
  d.layers[0].id = doc::LayerId{1};
  d.layers[1].id = doc::LayerId{2};
  d.layers[1].visible = false;
  d.layers[2].id = doc::LayerId{3};
  d.layers[2].printable = false;

  auto items = pipeline::exported_items(d, 0);
  std::vector<std::uint64_t> ids;
  for (const auto& [xf, item] : items) ids.push_back(item->id.value);
  // Topmost comes first, and a group precedes its children: 2, then its top child 6 with 8 and 7,
  // then 3, and finally 1 at the bottom. Hidden item 4 is skipped inside its group.
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{2, 6, 8, 7, 3, 1}));
  // The paired transform is that of the enclosing groups and excludes the item's own. Group 2
  // therefore has the identity, its children 6 and 3 have the shift, and item 8 has the shift
  // combined with group 6's move, (10, 5) in all.
  EXPECT_EQ(items[0].first, geom::Affine{});
  EXPECT_EQ(items[1].first, shift);
  EXPECT_EQ(items[2].first, shift * geom::Affine::translate({0, 5}));
  EXPECT_EQ(items[4].first, shift);
  EXPECT_TRUE(pipeline::exported_items(d, 1).empty());
}

TEST(Pipeline, PageGraphicsOverlappingTheMedia) {
  auto d = four_pages();
  auto add = [&](std::string name) {
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = std::move(name);
    a.mime = "image/png";
    a.link = a.name;  // distinct files
    return d.add_asset(std::move(a));
  };
  const auto first = add("first.png"), edge = add("edge.png"), inside = add("inside.png");
  // An ASSERT in here returns from the lambda only, so a failed insertion is reported but the test
  // continues.
  auto placed = [&](std::uint64_t id, doc::AssetId asset, geom::Rect r) {
    auto item = doc::test_items::frame(id, r);
    doc::Graphic g;
    g.asset = asset;
    item.content.kind = g;
    ASSERT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item)));
  };
  placed(500, first, {10, 10, 100, 100});
  placed(501, edge, {612, 0, 700, 100});            // touches the trim's right edge only
  placed(502, first, {200, 200, 300, 300});         // the same file again
  placed(503, doc::AssetId{9999}, {0, 0, 50, 50});  // no such asset
  placed(504, inside, {611, 0, 700, 100});          // one point inside
  auto s = pipeline::sheets(d, with_pages({0, 1}));
  ASSERT_TRUE(s);
  auto graphics = pipeline::page_graphics(d, *s);
  ASSERT_EQ(graphics.size(), 2U);
  EXPECT_EQ(graphics[0].first, "1");
  // Names follow the topmost-first order, so item 504 leads. "first.png" is used by 502 and 500
  // but listed once; the edge-only contact and the unknown asset yield nothing.
  EXPECT_EQ(graphics[0].second, (std::vector<std::string>{"inside.png", "first.png"}));
  // The second page lies on another spread, so items of spread 0 cannot reach it even where the
  // coordinates overlap.
  EXPECT_TRUE(graphics[1].second.empty());
}

TEST(Pipeline, WarningsOnceOrEveryTimeAndRunsDropped) {
  pipeline::Warnings w;
  w.warn("a");
  w.warn("b");
  w.warn("a");  // already there: not again
  EXPECT_EQ(w.texts(), (std::vector<std::string>{"a", "b"}));
  w.append("nested too deep");
  w.append("nested too deep");
  w.append("b");
  w.warn("c");
  w.append("c");
  w.append("a");
  // warn() skips a text already present, while append() adds regardless: a, b, the nested text
  // twice, b, c, c, a make eight.
  EXPECT_EQ(w.texts().size(), 8U);
  // finish() collapses only neighbouring repeats, so eight become six and the later "b" and "a"
  // survive. It is called on an rvalue, hence after the last use of texts().
  EXPECT_EQ(std::move(w).finish(), (std::vector<std::string>{"a", "b", "nested too deep", "b", "c", "a"}));
}

std::vector<std::uint8_t> bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(Pipeline, RelabelHeader) {
  auto pdf = bytes("%PDF-1.7\n%\xE2\xE3\n1 0 obj");
  EXPECT_EQ(pipeline::relabel_pdf_header(pdf, "%PDF-1.7", "%PDF-1.6"), bytes("%PDF-1.6\n%\xE2\xE3\n1 0 obj"));
  // A replacement of another length is refused. Swapping equal lengths keeps later bytes in place,
  // which matters because PDF cross-reference tables store byte offsets.
  EXPECT_FALSE(pipeline::relabel_pdf_header(pdf, "%PDF-1.7", "%PDF-1."));
  EXPECT_FALSE(pipeline::relabel_pdf_header(pdf, "", ""));
  EXPECT_FALSE(pipeline::relabel_pdf_header(pdf, "%PDF-1.5", "%PDF-1.6"));
  // Only wholly within the first 1024 bytes.
  std::string late(1016, ' ');
  // 1016 spaces plus the 8-byte header end exactly at byte 1024; one more space pushes the last
  // byte out and nothing is relabelled.
  EXPECT_TRUE(pipeline::relabel_pdf_header(bytes(late + "%PDF-1.7"), "%PDF-1.7", "%PDF-1.6"));
  late.push_back(' ');
  EXPECT_FALSE(pipeline::relabel_pdf_header(bytes(late + "%PDF-1.7"), "%PDF-1.7", "%PDF-1.6"));
}

TEST(Pipeline, RelabelCatalogVersion) {
  struct Case {
    std::string_view in, out;
  };
  // Each complete 1.7 version name is rewritten, with the whitespace before it kept. A following
  // digit, dot or letter makes it a different name, so 1.70 stays; the end of the input ends a
  // name too. Input without a match comes back unchanged.
  const Case cases[] = {
      {"<</Version/1.7>>", "<</Version/1.6>>"},
      {"<</Version \n\t/1.7 /Pages 2 0 R>>", "<</Version \n\t/1.6 /Pages 2 0 R>>"},
      {"/Version/1.7/Version /1.7", "/Version/1.6/Version /1.6"},
      {"<</Version/1.70>>", "<</Version/1.70>>"},
      {"<</Version/1.7.1>>", "<</Version/1.7.1>>"},
      {"<</Version/1.7a>>", "<</Version/1.7a>>"},
      {"<</Version/1.5>>", "<</Version/1.5>>"},
      {"/Version/1.7", "/Version/1.6"},
      {"/V/1.7", "/V/1.7"},
      {"/Version", "/Version"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pipeline::relabel_catalog_version(bytes(c.in)), bytes(c.out)) << c.in;
  }
}

TEST(Metadata, SourceDateEpoch) {
  struct Case {
    const char* value;
    std::optional<std::int64_t> time;
  };
  const std::optional<std::int64_t> now = 1'800'000'000;
  // Surrounding blanks and a sign are accepted, but the whole rest must be a number from 0 to
  // 253402300799, the last second of year 9999. Anything else, including unset, blank, trailing
  // text or a value too large for 64 bits, falls back to the given time.
  const Case cases[] = {
      {" 1700000000 \t", 1'700'000'000},
      {"+5", 5},
      {"0", 0},
      {"-0", 0},
      {"253402300799", 253'402'300'799},
      {"-1", now},
      {"abc", now},
      {"", now},
      {"   ", now},
      {"253402300800", now},
      {"12x", now},
      {nullptr, now},
      {"99999999999999999999999", now},
      {"1 2", now},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(metadata::pinned_or(c.value, now), c.time) << (c.value ? c.value : "(unset)");
  }
}

TEST(Metadata, ExportTimeIsClampedOnce) {
  EXPECT_EQ(metadata::export_time(std::int64_t{1'700'000'000}), 1'700'000'000);
  EXPECT_EQ(metadata::export_time(std::numeric_limits<std::int64_t>::max()), metadata::kLastSecond);
  EXPECT_EQ(metadata::export_time(std::numeric_limits<std::int64_t>::min()), metadata::kFirstSecond);
  EXPECT_EQ(metadata::export_time(metadata::kLastSecond + 1), metadata::kLastSecond);
  EXPECT_EQ(metadata::export_time(metadata::kFirstSecond - 1), metadata::kFirstSecond);
  // civil() also copes with raw extremes on its own, landing on the first second of year 0 and the
  // last of year 9999.
  EXPECT_EQ(metadata::civil(std::numeric_limits<std::int64_t>::max()),
            (write::DateTime{9999, 12, 31, 23, 59, 59}));
  EXPECT_EQ(metadata::civil(std::numeric_limits<std::int64_t>::min()), (write::DateTime{0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(metadata::date_time(1'700'000'000), (write::DateTime{2023, 11, 14, 22, 13, 20}));
  // Without a requested time there is still a result.
  EXPECT_TRUE(metadata::export_time(std::nullopt));
}

TEST(Metadata, FromFileInformation) {
  auto doc = four_pages();
  doc.title = "Doc title";
  doc.file_info.document_title = "  Info title ";
  doc.file_info.author = " Ann ";
  doc.file_info.keywords = {"a", "b"};
  doc.file_info.description = "  A description ";
  auto m = metadata::file_info_metadata(doc, std::nullopt, std::nullopt);
  EXPECT_EQ(m.creator, "Pellam Layout");
  EXPECT_EQ(m.producer, "Pellam Layout");
  // The title is taken from the argument, then the trimmed file information, then the document's
  // own title; the calls below remove one source at a time.
  EXPECT_EQ(m.title, "Info title");
  EXPECT_EQ(m.authors, (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(m.keywords, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(m.description, "A description");
  // This function leaves both dates unset.
  EXPECT_FALSE(m.created || m.modified);

  auto given = metadata::file_info_metadata(doc, "Given", "Bo");
  EXPECT_EQ(given.title, "Given");
  EXPECT_EQ(given.authors, (std::vector<std::string>{"Bo"}));
  doc.file_info = {};
  auto bare = metadata::file_info_metadata(doc, std::nullopt, std::nullopt);
  EXPECT_EQ(bare.title, "Doc title");
  // A blank author gives an empty list, not a list holding an empty name, and a blank description
  // stays absent.
  EXPECT_TRUE(bare.authors.empty());
  EXPECT_FALSE(bare.description);
}

}  // namespace
}  // namespace vt::pdf
