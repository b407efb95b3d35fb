// The built-in sample: what it holds, that it is a document every reader and check accepts, its
// painted pictures against an independent numpy float32 implementation decoded by PIL, the fill
// fits, a rendered page against its stored golden image, and "file.newSample".

#include "base/json.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/tests/tool_run.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/document_json.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/new_document.h"
#include "engine/sample/sample.h"
#include "engine/session.h"
#include "engine/tests/families/file_kit.h"
#include "images/images.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;

// Builds the sample on first use and keeps it for the rest of the process, so the tests share one
// document. It is handed out as const: a test that needs to change something, such as the dates,
// builds its own.
const doc::Document& sample_doc() {
  static const doc::Document d = [] {
    auto built = sample::build();
    VT_CHECK(built.has_value(), "the sample builds");
    return std::move(*built);
  }();
  return d;
}

// Goes from the frame's item to its text frame, then by the story id to the document's own story.
// The result refers into `d` and must not outlive it.
const doc::Story& story_of(const doc::Document& d, doc::ItemId frame) {
  const doc::Item* item = d.item(frame);
  VT_CHECK(item && item->text_frame(), "a text frame");
  const doc::Story* story = d.story(item->text_frame()->story);
  VT_CHECK(story != nullptr, "its story");
  return *story;
}

/// The top-level items of a spread, bottom to top.
std::vector<const doc::Item*> items_of(const doc::Document& d, doc::SpreadRef ref) {
  // The pointers refer to items owned by the document, so a result is usable only while that
  // document exists unchanged.
  std::vector<const doc::Item*> out;
  for (const auto& item : d.spread(ref)->items) out.push_back(&*item);
  return out;
}

/// The first text frame of the spread whose story starts with `start`.
const doc::Story* story_starting(const doc::Document& d, doc::SpreadRef ref, std::string_view start) {
  // Frames are searched from the bottom up and the first match wins. A prefix is enough to match,
  // so callers that care about the whole text compare it afterwards. With no match the result is
  // null.
  for (const doc::Item* item : items_of(d, ref))
    if (item->text_frame())
      if (const doc::Story* s = d.story(item->text_frame()->story); s && s->text().starts_with(start)) return s;
  return nullptr;
}

const doc::Asset& asset_named(const doc::Document& d, std::string_view name) {
  for (const auto& [id, asset] : d.assets->entries())
    if (asset->name == name) return *asset;
  VT_CHECK(false, "an asset of that name");
  // The function returns a reference and has nothing to refer to at this point, so control must
  // not run off its end.
  std::abort();
}

