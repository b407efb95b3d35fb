// The PDF/X-1a checks on files written by tests/x1a_fixture.py: the file tests, the output
// intent, colour spaces, transparency and fonts, and the page scan held against what `mutool
// trace` shows of the same files.

#include "pdf/x1a_checks.h"

#include <gtest/gtest.h>

#include "pdf/tests/x1a_fixtures.h"

namespace vt::pdf {
namespace {

namespace fx = test_x1a;
using test_pdf::to_bytes;

using Texts = std::vector<std::string>;

// The string holds the raw bytes of a PDF, so a literal such as "%PDF-1.5\nnothing else" works
// here as well as a file built by the fixture.
pdfx1a::Findings checked(const std::string& pdf) { return pdfx1a::checks(to_bytes(pdf)); }

// The checks take bytes but mutool takes a path, so the PDF goes into a temporary file that has to
// outlive the command. `2>&1` merges the tool's error output into the result: a failed run also
// returns text, and a caller has to look for page output before it trusts an absence.
std::string trace_of(const std::string& pdf) {
  test_pdf::TempFile file(pdf);
  return test_tools::command_output(fmt::format("mutool trace {} 2>&1", file.path()));
}

/// The findings of a one-page file painting `content` with `resources` and `objects`.
pdfx1a::Findings one_page(const std::string& content, const std::string& resources = "<< >>",
                          const std::string& objects = "{}") {
  // Doubled braces are fmt's escape for the JSON's own; `objects` arrives as an argument, so its
  // braces are left alone. The spec sets no document information, which means the file tests still
  // warn about the conformance level. Callers therefore compare `errors` and leave `warnings`
  // aside.
  return checked(fx::fixture(fmt::format(R"({{"intent": {{"identifier": "FOGRA39", "profile": null}}, "pages": [{}], "objects": {}}})",
                                         fx::page(content, resources), objects)));
}

/// The texts as found on page 1 alone.
Texts on_page1(const Texts& texts) {
  Texts out;
  // The suffix matches how a finding names a single page. An empty list stays empty, so clean
  // cases can go through the same helper.
  for (const auto& t : texts) out.push_back(t + " on page 1");
  return out;
}

// `entries` alternates names and spaces, as in "/CS0 /DeviceCMYK", and lands in the page's
// resource dictionary under /ColorSpace.
std::string spaces(const std::string& entries) { return "<< /ColorSpace << " + entries + " >> >>"; }

/// A clean file: each change of the file tests brings its one warning. Its page holds an image,
/// not drawn, that the interpolation cases change.
std::string clean_x1a() {
  // The spec gives neither a /TrimBox nor a /GTS_PDFXVersion, yet the file tests find and replace
  // both in the result: the fixture writes them by default. The spelling in "info" matters too,
  // because those cases search for "/Trapped /False" with its space.
  return fx::fixture(
      R"({"intent": {"identifier": "FOGRA39", "profile": null},)"
      R"( "info": "/GTS_PDFXConformance(PDF/X-1a:2003) /Trapped /False",)"
      R"( "pages": [{"resources": "<< /XObject << /Im0 30 0 R >> >>"}],)"
      R"( "objects": {"30": ["/Type/XObject /Subtype/Image /Width 1 /Height 1 /ColorSpace/DeviceGray /BitsPerComponent 8", "x"]}})");
}

// Each case edits the bytes of one clean file, so a warning that appears can come only from that
// edit. Comparing the whole list also shows that the edit raised nothing else.
TEST(X1aFileTests, EachWarningAndItsTrigger) {
  const std::string clean = clean_x1a();
  // The baseline has to be empty, or the expectations below would all carry an extra warning.
  EXPECT_EQ(checked(clean).warnings, Texts{});
  // Works on a copy of `clean`, so the cases don't build on one another. Only the first occurrence
  // of `from` is replaced, which makes the search text part of the test: it has to match the
  // file's spelling, spaces included.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = clean;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // With `at` at npos this throws std::out_of_range, so a `from` that the fixture doesn't write
    // ends the test here, after the line above has reported the text.
    s.replace(at, from.size(), to);
    // A change of length moves the objects after it: qpdf writes the file again with its table.
    if (from.size() != to.size()) s = test_pdf::qpdf(s, "");
    // An empty result here means the rewrite by qpdf gave no file, which would otherwise show up
    // only as a confusing list of warnings.
    EXPECT_FALSE(s.empty());
    return checked(s).warnings;
  };
  struct Case {
    std::string from, to;
    Texts warnings;
  };
  const std::string version = "the PDF version must be 1.4 or lower";
  const std::string trapped = "the document information needs /Trapped True or False";
  // The header edits and the PDF/X-3 one keep the length, so their bytes are checked as they
  // stand; "/Trapped /False" to "/Trapped/False" drops from 15 to 14 characters and goes through
  // qpdf. The cases with an empty list are the counterparts: another spelling of the same name, or
  // a key in an object where it has no such meaning, like /Interpolate or /Encrypt in the
  // metadata's dictionary. "/Trapped(True)" warns because the value is a string and not a name.
  const Case cases[] = {
      {"%PDF-1.3", "%PDF-1.4", {}},
      {"%PDF-1.3", "%PDF-1.5", {version}},
      {"%PDF-1.3", "%PDF-2.0", {version}},
      {"/S/GTS_PDFX", "/S/GTS_PDFA1", {"no PDF/X output intent"}},
      // The objects are read, not their spelling.
      {"/S/GTS_PDFX", "/S /GTS_PDFX", {}},
      {"/GTS_PDFXVersion(PDF/X-1:2003)", "/GTS_PDFXVersion(PDF/X-3:2003)",
       {"the document information doesn't name PDF/X-1:2003"}},
      {"/GTS_PDFXConformance(PDF/X-1a:2003)", "", {"the document information doesn't name the conformance level PDF/X-1a:2003"}},
      {"/Trapped /False", "/Trapped/True", {}},
      {"/Trapped /False", "/Trapped /True", {}},
      {"/Trapped /False", "/Trapped/False", {}},
      {"/Trapped /False", "/Trapped/Unknown", {trapped}},
      {"/Trapped /False", "/Trapped(True)", {trapped}},
      {"/Trapped /False", "", {trapped}},
      {"/BitsPerComponent 8", "/BitsPerComponent 8 /Interpolate true", {"an image asks for interpolation"}},
      {"/BitsPerComponent 8", "/BitsPerComponent 8 /Interpolate false", {}},
      {"/Type/Metadata", "/Type/Metadata /Interpolate true", {}},
      {"/Type/Metadata", "/Type/Metadata /Encrypt 1", {}},
      {"/TrimBox", "/ArtBox", {"every page needs a trim box"}},
  };
  // The trace names the edit, since the warnings alone don't tell which of several /Trapped cases
  // failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    EXPECT_EQ(with(c.from, c.to), c.warnings);
  }
  // The header test runs on bare bytes with no file behind them. A header cut off after "1." has
  // no minor version to compare and counts as too high; 1.4 is the highest that passes.
  EXPECT_EQ(pdfx1a::version_warning(to_bytes("%PDF-1.")), version);
  EXPECT_EQ(pdfx1a::version_warning(to_bytes("%PDF-1.4")), std::nullopt);
  // Encrypted by qpdf, which opens it again with the empty password; AES-256 raises the version.
  const std::string encrypted = test_pdf::qpdf(clean, "--encrypt '' '' 256 --");
  // Without a file the comparison below would say nothing about encryption, so the test stops.
  ASSERT_FALSE(encrypted.empty());
  // Only these two appear: the output intent, the document information and the trim box are still
  // read through the encryption. The order is part of the expectation, with the version first.
  EXPECT_EQ(checked(encrypted).warnings, (Texts{version, "the file is encrypted"}));
}

