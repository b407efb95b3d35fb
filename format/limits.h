#pragma once
// Bounds of the native package. The reader applies them to every package it opens; the writer
// applies the same numbers before it writes, so that no save produces a file the reader refuses.

#include <cstdint>

namespace vt::format::limits {

inline constexpr std::uint64_t k_max_entries = 100'000;
inline constexpr std::uint64_t k_max_meta_bytes = std::uint64_t{256} << 20;
/// The document's own text: as large as one asset may be, so that about 250,000 text frames (some
/// 4,300 bytes of text each) still save. Its reading goes record by record and its values take a
/// bounded multiple of the text, so the load's budget bounds memory, not this alone.
inline constexpr std::uint64_t k_max_document_json_bytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t k_max_asset_bytes = std::uint64_t{1} << 30;
/// What one load may read of all entries together: a budget every entry read draws on.
inline constexpr std::uint64_t k_max_load_bytes = std::uint64_t{4} << 30;
inline constexpr std::uint64_t k_max_preview_bytes = std::uint64_t{4} << 20;
/// `upgrade_json` looks for vertical frames no deeper than this in the document's value.
inline constexpr std::uint64_t k_max_upgrade_depth = 256;

}  // namespace vt::format::limits
