// The reflowable and fixed-layout packages: names and times, the archive's layout, determinism,
// and a matrix of books that epubcheck must pass without an error or a warning, read back by
// xmllint and pandoc.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/styles.h"
#include "doc/table_cells.h"
#include "doc/table_grid.h"
#include "epub/fixed.h"
#include "epub/package.h"
#include "epub/tests/book.h"

namespace vt::epub {
namespace {

using book::TempFile;

// Exports small books built in memory and has other programs judge the result. A test fills a
// doc::Document, calls export_epub or export_fixed_epub, writes the bytes to a TempFile and reads
// that back with unzip, Python, epubcheck, xmllint or pandoc, so the writer is not measured by its
// own reading. The Rich fixture gives several tests the same two-page book. Two tests spoil a good
// package through write_package, to show that epubcheck does notice. exported records a failed
// export as a test failure and returns no bytes, so its caller runs on.
doc::Bytes exported(const doc::Document& d, const EpubOptions& o = {}) {
  auto p = export_epub(d, o);
  EXPECT_TRUE(p) << (p ? "" : p.error().text());
  return p ? std::move(p->bytes) : doc::Bytes{};
}

/// The two FNV-1a hashes of the name and the identifier made of them, by Python.
std::string python_uuid(std::string_view name) {
  // Python's integers do not wrap, so M cuts each product to 64 bits as unsigned C++ arithmetic
  // would. The third group is forced to begin with 5 and the fourth with 8, 9, a or b, the version
  // and variant places of a UUID. The output has no line feed at its end, so it compares directly.
  return test_tools::command_output(
      "/usr/bin/python3 -c " +
      test_tools::shell_quote(
          "import sys\nM = (1 << 64) - 1\n"
          "def h(b, s):\n  for c in b: s = ((s ^ c) * 0x100000001b3) & M\n  return s\n"
          "n = sys.argv[1].encode()\nh1, h2 = h(n, 0xcbf29ce484222325), h(n, 0x84222325cbf29ce4)\n"
          "print('urn:uuid:%08x-%04x-%04x-%04x-%012x' % (h1 >> 32, (h1 & 0xffffffff) >> 16, (h1 & 0xfff) | 0x5000,"
          " ((h2 >> 48) & 0x3fff) | 0x8000, h2 & 0xffffffffffff), end='')\n") +
      " " + test_tools::shell_quote(name));
}

TEST(Package, IdentifierModifiedTimeAndContentsTitle) {
  doc::Document d = book::pages(1);
  d.created = 1700000000;
  EXPECT_EQ(identifier(d, std::nullopt, "Tides"), python_uuid("Tides\n1700000000"));
  EXPECT_EQ(identifier(d, std::string(" \t\n"), "Tides"), python_uuid("Tides\n1700000000"));
  EXPECT_EQ(identifier(d, std::string(" isbn:1 "), "Tides"), " isbn:1 ");
  const std::string generated = identifier(d, std::nullopt, "Another");
  // Nine characters of prefix, eight digits, a hyphen, four digits and a hyphen put the version
  // digit at 23; the variant digit follows five places later at 28.
  EXPECT_EQ(generated[23], '5') << generated;
  EXPECT_NE(std::string_view("89ab").find(generated[28]), std::string_view::npos) << generated;

  struct Time {
    std::int64_t created, modified;
    std::optional<std::int64_t> override_time;
    std::string_view text;
  };
  // An override wins even when it is 0. Without one, whichever of the two times is above 0 is
  // used, and if neither is, a fixed date. 90061 is 86400 + 3600 + 60 + 1, hence one day, one
  // hour, one minute and one second. The last case is the final second with a four-digit year.
  for (const Time& t : {Time{0, 0, std::nullopt, "2026-01-01T00:00:00Z"}, Time{0, 86400, std::nullopt, "1970-01-02T00:00:00Z"},
                        Time{90061, 0, std::nullopt, "1970-01-02T01:01:01Z"}, Time{5, 6, 0, "1970-01-01T00:00:00Z"},
                        Time{0, -5, std::nullopt, "2026-01-01T00:00:00Z"},
                        Time{1, 2, 253402300799, "9999-12-31T23:59:59Z"}})
    EXPECT_EQ(modified(t.created, t.modified, t.override_time), t.text) << t.created << " " << t.modified;

  // The region is ignored, and so is case, so DE_at reads as German; an unknown or empty language
  // gives the English title.
  for (const auto& [language, title] :
       std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"pt-BR", "Índice"}, {"DE_at", "Inhalt"}, {"english", "Contents"}, {"fr", "Table des matières"},
           {"ja", "目次"}, {"zh-Hans", "目录"}, {"", "Contents"}, {"nl", "Inhoud"}, {"e", "Contents"}})
    EXPECT_EQ(contents_title(language), title) << language;
}

