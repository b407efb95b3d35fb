// IDML packages with placed pictures opened through the program's seams: the engine's link reader
// is the only road to the disk, and an imported picture draws as the same file placed natively.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/file_access.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "idml/tests/kit/package_kit.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

using namespace interchange_kit;
using place_kit::magick;
using place_kit::read_all;
using place_kit::scratch;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the
// returned path names a finished file. A file left at that path by an earlier run is truncated.
fs::path write(const fs::path& at, const Bytes& bytes) {
  std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return at;
}

std::string uri(const fs::path& p) { return "file://" + p.string(); }

// Looks on the first spread alone, by item order, and the item at `i` must hold a graphic. The
// reference points into `d`, so the document has to outlive it.
const doc::Graphic& graphic_at(const doc::Document& d, std::size_t i) { return *d.spreads->at(0)->items.at(i)->content.graphic(); }
// Goes by way of the graphic's asset id, so `i` counts frames, not assets: two frames that share
// an asset give the same one.
const doc::Asset& asset_at(const doc::Document& d, std::size_t i) { return *d.assets->at(graphic_at(d, i).asset); }

// The size is that of the 4 × 3 picture made below, and `embedded` stays empty, so the bytes can
// come from the linked file alone.
idml::kit::PictureFrame linking(const fs::path& file, double x) {
  return {.box = {x, 100, x + 100, 200}, .size = {4, 3}, .uri = uri(file), .embedded = {}, .scale = 1.0};
}

// Opens one package twice, first with no scope and then under a scope that grants the job's
// folder. The frames' order in the package gives the indices used throughout: 0 and 1 the photo, 2
// the outside file, 3 the text file, 4 the FIFO, 5 a file that is never made.
TEST(IdmlPictures, LinkedFilesComeThroughTheEnginesReaderOnceEach) {
  const fs::path job = scratch() / "pictures-job";
  const fs::path away = scratch() / "pictures-elsewhere";
  fs::create_directories(job / "Links");
  fs::create_directories(away);
  const fs::path photo = job / "Links" / "photo.png";
  fs::copy_file(magick("-size 4x3 xc:red", "pictures-photo.png"), photo, fs::copy_options::overwrite_existing);
  const fs::path outside = away / "outside.png";
  fs::copy_file(photo, outside, fs::copy_options::overwrite_existing);
  const fs::path note = write(job / "Links" / "notes.txt", Bytes{'a', ' ', 'k', 'e', 'y', '\n'});
  const fs::path fifo = job / "Links" / "pipe.png";
  // mkfifo fails on a path that exists, so a pipe left by a run that stopped early has to go
  // first.
  fs::remove(fifo);
  // Nothing ever opens the writing end, so a plain blocking open for reading would hang the test
  // here; that `open` returns at all is part of the check.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path idml = write(job / "job.idml", idml::kit::picture_package({linking(photo, 0), linking(photo, 110), linking(outside, 220),
                                                                            linking(note, 330), linking(fifo, 440),
                                                                            linking(job / "Links" / "gone.png", 0)}));
  // Makes a new session for each call, so the second opening can't profit from what the first one
  // read. The document is copied out because the session ends with the lambda.
  const auto open = [&] {
    Session session{command_registry(), program_seams()};
    const CmdResult r = session.execute("file.open", json::Value{{"path", idml.string()}});
    EXPECT_TRUE(r) << r.error().text();
    return std::pair{r ? strings(r->at("warnings")) : std::vector<std::string>{}, *session.active()->doc};
  };
  {
    const auto [warnings, d] = open();
    EXPECT_EQ(graphic_at(d, 0).asset, graphic_at(d, 1).asset) << "two frames on one file: one asset";
    EXPECT_EQ(*asset_at(d, 0).bytes, read_all(photo));
    EXPECT_EQ(asset_at(d, 0).link, fs::canonical(photo).string());
    EXPECT_EQ(*asset_at(d, 2).bytes, read_all(outside));
    EXPECT_FALSE(asset_at(d, 3).has_bytes()) << "a text file is not taken in (the engine's reader refuses it first)";
    // A link that was not read keeps the path its URI named, without the scheme. One that was read
    // becomes the canonical path, as checked for the photo above.
    EXPECT_EQ(asset_at(d, 3).link, note.string());
    EXPECT_FALSE(asset_at(d, 4).has_bytes()) << "the FIFO is refused without blocking";
    EXPECT_FALSE(asset_at(d, 5).has_bytes());
    EXPECT_EQ(graphic_at(d, 0).size, (std::array<double, 2>{4, 3}));
    const auto has = [&](const std::string& w) { return std::ranges::find(warnings, w) != warnings.end(); };
    EXPECT_TRUE(has("linked file read from outside the document's folder: " + fs::canonical(outside).string()));
    for (const std::string& w : warnings) EXPECT_EQ(w.find(fs::canonical(photo).string() + ")"), std::string::npos) << w;
  }
  {
    // Under an automation scope granting the job's folder alone, the outside file is not read.
    const file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(
        std::vector<file_access::Root>{*file_access::root_of(job)}, std::vector<file_access::Root>{}));
    // The scope lasts until the block ends, so the whole import runs inside it. The outside file
    // lies in a sibling of the job's folder and falls under none of the granted roots.
    const auto [warnings, d] = open();
    EXPECT_FALSE(asset_at(d, 2).has_bytes());
    EXPECT_EQ(asset_at(d, 2).link, outside.string()) << "the link is kept for a later relink";
    EXPECT_EQ(*asset_at(d, 0).bytes, read_all(photo));
    for (const std::string& w : warnings) EXPECT_EQ(w.find("outside the document's folder"), std::string::npos) << w;
  }
  fs::remove(fifo);
}

