#pragma once
// A menu-bar library that records what is built: every node with its label, key equivalent and
// states, the installs, and the process-wide handler, which `choose` calls as a click in the bar
// would. Items whose ids are in `refused` are refused, as a library may refuse an item.

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "shell/native_menu.h"

namespace vt::shell::testing {

class RecordingBackend final : public native_menu::MenuBackend {
 public:
  using Node = native_menu::Node;
  enum class Kind { bar, submenu, item, separator, system };
  struct Record {
    Kind kind = Kind::item;
    std::string label{};
    native_menu::ItemSpec item{};
    native_menu::SystemItem system = native_menu::SystemItem::services;
    std::vector<Node> children{};
  };

  [[nodiscard]] std::string_view name() const override { return "recording"; }
  [[nodiscard]] bool available() const override { return true; }
  void set_handler(Handler h) override {
    handler = std::move(h);
    ++handlers_set;
  }
  Node new_bar() override { return make({.kind = Kind::bar}); }
  Node new_submenu(std::string label) override { return make({.kind = Kind::submenu, .label = std::move(label)}); }
  std::optional<Node> add_item(Node menu, const native_menu::ItemSpec& item, std::optional<std::size_t> at) override {
    if (refused.contains(item.id)) return std::nullopt;
    return place(menu, make({.kind = Kind::item, .label = item.label, .item = item}), at);
  }
  std::optional<Node> add_separator(Node menu, std::optional<std::size_t> at) override {
    return place(menu, make({.kind = Kind::separator}), at);
  }
  bool add_system_item(Node menu, native_menu::SystemItem s) override {
    return place(menu, make({.kind = Kind::system, .system = s}), std::nullopt).has_value();
  }
  bool append_submenu(Node parent, Node submenu) override {
    return place(parent, submenu, std::nullopt).has_value();
  }
  bool remove(Node menu, Node item) override { return std::erase(nodes.at(menu).children, item) == 1; }
  bool install(Node bar) override {
    installed = bar;
    ++installs;
    return install_result;
  }
  void release(Node bar) override {
    ++releases;
    erase_tree(bar);
  }
  void set_enabled(Node item, bool on) override { nodes.at(item).item.enabled = on; }
  void set_checked(Node item, bool on) override { nodes.at(item).item.checked = on; }

  // [SECTION] For the tests
  /// A click on the item with this id, delivered through the handler.
  void choose(const std::string& id) const { handler(id); }
  /// The installed bar's menu with this label (top level), or a submenu reached by labels.
  [[nodiscard]] Node menu(const std::vector<std::string>& labels) const {
    Node at = *installed;
    for (const std::string& label : labels) {
      const auto& children = nodes.at(at).children;
      const auto found = std::find_if(children.begin(), children.end(), [&](Node n) {
        return nodes.at(n).kind == Kind::submenu && nodes.at(n).label == label;
      });
      if (found == children.end()) throw std::runtime_error("no menu " + label);
      at = *found;
    }
    return at;
  }
  /// One line per child: "id|label|key|state" for items ("Cmd+Alt+Shift+K", "on"/"off" for
  /// enabled, "[x]"/"[ ]" for check items), "---", "> label", "(services)" and the like.
  [[nodiscard]] std::vector<std::string> lines(Node menu) const {
    std::vector<std::string> out;
    for (Node n : nodes.at(menu).children) {
      const Record& r = nodes.at(n);
      switch (r.kind) {
        case Kind::separator: out.emplace_back("---"); break;
        case Kind::submenu: out.push_back("> " + r.label); break;
        case Kind::system: out.push_back(system_name(r.system)); break;
        case Kind::bar: out.emplace_back("bar?"); break;
        case Kind::item: out.push_back(item_line(r.item)); break;
      }
    }
    return out;
  }
  /// The item with this id anywhere under the installed bar.
  [[nodiscard]] const native_menu::ItemSpec* item(std::string_view id) const { return find(*installed, id); }

  static std::string key_text(const std::optional<native_menu::KeyEquivalent>& k) {
    if (!k) return "";
    return fmt::format("{}{}{}{}", k->primary ? "Cmd+" : "", k->alt ? "Alt+" : "", k->shift ? "Shift+" : "", k->key);
  }

  Handler handler;
  std::map<Node, Record> nodes;
  std::optional<Node> installed;
  std::set<std::string> refused;
  int installs = 0;
  int releases = 0;
  int handlers_set = 0;
  /// What `install` answers: false plays a library that installed nothing.
  bool install_result = true;

 private:
  Node make(Record r) {
    nodes.emplace(++last_, std::move(r));
    return last_;
  }
  std::optional<Node> place(Node menu, Node child, std::optional<std::size_t> at) {
    auto& children = nodes.at(menu).children;
    if (at && *at > children.size()) return std::nullopt;
    children.insert(at ? children.begin() + static_cast<std::ptrdiff_t>(*at) : children.end(), child);
    return child;
  }
  void erase_tree(Node n) {
    const auto found = nodes.find(n);
    if (found == nodes.end()) return;
    const std::vector<Node> children = found->second.children;
    nodes.erase(found);
    for (Node c : children) erase_tree(c);
  }
  const native_menu::ItemSpec* find(Node at, std::string_view id) const {
    for (Node n : nodes.at(at).children) {
      const Record& r = nodes.at(n);
      if (r.kind == Kind::item && r.item.id == id) return &r.item;
      if (r.kind == Kind::submenu)
        if (const auto* inside = find(n, id)) return inside;
    }
    return nullptr;
  }
  static std::string system_name(native_menu::SystemItem s) {
    switch (s) {
      case native_menu::SystemItem::services: return "(services)";
      case native_menu::SystemItem::hide: return "(hide)";
      case native_menu::SystemItem::hide_others: return "(hide others)";
      case native_menu::SystemItem::show_all: return "(show all)";
    }
    return "?";
  }
  static std::string item_line(const native_menu::ItemSpec& i) {
    const std::string state = i.checked ? (*i.checked ? "[x]" : "[ ]") : "";
    return fmt::format("{}|{}|{}|{}{}", i.id, i.label, key_text(i.key), i.enabled ? "on" : "off", state);
  }

  Node last_ = 0;
};

}  // namespace vt::shell::testing
