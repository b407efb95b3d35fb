// The font embedding scan: text state, forms and their cache, the limits, and pdffonts as the
// reference for what is embedded.

#include "pdf/font_scan.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <iterator>
#include <set>
#include <sstream>

#include "pdf/limits.h"
#include "pdf/tests/pdfx4_fixtures.h"

namespace vt::pdf {
namespace {

namespace fx = test_pdfx4;
using test_pdf::to_bytes;

constexpr std::string_view kHelvetica = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";

std::string not_embedded(std::string_view name, std::string_view pages) {
  return fmt::format("the font {} isn't embedded ({}): PDF/X-4 needs every font used for visible text embedded", name,
                     pages);
}

std::vector<std::string> scanned(const fx::File& f) { return pdfx::fonts::unembedded_fonts(fx::bytes(f)); }

fx::File one_font(const std::string& content, std::string font = std::string(kHelvetica)) {
  fx::File f;
  f.extra = {std::move(font)};
  f.pages[0] = fx::Page{content, "<</Font<</F1 6 0 R>>>>"};
  return f;
}

TEST(FontScan, VisibleTextOnly) {
  const std::string helvetica = not_embedded("Helvetica", "page 1");
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"BT /F1 12 Tf (a) Tj ET", {helvetica}},
      {"BT /F1 12 Tf [(a) 10 (b)] TJ ET", {helvetica}},
      {"BT /F1 12 Tf (a) ' ET", {helvetica}},
      {"BT /F1 12 Tf 1 2 (a) \" ET", {helvetica}},
      {"BT 3 Tr /F1 12 Tf (a) Tj ET", {}},
      {"BT /F1 12 Tf ET", {}},
      {"BT /F2 12 Tf (a) Tj ET", {}},
      {"BT (a) Tj ET", {}},
      {"BT /F1 12 Tf q 3 Tr Q (a) Tj ET", {helvetica}},
      {"BT /F1 12 Tf 3 Tr q 0 Tr Q (a) Tj ET", {}},
      {"BT 3 Tr /F1 12 Tf Q Q (a) Tj ET", {}},
      {"BT /F1 12 Tf 3.5 Tr (a) Tj ET", {helvetica}},
      {"q BT /F1 12 Tf Q (a) Tj ET", {}},
  };
  for (const auto& [content, findings] : cases) {
    SCOPED_TRACE(content);
    EXPECT_EQ(scanned(one_font(content)), findings);
  }
}

TEST(FontScan, EmbeddedByDescriptor) {
  const std::pair<std::string, bool> cases[] = {
      {"<</Type/Font/Subtype/TrueType/BaseFont/A/FontDescriptor<</FontFile2 7 0 R>>>>", true},
      {"<</Type/Font/Subtype/Type1/BaseFont/A/FontDescriptor<</FontFile 7 0 R>>>>", true},
      {"<</Type/Font/Subtype/Type1/BaseFont/A/FontDescriptor<</FontFile3 7 0 R>>>>", true},
      {"<</Type/Font/Subtype/Type1/BaseFont/A/FontDescriptor<</FontName/A>>>>", false},
      {"<</Type/Font/Subtype/Type0/BaseFont/A/DescendantFonts[<</FontDescriptor<</FontFile2 7 0 R>>>>]>>", true},
      {"<</Type/Font/Subtype/Type0/BaseFont/A/FontDescriptor<</FontFile2 7 0 R>>/DescendantFonts[<<>>]>>", false},
      {"<</Type/Font/Subtype/Type3/BaseFont/A>>", true},
      {"<</Type/Font/Subtype/Type1>>", false},
  };
  for (const auto& [font, embedded] : cases) {
    SCOPED_TRACE(font);
    auto f = one_font("BT /F1 1 Tf (a) Tj ET", font);
    f.extra.push_back("<</Length 0>>\nstream\n\nendstream");
    const auto found = scanned(f);
    EXPECT_EQ(found.empty(), embedded);
    if (font == "<</Type/Font/Subtype/Type1>>") {
      EXPECT_EQ(found, std::vector{not_embedded("(unnamed)", "page 1")});
    }
  }
}

