// "file.printBooklet": the sheets' count and sizes as pdfinfo reads them, the parameters, the
// bound on the space between the pages, and the file or Base64 result.

#include "engine/cmd/export/formats.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine::export_kit {
namespace {

/// "600 x 400" for each sheet, as pdfinfo prints its size.
std::vector<std::string> sheet_sizes(std::string_view pdf) {
  // pdfinfo reads from disk, so the bytes go to a temporary file first. Without the `-f`/`-l`
  // range it would print one size for the document instead of a line for each page; sheets past
  // 100 would not be listed.
  const TempFile file("booklet.pdf", pdf);
  std::vector<std::string> out;
  for (const std::string& line :
       test_tools::lines_of(test_tools::command_output(fmt::format("pdfinfo -f 1 -l 100 '{}'", file.path().string())))) {
    // "File size:" also holds " size: ", so the "Page " prefix is needed to keep it out.
    const auto at = line.find(" size: ");
    if (!line.starts_with("Page ") || at == std::string::npos) continue;
    // Skips the 7 characters of " size: " and any padding, then stops before the unit: "Page    1
    // size: 600 x 400 pts" gives "600 x 400".
    const auto from = line.find_first_not_of(' ', at + 7);
    out.push_back(line.substr(from, line.find(" pts") - from));
  }
  return out;
}

std::string decoded(const Value& result) {
  const auto bytes = base::base64::decode(result.at("base64").get<std::string>());
  // Base64 that can't be decoded becomes an empty string, so the caller's size checks fail instead
  // of a null result being dereferenced.
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(Booklet, SheetsBySizeAndOrder) {
  Stage stage(5);
  stage.rect(0, {10, 10, 50, 50});
  struct Case {
    Value params;
    std::size_t sheets;
    std::string size;
  };
  // Five pages of 300 x 400 pt: saddle stitch fills up to 8 pages, 4 sheets; two-up needs 3, the
  // last half empty. The space adds to the width once, 2 * 300 + 12 = 612. Values of the wrong
  // JSON type and a negative space give the same sheets as no parameters.
  const std::vector<Case> cases{
      {Value::object(), 4, "600 x 400"},
      {Value{{"type", "saddleStitch"}, {"spaceBetween", 12}}, 4, "612 x 400"},
      {Value{{"type", "twoUp"}}, 3, "600 x 400"},
      {Value{{"type", "twoUpConsecutive"}, {"spaceBetween", 24.5}}, 3, "624.5 x 400"},
      {Value{{"type", 3}, {"spaceBetween", "12"}}, 4, "600 x 400"},
      {Value{{"spaceBetween", -20}}, 4, "600 x 400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.dump());
    const auto r = stage.session.execute("file.printBooklet", c.params);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["sheets"], c.sheets);
    const std::string pdf = decoded(*r);
    EXPECT_EQ((*r)["bytes"], pdf.size());
    // Compares count and sizes at once: `c.sheets` copies of the one expected size.
    EXPECT_EQ(sheet_sizes(pdf), std::vector<std::string>(c.sheets, c.size));
    EXPECT_FALSE(r->contains("path"));
  }
  stage.step("file.printBooklet", Value{{"type", "fold"}},
             Value{{"error", "invalid parameters for `file.printBooklet`: unknown type `fold` (saddleStitch, "
                             "twoUpConsecutive)"}});
}

TEST(Booklet, SheetNoWiderThanTheWriterTakes) {
  // Pages of 300 pt: a space of 13,800 pt makes a sheet of exactly 14,400 pt.
  Stage stage(2);
  const auto fits = stage.session.execute("file.printBooklet", Value{{"type", "twoUp"}, {"spaceBetween", 13'800}});
  ASSERT_TRUE(fits) << fits.error().text();
  EXPECT_EQ(sheet_sizes(decoded(*fits)), std::vector<std::string>{"14400 x 400"});
  // The bound holds for the default type too: 2 * 300 + 13,800.5 = 14,400.5.
  stage.step("file.printBooklet", Value{{"spaceBetween", 13'800.5}},
             Value{{"error", "invalid parameters for `file.printBooklet`: `spaceBetween` 13800.5 pt makes a sheet "
                             "14400.5 pt wide (at most 14400 pt)"}});
  // The second argument is one page's width: 2 * 7,200 just fits with no space, while 2 * 7,200.5
  // = 14,401 is refused even when no space is given.
  EXPECT_TRUE(cmd::export_::formats::booklet_space(Value{{"spaceBetween", 0}}, 7'200).has_value());
  EXPECT_FALSE(cmd::export_::formats::booklet_space(Value::object(), 7'200.5).has_value());
}

TEST(Booklet, WrittenToThePath) {
  Stage stage(2);
  const TempFile file("out.pdf");
  const auto r = stage.session.execute("file.printBooklet", Value{{"path", file.path().string()}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["path"], file.path().string());
  EXPECT_FALSE(r->contains("base64"));
  // Two pages fill up to 4 in the default saddle stitch, hence 2 sheets rather than 1.
  EXPECT_EQ((*r)["sheets"], 2);
  // Binary mode keeps line ends untranslated, so the length can be compared with "bytes".
  std::ifstream in(file.path(), std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ((*r)["bytes"], written.size());
  EXPECT_EQ(sheet_sizes(written), (std::vector<std::string>{"600 x 400", "600 x 400"}));
  EXPECT_EQ(field_check(written), "");
}

}  // namespace
}  // namespace vt::engine::export_kit
