#pragma once
// Settling a document's id index once an edit is done (see item_lookup.h for the index).

namespace vt::doc {

struct Document;

/// Builds the id index afresh when edits lie on top of it, so that the lookups that follow an
/// edit take the plain path: each of them would otherwise replay the edits and may search the
/// parts handed out for change.
void settle_item_index(const Document& d);

}  // namespace vt::doc
