// Booklets read back by pdfinfo and pdftoppm against our renderer's pages, and merged files by
// qpdf and pdftoppm.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include "compose/entry.h"
#include "pdf/export/booklet.h"
#include "pdfread/read.h"
#include "pdf/write/write.h"
#include "pdf/write/write_images.h"
#include "pdf/tests/pixel_fixtures.h"
#include "pdf/tests/update_fixtures.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::pdf::booklet {
namespace {

using test_pixels::Image;

std::string text_of(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// "Page    1 size: 1010 x 600 pts" lines, and the page count, as pdfinfo prints them.
std::vector<std::string> page_sizes(const std::string& pdf) {
  test_pdf::TempFile file(pdf);
  std::vector<std::string> out;
  for (const auto& line : test_tools::lines_of(
           test_tools::command_output(fmt::format("pdfinfo -f 1 -l 1000 {} 2>/dev/null", file.path())))) {
    const auto size = line.find(" size: ");
    if (!line.starts_with("Page ") || size == std::string::npos) continue;
    const auto from = line.find_first_not_of(' ', size + 7);
    out.push_back(line.substr(from, line.find(" pts") - from));
  }
  return out;
}

Image render_sheet(const std::string& pdf, int page) {
  test_pdf::TempFile file(pdf), out;
  EXPECT_EQ(test_tools::run_command(fmt::format("pdftoppm -r 72 -f {0} -l {0} -singlefile {1} {2}", page,
                                                file.path(), out.path()))
                .status,
            0);
  std::ifstream in(out.path() + ".ppm", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::remove((out.path() + ".ppm").c_str());
  return test_pixels::read_ppm(bytes.str());
}

Image crop(const Image& img, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  Image out{w, h, {}};
  for (std::uint32_t r = y; r < y + h && r < img.height; ++r)
    for (std::uint32_t c = x; c < x + w && c < img.width; ++c)
      for (auto v : img.at(c, r)) out.rgb.push_back(std::uint8_t(v));
  return out;
}

TEST(Booklet, PairsInBothOrders) {
  using P = Pair;
  constexpr auto none = std::nullopt;
  struct Case {
    std::size_t pages;
    bool consecutive;
    std::vector<Pair> want;
  };
  const std::vector<Case> cases{
      {1, false, {P{none, 0}, P{none, none}}},
      {5, false, {P{none, 0}, P{1, none}, P{none, 2}, P{3, 4}}},
      {6, false, {P{none, 0}, P{1, none}, P{5, 2}, P{3, 4}}},
      {8, false, {P{7, 0}, P{1, 6}, P{5, 2}, P{3, 4}}},
      {1, true, {P{0, none}}},
      {5, true, {P{0, 1}, P{2, 3}, P{4, none}}},
      {6, true, {P{0, 1}, P{2, 3}, P{4, 5}}},
      {8, true, {P{0, 1}, P{2, 3}, P{4, 5}, P{6, 7}}},
      {0, false, {}},
      {0, true, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(booklet_pairs(c.pages, c.consecutive), c.want) << c.pages << (c.consecutive ? " consecutive" : "");
  }
}

// A 400 × 600 page and a 500 × 500 one beside it in one spread, each filled with a shape of its own
// colour holding a smaller one of another.
doc::Document mixed_sizes() {
  using namespace render::test;
  auto d = document({spread(1, {page(0, 400, 600), page(400, 500, 500)},
                            {rect_item(1, {0, 0, 400, 600}, "Red"), rect_item(2, {20, 30, 120, 90}, "Blue"),
                             rect_item(3, {400, 0, 900, 500}, "Green"), rect_item(4, {700, 300, 850, 480}, "Half")})});
  d.settings.blend_space = doc::BlendSpace::rgb;
  return d;
}

TEST(Booklet, MixedSizesSitOnTheCentreLineAndMatchOurRenderer) {
  const auto d = mixed_sizes();
  compose::cache::Cache cache(compose::cache_seams());
  auto report = export_booklet(d, cache, {.title = std::nullopt, .space_between = 10, .consecutive = true});
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(report->page_count, 1U);
  const std::string pdf = text_of(report->pdf);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  EXPECT_EQ(page_sizes(pdf), (std::vector<std::string>{"1010 x 600"}));

  const Image sheet = render_sheet(pdf, 1);
  ASSERT_EQ(sheet.width, 1010U);
  ASSERT_EQ(sheet.height, 600U);
  render::Renderer renderer;
  struct Side {
    std::size_t page;
    std::uint32_t x, y, w, h;
  };
  for (const Side side : {Side{0, 100, 0, 400, 600}, Side{1, 510, 50, 500, 500}}) {
    SCOPED_TRACE(side.page);
    auto ours = renderer.render_page(d, cache, side.page, false, {}, 1);
    ASSERT_TRUE(ours);
    const Image reference = test_pixels::from_renderer(*ours);
    ASSERT_EQ(reference.width, side.w);
    ASSERT_EQ(reference.height, side.h);
    EXPECT_EQ(test_pixels::differing_off_edges(reference, crop(sheet, side.x, side.y, side.w, side.h), 3), 0U);
  }
  // Blank outside the pages: left of the left page, in the space, above and below the right page.
  const std::array<int, 3> white{255, 255, 255};
  EXPECT_EQ(sheet.at(50, 300), white);
  EXPECT_EQ(sheet.at(505, 300), white);
  EXPECT_EQ(sheet.at(700, 25), white);
  EXPECT_EQ(sheet.at(700, 575), white);
  EXPECT_NE(sheet.at(300, 300), white);
}

TEST(Booklet, SaddleStitchSheetsAndSpaces) {
  auto d = mixed_sizes();
  compose::cache::Cache cache(compose::cache_seams());
  struct Case {
    double space;
    bool consecutive;
    std::uint32_t sheets;
    std::string size;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& c : {Case{10, false, 2, "1010 x 600"}, Case{-5, true, 1, "1000 x 600"},
                        Case{nan, true, 1, "1000 x 600"}, Case{0.5, true, 1, "1000.5 x 600"}}) {
    SCOPED_TRACE(c.space);
    auto report = export_booklet(d, cache, {.title = "Folded", .space_between = c.space, .consecutive = c.consecutive});
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->page_count, c.sheets);
    const std::string pdf = text_of(report->pdf);
    EXPECT_EQ(page_sizes(pdf), std::vector<std::string>(c.sheets, c.size));
    EXPECT_TRUE(test_pdf::qpdf_check(pdf));
    // Only the sheet size: no trim or bleed boxes, links or outline.
    const std::string plain = test_pdf::qpdf(pdf, "--qdf --object-streams=disable");
    for (const char* key : {"/TrimBox", "/BleedBox", "/Annots", "/Outlines", "/StructTreeRoot"})
      EXPECT_EQ(plain.find(key), std::string::npos) << key;
    EXPECT_NE(plain.find("(Folded)"), std::string::npos);
  }
  // Blending in CMYK: the print settings without PDF/X, so no output intent.
  auto cmyk = d;
  cmyk.settings.blend_space = doc::BlendSpace::cmyk;
  auto print = export_booklet(cmyk, cache, {});
  ASSERT_TRUE(print) << print.error().text();
  const std::string printed = test_pdf::qpdf(text_of(print->pdf), "--qdf --object-streams=disable");
  EXPECT_TRUE(test_pdf::qpdf_check(text_of(print->pdf)));
  EXPECT_EQ(printed.find("/OutputIntents"), std::string::npos);
  // Two pages in saddle stitch pad to four: the outer sheet is blank|1, so the first page's red
  // lands right of the centre line.
  auto report = export_booklet(d, cache, {.title = std::nullopt, .space_between = 10, .consecutive = false});
  ASSERT_TRUE(report);
  const Image outer = render_sheet(text_of(report->pdf), 1);
  EXPECT_EQ(outer.at(300, 300), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(outer.at(800, 300), (std::array<int, 3>{255, 0, 0}));
}

TEST(Booklet, Refusals) {
  compose::cache::Cache cache(compose::cache_seams());
  // No pages.
  auto empty = render::test::document({});
  auto none = export_booklet(empty, cache, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "nothing to export (no pages selected)");
  // Pages of no size.
  auto flat = render::test::document({render::test::spread(1, {render::test::page(0, 0, 0)}, {})});
  auto zero = export_booklet(flat, cache, {});
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().kind, PdfErrorKind::nothing_to_export);
  // A space that makes the sheet wider than the writer allows, on both sides of its limit.
  const auto d = mixed_sizes();
  EXPECT_TRUE(export_booklet(d, cache, {.title = std::nullopt, .space_between = write::kMaxPageSide - 1000, .consecutive = true}));
  auto wide = export_booklet(d, cache, {.title = std::nullopt, .space_between = write::kMaxPageSide - 999, .consecutive = true});
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().kind, PdfErrorKind::writer);
  EXPECT_NE(wide.error().text().find("14401"), std::string::npos) << wide.error().text();
}

// A file of `greys.size()` pages of 100 × 50 points, each filled with its grey.
std::string grey_pages(const std::vector<double>& greys, const std::string& catalog_extra = "") {
  test_pdf::Builder b;
  b.add(fmt::format("<< /Type /Catalog /Pages 2 0 R {}>>", catalog_extra));
  std::string kids;
  for (std::size_t i = 0; i < greys.size(); ++i) kids += fmt::format("{} 0 R ", 3 + 2 * i);
  b.add(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, greys.size()));
  for (std::size_t i = 0; i < greys.size(); ++i) {
    b.add(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents {} 0 R >>", 4 + 2 * i));
    b.add_stream("", fmt::format("{} g 0 0 100 50 re f", greys[i]));
  }
  return b.build(1);
}

MergeInput input(const std::string& pdf, std::vector<std::pair<float, float>> sizes) {
  return {base::Shared<doc::Bytes>(test_update::bytes(pdf)), std::move(sizes)};
}

TEST(Merge, ListedPagesInInputOrderAtTheirSizes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first input's labels and outline stay behind.
  const std::string a = grey_pages({0.1, 0.2, 0.3}, "/PageLabels << /Nums [0 << /S /r >>] >> /PageMode /UseOutlines ");
  const std::string b = grey_pages({0.5, 0.6, 0.7});
  const std::vector<MergeInput> inputs{input(a, {{100, 50}, {200, 100}, {50, 25}}), input(b, {{nan, 40}, {0.25f, 30}})};
  auto merged = merge_pdfs(inputs, "Joined");
  ASSERT_TRUE(merged) << merged.error().text();
  const std::string pdf = text_of(*merged);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  EXPECT_EQ(page_sizes(pdf), (std::vector<std::string>{"100 x 50", "200 x 100", "50 x 25", "1 x 40", "1 x 30"}));
  const std::vector<int> greys{26, 51, 77, 128, 153};
  for (std::size_t i = 0; i < greys.size(); ++i) {
    const Image page = render_sheet(pdf, int(i) + 1);
    ASSERT_GT(page.width, 0U);
    // The embedded page covers the whole page, corners included.
    for (auto [x, y] : {std::pair{0U, 0U}, std::pair{page.width - 1, page.height - 1}})
      EXPECT_NEAR(page.at(x, y)[0], greys[i], 2) << "page " << i + 1;
  }
  const std::string plain = test_pdf::qpdf(pdf, "--qdf --object-streams=disable");
  EXPECT_EQ(plain.find("/PageLabels"), std::string::npos);
  EXPECT_EQ(plain.find("/PageMode"), std::string::npos);
  EXPECT_NE(plain.find("(Joined)"), std::string::npos);
}

// The merged pages' forms, one chunk of the file per form object.
std::vector<std::string> forms_of(const std::string& pdf) {
  std::vector<std::string> out;
  for (std::size_t from = 0, to; (to = pdf.find("endobj", from)) != std::string::npos; from = to + 6) {
    std::string object = pdf.substr(from, to - from);
    if (object.find("/Subtype/Form") != std::string::npos) out.push_back(std::move(object));
  }
  return out;
}

TEST(Merge, EmbeddedPagesStayCompressed) {
  // An unfiltered input is compressed afresh; a merged file merged again passes its Flate content on.
  const std::vector<MergeInput> plain{input(grey_pages({0.1, 0.2}), {{100, 50}, {100, 50}})};
  auto once = merge_pdfs(plain, std::nullopt);
  ASSERT_TRUE(once) << once.error().text();
  const std::vector<MergeInput> again{input(text_of(*once), {{100, 50}, {100, 50}})};
  auto twice = merge_pdfs(again, std::nullopt);
  ASSERT_TRUE(twice) << twice.error().text();
  // The second file holds the first file's forms inside its own.
  for (const auto& [pdf, count] : {std::pair{text_of(*once), 2U}, std::pair{text_of(*twice), 4U}}) {
    EXPECT_TRUE(test_pdf::qpdf_check(pdf));
    const auto forms = forms_of(pdf);
    EXPECT_EQ(forms.size(), count);
    for (const auto& form : forms) EXPECT_NE(form.find("/Filter/FlateDecode"), std::string::npos) << form.substr(0, 200);
    const Image page = render_sheet(pdf, 2);
    ASSERT_GT(page.width, 0U);
    EXPECT_NEAR(page.at(page.width / 2, page.height / 2)[0], 51, 2);
  }
}

TEST(Merge, InputsCloseOneByOneAsTheMergeGoes) {
  // Four inputs, one of them without listed pages: each is parsed, checked and closed, then opened
  // again for its pages and closed before the next, so no two are ever open together.
  std::vector<MergeInput> inputs;
  for (const double grey : {0.1, 0.3, 0.5, 0.7}) inputs.push_back(input(grey_pages({grey, grey}), {{100, 50}, {100, 50}}));
  inputs[2].page_sizes.clear();
  const std::size_t before = write::EmbeddedPdf::open_files().now;
  write::EmbeddedPdf::reset_most_open();
  auto merged = merge_pdfs(inputs, std::nullopt);
  ASSERT_TRUE(merged) << merged.error().text();
  EXPECT_EQ(write::EmbeddedPdf::open_files().most, before + 1);
  EXPECT_EQ(write::EmbeddedPdf::open_files().now, before);
  const std::string pdf = text_of(*merged);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  EXPECT_EQ(page_sizes(pdf).size(), 6U);
  // Each input's pages drawn from the data the writer kept of them.
  for (const auto& [page, grey] : {std::pair{1, 26}, {4, 77}, {6, 179}}) {
    const Image sheet = render_sheet(pdf, page);
    ASSERT_GT(sheet.width, 0U);
    EXPECT_NEAR(sheet.at(sheet.width / 2, sheet.height / 2)[0], grey, 2) << "page " << page;
  }
}

// Two pages sharing an image and a font, each with text of its own.
std::string image_and_text_pages(int file) {
  test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  b.add("<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
  const std::string resources = "<< /XObject << /Im0 7 0 R >> /Font << /F1 8 0 R >> >>";
  for (int page = 0; page < 2; ++page) {
    b.add(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources {} /Contents {} 0 R >>",
                      resources, 4 + 2 * page));
    b.add_stream("", fmt::format("q 0.{} g 0 0 200 100 re f Q q 60 0 0 40 10 10 cm /Im0 Do Q "
                                 "BT /F1 24 Tf 0 g 80 40 Td (File {} page {}) Tj ET",
                                 3 + page, file, page + 1));
  }
  b.add_stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
               std::string("\x00\x40\x80\xff\xff\x80\x40\x00", 8));
  b.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return b.build(1);
}

TEST(Merge, PagesRenderAsTheirInputsCompressedOrNot) {
  // Three inputs with the same image and font; one as written, two with their streams compressed
  // and their objects in object streams.
  std::vector<std::string> files;
  for (int f = 0; f < 3; ++f) {
    const std::string plain = image_and_text_pages(f);
    files.push_back(f == 0 ? plain : test_pdf::qpdf(plain, "--compress-streams=y --object-streams=generate"));
    ASSERT_FALSE(files.back().empty());
  }
  std::vector<MergeInput> inputs;
  for (const auto& f : files) inputs.push_back(input(f, {{200, 100}, {200, 100}}));
  auto merged = merge_pdfs(inputs, std::nullopt);
  ASSERT_TRUE(merged) << merged.error().text();
  const std::string pdf = text_of(*merged);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  for (std::size_t f = 0; f < files.size(); ++f) {
    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE(fmt::format("file {} page {}", f, page));
      const Image want = render_sheet(files[f], page), got = render_sheet(pdf, int(2 * f) + page);
      ASSERT_EQ(got.width, want.width);
      ASSERT_EQ(got.height, want.height);
      int worst = 0;
      for (std::uint32_t y = 0; y < want.height; ++y)
        for (std::uint32_t x = 0; x < want.width; ++x)
          for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got.at(x, y)[c] - want.at(x, y)[c]));
      EXPECT_LE(worst, 2);
    }
  }
}

