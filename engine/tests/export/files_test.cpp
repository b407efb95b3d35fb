// Exported files as the field's tools read them: every variant passes `qpdf --check` and
// Ghostscript's strict parse.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "color/swatch.h"
#include "engine/cmd/export/pdf.h"
#include "engine/tests/export/export_kit.h"
#include "images/codec.h"
#include "images/image.h"
#include "pdf/export/exporter.h"
#include "prepress/flatten/document.h"
#include "prepress/plates.h"
#include "prepress/tests/tiffsep.h"
#include "render/color_tables.h"
#include "render/renderer.h"

namespace vt::engine::export_kit {
namespace {

namespace pdf = cmd::export_::pdf;

/// A document with something for every pass: a half-opaque item, a drop shadow, a wrapped glow
/// beside text, and a spread with a page transition.
void busy(Stage& s) {
  s.text(0, {20, 20, 280, 380}, "Text beside the pictures, set in the default paragraph style.");
  s.rect(0, {40, 40, 120, 120}, [](doc::Item& i) { i.opacity = 0.5f; });
  s.rect(1, {40, 40, 120, 120}, [](doc::Item& i) { i.effects.make_mut().drop_shadow.on = true; });
  s.rect(1, {150, 150, 250, 250}, [](doc::Item& i) {
    i.effects.make_mut().outer_glow.on = true;
    i.wrap.make_mut().mode = doc::WrapMode::bounding_box;
  });
  s.change([](doc::Document& d) {
    d.spread_mut(2).pages.front().transition =
        doc::PageTransition{.kind = doc::TransitionKind::split, .duration = 2, .horizontal = true};
  });
}

TEST(ExportPdfFiles, EveryVariantPassesTheFieldsChecks) {
  Stage s(3);
  busy(s);
  const Value variants[] = {
      Value::object(),
      Value{{"flatten", "low"}},
      Value{{"standard", "x4"}, {"marks", true}, {"bleed", true}},
      Value{{"standard", "a2b"}, {"tagged", true}, {"title", "A title"}},
      Value{{"spreads", true}, {"pages", Value::array({3, 1})}, {"compressImages", true}},
      Value{{"fullScreen", true}, {"pageLayout", "twoUpCover"}, {"view", "fitWidth"}, {"advanceSeconds", 2.5}},
  };
  for (const Value& v : variants) {
    SCOPED_TRACE(v.dump());
    Value params = v;
    params["created"] = 1700000000;
    const std::string pdf = s.export_pdf(params);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(field_check(pdf), "");
  }
}

/// Text over a half-opaque frame with a drop shadow.
void shadowed_text(Stage& s) {
  s.rect(0, {30, 30, 200, 120}, [](doc::Item& i) {
    i.opacity = 0.6f;
    i.effects.make_mut().drop_shadow.on = true;
  });
  s.text(0, {20, 20, 280, 200}, "Flattened words stay words.");
}

/// The export's drawing, keeping the transparent file it hands to the flattener.
struct KeepsFlattenerInput final : vt::pdf::Drawing {
  mutable std::string input;
  /// Changes the file before the flattener reads it (the kept input stays as it was).
  std::function<void(std::string&)> edit;
  [[nodiscard]] std::expected<prepress::flatten::Flattened, prepress::flatten::FlattenDocumentError> flatten_document(
      std::span<const std::uint8_t> pdf, const prepress::flatten::FlattenDocumentOptions& options) const override {
    input.assign(pdf.begin(), pdf.end());
    if (!edit) return prepress::flatten::flatten_document(pdf, options);
    std::string edited = input;
    edit(edited);
    return prepress::flatten::flatten_document(
        std::span(reinterpret_cast<const std::uint8_t*>(edited.data()), edited.size()), options);
  }
};

/// The stage's first page exported as PDF/X-1a through `drawing`.
std::string x1a_through(Stage& s, const KeepsFlattenerInput& drawing) {
  const auto options = pdf::options(Value{{"standard", "x1a"}, {"created", 1700000000}}, 1);
  EXPECT_TRUE(options);
  if (!options) return {};
  const auto prepared = pdf::prepare(s.doc(), s.cache(), *options, std::nullopt);
  EXPECT_TRUE(prepared);
  if (!prepared) return {};
  const auto report = vt::pdf::export_pdf_with_report(prepared->doc, s.cache(), prepared->options, drawing);
  EXPECT_TRUE(report) << report.error().text();
  if (!report) return {};
  return {report->pdf.begin(), report->pdf.end()};
}

using Plates = std::map<std::string, prepress::testing::Tiff>;

/// Ghostscript's plates at 150 dpi.
Plates ghostscript(const std::string& pdf) {
  const prepress::testing::Dir dir;
  return prepress::testing::tiffsep(pdf, dir, 150);
}

/// The program's own plates of the page at 150 dpi.
Plates ours(const std::string& pdf, std::uint32_t page = 0) {
  const auto sep =
      prepress::plates(std::span(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()), page, 150, {});
  if (!sep) return {};
  Plates out;
  const auto inks = sep->inks.inks();
  for (std::size_t k = 0; k < inks.size() && k < sep->planes.size(); ++k) {
    const std::string name =
        k < 4 ? std::string(prepress::process_name(prepress::Process(k))) : std::get<prepress::Spot>(inks[k]).name;
    out.emplace(name, prepress::testing::Tiff{sep->width, sep->height, sep->planes[k]});
  }
  return out;
}

/// MuPDF's CMYK render of the first page as four plates.
Plates mupdf(const std::string& pdf, int dpi = 150) {
  const TempFile in("in.pdf", pdf), out("out.pam");
  test_tools::run_command(
      fmt::format("mutool draw -q -r {} -c cmyk -o '{}' '{}' 1 2>&1", dpi, out.path().string(), in.path().string()));
  std::ifstream f(out.path(), std::ios::binary);
  std::string line;
  std::uint32_t w = 0, h = 0, depth = 0;
  while (std::getline(f, line) && line != "ENDHDR") {
    if (line.starts_with("WIDTH ")) w = std::uint32_t(std::stoul(line.substr(6)));
    if (line.starts_with("HEIGHT ")) h = std::uint32_t(std::stoul(line.substr(7)));
    if (line.starts_with("DEPTH ")) depth = std::uint32_t(std::stoul(line.substr(6)));
  }
  std::vector<std::uint8_t> data(std::size_t(w) * h * depth);
  f.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
  if (!f || depth != 4) return {};
  Plates out_plates;
  const char* names[] = {"Cyan", "Magenta", "Yellow", "Black"};
  for (std::size_t k = 0; k < 4; ++k) {
    prepress::testing::Tiff t{w, h, std::vector<std::uint8_t>(std::size_t(w) * h)};
    for (std::size_t px = 0; px < t.ink.size(); ++px) t.ink[px] = data[px * 4 + k];
    out_plates.emplace(names[k], std::move(t));
  }
  return out_plates;
}

/// Per ink, the mean difference over pixels whose neighbours in `want` are alike (at most 2
/// levels), and the coverage in percent of each (within half a point).
void expect_same_plates(const Plates& want, const Plates& got) {
  ASSERT_TRUE(want.contains("Black"));
  for (const auto& [ink, a] : want) {
    SCOPED_TRACE(ink);
    ASSERT_TRUE(got.contains(ink));
    const auto& b = got.at(ink);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    const auto at = [](const prepress::testing::Tiff& t, std::uint32_t x, std::uint32_t y) {
      return int(t.ink[std::size_t(y) * t.width + x]);
    };
    double diff = 0, cover_a = 0, cover_b = 0;
    std::size_t flat = 0;
    for (std::uint32_t y = 1; y + 1 < a.height; ++y)
      for (std::uint32_t x = 1; x + 1 < a.width; ++x) {
        cover_a += at(a, x, y), cover_b += at(b, x, y);
        bool same = true;
        for (int dy = -1; dy <= 1 && same; ++dy)
          for (int dx = -1; dx <= 1 && same; ++dx) same = at(a, x + dx, y + dy) == at(a, x, y);
        if (!same) continue;
        ++flat;
        diff += std::abs(at(a, x, y) - at(b, x, y));
      }
    ASSERT_GT(flat, 0u);
    EXPECT_LE(diff / double(flat), 2.0);
    const double n = double(a.width - 2) * double(a.height - 2) * 255 / 100;
    EXPECT_NEAR(cover_b / n, cover_a / n, 0.5);
  }
}

/// A spot swatch of the given CMYK equivalent.
void spot(doc::Document& d, std::string name, float c, float m, float y, float k) {
  auto swatch = color::Swatch::color(std::move(name), color::Color::cmyk(c, m, y, k));
  std::get<color::SwatchColor>(swatch.value).color_type = color::ColorType::spot;
  d.swatches_mut().push_back(std::move(swatch));
}

struct Fixture {
  const char* name;
  std::function<void(Stage&)> make;
  /// Ghostscript's plates, else MuPDF's render: Ghostscript takes a grey luminosity mask's
  /// values through a grey profile, where MuPDF and the flattener take them as they are.
  bool ghostscript = true;
  /// Compared plate by plate: neither tool takes an RGB picture to the printing condition through
  /// the profile the flattener uses.
  bool plates = true;
};

/// Pages that the PDF/X-1a export hands the flattener with transparency to take out.
const std::vector<Fixture>& transparent_fixtures() {
  static const std::vector<Fixture> fixtures = {
      {"text over a half-opaque frame with a drop shadow", shadowed_text},
      {"two spots, the upper multiplied",
       [](Stage& s) {
         s.change([](doc::Document& d) {
           spot(d, "Gold", 0, 0.3f, 0.9f, 0.1f);
           spot(d, "Teal", 0.9f, 0, 0.4f, 0);
         });
         s.rect(0, {30, 30, 150, 150}, [](doc::Item& i) { i.fill.make_mut().swatch = "Gold"; });
         s.rect(0, {90, 90, 210, 210}, [](doc::Item& i) {
           i.fill.make_mut().swatch = "Teal";
           i.blend = color::BlendMode::multiply;
         });
       }},
      {"a gradient-feathered frame over text",
       [](Stage& s) {
         s.text(0, {20, 20, 280, 200}, "Words under a feathered frame.");
         s.rect(0, {30, 30, 230, 130}, [](doc::Item& i) {
           i.fill.make_mut().swatch = "C=100 M=0 Y=0 K=0";
           i.effects.make_mut().gradient_feather.on = true;
         });
       },
       false},
      {"black text overprinting a frame, under a half-opaque one",
       [](Stage& s) {
         s.rect(0, {20, 20, 200, 120}, [](doc::Item& i) { i.fill.make_mut().swatch = "C=100 M=0 Y=0 K=0"; });
         s.text(0, {20, 20, 280, 200}, "Black overprints the cyan.");
         s.rect(0, {100, 60, 260, 160}, [](doc::Item& i) {
           i.fill.make_mut().swatch = "C=0 M=100 Y=0 K=0";
           i.opacity = 0.5f;
         });
       }},
      {"a soft-masked picture over a frame",
       [](Stage& s) {
         s.rect(0, {20, 20, 200, 200}, [](doc::Item& i) { i.fill.make_mut().swatch = "C=100 M=0 Y=0 K=0"; });
         // One colour in four blocks of 4 × 4 pixels: opaque, half, quarter and clear.
         std::vector<std::uint8_t> px;
         for (std::uint32_t y = 0; y < 8; ++y)
           for (std::uint32_t x = 0; x < 8; ++x) {
             const std::uint8_t alpha[] = {255, 128, 64, 0};
             px.insert(px.end(), {200, 120, 60, alpha[(y / 4) * 2 + x / 4]});
           }
         const auto png = images::codec::encode_png(images::RgbaImage{8, 8, px});
         ASSERT_TRUE(png);
         doc::AssetId asset;
         s.change([&](doc::Document& d) {
           doc::Asset a;
           a.id = doc::AssetId{d.alloc()};
           a.name = "masked.png";
           a.mime = "image/png";
           a.pixels = std::array<std::uint32_t, 2>{8, 8};
           a.bytes = base::Shared<doc::Bytes>(doc::Bytes(png->begin(), png->end()));
           asset = d.add_asset(std::move(a));
         });
         s.rect(0, {100, 100, 260, 260}, [&](doc::Item& i) {
           i.fill.make_mut().swatch = "[None]";
           doc::Graphic g;
           g.asset = asset;
           g.size = {160, 160};
           g.xf = geom::Affine::translate({100, 100});
           i.content.kind = g;
         });
       },
       true, false},
  };
  return fixtures;
}

TEST(ExportPdfFiles, X1aPlatesAreThoseOfTheTransparentFileItFlattens) {
  for (const auto& f : transparent_fixtures()) {
    if (!f.plates) continue;
    SCOPED_TRACE(f.name);
    Stage s(1);
    f.make(s);
    const KeepsFlattenerInput drawing;
    const std::string x1a = x1a_through(s, drawing);
    ASSERT_FALSE(x1a.empty());
    ASSERT_FALSE(drawing.input.empty());
    // The input is transparent, the output is not.
    EXPECT_TRUE(drawing.input.find("/SMask") != std::string::npos || drawing.input.find("/ca ") != std::string::npos ||
                drawing.input.find("/BM") != std::string::npos);
    EXPECT_EQ(x1a.find("/SMask"), std::string::npos);
    if (f.ghostscript) expect_same_plates(ghostscript(drawing.input), ghostscript(x1a));
    else expect_same_plates(mupdf(drawing.input), mupdf(x1a));
  }
}

/// Per channel of two sRGB pictures, the mean and largest difference over pixels whose
/// neighbours in the first are alike in that channel.
struct ChannelDiff {
  double mean = 0;
  int max = 0;
};

std::array<ChannelDiff, 3> off_edges(const render::Rendered& want, const std::vector<std::uint8_t>& got_rgb) {
  const auto at = [&](std::uint32_t x, std::uint32_t y, std::size_t c) {
    return int(want.pixels[(std::size_t(y) * want.width + x) * 4 + c]);
  };
  std::array<ChannelDiff, 3> out{};
  for (std::size_t c = 0; c < 3; ++c) {
    double sum = 0;
    std::size_t flat = 0;
    for (std::uint32_t y = 1; y + 1 < want.height; ++y)
      for (std::uint32_t x = 1; x + 1 < want.width; ++x) {
        bool same = true;
        for (int dy = -1; dy <= 1 && same; ++dy)
          for (int dx = -1; dx <= 1 && same; ++dx) same = at(x + dx, y + dy, c) == at(x, y, c);
        if (!same) continue;
        ++flat;
        const int d = std::abs(at(x, y, c) - int(got_rgb[(std::size_t(y) * want.width + x) * 3 + c]));
        sum += d;
        out[c].max = std::max(out[c].max, d);
      }
    EXPECT_GT(flat, 0u);
    out[c].mean = flat ? sum / double(flat) : 0;
  }
  return out;
}

/// MuPDF's CMYK render of the file's first page taken to sRGB through the renderer's own
/// CMYK → sRGB table, so that both sides share one colour conversion.
std::vector<std::uint8_t> mupdf_in_srgb(const std::string& pdf, int dpi, std::uint32_t width, std::uint32_t height) {
  const Plates plates = mupdf(pdf, dpi);
  EXPECT_EQ(plates.size(), 4u);
  if (plates.size() != 4) return {};
  const char* names[] = {"Cyan", "Magenta", "Yellow", "Black"};
  for (const char* n : names) {
    EXPECT_EQ(plates.at(n).width, width);
    EXPECT_EQ(plates.at(n).height, height);
    if (plates.at(n).width != width || plates.at(n).height != height) return {};
  }
  const auto table = render::srgb_table();
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  for (std::size_t px = 0; px < std::size_t(width) * height; ++px) {
    std::array<float, 4> ink{};
    for (std::size_t k = 0; k < 4; ++k) ink[k] = float(plates.at(names[k]).ink[px]) / 255.0f;
    const color::Float3 c = render::srgb_in(*table, ink);
    for (std::size_t k = 0; k < 3; ++k)
      rgb[px * 3 + k] = std::uint8_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
  }
  return rgb;
}

/// How far MuPDF's render of the stage's PDF/X-1a export lies from the renderer's transparent
/// page, both at 144 dpi (whole pixels for the page's sides, where MuPDF rounds up and the
/// renderer to the nearest).
std::array<ChannelDiff, 3> x1a_against_renderer(Stage& s, const KeepsFlattenerInput& drawing) {
  constexpr int dpi = 144;
  render::Renderer renderer;
  // Blended in the document's CMYK blend space, as the page prints.
  render::RenderOptions options;
  options.blend_space_view = true;
  const auto page = renderer.render_page(s.doc(), s.cache(), 0, false, options, dpi / 72.0);
  EXPECT_TRUE(page);
  if (!page) return {};
  const std::string x1a = x1a_through(s, drawing);
  EXPECT_FALSE(x1a.empty());
  const auto rgb = mupdf_in_srgb(x1a, dpi, page->width, page->height);
  if (rgb.empty()) return {};
  return off_edges(*page, rgb);
}

std::string figures(const std::array<ChannelDiff, 3>& d) {
  return fmt::format("R {:.2f} (max {}), G {:.2f} (max {}), B {:.2f} (max {})", d[0].mean, d[0].max, d[1].mean,
                     d[1].max, d[2].mean, d[2].max);
}

TEST(ExportPdfFiles, X1aDrawnByMupdfIsTheRenderersTransparentPage) {
  for (const auto& f : transparent_fixtures()) {
    SCOPED_TRACE(f.name);
    Stage s(1);
    f.make(s);
    const KeepsFlattenerInput drawing;
    const auto diff = x1a_against_renderer(s, drawing);
    std::cout << f.name << ": " << figures(diff) << "\n";
    for (const auto& c : diff) EXPECT_LE(c.mean, 2.0) << figures(diff);
  }
}

TEST(ExportPdfFiles, AWrongBlendModeInTheFlattenedFileIsSeenInItsPixels) {
  // Screen where the page multiplies: the comparison must tell the two apart.
  const auto& multiplied = transparent_fixtures()[1];
  Stage s(1);
  multiplied.make(s);
  KeepsFlattenerInput drawing;
  std::size_t swapped = 0;
  drawing.edit = [&](std::string& pdf) {
    for (std::size_t at = pdf.find("/Multiply"); at != std::string::npos; at = pdf.find("/Multiply", at)) {
      pdf.replace(at, 9, "/Screen  ");
      ++swapped;
    }
  };
  const auto diff = x1a_against_renderer(s, drawing);
  ASSERT_GT(swapped, 0u);
  std::cout << "screen for multiply: " << figures(diff) << "\n";
  EXPECT_GT(std::max({diff[0].mean, diff[1].mean, diff[2].mean}), 2.0) << figures(diff);
}

TEST(ExportPdfFiles, TheSamplesX1aPassesTheFieldsChecksAndPrintsAsTheFileItFlattens) {
  Stage s(1);
  const auto opened = s.session.execute("file.newSample", Value::object());
  ASSERT_TRUE(opened) << opened.error().text();
  const auto options = pdf::options(Value{{"standard", "x1a"}, {"created", 1700000000}}, std::uint32_t(s.doc().page_count()));
  ASSERT_TRUE(options);
  const auto prepared = pdf::prepare(s.doc(), s.cache(), *options, std::nullopt);
  ASSERT_TRUE(prepared);
  const KeepsFlattenerInput drawing;
  const auto report = vt::pdf::export_pdf_with_report(prepared->doc, s.cache(), prepared->options, drawing);
  ASSERT_TRUE(report) << report.error().text();
  const std::string x1a(report->pdf.begin(), report->pdf.end());
  EXPECT_EQ(field_check(x1a), "");
  EXPECT_NE(x1a.find("/GTS_PDFXVersion"), std::string::npos);
  // The cover is an ICC-based RGB picture: both sides are separated by the program's own colour
  // management, as Ghostscript's takes such pictures to the printing condition otherwise.
  ASSERT_GT(s.doc().page_count(), 1u);
  for (std::uint32_t page = 0; page < s.doc().page_count(); ++page) {
    SCOPED_TRACE(page);
    expect_same_plates(ours(drawing.input, page), ours(x1a, page));
  }
}

TEST(ExportPdfFiles, X1aOfTextOverATransparentShadowPassesTheFieldsChecks) {
  Stage s(1);
  shadowed_text(s);
  s.change([](doc::Document& d) {
    d.file_info.document_title = "Plates \u2014 \ufb01nal";
    d.file_info.description = "A subject";
    d.file_info.keywords = {"ink", "paper"};
  });
  const std::string pdf = s.export_pdf(Value{{"standard", "x1a"}, {"created", 1700000000}});
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(field_check(pdf), "");
  EXPECT_NE(pdf.find("/GTS_PDFXVersion"), std::string::npos);
  const TempFile file("x1a.pdf", pdf);
  const auto words = test_tools::run_command(fmt::format("pdftotext -q '{}' -", file.path().string()));
  EXPECT_NE(words.out.find("Flattened words stay words."), std::string::npos) << words.out;
  // Every font the text uses is embedded.
  const auto fonts = test_tools::run_command(fmt::format("pdffonts '{}'", file.path().string()));
  ASSERT_EQ(fonts.status, 0);
  std::istringstream rows(fonts.out);
  std::string row;
  std::size_t listed = 0;
  for (int n = 0; std::getline(rows, row); ++n) {
    if (n < 2) continue;
    ++listed;
    EXPECT_NE(row.find(" yes "), std::string::npos) << row;
  }
  EXPECT_GT(listed, 0u) << fonts.out;
  const auto info = test_tools::run_command(fmt::format("pdfinfo '{}'", file.path().string()));
  EXPECT_NE(info.out.find("Plates \u2014 \ufb01nal"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("A subject"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("ink, paper"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Creator:         Pellam Layout"), std::string::npos) << info.out;
}

// A 40-line frame with a small half-opaque disc over its first lines, or over its empty foot, and
// a short frame on its own ground below: the export names the frame whose text the flattener
// turned into pixels, with its page, and no frame whose text stays text.
TEST(ExportPdfFiles, X1aNamesTheFrameWhoseTextBecamePixels) {
  std::string story;
  for (int line = 1; line <= 40; ++line) story += fmt::format("Line {} of the long frame, thirteen words set here.\r", line);
  struct Case {
    const char* what;
    geom::Rect disc;
    bool over_text;
  };
  for (const Case& c : {Case{"over the long frame's first lines", {30, 25, 60, 55}, true},
                        Case{"over the long frame's empty foot", {200, 672, 225, 697}, false}}) {
    SCOPED_TRACE(c.what);
    Stage s(2, 300, 780);
    const doc::ItemId long_frame = s.text(1, {20, 20, 280, 700}, story).first;
    const doc::ItemId short_frame = s.text(1, {20, 720, 280, 760}, "Away from the disc.").first;
    s.change([&](doc::Document& d) {
      d.swatches_mut().push_back(color::Swatch::color("Sand", color::Color::cmyk(0, 0.1f, 0.3f, 0)));
      d.update_item(long_frame, [](doc::Item& i) { i.name = "Long"; });
      d.update_item(short_frame, [](doc::Item& i) { i.fill.make_mut().swatch = "Sand"; });
    });
    s.rect(1, c.disc, [&](doc::Item& i) {
      i.shape = doc::Shape::oval;
      i.path = geom::shapes::ellipse(c.disc);
      i.opacity = 0.5f;
    });
    const auto r = s.session.execute("file.exportPdf", Value{{"standard", "x1a"}, {"created", 1700000000}});
    ASSERT_TRUE(r) << r.error().text();
    std::vector<std::string> named;
    for (const auto& w : (*r)["warnings"])
      if (w.get<std::string>().find("text frame") != std::string::npos) named.push_back(w.get<std::string>());
    EXPECT_EQ(named, c.over_text ? std::vector<std::string>{fmt::format(
                                       "PDF/X-1a: text frame `Long` ({}) on page 2: its text was rasterized with the "
                                       "transparency over it and is no longer text",
                                       doc::id_text(long_frame))}
                                 : std::vector<std::string>{});
    const auto bytes = base::base64::decode((*r)["base64"].get<std::string>());
    const std::string pdf(bytes->begin(), bytes->end());
    EXPECT_EQ(field_check(pdf), "");
    const TempFile file("x1a.pdf", pdf);
    const auto words =
        test_tools::run_command(fmt::format("pdftotext -q -f 2 -l 2 '{}' -", file.path().string())).out;
    EXPECT_NE(words.find("Away from the disc."), std::string::npos) << words;
    EXPECT_EQ(words.find("Line 40 of the long frame") == std::string::npos, c.over_text) << words;
  }
}

}  // namespace
}  // namespace vt::engine::export_kit
