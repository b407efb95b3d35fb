/*
 * Draws the row that picks and manages shortcut sets and, below it, the form that names a new or
 * renamed set. sets_row() lists the actions, set_toolbar() shows the buttons that fit and moves
 * the rest behind "More", and set_item() turns a click into a SetAction. That action is carried
 * out only after the row and the form are drawn. The form lives in state.set_form between frames:
 * an action opens it, and set_form() edits a copy that it stores back or drops.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app-ui/dialogs/shortcuts/view/draw.h"
#include "app-ui/dialogs/shortcuts/view/paint.h"
#include "ui/field.h"
#include "ui/layout/toolbar.h"

namespace vt::keymap::ui::view {

namespace vui = vt::ui;

void Draw::sets_row() const {
  if (!env.options.editable || !env.profiles) return;
  const std::vector<std::string> names = env.profiles->names(env.builtins);
  const std::string active = env.profiles->active_name(env.builtins);
  const bool builtin = Profiles::is_builtin(active, env.builtins);
  const bool modified = DialogState::is_modified(env);
  // The last field says whether the item can be used. With a modified built-in set active, Save
  // and Revert are enabled while Rename and Delete are not.
  std::vector<SetItem> items{
      {ui("New Set\u2026"), "shortcuts.set.new", SetAction{set_action::New{}}, true},
      {ui("Rename\u2026"), "shortcuts.set.rename", SetAction{set_action::Rename{}}, !builtin},
      {ui("Delete"), "shortcuts.set.delete", SetAction{set_action::Delete{}}, !builtin},
      {ui("Save"), "shortcuts.set.save", SetAction{set_action::Save{}}, modified},
      {ui("Revert Set"), "shortcuts.set.revert", SetAction{set_action::Revert{}}, modified},
      {ui(env.options.export_formats.empty() ? "Export\u2026" : "Export"), "shortcuts.set.export",
       SetAction{set_action::Export{}}, true},
      {ui("Import\u2026"), "shortcuts.set.import", SetAction{set_action::Import{}}, true},
  };
  if (env.options.summarize)
    items.push_back({ui("Summarize\u2026"), "shortcuts.summarize", SetAction{set_action::Summarize{}}, true});
  std::optional<SetAction> act;
  // Covers everything up to EndDisabled(), the form included, so no set can be changed from here
  // while a prompt or a review is open.
  ImGui::BeginDisabled(state.prompt.has_value() || state.review.has_value());
  const float x0 = ImGui::GetCursorScreenPos().x;
  Flow row{*this, {{x0, 0.0f}, {x0 + ImGui::GetContentRegionAvail().x, 0.0f}}, false};
  const std::string label = vis(ui("Set:"));
  row.text(label);
  // The choice is held until the list has been drawn, so the set does not change while its entries
  // are still being looped over.
  std::optional<std::string> picked;
  const std::string shown = vis(active);
  (void)row.place(combo_width(shown));
  combo("set", label, shown, [&] {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (entry(i, vis(names[i]), names[i] == active)) picked = names[i];
  });
  // Picking the active set again does nothing. For another set the open form goes first:
  // rename_set() is given only the new name, so a rename form must not outlive the set it was
  // opened for.
  if (picked && *picked != active) {
    state.set_form.reset();
    state.switch_set(env, *picked);
  }
  if (modified) row.text(vis(ui("(modified)")), weak_color());
  act = set_toolbar(row, items);
  row.end();
  set_form();
  ImGui::EndDisabled();
  if (!act) return;
  // A form opened here first appears in the next frame, since set_form() has already run. The
  // final else takes whatever has no branch of its own, so a new kind of action would end up in
  // summarize().
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, set_action::New>) state.set_form = SetForm{"", std::nullopt, false, true};
        else if constexpr (std::is_same_v<A, set_action::Rename>) state.set_form = SetForm{active, std::nullopt, true, true};
        else if constexpr (std::is_same_v<A, set_action::Delete>) state.ask_delete_set(env);
        else if constexpr (std::is_same_v<A, set_action::Save>) state.save_set(env);
        else if constexpr (std::is_same_v<A, set_action::Revert>) state.revert_set(env);
        else if constexpr (std::is_same_v<A, set_action::Export>) state.export_set(env);
        else if constexpr (std::is_same_v<A, set_action::ExportAs>) state.export_as(env, a.format);
        else if constexpr (std::is_same_v<A, set_action::Import>) state.request_import(env);
        else state.summarize(env);
      },
      *act);
}

std::optional<SetAction> Draw::set_toolbar(Flow& row, const std::vector<SetItem>& items) const {
  const ImGuiStyle& s = ImGui::GetStyle();
  std::vector<float> widths;
  for (const SetItem& item : items) widths.push_back(button_width(item.label));
  const std::string more = ui("More");
  const float more_w = button_width(more);
  // The room left can be negative and is clamped to zero. Without a fit, all the items go into the
  // "More" popup, so each action stays reachable.
  const auto fit = vui::layout::fit_toolbar(widths, std::fmax(row.left(), 0.0f), s.ItemSpacing.x, more_w);
  std::vector<std::size_t> shown, overflow;
  if (fit) {
    for (const auto& [i, w] : fit->shown) shown.push_back(i);
    overflow = fit->overflow;
  } else {
    for (std::size_t i = 0; i < items.size(); ++i) overflow.push_back(i);
  }
  std::optional<SetAction> act;
  for (const std::size_t i : shown) {
    (void)row.place(widths[i]);
    // The first action wins, but the loop goes on so that the remaining buttons are still drawn.
    if (auto a = set_item(items[i], false); a && !act) act = std::move(a);
  }
  if (!overflow.empty()) {
    (void)row.place(more_w);
    if (ImGui::Button((vis(more) + "##setMore").c_str())) ImGui::OpenPopup("setMore");
    // item_rect() reads the toolkit's last item, so this has to come before the popup adds items
    // of its own.
    tagged("shortcuts.set.more", item_rect(), more);
    if (ImGui::BeginPopup("setMore")) {
      for (std::size_t i : overflow)
        if (auto a = set_item(items[i], true); a && !act) act = std::move(a);
      ImGui::EndPopup();
    }
  }
  return act;
}

std::optional<SetAction> Draw::set_item(const SetItem& item, bool in_menu) const {
  const bool is_export = std::holds_alternative<set_action::Export>(item.action);
  if (!is_export || env.options.export_formats.empty())
    return button(item.enabled, item.label, item.tag) ? std::optional<SetAction>(item.action) : std::nullopt;
  std::optional<SetAction> act;
  const std::string shown = vis(item.label) + "##export";
  // Shared by the submenu and the popup. The JSON entry yields a plain Export, the others an
  // ExportAs that carries the format's id.
  const auto entries = [&] {
    if (button(true, ui("Keyboard Shortcuts (JSON)"), "shortcuts.set.export.json")) act = set_action::Export{};
    for (const Format& f : env.options.export_formats)
      if (button(true, ui(f.label), "shortcuts.set.export." + f.id)) act = set_action::ExportAs{f.id};
  };
  if (in_menu) {
    const bool open = ImGui::BeginMenu(shown.c_str());
    tagged(item.tag, item_rect(), item.label);
    if (open) {
      entries();
      ImGui::EndMenu();
    }
    return act;
  }
  if (ImGui::Button(shown.c_str())) ImGui::OpenPopup("exportMenu");
  tagged(item.tag, item_rect(), item.label);
  if (ImGui::BeginPopup("exportMenu")) {
    entries();
    if (act) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  return act;
}

void Draw::set_form() const {
  if (!state.set_form) return;
  // A working copy: edits last into the next frame only if the end of this function stores them
  // back.
  SetForm form = *state.set_form;
  const std::vector<std::string> names = env.profiles ? env.profiles->names(env.builtins) : std::vector<std::string>{};
  const float x0 = ImGui::GetCursorScreenPos().x;
  Flow row{*this, {{x0, 0.0f}, {x0 + ImGui::GetContentRegionAvail().x, 0.0f}}};
  row.text(vis(ui("Name:")));
  (void)row.place(160.0f);
  // Asks for the focus once after opening. The call applies to the next item, so it must stay
  // ahead of the text field.
  if (form.focus) {
    ImGui::SetKeyboardFocusHere();
    form.focus = false;
  }
  ImGui::SetNextItemWidth(160.0f);
  (void)vui::text_field(ctx, "##set_name", form.name);
  const bool focused = ImGui::IsItemActive() || ImGui::IsItemFocused();
  const bool left = ImGui::IsItemDeactivated();
  if (focused || left) state.skip_keys = true;
  tagged("shortcuts.setForm.name", item_rect(), ui("Name:"));
  // Enter and Escape count only in the frame in which the field is left, so clicking elsewhere
  // neither confirms nor cancels.
  bool ok = left && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
  bool cancel = left && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
  if (!form.rename) {
    row.text(vis(ui("Based on:")));
    const std::string current = ui("Current shortcuts");
    const std::string based = vis(form.base ? *form.base : current);
    (void)row.place(combo_width(based));
    combo("setForm.basedOn", ui("Based on:"), based, [&] {
      // Index 0 is "Current shortcuts", kept as an empty base. The names start at 1, so names[0]
      // gets index 1 and no two entries share an identity.
      if (entry(0, vis(current), !form.base)) form.base.reset();
      for (std::size_t i = 0; i < names.size(); ++i)
        if (entry(i + 1, vis(names[i]), form.base == names[i])) form.base = names[i];
    });
  }
  const bool valid = vt::keymap::set_name(form.name).has_value();
  // The button comes first in the expression: with ok in front, an Enter would skip the call and
  // the button would not be drawn.
  ok = row.button(valid, ui(form.rename ? "Rename" : "Create"), "shortcuts.setForm.ok") || ok;
  cancel = row.button(true, ui("Cancel"), "shortcuts.setForm.cancel") || cancel;
  row.end();
  if (cancel) {
    state.set_form.reset();
  } else if (ok && valid) {
    // Cleared first, so an error found below belongs to this attempt. On an error the form stays
    // open with the typed name.
    state.message.reset();
    if (form.rename) state.rename_set(env, form.name);
    else state.new_set(env, form.name, form.base);
    if (!state.message || !state.message->is_error) state.set_form.reset();
    else state.set_form = form;
  } else {
    state.set_form = form;
  }
}

}  // namespace vt::keymap::ui::view
