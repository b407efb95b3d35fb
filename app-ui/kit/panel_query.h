#pragma once
// A memo for the direct queries panels repeat within a frame ("type.selectionAttrs",
// "transform.info", "table.get", "ink.list" …): the first panel to ask runs the query on the
// session, the others in the same pass get its answer. An answer is kept under the command, its
// parameters, the active document's uid and revision and its selection, so a change to any of them
// is a miss; and the whole memo is dropped at the end of every pass, so nothing outlives the frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels {

/// The query's answer, or none when it failed or no document is open.
[[nodiscard]] std::optional<base::json::Value> query(AppCore& app, ui::Context& ctx, std::string_view id,
                                                     const base::json::Value& params);

/// As `query`, for a query whose answer is large and depends on the document and its selection
/// alone ("table.get" of a long table): the answer is kept across passes, shared, and asked again
/// only when the active document's value, uid, revision or selection differ from those it was
/// asked under; null when it failed or no document is open.
[[nodiscard]] std::shared_ptr<const base::json::Value> kept_query(AppCore& app, ui::Context& ctx,
                                                                  std::string_view id,
                                                                  const base::json::Value& params);
/// Drops every answer `kept_query` holds, so the next one asks again.
void forget_kept(ui::Context& ctx);
/// Answers `kept_query` holds at most, the least recently asked going first.
inline constexpr std::size_t k_kept_answers = 4;

struct QueryStats {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
};
/// Hits and misses of the memo since the context was made.
[[nodiscard]] QueryStats query_stats(ui::Context& ctx);

}  // namespace vt::app_ui::panels
