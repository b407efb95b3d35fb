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
#include "base/json_storable.h"

namespace vt::ui::docking {
namespace json = base::json;
using json::Out;
using json::Status;
using json::Value;

namespace {

std::unexpected<json::Error> fail(json::Error e) { return std::unexpected(std::move(e)); }

json::Error too_deep() { return {fmt::format("docking tree nested deeper than {} levels", k_max_read_depth)}; }

template <class T>
Status read_into(const Value& v, T& out) {
  return json::Codec<T>::read(v, out);
}

template <class T>
void put(Out& o, const T& v) {
  json::Codec<T>::write(o, v);
}

// [SECTION] Schemas of the plain records

const json::Record<Tabs>& tabs_schema() {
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

void write_node(Out& o, const Node& node, std::size_t depth);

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

Status read_split(const Value& v, Node& out, std::size_t depth) {
  if (!v.is_object()) return fail(json::invalid_type(v, "struct variant Node::Split"));
  SplitAxis axis{};
  SplitSize size;
  Node first;
  Node second;
  bool seen[4] = {};
  for (const auto& [key, val] : v.items()) {
    Status s;
    if (key == "axis") {
      seen[0] = true;
      s = read_into(val, axis);
    } else if (key == "size") {
      seen[1] = true;
      s = read_into(val, size);
    } else if (key == "first") {
      seen[2] = true;
      s = read_node(val, first, depth + 1);
    } else if (key == "second") {
      seen[3] = true;
      s = read_node(val, second, depth + 1);
    }
    if (!s) return s;
  }
  constexpr std::string_view k_keys[] = {"axis", "size", "first", "second"};
  for (std::size_t i = 0; i < 4; ++i)
    if (!seen[i]) return fail(json::missing_field(k_keys[i]));
  out = Node(Split(axis, size, std::move(first), std::move(second)));
  return {};
}

template <class K>
Status read_kind(const json::Record<K>& schema, const Value& v, Node& out) {
  K k;
  if (Status s = schema.read(v, k); !s) return s;
  out = Node(std::move(k));
  return {};
}

Status read_node(const Value& v, Node& out, std::size_t depth) {
  if (depth > k_max_read_depth) return fail(too_deep());
  if (v.is_string()) {
    const std::string& name = v.get_ref<const std::string&>();
    if (std::ranges::find(k_node_kinds, name) == k_node_kinds.end())
      return fail(json::unknown_variant(name, k_node_kinds));
    return fail(json::invalid_type(v, "a map with a single key"));
  }
  if (!v.is_object()) return fail(json::invalid_type(v, "string or map"));
  if (v.size() != 1) return fail(json::invalid_value("map", "map with a single key"));
  const auto it = v.begin();
  const auto kind = std::ranges::find(k_node_kinds, it.key());
  if (kind == k_node_kinds.end()) return fail(json::unknown_variant(it.key(), k_node_kinds));
  switch (kind - k_node_kinds.begin()) {
    case 0: return read_split(it.value(), out, depth);
    case 1: return read_kind(tabs_schema(), it.value(), out);
    case 2: return read_kind(stack_schema(), it.value(), out);
    default: return read_kind(dock_schema(), it.value(), out);
  }
}

// [SECTION] Floating windows

/// The "groups" form: tab groups stacked top to bottom, each split giving its group its share of
/// the heights from there down.
Status stack_groups(const std::vector<Group>& groups, Node& out) {
  if (groups.empty()) return fail(json::invalid_length(0, "at least one group"));
  // n groups make a chain of n - 1 splits: past the reader's depth it is refused like a deep tree.
  if (groups.size() - 1 > k_max_read_depth) return fail(too_deep());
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
  const auto height = [&](const Group& g) { return valid(g) ? double(*g.height) : mean; };
  Node tree = tabs(groups.back().panels, groups.back().active);
  double total = height(groups.back());
  for (std::size_t i = groups.size() - 1; i-- > 0;) {
    const double h = height(groups[i]);
    total += h;
    const double ratio = std::clamp(h / total, 0.0, 1.0);
    tree = Node(Split(SplitAxis::vertical, SplitSize::ratio(float(ratio)), tabs(groups[i].panels, groups[i].active),
                      std::move(tree)));
  }
  out = std::move(tree);
  return {};
}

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

// [SECTION] Vocabulary schemas

template <class R>
json::Record<R> panel_record(std::string_view name) {
  return json::Record<R>(name).field("panel", &R::panel, json::required);
}

template <class R, class F>
json::Record<R> panel_and(std::string_view name, std::string_view key, F R::*m, bool required) {
  auto r = panel_record<R>(name);
  if (required)
    r.field(key, m, json::required);
  else
    r.field(key, m);
  return r;
}

template <class R>
json::Record<R> panel_anchor_placement(std::string_view name) {
  return panel_record<R>(name).field("anchor", &R::anchor, json::required).field("placement", &R::placement,
                                                                                  json::required);
}

using PlacementKind = decltype(Placement::kind);
using TargetKind = decltype(Target::kind);
using ActionKind = decltype(Action::kind);

struct Vocabulary {
  json::Record<Placement::Tab> tab = json::Record<Placement::Tab>("Tab").field("before", &Placement::Tab::before);
  json::Record<Placement::SplitSized> split_sized = json::Record<Placement::SplitSized>("SplitSized")
                                                        .field("zone", &Placement::SplitSized::zone, json::required)
                                                        .field("size", &Placement::SplitSized::size, json::required)
                                                        .field("outer", &Placement::SplitSized::outer, json::required);
  json::Record<Placement::Group> group =
      json::Record<Placement::Group>("Group")
          .field("below", &Placement::Group::below, json::required)
          .field("height", &Placement::Group::height, [](const std::optional<float>& h) { return !h; });
  json::Record<Placement::Column> column =
      json::Record<Placement::Column>("Column").field("after", &Placement::Column::after, json::required);
  json::Variant<PlacementKind> placement = json::Variant<PlacementKind>("Placement", json::External{})
                                               .record<Placement::Tab>("Tab", tab)
                                               .value<Placement::Split>("Split", &Placement::Split::zone)
                                               .record<Placement::SplitSized>("SplitSized", split_sized)
                                               .record<Placement::Group>("Group", group)
                                               .record<Placement::Column>("Column", column)
                                               .value<Placement::Edge>("Edge", &Placement::Edge::zone);

  json::Record<Target::At> at = json::Record<Target::At>("At")
                                    .field("anchor", &Target::At::anchor, json::required)
                                    .field("placement", &Target::At::placement, json::required);
  json::Record<Target::NewDock> new_dock =
      json::Record<Target::NewDock>("NewDock").field("side", &Target::NewDock::side, json::required);
  json::Record<Target::Float> float_at = json::Record<Target::Float>("Float").field("rect", &Target::Float::rect);
  json::Variant<TargetKind> target = json::Variant<TargetKind>("Target", json::External{})
                                         .record<Target::At>("At", at)
                                         .record<Target::NewDock>("NewDock", new_dock)
                                         .record<Target::Float>("Float", float_at);

  using A = Action;
  json::Record<A::Move> move = panel_anchor_placement<A::Move>("Move");
  json::Record<A::Float> float_ = panel_and<A::Float>("Float", "rect", &A::Float::rect, true);
  json::Record<A::Close> close = panel_record<A::Close>("Close");
  json::Record<A::Activate> activate = panel_record<A::Activate>("Activate");
  json::Record<A::Open> open = panel_and<A::Open>("Open", "anchor", &A::Open::anchor, false);
  json::Record<A::OpenAt> open_at = panel_anchor_placement<A::OpenAt>("OpenAt");
  json::Record<A::MoveFloating> move_floating =
      panel_and<A::MoveFloating>("MoveFloating", "rect", &A::MoveFloating::rect, true);
  json::Record<A::ResizeSplit> resize_split = json::Record<A::ResizeSplit>("ResizeSplit")
                                                  .field("path", &A::ResizeSplit::path, json::required)
                                                  .field("size", &A::ResizeSplit::size, json::required);
  json::Record<A::ResizeWindowSplit> resize_window_split =
      panel_record<A::ResizeWindowSplit>("ResizeWindowSplit")
          .field("path", &A::ResizeWindowSplit::path, json::required)
          .field("size", &A::ResizeWindowSplit::size, json::required);
  json::Record<A::SetStackOpen> set_stack_open =
      panel_and<A::SetStackOpen>("SetStackOpen", "open", &A::SetStackOpen::open, true);
  json::Record<A::ResizeStack> resize_stack =
      panel_and<A::ResizeStack>("ResizeStack", "height", &A::ResizeStack::height, false);
  json::Record<A::MoveGroup> move_group = panel_and<A::MoveGroup>("MoveGroup", "to", &A::MoveGroup::to, true);
  json::Record<A::MoveColumn> move_column = panel_and<A::MoveColumn>("MoveColumn", "to", &A::MoveColumn::to, true);
  json::Record<A::MoveWindow> move_window = panel_and<A::MoveWindow>("MoveWindow", "to", &A::MoveWindow::to, true);
  json::Record<A::CloseGroup> close_group = panel_record<A::CloseGroup>("CloseGroup");
  json::Record<A::CloseWindow> close_window = panel_record<A::CloseWindow>("CloseWindow");
  json::Record<A::CloseOthers> close_others = panel_record<A::CloseOthers>("CloseOthers");
  json::Record<A::SetMinimized> set_minimized =
      panel_and<A::SetMinimized>("SetMinimized", "minimized", &A::SetMinimized::minimized, true);
  json::Record<A::SetIconic> set_iconic = panel_and<A::SetIconic>("SetIconic", "iconic", &A::SetIconic::iconic, true);
  json::Record<A::ResizeColumn> resize_column =
      panel_and<A::ResizeColumn>("ResizeColumn", "width", &A::ResizeColumn::width, true);
  json::Record<A::ResizeGroup> resize_group =
      panel_and<A::ResizeGroup>("ResizeGroup", "height", &A::ResizeGroup::height, false);
  json::Record<A::ResizeIconic> resize_iconic =
      panel_and<A::ResizeIconic>("ResizeIconic", "width", &A::ResizeIconic::width, false);
  json::Record<A::SetNative> set_native = panel_and<A::SetNative>("SetNative", "rect", &A::SetNative::rect, false);
  json::Record<A::SetMonitor> set_monitor = panel_record<A::SetMonitor>("SetMonitor")
                                                .field("monitor", &A::SetMonitor::monitor)
                                                .field("monitor_size", &A::SetMonitor::monitor_size);
  json::Record<A::MovePanel> move_panel = panel_and<A::MovePanel>("MovePanel", "to", &A::MovePanel::to, true);
  json::Variant<ActionKind> action = json::Variant<ActionKind>("Action", json::External{})
                                         .record<A::Move>("Move", move)
                                         .record<A::Float>("Float", float_)
                                         .record<A::Close>("Close", close)
                                         .record<A::Activate>("Activate", activate)
                                         .record<A::Open>("Open", open)
                                         .record<A::OpenAt>("OpenAt", open_at)
                                         .record<A::MoveFloating>("MoveFloating", move_floating)
                                         .record<A::ResizeSplit>("ResizeSplit", resize_split)
                                         .record<A::ResizeWindowSplit>("ResizeWindowSplit", resize_window_split)
                                         .record<A::SetStackOpen>("SetStackOpen", set_stack_open)
                                         .record<A::ResizeStack>("ResizeStack", resize_stack)
                                         .record<A::MoveGroup>("MoveGroup", move_group)
                                         .record<A::MoveColumn>("MoveColumn", move_column)
                                         .record<A::MoveWindow>("MoveWindow", move_window)
                                         .record<A::CloseGroup>("CloseGroup", close_group)
                                         .record<A::CloseWindow>("CloseWindow", close_window)
                                         .record<A::CloseOthers>("CloseOthers", close_others)
                                         .record<A::SetMinimized>("SetMinimized", set_minimized)
                                         .record<A::SetIconic>("SetIconic", set_iconic)
                                         .record<A::ResizeColumn>("ResizeColumn", resize_column)
                                         .record<A::ResizeGroup>("ResizeGroup", resize_group)
                                         .record<A::ResizeIconic>("ResizeIconic", resize_iconic)
                                         .record<A::SetNative>("SetNative", set_native)
                                         .record<A::SetMonitor>("SetMonitor", set_monitor)
                                         .record<A::MovePanel>("MovePanel", move_panel);

  json::Record<ColumnLocation> column_location = json::Record<ColumnLocation>("ColumnLocation")
                                                     .field("side", &ColumnLocation::side, json::required)
                                                     .field("width", &ColumnLocation::width, json::required)
                                                     .field("iconic", &ColumnLocation::iconic, json::required)
                                                     .field("iconic_width", &ColumnLocation::iconic_width);
  json::Record<GroupLocation> group_location = json::Record<GroupLocation>("GroupLocation")
                                                   .field("minimized", &GroupLocation::minimized, json::required)
                                                   .field("height", &GroupLocation::height)
                                                   .field("column", &GroupLocation::column);
  json::Record<Location> location = json::Record<Location>("Location")
                                        .field("floating", &Location::floating)
                                        .field("anchor", &Location::anchor)
                                        .field("placement", &Location::placement, json::required)
                                        .field("size", &Location::size)
                                        .field("stack", &Location::stack)
                                        .field("sibling", &Location::sibling)
                                        .field("group", &Location::group);
};

const Vocabulary& vocabulary() {
  static const Vocabulary v;
  return v;
}

// [SECTION] What a text could not carry back

/// A tree the writer could not write: deeper than the reader takes, or a split missing a child
/// (possible only in code). Iterative, stopping at the first.
std::optional<std::string> tree_problem(const Node& root, std::string_view field) {
  std::vector<std::pair<const Node*, std::size_t>> work{{&root, 0}};
  while (!work.empty()) {
    const auto [node, depth] = work.back();
    work.pop_back();
    if (depth > k_max_read_depth) return fmt::format("`{}` is nested deeper than {} levels", field, k_max_read_depth);
    if (const auto* s = std::get_if<Split>(&node->kind)) {
      if (!s->first || !s->second) return fmt::format("`{}` holds a split without a child", field);
      work.emplace_back(s->second.get(), depth + 1);
      work.emplace_back(s->first.get(), depth + 1);
    }
  }
  return std::nullopt;
}

template <class T>
std::optional<std::string> unstorable(const T& v) {
  return json::first_unstorable([&](Out& o) { put(o, v); });
}

template <class T>
std::expected<std::string, std::string> text_of(const T& v, bool pretty) {
  if (auto problem = unwritable(v)) return std::unexpected(std::move(*problem));
  return json::to_text(v, pretty ? json::Style::pretty : json::Style::compact);
}

}  // namespace

// [SECTION] Geometry

void write_json(Out& o, const Bounds& v) { put(o, std::array{v.x, v.y, v.width, v.height}); }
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
  const auto* t = std::get_if<Tabs>(&v.root.kind);
  if (t && !v.native && !v.minimized)
    write_older(o, v, *t);
  else
    write_current(o, v);
}

Status read_json(const Value& v, Floating& out) {
  if (!v.is_object()) return fail(json::invalid_type(v, "struct Floating"));
  // 1. Every key as listed; the tree is chosen once all are read.
  std::optional<WindowId> id;
  std::optional<Node> root;
  std::optional<std::vector<Group>> groups;
  std::optional<std::vector<PanelId>> panels;
  std::optional<std::size_t> active;
  std::optional<Bounds> rect;
  Floating f;
  std::optional<bool> minimized;
  for (const auto& [key, val] : v.items()) {
    Status s;
    if (key == "id") {
      s = read_into(val, id);
    } else if (key == "root") {
      if (!val.is_null()) {
        root.emplace();
        s = read_node(val, *root, 0);
      }
    } else if (key == "groups") {
      s = read_into(val, groups);
    } else if (key == "panels") {
      s = read_into(val, panels);
    } else if (key == "active") {
      s = read_into(val, active);
    } else if (key == "rect") {
      Bounds b;
      s = read_into(val, b);
      rect = b;
    } else if (key == "native") {
      s = read_into(val, f.native);
    } else if (key == "monitor") {
      s = read_into(val, f.monitor);
    } else if (key == "monitor_size") {
      s = read_into(val, f.monitor_size);
    } else if (key == "minimized") {
      s = read_into(val, minimized);
    }
    if (!s) return s;
  }
  if (!rect) return fail(json::missing_field("rect"));
  f.rect = *rect;
  f.minimized = minimized.value_or(false);
  // 2. Exactly one of the three forms of the tree.
  if ((root && (groups || panels)) || (groups && panels)) return fail(json::duplicate_field("root"));
  if (root) {
    f.root = std::move(*root);
  } else if (panels) {
    f.root = tabs(std::move(*panels), active.value_or(0));
  } else if (groups) {
    if (Status s = stack_groups(*groups, f.root); !s) return s;
    if (std::ranges::all_of(*groups, &Group::minimized)) f.minimized = true;
  } else {
    return fail(json::missing_field("root"));
  }
  // 3.
  f.id = id ? *id : fresh_window_id();
  out = std::move(f);
  return {};
}

void unique_ids(std::vector<Floating>& windows) {
  std::unordered_set<WindowId> seen;
  seen.reserve(windows.size());
  for (Floating& w : windows) {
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
  unique_ids(l.floating);
  out = std::move(l);
  return {};
}

// [SECTION] Vocabulary and locations

void write_json(Out& o, const Placement& v) { vocabulary().placement.write(o, v.kind); }
Status read_json(const Value& v, Placement& out) { return vocabulary().placement.read(v, out.kind); }
void write_json(Out& o, const Target& v) { vocabulary().target.write(o, v.kind); }
Status read_json(const Value& v, Target& out) { return vocabulary().target.read(v, out.kind); }
void write_json(Out& o, const Action& v) { vocabulary().action.write(o, v.kind); }
Status read_json(const Value& v, Action& out) { return vocabulary().action.read(v, out.kind); }

void write_json(Out& o, const StackLocation& v) {
  o.begin_array();
  o.boolean(v.open);
  put(o, v.height);
  o.end_array();
}
Status read_json(const Value& v, StackLocation& out) {
  constexpr std::string_view k_expected = "a tuple of size 2";
  if (!v.is_array()) return fail(json::invalid_type(v, k_expected));
  if (v.size() != 2) return fail(json::invalid_length(v.size(), k_expected));
  StackLocation r;
  if (Status s = read_into(v[0], r.open); !s) return s;
  if (Status s = read_into(v[1], r.height); !s) return s;
  out = r;
  return {};
}

void write_json(Out& o, const ColumnLocation& v) { vocabulary().column_location.write(o, v); }
Status read_json(const Value& v, ColumnLocation& out) { return vocabulary().column_location.read(v, out); }
void write_json(Out& o, const GroupLocation& v) { vocabulary().group_location.write(o, v); }
Status read_json(const Value& v, GroupLocation& out) { return vocabulary().group_location.read(v, out); }
void write_json(Out& o, const Location& v) { vocabulary().location.write(o, v); }
Status read_json(const Value& v, Location& out) { return vocabulary().location.read(v, out); }

// [SECTION] Text

std::optional<std::string> unwritable(const Layout& layout) {
  if (layout.root)
    if (auto p = tree_problem(*layout.root, "root")) return p;
  for (std::size_t i = 0; i < layout.floating.size(); ++i)
    if (auto p = tree_problem(layout.floating[i].root, fmt::format("floating[{}].root", i))) return p;
  return unstorable(layout);
}
std::optional<std::string> unwritable(const Location& location) { return unstorable(location); }
std::optional<std::string> unwritable(const Action& action) { return unstorable(action); }

std::expected<std::string, std::string> layout_text(const Layout& layout, bool pretty) {
  return text_of(layout, pretty);
}
std::expected<std::string, std::string> location_text(const Location& location, bool pretty) {
  return text_of(location, pretty);
}
std::expected<std::string, std::string> action_text(const Action& action, bool pretty) {
  return text_of(action, pretty);
}

json::Result<Layout> read_layout(std::string_view text) {
  return json::read_text<Layout>(text, {.strict_keys = true, .max_depth = k_max_layout_nesting});
}
json::Result<Location> read_location(std::string_view text) { return json::read_text<Location>(text); }
json::Result<Action> read_action(std::string_view text) {
  // `Action` has no empty value of its own, so the kit's `read_text` cannot build one: the same
  // steps, into its kind.
  json::detail::RepeatedKeys repeated;
  if (Status s = repeated.parse(text, {.strict_keys = true}); !s) return fail(s.error());
  ActionKind kind;
  const Status read = vocabulary().action.read(repeated.tree, kind);
  if (Status s = repeated.check(); !s) return fail(s.error());
  if (!read) return fail(read.error());
  return Action(std::move(kind));
}

}  // namespace vt::ui::docking
