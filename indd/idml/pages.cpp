/*
 * Works out which section each page belongs to, which number and name it bears and how far each
 * alternate layout runs. document_pages flattens the spreads into one list, and page positions
 * elsewhere are indices into it. section_ranges cuts that list at the section starts, and
 * numbering, page sections and layouts build on the ranges. Each function computes them afresh, so
 * results fit together only while the document stays unchanged.
 */
#include "indd/idml/pages.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"
#include "indd/document.h"

namespace vt::indd::idml::pages {

std::string lower_roman(std::uint32_t n) {
  // The values must fall and include the subtractive pairs, since the largest that fits is taken
  // each time: 1994 gives m, cm, xc, iv. Zero gives an empty string, and 4000 gives "mmmm".
  static constexpr std::pair<std::uint32_t, std::string_view> k_steps[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (const auto& [value, digits] : k_steps)
    for (; n >= value; n -= value) out += digits;
  return out;
}

std::string upper_roman(std::uint32_t n) {
  return base::ascii_uppered(lower_roman(n));
}

std::string kanji_digits(std::uint32_t n) {
  static constexpr std::array<std::string_view, 10> k_digits = {"\u3007", "\u4E00", "\u4E8C", "\u4E09", "\u56DB",
                                                                "\u4E94", "\u516D", "\u4E03", "\u516B", "\u4E5D"};
  std::string out;
  // Converted digit by digit, so 10 becomes the signs for one and zero, not the single character
  // for ten.
  for (const char c : fmt::format("{}", n)) out += k_digits[static_cast<std::size_t>(c - '0')];
  return out;
}

std::string lower_letter(std::uint32_t n) {
  // There is no letter for 0 or for numbers past 26, so 27 is written as "27".
  if (n >= 1 && n <= 26) return std::string(1, static_cast<char>('a' + n - 1));
  return fmt::format("{}", n);
}

// The width is a minimum: 7 gives "007", while 1234 stays as it is.
std::string double_leading_zeros(std::uint32_t n) { return fmt::format("{:03}", n); }
std::string single_leading_zeros(std::uint32_t n) { return fmt::format("{:02}", n); }

std::string formatted(std::uint32_t code, std::uint32_t n) {
  switch (code) {
    case k_kanji: return kanji_digits(n);
    case k_double_leading_zeros: return double_leading_zeros(n);
    case k_upper_roman: return upper_roman(n);
    case k_lower_roman: return lower_roman(n);
    case k_lower_letters: return lower_letter(n);
    case k_single_leading_zeros: return single_leading_zeros(n);
    default: return fmt::format("{}", n);
  }
}

std::vector<std::uint32_t> document_pages(const model::document::Document& d) {
  std::vector<std::uint32_t> out;
  for (const auto& s : d.spreads)
    for (const auto& p : s.pages) out.push_back(p.uid);
  return out;
}

std::vector<Range> section_ranges(const model::document::Document& d) {
  const std::vector<std::uint32_t> pages = document_pages(d);
  if (pages.empty()) return {};
  // 2. The first occurrence of a uid is its page.
  std::unordered_map<std::uint32_t, std::size_t> first;
  // Running backwards lets an earlier position overwrite a later one, so for the uids 5, 7, 5 page
  // 5 is found at position 0.
  for (std::size_t i = pages.size(); i-- > 0;) first.insert_or_assign(pages[i], i);
  std::vector<std::pair<std::size_t, const model::spread::Section*>> kept;
  for (const auto& s : d.sections) {
    if (!s.start_page) continue;
    // A section whose start page is not in any spread is dropped, and its pages fall to the
    // section before it.
    if (const auto at = first.find(*s.start_page); at != first.end()) kept.emplace_back(at->second, &s);
  }
  // 3.
  std::ranges::stable_sort(kept, {}, &std::pair<std::size_t, const model::spread::Section*>::first);
  // Of several sections starting on one page the first in the document's list stays, because the
  // sort before was stable.
  const auto [drop, end] = std::ranges::unique(kept, {}, &std::pair<std::size_t, const model::spread::Section*>::first);
  kept.erase(drop, end);
  // 4.
  std::vector<Range> out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Each range runs up to the next start and the last to the end: with 10 pages and starts at 2
    // and 6, the ranges are 2 to 5 and 6 to 9, and pages 0 and 1 have none.
    const std::size_t next = i + 1 < kept.size() ? kept[i + 1].first : pages.size();
    // The range points at the document's own section, so the document must outlive it.
    out.push_back({kept[i].second, kept[i].first, next - kept[i].first});
  }
  return out;
}

Numbering page_numbering(const model::document::Document& d) {
  const std::size_t count = document_pages(d).size();
  const std::vector<Range> ranges = section_ranges(d);
  Numbering out;
  // 1.
  for (std::size_t i = 0; i < count; ++i) out.numbers.push_back(static_cast<std::uint32_t>(i + 1));
  // 2.–3. The running number wraps as the model's 32-bit numbers do.
  std::uint32_t q = 0;
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    const auto& s = *ranges[r].section;
    // A first section that continues numbering from position 3 starts at 4, in line with the plain
    // numbers before it. At position 0 there is nothing to continue, so its own start number
    // counts.
    if (r == 0)
      q = ranges[r].first == 0 || !s.continue_numbering ? s.page_number_start : static_cast<std::uint32_t>(ranges[r].first + 1);
    else if (!s.continue_numbering)
      q = s.page_number_start;
    // q is left at the number after the range's last page, which is what a following section that
    // continues numbering picks up.
    for (std::size_t p = ranges[r].first; p < ranges[r].first + ranges[r].count; ++p) out.numbers[p] = q++;
  }
  for (const std::uint32_t n : out.numbers) out.names.push_back(fmt::format("{}", n));
  for (const Range& r : ranges)
    for (std::size_t p = r.first; p < r.first + r.count; ++p) {
      // Number 0 keeps the plain name "0" without a prefix; as a Roman numeral it would be empty.
      if (out.numbers[p] == 0) continue;
      const std::string number = formatted(r.section->page_number_style, out.numbers[p]);
      out.names[p] = r.section->include_prefix ? r.section->prefix + number : number;
    }
  return out;
}