TEST(Package, ABookWithoutStoriesAndTheArchivesLayout) {
  doc::Document d = book::pages(1);
  d.title = "Empty & <Bare>";
  EpubOptions o;
  o.modified_at = 0;
  o.author = "";
  const TempFile file("bare.epub", exported(d, o));
  // An EPUB's mimetype entry has to come first, uncompressed and without an extra field, so that
  // its text lies at a fixed offset. The last column is the year: 1980 is the earliest a ZIP entry
  // can hold, and it is the same for all entries whatever the clock says.
  EXPECT_EQ(book::zip_layout(file),
            "mimetype stored 0 1980\nMETA-INF/container.xml deflated 0 1980\nOEBPS/content.opf deflated 0 1980\n"
            "OEBPS/nav.xhtml deflated 0 1980\nOEBPS/style.css deflated 0 1980\nOEBPS/content.xhtml deflated 0 1980\n");
  EXPECT_EQ(book::entry(file, "mimetype"), "application/epub+zip");
  EXPECT_EQ(book::entry(file, "META-INF/container.xml").size(), 240u);
  const std::string opf = book::entry(file, "OEBPS/content.opf");
  // Without stories there is still one chapter file, with an empty body, because a spine needs at
  // least one item.
  EXPECT_NE(opf.find("<manifest>\n<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                     "properties=\"nav\"/>\n<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n"
                     "<item id=\"content\" href=\"content.xhtml\" media-type=\"application/xhtml+xml\"/>\n</manifest>\n"
                     "<spine>\n<itemref idref=\"content\"/>\n</spine>\n"),
            std::string::npos)
      << opf;
  EXPECT_NE(opf.find("<dc:title>Empty &amp; &lt;Bare&gt;</dc:title>"), std::string::npos) << opf;
  EXPECT_NE(opf.find("<dc:language>en</dc:language><dc:creator></dc:creator>\n"), std::string::npos) << opf;
  EXPECT_NE(opf.find("<meta property=\"dcterms:modified\">1970-01-01T00:00:00Z</meta>\n"), std::string::npos) << opf;
  // With nothing to list, the book's title becomes the single entry, as a navigation list may not
  // be empty.
  EXPECT_NE(book::entry(file, "OEBPS/nav.xhtml")
                .find("<ol><li><a href=\"content.xhtml\">Empty &amp; &lt;Bare&gt;</a></li></ol>"),
            std::string::npos);
  EXPECT_NE(book::entry(file, "OEBPS/content.xhtml").find("<body>\n</body>\n</html>\n"), std::string::npos);
  EXPECT_TRUE(book::entries_well_formed(file));
}

