/*
 * Keeps three holders of shortcut overrides in step: the live keymap, the interface state's copy
 * and the active shortcut set. A change through set or reset_all is made on a copy of the keymap,
 * checked by commit, put in force and then passed on by store to the state and the set.
 * load_active_set runs the other way, from the set to the other two. The rest builds keymaps from
 * the catalogue, makes command references and answers questions about one command's binding,
 * display text and conflicts.
 */
#include "app-ui/commands/keys/keys.h"

#include "base/json.h"

#include <algorithm>
#include <array>
#include <mutex>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/keys/catalog.h"
#include "keymap/reserved.h"
#include "keymap/text.h"

namespace vt::app_ui::keys {

using keymap::Binding;
using keymap::Overrides;
using keymap::Platform;

// [SECTION] Keymaps

namespace {

/// The catalogue's keymap for one platform without overrides: every keymap of the run is a copy,
/// so all of them share its catalogue block.
const Keymap& base_keymap(Platform platform) {
  // One flag and one slot per platform, indexed by the enum's value, so a fourth platform would
  // need both arrays enlarged.
  static std::once_flag once[3];
  static std::array<std::optional<Keymap>, 3> keymaps;
  const auto i = static_cast<std::size_t>(platform);
  // Concurrent first callers wait here until the keymap is complete, which is why the optional can
  // be dereferenced below without a test.
  std::call_once(once[i], [&] {
    keymap::Scopes scopes;
    scopes.background = true;
    keymaps[i] = Keymap(built().entries, std::move(scopes).with_context("Text"), platform)
                     .with_reserved(keymap::reserved::system(platform));
  });
  return *keymaps[i];
}

}  // namespace

Keymap keymap_for(Platform platform, Overrides overrides) {
  Keymap km = base_keymap(platform);
  // Overrides that hold no entries but do carry problems are still handed over, so those problems
  // are not lost with the skipped call.
  if (!overrides.empty() || !overrides.problems().empty()) km.set_overrides(std::move(overrides));
  return km;
}

Keymap new_keymap(Overrides overrides) { return keymap_for(platform(), std::move(overrides)); }

void note_platform(ui::Context&) {}

// [SECTION] Command references

CommandRef command_ref(std::string_view id, const base::json::Value& params) {
  // Null and {} both give the reference without parameters. The catalogue files menu entries under
  // this reference's key, so the two spellings must not produce different keys.
  if (params.is_null() || (params.is_object() && params.empty())) return CommandRef(std::string(id));
  return CommandRef::with_params(std::string(id), params);
}

CommandRef panel(std::string_view id) {
  // The parameter name "panel" is read back by twins(), so the two must change together.
  return CommandRef::with_params("window.panel", base::json::Value{{"panel", std::string(id)}});
}

CommandRef tool(std::string_view id) {
  return CommandRef::with_params("tool.select", base::json::Value{{"tool", std::string(id)}});
}

bool listed(const CommandRef& command) {
  // unlisted holds bare ids, so the parameter test comes first; a command with parameters is
  // listed whatever its id.
  return !command.params().is_null() || !built().unlisted.contains(command.id());
}

// [SECTION] Questions about one command

namespace {

std::optional<Binding> main_binding(const Keymap& km, const CommandRef& command) {
  const std::vector<Binding> list = km.bindings(command);
  if (list.empty()) return std::nullopt;
  // A typing command such as edit.undo can hold the same trigger both unscoped and in Text; the
  // unscoped one is preferred wherever it stands in the list.
  const auto plain = std::ranges::find_if(list, [](const Binding& b) { return !b.scope; });
  return plain != list.end() ? *plain : list.front();
}

}  // namespace

std::optional<std::string> shortcut(const Keymap& km, const CommandRef& command) {
  const auto b = main_binding(km, command);
  if (!b) return std::nullopt;
  const keymap::Bindable* entry = km.bindable(command);
  // The text is written relative to the entry's own scope. A command the keymap has no entry for
  // is treated as application-wide.
  return b->text(entry != nullptr ? entry->scope : keymap::Scope::app());
}

std::optional<std::string> shortcut_display(const Keymap& km, const CommandRef& command) {
  const auto b = main_binding(km, command);
  if (!b) return std::nullopt;
  return b->trigger.display(km.platform());
}

bool twins(const CommandRef& a, const CommandRef& b) {
  auto one_way = [](const CommandRef& p, const CommandRef& other) {
    if (p.id() != "window.panel" || !other.params().is_null()) return false;
    const auto& params = p.params();
    // find is called on an object only. For anything else the iterator is a placeholder, and the
    // test below returns before it is dereferenced.
    const auto it = params.is_object() ? params.find("panel") : params.end();
    if (!params.is_object() || it == params.end() || !it->is_string()) return false;
    const auto& name = it->get_ref<const std::string&>();
    return std::ranges::any_of(twin_commands(),
                               [&](const Twin& t) { return t.panel == name && t.command == other.id(); });
  };
  // The relation is symmetric, but the check needs the panel command first, so both orders are
  // tried.
  return one_way(a, b) || one_way(b, a);
}

std::vector<std::string> conflicts(const Keymap& km, const CommandRef& command) {
  std::vector<std::string> out;
  for (const keymap::Conflict& c : km.conflicts_with(command)) {
    // The command may be on either side of a conflict, so the other side is picked by comparison.
    const CommandRef& other = c.first.command == command ? c.second.command : c.first.command;
    if (twins(command, other)) continue;
    std::string key = other.key();
    // Two commands can clash on more than one binding; the key is kept once, at the place where it
    // was first found.
    if (std::ranges::find(out, key) == out.end()) out.push_back(std::move(key));
  }
  return out;
}

// [SECTION] Changing shortcuts

std::span<const keymap::BuiltinSet> builtins() {
  // Static because the returned span refers to the array after the call ends.
  static const std::array<keymap::BuiltinSet, 1> sets = {keymap::BuiltinSet{"Default", Overrides()}};
  return sets;
}

namespace {

std::string custom_name(const state::UiState& state) { return std::string(i18n::tr(state.language, "Custom")); }

}  // namespace

keymap::ProfileResult<std::optional<std::string>> trial_store(const state::UiState& state, const Overrides& overrides) {
  // A copy of the sets shares their overrides: only the names are copied.
  keymap::Profiles sets = state.shortcut_sets;
  // store acts on the local copy, which is then dropped, so the answer is real while the state
  // stays as it was.
  return sets.store(overrides, custom_name(state), builtins());
}

void store_in_set(state::UiState& state, SyncMemo* memo) {
  const Overrides& active = state.shortcut_sets.active_overrides(builtins());
  // The quick way out: both handles still share the entries last found equal, so the contents need
  // no comparison.
  if (memo != nullptr && active.shares(memo->active_seen) && state.shortcuts.shares(memo->copy_seen)) return;
  // Equal contents under different handles need no store. Remembering the handles lets the next
  // call leave through the identity test above.
  if (active == state.shortcuts) {
    if (memo != nullptr) {
      memo->active_seen = active;
      memo->copy_seen = state.shortcuts;
    }
    return;
  }
  // Skips a store already refused for this same copy and these same sets. A change in either makes
  // the test fail, and the store is tried again.
  if (memo != nullptr && memo->refused && memo->refused->first.shares(state.shortcuts) &&
      memo->refused->second == state.shortcut_sets)
    return;
  // A refusal (64 user sets while the built-in is active) keeps the copy; a later call retries.
  const auto stored = state.shortcut_sets.store(state.shortcuts, custom_name(state), builtins());
  if (memo == nullptr) return;
  // Success forgets the old refusal. A failure records the inputs it was refused for, which the
  // test above compares on the next call.
  if (stored) memo->refused.reset();
  else memo->refused.emplace(state.shortcuts, state.shortcut_sets);
}

void store(AppCore& app) {
  // The copy is replaced only when the contents differ. An equal copy keeps its handle, which the
  // identity test in store_in_set relies on.
  if (app.shortcut_keys().overrides() != app.state.shortcuts) app.state.shortcuts = app.shortcut_keys().overrides();
  app.store_shortcut_set();
}

void load_active_set(AppCore& app) {
  const Overrides& active = app.state.shortcut_sets.active_overrides(builtins());
  // The keymap and the state's copy both take the active set's overrides, so a following
  // store_in_set finds nothing to write.
  app.shortcut_keys().set_overrides(active);
  app.state.shortcuts = active;
}

std::string assign_failure(const keymap::AssignError& error, std::string_view text, Platform platform) {
  if (error.kind == keymap::AssignError::Kind::Reserved)
    return fmt::format("{} is reserved by the system", error.trigger.display(platform));
  return fmt::format("can't assign `{}`: {}", text, error);
}

namespace {

/// Puts a changed copy of the keymap in force and stores it, unless the shortcut sets would refuse
/// it (64 user sets while the built-in is active): then the keymap and the interface state's copy
/// would carry overrides no set can hold, and nothing changes.
std::expected<void, std::string> commit(AppCore& app, Keymap changed) {
  // The trial is skipped while the dialog is open, because store then leaves the sets alone, and
  // when the change equals the active set, which needs no store. Otherwise it must come before the
  // assignment below, the first step that changes anything.
  if (!app.holds_shortcuts_dialog() && changed.overrides() != app.state.shortcut_sets.active_overrides(builtins()))
    if (const auto stored = trial_store(app.state, changed.overrides()); !stored)
      return std::unexpected(stored.error().message());
  app.shortcut_keys() = std::move(changed);
  store(app);
  return {};
}

}  // namespace

std::expected<std::vector<CommandRef>, std::string> set(AppCore& app, const CommandRef& command,
                                                        std::optional<std::string_view> text,
                                                        keymap::OnClash on_clash) {
  // 1, 2.
  app.sync_keymap();
  // The check follows the sync, so it and the copy made below see the current keymap.
  if (app.shortcut_keys().bindable(command) == nullptr) return std::unexpected(fmt::format("unknown command `{}`", command.key()));
  // The change is made on a copy, which shares the catalogue, and put in force once every check
  // has passed.
  Keymap changed = app.shortcut_keys();
  std::vector<CommandRef> taken;
  // Three cases: no text resets to the defaults, a blank text such as "  " clears the shortcut,
  // and anything else is parsed as a binding. The failing returns in this chain drop the changed
  // copy and leave the live keymap alone.
  if (!text) {
    // 3.
    changed.reset(command);
  } else if (const std::string_view trimmed = keymap::text::trim(*text); trimmed.empty()) {
    // 4.
    if (!changed.clear(command)) return std::unexpected(std::string("too many changed shortcuts"));
  } else {
    // 5, 6.
    const auto binding = Binding::parse(trimmed);
    if (!binding) return std::unexpected(fmt::format("can't read shortcut `{}`: {}", trimmed, binding.error()));
    const std::array<Binding, 1> list{*binding};
    const auto assigned = changed.set_bindings(command, list, on_clash);
    if (!assigned) return std::unexpected(assign_failure(assigned.error(), trimmed, changed.platform()));
    // Collected before commit, but handed to the caller only if commit succeeds.
    for (const keymap::Holder& h : assigned->taken) taken.push_back(h.command);
  }
  if (auto committed = commit(app, std::move(changed)); !committed) return std::unexpected(committed.error());
  return taken;
}

std::expected<void, std::string> reset_all(AppCore& app) {
  app.sync_keymap();
  Keymap changed = app.shortcut_keys();
  changed.reset_all();
  // Goes through the same commit as set, so a refusal leaves the live keymap with its overrides.
  return commit(app, std::move(changed));
}

}  // namespace vt::app_ui::keys
