#pragma once
// The INDD-to-IDML writer's entry: the finished model written as a stored ZIP package.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vt::indd::model::document {
struct Document;
}

namespace vt::indd::idml {

/// Writes the package into `out` (empty on entry) and returns the writer's own warnings in the
/// order issued, or the text of an input/output failure of the archive writing.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> write(const model::document::Document& document,
                                                                         std::string_view source_name,
                                                                         std::vector<std::uint8_t>& out);

}  // namespace vt::indd::idml
