#pragma once
// What every imported story holds, whatever bytes it came from.
#include <cstddef>

#include "textimport/imported.h"

namespace vt::textimport::fuzz {

/// Aborts unless the story is consistent valid UTF-8 with no U+E000 to U+E1FF character other than
/// the breaks an importer inserts, at most four bytes per byte read, and no warning twice.
void check_imported(const Imported& imported, std::size_t bytes_read, bool breaks_allowed);

}  // namespace vt::textimport::fuzz
