/*
 * Paints display lists and composed pages into real PDF files and reads them back with outside
 * tools. Simple cases go through page_pdf, which makes the whole file; cases about regions, fonts
 * shared between pages or colorant limits set up the writer, output and surface themselves and
 * must finish the surface before the writer. The bytes then go to examine, whose trace, text and
 * unpacked PDF the tests search for colour spaces, groups, images and fonts. Spots have ids from 4
 * up, after the four process inks.
 */
#include "prepress/flatten/write/painter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdf/x1a_checks.h"
#include "prepress/flatten/write/tests/fixtures.h"

namespace vt::prepress::flatten::write {
namespace {

namespace fs = std::filesystem;
using ::vt::geom::Affine;
using ::vt::geom::rect_path;

using testing::NoConversion;
using testing::spots;

// The code is not the PDF minor version: 0 is PDF 1.4 and 2 is PDF 1.6. It also decides the
// DeviceN limit of page_pdf, 8 colorants for code 0 and 32 for code 2.
pdf::write::Settings version(std::uint8_t v) {
  pdf::write::Settings s;
  s.configuration.version = v;
  return s;
}

// Without flags the fill knocks out, so its zero process tints are written as zeros.
FillItem fill(const ::vt::geom::Rect& r, InkColor c, OverprintFlags op = {}) {
  return FillItem{rect_path(r), Solid{std::move(c)}, FillRule::non_zero, op};
}

// One byte per ink and pixel, the inks of a pixel next to each other, so a 4 by 3 image in three
// inks has 36 samples.
ImageItem ink_image(std::vector<InkId> inks, std::uint32_t w, std::uint32_t h, const ::vt::geom::Rect& r) {
  std::vector<std::uint8_t> samples(std::size_t{w} * h * inks.size());
  // 37 is odd, so the values do not repeat within 256 samples: samples 0, 1 and 7 are 0, 37 and
  // 259 - 256 = 3.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::uint8_t(i * 37 % 256);
  // The matrix takes the unit square to the rectangle: for 0, 30 to 40, 60 it scales by 40 and 30
  // and moves by 0, 30, which is the transform the trace test looks for.
  return ImageItem{InkList{std::move(inks)}, Bytes(std::move(samples)), w, h, Affine{r.x1 - r.x0, 0, 0, r.y1 - r.y0, r.x0, r.y0},
                   std::nullopt, std::nullopt, {}};
}

// What the tools say about one file. A text stays empty when its tool fails, so a search for
// something present fails then, but a search for something absent succeeds; absence is worth
// checking next to a presence in the same text.
struct Written {
  std::string trace, text, qdf;
  bool checked = false;
  pdf::pdfx1a::Findings x1a;
};

/// The bytes checked by qpdf, traced by mutool, read by pdftotext and by the PDF/X-1a checks.
Written examine(const std::vector<std::uint8_t>& bytes) {
  Written out;
  // Every call in a process uses the same directory, so it is removed at the end and a later call
  // cannot read an earlier call's output.
  const fs::path dir = fs::temp_directory_path() / ("vt_flatten_painter_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path pdf = dir / "out.pdf";
  std::ofstream(pdf, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.checked = std::system(("qpdf --check " + pdf.string() + " > /dev/null 2>&1").c_str()) == 0;
  auto read = [](const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  // The trace is read only after a successful run, so a half-written one is never searched.
  if (std::system(("mutool trace " + pdf.string() + " > " + (dir / "trace.xml").string() + " 2>/dev/null").c_str()) == 0)
    out.trace = read(dir / "trace.xml");
  if (std::system(("pdftotext " + pdf.string() + " " + (dir / "text.txt").string() + " 2>/dev/null").c_str()) == 0)
    out.text = read(dir / "text.txt");
  // The qdf form has its streams uncompressed and no object streams, which makes dictionaries and
  // page content searchable as plain text.
  if (std::system(("qpdf --qdf --object-streams=disable " + pdf.string() + " " + (dir / "qdf.pdf").string() + " 2>/dev/null").c_str()) == 0)
    out.qdf = read(dir / "qdf.pdf");
  out.x1a = pdf::pdfx1a::checks(bytes);
  fs::remove_all(dir);
  return out;
}

std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  // The search goes on one character after each hit, so overlapping hits count as well: "aa" is
  // found twice in "aaa".
  for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

TEST(PagePdf, WritesFillsTextAndInkImagesAsTheirInks) {
  const NoConversion conv;
  DisplayList list{spots(2), {}, {0, 0, 200, 100}};
  // The tints pass through bytes: 0.25 becomes 64, traced as 64 / 255 = .251, and 0.5 becomes 128,
  // traced as .502.
  list.items.push_back(fill({0, 0, 20, 20}, Tints{{{0, 0.25f}, {1, 0.5f}, {2, 0.0f}, {3, 1.0f}}}));
  list.items.push_back(fill({25, 0, 45, 20}, Tints{{{4, 0.5f}}}));
  // Overprinted in the non-zero mode, so the three zero inks drop out and a DeviceN of magenta
  // alone remains, at 77 / 255 = .302.
  list.items.push_back(fill({50, 0, 70, 20}, Tints{{{1, 0.3f}, {0, 0.0f}, {2, 0.0f}, {3, 0.0f}}}, {true, true, true}));
  list.items.push_back(FillItem{rect_path({75, 0, 95, 20}),
                                Gradient{{{0, Tints{{{4, 1.0f}}}}, {1, Tints{{{5, 1.0f}}}}}, LinearShape{75, 0, 95, 0, {}}, {true, true}},
                                FillRule::non_zero, {}});
  TextItem text;
  // The item has neither font nor glyphs, so the painter can draw nothing but this outline.
  text.outline = rect_path({100, 0, 110, 20});
  text.text = "Flattened words";
  text.paint = Solid{Tints{{{3, 1.0f}}}};
  list.items.push_back(text);
  // Cyan and both spots: the image's space has to name these three inks and not the other process
  // inks of the set.
  list.items.push_back(ink_image({0, 4, 5}, 4, 3, {0, 30, 40, 60}));
  // A spot whose channel resolves to process inks is remapped; the direct one is passed.
  const auto bytes = page_pdf(list, version(0), conv);
  ASSERT_TRUE(bytes) << bytes.error().text();
  const Written w = examine(*bytes);
  EXPECT_TRUE(w.checked);
  for (const char* expected : {
           R"x(colorspace="DeviceCMYK" color=".251 .502 0 1")x",
           R"x(colorspace="Separation(DeviceCMYK,Spot 0)" color=".502" ri="1" bp="1" op="0" opm="0")x",
           R"x(colorspace="DeviceN(1,DeviceCMYK,Magenta)" color=".302" ri="1" bp="1" op="1" opm="1")x",
           R"x(colorspace="DeviceN(2,DeviceCMYK,Spot 0,Spot 1)")x",
           R"x(<fill_image alpha="1")x",
           R"x(colorspace="DeviceN(3,DeviceCMYK,Cyan,Spot 0,Spot 1)")x",
       })
    EXPECT_NE(w.trace.find(expected), std::string::npos) << expected << "\n" << w.trace;
  // Outlined text keeps its words as the span's ActualText (pdftotext reads no glyphs here, so
  // the decoded content is read instead).
  EXPECT_NE(w.trace.find("<layer name=\"Span\"/>\n<fill_path winding=\"nonzero\" colorspace=\"DeviceCMYK\" color=\"0 0 0 1\""),
            std::string::npos) << w.trace;
  // The string is UTF-16 with its byte order mark feff in front; 0046 is F, 006c is l, and so on
  // to the end of the words.
  EXPECT_NE(w.qdf.find("/Span <</ActualText <feff0046006c0061007400740065006e0065006400200077006f007200640073>>> BDC"),
            std::string::npos);
  EXPECT_EQ(w.text.find("Flattened"), std::string::npos) << w.text;
  // The ink image is drawn in the inks it names, placed as the item is (mutool traces its first row at y 0).
  EXPECT_NE(w.trace.find(R"x(transform="40 0 -0 30 0 30" width="4" height="3")x"), std::string::npos) << w.trace;
  // PDF 1.4, no transparency, spots over CMYK: what PDF/X-1a takes (bar the output intent).
  for (const auto& e : w.x1a.errors) ADD_FAILURE() << e;
}

TEST(PagePdf, DeviceNLimitsOfTheOutputVersion) {
  const NoConversion conv;
  // Nine spots fail at code 0 and pass at code 2, so the limit follows the output version. The
  // other rows are the last accepted count and the first refused one of each limit.
  for (const auto& [n, v, ok] : std::vector<std::tuple<int, std::uint8_t, bool>>{
           {8, 0, true}, {9, 0, false}, {9, 2, true}, {32, 2, true}, {33, 2, false}}) {
    DisplayList list{spots(n), {}, {0, 0, 50, 50}};
    std::vector<InkId> ids;
    // The image names spots only. The set also holds four process inks, but they do not count:
    // with 8 spots the set has 12 inks and the image still fits a limit of 8.
    for (int i = 0; i < n; ++i) ids.push_back(InkId(4 + i));
    list.items.push_back(ink_image(ids, 2, 2, {0, 0, 50, 50}));
    const auto bytes = page_pdf(list, version(v), conv);
    SCOPED_TRACE(std::to_string(n) + " spots at version code " + std::to_string(v));
    if (!ok) {
      ASSERT_FALSE(bytes);
      EXPECT_EQ(bytes.error().text(), "a DeviceN space of " + std::to_string(n) + " colorants; this output takes at most " +
                                          std::to_string(v == 0 ? 8 : 32));
      continue;
    }
    ASSERT_TRUE(bytes) << bytes.error().text();
    const Written w = examine(*bytes);
    EXPECT_TRUE(w.checked);
    EXPECT_NE(w.trace.find("colorspace=\"DeviceN(" + std::to_string(n) + ",DeviceCMYK,Spot 0,"), std::string::npos) << w.trace;
  }
}

TEST(PagePdf, RefusesWhatItCannotWrite) {
  const NoConversion conv;
  // The box is 30 high but has no width, which is enough to be empty; the next one has an area but
  // is not finite.
  DisplayList empty{spots(1), {}, {10, 10, 10, 40}};
  EXPECT_EQ(page_pdf(empty, {}, conv).error().text(), "the page box is empty or not finite");
  DisplayList infinite{spots(1), {}, {0, 0, std::numeric_limits<double>::infinity(), 40}};
  EXPECT_EQ(page_pdf(infinite, {}, conv).error().text(), "the page box is empty or not finite");

  DisplayList list{spots(1), {}, {0, 0, 50, 50}};
  auto short_samples = ink_image({0, 4}, 2, 2, {0, 0, 10, 10});
  // Two inks on 2 by 2 pixels need 8 samples, so 7 is one short.
  short_samples.samples = Bytes(std::vector<std::uint8_t>(7));
  list.items = {short_samples};
  EXPECT_EQ(page_pdf(list, {}, conv).error().text(), "image: sample count doesn't match the size and inks");
  // The samples are right this time, so the soft mask of 3 bytes for 4 pixels is what gets
  // refused.
  auto bad_alpha = ink_image({0, 4}, 2, 2, {0, 0, 10, 10});
  bad_alpha.alpha = Bytes(std::vector<std::uint8_t>(3));
  list.items = {bad_alpha};
  EXPECT_EQ(page_pdf(list, {}, conv).error().text(), "image: smask size doesn't match the image");
  // A CMYK image is checked apart from ink images and has its own message: 2 × 2 × 4 = 16 bytes
  // are needed and 15 given.
  ImageItem cmyk{CmykSpace{}, Bytes(std::vector<std::uint8_t>(15)), 2, 2, {}, std::nullopt, std::nullopt, {}};
  list.items = {cmyk};
  EXPECT_EQ(page_pdf(list, {}, conv).error().text(), "image: sample count doesn't match the size and space");
  // With one spot the ids end at 4, so 9 lies outside the set; the error comes from the colour and
  // passes through page_pdf unchanged.
  list.items = {fill({0, 0, 5, 5}, Tints{{{9, 1.0f}}})};
  EXPECT_EQ(page_pdf(list, {}, conv).error().text(), "color Tints([(InkId(9), 1)]) can't be written");
}

// Clip, mask and blend mode keep their defaults, so a test sets just the one it is about.
GroupItem group_of(std::vector<Item> items, float opacity, bool isolated) {
  GroupItem g;
  g.items = std::move(items);
  g.opacity = opacity;
  g.isolated = isolated;
  return g;
}

TEST(PagePdf, GroupsKeepTheirOpacityMasksAndClips) {
  const NoConversion conv;
  DisplayList list{spots(1), {}, {0, 0, 200, 100}};
  // The squares overlap between 10 and 20, where fading a group as a whole looks different from
  // fading each fill. The cyan of b is the marker counted later.
  const Item a = fill({0, 0, 20, 20}, Tints{{{4, 1.0f}}}), b = fill({10, 10, 30, 30}, Tints{{{0, 1.0f}}});
  // Not isolated at 0.5: an opacity group that is not isolated.
  list.items.push_back(group_of({a, b}, 0.5f, false));
  // Isolated at 0.5: an opacity group.
  list.items.push_back(group_of({a, b}, 0.5f, true));
  // A luminosity mask with its transfer table and a CMYK backdrop.
  GroupItem masked = group_of({a, b}, 1, false);
  Mask m;
  // The mask's group is isolated and smaller than the fills it masks, so part of them is covered
  // by the backdrop alone.
  m.group = group_of({fill({0, 0, 15, 15}, Tints{{{3, 0.5f}}})}, 1, true);
  m.luminosity = true;
  m.backdrop = Tints{{{3, 1.0f}}};
  std::vector<std::uint8_t> table(256);
  // An inverting table, 0 to 255 and 255 to 0. It has one entry for each byte value, which is the
  // Size of 256 searched for below.
  for (std::size_t i = 0; i < 256; ++i) table[i] = std::uint8_t(255 - i);
  m.transfer = Bytes(table);
  masked.mask = Boxed<Mask>(m);
  list.items.push_back(masked);
  // An empty clip draws nothing and does not fail.
  GroupItem clipped = group_of({a, b}, 1, false);
  // A clip that is present but empty is not the same as no clip: its area is nothing, so the whole
  // group disappears.
  clipped.clip = ::vt::geom::BezPath{};
  list.items.push_back(clipped);
  // An ink image with its soft mask.
  auto translucent = ink_image({4, 0}, 2, 2, {50, 30, 70, 50});
  // One alpha byte per pixel, not per ink. The image lists the spot before cyan, while the space
  // written names cyan first.
  translucent.alpha = Bytes(std::vector<std::uint8_t>{0, 85, 170, 255});
  list.items.push_back(translucent);
  const auto bytes = page_pdf(list, version(2), conv);
  ASSERT_TRUE(bytes) << bytes.error().text();
  const Written w = examine(*bytes);
  EXPECT_TRUE(w.checked);
  // The clipped group draws none of its fills; the mask applies once, to its group as a whole.
  EXPECT_EQ(count(w.trace, "color=\"1 0 0 0\""), 3u) << w.trace;
  EXPECT_EQ(count(w.trace, "s=\"luminosity\""), 1u) << w.trace;
  const auto masked_group = w.trace.find("</clip_mask>");
  ASSERT_NE(masked_group, std::string::npos) << w.trace;
  // After the mask ends, a group opens before the first fill, so the mask covers both fills
  // together and is not applied to each in turn.
  EXPECT_LT(w.trace.find("<group", masked_group), w.trace.find("<fill_path", masked_group)) << w.trace;
  // Blanks and line breaks are taken out so that the searches do not depend on how qpdf lays out
  // arrays and dictionaries.
  std::string flat;
  for (char c : w.qdf)
    if (c != ' ' && c != '\n') flat += c;
  EXPECT_NE(flat.find("/Size[256]"), std::string::npos);
  EXPECT_NE(flat.find("/BC[0001]"), std::string::npos);
  EXPECT_NE(w.trace.find(R"x(<fill_image alpha="1" colorspace="DeviceN(2,DeviceCMYK,Cyan,Spot 0)")x"), std::string::npos);
  EXPECT_EQ(count(flat, "/SMask"), 2u);  // the mask's graphics state and the image's
  // The group that is not isolated at 0.5 holds its fills; the isolated one an isolated group.
  const auto faded = w.trace.find("isolated=\"0\" knockout=\"0\" blendmode=\"Normal\" alpha=\".5\">");
  ASSERT_NE(faded, std::string::npos) << w.trace;
  // A fill comes before any further group, so the fills sit directly in the faded group with no
  // isolated one in between.
  EXPECT_LT(w.trace.find("<fill_path", faded), w.trace.find("<group", faded + 1)) << w.trace;
  // The search starts after the first faded group has closed; both groups have the same alpha, and
  // it would otherwise find the first one again.
  const auto isolated = w.trace.find("alpha=\".5\">", w.trace.find("</group>", faded));
  ASSERT_NE(isolated, std::string::npos) << w.trace;
  // The isolated group has to open before the next group closes, which puts it inside the faded
  // one.
  EXPECT_LT(w.trace.find("isolated=\"1\"", isolated), w.trace.find("</group>", isolated)) << w.trace;
  EXPECT_FALSE(w.x1a.errors.empty());  // transparency: never a PDF/X-1a page
}

// Regions are painted by their place in the stacking order, not by their order in the vector, and
// one whose place lies past the last item still gets painted.
TEST(Flattened, RegionsArePaintedBeforeTheItemTheyNameInTheirOrder) {
  const NoConversion conv;
  DisplayList list{spots(1), {}, {0, 0, 100, 100}};
  compose::Flattened page;
  page.items = {fill({0, 0, 10, 10}, Tints{{{0, 1.0f}}}), fill({0, 0, 10, 10}, Tints{{{1, 1.0f}}})};
  auto region = [](std::size_t at) { return compose::ComplexRegion{{}, rect_path({0, 0, 50, 50}), {}, at}; };
  // Given out of order, with two at the same place. There are two items, so 7 lies past the end
  // and is painted last.
  page.regions = {region(7), region(1), region(0), region(1)};
  auto writer = pdf::write::Writer::create({}, {});
  pdf::surface::Output output(writer);
  // The first page of the writer has index 0, which is what writer.page(0) relies on below.
  ASSERT_TRUE(writer.add_page({100, 100, {}, {}}));
  std::vector<std::size_t> calls;
  std::uint32_t width = 0;
  {
    auto s = pdf::surface::Surface::page(output, writer.page(0), 100);
    Painter painter(output, s, list, conv, k_max_colorants);
    auto r = painter.flattened(page, [&](const compose::ComplexRegion& cr) -> std::expected<std::optional<ImageItem>, WriteError> {
      calls.push_back(cr.at);
      // The width grows with each call, so every region image can be told apart in the trace by
      // its width alone.
      return ink_image({0}, ++width, 1, {0, 0, 50, 50});
    });
    EXPECT_TRUE(r);
    std::move(s).finish();
  }
  EXPECT_EQ(calls, (std::vector<std::size_t>{0, 1, 1, 7}));
  const auto bytes = std::move(writer).finish();
  ASSERT_TRUE(bytes);
  const std::string t = examine(*bytes).trace;
  // Region images are 1, 2, 3, 4 pixels wide in painting order, between the two fills.
  std::vector<std::size_t> at;
  for (const char* needle : {"width=\"1\"", "color=\"1 0 0 0\"", "width=\"2\"", "width=\"3\"", "color=\"0 1 0 0\"", "width=\"4\""})
    at.push_back(t.find(needle));
  // A missing needle is npos, the largest size_t, which would still count as sorted in the last
  // place. Presence is therefore checked apart from the order.
  for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NE(at[i], std::string::npos) << i << "\n" << t;
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << t;
  // A failure of the region painter ends the page with it.
  auto failing = pdf::write::Writer::create({}, {});
  pdf::surface::Output out2(failing);
  ASSERT_TRUE(failing.add_page({100, 100, {}, {}}));
  auto s2 = pdf::surface::Surface::page(out2, failing.page(0), 100);
  Painter p2(out2, s2, list, conv, k_max_colorants);
  const auto r2 = p2.flattened(page, [](const compose::ComplexRegion&) -> std::expected<std::optional<ImageItem>, WriteError> {
    return std::unexpected(WriteError{write_error::Region{"x"}});
  });
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().text(), "complex region: x");
  // A failure in the middle of a region must not leave a clip or any other push open, or the
  // surface could not be finished properly.
  EXPECT_EQ(s2.depth(), 0u);
  std::move(s2).finish();
}

// A file that cannot be opened gives empty bytes and no error, so the tests assert that the font
// is not empty before they use it.
Bytes file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {}));
}

/// "Ink" at 12 points in the test font from (20, y), y down, its glyph ids from FreeType.
TextItem words(const Bytes& font, FontKey key, double y = 50) {
  // Builds a text item that can be drawn either way: with its font and glyphs, or with its
  // outline. The outline is a plain rectangle, not the shape of the letters, so the two are easy
  // to tell apart.
  TextItem t;
  t.text = "Ink";
  t.paint = Solid{Tints{{{3, 1.0f}}}};
  t.size = 12;
  // Glyphs have y up and the surface has y down, hence the -1; the baseline starts at 20, y.
  t.matrix = Affine{1, 0, 0, -1, 20, y};
  t.outline = rect_path({20, y - 10, 40, y});
  t.font = Shared<TextFont>(TextFont{font, key, 0});
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // When FreeType cannot read the font the item is returned without glyphs, so callers check for 3
  // glyphs first.
  if (FT_Init_FreeType(&lib) == 0 && !font.empty() &&
      FT_New_Memory_Face(lib, font->data(), FT_Long(font->size()), 0, &face) == 0) {
    double x = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      // The text is ASCII, so byte i is the character code itself, and i to i + 1 is the byte
      // range of the text that the glyph stands for.
      const auto gid = FT_Get_Char_Index(face, FT_ULong(t.text->at(i)));
      t.glyphs.push_back({x, 0, i, i + 1, gid});
      // Without scaling the metrics are in font units, so the advance is multiplied by 12 and
      // divided by the units per em: 500 of 1000 units moves the next glyph by 6 points.
      FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE);
      x += 12.0 * double(face->glyph->metrics.horiAdvance) / face->units_per_EM;
    }
    // FreeType does not copy the memory of a face, so the face is released while the font bytes
    // are certainly still there, and before the library that owns it.
    FT_Done_Face(face);
  }
  if (lib) FT_Done_FreeType(lib);
  return t;
}

