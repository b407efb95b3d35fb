#pragma once
// What every imported story holds, whatever bytes it came from.
#include <cstddef>

#include "textimport/imported.h"

namespace vt::textimport::fuzz {

/// Aborts unless the story is consistent valid UTF-8 with no U+E000 to U+E1FF character other than
/// the breaks an importer inserts (and, with `records_allowed`, the table and footnote marks of its
/// own records), at most `max_text` bytes, and no warning twice.
void check_imported(const Imported& imported, std::size_t max_text, bool breaks_allowed,
                    bool records_allowed = false);

/// The most text a package's parts can give: four bytes per byte of its three 64 MiB parts.
inline constexpr std::size_t k_package_text = 4 * 3 * (std::size_t{64} << 20);

}  // namespace vt::textimport::fuzz