TEST(FontScan, FontsInByteOrderWithAllTheirPages) {
  fx::File f;
  f.extra = {"<</Type/Font/Subtype/Type1/BaseFont/Times-Roman>>", "<</Type/Font/Subtype/Type1/BaseFont/Arial-Bold>>"};
  const std::string resources = "<</Font<</T 6 0 R/A 7 0 R>>>>";
  f.pages.clear();
  for (int i = 1; i <= 12; ++i)
    f.pages.push_back(fx::Page{i % 2 ? "BT /T 1 Tf (a) Tj /A 1 Tf (b) Tj ET" : "BT /T 1 Tf (a) Tj ET", resources});
  EXPECT_EQ(scanned(f), (std::vector<std::string>{not_embedded("Arial-Bold", "pages 1, 3, 5, 7, 9, 11"),
                                                  not_embedded("Times-Roman", "pages 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, …")}));
}

TEST(FontScan, FormsInheritTheTextStateAndCycleOnce) {
  // The form shows text in the font selected outside it, and draws itself.
  fx::File f;
  f.extra = {std::string(kHelvetica), fx::form("(a) Tj /X0 Do", "<</XObject<</X0 7 0 R>>>>")};
  f.pages[0] = fx::Page{"BT /F1 1 Tf /X0 Do ET", "<</Font<</F1 6 0 R>>/XObject<</X0 7 0 R>>>>"};
  EXPECT_EQ(scanned(f), std::vector{not_embedded("Helvetica", "page 1")});
  // Invisible outside: invisible inside; and the font a form selects ends with it.
  f.pages[0].content = "BT 3 Tr /F1 1 Tf /X0 Do ET";
  EXPECT_TRUE(scanned(f).empty());
  f.extra[1] = fx::form("/F1 1 Tf", "");
  f.pages[0].content = "BT /X0 Do (a) Tj ET";
  EXPECT_TRUE(scanned(f).empty());
}

TEST(FontScan, SameFormInOtherResourcesIsScannedAgain) {
  // The form's F1 comes from the page: embedded on page 1, not on page 2.
  fx::File f;
  f.extra = {"<</Type/Font/Subtype/TrueType/BaseFont/Inside/FontDescriptor<</FontFile2 8 0 R>>>>",
             fx::form("BT /F1 1 Tf (a) Tj ET"), "<</Length 0>>\nstream\n\nendstream", std::string(kHelvetica)};
  f.pages = {fx::Page{"/X0 Do", "<</Font<</F1 6 0 R>>/XObject<</X0 7 0 R>>>>"},
             fx::Page{"/X0 Do", "<</Font<</F1 9 0 R>>/XObject<</X0 7 0 R>>>>"},
             fx::Page{"/X0 Do /X0 Do", "<</Font<</F1 9 0 R>>/XObject<</X0 7 0 R>>>>"}};
  EXPECT_EQ(scanned(f), std::vector{not_embedded("Helvetica", "pages 2, 3")});
}

fx::File nested_text_forms(int levels) {
  fx::File f;
  f.extra.push_back(std::string(kHelvetica));
  for (int i = 0; i < levels; ++i) {
    const bool last = i + 1 == levels;
    f.extra.push_back(fx::form(last ? "BT /F1 1 Tf (a) Tj ET" : "/X Do",
                               last ? "" : fmt::format("<</XObject<</X {} 0 R>>>>", fx::kExtra + i + 2)));
  }
  f.pages[0] = fx::Page{"/X Do", fmt::format("<</Font<</F1 6 0 R>>/XObject<</X {} 0 R>>>>", fx::kExtra + 1)};
  return f;
}

TEST(FontScan, NestingDepthSixteenAndSeventeen) {
  const std::string notice = "font scan nesting depth limit reached: PDF/X-4 font embedding checks are incomplete";
  EXPECT_EQ(scanned(nested_text_forms(limits::kContentDepth)), std::vector{not_embedded("Helvetica", "page 1")});
  EXPECT_EQ(scanned(nested_text_forms(limits::kContentDepth + 1)), std::vector{notice});
  // Text above the limit is still found, and the notice comes after it.
  auto f = nested_text_forms(limits::kContentDepth + 1);
  f.pages[0].content = "BT /F1 1 Tf (a) Tj ET /X Do";
  EXPECT_EQ(scanned(f), (std::vector{not_embedded("Helvetica", "page 1"), notice}));
}