TEST(Sample, PagesSwatchesAndStylesAreTheMagazines) {
  const doc::Document& d = sample_doc();
  EXPECT_EQ(d.title, "Quarterly — Spring Issue");
  // The size is in UTF-8 bytes: 24 characters, of which the dash takes three bytes, make 26.
  EXPECT_EQ(d.title.size(), 26U);
  ASSERT_EQ(d.spreads->size(), 3U);
  EXPECT_EQ(d.page_count(), 4U);
  // One page, a pair and one page again: 1 + 2 + 1 gives the four pages counted above.
  const std::size_t per_spread[] = {1, 2, 1};
  for (std::size_t s = 0; s < 3; ++s) EXPECT_EQ((*d.spreads)[s]->pages.size(), per_spread[s]);
  for (std::size_t i = 0; i < 4; ++i) {
    const doc::Page& page = *d.page(i);
    EXPECT_EQ(page.margins, (doc::Margins{54, 54, 54, 42})) << i;
    EXPECT_EQ(page.columns.count, 3U);
    EXPECT_EQ(page.columns.gutter, 14.0);
  }
  EXPECT_EQ(d.settings.bleed, (std::array<double, 4>{9, 9, 9, 9}));
  EXPECT_EQ(d.footnote_options->para_style, "Footnote");

  const auto& swatches = *d.swatches;
  // The four names are looked up from the end of the list, so swatches ahead of them do not
  // matter. The size has to be asserted first, since `size() - 4` on a shorter list would wrap
  // round to a huge index.
  ASSERT_GE(swatches.size(), 4U);
  const std::string_view tail[] = {"Ink Plum", "Sunset", "Paper Warm", "Dusk Gradient"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(swatches[swatches.size() - 4 + i].name, tail[i]);
  const auto* gradient = std::get_if<color::SwatchGradient>(&swatches.back().value);
  ASSERT_NE(gradient, nullptr);
  ASSERT_EQ(gradient->gradient.stops.size(), 2U);
  EXPECT_EQ(gradient->gradient.stops[0].swatch, "Ink Plum");
  // A gradient stop carries the swatch name and a colour value of its own, and both are checked,
  // since a right name says nothing about the value stored beside it.
  EXPECT_EQ(gradient->gradient.stops[0].color, color::Color::cmyk(0.62f, 0.95f, 0.30f, 0.25f));
  EXPECT_EQ(gradient->gradient.stops[1].offset, 1.0f);
  EXPECT_EQ(gradient->gradient.stops[1].swatch, "Sunset");
  // This swatch is not among the four at the end, but the chips on the back page use it by name.
  EXPECT_NE(d.swatch("C=100 M=0 Y=0 K=0"), nullptr);

  const auto& paras = d.styles->paragraph.items();
  const std::string_view names[] = {"Body",    "Footnote",   "Body First", "Headline", "Deck",  "Kicker",     "Pull Quote",
                                    "Caption", "Table Head", "Table Body", "Folio",    "Cover Title", "Cover Deck"};
  ASSERT_GE(paras.size(), 13U);
  // The order matters as well as the names. With 13 styles expected, the first compared is the one
  // at `size() - 13`, "Body".
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(paras[paras.size() - 13 + i].name, names[i]);
  const auto& chars = d.styles->character.items();
  ASSERT_GE(chars.size(), 2U);
  EXPECT_EQ(chars[chars.size() - 2].name, "Emphasis");
  EXPECT_EQ(chars.back().name, "Accent");
  // "Body First" sets only its indent; the rest comes through "Body".
  const auto [para, resolved] = d.styles->resolve_para_style("Body First");
  EXPECT_EQ(resolved.font_family, "Source Serif 4");
  EXPECT_EQ(resolved.font_style, "Regular");
  EXPECT_EQ(resolved.size, 9.75);
  EXPECT_EQ(resolved.leading, doc::Leading::points(13.5));
  // This zero is the style's own setting, while the alignment below it is inherited. Reading both
  // through `resolve_para_style` shows that the override and the inheritance work together.
  EXPECT_EQ(para.first_line_indent, 0.0);
  EXPECT_EQ(para.align, doc::Align::left_justified);
  EXPECT_EQ(d.styles->resolve_para_style("Kicker").first.rule_below.color, "Sunset");
  EXPECT_EQ(d.styles->resolve_para_style("Kicker").first.rule_below.weight, 1.5);
}

TEST(Sample, TextsHaveTheirFixedLengths) {
  const std::string_view body = sample::body_copy();
  // The six paragraph lengths below add up to 1708, and the five line feeds between them bring the
  // total to 1713.
  EXPECT_EQ(body.size(), 1713U);
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  // The index runs one past the last byte because the text does not end in a line feed: the final
  // paragraph is closed by the end of the text. The two statements are joined by a comma so that
  // both depend on the condition.
  for (std::size_t i = 0; i <= body.size(); ++i)
    if (i == body.size() || body[i] == '\n') lengths.push_back(i - start), start = i + 1;
  EXPECT_EQ(lengths, (std::vector<std::size_t>{332, 292, 266, 271, 276, 271}));
  EXPECT_TRUE(body.starts_with("Every page begins as an empty field of possibility."));
  EXPECT_TRUE(body.ends_with("effortless."));

  const doc::Document& d = sample_doc();
  const auto cover = doc::SpreadRef::doc_spread(0);
  const auto feature = doc::SpreadRef::doc_spread(1);
  struct Text {
    doc::SpreadRef spread;
    std::string_view text;
    std::size_t bytes;
  };
  // Lengths are in UTF-8 bytes. The first text has 27 characters and 28 bytes because the middle
  // dot takes two, and the quotation has 56 characters and 60 bytes because each curly quote takes
  // three.
  const Text texts[] = {
      {cover, "THE SPRING ISSUE  ·  NO. 01", 28},
      {cover, "The Quiet\nArt of Layout", 23},
      {cover, "Grids, type and color: how great pages are made — and the tools that make them.", 81},
      {feature, "Feature  ·  Design", 19},
      {feature, "Notes on the Grid", 17},
      {feature, "Evening light over layered hills — generated entirely in code for this sample.", 80},
      {feature, "“The best layouts disappear. What remains is the story.”", 60},
      {doc::SpreadRef::doc_spread(2), "Color, Ink & Paper", 18},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    // This checks the literal in the table and not the document, so a mistyped or re-encoded
    // character here is told apart from a wrong story below.
    EXPECT_EQ(t.text.size(), t.bytes);
    const doc::Story* s = story_starting(d, t.spread, t.text);
    ASSERT_NE(s, nullptr);
    // The search matched a prefix, so only this comparison shows that nothing follows the expected
    // text.
    EXPECT_EQ(s->text(), t.text);
  }
}

TEST(Sample, FoliosAndRulesSitOnTheParentAndTheCoverHasNone) {
  const doc::Document& d = sample_doc();
  EXPECT_FALSE(d.page(0)->parent.has_value());
  // Pages refer to the parent by id, and the three inside pages share a single one. Page 0, the
  // cover, has none and so shows no folio.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(d.page(i)->parent, (*d.parents)[0]->id) << i;
  const auto parent = items_of(d, doc::SpreadRef::parent_spread(0));
  ASSERT_EQ(parent.size(), 4U);
  // The three escaped bytes are the UTF-8 form of one private-use character, U+E000. It opens the
  // left folio and closes the right one, so the two mirror each other.
  EXPECT_EQ(story_of(d, parent[0]->id).text(), "\xEE\x80\x80  ·  QUARTERLY");
  const doc::Story& right = story_of(d, parent[1]->id);
  EXPECT_EQ(right.text(), "SPRING ISSUE  ·  \xEE\x80\x80");
  // `align()` gives a pointer that is null when the paragraph sets no alignment of its own, so it
  // has to be tested before it is read. The right folio overrides its style.
  ASSERT_NE(right.para_format(0).para.align(), nullptr);
  EXPECT_EQ(*right.para_format(0).para.align(), doc::Align::right);
  EXPECT_EQ(story_of(d, parent[0]->id).para_format(0).para.align(), nullptr) << "the left folio keeps its style's";
  for (const doc::Item* rule : {parent[2], parent[3]}) {
    EXPECT_EQ(rule->shape, doc::Shape::graphic_line);
    EXPECT_EQ(rule->stroke->weight, 0.5);
    EXPECT_EQ(rule->stroke->tint, 0.4f);
  }
  // Positions are in spread coordinates. Pages are 612 wide, so the right-hand page starts at 612:
  // 612 + 42 gives 654, and its outer edge 1224 less 54 gives 1170.
  EXPECT_EQ(parent[3]->path.bounds()->x0, 654.0);
  EXPECT_EQ(parent[3]->path.bounds()->x1, 1170.0);
}

TEST(Sample, TheFeatureStoryIsThreadedWithOneFootnoteAfterItsLastFullStop) {
  const doc::Document& d = sample_doc();
  const auto items = items_of(d, doc::SpreadRef::doc_spread(1));
  const doc::Story* feature = story_starting(d, doc::SpreadRef::doc_spread(1), "Every page begins as");
  ASSERT_NE(feature, nullptr);
  // One story runs through two frames, so `story_starting` can meet it in either of them and still
  // returns the same object. The order of `frames` is the reading order.
  ASSERT_EQ(feature->frames.size(), 2U);
  const doc::Item& a = *d.item(feature->frames[0]);
  const doc::Item& b = *d.item(feature->frames[1]);
  EXPECT_EQ(a.text_frame()->options.columns, 2U);
  EXPECT_EQ(b.text_frame()->options.columns, 3U);
  EXPECT_EQ(b.text_frame()->options.gutter, 14.0);
  // The body copy has six paragraphs and appears three times, joined by line feeds: 3 × 6 = 18.
  EXPECT_EQ(feature->para_count(), 18U);
  EXPECT_EQ(feature->para_format(0).style, "Body First");
  EXPECT_EQ(feature->para_format(1).style, "Body");
  ASSERT_EQ(feature->notes.size(), 1U);
  EXPECT_EQ(feature->notes[0]->text.text(),
            "Every image, swatch and paragraph in this sample is generated in code — no stock assets.");
  EXPECT_EQ(feature->notes[0]->text.para_format(0).style, "Footnote");
  const std::string text = feature->text();
  const auto mark = feature->mark_offset(doc::MarkKind::footnote, 0);
  ASSERT_TRUE(mark);
  // Three copies of 1713 bytes and two line feeds put the footnote mark at byte 5141, directly
  // after the final full stop.
  EXPECT_EQ(text.substr(0, *mark).size(), 3 * sample::body_copy().size() + 2);
  EXPECT_TRUE(text.substr(0, *mark).ends_with("effortless."));
  const std::string body(sample::body_copy());
  EXPECT_EQ(text.substr(0, *mark), body + "\n" + body + "\n" + body);
  // The accent run covers exactly "Every page begins as".
  const auto runs = feature->runs();
  ASSERT_GE(runs.size(), 2U);
  // Run lengths are in bytes. The phrase is plain ASCII, so its 20 characters are 20 bytes.
  EXPECT_EQ(runs[0].len, 20U);
  EXPECT_EQ(runs[0].format.style, "Accent");
  // Empty overrides mean that the look comes from the character style alone, so a change to
  // "Accent" reaches this run in full.
  EXPECT_TRUE(runs[0].format.over.is_empty());
  EXPECT_NE(runs[1].format.style, "Accent");
  // The pull quote and the gradient bar.
  const doc::Item* pull = nullptr;
  // The last matching item wins, and `pull` stays null if none matches, which the assertion
  // catches before the pointer is used.
  for (const doc::Item* item : items)
    if (item->fill->swatch == "Paper Warm") pull = item;
  ASSERT_NE(pull, nullptr);
  EXPECT_EQ(pull->wrap->mode, doc::WrapMode::bounding_box);
  EXPECT_EQ(pull->text_frame()->options.vertical_justification, doc::VerticalJustification::center);
  // Items are listed from bottom to top, so the last one, the gradient bar, lies above everything
  // else on the spread.
  EXPECT_EQ(items.back()->fill->swatch, "Dusk Gradient");
}

TEST(Sample, BackPageChipsAndTheSwatchTable) {
  const doc::Document& d = sample_doc();
  const auto items = items_of(d, doc::SpreadRef::doc_spread(2));
  std::vector<const doc::Item*> ovals;
  for (const doc::Item* item : items)
    if (item->shape == doc::Shape::oval) ovals.push_back(item);
  ASSERT_EQ(ovals.size(), 4U);
  // The chips are compared in stacking order, so moving one above another in the sample breaks
  // this list.
  const std::string_view fills[] = {"Ink Plum", "Sunset", "C=100 M=0 Y=0 K=0", "Paper Warm"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ovals[i]->fill->swatch, fills[i]);
    // Only the fourth chip, filled with "Paper Warm", has a stroke. The condition `i != 3` expects
    // none on the other three.
    EXPECT_EQ(ovals[i]->stroke->is_none(), i != 3) << i;
  }
  EXPECT_EQ(ovals[3]->stroke->weight, 0.5);
  EXPECT_EQ(ovals[3]->stroke->swatch, "[Black]");
  // The back title is 64 on 64 over its style's 84 on 82.
  const doc::Story* title = story_starting(d, doc::SpreadRef::doc_spread(2), "Color, Ink & Paper");
  ASSERT_NE(title, nullptr);
  // Resolution takes two steps: the paragraph's style gives the base character properties, then
  // the format at the start of the text is laid over them. Reading the style alone would miss the
  // local size.
  const auto [tp, tc] = d.styles->resolve_para(title->para_format(0));
  const doc::CharProps shown = d.styles->resolve_char(tc, title->format_after(0));
  EXPECT_EQ(shown.size, 64.0);
  EXPECT_EQ(shown.leading, doc::Leading::points(64.0));

  const doc::Story* excerpt = story_starting(d, doc::SpreadRef::doc_spread(2), "Every page begins as");
  ASSERT_NE(excerpt, nullptr);
  // The first paragraph of the body copy is 332 bytes long, and the excerpt has to repeat it in
  // full, up to but not including its line feed.
  EXPECT_EQ(excerpt->para_text(0), sample::body_copy().substr(0, 332));
  // The position of the table is searched for instead of fixed, so text may be added before it. If
  // several paragraphs held a table, the last would be kept.
  std::optional<std::size_t> table_para;
  for (std::size_t i = 0; i < excerpt->para_count(); ++i)
    if (excerpt->para_table(i)) table_para = i;
  ASSERT_TRUE(table_para);
  const doc::Table& table = *excerpt->para_table(*table_para);
  ASSERT_EQ(table.nrows(), 5U);
  ASSERT_EQ(table.ncols(), 3U);
  // The total and the two outer columns settle the middle one: 258 - 74 - 94 leaves 90.
  EXPECT_EQ(table.width(), 258.0);
  EXPECT_EQ(table.columns[0].width, 74.0);
  EXPECT_EQ(table.columns[2].width, 94.0);
  EXPECT_EQ(table.cell(0, 0)->fill, "Ink Plum");
  EXPECT_EQ(table.cell(0, 2)->text.text(), "USED FOR");
  EXPECT_EQ(table.cell(0, 2)->text.para_format(0).style, "Table Head");
  // Below the header, the rows follow the order of the chips: row 3 belongs to the third, "C=100
  // M=0 Y=0 K=0".
  EXPECT_EQ(table.cell(3, 1)->text.text(), "C100");
  EXPECT_EQ(table.cell(4, 0)->text.para_format(0).style, "Table Body");
  EXPECT_EQ(table.cell(2, 1)->strokes[1].weight, 0.0);
  EXPECT_EQ(table.options.alt_rows->first_color, "Paper Warm");
  const doc::StartParagraph* start = excerpt->para_format(*table_para).para.start_paragraph();
  // The paragraph that carries the table sets its own start, so the table moves to the next column
  // instead of following the excerpt directly. A null pointer would mean that it sets none.
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(*start, doc::StartParagraph::next_column);
}

