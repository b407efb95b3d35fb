#pragma once
// Family "conditions": named, coloured labels on text; hiding a condition hides every run that
// carries it (the document model decides, `Document::conditions_hide`). Runs keep their labels in
// the character attribute "conditions", never as an empty list.
//
// Every walk that changes labels (apply, rename, delete) reaches the same texts: a story's own,
// its table cells' and its footnotes', nested to any depth — the texts a formatting target can
// address.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/char_attrs.h"
#include "engine/command.h"

namespace vt::doc {
struct Document;
class Story;
}  // namespace vt::doc

namespace vt::engine::cmd::conditions {

/// The colours of new conditions given none, taken by the number of conditions modulo its size.
inline constexpr std::array<std::array<std::uint8_t, 3>, 6> k_palette = {{
    {79, 153, 255}, {255, 79, 79}, {79, 255, 79}, {255, 179, 79}, {179, 79, 255}, {79, 230, 230},
}};

/// "color": an array whose first three elements are numbers, each clamped to 0..255 and truncated
/// toward zero. Anything else is no colour, never an error.
[[nodiscard]] std::optional<std::array<std::uint8_t, 3>> color_param(const base::json::Value& params);

/// Whether the text, or any text nested in it (table cells, footnotes), has a run listing `name`.
[[nodiscard]] bool carries(const doc::Story& story, std::string_view name);

/// Replaces `from` by `to` in every condition list of the document's text (table cells and
/// footnotes included, at any depth), or removes it without `to`; a list left empty is unset.
/// Only stories that carry `from` are taken for change.
void rename_everywhere(doc::Document& document, std::string_view from, const std::optional<std::string>& to);

/// One run's list after "condition.apply": from empty when `only` or unset, else its own; `name`
/// moved to the end when `on`, removed otherwise.
[[nodiscard]] doc::Texts applied(const doc::Texts* list, const std::optional<std::string>& name, bool on, bool only);

/// The family's five declarations in registry order.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::conditions
