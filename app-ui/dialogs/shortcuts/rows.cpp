/*
 * Turns the keymap into what the dialog's table shows. One pass over the catalogue finds the area
 * tabs, a second builds the lines of one tab for a query and filter, and a one-entry cache in
 * front of that build answers repeated requests. The tabs and the lines use the same small
 * predicates for tools, first menu path and listing, so a tab and its content agree on what
 * belongs where. Rows are collected into groups first and flattened last, because a group's rank,
 * order and collapsed state can only be applied once its rows are known.
 */
#include "app-ui/dialogs/shortcuts/rows.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "base/translatable.h"
#include "keymap/text.h"
#include "plait_i18n/fmt.h"

namespace vt::keymap::ui {

namespace {

// The English text is translated before the values go in, so a translation may put a placeholder
// such as {menu} wherever its grammar needs it.
std::string ui(const Text& text, std::string_view english, std::initializer_list<plait_i18n::Arg> values = {}) {
  return plait_i18n::fmt(text.ui(english), values);
}

bool is_tool(const Bindable& e) { return !e.kind.is_plain(); }
// Only the first menu path decides a command's area, heading and shown path; search is the one
// place that looks at the others. A non-null result has at least one segment, so callers may take
// front() unchecked.
const MenuPath* first_path(const Bindable& e) {
  return !e.menus.empty() && !e.menus.front().empty() ? &e.menus.front() : nullptr;
}
// Without a predicate in the options every command is listed.
bool listed(const Options& options, const Bindable& e) { return !options.listed || options.listed(e); }

// Areas overlap: a command of a panel scope without a menu path is a member of both its Panel area
// and Other. Fixed has no commands, since its lines come from the options.
bool member(const AreaId& area, const Options& options, const Bindable& e) {
  const MenuPath* path = first_path(e);
  switch (area.kind) {
    case AreaId::Kind::All: return true;
    case AreaId::Kind::Menu: return path != nullptr && path->front() == area.name;
    case AreaId::Kind::Tools: return is_tool(e);
    case AreaId::Kind::Panel: return e.scope.name() == area.name;
    case AreaId::Kind::Other: return !is_tool(e) && path == nullptr;
    case AreaId::Kind::Extra:
      return std::any_of(options.extra_areas.begin(), options.extra_areas.end(),
                         [&](const ExtraArea& x) { return x.name == area.name && x.member && x.member(e); });
    case AreaId::Kind::Fixed: return false;
  }
  return false;
}

// Folds only the second trigger; the first must already be folded for the same platform, or equal
// triggers would not compare equal.
bool matches(Trigger folded_query, Trigger t, Platform platform) { return t.folded(platform) == folded_query; }

/// Same-scope conflicting binding keys and the two counts, over the whole keymap.
struct ConflictCount {
  // Both commands of a conflict are entered, each once, so a command in two conflicts adds one key
  // here while both conflicts are counted below.
  std::unordered_set<std::string> keys;
  std::size_t conflicts = 0;
  std::size_t shadowed = 0;
};
ConflictCount count_conflicts(const Keymap& keymap) {
  ConflictCount out;
  for (const Conflict& c : keymap.conflicts()) {
    if (keymap.twins_in(c)) continue;
    // Shadowed pairs are counted but their keys are not kept, so they neither mark a row as
    // conflicting nor pass the Conflicts filter.
    if (c.shadowed) {
      ++out.shadowed;
      continue;
    }
    ++out.conflicts;
    out.keys.insert(c.first.command.key());
    out.keys.insert(c.second.command.key());
  }
  return out;
}

}  // namespace

std::string filter_label(Filter filter, const Text& text) {
  switch (filter) {
    case Filter::All: return text.ui("All");
    case Filter::WithShortcut: return text.ui("With Shortcut");
    case Filter::Changed: return text.ui("Changed");
    case Filter::Conflicts: return text.ui("Conflicts");
  }
  return {};
}

Query Query::of(std::string_view typed, Platform platform) {
  const std::string_view trimmed = keymap::text::trim(typed);
  Query q{keymap::text::lowered(trimmed), std::nullopt};
  // A trimmed text of more than 64 bytes is not tried as a trigger but is still searched as text.
  // Parsing takes the text as typed, not the lower-cased copy.
  if (!trimmed.empty() && trimmed.size() <= 64) {
    if (auto t = Trigger::parse(trimmed)) q.trigger = t->folded(platform);
  }
  return q;
}

// Only the candidate is lowered here, because the query text was lowered when it was made: "save"
// hits "Save As".
bool Query::hit(std::string_view candidate) const {
  return text.empty() || keymap::text::lowered(candidate).find(text) != std::string::npos;
}

// The result indexes the lines, headings included. A command inside a collapsed group is not
// found, because its row was never added.
std::optional<std::size_t> Built::position(const CommandRef& command) const {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const Row* r = std::get_if<Row>(&lines[i]); r != nullptr && r->command == command) return i;
  }
  return std::nullopt;
}

