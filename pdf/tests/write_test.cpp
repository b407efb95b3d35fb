/*
 * Builds small PDFs through Writer and checks the finished bytes three ways: by literal text that
 * must or must not occur, by the byte invariants of broken_invariant, and by reading them back
 * with qpdf and other command-line tools. Most tests follow one path: create a writer, add pages,
 * change dictionaries in its object graph, then move the writer into finish, after which only the
 * bytes are used. Pages can also be written out before finish, and a large part of the tests
 * compares such a file with the same document written whole. Generated documents and generated
 * objects widen that comparison and the round trip through qpdf. Most helpers throw on failure, so
 * a broken setup ends the test at once.
 */
#include "pdf/write/write.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include <cmath>
#include <limits>

#include "cms/builtin.h"
#include "cms/profile.h"
#include "pdfread/read.h"
#include "pdf/write/write_images.h"
#include "pdf/write/write_internal.h"
#include "pdfread/tests/pdf_fixtures.h"
#include "pdf/tests/write_fixtures.h"

namespace vt::pdf::write {
namespace {

using test_pdf::TempFile;
using test_tools::run_command;

// The profile is copied into a vector of its own, since the serialised bytes are a local that dies
// on return. The result of to_bytes is dereferenced without a check: the built-in profiles are
// expected to serialise.
std::vector<std::uint8_t> icc(cms::Builtin member) {
  auto bytes = cms::builtin::profile(member).to_bytes();
  auto* p = reinterpret_cast<const std::uint8_t*>(bytes->data());
  return {p, p + bytes->size()};
}

// Takes the writer by value because finish consumes it, so callers move theirs in or pass a
// temporary. A refused document throws with the error's text; tests that expect a refusal call
// finish themselves.
std::string finished(Writer w) {
  auto bytes = std::move(w).finish();
  if (!bytes) throw std::runtime_error(bytes.error().text());
  return test_pdf::to_string(*bytes);
}

// Configuration and document errors show their detail as given, internal ones put a fixed sentence
// before it, and the font and profile kinds have a whole text of their own that needs no detail.
TEST(WriteError, Texts) {
  struct Case {
    WriteError error;
    std::string_view text;
  };
  const Case cases[] = {
      {{WriteErrorKind::configuration, "unknown PDF version code 9"}, "unknown PDF version code 9"},
      {{WriteErrorKind::document, "PDF/A-2b: font F is not embedded"}, "PDF/A-2b: font F is not embedded"},
      {WriteError::internal("boom"), "PDF export failed internally: boom"},
      {{WriteErrorKind::font_too_large, {}}, "font exceeds the 536870912-byte embedding limit"},
      {{WriteErrorKind::font_coordinates, {}},
       "font variation coordinates must be finite and number at most 256"},
      {{WriteErrorKind::font_alloc, {}}, "font data could not be allocated"},
      {{WriteErrorKind::font_unreadable, {}}, "font could not be read for embedding"},
      {{WriteErrorKind::print_profile, {}}, "the print profile is not a readable CMYK ICC profile"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(Guard, CutsFaultTextsByCharacters) {
  // 1,022 ASCII bytes then three-byte characters: the 1,024th character ends at byte 1,028.
  std::string text(1022, 'x');
  while (text.size() < 2000) text += "\xE2\x82\xAC";
  // The loop stops at exactly 2,000 bytes, 1,022 + 326 × 3, which is 1,348 characters. The limit
  // of 1,024 characters therefore leaves room for just two of the three-byte ones; a cut at 1,024
  // bytes would split the first of them.
  auto cut = cut_fault_text(text);
  EXPECT_EQ(cut, std::string(1022, 'x') + "\xE2\x82\xAC\xE2\x82\xAC");
  // At the limit the text stays whole; one character more and only that one goes.
  EXPECT_EQ(cut_fault_text(std::string(1024, 'a')).size(), 1024U);
  EXPECT_EQ(cut_fault_text(std::string(1025, 'a')).size(), 1024U);
  // A character cut short by the text's end is kept as the bytes there are.
  EXPECT_EQ(cut_fault_text("ab\xE2\x82"), "ab\xE2\x82");

  // Runs a callable inside guard, which turns whatever it throws into an internal WriteError. The
  // 1 comes back only when nothing was thrown, which the last check relies on.
  auto run = [](auto fault) {
    return guard([&]() -> std::expected<int, WriteError> {
      fault();
      return 1;
    });
  };
  // A standard exception gives its what() text, cut to the same 1,024 characters. A thrown
  // std::string is taken as the text itself, while a type that carries no text, such as an int,
  // gets the fixed sentence.
  EXPECT_EQ(run([] { throw std::runtime_error(std::string(2000, 'q')); }).error().detail,
            std::string(1024, 'q'));
  EXPECT_EQ(run([] { throw 42; }).error().text(),
            "PDF export failed internally: the fault carried no message");
  EXPECT_EQ(run([] { throw std::string("text"); }).error().detail, "text");
  EXPECT_EQ(*run([] {}), 1);
}

// The codes are checked singly and then as a pair: version 4 and validator 3 are each accepted in
// other rows, but together they are refused, because PDF/A-2b cannot go with PDF 2.0.
TEST(Configuration, VersionsAndValidators) {
  struct Case {
    std::uint8_t version, validator;
    std::string_view text;  // empty when accepted
  };
  const Case cases[] = {
      {0, 255, ""},
      {2, 255, ""},
      {3, 255, ""},
      {4, 255, ""},
      {0, 3, ""},
      {3, 3, ""},
      {5, 255, "unknown PDF version code 5"},
      {3, 0, "unknown conformance validator code 0"},
      {3, 254, "unknown conformance validator code 254"},
      {4, 3, "PDF/A-2b cannot be written as PDF 2.0"},
  };
  for (const auto& c : cases) {
    auto r = configuration(c.version, c.validator);
    // An empty text marks an accepted pair. The assertion has to stop the test on a mismatch,
    // because the lines below read the error of a result that may hold a value.
    ASSERT_EQ(r.has_value(), c.text.empty()) << int(c.version) << " " << int(c.validator);
    if (!r) {
      EXPECT_EQ(r.error().kind, WriteErrorKind::configuration);
      EXPECT_EQ(r.error().text(), c.text);
    }
  }
  EXPECT_EQ(configuration(0, 255)->version_text(), "1.4");
  EXPECT_EQ(configuration(4, 255)->version_text(), "2.0");
}

TEST(PrintSettings, RefusesProfilesThatAreNotCmyk) {
  auto cmyk = icc(cms::Builtin::coated_fogra39);
  // 200 bytes keep the whole 128-byte ICC header, including its colour space field, and cut off
  // most of what follows. A check of the header alone would accept this profile.
  auto truncated = std::vector<std::uint8_t>(cmyk.begin(), cmyk.begin() + 200);
  for (const auto& profile :
       {icc(cms::Builtin::srgb), icc(cms::Builtin::s_gray), truncated, std::vector<std::uint8_t>{}}) {
    auto r = print::settings(PrintSettings{profile, "FOGRA39", {}, {}, {}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "the print profile is not a readable CMYK ICC profile");
    // Blending settings apply the same test to the profile as print settings, but report a refusal
    // by an empty result instead of an error.
    EXPECT_FALSE(print::cmyk_blending(profile));
  }
  // Settings for CMYK blending alone make no claim about printing: there is no output intent, and
  // the trapped state is left unset instead of false.
  auto blending = print::cmyk_blending(cmyk);
  ASSERT_TRUE(blending);
  EXPECT_FALSE(blending->output_intent);
  EXPECT_EQ(blending->trapped, std::nullopt);
  EXPECT_TRUE(blending->compress);
  auto s =
      print::settings(PrintSettings{cmyk, "FOGRA39", "Coated FOGRA39", "http://www.color.org", "offset"});
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->output_intent);
  EXPECT_EQ(s->output_intent->subtype, "GTS_PDFX");
  EXPECT_EQ(*s->output_intent->profile, cmyk);
  // Nothing traps the file: a RIP would skip its own trapping for one that claims it is.
  EXPECT_EQ(s->trapped, std::optional(false));
}

TEST(PrintSettings, WriteIntentTrappingAndVersionText) {
  auto cmyk = icc(cms::Builtin::coated_fogra39);
  auto s = print::settings(PrintSettings{cmyk, "FOGRA39", "Coated FOGRA39", "http://www.color.org", {}});
  ASSERT_TRUE(s);
  // The settings are plain values that can still be changed until a writer takes them. two_pages
  // gets a copy each time, so the same settings serve both documents of this test.
  s->configuration = *configuration(kVersion16, kNoValidator);
  s->pdfx_version = "PDF/X-4";
  // No conformance text unless given.
  EXPECT_EQ(finished(test_pdf::two_pages(*s)).find("GTS_PDFXConformance"), std::string::npos);
  // The text mixes characters that need escaping in different places: parentheses and the
  // backslash in a PDF literal string, angle brackets in XML. Each of the two checks further down
  // would fail if the other's escaping were used.
  s->pdfx_conformance = "PDF/X-1a:2003 (a\\b) <x>";
  auto w = test_pdf::two_pages(*s);
  // The colour space is one indirect object for the whole document. A second call must return the
  // same object number, otherwise each use would add another copy to the file.
  auto space = w.cmyk_space();
  ASSERT_TRUE(space.isIndirect());
  EXPECT_EQ(w.cmyk_space().getObjGen(), space.getObjGen());
  auto cs = QPDFObjectHandle::newDictionary();
  cs.replaceKey("/CS0", space);
  // The space is hung on the first page's resources so that the finished file refers to it.
  w.page(0).getKey("/Resources").replaceKey("/ColorSpace", cs);
  auto pdf = finished(std::move(w));
  EXPECT_EQ(test_pdf::broken_invariant(pdf), "");
  EXPECT_TRUE(pdf.starts_with("%PDF-1.6\n"));
  EXPECT_NE(pdf.find("/S/GTS_PDFX>>"), std::string::npos);
  EXPECT_NE(pdf.find("/OutputConditionIdentifier(FOGRA39)"), std::string::npos);
  EXPECT_NE(pdf.find("/Trapped/False"), std::string::npos);
  EXPECT_EQ(pdf.find("/Trapped/True"), std::string::npos);
  EXPECT_NE(pdf.find("/GTS_PDFXVersion(PDF/X-4)"), std::string::npos);
  EXPECT_NE(pdf.find("<pdf:Trapped>False</pdf:Trapped>"), std::string::npos);
  EXPECT_EQ(pdf.find("<pdf:Trapped>True"), std::string::npos);
  EXPECT_NE(pdf.find("<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>"), std::string::npos);
  // The conformance text escaped as the version is, in the information and its XMP twin.
  EXPECT_NE(pdf.find("/GTS_PDFXConformance(PDF/X-1a:2003 \\(a\\\\b\\) <x>)"), std::string::npos);
  EXPECT_NE(pdf.find("<pdfxid:GTS_PDFXConformance>PDF/X-1a:2003 (a\\b) &lt;x&gt;</pdfxid:GTS_PDFXConformance>"),
            std::string::npos);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  // The intent's profile comes back whole, read by qpdf.
  QPDF back;
  back.setSuppressWarnings(true);
  back.processMemoryFile("back", pdf.data(), pdf.size());
  auto profile = back.getRoot().getKey("/OutputIntents").getArrayItem(0).getKey("/DestOutputProfile");
  auto data = profile.getStreamData(qpdf_dl_all);
  EXPECT_EQ(std::vector<std::uint8_t>(data->getBuffer(), data->getBuffer() + data->getSize()), cmyk);
  // /N is the number of components, 4 for CMYK, and must agree with the embedded profile.
  EXPECT_EQ(profile.getDict().getKey("/N").getIntValue(), 4);
}

TEST(PrintSettings, EachFileCarriesItsOwnIntentProfileThoughProfilesAreCompressedOnce) {
  // Copies of one profile, then another of the same components, then the first again, each
  // in a new buffer: every file's profile reads back as its own, compressed or not.
  const auto fogra = icc(cms::Builtin::coated_fogra39), coated = icc(cms::Builtin::coated_cmyk);
  // The rest of the test means something only while the two profiles differ; equal ones would hide
  // a mix-up.
  ASSERT_NE(fogra, coated);
  for (const bool compress : {true, false})
    for (const auto* profile : {&fogra, &fogra, &coated, &coated, &fogra}) {
      auto s = print::settings(PrintSettings{*profile, "CMYK", {}, {}, {}});
      ASSERT_TRUE(s);
      s->compress = compress;
      const auto pdf = finished(test_pdf::two_pages(*s));
      EXPECT_EQ(test_pdf::broken_invariant(pdf), "");
      QPDF back;
      back.setSuppressWarnings(true);
      back.processMemoryFile("back", pdf.data(), pdf.size());
      auto stream = back.getRoot().getKey("/OutputIntents").getArrayItem(0).getKey("/DestOutputProfile");
      // Without compression the dictionary has no /Filter; the lookup then gives null, which does
      // not equal the name, so one comparison serves both settings.
      EXPECT_EQ(stream.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"), compress);
      // Decoding all filters makes the comparison one of the profile's own bytes, whichever way
      // the stream was stored.
      auto data = stream.getStreamData(qpdf_dl_all);
      EXPECT_EQ(std::vector<std::uint8_t>(data->getBuffer(), data->getBuffer() + data->getSize()), *profile);
    }
}

TEST(Writer, FileKeepsEveryInvariantAndPassesTheTools) {
  auto pdf = finished(test_pdf::two_pages());
  EXPECT_EQ(test_pdf::broken_invariant(pdf), "");
  EXPECT_NE(pdf.find("/Filter/FlateDecode"), std::string::npos);
  // Names follow one another without a blank in our output, so this spelling would mean that some
  // other code had written a dictionary.
  EXPECT_EQ(pdf.find("/Type /"), std::string::npos);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));

  TempFile file(pdf);
  // Ghostscript interprets every page but draws to a device without output. Stopping at the first
  // PDF error makes the exit status tell about the content too, not just about the file's
  // structure.
  EXPECT_EQ(
      run_command(fmt::format("gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFSTOPONERROR -sDEVICE=nullpage {} 2>&1",
                              file.path()))
          .status,
      0);
  auto info = run_command(fmt::format("pdfinfo -box {} 2>&1", file.path()));
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Title:           A title"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Author:          Ann Author; Bo Byline"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("PDF version:     1.7"), std::string::npos) << info.out;
  // y-down boxes from the media's top-left, flipped: trim (9, 9, 603, 783) stays symmetric, so the
  // flip shows on an asymmetric box below.
  EXPECT_NE(info.out.find("TrimBox:             9.00     9.00   603.00   783.00"), std::string::npos)
      << info.out;
  // In a pipeline the status is that of the last command, so zero here means that xmllint found
  // the XMP packet well formed.
  auto xmp = run_command(fmt::format("pdfinfo -meta {} | xmllint --noout - 2>&1", file.path()));
  EXPECT_EQ(xmp.status, 0) << xmp.out;
  EXPECT_NE(run_command(fmt::format("pdfinfo -meta {}", file.path())).out.find("<dc:title>"),
            std::string::npos);
  auto trailer = run_command(fmt::format("mutool show {} trailer 2>&1", file.path()));
  EXPECT_EQ(trailer.status, 0);
  EXPECT_NE(trailer.out.find("/ID"), std::string::npos) << trailer.out;
  EXPECT_NE(trailer.out.find("/Info"), std::string::npos) << trailer.out;
}

// Tests the checker itself: each case damages a good file in one place and names the message
// expected. Without it, a checker that accepted everything would let the other tests pass.
TEST(Writer, InvariantCheckCatchesEachBreak) {
  // Same-length edits of a good file, so that each breaks one invariant and nothing else.
  const auto good = finished(test_pdf::two_pages());
  struct Case {
    std::string_view from, to, broken;
  };
  // Replacements keep the length so that the offsets in the xref table stay right; otherwise an
  // entry check would fail before the intended one. For example, "/Resources<<>>" and
  // "/Trans<<>>/D 1" are both 14 bytes, and the page dictionary stays well formed.
  const Case cases[] = {
      {"/Type/Page/", "/Type/Page ", "/Type/Page of"},
      {"/Kids[", "/Kids ", "flat tree"},
      {"/Annots[", "/Annots ", "inline /Annots"},
      {"/Resources<<>>", "/Trans<<>>/D 1", "page holds /Trans"},
      {"/Subtype/XML", "/Filter /XML", "metadata filter"},
      {"xmp:CreatorTool", "xmpMM:VersionID", "metadata date or version id"},
      {"/ID[<", "/ID [", "/ID"},
      {"\nendstream", "xendstream", "endstream of"},
      {"\n%\xE2", "\n%a", "binary comment"},
      {"/MediaBox[0", "/MediaBo [0", "compact dictionary"},
  };
  ASSERT_EQ(test_pdf::broken_invariant(good), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from));
    auto at = good.find(c.from);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(c.from.size(), c.to.size());
    auto bad = good;
    bad.replace(at, c.from.size(), c.to);
    // Some messages end in an object number that depends on the document, so only the start is
    // compared.
    EXPECT_TRUE(test_pdf::broken_invariant(bad).starts_with(c.broken)) << test_pdf::broken_invariant(bad);
  }
}

// Nothing from the clock or a random source may enter the file, its identifier included. The
// second check shows that the comparison does notice a changed input.
TEST(Writer, SameInputSameBytes) {
  EXPECT_EQ(finished(test_pdf::two_pages()), finished(test_pdf::two_pages()));
  auto other = test_pdf::sample_metadata();
  other.title = "Another title";
  EXPECT_NE(finished(test_pdf::two_pages()), finished(test_pdf::two_pages({}, other)));
}

// A grey image one row high of `samples`.
QPDFObjectHandle grey_row(Writer& w, std::string_view samples) {
  // With eight bits a component and a single row, each byte is one pixel: "\x40\xc0" gives an
  // image 2 wide and 1 high.
  auto image = w.make_stream(samples);
  for (const auto& [key, value] : {std::pair{"/Type", "/XObject"}, {"/Subtype", "/Image"}, {"/ColorSpace", "/DeviceGray"}})
    image.getDict().replaceKey(key, QPDFObjectHandle::newName(value));
  for (const auto& [key, value] :
       {std::pair{"/Width", int(samples.size())}, {"/Height", 1}, {"/BitsPerComponent", 8}})
    image.getDict().replaceKey(key, QPDFObjectHandle::newInteger(value));
  return image;
}

// A page of 100 x 50 whose resources name `image` /Im.
std::size_t page_with_image(Writer& w, QPDFObjectHandle image) {
  auto page = w.add_page({100, 50, std::nullopt, std::nullopt});
  // Thrown instead of asserted, because gtest's fatal assertions work only in functions that
  // return void.
  if (!page) throw std::runtime_error(page.error().text());
  auto xobjects = QPDFObjectHandle::newDictionary();
  xobjects.replaceKey("/Im", image);
  auto resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", xobjects);
  // Replaces the page's whole resource dictionary, so anything a caller wants to add has to come
  // after this call.
  w.page(*page).replaceKey("/Resources", resources);
  return *page;
}

// Two pages sharing one image: the first's content compressed by our writer, the second's plain.
std::string embedding_source() {
  Settings settings;
  settings.compress = true;
  auto w = Writer::create(settings, {});
  auto image = grey_row(w, "\x40\xc0");
  for (std::size_t i = 0; i < 2; ++i) {
    const auto page = page_with_image(w, image);
    const std::string content = fmt::format("q 100 0 0 50 0 0 cm /Im Do Q {} g 0 0 10 10 re f\n", i);
    if (i == 0) {
      w.set_content(page, content);
    } else {
      // A stream made directly on the graph and put in as /Contents does not pass through
      // set_content and so stays uncompressed. The source thus holds one filtered and one
      // unfiltered content stream.
      w.page(page).replaceKey("/Contents", QPDFObjectHandle::newStream(&w.graph(), content));
    }
  }
  return finished(std::move(w));
}

// Embeds the same source in three ways and expects identical bytes each time. Detaching may change
// how long the source file is held, but not what is written.
TEST(EmbeddedPdf, DetachedPagesWriteTheSameBytesWithoutTheirFile) {
  const std::string source = embedding_source();
  ASSERT_NE(source.find("/Filter/FlateDecode"), std::string::npos);
  // `kept` never detaches, `detached` does so after both pages, and `detached_between` after the
  // first, so that the second page has to use the file again.
  enum class Mode { kept, detached, detached_between };
  // The count is shared by the whole process, so the test compares against its value at the start
  // instead of zero.
  const std::size_t before = EmbeddedPdf::open_files().now;
  // Both pages of the file embedded; the file and its bytes are let go of before the writer finishes.
  auto embed = [&](bool compress, Mode mode) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(test_pdf::to_bytes(source));
    Settings settings;
    settings.compress = compress;
    auto w = Writer::create(settings, {});
    auto pdf = EmbeddedPdf::open(bytes);
    if (!pdf) throw std::runtime_error(pdf.error().text());
    for (std::size_t i = 0; i < 2; ++i) {
      auto index = w.add_page({100, 50, std::nullopt, std::nullopt});
      // The result's form is an object of the writer's graph, and the page draws it under the name
      // /P like any other XObject.
      auto page = (*pdf)->page(w, i);
      if (!index || !page) throw std::runtime_error("the page was not embedded");
      auto xobjects = QPDFObjectHandle::newDictionary();
      xobjects.replaceKey("/P", page->form);
      auto resources = QPDFObjectHandle::newDictionary();
      resources.replaceKey("/XObject", xobjects);
      w.page(*index).replaceKey("/Resources", resources);
      w.set_content(*index, "/P Do\n");
      // A page made after detaching hands the file to the writer again.
      if (mode == Mode::detached_between && i == 0) {
        EXPECT_TRUE((*pdf)->detach(w));
      }
    }
    if (mode == Mode::detached) {
      EXPECT_TRUE((*pdf)->detach(w));
    }
    // Letting go of both handles leaves the writer as the only possible holder of the source,
    // which is what the count below measures.
    pdf = {};
    bytes.reset();
    // Only `detached` releases the file here. With `detached_between` the second page was made
    // after the detaching and ties the file to the writer again, so it still counts as one open
    // file.
    EXPECT_EQ(EmbeddedPdf::open_files().now, before + (mode == Mode::detached ? 0 : 1));
    return finished(std::move(w));
  };
  for (const bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "compressed" : "uncompressed");
    const std::string kept = embed(compress, Mode::kept);
    EXPECT_TRUE(test_pdf::qpdf_check(kept));
    // The image's data and both contents, whatever their filters, are carried by the writer itself.
    EXPECT_EQ(embed(compress, Mode::detached), kept);
    EXPECT_EQ(embed(compress, Mode::detached_between), kept);
  }
  // Each writer was consumed by finish, so even the files that were never detached have been
  // released by now.
  EXPECT_EQ(EmbeddedPdf::open_files().now, before);
}

