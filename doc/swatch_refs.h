#pragma once
// Swatch references counted as they are renamed (swatch_refs.cpp): what tells a swatch still in
// use from one that nothing names.

#include <cstddef>
#include <string_view>

namespace vt::doc {

struct Document;

/// `Document::rename_swatch_refs`, giving the number of references rewritten; 0 when the names are
/// equal.
std::size_t rename_swatch_refs_counted(Document& document, std::string_view old_name, std::string_view new_name);

}  // namespace vt::doc