// Guards against searching the bytes for key texts. The same strings are put into a file that has
// all the real keys and into one that lacks them, so both a false alarm and a false pass would
// show.
TEST(X1aFileTests, UserTextNeitherRaisesNorHidesAWarning) {
  // Every key text the tests look for, in the document information, an outline title and a
  // page's link: strings, which name nothing.
  const std::string keys =
      "/S/GTS_PDFX /GTS_PDFXVersion(PDF/X-1:2003) /GTS_PDFXConformance(PDF/X-1a:2003) /Trapped/True /Trapped /False "
      "/Interpolate true /Encrypt /TrimBox /TrimBox /Type/Page/ /Type/Page>";
  // The raw strings need the `~` delimiter because the JSON contains `)"`, which would end a plain
  // one. `keys` is used four times: title, subject, link address and the title in object 30. Its
  // parentheses are balanced, so it can stand in a PDF string without escapes.
  auto spec = [&](const std::string& intent, const std::string& info, const std::string& page_entries) {
    return fmt::format(
        R"~({{"intent": {}, "info": "{} /Title({}) /Subject({})", "pages": [{{"entries": "{} /Annots [<< /Type/Annot /Subtype/Link /Rect [0 0 1 1] /A << /S/URI /URI({}) >> >>]"}}],)~"
        R"~( "objects": {{"30": "<< /Title({}) >>"}}}})~",
        intent, info, keys, keys, page_entries, keys, keys);
  };
  const std::string intent = R"({"identifier": "FOGRA39", "profile": null})";
  const auto clean = checked(fx::fixture(
      spec(intent, "/GTS_PDFXConformance(PDF/X-1a:2003) /Trapped /False", "/TrimBox [0 0 200 100]")));
  // /Encrypt, /Interpolate true and the second /Trapped are in the strings, and none of them may
  // raise a warning.
  EXPECT_EQ(clean.warnings, Texts{});
  EXPECT_EQ(clean.errors, Texts{});
  // No intent, no conformance level, no trapping key and no trim box: the texts hide none of them.
  const auto bare = checked(fx::fixture(spec("null", "", "")));
  // The list is in the order of the checks. The /GTS_PDFXVersion warning is absent because the
  // fixture writes that key itself, while giving "entries" without a /TrimBox leaves the page with
  // none.
  EXPECT_EQ(bare.warnings, (Texts{"no PDF/X output intent",
                                  "the document information doesn't name the conformance level PDF/X-1a:2003",
                                  "the document information needs /Trapped True or False", "every page needs a trim box"}));
}

