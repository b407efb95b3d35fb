// Placed graphics in exported files, read back with the field's tools: pdfimages for what each
// image became, iccdump for the profiles, pdftoppm and mutool for what the pages show.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "base/tests/tool_run.h"
#include "doc/asset.h"
#include "doc/graphic.h"
#include "images/codec.h"
#include "images/images.h"
#include "images/tests/fixture.h"
#include "pdf/export/images.h"
#include "pdf/tests/export_fixtures.h"
#include "pdf/tests/graphics_fixtures.h"

namespace vt::pdf {
namespace {

using test_export::run;
using namespace test_graphics;
using Buffer = std::vector<std::uint8_t>;
namespace fx = ::vt::images::test;

/// One row of `pdfimages -list`.
struct ImageRow {
  std::string type, color, comp, bpc, enc, interp;
  int width = 0, height = 0;
  // Number of the image's object in the PDF. Rows with the same number are placements that share
  // one stored image.
  int object = 0;
};

std::vector<ImageRow> list_images(const std::string& pdf) {
  test_pdf::TempFile file(pdf);
  const auto out = test_tools::command_output(fmt::format("pdfimages -list {} 2>&1", file.path()));
  std::vector<ImageRow> rows;
  std::istringstream in(out);
  std::string line;
  // The first two lines are the column titles and a rule of dashes.
  for (int skip = 0; skip < 2 && std::getline(in, line); ++skip) {}
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string page, num;
    ImageRow r;
    // Columns are read in the order they are printed, up to the object number. A line that doesn't
    // fit, such as an error message, fails the chain and gives no row, so an unreadable PDF shows
    // up as a wrong row count.
    if (cells >> page >> num >> r.type >> r.width >> r.height >> r.color >> r.comp >> r.bpc >> r.enc >> r.interp >>
            r.object)
      rows.push_back(r);
  }
  return rows;
}

// [SECTION] Fixtures, made at test time

constexpr const char* k_adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
// The profiles are read by path from the system, so the cases that tag an image need them
// installed.
constexpr const char* k_grey = "/usr/share/color/icc/Gray-CIE_L.icc";

// 24 by 16 is the size that the outcome test expects of each image. Callers append ImageMagick
// options to the returned text.
std::string pattern(bool opaque = true) { return fx::pattern_rgba(24, 16, 3, opaque); }

Buffer cmyk_samples(int w, int h) {
  Buffer out(std::size_t(w) * h * 4);
  // Steps of 37 modulo 251 give 0, 37, 74, 111, 148, 185, 222, 8 and so on. Since 251 is prime, a
  // value comes back only after 251 samples, so neighbouring pixels and channels differ.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::uint8_t(i * 37 % 251);
  return out;
}

/// The profiles of the images' ICC-based spaces, in page order, written out for iccdump.
std::vector<std::string> image_profiles(const std::string& pdf) {
  QPDF q;
  // QPDF reads from this buffer without copying it, so pdf has to stay alive as long as q.
  q.processMemoryFile("out.pdf", pdf.data(), pdf.size());
  std::vector<std::string> out;
  for (auto& page : QPDFPageDocumentHelper(q).getAllPages()) {
    for (auto& [name, image] : page.getImages()) {
      auto space = image.getDict().getKey("/ColorSpace");
      // Only a two-element array of /ICCBased and a stream counts. Device spaces are plain names
      // and a palette's /Indexed array is longer, so both are passed over.
      if (space.isArray() && space.getArrayNItems() == 2 && space.getArrayItem(0).isNameAndEquals("/ICCBased")) {
        // The stream data comes with its filters undone, which leaves the bare profile that
        // iccdump can read.
        auto data = space.getArrayItem(1).getStreamData();
        out.emplace_back(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      }
    }
  }
  return out;
}

std::string iccdump(const std::string& profile) {
  test_pdf::TempFile file(profile);
  return test_tools::command_output(fmt::format("iccdump -v 3 {} 2>&1", file.path()));
}

// [SECTION] What each kind of file becomes

struct ImageCase {
  const char* name;
  // A function rather than the bytes, so a file is made only when a test runs its case.
  std::function<Buffer()> make;
  Standard standard;
  bool compress;
  /// pdfimages' color, comp, bpc, enc and interp of the image, and whether an smask follows.
  const char* color;
  const char* comp;
  const char* bpc;
  const char* enc;
  // Interpolation is "yes" in the cases with no standard and "no" in those under PDF/X or PDF/A.
  const char* interp;
  // pdfimages lists a soft mask as a row of its own after its image, so such a case has two rows.
  bool smask;
};

// An empty buffer stands for no profile. With adobe set, the samples count as inverted, which the
// /Decode test below depends on.
Buffer cmyk_jpeg(bool adobe, bool icc) {
  return fx::write_cmyk_jpeg(cmyk_samples(24, 16), 24, 16, false, adobe,
                             icc ? fx::read_file("/usr/share/color/icc/ghostscript/default_cmyk.icc") : Buffer{});
}
Buffer cmyk_tiff() {
  fx::TiffSpec spec;
  spec.width = 24;
  spec.height = 16;
  return fx::write_tiff(spec, cmyk_samples(24, 16));
}

// The rows pin down that a JPEG keeps its encoding unless the standard rules out its colour space,
// that PDF/X-4 gives RGB a profile, and that compressing turns an opaque PNG into a JPEG but
// leaves one with alpha and a CMYK TIFF lossless. Two tests share the rows, and the lossless one
// picks them by name, so a row renamed here has to be renamed there too.
const std::vector<ImageCase>& image_cases() {
  static const std::vector<ImageCase> cases = {
      {"jpeg rgb", [] { return fx::magick(pattern(), "rgb.jpg"); }, Standard::none, false, "rgb", "3", "8", "jpeg", "yes", false},
      {"jpeg rgb x4", [] { return fx::magick(pattern(), "rgb.jpg"); }, Standard::pdf_x4, false, "icc", "3", "8", "jpeg", "no", false},
      {"jpeg rgb icc", [] { return fx::magick(pattern() + " -profile " + k_adobe, "adobe.jpg"); }, Standard::none, false, "rgb", "3", "8", "jpeg", "yes", false},
      {"jpeg rgb icc x4", [] { return fx::magick(pattern() + " -profile " + k_adobe, "adobe.jpg"); }, Standard::pdf_x4, false, "icc", "3", "8", "jpeg", "no", false},
      {"jpeg cmyk adobe", [] { return cmyk_jpeg(true, false); }, Standard::none, false, "cmyk", "4", "8", "jpeg", "yes", false},
      {"jpeg cmyk adobe x4 untagged", [] { return cmyk_jpeg(true, false); }, Standard::pdf_x4, false, "cmyk", "4", "8", "jpeg", "no", false},
      {"jpeg cmyk icc x4", [] { return cmyk_jpeg(true, true); }, Standard::pdf_x4, false, "icc", "4", "8", "jpeg", "no", false},
      // PDF/A holds no device CMYK: decoded to RGB, or kept with its own CMYK profile.
      {"jpeg cmyk a2b", [] { return cmyk_jpeg(true, false); }, Standard::pdf_a2b, false, "rgb", "3", "8", "image", "no", false},
      {"jpeg cmyk icc a2b", [] { return cmyk_jpeg(true, true); }, Standard::pdf_a2b, false, "icc", "4", "8", "jpeg", "no", false},
      {"jpeg compressed", [] { return fx::magick(pattern(), "rgb.jpg"); }, Standard::none, true, "rgb", "3", "8", "jpeg", "yes", false},
      {"png palette", [] { return fx::magick(pattern() + " -colors 16", "PNG8:palette.png"); }, Standard::none, false, "index", "1", "8", "image", "yes", false},
      {"png 16-bit", [] { return fx::magick(pattern() + " -depth 16", "PNG48:deep.png"); }, Standard::none, false, "rgb", "3", "16", "image", "yes", false},
      {"png interlaced", [] { return fx::magick(pattern() + " -interlace PNG", "PNG24:interlaced.png"); }, Standard::none, false, "rgb", "3", "8", "image", "yes", false},
      {"png alpha", [] { return fx::magick(pattern(false), "PNG32:alpha.png"); }, Standard::none, false, "rgb", "3", "8", "image", "yes", true},
      {"png alpha compressed", [] { return fx::magick(pattern(false), "PNG32:alpha.png"); }, Standard::none, true, "rgb", "3", "8", "image", "yes", true},
      {"png opaque compressed", [] { return fx::magick(pattern(), "PNG24:opaque.png"); }, Standard::none, true, "rgb", "3", "8", "jpeg", "yes", false},
      {"png untagged x4", [] { return fx::magick(pattern(), "PNG24:opaque.png"); }, Standard::pdf_x4, false, "icc", "3", "8", "image", "no", false},
      {"png a2b", [] { return fx::magick(pattern(), "PNG24:opaque.png"); }, Standard::pdf_a2b, false, "rgb", "3", "8", "image", "no", false},
      {"png grey 16 icc x4", [] { return fx::magick(pattern() + " -colorspace Gray -depth 16 -define png:bit-depth=16 -define png:color-type=0 -profile " + k_grey, "PNG:grey.png"); }, Standard::pdf_x4, false, "icc", "1", "16", "image", "no", false},
      {"png grey 16 icc none", [] { return fx::magick(pattern() + " -colorspace Gray -depth 16 -define png:bit-depth=16 -define png:color-type=0 -profile " + k_grey, "PNG:grey.png"); }, Standard::none, false, "icc", "1", "16", "image", "yes", false},
      {"gif", [] { return fx::magick(pattern(), "photo.gif"); }, Standard::none, false, "rgb", "3", "8", "image", "yes", false},
      {"webp", [] { return fx::magick(pattern() + " -define webp:lossless=true", "photo.webp"); }, Standard::none, false, "rgb", "3", "8", "image", "yes", false},
      {"tiff cmyk", cmyk_tiff, Standard::none, false, "cmyk", "4", "8", "image", "yes", false},
      {"tiff cmyk a2b", cmyk_tiff, Standard::pdf_a2b, false, "rgb", "3", "8", "image", "no", false},
      {"tiff cmyk compressed", cmyk_tiff, Standard::none, true, "cmyk", "4", "8", "image", "yes", false},
  };
  return cases;
}

TEST(PlacedImages, OutcomeByKindAndStandard) {
  for (const auto& c : image_cases()) {
    SCOPED_TRACE(c.name);
    Placed p;
    // The frame is 100 by 100 points, while the image must still come out as 24 by 16: placing it
    // doesn't resample it.
    p.place(p.add("file", c.make()));
    const auto rows = list_images(exported(p, with(c.standard, c.compress)));
    ASSERT_EQ(rows.size(), c.smask ? 2U : 1U);
    const auto& r = rows[0];
    EXPECT_EQ(r.type, "image");
    EXPECT_EQ(r.width, 24);
    EXPECT_EQ(r.height, 16);
    EXPECT_EQ(r.color, c.color);
    EXPECT_EQ(r.comp, c.comp);
    EXPECT_EQ(r.bpc, c.bpc);
    EXPECT_EQ(r.enc, c.enc);
    EXPECT_EQ(r.interp, c.interp);
    if (c.smask) {
      EXPECT_EQ(rows[1].type, "smask");
      EXPECT_EQ(rows[1].color, "gray");
    }
  }
}

TEST(PlacedImages, ProfilesEmbeddedAreTheFilesOrBuiltInSrgb) {
  struct Case {
    const char* name;
    std::function<Buffer()> make;
    Standard standard;
    const char* description;
  };
  // The cases all use PDF/X-4, where these images come out ICC-based, so there is a profile to
  // extract. A tagged file has to keep its own and an untagged one gets sRGB. The description may
  // stand anywhere in iccdump's output.
  const Case cases[] = {
      {"tagged jpeg", [] { return fx::magick(pattern() + " -profile " + k_adobe, "adobe.jpg"); }, Standard::pdf_x4, "Adobe RGB"},
      {"untagged jpeg", [] { return fx::magick(pattern(), "rgb.jpg"); }, Standard::pdf_x4, "sRGB"},
      {"untagged png", [] { return fx::magick(pattern(), "PNG24:opaque.png"); }, Standard::pdf_x4, "sRGB"},
      {"grey png", [] { return fx::magick(pattern() + " -colorspace Gray -depth 16 -define png:bit-depth=16 -define png:color-type=0 -profile " + k_grey, "PNG:grey.png"); }, Standard::pdf_x4, "Gray"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Placed p;
    p.place(p.add("file", c.make()));
    const auto profiles = image_profiles(exported(p, with(c.standard)));
    ASSERT_EQ(profiles.size(), 1U);
    const auto dump = iccdump(profiles[0]);
    EXPECT_NE(dump.find(c.description), std::string::npos) << dump;
  }
}

TEST(PlacedImages, AdobeCmykJpegIsDecodedInverted) {
  Placed p;
  p.place(p.add("adobe.jpg", cmyk_jpeg(true, false)));
  p.place(p.add("plain.jpg", cmyk_jpeg(false, false)), {200, 50, 300, 150});
  const std::string pdf = exported(p, with(Standard::none));
  // Adobe's CMYK JPEGs store ink inverted, and this array undoes it: a sample of 255 maps to 0 and
  // 0 maps to 1. Both spellings together must occur once, so the JPEG without the marker must not
  // get the array.
  EXPECT_EQ(test_export::count(pdf, "/Decode[1 0 1 0 1 0 1 0]") + test_export::count(pdf, "/Decode [1 0 1 0 1 0 1 0]"),
            1U);
}

TEST(PlacedImages, LosslessRowsRoundTripPixelEqual) {
  const char* lossless[] = {"png interlaced", "png alpha", "gif", "webp", "png palette"};
  for (const auto& c : image_cases()) {
    if (std::find_if(std::begin(lossless), std::end(lossless), [&](const char* n) { return std::string(n) == c.name; }) ==
        std::end(lossless))
      continue;
    SCOPED_TRACE(c.name);
    // Made once, so the placed bytes and those decoded for comparison are the same.
    const Buffer file = c.make();
    Placed p;
    p.place(p.add("file", file));
    test_pdf::TempFile pdf(exported(p, with(c.standard, c.compress)));
    // pdfimages appends -000.png, -001.png and so on in listing order, so the image is 000 and its
    // soft mask 001.
    const std::string prefix = (fx::scratch() / "round").string();
    ASSERT_EQ(test_tools::run_command(fmt::format("pdfimages -png {} {}", pdf.path(), prefix)).status, 0);
    const auto want = ::vt::images::decode_rgba(file);
    ASSERT_TRUE(want);
    const Buffer colour = fx::magick_rgba(prefix + "-000.png");
    ASSERT_EQ(colour.size(), want->pixels.size());
    std::size_t differing = 0;
    const bool with_alpha = c.smask;
    const Buffer alpha = with_alpha ? fx::magick_rgba(prefix + "-001.png") : Buffer{};
    for (std::size_t i = 0; i < colour.size() / 4; ++i) {
      for (int k = 0; k < 3; ++k) differing += colour[i * 4 + k] != want->pixels[i * 4 + k];
      // The mask is read back as grey in RGBA, so its first channel holds the alpha, to be
      // compared with the fourth channel of the original.
      if (with_alpha) differing += alpha[i * 4] != want->pixels[i * 4 + 3];
    }
    EXPECT_EQ(differing, 0U);
  }
}

TEST(PlacedImages, TenPlacementsConvertOnceAndWarnOnce) {
  Placed p;
  const auto good = p.add("photo.png", fx::magick(pattern(), "PNG24:opaque.png"));
  // Starts like a PNG but holds no image, so decoding has to fail.
  const auto bad = p.add("broken.png", Buffer{0x89, 'P', 'N', 'G', 1, 2, 3});
  for (int i = 0; i < 10; ++i) {
    p.place(good, {10.0 + i * 50, 10, 50.0 + i * 50, 50});
    p.place(bad, {10.0 + i * 50, 100, 50.0 + i * 50, 150});
  }
  // The same bytes again under another asset share the conversion.
  doc::Asset copy = *p.d.assets->at(good);
  // A new id and link make it a separate asset, while the bytes stay those of photo.png.
  copy.id = doc::AssetId{p.d.alloc()};
  copy.link = "elsewhere.png";
  p.place(p.d.add_asset(std::move(copy)), {10, 300, 50, 340});
  std::vector<std::string> warnings;
  const std::string pdf = exported(p, with(Standard::none), &warnings);
  const auto rows = list_images(pdf);
  // Ten placements of the photo and one of its copy; the broken file gives none. One object number
  // for all the rows shows that the image is stored once.
  ASSERT_EQ(rows.size(), 11U);
  for (const auto& r : rows) EXPECT_EQ(r.object, rows[0].object);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "image `broken.png` could not be decoded and was skipped"), 1);
  // Sharing the object must not lose placements: the page still paints 11 times.
  EXPECT_EQ(test_export::count(test_export::trace(pdf), "<fill_image"), 11U);
}

TEST(PlacedImages, MissingFileIsSaidWithItsPath) {
  Placed p;
  doc::Asset a;
  a.id = doc::AssetId{p.d.alloc()};
  a.name = "gone.png";
  a.mime = "image/png";
  // A link without bytes is reported as missing, with the path, unlike bytes that are there but
  // can't be decoded.
  a.link = "/photos/gone.png";
  p.place(p.d.add_asset(std::move(a)));
  std::vector<std::string> warnings;
  const std::string pdf = exported(p, with(Standard::none), &warnings);
  EXPECT_TRUE(list_images(pdf).empty());
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "image `gone.png` is missing (/photos/gone.png) and was skipped"),
            warnings.end());
}

}  // namespace
}  // namespace vt::pdf