TEST(IdmlPictures, APlacedPdfPageTakesTheBoxItsCropNames) {
  const fs::path job = scratch() / "pictures-pdf";
  fs::create_directories(job);
  const fs::path pdf = write(job / "two.pdf", idml::kit::two_page_pdf());
  using idml::xml::El;
  // Bounds of zero width and height leave the graphic without a size, which makes the import take
  // one from the crop box; the last two checks depend on it.
  El graphic = El::make("PDF").attr("Self", "pdf1").attr("ItemTransform", "1 0 0 1 0 0")
                   .child(El::make("Properties").child(El::make("GraphicBounds").attr("Left", "0").attr("Top", "0")
                                                           .attr("Right", "0").attr("Bottom", "0")))
                   .child(El::make("PDFAttribute").attr("PageNumber", "2").attr("PDFCrop", "CropTrim"))
                   .child(El::make("Link").attr("Self", "l").attr("LinkResourceURI", uri(pdf)));
  El spread = El::make("Spread").attr("Self", "sp0").child(
      El::make("Page").attr("Self", "pg0").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 0 0"));
  El array = El::make("PathPointArray");
  for (const char* p : {"10 10", "10 200", "300 200", "300 10"}) array.push(El::make("PathPointType").attr("Anchor", p));
  spread.push(El::make("Rectangle").attr("Self", "f").attr("ItemTransform", "1 0 0 1 0 0")
                  .child(El::make("Properties").child(El::make("PathGeometry").child(
                      El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array)))))
                  .child(std::move(graphic)));
  std::vector<idml::kit::Part> parts;
  parts.push_back({"Spreads/Spread_sp0.xml", idml::kit::part_root("Spread", {std::move(spread)})});
  const fs::path idml = write(job / "pdf.idml", idml::kit::package(idml::kit::designmap({parts[0].name}), parts));
  Session session{command_registry(), program_seams()};
  const CmdResult r = session.execute("file.open", json::Value{{"path", idml.string()}});
  ASSERT_TRUE(r) << r.error().text();
  const doc::Document& d = *session.active()->doc;
  const doc::Asset& a = asset_at(d, 0);
  // The package counts PDF pages from 1 and the asset from 0, so PageNumber 2 becomes page 1.
  EXPECT_EQ(a.page, 1U);
  EXPECT_EQ(a.pdf_crop, doc::PdfCrop::trim);
  // The box pdfinfo reads on the same page, as fractions of the page from its top left.
  const std::array<double, 4> trim = place_kit::pdfinfo_box(pdf, 2, "TrimBox");
  ASSERT_TRUE(a.pdf_box);
  // PDF boxes run left, bottom, right, top with y growing upwards, while the fractions count down
  // from the top, so the two vertical edges are flipped and change places. On this 200 × 100 page
  // a box of 20, 10, 180, 80 would give 0.1, 0.2, 0.9, 0.9.
  const std::array<double, 4> want{trim[0] / 200, 1 - trim[3] / 100, trim[2] / 200, 1 - trim[1] / 100};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR((*a.pdf_box)[k], want[k], 1e-9) << k;
  EXPECT_NEAR(graphic_at(d, 0).size[0], trim[2] - trim[0], 1e-9) << "an unsized graphic takes the box's size";
  EXPECT_NEAR(graphic_at(d, 0).size[1], trim[3] - trim[1], 1e-9);
}