// Covers the split between the header test, which needs only the first bytes, and the rest, which
// needs the objects.
TEST(X1aChecks, AFileTheReaderCantOpenHasOnlyItsHeaderWarning) {
  // The header is 1.5 so that there is a warning to see; with no objects after it, the reader has
  // nothing to open.
  const auto found = checked("%PDF-1.5\nnothing else");
  // An unreadable file is an error of its own, so it can't pass for one in which nothing was
  // found.
  EXPECT_EQ(found.errors, Texts{"the file couldn't be read to check its transparency and color spaces"});
  // The missing intent, information and trim box aren't reported here: nothing could be read that
  // would show them missing.
  EXPECT_EQ(found.warnings, Texts{"the PDF version must be 1.4 or lower"});
}

// A profile, when there is one, has to be CMYK and ICC v2; without one, the intent has to name a
// registered printing condition.
TEST(X1aChecks, OutputIntentWarnings) {
  struct Case {
    std::string intent;
    Texts warnings;
  };
  // The first and the last two cases share "profile": null and differ in one field each: an
  // unregistered identifier or an empty registry is enough to lose the exemption from having a
  // profile.
  const Case cases[] = {
      {R"({"identifier": "FOGRA39", "profile": null})", {}},
      {R"({"identifier": "FOGRA39", "profile": 2})", {}},
      {R"({"identifier": "FOGRA39", "profile": 4})",
       {"the output intent's profile is ICC v4, and PDF/X-1a (PDF 1.4) allows only ICC v2 profiles"}},
      {R"({"identifier": "FOGRA39", "profile": 2, "components": 1})",
       {"the output intent has no CMYK destination profile"}},
      {R"({"identifier": "Custom", "profile": null})",
       {"the output intent has no destination profile and doesn't name a printing condition in the ICC registry "
        "(http://www.color.org)"}},
      {R"({"identifier": "FOGRA39", "registry": "", "profile": null})",
       {"the output intent has no destination profile and doesn't name a printing condition in the ICC registry "
        "(http://www.color.org)"}},
  };
  // The page paints only in grey, so an error could come only from the intent, and none is
  // expected.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    auto found = checked(fx::fixture(fmt::format(R"({{"intent": {}, "pages": [{}]}})", c.intent, fx::page("0 g"))));
    EXPECT_EQ(found.errors, Texts{});
    // The file tests' conformance warning comes first: the fixture hasn't been through finish.
    ASSERT_FALSE(found.warnings.empty());
    // Also makes sure that the entry skipped in the next line is the known one and not a warning
    // about the intent.
    EXPECT_EQ(found.warnings.front(), "the document information doesn't name the conformance level PDF/X-1a:2003");
    // Builds a list from the second warning on. The assertion above keeps `begin() + 1` valid.
    EXPECT_EQ(Texts(found.warnings.begin() + 1, found.warnings.end()), c.warnings);
  }
}

