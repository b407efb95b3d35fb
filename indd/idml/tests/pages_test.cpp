// Page numbers and names by section, the formatters' tables, and the section entries and
// alternate layouts of every document page when the first section starts late.
#include <gtest/gtest.h>

#include "indd/document.h"
#include "indd/idml/pages.h"

namespace vt::indd::idml::pages {
namespace {

using model::document::Document;
using model::spread::Section;

/// Spreads of one page each, the pages numbered 0x100 + i.
Document with_pages(std::size_t count) {
  Document d;
  // Spread uids start at 0x10 and page uids at 0x100, so the two ranges stay apart for up to 240
  // pages. Tests name a section's first page by uid: 0x102 is the third page, index 2.
  for (std::size_t i = 0; i < count; ++i) {
    auto& s = d.spreads.emplace_back();
    s.uid = static_cast<std::uint32_t>(0x10 + i);
    s.pages.emplace_back().uid = static_cast<std::uint32_t>(0x100 + i);
  }
  return d;
}

// `start` counts only when `continues` is false, and `prefix` shows in a name only with
// `include_prefix`, so a case can set one of a pair without the other and check that it is
// ignored.
Section section(std::uint32_t uid, std::uint32_t page, std::uint32_t start, std::uint32_t style, bool continues,
                std::string prefix = "", bool include_prefix = false) {
  Section s;
  s.uid = uid;
  s.start_page = page;
  s.page_number_start = start;
  s.page_number_style = style;
  s.continue_numbering = continues;
  s.prefix = std::move(prefix);
  s.include_prefix = include_prefix;
  return s;
}

// The rows sit at the edges of each style: a roman zero is empty, letters outside 1 to 26 fall
// back to decimal digits, and kanji is written digit by digit, so 105 reads one, zero, five.
// Leading zeros pad to a width and never cut a longer number.
TEST(Pages, Formatters) {
  struct Case {
    std::uint32_t code, n;
    std::string_view out;
  } cases[] = {
      {k_lower_roman, 0, ""},
      {k_lower_roman, 4, "iv"},
      {k_lower_roman, 1994, "mcmxciv"},
      {k_lower_roman, 4000, "mmmm"},
      {k_upper_roman, 12, "XII"},
      {k_upper_roman, 49, "XLIX"},
      {k_kanji, 7, "\u4E03"},
      {k_kanji, 10, "\u4E00\u3007"},
      {k_kanji, 105, "\u4E00\u3007\u4E94"},
      {k_lower_letters, 1, "a"},
      {k_lower_letters, 26, "z"},
      {k_lower_letters, 27, "27"},
      {k_lower_letters, 0, "0"},
      {k_double_leading_zeros, 7, "007"},
      {k_double_leading_zeros, 1234, "1234"},
      {k_single_leading_zeros, 7, "07"},
      {k_single_leading_zeros, 12, "12"},
      {k_arabic, 12, "12"},
      {19476, 7, "7"},
      {19480, 7, "7"},
      {0, 4294967295u, "4294967295"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.code, c.n), c.out) << c.code << " " << c.n;
}

// Names and numbers are checked apart because they can part ways. In "start number 0" the roman
// formatter gives an empty text for 0, yet the page is named "0" and without its prefix, while the
// next pages are "Pi" and "Pii".
TEST(Pages, NamesFollowTheSections) {
  struct Case {
    std::string_view what;
    std::size_t pages;
    std::vector<Section> sections;
    std::vector<std::string> names;
    std::vector<std::uint32_t> numbers;
  };
  // In "second continues" the first section numbers three pages 5, 6, 7, and the second, from
  // 0x103, goes on with 8 in its own style and ignores its start of 1. Pages ahead of the first
  // section count from 1 in arabic digits.
  const Case cases[] = {
      {"no sections", 3, {}, {"1", "2", "3"}, {1, 2, 3}},
      {"roman with prefix", 3, {section(1, 0x100, 1, k_lower_roman, false, "A-", true)}, {"A-i", "A-ii", "A-iii"}, {1, 2, 3}},
      {"prefix not included", 2, {section(1, 0x100, 1, k_upper_roman, false, "A-", false)}, {"I", "II"}, {1, 2}},
      {"second continues", 5,
       {section(1, 0x100, 5, k_arabic, false), section(2, 0x103, 1, k_lower_roman, true)},
       {"5", "6", "7", "viii", "ix"}, {5, 6, 7, 8, 9}},
      {"second restarts", 4,
       {section(1, 0x100, 5, k_arabic, false), section(2, 0x102, 1, k_lower_letters, false)},
       {"5", "6", "a", "b"}, {5, 6, 1, 2}},
      {"first starts on page 3 and continues", 4, {section(1, 0x102, 9, k_upper_roman, true)}, {"1", "2", "III", "IV"},
       {1, 2, 3, 4}},
      {"first starts on page 3 and restarts", 4, {section(1, 0x102, 9, k_upper_roman, false)}, {"1", "2", "IX", "X"},
       {1, 2, 9, 10}},
      {"same start page: the first in the model wins", 2,
       {section(1, 0x100, 3, k_arabic, false), section(2, 0x100, 7, k_arabic, false)}, {"3", "4"}, {3, 4}},
      {"start page not a document page", 2, {section(1, 0x999, 3, k_lower_roman, false)}, {"1", "2"}, {1, 2}},
      {"start number 0", 3, {section(1, 0x100, 0, k_lower_roman, false, "P", true)}, {"0", "Pi", "Pii"}, {0, 1, 2}},
      {"letters past z", 2, {section(1, 0x100, 26, k_lower_letters, false)}, {"z", "27"}, {26, 27}},
      {"kanji", 1, {section(1, 0x100, 105, k_kanji, false)}, {"\u4E00\u3007\u4E94"}, {105}},
  };
  for (const Case& c : cases) {
    Document d = with_pages(c.pages);
    d.sections = c.sections;
    const Numbering n = page_numbering(d);
    EXPECT_EQ(n.names, c.names) << c.what;
    EXPECT_EQ(n.numbers, c.numbers) << c.what;
  }
}

// With the first section on the third page, the first two pages have no section and no layout, and
// every later page has its own entry; the layout lengths run to the document's end.
TEST(Pages, EntriesAreIndexedByDocumentPage) {
  Document d = with_pages(6);
  d.sections = {section(1, 0x102, 1, k_arabic, false), section(2, 0x104, 1, k_lower_roman, false)};
  // Only the second section names a layout, yet the first one opens a layout too, so the lengths
  // below have two entries.
  d.sections[1].alternate_layout = object::Name{"Tablet", false};
  const auto entries = page_sections(d);
  // The size must hold before the entries are indexed by page below.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_FALSE(entries[0]);
  EXPECT_FALSE(entries[1]);
  // Pairs of the section's position and the page's number in it, for pages 2 to 5; the number is
  // back at 1 where the second section starts.
  const std::pair<std::size_t, std::uint32_t> expected[] = {{0, 1}, {0, 2}, {1, 1}, {1, 2}};
  for (std::size_t p = 2; p < 6; ++p) {
    ASSERT_TRUE(entries[p]) << p;
    EXPECT_EQ(entries[p]->range, expected[p - 2].first) << p;
    EXPECT_EQ(entries[p]->number, expected[p - 2].second) << p;
  }
  const AlternateLayouts layouts = alternate_layouts(d);
  EXPECT_EQ(layouts.lengths, (std::vector<std::uint32_t>{2, 2}));
  EXPECT_EQ(layouts.pages, (std::vector<std::optional<std::size_t>>{std::nullopt, std::nullopt, 0, 0, 1, 1}));
}

TEST(Pages, AlternateLayoutNames) {
  // The flag beside the text decides the "$ID/" in front: "Tablet" without it stays as it is,
  // "Letter V" with it becomes "$ID/Letter V".
  Section s;
  EXPECT_FALSE(alternate_layout_name(s));
  s.alternate_layout = object::Name{"Tablet", false};
  EXPECT_EQ(alternate_layout_name(s), "Tablet");
  s.alternate_layout = object::Name{"Letter V", true};
  EXPECT_EQ(alternate_layout_name(s), "$ID/Letter V");
  // A layout named only "$ID/" starts no layout of its own.
  Document d = with_pages(3);
  d.sections = {section(1, 0x100, 1, k_arabic, false), section(2, 0x101, 1, k_arabic, false)};
  d.sections[1].alternate_layout = object::Name{"", true};
  const AlternateLayouts layouts = alternate_layouts(d);
  // The second section still gets a length, 2 pages from its start to the end, but no page points
  // to it. The first layout therefore runs over all 3 pages, and the lengths overlap instead of
  // adding up to the page count.
  EXPECT_EQ(layouts.lengths, (std::vector<std::uint32_t>{3, 2}));
  EXPECT_EQ(layouts.pages, (std::vector<std::optional<std::size_t>>{0, 0, 0}));
}

}  // namespace
}  // namespace vt::indd::idml::pages
