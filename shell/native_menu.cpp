/*
 * Mirrors the application's menus into a menu bar owned by a backend and keeps that bar current.
 * Building walks the entry tree, creates the backend's nodes and fills two maps by item id:
 * `actions` says which command to run, `handles` which node to update. A chosen item's id travels
 * from the backend's handler through the channel to `poll`, which hands it to the application
 * together with `actions`. `poll` also compares snapshots taken at build time with the present
 * state and then rebuilds the bar or updates it in place. What the menus contain and how commands
 * stand is asked through the seams.
 */
#include "shell/native_menu.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/commands/menus/tree.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "base/ascii.h"

namespace vt::shell::native_menu {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_app_menu_title = "Pellam Layout";

/// The application menu's command items; a null label takes the command's own (the community item
/// names the firm the branded edition is made for).
struct AppItem {
  std::string_view id;
  const char* label;
  std::string_view command;
};
// Labels stay in English here and are translated when the bar is built, so a rebuild after a
// language change picks up the new texts.
constexpr AppItem k_about{"vt-about", TR_NOOP("About Pellam Layout"), "help.about"};
constexpr AppItem k_community{"vt-discord", nullptr, "help.discord"};
constexpr AppItem k_settings{"vt-settings", TR_NOOP("Settings…"), "app.preferences"};
constexpr AppItem k_quit{"vt-quit", TR_NOOP("Quit Pellam Layout"), "app.quit"};

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is not itself searched again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

/// The key of an accelerator in its one spelling; none for a key the bar has no name for.
std::optional<std::string> key_name(std::string_view part) {
  // A single character is a letter or digit, given in upper case, or one of the listed signs. "+"
  // is not among them, as it separates the parts of an accelerator.
  if (part.size() == 1) {
    if (base::ascii_alnum(part[0])) return base::ascii_uppered(part);
    if (std::string_view("`-=[]\\;',./").find(part[0]) != std::string_view::npos) return std::string(part);
    return std::nullopt;
  }
  const std::string u = base::ascii_uppered(part);
  // Single characters were dealt with above, so `u[1]` exists. Short words with F must be function
  // keys: the first non-digit ends the search with none.
  if (u.size() <= 3 && u[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < u.size(); ++i) {
      if (!base::ascii_digit(u[i])) return std::nullopt;
      n = n * 10 + (u[i] - '0');
    }
    // "F12" gives 1, then 1 * 10 + 2 = 12. The check of the first digit turns away "F0" and "F05",
    // and the range turns away "F25".
    if (u[1] != '0' && n >= 1 && n <= 24) return fmt::format("F{}", n);
    return std::nullopt;
  }
  // Several names share one spelling, such as "Esc" and "Escape", so that equal keys come out as
  // equal texts.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 21> k_named{{
      {"RETURN", "Return"},     {"ENTER", "Return"},      {"TAB", "Tab"},       {"SPACE", "Space"},
      {"BACKSPACE", "Backspace"}, {"DELETE", "Delete"},   {"ESCAPE", "Escape"}, {"ESC", "Escape"},
      {"HOME", "Home"},         {"END", "End"},           {"PAGEUP", "PageUp"}, {"PAGEDOWN", "PageDown"},
      {"UP", "Up"},             {"DOWN", "Down"},         {"LEFT", "Left"},     {"RIGHT", "Right"},
      {"ARROWUP", "Up"},        {"ARROWDOWN", "Down"},    {"ARROWLEFT", "Left"}, {"ARROWRIGHT", "Right"},
      {"INSERT", "Insert"},
  }};
  for (const auto& [name, key] : k_named)
    if (u == name) return std::string(key);
  return std::nullopt;
}

bool is_null(const Json& params) { return params.is_null(); }

/// The bar's form of the menus' entries; a default shortcut an entry carries is not needed, the
/// bar asks the current set for every command.
std::vector<Entry> entries_of(const std::vector<app_ui::menus::Item>& items) {
  // Order is kept, and submenus are converted by recursion, so nesting can be of any depth.
  std::vector<Entry> out;
  out.reserve(items.size());
  for (const app_ui::menus::Item& item : items) {
    if (item.is_separator()) out.push_back(Entry{Separator{}});
    if (item.is_submenu()) out.push_back(Entry{Submenu{item.label, entries_of(item.items)}});
    if (item.is_command()) out.push_back(Entry{Command{item.label, item.id, item.params}});
  }
  return out;
}

}  // namespace

