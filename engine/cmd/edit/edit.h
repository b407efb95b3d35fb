#pragma once
// The edit family: undo and redo, the selection commands, clearing, copy, cut and duplicate into
// the session's internal clipboard, the four pastes out of it, and live command previews.
//
// Undo and redo move whole document values with their selections between the two histories and
// recompute nothing, so a step costs the same at any depth. The selection commands change the
// active state's selection in place and take a new revision: never an undo step. Previews run on
// the session's interaction, which records its own step when committed.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/story.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}  // namespace vt::engine

namespace vt::engine::cmd::edit {

/// The 18 declarations in registry order, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

// [SECTION] Availability
/// The undo history holds a step, or an interaction open on the active document changed it (undo
/// commits it first and so has its step to take back). "nothing to undo", also without a document.
[[nodiscard]] std::optional<std::string> can_undo(const Session& session);
/// The redo history holds a step and no open interaction changed the document (its commit would
/// empty the redo history). "nothing to redo", also without a document.
[[nodiscard]] std::optional<std::string> can_redo(const Session& session);
/// A text range that is not a caret, else `has_selection`.
[[nodiscard]] std::optional<std::string> has_selection_or_text(const Session& session);
/// "no document open" without one; then copied text with a text selection (a caret counts), or a
/// clipboard document; else "clipboard is empty".
[[nodiscard]] std::optional<std::string> has_clip(const Session& session);

// [SECTION] History (history.cpp)
/// "edit.undo" → {"undo": label}: the newest undo step's document and selection come back, the
/// current ones go onto the redo history, the ruler zero point stays and the typing format goes.
[[nodiscard]] CmdResult undo(Session& session, const base::json::Value& params);
/// "edit.redo" → {"redo": label}, the mirror of `undo`.
[[nodiscard]] CmdResult redo(Session& session, const base::json::Value& params);

// [SECTION] Selection and clearing (selection.cpp); each returns null unless stated.
/// "selection.set": unknown ids are dropped silently.
[[nodiscard]] CmdResult select(Session& session, const base::json::Value& params);
/// "selection.toggle": the id is not looked up.
[[nodiscard]] CmdResult toggle(Session& session, const base::json::Value& params);
/// "selection.key": sets, or clears when it is already the key, the key object among two or more.
[[nodiscard]] CmdResult key(Session& session, const base::json::Value& params);
/// "edit.selectAll": the text the selection lies in, else the selectable top-level items of the
/// spreads shown.
[[nodiscard]] CmdResult select_all(Session& session, const base::json::Value& params);
/// "edit.deselectAll".
[[nodiscard]] CmdResult deselect_all(Session& session, const base::json::Value& params);
/// "edit.clear": the selected text, else the selected guides through "guide.delete", else the
/// targets (locked ones too) → {"deleted": targets named}; a content selection empties graphic
/// frames instead and keeps them selected.
[[nodiscard]] CmdResult clear(Session& session, const base::json::Value& params);

// [SECTION] The internal clipboard (clipboard.cpp)
/// The story's text with the mark characters U+E000 to U+E1FF left out and forced line breaks
/// made line feeds.
[[nodiscard]] std::string plain(const doc::Story& story);
/// The spread's spine when a page of it is a left or right page, else its pages' left edge.
[[nodiscard]] double paste_origin(const doc::Spread& spread);
/// The active document holding just the selected items, on its first spread, placed as they are
/// shown; only the stories of copied frames (with those frames) and the assets still used; no
/// hyperlinks or bookmarks. Ids stay the source's. "no active document" without one.
[[nodiscard]] std::expected<doc::Document, EngineError> clip_doc(const Session& session);
/// Stores `clip_doc` and the origin of the spread of the first selected item found.
[[nodiscard]] std::expected<void, EngineError> copy_items(Session& session);
/// Stores the selected text range as a fragment with its plain text and gives that text; none
/// for a caret, no text selection or a text that cannot be found.
[[nodiscard]] std::expected<std::optional<std::string>, EngineError> copy_text(Session& session);
/// The plain texts of the clipboard document's text frames, one line each in the order first
/// met; U+FFFC when there are none or no clipboard document.
[[nodiscard]] std::string copied_objects_text(const Session& session);
/// No copied text, a clipboard document, and `text` is `copied_objects_text` (CR LF read as LF).
[[nodiscard]] bool is_objects_placeholder(const Session& session, std::string_view text);
/// "edit.copy": the selected text → {"text": plain text}, else the selected items → null.
[[nodiscard]] CmdResult copy(Session& session, const base::json::Value& params);
/// "edit.cut": the selected text is copied and deleted through "text.delete"; else the selected
/// items are copied and cleared through "edit.clear" on the selection.
[[nodiscard]] CmdResult cut(Session& session, const base::json::Value& params);
/// "edit.duplicate": "transform.move" with a copy 12 pt right and down.
[[nodiscard]] CmdResult duplicate(Session& session, const base::json::Value& params);

/// U+FFFC, the text that stands for copied objects holding no text.
inline constexpr std::string_view k_object_replacement = "\xEF\xBF\xBC";
/// The text with every CR LF made LF.
[[nodiscard]] std::string lf_only(std::string_view text);
/// The length of the story mark character (U+E000 to U+E1FF, three bytes) starting at `i`, else 0.
[[nodiscard]] std::size_t mark_at(std::string_view text, std::size_t i) noexcept;

// [SECTION] Pasting (paste.cpp): each change is one edit, refusals name "edit.paste" except those
// of "edit.pasteInto".
/// Text from outside: CR LF and lone CR made LF, story marks left out; "the clipboard holds no
/// text" when nothing is left.
[[nodiscard]] std::expected<std::string, EngineError> outside_text(std::string_view text);
/// A copy of the story without its table, footnote, cross-reference, endnote and U+E010 marks,
/// each deleted with what it holds; anchors, index references, anchored objects and variables
/// stay.
[[nodiscard]] doc::Story strip_objects(const doc::Story& story);
/// Adds to `target` what the pasted stories and items name of another document's definitions
/// (`styles`, `swatches`) and `target` lacks: paragraph, character, object, table and cell styles
/// with their based-on chains and the styles those name, and the swatches all of them use with
/// the bases of tints and the swatches of gradient stops. A name the target has keeps the target's
/// definition, and what only that definition names is not brought.
void carry_definitions(doc::Document& target, const doc::Styles& styles, const doc::SwatchList& swatches,
                       std::span<const base::Shared<doc::Story>> stories, const doc::ItemList& items);
/// At the insertion point: the copied objects anchored (none of them a text frame, outside cells
/// and notes), else the copied fragment when `formatted` and the text is absent or is the copied
/// text, else plain text through "text.insert".
[[nodiscard]] CmdResult paste_text(Session& session, const std::optional<std::string>& text, bool formatted);
/// "edit.paste": at the insertion point, else outside text as a new text frame, else the copied
/// objects on the spread, keeping their distance from its spine or left edge.
[[nodiscard]] CmdResult paste(Session& session, const base::json::Value& params);
/// "edit.pasteInPlace": "edit.paste" without text and without the offset.
[[nodiscard]] CmdResult paste_in_place(Session& session, const base::json::Value& params);
/// "edit.pasteWithoutFormatting": plain text at the insertion point (an empty text counts).
[[nodiscard]] CmdResult paste_without_formatting(Session& session, const base::json::Value& params);
/// "edit.pasteInto": the copied objects nested in a graphic or empty frame, centred in it unless
/// they overlap it.
[[nodiscard]] CmdResult paste_into(Session& session, const base::json::Value& params);

// [SECTION] Previews (preview.cpp)
/// "edit.preview": runs `command` from the document as the preview found it; the first call opens
/// the interaction under `label`, and cancels it again when that first run fails.
[[nodiscard]] CmdResult preview(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult commit_preview(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult cancel_preview(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::edit
