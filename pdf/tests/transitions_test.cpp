/*
 * Checks the text written for page transitions, the byte searches that find objects and trailers
 * in a PDF, and the updates appended for page and catalog entries. The update tests build a small
 * file with pages_pdf, pass it through an add_ function, then compare the appended bytes and have
 * qpdf, Ghostscript or pypdf read the result. An update must keep the earlier file as its first
 * bytes, so tests cut at the old size to look at the new part alone. Page objects in those built
 * files are numbered 3, 5, 7 and so on, which many expected numbers rest on. The last two tests
 * stack several updates, where a later one has to start from the newest version of a page.
 */
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>

#include "compose/entry.h"
#include "pdf/export/exporter.h"
#include "pdf/forms.h"
#include "pdfread/syntax.h"
#include "pdf/tests/export_fixtures.h"
#include "pdf/tests/update_fixtures.h"
#include "pdf/transitions.h"
#include "pdf/transitions_internal.h"

namespace vt::pdf::transitions {
namespace {

using doc::PageTransition;
using doc::TransitionKind;
using test_update::bytes;
using test_update::pages_pdf;
using test_update::text;
using test_update::tool_complaints;

// Passes strings through add_page_entries and back. A refusal stays nullopt, so a test can tell it
// from an empty file, which comes back as an empty string.
std::optional<std::string> entries(const std::string& pdf, const std::vector<std::optional<std::string>>& list) {
  const auto out = add_page_entries(bytes(pdf), list);
  if (!out) return std::nullopt;
  return text(*out);
}

std::size_t count(std::string_view text, std::string_view what) {
  return test_export::count(text, what);
}

// [SECTION] transition entries

TEST(TransDict, EveryStyleWithItsDirections) {
  // `style` is the text expected between "/Type/Trans" and the duration.
  struct Case {
    TransitionKind kind;
    bool horizontal;
    std::string_view style;
  };
  // Blinds, box and split are listed with both flags because the flag changes their output: for
  // split, false gives /Dm/V/M/O and true gives /Dm/H/M/I. The other kinds are checked with one
  // flag value.
  const Case cases[] = {
      {TransitionKind::blinds, false, "/S/Blinds/Dm/V"},  {TransitionKind::blinds, true, "/S/Blinds/Dm/H"},
      {TransitionKind::box, false, "/S/Box/M/O"},         {TransitionKind::box, true, "/S/Box/M/I"},
      {TransitionKind::comb, true, "/S/Glitter/Di 0"},    {TransitionKind::cover, true, "/S/Cover/Di 0"},
      {TransitionKind::dissolve, true, "/S/Dissolve"},    {TransitionKind::fade, false, "/S/Fade"},
      {TransitionKind::push, false, "/S/Push/Di 0"},      {TransitionKind::split, false, "/S/Split/Dm/V/M/O"},
      {TransitionKind::split, true, "/S/Split/Dm/H/M/I"}, {TransitionKind::uncover, true, "/S/Uncover/Di 0"},
      {TransitionKind::wipe, false, "/S/Wipe/Di 0"},      {TransitionKind::zoom_in, false, "/S/Fly/M/I/SS 0.01"},
      {TransitionKind::zoom_out, true, "/S/Fly/M/O/SS 0.01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.style));
    // For blinds with false this expects "/Trans<</Type/Trans/S/Blinds/Dm/V/D 1.00>>".
    EXPECT_EQ(trans_dict({c.kind, 1.0, c.horizontal}), fmt::format("/Trans<</Type/Trans{}/D 1.00>>", c.style));
  }
  // One result spelt out in full, so the format string used in the loop is itself held to a
  // literal.
  EXPECT_EQ(trans_dict({TransitionKind::fade, 1.0, false}), "/Trans<</Type/Trans/S/Fade/D 1.00>>");
}

TEST(TransDict, DurationIsClampedToAMinuteWithTwoDecimals) {
  struct Case {
    double seconds;
    std::string_view written;
  };
  // The range is 0 to 60 at both ends. NaN and negative zero have their own rows because an
  // ordinary clamp lets both through: NaN compares false with either bound, and -0.0 is not less
  // than 0, so it would print as "-0.00".
  const Case cases[] = {{75, "60.00"},
                        {60.01, "60.00"},
                        {59.99, "59.99"},
                        {kMaxDuration, "60.00"},
                        {-3, "0.00"},
                        {-0.0, "0.00"},
                        {0.004, "0.00"},
                        {2.5, "2.50"},
                        {std::numeric_limits<double>::quiet_NaN(), "0.00"},
                        {std::numeric_limits<double>::infinity(), "60.00"},
                        {-std::numeric_limits<double>::infinity(), "0.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(trans_dict({TransitionKind::dissolve, c.seconds, false}),
              fmt::format("/Trans<</Type/Trans/S/Dissolve/D {}>>", c.written));
  }
}

// [SECTION] searches

TEST(Searches, FindAndRfindAtTheEdges) {
  const std::string_view s = "abcabc";
  // "bc" stands at 1 and 4, so starting at 2 must skip the first one. Results are counted from the
  // start of the text, not from the starting offset.
  EXPECT_EQ(find(s, "bc", 0), 1U);
  EXPECT_EQ(find(s, "bc", 2), 4U);
  EXPECT_EQ(find(s, "bc", 5), std::nullopt);  // the rest is shorter than the needle
  // Offset 6 equals the length: a valid place to start, with nothing left to match.
  EXPECT_EQ(find(s, "c", 6), std::nullopt);
  EXPECT_EQ(find(s, "c", 7), std::nullopt);  // beyond the end
  EXPECT_EQ(find(s, "x", 0), std::nullopt);
  // The result is where the last match begins, not where it ends.
  EXPECT_EQ(rfind(s, "abc"), 3U);
  EXPECT_EQ(rfind(s, "ca"), 2U);
  EXPECT_EQ(rfind(s, "abcabc"), 0U);
  EXPECT_EQ(rfind(s, "abcabcd"), std::nullopt);
  EXPECT_EQ(rfind("", "a"), std::nullopt);
  EXPECT_EQ(rfind("aXa", "a"), 2U);
}

TEST(Searches, ObjectTwoNeverMatchesObjectTwelve) {
  const std::string pdf = pages_pdf(5);  // objects 1 to 12; 12 comes last
  const auto two = object(pdf, 2);
  const auto twelve = object(pdf, 12);
  ASSERT_TRUE(two && twelve);
  EXPECT_TRUE(pdf.substr(two->start, two->end - two->start).find("/Type /Pages") != std::string::npos);
  // `start` is the offset just after "obj", so the eight bytes before it are the line feed and the
  // header. Requiring that line feed keeps "2 0 obj" from matching inside "12 0 obj".
  EXPECT_EQ(pdf.substr(two->start - 8, 8), "\n2 0 obj");
  EXPECT_EQ(pdf.substr(twelve->start - 9, 9), "\n12 0 obj");
  // `end` is the offset of "endobj" itself, which makes start to end the object's whole body.
  EXPECT_EQ(pdf.substr(two->end, 6), "endobj");
  EXPECT_FALSE(object(pdf, 13));
  // The newest of two definitions; none without room for "endobj" or without one.
  EXPECT_EQ(object("x\n2 0 obj<<old>>endobj\n2 0 obj<<new>>endobj", 2), (Location{30, 37}));
  // Five bytes follow the header, one fewer than "endobj" needs.
  EXPECT_FALSE(object("x\n2 0 obj12345", 2));
  // Six bytes follow, enough room, but they are not "endobj".
  EXPECT_FALSE(object("x\n2 0 obj123456", 2));
  // An empty body is still a found object: two bytes plus the seven of "2 0 obj" put both ends at
  // 9.
  EXPECT_EQ(object("x\n2 0 objendobj", 2), (Location{9, 9}));
}

TEST(Searches, ObjectStartsFindsTheNewestInOnePassUpToItsCap) {
  // The appended object 3 repeats a number already in the file, so the map has to hold the later
  // offset.
  const std::string pdf = pages_pdf(5) + "3 0 obj\n<</Type/Page>>\nendobj\n";
  // The numbers are out of order on purpose, and 99 has no object.
  const std::uint64_t wanted[] = {3, 12, 2, 99};
  const auto map = object_starts(pdf, wanted);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->size(), 3U);  // 99 is not found
  // Seven is the length of "3 0 obj"; the map holds the offset after the header, as object() does.
  EXPECT_EQ(map->at(3), pdf.rfind("3 0 obj") + 7);
  EXPECT_EQ(map->at(12), object(pdf, 12)->start);
  EXPECT_EQ(map->at(2), object(pdf, 2)->start);
  // Lines with a leading zero, another generation, or on the first line are not definitions.
  const auto odd = object_starts("7 0 obj\n07 0 obj\n7 1 obj\n", std::vector<std::uint64_t>{7});
  // Finding nothing gives an empty map, which is a different result from the nullopt returned
  // above the cap.
  ASSERT_TRUE(odd);
  EXPECT_TRUE(odd->empty());
  const auto zero = object_starts("%\n0 0 obj\n", std::vector<std::uint64_t>{0});
  ASSERT_TRUE(zero);
  // Zero is accepted as an object number: two bytes of "%\n" and seven of header give 9.
  EXPECT_EQ(zero->at(0), 9U);

  // The cap, on both sides: repeated numbers count once.
  std::vector<std::uint64_t> many;
  for (std::uint64_t i = 0; i < kMaxStartMap; ++i) many.push_back(i + 1);
  // The list is now one longer than the cap, but 1 is a repeat, so the distinct numbers are
  // exactly at the cap and the call succeeds.
  many.push_back(1);
  EXPECT_TRUE(object_starts(pdf, many));
  // This number is new, which takes the distinct count one past the cap.
  many.push_back(kMaxStartMap + 1);
  EXPECT_FALSE(object_starts(pdf, many));
}

TEST(Searches, BracketedAndIntAfter) {
  // The text runs from the first "[" to the first "]" after it. Nesting is not counted, so the
  // inner bracket ends it early.
  EXPECT_EQ(bracketed("/Kids [3 0 R [4]] x"), "3 0 R [4");
  EXPECT_EQ(bracketed("[]"), "");
  EXPECT_EQ(bracketed("no brackets"), std::nullopt);
  EXPECT_EQ(bracketed("open [ only"), std::nullopt);
  EXPECT_EQ(bracketed("] then ["), std::nullopt);

  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
  };
  // The first occurrence of the key decides, whitespace including line breaks may come before the
  // digits, and a number one above UINT64_MAX gives none instead of wrapping to 0.
  const Case cases[] = {{"/Size 12", 12},
                        {"/Size\r\n\t 7/Root", 7},
                        {"/Size 3 /Size 4", 3},
                        {"/Size 18446744073709551615", UINT64_MAX},
                        {"/Size 18446744073709551616", std::nullopt},
                        {"/Size -1", std::nullopt},
                        {"/Size /X", std::nullopt},
                        {"/Root 1 0 R", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(int_after(c.text, "/Size"), c.value);
  }
}

TEST(Searches, LastTrailerReadsTheNewestAndCopiesInfoAndId) {
  const std::string a = "trailer\n<</Size 9/Root 1 0 R>>\nstartxref\n100\n%%EOF\n";
  const std::string b =
      "trailer\n<</Size 12/Root 5 0 R/Info 7 0 R/ID[<AB> <CD>]/Prev 100>>\nstartxref\n200\n%%EOF\n";
  // The second trailer is the newer one, so its values win over size 9, root 1 and offset 100.
  const auto t = last_trailer(a + b);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->size, 12U);
  EXPECT_EQ(t->root, 5U);
  EXPECT_EQ(t->startxref, 200U);
  // Info and ID are held as raw text with their keys, while size, root and startxref are numbers.
  EXPECT_EQ(t->info, "/Info 7 0 R");
  EXPECT_EQ(t->id, "/ID[<AB> <CD>]");
  const auto bare = last_trailer(a);
  ASSERT_TRUE(bare);
  // Info and ID are optional: their absence leaves empty text and does not fail the read.
  EXPECT_EQ(bare->info, "");
  EXPECT_EQ(bare->id, "");
  // Missing pieces, and a later section the trailer's startxref would skip.
  for (const std::string& bad : {std::string("no trailer"), std::string("trailer\n<</Root 1 0 R>>\nstartxref\n5"),
                                std::string("trailer\n<</Size 2>>\nstartxref\n5"),
                                std::string("trailer\n<</Size 2/Root 1 0 R>>\n%%EOF"),
                                a + "9 0 obj<</Type/XRef>>stream\nendstream\nendobj\nstartxref\n300\n%%EOF\n"}) {
    SCOPED_TRACE(bad);
    // In turn the list lacks the trailer, the Size, the Root and the startxref; in the last text a
    // newer startxref of 300 follows the trailer's own 100.
    EXPECT_FALSE(last_trailer(bad));
  }
}

// [SECTION] page and catalog updates

TEST(PageEntries, NothingToAddKeepsTheBytesEvenOfANonPdf) {
  const std::vector<std::optional<std::string>> none(3);
  // With no entry to write the input is returned without needing to be a PDF.
  EXPECT_EQ(entries("not a PDF at all", none), "not a PDF at all");
  EXPECT_EQ(entries("", {}), "");
  // Entries only past the last page add nothing either.
  const std::string pdf = pages_pdf(1);
  // Here there is an entry, but it belongs to a second page that the file does not have.
  EXPECT_EQ(entries(pdf, {std::nullopt, "/Dur 1.00"}), pdf);
}

TEST(PageEntries, AnUpdateOfTheNewestPagesThatTheToolsRead) {
  const std::string pdf = pages_pdf(3);
  // More entries than pages: the extra is ignored; the second page stays as it is.
  const auto out = entries(pdf, {"/Dur 2.00", std::nullopt, "/Dur 3.50", "/Dur 9.00"});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->substr(0, pdf.size()), pdf);
  EXPECT_EQ(tool_complaints(*out), "");
  const std::string tail = out->substr(pdf.size());
  // Pages 1 and 3 are objects 3 and 7, so two objects are rewritten and object 5 is not.
  EXPECT_EQ(count(tail, " 0 obj"), 2U);
  EXPECT_EQ(count(tail, "/Dur"), 2U);
  // Each entry line is 20 bytes; the offsets point at the objects.
  const auto xref = tail.find("xref\n");
  ASSERT_NE(xref, std::string::npos);
  // Objects 3 and 7 are not adjacent, so each gets its own subsection: 5 bytes of "xref\n", then
  // twice 4 for the subsection line and 20 for the entry, makes 53.
  EXPECT_EQ(tail.substr(xref, 53), fmt::format("xref\n3 1\n{:010} 00000 n\r\n7 1\n{:010} 00000 n\r\n",
                                               pdf.size(), out->find("7 0 obj", pdf.size())));
  // The original ends in a line feed, so the first new object begins exactly at the old size.
  EXPECT_EQ(out->substr(pdf.size(), 8), "3 0 obj\n");
  // No Info or ID: Prev follows the root reference directly; Size is unchanged.
  EXPECT_TRUE(tail.ends_with(fmt::format("trailer\n<</Size 9/Root 1 0 R/Prev {}>>\nstartxref\n{}\n%%EOF\n",
                                         last_trailer(pdf)->startxref, pdf.size() + xref)))
      << tail;
  const auto read = test_update::pypdf_lines(
      *out, "print([p.get('/Dur') for p in r.pages])");
  // The page without an entry reads back as None, so its neighbours' values did not spill onto it.
  EXPECT_EQ(read, std::vector<std::string>{"[2, None, 3.5]"});
}