// Three pages, the third sharing the first's image; pages written out after the second when asked.
std::string three_pages(bool write_out) {
  auto w = Writer::create({}, test_pdf::sample_metadata());
  auto image = grey_row(w, "\x40\xc0\x80");
  for (std::size_t i = 0; i < 3; ++i) {
    // The grey level is 0, 0.2 and 0.4 on the three pages, so their contents differ and a swapped
    // page would show.
    w.set_content(page_with_image(w, image), fmt::format("{} g 0 0 100 50 re f q 50 0 0 20 10 10 cm /Im Do Q\n", 0.2 * double(i)));
    if (write_out && i == 1) {
      // Called after the second page, with the third still to come, so the shared image is already
      // in the output when the last page refers to it.
      EXPECT_TRUE(w.write_out_pages());
      EXPECT_EQ(w.pages_written(), 2U);
      // The pages written out are fixed.
      EXPECT_THROW((void)w.page(1), std::logic_error);
      // A link would change the first page's annotations, which have already been written, so it
      // is refused by an error result.
      auto link = w.add_link(0, {10, 10, 20, 20, UriTarget{"https://example.org"}, {}});
      EXPECT_FALSE(link);
    }
  }
  return finished(std::move(w));
}

TEST(Writer, PagesWrittenOutAsTheyGoHoldTheSameDocument) {
  const std::string whole = three_pages(false), streamed = three_pages(true);
  // The strict check must fail where the relaxed one passes. That shows the objects really were
  // written out of number order, and that the pages were not simply held back until finish.
  EXPECT_EQ(test_pdf::broken_invariant(streamed, true), "");
  EXPECT_NE(test_pdf::broken_invariant(streamed), "");
  EXPECT_TRUE(test_pdf::qpdf_check(streamed));
  // The catalog and the page tree keep the first numbers; the image is written once, with the
  // first page, and the third page refers to it.
  EXPECT_NE(streamed.find("1 0 obj\n<</Type/Catalog"), std::string::npos);
  // The first page gets number 3, right after the catalog and the page tree, although the tree can
  // be completed only once all pages are known.
  EXPECT_NE(streamed.find("2 0 obj\n<</Type/Pages/Count 3/Kids[3 0 R"), std::string::npos);
  std::size_t images = 0;
  for (std::size_t at = 0; (at = streamed.find("/Subtype/Image", at)) != std::string::npos; ++at) ++images;
  EXPECT_EQ(images, 1U);
  // Objects renumbered by qpdf in its own order: the same document object for object, but for the
  // identifier (an MD5 of the bytes, which qpdf keeps).
  auto renumbered = [](const std::string& pdf) {
    // qpdf writes both files in its own object order, so that differences of numbering and
    // position vanish and the texts can be compared directly.
    std::string out = test_pdf::qpdf(pdf, "--object-streams=disable --static-id");
    const auto id = out.find("/ID [");
    return id == std::string::npos ? out : out.erase(id, out.find(']', id) - id);
  };
  EXPECT_EQ(renumbered(streamed), renumbered(whole));
  // Two empty outputs would also compare equal, so this looks for the page tree with its three
  // pages in the normalised text.
  EXPECT_NE(renumbered(whole).find("/Kids [ 5 0 R 6 0 R 7 0 R ]"), std::string::npos);
}

