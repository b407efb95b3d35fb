#pragma once
// The style family's colour module: the check that text nested through table cells, footnotes and
// endnotes stays within the depth every walk over a document's text may assume, and the
// availability test of the Eyedropper.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine_error.h"

namespace vt::doc {
class Story;
struct Document;
}  // namespace vt::doc

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::style {

/// The deepest level text may nest below a story: its own text is level 0, a cell's or note's text
/// one below the text holding it.
inline constexpr std::size_t k_max_text_nesting = 32;

/// Nothing when every story of `document` nests within `k_max_text_nesting` levels, else the
/// invalid-parameters error of `id`: "story nesting exceeds 32 levels".
[[nodiscard]] std::expected<void, EngineError> check_text_nesting(const doc::Document& document, std::string_view id);

/// Holds `within` so that callers write `check_text_nesting::within`: a name before `::` is
/// looked up among types and namespaces only, so the function above does not hide it.
struct check_text_nesting {
  /// Whether `text`, lying `depth` levels down, and everything nested in it stay within
  /// `k_max_text_nesting`. Walks an explicit list, so a hostile document cannot exhaust the stack;
  /// it stops at the first text too deep.
  [[nodiscard]] static bool within(const doc::Story& text, std::size_t depth);
};

/// "color.sample": "no document open" without a document; available with a text or cell
/// selection, else when an item is selected ("nothing selected").
[[nodiscard]] std::optional<std::string> has_text_or_selection(const Session& session);

}  // namespace vt::engine::cmd::style