// Both the tab and the heading in the All area take their label from here, so they read the same.
std::string panel_label(const Text& text, std::string_view scope) {
  return ui(text, TR_NOOP("{panel} Panel"), {{"panel", text.segment(scope)}});
}

// Tabs come in a fixed order of kinds: all, menus, tools, panels, other, extra, fixed. Every tab
// but the first appears only if it would have content before search and filter. The pointers
// gathered here refer to the keymap's own entries, so the keymap must not change during the call.
std::vector<AreaEntry> areas(const Keymap& keymap, const Options& options, const Text& text) {
  std::vector<const Bindable*> shown;
  for (const Bindable& e : keymap.entries())
    if (listed(options, e)) shown.push_back(&e);
  std::vector<AreaEntry> out{{AreaId::all(), text.ui("All Commands")}};
  // Menus keep the order in which the catalogue first names them; the linear search drops repeats.
  std::vector<std::string> menus;
  for (const Bindable* e : shown) {
    const MenuPath* p = first_path(*e);
    if (p != nullptr && std::find(menus.begin(), menus.end(), p->front()) == menus.end()) menus.push_back(p->front());
  }
  for (std::string& m : menus) {
    // The label is made first because the next statement moves the name away.
    std::string label = ui(text, TR_NOOP("{menu} Menu"), {{"menu", text.segment(m)}});
    out.push_back({AreaId::menu(std::move(m)), std::move(label)});
  }
  if (std::any_of(shown.begin(), shown.end(), [](const Bindable* e) { return is_tool(*e); }))
    out.push_back({AreaId::tools(), text.ui("Tools")});
  std::vector<std::string> scopes;
  const auto consider = [&](const std::string& name) {
    // The application scope gets no panel tab: its commands are reached through a menu, Tools or
    // Other.
    if (name == Scope::app().name() || std::find(scopes.begin(), scopes.end(), name) != scopes.end()) return;
    scopes.push_back(name);
  };
  // The declared local scopes go first and set the order; scopes that only entries name follow. A
  // declared scope without a listed command is dropped in the loop below.
  for (const Scope& s : keymap.scopes().locals) consider(s.name());
  for (const Bindable* e : shown) consider(e->scope.name());
  for (std::string& s : scopes) {
    if (std::none_of(shown.begin(), shown.end(), [&](const Bindable* e) { return e->scope.name() == s; })) continue;
    std::string label = panel_label(text, s);
    out.push_back({AreaId::panel(std::move(s)), std::move(label)});
  }
  if (std::any_of(shown.begin(), shown.end(), [](const Bindable* e) { return !is_tool(*e) && first_path(*e) == nullptr; }))
    out.push_back({AreaId::other(), text.ui("Other")});
  for (const ExtraArea& x : options.extra_areas) {
    if (!x.member || std::none_of(shown.begin(), shown.end(), [&](const Bindable* e) { return x.member(*e); })) continue;
    out.push_back({AreaId::extra(x.name), text.segment(x.title)});
  }
  if (!options.fixed_rows.empty()) out.push_back({AreaId::fixed(), text.ui("Fixed Keys")});
  return out;
}

