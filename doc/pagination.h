#pragma once
// Page edits: making, inserting, deleting and moving pages, and repagination, which rebuilds the
// document spreads so that facing pages pair up by their page numbers. Items move with the page
// they belong to (the page under the horizontal centre of their bounds).
//
// Items are never dropped by these edits except the items of deleted pages: items a spread holds
// without any page (a damaged file) are handed to a neighbouring page by `repaginate`, and the
// items of a spread emptied by `page_to_spread` leave with its last page.
//
// Section starts and parent spreads are never changed here; parent spreads are never repaginated.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/page.h"

namespace vt::doc {

/// The document settings the page edits follow.
struct PageRules {
  bool facing_pages = true;
  bool right_to_left_binding = false;
  /// The size of a page made without a template page.
  double page_width = 612.0;
  double page_height = 792.0;
};

/// Largest number of pages `page_to_spread` lets a spread reach.
inline constexpr std::size_t k_max_spread_pages = 10;

/// A new single page at x 0 with the rules' page size, the given margins and `column_count`
/// columns (0 counts as 1) of `gutter`, and the next id of the document counter.
[[nodiscard]] Page make_page(Document&, const PageRules&, std::optional<SpreadId> parent, std::uint32_t column_count,
                             const Margins&, double gutter);

/// Inserts `count` pages after page `after` (in front of page 0 when absent; past the end counts
/// as the end), copying the size, margins and columns of the page before them, then repaginates.
/// Returns the new pages' ids in order. Never fails.
std::vector<PageId> insert_pages(Document&, const PageRules&, std::optional<std::size_t> after, std::size_t count,
                                 std::optional<SpreadId> parent);

/// Deletes the pages at `indices` with their items, then repaginates. Fails with "a document needs
/// at least one page", changing nothing, when as many indices as pages are given (repeats and
/// indices out of range count); out-of-range indices are otherwise ignored.
std::expected<void, DocError> delete_pages(Document&, const PageRules&, std::span<const std::size_t> indices);

/// Moves page `from` to position `to` in reading order. With every unkept page in a spread of its
/// own, the spread holding page `from` is moved to where the spread holding page `to` stands, so
/// a page of a kept spread moves its whole spread. Fails with no such page (the larger index)
/// when either index is not below the page count.
std::expected<void, DocError> move_page(Document&, const PageRules&, std::size_t from, std::size_t to);

/// Moves page `page` to the end of spread `spread` with the items on it, and keeps that spread
/// together; a spread left without pages is removed. No repagination follows. Fails with no such
/// page, "no spread {}" or "a spread holds at most 10 pages".
std::expected<void, DocError> page_to_spread(Document&, std::size_t page, std::size_t spread);

/// Redistributes every page outside kept spreads (spreads not shuffled, of two or more pages) into
/// spreads paired by page number parity under facing pages, then brings pages' margins in step
/// with their parent pages. A spread whose pages keep their order, sides and places stays the same
/// object with its id and items untouched; the others are new spreads with new ids. Work and the
/// id index's loss follow the spreads replaced, not the document. Never fails.
void repaginate(Document&, const PageRules&);

/// True when an item of the page's spread lies on that page; false for an index out of range.
[[nodiscard]] bool page_has_items(const Document&, std::size_t index);

// The same edits under the document's own settings.
[[nodiscard]] PageRules page_rules(const Document&);
[[nodiscard]] Page make_page(Document&, std::optional<SpreadId> parent, std::uint32_t column_count, const Margins&,
                             double gutter);
std::vector<PageId> insert_pages(Document&, std::optional<std::size_t> after, std::size_t count,
                                 std::optional<SpreadId> parent);
std::expected<void, DocError> delete_pages(Document&, std::span<const std::size_t> indices);
std::expected<void, DocError> move_page(Document&, std::size_t from, std::size_t to);
void repaginate(Document&);

}  // namespace vt::doc
