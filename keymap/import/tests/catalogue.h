/*
 * Builds the list of Bindable values that the matcher tests look names up in. Three builders turn
 * an id, a label and a menu path or panel place into a Bindable scoped to Scope::app(), and
 * names_catalogue collects their results into a new vector on each call. A match reports a
 * position in the list its Index was built from, so a test has to resolve that position against
 * the same vector. Several rows share a label on purpose, and changing one label can alter the
 * outcome of lookups that never mention that row.
 */
#pragma once
// The import tests' catalogue: 32 commands with labels, menu paths, panel places, aliases, toggles
// and one tool family, chosen so that each lookup step of the matcher has a row only it decides.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "keymap/keymap.h"

namespace vt::keymap::import::testing {

// An empty list gives an empty path, which menu_command treats as having no menu.
inline MenuPath path(std::initializer_list<std::string_view> parts) { return MenuPath(parts.begin(), parts.end()); }

/// A plain command in "Application" with one menu path and its defaults as binding texts.
inline Bindable menu_command(std::string_view id, std::string_view label, MenuPath menu,
                             std::initializer_list<std::string_view> defaults = {}) {
  // The with_ calls run on the moved value and their result is assigned back, so each step
  // replaces b with its extended form.
  Bindable b(CommandRef(std::string(id)), std::string(label), Scope::app());
  if (!menu.empty()) b = std::move(b).with_menu(std::move(menu));
  // Each default has to be a valid binding text, because the parse result is dereferenced
  // directly.
  for (const auto d : defaults) b = std::move(b).with_default(*Binding::parse(d));
  return b;
}

// Sets a place instead of a menu and takes no defaults; callers chain with_alias on the result
// where a row needs another name.
inline Bindable panel_command(std::string_view id, std::string_view label, MenuPath place) {
  return Bindable(CommandRef(std::string(id)), std::string(label), Scope::app()).with_place(std::move(place));
}

inline Bindable tool(std::string_view id, std::string_view label, std::initializer_list<std::string_view> defaults = {}) {
  // The label doubles as the last part of the place, so "Pen" sits at Tools > Pen. The family kind
  // is what separates tool.type from type.menu, whose labels are both "Type".
  Bindable b = panel_command(id, label, path({"Tools", label})).with_kind(Kind::of_family("tools"));
  for (const auto d : defaults) b = std::move(b).with_default(*Binding::parse(d));
  return b;
}

inline std::vector<Bindable> names_catalogue() {
  // Copy, Group, Type and Rulers each label two commands, so a bare name is ambiguous unless area,
  // path or kind decides. view.rulers is named "Show/Hide Rulers" and reaches plain "Rulers" only
  // as a toggle. A new row also changes the count of 32 that the names test asserts.
  return {
      menu_command("edit.copy", "Copy", path({"Edit", "Copy"}), {"Cmd+C"}),
      menu_command("text.copy", "Copy", path({"Type", "Copy"})),
      menu_command("edit.paste", "Paste", path({"Edit", "Paste"}), {"Cmd+V"}),
      menu_command("edit.pasteInto", "Paste Into", path({"Edit", "Paste Into"}), {"Cmd+Alt+V"}),
      menu_command("file.saveAs", "Save As\u2026", path({"File", "Save As\u2026"}), {"Cmd+Shift+S"}),
      menu_command("file.save", "Save", path({"File", "Save"}), {"Cmd+S"}),
      menu_command("view.rulers", "Show/Hide Rulers", path({"View", "Show/Hide Rulers"}), {"Cmd+R"}).with_toggle(),
      menu_command("view.guides", "Show Guides", path({"View", "Grids & Guides", "Show Guides"}), {"Cmd+;"}),
      menu_command("view.zoomIn", "Zoom In", path({"View", "Zoom In"}), {"Cmd+=", "Cmd++"}),
      menu_command("view.zoomOut", "Zoom Out", path({"View", "Zoom Out"}), {"Cmd+-"}),
      menu_command("object.bringToFront", "Bring to Front", path({"Object", "Arrange", "Bring to Front"}),
                   {"Cmd+Shift+]"}),
      menu_command("object.sendToBack", "Send to Back", path({"Object", "Arrange", "Send to Back"}), {"Cmd+Shift+["}),
      menu_command("object.group", "Group", path({"Object", "Group"}), {"Cmd+G"}),
      panel_command("layers.group", "Group", path({"Layers", "Group"})),
      panel_command("layers.new", "New Layer\u2026", path({"Layers", "New Layer\u2026"})),
      panel_command("layers.options", "Layer Options\u2026", path({"Window", "Layers", "Options"})),
      panel_command("pages.new", "New Page", path({"Pages", "New Page"})).with_alias("Insert Page"),
      panel_command("swatches.new", "New Color Swatch\u2026", path({"Window", "Swatches", "New Color Swatch\u2026"})),
      tool("tool.selection", "Selection", {"V"}),
      tool("tool.pen", "Pen", {"P"}),
      tool("tool.type", "Type", {"T"}),
      menu_command("type.menu", "Type", path({"Window", "Type"})),
      menu_command("edit.selectAll", "Select All", path({"Edit", "Select All"}), {"Cmd+A"}),
      menu_command("edit.undo", "Undo", path({"Edit", "Undo"}), {"Cmd+Z"}),
      menu_command("edit.redo", "Redo", path({"Edit", "Redo"}), {"Cmd+Shift+Z"}),
      menu_command("file.export", "Export\u2026", path({"File", "Export\u2026"}), {"Cmd+E"}).with_alias("Export PDF"),
      menu_command("file.print", "Print\u2026", path({"File", "Print\u2026"}), {"Cmd+P"}),
      menu_command("view.fitPage", "Fit Page in Window", path({"View", "Fit Page in Window"}), {"Cmd+0"}),
      menu_command("type.font", "Font", path({"Type", "Font"})),
      menu_command("view.frameEdges", "Show/Hide Frame Edges", path({"View", "Extras", "Show/Hide Frame Edges"}),
                   {"Cmd+H"})
          .with_toggle(),
      menu_command("prefs.rulers", "Rulers", path({"Edit", "Preferences", "Rulers"})),
      menu_command("window.rulers", "Rulers", path({"Window", "Utilities", "Rulers"})),
  };
}

}  // namespace vt::keymap::import::testing
