#pragma once
// Folder-only: registration empties the proof-table cache, since a table may hold a profile's colours.

namespace vt::color::detail {

void clear_proof_luts();

}  // namespace vt::color::detail
