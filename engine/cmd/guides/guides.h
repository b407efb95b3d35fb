#pragma once
// The ruler guide family: adding, moving, deleting, listing and selecting guides, locking column
// guides, the guide grids, and the check that keeps the selected guides valid between commands.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/selection.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine {
struct DocState;
class Session;
}  // namespace vt::engine

namespace vt::engine::cmd::guides {

/// Positions lie within this many points either way, inclusive.
inline constexpr double k_max_position = 1'000'000.0;
/// At most this many guides named or made by one command.
inline constexpr std::size_t k_max_guides = 10'000;
/// Rows and columns of a grid.
inline constexpr std::uint64_t k_max_divisions = 1000;
inline constexpr double k_max_gutter = 1'000'000.0;
inline constexpr double k_default_gutter = 12.0;

/// The eleven declarations in registry order, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

// [SECTION] Reading parameters (each refusal names command `id`)
/// "page" and "index" first, then the spread.
[[nodiscard]] std::expected<doc::GuideSel, EngineError> guide_ref(const base::json::Value& object, std::string_view id);
/// None when "guides" is absent.
[[nodiscard]] std::expected<std::optional<std::vector<doc::GuideSel>>, EngineError> guides_param(
    const base::json::Value& params, std::string_view id);
[[nodiscard]] std::expected<std::optional<std::size_t>, EngineError> optional_usize(const base::json::Value& params,
                                                                                    std::string_view key,
                                                                                    std::string_view id);
[[nodiscard]] std::expected<double, EngineError> guide_position(std::string_view id, double position);

// [SECTION] Guides of a document

/// A set of guide addresses sized once for at most `n` of them, open addressing in one allocation:
/// the check after every command runs one over the whole guide selection.
class GuideSet {
 public:
  explicit GuideSet(std::size_t n);
  /// True when `g` was not yet in the set.
  bool insert(const doc::GuideSel& g);
  /// Slots looked at so far, over all inserts.
  [[nodiscard]] std::size_t probes() const noexcept { return probes_; }

 private:
  std::vector<std::optional<doc::GuideSel>> slots_;
  std::size_t probes_ = 0;
};
[[nodiscard]] std::expected<void, EngineError> check_editable(const doc::Document& d, const doc::GuideSel& g,
                                                              std::string_view id);
[[nodiscard]] bool selectable(const doc::Document& d, const doc::GuideSel& g);
/// The spread's page under x; none without the spread or pages.
[[nodiscard]] std::optional<std::size_t> page_at(const doc::Document& d, doc::SpreadRef spread, double x);
/// Removes the distinct guides named and renumbers the selected ones; the number removed.
[[nodiscard]] std::expected<std::size_t, EngineError> remove_guides(doc::Document& d, doc::Selection& selection,
                                                                    std::span<const doc::GuideSel> guides,
                                                                    std::string_view id);
/// Whether every guide address of `before` still names a guide of the same orientation in `after`.
[[nodiscard]] bool same_guide_addresses(const doc::Document& before, const doc::Document& after);
/// Empties or trims the selected guides after command `id`; `base` is the document before it when
/// the same document stayed active.
void keep_selection_valid(DocState& state, const doc::Document* base, const doc::Selection& before,
                          std::string_view id);

// [SECTION] Commands
CmdResult add(Session& session, const base::json::Value& params);
CmdResult move_guide(Session& session, const base::json::Value& params);
CmdResult move_by(Session& session, const base::json::Value& params);
CmdResult delete_guides(Session& session, const base::json::Value& params);
CmdResult lock_column_guides(Session& session, const base::json::Value& params);
CmdResult select(Session& session, const base::json::Value& params);
CmdResult select_all(Session& session, const base::json::Value& params);

// [SECTION] Guide grids
/// The divisions under `key`, 0 when absent.
[[nodiscard]] std::expected<std::uint64_t, EngineError> guide_divisions(const base::json::Value& params,
                                                                        std::string_view key);
/// The gutter under `key`, 12 when absent.
[[nodiscard]] std::expected<double, EngineError> guide_gutter(const base::json::Value& params, std::string_view key);
/// The guides one axis adds to one page.
[[nodiscard]] std::uint64_t guide_count(std::uint64_t divisions, double gutter);
/// The positions along [start, end] in increasing order of division; the error is the reason alone.
[[nodiscard]] std::expected<std::vector<double>, std::string_view> grid_positions(std::uint64_t divisions, double start,
                                                                                  double end, double gutter);
CmdResult create_guides(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::guides
