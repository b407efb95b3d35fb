/*
 * Draws a TextEdit as one ImGui item and passes it the frame's input. The order is fixed: lay out
 * the text, register the item, handle the pointer, handle the keyboard, then draw the visible rows
 * and the caret. ImGui's active id serves as the focus, so none is stored here: the pointer part
 * sets or clears it, and the keyboard and caret parts test it.
 */
#include <algorithm>
#include <cfloat>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "base/utf8.h"
#include "ui/text_edit.h"

namespace vt::ui {

// [SECTION] Drawing
bool text_edit(Context& ctx, const char* id, TextEdit& edit, Rect area, ImFont* font, float points) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImFont* f = font ? font : ImGui::GetFont();
  const float size = font ? f->FontSize : points;
  const float scale = size / f->FontSize;
  std::uint64_t key = std::uint64_t(reinterpret_cast<std::uintptr_t>(f));
  std::uint32_t size_bits = 0;
  // The bits of the size go into the upper half of the key, so the same font at another size lays
  // the text out again. A size of 16.0f has the bits 0x41800000 and flips 0x4180000000000000 in
  // the key.
  std::memcpy(&size_bits, &size, sizeof size_bits);
  key ^= std::uint64_t(size_bits) << 32;
  edit.set_layout(area.width(), size, key, [f, scale, &edit](char32_t c) {
    c = edit.shown(c);
    return (c <= 0xFFFF ? f->GetCharAdvance(ImWchar(c)) : f->FallbackAdvanceX) * scale;
  });
  const std::vector<TextRow>& rows = edit.rows();
  // The item is at least as tall as the area and grows with the text, so a press below the last
  // row of a short text still lands in the editor.
  const float height = std::max(area.height(), rows.empty() ? size : rows.back().bottom);
  const ImVec2 origin(area.min.x, area.min.y);
  const ImRect bb(origin, ImVec2(area.min.x + area.width(), area.min.y + height));
  const ImGuiID gid = w->GetID(id);
  ImGui::ItemSize(bb.GetSize());
  if (!ImGui::ItemAdd(bb, gid)) return false;
  const bool hovered = ImGui::ItemHoverable(bb, gid);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const Vec2 local{mouse.x - origin.x, mouse.y - origin.y};
  if (hovered && ImGui::IsMouseClicked(0)) {
    ImGui::SetActiveID(gid, w);
    ImGui::SetFocusID(gid, w);
    ImGui::FocusWindow(w);
    edit.click(local);
  } else if (g.ActiveId == gid && ImGui::IsMouseClicked(0)) {
    // A press while the editor is not hovered gives up the focus. The drag branch has no hover
    // test, so a selection can go on after the pointer leaves the box.
    ImGui::ClearActiveID();
  } else if (g.ActiveId == gid && ImGui::IsMouseDragging(0)) {
    edit.drag(local);
  }
  bool changed = false;
  if (g.ActiveId == gid) {
    ImGui::KeepAliveID(gid);
    // Holding the keyboard must not block the pointer: a press on another item (a menu title) takes
    // effect in its own frame, not only after this field has let go on a first click.
    g.ActiveIdAllowOverlap = true;
    g.WantTextInputNextFrame = 1;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) ImGui::ClearActiveID();
    else changed = edit.handle(ctx.input_events(), ctx.output_commands());
  }

  ImDrawList* dl = w->DrawList;
  const std::u32string& chars = edit.chars();
  const auto [sel_a, sel_b] = edit.selection();
  const ImU32 text_col = ImGui::GetColorU32(ImGuiCol_Text);
  const ImU32 sel_col = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
  auto advance = [&](char32_t c) {
    c = edit.shown(c);
    return c == U'\n' ? 0.0f : (c <= 0xFFFF ? f->GetCharAdvance(ImWchar(c)) : f->FallbackAdvanceX) * scale;
  };
  const float clip_top = w->ClipRect.Min.y - origin.y;
  const float clip_bottom = w->ClipRect.Max.y - origin.y;
  std::string line;
  for (const TextRow& row : rows) {
    if (row.bottom < clip_top || row.top > clip_bottom) continue;
    float x = 0;
    line.clear();
    for (std::size_t i = row.start; i < row.start + row.chars; ++i) {
      const char32_t c = chars[i];
      const float a = advance(c);
      // A line feed has no advance, so the fill is at least 2 pixels wide to keep a selected empty
      // line visible. The fills are added before the row's text and so lie under it.
      if (i >= sel_a && i < sel_b)
        dl->AddRectFilled(ImVec2(origin.x + x, origin.y + row.top), ImVec2(origin.x + x + std::max(a, 2.0f), origin.y + row.bottom), sel_col);
      x += a;
      if (c != U'\n' && c != 0x2028) base::utf8::encode(c == U'\t' ? U' ' : edit.shown(c), line);
    }
    ctx.want_glyphs(line);
    dl->AddText(f, size, ImVec2(origin.x, origin.y + row.top), text_col, line.data(), line.data() + line.size());
  }
  if (g.ActiveId == gid && !rows.empty()) {
    const std::size_t at = edit.caret();
    const TextRow& row = rows[edit.row_of(at)];
    float x = 0;
    for (std::size_t i = row.start; i < at && i < chars.size(); ++i) x += advance(chars[i]);
    std::string pre;
    for (const char32_t c : edit.preedit()) base::utf8::encode(c, pre);
    // The marked text is painted over whatever follows the caret, which is not moved aside; the
    // caret line then goes to its end.
    if (!pre.empty()) {
      ctx.want_glyphs(pre);
      const ImVec2 p(origin.x + x, origin.y + row.top);
      const ImVec2 ext = f->CalcTextSizeA(size, FLT_MAX, 0, pre.data(), pre.data() + pre.size());
      dl->AddText(f, size, p, text_col, pre.data(), pre.data() + pre.size());
      dl->AddLine(ImVec2(p.x, p.y + size), ImVec2(p.x + ext.x, p.y + size), text_col);
      x += ext.x;
    }
    dl->AddLine(ImVec2(origin.x + x, origin.y + row.top), ImVec2(origin.x + x, origin.y + row.bottom), text_col);
  }
  return changed;
}

}  // namespace vt::ui
