/*
 * Reads guide addresses from command parameters and carries out adding, moving, deleting,
 * selecting and locking guides. A guide is addressed by spread, page and its index in that page's
 * list, so removing one shifts the addresses behind it; much of the code here exists to keep the
 * selection in step with that. Commands that change guides check their targets inside the
 * session's edit before writing to them, and those taking several guides check the whole list
 * first. The selecting commands change the session state directly and raise its revision.
 * `keep_selection_valid` then tidies a selection after a command, dropping or clearing addresses
 * that may no longer mean the same guide.
 */
#include "engine/cmd/guides/guides.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "engine/cmd/layout/member.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::guides {
namespace json = base::json;
using layout::member;
namespace {

constexpr std::string_view k_no_guide = "no such guide";
constexpr std::string_view k_not_editable = "the guide or its layer is locked or hidden";

std::uint64_t index_value(const json::Value& v) noexcept {
  return v.is_number_unsigned() ? v.get<std::uint64_t>() : static_cast<std::uint64_t>(v.get<std::int64_t>());
}

std::string non_negative(std::string_view key) { return fmt::format("`{}` must be a non-negative integer", key); }

/// A required non-negative integer.
std::expected<std::size_t, EngineError> required_index(const json::Value& object, std::string_view key,
                                                       std::string_view id) {
  const json::Value* v = member(object, key);
  if (!v) return std::unexpected(bad(id, fmt::format("missing {}", key)));
  if (!is_index(*v)) return std::unexpected(bad(id, non_negative(key)));
  return static_cast<std::size_t>(index_value(*v));
}

// Null when the spread, the page or the index does not exist, which lets callers treat a stale
// address as an ordinary refusal. The pointer goes into the page's own list, so it must not be
// kept across a change to that list.
const doc::Guide* guide_at(const doc::Document& d, const doc::GuideSel& g) {
  const doc::Spread* spread = d.spread(g.spread);
  if (!spread || g.page >= spread->pages.size()) return nullptr;
  const auto& list = spread->pages[g.page].guides;
  return g.index < list.size() ? &list[g.index] : nullptr;
}

/// The addresses without repeats, the first of each kept.
std::vector<doc::GuideSel> distinct(std::span<const doc::GuideSel> guides) {
  // Sized for the case where no address repeats, as the set does not grow.
  GuideSet seen(guides.size());
  std::vector<doc::GuideSel> out;
  out.reserve(guides.size());
  for (const doc::GuideSel& g : guides)
    if (seen.insert(g)) out.push_back(g);
  return out;
}

/// A selection holding only these guides.
doc::Selection of_guides(std::vector<doc::GuideSel> guides) {
  doc::Selection s;
  s.guides = std::move(guides);
  return s;
}

// Items, text, cells or a page in the selection exclude guides; `keep_selection_valid` uses this
// to decide which side gives way.
bool holds_other_than_guides(const doc::Selection& s) {
  return !s.items.empty() || s.text.has_value() || s.cells.has_value() || s.page.has_value();
}

}  // namespace

// [SECTION] Reading parameters

std::expected<doc::GuideSel, EngineError> guide_ref(const json::Value& object, std::string_view id) {
  // The page and index are required, while the spread has its own reader. Range is not checked
  // here: whether the guide exists is known only against a document.
  auto page = required_index(object, "page", id);
  if (!page) return std::unexpected(std::move(page.error()));
  auto index = required_index(object, "index", id);
  if (!index) return std::unexpected(std::move(index.error()));
  auto spread = spread_param(object, id);
  if (!spread) return std::unexpected(std::move(spread.error()));
  return doc::GuideSel{*spread, *page, *index};
}

