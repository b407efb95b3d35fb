/*
 * Converts between text and export values: a standard's name to a Standard, a page list to 0-based
 * indices, and an error to its message. The page list is read part by part between commas, and a
 * part's numbers are checked before its pages are listed. The first bad part ends the reading, and
 * the pages gathered so far are dropped.
 */
#include "pdf/options.h"

#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"
#include "pdf/text_internal.h"

namespace vt::pdf {

std::optional<Standard> Standard::parse(std::string_view text) {
  // Matching is on the whole reduced text, not a prefix: PDF/X-4:2010 becomes pdfx42010 and is
  // found, while x45 is not.
  std::string reduced;
  for (char c : text)
    if (base::ascii_alnum(c)) reduced.push_back(base::ascii_lower(c));
  struct Name {
    std::string_view text;
    Kind kind;
  };
  static constexpr Name kNames[] = {
      {"", none},        {"none", none},        {"x4", pdf_x4},
      {"pdfx4", pdf_x4}, {"pdfx42008", pdf_x4}, {"pdfx42010", pdf_x4},
      {"x1a", pdf_x1a},  {"pdfx1a", pdf_x1a},   {"pdfx1a2003", pdf_x1a},
      {"a2b", pdf_a2b},  {"pdfa2b", pdf_a2b},
  };
  for (const auto& n : kNames) {
    if (reduced == n.text) return Standard(n.kind);
  }
  return std::nullopt;
}

std::string PdfError::text() const {
  switch (kind) {
    case PdfErrorKind::nothing_to_export:
      return "nothing to export (no pages selected)";
    case PdfErrorKind::page_does_not_exist:
      return fmt::format("page {} does not exist", page);
    case PdfErrorKind::bad_page_range:
      return fmt::format("bad page range `{}`", detail);
    case PdfErrorKind::writer:
      return fmt::format("PDF writer error: {}", detail);
  }
  return detail;
}

namespace {

/// Decimal digits with an optional leading plus sign, within 64 bits.
std::optional<std::uint64_t> page_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = std::uint64_t(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. With v at
    // 1844674407370955161 a digit 5 still fits, as it gives UINT64_MAX, and a 6 is refused.
    if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

}  // namespace

std::expected<std::vector<std::uint32_t>, PdfError> parse_page_range(std::string_view text,
                                                                     std::uint32_t page_count) {
  auto bad = [&] { return std::unexpected(PdfError(PdfErrorKind::bad_page_range, 0, std::string(text))); };
  std::vector<std::uint32_t> pages;
  auto whole = detail::trim(text);
  if (whole.empty() || base::ascii_iequal(whole, "all")) {
    for (std::uint32_t i = 0; i < page_count; ++i) pages.push_back(i);
    return pages;
  }
  // next[i]: the first page index at or after i not yet listed (page_count when none), with paths
  // shortened as they are walked, so that each page is stepped over once however ranges overlap.
  std::vector<std::uint32_t> next(std::size_t(page_count) + 1);
  // The extra entry at page_count always points to itself, so a walk past the last page stops
  // there.
  for (std::uint32_t i = 0; i <= page_count; ++i) next[i] = i;
  // The first loop finds the end of the chain; the second points each entry passed on the way
  // straight at it.
  auto untaken = [&](std::uint32_t i) {
    std::uint32_t root = i;
    while (next[root] != root) root = next[root];
    while (next[i] != root) i = std::exchange(next[i], root);
    return root;
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    auto part = detail::trim(
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // Without a further comma, start moves past the size to end the loop. After a trailing comma
    // it equals the size, giving one last empty part, which is skipped.
    start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    if (part.empty()) continue;
    std::optional<std::uint64_t> first, last;
    if (auto hyphen = part.find('-'); hyphen != std::string_view::npos) {
      auto a = detail::trim(part.substr(0, hyphen)), b = detail::trim(part.substr(hyphen + 1));
      // A missing side takes the first or last page. Only the first hyphen splits, so 1-2-3 leaves
      // 2-3 as the end, which is no number and makes the part bad.
      first = a.empty() ? std::optional<std::uint64_t>(1) : page_number(a);
      last = b.empty() ? std::optional<std::uint64_t>(page_count) : page_number(b);
    } else {
      first = last = page_number(part);
    }
    if (!first || !last || *first == 0 || *first > *last) return bad();
    // Pages past the count fail before any of them is walked, so a huge range costs nothing.
    if (*last > page_count) {
      // Names the first missing page: with 5 pages, 2-9 reports 6 and 8-9 reports 8. The ULL keeps
      // the sum from wrapping at the largest 32-bit count.
      return std::unexpected(PdfError(PdfErrorKind::page_does_not_exist,
                                      std::max<std::uint64_t>(*first, page_count + 1ULL), {}));
    }
    // Here *last is at most page_count, so the cast loses nothing. For 2-4,1-5 the first part
    // lists 1, 2, 3; the second lists 0, jumps over those three and lists 4.
    for (auto i = untaken(std::uint32_t(*first - 1)); i < *last; i = untaken(i)) {
      pages.push_back(i);
      next[i] = i + 1;
    }
  }
  return pages;
}

}  // namespace vt::pdf
