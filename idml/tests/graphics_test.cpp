#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "idml/import/entry.h"
#include "idml/import/graphics.h"
#include "idml/package_basics.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::import {
namespace {

namespace fs = std::filesystem;
using test_tools::run_command;
using xml::El;

El frame_geometry() {
  El array = El::make("PathPointArray");
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {100, 0}, {100, 50}, {0, 50}})
    array.push(El::make("PathPointType").attr("Anchor", fmt::format("{} {}", x, y)));
  return El::make("Properties").child(
      El::make("PathGeometry").child(El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array))));
}

El bounds(double left, double top, double right, double bottom) {
  return El::make("GraphicBounds")
      .attr("Left", fmt::format("{}", left))
      .attr("Top", fmt::format("{}", top))
      .attr("Right", fmt::format("{}", right))
      .attr("Bottom", fmt::format("{}", bottom));
}

/// A graphic element with its bounds, and the embedded bytes when there are any.
El graphic(std::string_view kind, std::string_view self, const std::vector<std::uint8_t>& embedded = {}) {
  El props = El::make("Properties").child(bounds(0, 0, 72, 36));
  if (!embedded.empty()) props.push(El::make("Contents").text(base64_encode(embedded)));
  return El::make(kind).attr("Self", self).attr("ItemTransform", "1 0 0 1 0 0").child(std::move(props));
}

El linked(El g, std::string_view uri, std::string_view format = "") {
  g.push(El::make("Link").attr("Self", fmt::format("{}-link", g.get("Self").value_or(""))).attr("LinkResourceURI", uri)
             .attr("LinkResourceFormat", format));
  return g;
}

El frame(std::string_view self, El content) {
  return El::make("Rectangle").attr("Self", self).attr("ItemTransform", "1 0 0 1 -306 -396").child(frame_geometry()).child(std::move(content));
}

