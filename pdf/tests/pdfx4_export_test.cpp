// PDF/X-4 end to end: our own export passes every check, the post-step's warnings, and the
// device-RGB scan beside mutool trace on files of other writers (Cairo, Ghostscript).

#include "pdf/pdfx4.h"

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "color/swatch.h"
#include "doc/asset.h"
#include "doc/graphic.h"
#include "images/tests/fixture.h"
#include "pdf/tests/graphics_fixtures.h"
#include "pdf/tests/paint_fixtures.h"
#include "pdf/tests/pdfx4_fixtures.h"
#include "pdf/tests/text_fixtures.h"

namespace vt::pdf {
namespace {

using test_pdf::to_bytes;
using test_pdf::to_string;

// [SECTION] mutool trace as the reference for device RGB

// mutool trace (1.21) shows no shading paints and nothing drawn inside a form or a page's
// transparency group, so the comparison covers what it shows, RGB paint and RGB images in page
// content, over the file with its page groups removed; the other kinds are checked on fixtures of
// our own.

/// The file with its pages' /Group entries removed, written by qpdf.
std::string without_page_groups(const std::string& pdf) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processMemoryFile("fixture", pdf.data(), pdf.size());
  for (auto& page : QPDFPageDocumentHelper(q).getAllPages()) page.getObjectHandle().removeKey("/Group");
  QPDFWriter w(q);
  w.setOutputMemory();
  w.write();
  auto buffer = w.getBufferSharedPointer();
  return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
}

/// Per page, the kinds of device-RGB paint mutool trace shows, named as our findings start.
std::map<int, std::set<std::string>> traced_rgb(const std::string& pdf) {
  std::map<int, std::set<std::string>> out;
  test_pdf::TempFile file(without_page_groups(pdf));
  int page = 0;
  for (const auto& line : test_tools::lines_of(test_tools::command_output("mutool trace " + file.path() + " 2>/dev/null"))) {
    if (line.starts_with("<page ")) out[++page];
    if (line.starts_with(" ") || line.find("colorspace=\"DeviceRGB\"") == std::string::npos) continue;
    if (line.starts_with("<fill_path") || line.starts_with("<stroke_path") || line.starts_with("<fill_text") ||
        line.starts_with("<stroke_text") || line.starts_with("<fill_image_mask")) {
      out[page].insert("RGB fills or strokes");
    } else if (line.starts_with("<fill_image")) {
      out[page].insert("an RGB image");
    }
  }
  return out;
}

/// Per page, the kinds of our scan's findings that mutool can show (an image, inline or not, is
/// one kind); `others` collects the rest.
std::map<int, std::set<std::string>> scanned_rgb(const std::string& pdf, std::set<std::string>* others = nullptr) {
  std::map<int, std::set<std::string>> out;
  const auto bytes = to_bytes(pdf);
  auto file = content::File::open(bytes);
  EXPECT_TRUE(file);
  if (!file) return out;
  const auto pages = file->pages();
  for (int p = 1; p <= int(pages.size()); ++p) out[p];
  for (const auto& text : pdfx::device_rgb(*file)) {
    const auto on = text.find(" on page");
    std::string kind = text.substr(0, on);
    if (kind.starts_with("an RGB image") || kind == "an RGB inline image") kind = "an RGB image";
    if (kind != "an RGB image" && kind != "RGB fills or strokes") {
      if (others) others->insert(kind);
      continue;
    }
    // "on page 1: …" or "on pages 1, 2: …"
    std::string list = text.substr(on + 8, text.find(':', on) - on - 8);
    if (list.starts_with("s")) list.erase(0, 1);
    std::istringstream numbers(list);
    for (std::string n; std::getline(numbers, n, ',');) out[std::stoi(n)].insert(kind);
  }
  return out;
}

/// A page of Cairo's PDF surface: an RGB fill, an RGB gradient, a group painted with alpha, an
/// image and text in a user font (a Type 3 font); a second page with a grey fill (which Cairo
/// writes in RGB).
std::string cairo_file() {
  std::string out;
  auto write = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, &out, 200, 200);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 10, 10, 40, 40);
  cairo_fill(cr);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(60, 0, 100, 0);
  cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 0, 0);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 1);
  cairo_set_source(cr, gradient);
  cairo_rectangle(cr, 60, 10, 40, 40);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  cairo_push_group(cr);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_rectangle(cr, 10, 60, 40, 40);
  cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, 0.5);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
  cairo_set_source_surface(cr, image, 120, 120);
  cairo_paint(cr);
  cairo_surface_destroy(image);
  cairo_font_face_t* user = cairo_user_font_face_create();
  cairo_user_font_face_set_render_glyph_func(
      user, [](cairo_scaled_font_t*, unsigned long, cairo_t* g, cairo_text_extents_t* extents) {
        cairo_rectangle(g, 0, -0.7, 0.5, 0.7);
        cairo_fill(g);
        extents->x_advance = 0.6;
        return CAIRO_STATUS_SUCCESS;
      });
  cairo_set_font_face(cr, user);
  cairo_set_font_size(cr, 12);
  cairo_set_source_rgb(cr, 0, 0, 0.5);
  cairo_move_to(cr, 10, 150);
  cairo_show_text(cr, "Type 3");
  cairo_font_face_destroy(user);
  cairo_show_page(cr);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_rectangle(cr, 10, 10, 40, 40);
  cairo_fill(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return out;
}