TEST(Sample, PassesTheChecksSavesReopensAndBuildsAlikeTwice) {
  const doc::Document& d = sample_doc();
  ASSERT_TRUE(d.check()) << d.check().error().message();
  auto bytes = cmd::file::bytes::to_bytes(d);
  ASSERT_TRUE(bytes) << bytes.error().text();
  auto reopened = cmd::file::bytes::from_bytes(*bytes);
  ASSERT_TRUE(reopened) << reopened.error().text();
  // The documents are compared through their JSON values, which covers their content without
  // depending on where the objects lie in memory.
  EXPECT_EQ(doc::document_value(*reopened), doc::document_value(d));
  auto again = sample::build();
  ASSERT_TRUE(again);
  // The two dates depend on when a build ran. Copying them from the shared document leaves the
  // comparison below to find differences in the content itself.
  again->created = d.created;
  again->modified = d.modified;
  EXPECT_EQ(doc::document_value(*again), doc::document_value(d));
  // The encoded bytes are compared, not just the pixels, so the picture and its PNG encoding both
  // have to come out the same on each build.
  EXPECT_EQ(*asset_named(*again, "dusk-cover.png").bytes, *asset_named(d, "dusk-cover.png").bytes);
}

// [SECTION] The pictures

TEST(SamplePicture, NamedPixelsAreExact) {
  struct Pixel {
    std::string_view asset;
    std::uint32_t x, y;
    std::array<std::uint8_t, 4> rgba;
  };
  // The expected values follow from the picture's formulas, with truncation and not rounding. The
  // sun's centre is at 0.68 × 1400 = 952 and 0.42 × 1812 = 761.04, and its colour 1.0, 0.86, 0.55
  // times 255 gives 255, 219, 140. The front ridge's 0.10 gives 25.5 and so 25.
  const Pixel named[] = {
      {"dusk-cover.png", 952, 761, {255, 219, 140, 255}},  // the sun's centre
      {"dusk-cover.png", 0, 0, {25, 30, 81, 255}},         // the sky's top, no glow
      {"hills.png", 0, 0, {56, 30, 96, 255}},
      {"dusk-cover.png", 700, 1811, {25, 15, 35, 255}},  // every pixel below v = 0.9 is front ridge
      {"hills.png", 1199, 759, {25, 15, 35, 255}},
  };
  const doc::Document& d = sample_doc();
  for (const Pixel& p : named) {
    SCOPED_TRACE(fmt::format("{} ({}, {})", p.asset, p.x, p.y));
    const doc::Asset& asset = asset_named(d, p.asset);
    auto decoded = images::decode_rgba(*asset.bytes);
    ASSERT_TRUE(decoded);
    // The size recorded in the asset must agree with the decoded picture, since the offset below
    // relies on the width.
    ASSERT_EQ(decoded->width, (*asset.pixels)[0]);
    // Pixels are stored row by row with four bytes each. Converting `y` first makes the product a
    // `size_t`. For (952, 761) in a picture 1400 wide the offset is 4 × (761 × 1400 + 952) =
    // 4265408.
    const std::uint8_t* px = decoded->pixels.data() + 4 * (std::size_t{p.y} * decoded->width + p.x);
    EXPECT_EQ((std::array<std::uint8_t, 4>{px[0], px[1], px[2], px[3]}), p.rgba);
  }
  // All three ridge colours show, and nothing else below v = 0.9.
  const auto pixels = sample::dusk_pixels(1400, 1812, 0.0f);
  // Collecting the distinct colours shows that each ridge is visible somewhere, wherever its curve
  // happens to run.
  std::set<std::array<std::uint8_t, 3>> seen;
  for (std::size_t i = 0; i < pixels.size(); i += 4) seen.insert({pixels[i], pixels[i + 1], pixels[i + 2]});
  for (const auto ridge : {std::array<std::uint8_t, 3>{25, 15, 35}, {51, 25, 56}, {81, 40, 76}}) EXPECT_TRUE(seen.contains(ridge));
  // Row 1631 is the first past 0.9, as 1631 / 1812 = 0.9001. The front ridge's edge lies at 0.84 +
  // 0.04 × (1 + 0.5) = 0.90 at the lowest, so below that the picture is front ridge throughout.
  // Blue alone identifies it: 35 against 56 and 76 for the others. Every seventh column is
  // sampled.
  for (std::uint32_t y = 1631; y < 1812; ++y)
    for (std::uint32_t x = 0; x < 1400; x += 7) ASSERT_EQ(pixels[4 * (std::size_t{y} * 1400 + x) + 2], 35) << x << "," << y;
}

