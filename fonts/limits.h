#pragma once
// Bounds on the work one font file can cause. Font files come from documents, so every list read
// from one is capped here.

#include <cstddef>
#include <cstdint>

namespace vt::fonts {

/// Faces enumerated from one collection file.
inline constexpr std::uint32_t k_max_collection_faces = 1024;
/// Named instances looked at in one face, and entries (members and instances together) enumerated
/// from one file: the collection's own bound, so a file costs at most that many faces.
inline constexpr unsigned k_max_named_instances = 1024;
inline constexpr std::size_t k_max_file_faces = 1024;
/// Localized strings gathered for the aliases of one face.
inline constexpr std::size_t k_max_alias_strings = 256;
/// Name records looked at by the menu-group classification.
inline constexpr std::size_t k_max_group_name_records = 512;
/// Language tags read from one meta entry.
inline constexpr std::size_t k_max_meta_language_tags = 64;
/// Data maps read from one meta table.
inline constexpr std::uint32_t k_max_meta_maps = 256;
/// Variable instances made from one face for styles with coordinates.
inline constexpr std::size_t k_max_instances_per_face = 256;
/// Family and style answers one font view remembers before it forgets them all: a document may
/// name any number of families.
inline constexpr std::size_t k_max_remembered_faces = 256;
/// Outlines kept in the cache before it is emptied.
inline constexpr std::size_t k_max_cached_outlines = 50'000;

/// Faces the catalogue reads from one collection file.
inline constexpr std::uint32_t k_max_catalog_collection_faces = 256;
/// Size caps of the tables the catalogue reads per face.
inline constexpr std::uint32_t k_max_catalog_name_bytes = 1u << 20;
inline constexpr std::uint32_t k_max_catalog_small_table_bytes = 1u << 16;
inline constexpr std::uint32_t k_max_catalog_cmap_bytes = 4u << 20;
/// Font files taken from the system's list.
inline constexpr std::size_t k_max_system_font_files = 65'536;

/// Installed files larger than this are not loaded: a document font file's own bound.
inline constexpr std::uint64_t k_max_installed_font_bytes = 256ull << 20;
/// Installed files larger than this are not opened by the system fallback.
inline constexpr std::uint64_t k_max_fallback_file_bytes = 40ull << 20;

/// Document fonts: files loaded from one folder, bytes of one file, bytes of the folder's files.
inline constexpr std::size_t k_max_document_font_files = 200;
inline constexpr std::uint64_t k_max_document_font_bytes = 256ull << 20;
inline constexpr std::uint64_t k_max_document_folder_bytes = 512ull << 20;

}  // namespace vt::fonts
