// "file.exportPptx": its parameters as the writer receives them, which items go in as images, the
// result, the default that answers "not built yet", and the package the program's seams write.

#include <cstdlib>

#include "color/swatch.h"
#include "engine/cmd/export/formats.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine::export_kit {
namespace {

namespace formats = cmd::export_::formats;

/// Records the last request; its presentation is "pptx" of one slide a page.
struct Recorder {
  // Set only when the writer is reached, so the tests read it after an export that succeeded.
  std::optional<formats::PptxRequest> request;
  // The items the second function reports as impossible to show; a test may change the set between
  // exports, since it is looked up at each call.
  std::set<doc::ItemId> unshowable;
  // Both functions hold a pointer to this recorder, so it must outlive the writer it returns.
  // Calling this again gives another writer over the same state.
  formats::PptxWriter writer() {
    return {[this](const doc::Document& d, compose::cache::Cache&, const formats::PptxRequest& r)
                -> std::expected<formats::PptxOutput, std::string> {
              // The request is copied, so it can still be read after the export has returned.
              request = r;
              return formats::PptxOutput{{'p', 'p', 't', 'x'}, {"a warning"}, static_cast<std::uint32_t>(d.page_count())};
            },
            [this](const doc::Document&, const doc::Item& item) { return unshowable.contains(item.id); }};
  }
};

TEST(ExportPptx, ParametersAsTheWriterGetsThem) {
  Stage stage(3);
  Recorder rec;
  struct Case {
    Value params;
    bool reflow, embed, rasterize;
  };
  // Here the flags work the other way round from those of the PDF export: "embedFonts" and
  // "rasterize" are on by default and only the JSON value false turns them off, so null, 0 and
  // "no" leave them on. A "lineBreaks" that is not a string counts as "keep".
  const std::vector<Case> cases{
      {Value::object(), false, true, true},
      {Value{{"lineBreaks", "reflow"}}, true, true, true},
      {Value{{"lineBreaks", 3}, {"embedFonts", nullptr}, {"rasterize", 0}}, false, true, true},
      {Value{{"lineBreaks", "keep"}, {"embedFonts", false}, {"rasterize", false}}, false, false, false},
      {Value{{"embedFonts", "no"}, {"rasterize", true}}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.dump());
    const auto r = formats::export_pptx_with(stage.session, c.params, rec.writer());
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(rec.request->reflow, c.reflow);
    EXPECT_EQ(rec.request->embed_fonts, c.embed);
    EXPECT_EQ(rec.request->rasterize, c.rasterize);
    EXPECT_EQ(rec.request->pages, std::nullopt);
    // The base64 is that of the writer's four bytes. The warnings are the writer's own alone, as
    // no item went in as an image.
    EXPECT_EQ(*r, (Value{{"base64", "cHB0eA=="}, {"bytes", 4}, {"slides", 3}, {"warnings", {"a warning"}}}));
  }
  // "3,1" arrives as {2, 0}: counted from 0 and in the order written, not sorted. The author is
  // dropped for not being a string.
  const auto some = formats::export_pptx_with(stage.session, Value{{"pages", "3,1"}, {"title", "T"}, {"author", 5}}, rec.writer());
  ASSERT_TRUE(some);
  EXPECT_EQ(rec.request->pages, (std::vector<std::uint32_t>{2, 0}));
  EXPECT_EQ(rec.request->title, "T");
  EXPECT_EQ(rec.request->author, std::nullopt);

  // A "lineBreaks" string is matched by exact case and refused if unknown, unlike the number 3
  // above. The refusals name this command and not the PDF export.
  for (const auto& [params, message] : std::vector<std::pair<Value, std::string>>{
           {Value{{"lineBreaks", "Reflow"}}, "unknown lineBreaks `Reflow` (keep, reflow)"},
           {Value{{"pages", 0}}, "bad page 0"}}) {
    const auto r = formats::export_pptx_with(stage.session, params, rec.writer());
    ASSERT_FALSE(r) << params.dump();
    EXPECT_EQ(r.error().text(), "invalid parameters for `file.exportPptx`: " + message);
  }
}

TEST(ExportPptx, WhatGoesInAsImages) {
  Stage stage(1);
  Recorder rec;
  const doc::ItemId marked = stage.rect(0, {10, 10, 60, 60}, [](doc::Item& i) { i.extras.make_mut().export_options.make_mut().rasterize = true; });
  // Marked like the first item but hidden, so it must not be counted; if it were, the first check
  // below would report 3.
  stage.rect(0, {70, 10, 120, 60}, [](doc::Item& i) {
    i.extras.make_mut().export_options.make_mut().rasterize = true;
    i.hidden = true;
  });
  const doc::ItemId odd = stage.rect(0, {10, 70, 60, 120});
  rec.unshowable = {odd};
  // The lambda returns a value, which rules out ASSERT; a failed export is recorded and gives a
  // null that matches none of the expected lists.
  const auto warnings = [&](const Value& params) {
    const auto r = formats::export_pptx_with(stage.session, params, rec.writer());
    EXPECT_TRUE(r) << r.error().text();
    return r ? (*r)["warnings"] : Value();
  };
  // The two are the marked item and the one the writer cannot show.
  EXPECT_EQ(warnings(Value::object()), (Value{"a warning", "2 object(s) went in as images"}));
  // Turning "rasterize" off overrules the item's own mark, but the item that cannot be shown still
  // goes in as an image.
  EXPECT_EQ(warnings(Value{{"rasterize", false}}), (Value{"a warning", "1 object(s) went in as images"}));
  rec.unshowable.clear();
  stage.change([&](doc::Document& d) { d.item_mut(marked)->extras.make_mut().export_options.make_mut().rasterize = false; });
  // With nothing to count, the message is left out altogether and does not say 0.
  EXPECT_EQ(warnings(Value::object()), (Value{"a warning"}));
}

TEST(ExportPptx, WithoutThePresentationLibraryTheSeamAnswersNotBuilt) {
  Session session(command_registry(), default_seams());
  // A document is opened first, so that the export gets as far as the writer's seam.
  ASSERT_TRUE(session.execute("file.new", Value::object()));
  const auto r = session.execute("file.exportPptx", Value::object());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "not built yet");
}

