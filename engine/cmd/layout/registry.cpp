/*
 * Builds the table that ties each layout and layer command id to its shortcut, title, menu path,
 * parameter help, availability check and handler. The handlers live in the pages, parents,
 * margins, sections and layers namespaces and are only named here; building the table runs none of
 * them. Parameters are read and checked by the handlers themselves, so the help text describes
 * their behaviour without enforcing it. A change to a handler's keys, defaults or limits therefore
 * needs the same change in its row, or callers will be told something the command does not do.
 */
#include "engine/cmd/layout/registry.h"

#include "base/json.h"

#include "engine/cmd/layout/layers.h"
#include "engine/cmd/layout/margins.h"
#include "engine/cmd/layout/pages.h"
#include "engine/cmd/layout/parents.h"
#include "engine/cmd/layout/sections.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"

namespace vt::engine::cmd::layout::registry {
namespace json = base::json;
std::vector<CommandSpec> specs() {
  // Stands in the shortcut place of a row whose command has no key combination. Only
  // layout.pages.insert and layout.documentSetup pass a real one; the other 28 rows use this. A
  // new shortcut should be compared with those two first, as nothing in this function looks for
  // duplicates.
  constexpr auto none = std::nullopt;
  // The menu path, outermost menu first, shared by the rows that sit under Layout and then Pages.
  // Other rows write their own path, such as {"File"} for the document setup, or {} for a command
  // with no menu entry. The string_view elements refer to string literals, which last for the
  // whole run of the program, so the views stay valid after this local vector is gone.
  const std::vector<std::string_view> pages_menu{"Layout", "Pages"};
  // Row order is the order of the returned vector, and the trailing numbers count it from 0, so
  // inserting a row in the middle means renumbering those after it. The raw strings use ~ as
  // delimiter, so quotes and brackets in the help need no escaping. Most rows are available
  // through has_doc, but layout.moveColumnGuide has its own check, which also refuses while column
  // guides are locked. The last flag is false for parent_edit and select_page, which write the
  // document state directly, and true for insert, remove and move, which go through session.edit.
  return {
      row("Cmd+Shift+P", "layout.pages.insert", "Insert Pages…", pages_menu, R"~({count?: 1 (1 to 9999), after?: 0-based page index (default: the last page; past it: at the end), before?: 0-based page index (instead of `after`; 0: at the start), parent?: id|"A-Parent"|"A"|null})~", has_doc, pages::insert, true, true),  // 0
      row(none, "layout.rotateSpreadView", "Rotate Spread", {}, R"~({spread?: index (0), angle: 90 (clockwise) | -90 | 180 | 0 (clear)} — turn one spread on screen (output is unaffected))~", has_doc, pages::rotate_spread_view, true, true),  // 1
      row(none, "layout.pages.delete", "Delete Pages", pages_menu, R"~({pages: [index]})~", has_doc, pages::remove, true, true),  // 2
      row(none, "layout.pages.move", "Move Pages…", pages_menu, R"~({from, to})~", has_doc, pages::move, true, true),  // 3
      row(none, "layout.pages.duplicateSpread", "Duplicate Spread", pages_menu, R"~({spread, atEnd?: bool (Duplicate Spread at End of Document; the Pages panel's New Page button takes a dropped page there), to?: page index the copied pages move to in the same undo step (the Pages panel's Alt-drag)} → {page: the copy's first page (0-based)} — the spread's pages (size, margins, columns, guides, liquid rule) and items)~", has_doc, pages::duplicate_spread, true, true),  // 4
      row(none, "layout.pages.applyParent", "Apply Parent to Pages…", pages_menu, R"~({pages: [index], parent: id|"A-Parent"|"A"|null (null or "[None]" clears)})~", has_doc, pages::apply_parent, true, true),  // 5
      row(none, "layout.parents.new", "New Parent…", pages_menu, R"~({prefix?, name?: "Parent"})~", has_doc, parents::parent_new, true, true),  // 6
      row(none, "layout.parents.delete", "Delete Parent", {}, R"~({id: parent spread id} — unapply the parent and keep local overrides as ordinary items)~", has_doc, parents::parent_delete, true, true),  // 7
      row(none, "layout.parents.edit", "Edit Parents", {}, R"~({on?: bool, parent?: id|"A-Parent"|"A"} — show parent spreads on the canvas; `parent` shows that parent (and implies on). Turning on without `parent` shows the first parent)~", has_doc, parents::parent_edit, true, false),  // 8
      row(none, "layout.parents.options", "Parent Options…", {}, R"~({parent: id|"B-Parent"|"B", basedOn: id|"A-Parent"|"A"|null (= [None])} — the parent shows its base's items under its own, and so do the pages that use it → {parent, basedOn})~", has_doc, parents::parent_options, true, true),  // 9
      row(none, "layout.marginsAndColumns", "Margins and Columns…", {"Layout"}, R"~({pages?: [index] (default all), margins?: number|{top,bottom,inside,outside}, columns?, gutter?, adjustLayout?: bool (objects follow the margins), parent? (a parent's prefix, label or index)} — document pages take these as their own margins; with `parent` the parent's pages change instead (`pages` then indexes them), and so do the document pages without their own)~", has_doc, margins::margins_and_columns, true, true),  // 10
      row(none, "layout.moveColumnGuide", "Move Column Guide", {}, R"~({spread?, parent? (a parent's prefix, label or index: its spread instead of `spread`), page (index in the spread), gutter (0 = between the first two columns), position (the gutter's new left edge, spread x)} → {positions (each column's left and right edge from the margin box's left edge), left (where the gutter's left edge went, spread x)} — both guides of the gutter move, keeping its width, and stop at the neighbouring guides and the margins; a document page takes the result as its own columns, a parent page passes it to the pages that follow it; refused while column guides are locked)~", margins::column_guides_unlocked, margins::move_column_guide, true, true),  // 11
      row("Cmd+Alt+P", "layout.documentSetup", "Document Setup…", {"File"}, R"~({width?, height?, pages?: count, startPage?: n, facingPages?, binding?: leftToRight|rightToLeft, intent?: print|web|mobile, margins?: n | {top, bottom, inside, outside} (every page and parent page), bleed?, slug?: n | [top, bottom, inside, outside], adjustLayout?: bool (objects follow the new page size and margins)} → the document setup (margins: the first page's))~", has_doc, pages::setup, true, true),  // 12
      row(none, "layout.pages.toSpread", "Add Page to Spread", pages_menu, R"~({page (1-based), spread (0-based)} — the page joins that spread (up to 10 pages; the spread stops shuffling))~", has_doc, pages::to_spread, true, true),  // 13
      row(none, "layout.spreadShuffle", "Allow Selected Spread to Shuffle", pages_menu, R"~({spread (0-based), allow: bool} — off keeps the spread's pages together when pages are added or removed)~", has_doc, pages::spread_shuffle, true, true),  // 14
      row(none, "layout.pageSize", "Page Size", {}, R"~({pages: [1-based page numbers], width?, height?, preset?: "A4"|"Letter"|…, anchor?: 0–8 (reference point that stays put, row-major from the top-left; default 0)} — pages of their own size (Page tool); objects keep their place relative to the anchor, or follow the page's liquid rule)~", has_doc, pages::page_size, true, true),  // 15
      row(none, "layout.pageOptions", "Page Options", {}, R"~({pages: [1-based], showParentOverlay?: bool} — Page tool options (Show Parent Page Overlay: the parent page's size drawn over the page))~", has_doc, pages::page_options, true, true),  // 16
      row(none, "layout.selectPage", "Select Page", {}, R"~({page: 1-based | null, ids?: [item ids] (objects selected with it: the Page tool on an object-based page)} — the page the Page tool selects (its handles, the Control panel))~", has_doc, pages::select_page, true, false),  // 17
      row(none, "layout.section", "Numbering & Section Options…", {"Layout"}, R"~({page (1-based; starts a section there), startNumber?: n (1–99999)|null (continue), style?: arabic|upperRoman|lowerRoman|upperLetters|lowerLetters|arabicLeadingZero|arabicThreeDigits|arabicFourDigits|kanji, prefix? (up to 8 characters; no + or comma), includePrefix?, marker?, remove?: bool})~", has_doc, sections::section, true, true),  // 18
      row(none, "layout.chapterNumbering", "Document Chapter Numbering", {}, R"~({style?: arabic|upperRoman|lowerRoman|upperLetters|lowerLetters|arabicLeadingZero|arabicThreeDigits|arabicFourDigits, start?: n (Start Chapter Numbering at), source?: automatic|userDefined|sameAsPrevious} → {chapterNumber, label, style, source, book: the open book holding the document, or null}; no parameters reports the setting)~", has_doc, sections::chapter, true, true),  // 19
      row(none, "layout.numberingOptions", "Apply Numbering & Section Options", {}, R"~({page, …the settings as layout.section, chapter?: {…the settings as layout.chapterNumbering}} — the section and the document's chapter numbering in one undo step; if either is refused nothing changes)~", has_doc, sections::numbering_options, true, true),  // 20
      row(none, "layer.move", "Move Layer", {}, R"~({id, to: index (0 = top/frontmost)})~", has_doc, layers::move, true, true),  // 21
      row(none, "layer.selectItems", "Select All on Layer", {}, R"~({id})~", has_doc, layers::select_items, true, false),  // 22
      row(none, "layer.new", "New Layer…", {}, R"~({name?})~", has_doc, layers::new_layer, true, true),  // 23
      row(none, "layer.set", "Layer Options…", {}, R"~({id, name?, color?: [r,g,b] | layer colour name ("Light Blue", "Red", …), visible?, locked?, printable?, showGuides?, suppressWrapWhenHidden?} — names are unique and not empty)~", has_doc, layers::set_layer, true, true),  // 24
      row(none, "layer.delete", "Delete Layer", {}, R"~({id})~", has_doc, layers::remove, true, true),  // 25
      row(none, "layer.merge", "Merge Layers", {}, R"~({ids: [layer ids], into?: layer id (default: the first)} — their objects move to `into`, the other layers are deleted)~", has_doc, layers::merge, true, true),  // 26
      row(none, "layer.deleteUnused", "Delete Unused Layers", {}, R"~({} — layers without objects (one layer always stays))~", has_doc, layers::delete_unused, true, true),  // 27
      row(none, "layer.others", "Hide/Lock Others", {}, R"~({id, hide?: bool, lock?: bool, show?: true (Show All Layers), unlock?: true (Unlock All Layers)} — Hide Others / Lock Others act on every layer but `id`)~", has_doc, layers::others, true, true),  // 28
      row(none, "layer.activate", "Set Active Layer", {}, R"~({id})~", has_doc, layers::activate, true, false),  // 29
  };
}

}  // namespace vt::engine::cmd::layout::registry
