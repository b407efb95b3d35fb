/*
 * Declares the guide commands for the registry and carries out three of them here: clearing a
 * spread, listing its guides and dropping the guide selection. The rows at the end tie each
 * command id to its handler. A guide is addressed by spread, page within the spread and index
 * within the page, so the selection holds positions rather than guides; a handler that removes
 * guides has to correct the selection in the same edit.
 */
#include "base/json.h"

#include <algorithm>
#include <unordered_set>

#include "engine/cmd/guides/guides.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::guides {
namespace json = base::json;
namespace {

// Parameters are read before the edit opens, so a malformed spread is refused without starting
// one. The spread itself is looked up inside, on the document being edited. A spread with no
// guides is not an error and gives {deleted: 0}.
CmdResult delete_all(Session& session, const json::Value& params) {
  constexpr std::string_view id = "guide.deleteAll";
  auto spread = spread_param(params, id);
  if (!spread) return std::unexpected(std::move(spread.error()));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    doc::Spread* s = d.spread_mut(*spread);
    if (!s) return std::unexpected(bad(id, "no such spread"));
    std::size_t deleted = 0;
    for (doc::Page& page : s->pages) {
      // Counted before the clear: pages holding 2, 0 and 3 guides report 5.
      deleted += page.guides.size();
      page.guides.clear();
    }
    // Selected addresses on this spread would now point past the end of empty lists. Those on
    // other spreads stay, since no index there has moved.
    std::erase_if(selection.guides, [&](const doc::GuideSel& g) { return g.spread == *spread; });
    return json::Value{{"deleted", deleted}};
  });
}

// Walks pages in order and guides by index, so each entry's page and index, with the spread asked
// for, form the address the selection uses.
CmdResult list(Session& session, const json::Value& params) {
  constexpr std::string_view id = "guide.list";
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  auto spread = spread_param(params, id);
  if (!spread) return std::unexpected(std::move(spread.error()));
  const doc::Spread* s = (*got)->doc->spread(*spread);
  if (!s) return std::unexpected(bad(id, "no such spread"));
  // Hashed once so that each guide costs one lookup instead of a scan of the whole selection.
  const std::unordered_set<doc::GuideSel> selected((*got)->selection.guides.begin(), (*got)->selection.guides.end());
  json::Value out = json::Value::array();
  for (std::size_t p = 0; p < s->pages.size(); ++p)
    for (std::size_t k = 0; k < s->pages[p].guides.size(); ++k) {
      const doc::Guide& g = s->pages[p].guides[k];
      // "spread" is the guide's own field, not the spread that was asked for.
      out.push_back(json::Value{{"page", p},
                                {"index", k},
                                {"orientation", g.orientation == doc::Orientation::vertical ? "vertical" : "horizontal"},
                                {"position", g.position},
                                {"spread", g.spread},
                                {"selected", selected.contains(doc::GuideSel{*spread, p, k})}});
    }
  return out;
}

// Changes the active state in place instead of through session.edit, so it has to bump the
// revision itself. It does so even when no guide was selected.
CmdResult deselect(Session& session, const json::Value&) {
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  (*got)->selection.guides.clear();
  (*got)->bump_revision();
  return ok();
}

}  // namespace

// The last two flags follow what a handler does: delete_all, which edits the document, has true
// and true; deselect, which touches only the selection, has true and false; list, which only
// reads, has false and false.
std::vector<CommandSpec> specs() {
  constexpr auto none = std::nullopt;
  const std::vector<std::string_view> grids_menu{"View", "Grids & Guides"};
  return {
      row(none, "guide.add", "New Guide", {}, R"~({orientation: horizontal|vertical, position (spread coordinate, at most 1000000 pt either way), spread?, page? (index in the spread; default: the page under `at` or the position), at? (the other coordinate), spreadGuide?: bool, liquid?: bool (a liquid guide, as the Page tool draws from the rulers)} or {orientation: both, point: [x, y], spread?, page?, spreadGuide?: bool, liquid?: bool} → {page, index}; `both` adds a horizontal guide through y and a vertical guide through x as one undo step → {guides: [{page, index}, {page, index}]}. The new guides become the selection; objects are deselected)~", has_doc, add, true, true),  // 0
      row(none, "guide.move", "Move Guide", {}, R"~({spread?, page, index, position (at most 1000000 pt either way)})~", has_doc, move_guide, true, true),  // 1
      row(none, "guide.moveBy", "Move Guides", {}, R"~({dx?, dy?, guides?: [{spread?, page, index}] (default: the selected guides)} — vertical guides move by dx, horizontal ones by dy, as one undo step)~", has_doc, move_by, true, true),  // 2
      row(none, "guide.delete", "Delete Guide", {}, R"~({spread?, page, index}, or {} for the selected guides; an address without page or index is an error)~", has_doc, delete_guides, true, true),  // 3
      row(none, "guide.deleteAll", "Delete All Guides on Spread", grids_menu, R"~({spread?})~", has_doc, delete_all, true, true),  // 4
      row(none, "view.lockColumnGuides", "Lock Column Guides", grids_menu, R"~({on?: bool (default: toggle)} → {locked} — locked column guides can't be dragged; saved with the document (IDML ColumnGuideLocked), on in new documents)~", has_doc, lock_column_guides, true, true),  // 5
      row(none, "guide.list", "Guides", {}, R"~({spread?} → [{page, index, orientation, position, spread, selected}])~", has_doc, list, false, false),  // 6
      row(none, "guide.select", "Select Guide", {}, R"~({spread?, page, index, guides?: [{spread?, page, index}] (several, in place of page and index), add?: bool (keep the guides already selected), toggle?: bool (deselect a selected guide instead: Shift-click)} — selects ruler guides and deselects objects → {selected: n})~", has_doc, select, true, false),  // 7
      row("Cmd+Alt+G", "guide.selectAll", "Select All Guides", {"Edit"}, R"~({spread?} — every guide on the spread that is not locked or on a locked or hidden layer → {selected: n})~", has_doc, select_all, true, false),  // 8
      row(none, "guide.deselect", "Deselect Guides", {}, R"~({})~", has_doc, deselect, true, false),  // 9
      row(none, "layout.createGuides", "Create Guides…", {"Layout"}, R"~({rows?: 0..1000, columns?: 0..1000, rowGutter?: 12, columnGutter?: 12, fitTo?: margins|page, removeExisting?: false, spread?, page? (index in the spread; default all pages)} — at most 10000 guides per command)~", has_doc, create_guides, true, true),  // 10
  };
}

}  // namespace vt::engine::cmd::guides