std::expected<Imported, IdmlError> open(std::vector<El> items, const LinkReader& links = {}, const Previews& previews = {}) {
  El root = El::make("Document").attr("Name", "Graphics.indd");
  El spread = El::make("Spread").attr("Self", "s").child(
      El::make("Page").attr("Self", "p").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 -306 -396"));
  for (El& e : items) spread.push(std::move(e));
  root.push(std::move(spread));
  return import_idml_report_with_previews(kit::package(root, {}), links, previews);
}

std::vector<std::uint8_t> eps() {
  const std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 30 20\n0 0 1 setrgbcolor 0 0 30 20 rectfill\nshowpage\n%%EOF\n";
  return {text.begin(), text.end()};
}

const doc::Graphic& graphic_of(const Imported& got, std::size_t i) {
  return *got.document.spreads->at(0)->items.at(i)->content.graphic();
}
const doc::Asset& asset_of(const Imported& got, std::size_t i) { return *got.document.assets->at(graphic_of(got, i).asset); }

class IdmlGraphics : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 fmt::format("vt-idml-graphics-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::uint8_t> read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  /// A picture ImageMagick writes in the format the name's extension gives.
  std::vector<std::uint8_t> made(const std::string& name, const std::string& spec = "xc:#3060a0[30x20!]") {
    const fs::path p = dir / name;
    const auto r = run_command(fmt::format("convert {} '{}' 2>&1", spec, p.string()));
    EXPECT_EQ(r.status, 0) << r.out;
    return read(p);
  }
  std::string identified(const std::string& name) {
    return run_command(fmt::format("identify -ping -format '%w %h' '{}[0]'", (dir / name).string())).out;
  }
};

TEST_F(IdmlGraphics, EmbeddedGraphicsOfEveryKindBecomeAssets) {
  struct Case {
    std::string element, file, mime;
    bool sized;  ///< the header gives a pixel size ImageMagick must agree with
  };
  const std::vector<Case> cases = {
      {"Image", "a.png", "image/png", true},   {"Image", "b.jpg", "image/jpeg", true}, {"Image", "c.tif", "image/tiff", false},
      {"Image", "d.gif", "image/gif", true},   {"Image", "e.webp", "image/webp", false}, {"PDF", "f.pdf", "application/pdf", false},
      {"EPS", "g.eps", "application/postscript", false},
  };
  std::vector<El> items;
  std::vector<std::vector<std::uint8_t>> files;
  for (const Case& c : cases) {
    files.push_back(c.file.ends_with(".pdf") ? kit::two_page_pdf() : c.file.ends_with(".eps") ? eps() : made(c.file));
    items.push_back(frame(c.file, graphic(c.element, c.file + "-g", files.back())));
  }
  const std::string svg = "<?xml version='1.0'?>\n<!-- art -->\n<svg xmlns='http://www.w3.org/2000/svg' width='100%' viewBox='0 0 200 100'/>";
  items.push_back(frame("svg", graphic("SVG", "svg-g", std::vector<std::uint8_t>(svg.begin(), svg.end()))));
  const auto got = open(std::move(items));
  ASSERT_TRUE(got) << got.error().text();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].file);
    const doc::Asset& a = asset_of(*got, i);
    EXPECT_EQ(a.mime, cases[i].mime);
    EXPECT_EQ(*a.bytes, files[i]) << "the embedded bytes whole";
    EXPECT_EQ(a.name, "image");
    EXPECT_FALSE(a.link);
    if (cases[i].sized) {
      ASSERT_TRUE(a.pixels);
      EXPECT_EQ(fmt::format("{} {}", (*a.pixels)[0], (*a.pixels)[1]), identified(cases[i].file));
    }
    const doc::Graphic& g = graphic_of(*got, i);
    EXPECT_EQ(g.size, (std::array<double, 2>{72, 36})) << "the bounds' size";
    EXPECT_EQ(g.fill, doc::Fill::none());
    EXPECT_EQ(g.auto_fit, doc::Fitting::none);
  }
  const doc::Asset& s = asset_of(*got, cases.size());
  EXPECT_EQ(s.mime, "image/svg+xml") << "an SVG is placed as one, not as the PNG the link format table would give";
  EXPECT_EQ(graphic_of(*got, cases.size()).size, (std::array<double, 2>{200, 100})) << "the view box";
  EXPECT_EQ(got->document.assets->size(), cases.size() + 1);
  EXPECT_TRUE(got->report.empty()) << got->report.front();
}

