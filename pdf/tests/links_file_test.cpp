// Links and the outline in the written file, as qpdf and poppler read it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "doc/hyperlink.h"
#include "doc/story.h"
#include "pdf/write/write.h"
#include "pdf/tests/export_fixtures.h"
#include "pdf/tests/link_fixtures.h"
#include "pdf/tests/text_fixtures.h"

namespace vt::pdf::links {
namespace {

using namespace test_links;
using write::LinkAnnotation;
using write::PageTarget;
using write::UriTarget;

constexpr doc::StoryId kStory{7};

// [SECTION] The writer

TEST(LinksWriter, AddressesAreWrittenInSevenBitAscii) {
  struct Case {
    std::string_view stored, written;
  };
  // Bytes outside printable ASCII, and the space, become % and two hex digits: é is stored as C3
  // A9 and written as %C3%A9. A percent sign already there stays, so %20 does not turn into %2520.
  const Case cases[] = {
      {"https://example.com/a?b=c&d=%20#e", "https://example.com/a?b=c&d=%20#e"},
      {"https://example.com/caf\xC3\xA9 menu", "https://example.com/caf%C3%A9%20menu"},
      {"mailto:j\xC3\xBCrg@example.com", "mailto:j%C3%BCrg@example.com"},
      // Raw bytes that are not UTF-8, controls and DEL.
      {"a\xFF\x80" "b", "a%FF%80b"},
      {"a\tb\nc\x7F", "a%09b%0Ac%7F"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(write::uri_ascii(c.stored), c.written) << c.stored;
}

TEST(LinksWriter, ScriptSchemesAreToldAsBrowsersReadThem) {
  struct Case {
    std::string_view uri;
    std::optional<std::string> scheme;
  };
  // Browsers skip leading controls and spaces and drop tabs and line breaks inside the address, so
  // the third case still runs as a script. The scheme comes back in lower case. It must match as a
  // whole and stand before the first colon, which clears "javascripts:" and the script text inside
  // a web path.
  const Case cases[] = {
      {"javascript:alert(1)", "javascript"},
      {"JavaScript:alert(1)", "javascript"},
      {" \x01\tjava\nscr\ript:alert(1)", "javascript"},
      {"VBScript:x", "vbscript"},
      {"data:text/html,x", "data"},
      {"https://example.com/javascript:x", std::nullopt},
      {"mailto:ann@example.com", std::nullopt},
      {"javascripts:x", std::nullopt},
      {"page.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(write::script_scheme(c.uri), c.scheme) << c.uri;
}

/// The objects of a file as qpdf reads them, by "N 0 R".
nlohmann::json objects(const std::string& pdf) {
  // Parsing without exceptions turns missing or broken tool output into a discarded value. The
  // empty object returned for it then fails the caller's counts instead of ending the test run.
  const auto j = nlohmann::json::parse(test_text::tool(pdf, "qpdf --json --json-key=qpdf {} 2>/dev/null"), nullptr, false);
  if (j.is_discarded()) return nlohmann::json::object();
  nlohmann::json out = nlohmann::json::object();
  // The second element of qpdf's list maps keys such as "obj:5 0 R" to objects, and cutting four
  // characters leaves the reference "5 0 R". Streams carry no "value" and are skipped.
  for (const auto& [key, value] : j["qpdf"][1].items())
    if (key.starts_with("obj:") && value.contains("value")) out[key.substr(4)] = value["value"];
  return out;
}

/// qpdf's reading of the outline: (title, page from 1, children).
nlohmann::json outline_of(const std::string& pdf) {
  const auto j = nlohmann::json::parse(test_text::tool(pdf, "qpdf --json --json-key=outlines {} 2>/dev/null"), nullptr, false);
  // Held in a std::function so that it can call itself for the children of an entry.
  std::function<nlohmann::json(const nlohmann::json&)> strip = [&](const nlohmann::json& list) {
    // Starts as an array, so an entry without children compares equal to [] and not to null.
    nlohmann::json out = nlohmann::json::array();
    for (const auto& n : list) out.push_back({n["title"], n["destpageposfrom1"], strip(n["kids"])});
    return out;
  };
  return j.is_discarded() ? nlohmann::json() : strip(j["outlines"]);
}

TEST(LinksWriter, LinksAndEntriesLeadingPastThePagesAreLeftOut) {
  auto w = write::Writer::create({}, {});
  // Two pages of different heights, 100 and 300 points, so a coordinate flipped with the wrong
  // page's height is noticed.
  for (double h : {100.0, 300.0}) ASSERT_TRUE(w.add_page({200, h, {}, {}}));
  const auto ok = [&](std::size_t page, LinkAnnotation link) { return w.add_link(page, std::move(link)).has_value(); };
  EXPECT_FALSE(ok(2, annotation({0, 0, 10, 10}, PageTarget{0}, "past the pages")));
  EXPECT_FALSE(ok(0, annotation({0, 0, 0, 10}, PageTarget{0}, "no width")));
  EXPECT_FALSE(ok(0, annotation({0, 10, 10, 0}, PageTarget{0}, "upside down")));
  EXPECT_FALSE(ok(0, annotation({0, 0, std::nan(""), 10}, PageTarget{0}, "not a number")));
  EXPECT_FALSE(ok(0, annotation({0, 0, 10, 10}, UriTarget{"javascript:alert(1)"}, "script")));
  // Rectangles are given from the top of the page. On this 100-point page, y 20 to 40 becomes 100
  // - 40 = 60 to 100 - 20 = 80 in the file.
  EXPECT_TRUE(ok(0, annotation({10, 20, 30, 40}, PageTarget{1}, "to the tall page")));
  // Page 5 does not exist, yet the call succeeds; the link is missing from the finished file.
  // Three links are accepted here and two are counted below.
  EXPECT_TRUE(ok(0, annotation({10, 20, 30, 40}, PageTarget{5}, "")));
  EXPECT_TRUE(ok(1, annotation({1, 2, 3, 4}, UriTarget{"https://example.com/\xC3\xA9"}, "")));
  using N = write::OutlineNode;
  // "Gone" points past the pages and takes "Under gone" with it, although that entry's own page
  // exists.
  w.set_outline({N{"One", 0, {N{"Gone", 7, {N{"Under gone", 0, {}}}}, N{"One.b", 1, {}}, N{"One.c", 0, {}}}},
                 N{"Two", 1, {}}});
  // Finishing consumes the writer, so the links and the outline have to be set before this.
  auto bytes = std::move(w).finish();
  ASSERT_TRUE(bytes);
  const std::string pdf(bytes->begin(), bytes->end());
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  EXPECT_EQ(outline_of(pdf), nlohmann::json::parse(R"([["One", 1, [["One.b", 2, []], ["One.c", 1, []]]], ["Two", 2, []]])"));

  const auto objs = objects(pdf);
  std::vector<nlohmann::json> annots, items;
  nlohmann::json top;
  for (const auto& [ref, v] : objs.items()) {
    if (v.value("/Subtype", "") == "/Link") annots.push_back(v);
    if (v.contains("/Title")) items.push_back(v);
    if (v.value("/Type", "") == "/Outlines") top = v;
  }
  ASSERT_EQ(annots.size(), 2U);
  for (const auto& a : annots) EXPECT_EQ(a["/F"], 4);
  // The order of the objects in the file is no part of the contract, so the two links are told
  // apart by their key: a page link has /Dest, a web link has /A.
  const auto& to_tall = annots[0].contains("/Dest") ? annots[0] : annots[1];
  const auto& web = annots[0].contains("/Dest") ? annots[1] : annots[0];
  // y flipped on the 100-point page; the destination is the top of the 300-point one.
  EXPECT_EQ(to_tall["/Rect"], nlohmann::json::parse("[10, 60, 30, 80]"));
  // An /XYZ destination gives left, top and zoom. Top is 300 because PDF measures from the bottom,
  // and the null zoom leaves the reader's zoom as it is.
  EXPECT_EQ(to_tall["/Dest"][1], "/XYZ");
  EXPECT_EQ(to_tall["/Dest"][2], 0);
  EXPECT_EQ(to_tall["/Dest"][3], 300);
  EXPECT_TRUE(to_tall["/Dest"][4].is_null());
  // qpdf puts "u:" in front of text strings in its JSON; it is not part of the file.
  EXPECT_EQ(to_tall["/Contents"], "u:to the tall page");
  EXPECT_EQ(web["/A"]["/URI"], "u:https://example.com/%C3%A9");
  // The empty description leaves the key out instead of writing an empty string.
  EXPECT_FALSE(web.contains("/Contents"));
  // Every level open: the top counts all four entries, "One" its two children.
  EXPECT_EQ(top["/Count"], 4);
  ASSERT_EQ(items.size(), 4U);
  for (const auto& item : items) {
    const std::string title = item["/Title"].get<std::string>();
    if (title == "u:One") {
      EXPECT_EQ(item["/Count"], 2);
      // "One" is the first of two entries at the top, so it has a next entry but no previous one.
      EXPECT_TRUE(item.contains("/First") && item.contains("/Last") && item.contains("/Next"));
      EXPECT_FALSE(item.contains("/Prev"));
    } else if (title == "u:One.c") {
      // "One.c" is the last child. Its siblings must be linked around the dropped "Gone", which
      // leaves "One.b" before it.
      EXPECT_TRUE(item.contains("/Prev"));
      EXPECT_FALSE(item.contains("/Next") || item.contains("/Count") || item.contains("/First"));
    }
  }
}

// [SECTION] The exported file

/// Letter pages, facing: spreads [1], [2 3], [4]; item 1 on page 3 (the right page of spread 1).
doc::Document letter_document() {
  auto d = test_export::document(4, {}, true);
  // The x values are in the spread's coordinates. The left page is 612 points wide, so 700.25 lies
  // 88.25 points into the right page.
  auto item = test_export::rect(1, {700.25, 100.5, 800.75, 150.125});
  item.layer = d.layers.front().id;
  d.spreads.make_mut()[1].make_mut().items.emplace_back(std::move(item));
  return d;
}

// One link annotation with the index, from 0, of the page that holds it.
struct PdfLink {
  std::size_t page = 0;
  nlohmann::json value;
};
/// The link annotations of each page in page order, with the destinations' pages from 0 in
/// "/Dest"[0].
std::vector<PdfLink> pdf_links(const std::string& pdf) {
  const auto j = nlohmann::json::parse(test_text::tool(pdf, "qpdf --json --json-key=pages {} 2>/dev/null"), nullptr, false);
  const auto objs = objects(pdf);
  std::map<std::string, std::size_t> page_of;
  // Maps each page's object reference to its position, so that tests can compare page numbers
  // instead of object numbers.
  for (std::size_t i = 0; i < j["pages"].size(); ++i) page_of[j["pages"][i]["object"]] = i;
  std::vector<PdfLink> out;
  for (std::size_t i = 0; i < j["pages"].size(); ++i) {
    const auto& page = objs[j["pages"][i]["object"].get<std::string>()];
    for (const auto& ref : page.value("/Annots", nlohmann::json::array())) {
      // A copy, since the destination's page reference is replaced by an index below and `objs`
      // must stay as read.
      auto a = objs[ref.get<std::string>()];
      if (a.value("/Subtype", "") != "/Link") continue;
      if (a.contains("/Dest")) a["/Dest"][0] = page_of[a["/Dest"][0]];
      out.push_back({i, a});
    }
  }
  return out;
}

// Returns nothing because a fatal assertion needs a void function. It ends this helper and not the
// calling test.
void expect_rect(const nlohmann::json& rect, std::array<double, 4> expected) {
  ASSERT_EQ(rect.size(), 4U);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(rect[k].get<double>(), expected[k], 0.01) << k;
}

TEST(LinksPdf, WebAndMailAddressesReachTheToolsPercentEncoded) {
  auto d = letter_document();
  d.hyperlinks.push_back({1, "Menu", item_source(1), to_url("https://example.com/caf\xC3\xA9 menu?q=\xC3\xBC")});
  d.hyperlinks.push_back({2, "Mail", item_source(1), {doc::HyperlinkDest::Email{"j\xC3\xBCrg@example.com"}}});
  d.hyperlinks.push_back({3, "Escaped", item_source(1), to_url("https://example.com/a%20b")});
  // Kept to show that the encoding happens on the way out and the document's own addresses are
  // unchanged.
  const auto stored = d.hyperlinks;
  auto e = test_export::run(d, {}, drawing());
  ASSERT_TRUE(e.report) << e.report.error().text();
  // Comparing the whole listing fixes the order and number of the links too. "a%20b" arrives
  // without a second round of encoding.
  EXPECT_EQ(test_text::tool(e.pdf(), "pdfinfo -url {} 2>&1"),
            "Page  Type          URL\n"
            "   3  Annotation    https://example.com/caf%C3%A9%20menu?q=%C3%BC\n"
            "   3  Annotation    mailto:j%C3%BCrg@example.com\n"
            "   3  Annotation    https://example.com/a%20b\n");
  EXPECT_EQ(d.hyperlinks, stored);
}

TEST(LinksPdf, RectanglesAndDestinationsOnSingleAndSpreadSheets) {
  auto d = letter_document();
  d.hyperlinks.push_back({1, "To page 1", item_source(1), to_page(0)});
  d.hyperlinks.push_back({2, "To page 2", item_source(1), to_page(1)});
  d.bookmarks = {doc::Bookmark{"Start", 0, {doc::Bookmark{"Inside", 2, {}, false}}, false},
                 doc::Bookmark{"End", 3, {}, false}};
  // The item's bounds on its own page: 612 to the left of the spread's, y flipped.
  const double l = 700.25 - 612, r = 800.75 - 612, top = 792 - 100.5, bottom = 792 - 150.125;
  // `dx` and `dy` shift the item's box on its own page to its place on the sheet, `page` is the
  // sheet holding it, and `height` is the sheet's full height.
  struct Case {
    const char* name;
    PdfOptions options;
    std::size_t page;
    double dx, dy, height;
    std::size_t to_second;
  };
  PdfOptions spreads, marks;
  spreads.spreads = true;
  marks.marks.crop = true;  // the media grows by 6 + 18 + 6 points on every side
  // The box starts at x 88.25 on its own page. The spread adds the left page's 612 and gives
  // 700.25; the marks add 30 on each side, giving 118.25 and a height of 792 + 60 = 852.
  const Case cases[] = {
      {"single pages", {}, 2, 0, 0, 792, 1},
      {"spreads", spreads, 1, 612, 0, 792, 1},
      {"single pages with marks", marks, 2, 30, 30, 852, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = test_export::run(d, c.options, drawing());
    ASSERT_TRUE(e.report) << e.report.error().text();
    EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
    const auto links = pdf_links(e.pdf());
    ASSERT_EQ(links.size(), 2U);
    for (const auto& link : links) {
      EXPECT_EQ(link.page, c.page);
      EXPECT_EQ(link.value["/F"], 4);
      expect_rect(link.value["/Rect"], {l + c.dx, bottom + c.dy, r + c.dx, top + c.dy});
      // The destination's top edge is the full sheet height, so with marks the jump shows the
      // margin as well.
      EXPECT_EQ(link.value["/Dest"][3], c.height);
    }
    EXPECT_EQ(links[0].value["/Dest"][0], 0);
    EXPECT_EQ(links[0].value["/Contents"], "u:To page 1");
    EXPECT_EQ(links[1].value["/Dest"][0], c.to_second);
  }
  // The outline counts sheets; without page 1 its bookmark goes, and the child with it.
  auto e = test_export::run(d, spreads, drawing());
  ASSERT_TRUE(e.report);
  // Page index 3 is the fourth page but the third sheet, because pages 2 and 3 share one.
  EXPECT_EQ(outline_of(e.pdf()), nlohmann::json::parse(R"([["Start", 1, [["Inside", 2, []]]], ["End", 3, []]])"));
  PdfOptions later;
  // Indices from 0, so the first page is left out. "Inside" points to a page that is exported and
  // still goes with its parent, and "End" moves up to sheet 3.
  later.pages = std::vector<std::uint32_t>{1, 2, 3};
  e = test_export::run(d, later, drawing());
  ASSERT_TRUE(e.report);
  EXPECT_EQ(outline_of(e.pdf()), nlohmann::json::parse(R"([["End", 3, []]])"));
}

TEST(LinksPdf, ATextLinkCoversItsWordAsTheReaderPlacesIt) {
  // Composed for real: the link's box runs across the word that pdftotext finds, and over the
  // line's height.
  auto d = test_export::document(1, {});
  const std::string text = "Read the manual online, then write.";
  auto frame = text_frame(50, {100, 100, 400, 300}, kStory);
  frame.layer = d.layers.front().id;
  d.spreads.make_mut()[0].make_mut().items.emplace_back(std::move(frame));
  auto story = doc::Story::with_text(kStory, text, {});
  // Ties the story to the frame; the frame already names the story, and both sides are needed for
  // the text to be laid out.
  story.frames = {doc::ItemId{50}};
  d.stories.make_mut().insert_or_assign(kStory, base::Shared<doc::Story>(std::move(story)));
  // "manual" starts at byte 9, so the link covers the bytes from 9 up to, but not including, 15.
  const auto at = text.find("manual");
  d.hyperlinks.push_back({1, "Manual", text_source(kStory, at, at + 6), to_url("https://example.com/manual")});
  auto e = test_export::run(d, {}, drawing());
  ASSERT_TRUE(e.report) << e.report.error().text();
  const auto links = pdf_links(e.pdf());
  ASSERT_EQ(links.size(), 1U);
  const auto& rect = links[0].value["/Rect"];
  const std::string words = test_text::tool(e.pdf(), "pdftotext -bbox {} - 2>&1");
  const auto w = words.find(">manual<");
  ASSERT_NE(w, std::string::npos) << words;
  // Steps back from the word to the start of its tag, so the numbers read below belong to this
  // word and not to an earlier one.
  const auto tag = words.rfind("<word", w);
  const std::string word = words.substr(tag, w - tag);
  auto number = [&](const char* key) {
    const auto k = word.find(std::string(key) + "=\"");
    // Skips the key and the two characters of `="`; the conversion stops at the closing quote.
    return std::stod(word.substr(k + std::strlen(key) + 2));
  };
  // pdftotext measures from the top; the annotation from the bottom of the 792-point page.
  EXPECT_NEAR(rect[0].get<double>(), number("xMin"), 0.05);
  EXPECT_NEAR(rect[2].get<double>(), number("xMax"), 0.05);
  // The sides must agree closely, but the height is checked one way: the link covers the line,
  // which may be taller than the word's box.
  EXPECT_LE(rect[1].get<double>(), 792 - number("yMax") + 0.05);
  EXPECT_GE(rect[3].get<double>(), 792 - number("yMin") - 0.05);
}

TEST(LinksPdf, ScriptAddressesAreLeftOutWithAWarning) {
  auto d = letter_document();
  // Three spellings of javascript: and one data: address are dropped, which leaves one link out of
  // five and two warnings.
  for (const char* url : {"javascript:alert(1)", " JavaScript:alert(1)", "java\tscript:alert(1)", "data:text/html,x",
                          "https://example.com"})
    d.hyperlinks.push_back({d.hyperlinks.size() + 1, url, item_source(1), to_url(url)});
  auto e = test_export::run(d, {}, drawing());
  ASSERT_TRUE(e.report) << e.report.error().text();
  const auto links = pdf_links(e.pdf());
  ASSERT_EQ(links.size(), 1U);
  EXPECT_EQ(links[0].value["/A"]["/URI"], "u:https://example.com");
  // Said once for each scheme, however many links it cost.
  EXPECT_EQ(e.report->warnings, (std::vector<std::string>{"a link to a javascript: address was left out",
                                                          "a link to a data: address was left out"}));
}

TEST(LinksPdf, FormFieldsJoinTheLinksOfTheirPage) {
  auto d = letter_document();
  // At x 650 the field is on the spread's right page, the same page as the linked item, so both
  // have to end up in one annotation list.
  auto field = test_export::rect(2, {650, 300, 750, 330});
  field.layer = d.layers.front().id;
  field.extras.make_mut().form_field = doc::FormField{};
  field.extras.make_mut().form_field.make_mut().name = "Name";
  d.spreads.make_mut()[1].make_mut().items.emplace_back(std::move(field));
  d.hyperlinks.push_back({1, "Site", item_source(1), to_url("https://example.com")});
  auto e = test_export::run(d, {}, drawing());
  ASSERT_TRUE(e.report) << e.report.error().text();
  EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
  const auto objs = objects(e.pdf());
  std::size_t widgets = 0, links = 0;
  // Adds 1 for each link on the third page, so a link on another page would not be counted.
  for (const auto& link : pdf_links(e.pdf())) links += link.page == 2;
  for (const auto& [ref, v] : objs.items()) widgets += v.value("/Subtype", "") == "/Widget";
  EXPECT_EQ(links, 1U);
  EXPECT_EQ(widgets, 1U);
  // The form field is an annotation too, but it has no address and adds no line here.
  EXPECT_EQ(test_text::tool(e.pdf(), "pdfinfo -url {} 2>&1"),
            "Page  Type          URL\n   3  Annotation    https://example.com\n");
}

TEST(LinksPdf, PdfA2bKeepsItsLinksAndOutline) {
  auto d = letter_document();
  d.hyperlinks.push_back({1, "Site", item_source(1), to_url("https://example.com")});
  d.hyperlinks.push_back({2, "Back", item_source(1), to_page(0)});
  d.bookmarks = {doc::Bookmark{"Start", 0, {}, false}};
  PdfOptions a;
  a.standard = Standard::pdf_a2b;
  auto e = test_export::run(d, a, drawing());
  ASSERT_TRUE(e.report) << e.report.error().text();
  // One link goes to the web and one to a page, so both kinds of target are kept under this
  // standard.
  EXPECT_EQ(pdf_links(e.pdf()).size(), 2U);
  EXPECT_EQ(outline_of(e.pdf()), nlohmann::json::parse(R"([["Start", 1, []]])"));
}


}  // namespace
}  // namespace vt::pdf::links
