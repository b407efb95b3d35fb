// The PDF/A-2b rules, each both ways: a conforming file passes, and one change to it is refused.

#include <gtest/gtest.h>

#include <functional>

#include "cms/builtin.h"
#include "cms/profile.h"
#include "pdf/write/write.h"
#include "pdf/write/write_internal.h"
#include "pdfread/tests/pdf_fixtures.h"
#include "pdf/tests/write_fixtures.h"

namespace vt::pdf::write {
namespace {

// Conforming settings that every test here starts from. The lookup result is dereferenced
// unchecked, so this version and conformance pair must stay known to configuration().
Settings pdfa() {
  Settings s;
  s.configuration = *configuration(kVersion17, kPdfA2b);
  return s;
}

TEST(PdfA2b, ConformingFileCarriesTheSrgbIntent) {
  // finish() consumes the writer, hence the std::move; the result holds either the bytes or an
  // error with a text.
  auto r = std::move(test_pdf::two_pages(pdfa())).finish();
  ASSERT_TRUE(r) << r.error().text();
  auto pdf = test_pdf::to_string(*r);
  EXPECT_EQ(test_pdf::broken_invariant(pdf), "");
  // This is a search in the raw bytes, so it also pins the spacing and that /S is the last key of
  // the intent dictionary.
  EXPECT_NE(pdf.find("/S/GTS_PDFA1>>"), std::string::npos);
  // Finding the identification in the raw bytes also requires the metadata stream to be written
  // uncompressed.
  EXPECT_NE(pdf.find(std::string(detail::kXmpPdfaId)), std::string::npos);
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  test_pdf::TempFile file(pdf);
  // A shell pipeline returns the status of its last command, so this is xmllint's verdict on the
  // XMP being well-formed XML.
  EXPECT_EQ(
      test_tools::run_command(fmt::format("pdfinfo -meta {} | xmllint --noout - 2>&1", file.path())).status,
      0);
  // The intent's profile is the built-in sRGB, three components.
  QPDF back;
  back.setSuppressWarnings(true);
  // QPDF reads from this buffer without copying it and resolves objects later, so pdf must outlive
  // back.
  back.processMemoryFile("back", pdf.data(), pdf.size());
  auto profile = back.getRoot().getKey("/OutputIntents").getArrayItem(0).getKey("/DestOutputProfile");
  EXPECT_EQ(profile.getDict().getKey("/N").getIntValue(), 3);
  // All filters are undone before the sizes are compared, so the result doesn't depend on how the
  // stream was compressed. Only the length is compared, not the bytes.
  auto data = profile.getStreamData(qpdf_dl_all);
  EXPECT_EQ(data->getSize(), detail::srgb_profile()->size());
}

/// A change made to a conforming document before it is finished.
struct WriterCase {
  std::string_view name;
  // Runs on the writer after both pages are drawn and before finish(), where the rules are
  // applied.
  std::function<void(Writer&)> change;
  // The expected reason without the "PDF/A-2b: " prefix. Empty marks the one case whose fault lies
  // in the settings; the loop then supplies its text.
  std::string_view refusal;
};

// Puts the parsed object into the writer's own graph and returns a reference to it, so that it can
// be used as an indirect object such as a descendant font.
QPDFObjectHandle parse(Writer& w, const std::string& text) {
  return w.graph().makeIndirectObject(QPDFObjectHandle::parse(text));
}

/// A form XObject drawing `content`, placed in the second page's resources.
QPDFObjectHandle add_form(Writer& w, const std::string& content) {
  // The stream belongs to the writer's graph. Handles share the object behind them, so keys set
  // through getDict() change the stream itself, and a caller can still add keys through the
  // returned handle after the form is placed.
  auto form = QPDFObjectHandle::newStream(&w.graph(), content);
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 1 1]"));
  auto xobjects = QPDFObjectHandle::newDictionary();
  xobjects.replaceKey("/Fm0", form);
  // Replaces whatever /XObject entry the page had. The page's content isn't touched, so a check
  // has to reach the form through the resources.
  w.page(1).getKey("/Resources").replaceKey("/XObject", xobjects);
  return form;
}

TEST(PdfA2b, WriterRefusesEachRule) {
  const WriterCase cases[] = {
      {"cmyk operator", [](Writer& w) { w.set_content(1, "0 0 0 1 k 0 0 9 9 re f"); },
       "device CMYK colour is used"},
      {"cmyk space", [](Writer& w) { w.set_content(1, "/DeviceCMYK cs 0 0 0 1 sc 0 0 9 9 re f"); },
       "device CMYK colour is used"},
      {"cmyk inline image",
       [](Writer& w) { w.set_content(1, "q BI /W 1 /H 1 /CS /CMYK /BPC 8 ID \x01\x02\x03\x04 EI Q"); },
       "device CMYK colour is used"},
      {"interpolating inline image",
       [](Writer& w) { w.set_content(1, "q BI /W 1 /H 1 /CS /G /BPC 8 /I true ID \x01 EI Q"); },
       "an inline image asks for interpolation"},
      {"cmyk resource",
       [](Writer& w) {
         // Only the resource dictionary changes; naming the device space there is enough for a
         // refusal, without new content that paints with it.
         w.page(1)
             .getKey("/Resources")
             .replaceKey("/ColorSpace", QPDFObjectHandle::parse("<< /C /DeviceCMYK >>"));
       },
       "device CMYK colour is used"},
      {"interpolated image",
       [](Writer& w) {
         // One pixel of three 8-bit components is 3 bytes, so the data fits the width, height and
         // colour space below, and /Interpolate is the only thing left to refuse.
         auto image = QPDFObjectHandle::newStream(&w.graph(), std::string(3, '\x7f'));
         image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
         image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
         image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(1));
         image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(1));
         image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
         image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
         image.getDict().replaceKey("/Interpolate", QPDFObjectHandle::newBool(true));
         auto xobjects = QPDFObjectHandle::newDictionary();
         xobjects.replaceKey("/Im0", image);
         w.page(0).getKey("/Resources").replaceKey("/XObject", xobjects);
       },
       "an image asks for interpolation"},
      {"font not embedded",
       [](Writer& w) {
         // Helvetica is one of the standard fonts a reader supplies itself, so leaving it out is
         // ordinary in plain PDF but not in PDF/A. This font has no descriptor at all.
         w.page(0)
             .getKey("/Resources")
             .replaceKey("/Font", QPDFObjectHandle::parse(
                                      "<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"));
       },
       "font Helvetica is not embedded"},
      {"composite font not embedded",
       [&](Writer& w) {
         // Here a descriptor exists but names no font file, so having a descriptor must not count
         // as being embedded. The check also has to go through /DescendantFonts, because a Type 0
         // font has no descriptor of its own.
         auto descendant = parse(w,
                                 "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Sans "
                                 "/FontDescriptor << /Type /FontDescriptor /FontName /ABCDEF+Sans >> >>");
         auto font = QPDFObjectHandle::parse(
             "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sans "
             "/Encoding /Identity-H >>");
         auto kids = QPDFObjectHandle::newArray();
         kids.appendItem(descendant);
         font.replaceKey("/DescendantFonts", kids);
         auto fonts = QPDFObjectHandle::newDictionary();
         fonts.replaceKey("/F1", font);
         w.page(0).getKey("/Resources").replaceKey("/Font", fonts);
       },
       "font ABCDEF+Sans is not embedded"},
      {"javascript link",
       [](Writer& w) {
         // Needs the fixture's first page to have its link as the first annotation. The handle
         // shares the annotation, so replacing /A changes it in place.
         w.page(0).getKey("/Annots").getArrayItem(0).replaceKey(
             "/A", QPDFObjectHandle::parse("<< /S /JavaScript /JS (app.alert(1)) >>"));
       },
       "an action of type JavaScript is not allowed"},
      {"launch action",
       [](Writer& w) {
         w.page(0).getKey("/Annots").getArrayItem(0).replaceKey(
             "/A", QPDFObjectHandle::parse("<< /S /Launch /F (x) >>"));
       },
       "an action of type Launch is not allowed"},
      {"javascript name tree",
       [](Writer& w) {
         // The name tree is empty: the presence of the /JavaScript key is refused, even with no
         // script in it.
         w.graph().getRoot().replaceKey("/Names",
                                        QPDFObjectHandle::parse("<< /JavaScript << /Names [] >> >>"));
       },
       "the document holds JavaScript"},
      {"hidden annotation",
       [](Writer& w) {
         // 6 is Hidden (2) plus Print (4), so the annotation is refused although it is printable.
         // In the next case /F is missing, which reads as 0 and lacks the Print flag.
         w.page(0).getKey("/Annots").getArrayItem(0).replaceKey("/F", QPDFObjectHandle::newInteger(6));
       },
       "an annotation has flags 6"},
      {"annotation without flags",
       [](Writer& w) { w.page(0).getKey("/Annots").getArrayItem(0).removeKey("/F"); },
       "an annotation has flags 0"},
      {"external stream",
       [](Writer& w) {
         // In a stream dictionary /F is a file specification, unlike the /F of an annotation,
         // which holds its flags.
         w.page(1).getKey("/Contents").getDict().replaceKey("/F", QPDFObjectHandle::parse("(data.bin)"));
       },
       "a stream takes its data from an external file (/F)"},
      {"reference form",
       [](Writer& w) {
         // The form's own content is empty and breaks nothing; /Ref alone causes the refusal.
         add_form(w, "").getDict().replaceKey("/Ref",
                                              QPDFObjectHandle::parse("<< /F (other.pdf) /Page 0 >>"));
       },
       "a form takes its content from another file"},
      {"cmyk in a form", [](Writer& w) { add_form(w, "0 0 0 1 K"); }, "device CMYK colour is used"},
      {"second intent with another profile", [](Writer&) {}, ""},
  };
  // Each case gets a new writer, as a change can't be taken back and finish() uses the writer up.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    Settings s = pdfa();
    if (c.refusal.empty()) {
      // A CMYK print intent beside the sRGB one: two profiles.
      auto cmyk = cms::builtin::profile(cms::Builtin::coated_fogra39).to_bytes();
      // p points into cmyk, so cmyk has to stay alive while the print settings are built from it.
      auto* p = reinterpret_cast<const std::uint8_t*>(cmyk->data());
      auto print = print::settings(PrintSettings{{p, p + cmyk->size()}, "FOGRA39", {}, {}, {}});
      ASSERT_TRUE(print);
      // Only the intent is taken over; the configuration stays PDF/A-2b, so the same rules judge
      // the file.
      s.output_intent = print->output_intent;
    }
    auto w = test_pdf::two_pages(s);
    c.change(w);
    auto r = std::move(w).finish();
    // A failed ASSERT leaves the whole test, so the cases after it don't run.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, WriteErrorKind::document);
    std::string refusal =
        c.refusal.empty() ? "the output intents name different profiles" : std::string(c.refusal);
    // Only the start of the text is compared, so details that follow the reason are not pinned.
    EXPECT_TRUE(r.error().text().starts_with("PDF/A-2b: " + refusal)) << r.error().text();
  }
}