TEST(Merge, TheWriterHoldsOneInputAtATime) {
  // The most objects held unwritten is one input's pages and the file's own objects, however many
  // inputs come: the same for 2 and 8 inputs, and below what the larger file holds.
  std::map<std::size_t, std::size_t> most;
  std::size_t objects = 0;
  for (const std::size_t n : {2U, 8U}) {
    std::vector<MergeInput> inputs;
    for (std::size_t i = 0; i < n; ++i)
      inputs.push_back(input(grey_pages({0.1, 0.4, 0.7}), {{100, 50}, {100, 50}, {100, 50}}));
    write::Writer::reset_most_unwritten();
    auto merged = merge_pdfs(inputs, std::nullopt);
    ASSERT_TRUE(merged) << merged.error().text();
    const std::string pdf = text_of(*merged);
    EXPECT_TRUE(test_pdf::qpdf_check(pdf));
    EXPECT_EQ(page_sizes(pdf).size(), 3 * n);
    most[n] = write::Writer::most_unwritten();
    // The file's buffer is taken once, at the inputs' size and 512 bytes a page and 64 KiB more,
    // and never grows.
    std::size_t input_bytes = 0;
    for (const auto& in : inputs) input_bytes += in.pdf->size();
    EXPECT_EQ(merged->capacity(), input_bytes + 3 * n * 512 + (64 << 10));
    objects = 0;
    for (std::size_t at = 0; (at = pdf.find(" 0 obj\n", at)) != std::string::npos; ++at) ++objects;
  }
  EXPECT_GT(most[2], 3U * 3U);
  EXPECT_EQ(most[2], most[8]);
  EXPECT_LT(most[8], objects / 2);
}

