/*
 * Builds, copies, compares, frees, lists and checks the values of a docking layout. Copy and
 * equality recurse through mutually calling helpers that carry a depth and fault past 64, while
 * destruction and validation loop, so neither uses more call stack on a deeper tree.
 * `Layout::validate` runs one `Validator` first over the main tree and then over each floating
 * window, so node counts, panel ids and dock sides add up across them, and the first broken rule
 * ends the walk. The panel listings feed one output vector under one cap, and `contains` searches
 * those listings. The geometry predicates at the end are shared by the checks.
 */
#include "ui/docking/model.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "base/fault.h"
#include "ui/docking/walk_internal.h"

namespace vt::ui::docking {

namespace {

using Kind = decltype(Node::kind);

constexpr std::string_view k_not_validated = "docking tree deeper than the limit: it was not validated";

// Clamps at the maximum instead of wrapping, since a wrapped node count could fall back under
// `k_max_nodes` and pass the limit check.
std::size_t saturating_add(std::size_t a, std::size_t b) noexcept {
  return b > std::numeric_limits<std::size_t>::max() - a ? std::numeric_limits<std::size_t>::max() : a + b;
}

Kind clone_kind(const Node& node, std::size_t depth);

// `depth` is that of the child itself, so callers add one. A missing child stays missing in the
// copy, which lets half-built or moved-from splits be copied.
std::unique_ptr<Node> clone_child(const std::unique_ptr<Node>& child, std::size_t depth) {
  if (!child) return nullptr;
  auto out = std::make_unique<Node>();
  out->kind = clone_kind(*child, depth);
  return out;
}

Kind clone_kind(const Node& node, std::size_t depth) {
  // Checked on entry, before the node's children are touched, so the recursion is at most 65
  // levels of nodes deep, 0 to 64.
  VT_CHECK(depth <= k_max_depth, k_not_validated);
  switch (node.kind.index()) {
    case 0: {
      const Split& s = std::get<Split>(node.kind);
      Split out;
      out.axis = s.axis;
      out.size = s.size;
      out.first = clone_child(s.first, depth + 1);
      out.second = clone_child(s.second, depth + 1);
      return out;
    }
    case 1: return std::get<Tabs>(node.kind);
    case 2: return std::get<Stack>(node.kind);
    default: return std::get<Dock>(node.kind);
  }
}

bool equal_nodes(const Node& a, const Node& b, std::size_t depth);

bool equal_children(const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b, std::size_t depth) {
  // Two missing children are equal; one missing and one present are not. Past this line both
  // pointers can be dereferenced.
  if (!a || !b) return !a && !b;
  return equal_nodes(*a, *b, depth);
}

bool equal_splits(const Split& a, const Split& b, std::size_t depth) {
  // Cheap fields come first, so subtrees are walked only when axis and size agree, and the second
  // pair only when the first pair matched.
  return a.axis == b.axis && a.size == b.size && equal_children(a.first, b.first, depth + 1) &&
         equal_children(a.second, b.second, depth + 1);
}

bool equal_nodes(const Node& a, const Node& b, std::size_t depth) {
  VT_CHECK(depth <= k_max_depth, k_not_validated);
  // The alternatives must match before the switch, because it looks at `a` alone and `std::get` on
  // `b` would throw for a different one.
  if (a.kind.index() != b.kind.index()) return false;
  switch (a.kind.index()) {
    case 0: return equal_splits(std::get<Split>(a.kind), std::get<Split>(b.kind), depth);
    case 1: return std::get<Tabs>(a.kind) == std::get<Tabs>(b.kind);
    case 2: return std::get<Stack>(a.kind) == std::get<Stack>(b.kind);
    default: return std::get<Dock>(a.kind) == std::get<Dock>(b.kind);
  }
}

// Frees a tree without recursion and without allocating: while the root's first child is a split,
// rotate it up (its second child becomes the old root's first); once the first child is a leaf or
// gone, free it and step to the second child. Every node a rotation moves ends up nearer to being
// freed, so the whole costs one pass.
void free_tree(std::unique_ptr<Node> root) noexcept {
  while (root) {
    auto* split = std::get_if<Split>(&root->kind);
    if (!split) {
      root.reset();
      return;
    }
    if (!split->first) {
      std::unique_ptr<Node> next = std::move(split->second);
      root.reset();  // no children left: its destructor does not walk
      root = std::move(next);
      continue;
    }
    auto* left = std::get_if<Split>(&split->first->kind);
    if (!left) {
      // The first child is a leaf here, so its destructor has nothing to walk. The next turn finds
      // `first` empty and moves on to the second child.
      split->first.reset();
      continue;
    }
    // With root R = (L = (a, b), c), these four moves give L = (a, R = (b, c)). `split` and `left`
    // stay valid because only ownership moves, not the nodes. `b` must leave `left->second` before
    // R goes in, or the assignment would free it.
    std::unique_ptr<Node> up = std::move(split->first);
    split->first = std::move(left->second);
    left->second = std::move(root);
    root = std::move(up);
  }
}

bool finite_within(float v) noexcept { return std::isfinite(v) && std::fabs(v) <= k_max_coordinate; }

// The panel ids seen by one validate, as an open table, at most half full and doubled as it
// fills: no allocation per id, so a check costs by nodes. A slot is 32 bits, 16 of the id's hash
// and its position in `ids_` plus one, so a probe reads the id itself only when the bits agree
// (a read of the tree is a cache miss in a large layout), and the largest table (8,192 slots)
// stays far below the size the allocator maps afresh, and page faults, on every call.
class IdSet {
 public:
  // The table size starts at a power of two and only doubles, which the `hash & mask` indexing
  // relies on. 32 ids is half of 64 slots, the most held before the first growth.
  IdSet() : slots_(64, 0) { ids_.reserve(32); }

