/*
 * Checks how export settings are read from text, what they default to and how errors are worded.
 * The parsing tests run tables of inputs through Standard::parse and parse_page_range, and a
 * property test compares the latter with a simple model on random ranges. Page numbers count from
 * 1 in texts and error messages but from 0 in the parsed list.
 */
#include "pdf/options.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>

namespace vt::pdf {
namespace {

// Letter case, blanks and the PDF prefix do not matter, so "PDF/X-4:2010" and "x4" are the same
// standard, and a blank text means none. A year or level outside the accepted ones is refused
// instead of being dropped: "x4:2009" does not fall back to X-4.
TEST(Standard, ParsesReducedTexts) {
  struct Case {
    std::string_view text;
    std::optional<Standard::Kind> kind;
  };
  const Case cases[] = {
      {"", Standard::none},
      {"   ", Standard::none},
      {"None", Standard::none},
      {"PDF/X-4:2008", Standard::pdf_x4},
      {"PDF/X-4:2010", Standard::pdf_x4},
      {"x4", Standard::pdf_x4},
      {"pdf x-1a:2003", Standard::pdf_x1a},
      {"x-1a", Standard::pdf_x1a},
      {"PDF/X-1a", Standard::pdf_x1a},
      {"PDF/A-2b", Standard::pdf_a2b},
      {"a2b", Standard::pdf_a2b},
      {"pdf/a-2u", std::nullopt},
      {"x4:2009", std::nullopt},
      {"pdfx", std::nullopt},
      {"PDF/X-3", std::nullopt},
      {"nöne", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    auto s = Standard::parse(c.text);
    // Stops the test on a mismatch, so that kind() is never read from an empty result.
    ASSERT_EQ(s.has_value(), c.kind.has_value());
    if (c.kind) {
      EXPECT_EQ(s->kind(), *c.kind);
    }
  }
}

TEST(Standard, PdfxAndWriterCodes) {
  struct Case {
    Standard::Kind kind;
    bool pdfx;
    std::uint8_t version, validator;
  };
  const Case cases[] = {{Standard::none, false, 3, 255},
                        {Standard::pdf_x4, true, 2, 255},
                        {Standard::pdf_x1a, true, 2, 255},
                        {Standard::pdf_a2b, false, 3, 3}};
  for (const auto& c : cases) {
    Standard s(c.kind);
    EXPECT_EQ(s.is_pdfx(), c.pdfx);
    EXPECT_EQ(s.version_code(), c.version);
    EXPECT_EQ(s.validator_code(), c.validator);
    // The two codes are only useful as a pair, so each pair must be one that the writer accepts.
    EXPECT_TRUE(write::configuration(s.version_code(), s.validator_code()).has_value());
  }
  // A further field stored beside the kind would show up here.
  EXPECT_EQ(sizeof(Standard), 1U);
}

// The list keeps the order of the text and the first mention of a page: "3,1-2,3" gives 2, 0, 1.
// An open end runs to the first or last page. Empty items are skipped, so ",," selects no page,
// whereas an empty text selects the whole document.
TEST(PageRange, Lists) {
  struct Case {
    std::string_view text;
    std::uint32_t count;
    std::vector<std::uint32_t> pages;
  };
  const Case cases[] = {
      {"  ALL ", 5, {0, 1, 2, 3, 4}},
      {"", 5, {0, 1, 2, 3, 4}},
      {"all", 0, {}},
      {"2 - 4, 1", 5, {1, 2, 3, 0}},
      {"4-", 6, {3, 4, 5}},
      {"-3", 6, {0, 1, 2}},
      {"-", 3, {0, 1, 2}},
      {"1,,3", 5, {0, 2}},
      {",,", 5, {}},
      {" , ", 5, {}},
      {"+2", 5, {1}},
      {"3,1-2,3", 5, {2, 0, 1}},
      {"5-5", 5, {4}},
      {"007", 9, {6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    auto r = parse_page_range(c.text, c.count);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, c.pages);
  }
}

// A range past the end names its first missing page: of 5 pages, "2-9" reports 6 and "7-9" reports
// 7. An open end closes at the page count before the order is checked, so "3-" of 2 pages is a
// reversed range, not a missing page. The largest 64-bit number still parses; one more is a bad
// range.
TEST(PageRange, Refusals) {
  struct Case {
    std::string_view text;
    std::uint32_t count;
    PdfErrorKind kind;
    // Compared only for page_does_not_exist; the zeros in the other rows are not looked at.
    std::uint64_t page;
  };
  const Case cases[] = {
      {"-", 0, PdfErrorKind::bad_page_range, 0},
      {"x", 5, PdfErrorKind::bad_page_range, 0},
      {" 1-2-3 ", 5, PdfErrorKind::bad_page_range, 0},
      {"5-3", 5, PdfErrorKind::bad_page_range, 0},
      {"0", 5, PdfErrorKind::bad_page_range, 0},
      {"1, 2x", 5, PdfErrorKind::bad_page_range, 0},
      {"++2", 5, PdfErrorKind::bad_page_range, 0},
      {"-7", 5, PdfErrorKind::page_does_not_exist, 6},
      {"18446744073709551616", 5, PdfErrorKind::bad_page_range, 0},
      {"2-9", 5, PdfErrorKind::page_does_not_exist, 6},
      {"7-9", 5, PdfErrorKind::page_does_not_exist, 7},
      {"1, 18446744073709551615", 5, PdfErrorKind::page_does_not_exist, 18446744073709551615ULL},
      {"1-18446744073709551615", 5, PdfErrorKind::page_does_not_exist, 6},
      {"3-", 2, PdfErrorKind::bad_page_range, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    auto r = parse_page_range(c.text, c.count);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind);
    if (c.kind == PdfErrorKind::bad_page_range) {
      EXPECT_EQ(r.error().detail, c.text);  // the whole, untrimmed text
    } else {
      EXPECT_EQ(r.error().page, c.page);
    }
  }
}

RC_GTEST_PROP(PageRange, OverlappingRangesListEachPageOnceInOrder, ()) {
  const auto count = *rc::gen::inRange<std::uint32_t>(1, 40);
  // At least one range is needed, because an empty text would select all pages while the model
  // expects none. The upper bounds of inRange are exclusive, so first lies in 1 to count.
  const auto parts = *rc::gen::nonEmpty(
      rc::gen::container<std::vector<std::pair<std::uint32_t, std::uint32_t>>>(rc::gen::pair(
          rc::gen::inRange<std::uint32_t>(1, count + 1), rc::gen::inRange<std::uint32_t>(0, count))));
  std::string text;
  std::vector<std::uint32_t> expected;
  std::vector<bool> seen(count, false);
  for (auto [first, span] : parts) {
    // Clipping to count keeps each range valid. With 5 pages, the pairs (2, 2) and (1, 3) make
    // "2-4,1-4," and the expected list 1, 2, 3, 0; the trailing comma relies on empty items being
    // skipped.
    const auto last = std::min(count, first + span);
    text += fmt::format("{}-{},", first, last);
    for (auto p = first; p <= last; ++p) {
      if (!seen[p - 1]) {
        seen[p - 1] = true;
        expected.push_back(p - 1);
      }
    }
  }
  auto r = parse_page_range(text, count);
  RC_ASSERT(r.has_value());
  RC_ASSERT(*r == expected);
}

TEST(PdfError, Texts) {
  EXPECT_EQ(PdfError(PdfErrorKind::nothing_to_export, 0, {}).text(), "nothing to export (no pages selected)");
  EXPECT_EQ(PdfError(PdfErrorKind::page_does_not_exist, 6, {}).text(), "page 6 does not exist");
  // The refused text is quoted with its outer blanks, just as it was typed.
  EXPECT_EQ(PdfError(PdfErrorKind::bad_page_range, 0, " 1-2-3 ").text(), "bad page range ` 1-2-3 `");
  EXPECT_EQ(PdfError(write::WriteError{write::WriteErrorKind::print_profile, {}}).text(),
            "PDF writer error: the print profile is not a readable CMYK ICC profile");
  EXPECT_EQ(
      PdfError(write::WriteError{write::WriteErrorKind::document, "PDF/A-2b: the file is encrypted"}).text(),
      "PDF writer error: PDF/A-2b: the file is encrypted");
}

TEST(PdfError, ContainedFaultOfTwoThousandCharacters) {
  // The cut falls inside a two-byte character's position: 1023 ASCII bytes, then "é"s.
  std::string message(1023, 'a');
  while (message.size() < 2000) message += "\xC3\xA9";
  // The guard turns the exception into an error value. The lambda must spell out its return type,
  // as it only throws. What remains of the message is 1024 characters in 1025 bytes; a cut after
  // 1024 bytes would split the "é" and leave invalid UTF-8.
  auto r = write::guard([&]() -> std::expected<int, PdfError> { throw std::runtime_error(message); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PdfErrorKind::writer);
  EXPECT_EQ(r.error().text(),
            "PDF writer error: PDF export failed internally: " + std::string(1023, 'a') + "\xC3\xA9");
}

TEST(Options, Defaults) {
  PdfOptions o;
  EXPECT_FALSE(o.pages);
  EXPECT_FALSE(o.spreads);
  EXPECT_FALSE(o.bleed);
  EXPECT_FALSE(o.marks.any());
  EXPECT_EQ(o.marks.weight, 0.25);
  EXPECT_EQ(o.marks.offset, 6);
  EXPECT_EQ(o.standard, Standard::none);
  EXPECT_TRUE(o.compress_streams);
  EXPECT_FALSE(o.compress_images || o.tagged || o.media);
  // Present but empty is a different state from absent, and the next line dereferences it, so
  // absence must end the test here.
  ASSERT_TRUE(o.shadow_masks);
  EXPECT_TRUE(o.shadow_masks->empty());
  EXPECT_EQ(o.flatten_ppi, 300.0F);

  Marks m;
  m.weight = 1;
  m.offset = 12;
  EXPECT_FALSE(m.any());
  // Each switch is tried alone on a fresh Marks, so one left on from the previous pass cannot hide
  // a switch that any() overlooks.
  for (bool Marks::*flag : {&Marks::crop, &Marks::bleed, &Marks::page_info}) {
    Marks on;
    on.*flag = true;
    EXPECT_TRUE(on.any());
  }
}

}  // namespace
}  // namespace vt::pdf