TEST(Merge, Refusals) {
  const std::string three = grey_pages({0.1, 0.2, 0.3});
  const std::string corrupt = "%PDF-1.7\nthis is not a pdf body\n%%EOF\n";
  const auto reader = read::open_slice(test_update::bytes(corrupt));
  ASSERT_FALSE(reader);
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string name;
    std::vector<MergeInput> inputs;
    std::string text;
  };
  const std::vector<Case> cases{
      {"more sizes than pages", {input(three, {{10, 10}}), input(three, {{10, 10}, {10, 10}, {10, 10}, {10, 10}})},
       "PDF writer error: input 2: page 4 does not exist (3 pages)"},
      {"no inputs", {}, "nothing to export (no pages selected)"},
      {"no pages listed", {input(three, {}), input(three, {})}, "nothing to export (no pages selected)"},
      {"corrupt", {input(three, {{10, 10}}), input(corrupt, {{10, 10}})}, "PDF writer error: " + reader.error().reason},
      {"infinite size", {input(three, {{inf, 10}})}, "nothing to export (no pages selected)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto merged = merge_pdfs(c.inputs, std::nullopt);
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error().text(), c.text);
  }
  EXPECT_FALSE(reader.error().reason.empty());
  // The writer's side limit, both sides of it.
  const auto side = float(write::kMaxPageSide);
  EXPECT_TRUE(merge_pdfs(std::vector{input(three, {{side, 10}})}, std::nullopt));
  auto wide = merge_pdfs(std::vector{input(three, {{side + 1, 10}})}, std::nullopt);
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().kind, PdfErrorKind::writer);
  EXPECT_NE(wide.error().text().find("14401 x 10"), std::string::npos) << wide.error().text();
}

TEST(Merge, AnInputsLayersAreRegistered) {
  const std::string layered = test_update::layers_pdf("<< /OFF [6 0 R] >>");
  auto merged = merge_pdfs(std::vector{input(grey_pages({0.5}), {{100, 50}}), input(layered, {{200, 100}})},
                           std::nullopt);
  ASSERT_TRUE(merged) << merged.error().text();
  const std::string pdf = text_of(*merged);
  EXPECT_EQ(test_update::tool_complaints(pdf), "");
  EXPECT_EQ(test_pdf::qpdf(pdf, "--qdf --object-streams=disable").find("VellumtroveHiddenOCG"), std::string::npos);
  const auto oc = test_update::oc_properties(pdf);
  ASSERT_TRUE(oc.is_object()) << oc;
  EXPECT_EQ(oc["/OCGs"].size(), 3U);
  EXPECT_EQ(oc["/D"]["/OFF"].size(), 1U);
}

}  // namespace
}  // namespace vt::pdf::booklet
