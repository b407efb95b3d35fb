#pragma once
// Cell and table styles: created (from given settings or a cell's look), edited and applied. An
// edit carries into every cell or table that uses the style or a style based on it, in the same
// undo step. Based-on names are never looked up: a chain that loops or names a missing style
// still resolves, since every walk stops after `doc::k_max_style_chain` names.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/table_styles.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::table {

[[nodiscard]] CmdResult cell_style_create(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult cell_style_apply(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult cell_style_edit(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult table_style_create(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult table_style_apply(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult table_style_edit(Session& session, const base::json::Value& params);

/// A complete stroke from the partial stroke `value` over the default stroke; none for absent or
/// null. The stroke reader's refusals name `id`.
[[nodiscard]] std::expected<std::optional<doc::CellStroke>, EngineError> stroke_param(const Session& session,
                                                                                     const base::json::Value* value,
                                                                                     std::string_view id);
/// The cell style settings the parameters give, laid over `style`; absent ones keep theirs.
[[nodiscard]] std::expected<void, EngineError> cell_style_fields(doc::CellStyle& style, const base::json::Value& params,
                                                                 const std::optional<doc::CellStroke>& stroke,
                                                                 std::string_view id);
/// The same for a table style; it never refuses.
void table_style_fields(doc::TableStyle& style, const base::json::Value& params,
                        const std::optional<doc::CellStroke>& border);

/// The styles (name, based-on name) whose chain reaches `name` within the chain limit, the style
/// itself included, in list order.
[[nodiscard]] std::vector<std::string> dependent_styles(
    std::string_view name, std::span<const std::pair<std::string, std::optional<std::string>>> styles);
/// Every cell of every story's tables naming one of `names` takes that style again, flattened
/// through its chain. Only the stories holding such a cell change.
void reapply_cell_styles(doc::Document& document, std::span<const std::string> names);

}  // namespace vt::engine::cmd::table