/// Ghostscript's pdfwrite of a PostScript program: RGB, CMYK and grey fills, an RGB image, an RGB
/// shading, text in RGB; page 2 CMYK only.
std::string ghostscript_file() {
  test_pdf::TempFile ps(
      "%!PS\n<< /PageSize [200 200] >> setpagedevice\n"
      "1 0 0 setrgbcolor 10 10 40 40 rectfill\n"
      "0 0 0 1 setcmykcolor 60 10 40 40 rectfill 0.5 setgray 110 10 40 40 rectfill\n"
      "gsave 100 100 translate 40 40 scale 2 2 8 [2 0 0 -2 0 2] <ff000000ff000000ffffff00> false 3 colorimage "
      "grestore\n"
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 50 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> shfill\n"
      "0 0 1 setrgbcolor /Helvetica findfont 12 scalefont setfont 10 150 moveto (Hello) show showpage\n"
      "0 1 0 0 setcmykcolor 10 10 40 40 rectfill showpage\n");
  test_pdf::TempFile out;
  const auto run = test_tools::run_command(fmt::format(
      "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile={} {} >/dev/null 2>&1", out.path(), ps.path()));
  EXPECT_EQ(run.status, 0);
  return out.read();
}

/// Our own small file: an RGB fill, an inline image, an image; page 2 in CMYK and grey.
std::string hand_file() {
  test_pdfx4::File f;
  f.extra = {"<</Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8/Length 3>>\n"
             "stream\n\x01\x02\x03\nendstream"};
  f.pages = {test_pdfx4::Page{"q 10 0 0 10 0 0 cm BI /W 1 /H 1 /CS /RGB /BPC 8 ID \xff\x01\x02 EI Q 0 1 0 rg 0 0 5 5 re f "
                              "q 10 0 0 10 20 20 cm /Im0 Do Q",
                              "<</XObject<</Im0 6 0 R>>>>"},
             test_pdfx4::Page{"0 0 0 1 k 0 0 5 5 re f 0.5 g 0 0 5 5 re f"}};
  return test_pdfx4::file(f);
}

TEST(Pdfx4Trace, RgbScanAgreesWithMutool) {
  struct Case {
    std::string name, pdf;
    std::set<std::string> others;
  };
  const Case cases[] = {
      {"ghostscript", ghostscript_file(), {"RGB gradients"}},
      {"our own", hand_file(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.pdf.empty());
    const auto traced = traced_rgb(c.pdf);
    std::set<std::string> others;
    EXPECT_EQ(scanned_rgb(c.pdf, &others), traced);
    EXPECT_EQ(others, c.others);
    // Both paint RGB, and images, on their first page only.
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced.at(1), (std::set<std::string>{"RGB fills or strokes", "an RGB image"}));
    EXPECT_TRUE(traced.at(2).empty());
  }
}

