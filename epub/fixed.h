#pragma once
// The fixed-layout EPUB 3: one pre-paginated document a page, showing the rendered page at its
// size with the page's text laid invisibly over it for search and reading aloud.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "epub/package.h"

namespace vt::doc {
struct Document;
}

namespace vt::epub {

/// One page as the caller rendered it; borrowed for the call.
struct FixedPage {
  std::span<const std::uint8_t> png;
  /// One line per composed line, each ended by a line feed.
  std::string_view text;
  /// Points, used as CSS pixels.
  double width = 0, height = 0;
};

inline constexpr std::string_view k_no_pages = "a fixed-layout EPUB needs at least one page";

/// Title, author, language, identifier and modification time come from `options`; a package
/// without pages is refused, as it would be no valid book.
[[nodiscard]] std::expected<doc::Bytes, EpubError> export_fixed_epub(const doc::Document& doc,
                                                                     std::span<const FixedPage> pages,
                                                                     const EpubOptions& options);

/// The page size rounded, halves away from zero, at least 1.
[[nodiscard]] std::uint32_t page_pixels(double points);

}  // namespace vt::epub