std::expected<std::optional<std::vector<doc::GuideSel>>, EngineError> guides_param(const json::Value& params,
                                                                                   std::string_view id) {
  const json::Value* v = member(params, "guides");
  // No list and an empty list are different answers: callers fall back to another source of guides
  // for the first, but not for the second.
  if (!v) return std::nullopt;
  if (!v->is_array()) return std::unexpected(bad(id, "`guides` must be a list of {spread?, page, index}"));
  // Tested before the reserve, so the size of the request cannot make the allocation larger than
  // the limit allows.
  if (v->size() > k_max_guides)
    return std::unexpected(bad(id, fmt::format("`guides` may name at most {} guides", k_max_guides)));
  std::vector<doc::GuideSel> out;
  out.reserve(v->size());
  for (const json::Value& e : *v) {
    auto g = guide_ref(e, id);
    if (!g) return std::unexpected(std::move(g.error()));
    out.push_back(*g);
  }
  return out;
}

std::expected<std::optional<std::size_t>, EngineError> optional_usize(const json::Value& params, std::string_view key,
                                                                      std::string_view id) {
  const json::Value* v = member(params, key);
  if (!v) return std::nullopt;
  if (!is_index(*v)) return std::unexpected(bad(id, non_negative(key)));
  return static_cast<std::size_t>(index_value(*v));
}

std::expected<double, EngineError> guide_position(std::string_view id, double position) {
  if (std::isfinite(position) && std::abs(position) <= k_max_position) return position;
  return std::unexpected(bad(id, fmt::format("a guide position must be between -{} and {}", 1000000, 1000000)));
}

// [SECTION] Guides of a document

GuideSet::GuideSet(std::size_t n) {
  // The size is a power of two, so that a mask can stand in for the remainder, and at least twice
  // `n`, so that the table stays at most half full. For n = 20 it becomes 64; for n = 8 or less it
  // is 16.
  std::size_t size = 16;
  while (size < 2 * n) size *= 2;
  slots_.resize(size);
}

// Open addressing with linear probing: it walks from the hash's slot to an equal address or an
// empty slot, wrapping at the end. The walk ends because empty slots remain, which holds as long
// as no more distinct addresses are inserted than the constructor was told.
bool GuideSet::insert(const doc::GuideSel& g) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t k = std::hash<doc::GuideSel>{}(g) & mask;; k = (k + 1) & mask) {
    ++probes_;
    auto& slot = slots_[k];
    if (!slot) {
      slot = g;
      return true;
    }
    if (*slot == g) return false;
  }
}

// Tells a guide that does not exist from one that is locked or hidden. After success the address
// can be used to index the same document without further checks.
std::expected<void, EngineError> check_editable(const doc::Document& d, const doc::GuideSel& g, std::string_view id) {
  const doc::Guide* guide = guide_at(d, g);
  if (!guide) return std::unexpected(bad(id, k_no_guide));
  if (!guide->editable_in(d.layers)) return std::unexpected(bad(id, k_not_editable));
  return {};
}

// The same test as `check_editable`, for callers that drop an address instead of reporting an
// error.
bool selectable(const doc::Document& d, const doc::GuideSel& g) {
  const doc::Guide* guide = guide_at(d, g);
  return guide && guide->editable_in(d.layers);
}

std::optional<std::size_t> page_at(const doc::Document& d, doc::SpreadRef spread, double x) {
  const doc::Spread* s = d.spread(spread);
  // A spread without pages is ruled out first, so the search by x has at least one page to choose
  // from.
  if (!s || s->pages.empty()) return std::nullopt;
  return s->page_at_x(x);
}

