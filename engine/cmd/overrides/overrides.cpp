/*
 * Makes, removes and detaches a page's editable copies of parent items. The state sits in two
 * places that have to agree: the page's `overridden` list holds the ids of hidden parent items,
 * and each copy points back through `overrides`. Overriding writes both, removing deletes the
 * copies and empties the list, and detaching clears the links alone. The commands find their page
 * with `page_param`, gather their items from the unedited document, and open an edit only when
 * there is something to change.
 */
#include "engine/cmd/overrides/overrides.h"

#include <algorithm>
#include <unordered_set>

#include "base/json.h"
#include "doc/parents.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::overrides {
namespace json = base::json;
namespace {

// These ids appear in refusals and are spelled out again in `specs`, so a renamed command has to
// change in both places.
constexpr std::string_view k_override = "layout.overrideParentItems";
constexpr std::string_view k_remove = "layout.removeOverrides";
constexpr std::string_view k_detach = "layout.detachAll";

/// The page of the spread under the item's centre; items without bounds count from x 0, as
/// `Document::page_of_item` counts them.
std::size_t page_under(const doc::Spread& spread, const doc::Item& item) {
  // An item reaching from x 100 to x 300 is placed by x 200. A centre that lies on no page counts
  // as page 0 of the spread.
  const geom::Rect b = item.bounds();
  return spread.page_at_x((b.x0 + b.x1) / 2.0).value_or(0);
}

json::Value id_list(const std::vector<doc::ItemId>& ids) {
  json::Value out = json::Value::array();
  for (const doc::ItemId id : ids) out.push_back(id.value);
  return out;
}

// Copies the parent items shown on the page and hides the originals there. `parent_items` supplies
// the candidates, `ids` may narrow them, and those already in the page's list are left out.
CmdResult override_items(Session& session, const json::Value& params) {
  // 1.
  auto page = page_param(k_override, session, params);
  // `page_param` has refused a missing active document by now, so the dereference of
  // `session.active()` below depends on this check coming first.
  if (!page) return std::unexpected(std::move(page.error()));
  const std::optional<std::vector<doc::ItemId>> wanted = ids_param(params, "ids");
  const doc::Document& current = *session.active()->doc;
  // 2.
  const std::optional<std::vector<ParentItem>> shown = parent_items(current, *page);
  if (!shown) return std::unexpected(bad(k_override, "the page has no parent"));
  const std::optional<doc::PageLoc> loc = current.page_loc(*page);
  if (!loc) return std::unexpected(bad(k_override, "no such page"));
  // 3.
  const std::vector<doc::ItemId>& overridden = (*current.spreads)[loc->spread]->pages[loc->page].overridden;
  // An id stays in this list after its copy is detached, so a second run does not copy that item
  // again. Repeating the command right away finds nothing to do and returns an empty `ids`.
  const std::unordered_set<doc::ItemId> done(overridden.begin(), overridden.end());
  // No list means every shown item, while an empty list would match none. Ids that the page does
  // not show are passed over without an error.
  const std::optional<std::unordered_set<doc::ItemId>> only =
      wanted ? std::optional(std::unordered_set<doc::ItemId>(wanted->begin(), wanted->end())) : std::nullopt;
  std::vector<ParentItem> kept;
  for (const ParentItem& item : *shown)
    if ((!only || only->contains(item.id)) && !done.contains(item.id)) kept.push_back(item);
  // 4. Nothing to copy is no edit at all: the document, its selection and the history stay.
  if (kept.empty()) return json::Value{{"ids", json::Value::array()}};
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 5. Copied from the document as it was before the edit. One story map for the page: frames of
    // one parent thread share one copy of its text.
    object::StoryMap stories;
    std::vector<doc::ItemId> copies;
    for (const ParentItem& item : kept) {
      // Items are duplicated one at a time so that each copy can be tied to the parent item it
      // came from; one call for all of them would leave that pairing to be worked out.
      const doc::ItemId one[] = {item.id};
      auto made = object::duplicate_from(d, current, one, doc::SpreadRef::doc_spread(loc->spread), item.dx,
                                         item.dy, &stories);
      if (!made) return std::unexpected(std::move(made.error()));
      if (made->empty()) continue;
      const doc::ItemId copy = made->front();
      (void)d.update_item(copy, [&](doc::Item& i) { i.extras.make_mut().overrides = item.id; });
      copies.push_back(copy);
    }
    // 6. The page's list holds no item: it is written without `spread_mut`, which would tell the
    // id index that the spread's items changed and send every later lookup of a new id searching
    // through them.
    std::vector<doc::ItemId>& list = d.spreads.make_mut()[loc->spread].make_mut().pages[loc->page].overridden;
    // The list takes the ids of the parent items, not those of the copies.
    for (const ParentItem& item : kept) list.push_back(item.id);
    // 7.
    selection = doc::Selection::of_items(copies);
    // 8.
    return json::Value{{"ids", id_list(copies)}};
  });
}

