// The program's EPUB and HTML writer behind "file.exportEpub", "file.exportFixedEpub" and
// "file.exportHtml": packages epubcheck passes, with a placed PDF page and a TIFF converted to PNG
// through the image seam, written to a path or answered as Base64 or text.

#include "engine/cmd/export/epub.h"
#include "engine/tests/export/export_kit.h"
#include "images/codec.h"

namespace vt::engine::export_kit {
namespace {

namespace formats = cmd::export_::formats;

// A file that can't be opened reads as an empty string, so a converter or exporter that wrote
// nothing shows up as a failed comparison, not as an error here.
std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string quoted(const TempFile& f) { return test_tools::shell_quote(f.path().string()); }

// The redirect puts the checker's error stream into `out`, where the assertions print it, and
// `--failonwarnings` turns a mere warning into a non-zero status.
test_tools::ToolRun epubcheck(const TempFile& f) {
  return test_tools::run_command("java -jar /usr/share/java/epubcheck.jar --failonwarnings " + quoted(f) + " 2>&1");
}

// One name a line in the order the archive stores them, which is what lets the tests check the
// first entry and which entry follows which.
std::string entry_names(const TempFile& f) {
  return test_tools::command_output("unzip -Z1 " + quoted(f));
}

/// A 3 × 2 TIFF by Pillow.
doc::Bytes tiff() {
  const TempFile f("scan.tif");
  test_tools::run_command("/usr/bin/python3 -c " +
                          test_tools::shell_quote("import sys\nfrom PIL import Image\n"
                                                  "Image.new('RGB', (3, 2), (10, 200, 30)).save(sys.argv[1], 'TIFF')\n") +
                          " " + quoted(f));
  const std::string bytes = text_of(f.path());
  return {bytes.begin(), bytes.end()};
}

struct EpubProgram : ::testing::Test {
  Stage stage{2};
  EpubProgram() {
    stage.text(0, {20, 20, 280, 120}, "The first page's words.");
    stage.text(1, {20, 20, 280, 120}, "The second page's words.");
    // A page of a PDF the program itself wrote, and a TIFF: neither is a type a reading system must show.
    const std::string pdf = stage.export_pdf(Value::object());
    stage.change([&](doc::Document& d) {
      // Adds the asset and a rectangle frame that shows it on spread 1. The graphic links the id
      // `add_asset` returns and takes the frame's size: {20, 150, 140, 310} gives 120 × 160 pt.
      const auto add = [&](std::string name, std::string mime, doc::Bytes bytes, geom::Rect r, std::string alt) {
        doc::Asset a;
        a.id = doc::AssetId{d.alloc()};
        a.name = std::move(name);
        a.mime = std::move(mime);
        a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
        const doc::AssetId id = d.add_asset(std::move(a));
        doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                         geom::shapes::rectangle(r));
        doc::Graphic g;
        g.asset = id;
        g.size = {r.width(), r.height()};
        item.content.kind = g;
        // An empty text counts as no alt text, which is what makes scan.tif the one asset with a
        // warning.
        item.extras.make_mut().alt_text = std::move(alt);
        EXPECT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(1), std::move(item)));
      };
      add("page.pdf", "application/pdf", doc::Bytes(pdf.begin(), pdf.end()), {20, 150, 140, 310}, "A page");
      add("scan.tif", "image/tiff", tiff(), {160, 150, 280, 310}, "");
    });
  }
};