TEST_F(IdmlGraphics, LinkedFilesAreReadOncePerFilePageAndCrop) {
  const auto png = made("photo.png");
  const auto pdf = kit::two_page_pdf();
  std::map<std::string, int> calls;
  const LinkReader reader = [&](std::string_view path) -> std::optional<base::Shared<doc::Bytes>> {
    ++calls[std::string(path)];
    if (path == "/art/photo.png") return base::Shared<doc::Bytes>(png);
    if (path == "/art/doc.pdf") return base::Shared<doc::Bytes>(pdf);
    if (path == "/art/notes.txt") {
      const std::string text = "a private note\n";
      return base::Shared<doc::Bytes>(doc::Bytes(text.begin(), text.end()));
    }
    return std::nullopt;
  };
  const auto pdf_page = [](El g, std::string_view page, std::string_view crop) {
    g.push(El::make("PDFAttribute").attr("PageNumber", page).attr("PDFCrop", crop));
    return g;
  };
  std::vector<El> items;
  items.push_back(frame("f1", linked(graphic("Image", "g1"), "file:///art/photo.png")));
  items.push_back(frame("f2", linked(graphic("Image", "g2"), "file:///art/photo.png")));
  items.push_back(frame("f3", pdf_page(linked(graphic("PDF", "g3"), "file:///art/doc.pdf"), "2", "CropTrim")));
  items.push_back(frame("f4", pdf_page(linked(graphic("PDF", "g4"), "file:///art/doc.pdf"), "+2 ", "CropTrim")));
  items.push_back(frame("f5", pdf_page(linked(graphic("PDF", "g5"), "file:///art/doc.pdf"), "1", "CropTrim")));
  // Missing: with a stored preview, and without one.
  items.push_back(frame("f6", linked(graphic("Image", "g6"), "file:///art/gone.jpg", "JPEG")));
  items.push_back(frame("f7", linked(graphic("EPS", "g7"), "file:///art/gone.eps")));
  items.push_back(frame("f8", linked(graphic("Image", "g8"), "file:///elsewhere.tif", "TIFF")));
  // The same missing file in another frame with a preview of its own.
  items.push_back(frame("f10", linked(graphic("Image", "g10"), "file:///art/gone.jpg", "JPEG")));
  // Not a graphic: only the link is kept.
  items.push_back(frame("f9", linked(graphic("Image", "g9"), "file:///art/notes.txt", "JPEG")));
  Previews previews;
  previews.emplace("g6", base::Shared<doc::Bytes>(png));
  previews.emplace("g10", base::Shared<doc::Bytes>(pdf));
  const auto got = open(std::move(items), reader, previews);
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(calls, (std::map<std::string, int>{{"/art/photo.png", 1},
                                               {"/art/doc.pdf", 2},
                                               {"/art/gone.jpg", 2},
                                               {"/art/gone.eps", 1},
                                               {"/elsewhere.tif", 1},
                                               {"/art/notes.txt", 1}}))
      << "each (file, page, crop) once";
  EXPECT_EQ(graphic_of(*got, 0).asset, graphic_of(*got, 1).asset);
  EXPECT_EQ(&*asset_of(*got, 0).bytes, &*asset_of(*got, 1).bytes);
  EXPECT_EQ(asset_of(*got, 0).name, "photo.png");
  EXPECT_EQ(asset_of(*got, 0).link, "/art/photo.png");
  EXPECT_EQ(asset_of(*got, 0).pixels, (std::array<std::uint32_t, 2>{30, 20}));
  EXPECT_EQ(graphic_of(*got, 2).asset, graphic_of(*got, 3).asset) << "page 2 written two ways";
  EXPECT_NE(graphic_of(*got, 2).asset, graphic_of(*got, 4).asset);
  EXPECT_EQ(asset_of(*got, 2).page, 1u);
  EXPECT_EQ(asset_of(*got, 2).pdf_crop, doc::PdfCrop::trim);
  EXPECT_EQ(asset_of(*got, 4).page, 0u);
  EXPECT_EQ(asset_of(*got, 2).mime, "application/pdf");
  // The preview stands in for the missing file and the link stays for a later relink.
  const doc::Asset& previewed = asset_of(*got, 5);
  EXPECT_EQ(*previewed.bytes, png);
  EXPECT_EQ(previewed.link, "/art/gone.jpg");
  EXPECT_EQ(previewed.mime, "image/jpeg") << "with a preview the link's format names the type";
  const doc::Asset& missing = asset_of(*got, 6);
  EXPECT_FALSE(missing.has_bytes());
  EXPECT_EQ(missing.mime, "application/postscript");
  EXPECT_EQ(missing.name, "gone.eps");
  EXPECT_EQ(asset_of(*got, 7).link, "/elsewhere.tif");
  EXPECT_EQ(asset_of(*got, 7).mime, "image/tiff");
  EXPECT_EQ(*asset_of(*got, 8).bytes, pdf) << "each frame's own preview";
  const doc::Asset& note = asset_of(*got, 9);
  EXPECT_FALSE(note.has_bytes()) << "a text file is not carried into the document";
  EXPECT_EQ(note.link, "/art/notes.txt");
  EXPECT_EQ(got->report, (std::vector<std::string>{"graphic g9: /art/notes.txt is not a placeable graphic; only the link is kept"}));
}