// Decides under which heading a command goes and how much of its menu path that heading already
// tells. Rank orders the groups. In All, menus have 0, tools 1, panels 2 and the rest 3; the path
// is tested first, so a tool with a menu path goes under its menu.
Heading group(const AreaId& area, const Bindable& e, bool submenus, const Text& text) {
  const MenuPath* path = first_path(e);
  switch (area.kind) {
    case AreaId::Kind::All:
      if (path != nullptr) return {text.segment(path->front()), 0, 1};
      if (is_tool(e)) return {text.ui("Tools"), 1, 0};
      if (e.scope == Scope::app()) return {text.ui("Other"), 3, 0};
      return {panel_label(text, e.scope.name()), 2, 0};
    case AreaId::Kind::Menu:
      // The path ends with the command itself, so more than two segments mean a submenu. {"File",
      // "Export", "PNG"} gets the heading Export and skips 2, while {"File", "Save"} gets no
      // heading and skips 1.
      if (submenus && path != nullptr && path->size() > 2) return {text.segment((*path)[1]), 0, 2};
      return {std::nullopt, 0, 1};
    case AreaId::Kind::Tools:
      if (e.kind.family) return {text.segment(*e.kind.family), 0, k_skip_all};
      return {std::nullopt, 0, k_skip_all};
    case AreaId::Kind::Panel:
    case AreaId::Kind::Extra:
    case AreaId::Kind::Fixed:
      if (path != nullptr) return {text.segment(path->front()), 0, 1};
      return {std::nullopt, 0, k_skip_all};
    case AreaId::Kind::Other: {
      const std::string& id = e.command.id();
      // The part of the id before the first dot is the heading: "view.zoom" gives "View". Without
      // a dot, find returns npos and substr keeps the whole id.
      return {keymap::text::upper_first(std::string_view(id).substr(0, id.find('.'))), 0, k_skip_all};
    }
  }
  return {};
}