TEST(Package, TheCoverIsTypedByItsFirstBytesAndImagesAreStored) {
  doc::Document d = book::pages(1);
  book::text(d, 0, {50, 50, 300, 200}, "Words");
  book::picture(d, 0, {50, 300, 300, 500}, book::asset(d, "shot.png", "image/png", book::png()), "A shot");
  const doc::Bytes jpeg = book::pillow("JPEG");
  struct Case {
    doc::Bytes cover;
    std::string_view path, type;
  };
  // The file name and type follow the cover's own first bytes. The three bytes of the last case
  // fit no known picture and are treated as PNG.
  for (const Case& c : {Case{jpeg, "images/cover.jpg", "image/jpeg"}, Case{book::png(), "images/cover.png", "image/png"},
                        Case{{1, 2, 3}, "images/cover.png", "image/png"}}) {
    SCOPED_TRACE(c.path);
    EpubOptions o;
    o.cover = c.cover;
    const TempFile file("cover.epub", exported(d, o));
    const std::string layout = book::zip_layout(file);
    EXPECT_NE(layout.find(fmt::format("OEBPS/{} stored 0", c.path)), std::string::npos) << layout;
    EXPECT_NE(layout.find("OEBPS/images/shot-"), std::string::npos) << layout;
    EXPECT_NE(layout.find(".png stored 0"), std::string::npos) << layout;
    EXPECT_NE(layout.find("OEBPS/cover.xhtml deflated"), std::string::npos) << layout;
    const std::string opf = book::entry(file, "OEBPS/content.opf");
    EXPECT_NE(opf.find(fmt::format("<item id=\"cover-img\" href=\"{}\" media-type=\"{}\" properties=\"cover-image\"/>",
                                   c.path, c.type)),
              std::string::npos)
        << opf;
    EXPECT_NE(opf.find("<spine>\n<itemref idref=\"cover\"/>\n<itemref idref=\"content\"/>\n"), std::string::npos) << opf;
    EXPECT_EQ(book::entry(file, fmt::format("OEBPS/{}", c.path)), std::string(c.cover.begin(), c.cover.end()));
  }
}

/// Headings that start chapters, notes of both kinds, a table with spans, pictures that must be
/// converted, media, in two stories on two pages.
struct Rich : ::testing::Test {
  doc::Document d = book::pages(2);

  Rich() {
    // Only Chapter carries the split flag: under export tags the book is cut at Chapter, while
    // Section starts chapters only when named as the split style.
    book::tagged_style(d, "Chapter", "h1", true);
    book::tagged_style(d, "Section", "h2", false);

    doc::Story first = book::story(d, "Chapter one\nThe first words.\nA part\nMore words.\nChapter two\nThe end.");
    for (const auto& [k, style] : {std::pair{0, "Chapter"}, std::pair{2, "Section"}, std::pair{4, "Chapter"}}) {
      doc::ParaFormat f;
      f.style = style;
      first.set_para_format(static_cast<std::size_t>(k), f);
    }
    // "Chapter one" with its line feed is 12 characters and "The first words." 16, so 28 is the
    // end of the second paragraph. The endnote asks for len() only after this insertion, so it
    // lands at the story's end whatever the note added.
    EXPECT_TRUE(first.insert_note(28, "A footnote.", doc::ParaFormat{}));
    EXPECT_TRUE(first.insert_endnote(first.len(), "An endnote.", doc::ParaFormat{}));
    book::frame(d, 0, {50, 50, 500, 400}, std::move(first));

    // Lists placed as paragraphs of any tag: numbered from 2 with a nested roman level, then a
    // bullet no list marker draws.
    doc::Story second = book::story(d, "Figures and a table.\nfirst\ninner\nlast\ndash");
    for (std::size_t k = 1; k < 5; ++k) {
      doc::ParaFormat f;
      f.para.set<doc::ParaAttr::list_type>(k == 4 ? doc::ListType::bullets : doc::ListType::numbers);
      // Only the first numbered paragraph sets a start. "last", at k 3, gets neither start nor
      // level and so belongs to the outer list again after the nested one.
      if (k == 1) f.para.set<doc::ParaAttr::start_at>(2u);
      if (k == 2) f.para.set<doc::ParaAttr::list_level>(2u).set<doc::ParaAttr::number_style>(doc::NumberStyle::lower_roman);
      if (k == 4) f.para.set<doc::ParaAttr::bullet_char>(std::string("\u2013"));
      second.set_para_format(k, f);
    }
    doc::Table t = doc::Table::from_strings(d.alloc(), {{"h1", "h2", "h3"}, {"a", "b", "c"}, {"d", "e", "f"}},
                                            doc::ParaFormat{}, doc::CharFormat{}, 300);
    t.set_header_footer(1, 0);
    // With the header in row 0, the first span covers rows 1 and 2 of column 0 and the second
    // covers columns 1 and 2 of row 1, so they do not overlap and neither reaches into the header.
    t.cell_mut(1, 0)->row_span = 2;
    t.cell_mut(1, 1)->col_span = 2;
    EXPECT_TRUE(second.insert_table(second.len(), std::move(t)));
    book::frame(d, 1, {50, 50, 500, 300}, std::move(second));
    book::picture(d, 1, {50, 320, 200, 420}, book::asset(d, "scan.tif", "image/tiff", book::pillow("TIFF")), "A scan");
    // This picture has no alt text and is the one images_without_alt has to name; the clip and the
    // sound below have none either but are not reported.
    book::picture(d, 1, {250, 320, 400, 420}, book::asset(d, "web.webp", "image/webp", book::pillow("WEBP")));
    book::picture(d, 1, {50, 450, 200, 550}, book::asset(d, "clip.mp4", "video/mp4", doc::Bytes(64, 7)));
    book::picture(d, 1, {250, 450, 400, 550}, book::asset(d, "sound.mp3", "audio/mpeg", doc::Bytes(64, 9)));
  }