TEST_F(EpubProgram, TheThreeCommandsWriteWhatTheCheckersRead) {
  // Reflowable, to a path: the converted pictures are PNG files of the package.
  const TempFile book("book.epub");
  const auto epub = stage.session.execute("file.exportEpub", Value{{"path", book.path().string()}, {"cover", true}});
  ASSERT_TRUE(epub) << epub.error().text();
  EXPECT_EQ((*epub)["warnings"],
            (Value{"scan.tif: no alt text (Object Export Options); exported as decorative (alt=\"\")"}));
  const test_tools::ToolRun check = epubcheck(book);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
  const std::string names = entry_names(book);
  // The EPUB container format wants `mimetype` as the first entry, so its place in the archive is
  // checked and not just its presence.
  EXPECT_TRUE(names.starts_with("mimetype\n")) << names;
  EXPECT_NE(names.find("OEBPS/images/page-"), std::string::npos) << names;
  EXPECT_NE(names.find("OEBPS/images/scan-"), std::string::npos) << names;
  EXPECT_NE(names.find("OEBPS/images/cover.png"), std::string::npos) << names;
  EXPECT_EQ(names.find(".pdf"), std::string::npos) << names;
  EXPECT_EQ(names.find(".tif"), std::string::npos) << names;
  const std::string plain = test_tools::command_output("pandoc -f epub -t plain " + quoted(book));
  // A missing first text gives `npos`, the largest value, and fails here. A missing second text
  // would pass this line for the same reason, hence the separate check after it.
  EXPECT_LT(plain.find("The first page's words."), plain.find("The second page's words.")) << plain;
  EXPECT_NE(plain.find("The second page's words."), std::string::npos) << plain;

  // Reflowable as Base64: the same package but for its modification time.
  const auto answered = stage.session.execute("file.exportEpub", Value::object());
  ASSERT_TRUE(answered) << answered.error().text();
  const auto decoded = base::base64::decode((*answered)["base64"].get<std::string>());
  ASSERT_TRUE(decoded);
  // `bytes` counts the package's own bytes, not the longer Base64 text.
  EXPECT_EQ((*answered)["bytes"], decoded->size());
  const TempFile again("again.epub", std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()));
  EXPECT_EQ(epubcheck(again).status, 0);

  // Fixed layout, one document a page.
  const TempFile fixed("fixed.epub");
  const auto pages = stage.session.execute("file.exportFixedEpub", Value{{"path", fixed.path().string()}});
  ASSERT_TRUE(pages) << pages.error().text();
  EXPECT_EQ((*pages)["pages"], 2);
  const test_tools::ToolRun fixed_check = epubcheck(fixed);
  EXPECT_EQ(fixed_check.status, 0) << fixed_check.out;
  const std::string fixed_names = entry_names(fixed);
  // The newline between the two names ties them together: the second page's document must be
  // followed directly by its picture.
  EXPECT_NE(fixed_names.find("OEBPS/page2.xhtml\nOEBPS/pages/p2.png\n"), std::string::npos) << fixed_names;
  const std::string page2 =
      test_tools::command_output("unzip -p " + quoted(fixed) + " OEBPS/page2.xhtml");
  EXPECT_NE(page2.find("The second page's words.<br/>"), std::string::npos) << page2;

  // HTML through the scenario runner: the text answered, every picture a data URL.
  const auto html = stage.session.execute("file.exportHtml", Value::object());
  ASSERT_TRUE(html) << html.error().text();
  const std::string page = (*html)["text"].get<std::string>();
  // No internal asset reference may be left in the text, since a page on its own has nothing to
  // resolve it with.
  EXPECT_EQ(page.find("vt-asset:"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"data:image/png;base64,"), std::string::npos) << page.substr(0, 2000);
  EXPECT_EQ(page.find("data:application/pdf"), std::string::npos);
  // The whole earlier answer is expected again, so the HTML must come out the same from one run to
  // the next. The packages below can't be compared like this and are checked at single result
  // paths.
  stage.step("file.exportHtml", Value::object(), Value{{"result", *html}});
  // Both packages through the scenario runner too (their bytes carry the clock's time).
  stage.step("file.exportEpub", Value{{"cover", true}}, Value{{"at", Value{{"/warnings", (*epub)["warnings"]}}}});
  stage.step("file.exportFixedEpub", Value::object(), Value{{"at", Value{{"/pages", 2}}}});
  const TempFile written("page.html");
  const auto to_path = stage.session.execute("file.exportHtml", Value{{"path", written.path().string()}});
  ASSERT_TRUE(to_path) << to_path.error().text();
  EXPECT_EQ(text_of(written.path()), page);
}

TEST_F(EpubProgram, APlacedPdfGoesInAsThePageItPlaces) {
  const formats::EpubWriter& seam = stage.session.seams().epub;
  // Sets which page of page.pdf is shown, exports HTML through the seam and returns that picture's
  // Base64 text. The change stays in the document after the call.
  const auto picture_of_page = [&](std::uint32_t page) {
    stage.change([&](doc::Document& d) {
      for (const auto& [id, asset] : *d.assets)
        if (asset->name == "page.pdf") {
          doc::Asset changed = *asset;
          changed.page = page;
          // The changed copy goes in under the same id, so the item that places the PDF needs no
          // edit.
          d.assets.make_mut().insert_or_assign(id, base::Shared<doc::Asset>(std::move(changed)));
          break;
        }
    });
    const auto html = seam.html(stage.doc(), {});
    EXPECT_TRUE(html);
    // Finds the payload from its end: the quote that closes the address stands right before this
    // alt text, and the search back from there stops at the nearest `base64,`, whose 7 characters
    // are skipped. Searching forward could hit the other picture.
    const std::size_t end = html->find("\" alt=\"A page\"");
    const std::size_t start = html->rfind("base64,", end) + 7;
    return html->substr(start, end - start);
  };
  // Pages count from 0. The second call leaves the asset on page 1, the page decoded below for
  // comparison.
  const std::string first = picture_of_page(0), second = picture_of_page(1);
  EXPECT_NE(first, second);
  const doc::Asset* pdf = nullptr;
  for (const auto& [id, asset] : *stage.doc().assets)
    if (asset->name == "page.pdf") pdf = &*asset;
  ASSERT_NE(pdf, nullptr);
  std::optional<Pixmap> px = stage.session.seams().decode_pixmap(*pdf->bytes, 1, 0);
  ASSERT_TRUE(px);
  // Width and height are read before the pixels are moved out, as a braced list is evaluated from
  // left to right.
  const auto png = images::codec::encode_png(images::RgbaImage{px->width, px->height, std::move(px->pixels)});
  ASSERT_TRUE(png);
  EXPECT_EQ(second, base::base64::encode(*png));
}

TEST_F(EpubProgram, AFixedLayoutWithoutPagesIsRefusedAndTheQueriesAnswer) {
  const formats::EpubWriter& seam = stage.session.seams().epub;
  // The empty page list alone causes the refusal; the document itself has two pages.
  const auto none = seam.fixed_epub(stage.doc(), {}, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "a fixed-layout EPUB needs at least one page");
  // Two text frames and two placed graphics make four blocks.
  EXPECT_EQ(seam.reading_order(stage.doc()).size(), 4u);
  EXPECT_EQ(seam.images_without_alt(stage.doc()), (std::vector<std::string>{"scan.tif"}));
}

}  // namespace
}  // namespace vt::engine::export_kit
