#pragma once
// Family "fonts": the fonts the active document's text asks for by name and how the font database
// resolves them ("font.list"), replacing one of them in the text, the styles and the composite
// fonts ("font.replace"), and rescanning the font folders ("font.reload").
//
// Contracts:
// - `used_fonts` of a document handle is worked out once per (stories, style sheets, font scope,
//   font database generation): the handles it keeps stop their addresses being reused, and a value
//   never changes while held, so a kept answer never stands for another document. Preflight reads
//   the same answer, so the two cannot disagree.
// - The walk over nested texts (`for_each_story`) stops below `k_max_nesting` levels.
// - "font.replace" changes the document in one `Session::edit`, or not at all.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/shared.h"
#include "engine/command.h"

namespace vt::doc {
class CharAttrs;
struct Document;
class Story;
}  // namespace vt::doc

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::fonts {

/// Levels of nested texts (table cells, footnotes, endnotes) entered below a document story.
inline constexpr std::size_t k_max_nesting = 32;

/// One row of "font.list".
struct UsedFont {
  std::string family, style;
  std::uint64_t characters = 0;
  bool missing = false;
  /// The family is there without the style; false when `missing`.
  bool style_missing = false;
  /// "bundled", "added", "installed" or "document"; none when `missing`.
  std::optional<std::string_view> source;
  /// "missing", "styleSubstitute" or "exact".
  std::string_view match_status;
  std::string resolved_family, resolved_style;
  std::string replacement_family, replacement_style;

  /// The row's object, keys in field order.
  [[nodiscard]] base::json::Value to_json() const;
  friend bool operator==(const UsedFont&, const UsedFont&) = default;
};
using UsedFonts = std::vector<UsedFont>;

/// Every text of the document once: the stories of its story map in id order, each followed by
/// the texts of its table cells (tables in key order), footnotes and endnotes, depth first.
void for_each_story(const doc::Document& document, const std::function<void(const doc::Story&)>& visit);
/// One story's texts in the same order: the story, then its tables' cells, footnotes and endnotes.
void for_each_text(const doc::Story& story, const std::function<void(const doc::Story&)>& visit);

/// The rows worked out afresh: one per (family, style) the text asks for after styles are
/// resolved, composite fonts counted per character under their entries' fonts; rows with a missing
/// family or style first, each group in byte order of (family, style).
[[nodiscard]] UsedFonts used_fonts(const doc::Document& document);
/// The same, remembered for the handle's value (see the contracts above).
[[nodiscard]] std::shared_ptr<const UsedFonts> used_fonts(const base::Shared<doc::Document>& document);
/// How many times the rows were worked out afresh, on any thread.
[[nodiscard]] std::uint64_t used_fonts_passes() noexcept;

/// A style's character attributes: when they set the family (ASCII case ignored) and, with `style`
/// given, the style too, the family becomes `to_family` and, when given, the style `to_style`.
/// Whether they matched.
bool swap(doc::CharAttrs& attrs, std::string_view family, std::optional<std::string_view> style,
          std::string_view to_family, std::optional<std::string_view> to_style);

/// "font.list": the active document's rows as an array.
[[nodiscard]] CmdResult list(Session& session, const base::json::Value& params);
/// "font.replace" {family, style?, toFamily, toStyle?, redefineStyles?} → {changed}.
[[nodiscard]] CmdResult replace(Session& session, const base::json::Value& params);
/// "font.reload" → {cataloged, changed: [path]}.
[[nodiscard]] CmdResult reload(Session& session, const base::json::Value& params);

/// The family's declarations, in menu order.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::fonts