// Removes guides and renumbers the selection to match. Locks and layers are not looked at here;
// `delete_guides` checks them beforehand. The result counts distinct guides, so a repeated address
// counts once.
std::expected<std::size_t, EngineError> remove_guides(doc::Document& d, doc::Selection& selection,
                                                      std::span<const doc::GuideSel> guides, std::string_view id) {
  const std::vector<doc::GuideSel> unique = distinct(guides);
  // Grouped by spread and page, indices ascending.
  using Key = std::pair<std::pair<int, std::uint64_t>, std::size_t>;
  auto key_of = [](const doc::GuideSel& g) {
    return Key{{static_cast<int>(g.spread.kind), g.spread.index}, g.page};
  };
  std::map<Key, std::vector<std::size_t>> groups;
  for (const doc::GuideSel& g : unique) groups[key_of(g)].push_back(g.index);
  // Sorted order is relied on three times below: the last index is the largest, erasing can run
  // backwards, and the selection can be searched by halving.
  for (auto& [key, indices] : groups) std::ranges::sort(indices);
  // Checked before anything is removed, so that a refusal leaves the copy whole as well.
  for (const auto& [key, indices] : groups) {
    const doc::SpreadRef ref{static_cast<doc::SpreadRef::Kind>(key.first.first), key.first.second};
    const doc::Spread* spread = d.spread(ref);
    if (!spread || key.second >= spread->pages.size()) return std::unexpected(bad(id, "no such page"));
    // The largest index stands for the whole group: if it is in range, so are the smaller ones.
    if (indices.back() >= spread->pages[key.second].guides.size()) return std::unexpected(bad(id, k_no_guide));
  }
  for (const auto& [key, indices] : groups) {
    const doc::SpreadRef ref{static_cast<doc::SpreadRef::Kind>(key.first.first), key.first.second};
    auto& list = d.spread_mut(ref)->pages[key.second].guides;
    // From the highest index down, because erasing a guide moves those after it and would make the
    // remaining larger indices wrong.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  std::vector<doc::GuideSel> kept;
  kept.reserve(selection.guides.size());
  for (doc::GuideSel g : selection.guides) {
    const auto found = groups.find(key_of(g));
    if (found != groups.end()) {
      const std::vector<std::size_t>& removed = found->second;
      // A selected guide that was itself removed leaves the selection.
      if (std::ranges::binary_search(removed, g.index)) continue;
      // Lowers the index by the number of removed guides that stood before it. With 1 and 3
      // removed, a selected 5 becomes 3 and a selected 0 stays 0.
      g.index -= static_cast<std::size_t>(std::ranges::lower_bound(removed, g.index) - removed.begin());
    }
    kept.push_back(g);
  }
  selection.guides = std::move(kept);
  return unique.size();
}

namespace {

// Asks whether an old address still points at the same guide. Pages must match by id and place,
// and the old guides must have the same orientations in the same order. Guides appended at the end
// are allowed, and positions are not compared, so a moved guide keeps its address.
bool same_spreads(const doc::SpreadList& before, const doc::SpreadList& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t s = 0; s < before.size(); ++s) {
    const doc::Spread& a = *before[s];
    const doc::Spread& b = *after[s];
    if (&a == &b) continue;
    if (a.pages.size() != b.pages.size()) return false;
    for (std::size_t p = 0; p < a.pages.size(); ++p) {
      const doc::Page& pa = a.pages[p];
      const doc::Page& pb = b.pages[p];
      if (pa.id != pb.id || pb.guides.size() < pa.guides.size()) return false;
      for (std::size_t g = 0; g < pa.guides.size(); ++g)
        if (pa.guides[g].orientation != pb.guides[g].orientation) return false;
    }
  }
  return true;
}

}  // namespace

// Ordinary and parent spreads both have to pass, since a guide address can name either kind.
bool same_guide_addresses(const doc::Document& before, const doc::Document& after) {
  // Unchanged lists are shared between the values, so an edit elsewhere costs two comparisons.
  const bool spreads = &before.spreads.get() == &after.spreads.get() || same_spreads(*before.spreads, *after.spreads);
  return spreads && (&before.parents.get() == &after.parents.get() || same_spreads(*before.parents, *after.parents));
}

// Works in three steps: guides give way to any other kind of selection, then go entirely if their
// addresses may have shifted, and otherwise lose just the entries that are gone, not editable or
// repeated.
void keep_selection_valid(DocState& state, const doc::Document* base, const doc::Selection& before,
                          std::string_view id) {
  doc::Selection& s = state.selection;
  if (s.guides.empty()) return;
  if (holds_other_than_guides(s)) {
    s.guides.clear();
    return;
  }
  const doc::Document& d = *state.doc;
  // Guide commands, undo and redo skip the comparison of addresses and get only the final
  // trimming. An id such as `layout.createGuides` does not begin with `guide.` and so is compared.
  const bool trims_only = id.starts_with("guide.") || id == "edit.undo" || id == "edit.redo";
  // A selection that differs from `before` was set by the command itself and is taken as meant for
  // the new document. With no base, or the same document object, there is nothing to compare.
  if (!trims_only && base != nullptr && s.guides == before.guides && base != &d && !same_guide_addresses(*base, d)) {
    s.guides.clear();
    return;
  }
  GuideSet seen(s.guides.size());
  // The order of the two tests matters: an address enters `seen` only if it can be selected, and
  // the first of several equal ones stays.
  std::erase_if(s.guides, [&](const doc::GuideSel& g) { return !selectable(d, g) || !seen.insert(g); });
}