/// A page of `operators` operators in all, its text shown by the next-to-last.
std::string operators(std::uint64_t count) {
  std::string content = "BT /F1 1 Tf ";
  for (std::uint64_t i = 0; i + 4 < count; ++i) content += "n\n";
  return content + "(a) Tj ET";
}

TEST(FontScan, OperationLimitOnBothSides) {
  const std::string notice = "font scan operation limit reached: PDF/X-4 font embedding checks are incomplete";
  const auto at_limit = one_font(operators(limits::kFontScanOperations));
  EXPECT_EQ(scanned(at_limit), std::vector{not_embedded("Helvetica", "page 1")});
  const auto past = one_font(operators(limits::kFontScanOperations + 1));
  EXPECT_EQ(scanned(past), (std::vector{not_embedded("Helvetica", "page 1"), notice}));
  // The pages after the limit are not scanned.
  auto two = one_font(operators(limits::kFontScanOperations + 1));
  two.pages.push_back(fx::Page{"BT /F1 1 Tf (b) Tj ET", "<</Font<</F1 6 0 R>>>>"});
  EXPECT_EQ(scanned(two), (std::vector{not_embedded("Helvetica", "page 1"), notice}));
  // Forms count too: the page's q and Do, the form's text, and the page's Q past the limit.
  fx::File in_form;
  in_form.extra = {std::string(kHelvetica), fx::form(operators(limits::kFontScanOperations - 2))};
  in_form.pages[0] = fx::Page{"q /X0 Do Q", "<</Font<</F1 6 0 R>>/XObject<</X0 7 0 R>>>>"};
  EXPECT_EQ(scanned(in_form), (std::vector{not_embedded("Helvetica", "page 1"), notice}));
}

TEST(FontScanCache, FormsAnsweredFromTheCacheSpendTheirOperations) {
  // Four forms each draw the next ten times and the last holds eight operators: 91,110 operators
  // the page's one Do sets off, of which the cache scans 48. The page's text then sits at the
  // limit or one past it, and both scans stop at the same operator.
  const std::string notice = "font scan operation limit reached: PDF/X-4 font embedding checks are incomplete";
  const std::string helvetica = not_embedded("Helvetica", "page 1");
  fx::File f;
  f.extra.push_back(std::string(kHelvetica));
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "/X Do ";
  for (int i = 0; i < 4; ++i) f.extra.push_back(fx::form(ten, fmt::format("<</XObject<</X {} 0 R>>>>", fx::kExtra + i + 2)));
  f.extra.push_back(fx::form("n n n n n n n n", ""));
  const std::pair<std::uint64_t, std::vector<std::string>> cases[] = {{8885, {helvetica}}, {8886, {helvetica, notice}}};
  for (const auto& [padding, findings] : cases) {
    SCOPED_TRACE(padding);
    std::string content = "/X Do BT /F1 1 Tf ";
    for (std::uint64_t i = 0; i < padding; ++i) content += "n\n";
    f.pages[0] = fx::Page{content + "(a) Tj ET", fmt::format("<</Font<</F1 6 0 R>>/XObject<</X {} 0 R>>>>", fx::kExtra + 1)};
    const auto bytes = fx::bytes(f);
    auto cached = content::File::open(bytes);
    auto fresh = content::File::open(bytes);
    ASSERT_TRUE(cached && fresh);
    EXPECT_EQ(pdfx::fonts::unembedded_fonts(*cached), findings);
    EXPECT_EQ(pdfx::fonts::unembedded_fonts(*fresh, false), findings);
  }
}