TEST(Pdfx4Trace, CairoFileFindings) {
  // mutool trace shows nothing of the first page (its content sits in a transparency group);
  // qpdf's dump of the file shows these.
  const auto bytes = to_bytes(cairo_file());
  auto file = content::File::open(bytes);
  ASSERT_TRUE(file);
  const std::string tail = ": under a CMYK output intent RGB needs an ICC profile";
  EXPECT_EQ(pdfx::device_rgb(*file),
            (std::vector<std::string>{"a transparency group blending in RGB on pages 1, 2" + tail,
                                      "RGB fills or strokes on pages 1, 2" + tail, "RGB gradients on page 1" + tail}));
}

/// An img2pdf page: an RGB PNG as a DeviceRGB image in the page's own resources.
std::string img2pdf_file() {
  test_pdf::TempFile png(to_string(::vt::images::test::magick("-size 6x4 gradient:red-blue", "PNG24:photo.png")));
  test_pdf::TempFile out;
  const auto run = test_tools::run_command(fmt::format("img2pdf -o {} {} 2>&1", out.path(), png.path()));
  EXPECT_EQ(run.status, 0) << run.out;
  return out.read();
}

/// qpdf's JSON of the file's objects, with a reference followed to its value.
struct Objects {
  nlohmann::json all;
  explicit Objects(const std::string& pdf) {
    test_pdf::TempFile file(pdf);
    const auto out = test_tools::command_output(fmt::format("qpdf --json=2 --json-key=qpdf {} 2>/dev/null", file.path()));
    auto j = nlohmann::json::parse(out, nullptr, false);
    if (!j.is_discarded() && j.contains("qpdf") && j["qpdf"].size() == 2) all = j["qpdf"][1];
  }
  nlohmann::json resolve(const nlohmann::json& v) const {
    if (!v.is_string() || !v.get<std::string>().ends_with(" R")) return v;
    const auto& o = all.value("obj:" + v.get<std::string>(), nlohmann::json::object());
    return o.contains("value") ? o["value"] : o.contains("stream") ? o["stream"]["dict"] : nlohmann::json();
  }
  /// Form XObjects with resources of their own: how many, and how many of them lack /DefaultRGB.
  std::pair<int, int> forms_with_resources() const {
    int forms = 0, missing = 0;
    for (const auto& [key, o] : all.items()) {
      if (!o.contains("stream")) continue;
      const auto& dict = o["stream"]["dict"];
      if (dict.value("/Subtype", "") != "/Form" || !dict.contains("/Resources")) continue;
      ++forms;
      const auto resources = resolve(dict["/Resources"]);
      const auto spaces = resources.is_object() && resources.contains("/ColorSpace") ? resolve(resources["/ColorSpace"])
                                                                                      : nlohmann::json();
      if (!spaces.is_object() || !spaces.contains("/DefaultRGB")) ++missing;
    }
    return {forms, missing};
  }
};

