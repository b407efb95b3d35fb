#pragma once
// Placing page items relative to each other or to the page ("object.align", "object.distribute"),
// the Gap tool's move ("gap.move") and step and repeat ("edit.stepAndRepeat").
//
// Positions are spread coordinates. A target inside groups is measured on the spread (its bounds
// through the enclosing groups) and its offset taken back through the inverse of their linear
// part, so it lands where the reference says on the page whatever its groups' transforms.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/engine_error.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::object {

/// At most this many offsets, and item copies with group contents, per step and repeat.
inline constexpr std::uint64_t k_step_repeat_limit = 1000;
/// Offsets of step and repeat stay within ± this many points.
inline constexpr double k_step_offset_limit = 1e9;

/// A candidate of the Gap tool: a top-level item with its bounds.
struct GapCandidate {
  doc::ItemId id;
  geom::Rect bounds;
};

struct Gap {
  /// 'x': objects left and right of the point; 'y': above and below.
  char axis = 'x';
  double low = 0.0;
  double high = 0.0;
  std::vector<doc::ItemId> before;
  std::vector<doc::ItemId> after;
};

/// The rectangle the targets align to, by "to" (page, margins, spread, keyObject, else the
/// targets' union); none when no target names an item or the first one's spread is missing.
[[nodiscard]] std::optional<geom::Rect> align_reference(const doc::Document& document,
                                                        std::span<const doc::ItemId> ids, std::string_view to,
                                                        bool key_counts, std::optional<doc::ItemId> key);
/// The gap around the point on either axis (the narrower when both; x on a tie); none when no
/// object bounds it on either axis.
[[nodiscard]] std::optional<Gap> find_gap(std::span<const GapCandidate> candidates, geom::Point at,
                                          const geom::Rect& page);

[[nodiscard]] std::expected<double, EngineError> step_repeat_delta(const base::json::Value& params,
                                                                   std::string_view key);
[[nodiscard]] std::expected<std::uint64_t, EngineError> step_repeat_count(const base::json::Value& params,
                                                                          std::string_view key);
[[nodiscard]] std::expected<geom::Vec2, EngineError> checked_step_offset(std::uint64_t i, std::uint64_t j, double dx,
                                                                         double dy);
[[nodiscard]] std::expected<std::vector<geom::Vec2>, EngineError> step_repeat_offsets(
    const base::json::Value& params, double dx, double dy);
/// The targets to copy (repeats and members of other targets dropped), refused when none exists
/// or the copies with their contents would pass the limit.
[[nodiscard]] std::expected<std::vector<doc::ItemId>, EngineError> checked_step_repeat_targets(
    const doc::Document& document, std::span<const doc::ItemId> ids, std::size_t offsets);

[[nodiscard]] CmdResult align(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult distribute(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult gap_move(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult step_and_repeat(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::object