// Deletes the copies whose centre is on the page and empties its list. A copy that was moved to
// another page is not found by `overriding` and survives.
CmdResult remove_overrides(Session& session, const json::Value& params) {
  // 1.
  auto page = page_param(k_remove, session, params);
  if (!page) return std::unexpected(std::move(page.error()));
  const doc::Document& current = *session.active()->doc;
  const std::vector<doc::ItemId> copies = overriding(current, *page);
  const std::optional<doc::PageLoc> loc = current.page_loc(*page);
  if (!loc) return std::unexpected(bad(k_remove, "no such page"));
  // Nothing to remove and nothing hidden: no edit, no undo step.
  if (copies.empty() && (*current.spreads)[loc->spread]->pages[loc->page].overridden.empty())
    return json::Value{{"removed", 0}};
  // This also runs when the list has entries but no copy is left, for example after a detach. The
  // answer is then `removed` 0, yet the parent items show again.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 2.
    for (const doc::ItemId copy : copies)
      if (auto removed = d.remove_item(copy); !removed)
        return std::unexpected(EngineError::from(removed.error()));
    // 3.
    d.spread_mut(loc->spread).pages[loc->page].overridden.clear();
    // 4. A text selection in a removed copy goes with it.
    const std::unordered_set<doc::ItemId> gone(copies.begin(), copies.end());
    // The selection must not keep ids of deleted items. The story is looked up after the removals,
    // so a text selection stays as long as its story still exists.
    std::erase_if(selection.items, [&](doc::ItemId id) { return gone.contains(id); });
    if (selection.text && !d.story(selection.text->story)) selection.text.reset();
    // 5.
    return json::Value{{"removed", copies.size()}};
  });
}

// Clears the back link of each copy. `overriding` no longer finds these items afterwards, so a
// second call answers `detached` 0.
CmdResult detach_all(Session& session, const json::Value& params) {
  // 1.
  auto page = page_param(k_detach, session, params);
  if (!page) return std::unexpected(std::move(page.error()));
  const std::vector<doc::ItemId> copies = overriding(*session.active()->doc, *page);
  if (copies.empty()) return json::Value{{"detached", 0}};
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 2. The page's list stays: the parent items stay hidden behind the detached copies.
    for (const doc::ItemId copy : copies)
      (void)d.update_item(copy, [](doc::Item& i) { i.extras.make_mut().overrides.reset(); });
    // 3.
    return json::Value{{"detached", copies.size()}};
  });
}

}  // namespace

std::expected<std::size_t, EngineError> page_param(std::string_view id, const Session& session,
                                                   const json::Value& params) {
  const DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  const doc::Document& d = *state->doc;
  // 1.
  std::uint64_t page = 0;
  // A `page` that does not read as an index is treated like a missing one and falls through to the
  // selection. A selected item that lies on no page gives page 0.
  if (const std::optional<std::uint64_t> given = id_param(params, "page"))
    page = *given;
  else if (!state->selection.items.empty())
    page = d.page_of_item(state->selection.items.front()).value_or(0);
  // 2.
  if (page >= d.page_count()) return std::unexpected(bad(id, fmt::format("no page {}", page)));
  return static_cast<std::size_t>(page);
}

// None and an empty list mean different things: none makes the override command report a page
// without a parent, while an empty list comes from parent pages that hold no matching items.
std::optional<std::vector<ParentItem>> parent_items(const doc::Document& document, std::size_t page) {
  const std::optional<doc::PageLoc> loc = document.page_loc(page);
  if (!loc) return std::nullopt;
  const std::vector<doc::ParentPage> shown =
      doc::shown_parent_pages(document, doc::SpreadRef::doc_spread(loc->spread), loc->page);
  if (shown.empty()) return std::nullopt;
  const doc::Page& own = (*document.spreads)[loc->spread]->pages[loc->page];
  std::vector<ParentItem> out;
  for (const doc::ParentPage& pp : shown) {
    const doc::Spread* parent = document.spread(doc::SpreadRef::parent_spread(pp.parent));
    // A parent that cannot be found, or that has fewer pages than the index asks for, is skipped
    // and the remaining parents still count.
    if (!parent || pp.page >= parent->pages.size()) continue;
    // The shift is the distance between the two pages' left edges. A document page at x 600
    // showing a parent page at x 0 gives a `dx` of 600. Vertically nothing moves.
    const double dx = own.x - parent->pages[pp.page].x;
    for (const auto& item : parent->items)
      if (parent->pages.size() == 1 || page_under(*parent, *item) == pp.page)
        out.push_back({item->id, dx, 0.0});
  }
  return out;
}

// Compares with `loc->page`, the index inside the spread, because `page_under` answers in the same
// terms; the document-wide `page` would match the wrong items on later spreads.
std::vector<doc::ItemId> overriding(const doc::Document& document, std::size_t page) {
  const std::optional<doc::PageLoc> loc = document.page_loc(page);
  if (!loc) return {};
  const doc::Spread& spread = *(*document.spreads)[loc->spread];
  std::vector<doc::ItemId> out;
  for (const auto& item : spread.items)
    if (item->extras->overrides && page_under(spread, *item) == loc->page) out.push_back(item->id);
  return out;
}

// The three handlers have internal linkage, so this table is how the command registry gets hold of
// them.
std::vector<CommandSpec> specs() {
  constexpr auto none = std::nullopt;
  const std::vector<std::string_view> pages_menu{"Layout", "Pages"};
  return {
      row("Cmd+Alt+Shift+L", "layout.overrideParentItems", "Override All Parent Page Items", pages_menu,
          "{page (0-based), ids?: parent items (default: all on the page's parent page)} → {ids} the page's "
          "editable copies",
          has_doc, override_items, true, true),  // 0
      row(none, "layout.removeOverrides", "Remove All Local Overrides", pages_menu,
          "{page (0-based)} — deletes the page's overridden copies; the parent items show again", has_doc,
          remove_overrides, true, true),  // 1
      row(none, "layout.detachAll", "Detach All Objects from Parent", pages_menu,
          "{page (0-based)} — the page's overridden copies become ordinary items", has_doc, detach_all, true,
          true),  // 2
  };
}

}  // namespace vt::engine::cmd::overrides
