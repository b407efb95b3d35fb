// The corpus round trip: every committed package, read, written and read again, comes back the
// same, draws the same pages, and writing what came back gives the same bytes; and so does a
// document of 50 pages holding the settings the writer covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "base/tests/tool_run.h"
#include "doc/anchored.h"
#include "doc/document_json.h"
#include "doc/new_document.h"
#include "idml/export/entry.h"
#include "idml/tests/export_kit.h"
#include "idml/tests/kit/package_kit.h"
#include "render/renderer.h"

namespace vt::idml::exporter {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace json = base::json;

std::vector<std::filesystem::path> corpus() {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(VT_IDML_ROUNDTRIP_DIR))
    if (entry.path().extension() == ".idml") out.push_back(entry.path());
  std::ranges::sort(out);
  return out;
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

/// What a package without them reads as the model's defaults, and a package of ours as the form it
/// was written in; each reads back the second way. The paths are those of the kit's documents.
bool lossy(std::string_view path) {
  static constexpr std::array<std::string_view, 4> k_lossy{
      // No modification date: the package's is the creation date.
      "/modified",
      // The basic graphics frame's stroke has no colour, so it is written at weight 0.
      "/styles/object/2/stroke/weight",
      // The basic paragraph style is followed by itself, which reads back as no next style.
      "/styles/paragraph/1/nextStyle",
      // The basic table style without a base reads back based on "[No table style]".
      "/styles/table/0/basedOn",
  };
  return std::ranges::find(k_lossy, path) != k_lossy.end();
}

/// The paths at which the two documents' stored forms differ, the lossy ones aside; the root
/// paragraph styles are compared by what they resolve to.
std::vector<std::string> differences(const doc::Document& a, const doc::Document& b) {
  const auto va = doc::document_value(with_root_stated(a));
  const auto vb = doc::document_value(with_root_stated(b));
  if (!va || !vb) return {"a document was refused"};
  std::vector<std::string> out;
  for (const json::Value& op : json::Value::diff(*va, *vb))
    if (std::string path = op.at("path").get<std::string>(); !lossy(path)) out.push_back(std::move(path));
  return out;
}

/// Every page of `a` and of `b` draws the same pixels; the pages that draw anything are counted.
std::size_t expect_same_pages(const doc::Document& a, const doc::Document& b) {
  render::Renderer renderer;
  compose::cache::Cache ours{compose::cache_seams()}, theirs{compose::cache_seams()};
  EXPECT_EQ(b.page_count(), a.page_count());
  std::size_t inked = 0;
  for (std::size_t page = 0; page < std::min(a.page_count(), b.page_count()); ++page) {
    const auto x = renderer.render_page(a, ours, page, false, {}, 0.5);
    const auto y = renderer.render_page(b, theirs, page, false, {}, 0.5);
    if (!x || !y) {
      ADD_FAILURE() << "page " << page << " did not render";
      continue;
    }
    EXPECT_TRUE(x->pixels == y->pixels) << "page " << page;
    if (std::ranges::any_of(x->pixels, [](std::uint8_t v) { return v != 0xff; })) ++inked;
  }
  return inked;
}

/// The checker's problems with a written package; one naming the failure when it cannot run.
std::vector<std::string> checker_problems(const std::string& path) {
  const test_tools::ToolRun checked = test_tools::run_command("/usr/bin/python3 " VT_IDML_CHECKER " " + test_tools::shell_quote(path));
  if (checked.status != 0) return {"the checker failed: " + checked.out};
  const auto report = json::parse(checked.out);
  if (!report) return {"the checker answered: " + checked.out};
  std::vector<std::string> out;
  for (const json::Value& problem : (*report)["problems"]) out.push_back(problem.get<std::string>());
  return out;
}

using IdmlRoundTrip = ExportFolder;

TEST_F(IdmlRoundTrip, EveryCorpusPackageReadsBackTheSameAndWritesTheSameBytesAgain) {
  const std::vector<std::filesystem::path> packages = corpus();
  ASSERT_GE(packages.size(), 8u);
  for (const std::filesystem::path& path : packages) {
    SCOPED_TRACE(path.filename().string());
    const Bytes original = read_file(path);
    ASSERT_FALSE(original.empty());
    const doc::Document first = reimported(original).document;
    const auto written = export_idml_with(first, {});
    ASSERT_TRUE(written) << written.error();
    const Reimported second = reimported(*written);
    EXPECT_EQ(differences(first, second.document), std::vector<std::string>{});
    const auto again = export_idml_with(second.document, {});
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(*again == *written) << "the second export differs from the first";
    // The kit's packages leave out what the import fills in; ours hold all they name.
    EXPECT_EQ(checker_problems(save(*written, path.filename().string())), std::vector<std::string>{});
  }
}

TEST(IdmlRoundTripDrawn, EveryCorpusPackageDrawsItsPagesAlikeAfterTheRoundTrip) {
  std::size_t inked = 0;
  for (const std::filesystem::path& path : corpus()) {
    SCOPED_TRACE(path.filename().string());
    const doc::Document first = reimported(read_file(path)).document;
    const auto written = export_idml_with(first, {});
    ASSERT_TRUE(written) << written.error();
    inked += expect_same_pages(first, reimported(*written).document);
  }
  // Six of the packages hold text or shapes on their pages; a blank render would compare equal.
  EXPECT_GE(inked, 6u);
}

/// A one-page document drawn from `seed`: the root paragraph style with a family, size, language
/// and paragraph settings of its own, which "Lean" and most paragraphs take; paragraphs opening with
/// a one-character run formatted apart, empty ones, line feeds formatted apart from their text; and
/// a table whose cells hold a picture, alone and over text.
doc::Document generated(std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  doc::NewDocument setup;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  auto& sheets = d.styles.make_mut();
  doc::ParagraphStyle* root = sheets.para_mut("[No Paragraph Style]");
  static constexpr std::array<std::string_view, 3> k_families{"Source Sans 3", "DejaVu Serif", "Source Serif 4"};
  static constexpr std::array<std::string_view, 3> k_languages{"French", "English: UK", "Spanish"};
  root->chars.set_font_family(std::string(k_families[pick(3)])).set_size(8.0 + static_cast<double>(pick(7)));
  root->chars.set_language(std::string(k_languages[pick(3)]));
  root->para.set_align(pick(2) ? doc::Align::center : doc::Align::right).set_left_indent(static_cast<double>(pick(20)));
  root->para.set_space_after(static_cast<double>(pick(8))).set_hyphenate(pick(2) == 0);
  doc::ParagraphStyle lean;
  lean.name = "Lean";
  lean.based_on = "[No Paragraph Style]";
  sheets.paragraph.push_back(lean);

  static constexpr std::array<std::string_view, 3> k_styles{"Lean", "[No Paragraph Style]", "[Basic Paragraph]"};
  static constexpr std::array<std::string_view, 4> k_words{"Quill ", "margin ", "vellum ", "gathering "};
  const auto apart = [&] {
    doc::CharAttrs a;
    switch (pick(3)) {
      case 0: a.set_size(14.0 + static_cast<double>(pick(12))); break;
      case 1: a.set_font_style("Bold").set_fill("[Registration]"); break;
      default: a.set_baseline_shift(3).set_tracking(40);
    }
    return doc::CharFormat{"[None]", a};
  };
  std::string text;
  std::vector<doc::CharRun> runs;
  std::vector<doc::ParaFormat> paras;
  const auto add = [&](std::string t, doc::CharFormat f) {
    text += t;
    runs.push_back({t.size(), std::move(f)});
  };
  const std::size_t count = 3 + pick(4);
  for (std::size_t i = 0; i < count; ++i) {
    doc::ParaFormat p;
    p.style = std::string(k_styles[pick(3)]);
    paras.push_back(p);
    if (pick(4) > 0) {
      if (pick(3) > 0) add(std::string(1, static_cast<char>('A' + pick(26))), apart());
      std::string body;
      for (std::size_t w = 0, words = 1 + pick(6); w < words; ++w) body += k_words[pick(4)];
      add(body, doc::CharFormat{});
    }
    if (i + 1 < count) add("\n", pick(3) == 0 ? apart() : doc::CharFormat{});
  }
  if (runs.empty()) add("x", doc::CharFormat{});
  auto& [id, shared] = *d.stories.make_mut().begin();
  auto story = doc::Story::from_parts(id, text, paras, runs);
  EXPECT_TRUE(story) << story.error();
  story->frames = shared->frames;

  const doc::AssetId png = add_quartered_png(d);
  doc::Table t = doc::Table::make(d.alloc(), 1, 2, 0, 0, 200);
  t.rows[0].height = 50;
  doc::Graphic g;
  g.asset = png;
  g.size = {24, 16};
  g.xf = geom::Affine::translate({static_cast<double>(pick(10)), 2}) * geom::Affine::scale(1.0 + static_cast<double>(pick(3)));
  t.cell_mut(0, 0)->graphic = g;
  *t.cell_mut(0, 1) = doc::Cell::with_text(pick(2) ? "under" : "", {});
  t.cell_mut(0, 1)->graphic = g;
  EXPECT_TRUE(story->insert_table(story->text().size(), std::move(t)));
  shared = base::Shared<doc::Story>(std::move(*story));
  return d;
}

std::string runs_text(const doc::Story& s) { return json::to_text(json::to_value(s.runs()), json::Style::compact); }

TEST(IdmlRoundTripGenerated, WhatWasReadBackReadsBackTheSameAndDrawsAlike) {
  std::size_t inked = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const doc::Document d = generated(seed);
    const auto written = export_idml_with(d, {});
    ASSERT_TRUE(written) << written.error();
    const doc::Document first = reimported(*written).document;
    // What the package was made from comes through: the story's runs, one-character and line-feed
    // runs included, the root style and its dependants by what they resolve to, and the pictures
    // as frames in the cells' text.
    const doc::Story& ours = *d.stories->begin()->second;
    const doc::Story& read = *first.stories->begin()->second;
    EXPECT_EQ(read.text(), ours.text());
    EXPECT_EQ(runs_text(read), runs_text(ours));
    const doc::Document stated = with_root_stated(d), back = with_root_stated(first);
    for (const std::string_view name : {"[No Paragraph Style]", "Lean"}) {
      const auto [para, chars] = stated.styles->resolve_para_style(name);
      const auto [para_back, chars_back] = back.styles->resolve_para_style(name);
      EXPECT_TRUE(para_back == para && chars_back == chars) << name;
    }
    const doc::Table& table = *read.tables.begin()->second;
    for (std::size_t c = 0; c < 2; ++c) {
      const doc::Story& cell = table.cell(0, c)->text;
      ASSERT_EQ(cell.objects.size(), 1u) << c;
      const doc::AnchoredObject& o = *cell.objects[0];
      const doc::Graphic* shown = o.item.content.graphic();
      ASSERT_NE(shown, nullptr) << c;
      EXPECT_EQ(*first.assets->at(shown->asset)->bytes, quartered_png());
      const geom::Rect want = ours.tables.begin()->second->cell(0, c)->graphic->xf.transform_rect_bbox({0, 0, 24, 16});
      const geom::Rect got = o.item.xf.transform_rect_bbox(*o.item.path.bounds());
      EXPECT_NEAR(got.width(), want.width(), 0.01);
      EXPECT_NEAR(got.height(), want.height(), 0.01);
    }
    // Read, written and read again: the same document, the same pages, the same bytes.
    const auto again = export_idml_with(first, {});
    ASSERT_TRUE(again) << again.error();
    const doc::Document second = reimported(*again).document;
    EXPECT_EQ(differences(first, second), std::vector<std::string>{});
    inked += expect_same_pages(first, second);
    const auto third = export_idml_with(second, {});
    ASSERT_TRUE(third) << third.error();
    EXPECT_TRUE(*third == *again) << "the third export differs from the second";
  }
  EXPECT_EQ(inked, 12u);
}