TEST_F(IdmlGraphics, EmbeddedBytesThatAreNoGraphicAreLeftOut) {
  const std::string key = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n";
  std::vector<El> items;
  items.push_back(frame("f", graphic("Image", "secret", std::vector<std::uint8_t>(key.begin(), key.end()))));
  items.push_back(frame("w", graphic("WMF", "meta", {0xD7, 0xCD, 0xC6, 0x9A, 0, 0})));
  const auto got = open(std::move(items));
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_FALSE(asset_of(*got, 0).has_bytes());
  EXPECT_FALSE(asset_of(*got, 1).has_bytes()) << "a metafile is no graphic the program places";
  EXPECT_EQ(got->report, (std::vector<std::string>{
                             "graphic secret: its embedded contents are not a placeable graphic; they are left out",
                             "graphic meta: its embedded contents are not a placeable graphic; they are left out",
                         }));
}

TEST(IdmlGraphicParts, SvgViewBoxes) {
  struct Case {
    std::string svg;
    std::optional<std::array<double, 2>> want;
  };
  const std::vector<Case> cases = {
      {"<svg width='100%' viewBox='0 0 200 100'/>", std::array<double, 2>{200, 100}},
      {" \r\n\t<svg viewBox='1,2,3,4'></svg>", std::array<double, 2>{3, 4}},
      {"<?xml version='1.0'?><!DOCTYPE svg><!-- c --><s:svg xmlns:s='x' height=' 50% ' viewBox='0 0 7 8'/>",
       std::array<double, 2>{7, 8}},
      {"<svg width='50pt' viewBox='0 0 200 100'/>", std::nullopt},
      {"<svg height='10' viewBox='0 0 200 100'/>", std::nullopt},
      {"<svg viewBox='0 0 200'/>", std::nullopt},
      {"<svg viewBox='0 0 200 100 5'/>", std::nullopt},
      {"<svg viewBox='0 0 0 100'/>", std::nullopt},
      {"<svg viewBox='0 0 -2 100'/>", std::nullopt},
      {"<svg viewBox='0 0 inf 100'/>", std::nullopt},
      {"<svg viewBox='0 0 a 100'/>", std::nullopt},
      {"<svg/>", std::nullopt},
      {"<html><svg viewBox='0 0 2 2'/></html>", std::nullopt},
      {"x<svg viewBox='0 0 2 2'/>", std::nullopt},
      {"<svg viewBox='0 0 2 2'", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(svg_viewbox_size(std::span(reinterpret_cast<const std::uint8_t*>(c.svg.data()), c.svg.size())), c.want) << c.svg;
}

El clip_geometry(std::vector<std::vector<std::string>> subpaths) {
  El geometry = El::make("ClippingPathGeometry");
  for (const auto& points : subpaths) {
    El array = El::make("PathPointArray");
    for (const std::string& p : points) array.push(El::make("PathPointType").attr("Anchor", p));
    geometry.push(El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array)));
  }
  return geometry;
}

