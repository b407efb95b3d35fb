/*
 * Draws the detail pane of the selected command, the bar that asks about a conflict, and the
 * summary of conflicts and unusable saved shortcuts. Everything is drawn from the dialog state and
 * the keymap on each call. The pane runs from the title and current bindings through the new
 * shortcut, its context and its holders to the buttons and the defaults. Clicks in lists and
 * button rows are usually noted in a local and applied once the list or row is finished, so the
 * state does not change halfway through it.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app-ui/dialogs/shortcuts/view/draw.h"
#include "app-ui/dialogs/shortcuts/view/paint.h"
#include "plait_i18n/fmt.h"
#include "ui/access.h"
#include "ui/field.h"
#include "ui/focus.h"
#include "ui/ids.h"
#include "ui/interact.h"

namespace vt::keymap::ui::view {

namespace vui = vt::ui;

namespace {

/// A wrapped line of user or interface text in one colour; the text is never read as a format.
void line(const std::string& text, vui::Premul color) {
  // The colour and the wrap position go on ImGui's stacks, so each push needs its pop below or
  // later items inherit it. A wrap position of 0 wraps at the right edge of the content region.
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(color)));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void gap(float h) { ImGui::Dummy({0.0f, h}); }

// True only while a recording runs for this very command's field; a recording with another kind of
// target, or for another command, gives false.
bool is_field_target(const DialogState& state, const CommandRef& command) {
  if (!state.recording) return false;
  const auto* f = std::get_if<target::Field>(&state.recording->target);
  return f && f->command == command;
}

}  // namespace

void Draw::detail(vui::Rect rect) const {
  ImGui::SetCursorScreenPos({rect.min.x, rect.min.y});
  // EndChild has to follow BeginChild whatever it returns, so the result is ignored and the
  // contents are submitted either way.
  ImGui::BeginChild("detail", {rect.width(), rect.height()}, false);
  gap(4.0f);
  // A selection can name a command the keymap does not know; the pane then shows the prompt as if
  // nothing were selected.
  if (state.selected && env.keymap.bindable(*state.selected)) detail_of(*state.selected);
  else line(vis(ui("Select a command to see and change its shortcuts")), weak_color());
  ImGui::EndChild();
}

void Draw::detail_of(const CommandRef& command) const {
  const Bindable* entry = env.keymap.bindable(command);
  if (!entry) return;
  const std::optional<std::string> scope = entry->scope.name();
  const std::string title = env.text.command(*entry);
  // 1–3.
  ImGui::SetWindowFontScale(1.15f);
  line(vis(title), strong_color());
  // The scale belongs to the window rather than to one item, so it is set back before anything
  // else is drawn.
  ImGui::SetWindowFontScale(1.0f);
  std::vector<std::string> segments;
  // Only the first menu path is shown, without its empty segments. If none are left, the command's
  // id stands alone with no separator in front.
  if (!entry->menus.empty())
    std::ranges::copy_if(entry->menus.front(), std::back_inserter(segments), [](const std::string& s) { return !s.empty(); });
  const std::string place =
      segments.empty() ? command.id() : joined({path_text(segments), " \u00B7 ", command.id()});
  line(place, weak_color());
  if (const auto hint = env.text.hint(*entry)) line(vis(*hint), weak_color());
  // 4–6.
  gap(6.0f);
  line(vis(ui("Current shortcuts:")), text_color());
  const std::vector<Binding> current = env.keymap.bindings(command);
  const std::vector<Binding> defaults = env.keymap.default_bindings(command);
  // The clicked row is only noted here and removed after the loop, so all rows of this pass are
  // drawn before the state changes.
  std::optional<Binding> removed;
  if (current.empty()) line(vis(ui("None")), weak_color());
  for (std::size_t i = 0; i < current.size(); ++i) {
    const Binding& b = current[i];
    const std::string chord = binding_text(b, scope);
    // A binding counts as default when an equal one is anywhere in the default list; its position
    // does not matter.
    const bool is_default = std::ranges::find(defaults, b) != defaults.end();
    const std::string text =
        is_default ? plait_i18n::fmt(ui("{chord} (Default)"), {{"chord", chord}}) : chord;
    // An empty item 8 wide, followed by SameLine with no spacing, indents the row by exactly 8.
    ImGui::Dummy({8.0f, 0.0f});
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::AlignTextToFramePadding();
    // The piece kept intact is the trigger's text alone, not `chord`, so whatever binding_text
    // puts around the trigger is converted with the rest of the line.
    ImGui::TextUnformatted(visual_around(env.text, text, trigger_text(env.text, b.trigger, env.keymap.platform())).c_str());
    if (!env.options.editable) continue;
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetFrameHeight();
    // A 20 by 20 square centred on the row: with a frame height of 26 it runs from 3 to 23 below
    // the row's top.
    const vui::Rect box{{at.x, at.y + (h - 20.0f) / 2.0f}, {at.x + 20.0f, at.y + (h + 20.0f) / 2.0f}};
    const std::string tip = plait_i18n::fmt(ui("Remove {chord} from {label}"), {{"chord", chord}, {"label", title}});
    // The index keeps the button ids of the rows apart; rows sharing an id could not be told apart
    // when clicked.
    const std::string tag_name = "shortcuts.remove." + std::to_string(i);
    if (icon_button(vui::dock_id(id, tag_name), box, tip, false, true, paint_cross).clicked) removed = b;
    tagged(tag_name, box, tip);
    ImGui::Dummy({20.0f, h});
  }
  if (removed) state.remove(env, command, *removed);
  if (env.options.editable) {
    // 8.
    gap(6.0f);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(vis(ui("New shortcut:")).c_str());
    // `typed` picks the input: any value, even an empty string, means the text field is open, and
    // no value means the recording box is shown.
    if (state.typed) typed_field(command);
    else new_shortcut(command, scope);
    // 9–11.
    context(command);
    // A chord held for another command is skipped, since its holders would say nothing about the
    // command on show.
    if (state.field && state.field->command == command) holders();
    gap(6.0f);
    // At most one action is kept per pass, and it runs after all three buttons have been
    // submitted.
    enum class Act { none, assign, use_default, clear };
    Act act = Act::none;
    if (button(state.field.has_value(), ui("Assign"), "shortcuts.assign")) act = Act::assign;
    ImGui::SameLine();
    if (button(DialogState::can_use_default(env, command), ui("Use Default"), "shortcuts.useDefault"))
      act = Act::use_default;
    ImGui::SameLine();
    // `current` was read before any removal above, so this button follows the list as drawn and
    // catches up on the next pass.
    if (button(!current.empty(), ui("Clear"), "shortcuts.clear")) act = Act::clear;
    switch (act) {
      case Act::assign: state.assign_field(env); break;
      case Act::use_default: state.use_default(env, command); break;
      case Act::clear: state.clear(env, command); break;
      case Act::none: break;
    }
  }
  // 12.
  defaults_line(defaults, scope);
}

void Draw::defaults_line(const std::vector<Binding>& defaults, const std::optional<std::string>& scope) const {
  std::vector<std::string> texts;
  for (const Binding& b : defaults) texts.push_back(binding_text(b, scope));
  std::string chord;
  // The separator is added only once something has been collected, so "A" and "B" give "A, B" and
  // a single default gets no comma.
  for (const std::string& t : texts) chord += (chord.empty() ? "" : ", ") + t;
  if (texts.empty()) chord = ui("None");
  line(visual_around(env.text, plait_i18n::fmt(ui("Default: {chord}"), {{"chord", chord}}), chord), weak_color());
}

void Draw::new_shortcut(const CommandRef& command, const std::optional<std::string>& scope) const {
  const bool here = is_field_target(state, command);
  // The running recording's text comes first, then the chord already held for this command. "None"
  // covers both the lack of a chord and a recording that has no text yet.
  std::string shown;
  if (here) shown = recording_text();
  else if (state.field && state.field->command == command) shown = binding_text(state.field->binding, scope);
  if (shown.empty()) shown = ui("None");
  // 2.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetFrameHeight();
  const vui::Rect box{{at.x, at.y}, {at.x + 160.0f, at.y + h}};
  const vui::WidgetId field_id = vui::dock_id(id, "new");
  // The box is painted by hand, so `field_id` is what ties clicks, focus and the accessibility
  // node to the same widget.
  const vui::Response r = vui::interact(ctx, field_id, box, vui::Sense::clicks());
  const bool focused = vui::focus::has(ctx, field_id);
  const bool lost = vui::focus::turned_false(ctx, vui::MemoryId::of("shortcuts.new"), focused);
  const std::string name = ui("New shortcut:");
  vui::access::publish(ctx, vui::access::Node{.id = field_id, .role = vui::access::Role::button,
                                              .label = plait_i18n::fmt(ui("New shortcut: {chord}"), {{"chord", shown}})});
  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.AddRectFilled(im(box.min), im(box.max), col(visuals.extreme_bg), 3.0f);
  const bool lit = here || focused;
  const vui::theme::Stroke outline = lit ? vui::theme::Stroke{1.0f, visuals.selection_stroke}
                                         : visuals.widgets.inactive.bg_stroke;
  // The outline is at least 1 wide, even if the theme gives the idle stroke a width of 0.
  list.AddRect(im(box.min), im(box.max), col(outline.color), 3.0f, 0, std::fmax(outline.width, 1.0f));
  (void)label(box, box.min.x + 6.0f, vis(shown), here ? weak_color() : text_color(), box.width() - 12.0f);
  ImGui::Dummy({box.width(), h});
  tagged("shortcuts.new", box, name);
  // 3, 4.
  if (!here && r.clicked) {
    // Focus is requested together with the recording because the branch below ends a recording
    // when the box loses focus. A click while already recording starts nothing new.
    state.record(env, target::Field{command});
    vui::focus::request(ctx, field_id);
  } else if (here && lost) {
    state.stop_recording();
  }
  // 5.
  ImGui::SameLine();
  if (link(vis(ui("Type\u2026")), "type", visuals.selection_stroke)) {
    // Recording and typing exclude each other, so a recording for this field ends before the text
    // field opens.
    if (here) state.stop_recording();
    state.typed = std::string();
    state.typed_error.reset();
    // The text field does not exist yet in this pass, so the wish for focus is left in the
    // window's storage for typed_field. GetID hashes the ID stack, so both methods must ask for it
    // at the same stack level.
    ImGui::GetStateStorage()->SetBool(ImGui::GetID("type.focus"), true);
  }
  tagged("shortcuts.typeLink", item_rect(), ui("Type\u2026"));
}

void Draw::typed_field(const CommandRef& command) const {
  ImGuiStorage& memory = *ImGui::GetStateStorage();
  const ImGuiID request = ImGui::GetID("type.focus");
  if (memory.GetBool(request)) {
    // Cleared before use so that focus is taken once; otherwise the field would grab it back on
    // every pass. SetKeyboardFocusHere acts on the next item, so no other item may come between it
    // and the field.
    memory.SetBool(request, false);
    ImGui::SetKeyboardFocusHere();
  }
  ImGui::SetNextItemWidth(160.0f);
  std::string text = *state.typed;
  // The result is dereferenced unchecked, so this literal must stay one that Trigger::parse
  // accepts.
  const Trigger sample = *Trigger::parse("Cmd+Shift+K");
  const std::string hint = trigger_text(env.text, sample, env.keymap.platform());
  (void)vui::text_field_hinted(ctx, "##type", text, hint.c_str());
  const bool focused = ImGui::IsItemActive() || ImGui::IsItemFocused();
  // Text is submitted only when the field is deactivated while either Enter key is pressed.
  // Leaving it with a click keeps the text in `typed` without binding it.
  const bool entered = ImGui::IsItemDeactivated() &&
                       (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)));
  // The submitting pass is included because the field is no longer active by then, and `focused`
  // alone could miss it.
  if (focused || entered) state.skip_keys = true;
  if (focused) tagged("shortcuts.type", item_rect(), ui("New shortcut:"));
  state.typed = text;
  if (entered) {
    // On an error the text stays for correction and focus is requested again for the next pass. On
    // success `typed` is reset, which brings the recording box back.
    if (auto error = state.type_binding(env, command, text)) {
      state.typed_error = std::move(error);
      memory.SetBool(request, true);
    } else {
      state.typed.reset();
      state.typed_error.reset();
    }
  }
  if (state.typed_error) line(warned(vis(*state.typed_error)), style.warning_a);
}

void Draw::context(const CommandRef& command) const {
  const std::vector<std::optional<std::string>> choices = DialogState::contexts(env, command);
  const auto name = [&](const std::optional<std::string>& c) { return c ? scope_name(*c) : ui("Default"); };
  ImGui::AlignTextToFramePadding();
  const std::string label = vis(ui("Context:"));
  ImGui::TextUnformatted(label.c_str());
  ImGui::SameLine();
  // The outer optional says whether something was clicked, the inner one what it was. One level
  // would not do, because an empty scope is itself a choice, shown as "Default".
  std::optional<std::optional<std::string>> chosen;
  combo("context", label, vis(name(state.context)), [&] {
    for (std::size_t i = 0; i < choices.size(); ++i) {
      // All entries share the hidden label "##choice", so the pushed index is what makes their ids
      // differ. The visible text is then laid over the selectable by SameLine.
      ImGui::PushID(static_cast<int>(i));
      const bool clicked = ImGui::Selectable("##choice", choices[i] == state.context);
      ImGui::SameLine(ImGui::GetStyle().WindowPadding.x);
      ImGui::TextUnformatted(vis(name(choices[i])).c_str());
      ImGui::PopID();
      tagged("shortcuts.context." + std::to_string(i), item_rect(), name(choices[i]));
      if (clicked) chosen = choices[i];
    }
  });
  if (chosen) state.set_context(env, std::move(*chosen));
}

void Draw::holders() const {
  // Needs `state.field` to be set; detail_of checks this before calling.
  const FieldChord& f = *state.field;
  if (f.holders.empty() && f.elsewhere.empty()) {
    line(vis(ui("Not assigned")), weak_color());
    return;
  }
  line(vis(ui("Currently assigned to:")), text_color());
  // `f` refers into the state, so the jump waits until both loops are done with it, and `go` keeps
  // its own copy of the command.
  std::optional<CommandRef> go;
  const auto entry_scope = [&](const CommandRef& c) -> std::optional<std::string> {
    if (const Bindable* b = env.keymap.bindable(c)) return b->scope.name();
    return std::nullopt;
  };
  std::size_t index = 0;
  const auto row = [&](const Holder& h, const std::string& text) {
    ImGui::Dummy({8.0f, 0.0f});
    ImGui::SameLine(0.0f, 0.0f);
    // The index runs on through both loops: after two holders, holder.0 and holder.1, the first
    // row from `elsewhere` is holder.2.
    const std::string salt = "holder." + std::to_string(index++);
    if (link(text, salt, visuals.selection_stroke)) go = h.command;
    tagged("shortcuts." + salt, item_rect(), text);
  };
  for (const Holder& h : f.holders) {
    const std::string label = label_of(h.command);
    const std::optional<std::string> own = entry_scope(h.command);
    // The scope is added only when the binding carries one that differs from its command's own. A
    // command without a scope name counts as different.
    const bool other = h.binding.scope && (!own || h.binding.scope->name() != *own);
    const std::string text =
        other ? plait_i18n::fmt(ui("{label} ({scope})"), {{"label", label}, {"scope", scope_name(h.binding.scope->name())}})
              : label;
    row(h, warned(vis(text)));
  }
  for (const Holder& h : f.elsewhere) {
    // The binding's own scope wins, then the command's, and "Application" is the last resort.
    const std::string where = h.binding.scope ? h.binding.scope->name() : entry_scope(h.command).value_or("Application");
    row(h, vis(plait_i18n::fmt(ui("{label} ({scope}, both work)"),
                               {{"label", label_of(h.command)}, {"scope", scope_name(where)}})));
  }
  if (go) state.go_to(*go);
}

// Needs `state.conflict` to be set. Changes nothing itself but returns the answer: 0 for none yet,
// 1 take, 2 take and go to the conflict, 3 keep both, 4 cancel.
int Draw::conflict_bar() const {
  const std::string chord = trigger_text(env.text, state.conflict->new_binding.trigger, env.keymap.platform());
  line(visual_around(env.text, state.conflict->text, chord), style.warning_a);
  int answer = 0;
  if (button(true, ui("Take It"), "shortcuts.conflict.take")) answer = 1;
  ImGui::SameLine();
  if (button(true, ui("Take It and Go to Conflict"), "shortcuts.conflict.goto")) answer = 2;
  if (env.options.keep_both) {
    ImGui::SameLine();
    if (button(true, ui("Keep Both"), "shortcuts.conflict.keep")) answer = 3;
  }
  ImGui::SameLine();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetFrameHeight();
  const vui::Rect box{{at.x, at.y + (h - 20.0f) / 2.0f}, {at.x + 20.0f, at.y + (h + 20.0f) / 2.0f}};
  const std::string tip = ui("Cancel the new shortcut");
  if (icon_button(vui::dock_id(id, "conflict.cancel"), box, tip, false, true, paint_cross).clicked) answer = 4;
  tagged("shortcuts.conflict.cancel", box, tip);
  ImGui::Dummy({20.0f, h});
  return answer;
}

void Draw::info() const {
  const Built& built = state.lines(env);
  const std::vector<Problem> problems = env.keymap.problems();
  if (built.conflicts == 0 && built.shadowed == 0 && problems.empty()) return;
  const auto counted = [&](std::size_t n, std::string_view one, std::string_view other) {
    return plait_i18n::fmt(env.text.plural(n, one, other), {{"n", std::to_string(n)}});
  };
  // The click is kept until the end, so the filter does not change while `built` is still being
  // read.
  bool to_conflicts = false;
  bool first = true;
  if (built.conflicts > 0) {
    const std::string text = counted(built.conflicts, "{n} shortcut is assigned more than once",
                                     "{n} shortcuts are assigned more than once");
    if (link(warned(vis(text)), "duplicates", style.warning_a)) to_conflicts = true;
    tagged("shortcuts.info.duplicates", item_rect(), text);
    first = false;
  }
  if (built.shadowed > 0) {
    // Joins the line of the duplicates link only if that link was drawn; otherwise this text
    // starts a line of its own.
    if (!first) ImGui::SameLine();
    const std::string text = counted(built.shadowed, "{n} shortcut also works in another scope",
                                     "{n} shortcuts also work in another scope");
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(weak_color())));
    ImGui::TextUnformatted(vis(text).c_str());
    ImGui::PopStyleColor();
    tagged("shortcuts.info.shadowed", item_rect(), text);
  }
  if (!problems.empty()) {
    const std::string title =
        counted(problems.size(), "{n} saved shortcut could not be used", "{n} saved shortcuts could not be used");
    // ImGui takes the id from "###problems" alone, so the header stays open or closed when the
    // count or the language changes its title.
    const bool open = ImGui::CollapsingHeader((vis(title) + "###problems").c_str());
    tagged("shortcuts.info.problems", item_rect(), title);
    if (open) {
      // The list grows with its rows up to a height of four, then scrolls. With a row height of
      // 20, two problems give min(80, 48) = 48 and five give min(80, 108) = 80.
      ImGui::BeginChild("problems", {0.0f, std::fmin(4.0f * row_height, problems.size() * row_height + 8.0f)}, false);
      for (const Problem& p : problems) line(vis(problem_text(p)), text_color());
      ImGui::EndChild();
    }
  }
  if (to_conflicts) state.filter = Filter::Conflicts;
}

std::string Draw::problem_text(const Problem& problem) const {
  // The last branch tests no type and reads `count`. A new alternative without that member fails
  // to compile here, while one that has it would get the "too many commands" text unless it gets
  // its own branch.
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, problem::UnknownCommand>)
          return env.ui("{key}: no command has this name", {{"key", p.key}});
        else if constexpr (std::is_same_v<P, problem::BadText>)
          return env.ui("{key}: \u201C{text}\u201D is not a shortcut ({error})",
                        {{"key", p.key}, {"text", p.text}, {"error", DialogState::binding_error(env, p.error)}});
        else if constexpr (std::is_same_v<P, problem::Reserved>)
          return env.ui("{key}: {text} is reserved by the system", {{"key", p.key}, {"text", p.text}});
        else if constexpr (std::is_same_v<P, problem::UnknownScope>)
          return env.ui("{key}: the scope in \u201C{text}\u201D is unknown", {{"key", p.key}, {"text", p.text}});
        else if constexpr (std::is_same_v<P, problem::Repeated>)
          return env.ui("{key}: listed more than once", {{"key", p.key}});
        else if constexpr (std::is_same_v<P, problem::Damaged>)
          return env.ui("{key}: part of the entry was dropped", {{"key", p.key}});
        else
          return plait_i18n::fmt(env.text.plural(p.count, "{n} entry was ignored: too many commands",
                                                 "{n} entries were ignored: too many commands"),
                                 {{"n", std::to_string(p.count)}});
      },
      problem);
}

}  // namespace vt::keymap::ui::view
