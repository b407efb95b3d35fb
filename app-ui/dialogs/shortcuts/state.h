#pragma once
// What the Keyboard Shortcuts dialog remembers between frames, and every change of a shortcut it
// makes: each user action is one step of the keymap's edit session, conflicts are found before
// they happen, and each result is one line of the message bar. The views read this record and
// call its methods after drawing; they never edit the keymap themselves.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "keymap/editor.h"
#include "app-ui/dialogs/shortcuts/options.h"
#include "app-ui/dialogs/shortcuts/rows.h"
#include "app-ui/dialogs/shortcuts/sets.h"
#include "app-ui/dialogs/shortcuts/text.h"
#include "plait_i18n/fmt.h"

namespace vt::ui {
struct RawInput;
class Repainter;
}  // namespace vt::ui

namespace vt::keymap::ui {

/// Seconds: a second press of the same chord within this records a double press.
inline constexpr double k_double_press_seconds = 0.6;

/// What one call of the dialog works with.
struct Env {
  Keymap& keymap;
  const Options& options;
  const Text& text;
  /// The user's shortcut sets; a host may pass none.
  Profiles* profiles = nullptr;
  Builtins builtins{};

  /// The host's translation of the English template, its placeholders filled.
  [[nodiscard]] std::string ui(std::string_view english, std::initializer_list<plait_i18n::Arg> values) const;
  /// "Copy, Paste (Text)": each holder's label once, with its binding's scope where it names one.
  [[nodiscard]] std::string holder_labels(std::span<const Holder> holders) const;
};

struct Message {
  std::string text;
  /// The command "Go to Conflict" selects.
  std::optional<CommandRef> go_to;
  /// The chord's display text, which the view keeps as it is while laying the sentence out.
  std::optional<std::string> chord;
  bool is_error = false;
  /// The bar offers Undo.
  bool can_undo = false;
  friend bool operator==(const Message&, const Message&) = default;
};

struct ConflictBar {
  CommandRef command;
  std::vector<Holder> holders;
  std::string text;
  Binding new_binding;
  std::optional<Binding> old;
};

/// A chord entered in the detail pane, with who uses it.
struct FieldChord {
  CommandRef command;
  Binding binding;
  /// Commands whose bindings clash with it.
  std::vector<Holder> holders;
  /// Other commands with the same trigger in a scope where it does not clash.
  std::vector<Holder> elsewhere;
};

namespace target {
/// A new binding of the command, or the replacement of `old`.
struct Binding {
  CommandRef command;
  std::optional<keymap::Binding> old;
};
/// Into the detail pane's field, for inspection before it is assigned.
struct Field {
  CommandRef command;
};
/// The chord's display text becomes the search text.
struct Search {};
}  // namespace target
using Target = std::variant<target::Binding, target::Field, target::Search>;

struct Recording {
  Target target;
  /// A first press waiting for a second one.
  std::optional<Chord> pending;
  double pending_at = 0.0;
};

struct Press {
  Chord chord;
  double at = 0.0;
};

/// The keyboard map's chord index, rebuilt when the overrides change.
struct KeyHolder {
  CommandRef command;
  Trigger trigger;
  /// The binding's own scope, else the command's.
  std::string scope;
  friend bool operator==(const KeyHolder&, const KeyHolder&) = default;
};
struct KeyIndex {
  Overrides overrides;
  /// Chords folded for the platform, double presses under their chord.
  std::map<std::uint16_t, std::vector<KeyHolder>> map;
};
struct KeyboardState {
  std::shared_ptr<const KeyIndex> cache;
  /// The index for the keymap's catalogue, platform and current overrides.
  const std::shared_ptr<const KeyIndex>& index(const Keymap& keymap);

 private:
  /// What the cached index was built from: a copy shares the catalogue.
  std::optional<Keymap> source_;
};

struct DialogState {
  AreaId area;
  RowCache rows;
  std::vector<AreaEntry> areas;
  std::string query;
  std::optional<Snapshot> snapshot;
  std::optional<EditSession> history;
  std::optional<CommandRef> selected;
  /// The scope chosen for new shortcuts; none is the command's own.
  std::optional<std::string> context;
  std::optional<FieldChord> field;
  std::optional<ConflictBar> conflict;
  std::optional<Message> message;
  std::optional<Review> review;
  std::optional<std::string> typed;
  std::optional<std::string> typed_error;
  std::optional<SetForm> set_form;
  std::optional<Recording> recording;
  std::optional<Prompt> prompt;
  std::optional<Outcome> outcome;
  KeyboardState key_index;
  std::optional<Key> picked_key;
  /// Command, Control, Alt, Shift latched on the keyboard map.
  Mods latched_mods{};
  bool keyboard_hidden = false;
  std::optional<Press> last_press;
  std::set<std::string> collapsed;
  std::size_t focused_chip = 0;
  std::pair<std::size_t, std::size_t> visible_rows{0, 0};
  float split = 0.62f;
  float bars_height = 0.0f;
  bool scroll_to_selected = false;
  bool changed = false;
  bool skip_keys = false;
  /// 0 not begun, 1 open, 2 closed.
  std::uint8_t phase = 0;
  Filter filter = Filter::All;