TEST(FontScanCache, AFormTheBudgetCantPayForIsScannedToWhereItStops) {
  // Both pages draw the form in the same context, the second after two operators; its text is
  // its third operator. A budget of 10 stops the scan on it.
  const std::string notice = "font scan operation limit reached: PDF/X-4 font embedding checks are incomplete";
  fx::File f;
  f.extra = {std::string(kHelvetica), "<</Font<</F1 6 0 R>>/XObject<</X 8 0 R>>>>", fx::form("BT /F1 1 Tf (a) Tj ET")};
  f.pages = {fx::Page{"/X Do", "7 0 R"}, fx::Page{"n n /X Do", "7 0 R"}};
  const auto bytes = fx::bytes(f);
  const std::pair<std::uint64_t, std::vector<std::string>> cases[] = {
      {10, {not_embedded("Helvetica", "page 1"), notice}},
      {11, {not_embedded("Helvetica", "pages 1, 2"), notice}},
      {12, {not_embedded("Helvetica", "pages 1, 2")}},
  };
  for (const auto& [budget, findings] : cases) {
    SCOPED_TRACE(budget);
    for (const bool use_cache : {true, false}) {
      auto file = content::File::open(bytes);
      ASSERT_TRUE(file);
      EXPECT_EQ(pdfx::fonts::unembedded_fonts(*file, use_cache, budget), findings);
    }
  }
}

TEST(FontScan, UnreadableFileGivesNothing) {
  EXPECT_TRUE(pdfx::fonts::unembedded_fonts(to_bytes("%PDF-1.6\nnot a file")).empty());
  EXPECT_TRUE(pdfx::fonts::unembedded_fonts(std::vector<std::uint8_t>{}).empty());
}

// [SECTION] the cache against scanning every use afresh

/// Random documents of pages and forms that select fonts, show text, change the mode, save and
/// restore, and draw each other, under direct and indirect resources of their own or inherited.
struct Doc {
  std::vector<std::string> page_contents, form_contents;
  std::vector<int> page_font_sets, form_font_sets;  // -1: no resources of its own
  bool direct_page_resources = false;
};

std::string build(const Doc& d) {
  // Objects: 6 to 9 fonts (8 and 9 embedded), 10 a font file, 11 on the forms, then the pages'
  // three resource dictionaries.
  fx::File f;
  f.extra = {"<</Type/Font/Subtype/Type1/BaseFont/A>>", "<</Type/Font/Subtype/Type1/BaseFont/B>>",
             "<</Type/Font/Subtype/Type1/BaseFont/C/FontDescriptor<</FontFile 10 0 R>>>>",
             "<</Type/Font/Subtype/Type1/BaseFont/D/FontDescriptor<</FontFile 10 0 R>>>>",
             "<</Length 0>>\nstream\n\nendstream"};
  const int first_form = 11;
  std::string xobjects;
  for (std::size_t i = 0; i < d.form_contents.size(); ++i) xobjects += fmt::format("/X{} {} 0 R", i, first_form + i);
  auto resources = [&xobjects](int set) {
    // Each set maps F0 and F1 to a different pair of fonts; every form is drawable.
    static const char* pairs[] = {"6 0 R/F1 7 0 R", "8 0 R/F1 6 0 R", "7 0 R/F1 9 0 R"};
    return fmt::format("<</Font<</F0 {}>>/XObject<<{}>>>>", pairs[set % 3], xobjects);
  };
  for (std::size_t i = 0; i < d.form_contents.size(); ++i) {
    const int set = d.form_font_sets[i];
    f.extra.push_back(fx::form(d.form_contents[i], set < 0 ? "" : resources(set)));
  }
  // Pages of one font set share their resources unless they are direct: a form drawn on two
  // pages is then answered from the cache on the second.
  const std::size_t first_shared = first_form + d.form_contents.size();
  for (int set = 0; set < 3; ++set) f.extra.push_back(resources(set));
  f.pages.clear();
  for (std::size_t i = 0; i < d.page_contents.size(); ++i) {
    const int set = d.page_font_sets[i];
    f.pages.push_back(fx::Page{d.page_contents[i], d.direct_page_resources ? f.extra[first_shared - fx::kExtra + set]
                                                                            : fmt::format("{} 0 R", first_shared + set)});
  }
  std::string pdf = fx::file(f);
  return pdf;
}