TEST(PagePdf, TextInItsFontOrAsItsOutlineWithItsWords) {
  const NoConversion conv;
  const Bytes sans = file(std::string(VT_TEST_FONT_DIR) + "/SourceSans3-Regular.ttf");
  ASSERT_FALSE(sans->empty());
  DisplayList list{spots(0), {words(sans, 1)}, {0, 0, 200, 100}};
  ASSERT_EQ(std::get<TextItem>(list.items[0]).glyphs.size(), 3u);
  auto bytes = page_pdf(list, version(0), conv);
  ASSERT_TRUE(bytes) << bytes.error().text();
  Written w = examine(*bytes);
  EXPECT_TRUE(w.checked);
  // pdftotext finds the word this time because real glyphs with their characters were written; in
  // the outline case it has none to read.
  EXPECT_NE(w.text.find("Ink"), std::string::npos) << w.text;
  EXPECT_NE(w.trace.find("<fill_text colorspace=\"DeviceCMYK\" color=\"0 0 0 1\""), std::string::npos) << w.trace;
  EXPECT_NE(w.trace.find("unicode=\"k\""), std::string::npos) << w.trace;
  // Text drawn in its font carries its words by itself, so there must be no span with an
  // ActualText around it.
  EXPECT_EQ(w.trace.find("<layer name=\"Span\"/>"), std::string::npos);
  for (const auto& e : w.x1a.errors) ADD_FAILURE() << e;

  // Bytes no font reader takes: the outline, inside a span carrying the words.
  std::get<TextItem>(list.items[0]).font = Shared<TextFont>(TextFont{Bytes(std::vector<std::uint8_t>(64, 7)), 2, 0});
  // Just the font has changed; glyphs and outline are the same as before. The write has to
  // succeed, since a font that cannot be loaded is a reason to draw the outline and not an error.
  bytes = page_pdf(list, version(0), conv);
  ASSERT_TRUE(bytes) << bytes.error().text();
  w = examine(*bytes);
  EXPECT_EQ(w.trace.find("<fill_text"), std::string::npos);
  EXPECT_NE(w.trace.find("<layer name=\"Span\"/>\n<fill_path"), std::string::npos) << w.trace;
  // 0049, 006e and 006b are I, n and k.
  EXPECT_NE(w.qdf.find("/Span <</ActualText <feff0049006e006b>>> BDC"), std::string::npos);
}