TEST(PageEntries, AFileWithoutAFinalLineFeedGetsOneCountedInTheOffsets) {
  std::string pdf = pages_pdf(1);
  pdf.pop_back();  // "%%EOF" without its line feed
  const auto out = entries(pdf, {"/Dur 1.00"});
  ASSERT_TRUE(out);
  // Without the added line feed the header would run on from "%%EOF" and not begin a line.
  EXPECT_EQ(out->substr(pdf.size(), 9), "\n3 0 obj\n");
  // The object now starts one byte past the old size, and the table has to say so.
  EXPECT_NE(out->find(fmt::format("{:010} 00000 n\r\n", pdf.size() + 1)), std::string::npos);
  EXPECT_EQ(tool_complaints(*out), "");
}

TEST(PageEntries, TextAfterThePageDictionaryIsKeptAfterTheEntry) {
  std::string pdf = pages_pdf(1);
  // Finds the end of the page dictionary; the note goes just after its ">>".
  const auto at = pdf.find(">>\nendobj", pdf.find("3 0 obj"));
  // The note is a PDF comment holding a ">>" of its own. An update that took the last ">>" before
  // "endobj" as the dictionary's end would write the entry into the comment, where readers ignore
  // it.
  pdf.insert(at + 2, " % note >>");
  const auto out = entries(pdf, {"/Dur 1.00"});
  ASSERT_TRUE(out);
  EXPECT_NE(out->find("/Dur 1.00>> % note >>\nendobj", pdf.size()), std::string::npos);
}

