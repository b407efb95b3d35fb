#pragma once
// Family "load_styles": paragraph and character styles brought from another document, native or
// IDML (through the IDML import seam).
// "style.load.list" shows what the file offers and where it clashes; "style.load" brings the
// chosen styles with the styles, swatches and numbered lists they name.
//
// Contracts:
// - The other file is read anew by each command, through the placing commands' reader (and so the
//   file-access policy) and the native reader with its limits, and dropped afterwards. Nothing of
//   it reaches the document but the planned styles, the swatches and lists they name and the
//   export tags of the loaded styles.
// - The document changes in one edit at the end, or not at all: every refusal comes before it.
// - A loaded style's references follow renames of the loaded styles; the document's own styles
//   are never rewritten.
// - A file holding two styles of one name offers the first only, the one its lookups find: the
//   document never gets two styles of a name from it.
// - Work is linear in the styles and swatches of both documents: every lookup by name is hashed.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "engine/seams.h"

namespace vt::engine::cmd::load_styles {

inline constexpr std::string_view k_load = "style.load";
inline constexpr std::string_view k_list = "style.load.list";
/// The placeholder styles, never loaded.
inline constexpr std::string_view k_no_paragraph_style = "[No Paragraph Style]";
inline constexpr std::string_view k_no_character_style = "[None]";

/// What to do with a loaded style whose name the document defines differently.
enum class Policy : std::uint8_t { redefine, use_existing, auto_rename };

/// What happens to one source style of one kind.
enum class Action : std::uint8_t { keep, add, replace, rename };

/// Hashes names of any string type, so that lookups by view make no string.
struct NameHash {
  using is_transparent = void;
  [[nodiscard]] std::size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};

/// The plan and the outcome for one kind of style.
struct Kind {
  std::vector<std::string> added;
  std::vector<std::string> replaced;
  /// By source name; a name without an entry is not loaded.
  std::unordered_map<std::string, Action, NameHash, std::equal_to<>> actions;
  /// Source name → new name, ordered by source name.
  std::map<std::string, std::string> renamed;

  /// Replaces `name` by its new name when this kind renamed it.
  void follow(std::string& name) const;
  /// {"added", "replaced", "renamed"}.
  [[nodiscard]] base::json::Value report() const;
  [[nodiscard]] bool changes() const { return !added.empty() || !replaced.empty() || !renamed.empty(); }
};

/// Which kind of style a loaded entry is.
enum class StyleKind : std::uint8_t { paragraph, character };
using Loaded = std::vector<std::pair<StyleKind, std::string>>;

/// "style.load" and "style.load.list".
[[nodiscard]] std::vector<CommandSpec> specs();

/// "style.load.list" {path | base64, name?}.
[[nodiscard]] CmdResult list(Session& session, const base::json::Value& request);
/// "style.load" {path | base64, name?, paragraph?, character?, conflicts?}.
[[nodiscard]] CmdResult load(Session& session, const base::json::Value& request);

/// The other document; refusals are invalid parameters of `command`, an IDML package's the
/// importer's text (its links never read).
[[nodiscard]] std::expected<doc::Document, EngineError> source(const Seams& seams, const base::json::Value& request,
                                                               std::string_view command);
/// The names given under `key` ("paragraph" or "character"): none (all) when absent or null.
[[nodiscard]] std::expected<std::optional<std::vector<std::string>>, EngineError> names(
    const base::json::Value& request, std::string_view key);
/// "conflicts": redefine when absent or null.
[[nodiscard]] std::expected<Policy, EngineError> policy(const base::json::Value& request);

/// The paragraph and character plans for bringing the requested styles (all when none are named)
/// from `source` into `target`.
[[nodiscard]] std::expected<std::pair<Kind, Kind>, EngineError> plan(
    const doc::Document& target, const doc::Document& source, const std::optional<std::vector<std::string>>& paragraph,
    const std::optional<std::vector<std::string>>& character, Policy policy);

/// Copies the source's export tag of `source_name` to `new_name` in the target, or removes the
/// target's tag of `new_name` when the source has none. `kind` is 'p' or 'c'.
void carry_export_tag(const doc::Styles& source, doc::Styles& target, char kind, std::string_view source_name,
                      std::string_view new_name);

/// Copies of the source swatches named, with the bases of tints among them (and theirs), in source
/// order, that the target lacks; the first of each name only.
[[nodiscard]] std::vector<color::Swatch> missing_swatches(const doc::Document& target, const doc::Document& source,
                                                          const std::set<std::string, std::less<>>& names);

/// Refuses the first loaded style, in order, that its based-on name would make part of a cycle.
[[nodiscard]] std::expected<void, EngineError> check_based_on_cycles(const doc::Styles& styles, const Loaded& loaded);

}  // namespace vt::engine::cmd::load_styles