// [SECTION] Commands

CmdResult add(Session& session, const json::Value& params) {
  constexpr std::string_view id = "guide.add";
  auto spread = spread_param(params, id);
  if (!spread) return std::unexpected(std::move(spread.error()));
  const bool spread_guide = bool_or(params, "spreadGuide", false);
  const bool liquid = bool_or(params, "liquid", false);
  auto page = optional_usize(params, "page", id);
  if (!page) return std::unexpected(std::move(page.error()));

  struct Wanted {
    doc::Orientation orientation;
    double position;
  };
  std::vector<Wanted> wanted;
  // The x used to find the page when none is named. A vertical guide or a point supplies it
  // directly; a horizontal guide has no x of its own, so `at` gives it, or 0.
  double x = 0.0;
  const std::optional<std::string> orientation = str_param(params, "orientation");
  if (orientation == "both") {
    const json::Value* point = member(params, "point");
    if (!point || !point->is_array()) return std::unexpected(bad(id, "orientation `both` needs point: [x, y]"));
    if (point->size() != 2 || !(*point)[0].is_number() || !(*point)[1].is_number() ||
        !std::isfinite((*point)[0].get<double>()) || !std::isfinite((*point)[1].get<double>()))
      return std::unexpected(bad(id, "`point` must be two finite numbers [x, y]"));
    x = (*point)[0].get<double>();
    // Horizontal comes first, and the two addresses in the reply follow this order.
    wanted = {{doc::Orientation::horizontal, (*point)[1].get<double>()}, {doc::Orientation::vertical, x}};
  } else if (orientation == "vertical" || orientation == "horizontal") {
    auto position = finite_number(params, "position", id);
    if (!position) return std::unexpected(std::move(position.error()));
    if (!*position) return std::unexpected(bad(id, "missing position"));
    if (orientation == "vertical") {
      x = **position;
      wanted = {{doc::Orientation::vertical, x}};
    } else {
      auto at = finite_number(params, "at", id);
      if (!at) return std::unexpected(std::move(at.error()));
      x = at->value_or(0.0);
      wanted = {{doc::Orientation::horizontal, **position}};
    }
  } else {
    return std::unexpected(bad(id, "orientation: horizontal|vertical"));
  }
  // Both positions of a pair are checked before the edit opens, so one bad coordinate refuses the
  // pair.
  for (const Wanted& w : wanted)
    if (auto ok = guide_position(id, w.position); !ok) return std::unexpected(std::move(ok.error()));

  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  const doc::LayerId layer = (*got)->active_layer;
  // A named page wins, then page 0 for a spread guide, then the page under x. The fallback to 0
  // also covers a spread that does not exist, which the edit below refuses.
  const std::size_t target = page->has_value() ? **page : spread_guide ? 0 : page_at(*(*got)->doc, *spread, x).value_or(0);

  std::vector<doc::GuideSel> made;
  auto edited = session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    doc::Spread* s = d.spread_mut(*spread);
    if (!s) return std::unexpected(bad(id, "no such spread"));
    if (target >= s->pages.size()) return std::unexpected(bad(id, "no such page"));
    auto& list = s->pages[target].guides;
    for (const Wanted& w : wanted) {
      // The address is taken before the push, while the list's size is still the index the new
      // guide will get.
      made.push_back(doc::GuideSel{*spread, target, list.size()});
      // A spread guide is not made liquid, even when both were asked for.
      list.push_back(doc::Guide{.orientation = w.orientation, .position = w.position, .spread = spread_guide,
                                .locked = false, .layer = layer, .liquid = liquid && !spread_guide});
    }
    selection = of_guides(made);
    return ok();
  });
  if (!edited) return edited;
  auto entry = [](const doc::GuideSel& g) { return json::Value{{"page", g.page}, {"index", g.index}}; };
  if (made.size() == 1) return entry(made.front());
  return json::Value{{"guides", json::Value::array({entry(made[0]), entry(made[1])})}};
}