TEST(PageEntries, MissingPiecesGiveNone) {
  const std::string pdf = pages_pdf(1);
  // Replaces the first occurrence only. `from` must be present: otherwise find returns npos and
  // replace throws.
  const auto swap = [&](std::string_view from, std::string_view to) {
    std::string s = pdf;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    std::string_view what;
    std::string pdf;
  };
  // The rows break one link at a time on the way from the trailer through catalog, page tree and
  // /Kids to the page's closing ">>". "/Pagez" checks that the type is compared as a whole name,
  // and "/Pages" that a child which is itself a tree node is refused.
  const Case cases[] = {
      {"no trailer", swap("trailer", "trailor")},
      {"no catalog", swap("1 0 obj", "1 0 ob_")},
      {"no /Pages", swap("/Pages 2", "/Pagez 2")},
      {"no page tree", swap("2 0 obj", "2 0 ob_")},
      {"no /Kids", swap("/Kids", "/Kidz")},
      {"no brackets", swap("/Kids [3 0 R ]", "/Kids 3 0 R  ")},
      {"no page object", swap("3 0 obj", "3 0 ob_")},
      {"not a page", swap("/Type /Page /Parent", "/Type /Pagez/Parent")},
      {"a tree node", swap("/Type /Page /Parent", "/Type /Pages/Parent")},
      {"no >>", swap("/Contents 4 0 R >>", "/Contents 4 0 R   ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what));
    EXPECT_FALSE(entries(c.pdf, {"/Dur 1.00"}));
  }
  // An entry text that is not entries alone is refused rather than written.
  EXPECT_FALSE(entries(pdf, {"/Dur 1.00>>"}));
  // Without the slash this is a bare word, not a key with a value.
  EXPECT_FALSE(entries(pdf, {"Dur 1"}));
}

TEST(PageEntries, AKeyThePageHasIsReplacedNotRepeated) {
  // Without the replacement the page would hold /Group twice: qpdf warns of the duplicate key
  // and readers disagree about which one wins.
  const std::string pdf = pages_pdf(2, "/Group << /S /Transparency /CS /DeviceRGB >> /Dur 7");
  const bool both[] = {true, true};
  // The first call replaces the page's own spaced-out group, the second the compact one that the
  // first call wrote.
  const auto once = add_blend_space(bytes(pdf), both, true);
  ASSERT_TRUE(once);
  const auto twice = add_blend_space(std::span<const std::uint8_t>(*once), both, false);
  ASSERT_TRUE(twice);
  const std::string out = text(*twice);
  EXPECT_EQ(tool_complaints(out), "");
  // Looks up the newest version of the first page. Counting in the whole file would also count the
  // older versions, which stay in it.
  const auto page = object(out, 3);
  ASSERT_TRUE(page);
  const std::string body = out.substr(page->start, page->end - page->start);
  EXPECT_EQ(count(body, "/Transparency"), 1U) << body;
  EXPECT_NE(body.find("/Group<</Type/Group/S/Transparency/CS/DeviceRGB>>"), std::string::npos) << body;
  // Keys that the update does not set are carried over.
  EXPECT_NE(body.find("/Dur 7"), std::string::npos);
  EXPECT_EQ(test_update::pypdf_lines(out, "print([p['/Group']['/CS'] for p in r.pages])"),
            std::vector<std::string>{"['/DeviceRGB', '/DeviceRGB']"});
  // A spelling with an escape is the same key.
  const auto escaped = entries(pages_pdf(1, "/D#75r 4"), {"/Dur 1.00"});
  ASSERT_TRUE(escaped);
  // "#75" stands for "u", so "/D#75r" and "/Dur" name one key. Only the appended bytes are
  // searched, since the original still has the old spelling.
  EXPECT_EQ(count(escaped->substr(pages_pdf(1, "/D#75r 4").size()), "/D#75r"), 0U);
}

TEST(CatalogEntries, InsertedOnceTrimmedAndReadBack) {
  const std::string pdf = pages_pdf(1, "", "/PageMode /UseNone /Lang (en)");
  // Empty text is a success that returns the input unchanged.
  EXPECT_EQ(add_catalog_entries(bytes(pdf), ""), bytes(pdf));
  const auto out = add_catalog_entries(bytes(pdf), "/PageMode/UseOutlines/PageLayout/TwoColumnLeft");
  ASSERT_TRUE(out);
  const std::string s = text(*out);
  EXPECT_EQ(tool_complaints(s), "");
  const std::string tail = s.substr(pdf.size());
  // The old /PageMode is cut out and the new entries go at the end. The two spaces before /Lang
  // are the ones that stood on either side of the removed entry.
  EXPECT_EQ(tail.substr(0, tail.find("endobj")),
            "1 0 obj\n<< /Type /Catalog /Pages 2 0 R  /Lang (en)/PageMode/UseOutlines/PageLayout/TwoColumnLeft>>\n");
  // One page makes four objects, so Size is 5 and stays so: rewriting object 1 uses no new number.
  EXPECT_NE(tail.find(fmt::format("xref\n1 1\n{:010} 00000 n\r\ntrailer\n<</Size 5/Root 1 0 R/Prev ", pdf.size())),
            std::string::npos);
  EXPECT_EQ(test_update::pypdf_lines(s, "print(r.trailer['/Root']['/PageMode'], r.trailer['/Root']['/Lang'])"),
            std::vector<std::string>{"/UseOutlines en"});
  EXPECT_FALSE(add_catalog_entries(bytes("junk"), "/PageMode/UseOutlines"));
}

TEST(Updates, AGivenUpBufferGivesTheSameBytesAndIsKeptOnFailure) {
  const std::string pdf = pages_pdf(2);
  // One transition for two pages: a list shorter than the file is accepted.
  const std::vector<std::optional<PageTransition>> list = {PageTransition{TransitionKind::box, 2, true}};
  const auto copied = add_transitions(bytes(pdf), list);
  ASSERT_TRUE(copied);
  Bytes given = bytes(pdf);
  const auto moved = add_transitions(std::move(given), list);
  EXPECT_EQ(moved, copied);
  Bytes bad = bytes("junk");
  EXPECT_FALSE(add_transitions(std::move(bad), list));
  // std::move is only a cast, so the content is lost only if the callee takes it. This read after
  // the failed call is deliberate: the caller must still have its file.
  EXPECT_EQ(text(bad), "junk");
  Bytes catalog = bytes(pdf);
  EXPECT_EQ(add_catalog_entries(std::move(catalog), "/PageMode/UseThumbs"),
            add_catalog_entries(bytes(pdf), "/PageMode/UseThumbs"));
}

TEST(Updates, PagesBeyondOneStartMapAreFoundInMoreMaps) {
  // One page more than a single object_starts call accepts, so the lookup has to be split.
  const int n = static_cast<int>(kMaxStartMap) + 1;
  const std::string pdf = pages_pdf(n);
  std::vector<std::optional<std::string>> list(static_cast<std::size_t>(n), std::string("/Dur 1.00"));
  const auto out = entries(pdf, list);
  ASSERT_TRUE(out);
  EXPECT_EQ(count(out->substr(pdf.size()), "/Dur 1.00"), static_cast<std::size_t>(n));
  EXPECT_TRUE(test_pdf::qpdf_check(*out));
}

// Stacked updates against a model of each page's entries computed afresh: after any sequence,
// the newest version of each page holds every key once, with the value the last update gave it
// (or the page's own), and every update keeps the file before it as its first bytes.
RC_GTEST_PROP(Updates, StackedEntriesLeaveEachKeyOnceWithTheNewestValue, ()) {
  static const std::vector<std::string> keys = {"Dur", "Trans", "Group", "Rotate"};
  // Some values hold a "]" or ">>" inside a string. Code that finds the end of a value by looking
  // for the next bracket would cut these short.
  static const std::vector<std::string> values = {"7", "2.50", "<< /S /X >>", "<</Type/Trans/S/Fade/D 1.00>>",
                                                  "[1 [2] (a]b)]", "/Name", "(x>>y)"};
  // The upper bound of inRange is exclusive, so this gives one to four pages.
  const int n = *rc::gen::inRange(1, 5);
  // Each page starts with some of the keys, a key perhaps spelt with an escape.
  using Model = std::map<std::string, std::string>;
  Model own;
  std::string page_extra;
  for (const auto& k : keys) {
    if (!*rc::gen::arbitrary<bool>()) continue;
    const auto v = *rc::gen::elementOf(values);
    const bool escaped = *rc::gen::arbitrary<bool>();
    // The escaped form writes the first letter as its hex code, so Dur becomes "/#44ur". The model
    // stores the plain key either way.
    page_extra += fmt::format("/{}{} {} ", escaped ? "#" + fmt::format("{:02X}", static_cast<int>(k[0])) : k.substr(0, 1),
                              k.substr(1), v);
    own[k] = v;
  }
  std::string pdf = pages_pdf(n, page_extra);
  // About half the files lose their final line feed, so updates also start from that state.
  if (*rc::gen::arbitrary<bool>()) pdf.pop_back();
  std::vector<Model> model(static_cast<std::size_t>(n), own);
  const auto steps = *rc::gen::inRange(1, 5);
  for (int step = 0; step < steps; ++step) {
    std::vector<std::optional<std::string>> list;
    // Gives 0 to n + 1, so the list may be empty, too short, or one longer than the pages.
    const auto count = *rc::gen::inRange(0, n + 2);
    for (int p = 0; p < count; ++p) {
      if (!*rc::gen::arbitrary<bool>()) {
        list.emplace_back();
        continue;
      }
      std::string entry;
      Model set;
      const auto parts = *rc::gen::inRange(1, 3);
      for (int e = 0; e < parts; ++e) {
        const auto k = *rc::gen::elementOf(keys);
        // A key is used once within an entry; the model could not say which of two values should
        // win.
        if (set.contains(k)) continue;
        const auto v = *rc::gen::elementOf(values);
        // Written compactly where the value begins with a delimiter, as the writer does.
        const bool compact = std::string_view("<[/(").find(v[0]) != std::string_view::npos && *rc::gen::arbitrary<bool>();
        entry += fmt::format("/{}{}{}", k, compact ? "" : " ", v);
        set[k] = v;
      }
      list.emplace_back(entry);
      // An entry past the last page is written nowhere, so the model must not record it.
      if (p < n)
        for (const auto& [k, v] : set) model[static_cast<std::size_t>(p)][k] = v;
    }
    const auto out = entries(pdf, list);
    RC_ASSERT(out.has_value());
    RC_ASSERT(out->substr(0, pdf.size()) == pdf);
    pdf = *out;
  }
  RC_ASSERT(test_pdf::qpdf_check(pdf));
  for (int p = 0; p < n; ++p) {
    // Page p is object 3 + 2p, so the fourth page is object 9; object() returns its newest
    // version.
    const auto at = object(pdf, static_cast<std::uint64_t>(3 + 2 * p));
    RC_ASSERT(at.has_value());
    const std::string body = pdf.substr(at->start, at->end - at->start);
    syntax::Cursor c{body};
    c.skip_ws();
    const auto dict = c.dictionary();
    RC_ASSERT(dict.has_value());
    Model seen;
    std::map<std::string, int> times;
    RC_ASSERT(syntax::walk_dict(*dict, [&](const syntax::Entry& e) {
      for (const auto& k : keys) {
        // A key that no update touched may still be spelt with an escape, so plain text comparison
        // would miss it.
        if (!syntax::same_name(e.key, k)) continue;
        // Counted separately because `seen` keeps one value per key and would hide a repeat.
        ++times[k];
        seen[k] = std::string(e.value);
      }
      return true;
    }));
    for (const auto& [k, t] : times) RC_ASSERT(t == 1);
    // Compares whole maps, so a lost key fails as well as a wrong value, and values must match
    // byte for byte.
    RC_ASSERT(seen == model[static_cast<std::size_t>(p)]);
  }
}

// [SECTION] a chain of updates over a real export

TEST(Updates, StackedOnARealExportEachStepCleanInTheTools) {
  auto d = test_export::document(2, {test_export::rect(1, {36, 36, 136, 136})});
  compose::cache::Cache cache(compose::cache_seams());
  const auto exported = export_pdf(d, cache, PdfOptions{});
  ASSERT_TRUE(exported) << exported.error().text();
  const std::string pdf = text(*exported);
  const auto trailer = last_trailer(pdf);
  ASSERT_TRUE(trailer);
  // The exporter chooses its own object numbers, so they are read from the file here instead of
  // being worked out as 3 + 2p.
  const auto pages = detail::page_numbers(pdf, *trailer);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2U);

  // View options, then durations, transitions, blend space and fields: each patches the newest.
  auto step = add_catalog_entries(
      *exported, fmt::format("/PageMode/UseOutlines/OpenAction[{} 0 R/Fit]", pages->back()));
  ASSERT_TRUE(step);
  // The tools run after each step, so a complaint points to the update that caused it.
  EXPECT_EQ(tool_complaints(text(*step)), "");
  // The buffer is given up to the call and the result takes its place, so every step works on the
  // output of the one before.
  step = add_page_entries(std::move(*step), std::vector<std::optional<std::string>>{"/Dur 2.00", "/Dur 4.00"});
  ASSERT_TRUE(step);
  EXPECT_EQ(tool_complaints(text(*step)), "");
  const std::vector<std::optional<PageTransition>> trans = {PageTransition{TransitionKind::fade, 1, false},
                                                            PageTransition{TransitionKind::split, 75, true}};
  step = add_transitions(std::move(*step), trans);
  ASSERT_TRUE(step);
  EXPECT_EQ(tool_complaints(text(*step)), "");
  // The second page alone gets a group, which the final read tells apart per page.
  const bool blend[] = {false, true};
  step = add_blend_space(std::move(*step), blend, true);
  ASSERT_TRUE(step);
  EXPECT_EQ(tool_complaints(text(*step)), "");
  // A second blend space over the page that has one now: still one group.
  step = add_blend_space(std::move(*step), blend, true);
  ASSERT_TRUE(step);
  EXPECT_EQ(tool_complaints(text(*step)), "");
  forms::Field field;
  field.name = "name";
  field.value = "Ann";
  // Pages are counted from zero here: the final read finds the annotation on the second page.
  field.page = 1;
  field.rect = {36, 700, 236, 720};
  step = forms::add_fields(std::move(*step), std::vector<forms::Field>{field}, {});
  ASSERT_TRUE(step);
  const std::string out = text(*step);
  EXPECT_EQ(tool_complaints(out), "");
  EXPECT_EQ(out.substr(0, pdf.size()), pdf);
  // One from the export and one from each of the six updates: catalog, durations, transitions,
  // blend space twice, and fields.
  EXPECT_EQ(count(out, "\nstartxref\n"), 7U);

  const auto read = test_update::pypdf_lines(out, R"(
root = r.trailer['/Root']
print(root['/PageMode'], root['/OpenAction'][1], [f.get_object()['/T'] for f in root['/AcroForm']['/Fields']])
for p in r.pages:
    t = p['/Trans']
    print(p['/Dur'], t['/S'], t['/D'], t.get('/Dm'), '/Group' in p, len(p.get('/Annots', [])))
)");
  // The 75 seconds asked for come back as 60, and the horizontal split as /H. The first page has
  // no group and no annotation, the second has one of each.
  EXPECT_EQ(read, (std::vector<std::string>{"/UseOutlines /Fit ['name']", "2 /Fade 1 None False 0",
                                            "4 /Split 60 /H True 1"}));
}

}  // namespace
}  // namespace vt::pdf::transitions
