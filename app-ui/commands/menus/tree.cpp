/*
 * Turns the static menu lines into a tree of separators, submenus and commands, taking labels and
 * shortcuts from a resolver. The usual resolver reads a hash index over the interface and engine
 * commands. The full tree is parsed once on first use and then shared as a constant, so the native
 * bar's variant is a copy that is pruned and extended. Entries for recent files are built anew
 * from the stored paths at each call, and a submenu can be looked up by a path of top title and
 * label.
 */
#include "app-ui/commands/menus/tree.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "app-ui/kit/app_core.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/commands/menus/tables.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/utf8.h"
#include "engine/families.h"

namespace vt::app_ui::menus {
namespace {

using Json = base::json::Value;

// Menu order. Each name serves as the label and as the "name" parameter, and the check mark
// compares that parameter with the current workspace exactly, so a change of spelling here changes
// both.
constexpr std::array<std::string_view, 8> k_workspaces = {
    "Advanced",   "Book", "Digital Publishing", "Essentials", "Essentials Classic", "Interactive for PDF",
    "Printing and Proofing", "Typography"};
// The commands the native bar's application menu carries itself.
constexpr std::array<std::string_view, 4> k_app_menu_commands = {"app.quit", "help.about", "help.discord",
                                                                 "app.preferences"};

/// One hash index over both command tables, built once: the ~900 engine commands and the interface
/// commands are fixed for the run, and the tree looks up every one of its ~400 ids.
class Index {
 public:
  Index() {
    const auto ui = ui_commands::all();
    const auto engine_specs = engine::command_specs();
    by_id_.reserve(ui.size() + engine_specs.size());
    // Interface commands go in first and try_emplace keeps what is there, so they win over an
    // engine command with the same id. resolve_by_scan follows the same order.
    for (const ui_commands::UiCommand& c : ui) {
      Resolved r{.label = c.label, .shortcut = std::nullopt};
      // An empty shortcut in the table becomes none, so that later code has a single form of "no
      // shortcut" to test.
      if (!c.shortcut.empty()) r.shortcut = c.shortcut;
      by_id_.try_emplace(c.id, r);
    }
    // Registry order: the first declaration of an id is the one `find_command` gives.
    for (const engine::CommandSpec& s : engine_specs) by_id_.try_emplace(s.id, Resolved{s.label, s.shortcut});
  }
  [[nodiscard]] std::optional<Resolved> find(std::string_view id) const {
    const auto it = by_id_.find(id);
    if (it == by_id_.end()) return std::nullopt;
    return it->second;
  }

 private:
  // The keys are views into the two command tables, which must therefore outlive the index.
  std::unordered_map<std::string_view, Resolved> by_id_;
};

const Index& index() {
  static const Index k_index;
  return k_index;
}

Item command_of(std::string_view id, Json params, const Resolver& lookup) {
  const std::optional<Resolved> r = lookup(id);
  // An unknown id serves as its own label, so the entry is still visible; command_line replaces
  // that label when the table line brings one.
  if (!r) return Item::command(std::string(id), std::string(id), std::move(params), std::nullopt);
  return Item::command(std::string(r->label), std::string(id), std::move(params), r->shortcut);
}

// The entries share the id "window.panel" and differ only in the "panel" parameter, so code that
// acts on an entry needs the id and the parameters together.
Item panels_submenu() {
  std::vector<Item> items;
  for (const panel_docking::Panel& p : panel_docking::registry()) {
    Json params = Json::object();
    params["panel"] = p.id;
    items.push_back(Item::command(std::string(p.title), "window.panel", std::move(params), std::nullopt));
  }
  return Item::submenu("Panels", std::move(items));
}

Item workspace_submenu(const Resolver& lookup) {
  std::vector<Item> items;
  for (const std::string_view name : k_workspaces) {
    Json params = Json::object();
    params["name"] = name;
    items.push_back(Item::command(std::string(name), "window.workspace", std::move(params), std::nullopt));
  }
  items.push_back(Item::separator());
  items.push_back(command_of("window.resetWorkspace", nullptr, lookup));
  items.push_back(command_of("window.newWorkspace", nullptr, lookup));
  return Item::submenu("Workspace", std::move(items));
}

Item brightness_submenu() {
  std::vector<Item> items;
  for (const theme::Brightness b : theme::k_brightnesses) {
    Json params = Json::object();
    params["brightness"] = theme::id(b);
    items.push_back(Item::command(std::string(theme::label(b)), "window.brightness", std::move(params), std::nullopt));
  }
  return Item::submenu("Interface Color Theme", std::move(items));
}

Item command_line(std::string_view line, const Resolver& lookup) {
  // Everything up to the first colon is cut, wherever that colon stands. A line with a colon in
  // its label or parameters therefore needs a prefix. For example,
  // ui:view.screenMode|Preview|{"mode":"preview"} leaves view.screenMode as the id, Preview as the
  // label and the object as parameters.
  if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) line.remove_prefix(colon + 1);
  const std::size_t first = line.find('|');
  const std::string_view id = line.substr(0, first);
  if (first == std::string_view::npos) return command_of(id, nullptr, lookup);
  const std::size_t second = line.find('|', first + 1);
  if (second == std::string_view::npos) {
    // The table's label stands for a command not built yet; a built command keeps its own.
    Item item = command_of(id, nullptr, lookup);
    if (!lookup(id)) item.label = std::string(line.substr(first + 1));
    return item;
  }
  // Only the first two bars separate pieces; later ones belong to the JSON text.
  auto parsed = base::json::parse(line.substr(second + 1));
  // A parameter text that is not JSON drops the label piece too: the entry is the bare command.
  if (!parsed) return command_of(id, nullptr, lookup);
  Item item = command_of(id, std::move(*parsed), lookup);
  // With parameters the line's label replaces even a built command's own, since one id can stand
  // behind several entries that need different names.
  item.label = std::string(line.substr(first + 1, second - first - 1));
  return item;
}

// Walks depth first in menu order and pairs each command's label with the path of the menu around
// it: a panel's entry comes out with "Window/Panels" if that submenu lies directly in Window.
// Separators and the submenus themselves give no pair.
void all_items_of(const std::vector<Item>& items, const std::string& path,
                  std::vector<std::pair<std::string, std::string>>& out) {
  for (const Item& item : items) {
    if (item.is_command()) out.emplace_back(path, item.label);
    if (item.is_submenu()) all_items_of(item.items, tree::menu_key(path, item.label), out);
  }
}

}  // namespace

