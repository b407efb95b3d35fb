#pragma once
// Helpers the page and parent-spread edits share for the top-level items of a spread.

#include <expected>

#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/item.h"

namespace vt::doc::page_items {

/// The horizontal centre of the item's bounds, which decides the page it belongs to.
[[nodiscard]] double centre_x(const Item& item);

/// Adds `dx` to the item's horizontal translation, copying it first when shared.
void shift(base::Shared<Item>& item, double dx);

/// Takes every text frame of `removed` (members included) out of its story's thread, deleting a
/// story left without frames. A frame whose story is missing fails with NoSuchStory after the
/// frames before it were handled.
std::expected<void, DocError> detach_frames(Document&, const Item& removed);

}  // namespace vt::doc::page_items