TEST(ExportPptx, ThroughTheProgramsSeamsTheChosenPagesBecomeAPackage) {
  Stage stage(3);
  // Index 1 is page 2, the first of the chosen pages.
  stage.rect(1, {10, 10, 60, 60});
  const auto r = stage.session.execute("file.exportPptx", Value{{"pages", "2-3"}, {"title", "Deck"}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["slides"], 2);
  EXPECT_EQ((*r)["warnings"], Value::array());
  const std::vector<std::uint8_t> bytes = base::base64_decode((*r)["base64"].get<std::string>());
  EXPECT_EQ((*r)["bytes"], bytes.size());
  // File names are stored uncompressed in a ZIP archive, so they can be searched for in the raw
  // bytes.
  const std::string text(bytes.begin(), bytes.end());
  ASSERT_TRUE(text.starts_with("PK\x03\x04"));
  EXPECT_NE(text.find("ppt/slides/slide2.xml"), std::string::npos);
  // Slides are numbered by their place in the selection: page 3 of the document becomes slide 2,
  // and there is no slide 3.
  EXPECT_EQ(text.find("ppt/slides/slide3.xml"), std::string::npos);
}

TEST(ExportPptx, ThroughTheProgramsSeamsWhatOnlyAPictureCanShowGoesInAsAnImageUnlessAsked) {
  Stage stage(1);
  stage.rect(0, {10, 10, 60, 60}, [](doc::Item& i) { i.effects.make_mut().bevel.on = true; });
  // A plain rectangle beside the bevelled one; the count of 1 below shows that it stays an object.
  stage.rect(0, {70, 10, 120, 60});
  const auto warnings = [&](const Value& params) {
    const auto r = stage.session.execute("file.exportPptx", params);
    EXPECT_TRUE(r) << r.error().text();
    return r ? (*r)["warnings"] : Value();
  };
  EXPECT_EQ(warnings(Value::object()), (Value{"1 object(s) went in as images"}));
  // With "rasterize" off the bevelled item is approximated instead of pictured, and the warning
  // has to say so.
  EXPECT_EQ(warnings(Value{{"rasterize", false}}),
            (Value{"some effects (inner glow, bevel and emboss, satin, gradient and directional feather), type on a path "
                   "and placed PDF/EPS graphics can't be exported as PowerPoint objects; rasterise them (Object Export "
                   "Options) or they are approximated"}));
}

/// The pixels of a one-page PDF of 200 × 150 pt drawn at 144 pixels an inch, through poppler: P6 bytes after the header.
std::vector<std::uint8_t> pixels_of(const std::filesystem::path& pdf) {
  // With -singlefile, pdftoppm adds only ".ppm" to the name it is given, so the picture lands
  // beside the PDF.
  const std::string stem = (pdf.parent_path() / pdf.stem()).string();
  // The size is forced to 400 × 300 pixels, two to a point, so that both PDFs give buffers of
  // equal length even if their page sizes differ slightly.
  if (std::system(fmt::format("pdftoppm -scale-to-x 400 -scale-to-y 300 -f 1 -l 1 -singlefile '{}' '{}' > /dev/null 2>&1", pdf.string(), stem).c_str()) != 0)
    return {};
  std::ifstream in(stem + ".ppm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one white-space byte separates the header from the pixels. Skipping more could swallow
  // pixels whose value happens to be that of a blank.
  in.get();
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  // A short read leaves the stream failed and gives an empty vector, which the callers detect by
  // its size.
  return magic == "P6" && in ? px : std::vector<std::uint8_t>{};
}

/// The mean absolute difference of each channel; the largest of the three.
double mean_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Both buffers must have the same length and not be empty; the test asserts this before each
  // call. The channels are summed apart so that a difference in one is not diluted by the other
  // two.
  std::array<double, 3> sum{};
  for (std::size_t i = 0; i < a.size(); ++i) sum[i % 3] += std::abs(int(a[i]) - int(b[i]));
  return std::ranges::max(sum) / static_cast<double>(a.size() / 3);
}

TEST(ExportPptx, LibreOfficeDrawsTheSlideAsOurPdfDrawsThePage) {
  if (std::system("command -v soffice > /dev/null && command -v pdftoppm > /dev/null && command -v convert > /dev/null") != 0)
    GTEST_SKIP() << "LibreOffice, poppler's pdftoppm or ImageMagick is not installed";
  const TempFile work("page.pdf");
  const std::filesystem::path dir = work.path().parent_path();
  // The colour changes over the height of the picture, so its placing shows inside it and not just
  // at its edges.
  ASSERT_EQ(std::system(fmt::format("convert -size 60x40 gradient:'#0040ff'-'#00c080' 'PNG24:{}/photo.png'", dir.string()).c_str()), 0);
  std::ifstream in(dir / "photo.png", std::ios::binary);
  const doc::Bytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A page that the pictures dominate: one upright, one cropped by its frame, and a turned shape.
  Stage stage(1, 200, 150);
  doc::AssetId asset;
  stage.change([&](doc::Document& d) {
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = "photo.png";
    a.mime = "image/png";
    a.bytes = base::Shared<doc::Bytes>(png);
    asset = d.add_asset(std::move(a));
  });
  const auto picture = [&](geom::Rect frame, geom::Affine xf) {
    return stage.rect(0, frame, [&](doc::Item& item) {
      // Without a fill the frame paints nothing of its own, and only the picture is compared.
      item.fill.make_mut().swatch = "[None]";
      doc::Graphic g;
      g.asset = asset;
      g.size = {60, 40};
      g.xf = xf;
      item.content.kind = g;
    });
  };
  // Scaled by 2, the 60 × 40 picture measures 120 × 80 pt and fills this frame exactly.
  const doc::ItemId moved = picture({20, 20, 140, 100}, geom::Affine::translate({20, 20}) * geom::Affine::scale(2));
  // Unscaled and starting at x = 140, the picture reaches to 200, while the frame shows only 150
  // to 180: 10 pt are cut off on the left and 20 on the right.
  picture({150, 30, 180, 70}, geom::Affine::translate({140, 30}));
  // In RGB, which both sides write as it is; the page's process black would measure two colour
  // conversions instead of the geometry.
  stage.change([](doc::Document& d) { d.swatches_mut().push_back(color::Swatch::color("Red", color::Color::rgb(1, 0, 0))); });
  stage.rect(0, {40, 110, 90, 140}, [](doc::Item& i) {
    i.fill.make_mut().swatch = "Red";
    // The point (65, 125) is the centre of the rectangle, so it turns in place.
    i.xf = geom::Affine::rotate_about(0.3, {65, 125});
  });

  const std::string ours = stage.export_pdf(Value::object());
  ASSERT_FALSE(ours.empty());
  std::ofstream(work.path(), std::ios::binary).write(ours.data(), static_cast<std::streamsize>(ours.size()));
  const std::vector<std::uint8_t> page = pixels_of(work.path());
  ASSERT_EQ(page.size(), 400u * 300 * 3);
  const auto slide = [&] {
    const auto r = stage.session.execute("file.exportPptx", Value::object());
    EXPECT_TRUE(r) << r.error().text();
    if (!r) return std::vector<std::uint8_t>{};
    const std::vector<std::uint8_t> bytes = base::base64_decode((*r)["base64"].get<std::string>());
    std::ofstream(dir / "deck.pptx", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The second call must not measure the first call's PDF if the conversion leaves no new one.
    std::filesystem::remove(dir / "deck.pdf");
    // HOME points into the test's folder, which keeps LibreOffice away from the user's own
    // profile, and the timeout ends a conversion that hangs.
    if (std::system(fmt::format("HOME='{0}' timeout 180 soffice --headless --convert-to pdf --outdir '{0}' '{0}/deck.pptx' > /dev/null 2>&1",
                                dir.string()).c_str()) != 0)
      return std::vector<std::uint8_t>{};
    return pixels_of(dir / "deck.pdf");
  };
  const std::vector<std::uint8_t> drawn = slide();
  ASSERT_EQ(drawn.size(), page.size());
  const double same = mean_difference(drawn, page);
  // On a scale of 0 to 255 this leaves room for two renderers smoothing edges differently.
  EXPECT_LT(same, 1.5);
  // The check sees a picture 5 pt out of place.
  stage.change([&](doc::Document& d) { d.item_mut(moved)->xf = geom::Affine::translate({5, 0}); });
  const std::vector<std::uint8_t> shifted = slide();
  ASSERT_EQ(shifted.size(), page.size());
  EXPECT_GT(mean_difference(shifted, page), 3.0) << "in place: " << same;
}

}  // namespace
}  // namespace vt::engine::export_kit