// [SECTION] Pages written out in steps, against the document written whole

// A generated document: resources made on first use, each an image, a font (with a ToUnicode
// stream) or a form drawing earlier resources, so forms nest and a resource made after a write-out
// can draw one written before it; pages drawing some of them, with annotations whose appearances
// draw one more; write-outs after some pages.
struct ResourcePlan {
  int kind = 0;  // 0 image, 1 font, 2 form
  // Filled only for forms, with indices below the resource's own, so forms can nest but never form
  // a cycle. An index may occur twice.
  std::vector<std::size_t> draws;
};
struct PagePlan {
  std::vector<std::size_t> draws;
  // One annotation for each entry, whose appearance draws the resource of that index.
  std::vector<std::size_t> annotations;
  bool write_out = false;
};
struct DocumentPlan {
  std::vector<ResourcePlan> resources;
  std::vector<PagePlan> pages;
};

rc::Gen<DocumentPlan> document_plan() {
  return rc::gen::exec([] {
    DocumentPlan plan;
    // The upper bound of inRange is excluded: this gives 1 to 8 resources, and likewise 1 to 8
    // pages below.
    const auto count = *rc::gen::inRange<std::size_t>(1, 9);
    for (std::size_t i = 0; i < count; ++i) {
      ResourcePlan r{*rc::gen::inRange(0, 3), {}};
      // A form at index i draws one to three of the resources 0 to i - 1. Resource 0 has none
      // before it, and the range from 0 to 0 would be empty, so a form there draws nothing.
      if (r.kind == 2 && i > 0) r.draws = *rc::gen::container<std::vector<std::size_t>>(*rc::gen::inRange(1, 4), rc::gen::inRange<std::size_t>(0, i));
      plan.resources.push_back(std::move(r));
    }
    const auto index = rc::gen::inRange<std::size_t>(0, count);
    plan.pages = *rc::gen::container<std::vector<PagePlan>>(*rc::gen::inRange(1, 9), rc::gen::exec([index] {
      // A page draws up to three resources and has up to two annotations; both lists may be empty
      // or repeat an index, and the last value decides whether the pages are written out after it.
      return PagePlan{*rc::gen::container<std::vector<std::size_t>>(*rc::gen::inRange(0, 4), index),
                      *rc::gen::container<std::vector<std::size_t>>(*rc::gen::inRange(0, 3), index),
                      *rc::gen::arbitrary<bool>()};
    }));
    return plan;
  });
}

