#pragma once
// Moving the text selection between table cells, for typing: a tab typed in a cell goes to the
// next cell, and typing into one selected cell replaces that cell's text.

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/selection.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::text {

/// With a text selection and a cell selection whose two corners lie in one cell (merged or not),
/// the selection becomes that cell's whole text. Otherwise, or when the story or table is gone,
/// it stays as it is.
void one_selected_cell_to_text(const doc::Document& document, doc::Selection& selection);
/// The same on the active document; fails only with "no active document". Takes no revision: the
/// edit that follows does.
[[nodiscard]] std::expected<void, EngineError> one_selected_cell_to_text(Session& session);

/// The selection to the whole text of the next (`forward`) or previous cell of the caret's table,
/// in row-major order over the cells' own positions. Forward from the last cell a row is added
/// after the last one. {"row", "col"} of the new cell; null backward from the first. Refusals name
/// "table.nextCell": "no caret", "not in a cell", "no table".
CmdResult step_cell(Session& session, bool forward);

}  // namespace vt::engine::cmd::text