  [[nodiscard]] std::size_t size() const noexcept { return ids_.size(); }

  /// False when `id` was already there. At most `k_max_panels` ids.
  bool insert(const PanelId& id) {
    // Growth must come before `find`, whose result is a reference into `slots_` that growing would
    // leave dangling. The 33rd id gives 66 > 64 and doubles the table to 128.
    if ((ids_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t hash = std::hash<std::string_view>{}(id);
    std::uint32_t& slot = find(id, hash);
    if (slot) return false;
    // Stores the address, not a copy, so the layout must stay unchanged while the set is in use.
    // Pushing first makes `ids_.size()` the position plus one, so an occupied slot is never zero,
    // the mark of an empty one.
    ids_.push_back(&id);
    slot = tag(hash) | std::uint32_t(ids_.size());
    return true;
  }

 private:
  static_assert(k_max_panels < 0xFFFF, "a slot holds an id's position in 16 bits");
  // Takes the top 16 bits of the 64-bit value while probing starts from the low bits, so ids that
  // land in the same slot still tend to differ in tag.
  static std::uint32_t tag(std::size_t hash) noexcept { return std::uint32_t(std::uint64_t(hash) >> 48) << 16; }

  // Returns the slot holding `id`, or the empty slot where it belongs. The loop ends because the
  // table is at most half full, so an empty slot always exists.
  std::uint32_t& find(const PanelId& id, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t want = tag(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      std::uint32_t& slot = slots_[i];
      if (!slot || ((slot & 0xFFFF0000u) == want && *ids_[(slot & 0xFFFFu) - 1] == id)) return slot;
    }
  }

  void grow() {
    std::vector<std::uint32_t> old(slots_.size() * 2, 0);
    // After the swap `old` holds the previous slots and `slots_` the zeroed table of twice the
    // size.
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint32_t slot : old) {
      if (!slot) continue;
      const std::size_t hash = std::hash<std::string_view>{}(*ids_[(slot & 0xFFFFu) - 1]);
      std::size_t i = hash & mask;
      while (slots_[i]) i = (i + 1) & mask;
      // The slot value moves unchanged, since neither the tag nor the position depends on the
      // table size. No ids are compared on the way because those already stored are distinct.
      slots_[i] = slot;
    }
  }

  std::vector<std::uint32_t> slots_;
  std::vector<const PanelId*> ids_;
};

// A node waiting to be checked. The edge flags tell whether it touches the start or end edge of
// the main tree, which decides if a dock may stand there.
struct Item {
  const Node* node;
  std::size_t depth;
  bool start_edge;
  bool end_edge;
};

// One walk over the whole layout: the node counter and the panel-id set span the main tree and
// every floating window.
class Validator {
 public:

