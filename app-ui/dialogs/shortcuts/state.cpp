/*
 * Carries out the dialog's shortcut edits and turns pressed or typed chords into them. A recorded
 * press goes from input to commit_recorded, which fills the search text, shows the chord in the
 * detail field, or hands it to commit. There commit_with refuses it, applies it, or opens the
 * conflict bar, which take_it and keep_both answer later. Changes to the keymap here go through
 * the one edit session in history, and a successful change ends in edited, which raises the flag
 * that finish reports. Members such as conflict, field and recording are emptied before their
 * contents are acted on, because the calls that follow reset or refill them.
 */
#include "app-ui/dialogs/shortcuts/state.h"

#include <algorithm>

#include "app-ui/dialogs/shortcuts/capture.h"
#include "ui/toolkit.h"

namespace vt::keymap::ui {

namespace {

// Only fills in the error text. The edit session decides when a command has too many bindings, so
// this number has to agree with the limit applied there.
inline constexpr std::size_t k_max_bindings = 16;

OnClash on_clash(bool keep_both) { return keep_both ? OnClash::KeepBoth : OnClash::Take; }

std::string assign_error_text(const Env& env, const AssignError& e) {
  switch (e.kind) {
    case AssignError::Kind::UnknownCommand: return env.ui("This command is unknown", {});
    case AssignError::Kind::Reserved: {
      const std::string chord = trigger_text(env.text, e.trigger, env.keymap.platform());
      return env.ui("{chord} is reserved by the system", {{"chord", chord}});
    }
    case AssignError::Kind::TooManyBindings: {
      const std::string n = std::to_string(k_max_bindings);
      return env.ui("A command can have at most {n} shortcuts", {{"n", n}});
    }
    case AssignError::Kind::UnknownScope:
      return env.ui("The scope {scope} is unknown", {{"scope", e.scope.name()}});
    case AssignError::Kind::TooManyChanged: return env.ui("Too many shortcuts are assigned", {});
  }
  return {};
}

}  // namespace

// The template is translated first and filled second, so callers pass the English text with its
// placeholders still in braces and never a finished sentence.
std::string Env::ui(std::string_view english, std::initializer_list<plait_i18n::Arg> values) const {
  return plait_i18n::fmt(text.ui(english), values);
}

// Duplicates are dropped after the scope is added, so one command held twice in the same scope
// appears once, while "Copy" and "Copy (Text)" both stay. A command the keymap does not know is
// shown by its id.
std::string Env::holder_labels(std::span<const Holder> holders) const {
  std::vector<std::string> labels;
  for (const Holder& h : holders) {
    const Bindable* entry = keymap.bindable(h.command);
    std::string label = entry != nullptr ? text.command(*entry) : h.command.id();
    if (h.binding.scope) label = ui("{label} ({scope})", {{"label", label}, {"scope", text.segment(h.binding.scope->name())}});
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
  }
  std::string out;
  for (const std::string& l : labels) {
    if (!out.empty()) out += ", ";
    out += l;
  }
  return out;
}

// Starts the history on first need, so an edit works even when no session is open yet. The
// reference points into history and must not be kept across anything that resets or replaces it.
EditSession& DialogState::session(const Keymap& keymap) {
  if (!history) history = EditSession::begin(keymap);
  return *history;
}

// Does its work once, since any phase other than 0 returns at once. The snapshot has to be taken
// before the first edit, because it is the state that Cancel goes back to.
void DialogState::begin(Env& env) {
  if (phase != 0) return;
  phase = 1;
  snapshot = Snapshot{env.keymap.overrides(), env.profiles != nullptr ? std::optional<Profiles>(*env.profiles) : std::nullopt};
  history = EditSession::begin(env.keymap);
  areas = ui::areas(env.keymap, env.options, env.text);
}

const Built& DialogState::lines(const Env& env) {
  return rows.get(env.keymap, env.options, env.text, RowKey{query, area, collapsed, filter});
}

// Returns a reference to the member, so a caller that needs the index beyond the next call should
// copy the shared pointer. A rebuild makes a new index and leaves those already handed out
// unchanged.
const std::shared_ptr<const KeyIndex>& KeyboardState::index(const Keymap& keymap) {
  if (cache && source_ && source_->shares_catalogue_with(keymap) && source_->platform() == keymap.platform() &&
      cache->overrides == keymap.overrides())
    return cache;
  auto built = std::make_shared<KeyIndex>();
  built->overrides = keymap.overrides();
  const Platform platform = keymap.platform();
  for (const Bindable& e : keymap.entries()) {
    for (const Binding& b : keymap.bindings(e.command)) {
      // Folding lets chords that are equal on this platform share one entry, so a lookup must fold
      // in the same way before packing. The holder keeps the unfolded trigger, which still tells a
      // double press from a single one.
      const Trigger chord(b.trigger.chord().folded(platform));
      built->map[chord.packed()].push_back({e.command, b.trigger, b.scope ? b.scope->name() : e.scope.name()});
    }
  }
  cache = std::move(built);
  source_ = keymap;
  return cache;
}

// Each result is handed out once. A closing outcome goes before a plain change, and several edits
// between two calls are reported as a single Changed.
std::optional<Outcome> DialogState::finish() {
  if (outcome) return std::exchange(outcome, std::nullopt);
  if (changed) {
    changed = false;
    return Outcome{outcome::Changed{}};
  }
  return std::nullopt;
}

void DialogState::select(const CommandRef& command) {
  selected = command;
  scroll_to_selected = true;
  context.reset();
  field.reset();
}

// Choosing the row that is already selected does nothing, which keeps its field, typed text and
// scope. record and type_binding depend on this when they work on the current row. A different row
// drops all of these, as they belonged to the old command.
void DialogState::select_row(const CommandRef& command) {
  if (selected && *selected == command) return;
  selected = command;
  context.reset();
  field.reset();
  typed.reset();
  typed_error.reset();
  focused_chip = 0;
}

// Lifts everything that could hide the selected row: area, filter, search text and collapsed
// headings. Otherwise the requested scroll might have no line to reach.
void DialogState::show_all_rows() {
  area = AreaId::all();
  filter = Filter::All;
  query.clear();
  collapsed.clear();
  scroll_to_selected = true;
}

void DialogState::go_to(const CommandRef& command) {
  select_row(command);
  show_all_rows();
}

void DialogState::toggle_group(const std::string& name) {
  // erase returns 0 when the name was not in the set, which means the group was open and is now to
  // be collapsed.
  if (!collapsed.erase(name)) collapsed.insert(name);
}

// The leading empty entry stands for the command's own scope, so that scope is not listed again by
// name. For a command whose own scope is the first of two locals, the list starts with none, the
// application scope and the second local.
std::vector<std::optional<std::string>> DialogState::contexts(const Env& env, const CommandRef& command) {
  std::vector<std::optional<std::string>> out{std::nullopt};
  const Bindable* entry = env.keymap.bindable(command);
  const std::string own = entry != nullptr ? entry->scope.name() : Scope::app().name();
  const auto add = [&](const std::string& name) {
    if (name == own) return;
    if (std::find(out.begin(), out.end(), std::optional<std::string>(name)) == out.end()) out.emplace_back(name);
  };
  add(Scope::app().name());
  const Scopes& scopes = env.keymap.scopes();
  for (const Scope& s : scopes.locals) add(s.name());
  for (const Scope& s : scopes.contexts) add(s.name());
  for (const auto& [a, b] : scopes.shared) {
    add(a.name());
    add(b.name());
  }
  return out;
}

// Which commands clash depends on the scope, so a chord already in the field is inspected again.
// The scope is stored first because set_field reads it from context.
void DialogState::set_context(Env& env, std::optional<std::string> scope) {
  context = std::move(scope);
  if (field) set_field(env.keymap, field->command, field->binding.trigger);
}

void DialogState::use_default(Env& env, const CommandRef& command) {
  message.reset();
  if (session(env.keymap).reset(env.keymap, command)) edited(env.keymap);
}

// True as soon as an override is recorded for the command; its bindings are not compared with the
// defaults.
bool DialogState::can_use_default(const Env& env, const CommandRef& command) {
  return env.keymap.overrides().get(command.key()) != nullptr;
}

void DialogState::clear(Env& env, const CommandRef& command) {
  message.reset();
  if (session(env.keymap).clear(env.keymap, command)) edited(env.keymap);
}

void DialogState::remove(Env& env, const CommandRef& command, const Binding& binding) {
  message.reset();
  if (session(env.keymap).remove(env.keymap, command, binding)) edited(env.keymap);
}

void DialogState::undo(Env& env) {
  message.reset();
  if (session(env.keymap).undo(env.keymap)) edited(env.keymap);
}

void DialogState::redo(Env& env) {
  message.reset();
  if (session(env.keymap).redo(env.keymap)) edited(env.keymap);
}

std::optional<std::string> DialogState::type_binding(Env& env, const CommandRef& command, std::string_view text) {
  auto parsed = Binding::parse(text);
  if (!parsed) return binding_error(env, parsed.error());
  // The row comes first because selecting another one clears context, which would lose the scope
  // just typed. Text that names no scope keeps the one already chosen for this row. On a parse
  // error nothing has been changed.
  select_row(command);
  if (parsed->scope) context = parsed->scope->name();
  set_field(env.keymap, command, parsed->trigger);
  return std::nullopt;
}

// Inspects a chord without assigning it. Clashing bindings go to holders; the same trigger on
// other commands, where it does not clash, goes to elsewhere. A context that is not a valid scope
// name leaves the binding without a scope.
void DialogState::set_field(const Keymap& keymap, const CommandRef& command, Trigger trigger) {
  Binding binding(trigger);
  if (context) {
    if (auto s = Scope::make(*context)) binding = Binding::in_scope(trigger, std::move(*s));
  }
  FieldChord f{command, binding, holders(keymap, command, binding), {}};
  const Platform platform = keymap.platform();
  const Trigger folded = trigger.folded(platform);
  for (const Bindable& entry : keymap.entries()) {
    if (entry.command == command) continue;
    for (const Binding& b : keymap.bindings(entry.command)) {
      if (b.trigger.folded(platform) != folded) continue;
      const Holder h{entry.command, b};
      if (std::find(f.holders.begin(), f.holders.end(), h) == f.holders.end()) f.elsewhere.push_back(h);
    }
  }
  // Replaced last, because callers pass a reference to the command inside the old field, which has
  // to stay alive until the new record is complete.
  field = std::move(f);
}

// The field already lists who holds the chord, so the Ask policy is treated as TakeIt here and no
// conflict bar opens. The field is emptied first, which keeps edited from inspecting it again.
void DialogState::assign_field(Env& env) {
  if (!field) return;
  const FieldChord f = *std::exchange(field, std::nullopt);
  commit_with(env, f.command, std::nullopt, f.binding,
              env.options.on_conflict == ConflictPolicy::KeepBoth ? ConflictPolicy::KeepBoth : ConflictPolicy::TakeIt);
}

void DialogState::commit(Env& env, const CommandRef& command, const std::optional<Binding>& old, const Binding& binding) {
  commit_with(env, command, old, binding, env.options.on_conflict);
}

// The keymap stays untouched until every check has passed: reserved chords first, then the host's
// validator, then the clashes. A command the keymap does not know skips the validator and is left
// to the session.
void DialogState::commit_with(Env& env, const CommandRef& command, const std::optional<Binding>& old,
                              const Binding& binding, ConflictPolicy policy) {
  conflict.reset();
  message.reset();
  const std::string chord = trigger_text(env.text, binding.trigger, env.keymap.platform());
  if (env.keymap.is_reserved(binding.trigger)) {
    message = Message{env.ui("{chord} is reserved by the system", {{"chord", chord}}), std::nullopt, chord, true, false};
    return;
  }
  if (env.options.validate) {
    if (const Bindable* entry = env.keymap.bindable(command)) {
      if (std::optional<std::string> refused = env.options.validate(*entry, binding)) {
        show_error(std::move(*refused));
        return;
      }
    }
  }
  std::vector<Holder> held = holders(env.keymap, command, binding);
  // Without a clash there is nothing to announce, and apply has already put any error in the
  // message bar, so the result can be dropped.
  if (held.empty()) {
    (void)apply(env, command, old, binding, false);
    return;
  }
  if (policy != ConflictPolicy::Ask) {
    apply_and_say(env, command, old, binding, policy == ConflictPolicy::KeepBoth);
    return;
  }
  // Under Ask nothing is applied yet. The bar keeps the new binding and the one it replaces, so
  // that the answer can carry out the same edit later.
  const std::string labels = env.holder_labels(held);
  conflict = ConflictBar{command, std::move(held), env.ui("\u26A0 {chord} is used by {label}", {{"chord", chord}, {"label", labels}}),
                         binding, old};
}

// Replaces the old binding when there is one and otherwise adds a new one. On failure the error
// becomes the message and edited is not called, so no change is reported.
std::optional<Assigned> DialogState::apply(Env& env, const CommandRef& command, const std::optional<Binding>& old,
                                           const Binding& binding, bool keep_both) {
  const std::string chord = trigger_text(env.text, binding.trigger, env.keymap.platform());
  EditSession& s = session(env.keymap);
  auto result = old ? s.replace(env.keymap, command, *old, binding, on_clash(keep_both))
                    : s.assign(env.keymap, command, binding, on_clash(keep_both));
  if (!result) {
    message = Message{assign_error_text(env, result.error()), std::nullopt, chord, true, false};
    return std::nullopt;
  }
  edited(env.keymap);
  return std::move(*result);
}

void DialogState::apply_and_say(Env& env, const CommandRef& command, const std::optional<Binding>& old,
                                const Binding& binding, bool keep_both) {
  const std::string chord = trigger_text(env.text, binding.trigger, env.keymap.platform());
  const std::optional<Assigned> result = apply(env, command, old, binding, keep_both);
  if (!result) return;
  // Keeping both names the commands that now share the chord; taking it names those that lost it.
  // Only the second case offers Undo, and both let the user go to the first command named.
  const std::vector<Holder>& said = keep_both ? result->sharing : result->taken;
  if (said.empty()) return;
  const std::string labels = env.holder_labels(said);
  std::string text = keep_both ? env.ui("Also used by {label}", {{"label", labels}})
                               : env.ui("{chord} was removed from {label}", {{"chord", chord}, {"label", labels}});
  message = Message{std::move(text), said.front().command, chord, false, !keep_both};
}

void DialogState::take_it(Env& env) {
  if (!conflict) return;
  // Moved out before the edit, since edited resets conflict and a reference into it would dangle.
  const ConflictBar bar = *std::exchange(conflict, std::nullopt);
  apply_and_say(env, bar.command, bar.old, bar.new_binding, false);
}

void DialogState::take_it_and_go(Env& env) {
  if (!conflict) return;
  // Read before take_it, which empties the conflict bar.
  const std::optional<CommandRef> first =
      conflict->holders.empty() ? std::nullopt : std::optional<CommandRef>(conflict->holders.front().command);
  take_it(env);
  if (!first) return;
  select_row(*first);
  show_all_rows();
}

void DialogState::keep_both(Env& env) {
  if (!conflict || !env.options.keep_both) return;
  const ConflictBar bar = *std::exchange(conflict, std::nullopt);
  apply_and_say(env, bar.command, bar.old, bar.new_binding, true);
}

// The shared last step of every successful edit. An open conflict question was worked out against
// the old bindings, so it is withdrawn, and the field's holders are looked up again.
void DialogState::edited(const Keymap& keymap) {
  changed = true;
  conflict.reset();
  if (field) set_field(keymap, field->command, field->binding.trigger);
}

void DialogState::show_error(std::string text) { message = Message{std::move(text), std::nullopt, std::nullopt, true, false}; }

std::string DialogState::binding_error(const Env& env, const BindingError& e) {
  switch (e.kind) {
    case BindingError::Kind::TooLong: return env.ui("the shortcut is too long", {});
    case BindingError::Kind::BadScope: return env.ui("the scope name is not valid", {});
    case BindingError::Kind::Parse: break;
  }
  const std::string& name = e.parse.text;
  switch (e.parse.kind) {
    case ParseError::Kind::Empty: return env.ui("empty shortcut", {});
    case ParseError::Kind::TooLong: return env.ui("the shortcut is too long", {});
    case ParseError::Kind::NoKey: return env.ui("the shortcut has no key", {});
    case ParseError::Kind::UnknownKey: return env.ui("unknown key {key}", {{"key", name}});
    case ParseError::Kind::UnknownModifier: return env.ui("unknown modifier {key}", {{"key", name}});
    case ParseError::Kind::DuplicateModifier: return env.ui("modifier {key} given twice", {{"key", name}});
    case ParseError::Kind::Sequence: return env.ui("key sequences are not supported", {});
  }
  return {};
}

// When the dialog is not editable, only a chord for the search can be recorded. Clearing
// last_press stops an earlier press from counting as the first half of a double press.
void DialogState::record(Env& env, Target t) {
  if (!env.options.editable && !std::holds_alternative<target::Search>(t)) return;
  conflict.reset();
  message.reset();
  last_press.reset();
  if (const auto* b = std::get_if<target::Binding>(&t)) select_row(b->command);
  else if (const auto* f = std::get_if<target::Field>(&t)) select_row(f->command);
  recording = Recording{std::move(t), std::nullopt, 0.0};
}

void DialogState::stop_recording() {
  recording.reset();
  last_press.reset();
}

void DialogState::commit_recorded(Env& env, Trigger trigger) {
  if (!recording) return;
  const Target t = std::exchange(recording, std::nullopt)->target;
  last_press.reset();
  if (const auto* f = std::get_if<target::Field>(&t)) {
    set_field(env.keymap, f->command, trigger);
  } else if (std::holds_alternative<target::Search>(t)) {
    query = trigger_text(env.text, trigger, env.keymap.platform());
  } else if (const auto* b = std::get_if<target::Binding>(&t)) {
    Binding binding(trigger);
    // A replacement stays in the scope of the binding it replaces.
    if (b->old && b->old->scope) binding.scope = b->old->scope;
    commit(env, b->command, b->old, binding);
  }
}

// With double_press on, a first chord waits as pending. Pressed at 10.0 and again at 10.4 it is
// recorded as a double press; with no second press, the first frame from about 10.6 on commits it
// as a single one. A different chord in between takes its place as the pending one. With the
// option off, the first press is committed at once.
void DialogState::input(Env& env, vt::ui::RawInput& raw, vt::ui::Modifiers held, double now,
                        const vt::ui::Repainter& repaint) {
  if (!recording) return;
  const auto timed_out = [&] {
    if (!recording || !recording->pending) return;
    const double since = now - recording->pending_at;
    // A negative difference means the clock went back; committing then keeps the press from
    // waiting indefinitely.
    if (since < 0.0 || since >= k_double_press_seconds) commit_recorded(env, Trigger(*recording->pending));
  };
  // Runs before any events are taken, so an expired press is committed even in a frame without
  // input. If that ends the recording, this frame's events stay in raw for the toolkit.
  timed_out();
  if (!recording) return;
  const std::vector<Chord> chords = capture::take(raw, env.keymap.platform(), held);
  for (const Chord& c : chords) {
    if (!recording) break;
    timed_out();
    if (!recording) break;
    const bool bare = !c.mods.any();
    // With delete_clears on, these two keys cannot be recorded without a modifier. They remove the
    // binding being replaced or empty the field, and for a new binding or a search they just end
    // the recording.
    if (env.options.delete_clears && bare && (c.key == Key::Backspace || c.key == Key::Delete)) {
      const Target t = std::exchange(recording, std::nullopt)->target;
      last_press.reset();
      if (const auto* b = std::get_if<target::Binding>(&t); b != nullptr && b->old) {
        message.reset();
        if (session(env.keymap).remove(env.keymap, b->command, *b->old)) edited(env.keymap);
      } else if (std::holds_alternative<target::Field>(t)) {
        field.reset();
      }
      continue;
    }
    // Escape alone drops the recording together with any pending press; with a modifier it is
    // recorded like other chords.
    if (bare && c.key == Key::Escape) {
      stop_recording();
      continue;
    }
    const bool repeat = last_press && last_press->chord == c && now - last_press->at >= 0.0 &&
                        now - last_press->at < k_double_press_seconds;
    last_press.reset();
    if (repeat) {
      commit_recorded(env, Trigger(c, true));
      continue;
    }
    last_press = Press{c, now};
    if (env.options.double_press) {
      recording->pending = c;
      recording->pending_at = now;
    } else {
      commit_recorded(env, Trigger(c));
    }
  }
  // The deadline may pass without any input, so a frame is requested for it. Adding 0.999 rounds
  // up to whole milliseconds: a wait of 0.2504 s becomes 251 ms, as waking at 250 would be too
  // early to commit.
  if (recording && recording->pending) {
    const double wait = std::max(recording->pending_at + k_double_press_seconds - now, 0.0);
    repaint.request_repaint_after(std::chrono::milliseconds(static_cast<long long>(wait * 1000.0 + 0.999)));
  }
}

// Closes one thing per call, in this fixed order, so the dialog itself is cancelled only when none
// of them is open.
void DialogState::escape(Env& env) {
  if (recording) {
    stop_recording();
  } else if (conflict) {
    conflict.reset();
  } else if (prompt) {
    prompt.reset();
  } else if (set_form) {
    set_form.reset();
  } else if (review) {
    review.reset();
  } else if (field) {
    field.reset();
  } else {
    cancel(env);
  }
}

void DialogState::enter(Env& env) {
  if (prompt || recording || !env.options.enter_confirms) return;
  ok(env);
}

}  // namespace vt::keymap::ui