// Entries, their current bindings and the keymap's keys are parallel, all addressed by the same
// catalogue index. Totals are added before a collapsed group is skipped, so collapsing changes the
// lines but not the count.
Built build(const Keymap& keymap, const Options& options, const Text& text, const RowKey& key) {
  const Platform platform = keymap.platform();
  const Query q = Query::of(key.query, platform);
  const ConflictCount cc = count_conflicts(keymap);
  Built out;
  out.conflicts = cc.conflicts;
  out.shadowed = cc.shadowed;
  // Adds the heading and tells the caller whether to leave out the rows. The collapsed state is
  // looked up by the shown label, so groups with equal labels in different areas fold together.
  const auto heading_line = [&](const std::string& label) {
    const bool collapsed = key.collapsed.contains(label);
    out.lines.emplace_back(line::Group{label, collapsed});
    return collapsed;
  };

  const std::span<const Bindable> entries = keymap.entries();
  // Fetched once per command, since holders, cycling tools and rows all read them.
  std::vector<std::vector<Binding>> current;
  current.reserve(entries.size());
  for (const Bindable& e : entries) current.push_back(keymap.bindings(e.command));

  if (key.area.kind == AreaId::Kind::Fixed) {
    // Fixed keys are never changed or in conflict, so these filters give no lines; the two
    // conflict counts are still filled in.
    if (key.filter == Filter::Changed || key.filter == Filter::Conflicts) return out;
    std::vector<std::pair<std::string, std::vector<FixedLine>>> groups;
    for (const FixedRow& f : options.fixed_rows) {
      if (!q.text.empty()) {
        const bool by_text = q.hit(f.label) || q.hit(f.keys) || q.hit(f.group);
        if (!by_text && !(q.trigger && f.trigger && matches(*q.trigger, *f.trigger, platform))) continue;
      }
      FixedLine fl{f.label, f.keys, std::nullopt};
      if (f.trigger) {
        const Trigger folded = f.trigger->folded(platform);
        // The holder is the first command in catalogue order with this trigger, whether or not the
        // options list it.
        for (std::size_t i = 0; i < entries.size() && !fl.holder; ++i) {
          for (const Binding& b : current[i])
            if (matches(folded, b.trigger, platform)) {
              fl.holder = text.command(entries[i]);
              break;
            }
        }
      }
      auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& x) { return x.first == f.group; });
      if (g == groups.end()) g = groups.insert(groups.end(), {f.group, {}});
      g->second.push_back(std::move(fl));
    }
    for (auto& [label, lines] : groups) {
      out.total += lines.size();
      if (heading_line(label)) continue;
      for (FixedLine& fl : lines) out.lines.emplace_back(std::move(fl));
    }
    return out;
  }

  // Tools of one group sharing a trigger cycle through each other when it is pressed.
  std::map<std::pair<std::optional<std::string>, std::uint16_t>, std::size_t> tool_triggers;
  // Counted over the whole catalogue before search and filter, so a tool keeps its cycling mark
  // when the tools it shares with are hidden.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!is_tool(entries[i])) continue;
    for (const Binding& b : current[i]) ++tool_triggers[{entries[i].kind.family, b.trigger.folded(platform).packed()}];
  }

  bool submenus = false;
  if (key.area.kind == AreaId::Kind::Menu) {
    for (const Bindable& e : entries) {
      const MenuPath* p = first_path(e);
      if (listed(options, e) && p != nullptr && p->front() == key.area.name && p->size() > 2) {
        submenus = true;
        break;
      }
    }
  }

  struct Group {
    std::uint8_t rank;
    std::optional<std::string> heading;
    std::vector<Row> rows;
  };
  std::vector<Group> groups;
  const Overrides& overrides = keymap.overrides();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Bindable& e = entries[i];
    if (!listed(options, e) || !member(key.area, options, e)) continue;
    const std::vector<Binding>& bound = current[i];
    // Labels, id, aliases, the segments of all menu paths and finally the bindings are tried.
    // Segments are tested both raw and translated, so either wording finds the command.
    if (!q.text.empty()) {
      bool hit = q.hit(e.label) || q.hit(text.command(e)) || q.hit(e.command.id());
      for (std::size_t a = 0; !hit && a < e.aliases.size(); ++a) hit = q.hit(e.aliases[a]);
      for (const MenuPath& p : e.menus)
        for (const std::string& s : p)
          if (!hit) hit = q.hit(s) || q.hit(text.segment(s));
      for (const Binding& b : bound) {
        if (hit) break;
        // A query that reads as a trigger must equal the whole binding. If "Ctrl+S" parses, it
        // does not find Ctrl+Shift+S through its binding, though as plain text it would be a
        // prefix of it.
        if (q.trigger) hit = matches(*q.trigger, b.trigger, platform);
        else
          hit = q.hit(b.trigger.canonical()) || q.hit(b.trigger.display(platform)) ||
                q.hit(trigger_text(text, b.trigger, platform));
      }
      if (!hit) continue;
    }
    const std::string binding_key = keymap.keys()[i];
    const bool changed = overrides.get(binding_key) != nullptr;
    const bool conflict = cc.keys.contains(binding_key);
    if ((key.filter == Filter::WithShortcut && bound.empty()) || (key.filter == Filter::Changed && !changed) ||
        (key.filter == Filter::Conflicts && !conflict))
      continue;
    Heading h = group(key.area, e, submenus, text);
    Row row{e.command, binding_key, text.command(e), {}, {}, i, changed, false, conflict};
    if (const MenuPath* p = first_path(e)) {
      // The last segment is the command and stays out: {"File", "Export", "PNG"} with skip 1
      // leaves "Export". The k_skip_all test is essential, because that value plus one wraps to 0
      // and would pass the size test.
      for (std::size_t s = h.skip; s + 1 < p->size() && h.skip != k_skip_all; ++s) row.path.push_back(text.segment((*p)[s]));
    }
    const std::vector<Binding> defaults = keymap.default_bindings(e.command);
    for (const Binding& b : bound) {
      std::string chord = trigger_text(text, b.trigger, platform);
      const Scope& scope = b.scope ? *b.scope : e.scope;
      std::string shown = scope == e.scope
                              ? chord
                              : visual_around(text, ui(text, TR_NOOP("{chord} ({scope})"), {{"chord", chord}, {"scope", text.segment(scope.name())}}),
                                              chord);
      const bool added = std::find(defaults.begin(), defaults.end(), b) == defaults.end();
      row.chips.push_back({std::move(shown), b, added});
      // The count includes this row's own binding, so two means at least one more. The lookup
      // inserts nothing new, as the first pass entered the same keys.
      if (is_tool(e) && tool_triggers[{e.kind.family, b.trigger.folded(platform).packed()}] >= 2) row.cycles = true;
    }
    // Rank is compared too, so a menu whose label reads "Tools" stays apart from the group of
    // tools.
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.rank == h.rank && x.heading == h.label; });
    if (g == groups.end()) g = groups.insert(groups.end(), Group{h.rank, std::move(h.label), {}});
    g->rows.push_back(std::move(row));
  }
  // Stability keeps groups of equal rank in the order in which their first row appeared.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.rank < b.rank; });
  if (options.sort_rows) {
    for (Group& g : groups) {
      if (g.rows.size() < 2) continue;
      std::vector<std::pair<std::string, std::size_t>> order;
      order.reserve(g.rows.size());
      for (std::size_t r = 0; r < g.rows.size(); ++r) order.emplace_back(keymap::text::lowered(g.rows[r].label), r);
      std::sort(order.begin(), order.end());  // the position breaks ties: catalogue order
      std::vector<Row> sorted;
      sorted.reserve(g.rows.size());
      // Each position occurs once in the order, so no row is moved from twice.
      for (const auto& o : order) sorted.push_back(std::move(g.rows[o.second]));
      g.rows = std::move(sorted);
    }
  }
  for (Group& g : groups) {
    out.total += g.rows.size();
    if (g.heading && heading_line(*g.heading)) continue;
    for (Row& r : g.rows) out.lines.emplace_back(std::move(r));
  }
  return out;
}