// [SECTION] Seams and labels

std::string double_ampersands(std::string_view text) { return app_ui::menus::tree::native_label(text); }

// The lambdas capture nothing and get the application with each call, so the seams can be copied
// from one bar to the next without holding on to state.
MenuSeams default_menu_seams() {
  MenuSeams s;
  s.tree = [](const app_ui::VellumtroveApp&) {
    std::vector<Submenu> out;
    for (const auto& [title, items] : app_ui::menus::tree::native_menu_tree())
      out.push_back(Submenu{std::string(title), entries_of(items)});
    return out;
  };
  s.recent_items = [](const app_ui::VellumtroveApp& app) { return entries_of(app_ui::menus::tree::recent_items(app)); };
  s.shortcut_of = [](const app_ui::VellumtroveApp& app, std::string_view id) {
    return app_ui::menus::entry_state::shortcut_of(app, id);
  };
  // The answer has three forms: empty for a command without a check mark, otherwise whether it is
  // marked. `build` relies on the difference.
  s.checked = [](const app_ui::VellumtroveApp& app, std::string_view id, const Json& params) {
    return app_ui::menus::entry_state::checked(app, id, params);
  };
  s.enabled = [](const app_ui::VellumtroveApp& app, ui::Context& ctx, std::string_view id) {
    return app_ui::menus::entry_state::native_menu_enabled(app, ctx, id);
  };
  s.recording = [](const app_ui::VellumtroveApp& app) { return app.shortcut_recording(); };
  s.native_label = [](std::string_view text) { return app_ui::menus::tree::native_label(text); };
  return s;
}

// [SECTION] Key equivalents

std::optional<KeyEquivalent> read_accelerator(std::string_view text) {
  // Reads parts between "+" signs, modifiers first and one key last. "Ctrl+Shift+s" sets `primary`
  // and `shift` and gives the key "S".
  KeyEquivalent k;
  bool have_key = false;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find('+', begin);
    const std::string_view part = text.substr(begin, end == std::string_view::npos ? end : end - begin);
    // Catches empty text, a leading or trailing "+" and a doubled one, which all produce an empty
    // part.
    if (part.empty()) return std::nullopt;
    const std::string u = base::ascii_uppered(part);
    // Picks the flag the word stands for; a null pointer means the part is not a modifier and must
    // be a key.
    bool* modifier = u == "CMD" || u == "CTRL" ? &k.primary : u == "ALT" ? &k.alt : u == "SHIFT" ? &k.shift : nullptr;
    if (modifier != nullptr) {
      // "Cmd+Ctrl" names one modifier twice on Linux, where both are the primary one.
      if (*modifier || have_key) return std::nullopt;
      *modifier = true;
    } else {
      std::optional<std::string> key = key_name(part);
      // A second key is refused, as in "Ctrl+A+B". The same flag in the modifier branch refuses a
      // modifier after the key, as in "Ctrl+A+Shift".
      if (!key || have_key) return std::nullopt;
      k.key = std::move(*key);
      have_key = true;
    }
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  // Modifiers alone, such as "Ctrl+Alt", make no key equivalent.
  if (!have_key) return std::nullopt;
  return k;
}

std::optional<KeyEquivalent> accel(std::string_view shortcut) {
  // 1.
  const auto has = [&](std::string_view word) { return shortcut.find(word) != std::string_view::npos; };
  // Without one of these words the bar gets no key: "F5" or "Shift+F3" gives none, and build_bar
  // then leaves such a shortcut out of `native_menu_texts`. The search is case-sensitive.
  if (!has("Cmd") && !has("Ctrl") && !has("Alt")) return std::nullopt;
  // 2.
  std::string text(shortcut);
  replace_all(text, "Cmd", "CMD");
  replace_all(text, "Alt", "ALT");
  replace_all(text, "Shift", "SHIFT");
  replace_all(text, "Ctrl", "CTRL");
  // 3.
  return read_accelerator(text);
}

std::optional<std::string> shortcut(const app_ui::VellumtroveApp& app, const MenuSeams& seams,
                                    std::string_view command) {
  // Building and polling both ask here, so the text remembered in `tracked_shortcuts` and the one
  // compared with it later come from the same source.
  return seams.shortcut_of(app, command);
}

// [SECTION] Backends and the channel

MenuBackend& platform_backend() {
  // One object for the whole process, so the pointer a NativeMenu keeps to its backend stays valid
  // across rebuilds.
  static NoneBackend none;
  return none;
}

