#pragma once
// Which text a formatting command changes (`format_targets`), and the one piece of formatting that
// lives outside the document: the pending typing format a character attribute set at a caret
// leaves for the text typed next at that very caret.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/char_attrs.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "doc/story.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Document;
}

namespace vt::engine {

class Session;

/// The pending typing format. Keyed by the document state's `view_id`, which lasts as long as the
/// state, rather than its `uid`, which recovery may replace; never saved with a document.
struct TypingFormat {
  /// Where it was made: its story, nested text and range decide when it is in effect; its frame is
  /// not compared.
  doc::TextSel selection;
  /// Overrides the next typed text takes.
  doc::CharAttrs attrs;
  /// Keys, as the commands' JSON named them, whose overrides the next typed text loses; each once.
  /// Applied after `attrs`, so a key in both is cleared.
  std::vector<std::string> cleared;
  std::uint64_t doc_view = 0;
};

}  // namespace vt::engine

namespace vt::engine::cmd::text {

/// One stretch of text a formatting command changes: in the story's own text, or in the table cell
/// or footnote `cell` names (then `story` holds the table or note). start == end is a caret.
struct Target {
  std::optional<doc::CellAddr> cell;
  doc::StoryId story;
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Target&, const Target&) = default;
};

/// The targets of the active document's selection in order: the owner cells of a cell selection
/// (a merged cell once), else with no text selection the stories of the selected text frames (each
/// once, whole), else the text selection's range. Empty without a document; never fails.
[[nodiscard]] std::vector<Target> format_targets(const Session& session);
/// `format_targets`, as the other families (lists, styles, colours) call it.
[[nodiscard]] std::vector<Target> format_targets_pub(const Session& session);

/// The pending typing format when it is in effect: a document is active with a text selection,
/// the format was made in that document state, in the same story and nested text, over the same
/// range. Otherwise none, and the format stays held.
[[nodiscard]] const TypingFormat* typing_format(const Session& session);
/// Lays `format` over `attrs`: its attributes replace, then its cleared keys are removed (a key
/// `attrs` does not know is ignored).
void apply_typing_format(doc::CharAttrs& attrs, const TypingFormat& format);
/// The character format in effect at the target: its first character's, or at a caret the format
/// typed text would take, with the pending format merged when it belongs to exactly this target.
[[nodiscard]] std::expected<doc::CharFormat, EngineError> effective_char_format(const Session& session,
                                                                                const Target& target);
/// Renames the swatch `from` to `to` in the pending format's four colour references, when it was
/// made in the active document state (its selection is not compared).
void rename_typing_swatch(Session& session, std::string_view from, std::string_view to);
/// Drops the pending typing format: what caret placement, selection, undo and redo, and note
/// navigation do.
void drop_typing_format(Session& session);

/// Whether two text selections address the same text: the same story and the same nested text.
[[nodiscard]] bool same_text(const doc::TextSel& a, doc::StoryId story, const std::optional<doc::CellAddr>& cell);

// [SECTION] Character formatting (chars.cpp)

/// The type sizes character attributes may set, in points, both ends included.
inline constexpr double k_min_char_size = 0.1;
inline constexpr double k_max_char_size = 1296.0;

/// Sets the character attributes of the JSON object `attrs` (null clears an override) on the
/// formatting targets. A caret in a non-empty paragraph changes no text: the attributes become the
/// pending typing format; an empty paragraph with a return of its own has that return formatted as
/// well; an empty story has its one run formatted. Refusals name "type.char", whichever command
/// called.
CmdResult format_chars(Session& session, const base::json::Value& attrs);
/// Lays `attrs` over the runs of each target's range, then clears the `cleared` keys there; a caret
/// formats the one run of an empty text, or the return of an empty paragraph, and nothing else.
/// Targets whose text is missing are skipped.
void apply_char_attrs(doc::Document& document, std::span<const Target> targets, const doc::CharAttrs& attrs,
                      std::span<const std::string> cleared);
/// Refuses, for the command `id`, a size outside k_min_char_size..k_max_char_size and a fill naming
/// no swatch of the document (with a near match as hint). Nothing else is checked.
[[nodiscard]] std::expected<void, EngineError> validate_char_fill(const doc::Document& document,
                                                                  const doc::CharAttrs& attrs, std::string_view id);
/// "type.bold" (`bold`) and "type.italic": another style of each run's family with the wanted
/// weight or slant, the width kept. The new state is read once, from what the selection attributes
/// report at the first target.
CmdResult link_style(Session& session, const base::json::Value& params, bool bold);
/// The character flags whose local override a toggle reads.
enum class CharFlag { kenten, tate_chu_yoko, warichu };
/// Whether the first target's first character (at a caret, the one before it) has the flag set
/// to true by its own overrides; a style's value, an unset flag and no target count as off.
[[nodiscard]] bool char_flag_on(const Session& session, CharFlag flag);

// [SECTION] Paragraph formatting (paras.cpp)

/// Sets the paragraph attributes of the JSON object `attrs` on every paragraph the targets touch.
/// Keys are checked against the default attributes; each paragraph then reads partial values (a
/// rule's named fields) over its own resolved attributes. Refusals name "type.para".
CmdResult format_paras(Session& session, const base::json::Value& attrs);
/// "type.rotateRoman" and "type.romanWordBreak" (`id`, attribute `key`): "on", or the opposite of
/// the first target's paragraph, set on every paragraph.
CmdResult para_toggle(Session& session, const base::json::Value& params, std::string_view id, std::string_view key);

}  // namespace vt::engine::cmd::text
