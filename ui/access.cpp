#include "ui/access.h"

#include <algorithm>
#include <unordered_map>

#include "ui/memory.h"
#include "ui/pass_number.h"

namespace vt::ui::access {

namespace {

struct Tree {
  std::uint64_t pass = 0;
  std::vector<Node> nodes;
  /// Where each widget's node is, so that publishing costs the same however many came before.
  std::unordered_map<WidgetId, std::size_t> index;
};

struct Sent {
  Request request;
  std::uint64_t pass = 0;
};

struct Queue {
  std::vector<Sent> requests;
};

bool stale(const Sent& s, std::uint64_t pass) noexcept { return s.pass + 1 < pass; }

MemoryId tree_key() { return MemoryId::of("plait-ui-access-tree"); }
MemoryId queue_key() { return MemoryId::of("plait-ui-access-requests"); }

Tree& tree(Context& ctx) {
  const std::uint64_t pass = pass_number(ctx, k_main_viewport);
  Tree& t = ctx.memory().temporary_or(tree_key(), Tree{pass, {}, {}});
  if (t.pass != pass) t = Tree{pass, {}, {}};
  return t;
}

/// This pass's tree, or the last pass's while this one has published nothing yet (as when the
/// assistive layer reads it between passes).
const Tree* readable(Context& ctx) {
  const Tree* t = ctx.memory().temporary<Tree>(tree_key());
  if (!t || t->pass + 1 < pass_number(ctx, k_main_viewport)) return nullptr;
  return t;
}

}  // namespace

void publish(Context& ctx, Node node) {
  Tree& t = tree(ctx);
  const auto [at, added] = t.index.try_emplace(node.id, t.nodes.size());
  if (added)
    t.nodes.push_back(std::move(node));
  else
    t.nodes[at->second] = std::move(node);
}

std::vector<Node> nodes(Context& ctx) {
  const Tree* t = readable(ctx);
  return t ? t->nodes : std::vector<Node>{};
}

std::optional<Node> node(Context& ctx, WidgetId id) {
  const Tree* t = readable(ctx);
  if (!t) return std::nullopt;
  const auto it = t->index.find(id);
  if (it == t->index.end()) return std::nullopt;
  return t->nodes[it->second];
}

void send(Context& ctx, Request request) {
  const std::uint64_t pass = pass_number(ctx, k_main_viewport);
  Queue& q = ctx.memory().temporary_or(queue_key(), Queue{});
  // Requests whose widget was not shown since the pass after they came are for no one: the queue
  // stays as small as one pass's requests.
  std::erase_if(q.requests, [&](const Sent& s) { return stale(s, pass); });
  q.requests.push_back({request, pass});
}

std::vector<Request> take(Context& ctx, WidgetId target) {
  std::vector<Request> out;
  Queue* q = ctx.memory().temporary<Queue>(queue_key());
  if (!q) return out;
  const std::uint64_t pass = pass_number(ctx, k_main_viewport);
  std::erase_if(q->requests, [&](const Sent& s) {
    if (stale(s, pass)) return true;
    if (s.request.target != target) return false;
    out.push_back(s.request);
    return true;
  });
  return out;
}

}  // namespace vt::ui::access