// Recomputes a picture from its path, width, height and phase, and prints one JSON object with the
// differences. Constants are wrapped in `np.float32` to keep the arithmetic in single precision.
// `x` is one row and `y` one column, and broadcasting spreads them over the picture. Ridges are
// tried front to back, and `left` marks the pixels not yet claimed, so the nearest ridge wins.
// Colours are clipped and then truncated, so 0.10 becomes 25.
constexpr const char* k_oracle = R"PY(
import json, sys
import numpy as np
from PIL import Image
f = np.float32
path, W, H, p = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), f(sys.argv[4])
got = np.asarray(Image.open(path).convert("RGBA")).astype(np.int32)
w, h = f(W), f(H)
x = np.arange(W, dtype=f)[None, :]
y = np.arange(H, dtype=f)[:, None]
sun_x, sun_y, r, reach = f(0.68) * w, f(0.42) * h, f(0.16) * h, f(0.5) * h
top = [f(0.2) * p + f(0.1), f(0.12), f(0.1) * p + f(0.32)]
hor = [f(0.95), f(0.2) * p + f(0.45), f(0.3)]
v = y / h
l = np.minimum(v / f(0.62), f(1))
dx, dy = x - sun_x, y - sun_y
d = np.sqrt(dx * dx + dy * dy)
u = x / w
t = np.maximum(f(1) - (d - r) / reach, f(0))
g = f(0.5) * (t * t)
glow = [g, f(0.7) * g, f(0.3) * g]
sun = d < r
a = f(0.5) * np.sin(f(4) * p + f(13) * u)
bounds = [f(0.84) + f(0.04) * (np.sin(f(11) * u + f(2)) + a),
          f(0.72) + f(0.07) * (np.sin(f(8) * u + f(1)) + a),
          f(0.62) + f(0.05) * (np.sin(f(5) * u) + a)]