TEST(PagePdf, CffTextIsTheBareCffTableForPdf14) {
  const NoConversion conv;
  // This font comes from the system and not from the test directory; without it the assertion
  // below ends the test.
  const Bytes garamond = file("/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf");
  ASSERT_FALSE(garamond->empty());
  std::vector<std::string> drawn;
  // The same text is written twice. PDF 1.4 has no embedding of whole OpenType files, so there the
  // CFF table goes in alone as CIDFontType0C; at code 2 the file is embedded as OpenType.
  for (const auto& [v, bare] : std::vector<std::pair<std::uint8_t, bool>>{{0, true}, {2, false}}) {
    DisplayList list{spots(0), {words(garamond, 1)}, {0, 0, 200, 100}};
    ASSERT_EQ(std::get<TextItem>(list.items[0]).glyphs.size(), 3u);
    const auto bytes = page_pdf(list, version(v), conv);
    ASSERT_TRUE(bytes) << bytes.error().text();
    const Written w = examine(*bytes);
    SCOPED_TRACE(bare ? "PDF 1.4" : "PDF 1.6");
    EXPECT_TRUE(w.checked);
    EXPECT_NE(w.trace.find("<fill_text"), std::string::npos);
    EXPECT_NE(w.text.find("Ink"), std::string::npos) << w.text;
    EXPECT_EQ(w.qdf.find("/Subtype /CIDFontType0C") != std::string::npos, bare);
    EXPECT_EQ(w.qdf.find("/Subtype /OpenType") != std::string::npos, !bare);
    if (bare)
      for (const auto& e : w.x1a.errors) ADD_FAILURE() << e;
    // A directory of its own, as examine has already removed the one it used.
    const fs::path dir = fs::temp_directory_path() / ("vt_flatten_cff_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "in.pdf", std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    // 144 dots per inch are two pixels per point, so the page of 200 by 100 points becomes 400 by
    // 200 grey pixels.
    EXPECT_EQ(std::system(("mutool draw -q -r 144 -o " + (dir / "out.pgm").string() + " " + (dir / "in.pdf").string() + " 2>/dev/null").c_str()), 0);
    std::ifstream f(dir / "out.pgm", std::ios::binary);
    drawn.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
  }
  // The bare table shows the same glyphs as the OpenType file, and some ink.
  ASSERT_EQ(drawn.size(), 2u);
  // The whole image files are compared, so a single pixel drawn differently shows up.
  EXPECT_EQ(drawn[0], drawn[1]);
  // A zero byte is a black pixel, and the text header of the format has none. Without this check
  // two blank pages would pass as equal.
  EXPECT_NE(drawn[0].find('\0'), std::string::npos);
}

TEST(FontMap, AFontFileIsLoadedOncePerRunAndTheBytesDecide) {
  const NoConversion conv;
  const Bytes sans = file(std::string(VT_TEST_FONT_DIR) + "/SourceSans3-Regular.ttf");
  const Bytes serif = file(std::string(VT_TEST_FONT_DIR) + "/SourceSerif4-Regular.ttf");
  DisplayList list{spots(0), {}, {0, 0, 200, 100}};
  compose::Flattened page;
  // A page's pass loads a key once; the next page's same key with another file is another font.
  const std::vector<std::vector<Item>> pages{{words(sans, 5, 20), words(sans, 5, 50), words(sans, 6, 80)},
                                             {words(serif, 5, 20), words(sans, 6, 50)}};
  auto writer = pdf::write::Writer::create({}, {});
  pdf::surface::Output output(writer);
  // The map lives outside the page loop and goes with the one writer; its fonts belong to that
  // writer and must not be used with another.
  FontMap fonts;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    ASSERT_TRUE(writer.add_page({200, 100, {}, {}}));
    compose::Flattened page;
    page.items = pages[p];
    // Pages are added in the order of the loop, so p is also the index of the page just added.
    auto s = pdf::surface::Surface::page(output, writer.page(p), 100);
    auto r = write_flattened_with_fonts(output, s, list, page, conv, k_max_colorants, fonts,
                                        [](const compose::ComplexRegion&) -> std::expected<std::optional<ImageItem>, WriteError> {
                                          return std::nullopt;
                                        });
    EXPECT_TRUE(r);
    std::move(s).finish();
  }
  ASSERT_EQ(fonts.fonts.size(), 2u);
  // Key 5 was used with the sans file and then with the serif file. The bytes are compared as well
  // as the key, so it holds two fonts; key 6 had the same bytes on both pages and holds one.
  EXPECT_EQ(fonts.fonts.at({5, 0}).size(), 2u);
  EXPECT_EQ(fonts.fonts.at({6, 0}).size(), 1u);
  // Keys 5 and 6 hold the same sans file but are different keys: loaded apart.
  EXPECT_NE(fonts.fonts.at({6, 0})[0].second, fonts.fonts.at({5, 0})[0].second);
  const auto bytes = std::move(writer).finish();
  ASSERT_TRUE(bytes);
  const Written w = examine(*bytes);
  EXPECT_TRUE(w.checked);
  // Three fonts embedded for five runs over two pages.
  EXPECT_EQ(count(w.qdf, "/Type /FontDescriptor"), 3u);
  EXPECT_EQ(count(w.text, "Ink"), 5u) << w.text;
}

