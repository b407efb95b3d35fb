#pragma once
// Bounds on the work one font file can cause. Font files come from documents, so every list read
// from one is capped here.

#include <cstddef>
#include <cstdint>

namespace vt::fonts {

/// Faces enumerated from one collection file.
inline constexpr std::uint32_t k_max_collection_faces = 1024;
/// Localized strings gathered for the aliases of one face.
inline constexpr std::size_t k_max_alias_strings = 256;
/// Name records looked at by the menu-group classification.
inline constexpr std::size_t k_max_group_name_records = 512;
/// Language tags read from one meta entry.
inline constexpr std::size_t k_max_meta_language_tags = 64;
/// Data maps read from one meta table.
inline constexpr std::uint32_t k_max_meta_maps = 256;
/// Outlines kept in the cache before it is emptied.
inline constexpr std::size_t k_max_cached_outlines = 50'000;

}  // namespace vt::fonts