Item Item::submenu(std::string title, std::vector<Item> items) {
  Item out;
  out.kind = Kind::submenu;
  out.label = std::move(title);
  out.items = std::move(items);
  return out;
}

Item Item::command(std::string label, std::string id, Json params, std::optional<std::string_view> shortcut) {
  Item out;
  out.kind = Kind::command;
  out.label = std::move(label);
  out.id = std::move(id);
  out.params = std::move(params);
  out.shortcut = shortcut;
  return out;
}

std::optional<Resolved> resolve(std::string_view id) { return index().find(id); }

std::optional<Resolved> resolve_by_scan(std::string_view id) {
  if (const auto ui = ui_commands::ui_label(id)) return Resolved{ui->label, ui->shortcut};
  for (const engine::CommandSpec& s : engine::command_specs())
    if (s.id == id) return Resolved{s.label, s.shortcut};
  return std::nullopt;
}

Item cmd_item(std::string_view id, Json params) { return command_of(id, std::move(params), resolve); }

namespace tree {

std::vector<Item> parse_entries(std::span<const std::string_view> lines) { return parse_entries(lines, resolve); }

std::vector<Item> parse_entries(std::span<const std::string_view> lines, const Resolver& lookup) {
  std::vector<Item> out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = lines[k];
    if (line == "-") {
      out.push_back(Item::separator());
    } else if (line.starts_with('>')) {
      // The body runs to the matching "<", or to the end when none matches.
      std::size_t depth = 1;
      // For the lines ">A", "x", "<", "y" the scan stops at end = 2, the body is the one line "x",
      // and k moves to 2 so that the loop goes on with "y". A nested ">" raises the depth, so its
      // "<" does not close the outer submenu.
      std::size_t end = k + 1;
      for (; end < lines.size(); ++end) {
        if (lines[end].starts_with('>')) ++depth;
        if (lines[end] == "<" && --depth == 0) break;
      }
      out.push_back(Item::submenu(std::string(line.substr(1)), parse_entries(lines.subspan(k + 1, end - k - 1), lookup)));
      k = end;
    } else if (line == "ui:window.panel") {
      // The generated submenus replace a line only when it matches whole; the same id with a label
      // or parameters after it is parsed as an ordinary command.
      out.push_back(panels_submenu());
    } else if (line == "ui:window.workspace") {
      out.push_back(workspace_submenu(lookup));
    } else if (line == "ui:window.brightness") {
      out.push_back(brightness_submenu());
    } else {
      out.push_back(command_line(line, lookup));
    }
  }
  return out;
}

Tree build_menu_tree(const Resolver& lookup) {
  Tree out;
  for (const tables::Menu& menu : tables::all()) out.emplace_back(menu.title, parse_entries(menu.lines, lookup));
  return out;
}