  std::expected<void, DockError> tree(const Node& root, bool in_window) {
    work_.clear();
    // Both flags are true for the main root, so a dock that is the whole tree may be on either
    // side; in a window both are false.
    work_.push_back({&root, 0, !in_window, !in_window});
    while (!work_.empty()) {
      const Item item = work_.back();
      work_.pop_back();
      // 2.1
      nodes_ = saturating_add(nodes_, 1);
      // Tested before the node's contents are read: depth 64 and the 8,192nd node pass, depth 65
      // and the 8,193rd do not.
      if (item.depth > k_max_depth || nodes_ > k_max_nodes) return std::unexpected(DockError::limit_exceeded);
      std::expected<void, DockError> r;
      switch (item.node->kind.index()) {
        case 0: r = split(std::get<Split>(item.node->kind), item); break;
        case 1: r = tabs(std::get<Tabs>(item.node->kind)); break;
        case 2: r = stack(std::get<Stack>(item.node->kind)); break;
        default: r = dock(std::get<Dock>(item.node->kind), item, in_window); break;
      }
      if (!r) return r;
    }
    return {};
  }

 private:
  std::expected<void, DockError> add(const PanelId& panel) {
    // The count is tested first, so once 4,096 ids are seen another one reports `limit_exceeded`
    // even if it is a duplicate. This also keeps positions within the 16 bits of a slot.
    if (seen_.size() >= k_max_panels) return std::unexpected(DockError::limit_exceeded);
    if (!seen_.insert(panel)) return std::unexpected(DockError::duplicate_panel);
    return {};
  }

  std::expected<void, DockError> tab_list(const std::vector<PanelId>& panels, std::size_t active) {
    if (panels.size() > k_max_list) return std::unexpected(DockError::limit_exceeded);
    // This would refuse an empty list too, but both callers test for that earlier and report
    // `invalid_geometry` instead.
    if (active >= panels.size()) return std::unexpected(DockError::active_out_of_bounds);
    for (const PanelId& p : panels)
      if (auto r = add(p); !r) return r;
    return {};
  }

  // 2.2
  std::expected<void, DockError> tabs(const Tabs& t) {
    if (t.panels.empty()) return std::unexpected(DockError::invalid_geometry);
    return tab_list(t.panels, t.active);
  }

  // 2.3
  std::expected<void, DockError> stack(const Stack& s) {
    if (s.entries.empty()) return std::unexpected(DockError::invalid_geometry);
    if (s.entries.size() > k_max_list) return std::unexpected(DockError::limit_exceeded);
    for (const StackEntry& e : s.entries) {
      if (!valid_height(e.height)) return std::unexpected(DockError::invalid_geometry);
      if (auto r = add(e.panel); !r) return r;
    }
    return {};
  }

  // 2.4; in a floating window (3.2) any dock is out of place.
  std::expected<void, DockError> dock(const Dock& d, const Item& item, bool in_window) {
    if (in_window) return std::unexpected(DockError::unsupported_placement);
    const bool start = d.side == Side::start;
    if (!(start ? item.start_edge : item.end_edge)) return std::unexpected(DockError::unsupported_placement);
    // A reference to the flag of this dock's side, so the second dock on the same side is refused.
    // A dock without columns is accepted and still takes its side.
    bool& seen_side = start ? start_dock_ : end_dock_;
    if (seen_side) return std::unexpected(DockError::unsupported_placement);
    if (d.columns.size() > k_max_list) return std::unexpected(DockError::limit_exceeded);
    seen_side = true;
    for (const Column& c : d.columns) {
      if (!valid_column_width(c.width)) return std::unexpected(DockError::invalid_geometry);
      if (c.iconic_width && !valid_column_width(*c.iconic_width)) return std::unexpected(DockError::invalid_geometry);
      if (c.groups.empty()) return std::unexpected(DockError::invalid_geometry);
      // Columns and groups count as nodes although they are not `Node` objects: a column of 3
      // groups adds 4. The count is checked before the groups are walked.
      nodes_ = saturating_add(nodes_, saturating_add(1, c.groups.size()));
      if (nodes_ > k_max_nodes) return std::unexpected(DockError::limit_exceeded);
      for (const Group& g : c.groups) {
        if (g.panels.empty()) return std::unexpected(DockError::invalid_geometry);
        if (!valid_height(g.height)) return std::unexpected(DockError::invalid_geometry);
        if (auto r = tab_list(g.panels, g.active); !r) return r;
      }
    }
    return {};
  }