void Channel::send(std::string item_id) {
  // The lock lets the backend's handler send while the interface thread takes; ids leave in the
  // order they came.
  std::lock_guard lock(mutex_);
  ids_.push_back(std::move(item_id));
}

std::optional<std::string> Channel::try_take() {
  std::lock_guard lock(mutex_);
  if (ids_.empty()) return std::nullopt;
  std::string id = std::move(ids_.front());
  ids_.pop_front();
  return id;
}

// [SECTION] Building

void build(BuildContext& at, Node parent, const std::vector<Entry>& entries, std::string_view prefix) {
  for (const Entry& entry : entries) {
    if (std::holds_alternative<Separator>(entry.value)) {
      (void)at.backend.add_separator(parent, std::nullopt);
    } else if (const auto* sub = std::get_if<Submenu>(&entry.value)) {
      // The label shown is translated, but the path below is built from the untranslated title, so
      // the recent-files submenu is recognised in any language.
      const Node menu = at.backend.new_submenu(at.seams.native_label(at.app.tr(sub->title)));
      const std::string path = fmt::format("{}/{}", prefix, sub->title);
      build(at, menu, sub->entries, path);
      if (path == k_recent_path) at.recent_submenu = menu;
      (void)at.backend.append_submenu(parent, menu);
    } else {
      const auto& c = std::get<Command>(entry.value);
      // Skipped before the counter moves, so a hidden command uses up no id.
      if (!app_ui::menus::ui_commands::shown(at.app, c.command)) continue;
      // The counter lives in the shared context and runs on through the recursion, which keeps ids
      // unique over the whole bar: if the last item of a submenu is "vt7", the next item after it
      // is "vt8".
      ++at.counter;
      ItemSpec item;
      item.id = fmt::format("vt{}", at.counter);
      // An entry with parameters is one variant of its command and shows no key. While a shortcut
      // is being recorded no item has one, so the bar does not take the keys being typed.
      if (is_null(c.params) && !at.recording)
        if (std::optional<std::string> s = shortcut(at.app, at.seams, c.command)) item.key = accel(*s);
      item.label = at.seams.native_label(at.app.tr(c.label));
      const bool check = at.seams.checked(at.app, c.command, c.params).has_value();
      // Marks the item as checkable, not its real state; `refresh_states` sets the mark later.
      if (check) item.checked = false;
      const std::optional<Node> node = at.backend.add_item(parent, item, std::nullopt);
      // An item the backend did not add gets neither action nor handle, so nothing later refers to
      // a missing node.
      if (!node) continue;
      at.actions.insert_or_assign(item.id, std::pair{c.command, c.params});
      at.handles.insert_or_assign(item.id, Handle{*node, check});
    }
  }
}

NativeMenu NativeMenu::install(app_ui::VellumtroveApp& app, ui::Context& ctx, MenuBackend& backend, MenuSeams seams) {
  // The result has no channel and no bar, and the backend's handler is left as it was.
  if (!backend.available()) {
    NativeMenu none;
    none.backend = &backend;
    none.seams = std::move(seams);
    return none;
  }
  // 1.
  auto events = std::make_shared<Channel>();
  // 2. The handler keeps only a weak hold, so events after the bar is gone are dropped.
  backend.set_handler([weak = std::weak_ptr<Channel>(events), notify = app.native_action_notifier(ctx)](
                          std::string item_id) {
    // The temporary strong hold keeps the channel alive through the send. The id is queued before
    // the notification, so whoever wakes up finds it there.
    const std::shared_ptr<Channel> channel = weak.lock();
    if (!channel) return;
    channel->send(std::move(item_id));
    notify();
  });
  // 3.
  return build_bar(app, std::move(events), backend, std::move(seams));
}

