#pragma once
// The native menu bar: the interface's menu tree in the system's menu bar, translated into the
// interface language, with the current shortcuts as key equivalents, kept in step every 250 ms.
// A choice in the bar runs nothing by itself: it becomes a command with its parameters that the
// main-window object queues and runs on the interface thread, behind any injected input.
//
// Threads: the menu-bar library may call the event handler on any thread; the handler only sends
// the item's id into the channel and calls the object's notifier. Everything else runs on the
// interface thread, in `NativeMenu::poll`.
//
// Item ids: the application menu's are fixed ("vt-about", "vt-language-de", …); the tree's
// command items are "vt1", "vt2", … counted afresh at every build, so an id names an item only
// until the next rebuild (events for an id no longer in the map do nothing).
//
// The library sits behind `MenuBackend`. Linux has no menu bar common to its desktops, so the
// program's backend there is "none": nothing is built, no handler is set, the main-window object's
// "native menu bar active" flag stays false, and the in-window menu bar and the window's own
// shortcuts stay in charge.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app-ui/app/app.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::shell::native_menu {

/// States, shortcuts and recent files are compared at most this often.
inline constexpr double k_refresh_ms = 250.0;
/// The path of the submenu that holds the recent files.
inline constexpr std::string_view k_recent_path = "File/Open Recent";

// [SECTION] The interface's menu tree
struct Entry;
struct Separator {
  friend bool operator==(const Separator&, const Separator&) = default;
};
/// A submenu, or a top menu of the bar: an English title and its entries.
struct Submenu {
  std::string title;
  std::vector<Entry> entries;
  friend bool operator==(const Submenu&, const Submenu&) = default;
};
/// An English label and the command it runs; null parameters for most.
struct Command {
  std::string label;
  std::string command;
  base::json::Value params;
  friend bool operator==(const Command&, const Command&) = default;
};
struct Entry {
  std::variant<Separator, Submenu, Command> value;
  friend bool operator==(const Entry&, const Entry&) = default;
};

/// What the bar reads of the menus and their state, which the interface's menu layer provides.
/// The defaults give the menus' native tree, their recent-file entries and labels; until entry
/// states land, no shortcuts and no checked states, every command enabled, and the shortcuts
/// dialog's own recording flag; tests fill them.
struct MenuSeams {
  /// The top menus in menu-bar order (`native_menu_tree`).
  std::function<std::vector<Submenu>(const app_ui::VellumtroveApp&)> tree;
  /// The entries of the recent-files submenu, made from the preference list (`recent_items`).
  std::function<std::vector<Entry>(const app_ui::VellumtroveApp&)> recent_items;
  /// The command's shortcut in the current set, in the catalogue's text form (`shortcut_of`).
  std::function<std::optional<std::string>(const app_ui::VellumtroveApp&, std::string_view command)> shortcut_of;
  /// None when the command has no checked state (`checked`).
  std::function<std::optional<bool>(const app_ui::VellumtroveApp&, std::string_view command,
                                    const base::json::Value& params)>
      checked;
  /// Whether the command's item is enabled now (`native_menu_enabled`).
  std::function<bool(const app_ui::VellumtroveApp&, ui::Context&, std::string_view command)> enabled;
  /// The shortcuts dialog is recording a shortcut (`shortcut_recording`).
  std::function<bool(const app_ui::VellumtroveApp&)> recording;
  /// A label as the bar shows it literally (`native_label`: every "&" doubled).
  std::function<std::string(std::string_view)> native_label;
};

[[nodiscard]] MenuSeams default_menu_seams();

/// Every "&" doubled, so that the bar shows it and takes no mnemonic from it.
[[nodiscard]] std::string double_ampersands(std::string_view text);

// [SECTION] Key equivalents
/// A key equivalent of the bar. On Linux Ctrl folds into the primary modifier, as the shortcut
/// texts store it under "Cmd".
struct KeyEquivalent {
  bool primary = false;
  bool alt = false;
  bool shift = false;
  /// A letter or digit in upper case, "F1" … "F24", a named key ("Return", "PageDown", …) or one
  /// punctuation character.
  std::string key;
  friend bool operator==(const KeyEquivalent&, const KeyEquivalent&) = default;
};

/// Reads the bar's accelerator syntax: modifiers "CMD", "CTRL", "ALT", "SHIFT" (any case) joined
/// by "+", then exactly one key. None for anything else: an unknown key or modifier, no key, two
/// keys, an empty part.
[[nodiscard]] std::optional<KeyEquivalent> read_accelerator(std::string_view text);

/// The key equivalent of a shortcut text: only one holding "Cmd", "Ctrl" or "Alt" gets one, so
/// that typing (a single key, a key with Shift) never goes to the bar.
[[nodiscard]] std::optional<KeyEquivalent> accel(std::string_view shortcut);

// [SECTION] The menu-bar library
/// A bar, menu, item or separator of the library.
using Node = std::uint64_t;

enum class SystemItem : std::uint8_t { services, hide, hide_others, show_all };

struct ItemSpec {
  std::string id;
  std::string label;
  bool enabled = true;
  /// None: a normal item; otherwise a check item in this state.
  std::optional<bool> checked;
  std::optional<KeyEquivalent> key;
};

