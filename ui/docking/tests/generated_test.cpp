/*
 * Runs properties over random layouts that the kit generator supplies as valid: validation accepts
 * them, a repeated id is refused, copies are independent, equality skips window ids, and the panel
 * queries agree with one another. A property draws a layout, logs its dump so that a failing case
 * can be read, and checks it as it stands or after a single change. The helpers at the top hand
 * out mutable pointers into a layout, usable only while its trees keep their shape.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <set>

#include "ui/docking/places.h"
#include "ui/docking/tests/layouts.h"

namespace vt::ui::docking {
namespace {

// The first tab list or stack of the layout, for changing.
Node* first_leaf(Layout& l) {
  std::vector<Node*> roots;
  // The main tree goes first, so a window's leaf is taken only when the main tree is missing or
  // holds nothing but docks.
  if (l.root) roots.push_back(&*l.root);
  for (Floating& w : l.floating) roots.push_back(&w.root);
  for (Node* root : roots)
    for (const auto& [leaf, path] : leaves(*root))
      if (!std::holds_alternative<Dock>(leaf->kind)) return const_cast<Node*>(leaf);
  // Reached for an empty layout and for one whose leaves are all docks, so callers test for null
  // before they change anything.
  return nullptr;
}

// Every panel id of the layout, for changing; the generated trees are within the depth limit.
void collect_ids(Node& node, std::vector<PanelId*>& out) {
  if (auto* s = std::get_if<Split>(&node.kind)) {
    collect_ids(*s->first, out);
    collect_ids(*s->second, out);
  } else if (auto* t = std::get_if<Tabs>(&node.kind)) {
    for (PanelId& p : t->panels) out.push_back(&p);
  } else if (auto* st = std::get_if<Stack>(&node.kind)) {
    for (StackEntry& e : st->entries) out.push_back(&e.panel);
  } else {
    // A dock is the one kind left; std::get throws if another node kind is added without a branch
    // above.
    for (Column& c : std::get<Dock>(node.kind).columns)
      for (Group& g : c.groups)
        for (PanelId& p : g.panels) out.push_back(&p);
  }
}

// The pointers lead into `l` itself, main tree first and then the windows, so writing through one
// renames that panel in place. Adding or removing panels would leave them dangling.
std::vector<PanelId*> all_ids(Layout& l) {
  std::vector<PanelId*> out;
  if (l.root) collect_ids(*l.root, out);
  for (Floating& w : l.floating) collect_ids(w.root, out);
  return out;
}

RC_GTEST_PROP(GeneratedLayouts, Validate, ()) {
  const Layout l = *kit::valid_layout();
  const auto r = l.validate();
  RC_LOG() << kit::dump(l);
  RC_ASSERT(r.has_value());
  // What the generator reaches, shown by rapidcheck as shares of the cases.
  std::size_t deepest = 0;
  bool start = false, end = false;
  if (l.root)
    for (const auto& [leaf, path] : leaves(*l.root)) {
      deepest = std::max(deepest, path.size());
      // The conditional chooses which flag to set, so the two become true together only with a
      // dock on either side.
      if (const auto* d = std::get_if<Dock>(&leaf->kind)) (d->side == Side::start ? start : end) = true;
    }
  RC_CLASSIFY(!l.root, "no main tree");
  RC_CLASSIFY(start && end, "docks on both sides");
  RC_CLASSIFY(deepest > 48, "deeper than 48");
  RC_CLASSIFY(l.floating.size() > 1, "two or more windows");
}

// Wherever the second spelling of an id lands (the same group, another tree, after the id set has
// grown), the repeat is found, and it is the only fault.
RC_GTEST_PROP(GeneratedLayouts, ARepeatedIdIsFoundAnywhere, ()) {
  Layout l = *kit::valid_layout();
  std::vector<PanelId*> ids = all_ids(l);
  // Two different positions are needed: with a single panel, `distinctFrom` below would have no
  // second index to give.
  RC_PRE(ids.size() >= 2);
  const std::size_t from = *rc::gen::inRange<std::size_t>(0, ids.size());
  const std::size_t to = *rc::gen::distinctFrom(rc::gen::inRange<std::size_t>(0, ids.size()), from);
  *ids[to] = *ids[from];
  RC_LOG() << kit::dump(l);
  const auto r = l.validate();
  RC_ASSERT(!r.has_value());
  RC_ASSERT(r.error() == DockError::duplicate_panel);
  RC_CLASSIFY(ids.size() > 32, "more than 32 panels");
}

RC_GTEST_PROP(GeneratedLayouts, CopiesAreEqualAndIndependent, ()) {
  const Layout l = *kit::valid_layout();
  RC_LOG() << kit::dump(l);
  Layout copy = l;
  RC_ASSERT(copy == l);
  const Layout kept = l;
  Node* leaf = first_leaf(copy);
  const bool has_leaf = leaf != nullptr;  // a null pointer is what rapidcheck could not show
  RC_PRE(has_leaf);
  // One small edit for each leaf kind: a quote added to the first panel id, or the first entry's
  // open flag flipped. `front` relies on the leaf not being empty.
  if (auto* t = std::get_if<Tabs>(&leaf->kind))
    t->panels.front() += "'";
  else
    std::get<Stack>(leaf->kind).entries.front().open ^= true;
  // If copies shared their nodes, the edit would show in `l` as well and the two would still
  // compare equal.
  RC_ASSERT(!(copy == l));
  RC_ASSERT(l == kept);
}

RC_GTEST_PROP(GeneratedLayouts, EqualityIgnoresWindowIdsOnly, ()) {
  const Layout l = *kit::valid_layout();
  RC_LOG() << kit::dump(l);
  Layout other = l;
  // The new ids may repeat or match the old ones; equality has to hold in those cases too.
  for (Floating& w : other.floating) w.id = *rc::gen::arbitrary<WindowId>();
  RC_ASSERT(other == l);

  // The upper end is excluded, so `change` is 0 to 4: three edits of a window, one of the main
  // tree and one of a leaf.
  const int change = *rc::gen::inRange(0, 5);
  if (change < 3) {
    RC_PRE(!other.floating.empty());
    Floating& w = other.floating[*rc::gen::inRange<std::size_t>(0, other.floating.size())];
    if (change == 0) w.minimized = !w.minimized;
    // Adding 1 is a change only while the height is small enough for a float to show it; at 2^25
    // the sum would round back.
    if (change == 1) w.rect.height += 1.0f;
    // Switches between present and absent, so the result differs whichever way the window started.
    if (change == 2) w.native = w.native ? std::nullopt : std::optional<Bounds>(w.rect);
  } else if (change == 3) {
    if (other.root)
      other.root.reset();
    else
      other.root = tabs({"new"});
  } else {
    // The leaf is wrapped in place: the split is built whole from the moved node before it is
    // assigned back over it.
    Node* leaf = first_leaf(other);
    const bool has_leaf = leaf != nullptr;
    RC_PRE(has_leaf);
    *leaf = kit::vsplit(std::move(*leaf), tabs({"added"}));
  }
  RC_ASSERT(!(other == l));
}

RC_GTEST_PROP(GeneratedLayouts, EveryPanelIsPlacedOnceAndRemembered, ()) {
  const Layout l = *kit::valid_layout();
  RC_LOG() << kit::dump(l);
  const auto panels = l.panels();
  const std::set<std::string_view> unique(panels.begin(), panels.end());
  RC_ASSERT(unique.size() == panels.size());
  const auto map = l.places();
  RC_ASSERT(map.size() == panels.size());
  for (const std::string_view p : panels) {
    RC_LOG() << p;
    const auto at = l.place(p);
    RC_ASSERT(at.has_value());
    RC_ASSERT(map.at(p) == *at);
    RC_ASSERT(l.index_in(*at, p).has_value());
    RC_ASSERT(l.panel_state(p) != PanelState::absent);

    const auto group = l.members(p, Unit::group);
    RC_ASSERT(group.has_value());
    RC_ASSERT(std::find(group->begin(), group->end(), p) != group->end());
    const auto others = l.closed_by(Action::CloseOthers{PanelId(p)});
    RC_ASSERT(others.has_value());
    // The panel itself stays open: in a group of three the list has two others, and a panel alone
    // gives an empty list, not an error.
    RC_ASSERT(others->size() + 1 == group->size());

    const auto loc = l.location(p);
    RC_ASSERT(loc.has_value());
    RC_ASSERT(loc->floating.has_value() == std::holds_alternative<Place::Floating>(at->kind));
    RC_ASSERT(loc->group.has_value() == std::holds_alternative<Place::Dock>(at->kind));
    // A panel cannot serve as the reference point for its own place, so an anchor has to be
    // another panel that the layout holds.
    if (loc->anchor) {
      RC_ASSERT(*loc->anchor != p);
      RC_ASSERT(l.contains(*loc->anchor));
    }
    for (const PanelId& s : loc->sibling) RC_ASSERT(s != p && l.contains(s));
    // Siblings are recorded only together with a split placement; with another placement the list
    // is empty.
    RC_ASSERT(loc->sibling.empty() || std::holds_alternative<Placement::Split>(loc->placement.kind));
  }
  for (const Floating& w : l.floating) RC_ASSERT(w.panels() == tree_panels(w.root));
}

}  // namespace
}  // namespace vt::ui::docking