NativeMenu NativeMenu::build_bar(app_ui::VellumtroveApp& app, std::shared_ptr<Channel> events, MenuBackend& backend,
                                 MenuSeams seams) {
  NativeMenu m;
  m.backend = &backend;
  m.seams = std::move(seams);
  m.events = std::move(events);
  // These three values are what `poll` compares each time; a difference means that labels, entries
  // or keys of this bar are out of date.
  m.language = app.state.language;
  m.cjk_features = app.seams.cjk_features(app);
  m.recording = m.seams.recording(app);
  if (!backend.available()) return m;
  // `s` and the build context refer to members of `m`, so the seams must already have been moved
  // in.
  const MenuSeams& s = m.seams;
  // 1.
  const Node bar = backend.new_bar();
  std::optional<Node> recent;
  std::uint64_t counter = 0;
  BuildContext at{app, backend, s, m.actions, m.handles, counter, recent, m.recording};
  // 2.
  const Node app_menu = backend.new_submenu(std::string(k_app_menu_title));
  const auto command_item = [&](const AppItem& a) {
    ItemSpec item;
    item.id = std::string(a.id);
    if (!m.recording)
      if (std::optional<std::string> sc = shortcut(app, s, a.command)) item.key = accel(*sc);
    // Stays empty if the item has no label of its own and the command has none either.
    std::string_view english;
    if (a.label != nullptr) {
      english = a.label;
    } else if (const auto own = app_ui::menus::ui_commands::ui_label(a.command)) {
      english = own->label;
    }
    item.label = s.native_label(app.tr(english));
    if (const std::optional<Node> node = backend.add_item(app_menu, item, std::nullopt)) {
      // The null parameters put these commands among the tracked shortcuts further down, next to
      // the plain commands from `build`.
      m.actions.insert_or_assign(item.id, std::pair{std::string(a.command), Json()});
      m.handles.insert_or_assign(item.id, Handle{*node, false});
    }
  };
  command_item(k_about);
  command_item(k_community);
  (void)backend.add_separator(app_menu, std::nullopt);
  command_item(k_settings);
  const Node language_menu = backend.new_submenu(s.native_label(app.tr(TR_NOOP("Language"))));
  for (const app_ui::i18n::PickerLanguage& l : app_ui::i18n::interface_languages()) {
    ItemSpec item;
    // The id replaces an empty code by "en", while the parameters below keep the code as listed,
    // empty included.
    item.id = fmt::format("vt-language-{}", l.code.empty() ? "en" : l.code);
    item.label = std::string(l.name);
    Json params{{"lang", std::string(l.code)}};
    // Unlike the items from `build`, a language starts with its actual mark. Its handle is also
    // flagged as a check item, so later refreshes keep it current.
    item.checked = s.checked(app, "app.language", params).value_or(false);
    if (const std::optional<Node> node = backend.add_item(language_menu, item, std::nullopt)) {
      m.actions.insert_or_assign(item.id, std::pair{std::string("app.language"), std::move(params)});
      m.handles.insert_or_assign(item.id, Handle{*node, true});
    }
  }
  (void)backend.append_submenu(app_menu, language_menu);
  (void)backend.add_separator(app_menu, std::nullopt);
  (void)backend.add_system_item(app_menu, SystemItem::services);
  (void)backend.add_separator(app_menu, std::nullopt);
  (void)backend.add_system_item(app_menu, SystemItem::hide);
  (void)backend.add_system_item(app_menu, SystemItem::hide_others);
  (void)backend.add_system_item(app_menu, SystemItem::show_all);
  (void)backend.add_separator(app_menu, std::nullopt);
  command_item(k_quit);
  // 3.
  (void)backend.append_submenu(bar, app_menu);
  // The backend receives the translated title, while `build` gets the original one as the first
  // part of its paths.
  for (const Submenu& top : s.tree(app)) {
    const Node menu = backend.new_submenu(s.native_label(app.tr(top.title)));
    build(at, menu, top.entries, top.title);
    (void)backend.append_submenu(bar, menu);
  }
  // 4, 5. A library that installed nothing leaves the in-window menu bar in place.
  const bool installed = backend.install(bar);
  if (installed) app.native_menu_active = true;
  // 6.
  for (const auto& [id, action] : m.actions)
    if (is_null(action.second)) m.tracked_shortcuts.emplace_back(action.first, shortcut(app, s, action.first));
  // 7. The window's key handling leaves these to the bar; while recording every key reaches the dialog.
  app.native_menu_texts.clear();
  // The list was just emptied, so without an installed bar, or during recording, it stays empty
  // and the window goes on handling its shortcuts.
  if (installed && !m.recording)
    for (const auto& [command, text] : m.tracked_shortcuts)
      if (text && accel(*text)) app.native_menu_texts.insert_or_assign(command, *text);
  // 8.
  if (recent) m.recent_snapshot.emplace();
  // The snapshot begins as an empty list. Any recent file therefore counts as a change at the
  // first timed refresh, which fills the submenu.
  m.recent_submenu = recent;
  m.bar = bar;
  return m;
}

