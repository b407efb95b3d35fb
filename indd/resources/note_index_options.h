#pragma once
// The index sort groups of the preference object; the footnote, endnote and index option records
// are declared with their model (`model/note_options.h`).

#include <vector>

#include "indd/document.h"
#include "indd/model/note_options.h"
#include "indd/model/prefs.h"

namespace vt::indd::model::prefs {

/// The sort groups from the cursor to the end of its data; bytes left after the last group fail
/// with "{} bytes left".
[[nodiscard]] Result<std::vector<document::IndexGroup>> index_groups(object::Cursor& cursor);

/// The index header setting: its values, then one "IndexHeaderGroupType" node per header group.
struct IndexHeader {
  std::vector<PrefValue> values;
  std::vector<PrefNode> groups;
  friend bool operator==(const IndexHeader&, const IndexHeader&) = default;
};
/// The whole chunk; bytes left after the last group fail with "index header setting: {} bytes left".
[[nodiscard]] Result<IndexHeader> index_header(object::Encoding encoding, std::span<const std::uint8_t> data);

}  // namespace vt::indd::model::prefs