/// 50 pages of the kit's long package (five frames a spread, every paragraph with indents, spacing,
/// a drop cap, nested and GREP styles and tab stops, every range with ten character settings), with
/// paragraph, character, cell and table styles in groups three deep on chains of bases and next
/// styles, numbered lists, and a table with header and footer rows, alternating fills and a merged
/// area ending every fifth story.
doc::Document fifty_pages() {
  doc::Document d = reimported(kit::large_package(25, 5, 4, true, true)).document;
  auto& sheets = d.styles.make_mut();
  for (std::size_t i = 0; i < 3; ++i) {
    doc::ParagraphStyle s;
    s.name = fmt::format("Book/Part/Level {}", i);
    if (i > 0) s.based_on = fmt::format("Book/Part/Level {}", i - 1);
    s.next_style = fmt::format("Book/Part/Level {}", (i + 1) % 3);
    s.para.set_space_before(2.0 + static_cast<double>(i)).set_left_indent(4.0 * static_cast<double>(i));
    s.chars.set_size(9.0 + static_cast<double>(i));
    sheets.paragraph.push_back(std::move(s));
    doc::CharacterStyle c;
    c.name = fmt::format("Marks/Inline/Mark {}", i);
    if (i > 0) c.based_on = fmt::format("Marks/Inline/Mark {}", i - 1);
    c.chars.set_tracking(10.0 * static_cast<double>(i + 1));
    sheets.character.push_back(std::move(c));
  }
  doc::CellStyle body;
  body.name = "Grid/Cells/Body";
  body.fill = "[Black]";
  body.fill_tint = 0.2f;
  body.insets = std::array<double, 4>{2, 2, 2, 2};
  doc::CellStyle head;
  head.name = "Grid/Cells/Head";
  head.based_on = "Grid/Cells/Body";
  head.vj = doc::VerticalJustification::center;
  sheets.cell.push_back(body);
  sheets.cell.push_back(head);
  doc::TableStyle grid;
  grid.name = "Grid/Tables/Striped";
  grid.body = "Grid/Cells/Body";
  grid.header = "Grid/Cells/Head";
  grid.alt_rows = doc::AltFills{1, "[Black]", 0.1f, 1, "[None]", 1.0f, 0, 0};
  sheets.table.push_back(grid);
  d.settings.lists = {{"Chapters", true}, {"Steps", false}};
  std::size_t n = 0;
  for (auto& [id, shared] : d.stories.make_mut()) {
    if (n++ % 5 != 0) continue;
    doc::Story& story = shared.make_mut();
    doc::Table t = doc::Table::make(d.alloc(), 4, 3, 1, 1, 80);
    t.style = "Grid/Tables/Striped";
    t.options.alt_rows = grid.alt_rows;
    for (std::size_t r = 0; r < t.nrows(); ++r)
      for (std::size_t c = 0; c < t.ncols(); ++c) *t.cell_mut(r, c) = doc::Cell::with_text(fmt::format("{}.{}", r, c), {});
    EXPECT_TRUE(t.merge(doc::CellRange::make(2, 0, 3, 1)));
    const auto at = story.insert_table(story.text().size(), std::move(t));
    EXPECT_TRUE(at) << at.error();
  }
  return d;
}

