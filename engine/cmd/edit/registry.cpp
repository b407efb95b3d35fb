/*
 * Builds the table that ties the editing commands to their shortcuts, menus, parameter help,
 * availability checks and handlers. An availability check returns the reason why a command can't
 * run, and an empty optional when it can. The checks read the session without changing it, and
 * some lean on the more general `has_doc` and `has_selection`.
 */
#include "base/json.h"

#include "engine/cmd/edit/edit.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::edit {
namespace json = base::json;
namespace {


}  // namespace

// An empty result means that undo is possible. An open interaction counts as something to undo
// only once the document is a different object from the one the interaction holds, so one that has
// changed nothing doesn't enable the command while the undo list is empty.
std::optional<std::string> can_undo(const Session& session) {
  const DocState* state = session.active();
  if (!state) return "nothing to undo";
  const bool open_change = state->interaction && !state->doc.same_object(state->interaction->doc);
  if (state->history.undo.empty() && !open_change) return "nothing to undo";
  return std::nullopt;
}

std::optional<std::string> can_redo(const Session& session) {
  const DocState* state = session.active();
  if (!state) return "nothing to redo";
  // The same test as in `can_undo` with the opposite effect: an open change blocks redo even when
  // the redo list has entries.
  const bool open_change = state->interaction && !state->doc.same_object(state->interaction->doc);
  if (state->history.redo.empty() || open_change) return "nothing to redo";
  return std::nullopt;
}

// A text range is enough by itself. A caret, or no text selection, leaves the answer to
// `has_selection`, which also has to deal with there being no active document.
std::optional<std::string> has_selection_or_text(const Session& session) {
  if (const DocState* state = session.active(); state && state->selection.text && !state->selection.text->is_caret())
    return std::nullopt;
  return has_selection(session);
}

std::optional<std::string> has_clip(const Session& session) {
  // Has to come first: `state` is dereferenced below without a check of its own.
  if (std::optional<std::string> reason = has_doc(session)) return reason;
  const DocState* state = session.active();
  // Copied text counts only while there is a text selection to receive it. With text copied, no
  // text selection and no copied document, the answer is "clipboard is empty".
  if (session.clipboard_text && state->selection.text) return std::nullopt;
  if (session.clipboard_document) return std::nullopt;
  return "clipboard is empty";
}

std::vector<CommandSpec> specs() {
  constexpr auto none = std::nullopt;
  const std::vector<std::string_view> menu{"Edit"};
  // `edit.paste` asks only for a document, unlike the other two clipboard pastes, because its text
  // may arrive as a parameter while the session's own clipboard is empty.
  return {
      row("Cmd+Z", "edit.undo", "Undo", menu, "{}", can_undo, undo, true, false),  // 0
      row("Cmd+Shift+Z", "edit.redo", "Redo", menu, "{}", can_redo, redo, true, false),  // 1
      row(none, "selection.set", "Select", {}, "{ids: [id], add?: bool, content?: bool}", has_doc, select, true, false),  // 2
      row(none, "selection.toggle", "Toggle Selection", {}, "{id}", has_doc, toggle, true, false),  // 3
      row(none, "selection.key", "Key Object", {}, "{id} — make a selected item the key object for Align; the current key object drops the key", has_doc, key, true, false),  // 4
      row("Cmd+A", "edit.selectAll", "Select All", menu, "{} — all items on the active spreads, or all text in the story", has_doc, select_all, true, false),  // 5
      row("Cmd+Shift+A", "edit.deselectAll", "Deselect All", menu, "{}", has_doc, deselect_all, true, false),  // 6
      row("Delete", "edit.clear", "Clear", menu, "{ids?} — delete selected items (or the selected text or ruler guides)", has_doc, clear, true, true),  // 7
      row("Cmd+C", "edit.copy", "Copy", menu, "{} → {text} when text is selected (with formatting, footnotes, markers)", has_selection_or_text, copy, true, false),  // 8
      row("Cmd+X", "edit.cut", "Cut", menu, "{}", has_selection_or_text, cut, true, true),  // 9
      row("Cmd+Shift+V", "edit.pasteWithoutFormatting", "Paste without Formatting", menu, "{text?} — plain text at the insertion point, in the format there", has_text, paste_without_formatting, true, true),  // 10
      row("Cmd+V", "edit.paste", "Paste", menu, "{inPlace?: bool, spread?: index (0), text?: the system clipboard's text (pastes it unless it is what was copied here; with no insertion point it becomes a new text frame), at?: [x, y] (spread coords: the new text frame's centre)}", has_doc, paste, true, true),  // 11
      row("Cmd+Alt+V", "edit.pasteInto", "Paste Into", menu, "{id?} — the copied objects become the content of the selected frame (or `id`), clipped by it", has_clip, paste_into, true, true),  // 12
      row("Cmd+Alt+Shift+V", "edit.pasteInPlace", "Paste in Place", menu, "{spread?: index (0)}", has_clip, paste_in_place, true, true),  // 13
      row("Cmd+Alt+Shift+D", "edit.duplicate", "Duplicate", menu, "{}", has_selection, duplicate, true, true),  // 14
      row(none, "edit.preview", "Preview Change", {}, "{label, command, params?} — run `command` on the document as it was before the preview began, replacing the last preview; the first call opens a preview named `label` (the undo step's name)", has_doc, preview, false, false),  // 15
      row(none, "edit.commitPreview", "Commit Preview", {}, "{} — the open preview becomes one undo step", has_doc, commit_preview, false, false),  // 16
      row(none, "edit.cancelPreview", "Cancel Preview", {}, "{} — the document goes back to how it was before the preview", has_doc, cancel_preview, false, false),  // 17
  };
}

}  // namespace vt::engine::cmd::edit