// Selecting a space is enough for a finding: most of these pages set a colour and paint nothing.
TEST(X1aChecks, ColorSpaces) {
  // The stream's data is "abc", no real profile. An ICC-based space is refused for its family,
  // whatever the profile holds.
  const std::string icc = R"({"30": ["/N 3", "abc"]})";
  struct Case {
    const char* what;
    std::string content, resources;
    Texts errors;
  };
  // Both spot spaces differ only in the alternate space and its matching tint function, which
  // shows that the alternate decides and not the ink's name.
  const std::string sep_rgb = "[/Separation /Gold /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0.8 0] /N 1 >>]";
  const std::string sep_cmyk =
      "[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>]";
  const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>";
  // The two /G cases use the same resource. For `cs`, /G is looked up and gives the ICC-based
  // space; in an inline image it is the abbreviation for DeviceGray and passes. /CS0 defined as
  // itself must end in an error instead of going round. In inline images the doubled backslash
  // leaves the escape to the JSON reader, which makes one character per data byte: three for an
  // RGB pixel, four for CMYK.
  const Case cases[] = {
      {"device RGB fill", "1 0 0 rg", "<< >>", {"DeviceRGB color"}},
      {"device RGB stroke", "1 0 0 RG", "<< >>", {"DeviceRGB color"}},
      {"CMYK, grey and their names", "0 0 0 1 k 0 G /DeviceCMYK cs /DeviceGray CS /Pattern cs", "<< >>", {}},
      {"DeviceRGB by name", "/DeviceRGB cs", "<< >>", {"DeviceRGB color"}},
      {"spot over RGB", "/CS0 cs", spaces("/CS0 " + sep_rgb), {"a spot color whose alternate space is DeviceRGB color"}},
      {"spot over CMYK", "/CS0 cs", spaces("/CS0 " + sep_cmyk), {}},
      {"DeviceN over CMYK", "/CS0 cs", spaces("/CS0 [/DeviceN [/Gold] /DeviceCMYK " + tint + "]"), {}},
      {"NChannel attributes", "/CS0 cs",
       spaces("/CS0 [/DeviceN [/Gold] /DeviceCMYK " + tint + " << /Subtype /NChannel >>]"),
       {"a DeviceN space with NChannel attributes (PDF 1.6)"}},
      {"process attributes", "/CS0 cs",
       spaces("/CS0 [/DeviceN [/Gold] /DeviceCMYK " + tint + " << /Process << >> >>]"),
       {"a DeviceN space with NChannel attributes (PDF 1.6)"}},
      {"Lab", "/CS0 cs", spaces("/CS0 [/Lab << /WhitePoint [0.95 1 1.09] >>]"), {"Lab color"}},
      {"CalRGB", "/CS0 cs", spaces("/CS0 [/CalRGB << /WhitePoint [0.95 1 1.09] >>]"),
       {"CIE-based (CalRGB/CalGray) color"}},
      {"CalGray", "/CS0 CS", spaces("/CS0 [/CalGray << /WhitePoint [0.95 1 1.09] >>]"),
       {"CIE-based (CalRGB/CalGray) color"}},
      {"ICC-based", "/CS0 cs", spaces("/CS0 [/ICCBased 30 0 R]"), {"ICC-based color"}},
      {"indexed CMYK", "/CS0 cs", spaces("/CS0 [/Indexed /DeviceCMYK 0 <00000000>]"), {}},
      {"indexed ICC", "/CS0 cs", spaces("/CS0 [/Indexed [/ICCBased 30 0 R] 0 <000000>]"), {"ICC-based color"}},
      {"a pattern over RGB", "/CS0 cs", spaces("/CS0 [/Pattern /DeviceRGB]"), {"DeviceRGB color"}},
      {"a name naming itself", "/CS0 cs", spaces("/CS0 /CS0"), {"the color space /CS0"}},
      {"a name not defined", "/CS9 cs", "<< >>", {"the color space /CS9"}},
      {"an unknown family", "/CS0 cs", spaces("/CS0 [/Fancy]"), {"the color space /Fancy"}},
      {"not a name first", "/CS0 cs", spaces("/CS0 [1 2]"), {"an unreadable color space"}},
      {"not an array or name", "/CS0 cs", spaces("/CS0 12"), {"an unreadable color space"}},
      // The device space reached at level 4 passes, at level 5 it is too deep.
      {"four names to CMYK", "/CS0 cs", spaces("/CS0 /CS1 /CS1 /CS2 /CS2 /CS3 /CS3 /DeviceCMYK"), {}},
      {"five names to CMYK", "/CS0 cs", spaces("/CS0 /CS1 /CS1 /CS2 /CS2 /CS3 /CS3 /CS4 /CS4 /DeviceCMYK"),
       {"a color space nested too deeply"}},
      {"a shading", "/Sh sh", "<< /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] "
                              "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >> >> >> >>",
       {"DeviceRGB color"}},
      {"an inline image", "BI /W 1 /H 1 /CS /RGB /BPC 8 ID \\u00ff\\u0000\\u0000 EI", "<< >>", {"DeviceRGB color"}},
      {"an inline image in a named space", "BI /W 1 /H 1 /CS /CS0 /BPC 8 ID \\u00ff\\u0000\\u0000 EI",
       spaces("/CS0 [/ICCBased 30 0 R]"), {"ICC-based color"}},
      {"a resource named like an abbreviation", "/G cs", spaces("/G [/ICCBased 30 0 R]"), {"ICC-based color"}},
      {"an abbreviation in an inline image", "BI /W 1 /H 1 /CS /G /BPC 8 ID \\u00ff EI", spaces("/G [/ICCBased 30 0 R]"),
       {}},
      {"an inline CMYK image", "BI /W 1 /H 1 /CS /CMYK /BPC 8 ID \\u00ff\\u0000\\u0000\\u0000 EI", "<< >>", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Object 30 goes into each file, including those that don't refer to it; being present without
    // being used adds no finding.
    EXPECT_EQ(one_page(c.content, c.resources, icc).errors, on_page1(c.errors));
  }
}

// Graphics states are tested first, through one `gs` each, then groups, which hang on a form or on
// the page itself.
TEST(X1aChecks, Transparency) {
  // "%s" is a plain marker for `with_group`, not a printf format: it is cut out with find and
  // replace, so the text's brackets and quotes need no escaping.
  const std::string form = R"(["/Type/XObject /Subtype/Form /BBox [0 0 9 9]%s", "0 g 0 0 9 9 re f"])";
  auto with_group = [&](const std::string& group) {
    std::string f = form;
    return f.replace(f.find("%s"), 2, group);
  };
  struct Case {
    const char* what;
    std::string state;
    Texts errors;
  };
  // Stroke and fill opacity share one finding, so a state with both lists it once. A list of blend
  // modes passes only if its entries are all Normal or Compatible; [/Screen /Normal] fails though
  // a reader could fall back to Normal. The soft mask case expects two errors because the mask's
  // form, object 31, is scanned like other content and paints in RGB.
  const Case cases[] = {
      {"opacity on both", "/CA 0.5 /ca 0.5", {"constant opacity below 100% (transparency)"}},
      {"full opacity", "/CA 1 /ca 1.0", {}},
      {"fill opacity", "/ca 0.99", {"constant opacity below 100% (transparency)"}},
      {"multiply", "/BM /Multiply", {"the blend mode /Multiply (transparency)"}},
      {"normal", "/BM /Normal", {}},
      {"compatible", "/BM /Compatible", {}},
      {"a list of normal ones", "/BM [/Normal /Compatible]", {}},
      {"a list with screen", "/BM [/Screen /Normal]", {"a blend mode other than Normal (transparency)"}},
      {"no soft mask", "/SMask /None", {}},
      {"a soft mask", "/SMask << /S /Luminosity /G 31 0 R >>", {"a soft mask (transparency)", "DeviceRGB color"}},
  };
  // The group form of the soft mask case. It paints in RGB, yet the other cases stay free of that
  // finding because nothing in them leads to object 31.
  const std::string objects = fmt::format(R"({{"31": ["/Type/XObject /Subtype/Form /BBox [0 0 9 9]", "1 0 0 rg"]}})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(one_page("/A gs", "<< /ExtGState << /A << " + c.state + " >> >> >>", objects).errors,
              on_page1(c.errors));
  }
  // Groups of forms and of the page.
  const std::string in_form = "<< /XObject << /F 30 0 R >> >>";
  // The form paints in grey, so the group is the only thing to report; the next check draws the
  // same form without its group and expects nothing.
  EXPECT_EQ(one_page("/F Do", in_form, R"({"30": )" + with_group(" /Group << /S /Transparency /I true >>") + "}").errors,
            Texts{"a transparency group on page 1"});
  EXPECT_EQ(one_page("/F Do", in_form, R"({"30": )" + with_group("") + "}").errors, Texts{});
  // A group in the page's own dictionary counts even though the page draws no form. "entries"
  // replaces the default ones, hence the /TrimBox given along with it.
  const std::string grouped = fx::fixture(
      R"({"intent": null, "pages": [{"content": "0 g", "entries": "/TrimBox [0 0 9 9] /Group << /S /Transparency >>"}]})");
  EXPECT_EQ(checked(grouped).errors, Texts{"a transparency group on page 1"});
}

