/*
 * Builds, reads and checks the docking layouts the panel commands work on. `layout_of` is the main
 * way in: it returns the stored layout when there is one and else the one `default_layout` derives
 * from the older state fields, each remembered per thread. Every builder claims panels through a
 * `Placed`, so the order in which windows, columns and icon groups are built decides where a panel
 * ends up. `from_dock_only` turns a layout without a canvas into one with it, and `docking_seams`
 * offers that conversion to the state code in stored form.
 */
#include "app-ui/panels/docking/layouts.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ranges>
#include <variant>

#include <fmt/format.h>

#include "app-ui/kit/state/read.h"
#include "app-ui/kit/state/ui_state.h"
#include "base/log.h"
#include "ui/docking/json.h"

namespace vt::app_ui::panel_docking {
namespace dk = ui::docking;
namespace {

std::vector<std::string> group_of(std::initializer_list<std::string_view> ids) {
  return {ids.begin(), ids.end()};
}

// `b` must lie between 1 and 63, since at 0 the right shift would be by the full 64 bits, which is
// undefined. The callers here pass 13 to 32.
std::uint64_t rotl(std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }

// The four running words of the hash. Each message word goes into `v3` before the round and into
// `v0` after it; changing that order, or a rotation, changes every derived window id.
struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() noexcept {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m) noexcept {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// Takes at most 8 bytes, and none gives 0. Shifting byte by byte makes the result the same on any
// machine: the bytes 01 02 give 0x0201.
std::uint64_t little_endian(const unsigned char* p, std::size_t n) noexcept {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t(p[i]) << (8 * i);
  return m;
}

// What the column takes up on screen now, which for an iconic column is not its `width`.
float shown_width(const dk::Column& c) noexcept { return c.iconic ? c.iconic_width.value_or(k_collapsed_width) : c.width; }

// Both widths are set whichever way the column starts, so it has one ready for the other state.
dk::Column column_of(std::vector<dk::Group> groups, bool iconic, float collapsed) {
  dk::Column c;
  c.groups = std::move(groups);
  c.width = k_column_width;
  c.iconic = iconic;
  c.iconic_width = collapsed;
  return c;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned span stays
// valid. A panel that already has a place is left out when `icon_column` claims these groups.
std::span<const std::vector<std::string>> default_icon_groups() {
  static const std::vector<std::vector<std::string>> groups{
      group_of({"stroke", "color", "swatches", "gradient"}),
      group_of({"effects"}),
      group_of({"characterStyles", "paragraphStyles"}),
      group_of({"character", "paragraph", "typography"}),
      group_of({"glyphs", "story"}),
      group_of({"table"}),
      group_of({"textWrap"}),
      group_of({"align", "pathfinder"}),
      group_of({"flexLayout", "liquid"}),
      group_of({"links", "library"}),
      group_of({"info"}),
      group_of({"attributes", "preflight", "separations"}),
      group_of({"notes", "trackChanges", "conditions"}),
      group_of({"hyperlinks", "bookmarks"}),
      group_of({"buttons", "states"}),
      group_of({"media", "transitions"}),
      group_of({"articles", "tags"}),
      group_of({"book", "dataMerge", "scripts"}),
  };
  return groups;
}

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) noexcept {
  SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) s.compress(little_endian(p + i, 8));
  // This last block is hashed even when no bytes remain, because it carries the length in its top
  // byte. Ten bytes make one full word, then a word with the last two bytes below and 10 on top.
  s.compress(little_endian(p + i, n - i) | (std::uint64_t(n & 0xFF) << 56));
  s.v2 ^= 0xFF;
  for (int r = 0; r < 3; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

dk::WindowId default_window_id(std::string_view panel) noexcept {
  // The two strings, each followed by 0xFF, hashed as one run of bytes without a copy: at most 64
  // bytes of id are worth keeping apart, and registry ids are far shorter.
  constexpr std::string_view prefix = "vellumtrove-default-float\xff";
  char buffer[prefix.size() + 128];
  // One byte is held back for the closing 0xFF, so up to 127 bytes of the id take part. Longer ids
  // that agree in those bytes get the same window id.
  const std::size_t id_bytes = std::min(panel.size(), sizeof buffer - prefix.size() - 1);
  std::memcpy(buffer, prefix.data(), prefix.size());
  std::memcpy(buffer + prefix.size(), panel.data(), id_bytes);
  buffer[prefix.size() + id_bytes] = '\xff';
  // The id depends on the panel name alone, so rebuilding the default layout gives the window the
  // same id again. The top bit is set on all of these ids, so none is zero.
  return siphash13({buffer, prefix.size() + id_bytes + 1}) | (std::uint64_t{1} << 63);
}

// The dock side is fixed at the sum of the shown widths, leaving the rest to the canvas: an
// expanded column of 240 beside an iconic one of 36 gives 276. No columns give a width of 0.
dk::Layout with_canvas(std::vector<dk::Column> columns, std::vector<dk::Floating> floating) {
  float width = 0.0f;
  for (const dk::Column& c : columns) width += shown_width(c);
  dk::Layout l;
  l.root = dk::Node(dk::Split(dk::SplitAxis::horizontal, dk::SplitSize::fixed_second(width),
                              dk::tabs({std::string(k_canvas)}), dk::Node(dk::Dock{dk::Side::end, std::move(columns)})));
  l.floating = std::move(floating);
  return l;
}

// Takes what earlier steps left unclaimed in `placed`, so it has to run after them. Saved groups
// are used alone; without them the default groups are followed by a group of its own for each
// registry panel still unplaced, so a panel missing from the default list still shows up.
std::optional<dk::Column> icon_column(const std::optional<state::IconGroups>& saved, Placed& placed) {
  std::vector<dk::Group> groups;
  if (saved) {
    for (const auto& names : *saved)
      if (auto g = placed.group(names, 0)) groups.push_back(std::move(*g));
  } else {
    for (const auto& names : default_icon_groups())
      if (auto g = placed.group(names, 0)) groups.push_back(std::move(*g));
    for (const Panel& p : registry())
      if (auto id = placed.take(p.id)) groups.push_back(dk::Group{{std::move(*id)}, 0, false, std::nullopt});
  }
  // No column at all rather than an empty one, for instance when the saved list is empty.
  if (groups.empty()) return std::nullopt;
  return column_of(std::move(groups), true, saved ? k_saved_collapsed_width : k_collapsed_width);
}

dk::Layout default_layout(const state::UiState& state) {
  Placed placed;
  // 1. Floating windows of the older records at finite positions.
  std::vector<dk::Floating> windows;
  for (const state::FloatingPanel& f : state.floating) {
    // Skipped before the panel is claimed, so a window with an unusable position leaves its panel
    // free for the columns below.
    if (!std::isfinite(f.position[0]) || !std::isfinite(f.position[1])) continue;
    if (auto id = placed.take(f.panel)) {
      dk::Floating w = dk::Floating::single({*id}, 0, {f.position[0], f.position[1], k_default_window.width,
                                                       k_default_window.height});
      w.id = default_window_id(*id);
      windows.push_back(std::move(w));
    }
  }
  std::vector<dk::Column> columns;
  // 2. The expanded column, only without saved icon groups.
  if (!state.icon_groups) {
    std::vector<dk::Group> groups;
    dk::Group a;
    // `first(3)` requires the registry to hold at least three rows, and their order there is the
    // tab order here.
    for (const Panel& p : registry().first(3))
      if (auto id = placed.take(p.id)) a.panels.push_back(std::move(*id));
    if (!a.panels.empty()) {
      // The index is looked up among the panels that were really placed; if the remembered tab is
      // floating instead, the group keeps its initial active index.
      if (const auto it = std::ranges::find(a.panels, state.dock_tab); it != a.panels.end())
        a.active = std::size_t(it - a.panels.begin());
      groups.push_back(std::move(a));
    }
    // Runs after the first three are claimed, so an open panel that is one of them, or that
    // floats, gets no second group.
    if (state.open_panel)
      if (auto id = placed.take(*state.open_panel))
        groups.push_back(dk::Group{{std::move(*id)}, 0, false, k_open_panel_height});
    if (!groups.empty()) columns.push_back(column_of(std::move(groups), !state.dock_expanded, k_collapsed_width));
  }
  // 3.
  if (auto icons = icon_column(state.icon_groups, placed)) columns.push_back(std::move(*icons));
  // 4.
  return with_canvas(std::move(columns), std::move(windows));
}

namespace {

/// What `layout_of` built last, with the inputs it was built from. Only the interface thread
/// touches a UiState, so one memo a thread serves every state: the key is the whole input.
struct Memo {
  // Compared by the address of its value and not by content, so equal JSON at another address is
  // read again.
  std::optional<state::StoredJson> stored;
  std::shared_ptr<const dk::Layout> stored_layout;
  // Kept beside the layout because `layout_of` also hands out layouts that fail the check.
  bool stored_valid = false;
  // Needed because a state whose fields are all empty would equal a fresh memo and be answered
  // with a null pointer.
  bool has_default = false;
  std::vector<state::FloatingPanel> floating;
  std::optional<state::IconGroups> icon_groups;
  std::string dock_tab;
  std::optional<std::string> open_panel;
  bool dock_expanded = false;
  std::shared_ptr<const dk::Layout> default_layout;
};

Memo& memo() {
  thread_local Memo m;
  return m;
}

}  // namespace

std::shared_ptr<const dk::Layout> layout_of(const state::UiState& state) {
  Memo& m = memo();
  if (state.docking) {
    const state::StoredJson& json = state.docking->json;
    if (!m.stored || &m.stored->value() != &json.value()) {
      // The validity test has to come before the next step, which moves the layout out of `read`.
      // JSON that cannot be read gives an empty layout instead of null, so callers can dereference
      // the result without a test.
      std::optional<dk::Layout> read = typed(*state.docking);
      m.stored_valid = read && valid(*read);
      m.stored_layout = std::make_shared<const dk::Layout>(read ? std::move(*read) : dk::Layout{});
      m.stored = json;
    }
    return m.stored_layout;
  }
  // These are the fields `default_layout` reads. One that it starts to read must be added to the
  // memo, to this test and to the copies below, or an outdated layout would be returned.
  if (!m.has_default || m.floating != state.floating || m.icon_groups != state.icon_groups ||
      m.dock_tab != state.dock_tab || m.open_panel != state.open_panel || m.dock_expanded != state.dock_expanded) {
    m.default_layout = std::make_shared<const dk::Layout>(default_layout(state));
    m.floating = state.floating;
    m.icon_groups = state.icon_groups;
    m.dock_tab = state.dock_tab;
    m.open_panel = state.open_panel;
    m.dock_expanded = state.dock_expanded;
    m.has_default = true;
  }
  return m.default_layout;
}

bool stored_layout_valid(const state::UiState& state) {
  // Without a stored layout the default applies, which counts as valid.
  if (!state.docking) return true;
  (void)layout_of(state);
  // The call above has just brought the memo up to date for this state, so the flag belongs to it.
  return memo().stored_valid;
}

// A read that fails partway gives none, never a half-filled layout.
std::optional<dk::Layout> typed(const state::Layout& stored) {
  dk::Layout layout;
  if (!read_json(stored.json.value(), layout)) return std::nullopt;
  return layout;
}

state::Layout stored(const dk::Layout& layout) { return state::Layout{state::StoredJson(base::json::to_value(layout))}; }

// The pointers lead into `layout`, so they must not outlive it or a change to its columns. Only
// the main tree is walked, not the floating windows.
std::vector<const dk::Column*> dock_columns(const dk::Layout& layout) {
  std::vector<const dk::Column*> out;
  if (!layout.root) return out;
  std::vector<const dk::Node*> stack{&*layout.root};
  std::size_t visited = 0;
  // An explicit stack and a limit on visited nodes bound the walk; columns beyond the limit are
  // left out of the answer.
  while (!stack.empty() && visited < k_max_visited) {
    const dk::Node* n = stack.back();
    stack.pop_back();
    ++visited;
    if (const auto* s = std::get_if<dk::Split>(&n->kind)) {
      // Second pushed first, so the first child is visited first.
      if (s->second) stack.push_back(s->second.get());
      if (s->first) stack.push_back(s->first.get());
    } else if (const auto* d = std::get_if<dk::Dock>(&n->kind)) {
      for (const dk::Column& c : d->columns) out.push_back(&c);
    }
  }
  return out;
}

bool valid(const dk::Layout& layout) {
  // 1.
  if (!layout.validate()) return false;
  // 2. `panels` stops at 4,096 ids.
  for (std::string_view id : layout.panels())
    if (id != k_canvas && !find(id)) return false;
  // 3. Each panel occurs once in a validated layout: in no window means in the main tree.
  for (const dk::Floating& w : layout.floating)
    if (w.contains(k_canvas)) return false;
  // Validation has run and no window holds the canvas, so finding it anywhere means it is in the
  // main tree.
  return layout.contains(k_canvas);
}

bool dock_only(const dk::Layout& layout) {
  // A layout with no panels at all also counts as dock-only.
  return std::ranges::none_of(layout.panels(), [](std::string_view id) { return id == k_canvas; });
}

// Each inner list is one future column, from top to bottom. Groups are claimed during the walk,
// first child before second, and a group left with no panels is dropped along with any column it
// empties.
std::vector<std::vector<dk::Group>> dock_only_columns(const dk::Node& node, std::size_t depth, Placed& placed) {
  std::vector<std::vector<dk::Group>> out;
  // Panels below the depth limit are not claimed, so the icon column can still pick them up.
  if (depth > k_rebuild_depth) return out;
  if (const auto* s = std::get_if<dk::Split>(&node.kind)) {
    if (s->first) out = dock_only_columns(*s->first, depth + 1, placed);
    if (s->second) std::ranges::move(dock_only_columns(*s->second, depth + 1, placed), std::back_inserter(out));
    // Side by side, the halves stay separate columns; one above the other, they become one. Halves
    // giving [A] and [B] yield two columns in a horizontal split and the single column [A, B] in a
    // vertical one.
    if (s->axis == dk::SplitAxis::vertical) {
      std::vector<dk::Group> merged;
      for (auto& c : out) std::ranges::move(c, std::back_inserter(merged));
      out.clear();
      if (!merged.empty()) out.push_back(std::move(merged));
    }
  } else if (const auto* t = std::get_if<dk::Tabs>(&node.kind)) {
    if (auto g = placed.group(t->panels, t->active)) out.push_back({std::move(*g)});
  } else if (const auto* st = std::get_if<dk::Stack>(&node.kind)) {
    std::vector<dk::Group> groups;
    // Each stack entry turns into a group of its own that keeps its height, and the open flag is
    // inverted for the group.
    for (const dk::StackEntry& e : st->entries)
      if (auto id = placed.take(e.panel)) groups.push_back(dk::Group{{std::move(*id)}, 0, !e.open, e.height});
    if (!groups.empty()) out.push_back(std::move(groups));
  } else if (const auto* d = std::get_if<dk::Dock>(&node.kind)) {
    // Only the groups are carried over; the caller gives the columns a new width and iconic state.
    for (const dk::Column& c : d->columns) {
      std::vector<dk::Group> groups;
      for (const dk::Group& g : c.groups)
        if (auto kept = placed.group(g.panels, g.active)) groups.push_back(std::move(*kept));
      if (!groups.empty()) out.push_back(std::move(groups));
    }
  }
  return out;
}

// Rebuilds a floating window's tree from the panels that can still be claimed, keeping its shape
// where it can.
std::optional<dk::Node> unplaced_tree(const dk::Node& node, std::size_t depth, Placed& placed) {
  if (depth > k_rebuild_depth) return std::nullopt;
  if (const auto* t = std::get_if<dk::Tabs>(&node.kind)) {
    auto g = placed.group(t->panels, t->active);
    if (!g) return std::nullopt;
    return dk::tabs(std::move(g->panels), g->active);
  }
  if (const auto* s = std::get_if<dk::Split>(&node.kind)) {
    std::optional<dk::Node> first = s->first ? unplaced_tree(*s->first, depth + 1, placed) : std::nullopt;
    std::optional<dk::Node> second = s->second ? unplaced_tree(*s->second, depth + 1, placed) : std::nullopt;
    // A split that lost one half is replaced by the other half. If both are gone, `second` is
    // empty too and none is returned.
    if (!first) return second;
    if (!second) return first;
    return dk::Node(dk::Split(s->axis, s->size, std::move(*first), std::move(*second)));
  }
  if (const auto* st = std::get_if<dk::Stack>(&node.kind)) {
    dk::Stack kept;
    for (const dk::StackEntry& e : st->entries)
      if (auto id = placed.take(e.panel)) kept.entries.push_back(dk::StackEntry{std::move(*id), e.open, e.height});
    if (kept.entries.empty()) return std::nullopt;
    return dk::Node(std::move(kept));
  }
  return std::nullopt;
}

// The order of the steps matters: hidden panels are claimed after the columns and windows but
// before the icon column, which would otherwise bring them back as visible groups.
std::optional<dk::Layout> from_dock_only(const dk::Layout& old, std::span<const std::string> hidden, bool expanded,
                                         const std::optional<state::IconGroups>& icon_groups) {
  // 1.
  if (!old.validate()) return std::nullopt;
  // 2.
  Placed placed;
  // 3. Columns in the reverse of the walk's order.
  std::vector<dk::Column> columns;
  if (old.root) {
    auto lists = dock_only_columns(*old.root, 0, placed);
    // The walk order [A], [B], [C] becomes the columns C, B, A.
    for (auto& groups : std::views::reverse(lists))
      columns.push_back(column_of(std::move(groups), !expanded, k_collapsed_width));
  }
  // 4.
  std::vector<dk::Floating> windows;
  for (const dk::Floating& w : old.floating) {
    std::optional<dk::Node> tree = unplaced_tree(w.root, 0, placed);
    if (!tree) continue;
    // The copy carries over the window's other fields; only its tree and its id are replaced.
    dk::Floating kept = w;
    kept.root = std::move(*tree);
    kept.id = dk::fresh_window_id();
    windows.push_back(std::move(kept));
  }
  // 5.
  for (const std::string& id : hidden) (void)placed.take(id);
  // 6.
  if (auto icons = icon_column(icon_groups, placed)) columns.push_back(std::move(*icons));
  // 7, 8.
  dk::Layout built = with_canvas(std::move(columns), std::move(windows));
  // Stricter than the check at the start: every panel must be known and the canvas must be in the
  // main tree.
  if (!valid(built)) return std::nullopt;
  return built;
}

// The state code holds layouts as stored JSON, so these functions convert to the typed form, do
// the work and convert back.
state::DockingSeams docking_seams() {
  state::DockingSeams s;
  s.dock_only = [](const state::Layout& l) {
    const std::optional<dk::Layout> t = typed(l);
    // A layout that cannot be read is not reported as dock-only.
    return t && dock_only(*t);
  };
  s.from_dock_only = [](const state::Layout& old, const std::vector<std::string>& hidden, bool expanded,
                        const std::optional<state::IconGroups>& icons) -> std::optional<state::Layout> {
    const std::optional<dk::Layout> t = typed(old);
    std::optional<dk::Layout> built = t ? from_dock_only(*t, hidden, expanded, icons) : std::nullopt;
    if (built) return stored(*built);
    // Reached both when the old JSON cannot be read and when the rebuilt layout is refused; the
    // log entry keeps the full text of what is dropped.
    base::log(base::LogLevel::warn, "vellumtrove_ui::panel_docking",
              fmt::format("discarding a stored dock-only panel layout that does not convert: {}", old.json.value().dump()));
    return std::nullopt;
  };
  return s;
}

}  // namespace vt::app_ui::panel_docking