ridges = [(0.10, 0.06, 0.14), (0.20, 0.10, 0.22), (0.32, 0.16, 0.30)]
want = np.zeros((H, W, 4), dtype=np.int32)
want[..., 3] = 255
taken = np.zeros((H, W), dtype=bool)
hit = [np.broadcast_to(v > b, (H, W)) for b in bounds]
for k, c in enumerate([1.0, 0.86, 0.55]):
    base = np.where(sun, f(c), (top[k] + (hor[k] - top[k]) * l) + glow[k])
    chan = np.broadcast_to(base, (H, W)).copy()
    left = np.ones((H, W), dtype=bool)
    for ridge, rows in zip(ridges, hit):
        now = left & rows
        chan[now] = f(ridge[k])
        left &= ~rows
    want[..., k] = np.trunc(np.clip(chan, f(0), f(1)) * f(255)).astype(np.int32)
diff = np.abs(got - want).max(axis=2)
# Where the sine or the square root may round the other way: a ridge test or the sun's edge
# decided within a few units in the last place.
edge = np.zeros((H, W), dtype=bool)
for b in bounds:
    edge |= np.broadcast_to(np.abs(v - b) < f(1e-5), (H, W))
edge |= np.abs(d - r) < f(1e-3)
print(json.dumps({"pixels": int(W * H), "differ": int((diff > 0).sum()),
                  "beyond_one": int((diff > 1).sum()), "unexplained": int(((diff > 1) & ~edge).sum()),
                  "shape": list(got.shape)}))
)PY";

