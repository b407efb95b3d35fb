#pragma once
// Family "find": Find/Change of text (literal with caret escapes, or GREP through the composer's
// `Grep`), the Find Next walk the session remembers in a `FindContext`, and Find/Change of page
// items by their paint, opacity, kind, layer and label.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "compose/grep.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "engine/command.h"
#include "engine/seams.h"

namespace vt::engine {
class Session;
struct DocState;
}  // namespace vt::engine

namespace vt::engine::cmd::find {

/// The family's five declarations in registry order, built afresh on each call.
[[nodiscard]] std::vector<CommandSpec> specs();

/// Listings stop at this many matches.
inline constexpr std::size_t k_max_listed = 10'000;

// [SECTION] Text (text.cpp)

/// Where a search looks.
struct Domain {
  enum class Kind : std::uint8_t { document, story_of_selection, selection, one_story };
  Kind kind = Kind::document;
  /// The story of the one-story domain.
  doc::StoryId story;
  /// A non-negative integer "story" wins; then "scope" "selection" or "story"; anything else is
  /// the whole document. Nothing is refused.
  [[nodiscard]] static Domain from_params(const base::json::Value& params);
  friend bool operator==(const Domain&, const Domain&) = default;
};

/// One searchable text: a story's own text, or (with `cell`) the text of a cell of its table, and
/// a byte range of it.
struct Target {
  doc::StoryId story;
  std::optional<doc::CellAddr> cell;
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Target&, const Target&) = default;
};

/// The request's search text and switches.
struct Query {
  std::string find;
  bool grep = false;
  bool case_sensitive = false;
  bool whole_word = false;
  [[nodiscard]] static Query from_params(const base::json::Value& params);
  friend bool operator==(const Query&, const Query&) = default;
};

/// `text` with the caret escapes ("^p", "^t", "^n", "^#", "^_", "^=", "^-", "^s", then "^^")
/// replaced, each over the whole result of the one before.
[[nodiscard]] std::string metachars(std::string_view text);
/// The compiled search of the request; refusals name "find".
[[nodiscard]] std::expected<compose::grep::Grep, EngineError> build(const base::json::Value& params);

/// The text of a target: the story's (or the cell's) bytes from `start` to `end`.
[[nodiscard]] std::expected<std::string, EngineError> target_text(const doc::Document& document, doc::StoryId story,
                                                                  const std::optional<doc::CellAddr>& cell,
                                                                  std::size_t start, std::size_t end);

/// "find.find", "find.next" and "find.change".
CmdResult find(Session& session, const base::json::Value& params);
CmdResult find_next(Session& session, const base::json::Value& params);
CmdResult change(Session& session, const base::json::Value& params);

/// The selection made valid in the story's changed text: the start clamped and moved back to a
/// character boundary, a range's end clamped and moved on to one, the direction kept.
void repair_selection(doc::TextSel& selection, std::string_view text);

/// Whether two requests search the same domain (kind, and the story of the one-story domain).
[[nodiscard]] bool same_find_domain(const base::json::Value& a, const base::json::Value& b);

/// The `FindContext` the session would use for this request: its own, continued or restarted, or
/// a new one. Refusals name "find".
[[nodiscard]] std::expected<FindContext, EngineError> scope(const Session& session, const base::json::Value& params);

/// Whether the context still applies to the document state: same open document, the very value
/// it searched, the same revision and the same selection. The session's `find_is_current` seam.
[[nodiscard]] bool is_current(const FindContext& context, const DocState& state);

/// Fills the family's seam.
void fill_find_seams(Seams& seams);

// [SECTION] Objects (objects.cpp)

/// The items meeting the criteria of the parameters, spreads then parent spreads, each item
/// before its members.
[[nodiscard]] std::vector<doc::ItemId> find_objects(const doc::Document& document, const base::json::Value& params);

/// "find.objects" and "find.changeObjects".
CmdResult objects(Session& session, const base::json::Value& params);
CmdResult change_objects(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::find

namespace vt::engine {

/// The state of a Find Next walk: what was searched, over which targets, and where it stands. It
/// is used only while `cmd::find::is_current`, so the text it holds is always the document's.
struct FindContext {
  doc::Selection selection;
  std::weak_ptr<const doc::Document> document;
  std::uint64_t document_id = 0;
  std::uint64_t revision = 0;
  cmd::find::Domain domain;
  cmd::find::Query query;
  /// Shared between copies: built once for the context and never changed.
  std::shared_ptr<const std::vector<cmd::find::Target>> targets;
  std::shared_ptr<const std::vector<std::size_t>> order;
  /// Into `order`; past its end when the walk is exhausted.
  std::size_t cursor = 0;
  bool last_match = false;
  std::size_t last_match_end = 0;
  /// Where the next search begins in the current target's text; none past the end.
  std::optional<std::size_t> position;
  /// The current target's text, fetched once per target: the index into `targets` it belongs to.
  std::shared_ptr<const std::string> text;
  std::size_t text_of = 0;
  /// The search `query` compiles to, once a command has compiled it.
  std::optional<compose::grep::Grep> grep;

  /// Takes over the state's revision and selection: the selection the walk made is no change.
  void acknowledge(const DocState& state);
  /// The walk from its start: see the find family.
  [[nodiscard]] std::expected<void, EngineError> restart(const DocState& state);
  /// Past an empty match at `offset` of the current target's `text`: one character on, or at its
  /// end the next target.
  void advance_empty(std::string_view text, std::size_t offset);
  /// To the next target in the order, from its start.
  void next_target();
};

}  // namespace vt::engine
