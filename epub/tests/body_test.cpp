// The reading order of stories and graphics, the body built from it, and the single-page HTML
// export read by xmllint and drawn and printed by a headless browser.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/base64.h"
#include "doc/hyperlink.h"
#include "doc/text_frame.h"
#include "epub/body.h"
#include "epub/tests/book.h"

namespace vt::epub {
namespace {

using book::TempFile;

/// A text frame over `r` on the spread that continues `story`'s thread.
doc::ItemId thread(doc::Document& d, std::size_t spread, geom::Rect r, doc::StoryId story) {
  // The item has to be inserted before the story is touched, because the story's frame list
  // records the id that the insertion returns. Story and spread must exist, as both results are
  // used unchecked.
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                   geom::shapes::rectangle(r));
  item.content.kind = doc::TextFrame{story, {}};
  const doc::ItemId id = *d.insert_item(doc::SpreadRef::doc_spread(spread), std::move(item));
  // Stories are held shared, so a copy is changed and then put in place of the old one.
  doc::Story s = *d.story(story);
  s.frames.push_back(id);
  d.stories.make_mut().insert_or_assign(story, base::Shared<doc::Story>(std::move(s)));
  return id;
}

TEST(ReadingOrder, LayoutSortsByPageTopLeftKindAndId) {
  doc::Document d = book::pages(3);
  // On the second page: tops 30.06 and 30.04 are both 300 tenths, so the one further left leads.
  const doc::StoryId right = book::text(d, 1, {300, 30.06, 500, 100}, "right");
  const doc::StoryId left = book::text(d, 1, {40, 30.04, 200, 100}, "left");
  // On the first page a graphic and a story at one place: the story first.
  const doc::ItemId pic = book::picture(d, 0, {60, 60, 200, 200}, book::asset(d, "p.png", "image/png", book::png()));
  // Made after the picture and placed on the same rectangle, so order of creation would put it
  // second; the expected list has it first.
  const doc::StoryId same = book::text(d, 0, {60, 60, 200, 200}, "same place");
  // A story threaded from the third page back to the first is listed once, at its first frame.
  const doc::StoryId threaded = book::text(d, 2, {50, 50, 200, 100}, "threaded");
  // The new frame is last in the thread although it lies on the first page. The story must still
  // come after everything on the second page, where its first frame puts it.
  thread(d, 0, {50, 500, 200, 600}, threaded);
  // Blank and hidden ones are not listed.
  book::text(d, 0, {50, 700, 200, 750}, " \t ");
  // The picture has real bytes, so only the hidden flag set on the next line can keep it off the
  // list.
  const doc::ItemId hidden = book::picture(d, 0, {10, 10, 20, 20}, book::asset(d, "h.png", "image/png", book::png()));
  d.update_items({hidden}, [](doc::Item& i) { i.hidden = true; });
  EXPECT_EQ(reading_order(d), (std::vector<Block>{same, pic, left, right, threaded}));

  // Flagged articles win, in their order, their items' own order kept, other items left out.
  d.articles.push_back(doc::Article{"unflagged", {pic}, false});
  // An article without the flag changes nothing: the five blocks stay as they were.
  EXPECT_EQ(reading_order(d).size(), 5u);
  const doc::ItemId threaded_first = d.story(threaded)->frames.front();
  // A frame's id stands for its whole story, and 999999 names no item and is passed over. The
  // picture follows the story here although it leads in the page order.
  d.articles.push_back(doc::Article{"flagged", {threaded_first, doc::ItemId{999999}, pic}, true});
  EXPECT_EQ(reading_order(d), (std::vector<Block>{threaded, pic}));
}

// Section ids count places in the reading order, not sections written. The four blocks are "First"
// at 0, the picture without bytes at 1, the centred one at 2 and "Second" at 3, so the second
// section is "s3".
TEST(Body, SectionsFiguresAndTheNumberingOfBlocks) {
  doc::Document d = book::pages(1);
  book::text(d, 0, {50, 50, 300, 100}, "First");
  // Without bytes this picture writes no markup, yet it keeps its place in the reading order and
  // uses up a number.
  const doc::ItemId empty =
      book::picture(d, 0, {50, 150, 300, 200}, book::asset(d, "gone.png", "image/png", doc::Bytes{}));
  const doc::ItemId centred =
      book::picture(d, 0, {50, 250, 300, 300}, book::asset(d, "c.png", "image/png", book::png()), "Centred");
  d.update_items({centred}, [](doc::Item& i) {
    doc::ExportOptions& o = i.extras.make_mut().export_options.make_mut();
    o.align = "center";
    o.page_break_before = true;
  });
  book::text(d, 0, {50, 350, 300, 400}, "Second");
  const Body body = body_html(d, true, std::nullopt, {}, {});
  ASSERT_EQ(reading_order(d).size(), 4u);
  EXPECT_TRUE(reading_order(d)[1] == Block{empty});
  // The path is read back from the result, so the test does not depend on which id the asset was
  // given.
  const std::string path = body.assets.begin()->first;
  EXPECT_EQ(body.body, fmt::format("<section id=\"s0\">\n<p class=\"basic-paragraph\">First</p>\n</section>\n"
                                   "<figure style=\"text-align:center;page-break-before:always;break-before:page;\">"
                                   "<img src=\"{}\" alt=\"Centred\"/></figure>\n"
                                   "<section id=\"s3\">\n<p class=\"basic-paragraph\">Second</p>\n</section>\n",
                                   path));
  // The picture without bytes must not leave a file behind either.
  EXPECT_EQ(body.assets.size(), 1u);
  EXPECT_TRUE(body.images_without_alt.empty());
  // Only the two stories have entries; the figures add none. Each anchor has to equal the id of
  // its section for the link to land.
  ASSERT_EQ(body.toc.size(), 2u);
  EXPECT_EQ(body.toc[1].anchor, "s3");
}

TEST(Html, APageWithoutStoriesAndOneWithPictures) {
  doc::Document d = book::pages(1);
  d.title = "A <Page>";
  // A document without stories is no error: it gives a complete page with an empty body and the
  // default language.
  auto empty = export_html(d, {});
  ASSERT_TRUE(empty) << empty.error().text();
  EXPECT_TRUE(empty->starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n")) << *empty;
  EXPECT_NE(empty->find("<title>A &lt;Page&gt;</title>"), std::string::npos);
  EXPECT_TRUE(empty->ends_with("</style>\n</head>\n<body>\n</body>\n</html>\n")) << *empty;

  book::text(d, 0, {50, 50, 300, 100}, "Heading words");
  const doc::Bytes picture = book::png(5, 5);
  // The TIFF shows the converter at work, while the PNG above has to reach the page byte for byte.
  const doc::Bytes tiff = book::pillow("TIFF");
  book::picture(d, 0, {50, 150, 300, 200}, book::asset(d, "pic.png", "image/png", picture), "A picture");
  book::picture(d, 0, {50, 250, 300, 300}, book::asset(d, "scan.tif", "image/tiff", tiff), "A scan");
  HtmlOptions o;
  o.to_png = book::to_png;
  o.language = "de-AT";
  auto page = export_html(d, o);
  ASSERT_TRUE(page) << page.error().text();
  EXPECT_NE(page->find("<html lang=\"de-AT\">"), std::string::npos);
  EXPECT_NE(page->find(fmt::format("<img src=\"data:image/png;base64,{}\" alt=\"A picture\"/>",
                                   base::base64::encode(picture))),
            std::string::npos)
      << *page;
  // An asset holding nothing but the same bytes is converted again here to get the expected data,
  // which relies on the converter giving equal output for equal input.
  doc::Asset scan;
  scan.bytes = base::Shared<doc::Bytes>(tiff);
  EXPECT_NE(page->find(fmt::format("<img src=\"data:image/png;base64,{}\" alt=\"A scan\"/>",
                                   base::base64::encode(*book::to_png(scan)))),
            std::string::npos);
  // No file reference may be left in the page once the data has been put in its place.
  EXPECT_EQ(page->find("vt-asset:"), std::string::npos);
  // Less than 64 spare bytes shows that the string was sized ahead; growing it step by step would
  // usually leave far more slack on a page with pictures.
  EXPECT_EQ(page->capacity() >= page->size() && page->capacity() < page->size() + 64, true)
      << page->capacity() << " for " << page->size();
  const TempFile file("page.html", std::span(reinterpret_cast<const std::uint8_t*>(page->data()), page->size()));
  // xmllint's HTML reader knows HTML 4 only: its one complaint allowed is an HTML 5 element's name.
  const test_tools::ToolRun lint = test_tools::run_command(
      "xmllint --html --noout " + file.quoted() + " 2>&1 | grep 'error' | grep -Ev 'Tag (section|figure|aside|nav|video|audio) invalid'");
  EXPECT_EQ(lint.out, "");
  // Broken markup has to be reported, or the empty result above could just mean that the tool is
  // missing. This overwrites the page's file, so it must come after the real check.
  EXPECT_NE(test_tools::run_command("printf '<p>a</b>' > " + file.quoted() + " && xmllint --html --noout " + file.quoted() +
                                    " 2>&1 | grep -c error").out,
            "0\n");

  // The cap counts every byte of the page: at the page's size it is written, one byte less refused.
  o.max_bytes = page->size();
  EXPECT_TRUE(export_html(d, o));
  // The message must name both the size the page would have and the cap.
  o.max_bytes = page->size() - 1;
  const auto refused = export_html(d, o);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), fmt::format("the HTML page would be {} bytes, more than the {} bytes a page may hold",
                                                page->size(), page->size() - 1));
}