TEST(SamplePicture, AgreesWithAnIndependentFloat32Implementation) {
  const doc::Document& d = sample_doc();
  struct Case {
    std::string_view asset;
    std::uint32_t w, h;
    std::string_view phase;
  };
  // The phase is kept as text because it goes straight onto the command line, where the script
  // turns it into a float32 itself.
  for (const Case& c : {Case{"dusk-cover.png", 1400, 1812, "0"}, Case{"hills.png", 1200, 760, "0.6"}}) {
    SCOPED_TRACE(c.asset);
    const doc::Asset& asset = asset_named(d, c.asset);
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's picture.
    const fs::path path = fs::temp_directory_path() / fmt::format("vt-sample-{}-{}", ::getpid(), c.asset);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Python opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(asset.bytes->data()), static_cast<std::streamsize>(asset.bytes->size()));
    // Quoting passes the whole script, with its line breaks and double quotes, as a single
    // argument after `-c`.
    const std::string out = test_tools::command_output(fmt::format("/usr/bin/python3 -W ignore -c {} {} {} {} {}",
                                                                   test_tools::shell_quote(k_oracle),
                                                                   test_tools::shell_quote(path.string()), c.w, c.h, c.phase));
    fs::remove(path);
    // Parsing does not throw on bad input here, so a missing interpreter or module shows up as a
    // value that is not an object, and the raw output goes into the failure message. The test
    // fails in that case and does not skip.
    const auto report = base::json::Value::parse(out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << "the oracle did not run: " << out;
    // numpy gives the height before the width, the reverse of the order in `Case`.
    EXPECT_EQ(report["shape"], (base::json::Value{c.h, c.w, 4}));
    // Counts pixels that are off by more than one level and do not lie on a ridge's or the sun's
    // edge. None are tolerated, whatever the total below allows.
    EXPECT_EQ(report["unexplained"], 0) << out;
    // A handful of edge pixels at most may fall the other way.
    EXPECT_LT(report["differ"].get<double>(), 1e-4 * c.w * c.h) << out;
    std::cout << c.asset << ": " << out;
  }
}

