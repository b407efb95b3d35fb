#pragma once
// The docked Notes panel: the editorial notes of the active document from "note.list" each frame,
// a new note at the text cursor, and per note Go To, Convert to Text, Split Note and Delete. A
// note's split point is where the caret stands in its read-only field, remembered per field.

#include <cstddef>
#include <optional>
#include <string_view>

#include "ui/caret_memory.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::notes {

/// Bytes of the note anchor mark (a private-use character) that Go To selects.
inline constexpr std::size_t k_anchor_bytes = 3;

/// The byte offset of character `chars` of `text` (scalar values; a byte that is not UTF-8 counts
/// as one); the text's length when it has fewer.
[[nodiscard]] std::size_t byte_of_char(std::string_view text, std::size_t chars) noexcept;
/// Where a field with `caret` splits `text`: none for a selected range or a caret at either end.
[[nodiscard]] std::optional<std::size_t> split_at(std::string_view text, const ui::FieldCaret& caret) noexcept;
/// The split point of the field `field` showing `text`, from its remembered caret.
[[nodiscard]] std::optional<std::size_t> split_point(ui::Context& ctx, unsigned field, std::string_view text);

void show(AppCore& app, ui::Area& area);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::notes