const Tree& menu_tree() {
  static const Tree k_tree = build_menu_tree(resolve);
  return k_tree;
}

std::vector<std::pair<std::string, std::string>> all_menu_items() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [title, items] : menu_tree()) all_items_of(items, std::string(title), out);
  return out;
}

std::string menu_key(std::string_view path, std::string_view label) {
  std::string out;
  out.reserve(path.size() + 1 + label.size());
  out.append(path).append("/").append(label);
  return out;
}

void without_commands(std::vector<Item>& items, const std::function<bool(std::string_view)>& drop) {
  const std::size_t before = items.size();
  // Entries with parameters stay even if their id is to be dropped, as only the bare command is
  // meant.
  std::erase_if(items, [&](const Item& i) { return i.is_command() && i.params.is_null() && drop(i.id); });
  for (Item& i : items)
    if (i.is_submenu()) without_commands(i.items, drop);
  // A level that lost no entry of its own keeps its separators as written. Changes inside a
  // submenu do not count, because the submenu stays in place even when it ends up empty.
  if (items.size() == before) return;
  std::vector<Item> tidy;
  tidy.reserve(items.size());
  for (Item& i : items) {
    // Dropping B from A, separator, B, separator, C leaves two separators in a row, and the second
    // is skipped here. The empty check does the same for a leading one, and a trailing one is
    // removed after the loop.
    if (i.is_separator() && (tidy.empty() || tidy.back().is_separator())) continue;
    tidy.push_back(std::move(i));
  }
  if (!tidy.empty() && tidy.back().is_separator()) tidy.pop_back();
  items = std::move(tidy);
}

Tree native_menu_tree() {
  Tree out = menu_tree();
  for (auto& [title, items] : out)
    without_commands(items, [](std::string_view id) { return std::ranges::find(k_app_menu_commands, id) != k_app_menu_commands.end(); });
  for (auto& [title, items] : out) {
    if (title != "Window") continue;
    // Added after the pruning, so neither the entry nor its separator passes through the tidying
    // above.
    const std::array<Item, 2> head = {Item::command("Minimize", "window.minimize", nullptr, "Cmd+M"), Item::separator()};
    items.insert(items.begin(), head.begin(), head.end());
    break;
  }
  return out;
}

std::string native_label(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (const char c : label) {
    out += c;
    // Doubling keeps an ampersand literal where a single one would mark a mnemonic: "A & B"
    // becomes "A && B". Going byte by byte is fine in UTF-8, whose multi-byte sequences contain no
    // ASCII bytes.
    if (c == '&') out += '&';
  }
  return out;
}

std::vector<Item> recent_items(const AppCore& app) { return recent_items(app.session.prefs.recent_files); }

std::vector<Item> recent_items(std::span<const std::string> paths) {
  std::vector<Item> out;
  out.reserve(paths.size() + 1);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Json params = Json::object();
    // The position in the list, counted from 0, identifies the file, not its path. Items built
    // before the list changed order may therefore name another file and have to be built again.
    params["index"] = i;
    out.push_back(Item::command(recent_label(paths[i]), "app.openRecent", std::move(params), std::nullopt));
  }
  if (!out.empty()) out.push_back(Item::separator());
  return out;
}

std::string recent_label(std::string_view path) {
  // The last component that names something: empty and "." components are no names, and a root,
  // a lone "." or a final ".." leaves the whole path.
  std::string_view last;
  // For "/a/b/" the parts are empty, "a", "b" and empty, which leaves "b". The bound includes
  // path.size() for the empty part after a final slash, and the min turns a missing slash into the
  // end of the path, so the last step goes past the bound and ends the loop.
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") last = part;
    at = slash + 1;
  }
  // Paths may hold bytes that are not valid UTF-8, so the label is sanitized whichever text is
  // chosen.
  return base::utf8::sanitize(last.empty() || last == ".." ? path : last);
}

}  // namespace tree

namespace bar {

std::optional<Item> menu_bar_submenu(const Tree& tree, std::string_view path) {
  // Splits at the first slash only, so just submenus directly under a top menu are found; the rest
  // of the path, further slashes included, must equal one label exactly. The result is a copy,
  // independent of the tree.
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view top = path.substr(0, slash);
  const std::string_view sub = path.substr(slash + 1);
  const auto menu = std::ranges::find(tree, top, &Tree::value_type::first);
  if (menu == tree.end()) return std::nullopt;
  for (const Item& item : menu->second)
    if (item.is_submenu() && item.label == sub) return item;
  return std::nullopt;
}

}  // namespace bar

}  // namespace vt::app_ui::menus