TEST(SamplePicture, FramesAreFilledAndCentred) {
  const doc::Document& d = sample_doc();
  struct Case {
    std::size_t spread;
    double s, tx, ty;
  };
  // The cover frame runs from -9 to 621 and from -9 to 801, so it is 630 by 810. Filling takes the
  // larger of 630 / 1400 = 0.45 and 810 / 1812 = 0.447. At 0.45 the picture is 815.4 high, 5.4 too
  // much, and centring moves it up by half of that: -9 - 2.7 = -11.7.
  for (const Case& c : {Case{0, 0.45, -9.0, -11.7}, Case{1, 0.43, 42.0, 238.6}}) {
    SCOPED_TRACE(c.spread);
    const doc::Graphic* graphic = nullptr;
    for (const doc::Item* item : items_of(d, doc::SpreadRef::doc_spread(c.spread)))
      if (item->graphic()) graphic = item->graphic();
    ASSERT_NE(graphic, nullptr);
    EXPECT_NEAR(graphic->xf.a, c.s, 1e-9);
    EXPECT_NEAR(graphic->xf.d, c.s, 1e-9);
    EXPECT_EQ(graphic->xf.b, 0.0);
    EXPECT_NEAR(graphic->xf.e, c.tx, 1e-9);
    EXPECT_NEAR(graphic->xf.f, c.ty, 1e-9);
    // The fitting mode is stored with the transform, so a later resize can repeat the same fit
    // instead of keeping a fixed scale.
    EXPECT_EQ(graphic->auto_fit, doc::Fitting::fill_proportionally);
    EXPECT_EQ(graphic->fit_align, doc::center_ref);
  }
  // The same aspect as the frame lands on its corner exactly; the fit agrees with the frame-fit
  // arithmetic the graphic itself applies on a resize.
  const geom::Affine same = sample::fill_fit({10, 20, 110, 70}, 200, 100);
  // The frame is 100 by 50 and the picture 200 by 100. Both ratios are 0.5 and nothing is left
  // over to centre, so the corner must be met exactly, without a tolerance.
  EXPECT_EQ(same.e, 10.0);
  EXPECT_EQ(same.f, 20.0);
  EXPECT_EQ(same.a, 0.5);
  doc::Graphic g;
  g.size = {1400, 1812};
  // These are the cover's numbers once more, this time through the graphic's own fitting. If the
  // two calculations drifted apart, the picture would shift at the first resize.
  const auto fitted = g.fitted({-9, -9, 621, 801}, doc::Fitting::fill_proportionally);
  ASSERT_TRUE(fitted);
  EXPECT_NEAR(fitted->a, 0.45, 1e-9);
  EXPECT_NEAR(fitted->f, -11.7, 1e-9);
}

