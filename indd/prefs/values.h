#pragma once
// The small value readers every preference decoder shares: names with their kind byte, counted
// UTF-16 strings and numbers as IDML writes them. Cursor errors come back unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "indd/record.h"

namespace vt::indd::model::prefs {

/// A kind byte (1: a built-in name) and the string after it.
using Flagged = std::pair<std::uint8_t, std::string>;

[[nodiscard]] Result<Flagged> flagged(object::Cursor& cursor);
/// "$ID/" before a built-in name; any other kind keeps the text.
[[nodiscard]] std::string style_name(const Flagged& name);
/// Kind 0 the text, kind 1 its built-in key, any other kind nothing.
[[nodiscard]] std::optional<std::string> key_or_text(const Flagged& name);
/// A u32 unit count, then that many UTF-16 units; a zero count reads nothing more.
[[nodiscard]] Result<std::string> counted_string(object::Cursor& cursor);
/// The number as IDML writes it.
[[nodiscard]] std::string num(double v);

}  // namespace vt::indd::model::prefs
