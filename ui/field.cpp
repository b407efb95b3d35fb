/*
 * Draws ImGui's one-line text field while keeping the caller's string as it was until a real edit
 * is reported. A text the field cannot hold goes down a read-only path that works on a copy and
 * returns false; other texts are edited in a copy that is moved back on change. Both paths first
 * ask the context for the glyphs.
 */
#include "ui/field.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include "base/utf8.h"
#include "ui/mirror.h"

namespace vt::ui {

// Validity is checked first, so the loop decodes only well-formed sequences. "é" (U+00E9) passes;
// U+1F600 does not.
bool field_can_edit(std::string_view text) noexcept {
  if (!base::utf8::is_valid(text)) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, pos);
    if (d.code_point == 0 || d.code_point > 0xFFFF) return false;
    pos += d.length;
  }
  return true;
}

bool text_field(Context& ctx, const char* label, std::string& text) {
  return text_field_hinted(ctx, label, text, nullptr);
}

bool text_field_hinted(Context& ctx, const char* label, std::string& text, const char* hint) {
  ctx.want_glyphs(text);
  if (hint) ctx.want_glyphs(hint);
  if (!field_can_edit(text)) {
    std::string shown = text;
    const mirror::Keep whole(ctx);
    ImGui::InputText(label, &shown, ImGuiInputTextFlags_ReadOnly);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", int(k_read_only_text_tip.size()), k_read_only_text_tip.data());
    return false;
  }
  // The toolkit edits a copy: `text` changes only when the toolkit reports an edit.
  std::string edited = text;
  bool changed = false;
  {
    const mirror::Keep whole(ctx);
    changed = hint ? ImGui::InputTextWithHint(label, hint, &edited) : ImGui::InputText(label, &edited);
  }
  // A reported change that leaves the same characters does not count as an edit.
  if (!changed || edited == text) return false;
  text = std::move(edited);
  return true;
}

}  // namespace vt::ui
