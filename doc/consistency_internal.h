#pragma once
// The consistency check over an explicit list of anchored items, so that the rules on anchored text
// frames can be exercised on crafted lists, and the repair of sections sharing a start.

#include <expected>
#include <span>

#include "doc/anchored_items.h"
#include "doc/doc_error.h"
#include "doc/document.h"

namespace vt::doc::consistency {

/// An item anchored in a story's text, as `anchored_items` lists it.
using Anchored = AnchoredItem;

/// Anchored text frames may nest this many stories deep.
inline constexpr std::size_t k_max_anchor_nesting = 64;

[[nodiscard]] std::expected<void, DocError> check(const Document& doc, std::span<const Anchored> anchored);

/// Keeps, of sections starting at the same page index, only the last listed (the one that numbers
/// the pages), so that reading a file holding such repeats, which `check` refuses, changes no page
/// number.
void drop_shadowed_sections(Document& doc);

}  // namespace vt::doc::consistency