// Sets an absolute position, measured along y for a horizontal guide and along x for a vertical
// one; the orientation itself is not changed.
CmdResult move_guide(Session& session, const json::Value& params) {
  constexpr std::string_view id = "guide.move";
  auto g = guide_ref(params, id);
  if (!g) return std::unexpected(std::move(g.error()));
  auto position = finite_number(params, "position", id);
  if (!position) return std::unexpected(std::move(position.error()));
  if (!*position) return std::unexpected(bad(id, "missing position"));
  auto checked = guide_position(id, **position);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Must come before the next statement, which indexes the page and guide lists directly.
    if (auto ok = check_editable(d, *g, id); !ok) return std::unexpected(std::move(ok.error()));
    d.spread_mut(g->spread)->pages[g->page].guides[g->index].position = *checked;
    return ok();
  });
}

// Shifts guides by a distance. A missing `dx` or `dy` counts as 0, and a guide follows just the
// one across its line: with dx = 10 and dy = 5, vertical guides move by 10 and horizontal ones by
// 5.
CmdResult move_by(Session& session, const json::Value& params) {
  constexpr std::string_view id = "guide.moveBy";
  auto dx = finite_number(params, "dx", id);
  if (!dx) return std::unexpected(std::move(dx.error()));
  auto dy = finite_number(params, "dy", id);
  if (!dy) return std::unexpected(std::move(dy.error()));
  auto given = guides_param(params, id);
  if (!given) return std::unexpected(std::move(given.error()));
  std::vector<doc::GuideSel> list;
  // An empty `guides` list is still a given list, so it ends in the refusal below and not in
  // moving the selection. Repeats are taken out so that the reported count is right.
  if (*given) {
    list = distinct(**given);
  } else {
    auto got = session.doc();
    if (!got) return std::unexpected(std::move(got.error()));
    list = distinct((*got)->selection.guides);
  }
  if (list.empty()) return std::unexpected(bad(id, "no guide selected"));
  const double by_x = dx->value_or(0.0);
  const double by_y = dy->value_or(0.0);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::GuideSel& g : list)
      if (auto ok = check_editable(d, g, id); !ok) return std::unexpected(std::move(ok.error()));
    // New positions are gathered first and written in a second loop, so a guide that would leave
    // the range stops the move before any guide in the list has changed.
    std::vector<double> moved;
    moved.reserve(list.size());
    for (const doc::GuideSel& g : list) {
      const doc::Guide& guide = *guide_at(d, g);
      const double p = guide.position + (guide.orientation == doc::Orientation::vertical ? by_x : by_y);
      if (!std::isfinite(p) || std::abs(p) > k_max_position)
        return std::unexpected(bad(id, "the guide would move out of range"));
      moved.push_back(p);
    }
    for (std::size_t k = 0; k < list.size(); ++k)
      d.spread_mut(list[k].spread)->pages[list[k].page].guides[list[k].index].position = moved[k];
    return json::Value{{"moved", list.size()}};
  });
}

CmdResult delete_guides(Session& session, const json::Value& params) {
  constexpr std::string_view id = "guide.delete";
  std::vector<doc::GuideSel> list;
  // Any one of the three keys means a single guide is addressed, so a lone `spread` is refused for
  // its missing page and does not delete the selection.
  if (member(params, "spread") || member(params, "page") || member(params, "index")) {
    auto g = guide_ref(params, id);
    if (!g) return std::unexpected(std::move(g.error()));
    list.push_back(*g);
  } else {
    auto got = session.doc();
    if (!got) return std::unexpected(std::move(got.error()));
    list = (*got)->selection.guides;
    if (list.empty()) return std::unexpected(bad(id, "no guide selected"));
  }
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    for (const doc::GuideSel& g : list)
      if (auto ok = check_editable(d, g, id); !ok) return std::unexpected(std::move(ok.error()));
    // Takes `selection` as well, because the indices of the guides that stay selected may have to
    // drop.
    auto removed = remove_guides(d, selection, list, id);
    if (!removed) return std::unexpected(std::move(removed.error()));
    return json::Value{{"deleted", *removed}};
  });
}