// Image findings carry the object number, and for a colour space the size in pixels too, so that
// the user can tell which image is meant.
TEST(X1aChecks, Images) {
  // /CS0 is here for the case in which an image gives its space by name: the name is looked up in
  // the resources of the page that draws it.
  const std::string xobjects = "<< /XObject << /I 30 0 R >> /ColorSpace << /CS0 [/Lab << /WhitePoint [1 1 1] >>] >> >>";
  struct Case {
    const char* what;
    std::string dict;
    Texts errors;
  };
  // An image mask has no colour space of its own, so the missing space is an error only without
  // /ImageMask. The last case shows that being a mask doesn't exempt an image from the test of
  // /SMaskInData.
  const Case cases[] = {
      {"CMYK", "/ColorSpace /DeviceCMYK", {}},
      {"a mask without a space", "/ImageMask true", {}},
      {"no space", "", {"an image without a color space (object 30) on page 1"}},
      {"RGB", "/ColorSpace /DeviceRGB", {"DeviceRGB color in an image (object 30, 2 \u00d7 1 px) on page 1"}},
      {"a named Lab space", "/ColorSpace /CS0", {"Lab color in an image (object 30, 2 \u00d7 1 px) on page 1"}},
      {"a soft mask", "/ColorSpace /DeviceGray /SMask 31 0 R",
       {"an image with a soft mask (object 30, transparency) on page 1"}},
      {"alpha in its data", "/ColorSpace /DeviceGray /SMaskInData 1",
       {"an image with transparency in its data (object 30) on page 1"}},
      {"a soft-masked mask", "/ImageMask true /SMaskInData 2",
       {"an image with transparency in its data (object 30) on page 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The line break in this raw string falls between JSON tokens, where it is plain white space.
    // Object 31 is the soft mask and is reached only by the case that names it.
    const std::string objects = fmt::format(
        R"({{"30": ["/Type/XObject /Subtype/Image /Width 2 /Height 1 /BitsPerComponent 8 {}", "ab"],
            "31": ["/Type/XObject /Subtype/Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "ab"]}})",
        c.dict);
    // The image is drawn twice on the page, and each case still expects a single entry.
    const auto found = checked(fx::fixture(fmt::format(R"({{"intent": null, "pages": [{}], "objects": {}}})",
                                                       fx::page("/I Do /I Do", xobjects), objects)));
    EXPECT_EQ(found.errors, c.errors);
  }
}

// First how pages are gathered into one finding, then which fonts are warned about.
TEST(X1aChecks, PagesListedAndFontsWarned) {
  std::string pages;
  for (int i = 1; i <= 12; ++i) {
    // All twelve pages select Lab, but only 2 and 5 use RGB, which gives one list too long to
    // print in full and one that isn't.
    const bool rgb = i == 2 || i == 5;
    pages += fmt::format("{}{}", i > 1 ? ", " : "",
                         fx::page(rgb ? "1 0 0 rg /L cs" : "/L cs", spaces("/L [/Lab << /WhitePoint [1 1 1] >>]")));
  }
  const auto found = checked(fx::fixture(fmt::format(R"({{"intent": null, "pages": [{}]}})", pages)));
  // Ten pages are listed and the rest, 11 and 12, become the ellipsis. Findings stand in the order
  // they first turn up: Lab on page 1 precedes RGB on page 2, although page 2 sets RGB first.
  EXPECT_EQ(found.errors, (Texts{"Lab color on pages 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \u2026", "DeviceRGB color on pages 2, 5"}));
  // A font selected but never shown; two unembedded fonts of one name on a page list it once.
  const std::string fonts =
      "<< /Font << /H 30 0 R /H2 31 0 R /E 32 0 R /Z 33 0 R >> >>";
  // Embedding is read from the font descriptor: /Embedded has a /FontFile2 there. /Zero is a Type
  // 0 font, whose descriptor belongs to its descendant, and that one has no font file. The two
  // Helvetica entries have no descriptor at all.
  const std::string objects = R"({"30": "<< /Type/Font /Subtype/Type1 /BaseFont /Helvetica >>",
    "31": "<< /Type/Font /Subtype/Type1 /BaseFont /Helvetica >>",
    "32": "<< /Type/Font /Subtype/TrueType /BaseFont /Embedded /FontDescriptor << /FontFile2 34 0 R >> >>",
    "33": "<< /Type/Font /Subtype/Type0 /BaseFont /Zero /DescendantFonts [<< /FontDescriptor << /FontName /Zero >> >>] >>",
    "34": ["", "font"]})";
  // Page 1 selects no font, page 2 only the embedded one, page 3 the three others, with /H twice.
  // No text is shown, so `Tf` alone has to trigger the warning.
  const std::string three = fmt::format(R"({{"intent": null, "pages": [{}, {}, {}], "objects": {}}})", fx::page("0 g"),
                                        fx::page("/E 9 Tf", fonts), fx::page("/H 9 Tf /H2 9 Tf /Z 9 Tf /H 9 Tf", fonts),
                                        objects);
  const auto warned = checked(fx::fixture(three));
  EXPECT_EQ(warned.errors, Texts{});
  // Only the last two are compared, because the file tests' warnings, such as the one for the null
  // intent, come before those of the fonts.
  const Texts tail(warned.warnings.end() - 2, warned.warnings.end());
  EXPECT_EQ(tail, (Texts{"the font Helvetica isn't embedded on page 3", "the font Zero isn't embedded on page 3"}));
}

// One page reaches its findings through each kind of nested content: a form within a form, a
// tiling pattern, a shading pattern with its own graphics state, and a Type 3 glyph.
TEST(X1aChecks, FormsPatternsAndGlyphsAreEntered) {
  // The glyph's /C is defined only in the font's /Resources, so finding CalGray shows that the
  // procedure is scanned with them and not with the page's.
  const std::string objects = R"({
    "30": ["/Type/XObject /Subtype/Form /BBox [0 0 9 9] /Resources << /XObject << /G 31 0 R >> >>", "/G Do"],
    "31": ["/Type/XObject /Subtype/Form /BBox [0 0 9 9]", "1 0 0 rg"],
    "32": ["/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 9 9] /XStep 9 /YStep 9 /Resources << >>",
           "/DeviceRGB cs"],
    "33": "<< /Type/Font /Subtype/Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 34 0 R >>
           /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1] /Resources << /ColorSpace << /C [/CalGray << /WhitePoint [1 1 1] >>] >> >> >>",
    "34": ["", "1 0 d0 /C cs"],
    "35": "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace [/Lab << /WhitePoint [1 1 1] >>] /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >> >> /ExtGState << /BM /Screen >> >>"})";
  const std::string resources = "<< /XObject << /F 30 0 R >> /Pattern << /P 32 0 R /S 35 0 R >> /Font << /T 33 0 R >> >>";
  std::string spec = fmt::format(R"({{"intent": null, "pages": [{}], "objects": {}}})",
                                 fx::page("/F Do /Pattern cs /P scn /S scn BT /T 1 Tf (a) Tj ET", resources), objects);
  // The text of object 33 runs over two source lines, and JSON allows no raw line break within a
  // string. The indentation stays, so the PDF tokens remain apart.
  std::erase(spec, '\n');
  // The order follows the content stream: /F brings RGB, /P the same again and so no new entry, /S
  // Lab and then its blend mode, /T the CalGray of its glyph.
  EXPECT_EQ(checked(fx::fixture(spec)).errors,
            (Texts{"DeviceRGB color on page 1", "Lab color on page 1", "the blend mode /Screen (transparency) on page 1",
                   "CIE-based (CalRGB/CalGray) color on page 1"}));
}