  // Lifecycle.
  void begin(Env& env);
  [[nodiscard]] std::optional<Outcome> finish();

  // Selection.
  void select(const CommandRef& command);
  void select_row(const CommandRef& command);
  void go_to(const CommandRef& command);
  void set_query(std::string text) { query = std::move(text); }
  void set_area(AreaId a) { area = std::move(a); }
  /// The table's lines for the current area, search, filter and collapsed headings.
  const Built& lines(const Env& env);
  void toggle_group(const std::string& name);
  [[nodiscard]] static std::vector<std::optional<std::string>> contexts(const Env& env, const CommandRef& command);
  void set_context(Env& env, std::optional<std::string> scope);

  // Editing one command.
  void use_default(Env& env, const CommandRef& command);
  [[nodiscard]] static bool can_use_default(const Env& env, const CommandRef& command);
  void clear(Env& env, const CommandRef& command);
  void remove(Env& env, const CommandRef& command, const Binding& binding);
  void undo(Env& env);
  void redo(Env& env);
  void ask_reset_all() { prompt = Prompt{Prompt::Kind::ResetAll}; }
  /// The parse error's text, kept by the view under the field; none when the field now shows the
  /// binding.
  [[nodiscard]] std::optional<std::string> type_binding(Env& env, const CommandRef& command, std::string_view text);
  void set_field(const Keymap& keymap, const CommandRef& command, Trigger trigger);
  void assign_field(Env& env);
  void commit(Env& env, const CommandRef& command, const std::optional<Binding>& old, const Binding& binding);
  void commit_with(Env& env, const CommandRef& command, const std::optional<Binding>& old, const Binding& binding,
                   ConflictPolicy policy);
  void take_it(Env& env);
  void take_it_and_go(Env& env);
  void keep_both(Env& env);
  void dismiss_conflict() { conflict.reset(); }
  void edited(const Keymap& keymap);
  std::optional<Assigned> apply(Env& env, const CommandRef& command, const std::optional<Binding>& old,
                                const Binding& binding, bool keep_both);
  void apply_and_say(Env& env, const CommandRef& command, const std::optional<Binding>& old, const Binding& binding,
                     bool keep_both);

  // Messages.
  void show_error(std::string text);
  [[nodiscard]] static std::string binding_error(const Env& env, const BindingError& error);

  // Recording and the dialog's keys.
  /// The recording step of a frame, from the raw-input hook before the toolkit sees the events:
  /// takes every key, text and clipboard event out of `raw` while recording. `now` is the frame's
  /// input time in seconds.
  void input(Env& env, vt::ui::RawInput& raw, vt::ui::Modifiers held, double now, const vt::ui::Repainter& repaint);
  void record(Env& env, Target target);
  void stop_recording();
  void commit_recorded(Env& env, Trigger trigger);
  /// Closes the innermost open thing; with nothing open, cancels the dialog.
  void escape(Env& env);
  /// Stores the edits and closes with OK, when asked to and nothing is asked or recorded.
  void enter(Env& env);

  // Shortcut sets (sets.cpp).
  [[nodiscard]] static bool is_modified(const Env& env);
  std::optional<ProfileError> store(Env& env);
  void save_set(Env& env);
  void revert_set(Env& env);
  void switch_set(Env& env, const std::string& name);
  void new_set(Env& env, const std::string& name, std::optional<std::string> base);
  void rename_set(Env& env, const std::string& name);
  [[nodiscard]] static bool name_taken(const Env& env, std::string_view name);
  void ask_delete_set(const Env& env);
  void load_active(Env& env);
  void after_save_prompt(Env& env, Then then);
  void run(Env& env, const Then& then);
  /// 0 yes (save), 1 no (discard), 2 cancel.
  void answer(Env& env, int choice);

  // Files.
  void request_import(Env& env) { after_save_prompt(env, then::Import{}); }
  /// The new set's name.
  std::optional<std::string> import_json(Env& env, std::string_view bytes);
  void review_import(Env& env, std::shared_ptr<const ForeignSet> foreign, ImportOptions options);
  void import_reviewed(Env& env);
  void close_review() { review.reset(); }
  /// Positions in the plan's suggestions and among that suggestion's candidates.
  void pick_suggestion(Env& env, std::size_t entry, std::size_t suggestion);
  void export_set(Env& env);
  void export_as(Env& env, const std::string& format);
  void summarize(Env& env);

  // Closing.
  void ok(Env& env);
  void cancel(Env& env);
  void close(Outcome closing);
  [[nodiscard]] static std::string profile_error(const Env& env, const ProfileError& error);

 private:
  void show_profile_error(const Env& env, const ProfileError& error) { show_error(profile_error(env, error)); }
  EditSession& session(const Keymap& keymap);
  void show_all_rows();
};

}  // namespace vt::keymap::ui
