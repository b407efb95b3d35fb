#pragma once
// Parent spreads: page templates whose items, guides, margins and columns show on every document
// page that names them. A page of side s uses its parent spread's page for that side
// (`Spread::parent_page_for_side`). A parent may be based on another one; the chain of bases is
// followed at most 64 deep and stops at a missing parent or before a repeat, so a damaged file
// with a cycle never loops.
//
// A page with a parent and no local margins follows its parent page's margins and columns; one
// with `local_margins` keeps its own. A missing parent is never an error outside the operations
// that name one: the page simply has no parent page.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "doc/page.h"
#include "doc/pagination.h"

namespace vt::doc {

/// Longest based-on chain followed.
inline constexpr std::size_t k_max_parent_chain = 64;

/// A parent spread's page: its position in the document's parent list and in that spread.
struct ParentPage {
  std::size_t parent = 0;
  std::size_t page = 0;
  friend bool operator==(const ParentPage&, const ParentPage&) = default;
};

/// The guides of a page's parent page and the offset that moves their vertical positions onto it.
struct ParentGuides {
  std::vector<Guide> guides;
  double offset = 0.0;
};

/// Appends a parent spread of two pages under facing pages ([left, right], or [right, left] with
/// right-to-left binding), else one, and returns its id (taken after the pages' ids).
SpreadId add_parent(Document&, const PageRules&, std::string prefix, std::string name, std::uint32_t column_count,
                    const Margins&, double gutter);

/// `add_parent` under the document's own settings.
SpreadId add_parent(Document&, std::string prefix, std::string name, std::uint32_t column_count, const Margins&,
                    double gutter);

/// Deletes the parent spread and every use of it: pages lose it as parent and drop its items from
/// their overrides, parents lose it as base, local copies of its items lose their link. Fails with
/// "no parent {}" when no parent spread has that id, changing nothing.
std::expected<void, DocError> delete_parent(Document&, SpreadId);

/// Gives the pages at `indices` the parent (or none), then brings margins in step. Fails with
/// "no parent {}" before any change, or with no such page at the first index past the end, the
/// pages before it already changed.
std::expected<void, DocError> apply_parent(Document&, std::span<const std::size_t> indices, std::optional<SpreadId>);

/// Gives every document page that follows its parent page that page's margins and columns.
void sync_parent_margins(Document&);
/// Marks as local the margins of pages that differ from their parent page, so that loading a
/// document never changes a page's margins.
void mark_differing_margins_local(Document&);
/// Lets pages whose local margins equal their parent page's follow the parent again.
void unmark_matching_local_margins(Document&);

/// The position in the parent list of the first parent spread with that id.
[[nodiscard]] std::optional<std::size_t> parent_index(const Document&, SpreadId);
/// The parent indices from the most basic base to `index` itself; empty for no parent.
[[nodiscard]] std::vector<std::size_t> parent_chain(const Document&, std::size_t index);
/// True when parent `index` cannot be based on `base`: a missing parent, itself, or a cycle.
[[nodiscard]] bool parent_base_cycles(const Document&, std::size_t index, SpreadId base);
/// Clears bases that name a missing parent or close a cycle; one warning text per cleared base.
std::vector<std::string> fix_parent_bases(Document&);
/// The first letter A to Z no parent uses as a one-letter prefix, else "P" and the count plus one.
[[nodiscard]] std::string next_parent_prefix(const Document&);
/// Swaps the two pages of two-page parents whose first page is not on the opening side of the
/// binding (left, or right with right-to-left binding).
void order_parent_pages(Document&, bool right_to_left_binding);
/// The same for the document's own binding.
void order_parent_pages(Document&);

/// The parent page serving the document page at `index`.
[[nodiscard]] std::optional<ParentPage> parent_page_for(const Document&, std::size_t index);
/// The parent pages drawn under page `page` of a document or parent spread, most basic first;
/// empty when the spread or page does not exist.
[[nodiscard]] std::vector<ParentPage> shown_parent_pages(const Document&, SpreadRef spread, std::size_t page);
[[nodiscard]] ParentGuides parent_guides(const Document&, const Page&);

}  // namespace vt::doc
