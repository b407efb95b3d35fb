#pragma once
// Names inside the references of the interchange packages ("Color/Name", "ParagraphStyle/Name"):
// ":" separates the parts of a reference and a CR would not survive an XML attribute, so both are
// written as percent escapes, and "%" too so that none the name holds reads as one. The package
// reader and both package writers share this one escaper, so what one writes the other reads back.

#include <string>
#include <string_view>

namespace vt::base {

/// "%" as "%25", ":" as "%3a" and CR as "%0d"; every other byte as it is.
[[nodiscard]] std::string escape_name(std::string_view name);

/// The exact inverse of `escape_name`, read in one pass so that an escaped "%" is never decoded
/// twice. "%3A" and "%0D" read as well; any other "%" is kept as it is, so text that was never
/// escaped reads unchanged unless it holds one of the three escapes.
[[nodiscard]] std::string unescape_name(std::string_view text);

}  // namespace vt::base