// Options are compared by address, not by content. The stored keymap is the one the lines were
// built from, so its overrides are compared by value with the current ones.
bool RowCache::holds(const Keymap& keymap, const Options& options, const Text& text, const RowKey& key) const {
  if (!stored_) return false;
  const Stored& s = *stored_;
  return s.query == key.query && s.area == key.area && s.filter == key.filter && s.collapsed == key.collapsed &&
         s.options == &options && s.keymap.shares_catalogue_with(keymap) &&
         s.keymap.platform() == keymap.platform() && s.keymap.overrides() == keymap.overrides() &&
         s.language == text.language();
}

// The returned reference holds until the next call that misses, which destroys the stored entry.
// With one entry, two callers that alternate between different keys rebuild every time.
const Built& RowCache::get(const Keymap& keymap, const Options& options, const Text& text, const RowKey& key) {
  if (holds(keymap, options, text, key)) return stored_->built;
  // Emptied before the build, so an exception there leaves an empty cache and not lines for
  // another key.
  stored_.reset();
  Built built = build(keymap, options, text, key);
  ++rebuilds_;
  // The query is copied into a string because the key only views the caller's text.
  stored_.emplace(Stored{std::string(key.query), key.area, key.collapsed, key.filter, keymap, &options,
                         text.language(), std::move(built)});
  return stored_->built;
}

}  // namespace vt::keymap::ui