// The limit keeps a deep chain of forms from running on without end; the test pins both sides of
// it.
TEST(X1aChecks, FormsNestedPastTheDepthAreNotEntered) {
  // Form n draws form n + 1; the last paints in RGB. Sixteen levels below the page are scanned.
  auto nested = [](int forms) {
    std::string objects = "{";
    for (int i = 0; i < forms; ++i) {
      const bool last = i + 1 == forms;
      // Form i is object 30 + i and refers to 31 + i, the next one. With 16 forms these are
      // objects 30 to 45, and 45, having no resources, does the painting.
      objects += fmt::format(R"({}"{}": ["/Type/XObject /Subtype/Form /BBox [0 0 9 9]{}", "{}"])", i ? ", " : "", 30 + i,
                             last ? "" : fmt::format(" /Resources << /XObject << /F {} 0 R >> >>", 31 + i),
                             last ? "1 0 0 rg" : "/F Do");
    }
    return one_page("/F Do", "<< /XObject << /F 30 0 R >> >>", objects + "}").errors;
  };
  // The sixteenth form is the deepest one still scanned.
  EXPECT_EQ(nested(16), Texts{"DeviceRGB color on page 1"});
  // The seventeenth is skipped without an error or a note, so its RGB goes unreported. A change of
  // the limit has to change both numbers here.
  EXPECT_EQ(nested(17), Texts{});
}

