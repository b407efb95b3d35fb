/*
 * Copies the toolkit's live caret and selection for a field into temporary memory under a key
 * built from the field's id, and hands them back by value.
 */
#include "ui/caret_memory.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/memory.h"

namespace vt::ui {
namespace {

MemoryId key(unsigned field) { return MemoryId::of("field_caret").with(field); }

}  // namespace

void remember_caret(Context& ctx, unsigned field) {
  const ImGuiInputTextState* state = ImGui::GetInputTextState(field);
  // Leaves an earlier remembered caret in place when the toolkit has no state for this field.
  if (!state) return;
  ctx.memory().set_temporary(key(field), FieldCaret{state->GetCursorPos(), state->GetSelectionStart(),
                                                     state->GetSelectionEnd()});
}

std::optional<FieldCaret> remembered_caret(Context& ctx, unsigned field) {
  if (const FieldCaret* c = ctx.memory().temporary<FieldCaret>(key(field))) return *c;
  return std::nullopt;
}

}  // namespace vt::ui