// A plain search and replace over the finished page would also rewrite the paragraph and the
// alternative text. Both must keep the words as typed, with quotes escaped, while the picture's
// real `src` still turns into data.
TEST(Html, TextThatLooksLikeAFileReferenceStaysText) {
  doc::Document d = book::pages(1);
  book::text(d, 0, {50, 50, 300, 100}, "src=\"vt-asset:images/x.png\" and vt-asset:images/x.png");
  book::picture(d, 0, {50, 150, 300, 200}, book::asset(d, "x.png", "image/png", book::png()),
                "vt-asset:images/x-png-1.png");
  auto page = export_html(d, {});
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("src=&quot;vt-asset:images/x.png&quot; and vt-asset:images/x.png"), std::string::npos) << *page;
  EXPECT_NE(page->find("alt=\"vt-asset:images/x-png-1.png\""), std::string::npos) << *page;
  EXPECT_NE(page->find("<img src=\"data:image/png;base64,"), std::string::npos) << *page;
}

TEST(Html, AHeadlessBrowserDrawsAndPrintsThePage) {
  doc::Document d = book::pages(1);
  book::tagged_style(d, "Title", "h1", false);
  book::text(d, 0, {50, 50, 300, 100}, "Harbour Lights", "Title");
  book::text(d, 0, {50, 150, 300, 300}, "The boats came in at dusk.");
  book::picture(d, 0, {50, 350, 300, 500}, book::asset(d, "red.png", "image/png", book::png(120, 80, 230)), "Red");
  auto page = export_html(d, {});
  ASSERT_TRUE(page);
  const TempFile html("page.html", std::span(reinterpret_cast<const std::uint8_t*>(page->data()), page->size()));
  // The browser gets a profile directory of its own, so neither settings nor a running instance of
  // the user can affect the result.
  const TempFile shot("shot.png"), pdf("print.pdf"), profile("profile");
  const std::string browser = "chromium-headless-shell --no-sandbox --disable-gpu --user-data-dir=" + profile.quoted() +
                              " --window-size=800,600 ";
  const std::string url = test_tools::shell_quote("file://" + html.path().string());
  ASSERT_EQ(test_tools::run_command(browser + "--screenshot=" + shot.quoted() + " " + url + " >/dev/null 2>&1").status, 0);
  const doc::Bytes png = book::read_file(shot.path());
  const std::optional<images::RgbaImage> image = images::decode_rgba(png);
  ASSERT_TRUE(image);
  // The picture is told from the text by colour alone: text counts as pixels with all three
  // channels below 100, the picture as strong red with little green and some blue.
  std::size_t dark = 0, red = 0;
  // Four bytes make one pixel; the bound keeps the last step from reading past the end.
  for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
    const std::uint8_t* p = &image->pixels[i];
    if (p[0] < 100 && p[1] < 100 && p[2] < 100) ++dark;
    if (p[0] > 200 && p[1] < 80 && p[2] > 60 && p[2] < 120) ++red;
  }
  // The limits lie well above zero, so a few stray pixels do not pass for content, yet they leave
  // room for differences in fonts and smoothing.
  EXPECT_GT(dark, 100u) << "no text drawn";
  EXPECT_GT(red, 1000u) << "no picture drawn";
  ASSERT_EQ(test_tools::run_command(browser + "--print-to-pdf=" + pdf.quoted() + " " + url + " >/dev/null 2>&1").status,
            0);
  // Reading the words back from the PDF shows that they were printed as text and not as a picture
  // of it.
  const std::string text = test_tools::command_output("pdftotext " + pdf.quoted() + " -");
  EXPECT_NE(text.find("Harbour Lights"), std::string::npos) << text;
  EXPECT_LT(text.find("Harbour Lights"), text.find("The boats came in at dusk."));
}

}  // namespace
}  // namespace vt::epub