// RapidCheck finds this function through the argument's type and uses it to print a failing plan
// in readable form.
void showValue(const DocumentPlan& plan, std::ostream& os) {
  for (std::size_t i = 0; i < plan.resources.size(); ++i) {
    os << "resource " << i << (plan.resources[i].kind == 0 ? " image" : plan.resources[i].kind == 1 ? " font" : " form");
    for (std::size_t d : plan.resources[i].draws) os << ' ' << d;
    os << '\n';
  }
  for (const PagePlan& page : plan.pages) {
    os << "page draws";
    for (std::size_t d : page.draws) os << ' ' << d;
    os << ", annotations";
    for (std::size_t a : page.annotations) os << ' ' << a;
    os << (page.write_out ? ", written out\n" : "\n");
  }
}

// The document of `plan`, its pages written out where the plan says when `in_steps`.
std::expected<std::vector<std::uint8_t>, WriteError> write_plan(const DocumentPlan& plan, bool in_steps) {
  auto w = Writer::create({}, test_pdf::sample_metadata());
  // One handle for each resource, uninitialised until the resource is first drawn; a resource that
  // nothing draws is never made.
  std::vector<QPDFObjectHandle> made(plan.resources.size());
  // Declared before the lambdas because the calls go round: drawing asks for resources, a form
  // resource calls form, and form calls drawing again. It has to be assigned before the first page
  // calls drawing.
  std::function<QPDFObjectHandle(std::size_t)> resource;
  // The resources drawing `draws` (under /XObject or /Font by their kind), and the drawing.
  const auto drawing = [&](const std::vector<std::size_t>& draws, std::string& content) {
    auto resources = QPDFObjectHandle::newDictionary();
    for (auto kind : {"/XObject", "/Font"}) resources.replaceKey(kind, QPDFObjectHandle::newDictionary());
    for (std::size_t d : draws) {
      const bool font = plan.resources[d].kind == 1;
      const std::string key = fmt::format("/R{}", d);
      // The key comes from the index, so an index listed twice has one entry in the dictionary but
      // is drawn twice in the content.
      resources.getKey(font ? "/Font" : "/XObject").replaceKey(key, resource(d));
      content += font ? fmt::format("BT {} 9 Tf (x) Tj ET\n", key) : fmt::format("q 50 0 0 20 10 10 cm {} Do Q\n", key);
    }
    return resources;
  };
  // `mark` is a PDF comment added to the content to make a form's bytes its own. Appearances pass
  // none, so two annotations drawing the same resource get separate objects with equal data.
  const auto form = [&](const std::vector<std::size_t>& draws, std::string_view box, std::string_view mark) {
    std::string content;
    auto resources = drawing(draws, content);
    auto stream = w.make_stream(content + std::string(mark));
    stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    stream.getDict().replaceKey("/BBox", QPDFObjectHandle::parse(std::string(box)));
    stream.getDict().replaceKey("/Resources", resources);
    return stream;
  };
  resource = [&](std::size_t i) -> QPDFObjectHandle {
    // A resource is made once and then shared. Its first use may come after a write-out, and it
    // may draw others that are already in the output, which is the case the generated plans aim
    // for.
    if (made[i].isInitialized()) return made[i];
    const ResourcePlan& r = plan.resources[i];
    if (r.kind == 0) {
      // Length and grey value both depend on the index: resource 2 is a row of three samples of
      // 0x40. Two images are never alike, so pairing the wrong ones shows as a difference.
      made[i] = grey_row(w, std::string(i + 1, char(0x20 + 16 * i)));
    } else if (r.kind == 1) {
      auto font = QPDFObjectHandle::parse(fmt::format("<< /Type /Font /Subtype /Type1 /BaseFont /F{} >>", i));
      // The stream hangs on the font and not on the page, so a write-out has to follow references
      // through more than one object to reach it.
      font.replaceKey("/ToUnicode", w.make_stream(fmt::format("/CIDInit /ProcSet findresource begin % {}\n", i)));
      made[i] = w.graph().makeIndirectObject(font);
    } else {
      made[i] = form(r.draws, "[0 0 100 50]", fmt::format("% form {}\n", i));
    }
    return made[i];
  };
  for (std::size_t p = 0; p < plan.pages.size(); ++p) {
    const PagePlan& page = plan.pages[p];
    auto index = w.add_page({100, 50, std::nullopt, std::nullopt});
    if (!index) return std::unexpected(index.error());
    std::string content;
    w.page(*index).replaceKey("/Resources", drawing(page.draws, content));
    // `content` is filled by the call to drawing in the statement before, so the two cannot change
    // places.
    w.set_content(*index, content + fmt::format("% page {}\n", p));
    auto annots = QPDFObjectHandle::newArray();
    for (std::size_t a : page.annotations) {
      auto annot = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [10 10 30 30] /F 4 >>");
      annot.replaceKey("/AP", QPDFObjectHandle::newDictionary());
      annot.getKey("/AP").replaceKey("/N", form({a}, "[0 0 20 20]", ""));
      // The reference back to the page closes a cycle: page, /Annots, annotation, page. Both the
      // write-out and the comparison of the files have to cope with it.
      annot.replaceKey("/P", w.page(*index));
      annots.appendItem(w.graph().makeIndirectObject(annot));
    }
    // The array is put in as a direct value, since finish refuses an indirect /Annots, and pages
    // without annotations get no key at all.
    if (!page.annotations.empty()) w.page(*index).replaceKey("/Annots", annots);
    // The whole document is built by the same calls in the same order and differs only in leaving
    // this step out. A plan may ask for it after several pages in a row or after the last one.
    if (in_steps && page.write_out) {
      if (auto written = w.write_out_pages(); !written) return std::unexpected(written.error());
    }
  }
  return std::move(w).finish();
}