  EpubOptions options(std::optional<doc::EpubSplit> split) const {
    EpubOptions o;
    o.modified_at = 1767225600;
    o.split = std::move(split);
    o.to_png = book::to_png;
    return o;
  }
};

TEST_F(Rich, EpubcheckFindsNothingAcrossTheMatrix) {
  const doc::Bytes font = book::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // read_file gives no bytes for a file it cannot open, and the embedded fonts case would then
  // test nothing.
  ASSERT_FALSE(font.empty());
  doc::Document bare = book::pages(1);
  struct Case {
    std::string name;
    const doc::Document* doc;
    EpubOptions options;
    std::size_t chapters;
  };
  const doc::EpubSplit off{}, tags{doc::EpubSplit::ExportTags{}}, by_style{doc::EpubSplit::Style{"Section"}};
  // The last number is the chapter files expected. Chapter stands at paragraphs 0 and 4, but the
  // cut at 0 has nothing before it, so export tags give 2 files and not 3. The Section style
  // stands only at paragraph 2 and also gives 2.
  std::vector<Case> cases{{"no stories", &bare, {}, 1},
                          {"split off", &d, options(off), 1},
                          {"split at export tags", &d, options(tags), 2},
                          {"split at a style", &d, options(by_style), 2}};
  EpubOptions fonts = options(off);
  fonts.fonts = {FontView{"DejaVu Sans", "Book", font}};
  cases.push_back({"embedded fonts", &d, fonts, 1});
  EpubOptions cover = options(tags);
  const doc::Bytes cover_png = book::png(60, 80);
  cover.cover = cover_png;
  cases.push_back({"cover", &d, cover, 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = export_epub(*c.doc, c.options);
    ASSERT_TRUE(p) << p.error().text();
    // The streamed front() is evaluated only when the check fails, which is when there is a first
    // warning.
    EXPECT_TRUE(p->warnings.empty()) << p->warnings.front();
    const TempFile file("matrix.epub", p->bytes);
    const test_tools::ToolRun check = book::epubcheck(file);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
    EXPECT_TRUE(book::entries_well_formed(file));
    // The lists are in the second story, which lands in content.xhtml only when the book is not
    // cut; the bare document has no lists.
    if (c.doc == &d && c.chapters == 1) {
      const std::string body = book::entry(file, "OEBPS/content.xhtml");
      EXPECT_NE(body.find("<ol start=\"2\">\n<li class=\"basic-paragraph\">first\n<ol type=\"i\">\n"), std::string::npos)
          << body;
      EXPECT_NE(body.find("<ul style=\"list-style:none\">\n<li class=\"basic-paragraph\">\u2013 dash</li>"), std::string::npos);
    }
    const std::string opf = book::entry(file, "OEBPS/content.opf");
    // The file after the last expected one must be absent and the last one present: for 2
    // chapters, content3.xhtml and content2.xhtml. The first chapter's name has no number, hence
    // the condition below.
    EXPECT_EQ(opf.find(fmt::format("content{}.xhtml", c.chapters + 1)), std::string::npos) << opf;
    if (c.chapters > 1) {
      EXPECT_NE(opf.find(fmt::format("content{}.xhtml", c.chapters)), std::string::npos) << opf;
    }
  }
}

TEST_F(Rich, ConvertedPicturesMediaNotesAndReadingOrderAsReadBack) {
  auto p = export_epub(d, options(doc::EpubSplit{doc::EpubSplit::ExportTags{}}));
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->images_without_alt, (std::vector<std::string>{"web.webp"}));
  EXPECT_EQ(p->images_without_alt, images_without_alt(d, book::to_png));
  const TempFile file("rich.epub", p->bytes);
  const std::string layout = book::zip_layout(file);
  for (const std::string_view part : {"OEBPS/images/scan-", "OEBPS/images/web-", "OEBPS/media/clip-", "OEBPS/media/sound-"})
    EXPECT_NE(layout.find(part), std::string::npos) << layout;
  EXPECT_EQ(layout.find(".tif "), std::string::npos) << layout;
  EXPECT_EQ(layout.find(".webp "), std::string::npos) << layout;
  // pandoc reads the stories in reading order, the notes with them.
  const std::string plain = test_tools::command_output("pandoc -f epub -t plain " + file.quoted() + " 2>/dev/null");
  std::size_t at = 0;
  EXPECT_NE(plain.find("A footnote."), std::string::npos) << plain;
  // Each search starts where the last one hit, so the words must appear in this order. The
  // footnote is looked for by itself above, so its place in pandoc's output is left open.
  for (const std::string_view words : {"Chapter one", "The first words.", "A part", "Chapter two", "The end.",
                                       "Figures and a table.", "h1", "An endnote."}) {
    const std::size_t found = plain.find(words, at);
    EXPECT_NE(found, std::string::npos) << words << " after " << at << " in\n" << plain;
    if (found != std::string::npos) at = found;
  }
  // Without a converter the two pictures are left out, each named once.
  EpubOptions none = options(std::nullopt);
  // Leaving out a picture is a warning and not an error; the clip and the sound need no converter
  // and are not named.
  none.to_png = {};
  auto left = export_epub(d, none);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->warnings, (std::vector<std::string>{"image scan.tif could not be converted and was left out",
                                                      "image web.webp could not be converted and was left out"}));
}

