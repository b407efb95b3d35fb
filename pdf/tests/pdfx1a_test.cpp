// PDF/X-1a production on flattened files written by tests/x1a_fixture.py: the layout read from
// the cross-reference section, the identification, the file written again, and the failures.

#include "pdf/pdfx1a.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdf/export/exporter.h"
#include "pdf/tests/export_fixtures.h"
#include "pdf/tests/x1a_fixtures.h"
#include "pdf/transitions.h"

namespace vt::pdf {
namespace {

namespace fx = test_x1a;
using test_pdf::to_bytes;
using test_pdf::to_string;
using test_pdf::TempFile;

const std::string k_cmyk_page = fx::page("0 0 0 1 k 10 10 50 50 re f");

// Builds the JSON that fx::fixture takes. Doubled braces come out as single ones, and intent and
// objects are inserted as they are, so both must already be valid JSON. The keys of objects are
// object numbers, as in {"30": "<< /Kept 6 0 R >>"}.
std::string spec(const std::string& intent, const std::string& objects = "{}") {
  return fmt::format(R"({{"intent": {}, "pages": [{}], "objects": {}}})", intent, k_cmyk_page, objects);
}
// The profile is ICC v4, which a custom intent is refused for below. It passes under this
// identifier because the profile is dropped.
const std::string k_fogra = R"({"identifier": "FOGRA39", "profile": 4})";

// Changes only the first occurrence. When from is missing, the test is marked as failed but goes
// on with the unchanged text, so a fixture that has drifted can't pass unnoticed.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

std::string tool(const std::string& command, const std::string& pdf) {
  TempFile file(pdf);
  // The {} in command takes the file's path. The format string is known only at run time, hence
  // fmt::runtime, and file has to live until the command has ended.
  return test_tools::command_output(fmt::format(fmt::runtime(command), file.path()));
}

// [SECTION] the layout

TEST(X1aLayout, ObjectsInOffsetOrderWithTheirBodies) {
  const std::string pdf = fx::fixture(R"({"intent": {"identifier": "FOGRA39"}, "gaps": 3})");
  const auto bytes = to_bytes(pdf);
  const auto layout = pdfx1a::Layout::read(bytes);
  ASSERT_TRUE(layout);
  // Catalog, tree, information, metadata, intent, profile, page and content; numbers 7 and the
  // three gaps are free.
  ASSERT_EQ(layout->objects.size(), 8u);
  // Entry 0, eight objects, the free number 7 and three gaps: 1 + 8 + 1 + 3 = 13.
  EXPECT_EQ(layout->size, 13u);
  EXPECT_TRUE(std::ranges::is_sorted(layout->objects, {}, &pdfx1a::Layout::Object::start));
  // No further object bounds the last one, so its range ends where the cross-reference section
  // starts.
  EXPECT_EQ(layout->objects.back().end, layout->xref);
  // The trailer is kept as the dictionary's text alone, without the keyword.
  EXPECT_EQ(layout->trailer, "<< /Size 13 /Root 1 0 R /Info 3 0 R /ID [<0102><0102>] >>");
  const auto info = layout->body(bytes, 3);
  ASSERT_TRUE(info);
  // A body is all that stands between "obj" and "endobj", line breaks included. Replacement bodies
  // given to write() have the same shape.
  EXPECT_EQ(*info, "\n<< /Producer(Pellam Layout) /GTS_PDFXVersion(PDF/X-1:2003) /Trapped/False >>\n");
  // A free number gives an empty result.
  EXPECT_FALSE(layout->body(bytes, 7));
}

TEST(X1aLayout, RefusesFilesOutsideTheFlattenersContract) {
  const std::string good = fx::fixture(R"({"intent": null})");
  // The unchanged file must read, or the refusals below would prove nothing.
  ASSERT_TRUE(pdfx1a::Layout::read(to_bytes(good)));
  // The last match is the table itself: after "startxref" comes an offset, not "0 ". The value is
  // therefore the number the file states, which one case replaces.
  const auto xref = good.rfind("xref\n0 ");
  const std::string trailer = "<< /Size 10 /Root";
  struct Case {
    const char* what;
    std::string pdf;
  };
  // Keys added to the trailer stand behind the table, so all offsets stay right and only the
  // tested fault remains. "1 10" numbers the ten entries 1 to 10, and 10 isn't below /Size 10. "0
  // 11" announces eleven entries where ten stand.
  const Case cases[] = {
      {"an updated file", replaced(good, trailer, "<< /Prev 9 /Size 10 /Root")},
      {"a cross-reference stream", replaced(good, trailer, "<< /XRefStm 9 /Size 10 /Root")},
      {"no startxref", replaced(good, "startxref", "startxrex")},
      {"an offset past startxref", replaced(good, fmt::format("startxref\n{}", xref), "startxref\n99999")},
      {"no trailer", replaced(good, "trailer", "trailex")},
      {"no /Size", replaced(good, "/Size 10", "/Sise 10")},
      {"no xref keyword", replaced(good, "xref\n0 10", "xreg\n0 10")},
      {"a generation other than 00000", replaced(good, " 00000 n\r\n", " 00001 n\r\n")},
      {"a number at /Size", replaced(good, "xref\n0 10", "xref\n1 10")},
      {"a subsection past its entries", replaced(good, "xref\n0 10", "xref\n0 11")},
      {"an offset that isn't decimal", replaced(good, "00000 n\r\n", "00000 n\r\n0000000x15 00000 n\r\n")},
      {"invalid UTF-8 in the section", replaced(good, "xref\n0 10", "xref\n\xff\n0 10")},
      {"invalid UTF-8 after startxref", replaced(good, "%%EOF", "%%EOF\xff")},
      {"a range that isn't its object", replaced(good, "\n3 0 obj", "\n3  0 obj")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(pdfx1a::Layout::read(to_bytes(c.pdf)));
  }
  // A number twice: the section again as a second subsection of one entry.
  const auto first = good.find("0000000015 00000 n");
  // The subsection added below repeats an offset the table really has, so that the repeated number
  // is at fault and not a wrong offset. This stops the test if the fixture's first offset ever
  // moves.
  ASSERT_NE(first, std::string::npos);
  EXPECT_FALSE(pdfx1a::Layout::read(to_bytes(replaced(good, "trailer", "1 1\r\n0000000015 00000 n\r\ntrailer"))));
}

TEST(X1aLayout, SizeWithinTwiceTheHighestNumberAndTheFilesLength) {
  // The highest number in use is 9: /Size 34 passes, 35 does not.
  const std::string good = fx::fixture(R"({"intent": null})");
  // The limit is twice the highest number plus 16: 2 × 9 + 16 = 34.
  for (const auto& [size, ok] : {std::pair{34, true}, std::pair{35, false}}) {
    SCOPED_TRACE(size);
    std::string pdf = replaced(good, "/Size 10", fmt::format("/Size {}", size));
    EXPECT_EQ(pdfx1a::Layout::read(to_bytes(pdf)).has_value(), ok);
  }
  // One object numbered a billion and /Size twice that: plausible by the highest number, but the
  // table written back would take forty gigabytes for a file of a hundred bytes. Within the file's
  // length it still reads.
  auto lone = [](std::uint64_t number, std::uint64_t size) {
    // The header line is 9 bytes long, which is the offset in the single entry, and head.size() is
    // where the table starts. A change to the header needs both to follow.
    const std::string head = fmt::format("%PDF-1.3\n{} 0 obj\n<< >>\nendobj\n", number);
    return fmt::format("{}xref\n{} 1\n0000000009 00000 n\r\ntrailer\n<< /Size {} >>\nstartxref\n{}\n%%EOF\n", head,
                       number, size, head.size());
  };
  // 2,000,000,000 is within 2 × 1,000,000,000 + 16, so only the limit by the file's length can
  // refuse it.
  EXPECT_FALSE(pdfx1a::Layout::read(to_bytes(lone(1'000'000'000, 2'000'000'000))));
  const std::size_t length = lone(60, 100).size();  // 104 bytes, below 2 × 60 + 16
  // 104 has as many digits as the 100 used for measuring, so the file stays 104 bytes long and
  // /Size equals its length exactly. One more is refused.
  EXPECT_TRUE(pdfx1a::Layout::read(to_bytes(lone(60, length))));
  EXPECT_FALSE(pdfx1a::Layout::read(to_bytes(lone(60, length + 1))));
  // No object at all: entry 0 alone needs /Size 1.
  auto empty = [](int size) {
    // Offset 9 is right behind the header, so the table follows it at once. Its only entry is the
    // head of the free list.
    return fmt::format("%PDF-1.3\nxref\n0 1\n0000000000 65535 f\r\ntrailer\n<< /Size {} >>\nstartxref\n9\n%%EOF\n", size);
  };
  EXPECT_TRUE(pdfx1a::Layout::read(to_bytes(empty(1))));
  EXPECT_FALSE(pdfx1a::Layout::read(to_bytes(empty(0))));
}

TEST(X1aLayout, WriteReplacesRemovesAndChainsTheFreeEntries) {
  const std::string pdf = fx::fixture(R"({"intent": {"identifier": "FOGRA39"}, "gaps": 2})");
  const auto bytes = to_bytes(pdf);
  const auto layout = pdfx1a::Layout::read(bytes);
  ASSERT_TRUE(layout);
  // The first argument maps object numbers to new bodies, the second lists the numbers to remove.
  // Object 3 changes its length, so the offsets behind it have to be worked out anew; reading the
  // result again checks them.
  const auto out = layout->write(bytes, {{3, "\n<< /Producer(x) /Trapped/True >>\n"}}, {6});
  ASSERT_TRUE(out);
  const std::string s = to_string(*out);
  const auto again = pdfx1a::Layout::read(*out);
  ASSERT_TRUE(again);
  // A removed object keeps its number as a free entry, so neither /Size nor the trailer changes.
  EXPECT_EQ(again->size, layout->size);
  EXPECT_EQ(again->trailer, layout->trailer);
  // The replaced object keeps its place; the others are copied byte for byte.
  std::vector<std::uint64_t> order, before;
  // The layout is in offset order, so comparing the numbers compares the places in the file, with
  // only object 6 gone.
  for (const auto& o : layout->objects)
    if (o.number != 6) before.push_back(o.number);
  for (const auto& o : again->objects) order.push_back(o.number);
  EXPECT_EQ(order, before);
  EXPECT_EQ(*again->body(*out, 3), "\n<< /Producer(x) /Trapped/True >>\n");
  for (std::uint64_t n : {1, 2, 4, 5, 8, 9}) EXPECT_EQ(*again->body(*out, n), *layout->body(bytes, n)) << n;
  // The bytes before the first object, the header among them, are copied too.
  EXPECT_EQ(s.substr(0, layout->objects.front().start), pdf.substr(0, layout->objects.front().start));
  // Free entries 6 (removed), 7, 10 and 11 (never used) chain from entry 0 upwards.
  const std::string table = s.substr(s.rfind("xref\n0 12\n"));
  EXPECT_NE(table.find("0000000006 65535 f\r\n"), std::string::npos);
  // "xref\n0 12\n" takes 10 characters and each entry 20, so entry 6 starts at 10 + 20 × 6 = 130.
  const auto entry = [&](std::size_t n) { return table.substr(10 + 20 * n, 20); };
  EXPECT_EQ(entry(0), "0000000006 65535 f\r\n");
  // The first field of a free entry is the next free number, here 0, 6, 7, 10, 11 and back to 0.
  // Object 6 was in use, so its generation goes up to 1; the numbers never used have 65535, which
  // bars them from reuse.
  EXPECT_EQ(entry(6), "0000000007 00001 f\r\n");
  EXPECT_EQ(entry(7), "0000000010 65535 f\r\n");
  EXPECT_EQ(entry(10), "0000000011 65535 f\r\n");
  EXPECT_EQ(entry(11), "0000000000 65535 f\r\n");
  EXPECT_TRUE(test_pdf::qpdf_check(s));
  EXPECT_EQ(tool("qpdf --show-xref {} 2>&1", s).find("WARNING"), std::string::npos);
}

// [SECTION] the XMP and references

TEST(X1aXmp, IdentificationInOneMoreDescription) {
  // /Length 5 doesn't fit the data and would cut it at "<x:xm". The whole XMP comes through, so
  // the data is found by its keywords and not by the stated length.
  const std::string body =
      "\n<< /Type/Metadata /Subtype/XML /Length 5 >>\nstream\n<x:xmpmeta><rdf:RDF>a</rdf:RDF></x:xmpmeta>\r\n"
      "endstream\n";
  const auto out = pdfx1a::xmp_with_conformance(body);
  ASSERT_TRUE(out);
  const std::string xmp =
      "<x:xmpmeta><rdf:RDF>a<rdf:Description rdf:about=\"\" xmlns:pdfx=\"http://ns.adobe.com/pdfx/1.3/\">"
      "<pdfx:GTS_PDFXVersion>PDF/X-1:2003</pdfx:GTS_PDFXVersion>"
      "<pdfx:GTS_PDFXConformance>PDF/X-1a:2003</pdfx:GTS_PDFXConformance></rdf:Description></rdf:RDF></x:xmpmeta>";
  // The new /Length counts the XMP alone. The line break before endstream isn't part of it, and
  // the input's CR LF there becomes a single LF.
  EXPECT_EQ(*out, fmt::format("\n<< /Type/Metadata /Subtype/XML /Length {} >>\nstream\n{}\nendstream\n", xmp.size(), xmp));
  // What can't take it: a filtered stream, no </rdf:RDF>, no direct /Length.
  for (const auto& [from, to] : {std::pair{"/Length 5", "/Length 5 /Filter/FlateDecode"},
                                 std::pair{"</rdf:RDF>", "</rdf:Bag>"}, std::pair{"/Length 5", "/Length 7 0 R"},
                                 std::pair{"/Length 5", ""}}) {
    SCOPED_TRACE(to);
    // Compressed data can't be edited as text, the description needs </rdf:RDF> to go in front of,
    // and a length held in another object can't be corrected within this body.
    EXPECT_FALSE(pdfx1a::xmp_with_conformance(replaced(body, from, to)));
  }
}

TEST(X1aReferences, WholeNumbersOnly) {
  const std::string text = "6 0 R [6 0 R] 16 0 R 6 0 RG 60 0 R /A 6 0 R>>";
  // The three are the first one, the one in brackets and the one before ">>". "16 0 R" has a digit
  // in front of the 6, and "6 0 RG" goes on after the R, so neither counts.
  EXPECT_EQ(pdfx1a::references(to_bytes(text), 6), 3u);
  EXPECT_EQ(pdfx1a::references(to_bytes(text), 16), 1u);
  EXPECT_EQ(pdfx1a::references(to_bytes(text), 60), 1u);
  // "60 0 R" contains "0 0 R", but the 0 is only the end of a longer number.
  EXPECT_EQ(pdfx1a::references(to_bytes(text), 0), 0u);
}

// [SECTION] flatten_x1a

TEST(X1aFlatten, RegisteredIntentLosesItsProfileAndTheFileReadsClean) {
  pipeline::Warnings warnings;
  const auto out = fx::run(fx::fixture(spec(k_fogra)), warnings);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(warnings.texts(), std::vector<std::string>{});
  const std::string s = to_string(*out);
  const auto layout = pdfx1a::Layout::read(*out);
  ASSERT_TRUE(layout);
  // The new key goes right before the closing ">>", and the entries already there stay as they
  // were.
  EXPECT_EQ(*layout->body(*out, 3),
            "\n<< /Producer(Pellam Layout) /GTS_PDFXVersion(PDF/X-1:2003) /Trapped/False "
            "/GTS_PDFXConformance(PDF/X-1a:2003)>>\n");
  EXPECT_NE(layout->body(*out, 4)->find("<pdfx:GTS_PDFXConformance>PDF/X-1a:2003<"), std::string::npos);
  // The intent loses its reference to the profile, and then nothing needs object 6, so it is
  // removed as well.
  EXPECT_EQ(layout->body(*out, 5)->find("/DestOutputProfile"), std::string::npos);
  EXPECT_FALSE(layout->body(*out, 6));
  // This is the free entry of object 6, which points on to the free number 7. The leading line
  // break ties the match to the start of an entry.
  EXPECT_NE(s.find("\r\n0000000007 00001 f\r\n"), std::string::npos);
  // The field's readers agree.
  EXPECT_TRUE(test_pdf::qpdf_check(s));
  EXPECT_EQ(tool("qpdf --show-xref {} 2>&1", s).find("WARNING"), std::string::npos);
  TempFile file(s);
  // Ghostscript stops at the first error or warning and draws nothing. With -q it has no banner to
  // print, so any output at all is a complaint.
  const auto gs = test_tools::run_command(fmt::format(
      "gs -q -dNOPAUSE -dBATCH -dPDFSTOPONERROR -dPDFSTOPONWARNING -sDEVICE=nullpage {} 2>&1", file.path()));
  EXPECT_EQ(gs.status, 0) << gs.out;
  EXPECT_EQ(gs.out, "");
  const auto info = test_tools::command_output(fmt::format("mutool show {} trailer/Info 2>&1", file.path()));
  // mutool prints a space between key and value, so this text differs from the one searched for in
  // the raw file.
  EXPECT_NE(info.find("/GTS_PDFXConformance (PDF/X-1a:2003)"), std::string::npos) << info;
  EXPECT_NE(info.find("/GTS_PDFXVersion (PDF/X-1:2003)"), std::string::npos) << info;
}

TEST(X1aFlatten, ProfileKeptWhileSomethingElseRefersToIt) {
  struct Case {
    const char* what;
    std::string intent, objects;
    // Whether object 6, the profile, is still in the file afterwards.
    bool kept;
  };
  // The profile goes only when no reference to it is left. Two intents sharing it both drop
  // theirs, so nothing remains; the /Kept entry of object 30 is a use outside the intents and
  // keeps it.
  const Case cases[] = {
      {"referred to elsewhere", k_fogra, R"({"30": "<< /Kept 6 0 R >>"})", true},
      {"two intents sharing it", R"({"identifier": "FOGRA39", "shared": true})", "{}", false},
      {"two intents and one more use", R"({"identifier": "FOGRA39", "shared": true})",
       R"({"30": "<< /Kept 6 0 R >>"})", true},
      {"the registry with a trailing slash", R"({"identifier": "FOGRA39", "registry": "http://www.color.org//"})",
       "{}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pipeline::Warnings warnings;
    const auto out = fx::run(fx::fixture(spec(c.intent, c.objects)), warnings);
    ASSERT_TRUE(out) << out.error().text();
    const auto layout = pdfx1a::Layout::read(*out);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->body(*out, 6).has_value(), c.kept);
    // The intent drops its reference in every case, also when the profile itself has to stay.
    EXPECT_EQ(layout->body(*out, 5)->find("/DestOutputProfile"), std::string::npos);
    EXPECT_TRUE(test_pdf::qpdf_check(to_string(*out)));
  }
}

TEST(X1aFlatten, CustomIntentNeedsAVersion2Profile) {
  pipeline::Warnings warnings;
  // %d is filled in by replaced(), not by fmt. With an empty registry and its own identifier the
  // intent can't stand without its profile, so the ICC version matters here.
  const std::string custom = R"({"identifier": "Custom", "condition": "My press", "registry": "", "profile": %d})";
  const auto v4 = fx::run(fx::fixture(spec(replaced(custom, "%d", "4"))), warnings);
  ASSERT_FALSE(v4);
  EXPECT_EQ(v4.error().text(),
            "PDF writer error: PDF/X-1a: the output intent's profile `My press` is ICC v4, and PDF/X-1a (PDF 1.4) "
            "allows only ICC v2 profiles: choose a CMYK working space with an ICC v2 profile, or Coated FOGRA39");
  const std::string v2_pdf = fx::fixture(spec(replaced(custom, "%d", "2")));
  const auto v2 = fx::run(v2_pdf, warnings);
  ASSERT_TRUE(v2) << v2.error().text();
  const auto before = pdfx1a::Layout::read(to_bytes(v2_pdf));
  const auto after = pdfx1a::Layout::read(*v2);
  // body() is handed the bytes again because the layout was read from a temporary that is gone by
  // now. An accepted custom intent and its profile come through byte for byte.
  EXPECT_EQ(*after->body(*v2, 5), *before->body(to_bytes(v2_pdf), 5));
  EXPECT_EQ(*after->body(*v2, 6), *before->body(to_bytes(v2_pdf), 6));
  // Both runs share this list, so the refused one must not leave a warning either.
  EXPECT_EQ(warnings.texts(), std::vector<std::string>{});
}

TEST(X1aFlatten, FailuresOfTheFlattenedFile) {
  const std::string good = fx::fixture(spec(k_fogra));
  // Different faults in the file's structure end in this one message; it says which step failed,
  // not which key.
  const std::string identification =
      "PDF writer error: PDF/X-1a: the flattened file couldn't be read to add the PDF/X-1a identification";
  struct Case {
    const char* what;
    std::string pdf, error;
  };
  // The missing ">>" is replaced by two spaces, so no offset moves and the unclosed dictionary is
  // the only fault. The RGB case is a readable file that fails the check of its colours after
  // flattening.
  const Case cases[] = {
      {"an incremental update", replaced(good, "<< /Size", "<< /Prev 0 /Size"), identification},
      {"no /Info", replaced(good, "/Info 3 0 R", "/Inf0 3 0 R"), identification},
      {"information without >>", replaced(good, "/Trapped/False >>", "/Trapped/False  "), identification},
      {"DeviceRGB paint", fx::fixture(fmt::format(R"({{"intent": {}, "pages": [{}, {}]}})", k_fogra,
                                                  fx::page("1 0 0 rg 0 0 5 5 re f"), fx::page("0 g"))),
       "PDF writer error: PDF/X-1a: after flattening, DeviceRGB color on page 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pipeline::Warnings warnings;
    const auto out = fx::run(c.pdf, warnings);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind, PdfErrorKind::writer);
    EXPECT_EQ(out.error().text(), c.error);
  }
}

TEST(X1aFlatten, WarningsOfTheChecksArePrefixed) {
  pipeline::Warnings warnings;
  const std::string pdf = fx::fixture(fmt::format(R"({{"intent": {}, "info": "", "pages": [{}]}})", k_fogra,
                                                  R"({"content": "0 g", "entries": ""})"));
  // Missing /Trapped and trim boxes are reported but don't stop the export, unlike RGB paint.
  ASSERT_TRUE(fx::run(pdf, warnings));
  EXPECT_EQ(warnings.texts(), (std::vector<std::string>{"PDF/X-1a: the document information needs /Trapped True or False",
                                                        "PDF/X-1a: every page needs a trim box"}));
}

TEST(X1aFlatten, FlattenerErrorAndUnreadableImages) {
  // The content doesn't matter: neither the failing flattener nor the stand looks for a PDF in it.
  const std::uint8_t input[] = {'%'};
  pipeline::Warnings warnings;
  // A flattener is any callable of this signature, which lets the tests put in one that fails.
  const pdfx1a::Flatten failing = [](std::span<const std::uint8_t>, const prepress::flatten::FlattenDocumentOptions&)
      -> std::expected<prepress::flatten::Flattened, prepress::flatten::FlattenDocumentError> {
    return std::unexpected(prepress::flatten::FlattenDocumentError("page 2 (from 0): boom"));
  };
  EXPECT_EQ(pdfx1a::flatten_x1a(input, {}, warnings, 300, failing).error().text(),
            "PDF writer error: PDF/X-1a: the transparency flattener failed: page 2 (from 0): boom");
  // Pages 1 and 3 have images the flattener couldn't read.
  fx::Stand stand{fx::fixture(spec(k_fogra)), {}, {}};
  // The first member is the page index from 0, while the messages count from 1, so index 2 is
  // reported as page 3.
  stand.report.pages = {{0, {}}, {1, {}}, {2, {}}};
  stand.report.pages[0].second.reading.unreadable_images = 1;
  stand.report.pages[2].second.reading.unreadable_images = 2;
  // One entry per page in page order, with the page's name and its graphics. Page 2 has a graphic
  // but no unreadable image and goes unmentioned; page 3 has no graphics, so its brackets are left
  // out.
  const std::vector<std::pair<std::string, std::vector<std::string>>> two = {
      {"1", {"a.pdf", "b.eps"}}, {"2", {"c.tif"}}, {"3", {}}};
  EXPECT_EQ(pdfx1a::flatten_x1a(input, two, warnings, 300, stand.flatten()).error().text(),
            "PDF writer error: PDF/X-1a: the transparency flattener couldn't read 1 image on page 1 (graphics on it: "
            "a.pdf, b.eps); 2 images on page 3, and a PDF/X file can't leave images out: replace the graphic, or "
            "export without PDF/X-1a");
  // Five names are given in full. Of seven, the first five are named and an ellipsis stands for
  // the rest.
  const std::vector<std::pair<std::string, std::vector<std::string>>> seven = {
      {"1", {"1.tif", "2.tif", "3.tif", "4.tif", "5.tif"}}, {"2", {}}, {"3", {"1", "2", "3", "4", "5", "6", "7"}}};
  const std::string text = pdfx1a::flatten_x1a(input, seven, warnings, 300, stand.flatten()).error().text();
  EXPECT_NE(text.find("on page 1 (graphics on it: 1.tif, 2.tif, 3.tif, 4.tif, 5.tif); "), std::string::npos) << text;
  EXPECT_NE(text.find("on page 3 (graphics on it: 1, 2, 3, 4, 5, \u2026), and"), std::string::npos) << text;
  EXPECT_EQ(warnings.texts(), std::vector<std::string>{});
}

TEST(X1aFlatten, ResolutionLimitedAndTheFlattenersReportWarned) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float asked, used;
    std::string rasterized;
  };
  // Finite values are held within 36 to 2400: 20 becomes 36 and 5000 becomes 2400. Infinities and
  // NaN become 300, so minus infinity doesn't end at the lower limit. 150.4 is used as it is and
  // rounded only in the text.
  const Case cases[] = {{20, 36, "at 36 ppi"}, {36, 36, "at 36 ppi"}, {150.4f, 150.4f, "at 150 ppi"},
                        {2400, 2400, "at 2400 ppi"}, {5000, 2400, "at 2400 ppi"}, {inf, 300, "at 300 ppi"},
                        {-inf, 300, "at 300 ppi"}, {std::nanf(""), 300, "at 300 ppi"}};
  const std::string pdf = fx::fixture(spec(k_fogra));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    fx::Stand stand{pdf, {}, {}};
    // Regions and groups are added up in the warning: 2 + 1 = 3.
    stand.report.complex_regions = 2;
    stand.report.complex_groups = 1;
    pipeline::Warnings warnings;
    ASSERT_TRUE(pdfx1a::flatten_x1a(to_bytes("%"), {}, warnings, c.asked, stand.flatten()));
    // The stand records the options of each call; one call also shows that the file is flattened
    // once.
    ASSERT_EQ(stand.calls.size(), 1u);
    const auto& o = stand.calls[0];
    EXPECT_EQ(o.resolution, c.used);
    EXPECT_EQ(o.read.resolution, c.used);
    EXPECT_EQ(o.producer, "Pellam Layout");
    EXPECT_EQ(o.pdfx_version, std::optional<std::string>("PDF/X-1:2003"));
    // The flattener is asked for the version only. The conformance entry is added to its result
    // afterwards.
    EXPECT_FALSE(o.pdfx_conformance);
    EXPECT_EQ(o.version, 0);
    EXPECT_FALSE(o.pages);
    EXPECT_FALSE(o.keep_unreadable);
    EXPECT_EQ(warnings.texts(),
              std::vector<std::string>{"PDF/X-1a: transparency flattened: 3 region(s) rasterized " + c.rasterized});
  }
  fx::Stand stand{pdf, {}, {}};
  stand.report.complex_regions = 1;
  // Rounded to 97 in the text, and mentioned because it is below the 300 asked for.
  stand.report.lowest_resolution = 96.6f;
  stand.report.dropped_tints = 4;
  // Page indexes from 0, so 1 and 3 are reported as pages 2 and 4.
  stand.report.intent_mismatch = {1, 3};
  pipeline::Warnings warnings;
  ASSERT_TRUE(pdfx1a::flatten_x1a(to_bytes("%"), {}, warnings, 300, stand.flatten()));
  EXPECT_EQ(warnings.texts(),
            (std::vector<std::string>{
                "PDF/X-1a: transparency flattened: 1 region(s) rasterized at 300 ppi, some below 300 ppi (lowest 97 ppi)",
                "PDF/X-1a: the document has more spot inks than the flattener can separate: 4 tint(s) in the inks past "
                "its limit were dropped and won't print",
                "PDF/X-1a: pages 2, 4 have another output intent than the first page; the file declares the first "
                "page's"}));
}

