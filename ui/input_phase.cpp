/*
 * Runs the named callbacks over the frame's events under one lock, and supplies the facts about
 * widgets that they may consult. Both the lock flag and the facts live in the context's temporary
 * memory, so each context has its own. Facts written at the end of a pass stay until the next pass
 * ends and overwrites them.
 */
#include "ui/input_phase.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <stdexcept>
#include <utility>

#include "ui/memory.h"
#include "ui/modal.h"

namespace vt::ui {
namespace {

MemoryId facts_key() noexcept { return MemoryId::of("plait-ui-pass-facts"); }
MemoryId lock_key() noexcept { return MemoryId::of("plait-ui-input-lock"); }

}  // namespace

PassFacts last_pass_facts(Context& ctx) {
  const PassFacts* facts = ctx.memory().temporary<PassFacts>(facts_key());
  return facts ? *facts : PassFacts{};
}

void record_pass_facts(Context& ctx) {
  PassFacts facts;
  facts.focused = focus::holder(ctx);
  if (const ImGuiContext* g = ctx.imgui_context()) {
    // The state this pass's widgets left, not the frame-old `WantTextInput` the toolkit answers
    // with until its next frame starts.
    const bool editing = g->ActiveId != 0 && g->InputTextState.ID == g->ActiveId;
    // ImGui keeps -1 here while no widget has made a request, so the test is for 1 and not for
    // truth.
    facts.text_field_focused = editing || g->WantTextInputNextFrame == 1;
    for (const ImGuiPopupData& popup : g->OpenPopupStack) facts.open_popups.push_back(popup.PopupId);
    facts.plain_popup_on_top = top_popup_is_plain(ctx);
  } else {
    facts.text_field_focused = ctx.text_field_focused();
  }
  ctx.memory().set_temporary(facts_key(), std::move(facts));
}

InputLock::InputLock(Context& ctx) : ctx_(ctx), events_(ctx.input_events()) {
  bool& held = ctx.memory().temporary_or<bool>(lock_key(), false);
  // Throwing from the constructor means this object's destructor never runs, so the flag stays set
  // for the first holder.
  if (held) throw std::logic_error("the input lock is already held");
  held = true;
}

InputLock::~InputLock() { ctx_.memory().set_temporary(lock_key(), false); }

bool InputLock::held(Context& ctx) {
  const bool* held = ctx.memory().temporary<bool>(lock_key());
  return held && *held;
}

void InputPhases::on(std::string name, InputPhaseCallback callback) {
  callbacks_.insert_or_assign(std::move(name), std::move(callback));
}

void InputPhases::run(Context& ctx) {
  if (callbacks_.empty()) return;
  // A copy: a callback may register another, which then runs from the next frame on.
  const auto now = callbacks_;
  // The destructor clears the flag even when a callback throws.
  InputLock lock(ctx);
  for (const auto& [name, callback] : now)
    if (callback) callback(ctx, lock);
}

}  // namespace vt::ui
