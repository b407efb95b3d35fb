/*
 * Lays out the shortcuts dialog for one frame and turns its keys and button clicks into calls on
 * the dialog state. body() builds a Draw, lets keys() take shortcuts out of the frame's input,
 * then draws through layout(), which stacks the set row, header, middle area and bottom bars. The
 * middle holds table, detail and, given room, the keyboard map. The bars' height is measured while
 * drawing and kept in the state, so a change asks for another run of the frame. The bars collect
 * clicks while drawing and act on the state afterwards.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app-ui/dialogs/shortcuts/view/draw.h"
#include "app-ui/dialogs/shortcuts/view/paint.h"
#include "plait_i18n/fmt.h"
#include "ui/access.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/layout/geometry.h"
#include "ui/layout/resize.h"
#include "ui/modal.h"
#include "ui/pass.h"

namespace vt::keymap::ui::view {

namespace vui = vt::ui;

namespace {

// Off a Mac either flag counts, so Ctrl+Z arrives as the command chord there; on a Mac Control
// alone does not.
bool command_held(const vui::Modifiers& m, Platform platform) {
  return platform == Platform::Mac ? m.command : (m.command || m.ctrl);
}

/// Takes the presses of `key` with the command modifier as given (Control counting as Command off
/// a Mac) and Shift as given, no Alt, out of the frame: whether there was one.
bool take_chord(vui::Context& ctx, std::string_view key, bool command, bool shift, Platform platform) {
  bool found = false;
  // Matching presses are erased so that nothing reading the events later in the frame sees them;
  // releases and other events stay. Two matching presses in one frame are both removed but
  // reported as one.
  std::erase_if(ctx.input_events(), [&](const vui::InputEvent& e) {
    const auto* k = std::get_if<vui::event::Key>(&e);
    if (!k || !k->pressed || k->key != key) return false;
    const vui::Modifiers& m = k->modifiers;
    // Control is not folded into Command on a Mac, so Control+Command+Z must be turned down here,
    // or it would pass as Command+Z.
    const bool stray_ctrl = platform == Platform::Mac && m.ctrl;
    // The match is exact in both directions: asking for Z with Command and no Shift leaves
    // Command+Shift+Z in the queue.
    if (command_held(m, platform) != command || m.shift != shift || m.alt || stray_ctrl) return false;
    found = true;
    return true;
  });
  return found;
}

// Idle buttons get no fill or stroke, so just the icon shows until the button is hovered, pressed
// or selected. The inactive corner radius is used for all four states, which keeps the outline
// from changing shape.
vui::buttons::IconButtonStyle icon_style(const vui::Visuals& v) {
  const vui::theme::WidgetVisuals& w = v.widgets;
  vui::buttons::IconButtonStyle s;
  s.pressed_differs = true;
  s.pressed = {w.inactive.corner_radius, w.active.bg_stroke, w.active.weak_bg_fill, w.active.fg_stroke.color};
  s.idle = {w.inactive.corner_radius, {}, {}, w.inactive.fg_stroke.color};
  s.hovered = {w.inactive.corner_radius, w.hovered.bg_stroke, w.hovered.weak_bg_fill, w.hovered.fg_stroke.color};
  s.selected = {w.inactive.corner_radius, {}, v.selection_bg, v.selection_stroke};
  s.focus_ring = {1.0f, v.selection_stroke};
  return s;
}

/// A text over the bars' width: one line from the start side when it fits, else wrapped.
void bar_text(const Draw& d, vui::Rect area, const std::string& text, vui::Premul color) {
  const float width = ImGui::CalcTextSize(text.c_str()).x;
  if (width <= area.width()) {
    const float y = ImGui::GetCursorScreenPos().y;
    const vui::Rect line{{area.min.x, y}, {area.max.x, y + ImGui::GetTextLineHeight()}};
    (void)d.label(line, area.min.x, text, color, area.width());
    // The label is drawn at a given rectangle, so the cursor is moved below it by hand. The empty
    // item after it makes Dear ImGui count that space, since moving the cursor alone does not grow
    // the window's contents.
    ImGui::SetCursorScreenPos({area.min.x, line.max.y});
    ImGui::Dummy({0.0f, 0.0f});
    return;
  }
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(color)));
  // Dear ImGui takes the wrap position relative to the window: with the window at x 40 and the
  // area ending at 640, it is 600.
  ImGui::PushTextWrapPos(area.max.x - ImGui::GetWindowPos().x);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

}  // namespace

// [SECTION] The frame

void body(vui::Area& area, Env& env, DialogState& state) {
  vui::Context& ctx = area.context;
  // Outside a pass nothing is drawn, no key is taken, and the area and state stay as they were.
  if (!vui::in_pass(ctx)) return;
  // 1, 2.
  const vui::Visuals visuals = current_visuals();
  const DialogStyle style = env.options.style ? *env.options.style : DialogStyle::from_visuals(visuals);
  // The id depends on the ID stack at this point, so it is taken once, before a child opens; the
  // ids of children, handle and message all derive from it.
  const Draw d{icon_style(visuals), env,   state, ctx, ImGui::GetID("plait_keymap_shortcuts"),
               style,               visuals, ImGui::GetTextLineHeight() + 6.0f};
  // 3.
  d.keys();
  // 4.
  const vui::Rect rect = dialog_rect(area.remaining);
  // 5. Fields drawn below set it again while they hold the focus, for the next frame.
  state.skip_keys = false;
  // 6.
  if (rect.width() >= 1.0f && rect.height() >= 1.0f) (void)d.child("dialog", rect, [&](vui::Rect r) { d.layout(r); });
  // 7.
  ImGui::SetCursorScreenPos({rect.min.x, rect.min.y});
  ImGui::Dummy({rect.width(), rect.height()});
  // Hands the host what is left below the dialog, clamped so that the remaining area never gets a
  // negative height.
  area.remaining.min.y = std::fmin(area.remaining.max.y, rect.max.y);
}

void Draw::keys() const {
  // While recording, the presses stay in the queue untouched. skip_keys still holds what the
  // previous frame's fields set, because body() clears it after this call.
  if (state.recording || state.skip_keys) return;
  const Platform platform = env.keymap.platform();
  // 1. A combo list or menu of the dialog's own gets Escape first; the dialog's modal does not count.
  if (vui::popups_above_current(ctx) == 0 && take_chord(ctx, "Escape", false, false, platform)) {
    // Escape works in two steps: the first press drops a typed entry and its error, and the next
    // one reaches state.escape().
    if (state.typed) {
      state.typed.reset();
      state.typed_error.reset();
    } else {
      state.escape(env);
    }
    // Escape ends key handling for the frame, so an undo or Enter pressed in the same frame is not
    // acted on here.
    return;
  }
  // Escape above still works in a read-only dialog and during a prompt or review; undo, redo and
  // Enter do not.
  if (!env.options.editable || state.prompt || state.review) return;
  // 2.
  const bool redo = take_chord(ctx, "Z", true, true, platform) ||
                    (platform != Platform::Mac && take_chord(ctx, "Y", true, false, platform));
  if (redo) state.redo(env);
  else if (take_chord(ctx, "Z", true, false, platform)) state.undo(env);
  // 3. A focused button or field gets Enter itself.
  if (env.options.enter_confirms && !vui::focus::holder(ctx) && !ctx.text_field_focused() &&
      take_chord(ctx, "Enter", false, false, platform))
    state.enter(env);
}

void Draw::layout(vui::Rect rect) const {
  // 1, 2.
  sets_row();
  ImGui::BeginDisabled(state.review.has_value());
  header();
  ImGui::EndDisabled();
  const vui::Rect avail{{rect.min.x, ImGui::GetCursorScreenPos().y}, rect.max};
  // 3.
  const float h = std::fmax(avail.height(), 0.0f);
  const float gap = ImGui::GetStyle().ItemSpacing.y;
  // With 400 points from y 100 to 500, bars of 60 and a gap of 4, the middle ends at 436 and the
  // bars start at 440. Bars as tall as the whole area leave the middle with no height rather than
  // a negative one.
  const float split_y = std::fmax(avail.max.y - std::clamp(state.bars_height, 0.0f, h) - gap, avail.min.y);
  // 4. An open import review takes the middle area.
  const vui::Rect middle_rect{avail.min, {avail.max.x, split_y}};
  if (!review(middle_rect)) {
    // A prompt disables the middle but not the bars, which hold the prompt's own buttons.
    ImGui::BeginDisabled(state.prompt.has_value());
    middle(middle_rect);
    ImGui::EndDisabled();
  }
  // 5. A bars rectangle of no height still measures what the bars need: it keeps one point inside
  // the dialog, as the toolkit skips a child drawn wholly outside its parent's clip.
  const float top = std::fmax(std::fmin(split_y + gap, avail.max.y - 1.0f), avail.min.y);
  const vui::Rect bars{{avail.min.x, top}, {avail.max.x, std::fmax(avail.max.y, top + 1.0f)}};
  const std::optional<vui::Rect> used = child("bars", bars, [&](vui::Rect) { bottom(); });
  // 6. Measured, not computed: the toolkit runs the frame again before showing it.
  if (!used) return;
  const float measured = used->height();
  // Storing the height and asking for a rerun just on a change lets the layout settle; doing it
  // unconditionally would ask again on each run.
  if (bars_changed(state.bars_height, measured)) {
    state.bars_height = measured;
    (void)vui::request_discard(ctx, k_rerun_reason);
  }
}

void Draw::middle(vui::Rect rect) const {
  const float h = rect.height();
  const float k = keyboard_height(h);
  const float gap = ImGui::GetStyle().ItemSpacing.y;
  // A map that would come out too low is left out and the table and detail take the whole area.
  // With 600 points, a map of 200 and a gap of 4, they get 396.
  if (env.options.keyboard_map && !state.keyboard_hidden && k >= k_min_keyboard_map) {
    table_and_detail({rect.min, {rect.max.x, rect.max.y - k - gap}});
    (void)child("keyboard", {{rect.min.x, rect.max.y - k}, rect.max}, [&](vui::Rect r) { keyboard_pane(r); });
    return;
  }
  table_and_detail(rect);
}

void Draw::table_and_detail(vui::Rect rect) const {
  // 1, 2.
  const bool wide = rect.width() >= k_wide_split;
  const bool mirrored = wide && env.text.rtl();
  // state.split is the table's share in either direction. Mirrored, the table is the second part,
  // so a share of 0.6 is passed on as 0.4 for the detail pane on the left.
  const float fraction = mirrored ? 1.0f - state.split : state.split;
  // 3.
  const float extent = wide ? rect.width() : rect.height();
  const vui::layout::SplitSize size{vui::layout::SplitSize::Kind::ratio, fraction};
  const auto axis = wide ? vui::layout::SplitAxis::horizontal : vui::layout::SplitAxis::vertical;
  // The last argument is a third of the extent, up to 120: an extent of 300 gives 100, one of 900
  // gives 120.
  const auto split = vui::layout::split_rect(rect, axis, size, 8.0f, std::fmin(extent / 3.0f, 120.0f));
  if (!split) return;
  // 4.
  const vui::Rect table_rect = mirrored ? split->second : split->first;
  (void)child("table", table_rect, [&](vui::Rect r) { table(r); });
  (void)child("detail", mirrored ? split->first : split->second, [&](vui::Rect r) { detail(r); });
  // 5.
  const vui::layout::ResizeHandle handle{.rect = split->handle,
                                         .label = ui("Detail pane size"),
                                         .range = std::nullopt,
                                         .id = vui::dock_id(id, "split"),
                                         .hovered_fill = visuals.widgets.hovered.bg_fill,
                                         .dragged_fill = visuals.widgets.active.bg_fill,
                                         .focused_fill = visuals.selection_bg,
                                         .grab_margin = 3.0f,
                                         .step = 8.0f,
                                         .vertical = !wide};
  const vui::layout::ResizeHandle::Shown shown = handle.show(ctx);
  const vui::Rect s = split->handle;
  const vui::theme::Stroke line = visuals.widgets.noninteractive.bg_stroke;
  const ImVec2 a = wide ? ImVec2{(s.min.x + s.max.x) / 2.0f, s.min.y} : ImVec2{s.min.x, (s.min.y + s.max.y) / 2.0f};
  const ImVec2 b = wide ? ImVec2{a.x, s.max.y} : ImVec2{s.max.x, a.y};
  ImGui::GetWindowDrawList()->AddLine(a, b, col(line.color), std::fmax(line.width, 1.0f));
  // 6. Shown from the next frame.
  if (shown.distance != 0.0f) {
    // The new value is the first part's share, so it is turned back into the table's: 0.45
    // mirrored is stored as 0.55.
    if (const auto resized = split->resized(size, shown.distance, 120.0f))
      state.split = mirrored ? 1.0f - resized->value : resized->value;
  }
}

// The salt must differ between children, and from the other names salted with the same id, such as
// "split" and "message". An empty result means there is no measured rectangle, and layout() then
// keeps the old bars height.
std::optional<vui::Rect> Draw::child(std::string_view salt, vui::Rect rect,
                                     const std::function<void(vui::Rect)>& contents) const {
  return vui::child_area(ctx, vui::dock_id(id, salt), rect, [&](vui::Area& a) {
    // The child's own clip is the parent's intersected with `rect`.
    contents(a.remaining);
  });
}

// [SECTION] The bars under the table

void Draw::bottom() const {
  // Order matters: answers to the prompt and the conflict are applied before the bars below are
  // drawn, so those already show the resulting state.
  prompt();
  if (state.conflict) {
    switch (conflict_bar()) {
      case 1: state.take_it(env); break;
      case 2: state.take_it_and_go(env); break;
      case 3: state.keep_both(env); break;
      case 4: state.dismiss_conflict(); break;
      default: break;
    }
  }
  message();
  info();
  footer();
}

void Draw::prompt() const {
  if (!state.prompt) return;
  const Prompt& p = *state.prompt;
  std::string question, yes;
  // Set for SaveFirst alone, so the other prompts show two buttons and can never give answer 1.
  std::optional<std::string> no;
  switch (p.kind) {
    case Prompt::Kind::ResetAll:
      question = ui("Restore every default shortcut in this set?");
      yes = ui("Reset All");
      break;
    case Prompt::Kind::DeleteSet:
      question = plait_i18n::fmt(ui("Delete the set \u201C{set}\u201D?"), {{"set", p.set}});
      yes = ui("Delete");
      break;
    case Prompt::Kind::SaveFirst:
      question = plait_i18n::fmt(ui("Save changes to \u201C{set}\u201D?"), {{"set", p.set}});
      yes = ui("Save");
      no = ui("Don't Save");
      break;
  }
  // Just the horizontal extent counts here, as bar_text() takes its height from the cursor.
  const vui::Rect area{{ImGui::GetCursorScreenPos().x, 0.0f}, {ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x, 0.0f}};
  bar_text(*this, area, vis(question), strong_color());
  Flow row{*this, area};
  std::optional<int> answer;
  if (row.button(true, yes, "shortcuts.prompt.yes")) answer = 0;
  if (no && row.button(true, *no, "shortcuts.prompt.no")) answer = 1;
  if (row.button(true, ui("Cancel"), "shortcuts.prompt.cancel")) answer = 2;
  row.end();
  // Answered after the row is finished, because p refers into state.prompt, which the answer may
  // replace or clear. The codes are 0 yes, 1 no, 2 cancel.
  if (answer) state.answer(env, *answer);
}

void Draw::message() const {
  if (!state.message) return;
  // A copy, so that the target handed to go_to() below stays valid even if state.message changes
  // meanwhile.
  const Message m = *state.message;
  // 1.
  const std::string shown = visual_around(env.text, m.text, m.chord.value_or(std::string()));
  const float x = ImGui::GetCursorScreenPos().x;
  const vui::Rect area{{x, 0.0f}, {x + ImGui::GetContentRegionAvail().x, 0.0f}};
  const std::string text = m.is_error ? warned(shown) : shown;
  bar_text(*this, area, text, m.is_error ? style.warning_a : text_color());
  vui::access::publish(ctx, vui::access::Node{.id = vui::dock_id(id, "message"), .role = vui::access::Role::label,
                                              .label = m.text});
  // 2.
  Flow row{*this, area};
  bool go = false, undo = false, dismiss = false;
  if (m.go_to && row.button(true, ui("Go to Conflict"), "shortcuts.message.goto")) go = true;
  if (m.can_undo) {
    // The button stays visible but disabled when there is nothing to undo or a prompt or review is
    // open.
    const bool can = state.history && !state.history->undo_steps().empty() && !state.prompt && !state.review;
    undo = row.button(can, ui("Undo"), "shortcuts.message.undo");
  }
  const vui::Rect cross = row.place(20.0f);
  // Centres a 20-point box in the row's height: a row 26 high at y 100 gives 103 to 123.
  const vui::Rect box{{cross.min.x, cross.min.y + (cross.height() - 20.0f) / 2.0f},
                      {cross.max.x, cross.min.y + (cross.height() + 20.0f) / 2.0f}};
  const std::string label = ui("Dismiss");
  dismiss = icon_button(vui::dock_id(id, "dismiss"), box, label, false, true, paint_cross).clicked;
  tagged("shortcuts.message.dismiss", box, label);
  row.end();
  // 3.
  if (go) state.go_to(*m.go_to);
  else if (undo) state.undo(env);
  else if (dismiss) state.message.reset();
}

void Draw::footer() const {
  const bool enabled = !state.prompt && !state.review;
  const float x0 = ImGui::GetCursorScreenPos().x;
  const vui::Rect area{{x0, 0.0f}, {x0 + ImGui::GetContentRegionAvail().x, 0.0f}};
  Flow row{*this, area, false};
  enum class Act { none, undo, redo, reset_all, summarize, ok, cancel };
  // Clicks are noted here and carried out after row.end(), so the whole row is drawn from one
  // unchanged state.
  Act act = Act::none;
  // 1.
  if (env.options.editable) {
    const bool undoable = state.history && !state.history->undo_steps().empty();
    const bool redoable = state.history && !state.history->redo_steps().empty();
    if (row.button(enabled && undoable, ui("Undo"), "shortcuts.undo")) act = Act::undo;
    if (row.button(enabled && redoable, ui("Redo"), "shortcuts.redo")) act = Act::redo;
    if (row.button(enabled && !env.keymap.overrides().empty(), ui("Reset All\u2026"), "shortcuts.resetAll"))
      act = Act::reset_all;
  }
  // 2.
  if (!env.profiles && env.options.summarize && row.button(true, ui("Summarize\u2026"), "shortcuts.summarize"))
    act = Act::summarize;
  // 3. The closing buttons at the end of the row.
  std::vector<std::string> closing;
  if (env.options.editable) closing = {ui("Cancel"), ui("OK")};
  else closing = {ui("Close")};
  const ImGuiStyle& s = ImGui::GetStyle();
  float sum = 0.0f;
  for (const std::string& label : closing) sum += s.ItemSpacing.x + button_width(label);
  const float used = row.x - area.min.x;
  // Pushes the closing buttons to the end: width 600, 200 used and 180 needed moves x by 220. A
  // row too narrow gets no push. The shift is rounded to 1/32 point.
  row.x += std::round(std::fmax(area.width() - sum - used, 0.0f) * 32.0f) / 32.0f;
  if (env.options.editable) {
    if (row.button(true, closing[0], "shortcuts.cancel")) act = Act::cancel;
    // OK waits for an open prompt or review to be settled, while Cancel stays available
    // throughout.
    if (row.button(enabled, closing[1], "shortcuts.ok")) act = Act::ok;
  } else if (row.button(true, closing[0], "shortcuts.close")) {
    // Closing a read-only dialog takes the same path as Cancel.
    act = Act::cancel;
  }
  row.end();
  switch (act) {
    case Act::undo: state.undo(env); break;
    case Act::redo: state.redo(env); break;
    case Act::reset_all: state.ask_reset_all(); break;
    case Act::summarize: state.summarize(env); break;
    case Act::ok: state.ok(env); break;
    case Act::cancel: state.cancel(env); break;
    case Act::none: break;
  }
}

}  // namespace vt::keymap::ui::view