std::vector<std::optional<PageSection>> page_sections(const model::document::Document& d) {
  const Numbering numbering = page_numbering(d);
  const std::vector<Range> ranges = section_ranges(d);
  // Pages before the first section stay nullopt.
  std::vector<std::optional<PageSection>> out(numbering.numbers.size());
  for (std::size_t r = 0; r < ranges.size(); ++r)
    for (std::size_t p = ranges[r].first; p < ranges[r].first + ranges[r].count; ++p)
      out[p] = PageSection{r, numbering.numbers[p]};
  return out;
}

std::optional<std::string> alternate_layout_name(const model::spread::Section& s) {
  if (!s.alternate_layout) return std::nullopt;
  return s.alternate_layout->idml();
}

AlternateLayouts alternate_layouts(const model::document::Document& d) {
  const std::size_t count = document_pages(d).size();
  const std::vector<Range> ranges = section_ranges(d);
  // 2. Layout starts as (first page, range position).
  std::vector<std::pair<std::size_t, std::size_t>> starts;
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    const auto name = alternate_layout_name(*ranges[r].section);
    // A section without a usable name starts no layout, so its pages count towards the layout
    // before it.
    if (name && !name->empty() && *name != "$ID/") starts.emplace_back(ranges[r].first, r);
  }
  AlternateLayouts out;
  // 3. Measured to the document's end, never to the count of sectioned pages: a document whose
  // first section starts late would otherwise come up short or wrap below zero. Ranges and starts
  // are both in page order, so one pass over each suffices.
  std::size_t next = 0;
  for (const Range& r : ranges) {
    while (next < starts.size() && starts[next].first <= r.first) ++next;
    // With 10 pages, ranges at 0, 4 and 7 and layouts starting at 0 and 7, the lengths are 7, 3
    // and 3: the middle range measures only what is left of its layout.
    const std::size_t end = next < starts.size() ? starts[next].first : count;
    out.lengths.push_back(static_cast<std::uint32_t>(end > r.first ? end - r.first : 0));
  }
  // 4.
  out.pages.resize(count);
  if (ranges.empty()) return out;
  // Until a named layout starts, sectioned pages are assigned to range 0.
  std::size_t layout = 0, upto = 0;
  for (std::size_t p = ranges.front().first; p < count; ++p) {
    while (upto < starts.size() && starts[upto].first <= p) layout = starts[upto++].second;
    out.pages[p] = layout;
  }
  return out;
}

}  // namespace vt::indd::idml::pages