// Walks two files' objects from the same place at once: equal values, and indirect objects that
// pair one to one.
struct Pairing {
  // Both directions are needed for a one-to-one pairing. If object 5 of one file is paired with 7
  // and later object 6 meets 7 too, the first map accepts the new pair, but the second still holds
  // 5 for 7 and refuses it.
  std::map<QPDFObjGen, QPDFObjGen> ab, ba;
  std::string mismatch;

  bool same(QPDFObjectHandle a, QPDFObjectHandle b, const std::string& path) {
    const auto differ = [&](std::string_view what) {
      // Set where the values differ, with the path that led there; the callers above only pass the
      // false on, so the text names the innermost place.
      mismatch = fmt::format("{} at {}: {} against {}", what, path, a.unparse(), b.unparse());
      return false;
    };
    if (a.isIndirect() != b.isIndirect()) return differ("a reference against a direct value");
    if (a.isIndirect()) {
      // The pair is recorded before its contents are compared, so a cycle ends when it comes back
      // to a pair already known. What is wrong inside such a pair is reported by the call that
      // first met it.
      const auto [to_b, fresh] = ab.try_emplace(a.getObjGen(), b.getObjGen());
      const auto [to_a, fresh_back] = ba.try_emplace(b.getObjGen(), a.getObjGen());
      if (to_b->second != b.getObjGen() || to_a->second != a.getObjGen()) return differ("objects paired otherwise");
      if (!fresh) return true;
    }
    if (a.getTypeCode() != b.getTypeCode()) return differ("types");
    if (a.isArray()) {
      if (a.getArrayNItems() != b.getArrayNItems()) return differ("array lengths");
      for (int i = 0; i < a.getArrayNItems(); ++i)
        if (!same(a.getArrayItem(i), b.getArrayItem(i), fmt::format("{}[{}]", path, i))) return false;
      return true;
    }
    if (a.isStream()) {
      // The stored bytes are compared without decoding, so the two ways of writing must also
      // compress alike. Sizes come first, because memcmp reads the first stream's length from
      // both.
      if (a.getRawStreamData()->getSize() != b.getRawStreamData()->getSize() ||
          std::memcmp(a.getRawStreamData()->getBuffer(), b.getRawStreamData()->getBuffer(),
                      a.getRawStreamData()->getSize()) != 0)
        return differ("stream data");
      return same(a.getDict(), b.getDict(), path + ".dict");
    }
    if (a.isDictionary()) {
      // Equal key sets let the loop run over the keys of one side only.
      if (a.getKeys() != b.getKeys()) return differ("keys");
      for (const auto& key : a.getKeys())
        if (!same(a.getKey(key), b.getKey(key), path + key)) return false;
      return true;
    }
    return a.unparse() == b.unparse() || differ("values");
  }
};