TEST(PdfA2b, AllowedContentPasses) {
  // Grey and RGB under the sRGB intent, an embedded font, a Type 3 font, a GoTo link, an ICC-based
  // CMYK space: none of them breaks a rule.
  auto cmyk = cms::builtin::profile(cms::Builtin::coated_fogra39).to_bytes();
  auto* p = reinterpret_cast<const std::uint8_t*>(cmyk->data());
  auto s = print::cmyk_blending(std::span<const std::uint8_t>(p, cmyk->size()));
  ASSERT_TRUE(s);
  // The blending settings come from print, so the PDF/A configuration has to be set on them before
  // the writer is made.
  s->configuration = pdfa().configuration;
  auto w = test_pdf::two_pages(*s);
  // The stream holds just the word "font". The file still passes, so the rule asks for an embedded
  // font file and doesn't parse the font program.
  auto file = QPDFObjectHandle::newStream(&w.graph(), std::string("font"));
  auto descriptor = QPDFObjectHandle::parse("<< /Type /FontDescriptor /FontName /ABCDEF+Serif >>");
  descriptor.replaceKey("/FontFile2", file);
  auto font = QPDFObjectHandle::parse("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Serif >>");
  font.replaceKey("/FontDescriptor", descriptor);
  auto fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/F1", font);
  // A Type 3 font draws its glyphs with content streams, so there is no font program to embed and
  // a missing descriptor must not be refused.
  fonts.replaceKey("/F2",
                   QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type3 /FontMatrix [1 0 0 1 0 0] >>"));
  w.page(0).getKey("/Resources").replaceKey("/Font", fonts);
  auto spaces = QPDFObjectHandle::newDictionary();
  spaces.replaceKey("/CS0", w.cmyk_space());
  w.page(1).getKey("/Resources").replaceKey("/ColorSpace", spaces);
  // The same 0 0 0 1 that is refused after "/DeviceCMYK cs" passes here, because /CS0 is the
  // writer's profile-based space. Grey and RGB strokes follow in the same content.
  w.set_content(1, "/CS0 cs 0 0 0 1 sc 0 0 9 9 re f 0.5 G 0 0 1 RG");
  // URI is an action type the rules let through, unlike JavaScript and Launch above.
  w.page(0).getKey("/Annots").getArrayItem(0).replaceKey(
      "/A", QPDFObjectHandle::parse("<< /S /URI /URI (https://example.org) >>"));
  auto r = std::move(w).finish();
  EXPECT_TRUE(r) << r.error().text();
}

/// A change to a finished conforming file, checked by the rules alone.
TEST(PdfA2b, RulesOnFinishedFiles) {
  auto bytes = std::move(test_pdf::two_pages(pdfa())).finish();
  ASSERT_TRUE(bytes);
  // The file is made once and parsed again for each case, so no change carries over to the next
  // one.
  std::string pdf = test_pdf::to_string(*bytes);
  struct Case {
    std::string_view name;
    std::function<void(QPDF&, QPDFObjectHandle&)> change;
    // Empty here means that the file must pass, unlike in WriterCase.
    std::string_view refusal;
  };
  // These faults are put into the parsed file because they concern what finish() itself writes:
  // the trailer, the information and the catalog. An identifier of two one-byte strings gets the
  // same refusal as none.
  const Case cases[] = {
      {"untouched", [](QPDF&, QPDFObjectHandle&) {}, ""},
      {"encrypted",
       [](QPDF&, QPDFObjectHandle& t) { t.replaceKey("/Encrypt", QPDFObjectHandle::newDictionary()); },
       "the file is encrypted"},
      {"no identifier", [](QPDF&, QPDFObjectHandle& t) { t.removeKey("/ID"); },
       "the trailer has no file identifier"},
      {"short identifier",
       [](QPDF&, QPDFObjectHandle& t) { t.replaceKey("/ID", QPDFObjectHandle::parse("[(a) (b)]")); },
       "the trailer has no file identifier"},
      {"title changed",
       [](QPDF&, QPDFObjectHandle& t) {
         // Only the information dictionary changes while the XMP keeps its value, so the two no
         // longer match.
         t.getKey("/Info").replaceKey("/Title", QPDFObjectHandle::newString("Other"));
       },
       "the information entry Title and the XMP metadata disagree"},
      {"date changed",
       [](QPDF&, QPDFObjectHandle& t) {
         t.getKey("/Info").replaceKey("/ModDate", QPDFObjectHandle::newString("D:20270101000000+00'00'"));
       },
       "the information entry ModDate and the XMP metadata disagree"},
      {"author added",
       [](QPDF&, QPDFObjectHandle& t) {
         t.getKey("/Info").replaceKey("/Author", QPDFObjectHandle::newString("Someone"));
       },
       "the information entry Author and the XMP metadata disagree"},
      {"trapped added",
       [](QPDF&, QPDFObjectHandle& t) {
         // The value is a name, not a string as in the cases before, so the comparison has to
         // cover that type too.
         t.getKey("/Info").replaceKey("/Trapped", QPDFObjectHandle::newName("/True"));
       },
       "the information entry Trapped and the XMP metadata disagree"},
      {"no metadata", [](QPDF&, QPDFObjectHandle& t) { t.getKey("/Root").removeKey("/Metadata"); },
       "the catalog has no XMP metadata"},
      {"no intent", [](QPDF&, QPDFObjectHandle& t) { t.getKey("/Root").removeKey("/OutputIntents"); },
       "there is no GTS_PDFA1 output intent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("pdfa", pdf.data(), pdf.size());
    auto trailer = q.getTrailer();
    c.change(q, trailer);
    // The trailer handle shares its object with q, so the check sees the change. It runs directly
    // on the objects, without a writer or a new file.
    auto v = detail::pdfa2b_violation(trailer);
    if (c.refusal.empty()) {
      EXPECT_FALSE(v) << *v;
    } else {
      ASSERT_TRUE(v);
      // The whole text is compared; the rule function returns the bare reason, without the
      // "PDF/A-2b: " prefix that errors of finish() carry.
      EXPECT_EQ(*v, c.refusal);
    }
  }
}

}  // namespace
}  // namespace vt::pdf::write