TEST(Flattened, ARegionOfMoreInksThanADeviceNTakesKeepsEverySpotApart) {
  const NoConversion conv;
  DisplayList list{spots(9), {}, {0, 0, 100, 100}};
  std::vector<InkId> inks{0, 3};
  // The nine spots are ids 4 to 12. With cyan and black the image has 11 channels, more than the 8
  // that one DeviceN may have in PDF 1.4.
  for (InkId i = 4; i < 13; ++i) inks.push_back(i);
  ImageItem raster = ink_image(inks, 4, 4, {10, 10, 90, 90});
  compose::Flattened page;
  // The page has no items, so a region at 0 is already at the end and is painted after the empty
  // item list.
  page.regions = {compose::ComplexRegion{{}, rect_path({0, 0, 100, 100}), {}, 0}};
  auto writer = pdf::write::Writer::create(version(0), {});
  pdf::surface::Output output(writer);
  ASSERT_TRUE(writer.add_page({100, 100, {}, {}}));
  {
    auto s = pdf::surface::Surface::page(output, writer.page(0), 100);
    // Here the writer's version and the painter's limit are set separately and have to agree:
    // version code 0 goes with the PDF 1.4 limit.
    Painter painter(output, s, list, conv, k_max_colorants_pdf14);
    auto r = painter.flattened(page, [&](const compose::ComplexRegion&) -> std::expected<std::optional<ImageItem>, WriteError> {
      return raster;
    });
    ASSERT_TRUE(r) << r.error().text();
    std::move(s).finish();
  }
  const auto bytes = std::move(writer).finish();
  ASSERT_TRUE(bytes);
  const Written w = examine(*bytes);
  EXPECT_TRUE(w.checked);
  // The process inks become one DeviceCMYK image although the region has just cyan and black. It
  // is not overprinted, so it knocks out what lies beneath the region.
  EXPECT_NE(w.trace.find(R"x(<fill_image alpha="1" colorspace="DeviceCMYK" ri="1" bp="1" op="0" opm="0")x"), std::string::npos) << w.trace;
  // Each spot follows as its own image with overprint on; without it, every image would erase the
  // process inks and the spots painted before it.
  for (int i = 0; i < 9; ++i)
    EXPECT_NE(w.trace.find("colorspace=\"Separation(DeviceCMYK,Spot " + std::to_string(i) + ")\" ri=\"1\" bp=\"1\" op=\"1\""),
              std::string::npos) << i;
  for (const auto& e : w.x1a.errors) ADD_FAILURE() << e;
}