// The returned document goes on reading from `bytes`, which must therefore outlive it. Suppressed
// warnings are not printed but still counted, so anyWarnings remains meaningful.
std::unique_ptr<QPDF> read_back(const std::vector<std::uint8_t>& bytes, const char* name) {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->processMemoryFile(name, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return pdf;
}

RC_GTEST_PROP(Writer, PagesWrittenOutInStepsGiveTheDocumentWrittenWhole, ()) {
  const DocumentPlan plan = *document_plan();
  const auto whole = write_plan(plan, false);
  RC_ASSERT(whole.has_value());
  const auto steps = write_plan(plan, true);
  if (!steps) RC_FAIL(steps.error().text());
  const auto a = read_back(*whole, "whole"), b = read_back(*steps, "steps");
  // A reference to an object the file lacks reads as null, which the pairing refuses.
  Pairing pairing;
  // /ID is left out because it is derived from the bytes, which are laid out differently in the
  // two files. The other three entries must agree, and /Size also ties the object counts together.
  for (const char* key : {"/Root", "/Info", "/Size"})
    if (!pairing.same(a->getTrailer().getKey(key), b->getTrailer().getKey(key), key)) RC_FAIL(pairing.mismatch);
  RC_ASSERT(!a->anyWarnings());
  RC_ASSERT(!b->anyWarnings());
  // Object for object: every object of either file is reached, so neither holds one more.
  RC_ASSERT(pairing.ab.size() == a->getAllObjects().size());
  RC_ASSERT(pairing.ba.size() == b->getAllObjects().size());
  // The project's reader opens both alike.
  const auto ra = read::open_slice(*whole), rb = read::open_slice(*steps);
  RC_ASSERT(ra.has_value() && rb.has_value());
  RC_ASSERT(ra->page_count() == std::optional<std::uint32_t>(std::uint32_t(plan.pages.size())));
  RC_ASSERT(rb->page_count() == ra->page_count());
  // Starting an external program for every generated document would be slow, so about one in ten
  // is checked this way.
  if (*rc::gen::inRange(0, 10) == 0) RC_ASSERT(test_pdf::qpdf_check(test_pdf::to_string(*steps)));
}

TEST(Writer, RefusesToWritePagesOutWhenFinishWouldChangeThem) {
  // Each case leaves something that finish would still have to add to a page or would refuse
  // there, which is impossible once the page is in the output.
  const std::function<void(Writer&)> cases[] = {
      [](Writer& w) { w.set_outline({}); },
      [](Writer& w) { EXPECT_TRUE(w.add_link(0, {10, 10, 20, 20, UriTarget{"https://example.org"}, {}})); },
      [](Writer& w) { w.page(0).replaceKey("/Trans", QPDFObjectHandle::parse("<< >>")); },
  };
  for (const auto& change : cases) {
    auto w = Writer::create({}, {});
    ASSERT_TRUE(w.add_page({100, 50, std::nullopt, std::nullopt}));
    change(w);
    auto written = w.write_out_pages();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, WriteErrorKind::internal);
    // A refusal leaves nothing written: the count stays at zero.
    EXPECT_EQ(w.pages_written(), 0U);
  }
  Settings pdfa;
  pdfa.configuration = *configuration(kVersion17, kPdfA2b);
  auto w = Writer::create(pdfa, {});
  ASSERT_TRUE(w.add_page({100, 50, std::nullopt, std::nullopt}));
  // A PDF/A document cannot be written in steps at all, even with a plain page that has no link or
  // outline.
  EXPECT_FALSE(w.write_out_pages());
  // Once written out, a link or an outline set later is refused at finish.
  auto later = Writer::create({}, {});
  ASSERT_TRUE(later.add_page({100, 50, std::nullopt, std::nullopt}));
  ASSERT_TRUE(later.write_out_pages());
  // Setting the outline reports nothing by itself; the conflict with the pages already written
  // comes out at finish.
  later.set_outline({});
  EXPECT_FALSE(std::move(later).finish());
}

TEST(Writer, BoxesFlipToPdfSpace) {
  auto w = Writer::create({}, {});
  ASSERT_TRUE(w.add_page({.width = 300, .height = 200, .trim = geom::Rect{10, 20, 290, 150}, .bleed = {}}));
  ASSERT_TRUE(w.add_page({.width = 300,
                          .height = 200,
                          .trim = {},
                          .bleed = geom::Rect{0, 0, 300, 200},
                          .art = geom::Rect{30, 40, 270, 110.5}}));
  auto pdf = finished(std::move(w));
  EXPECT_NE(pdf.find("/MediaBox[0 0 300 200]"), std::string::npos);
  // Boxes are given with y running down from the top, and the file has y running up, so y becomes
  // height - y and top and bottom change places: 200 - 150 = 50 and 200 - 20 = 180. The art box
  // below gives 200 - 110.5 = 89.5 and 200 - 40 = 160.
  EXPECT_NE(pdf.find("/TrimBox[10 50 290 180]"), std::string::npos);
  EXPECT_EQ(pdf.find("/BleedBox[0 0 300 200]"), pdf.rfind("/BleedBox"));
  EXPECT_NE(pdf.find("/ArtBox[30 89.5 270 160]"), std::string::npos);
  EXPECT_EQ(pdf.find("/ArtBox"), pdf.rfind("/ArtBox"));  // the first page has none
  TempFile file(pdf);
  const auto boxes = run_command(fmt::format("pdfinfo -box -f 2 -l 2 {}", file.path())).out;
  EXPECT_NE(boxes.find("Page    2 ArtBox:       30.00    89.50   270.00   160.00"), std::string::npos) << boxes;
  EXPECT_EQ(pdf.find("/Info"), std::string::npos);  // no metadata, no information dictionary
  EXPECT_EQ(test_pdf::broken_invariant(pdf), "");
}