// [SECTION] Polling

void NativeMenu::rebuild(app_ui::VellumtroveApp& app) {
  // Kept aside because the assignment below overwrites `bar`.
  const std::optional<Node> old = bar;
  // The same receiving end: the process-wide handler still sends to it.
  *this = build_bar(app, events, *backend, seams);
  // Released after the replacement was built and offered to the backend, so the old bar is not
  // taken away first.
  if (old) backend->release(*old);
}

void NativeMenu::poll(app_ui::VellumtroveApp& app, ui::Context& ctx) {
  // Queued ids are handed over before any rebuild, while `actions` still belongs to the bar they
  // came from. A rebuild numbers items afresh, so "vt7" could then mean another command.
  if (!built()) return;
  // 1.
  app.poll_native_actions(ctx, actions, [this] { return events->try_take(); });
  // 2.
  if (app.state.language != language || app.seams.cjk_features(app) != cjk_features ||
      seams.recording(app) != recording)
    rebuild(app);
  // 3.
  const double now = app.seams.now_ms();
  // Language and recording are compared on each call; the shortcuts, recent files and item states
  // below wait until `k_refresh_ms` has passed.
  if (now - last_refresh < k_refresh_ms) return;
  last_refresh = now;
  // 4. The new bar refreshes its states on the next frame: its last refresh is 0.
  const bool shortcuts_changed = std::ranges::any_of(
      tracked_shortcuts, [&](const auto& tracked) { return shortcut(app, seams, tracked.first) != tracked.second; });
  if (shortcuts_changed) {
    rebuild(app);
    return;
  }
  // 5.
  if (recent_snapshot && *recent_snapshot != app.session.prefs.recent_files) refresh_recent(app);
  // 6.
  refresh_states(app, ctx);
}

// Replaces just the recent entries at the head of their submenu and leaves the rest of the bar
// standing. It needs `recent_submenu`, which holds because the caller checks the snapshot, set
// only together with it.
void NativeMenu::refresh_recent(app_ui::VellumtroveApp& app) {
  // 1.
  for (const std::string& id : recent_ids) {
    actions.erase(id);
    if (const auto h = handles.find(id); h != handles.end()) {
      (void)backend->remove(*recent_submenu, h->second.node);
      // Comes after the removal, which still reads the node through this iterator.
      handles.erase(h);
    }
  }
  // The old ids are forgotten before new ones are made, since numbering starts again at 0.
  recent_ids.clear();
  if (recent_separator) (void)backend->remove(*recent_submenu, *recent_separator);
  recent_separator.reset();
  // 2.
  std::size_t position = 0;
  // Entries go in from position 0, ahead of whatever the submenu already holds. Two files and a
  // separator become "vt-recent0", "vt-recent1" and a separator at position 2.
  for (const Entry& entry : seams.recent_items(app)) {
    if (std::holds_alternative<Separator>(entry.value)) {
      recent_separator = backend->add_separator(*recent_submenu, position);
      ++position;
    } else if (const auto* c = std::get_if<Command>(&entry.value)) {
      ItemSpec item;
      item.id = fmt::format("vt-recent{}", position);
      // The label is not translated here, unlike in `build`; it is used as the seam supplies it.
      item.label = seams.native_label(c->label);
      if (const std::optional<Node> node = backend->add_item(*recent_submenu, item, position)) {
        actions.insert_or_assign(item.id, std::pair{c->command, c->params});
        handles.insert_or_assign(item.id, Handle{*node, false});
        // Remembered so that the next refresh can find and remove exactly these items.
        recent_ids.push_back(item.id);
      }
      ++position;
    }
  }
  // 3.
  recent_snapshot = app.session.prefs.recent_files;
}

void NativeMenu::refresh_states(app_ui::VellumtroveApp& app, ui::Context& ctx) {
  for (const auto& [id, handle] : handles) {
    const auto action = actions.find(id);
    // A handle without an action has no command to ask about and keeps its state.
    if (action == actions.end()) continue;
    const auto& [command, params] = action->second;
    backend->set_enabled(handle.node, seams.enabled(app, ctx, command));
    // Plain items are left alone; for a check item, a command that now reports no state counts as
    // unmarked.
    if (handle.check) backend->set_checked(handle.node, seams.checked(app, command, params).value_or(false));
  }
}

}  // namespace vt::shell::native_menu
