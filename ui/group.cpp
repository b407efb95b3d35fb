/*
 * Draws a frame and a labelled cell at the ImGui cursor, and upper-cases headings through ICU. The
 * frame's size depends on its contents, so they are drawn first and the frame second, in two draw
 * channels whose merge puts the frame underneath.
 */
#include "ui/group.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vt::ui {

Rect group_frame(Vec2 margin, float width, const std::function<void()>& contents,
                 const std::function<void(Rect)>& frame) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->ChannelsSplit(2);
  // Channel 1 is merged over channel 0. ImGui does not nest splits of one draw list, so the
  // contents must not split this one again.
  list->ChannelsSetCurrent(1);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({start.x + margin.x, start.y + margin.y});
  ImGui::BeginGroup();
  if (contents) contents();
  ImGui::EndGroup();
  const ImVec2 end = ImGui::GetItemRectMax();
  // With a start x of 10, a margin of 8 and contents ending at 110, the right edge is 118; a width
  // of 200 makes it 210 instead.
  const Rect r{{start.x, start.y}, {width > 0.0f ? start.x + width : end.x + margin.x, end.y + margin.y}};
  list->ChannelsSetCurrent(0);
  if (frame) frame(r);
  list->ChannelsMerge();
  // The dummy item covers the whole frame, margins included, so the parent window's layout counts
  // them.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({r.width(), r.height()});
  return r;
}

void cell(Vec2 at, Vec2 size, float label_height, float gap, const std::function<void(Rect)>& label,
          const std::function<void()>& widget) {
  if (label) label({at, {at.x + size.x, at.y + label_height}});
  ImGui::SetCursorScreenPos({at.x, at.y + label_height + gap});
  if (widget) widget();
}

std::string upper_case(std::string_view text, const std::function<bool(char32_t)>& has_glyph) {
  // UTF-16 needs at most one unit per UTF-8 byte; the extra one is for the terminator.
  std::vector<UChar> wide(text.size() + 1);
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8(wide.data(), int32_t(wide.size()), &n, text.data(), int32_t(text.size()), &status);
  if (U_FAILURE(status)) return std::string(text);
  // A unit can upper-case to three (ΐ), and a unit takes at most three bytes of UTF-8.
  std::vector<UChar> up(std::size_t(n) * 3 + 1);
  const int32_t m = u_strToUpper(up.data(), int32_t(up.size()), wide.data(), n, "", &status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out(std::size_t(m) * 3 + 1, '\0');
  int32_t bytes = 0;
  u_strToUTF8(out.data(), int32_t(out.size()), &bytes, up.data(), m, &status);
  if (U_FAILURE(status)) return std::string(text);
  out.resize(std::size_t(bytes));
  for (int32_t i = 0; i < bytes;) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(out.data()), i, bytes, c);
    // Without a `has_glyph` every character passes.
    if (c >= 0 && has_glyph && !has_glyph(char32_t(c))) return std::string(text);
  }
  return out;
}

}  // namespace vt::ui
