/*
 * Answers a panel's question by executing a session command, and keeps the answer so that an
 * identical request later in the same toolkit pass costs a lookup. The memo lives in the toolkit's
 * temporary memory and its entries are dropped when the pass ends, while the hit and miss counts
 * stay.
 */
#include "app-ui/panels/query.h"

#include <string>
#include <utility>
#include <vector>

#include "app-ui/app/app.h"
#include "doc/selection.h"
#include "engine/session.h"
#include "ui/memory.h"

namespace vt::app_ui::panels {
namespace {

struct Entry {
  std::string id;
  std::string params;
  std::uint64_t uid = 0;
  std::uint64_t revision = 0;
  doc::Selection selection;
  std::optional<base::json::Value> answer;
};
struct Memo {
  std::vector<Entry> entries;
  QueryStats stats;
  bool hooked = false;
};

Memo& memo(ui::Context& ctx) {
  Memo& m = ctx.memory().temporary_or(ui::MemoryId::of("panel-query-memo"), Memo{});
  if (!m.hooked) {
    // Set before registering, so the end-of-pass hook is added once per memo and not once per
    // call.
    m.hooked = true;
    ctx.on_end_pass("panel-query-memo", [](ui::Context& c, const ui::PassEnd&) {
      if (Memo* held = c.memory().temporary<Memo>(ui::MemoryId::of("panel-query-memo"))) held->entries.clear();
    });
  }
  return m;
}

}  // namespace

std::optional<base::json::Value> query(VellumtroveApp& app, ui::Context& ctx, std::string_view id,
                                       const base::json::Value& params) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return std::nullopt;
  Memo& m = memo(ctx);
  std::string key = params.dump();
  for (const Entry& e : m.entries)
    if (e.id == id && e.params == key && e.uid == state->uid && e.revision == state->revision &&
        e.selection == state->selection) {
      ++m.stats.hits;
      return e.answer;
    }
  ++m.stats.misses;
  // The key is copied before the command runs, because the command may change the document that
  // `state` points to.
  Entry e{std::string(id), std::move(key), state->uid, state->revision, state->selection, std::nullopt};
  engine::CmdResult r = app.session.execute(id, params);
  // A failed or null answer leaves the entry empty; it is remembered too, so the same failing
  // query is not run again this pass.
  if (r && !r->is_null()) e.answer = std::move(*r);
  // A query that changed the document is never remembered: the key would name the older revision.
  const engine::DocState* after = std::as_const(app.session).active();
  std::optional<base::json::Value> answer = e.answer;
  if (after && after->uid == e.uid && after->revision == e.revision) memo(ctx).entries.push_back(std::move(e));
  return answer;
}

QueryStats query_stats(ui::Context& ctx) { return memo(ctx).stats; }

}  // namespace vt::app_ui::panels