CmdResult lock_column_guides(Session& session, const json::Value& params) {
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  const bool current = (*got)->doc->settings.column_guides_locked;
  const json::Value* on = member(params, "on");
  // Without a boolean `on` the command acts as a switch. If the wanted state is already there, it
  // answers without opening an edit.
  const bool wanted = on && on->is_boolean() ? on->get<bool>() : !current;
  if (wanted == current) return json::Value{{"locked", current}};
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    d.settings.column_guides_locked = wanted;
    return json::Value{{"locked", wanted}};
  });
}

CmdResult select(Session& session, const json::Value& params) {
  constexpr std::string_view id = "guide.select";
  auto given = guides_param(params, id);
  if (!given) return std::unexpected(std::move(given.error()));
  std::vector<doc::GuideSel> requested;
  if (*given) {
    requested = std::move(**given);
  } else {
    auto g = guide_ref(params, id);
    if (!g) return std::unexpected(std::move(g.error()));
    requested.push_back(*g);
  }
  const bool keep = bool_or(params, "add", false);
  const bool toggle = bool_or(params, "toggle", false);
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  DocState& state = **got;
  // The whole request is checked before the selection is touched, so one bad address leaves the
  // selection as it was.
  for (const doc::GuideSel& g : requested)
    if (auto ok = check_editable(*state.doc, g, id); !ok) return std::unexpected(std::move(ok.error()));
  // With neither flag the request replaces the selection. From A and B, a request for B and C
  // gives A, B, C with `add` and A, C with `toggle`; if both are set, `toggle` decides.
  std::vector<doc::GuideSel> list = keep || toggle ? state.selection.guides : std::vector<doc::GuideSel>{};
  // Mirrors `list` for quick lookups, while `list` keeps the order of selection. Both have to
  // change together in the loop.
  std::unordered_set<doc::GuideSel> in_list(list.begin(), list.end());
  // Repeats must go first, or a guide named twice under `toggle` would be switched on and off
  // again.
  for (const doc::GuideSel& g : distinct(requested)) {
    if (toggle && in_list.contains(g)) {
      std::erase(list, g);
      in_list.erase(g);
    } else if (in_list.insert(g).second) {
      list.push_back(g);
    }
  }
  // Read now, because the next statement moves the list away.
  const std::size_t n = list.size();
  state.selection = of_guides(std::move(list));
  state.bump_revision();
  return json::Value{{"selected", n}};
}

// Covers the pages of one spread and replaces whatever was selected, even when no guide qualifies.
// Locked or hidden guides are passed over silently, whereas `select` refuses them by name.
CmdResult select_all(Session& session, const json::Value& params) {
  constexpr std::string_view id = "guide.selectAll";
  auto spread = spread_param(params, id);
  if (!spread) return std::unexpected(std::move(spread.error()));
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  DocState& state = **got;
  const doc::Document& d = *state.doc;
  const doc::Spread* s = d.spread(*spread);
  if (!s) return std::unexpected(bad(id, "no such spread"));
  std::vector<doc::GuideSel> list;
  for (std::size_t p = 0; p < s->pages.size(); ++p)
    for (std::size_t k = 0; k < s->pages[p].guides.size(); ++k)
      if (s->pages[p].guides[k].editable_in(d.layers)) list.push_back(doc::GuideSel{*spread, p, k});
  const std::size_t n = list.size();
  state.selection = of_guides(std::move(list));
  state.bump_revision();
  return json::Value{{"selected", n}};
}

}  // namespace vt::engine::cmd::guides
