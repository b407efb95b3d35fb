// PDF/X-4: the metadata date update, the checks one step at a time, the device-RGB scan and the
// print settings.

#include "pdf/pdfx4.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <zlib.h>

#include <numeric>

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/utf8.h"
#include "cms/builtin.h"
#include "cms/profile.h"
#include "pdf/limits.h"
#include "pdf/transitions.h"
#include "pdf/tests/pdfx4_fixtures.h"

namespace vt::pdf {
namespace {

namespace fx = test_pdfx4;
using test_pdf::to_bytes;
using test_pdf::to_string;

// Every check runs on the built file. Callers compare the whole list, so a missing finding, an
// extra one or a changed order fails the test.
std::vector<std::string> checked(const fx::File& f) { return pdfx::check_pdfx4(fx::bytes(f)); }

// The full text of a colour finding seen on page 1 alone. A test with more pages has to spell out
// the plural form itself.
std::string on_page1(std::string_view finding) {
  return fmt::format("{} on page 1: under a CMYK output intent RGB needs an ICC profile", finding);
}

// [SECTION] the metadata date

TEST(Pdfx4Date, DateTextFromTheCreationTime) {
  // No creation time reads as time 0, so an export without a date still gets a valid and
  // repeatable one.
  EXPECT_EQ(pdfx::xmp_date(std::nullopt), "1970-01-01T00:00:00Z");
  EXPECT_EQ(pdfx::xmp_date(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(pdfx::xmp_date(1'700'000'000), "2023-11-14T22:13:20Z");
  // The last second that fits a four-digit year; one second later is held at the same text instead
  // of growing a fifth digit.
  EXPECT_EQ(pdfx::xmp_date(253'402'300'799), "9999-12-31T23:59:59Z");
  EXPECT_EQ(pdfx::xmp_date(253'402'300'800), "9999-12-31T23:59:59Z");
  // Year 0 starts at -62'167'219'200, so this is one second before it and is held at the lower
  // end.
  EXPECT_EQ(pdfx::xmp_date(-62'167'219'201), "0000-01-01T00:00:00Z");
}

TEST(Pdfx4Date, UpdateReplacesTheMetadataStream) {
  // The default fixture is undated, so its XMP lacks both the date and the version id that the
  // update has to add.
  const auto before = fx::bytes({});
  auto after = pdfx::make_pdfx4(before, 1'700'000'000);
  ASSERT_TRUE(after);
  const std::string pdf = to_string(*after);
  // The input stands unchanged in front; the update names the metadata object again.
  EXPECT_EQ(pdf.substr(0, before.size()), to_string(before));
  // Only the appended part is searched from here on, since the old metadata object in front would
  // match some of the same texts.
  const std::string update = pdf.substr(before.size());
  // The fixture adds catalog, page tree, information and metadata in that order, which makes the
  // metadata object 4. Reusing the number lets the new stream replace the old one without touching
  // the catalog.
  EXPECT_TRUE(update.starts_with("4 0 obj\n<< /Type/Metadata/Subtype/XML /Length ")) << update.substr(0, 80);
  // The two properties come in a description of their own, placed right before the closing tag of
  // the RDF. It declares its own prefixes, so it holds whatever the existing XMP declares.
  const std::string element =
      "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
      "xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"><xmp:MetadataDate>2023-11-14T22:13:20Z</xmp:MetadataDate>"
      "<xmpMM:VersionID>1</xmpMM:VersionID></rdf:Description></rdf:RDF>";
  EXPECT_NE(update.find(element), std::string::npos);
  // /Length is the new XMP's byte length.
  const auto data = update.find("stream\n") + 7;
  // The line feed before the keyword ends the data but isn't part of it, so the search takes it in
  // and the length leaves it out.
  const auto end = update.find("\nendstream");
  const auto length = transitions::int_after(update, "/Length");
  ASSERT_TRUE(length);
  EXPECT_EQ(*length, end - data);
  // The new trailer carries over the information and the file identifier, and /Prev leads back to
  // the older cross-reference table, where the untouched objects are still found.
  EXPECT_NE(update.find("/Info 3 0 R/ID[<0102><0102>]/Prev "), std::string::npos);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  // The checks that failed before the update pass after it.
  const auto found = pdfx::check_pdfx4(*after);
  // The message is evaluated only when the expectation fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(found.empty()) << found.front();
  // The XMP is well-formed and the file information agrees with it.
  test_pdf::TempFile file(pdf);
  // The shell reports the status of the last command in a pipe, so this is xmllint's verdict on
  // the XMP.
  EXPECT_EQ(test_tools::run_command(fmt::format("pdfinfo -meta {} | xmllint --noout - 2>&1", file.path())).status, 0);
  const auto exif = test_tools::command_output(
      fmt::format("exiftool -s -s -s -XMP-xmp:MetadataDate -XMP-xmpMM:VersionID -XMP-pdfxid:GTS_PDFXVersion "
                  "-PDF:GTS_PDFXVersion {}",
                  file.path()));
  // One value per line in the order asked for. The last two come from the XMP and the document
  // information and must name the same standard.
  EXPECT_EQ(exif, "2023:11:14 22:13:20Z\n1\nPDF/X-4\nPDF/X-4\n");
}

TEST(Pdfx4Date, UpdateAfterAFileWithoutFinalLineFeed) {
  std::string pdf = fx::file({});
  // Makes sure that the byte removed next is the line feed and not part of the end marker.
  ASSERT_TRUE(pdf.ends_with("%%EOF\n"));
  pdf.pop_back();
  auto after = pdfx::make_pdfx4(to_bytes(pdf), std::nullopt);
  ASSERT_TRUE(after);
  const std::string out = to_string(*after);
  // Without the leading line feed the object would run on from the end marker on the same line.
  EXPECT_EQ(out.substr(pdf.size(), 9), "\n4 0 obj\n");
  EXPECT_NE(out.find("<xmp:MetadataDate>1970-01-01T00:00:00Z<"), std::string::npos);
  // The cross-reference entry counts the added line feed.
  const auto entry = out.find("xref\n4 1\n", pdf.size());
  ASSERT_NE(entry, std::string::npos);
  // The section head takes 9 bytes, 5 for the keyword line and 4 for the line with object number
  // and count. The ten digits after it give the object's offset, one past the old size because of
  // the added line feed.
  EXPECT_EQ(out.substr(entry + 9, 10), fmt::format("{:010}", pdf.size() + 1));
  EXPECT_TRUE(test_pdf::qpdf_check(out));
}

TEST(Pdfx4Date, TrailerWithoutIdEndIsKeptWithoutIt) {
  std::string pdf = fx::file({});
  // Searched from the back, as the trailer comes after all the objects.
  const auto id = pdf.rfind("/ID[<0102><0102>]");
  // The closing bracket becomes a blank. Both texts are 17 bytes long, so nothing else in the file
  // moves.
  pdf.replace(id, 17, "/ID[<0102><0102> ");
  auto after = pdfx::make_pdfx4(to_bytes(pdf), 0);
  ASSERT_TRUE(after);
  const std::string out = to_string(*after);
  // An identifier whose end can't be found is dropped as a whole, while the root and the
  // information are still carried over.
  EXPECT_NE(out.find("/Root 1 0 R/Info 3 0 R/Prev "), std::string::npos);
}

TEST(Pdfx4Date, FilesItCannotCompleteGiveNone) {
  const std::string good = fx::file({});
  // Changes the first match in a copy of the good file. The position is checked because a text no
  // longer in the fixture would otherwise leave the file good and the case testing nothing.
  auto edited = [&](std::string_view from, std::string_view to) {
    std::string s = good;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  // Each edit takes away one thing the update relies on: unfiltered XMP, the closing RDF tag, a
  // direct /Length, the catalog's reference to the metadata, the trailer or the stream keyword.
  // The last case has no structure at all.
  const std::pair<std::string, std::string> cases[] = {
      {"filtered", edited("/Type/Metadata/Subtype/XML", "/Type/Metadata/Filter/FlateDecode")},
      {"no rdf end", edited("</rdf:RDF>", "</rdf:RDX>")},
      {"no length", edited("/Type/Metadata/Subtype/XML /Length", "/Type/Metadata/Subtype/XML /Lenxth")},
      {"length by reference", edited("/Type/Metadata/Subtype/XML /Length ", "/Type/Metadata/Subtype/XML /Length 9 0 R ")},
      {"no metadata", edited("/Metadata 4 0 R", "/Metadatx 4 0 R")},
      {"no trailer", edited("trailer", "trailex")},
      {"no stream keyword", edited(">>\nstream\n<?xpacket", ">>\nstrean\n<?xpacket")},
      {"not a PDF", "%PDF-1.6\nnothing here"},
  };
  for (const auto& [name, pdf] : cases) {
    SCOPED_TRACE(name);
    // The answer is none, not a half-made update, so the caller can keep its original bytes.
    EXPECT_FALSE(pdfx::make_pdfx4(to_bytes(pdf), 0));
  }
}

// [SECTION] the checks, one step at a time

TEST(Pdfx4Check, EachStepFindsItsFault) {
  struct Case {
    std::string name;
    fx::File file;
    std::vector<std::string> findings;
  };
  // The base file carries the date and version id. Without them each case would also report those
  // two and hide what its own edit does.
  fx::File dated;
  dated.dated = true;
  // Each edit works on a copy, so the cases stay independent of each other.
  auto with = [&](auto edit) {
    fx::File f = dated;
    edit(f);
    return f;
  };
  // A file without an intent gives two findings, because with no intent there is no destination
  // profile either; an intent that merely lacks the profile gives one. Version 1.4 passes, as 1.6
  // is an upper limit and not a required value.
  const Case cases[] = {
      {"clean", dated, {}},
      {"version 1.7", with([](fx::File& f) { f.version = "1.7"; }), {"the PDF version must be 1.6 or lower"}},
      {"version 1.4", with([](fx::File& f) { f.version = "1.4"; }), {}},
      {"no intent", with([](fx::File& f) { f.intent = false; }),
       {"no PDF/X output intent", "the output intent has no destination profile"}},
      {"no profile", with([](fx::File& f) { f.profile = false; }), {"the output intent has no destination profile"}},
      {"no information version", with([](fx::File& f) { f.info_version = false; }),
       {"the document information doesn't name PDF/X-4"}},
      {"no XMP version", with([](fx::File& f) { f.xmp_version = false; }), {"the XMP metadata doesn't name PDF/X-4"}},
      {"no date or version id", with([](fx::File& f) { f.dated = false; }),
       {"the XMP metadata has no xmp:MetadataDate", "the XMP metadata has no xmpMM:VersionID"}},
      {"interpolation",
       with([](fx::File& f) {
         // The first extra object is number 6, which is why the page's resources refer to 6 0 R.
         f.extra = {"<</Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"
                    "/Interpolate true/Length 1>>\nstream\n\x80\nendstream"};
         f.pages[0].resources = "<</XObject<</Im0 6 0 R>>>>";
         f.pages[0].content = "q 10 0 0 10 0 0 cm /Im0 Do Q";
       }),
       {"an image asks for interpolation"}},
      {"second of three pages without trim box",
       with([](fx::File& f) {
         // Only the middle page lacks its trim box, so looking at just the first or the last page
         // would miss it.
         f.pages = {fx::Page{}, fx::Page{}, fx::Page{}};
         f.pages[1].trim = false;
       }),
       {"every page needs a trim box"}},
      {"type 3 font",
       with([](fx::File& f) {
         // The expected list has one entry, so a Type 3 font must not be reported as a font that
         // isn't embedded as well.
         f.extra = {"<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/CharProcs<<>>"
                    "/Encoding<</Differences[]>>/FirstChar 0/LastChar 0/Widths[0]/Resources<<>>>>"};
         f.pages[0].resources = "<</Font<</T3 6 0 R>>>>";
         f.pages[0].content = "BT /T3 1 Tf (a) Tj ET";
       }),
       {"Type 3 fonts aren't allowed"}},
      {"device RGB", with([](fx::File& f) { f.pages[0].content = "1 0 0 rg 0 0 10 10 re f"; }),
       {on_page1("RGB fills or strokes")}},
      {"unembedded font",
       with([](fx::File& f) {
         f.extra = {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"};
         f.pages[0].resources = "<</Font<</F1 6 0 R>>>>";
         // The text is drawn, not just its font listed in the resources, since the finding is
         // about fonts used for visible text.
         f.pages[0].content = "BT /F1 12 Tf (Hi) Tj ET";
       }),
       {"the font Helvetica isn't embedded (page 1): PDF/X-4 needs every font used for visible text embedded"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checked(c.file), c.findings);
  }
}

TEST(Pdfx4Check, HeaderVersionByItsByte) {
  // Only a digit from 0 to 6 right after the 1.x prefix at the very start passes. A missing digit,
  // another major version or a byte in front is a finding. The byte 0xFF is negative as a signed
  // char, so comparing it signed with '6' would wrongly let it through.
  const std::pair<std::string, bool> cases[] = {{"%PDF-1.6\n", false}, {"%PDF-1.0", false}, {"%PDF-1.7\n", true},
                                                {"%PDF-1.", true},     {"%PDF-2.0", true},  {"x%PDF-1.4", true},
                                                {"%PDF-1.\xff", true}};
  for (const auto& [text, found] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(pdfx::version_finding(to_bytes(text)),
              found ? std::optional<std::string>("the PDF version must be 1.6 or lower") : std::nullopt);
  }
}

TEST(Pdfx4Check, UserTextNeitherRaisesNorHidesAFinding) {
  // Every key text the checks look for, in the document information, an outline title, a link
  // and the XMP (escaped as the writer escapes it): strings, which name nothing.
  const std::string keys = "/S/GTS_PDFX /DestOutputProfile /GTS_PDFXVersion(PDF/X-4) /Interpolate true /Encrypt "
                           "/TrimBox /TrimBox /Type/Page/ /Type/Page> /Subtype/Type3 pdfxid:GTS_PDFXVersion>PDF/X-4< "
                           "<xmp:MetadataDate> <xmpMM:VersionID>";
  std::string escaped = keys;
  // Only the opening bracket is escaped, as a closing one may stand in XML text. The search goes
  // on 4 characters later, past the entity just written.
  for (std::size_t at = escaped.find('<'); at != std::string::npos; at = escaped.find('<', at + 4))
    escaped.replace(at, 1, "&lt;");
  // Takes its file by value, so the caller's stays as it was. The parentheses in the keys are
  // balanced, so they can stand in a PDF string without a backslash.
  auto with_keys = [&](fx::File f) {
    f.info = "/Title(" + keys + ")/Subject(" + keys + ")";
    f.xmp = "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + escaped + "</rdf:li></rdf:Alt></dc:title>";
    // Goes behind the other extra objects so that their numbers stay the same. No other object
    // refers to it.
    f.extra.push_back("<</Title(" + keys + ")>>");
    for (auto& p : f.pages) p.entries += "/Annots[<</Type/Annot/Subtype/Link/Rect[0 0 1 1]/A<</S/URI/URI(" + keys + ")>>>>]";
    return f;
  };
  fx::File clean;
  clean.dated = true;
  // The first direction: on a complete file the words about encryption, interpolation and Type 3
  // fonts must raise nothing.
  EXPECT_EQ(checked(with_keys(clean)), std::vector<std::string>{});
  fx::File bare;
  bare.intent = false;
  bare.info_version = false;
  bare.xmp_version = false;
  // The strings hold more /TrimBox texts than the file has pages, so counting the text would take
  // both pages as covered.
  bare.pages = {fx::Page{"", "<<>>", false}, fx::Page{"", "<<>>", false}};
  // The other direction: everything really missing is still reported, although each key stands
  // somewhere as text.
  EXPECT_EQ(checked(with_keys(bare)),
            (std::vector<std::string>{"no PDF/X output intent", "the output intent has no destination profile",
                                      "the document information doesn't name PDF/X-4",
                                      "the XMP metadata doesn't name PDF/X-4", "the XMP metadata has no xmp:MetadataDate",
                                      "the XMP metadata has no xmpMM:VersionID", "every page needs a trim box"}));
}

TEST(Pdfx4Check, EncryptedFileIsFound) {
  fx::File f;
  f.dated = true;
  // Both passwords are empty, so the file is encrypted and can still be opened without asking for
  // one.
  const std::string encrypted = test_pdf::qpdf(fx::file(f), "--encrypt '' '' 256 --");
  ASSERT_FALSE(encrypted.empty());
  const auto found = pdfx::check_pdfx4(to_bytes(encrypted));
  // Looks for one finding instead of comparing the list, because qpdf rewrites the file and may
  // change what other checks say.
  EXPECT_NE(std::find(found.begin(), found.end(), "the file is encrypted"), found.end());
  // qpdf opens it with the empty password, so the scans still run.
  EXPECT_EQ(std::find(found.begin(), found.end(), "the file couldn't be read to check its colour spaces"),
            found.end());
}

TEST(Pdfx4Check, UnreadableFileIsOneFinding) {
  // Only the header's version is known of a file that can't be read.
  EXPECT_EQ(pdfx::check_pdfx4(to_bytes("%PDF-1.6\n/S/GTS_PDFX garbage")),
            std::vector<std::string>{"the file couldn't be read to check its colour spaces"});
  // The version is read from the leading bytes, so it is judged, and listed first, even when the
  // rest can't be opened.
  EXPECT_EQ(pdfx::check_pdfx4(to_bytes("%PDF-1.7\ngarbage")),
            (std::vector<std::string>{"the PDF version must be 1.6 or lower",
                                      "the file couldn't be read to check its colour spaces"}));
}

TEST(Pdfx4Check, RgbOutputIntentTurnsTheRgbScanOff) {
  for (int n : {3, 4}) {
    fx::File f;
    f.dated = true;
    // The count goes into the profile stream's /N: 3 stands for an RGB press and 4 for CMYK. The
    // stream's data is no real profile, so /N is all there is to go by.
    f.components = n;
    // Nothing is painted with this colour; setting it is enough for a finding.
    f.pages[0].content = "0 0 1 rg";
    EXPECT_EQ(checked(f).size(), n == 4 ? 1u : 0u) << n;
  }
}

TEST(Pdfx4Check, PagesNamedUpToTen) {
  // With 11 pages the first ten are named and an ellipsis stands for the rest; ten pages or fewer
  // are listed in full.
  for (const auto& [pages, text] : std::vector<std::pair<int, std::string>>{
           {1, "page 1"}, {2, "pages 1, 2"}, {11, "pages 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \u2026"}}) {
    fx::File f;
    f.dated = true;
    f.pages.assign(std::size_t(pages), fx::Page{"1 0 0 RG"});
    EXPECT_EQ(checked(f), std::vector<std::string>{"RGB fills or strokes on " + text +
                                                   ": under a CMYK output intent RGB needs an ICC profile"});
  }
  // The boundary sits at limits::kPagesNamed on both sides.
  std::vector<std::uint32_t> ten(limits::kPagesNamed), eleven(limits::kPagesNamed + 1);
  // Fills the lists with 1 to 10 and 1 to 11, the longest list shown in full and the shortest one
  // cut.
  std::iota(ten.begin(), ten.end(), 1u);
  std::iota(eleven.begin(), eleven.end(), 1u);
  EXPECT_EQ(pdfx::page_list(ten).numbers, "1, 2, 3, 4, 5, 6, 7, 8, 9, 10");
  EXPECT_EQ(pdfx::page_list(eleven).numbers, "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \u2026");
  EXPECT_EQ(pdfx::page_list(std::vector<std::uint32_t>{4}).plural, "");
}

// [SECTION] the device-RGB scan

struct RgbCase {
  std::string name, content, resources;
  // These become objects 6, 7 and so on, and the resources and the extras themselves refer to them
  // by those numbers.
  std::vector<std::string> extra;
  std::vector<std::string> findings;
  // Comes last with a default, so only the cases about a page's transparency group need to give
  // it.
  std::string page_entries = "";
};

std::vector<std::string> rgb_findings(const RgbCase& c) {
  fx::File f;
  f.dated = true;
  // Empty resources are written as an empty dictionary, since /Resources without a value would
  // break the page dictionary.
  f.pages[0] = fx::Page{c.content, c.resources.empty() ? "<<>>" : c.resources, true, c.page_entries};
  f.extra = c.extra;
  return checked(f);
}

TEST(Pdfx4Rgb, EachKindOfRgbPaint) {
  // The data is 2 × 3 pixels of 3 bytes, so 18. The size comes back in the finding, next to the
  // object number.
  const std::string rgb_image =
      "<</Type/XObject/Subtype/Image/Width 2/Height 3/ColorSpace/DeviceRGB/BitsPerComponent 8/Length 18>>\nstream\n"
      "000000000000000000\nendstream";
  const std::string axial = "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function<</FunctionType 2/Domain[0 1]"
                            "/C0[0 0 0]/C1[1 1 1]/N 1>>>>";
  // A calibrated space standing in for device RGB. Where it applies, the same paint gives no
  // finding.
  const std::string default_rgb = "/ColorSpace<</DefaultRGB[/CalRGB<</WhitePoint[0.95 1 1.09]>>]>>";
  // Operators count even without painting or operands, and names are followed through resources,
  // references and the short forms: in "indexed by reference" object 6 is the indexed space and
  // object 7 its base. An image mask passes despite its colour space, because a mask is painted in
  // the current colour. Where two kinds appear, they are listed in the order first met.
  const RgbCase cases[] = {
      {"rg", "1 0 0 rg 0 0 5 5 re f", "", {}, {on_page1("RGB fills or strokes")}},
      {"RG without operands", "RG", "", {}, {on_page1("RGB fills or strokes")}},
      {"cs DeviceRGB", "/DeviceRGB cs", "", {}, {on_page1("RGB fills or strokes")}},
      {"named RGB space", "/C0 CS", "<</ColorSpace<</C0/DeviceRGB>>>>", {}, {on_page1("RGB fills or strokes")}},
      {"indexed RGB", "/C0 cs", "<</ColorSpace<</C0[/Indexed/DeviceRGB 0<ff0000>]>>>>", {},
       {on_page1("RGB fills or strokes")}},
      {"indexed by reference", "/C0 cs", "<</ColorSpace<</C0 6 0 R>>>>", {"[/I 7 0 R 0<ff0000>]", "/RGB"},
       {on_page1("RGB fills or strokes")}},
      {"calibrated", "/C0 cs", "<</ColorSpace<</C0[/CalRGB<</WhitePoint[0.95 1 1.09]>>]>>>>", {}, {}},
      {"grey and CMYK", "0.5 g 0 0 0 1 k /DeviceCMYK cs", "", {}, {}},
      {"inline RGB", "BI /W 1 /H 1 /CS /RGB /BPC 8 ID \xff\x01\x02 EI", "", {}, {on_page1("an RGB inline image")}},
      {"inline by resource name", "BI /W 1 /H 1 /ColorSpace /C0 /BPC 8 ID \xff\x01\x02 EI",
       "<</ColorSpace<</C0/DeviceRGB>>>>", {}, {on_page1("an RGB inline image")}},
      {"inline grey", "BI /W 1 /H 1 /CS /G /BPC 8 ID \xff EI", "", {}, {}},
      {"image", "/Im0 Do", "<</XObject<</Im0 6 0 R>>>>", {rgb_image}, {on_page1("an RGB image (object 6, 2 \u00d7 3 px)")}},
      {"image mask", "/Im0 Do", "<</XObject<</Im0 6 0 R>>>>",
       {"<</Type/XObject/Subtype/Image/Width 8/Height 1/ImageMask true/ColorSpace/DeviceRGB/Length 1>>\nstream\n\x01\nendstream"},
       {}},
      {"page group", "", "", {}, {on_page1("a transparency group blending in RGB")},
       "/Group<</S/Transparency/CS/DeviceRGB>>"},
      {"form group", "/X0 Do", "<</XObject<</X0 6 0 R>>>>", {fx::form("", "", "/Group<</S/Transparency/CS/DeviceRGB>>")},
       {on_page1("a transparency group blending in RGB")}},
      {"form content", "/X0 Do", "<</XObject<</X0 6 0 R>>>>", {fx::form("0 1 0 rg")}, {on_page1("RGB fills or strokes")}},
      {"sh", "/Sh0 sh", "<</Shading<</Sh0 6 0 R>>>>", {axial}, {on_page1("RGB gradients")}},
      {"shading pattern", "/Pattern cs /P0 scn 0 0 5 5 re f", "<</Pattern<</P0 6 0 R>>>>",
       {"<</PatternType 2/Shading 7 0 R>>", axial}, {on_page1("RGB gradients")}},
      {"tiling pattern", "/Pattern cs /P0 scn 0 0 5 5 re f", "<</Pattern<</P0 6 0 R>>>>",
       {fx::form("0 0 1 rg 0 0 1 1 re f", "", "/PatternType 1/PaintType 1/TilingType 1/XStep 1/YStep 1")},
       {on_page1("RGB fills or strokes")}},
      {"soft mask", "/GS0 gs", "<</ExtGState<</GS0<</SMask<</S/Luminosity/G 6 0 R>>>>>>>>", {fx::form("1 1 1 rg")},
       {on_page1("RGB fills or strokes")}},
      {"order of first finding", "/DeviceRGB cs /Sh0 sh 1 0 0 rg", "<</Shading<</Sh0 6 0 R>>>>", {axial},
       {on_page1("RGB fills or strokes"), on_page1("RGB gradients")}},
      {"default RGB", "1 0 0 rg 0 0 1 RG /DeviceRGB cs /Im0 Do /Sh0 sh BI /W 1 /H 1 /CS /RGB /BPC 8 ID \xff\x01\x02 EI",
       "<</XObject<</Im0 6 0 R>>/Shading<</Sh0 7 0 R>>" + default_rgb + ">>", {rgb_image, axial}, {},
       "/Group<</S/Transparency/CS/DeviceRGB>>"},
      // Default spaces come from the resources of the content drawn: a form with its own sees
      // none of its page's; one without uses its page's.
      {"default RGB of the page misses a form with resources of its own", "/X0 Do",
       "<</XObject<</X0 6 0 R>>" + default_rgb + ">>", {fx::form("1 0 0 rg /Im0 Do", "<</XObject<</Im0 7 0 R>>>>"), rgb_image},
       {on_page1("RGB fills or strokes"), on_page1("an RGB image (object 7, 2 \u00d7 3 px)")}},
      {"default RGB of the page covers a form without resources", "/X0 Do", "<</XObject<</X0 6 0 R>>" + default_rgb + ">>",
       {fx::form("1 0 0 rg")}, {}},
      {"default RGB of a form covers its content only", "/X0 Do 0 0 1 rg", "<</XObject<</X0 6 0 R>>>>",
       {fx::form("1 0 0 rg", "<<" + default_rgb + ">>")}, {on_page1("RGB fills or strokes")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rgb_findings(c), c.findings);
  }
}

/// A chain of `levels` forms, each drawing the next, the last filling in RGB.
fx::File nested_forms(int levels) {
  // With 3 levels the forms are objects 6, 7 and 8: the page draws 6, 6 draws 7, 7 draws 8, and 8
  // sets the RGB colour. The page itself isn't counted as a level.
  fx::File f;
  f.dated = true;
  for (int i = 0; i < levels; ++i) {
    // The last form draws no other, so it needs no resources.
    const bool last = i + 1 == levels;
    f.extra.push_back(fx::form(last ? "1 0 0 rg" : "/X Do",
                               last ? "" : fmt::format("<</XObject<</X {} 0 R>>>>", fx::kExtra + i + 1)));
  }
  f.pages[0] = fx::Page{"/X Do", fmt::format("<</XObject<</X {} 0 R>>>>", fx::kExtra)};
  return f;
}

TEST(Pdfx4Rgb, FormsNestedSixteenDeepAreScannedSeventeenAreNot) {
  // At the limit the innermost form is still entered. One level more and its colour goes unseen.
  EXPECT_EQ(checked(nested_forms(limits::kContentDepth)), std::vector{on_page1("RGB fills or strokes")});
  // The font scan stops at the same form, and says so.
  EXPECT_EQ(checked(nested_forms(limits::kContentDepth + 1)),
            std::vector<std::string>{"font scan nesting depth limit reached: PDF/X-4 font embedding checks are incomplete"});
}

TEST(Pdfx4Rgb, FormOnTwoPagesListsBoth) {
  fx::File f;
  f.dated = true;
  f.extra = {fx::form("1 0 0 rg")};
  // Drawn twice on the same page, the form must still put that page in the list only once. It must
  // also count again on page 3, although it was already scanned for page 1.
  const fx::Page drawing{"/X0 Do /X0 Do", "<</XObject<</X0 6 0 R>>>>"};
  f.pages = {drawing, fx::Page{}, drawing};
  EXPECT_EQ(checked(f), std::vector<std::string>{
                            "RGB fills or strokes on pages 1, 3: under a CMYK output intent RGB needs an ICC profile"});
}

TEST(Pdfx4Rgb, SelfDrawingFormEndsOnceVisited) {
  fx::File f;
  f.dated = true;
  // The form draws itself before it sets the colour, so the scan has to skip the inner call and
  // carry on with the rest. The single expected finding also shows that it doesn't recurse until
  // the depth limit.
  f.extra = {fx::form("/X0 Do 1 0 0 rg", "<</XObject<</X0 6 0 R>>>>")};
  f.pages[0] = fx::Page{"/X0 Do", "<</XObject<</X0 6 0 R>>>>"};
  EXPECT_EQ(checked(f), std::vector{on_page1("RGB fills or strokes")});
}

TEST(Pdfx4Rgb, IsDeviceRgb) {
  // Parsing needs an owning file because one of the texts holds an indirect reference.
  QPDF q;
  q.emptyPDF();
  // An array counts only as an indexed space with an RGB base. A device name inside an array, a
  // string with the right letters and an indexed space without a base are all no.
  const std::pair<std::string, bool> cases[] = {
      {"/RGB", true},          {"/DeviceRGB", true},        {"[/Indexed /DeviceRGB 1 <00>]", true},
      {"[/I /RGB 1 <00>]", true}, {"[/Indexed /DeviceCMYK 1 <00>]", false}, {"/DeviceGray", false},
      {"[/ICCBased 1 0 R]", false}, {"[/DeviceRGB]", false}, {"(DeviceRGB)", false}, {"[/Indexed]", false}};
  for (const auto& [text, rgb] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(pdfx::is_device_rgb(QPDFObjectHandle::parse(&q, text)), rgb);
  }
}

// [SECTION] the walker's bounds

TEST(ContentWalk, LongOperandRunsKeepTheirLast) {
  // The list may grow to twice the limit. One operand more and only the newest are kept, one over
  // the limit in number, which bounds memory on an endless run and keeps what an operator reads
  // from the end.
  for (const std::size_t n : {2 * limits::kMaxOperands, 2 * limits::kMaxOperands + 1}) {
    SCOPED_TRACE(n);
    std::string data;
    for (std::size_t i = 1; i <= n; ++i) data += fmt::format("{} ", i);
    // The operator ends the run and hands the collected operands to the callback.
    data += "n";
    std::size_t kept = 0;
    std::int64_t last = 0;
    content::walk(data, [&](const content::Operation& o) {
      kept = o.operands.size();
      // The operands count from 1, so -1 for something that isn't an integer can't pass as the
      // expected value.
      last = content::integer_value(o.operands.back()).value_or(-1);
      return true;
    });
    EXPECT_EQ(kept, n == 2 * limits::kMaxOperands ? n : limits::kMaxOperands + 1);
    EXPECT_EQ(last, static_cast<std::int64_t>(n));
  }
}

TEST(ContentWalk, StreamsDecodeUpToTheCap) {
  QPDF q;
  q.emptyPDF();
  // The cap itself is allowed; one byte more gives no data at all, not a shortened stream.
  for (const std::size_t size : {limits::kMaxStreamBytes, limits::kMaxStreamBytes + 1}) {
    SCOPED_TRACE(size);
    // Flate data of `size` blanks: small in the file, large decoded.
    std::string plain(size, ' ');
    // First the upper bound that compress may need; the call then sets it to the size really
    // written, and the buffer is cut to that.
    uLongf packed_size = compressBound(uLong(size));
    std::string packed(packed_size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                       reinterpret_cast<const Bytef*>(plain.data()), uLong(size)),
              Z_OK);
    packed.resize(packed_size);
    QPDFObjectHandle stream = q.newStream(packed);
    // Naming the filter afterwards makes qpdf take the bytes as already encoded, so reading them
    // has to inflate them.
    stream.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
    const auto data = content::File::stream_data(stream);
    EXPECT_EQ(data.has_value(), size == limits::kMaxStreamBytes);
    if (data) {
      EXPECT_EQ(data->size(), size);
    }
  }
  // A filter qpdf can't undo gives none rather than the encoded bytes.
  QPDFObjectHandle jpeg = q.newStream(std::string("\xff\xd8"));
  jpeg.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
  EXPECT_FALSE(content::File::stream_data(jpeg));
}

TEST(ContentWalk, FilesPastTheInputLimitAreNotRead) {
  // The pages are mapped without access: a read would fault.
  const std::size_t size = limits::kMaxFileBytes + 1;
  // Reserves address space only, so a file past the limit costs no memory here.
  void* map = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  // Only the answer is kept, since the mapping is gone by the time it is checked.
  const bool opened = content::File::open({static_cast<const std::uint8_t*>(map), size}) != nullptr;
  ::munmap(map, size);
  EXPECT_FALSE(opened);
  // A small valid file does open, so the refusal above comes from the size.
  EXPECT_TRUE(content::File::open(fx::bytes({})));
}

// [SECTION] damaged files

// The walker reads through qpdf, whose headers the fuzzing tree's compiler cannot build, so damaged
// input is thrown at it here, under the sanitizers of the test tree: bytes overwritten, cut off or
// repeated in a file that exercises every scan.
RC_GTEST_PROP(Pdfx4Damaged, ChecksAlwaysAnswer, ()) {
  fx::File f;
  // Objects 6, 7 and 8: a font that isn't embedded, a form that draws itself inside an RGB group,
  // and an image in an indexed RGB space. The form has resources of its own without the font it
  // names, so a failed lookup is covered too.
  f.extra = {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
             fx::form("/F1 1 Tf (a) Tj 1 0 0 rg /X0 Do", "<</XObject<</X0 7 0 R>>>>", "/Group<</CS/DeviceRGB>>"),
             "<</Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace[/Indexed/DeviceRGB 0<ff0000>]"
             "/BitsPerComponent 8/Length 1>>\nstream\n\x01\nendstream"};
  f.pages = {fx::Page{"BT /F1 9 Tf (x) Tj ET q /X0 Do Q /Im0 Do BI /W 1 /H 1 /CS /RGB /BPC 8 ID \x01\x02\x03 EI",
                      "<</Font<</F1 6 0 R>>/XObject<</X0 7 0 R/Im0 8 0 R>>>>"},
             fx::Page{"/X0 Do", "<</XObject<</X0 7 0 R>>>>"}};
  std::string pdf = fx::file(f);
  // Mostly bytes overwritten before the cross-reference table, which keeps the offsets right and
  // so reaches the scans; sometimes the file cut or grown, which qpdf refuses to open.
  const std::size_t body = pdf.rfind("xref");
  // The upper end is left out, so this gives 1 to 7 edits.
  const auto edits = *rc::gen::inRange(1, 8);
  for (int i = 0; i < edits; ++i) {
    const auto at = *rc::gen::inRange<std::size_t>(0, body);
    // Of the eight kinds six overwrite a byte, one cuts the file and one repeats a part of it.
    const int kind = *rc::gen::inRange(0, 8);
    if (kind < 6) {
      pdf[at] = *rc::gen::arbitrary<char>();
    } else if (kind == 6) {
      pdf.resize(at);
      // The file may now be shorter than the range the positions are drawn from, so another edit
      // could index past its end.
      break;
    } else {
      // Repeats up to 63 bytes in place. Everything behind them moves, and the offsets in the
      // cross-reference table no longer fit.
      pdf.insert(at, pdf.substr(at, *rc::gen::inRange<std::size_t>(0, 64)));
      break;
    }
  }
  const auto found = pdfx::check_pdfx4(to_bytes(pdf));
  // Findings quote names from the file, such as a font's, so overwritten bytes there must not end
  // up as broken UTF-8 in a message.
  for (const auto& text : found) RC_ASSERT(!text.empty() && base::utf8::is_valid(text));
  // However damaged the file is, the list stays short enough to show.
  RC_ASSERT(found.size() <= 64u);
}

// [SECTION] print settings

std::vector<std::uint8_t> icc(cms::Builtin b) {
  auto bytes = cms::builtin::profile(b).to_bytes();
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes->data());
  // Copies the data, so the result doesn't depend on the local buffer.
  return {p, p + bytes->size()};
}

color::OutputIntent intent_of(cms::Builtin b, std::string name, std::string condition) {
  auto bytes = icc(b);
  // The shared pointer owns a copy of the profile, so the intent outlives the local vector.
  return color::OutputIntent{std::move(name), std::make_shared<const std::vector<std::byte>>(
                                                  reinterpret_cast<const std::byte*>(bytes.data()),
                                                  reinterpret_cast<const std::byte*>(bytes.data() + bytes.size())),
                             std::move(condition)};
}

TEST(Pdfx4Print, IntentFromTheColourSettingsOrTheFallback) {
  const auto fogra = icc(cms::Builtin::coated_fogra39);
  struct Case {
    std::string name;
    std::optional<color::OutputIntent> intent;
    std::string identifier, condition;
    std::optional<std::string> registry, warning;
  };
  // The intent's condition text becomes the identifier and its name becomes the readable
  // condition: "Press" with "Custom" gives the identifier Custom and the condition Press. The
  // registry is set only for FOGRA39. sRGB is no CMYK profile, so it is refused, and the fallback
  // comes with a warning naming the space.
  const Case cases[] = {
      {"none", std::nullopt, "FOGRA39", "Coated FOGRA39 (ISO 12647-2:2004)", "http://www.color.org", {}},
      {"fitted FOGRA39", intent_of(cms::Builtin::coated_fogra39, "Coated FOGRA39 (fitted, plait-cms)", "FOGRA39"),
       "FOGRA39", "Coated FOGRA39 (fitted, plait-cms)", "http://www.color.org", {}},
      {"custom", intent_of(cms::Builtin::coated_fogra39, "Press", "Custom"), "Custom", "Press", {}, {}},
      {"refused", intent_of(cms::Builtin::srgb, "Screen", "Custom"), "FOGRA39", "Coated FOGRA39 (ISO 12647-2:2004)",
       "http://www.color.org", "the CMYK working space `Screen` couldn't be written to the PDF; Coated FOGRA39 was used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both kinds of export get the CMYK profile and the same warning; only PDF/X adds the output
    // intent and the trapping entry.
    for (bool pdfx : {true, false}) {
      auto r = pdfx::print_settings_for(c.intent, pdfx);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->warning, c.warning);
      ASSERT_TRUE(r->settings.cmyk_profile);
      // The fallback profile is expected where no intent was given or the given one was refused.
      if (c.name != "custom" && c.name != "fitted FOGRA39") {
        EXPECT_EQ(*r->settings.cmyk_profile, fogra);
      }
      ASSERT_EQ(r->settings.output_intent.has_value(), pdfx);
      // PDF/X states that the file isn't trapped, while a plain export leaves the entry unset,
      // which is not the same as false.
      EXPECT_EQ(r->settings.trapped, pdfx ? std::optional(false) : std::nullopt);
      // Without an output intent there is nothing further to compare.
      if (!pdfx) continue;
      const auto& oi = *r->settings.output_intent;
      EXPECT_EQ(oi.identifier, c.identifier);
      EXPECT_EQ(oi.condition, c.condition);
      EXPECT_EQ(oi.info, c.condition);
      EXPECT_EQ(oi.registry, c.registry);
    }
  }
  // The active colour settings give an intent, and FOGRA39 or the generic press is no warning.
  auto active = pdfx::print_settings(true);
  ASSERT_TRUE(active);
  EXPECT_FALSE(active->warning);
  EXPECT_TRUE(active->settings.output_intent);
}

}  // namespace
}  // namespace vt::pdf