  // 2.5; a split missing a child (possible only when built in code) is refused as malformed.
  std::expected<void, DockError> split(const Split& s, const Item& item) {
    if (!valid_size(s.size) || !s.first || !s.second) return std::unexpected(DockError::invalid_geometry);
    // Only a horizontal split passes edges on: `first` keeps the start edge, `second` the end
    // edge. Under a vertical split neither child keeps one, so a start dock is reachable only
    // through `first` children of horizontal splits, and an end dock only through `second`
    // children.
    const bool across = s.axis == SplitAxis::horizontal;
    // `second` is pushed first because the list is taken from the back. `first` and its whole
    // subtree are then checked before it, which fixes which error is reported.
    work_.push_back({s.second.get(), item.depth + 1, false, across && item.end_edge});
    work_.push_back({s.first.get(), item.depth + 1, across && item.start_edge, false});
    return {};
  }

  IdSet seen_;
  std::vector<Item> work_;
  std::size_t nodes_ = 0;
  bool start_dock_ = false;
  bool end_dock_ = false;
};

std::uint64_t random_start() noexcept {
  std::uint64_t bits = 0;
  // `std::random_device` may throw both when built and when read, and an exception leaving this
  // `noexcept` function would end the program.
  try {
    std::random_device device;
    bits = (std::uint64_t(device()) << 32) ^ std::uint64_t(device());
  } catch (...) {
    // No entropy source: the clock still differs between runs.
    bits = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
  }
  // Clears the top bit, so the start is below 2^63 and at least 2^63 ids follow before the counter
  // wraps.
  return bits >> 1;
}

}  // namespace

std::string_view message(DockError error) noexcept {
  switch (error) {
    case DockError::limit_exceeded: return "docking layout exceeds its size or depth limit";
    case DockError::duplicate_panel: return "panel occurs in more than one docking location";
    case DockError::missing_panel: return "source panel is not present in the docking layout";
    case DockError::missing_destination: return "docking destination is no longer present";
    case DockError::active_out_of_bounds: return "active docking tab is out of bounds";
    case DockError::invalid_geometry: return "docking geometry is not finite and bounded";
    case DockError::unsupported_placement: return "docking destination does not support this placement";
    case DockError::not_permitted: return "this panel does not allow the requested docking operation";
    case DockError::newer_version: return "docking data was saved by a newer version";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from an integer.
  return "unknown docking error";
}

Split::Split(SplitAxis axis_, SplitSize size_, Node first_, Node second_)
    : axis(axis_),
      size(size_),
      first(std::make_unique<Node>(std::move(first_))),
      second(std::make_unique<Node>(std::move(second_))) {}

// This split counts as depth 0, so its children start at 1, the same numbering as when a `Node`
// holding it is copied.
Split::Split(const Split& other)
    : axis(other.axis), size(other.size), first(clone_child(other.first, 1)), second(clone_child(other.second, 1)) {}

Split& Split::operator=(const Split& other) {
  // The copy is complete before anything here changes, so a fault while copying leaves this split
  // as it was, and `other` may lie inside its tree.
  if (this != &other) *this = Split(other);
  return *this;
}

Split& Split::operator=(Split&& other) noexcept {
  // Taken out first: freeing the old children may free the node `other` sits in.
  Split taken(std::move(other));
  axis = taken.axis;
  size = taken.size;
  // The swaps hand the old children to `taken`, which frees them on return, after this split has
  // its new value. On self-assignment they put the same children back.
  std::swap(first, taken.first);
  std::swap(second, taken.second);
  return *this;
}

bool operator==(const Split& a, const Split& b) { return equal_splits(a, b, 0); }

Node::Node(const Node& other) : kind(clone_kind(other, 0)) {}

Node& Node::operator=(const Node& other) {
  if (this != &other) kind = clone_kind(other, 0);
  return *this;
}

Node& Node::operator=(Node&& other) noexcept {
  // Moving into a local first detaches the new value from the old tree, which the next line frees,
  // possibly together with `other`. A moved-from split keeps its alternative but has no children,
  // so `validate` refuses it.
  Kind taken = std::move(other.kind);
  kind = std::move(taken);
  return *this;
}

Node::~Node() {
  if (auto* split = std::get_if<Split>(&kind)) {
    // Moving the children out leaves null pointers for the `Split` member's own destructor, which
    // would otherwise destroy the tree by recursion.
    free_tree(std::move(split->first));
    free_tree(std::move(split->second));
  }
}

bool operator==(const Node& a, const Node& b) { return equal_nodes(a, b, 0); }

Node tabs(std::vector<PanelId> panels, std::size_t active) { return Node(Tabs{std::move(panels), active}); }

// Nothing is checked here: the rectangle and the tree are judged only by `Layout::validate`.
// `native` and the monitor fields stay absent.
Floating Floating::make(Node root, Bounds rect) {
  Floating out;
  out.id = fresh_window_id();
  out.root = std::move(root);
  out.rect = rect;
  return out;
}

Floating Floating::single(std::vector<PanelId> panels, std::size_t active, Bounds rect) {
  return make(tabs(std::move(panels), active), rect);
}

std::vector<std::string_view> Floating::panels() const {
  std::vector<std::string_view> out;
  append_tree_panels(root, out, k_max_panels);
  return out;
}

bool Floating::contains(std::string_view panel) const {
  // Searches only what `panels` lists, so a panel beyond its cap is reported as absent.
  for (std::string_view p : panels())
    if (p == panel) return true;
  return false;
}

bool operator==(const Floating& a, const Floating& b) {
  // The tree is compared last, so its recursive walk, and the fault past depth 64, happens only
  // when all the other fields agree.
  return a.rect == b.rect && a.native == b.native && a.monitor == b.monitor && a.monitor_size == b.monitor_size &&
         a.minimized == b.minimized && a.root == b.root;
}

std::expected<void, DockError> Layout::validate() const {
  // 1.
  if (floating.size() > k_max_floating) return std::unexpected(DockError::limit_exceeded);
  Validator v;
  // 2.
  if (root)
    if (auto r = v.tree(*root, false); !r) return r;
  // 3.
  for (const Floating& w : floating) {
    // A window's own geometry is checked before its tree, so a window wrong in both reports
    // `invalid_geometry`.
    if (!valid_rect(w.rect) || (w.native && !valid_rect(*w.native)) || !valid_monitor(w.monitor, w.monitor_size))
      return std::unexpected(DockError::invalid_geometry);
    if (auto r = v.tree(w.root, true); !r) return r;
  }
  return {};
}

std::vector<std::string_view> Layout::panels() const {
  std::vector<std::string_view> out;
  if (root) append_tree_panels(*root, out, k_max_panels);
  // Caps the windows visited as well as the ids, since windows that add no panels would never fill
  // `out` and end the loop.
  const std::size_t windows = std::min(floating.size(), k_max_floating);
  for (std::size_t i = 0; i < windows && out.size() < k_max_panels; ++i)
    append_tree_panels(floating[i].root, out, k_max_panels);
  return out;
}

bool Layout::contains(std::string_view panel) const {
  for (std::string_view p : panels())
    if (p == panel) return true;
  return false;
}

WindowId fresh_window_id() noexcept {
  // A function-local static is initialised exactly once, whichever thread comes first.
  static std::atomic<std::uint64_t> counter{random_start()};
  // Relaxed order is enough: the atomic increment alone gives each caller a different value, and
  // no other data is published through it.
  return counter.fetch_add(1, std::memory_order_relaxed);
}

// Limits each number, not the far edges: x = 1,000,000 with width 1,000,000 passes although the
// right edge lies at 2,000,000.
bool valid_rect(const Bounds& r) noexcept {
  return finite_within(r.x) && finite_within(r.y) && finite_within(r.width) && finite_within(r.height) &&
         r.width > 0.0f && r.height > 0.0f;
}

bool valid_size(SplitSize size) noexcept {
  // Both ends are allowed, so a ratio of 0 or 1 passes while 1.5 passes only as a fixed size.
  const float high = size.kind == SplitSize::Kind::ratio ? 1.0f : k_max_coordinate;
  return std::isfinite(size.value) && size.value >= 0.0f && size.value <= high;
}

bool valid_height(std::optional<float> height) noexcept {
  return !height || (std::isfinite(*height) && *height >= 0.0f && *height <= k_max_coordinate);
}

bool valid_monitor(const std::optional<Monitor>& monitor, const std::optional<Extent>& size) noexcept {
  if (monitor && !(valid_rect(monitor->rect) && std::isfinite(monitor->scale) && monitor->scale > 0.0f)) return false;
  // Borrows the column width rule for its range, above 0 and up to 1,000,000. Size and monitor are
  // judged separately, so either may be present alone.
  if (size && !(valid_column_width(size->width) && valid_column_width(size->height))) return false;
  return true;
}

bool valid_column_width(float width) noexcept {
  // Zero is refused here, unlike in `valid_height`, where a height of 0 passes.
  return std::isfinite(width) && width > 0.0f && width <= k_max_coordinate;
}

}  // namespace vt::ui::docking