// A frame is named on its page when text the flattener rasterised overlaps its box with some area;
// text that only touches its edge, or lies on another page, names nothing.
TEST(X1aFlatten, FramesWhoseTextWasRasterisedAreNamedWithTheirPage) {
  fx::Stand stand{fx::fixture(spec(k_fogra)), {}, {}};
  stand.report.complex_regions = 1;
  prepress::flatten::FlattenPageReport first, third;
  // On the first page the text ends at 10 and the frame starts at 20, so they don't meet. The
  // second page's frame covers a large area, but no text was rasterised there.
  first.rasterised_text = {{0, 0, 10, 10}};
  third.rasterised_text = {{50, 40, 70, 60}, {100, 0, 120, 20}};
  stand.report.pages = {{0, first}, {1, {}}, {2, third}};
  // The outer index is the page. Frame i3 spans x from 70 to 100 and only meets the edges of the
  // two text boxes. i4 overlaps the first by 1 × 1, from (50, 40) to (51, 41), and i5 the second
  // by 10 × 10.
  const std::vector<std::vector<pipeline::PageFrame>> frames{
      {{"text frame i1", {20, 20, 60, 60}}},
      {{"text frame i2", {0, 0, 200, 200}}},
      {{"text frame `Touching` (i3)", {70, 0, 100, 100}},
       {"text frame i4", {0, 0, 51, 41}},
       {"text frame i5", {110, 10, 300, 300}}}};
  pipeline::Warnings warnings;
  ASSERT_TRUE(pdfx1a::flatten_x1a(to_bytes("%"), {}, warnings, 300, stand.flatten(), frames));
  const auto said = [](std::string_view frame) {
    return fmt::format("PDF/X-1a: {} on page 3: its text was rasterized with the transparency over it and is no "
                       "longer text",
                       frame);
  };
  // The frames follow the general warning, in the order they have on the page.
  EXPECT_EQ(warnings.texts(), (std::vector<std::string>{"PDF/X-1a: transparency flattened: 1 region(s) rasterized at 300 ppi",
                                                         said("text frame i4"), said("text frame i5")}));
}