TEST(IdmlGraphicParts, ClippingPathsPagesAndLayers) {
  const auto with = [](El settings) { return El::make("Image").child(std::move(settings)); };
  // One-anchor and non-finite sub-paths are dropped; the rest move into the image's space.
  const auto clip = clipping_path(with(El::make("ClippingPathSettings")
                                           .attr("ClippingType", "PhotoshopPath")
                                           .attr("InvertPath", "true")
                                           .attr("UseHighResolutionImage", "false")
                                           .attr("Threshold", "300")
                                           .attr("Tolerance", "-1")
                                           .attr("AppliedPathName", "$ID/")
                                           .attr("Index", "5e12")
                                           .child(El::make("Properties").child(clip_geometry(
                                               {{"10 10", "20 10", "20 20"}, {"5 5"}, {"1 1", "nan 2", "3 3"}})))),
                                  geom::Affine::translate({-10, -10}));
  ASSERT_TRUE(clip);
  EXPECT_EQ((*clip)->kind, doc::ClippingKind::photoshop_path);
  ASSERT_EQ((*clip)->path.subpaths.size(), 1u);
  EXPECT_EQ((*clip)->path.subpaths[0].anchors[0].point, (geom::Point{0, 0}));
  EXPECT_TRUE((*clip)->invert);
  EXPECT_FALSE((*clip)->use_high_resolution);
  EXPECT_EQ((*clip)->threshold, 255);
  EXPECT_EQ((*clip)->tolerance, 0);
  EXPECT_TRUE((*clip)->source_name.empty());
  EXPECT_EQ((*clip)->source_index, 2'147'483'647);
  // The other side of each clamp.
  const auto inside = clipping_path(with(El::make("ClippingPathSettings")
                                             .attr("ClippingType", "AlphaChannel")
                                             .attr("Threshold", "254.5")
                                             .attr("Tolerance", "11")
                                             .attr("InsetFrame", "3")
                                             .attr("AppliedPathName", "Path 1")
                                             .attr("Index", "-5")
                                             .child(clip_geometry({{"0 0", "1 1"}}))),
                                    geom::Affine::identity());
  ASSERT_TRUE(inside);
  EXPECT_EQ((*inside)->threshold, 254.5);
  EXPECT_EQ((*inside)->tolerance, 10);
  EXPECT_EQ((*inside)->inset, 3);
  EXPECT_EQ((*inside)->source_name, "Path 1");
  EXPECT_EQ((*inside)->source_index, -1);
  EXPECT_TRUE((*inside)->use_high_resolution);
  EXPECT_FALSE(clipping_path(with(El::make("ClippingPathSettings").attr("ClippingType", "None").child(clip_geometry({{"0 0", "1 1"}}))),
                             geom::Affine::identity()))
      << "type None";
  EXPECT_FALSE(clipping_path(with(El::make("ClippingPathSettings").attr("ClippingType", "DetectEdges").child(clip_geometry({{"5 5"}}))),
                             geom::Affine::identity()))
      << "nothing left";
  // The anchor budget: 100,001 points keep 100,000.
  std::vector<std::string> many;
  for (int i = 0; i <= 100'000; ++i) many.push_back(fmt::format("{} {}", i % 500, i / 500));
  const auto big = clipping_path(with(El::make("ClippingPathSettings").attr("ClippingType", "UserModifiedPath").child(clip_geometry({many}))),
                                 geom::Affine::identity());
  ASSERT_TRUE(big);
  EXPECT_EQ((*big)->path.anchor_count(), 100'000u);
  many.pop_back();
  const auto exact = clipping_path(with(El::make("ClippingPathSettings").attr("ClippingType", "UserModifiedPath").child(clip_geometry({many}))),
                                   geom::Affine::identity());
  EXPECT_EQ((*exact)->path.anchor_count(), 100'000u);
  // Pages.
  struct Page {
    std::string number;
    std::uint32_t want;
  };
  for (const Page& p : std::vector<Page>{{"3", 2}, {"+3", 2}, {" 1 ", 0}, {"0", 0}, {"-1", 0}, {"+", 0}, {"2x", 0},
                                         {"4294967296", 4294967295u}, {"4294967297", 0}, {"99999999999999999999999", 0}})
    EXPECT_EQ(pdf_page_in(El::make("PDF").child(El::make("PDFAttribute").attr("PageNumber", p.number))), p.want) << p.number;
  EXPECT_EQ(pdf_page_in(El::make("PDF").child(El::make("Properties").child(El::make("PDFAttribute").attr("PageNumber", "4")))), 3u);
  EXPECT_EQ(pdf_page_in(El::make("PDF")), 0u);
}

TEST_F(IdmlGraphics, PixelsByResolutionLayersFittingAndFill) {
  std::vector<El> items;
  // No header to read: the pixel size from the resolution, 144 ppi over 72 × 36 pt.
  items.push_back(frame("ppi", linked(graphic("Image", "g-ppi").attr("ActualPpi", "144 144"), "file:///x/gone.png")));
  // Layers, one of them shown other than as placed: one warning.
  El layered = linked(graphic("PDF", "g-layers"), "file:///x/layers.pdf");
  layered.push(El::make("GraphicLayerOption").attr("Self", "o").attr("UpdateLinkOption", "KeepOverrides").child(
      El::make("GraphicLayer").attr("Self", "l1").attr("Name", "Top").attr("CurrentVisibility", "false").attr("OriginalVisibility", "true")
          .child(El::make("GraphicLayer").attr("Self", "l2").attr("Name", "Inner")))
      .child(El::make("GraphicLayer").attr("Self", "l3").attr("Name", "Next")));
  items.push_back(frame("layers", std::move(layered)));
  // Fitting from the frame, the image's own fill and its place inside the frame.
  El fitted = frame("fit", El::make("Image")
                               .attr("Self", "g-fit")
                               .attr("FillColor", "Color/Paper")
                               .attr("FillTint", "40")
                               .attr("ItemTransform", "2 0 0 2 5 6")
                               .child(El::make("Properties").child(bounds(-10, -20, 30, 40))));
  fitted.push(El::make("FrameFittingOption").attr("TopCrop", "1").attr("RightCrop", "4").attr("FittingAlignment", "TopLeftAnchor")
                  .attr("AutoFit", "true").attr("FittingOnEmptyFrame", "Proportionally"));
  items.push_back(std::move(fitted));
  El black = frame("black", graphic("Image", "g-black").attr("FillColor", "Color/Black"));
  black.push(El::make("FrameFittingOption").attr("AutoFit", "true").attr("FittingOnEmptyFrame", "Nonsense"));
  items.push_back(std::move(black));
  const auto got = open(std::move(items));
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(asset_of(*got, 0).pixels, (std::array<std::uint32_t, 2>{144, 72}));
  EXPECT_FALSE(asset_of(*got, 0).has_bytes());
  const doc::Graphic& l = graphic_of(*got, 1);
  ASSERT_TRUE(l.layer_options);
  EXPECT_EQ(l.layer_options->attributes, (doc::LayerMap{{"UpdateLinkOption", "KeepOverrides"}}));
  ASSERT_EQ(l.layer_options->layers.size(), 3u);
  EXPECT_EQ(l.layer_options->layers[0].at("Name"), "Top");
  EXPECT_EQ(l.layer_options->layers[1].at("Name"), "Inner") << "a layer before the layers it holds";
  EXPECT_EQ(l.layer_options->layers[2].at("Name"), "Next");
  EXPECT_FALSE(l.layer_options->layers[0].contains("Self"));
  EXPECT_EQ(l.layer_options->parents, (std::vector<std::optional<std::uint64_t>>{std::nullopt, 0, std::nullopt}));
  const doc::Graphic& f = graphic_of(*got, 2);
  EXPECT_EQ(f.crop, (doc::Sides{1, 0, 0, 4}));
  EXPECT_EQ(f.fit_align, 0);
  EXPECT_EQ(f.auto_fit, doc::Fitting::fit_proportionally);
  EXPECT_EQ(f.fill.swatch, "[Paper]");
  EXPECT_FLOAT_EQ(f.fill.tint, 0.4f);
  EXPECT_EQ(f.size, (std::array<double, 2>{40, 60}));
  EXPECT_EQ(f.xf.apply({0, 0}), (geom::Point{-15, -34})) << "the bounds' corner, then the image's transform";
  const doc::Graphic& b = graphic_of(*got, 3);
  EXPECT_TRUE(b.fill.is_none()) << "black at full tint colours nothing";
  EXPECT_EQ(b.auto_fit, doc::Fitting::fill_proportionally);
  EXPECT_EQ(b.fit_align, 4);
  EXPECT_EQ(got->report, (std::vector<std::string>{"graphic g-layers: Placed graphic layer visibility overrides are preserved but "
                                                   "are not applied to rendering or PDF output"}));
}

}  // namespace
}  // namespace vt::idml::import
