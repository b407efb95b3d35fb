#pragma once
// The document's pages as IDML numbers and names them: the page order across spreads, each
// section's range of pages, every page's number and name (roman, letters, kanji digits, zero-padded,
// with the section prefix), each page's section and its alternate layout. Everything is indexed by
// the page's position among the document's pages; a page before the first section has no entry.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::indd::model::document {
struct Document;
}
namespace vt::indd::model::spread {
struct Section;
}

namespace vt::indd::idml::pages {

/// The numbering-style codes of the model.
inline constexpr std::uint32_t k_kanji = 19474, k_double_leading_zeros = 19475, k_arabic = 19477, k_upper_roman = 19478,
                               k_lower_roman = 19479, k_lower_letters = 19481, k_single_leading_zeros = 19482;

[[nodiscard]] std::string lower_roman(std::uint32_t n);
[[nodiscard]] std::string upper_roman(std::uint32_t n);
[[nodiscard]] std::string kanji_digits(std::uint32_t n);
[[nodiscard]] std::string lower_letter(std::uint32_t n);
[[nodiscard]] std::string double_leading_zeros(std::uint32_t n);
[[nodiscard]] std::string single_leading_zeros(std::uint32_t n);
/// `n` in the numbering style `code`; decimal for a code without a formatter of its own.
[[nodiscard]] std::string formatted(std::uint32_t code, std::uint32_t n);

/// The page uids of every spread (not master spreads), spread by spread, page by page.
[[nodiscard]] std::vector<std::uint32_t> document_pages(const model::document::Document& d);

struct Range {
  const model::spread::Section* section = nullptr;
  /// Index into the document's pages; the section's ordinal among the ranges is its position.
  std::size_t first = 0, count = 0;
};
/// The sections whose start page is a document page, by that page (the earlier section in model
/// order wins a page), each running to the next one's page or the document's end.
[[nodiscard]] std::vector<Range> section_ranges(const model::document::Document& d);

struct Numbering {
  std::vector<std::uint32_t> numbers;
  std::vector<std::string> names;
};
[[nodiscard]] Numbering page_numbering(const model::document::Document& d);

struct PageSection {
  /// Position of the section among the ranges.
  std::size_t range = 0;
  std::uint32_t number = 0;
};
/// One entry per document page; none for the pages before the first section.
[[nodiscard]] std::vector<std::optional<PageSection>> page_sections(const model::document::Document& d);

/// "$ID/" before a built-in name; none without a name.
[[nodiscard]] std::optional<std::string> alternate_layout_name(const model::spread::Section& s);

struct AlternateLayouts {
  /// One length in pages per range, by position.
  std::vector<std::uint32_t> lengths;
  /// Per document page the position of the range whose section is its layout; none before the
  /// first section.
  std::vector<std::optional<std::size_t>> pages;
};
[[nodiscard]] AlternateLayouts alternate_layouts(const model::document::Document& d);

}  // namespace vt::indd::idml::pages
