#pragma once
// The index sort groups of the preference object; the footnote, endnote and index option records
// are declared with their model (`model/note_options.h`).

#include <vector>

#include "indd/document.h"
#include "indd/model/note_options.h"

namespace vt::indd::model::prefs {

/// The sort groups from the cursor to the end of its data; bytes left after the last group fail
/// with "{} bytes left".
[[nodiscard]] Result<std::vector<document::IndexGroup>> index_groups(object::Cursor& cursor);

}  // namespace vt::indd::model::prefs