TEST(Writer, RefusesPageSidesPastTheLimit) {
  auto w = Writer::create({}, {});
  // The limit itself is allowed; half a point more is refused.
  EXPECT_TRUE(w.add_page({.width = 14'400, .height = 14'400, .trim = {}, .bleed = {}}));
  auto wide = w.add_page({.width = 14'400.5, .height = 100, .trim = {}, .bleed = {}});
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().kind, WriteErrorKind::configuration);
  EXPECT_EQ(wide.error().text(), "page size 14400.5 x 100 pt exceeds the 14400-pt limit of a PDF page side");
  EXPECT_FALSE(w.add_page({.width = 100, .height = 14'401, .trim = {}, .bleed = {}}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares false with everything, so a test for "greater than the limit" alone would let it
  // through.
  EXPECT_FALSE(w.add_page({.width = nan, .height = 100, .trim = {}, .bleed = {}}));
  EXPECT_FALSE(w.add_page({.width = 0, .height = 100, .trim = {}, .bleed = {}}));
  EXPECT_FALSE(w.add_page({.width = 10, .height = 10, .trim = geom::Rect{0, 0, nan, 1}, .bleed = {}}));
  const double inf = std::numeric_limits<double>::infinity();
  const auto art = w.add_page({.width = 10, .height = 10, .trim = {}, .bleed = {}, .art = geom::Rect{0, 0, 5, inf}});
  ASSERT_FALSE(art);
  EXPECT_EQ(art.error().text(), "page box must be finite");
  // Refused pages leave no trace: only the first call added one.
  EXPECT_EQ(w.page_count(), 1U);
}

// Tries each reserved key on a page or on the catalog and expects finish to refuse it with a
// message that names the key. These are the keys that broken_invariant looks for in a finished
// file.
TEST(Writer, RefusesEntriesTheUpdatesOwn) {
  struct Case {
    bool catalog;
    std::string key;
  };
  const Case cases[] = {{false, "/Group"},     {false, "/Trans"},     {false, "/Dur"},    {true, "/PageMode"},
                        {true, "/PageLayout"}, {true, "/OpenAction"}, {true, "/AcroForm"}};
  for (const auto& c : cases) {
    auto w = test_pdf::two_pages();
    // The handle refers to the object in the writer's graph, so the change below reaches the
    // document itself. The second page is used, which shows that the check goes beyond the first.
    auto target = c.catalog ? w.graph().getRoot() : w.page(1);
    target.replaceKey(c.key, QPDFObjectHandle::newName("/X"));
    auto r = std::move(w).finish();
    ASSERT_FALSE(r) << c.key;
    EXPECT_EQ(r.error().kind, WriteErrorKind::internal);
    EXPECT_NE(r.error().detail.find(c.key), std::string::npos) << r.error().detail;
  }
  auto w = test_pdf::two_pages();
  // An array that is empty but indirect is refused too: the rule is about how /Annots is stored,
  // not about what it holds.
  w.page(0).replaceKey("/Annots", w.graph().makeIndirectObject(QPDFObjectHandle::newArray()));
  EXPECT_FALSE(std::move(w).finish());
}

TEST(Writer, EscapesUserTexts) {
  auto m = test_pdf::sample_metadata();
  // The title carries what could break each of its two forms: a closing tag, an ampersand and
  // quotes for the XML, parentheses and a backslash for the PDF string.
  m.title = "Bad </rdf:RDF> & \"co\" (a) \\ back";
  m.description = "Grüße \xF0\x9F\x98\x80 and \x01 control";
  m.authors = {"Zoë <z@example.org>"};
  auto pdf = finished(test_pdf::two_pages({}, m));
  EXPECT_EQ(test_pdf::broken_invariant(pdf), "");
  // One packet end only: the title cannot move the insertion point of later metadata.
  auto begin = pdf.find("<?xpacket begin"), end = pdf.find("<?xpacket end");
  ASSERT_LT(begin, end);
  auto packet = pdf.substr(begin, end - begin);
  auto first = packet.find("</rdf:RDF>");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(packet.find("</rdf:RDF>", first + 1), std::string::npos);
  EXPECT_NE(packet.find("Bad &lt;/rdf:RDF&gt; &amp; &quot;co&quot;"), std::string::npos);
  // XML 1.0 cannot hold U+0001, not even as a character reference, so it has to be left out of the
  // packet for the result to parse.
  EXPECT_EQ(packet.find('\x01'), std::string::npos);
  // In the information dictionary only the parentheses and the backslash are escaped; the
  // characters special to XML stand as they are.
  EXPECT_NE(pdf.find("/Title(Bad </rdf:RDF> & \"co\" \\(a\\) \\\\ back)"), std::string::npos);
  // Non-ASCII texts go as UTF-16BE with a byte order mark: "Zo" then U+00EB.
  EXPECT_NE(pdf.find("/Author<FEFF005A006F00EB"), std::string::npos);
  TempFile file(pdf);
  auto info = run_command(fmt::format("pdfinfo -enc UTF-8 {}", file.path()));
  EXPECT_NE(info.out.find("Title:           Bad </rdf:RDF> & \"co\" (a) \\ back"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("Author:          Zoë <z@example.org>"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Grüße \xF0\x9F\x98\x80 and"), std::string::npos) << info.out;
  EXPECT_EQ(run_command(fmt::format("pdfinfo -meta {} | xmllint --noout - 2>&1", file.path())).status, 0);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
}

TEST(Writer, DatesAndLanguage) {
  auto m = test_pdf::sample_metadata();
  auto w = Writer::create_with_language({}, m, "de-CH");
  ASSERT_TRUE(w.add_page({.width = 100, .height = 100, .trim = {}, .bleed = {}}));
  auto pdf = finished(std::move(w));
  // Only the creation date given: it is the modification date too.
  EXPECT_NE(pdf.find("/CreationDate(D:20261219103005+00'00')"), std::string::npos);
  EXPECT_NE(pdf.find("/ModDate(D:20261219103005+00'00')"), std::string::npos);
  EXPECT_NE(pdf.find("<xmp:ModifyDate>2026-12-19T10:30:05+00:00</xmp:ModifyDate>"), std::string::npos);
  EXPECT_NE(pdf.find("/Lang(de-CH)"), std::string::npos);

  // An empty language counts as none given and writes no /Lang.
  auto empty_language = Writer::create_with_language({}, m, "");
  ASSERT_TRUE(empty_language.add_page({.width = 100, .height = 100, .trim = {}, .bleed = {}}));
  EXPECT_EQ(finished(std::move(empty_language)).find("/Lang"), std::string::npos);

  // 2026 is not a leap year, so its 29 February does not exist. Creating the writer accepts the
  // metadata; the date is refused at finish.
  m.modified = DateTime{2026, 2, 29, 0, 0, 0};
  auto bad = Writer::create({}, m);
  auto r = std::move(bad).finish();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "metadata date 2026-02-29 00:00:00 is not a valid date");

  EXPECT_EQ(*DateTime::from_unix(0), (DateTime{1970, 1, 1, 0, 0, 0}));
  EXPECT_EQ(*DateTime::from_unix(951'782'400), (DateTime{2000, 2, 29, 0, 0, 0}));
  // Times before 1970 must round down, not towards zero: -1 is the last second of the day before,
  // not second -1 of the first day.
  EXPECT_EQ(*DateTime::from_unix(-1), (DateTime{1969, 12, 31, 23, 59, 59}));
  // Years run from 0 to 9999, the range that four digits can show. The last second of the range is
  // accepted and the next one refused, and the same holds at the lower end.
  EXPECT_EQ(*DateTime::from_unix(253'402'300'799), (DateTime{9999, 12, 31, 23, 59, 59}));
  EXPECT_FALSE(DateTime::from_unix(253'402'300'800));
  EXPECT_EQ(*DateTime::from_unix(-62'135'596'800), (DateTime{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(*DateTime::from_unix(-62'167'219'200), (DateTime{0, 1, 1, 0, 0, 0}));
  EXPECT_FALSE(DateTime::from_unix(-62'167'219'201));
}

TEST(Writer, RealsAndNames) {
  EXPECT_EQ(real(1.0).getRealValue(), "1");
  // A value that rounds to zero loses its sign as well, so no "-0" is written. PDF numbers have no
  // exponent form, which is why 1e20 is spelled out in full, and NaN, which has no spelling
  // either, becomes 0.
  EXPECT_EQ(real(-0.000001).getRealValue(), "0");
  EXPECT_EQ(real(0.1 + 0.2).getRealValue(), "0.3");
  EXPECT_EQ(real(1e20).getRealValue(), "100000000000000000000");
  EXPECT_EQ(real(std::nan("")).getRealValue(), "0");
  auto w = Writer::create({}, {});
  ASSERT_TRUE(w.add_page({.width = 100, .height = 100, .trim = {}, .bleed = {}}));
  // The blank, the number sign and both parentheses would end or change the name if written
  // plainly, so each becomes "#" and its two hex digits: #20, #23, #28 and #29.
  w.page(0).getKey("/Resources").replaceKey("/A b#(c)", QPDFObjectHandle::newInteger(1));
  // The empty name is a name of its own: a number or a name after it stays apart from it.
  auto empty = QPDFObjectHandle::newArray();
  for (auto item : {QPDFObjectHandle::newName("/"), QPDFObjectHandle::newInteger(7), QPDFObjectHandle::newName("/"),
                    QPDFObjectHandle::newName("/B")})
    empty.appendItem(item);
  w.page(0).getKey("/Resources").replaceKey("/", empty);
  auto pdf = finished(std::move(w));
  EXPECT_NE(pdf.find("/A#20b#23#28c#29 1"), std::string::npos);
  // Read from the left: the empty key, the array, an empty name, a blank, 7, an empty name, then
  // B. Without the blank, "/7" would be a name called 7; between the names none is needed, because
  // a slash starts a new one.
  EXPECT_NE(pdf.find("/[/ 7//B]"), std::string::npos);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  QPDF back;
  back.processMemoryFile("names", pdf.data(), pdf.size());
  auto read = back.getRoot().getKey("/Pages").getKey("/Kids").getArrayItem(0).getKey("/Resources").getKey("/");
  EXPECT_EQ(read.unparse(), "[ / 7 / /B ]");
}

}  // namespace
}  // namespace vt::pdf::write

namespace vt::pdf::write {
namespace {

/// A random direct object: names and strings of any bytes, integers, reals, arrays, dictionaries.
QPDFObjectHandle random_object(int depth) {
  // Kinds 6 and 7 are the containers. At depth 0 they are left out, which bounds the nesting: a
  // value made with depth 3 has at most three containers inside one another.
  const int kind = *rc::gen::inRange(0, depth > 0 ? 8 : 6);
  // Bytes that need escaping come often: delimiters, blanks, escapes, "#" before hex digits.
  auto any_bytes = [] {
    // Purely random characters would seldom form a sequence such as "#41", which in a name must
    // have its "#" escaped, or it reads back as the letter A. Joining the pieces also puts such
    // sequences next to each other.
    auto pieces = *rc::gen::container<std::vector<std::string>>(
        rc::gen::oneOf(rc::gen::container<std::string>(rc::gen::arbitrary<char>()),
                       rc::gen::elementOf(std::vector<std::string>{"#41", "#", "(", ")", "\\", "\\(", "<",
                                                                   ">", "[", "]", "/", "%", " ", "\r", "\n",
                                                                   "\r\n", "\x80", "\xff", "\xfe\xff"})));
    std::string out;
    for (const auto& p : pieces) out += p;
    return out;
  };
  switch (kind) {
    case 0:
      return QPDFObjectHandle::newInteger(*rc::gen::arbitrary<std::int32_t>());
    case 1:
      // real rounds when the object is made and keeps the number as text, so the comparison after
      // reading back is of that text and not of the random value.
      return real(*rc::gen::inRange(-1'000'000, 1'000'000) / 64.0);
    case 2:
      return QPDFObjectHandle::newString(any_bytes());
    case 3: {
      auto name = any_bytes();
      // A PDF name cannot contain a zero byte, even escaped. Strings can, so the case above keeps
      // them. What remains may be empty, which gives the empty name.
      name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
      return QPDFObjectHandle::newName("/" + name);
    }
    case 4:
      return QPDFObjectHandle::newBool(*rc::gen::arbitrary<bool>());
    case 5:
      return QPDFObjectHandle::newNull();
    case 6: {
      auto a = QPDFObjectHandle::newArray();
      for (int i = *rc::gen::inRange(0, 4); i > 0; --i) a.appendItem(random_object(depth - 1));
      return a;
    }
    default: {
      auto d = QPDFObjectHandle::newDictionary();
      for (int i = *rc::gen::inRange(0, 4); i > 0; --i) {
        auto key = *rc::gen::container<std::string>(rc::gen::inRange<char>('!', '~'));
        auto value = random_object(depth - 1);
        // In PDF a dictionary entry whose value is null is the same as no entry, so such a pair
        // could not be told apart after reading back. In arrays null keeps its place and is left
        // in.
        if (!value.isNull()) d.replaceKey("/" + key, value);
      }
      return d;
    }
  }
}

// What the serialiser writes, qpdf reads back as the same objects.
RC_GTEST_PROP(Serialiser, ObjectsReadBackUnchanged, ()) {
  auto w = Writer::create({}, {});
  RC_ASSERT(w.add_page({.width = 100, .height = 100, .trim = {}, .bleed = {}}).has_value());
  auto value = QPDFObjectHandle::newArray();
  for (int i = *rc::gen::inRange(1, 6); i > 0; --i) value.appendItem(random_object(3));
  // Hung on the page's resources as an indirect object, so that it is written as an object of its
  // own and can be found again by the same path.
  w.page(0).getKey("/Resources").replaceKey("/Probe", w.graph().makeIndirectObject(value));
  // Taken before finish, which consumes the writer together with the graph that holds the value.
  const auto expected = value.unparseResolved();
  auto bytes = std::move(w).finish();
  RC_ASSERT(bytes.has_value());
  QPDF back;
  back.setSuppressWarnings(true);
  back.processMemoryFile("probe", reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // A warning would mean that qpdf had to repair or skip something, even if the objects then
  // happened to compare equal.
  RC_ASSERT(back.anyWarnings() == false);
  auto probe =
      back.getRoot().getKey("/Pages").getKey("/Kids").getArrayItem(0).getKey("/Resources").getKey("/Probe");
  RC_ASSERT(probe.unparseResolved() == expected);
}

}  // namespace
}  // namespace vt::pdf::write