/// The menu-bar library. Every call but the handler's is made on the interface thread; the library
/// may call the handler on any thread.
class MenuBackend {
 public:
  using Handler = std::function<void(std::string item_id)>;
  virtual ~MenuBackend() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  /// Whether there is a menu bar at all; without one nothing is built and no handler is set.
  [[nodiscard]] virtual bool available() const = 0;
  /// The one handler of the whole process; a later call replaces it.
  virtual void set_handler(Handler handler) = 0;
  [[nodiscard]] virtual Node new_bar() = 0;
  [[nodiscard]] virtual Node new_submenu(std::string label) = 0;
  /// At `at` (none: at the end); none when the library refuses it.
  virtual std::optional<Node> add_item(Node menu, const ItemSpec& item, std::optional<std::size_t> at) = 0;
  virtual std::optional<Node> add_separator(Node menu, std::optional<std::size_t> at) = 0;
  virtual bool add_system_item(Node menu, SystemItem item) = 0;
  /// Appends a submenu to a menu or to the bar.
  virtual bool append_submenu(Node parent, Node submenu) = 0;
  virtual bool remove(Node menu, Node item) = 0;
  /// Makes the bar the application's main menu; false when nothing was installed.
  virtual bool install(Node bar) = 0;
  /// Frees a bar that is no longer installed, with everything in it.
  virtual void release(Node bar) = 0;
  virtual void set_enabled(Node item, bool enabled) = 0;
  virtual void set_checked(Node item, bool checked) = 0;
};

/// Linux's backend: no bar; every call refuses or does nothing.
class NoneBackend final : public MenuBackend {
 public:
  [[nodiscard]] std::string_view name() const override { return "none"; }
  [[nodiscard]] bool available() const override { return false; }
  void set_handler(Handler) override {}
  [[nodiscard]] Node new_bar() override { return 0; }
  [[nodiscard]] Node new_submenu(std::string) override { return 0; }
  std::optional<Node> add_item(Node, const ItemSpec&, std::optional<std::size_t>) override { return std::nullopt; }
  std::optional<Node> add_separator(Node, std::optional<std::size_t>) override { return std::nullopt; }
  bool add_system_item(Node, SystemItem) override { return false; }
  bool append_submenu(Node, Node) override { return false; }
  bool remove(Node, Node) override { return false; }
  bool install(Node) override { return false; }
  void release(Node) override {}
  void set_enabled(Node, bool) override {}
  void set_checked(Node, bool) override {}
};

/// The backend the program uses on this platform ("none" on Linux).
[[nodiscard]] MenuBackend& platform_backend();

// [SECTION] The bar
/// Where menu events arrive: any thread sends, the interface thread takes.
class Channel {
 public:
  void send(std::string item_id);
  [[nodiscard]] std::optional<std::string> try_take();

 private:
  std::mutex mutex_;
  std::deque<std::string> ids_;
};

/// A normal or check item of the bar.
struct Handle {
  Node node = 0;
  bool check = false;
};

class NativeMenu {
 public:
  /// Creates the channel, sets the library's handler (send the id, then call the object's
  /// notifier; drop it once the receiving end is gone) and builds the bar. With a backend that
  /// has no bar, nothing at all.
  [[nodiscard]] static NativeMenu install(app_ui::VellumtroveApp& app, ui::Context& ctx, MenuBackend& backend,
                                          MenuSeams seams);
  /// A new bar, installed, on the given receiving end.
  [[nodiscard]] static NativeMenu build_bar(app_ui::VellumtroveApp& app, std::shared_ptr<Channel> events,
                                            MenuBackend& backend, MenuSeams seams);
  /// Once a frame, on its first pass: queues the choices, rebuilds on a change of language, CJK
  /// features or recording at once and on a change of shortcuts within 250 ms; every 250 ms the
  /// recent files and the items' enabled and checked states.
  void poll(app_ui::VellumtroveApp& app, ui::Context& ctx);

  /// A bar was built and installed.
  [[nodiscard]] bool built() const noexcept { return bar.has_value(); }

  MenuBackend* backend = nullptr;
  MenuSeams seams;
  std::shared_ptr<Channel> events;
  std::string language;
  bool cjk_features = false;
  bool recording = false;
  /// For every action with null parameters: its command and the shortcut it had at build time.
  std::vector<std::pair<std::string, std::optional<std::string>>> tracked_shortcuts;
  /// The recent files the recent items were made from; none without a recent submenu.
  std::optional<std::vector<std::string>> recent_snapshot;
  std::vector<std::string> recent_ids;
  std::optional<Node> recent_submenu;
  std::optional<Node> recent_separator;
  std::optional<Node> bar;
  /// Item id → (command, parameters), as the main-window object reads it; and the item itself.
  app_ui::NativeMenuMap actions;
  std::map<std::string, Handle, std::less<>> handles;
  double last_refresh = 0.0;

 private:
  void rebuild(app_ui::VellumtroveApp& app);
  void refresh_recent(app_ui::VellumtroveApp& app);
  void refresh_states(app_ui::VellumtroveApp& app, ui::Context& ctx);
};

/// What `build` adds a level of the tree with.
struct BuildContext {
  const app_ui::VellumtroveApp& app;
  MenuBackend& backend;
  const MenuSeams& seams;
  app_ui::NativeMenuMap& actions;
  std::map<std::string, Handle, std::less<>>& handles;
  /// The tree's command items so far in this build.
  std::uint64_t& counter;
  std::optional<Node>& recent_submenu;
  bool recording = false;
};

/// Adds one level of the tree to `parent`; `prefix` is the English path of `parent`. Commands that
/// are not shown (`shown`) take no item and no number. Items the library refuses are left out.
void build(BuildContext& at, Node parent, const std::vector<Entry>& entries, std::string_view prefix);

/// The shortcut of a command for the bar (`shortcut_of`).
[[nodiscard]] std::optional<std::string> shortcut(const app_ui::VellumtroveApp& app, const MenuSeams& seams,
                                                  std::string_view command);

}  // namespace vt::shell::native_menu