TEST(SurfaceSeparation, NoneMarksNoPlateWhateverItsAlternate) {
  auto writer = pdf::write::Writer::create({}, {});
  pdf::surface::Output output(writer);
  ASSERT_TRUE(writer.add_page({50, 50, {}, {}}));
  {
    auto s = pdf::surface::Surface::page(output, writer.page(0), 50);
    // Both separations get the same cyan alternate and full tint, so the name is the only thing
    // that can make their output differ.
    s.set_fill(pdf::surface::Color{pdf::surface::Separation{"None", pdf::surface::DeviceColor::cmyk(255, 0, 0, 0), 255}});
    s.draw_path(rect_path({0, 0, 20, 20}));
    s.set_fill(pdf::surface::Color{pdf::surface::Separation{"Gold", pdf::surface::DeviceColor::cmyk(255, 0, 0, 0), 255}});
    s.draw_path(rect_path({0, 0, 20, 20}));
    std::move(s).finish();
  }
  const auto bytes = std::move(writer).finish();
  ASSERT_TRUE(bytes);
  std::string flat;
  for (char c : examine(*bytes).qdf)
    if (c != ' ' && c != '\n') flat += c;
  // C0 and C1 are the alternate at tint 0 and at full tint. For None both are zero, so no tint
  // leaves a mark even where the alternate is shown; Gold runs from nothing to full cyan.
  EXPECT_NE(flat.find("/Separation/None/DeviceCMYK<</C0[0000]/C1[0000]"), std::string::npos) << flat;
  EXPECT_NE(flat.find("/Separation/Gold/DeviceCMYK<</C0[0000]/C1[1000]"), std::string::npos);
}

}  // namespace
}  // namespace vt::prepress::flatten::write