TEST_F(Rich, TwoExportsAreByteIdentical) {
  EpubOptions o = options(doc::EpubSplit{doc::EpubSplit::ExportTags{}});
  const doc::Bytes cover = book::png(30, 40);
  o.cover = cover;
  const TempFile a("a.epub", exported(d, o)), b("b.epub", exported(d, o));
  EXPECT_EQ(test_tools::run_command("cmp " + a.quoted() + " " + b.quoted()).status, 0);
  // One second more has to change the file, which shows that cmp would notice a difference and
  // that the time is really written.
  o.modified_at = *o.modified_at + 1;
  const TempFile later("later.epub", exported(d, o));
  EXPECT_NE(test_tools::run_command("cmp -s " + a.quoted() + " " + later.quoted()).status, 0);
}

TEST(Package, ABrokenPackageFailsTheCheck) {
  doc::Document d = book::pages(1);
  book::text(d, 0, {50, 50, 300, 200}, "Words");
  const TempFile good("good.epub", exported(d));
  // The untouched package must pass first; only then can the later failure be put down to the
  // removed item.
  ASSERT_EQ(book::epubcheck(good).status, 0);
  // The same package with the navigation document's manifest item taken out.
  std::string opf = book::entry(good, "OEBPS/content.opf");
  const std::string nav_item =
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n";
  ASSERT_NE(opf.find(nav_item), std::string::npos);
  opf.erase(opf.find(nav_item), nav_item.size());
  const std::string css = book::entry(good, "OEBPS/style.css"), chapter = book::entry(good, "OEBPS/content.xhtml");
  // The spans point into the strings without copying, which is why css and chapter are named
  // variables that outlive the entries; a temporary would leave them dangling.
  const auto bytes = [](const std::string& s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  const std::vector<PackageEntry> entries{{"OEBPS/style.css", bytes(css), false},
                                          {"OEBPS/content.xhtml", bytes(chapter), false}};
  auto broken = write_package(opf, book::entry(good, "OEBPS/nav.xhtml"), entries);
  ASSERT_TRUE(broken);
  const TempFile bad("broken.epub", *broken);
  const test_tools::ToolRun check = book::epubcheck(bad);
  EXPECT_NE(check.status, 0) << check.out;
  // A status other than 0 could also mean that the tool did not run, so its report must name an
  // error too.
  EXPECT_NE(check.out.find("ERROR"), std::string::npos) << check.out;
}

TEST(FixedLayout, PagesSizesTextLayerAndTheArchive) {
  doc::Document d = book::pages(1);
  d.title = "Fixed";
  const doc::Bytes png = book::png(8, 10);
  struct Sized {
    double w, h;
    std::string_view viewport;
  };
  // Sizes round to the nearest whole number, halves upwards, but not below 1: 841.9 gives 842,
  // 10.5 gives 11, 11.49 gives 11 and 0.2 gives 1.
  for (const Sized& s : {Sized{595.3, 841.9, "width=595, height=842"}, Sized{0.3, 0.2, "width=1, height=1"},
                         Sized{10.5, 11.49, "width=11, height=11"}}) {
    const std::vector<FixedPage> pages{{png, "a<b\nx\ny\n", s.w, s.h}, {png, "", 100, 100}};
    auto bytes = export_fixed_epub(d, pages, {});
    ASSERT_TRUE(bytes) << bytes.error().text();
    const TempFile file("fixed.epub", *bytes);
    const std::string page = book::entry(file, "OEBPS/page1.xhtml");
    EXPECT_NE(page.find(fmt::format("<meta name=\"viewport\" content=\"{}\"/>", s.viewport)), std::string::npos) << page;
    EXPECT_NE(page.find("<div class=\"t\">a&lt;b<br/>x<br/>y<br/></div>"), std::string::npos) << page;
    const std::string opf = book::entry(file, "OEBPS/content.opf");
    // Skipping the 6 characters of "width=" and reading up to the comma, then from the last equals
    // sign, turns "width=595, height=842" into 595x842. The first page sets this value, although
    // the second is 100 by 100.
    const std::string resolution = std::string(s.viewport.substr(6, s.viewport.find(',') - 6)) + "x" +
                                   std::string(s.viewport.substr(s.viewport.rfind('=') + 1));
    EXPECT_NE(opf.find(fmt::format("<meta name=\"original-resolution\" content=\"{}\"/>", resolution)), std::string::npos)
        << opf;
    EXPECT_NE(opf.find("<item id=\"pimg1\" href=\"pages/p1.png\" media-type=\"image/png\" properties=\"cover-image\"/>"),
              std::string::npos);
    EXPECT_NE(opf.find("<item id=\"pimg2\" href=\"pages/p2.png\" media-type=\"image/png\"/>"), std::string::npos);
    const std::string nav = book::entry(file, "OEBPS/nav.xhtml");
    EXPECT_NE(nav.find("<nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1><ol><li><a href=\"page1.xhtml\">1</a></li>"
                       "<li><a href=\"page2.xhtml\">2</a></li></ol></nav><nav epub:type=\"page-list\">"),
              std::string::npos)
        << nav;
    EXPECT_EQ(book::zip_layout(file),
              "mimetype stored 0 1980\nMETA-INF/container.xml deflated 0 1980\nOEBPS/content.opf deflated 0 1980\n"
              "OEBPS/nav.xhtml deflated 0 1980\nOEBPS/page1.xhtml deflated 0 1980\nOEBPS/pages/p1.png stored 0 1980\n"
              "OEBPS/page2.xhtml deflated 0 1980\nOEBPS/pages/p2.png stored 0 1980\n");
  }
  const auto none = export_fixed_epub(d, {}, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "a fixed-layout EPUB needs at least one page");
}

TEST(FixedLayout, APageListAloneIsNoTableOfContents) {
  // The navigation document with only the page list under the table of contents' id, as the
  // fixed layout was once written: epubcheck misses the one "toc" nav a package must have.
  doc::Document d = book::pages(1);
  const doc::Bytes png = book::png(20, 20);
  const std::vector<FixedPage> pages{{png, "text\n", 20, 20}};
  auto good = export_fixed_epub(d, pages, {});
  ASSERT_TRUE(good);
  const TempFile file("fixed.epub", *good);
  ASSERT_EQ(book::epubcheck(file).status, 0);
  const std::string opf = book::entry(file, "OEBPS/content.opf"), page = book::entry(file, "OEBPS/page1.xhtml");
  std::string nav = book::entry(file, "OEBPS/nav.xhtml");
  const std::size_t toc = nav.find("<nav epub:type=\"toc\" id=\"toc\">"), list = nav.find("<nav epub:type=\"page-list\">");
  ASSERT_NE(toc, std::string::npos);
  ASSERT_NE(list, std::string::npos);
  // toc comes before the page list, so erasing up to list removes exactly that nav. It also makes
  // both offsets stale, hence the new find below; 27 is the length of the tag being replaced.
  nav.erase(toc, list - toc);
  nav.replace(nav.find("<nav epub:type=\"page-list\">"), 27, "<nav epub:type=\"page-list\" id=\"toc\">");
  const std::vector<PackageEntry> entries{
      {"OEBPS/page1.xhtml", {reinterpret_cast<const std::uint8_t*>(page.data()), page.size()}, false},
      {"OEBPS/pages/p1.png", png, true}};
  auto old = write_package(opf, nav, entries);
  ASSERT_TRUE(old);
  const TempFile bad("page-list.epub", *old);
  const test_tools::ToolRun check = book::epubcheck(bad);
  EXPECT_NE(check.status, 0) << check.out;
  // RSC-005 is epubcheck's code for content that breaks the schema, so the failure is about the
  // document and not about running the tool.
  EXPECT_NE(check.out.find("RSC-005"), std::string::npos) << check.out;
}

TEST(FixedLayout, EpubcheckPassesOneAndTwelvePages) {
  doc::Document d = book::pages(1);
  const doc::Bytes png = book::png(612, 792);
  for (const std::size_t count : {std::size_t{1}, std::size_t{12}}) {
    SCOPED_TRACE(count);
    std::vector<std::string> texts;
    // All texts exist before the first page is made from them, so growth of the vector cannot move
    // a string that a page may refer to. The ampersand makes every page need escaping.
    for (std::size_t i = 0; i < count; ++i) texts.push_back(fmt::format("Page {} & text\n", i + 1));
    std::vector<FixedPage> pages;
    for (const std::string& t : texts) pages.push_back({png, t, 612, 792});
    EpubOptions o;
    o.modified_at = 1767225600;
    auto bytes = export_fixed_epub(d, pages, o);
    ASSERT_TRUE(bytes) << bytes.error().text();
    const TempFile file("fixed.epub", *bytes);
    const test_tools::ToolRun check = book::epubcheck(file);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(book::entries_well_formed(file));
    // Equal input, with the time fixed above, must give equal bytes.
    const auto again = export_fixed_epub(d, pages, o);
    EXPECT_EQ(*again, *bytes);
  }
}

}  // namespace
}  // namespace vt::epub
