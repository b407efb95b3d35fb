#pragma once
// Family "preflight": the findings that would spoil the active document's output, as the query
// "preflight.run" and as `check`, which the panels call each time they draw their list.
//
// `check` answers the list it worked out last while the document value, the font database's
// generation and the minimum resolution are the ones it was worked out for: the kept document
// handle stops its address being reused, and a document value never changes, so a kept list can
// never stand for another document. For another value of the document with the same rest (styles,
// settings, parents, assets and the like) it keeps what each story and each spread gave and looks
// again only at the stories whose value changed or that share a spread with a change, and at the
// spreads that changed or show such a story; the list is the same as one worked out afresh.
// Anything else composes through the session's cache.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::preflight {

/// The resolution below which placed images are reported when the caller names none.
inline constexpr double k_default_min_ppi = 150;
/// Missing characters listed in one finding; the rest are counted.
inline constexpr std::size_t k_listed_glyphs = 20;
/// Nested compositions (table cells, notes) searched below a frame.
inline constexpr std::uint32_t k_max_nesting = 16;

/// One finding.
struct Issue {
  /// "error" or "warning".
  std::string_view severity;
  std::string_view kind;
  std::string message;
  std::optional<std::uint64_t> item;
  /// Counted from 0 over the pages of every document spread.
  std::optional<std::uint64_t> page;

  /// {"item"?, "kind", "message", "page"?, "severity"}, the item as a plain number.
  [[nodiscard]] base::json::Value to_json() const;
  friend bool operator==(const Issue&, const Issue&) = default;
};

/// The family's one declaration, "preflight.run".
[[nodiscard]] std::vector<CommandSpec> specs();

/// The findings on the active document in step order; empty without one.
[[nodiscard]] std::vector<Issue> check(Session& session, double min_ppi);

/// The same list worked out afresh, nothing kept used or changed.
[[nodiscard]] std::vector<Issue> check_afresh(Session& session, double min_ppi);

/// What `check` looked at again, counted since the program started.
struct Checked {
  /// Stories composed and read.
  std::uint64_t stories = 0;
  /// Document spreads whose items were walked.
  std::uint64_t spreads = 0;
};
[[nodiscard]] Checked checked() noexcept;

/// "preflight.run": "minPpi" when it is a JSON number, else 150 → {errors, issues, warnings}.
[[nodiscard]] CmdResult run(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::preflight