// [SECTION] the export

struct Flattening : Drawing {
  // Mutable because flatten_document is const in the base class but has to record what it was
  // given.
  mutable std::vector<std::string> given;
  std::string pdf;
  std::expected<prepress::flatten::Flattened, prepress::flatten::FlattenDocumentError> flatten_document(
      std::span<const std::uint8_t> input, const prepress::flatten::FlattenDocumentOptions&) const override {
    // The span is only a view of the caller's bytes, so a copy is kept for the test to look at
    // afterwards.
    given.emplace_back(input.begin(), input.end());
    // Returns the prepared file with an empty report, whatever the input was.
    return prepress::flatten::Flattened{to_bytes(pdf), {}};
  }
};

TEST(X1aExport, TheLibrarysOwnDrawingHasNoFlattener) {
  const doc::Document d = test_export::document(1, {test_export::rect(1, {10, 10, 100, 100})});
  PdfOptions o;
  o.standard = Standard::pdf_x1a;
  const auto out = test_export::run(d, o, drawing());
  ASSERT_FALSE(out.report);
  // The standard drawing takes part in the export up to flattening and then reports this error, so
  // choosing PDF/X-1a needs a drawing that overrides flatten_document.
  EXPECT_EQ(out.report.error().text(), "PDF writer error: PDF/X-1a: the transparency flattener failed: the flattener is not part of this program");
}

TEST(X1aExport, TheFlattenedFileIsDelivered) {
  const doc::Document d = test_export::document(1, {test_export::rect(1, {10, 10, 100, 100})});
  PdfOptions o;
  o.standard = Standard::pdf_x1a;
  Flattening modules;
  // The delivered file comes from this fixture and not from the rectangle drawn above, which shows
  // that the flattener's result is what gets written out.
  modules.pdf = fx::fixture(spec(k_fogra));
  const auto out = test_export::run(d, o, modules);
  ASSERT_TRUE(out.report) << out.report.error().text();
  // The flattener had the exported file with its output intent.
  ASSERT_EQ(modules.given.size(), 1u);
  // The exporter has to write the output intent before flattening, since the later steps work on
  // the intent found in the flattened file.
  EXPECT_NE(modules.given[0].find("/S/GTS_PDFX"), std::string::npos);
  const std::string s = out.pdf();
  EXPECT_NE(s.find("/GTS_PDFXConformance(PDF/X-1a:2003)"), std::string::npos);
  // The header is that of the flattened file, as writing it again copies the bytes before the
  // first object.
  EXPECT_TRUE(s.starts_with("%PDF-1.3"));
}

}  // namespace
}  // namespace vt::pdf
