#pragma once
// Swatch references counted as they are renamed (swatch_refs.cpp): what tells a swatch still in
// use from one that nothing names.

#include <cstddef>
#include <string_view>

namespace vt::doc {

struct Document;

/// `Document::rename_swatch_refs`, giving the number of references rewritten; 0 when the names are
/// equal.
/// Copies only what names `old_name`; the rest stays shared with the document before.
std::size_t rename_swatch_refs_counted(Document& document, std::string_view old_name, std::string_view new_name);

/// The number of references `rename_swatch_refs_counted` would rewrite, read without copying.
[[nodiscard]] std::size_t count_swatch_refs(const Document& document, std::string_view name);

}  // namespace vt::doc