// A renderer and cache of its own for each call keep one drawing from feeding the next. A failed
// render gives an empty vector, and two of those compare equal, so callers check that one side is
// not empty first.
std::vector<std::uint8_t> drawn(const doc::Document& d) {
  render::Renderer renderer;
  compose::cache::Cache cache{compose::cache_seams()};
  const auto page = renderer.render_page(d, cache, 0, false, render::RenderOptions{}, 1.0);
  return page ? page->pixels : std::vector<std::uint8_t>{};
}

TEST(IdmlPictures, AnImportedPictureDrawsAsTheSameFilePlacedInANativeFrame) {
  // A picture of four colours, 40 × 30 pixels at 72 ppi: 40 × 30 points, which "file.place" fits
  // into the frame five times as large; the package places it so.
  const Bytes png = read_all(magick("-size 20x15 xc:red xc:blue +append \\( -size 20x15 xc:lime xc:yellow +append \\) -append "
                                    "-units PixelsPerInch -density 72",
                                    "pictures-quad.png"));
  Session session{command_registry(), program_seams()};
  const CmdResult opened = session.execute(
      "file.openIdml", place_kit::inline_file(idml::kit::picture_package({{.box = {100, 120, 300, 270}, .size = {40, 30}, .uri = {}, .embedded = png, .scale = 5}}),
                                              "quad.idml"));
  ASSERT_TRUE(opened) << opened.error().text();
  // A copy, not a reference: the session's document is changed further down, and the later checks
  // compare it with the state just after the import.
  const doc::Document imported = *session.active()->doc;
  ASSERT_EQ(imported.assets->size(), 1U);

  doc::Document native = letter();
  const doc::ItemId frame = place_kit::empty_frame(native, {100, 120, 300, 270});
  Session placing{command_registry(), program_seams()};
  placing.add_document(DocState(std::move(native)));
  // The doubled braces are fmt's escapes: a frame with id 7 gives {"frame": 7}.
  const CmdResult placed =
      placing.execute("file.place", place_kit::inline_file(png, "quad.png", fmt::format(R"({{"frame": {}}})", frame.value)));
  ASSERT_TRUE(placed) << placed.error().text();
  const doc::Document& by_place = *placing.active()->doc;
  EXPECT_EQ(by_place.assets->size(), 1U);

  const std::vector<std::uint8_t> a = drawn(imported), b = drawn(by_place);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b) << "pixel for pixel";
  // The same file placed again into the imported document shares the imported asset.
  const CmdResult again = session.execute("file.place", place_kit::inline_file(png, "quad.png", R"({"x": 400, "y": 500})"));
  ASSERT_TRUE(again) << again.error().text();
  // With a position in place of a frame the command adds an item of its own, so the items grow to
  // two while the assets stay at one.
  ASSERT_EQ(session.active()->doc->spreads->at(0)->items.size(), 2U);
  EXPECT_EQ(graphic_at(*session.active()->doc, 1).asset, graphic_at(imported, 0).asset);
  EXPECT_EQ(session.active()->doc->assets->size(), 1U);
  // The picture is there: the same page without it differs.
  doc::Document bare = letter();
  // The same empty frame goes on the bare page too, so the picture is what tells the two drawings
  // apart.
  place_kit::empty_frame(bare, {100, 120, 300, 270});
  EXPECT_NE(a, drawn(bare));
}

}  // namespace
}  // namespace vt::engine