TEST(Pdfx4Trace, PlacedFilesOfOtherWriters) {
  // Device RGB in a placed page's forms becomes sRGB through a /DefaultRGB of their own: a form
  // with resources of its own does not see its page's. Cairo's user font is a Type 3 font once
  // our writer has copied it, and Cairo asks for its images to be interpolated; Ghostscript
  // leaves Helvetica out; img2pdf's image is left with nothing to report.
  struct Case {
    std::string name, pdf;
    std::vector<std::string> findings;
    int forms;
  };
  const Case cases[] = {
      {"cairo", cairo_file(), {"an image asks for interpolation", "Type 3 fonts aren't allowed"}, 2},
      {"ghostscript", ghostscript_file(),
       {"the font Helvetica isn't embedded (page 1): PDF/X-4 needs every font used for visible text embedded"}, 1},
      {"img2pdf", img2pdf_file(), {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.pdf.empty());
    test_graphics::Placed p;
    p.place(p.add("placed.pdf", to_bytes(c.pdf), "application/pdf"), {50, 50, 150, 150});
    std::vector<std::string> warnings, findings;
    const std::string out = test_graphics::exported(p, test_graphics::with(Standard::pdf_x4), &warnings);
    for (const auto& w : warnings)
      if (w.starts_with("PDF/X-4: ")) findings.push_back(w.substr(9));
    EXPECT_EQ(findings, c.findings);
    const auto [forms, missing] = Objects(out).forms_with_resources();
    EXPECT_GE(forms, c.forms);
    EXPECT_EQ(missing, 0);
  }
  // Without a standard the placed page keeps its device RGB as it was.
  test_graphics::Placed plain;
  plain.place(plain.add("placed.pdf", to_bytes(img2pdf_file()), "application/pdf"), {50, 50, 150, 150});
  const auto [forms, missing] = Objects(test_graphics::exported(plain, test_graphics::with(Standard::none))).forms_with_resources();
  EXPECT_GE(forms, 1);
  EXPECT_EQ(missing, forms);
}

// [SECTION] our own export

/// A PDF/X-4 export of text, a transparent spot fill, an RGB swatch fill and an RGB image.
struct Mixed {
  test_text::Scene scene{"Body text"};
  Mixed() {
    scene.frame().lines.push_back(test_text::line_of(render::test::dejavu(), "Body text", 0, 9, 12, 10, 40));
    auto& swatches = scene.d.swatches.make_mut();
    swatches.push_back(test_paint::spot("Gold", test_paint::kGold));
    swatches.push_back(color::Swatch::color("Red", color::Color::rgb(1, 0, 0)));
    auto gold = render::test::rect_item(600, {10, 100, 100, 190}, "Gold");
    gold.opacity = 0.5f;
    auto red = render::test::rect_item(601, {110, 100, 200, 190}, "Red");
    doc::Asset a;
    a.id = doc::AssetId{scene.d.alloc()};
    a.name = "photo.png";
    a.mime = "image/png";
    a.bytes = base::Shared<doc::Bytes>(::vt::images::test::magick("-size 16x16 gradient:red-blue", "PNG24:photo.png"));
    const auto asset = scene.d.add_asset(std::move(a));
    auto photo = render::test::rect_item(602, {210, 100, 290, 190}, "[None]");
    doc::Graphic g;
    g.asset = asset;
    g.size = {80, 90};
    g.xf = geom::Affine::translate({210, 100});
    photo.content.kind = g;
    auto& items = scene.d.spreads.make_mut()[0].make_mut().items;
    for (auto* item : {&gold, &red, &photo}) items.emplace_back(std::move(*item));
  }
  std::expected<ExportReport, PdfError> x4(std::optional<std::int64_t> created = 1'700'000'000) {
    PdfOptions options;
    options.standard = *Standard::parse("PDF/X-4");
    options.created = created;
    return scene.export_pdf(options);
  }
};

TEST(Pdfx4Export, MixedDocumentPassesEveryStep) {
  Mixed mixed;
  // A title and a description holding what the checks look for are only text.
  const std::string said = "How /Encrypt works: /Interpolate true, /Type/Page/ and /Type/Page> beside /Subtype/Type3";
  mixed.scene.d.file_info.document_title = said;
  mixed.scene.d.file_info.description = said;
  auto report = mixed.x4();
  ASSERT_TRUE(report) << report.error().text();
  for (const auto& w : report->warnings) EXPECT_FALSE(w.starts_with("PDF/X-4: ")) << w;
  const std::string pdf = to_string(report->pdf);
  // The text steps hold because the writer keeps these compact and the XMP uncompressed.
  for (std::string_view needle : {"/S/GTS_PDFX", "/GTS_PDFXVersion(PDF/X-4)", "/Type/Page/",
                                  "pdfxid:GTS_PDFXVersion>PDF/X-4<", "<xmp:MetadataDate>2023-11-14T22:13:20Z<"})
    EXPECT_NE(pdf.find(needle), std::string::npos) << needle;
  EXPECT_TRUE(pdf.starts_with("%PDF-1.6"));
  EXPECT_EQ(pdfx::check_pdfx4(report->pdf), std::vector<std::string>{});
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  // What the file draws: the spot, the text's embedded font, the image.
  EXPECT_NE(pdf.find("/Separation/Gold"), std::string::npos);
  EXPECT_NE(test_text::tool(pdf, "pdffonts {}").find("yes yes yes"), std::string::npos);
  EXPECT_NE(test_text::tool(pdf, "pdfimages -list {}").find("image"), std::string::npos);
  // Under the DefaultRGB of PDF/X-4, the RGB swatch and image are no findings.
  EXPECT_NE(pdf.find("/DefaultRGB"), std::string::npos);
  // The completed XMP is well-formed and says what the document information says.
  test_pdf::TempFile file(pdf);
  EXPECT_EQ(test_tools::run_command(fmt::format("pdfinfo -meta {} | xmllint --noout - 2>&1", file.path())).status, 0);
  const auto tags = test_tools::lines_of(test_tools::command_output(fmt::format(
      "exiftool -s -s -s -PDF:GTS_PDFXVersion -XMP-pdfxid:GTS_PDFXVersion -PDF:Producer -XMP-pdf:Producer "
      "-PDF:CreateDate -XMP-xmp:CreateDate -XMP-xmp:MetadataDate {}",
      file.path())));
  ASSERT_EQ(tags.size(), 7u);
  EXPECT_EQ(tags[0], "PDF/X-4");
  EXPECT_EQ(tags[1], tags[0]);
  EXPECT_EQ(tags[3], tags[2]);
  EXPECT_EQ(tags[4].substr(0, 19), "2023:11:14 22:13:20");
  EXPECT_EQ(tags[5].substr(0, 19), tags[4].substr(0, 19));
  EXPECT_EQ(tags[6].substr(0, 19), tags[4].substr(0, 19));
  // Nothing traps the file, and both places say so.
  EXPECT_EQ(test_tools::lines_of(test_tools::command_output(
                fmt::format("exiftool -s -s -s -PDF:Trapped -XMP-pdf:Trapped -PDF:Title {}", file.path()))),
            (std::vector<std::string>{"False", "False", said}));
}

TEST(Pdfx4Export, PostStepWarnsWhenTheDateCannotBeAdded) {
  test_pdfx4::File f;
  std::string text = test_pdfx4::file(f);
  // A filter the update refuses to work under; an empty one, so the XMP still reads.
  text.replace(text.find("/Type/Metadata/Subtype/XML"), 26, "/Type/Metadata/Filter[]   ");
  auto bytes = to_bytes(text);
  const auto before = bytes;
  pipeline::Warnings warnings;
  pdfx::complete(bytes, 0, warnings);
  EXPECT_EQ(bytes, before);
  EXPECT_EQ(warnings.texts(), (std::vector<std::string>{"PDF/X-4: the XMP metadata date couldn't be added",
                                                         "PDF/X-4: the XMP metadata has no xmp:MetadataDate",
                                                         "PDF/X-4: the XMP metadata has no xmpMM:VersionID"}));
  // Completed, the same file has nothing left to report.
  auto good = test_pdfx4::bytes(f);
  pipeline::Warnings none;
  pdfx::complete(good, 0, none);
  EXPECT_EQ(none.texts(), std::vector<std::string>{});
}

TEST(Pdfx4Export, PlainExportGetsNoIntentOrDate) {
  Mixed mixed;
  PdfOptions options;
  auto report = mixed.scene.export_pdf(options);
  ASSERT_TRUE(report) << report.error().text();
  const std::string pdf = to_string(report->pdf);
  EXPECT_EQ(pdf.find("/OutputIntents"), std::string::npos);
  EXPECT_EQ(pdf.find("xmp:MetadataDate"), std::string::npos);
}

}  // namespace
}  // namespace vt::pdf
