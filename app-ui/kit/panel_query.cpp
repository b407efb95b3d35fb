/*
 * Answers queries by running session commands and remembering the results in the context's
 * temporary memory, in two separate memos. `query` copies answers out of one that is emptied at
 * the end of the pass; `kept_query` shares answers from a short list that outlives it. Both look
 * for an entry whose whole key matches the active document's state, and otherwise run the command
 * and store the result only if the document is still the same afterwards. Their hits and misses
 * are counted together.
 */
#include "app-ui/kit/panel_query.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "doc/document.h"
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

// The hook is registered once per context, guarded by a flag that lives in the memo itself. That
// is why the hook clears the entries and leaves the memo in place: removing it would lose the
// counts and register the hook again.
Memo& memo(ui::Context& ctx) {
  Memo& m = ctx.memory().temporary_or(ui::MemoryId::of("panel-query-memo"), Memo{});
  if (!m.hooked) {
    m.hooked = true;
    ctx.on_end_pass("panel-query-memo", [](ui::Context& c, const ui::PassEnd&) {
      if (Memo* held = c.memory().temporary<Memo>(ui::MemoryId::of("panel-query-memo"))) held->entries.clear();
    });
  }
  return m;
}

/// An answer of `kept_query`, under everything it depends on. The document is held, so its
/// address cannot be reused by a later value while the answer is kept.
struct Kept {
  std::string id;
  std::string params;
  std::uint64_t uid = 0;
  std::uint64_t revision = 0;
  base::Shared<doc::Document> doc;
  doc::Selection selection;
  std::shared_ptr<const base::json::Value> answer;
};
struct KeptMemo {
  std::vector<Kept> entries;
};

}  // namespace

// Lets go of the documents the entries hold as well. Answers already handed out stay valid, since
// their callers share ownership.
void forget_kept(ui::Context& ctx) { ctx.memory().remove(ui::MemoryId::of("panel-query-kept")); }

std::shared_ptr<const base::json::Value> kept_query(AppCore& app, ui::Context& ctx, std::string_view id,
                                                    const base::json::Value& params) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) {
    // Nothing held for documents that are gone.
    forget_kept(ctx);
    return nullptr;
  }
  Memo& stats = memo(ctx);
  std::vector<Kept>& kept = ctx.memory().temporary_or(ui::MemoryId::of("panel-query-kept"), KeptMemo{}).entries;
  // The dumped text stands for the parameters in the key, so two values match when they dump
  // alike.
  std::string key = params.dump();
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (it->id == id && it->params == key && it->uid == state->uid && it->revision == state->revision &&
        it->doc.same_object(state->doc) && it->selection == state->selection) {
      ++stats.stats.hits;
      // The most recently asked last.
      std::rotate(it, it + 1, kept.end());
      return kept.back().answer;
    }
  ++stats.stats.misses;
  // The key is captured before the command runs, so the check below compares with the state the
  // question was asked in.
  Kept e{std::string(id), std::move(key), state->uid, state->revision, state->doc, state->selection, nullptr};
  engine::CmdResult r = app.session.execute(id, params);
  if (r && !r->is_null()) e.answer = std::make_shared<const base::json::Value>(std::move(*r));
  std::shared_ptr<const base::json::Value> answer = e.answer;
  const engine::DocState* after = std::as_const(app.session).active();
  // The command may have changed, switched or closed the active document; its answer is still
  // returned, but not kept.
  if (!after || after->uid != e.uid || after->revision != e.revision || !after->doc.same_object(e.doc)) return answer;
  // Entries of another value of the same document, or of a closed one, can never be asked again.
  std::erase_if(kept, [&](const Kept& k) {
    return (k.uid == e.uid && !k.doc.same_object(e.doc)) || !app.session.index_of_uid(k.uid);
  });
  // Hits move their entry to the back, so the front is the least recently asked. After A, B, C, D
  // and a hit on A the order is B, C, D, A, and a new answer pushes out B.
  if (kept.size() >= k_kept_answers) kept.erase(kept.begin());
  kept.push_back(std::move(e));
  return answer;
}

std::optional<base::json::Value> query(AppCore& app, ui::Context& ctx, std::string_view id,
                                       const base::json::Value& params) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return std::nullopt;
  Memo& m = memo(ctx);
  std::string key = params.dump();
  for (const Entry& e : m.entries)
    if (e.id == id && e.params == key && e.uid == state->uid && e.revision == state->revision &&
        e.selection == state->selection) {
      ++m.stats.hits;
      // An entry without an answer is a hit too: a query that failed is not run again in the same
      // pass.
      return e.answer;
    }
  ++m.stats.misses;
  Entry e{std::string(id), std::move(key), state->uid, state->revision, state->selection, std::nullopt};
  engine::CmdResult r = app.session.execute(id, params);
  if (r && !r->is_null()) e.answer = std::move(*r);
  // A query that changed the document is never remembered: the key would name the older revision.
  const engine::DocState* after = std::as_const(app.session).active();
  std::optional<base::json::Value> answer = e.answer;
  if (after && after->uid == e.uid && after->revision == e.revision) memo(ctx).entries.push_back(std::move(e));
  return answer;
}

QueryStats query_stats(ui::Context& ctx) { return memo(ctx).stats; }

}  // namespace vt::app_ui::panels
