#pragma once
// What a window benchmark's frame asks of the GPU, read from the toolkit's draw data.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vt::shell::bench {

/// What a frame's draw data asks of the GPU: draw calls, vertices and the pixels its triangles
/// cover inside their clip rectangles (each vertex clamped to its rectangle, which is exact for
/// the rectangles most of a frame is made of), counting a pixel once per triangle over it.
struct DrawCounts {
  std::size_t lists = 0, commands = 0, vertices = 0;
  double covered = 0.0;
};

inline DrawCounts counted(const ImDrawData* data) {
  DrawCounts c;
  if (!data) return c;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    ++c.lists;
    c.vertices += std::size_t(list->VtxBuffer.Size);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      ++c.commands;
      const ImVec4 r = cmd.ClipRect;
      const auto at = [&](unsigned i) {
        const ImVec2 p = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i)])].pos;
        return ImVec2{std::clamp(p.x, r.x, r.z), std::clamp(p.y, r.y, r.w)};
      };
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImVec2 a = at(i), b = at(i + 1), d = at(i + 2);
        c.covered += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2.0;
      }
    }
  }
  return c;
}

}  // namespace vt::shell::bench
