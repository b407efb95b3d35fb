/*
 * Converts docking trees, floating windows and whole layouts to JSON values and back. Flat records
 * go through schema objects, while trees go through a writer and a reader that recurse with the
 * current depth, so both stop at the same limit. The tree, window and layout readers fill local
 * values and move them out at the very end, so a failed read leaves the destination untouched.
 * Text output first asks `unwritable`, because the writers fault on a tree they cannot take
 * instead of reporting it. A layout read ends by making its window ids distinct.
 */
#include "ui/docking/json.h"

#include "base/json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/fault.h"
#include "ui/docking/json_internal.h"

namespace vt::ui::docking {
using json_internal::fail;
using json_internal::put;
using json_internal::read_into;
namespace json = base::json;
using json::Out;
using json::Status;
using json::Value;

namespace {

// Shared by `read_node` and `stack_groups`, so a tree nested in the JSON and a chain built from a
// list of groups are refused with the same text.
json::Error too_deep() { return {fmt::format("docking tree nested deeper than {} levels", k_max_read_depth)}; }

// [SECTION] Schemas of the plain records

const json::Record<Tabs>& tabs_schema() {
  // Built on the first call and shared from then on, as are the other schemas here; initialising a
  // local static is thread-safe.
  static const auto s = json::Record<Tabs>("Tabs").field("panels", &Tabs::panels, json::required).field(
      "active", &Tabs::active, json::required);
  return s;
}

const json::Record<Stack>& stack_schema() {
  static const auto s = json::Record<Stack>("Stack").field("entries", &Stack::entries, json::required);
  return s;
}

const json::Record<Dock>& dock_schema() {
  static const auto s =
      json::Record<Dock>("Dock").field("side", &Dock::side, json::required).field("columns", &Dock::columns, json::required);
  return s;
}

const json::Record<StackEntry>& stack_entry_schema() {
  static const auto s = json::Record<StackEntry>("StackEntry")
                            .field("panel", &StackEntry::panel, json::required)
                            .field("open", &StackEntry::open, json::required)
                            .field("height", &StackEntry::height);
  return s;
}

// Used for the groups of a `Column` and for the "groups" form of a floating window. A group may
// lack its height; `stack_groups` then fills in a mean.
const json::Record<Group>& group_schema() {
  static const auto s = json::Record<Group>("Group")
                            .field("panels", &Group::panels, json::required)
                            .field("active", &Group::active, json::required)
                            .field("minimized", &Group::minimized)
                            .field("height", &Group::height);
  return s;
}

const json::Record<Column>& column_schema() {
  static const auto s = json::Record<Column>("Column")
                            .field("groups", &Column::groups, json::required)
                            .field("width", &Column::width, json::required)
                            .field("iconic", &Column::iconic)
                            .field("iconic_width", &Column::iconic_width);
  return s;
}

const json::Record<Monitor>& monitor_schema() {
  static const auto s = json::Record<Monitor>("Monitor")
                            .field("name", &Monitor::name)
                            .field("rect", &Monitor::rect, json::required)
                            .field("scale", &Monitor::scale, json::required);
  return s;
}

// [SECTION] Trees

constexpr std::array<std::string_view, 4> k_node_kinds{"Split", "Tabs", "Stack", "Dock"};

// Declared ahead because `write_split` and `write_node` call each other.
void write_node(Out& o, const Node& node, std::size_t depth);

// `depth` is the level of this split itself; both children are written one level further down,
// where `write_node` checks the limit again.
void write_split(Out& o, const Split& s, std::size_t depth) {
  VT_CHECK(s.first && s.second, "a split without a child cannot be written");
  o.begin_object();
  o.key("axis");
  put(o, s.axis);
  o.key("size");
  put(o, s.size);
  o.key("first");
  write_node(o, *s.first, depth + 1);
  o.key("second");
  write_node(o, *s.second, depth + 1);
  o.end_object();
}

void write_node(Out& o, const Node& node, std::size_t depth) {
  // `unwritable` refuses such a tree first; here it would only exhaust the stack.
  VT_CHECK(depth <= k_max_read_depth, "a docking tree deeper than its reader takes cannot be written");
  o.begin_object();
  // The variant's index picks the name, so `k_node_kinds` must list the names in the order of the
  // variant's alternatives. The result is an object with one key, such as {"Tabs": {"panels":
  // [...], "active": 0}}.
  o.key(k_node_kinds[node.kind.index()]);
  if (const auto* s = std::get_if<Split>(&node.kind))
    write_split(o, *s, depth);
  else if (const auto* t = std::get_if<Tabs>(&node.kind))
    tabs_schema().write(o, *t);
  else if (const auto* st = std::get_if<Stack>(&node.kind))
    stack_schema().write(o, *st);
  else
    dock_schema().write(o, std::get<Dock>(node.kind));
  o.end_object();
}

Status read_node(const Value& v, Node& out, std::size_t depth);

// Expects the fields inside "Split", not the tagged object around them; `read_node` has already
// taken that off.
Status read_split(const Value& v, Node& out, std::size_t depth) {
  if (!v.is_object()) return fail(json::invalid_type(v, "struct variant Node::Split"));
  SplitAxis axis{};
  SplitSize size;
  Node first;
  Node second;
  // One flag per required key, at the same position as in `k_keys` below; the two orders must stay
  // in step or the wrong field is reported missing.
  bool seen[4] = {};
  for (const auto& [key, val] : v.items()) {
    // Starts as success, so an unknown key matches no branch and is passed over.
    Status s;
    if (key == "axis") {
      seen[0] = true;
      s = read_into(val, axis);
    } else if (key == "size") {
      seen[1] = true;
      s = read_into(val, size);
    } else if (key == "first") {
      // The child's depth is checked on entry to `read_node`, before anything of it is built, so
      // the recursion is bounded even for a value parsed with a larger nesting limit.
      seen[2] = true;
      s = read_node(val, first, depth + 1);
    } else if (key == "second") {
      seen[3] = true;
      s = read_node(val, second, depth + 1);
    }
    if (!s) return s;
  }
  // Missing keys are reported in this order, not in that of the input: an object with just
  // "second" fails on "axis".
  constexpr std::string_view k_keys[] = {"axis", "size", "first", "second"};
  for (std::size_t i = 0; i < 4; ++i)
    if (!seen[i]) return fail(json::missing_field(k_keys[i]));
  out = Node(Split(axis, size, std::move(first), std::move(second)));
  return {};
}

// Reads one leaf kind through its schema into a fresh value; the node is replaced once that has
// succeeded.
template <class K>
Status read_kind(const json::Record<K>& schema, const Value& v, Node& out) {
  K k;
  if (Status s = schema.read(v, k); !s) return s;
  out = Node(std::move(k));
  return {};
}

Status read_node(const Value& v, Node& out, std::size_t depth) {
  // The root is depth 0, so a node exactly `k_max_read_depth` levels below it is still read and
  // the next one down is refused.
  if (depth > k_max_read_depth) return fail(too_deep());
  const auto t = json_internal::tagged(v, k_node_kinds);
  if (!t) return fail(t.error());
  // The case numbers are positions in `k_node_kinds`. `tagged` returns no position outside that
  // list, so the default can only be "Dock".
  switch (t->kind) {
    case 0: return read_split(*t->fields, out, depth);
    case 1: return read_kind(tabs_schema(), *t->fields, out);
    case 2: return read_kind(stack_schema(), *t->fields, out);
    default: return read_kind(dock_schema(), *t->fields, out);
  }
}

// [SECTION] Floating windows

/// The "groups" form: tab groups stacked top to bottom, each split giving its group its share of
/// the heights from there down.
Status stack_groups(const std::vector<Group>& groups, Node& out) {
  // Must come first: with no groups, `size() - 1` below would wrap around and `back()` would have
  // no element to return.
  if (groups.empty()) return fail(json::invalid_length(0, "at least one group"));
  // n groups make a chain of n - 1 splits: past the reader's depth it is refused like a deep tree.
  if (groups.size() - 1 > k_max_read_depth) return fail(too_deep());
  // A height that is absent, not finite, zero or negative counts as not given: it stays out of the
  // mean and is replaced by it.
  const auto valid = [](const Group& g) { return g.height && std::isfinite(*g.height) && *g.height > 0.0f; };
  double sum = 0.0;
  std::size_t count = 0;
  for (const Group& g : groups)
    if (valid(g)) {
      sum += *g.height;
      ++count;
    }
  // In double: a mean or a total of floats cannot overflow there.
  const double mean = count > 0 ? sum / double(count) : 1.0;
  // With heights 100, none and 300 the sum is 400 over 2 groups, so the middle one gets 200. When
  // no group has a usable height, each counts as 1 and they share the space equally.
  const auto height = [&](const Group& g) { return valid(g) ? double(*g.height) : mean; };
  // The tree is built from the bottom up. It starts as the last group alone, which is also the
  // whole result when there is just one group, since the loop then never runs.
  Node tree = tabs(groups.back().panels, groups.back().active);
  double total = height(groups.back());
  // Visits the second to last group first and index 0 last, so the first group ends up in the
  // outermost split.
  for (std::size_t i = groups.size() - 1; i-- > 0;) {
    const double h = height(groups[i]);
    total += h;
    // `total` already includes this group, so the ratio is its share of itself and everything
    // below it. Heights 100, 200 and 300 give 200 / 500 = 0.4 for the inner split, then 100 / 600,
    // about 0.167, for the outer one. Both heights and total are positive, so nothing is divided
    // by zero.
    const double ratio = std::clamp(h / total, 0.0, 1.0);
    tree = Node(Split(SplitAxis::vertical, SplitSize::ratio(float(ratio)), tabs(groups[i].panels, groups[i].active),
                      std::move(tree)));
  }
  out = std::move(tree);
  return {};
}

// `t` is the tab set held by the root of `f`. `read_json` rebuilds that root from "panels" and
// "active" alone.
void write_older(Out& o, const Floating& f, const Tabs& t) {
  o.begin_object();
  o.key("id");
  o.unsigned_integer(f.id);
  o.key("panels");
  put(o, t.panels);
  o.key("active");
  put(o, t.active);
  o.key("rect");
  put(o, f.rect);
  o.end_object();
}

void write_current(Out& o, const Floating& f) {
  o.begin_object();
  o.key("id");
  o.unsigned_integer(f.id);
  o.key("root");
  write_node(o, f.root, 0);
  o.key("rect");
  put(o, f.rect);
  // From here on, keys are written just when they have something to say; for a key left out, the
  // reader keeps the default of `Floating`.
  if (f.native) {
    o.key("native");
    put(o, *f.native);
  }
  if (f.monitor) {
    o.key("monitor");
    put(o, *f.monitor);
  }
  if (f.monitor_size) {
    o.key("monitor_size");
    put(o, *f.monitor_size);
  }
  if (f.minimized) {
    o.key("minimized");
    o.boolean(true);
  }
  o.end_object();
}

// [SECTION] What a text could not carry back

/// A tree the writer could not write: deeper than the reader takes, or a split missing a child
/// (possible only in code). Iterative, stopping at the first.
std::optional<std::string> tree_problem(const Node& root, std::string_view field) {
  // An explicit work list instead of recursion: the tree may be far deeper than the limit, and
  // walking it must not exhaust the call stack that the limit protects.
  std::vector<std::pair<const Node*, std::size_t>> work{{&root, 0}};
  while (!work.empty()) {
    const auto [node, depth] = work.back();
    work.pop_back();
    // The same bound as in `write_node` and `read_node`; the three must agree for a tree passed
    // here to be written and read back.
    if (depth > k_max_read_depth) return fmt::format("`{}` is nested deeper than {} levels", field, k_max_read_depth);
    if (const auto* s = std::get_if<Split>(&node->kind)) {
      if (!s->first || !s->second) return fmt::format("`{}` holds a split without a child", field);
      // The second child is pushed first so that the first child is popped first, which makes the
      // reported problem the first one in pre-order.
      work.emplace_back(s->second.get(), depth + 1);
      work.emplace_back(s->first.get(), depth + 1);
    }
  }
  return std::nullopt;
}

}  // namespace

// [SECTION] Geometry

void write_json(Out& o, const Bounds& v) { put(o, std::array{v.x, v.y, v.width, v.height}); }
// Stored as a bare array in the order x, y, width, height, so the positions carry the meaning and
// cannot be rearranged.
Status read_json(const Value& v, Bounds& out) {
  std::array<float, 4> a{};
  if (Status s = read_into(v, a); !s) return s;
  out = {a[0], a[1], a[2], a[3]};
  return {};
}

void write_json(Out& o, const Extent& v) { put(o, std::array{v.width, v.height}); }
Status read_json(const Value& v, Extent& out) {
  std::array<float, 2> a{};
  if (Status s = read_into(v, a); !s) return s;
  out = {a[0], a[1]};
  return {};
}

void write_json(Out& o, const Monitor& v) { monitor_schema().write(o, v); }
Status read_json(const Value& v, Monitor& out) { return monitor_schema().read(v, out); }

// [SECTION] Trees and layouts

void write_json(Out& o, const StackEntry& v) { stack_entry_schema().write(o, v); }
Status read_json(const Value& v, StackEntry& out) { return stack_entry_schema().read(v, out); }
void write_json(Out& o, const Group& v) { group_schema().write(o, v); }
Status read_json(const Value& v, Group& out) { return group_schema().read(v, out); }
void write_json(Out& o, const Column& v) { column_schema().write(o, v); }
Status read_json(const Value& v, Column& out) { return column_schema().read(v, out); }

void write_json(Out& o, const Node& v) { write_node(o, v, 0); }
Status read_json(const Value& v, Node& out) { return read_node(v, out, 0); }

void write_json(Out& o, const Floating& v) {
  // The older form has keys for neither a native window nor the minimised flag, and can describe
  // no root but a single tab set; everything else needs the current form.
  const auto* t = std::get_if<Tabs>(&v.root.kind);
  if (t && !v.native && !v.minimized)
    write_older(o, v, *t);
  else
    write_current(o, v);
}

Status read_json(const Value& v, Floating& out) {
  if (!v.is_object()) return fail(json::invalid_type(v, "struct Floating"));
  // 1. Every key as listed; the tree is chosen once all are read.
  // Null is none for every key but "rect" (plain values and flags, not optionals, where null
  // only means the default).
  bool has_id = false;
  std::optional<Node> root;
  std::optional<std::vector<Group>> groups;
  std::optional<std::vector<PanelId>> panels;
  std::size_t active = 0;
  bool has_rect = false;
  Floating f;
  for (const auto& [key, val] : v.items()) {
    Status s;
    if (key == "id") {
      // A null id counts as absent, so the window gets a fresh one in step 3.
      has_id = !val.is_null();
      if (has_id) s = read_into(val, f.id);
    } else if (key == "root") {
      if (!val.is_null()) {
        // `read_node` fills an existing node, so one is created first; after a null "root" the
        // optional stays empty and another form may supply the tree.
        root.emplace();
        s = read_node(val, *root, 0);
      }
    } else if (key == "groups") {
      s = read_into(val, groups);
    } else if (key == "panels") {
      s = read_into(val, panels);
    } else if (key == "active") {
      if (!val.is_null()) s = read_into(val, active);
    } else if (key == "rect") {
      has_rect = true;
      s = read_into(val, f.rect);
    } else if (key == "native") {
      s = read_into(val, f.native);
    } else if (key == "monitor") {
      s = read_into(val, f.monitor);
    } else if (key == "monitor_size") {
      s = read_into(val, f.monitor_size);
    } else if (key == "minimized") {
      if (!val.is_null()) s = read_into(val, f.minimized);
    }
    if (!s) return s;
  }
  // Checked before the form of the tree, so an empty object fails on "rect", not on "root".
  if (!has_rect) return fail(json::missing_field("rect"));
  // 2. Exactly one of the three forms of the tree.
  if ((root && (groups || panels)) || (groups && panels)) return fail(json::duplicate_field("root"));
  if (root) {
    f.root = std::move(*root);
  } else if (panels) {
    // "active" belongs to this form alone; next to "root" or "groups" it is read, and must be
    // well-formed, but has no effect.
    f.root = tabs(std::move(*panels), active);
  } else if (groups) {
    if (Status s = stack_groups(*groups, f.root); !s) return s;
    // The built tree has no place for a flag per group, so the window is minimised when all its
    // groups are. The list cannot be empty here, as `stack_groups` refused that, so `all_of` is
    // not true for want of elements. A "minimized" key already read as true is not cleared.
    if (std::ranges::all_of(*groups, &Group::minimized)) f.minimized = true;
  } else {
    return fail(json::missing_field("root"));
  }
  // 3.
  if (!has_id) f.id = fresh_window_id();
  out = std::move(f);
  return {};
}

json::Result<json_internal::Tagged> json_internal::tagged(const Value& v, std::span<const std::string_view> names) {
  const auto find = [&](std::string_view name) { return std::ranges::find(names, name); };
  // A bare string is refused either way, but with different errors: a known name lacks its fields,
  // an unknown one is no variant at all.
  if (v.is_string()) {
    const std::string& name = v.get_ref<const std::string&>();
    if (find(name) == names.end()) return fail(json::unknown_variant(name, names));
    return fail(json::invalid_type(v, "a map with a single key"));
  }
  if (!v.is_object()) return fail(json::invalid_type(v, "string or map"));
  // With exactly one entry guaranteed, `begin()` below is valid and its key is the tag.
  if (v.size() != 1) return fail(json::invalid_value("map", "map with a single key"));
  const auto it = v.begin();
  const auto kind = find(it.key());
  if (kind == names.end()) return fail(json::unknown_variant(it.key(), names));
  // `fields` points into `v`, so the result must not outlive the value it was read from.
  return json_internal::Tagged{std::size_t(kind - names.begin()), &it.value()};
}

void unique_ids(std::vector<Floating>& windows) {
  std::unordered_set<WindowId> seen;
  seen.reserve(windows.size());
  for (Floating& w : windows) {
    // `insert` reports whether the id was new, so its first holder passes unchanged: 4, 9, 4
    // becomes 4, 9 and a fresh id.
    if (seen.insert(w.id).second) continue;
    do {
      w.id = fresh_window_id();
    } while (seen.contains(w.id));
    seen.insert(w.id);
  }
}

void write_json(Out& o, const Layout& v) {
  o.begin_object();
  o.key("root");
  // The key is written even without a docked tree; its null reads back as no root.
  if (v.root)
    write_node(o, *v.root, 0);
  else
    o.null();
  o.key("floating");
  put(o, v.floating);
  o.end_object();
}

Status read_json(const Value& v, Layout& out) {
  if (!v.is_object()) return fail(json::invalid_type(v, "struct Layout"));
  Layout l;
  bool has_floating = false;
  for (const auto& [key, val] : v.items()) {
    Status s;
    if (key == "root") {
      if (!val.is_null()) {
        l.root.emplace();
        s = read_node(val, *l.root, 0);
      }
    } else if (key == "floating") {
      has_floating = true;
      s = read_into(val, l.floating);
    }
    if (!s) return s;
  }
  if (!has_floating) return fail(json::missing_field("floating"));
  // Waits for the complete list, since an id can only be judged repeated against the other
  // windows.
  unique_ids(l.floating);
  out = std::move(l);
  return {};
}

// [SECTION] Text

std::optional<std::string> unwritable(const Layout& layout) {
  // The trees must be checked before `unstorable`, which runs the real writer: on a tree that is
  // too deep or lacks a child, that writer would fault instead of naming the field.
  if (layout.root)
    if (auto p = tree_problem(*layout.root, "root")) return p;
  for (std::size_t i = 0; i < layout.floating.size(); ++i)
    if (auto p = tree_problem(layout.floating[i].root, fmt::format("floating[{}].root", i))) return p;
  return json_internal::unstorable(layout);
}

std::expected<std::string, std::string> layout_text(const Layout& layout, bool pretty) {
  return json_internal::text_of(layout, pretty);
}

json::Result<Layout> read_layout(std::string_view text) {
  // The nesting limit applies while parsing, before `read_node` can count levels, so it has to
  // leave room for the deepest tree that function accepts.
  return json::read_text<Layout>(text, {.strict_keys = true, .max_depth = k_max_layout_nesting});
}
}  // namespace vt::ui::docking