rc::Gen<std::string> content_gen(int forms) {
  return rc::gen::map(rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 9)), [forms](const std::vector<int>& ops) {
    std::string s;
    for (int op : ops) {
      switch (op) {
        case 0: s += "/F0 1 Tf "; break;
        case 1: s += "/F1 1 Tf "; break;
        case 2: s += "(a) Tj "; break;
        case 3: s += "3 Tr "; break;
        case 4: s += "0 Tr "; break;
        case 5: s += "q "; break;
        case 6: s += "Q "; break;
        default: s += fmt::format("/X{} Do ", forms > 0 ? (op * 7 + int(s.size())) % forms : 0); break;
      }
    }
    return s;
  });
}

RC_GTEST_PROP(FontScanCache, SameFindingsAsScanningEveryUse, ()) {
  const int forms = *rc::gen::inRange(0, 5);
  const int pages = *rc::gen::inRange(1, 5);
  Doc d;
  for (int i = 0; i < forms; ++i) {
    d.form_contents.push_back(*content_gen(forms));
    d.form_font_sets.push_back(*rc::gen::inRange(-1, 3));
  }
  d.direct_page_resources = *rc::gen::arbitrary<bool>();
  for (int i = 0; i < pages; ++i) {
    d.page_contents.push_back(*content_gen(forms));
    d.page_font_sets.push_back(*rc::gen::inRange(0, 3));
  }
  // A small budget stops many documents part way, often inside a form used again, and bounds
  // what scanning every use costs, so that a case (and shrinking a failure) stays cheap.
  const std::uint64_t budget = *rc::gen::inRange<std::uint64_t>(0, 5000);
  const std::string pdf = build(d);
  const auto bytes = to_bytes(pdf);
  auto cached = content::File::open(bytes);
  auto fresh = content::File::open(bytes);
  RC_ASSERT(cached && fresh);
  RC_ASSERT(pdfx::fonts::unembedded_fonts(*cached, true, budget) == pdfx::fonts::unembedded_fonts(*fresh, false, budget));
}

// [SECTION] pdffonts as the reference

TEST(FontScan, FindingsAreAmongPdffontsUnembeddedFonts) {
  // Ghostscript writes Helvetica and Times unembedded when asked to, and every font it lists is
  // used for visible text; Courier only shows invisible text.
  test_pdf::TempFile ps(
      "%!PS\n<< /PageSize [200 200] >> setpagedevice\n"
      "/Helvetica findfont 12 scalefont setfont 10 150 moveto (Hello) show\n"
      "/Times-Roman findfont 12 scalefont setfont 10 120 moveto (World) show showpage\n"
      "/Times-Roman findfont 12 scalefont setfont 10 120 moveto (Again) show showpage\n");
  test_pdf::TempFile out;
  ASSERT_EQ(test_tools::run_command(fmt::format("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dEmbedAllFonts=false "
                                                "-dSubsetFonts=false -sOutputFile={} {} >/dev/null 2>&1",
                                                out.path(), ps.path()))
                .status,
            0);
  const std::string pdf = out.read();
  std::set<std::string> listed;
  for (const auto& line : test_tools::lines_of(test_tools::command_output("pdffonts " + out.path()))) {
    if (line.size() < 60 || line.starts_with("name") || line.starts_with("---")) continue;
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    // name, type (one or two words), encoding, emb, sub, uni, object, generation
    if (w.size() >= 7 && w[w.size() - 5] == "no") listed.insert(w[0]);
  }
  EXPECT_EQ(listed, (std::set<std::string>{"Helvetica", "Times-Roman"}));
  std::set<std::string> found;
  for (const auto& text : pdfx::fonts::unembedded_fonts(to_bytes(pdf))) {
    const auto name = text.substr(9, text.find(' ', 9) - 9);
    EXPECT_TRUE(listed.contains(name)) << text;
    found.insert(name);
  }
  EXPECT_EQ(found, listed);
  EXPECT_EQ(pdfx::fonts::unembedded_fonts(to_bytes(pdf)),
            (std::vector{not_embedded("Helvetica", "page 1"), not_embedded("Times-Roman", "pages 1, 2")}));
}

}  // namespace
}  // namespace vt::pdf