// [SECTION] against mutool trace

/// What `mutool trace` shows of PDF/X-1a's forbidden constructs: a colour space other than CMYK,
/// grey or spot ink over those, opacity, groups (blend modes and isolation) and masks.
bool trace_shows_forbidden(const std::string& trace) {
  // `alpha=".` matches a value written like ".5" but not "1", so full opacity doesn't count.
  for (const char* construct : {"<group", "<clip_mask", "<mask", "alpha=\"."}) {
    if (trace.find(construct) != std::string::npos) return true;
  }
  // Looks at each colorspace attribute in turn, since one forbidden space among allowed ones is
  // enough.
  for (auto at = trace.find("colorspace=\""); at != std::string::npos; at = trace.find("colorspace=\"", at + 1)) {
    // 12 is the length of `colorspace="`, so `start` is the first character of the value, which
    // runs to the next quote.
    const auto start = at + 12;
    const std::string space = trace.substr(start, trace.find('"', start) - start);
    // A spot space passes by the alternate named inside its parentheses: one over DeviceCMYK is
    // allowed, one over DeviceRGB isn't. Lab, ICC-based and other names match nothing here and
    // count as forbidden.
    const bool allowed = space == "DeviceCMYK" || space == "DeviceGray" ||
                         ((space.starts_with("Separation(") || space.starts_with("DeviceN(")) &&
                          (space.find("DeviceCMYK") != std::string::npos || space.find("DeviceGray") != std::string::npos));
    if (!allowed) return true;
  }
  return false;
}