TEST_F(IdmlRoundTrip, AFiftyPageDocumentReadsBackDrawsAlikeAndWritesTheSameBytesAgain) {
  const doc::Document d = fifty_pages();
  ASSERT_EQ(d.page_count(), 50u);
  const auto written = export_idml_with(d, {});
  ASSERT_TRUE(written) << written.error();
  const Reimported first = reimported(*written);
  // The import numbers items, tables and edits anew, and what names them by number changes with
  // them (tables are held under their numbers, so they are compared by their pages' pixels below
  // and by the second round trip). A cell style without a base reads back based on "[None]"; a
  // table style's simple alternating rows are written as, and read back as, its row fills. Apart
  // from those the document is the same.
  std::vector<std::string> changed = differences(d, first.document);
  std::erase_if(changed, [](const std::string& path) {
    return path.ends_with("/id") || path.ends_with("/rev") || path.ends_with("/table") ||
           path.find("/frames/") != std::string::npos || path.find("/tables/") != std::string::npos;
  });
  EXPECT_EQ(changed, (std::vector<std::string>{"/styles/cell/1/basedOn", "/styles/table/1/altRows",
                                               "/styles/table/1/basedOn", "/styles/table/1/rowFills"}));
  EXPECT_EQ(first.document.styles->cell[1].based_on, "[None]");
  // The frames stand on the left page of each spread.
  EXPECT_EQ(expect_same_pages(d, first.document), 25u);
  const auto again = export_idml_with(first.document, {});
  ASSERT_TRUE(again) << again.error();
  const Reimported second = reimported(*again);
  EXPECT_EQ(differences(first.document, second.document), std::vector<std::string>{});
  const auto third = export_idml_with(second.document, {});
  ASSERT_TRUE(third) << third.error();
  EXPECT_TRUE(*third == *again) << "the third export differs from the second";
  EXPECT_EQ(checker_problems(save(*written)), std::vector<std::string>{});
}

}  // namespace
}  // namespace vt::idml::exporter
