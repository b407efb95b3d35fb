// "file.exportPdf"'s parameters: each reader's accepted values and refusals, the order refusals
// come in, where the file goes, and the marks' reach, on the scenario runner; the document is the
// same value after every step.

#include <gtest/gtest.h>

#include "engine/cmd/export/flatten.h"
#include "engine/cmd/export/pdf.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine::export_kit {
namespace {

namespace pdf = cmd::export_::pdf;

// Wraps a bare reason in the refusal text of "file.exportPdf", so a test states only the part it
// is about. Errors that are not refusals of a parameter, such as an empty selection or a message
// of the PDF writer, lack this prefix and are written out in full by the tests.
std::string refused(std::string_view reason) { return fmt::format("invalid parameters for `file.exportPdf`: {}", reason); }

Value fails(std::string_view reason) { return Value{{"error", refused(reason)}}; }
// Looks at the result's page count alone, so the byte count and the PDF itself stay out of the
// comparison.
Value pages_out(int n) { return Value{{"at", Value{{"/pages", n}}}}; }

TEST(ExportPdfParams, PagesOnTheRunner) {
  // Two pages make 3 the first number out of range: "1-5" runs past the end and is refused for
  // page 3, not for 5.
  Stage s(2);
  struct Case {
    Value pages;
    Value expect;
  };
  // A repeated page counts once, so [2, 1, 2] exports 2 pages. Null stands for the whole document,
  // but an empty array is a selection of nothing and fails later, without the parameter prefix.
  // Array elements must be numbers: the string "1" is refused and quoted in the message as JSON.
  const Case cases[] = {
      {3, fails("bad page 3")},
      {0, fails("bad page 0")},
      {-1, fails("bad page -1")},
      {1.5, fails("bad page 1.5")},
      {Value::array({2, 1, 2}), pages_out(2)},
      {Value::array({1}), pages_out(1)},
      {Value::array(), Value{{"error", "nothing to export (no pages selected)"}}},
      {"", pages_out(2)},
      {"2", pages_out(1)},
      {"1-5", fails("page 3 does not exist")},
      {"x", fails("bad page range `x`")},
      {true, fails("bad `pages`: true")},
      {Value::object(), fails("bad `pages`: {}")},
      {Value::array({"1"}), fails("bad page \"1\"")},
      {Value::array({1, 3}), fails("bad page 3")},
      {nullptr, pages_out(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages.dump());
    s.step("file.exportPdf", Value{{"pages", c.pages}, {"created", 0}}, c.expect);
  }
}

TEST(ExportPdfParams, PagesKeepTheOrderOfFirstMention) {
  // Page numbers count from 1 in the parameters and from 0 in the result: [2, 1, 2] becomes {1,
  // 0}, the later 2 being dropped.
  const auto pages = pdf::pages_param("file.exportPptx", Value{{"pages", Value::array({2, 1, 2})}}, 2);
  ASSERT_TRUE(pages);
  // The outer dereference opens the expected, the inner one the optional list within it.
  EXPECT_EQ(**pages, (std::vector<std::uint32_t>{1, 0}));
  // The refusal names the caller's command.
  EXPECT_EQ(pdf::pages_param("file.exportPptx", Value{{"pages", 9}}, 2).error().text(),
            "invalid parameters for `file.exportPptx`: bad page 9");
}

TEST(ExportPdfParams, FlattenResolutions) {
  struct Case {
    Value flatten;
    std::optional<double> ppi;
    bool ok;
  };
  // The range is closed at both ends and fractions pass unrounded, so 250.5 stays 250.5 while
  // 35.99 and 1200.01 are refused. Names are matched by exact case. In the rows that succeed,
  // nullopt means no flattening; in the refused rows it is only a filler that is not compared.
  const Case cases[] = {
      {true, 300, true},       {"high", 300, true},   {"medium", 150, true}, {"low", 72, true},
      {36, 36, true},          {1200, 1200, true},    {250.5, 250.5, true},  {false, std::nullopt, true},
      {nullptr, std::nullopt, true},                  {35, std::nullopt, false},
      {35.99, std::nullopt, false},                   {1200.01, std::nullopt, false},
      {"High", std::nullopt, false},                  {"", std::nullopt, false},
      {Value::array(), std::nullopt, false},          {Value::object(), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flatten.dump());
    const auto ppi = pdf::flatten_ppi("file.print", Value{{"flatten", c.flatten}});
    ASSERT_EQ(ppi.has_value(), c.ok);
    if (c.ok) EXPECT_EQ(*ppi, c.ppi);
    else EXPECT_EQ(ppi.error().text(), "invalid parameters for `file.print`: `flatten`: high|medium|low or 36\u20131200 ppi");
  }
  // This reader alone gives no resolution for an absent key. The default of 300 that the options
  // carry without "flatten", checked in the flags below, is therefore not its doing.
  EXPECT_EQ(pdf::flatten_ppi("file.print", Value::object()).value(), std::nullopt);
}

TEST(ExportPdfParams, FlattenOnTheRunner) {
  Stage s(1);
  const std::string bad = "`flatten`: high|medium|low or 36\u20131200 ppi";
  // Each pair is spelled with Value so that all elements of the braced list have one type;
  // otherwise the list's type could not be deduced.
  for (const auto& [flatten, expect] : {std::pair{Value(35), fails(bad)}, std::pair{Value(36), pages_out(1)},
                                        std::pair{Value(1200), pages_out(1)}, std::pair{Value("High"), fails(bad)},
                                        std::pair{Value(false), pages_out(1)}, std::pair{Value(true), pages_out(1)}}) {
    SCOPED_TRACE(flatten.dump());
    s.step("file.exportPdf", Value{{"flatten", flatten}, {"created", 0}}, expect);
  }
}

TEST(ExportPdfParams, MarksStandardCreatedAndFlags) {
  // Plain true switches on all three marks with the default weight of 0.25 and offset of 6.
  const auto all = pdf::options(Value{{"marks", true}}, 1).value().marks;
  EXPECT_TRUE(all.crop && all.bleed && all.page_info);
  EXPECT_EQ(all.weight, 0.25);
  EXPECT_EQ(all.offset, 6);
  // Inside the object a value of the wrong type is passed over, not refused: the string "2" leaves
  // the weight at 0.25, and the number 1 does not turn the bleed marks on.
  const auto crop = pdf::options(Value{{"marks", Value{{"crop", true}, {"weight", "2"}, {"bleed", 1}}}}, 1).value().marks;
  EXPECT_EQ(crop, (vt::pdf::Marks{.weight = 0.25, .offset = 6, .crop = true}));
  // A negative offset is taken as it is; the limit on the marks' reach is tested separately below.
  const auto numbers = pdf::options(Value{{"marks", Value{{"pageInfo", true}, {"weight", 2}, {"offset", -3.5}}}}, 1);
  EXPECT_EQ(numbers.value().marks, (vt::pdf::Marks{.weight = 2, .offset = -3.5, .page_info = true}));
  // Anything but true or an object gives the default marks without an error, even the name of a
  // mark as a string.
  for (const Value& off : {Value(false), Value(1), Value("crop"), Value::array({true})})
    EXPECT_EQ(pdf::options(Value{{"marks", off}}, 1).value().marks, vt::pdf::Marks{}) << off.dump();

  EXPECT_EQ(pdf::options(Value{{"standard", "PDF/X-4"}}, 1).value().standard, vt::pdf::Standard::pdf_x4);
  EXPECT_EQ(pdf::options(Value{{"standard", "a2b"}}, 1).value().standard, vt::pdf::Standard::pdf_a2b);
  // A standard that is not a string counts as none, whereas a string that names no standard is
  // refused.
  EXPECT_EQ(pdf::options(Value{{"standard", 4}}, 1).value().standard, vt::pdf::Standard::none);
  EXPECT_EQ(pdf::options(Value{{"standard", "x3"}}, 1).error().text(),
            refused("unknown standard `x3` (none, x4, x1a, a2b)"));

  struct Created {
    Value value;
    std::optional<std::int64_t> seconds;
    bool ok;
  };
  // The bounds are those of a signed 64-bit integer: 9223372036854775807 is taken and one more is
  // refused. Negative seconds are valid, and null means that no time was given. Unlike the flags,
  // a value of the wrong type is an error here.
  const Created created[] = {
      {-1, -1, true},
      {0, 0, true},
      {nullptr, std::nullopt, true},
      {Value(std::uint64_t{9223372036854775807u}), 9223372036854775807, true},
      {Value(std::uint64_t{9223372036854775808u}), std::nullopt, false},
      {1.5, std::nullopt, false},
      {"0", std::nullopt, false},
      {true, std::nullopt, false},
      {Value::array({0}), std::nullopt, false},
  };
  for (const Created& c : created) {
    SCOPED_TRACE(c.value.dump());
    const auto o = pdf::options(Value{{"created", c.value}}, 1);
    ASSERT_EQ(o.has_value(), c.ok);
    if (c.ok) EXPECT_EQ(o->created, c.seconds);
    else EXPECT_EQ(o.error().text(), refused("`created`: Unix seconds, an integer"));
  }

  // Only the JSON value true turns one of these flags on; 1 and "yes" leave it off without a
  // refusal. An author that is not a string is dropped in the same way.
  const auto flags = pdf::options(Value{{"spreads", true}, {"bleed", 1}, {"compressImages", true}, {"tagged", "yes"},
                                        {"media", true}, {"title", ""}, {"author", 7}},
                                  1)
                         .value();
  EXPECT_TRUE(flags.spreads && flags.compress_images && flags.media);
  EXPECT_FALSE(flags.bleed || flags.tagged);
  EXPECT_EQ(flags.title, "");
  EXPECT_EQ(flags.author, std::nullopt);
  EXPECT_TRUE(flags.compress_streams);
  EXPECT_EQ(flags.flatten_ppi, 300);
}

TEST(ExportPdfParams, RefusalsComeInReadingOrder) {
  Stage s(1);
  const std::string flatten = "`flatten`: high|medium|low or 36\u20131200 ppi";
  // Each row starts with the fault that must be reported and adds at least one that is read later,
  // down to the last row, where the view stands alone. Together they fix the order pages,
  // standard, created, flatten, marks, pageLayout, view; swapping two neighbours would change the
  // reason of some row.
  const std::pair<Value, std::string> cases[] = {
      {Value{{"pages", true}, {"standard", "x3"}, {"created", 1.5}, {"flatten", 35}, {"view", "no"}}, "bad `pages`: true"},
      {Value{{"standard", "x3"}, {"created", 1.5}, {"flatten", 35}}, "unknown standard `x3` (none, x4, x1a, a2b)"},
      {Value{{"created", "0"}, {"flatten", 35}, {"pageLayout", "no"}}, "`created`: Unix seconds, an integer"},
      {Value{{"flatten", 35}, {"pageLayout", "no"}, {"marks", Value{{"crop", true}, {"offset", 1e6}}}}, flatten},
      {Value{{"marks", Value{{"crop", true}, {"offset", 1e6}}}, {"pageLayout", "no"}},
       "`marks`: weight and offset must leave the page within 200 in"},
      {Value{{"pageLayout", "Single"}, {"view", "no"}}, "unknown pageLayout `Single`"},
      {Value{{"view", "fit"}}, "unknown view `fit` (fitPage, fitWidth, actual)"},
  };
  for (const auto& [params, reason] : cases) {
    SCOPED_TRACE(params.dump());
    s.step("file.exportPdf", params, fails(reason));
  }
}

TEST(ExportPdfParams, MarksMustLeaveThePageWithinTheWritersSide) {
  // A 300 × 400 pt page: the height is the one that reaches 14,400 pt first, at
  // 400 + 2 × (offset + 24) + the line weight.
  Stage s(1);
  const std::string reach = "`marks`: weight and offset must leave the page within 200 in";
  // With the default weight, 400 + 2 × (6975 + 24) + 0.25 is 14,398.25 pt and passes; one point
  // more of offset gives 14,400.25 and is refused.
  s.step("file.exportPdf", Value{{"marks", Value{{"crop", true}, {"offset", 6975}}}, {"created", 0}}, pages_out(1));
  s.step("file.exportPdf", Value{{"marks", Value{{"crop", true}, {"offset", 6976}}}, {"created", 0}}, fails(reach));
  // With the default offset of 6, 400 + 2 × 30 + 13,940 is exactly 14,400 pt, which is still
  // allowed. The next step goes over by half a point.
  s.step("file.exportPdf", Value{{"marks", Value{{"bleed", true}, {"weight", 13940}}}, {"created", 0}}, pages_out(1));
  s.step("file.exportPdf", Value{{"marks", Value{{"bleed", true}, {"weight", 13940.5}}}, {"created", 0}}, fails(reach));
  // Without a mark the offset and weight draw nothing and are not looked at.
  s.step("file.exportPdf", Value{{"marks", Value{{"offset", 1e9}, {"weight", 1e9}}}, {"created", 0}}, pages_out(1));
}

// An alternate layout raises a width of 0 to one point and takes sizes up to document setup's
// largest; its pages meet the writer's limit on a page side like any other.
TEST(ExportPdfParams, AlternateLayoutPagesMeetTheWritersSideLimit) {
  Stage s(1);
  // "first" is the number the new layout's first page must get. A failed ASSERT leaves only this
  // lambda, not the test.
  const auto alternate = [&](double width, std::uint64_t first) {
    const CmdResult r = s.session.execute("layout.createAlternate", Value{{"width", width}, {"height", 400}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["firstPage"], first);
  };
  alternate(0, 2);
  // Pages are indexed from 0 here, so this is page 2, the one just created with a width of 0.
  ASSERT_EQ(s.doc().page(1)->width, 1.0);
  s.step("file.exportPdf", Value{{"created", 0}}, pages_out(2));
  // The new layout repeats both pages there are, as pages 3 and 4, hence 4 pages in the export. A
  // width of exactly 14,400 pt is within the limit.
  alternate(14400, 3);
  s.step("file.exportPdf", Value{{"created", 0}}, pages_out(4));
  alternate(14400.5, 5);
  // The width is accepted when the layout is made and fails only on export, in the writer, so the
  // message has no parameter prefix.
  s.step("file.exportPdf", Value{{"created", 0}},
         Value{{"error", "PDF writer error: page size 14400.5 x 400 pt exceeds the 14400-pt limit of a PDF page side"}});
}

TEST(ExportPdfParams, WhereTheFileGoes) {
  Stage s(1);
  // Not a string: the bytes come back.
  const auto inline_bytes = s.session.execute("file.exportPdf", Value{{"path", 5}, {"created", 0}});
  ASSERT_TRUE(inline_bytes) << inline_bytes.error().text();
  EXPECT_FALSE(inline_bytes->contains("path"));
  // "bytes" counts the PDF itself, not its longer base64 text, so the text is decoded before the
  // sizes are compared.
  const auto pdf_bytes = base::base64::decode((*inline_bytes)["base64"].get<std::string>()).value();
  EXPECT_EQ((*inline_bytes)["bytes"], pdf_bytes.size());
  EXPECT_EQ(std::string(pdf_bytes.begin(), pdf_bytes.begin() + 5), "%PDF-");

  const TempFile file("a.pdf");
  const auto written = s.session.execute("file.exportPdf", Value{{"path", file.path().string()}, {"created", 0}});
  ASSERT_TRUE(written) << written.error().text();
  EXPECT_EQ((*written)["path"], file.path().string());
  EXPECT_FALSE(written->contains("base64"));
  EXPECT_EQ((*written)["pages"], 1);
  EXPECT_EQ((*written)["bytes"], std::filesystem::file_size(file.path()));
  // The same export twice, reproducible by "created".
  EXPECT_EQ((*written)["bytes"], pdf_bytes.size());

  // A wrong page layout costs the export and then fails, writing nothing.
  const TempFile none("b.pdf");
  s.step("file.exportPdf", Value{{"path", none.path().string()}, {"pageLayout", "twoup"}},
         fails("unknown pageLayout `twoup`"));
  EXPECT_FALSE(std::filesystem::exists(none.path()));

  // A folder that is not there: the writer's message, the path first.
  const std::string missing = (file.path().parent_path() / "no" / "c.pdf").string();
  const auto failed = s.session.execute("file.exportPdf", Value{{"path", missing}});
  ASSERT_FALSE(failed);
  // This is a plain message, not a refused parameter. What follows the path is left unchecked
  // apart from its separator.
  EXPECT_EQ(failed.error().kind, EngineErrorKind::message);
  EXPECT_TRUE(failed.error().text().starts_with(missing + ": ")) << failed.error().text();
}

TEST(ExportPdfParams, FirstPageReference) {
  const auto ref = [](std::string_view text) {
    return pdf::first_page_ref(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  };
  // The result is the object number of the first reference in the list, here 12.
  EXPECT_EQ(ref("1 0 obj<</Type/Pages/Kids[12 0 R 14 0 R]>>"), 12u);
  // White space and a plus sign before the number are skipped, but a blank between the key and its
  // bracket, as in the next case, means no match.
  EXPECT_EQ(ref("/Kids[ \n +7 0 R]"), 7u);
  EXPECT_EQ(ref("/Kids [3 0 R]"), std::nullopt);
  EXPECT_EQ(ref("/Kids[]"), std::nullopt);
  EXPECT_EQ(ref("/Kids[3]"), std::nullopt);
  // Twenty nines exceed even 64 bits; the number must give no result instead of wrapping round to
  // some other object.
  EXPECT_EQ(ref("/Kids[99999999999999999999 0 R]"), std::nullopt);
  EXPECT_EQ(ref("/Kids["), std::nullopt);
  EXPECT_EQ(ref(""), std::nullopt);
}

}  // namespace
}  // namespace vt::engine::export_kit