// Holds the scan against an independent reader of the same bytes, so a mistaken expectation in the
// tests above can't simply be repeated by the code.
TEST(X1aChecks, FindingsAgreeWithWhatMutoolTraceShows) {
  const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0.8 0] /N 1 >>";
  const std::string cmyk_tint = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>";
  struct Case {
    const char* what;
    std::string content, resources, objects;
    // A case has at most one error, written in full with its page.
    std::string error;  // empty: none
  };
  // Begins with a space because it is appended to an operator: "/A gs" and "0 0 0 1 k" must not
  // run together.
  const std::string square = " 0 0 0 1 k 0 0 9 9 re f";
  // Unlike the earlier tests, these pages really paint, because the trace lists what is drawn and
  // not what is merely selected.
  const Case cases[] = {
      {"clean", "0 0 0 1 k 0 0 9 9 re f 0.5 g 0 0 5 5 re f /S cs 1 scn 0 0 3 3 re f",
       "<< /ColorSpace << /S [/Separation /Gold /DeviceCMYK " + cmyk_tint + "] >> >>", "{}", ""},
      {"alpha", "/A gs" + square, "<< /ExtGState << /A << /ca 0.5 >> >> >>", "{}",
       "constant opacity below 100% (transparency) on page 1"},
      {"blend", "/A gs" + square, "<< /ExtGState << /A << /BM /Multiply >> >> >>", "{}",
       "the blend mode /Multiply (transparency) on page 1"},
      {"isolated group", "/F Do", "<< /XObject << /F 30 0 R >> >>",
       R"({"30": ["/Type/XObject /Subtype/Form /BBox [0 0 50 50] /Group << /S /Transparency /I true >>", "0 0 0 1 k 0 0 9 9 re f"]})",
       "a transparency group on page 1"},
      {"soft mask", "/A gs" + square, "<< /ExtGState << /A << /SMask << /S /Luminosity /G 30 0 R >> >> >> >>",
       R"({"30": ["/Type/XObject /Subtype/Form /BBox [0 0 50 50]", "0.5 g 0 0 50 50 re f"]})",
       "a soft mask (transparency) on page 1"},
      {"DeviceRGB", "1 0 0 rg 0 0 9 9 re f", "<< >>", "{}", "DeviceRGB color on page 1"},
      {"Lab", "/L cs 50 0 0 sc 0 0 9 9 re f", spaces("/L [/Lab << /WhitePoint [0.9505 1 1.089] >>]"), "{}",
       "Lab color on page 1"},
      {"ICCBased", "/I cs 1 0 0 sc 0 0 9 9 re f", spaces("/I [/ICCBased 30 0 R]"),
       R"({"30": ["/N 3", "@/usr/share/color/icc/sRGB.icc"]})", "ICC-based color on page 1"},
      {"RGB-alternate DeviceN", "/D cs 1 sc 0 0 9 9 re f", spaces("/D [/DeviceN [/Gold] /DeviceRGB " + tint + "]"),
       "{}", "a spot color whose alternate space is DeviceRGB color on page 1"},
      {"inline image", "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /CS /RGB /BPC 8 ID \\u00ff\\u0000\\u0000 EI Q", "<< >>", "{}",
       "DeviceRGB color on page 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = fx::fixture(
        fmt::format(R"({{"intent": null, "pages": [{}], "objects": {}}})", fx::page(c.content, c.resources), c.objects));
    const auto found = checked(pdf);
    const std::string trace = trace_of(pdf);
    // The trace includes the tool's error text. Without this, a run that failed would contain no
    // forbidden construct and agree with the clean case.
    ASSERT_NE(trace.find("<page"), std::string::npos) << trace;
    // Checked in both directions: a case with an error has to show in the trace, and the clean one
    // must not.
    EXPECT_EQ(trace_shows_forbidden(trace), !c.error.empty()) << trace;
    EXPECT_EQ(found.errors, c.error.empty() ? Texts{} : Texts{c.error});
  }
  // A Type 3 glyph painting in RGB: the trace shows the glyph as text and does not enter its
  // procedure, the scan does.
  std::string t3_spec = R"({"intent": null, "pages": [{"content": "BT /T 12 Tf 10 10 Td (a) Tj ET",
    "resources": "<< /Font << /T 30 0 R >> >>"}], "objects": {"30": "<< /Type/Font /Subtype/Type3 /FontBBox [0 0 1000 1000]
    /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 31 0 R >> /Encoding << /Type/Encoding /Differences [97 /a] >>
    /FirstChar 97 /LastChar 97 /Widths [1000] /Resources << >> >>", "31": ["", "1000 0 d0 1 0 0 rg 0 0 500 500 re f"]}})";
  // The font's dictionary and the page's entry spread over several lines of the raw string, and
  // the breaks inside JSON strings have to go before it is parsed.
  std::erase(t3_spec, '\n');
  const std::string t3 = fx::fixture(t3_spec);
  // Shows that the trace did reach the glyph as text, so the difference lies in entering its
  // procedure and not in a font that failed to load.
  EXPECT_NE(trace_of(t3).find("font=\"Unnamed-T3\""), std::string::npos);
  EXPECT_EQ(checked(t3).errors, Texts{"DeviceRGB color on page 1"});
}

}  // namespace
}  // namespace vt::pdf