// [SECTION] Rendering and the command

TEST(SampleRender, TheFeaturePageMatchesItsGolden) {
  // Two points per pixel: page 2 with its picture, headline, threaded columns and caption.
  constexpr double k_scale = 0.5;
  const fs::path golden = fs::path(VT_TESTDATA_DIR) / "sample-page-2.png";
  render::Renderer renderer;
  compose::cache::Cache cache{compose::cache_seams()};
  // The page index counts from zero, so 1 is the second page.
  const auto page = renderer.render_page(sample_doc(), cache, 1, false, render::RenderOptions{}, k_scale);
  ASSERT_TRUE(page);
  // Half of the 612 by 792 page. The sizes are asserted before the pixel loop, which relies on
  // both pictures having the same layout.
  ASSERT_EQ(page->width, 306U);
  ASSERT_EQ(page->height, 396U);
  // With this variable set the test writes the current rendering as the new golden image and
  // skips, so such a run compares nothing.
  if (std::getenv("VT_WRITE_GOLDEN")) {
    const auto png = page->to_png();
    std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    GTEST_SKIP() << "wrote " << golden;
  }
  std::ifstream in(golden, std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a byte buffer.
  const doc::Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto want = images::decode_rgba(stored);
  ASSERT_TRUE(want) << golden;
  // The rendered page is encoded and decoded again so that both sides have been through PNG and
  // are compared in the same form.
  auto got = images::decode_rgba(page->to_png());
  ASSERT_TRUE(got);
  ASSERT_EQ(want->pixels.size(), got->pixels.size());
  std::size_t differ = 0, inked = 0;
  for (std::size_t i = 0; i < got->pixels.size(); i += 4) {
    int most = 0;
    // Takes the largest difference over red, green and blue and leaves out alpha. The bytes are
    // promoted to `int` before the subtraction, so a negative difference is handled properly by
    // `std::abs`.
    for (std::size_t k = 0; k < 3; ++k) most = std::max(most, std::abs(got->pixels[i + k] - want->pixels[i + k]));
    // A pixel counts as different when a channel is off by more than 8 levels, which leaves room
    // for small differences in antialiasing.
    differ += most > 8;
    inked += got->pixels[i] < 128;
  }
  const std::size_t total = got->pixels.size() / 4;
  // The page has 306 × 396 = 121176 pixels, so up to 1211 may differ.
  EXPECT_LE(differ, total / 100) << differ << " of " << total << " pixels differ";
  // Matching is not enough, since a blank page would match a blank golden image. More than 12117
  // pixels must have a red value below 128.
  EXPECT_GT(inked, total / 10) << "the page shows its picture and text";
}

TEST(SampleCommand, OpensTheSampleOrNothing) {
  Session session{file_kit::file_registry()};
  auto opened = session.execute("file.newSample", base::json::Value::object());
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_EQ(*opened, (base::json::Value{{"index", 0}}));
  EXPECT_EQ(session.active()->doc->title, "Quarterly — Spring Issue");
  // The sample has a title of its own and does not use up a number for untitled documents.
  EXPECT_EQ(session.untitled_count, 0U);
  // A newly opened sample counts as unchanged although it has no path yet, as the next check
  // confirms.
  EXPECT_FALSE(session.active()->is_dirty());
  EXPECT_FALSE(session.active()->path.has_value());

  // A failed build used to log and open an empty document as if it were the sample.
  doc::NewDocument one_page = sample::settings();
  one_page.pages = 1;
  auto failed = sample::build_on(one_page);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "no spread Doc(1)");
  // The failed result is passed on as it is. `install_sample` puts its own prefix before the
  // message and returns the error.
  const CmdResult answered = cmd::file::new_doc::install_sample(session, std::move(failed));
  ASSERT_FALSE(answered);
  EXPECT_EQ(answered.error().text(), "sample document: no spread Doc(1)");
  // Still the one document from the first command: the failure added nothing to the session.
  EXPECT_EQ(session.document_count(), 1U);
  // `magazine` keeps its fallback for other callers.
  const doc::Document fallback = sample::magazine_of(sample::build_on(one_page));
  // Given the same failure, `magazine_of` returns a plain one-page document, recognisable by its
  // title. Callers get no error, so those that must tell the two apart need the result of the
  // build itself.
  EXPECT_EQ(fallback.page_count(), 1U);
  EXPECT_EQ(fallback.title, "Untitled-1");
}

}  // namespace
}  // namespace vt::engine
