#include "ui/mirror.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "ui/memory.h"
#include "ui/response.h"

namespace vt::ui::mirror {
namespace {

/// A window the pass reflected, where it was shown.
struct Shown {
  ImVec2 min, max;
  float twice_axis = 0.0f;
  bool popup = false;
};
/// A kept widget: where it was shown and how far it was moved.
struct Moved {
  ImVec2 min, max;
  float shift = 0.0f;
};
/// A kept widget in the pass being drawn: its vertices in its window's list, the windows it began
/// (a multi-line field's own), and how far it all moves.
struct Span {
  ImDrawList* list = nullptr;
  int begin = 0;
  int end = 0;
  int first_window = 0;
  int last_window = 0;
  float by = 0.0f;
};

struct State {
  // Of the pass before, for the pointer.
  std::vector<Shown> windows;
  std::vector<Moved> kept;
  // Of the pass being drawn.
  std::vector<Shown> next_windows;
  std::vector<Moved> next_kept;
  std::vector<Span> spans;
  int open = 0;
  float twice_axis = 0.0f;
  bool mapped = false;
  ImVec2 real{};
};

State& state(Context& ctx) { return ctx.memory().temporary_or(MemoryId::of("ui.mirror"), State{}); }

bool inside(ImVec2 p, ImVec2 min, ImVec2 max) { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }

struct Box {
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
  void add(ImVec2 p) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  [[nodiscard]] bool empty() const { return x0 > x1; }
};

void shift(ImDrawList& list, int begin, int end, float by) {
  for (int i = begin; i < end; ++i) list.VtxBuffer[i].pos.x += by;
}

/// Reflects `begin`..`end` of `list`: untextured vertices (fills, strokes, the fringes of both) one
/// by one; textured quads (glyphs, pictures, textured lines), gathered into runs that read as one
/// line, moved whole.
void reflect_span(ImDrawList& list, int begin, int end, float twice_axis) {
  const ImVec2 white = list._Data->TexUvWhitePixel;
  const auto plain = [&](int i) {
    const ImVec2 uv = list.VtxBuffer[i].uv;
    return uv.x == white.x && uv.y == white.y;
  };
  int i = begin;
  while (i < end) {
    if (plain(i)) {
      list.VtxBuffer[i].pos.x = twice_axis - list.VtxBuffer[i].pos.x;
      ++i;
      continue;
    }
    int run_begin = i;
    Box run, last;
    const auto flush = [&](int run_end) {
      if (!run.empty()) shift(list, run_begin, run_end, twice_axis - run.x0 - run.x1);
      run = Box{};
      run_begin = run_end;
    };
    int j = i;
    while (j + 4 <= end && !plain(j) && !plain(j + 1) && !plain(j + 2) && !plain(j + 3)) {
      Box quad;
      for (int k = j; k < j + 4; ++k) quad.add(list.VtxBuffer[k].pos);
      // A run breaks where the next quad is on another line, goes back left, or stands well apart.
      const float height = std::max(run.y1 - run.y0, quad.y1 - quad.y0);
      const bool apart = !run.empty() && (quad.y0 >= run.y1 || quad.y1 <= run.y0 || quad.x0 < last.x0 ||
                                          quad.x0 - last.x1 > std::max(6.0f, 0.75f * height));
      if (apart) flush(j);
      run.add({quad.x0, quad.y0});
      run.add({quad.x1, quad.y1});
      last = quad;
      j += 4;
    }
    flush(j);
    if (j == i) {
      // Fewer than four textured vertices in a row belong to no quad.
      list.VtxBuffer[i].pos.x = twice_axis - list.VtxBuffer[i].pos.x;
      ++i;
    } else {
      i = j;
    }
  }
}

/// Reflects `list` from its vertex `from` on, the kept spans moved whole by their `by`; the shown
/// places of the kept spans go into `moved`. The clip rectangles are reflected with a whole list.
void reflect(ImDrawList& list, float twice_axis, std::vector<Span> spans, std::vector<Moved>& moved, int from = 0) {
  std::ranges::sort(spans, {}, &Span::begin);
  int at = from;
  for (const Span& s : spans) {
    if (s.begin < at || s.end > list.VtxBuffer.Size) continue;
    reflect_span(list, at, s.begin, twice_axis);
    Box box;
    for (int i = s.begin; i < s.end; ++i) box.add(list.VtxBuffer[i].pos);
    if (!box.empty()) {
      shift(list, s.begin, s.end, s.by);
      moved.push_back({{box.x0 + s.by, box.y0}, {box.x1 + s.by, box.y1}, s.by});
    }
    at = std::max(at, s.end);
  }
  reflect_span(list, at, list.VtxBuffer.Size, twice_axis);
  if (from > 0) return;
  for (ImDrawCmd& cmd : list.CmdBuffer) {
    const float x0 = cmd.ClipRect.x;
    cmd.ClipRect.x = twice_axis - cmd.ClipRect.z;
    cmd.ClipRect.z = twice_axis - x0;
  }
}

bool begun_now(const ImGuiWindow& w, int first) {
  return w.LastFrameActive == GImGui->FrameCount && w.BeginOrderWithinContext >= first;
}

/// The span whose widget began `w`, if any.
const Span* kept_by(const std::vector<Span>& spans, const ImGuiWindow& w) {
  for (const Span& s : spans)
    if (w.BeginOrderWithinContext >= s.first_window && w.BeginOrderWithinContext < s.last_window) return &s;
  return nullptr;
}

/// Each span's move: its vertices and windows together to their reflected place.
void measure(std::vector<Span>& spans, float twice_axis, int first_window) {
  for (Span& s : spans) {
    Box box;
    if (s.list)
      for (int i = s.begin; i < std::min(s.end, s.list->VtxBuffer.Size); ++i) box.add(s.list->VtxBuffer[i].pos);
    for (const ImGuiWindow* w : GImGui->Windows)
      if (begun_now(*w, first_window) && w->BeginOrderWithinContext >= s.first_window &&
          w->BeginOrderWithinContext < s.last_window) {
        box.add(w->Pos);
        box.add({w->Pos.x + w->Size.x, w->Pos.y + w->Size.y});
      }
    s.by = box.empty() ? 0.0f : twice_axis - box.x0 - box.x1;
  }
}

}  // namespace

Region::Region(Context& ctx, float axis, bool on) {
  if (!on || !in_pass(ctx) || !ImGui::GetCurrentContext()) return;
  State& s = state(ctx);
  // A region inside a region would reflect its windows back.
  if (s.open++ > 0) return;
  ctx_ = &ctx;
  axis_ = axis;
  s.twice_axis = 2.0f * axis;
  s.spans.clear();
  first_window_ = GImGui->WindowsActiveCount;
  list_ = ImGui::GetWindowDrawList();
  first_vertex_ = list_->VtxBuffer.Size;
}

Region::~Region() {
  if (!ctx_) return;
  State& s = state(*ctx_);
  ImGuiContext& g = *GImGui;
  const float twice = 2.0f * axis_;
  measure(s.spans, twice, first_window_);
  const auto spans_of = [&](const ImDrawList* list, int from) {
    std::vector<Span> mine;
    for (const Span& span : s.spans)
      if (span.list == list && span.begin >= from) mine.push_back(span);
    return mine;
  };
  // What the region drew into the window it was opened in.
  if (ImGui::GetWindowDrawList() == list_ && list_->VtxBuffer.Size > first_vertex_) {
    reflect(*list_, twice, spans_of(list_, first_vertex_), s.next_kept, first_vertex_);
    Box box;
    for (int i = first_vertex_; i < list_->VtxBuffer.Size; ++i) box.add(list_->VtxBuffer[i].pos);
    s.next_windows.push_back({{box.x0, box.y0}, {box.x1, box.y1}, twice, false});
  }
  for (ImGuiWindow* w : g.Windows) {
    if (!begun_now(*w, first_window_)) continue;
    const bool popup = (w->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) != 0;
    if (const Span* kept = kept_by(s.spans, *w)) {
      // A kept widget's own window (a multi-line field's) moves with it.
      ImDrawList& list = *w->DrawList;
      shift(list, 0, list.VtxBuffer.Size, kept->by);
      for (ImDrawCmd& cmd : list.CmdBuffer) {
        cmd.ClipRect.x += kept->by;
        cmd.ClipRect.z += kept->by;
      }
      const ImVec2 min{w->Pos.x + kept->by, w->Pos.y}, max{w->Pos.x + w->Size.x + kept->by, w->Pos.y + w->Size.y};
      s.next_kept.push_back({min, max, kept->by});
      s.next_windows.push_back({min, max, twice, popup});
      continue;
    }
    reflect(*w->DrawList, twice, spans_of(w->DrawList, 0), s.next_kept);
    s.next_windows.push_back({{twice - (w->Pos.x + w->Size.x), w->Pos.y}, {twice - w->Pos.x, w->Pos.y + w->Size.y},
                              twice, popup});
  }
  s.spans.clear();
  s.open = 0;
}

Keep::Keep(Context& ctx) {
  if (!active(ctx)) return;
  ctx_ = &ctx;
  first_vertex_ = ImGui::GetWindowDrawList()->VtxBuffer.Size;
  first_window_ = GImGui->WindowsActiveCount;
}

Keep::~Keep() {
  if (!ctx_ || !active(*ctx_)) return;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const int windows = GImGui->WindowsActiveCount;
  if (list->VtxBuffer.Size > first_vertex_ || windows > first_window_)
    state(*ctx_).spans.push_back({list, first_vertex_, list->VtxBuffer.Size, first_window_, windows});
}

bool active(Context& ctx) {
  const State* s = ctx.memory().temporary<State>(MemoryId::of("ui.mirror"));
  return s && s->open > 0 && in_pass(ctx);
}

Rect shown(Context& ctx, Rect r) {
  if (!active(ctx)) return r;
  const float twice = state(ctx).twice_axis;
  return {{twice - r.max.x, r.min.y}, {twice - r.min.x, r.max.y}};
}

void map_pointer(Context& ctx, ImGuiIO& io) {
  State& s = state(ctx);
  s.windows = std::move(s.next_windows);
  s.kept = std::move(s.next_kept);
  s.next_windows.clear();
  s.next_kept.clear();
  s.spans.clear();
  s.open = 0;
  s.mapped = false;
  s.real = io.MousePos;
  const ImVec2 p = io.MousePos;
  if (s.windows.empty() || p.x <= -FLT_MAX * 0.5f || p.y <= -FLT_MAX * 0.5f) return;
  // A list or tooltip opened from the region stands over everything else in it.
  const Shown* over = nullptr;
  for (const Shown& w : s.windows)
    if (inside(p, w.min, w.max) && (!over || w.popup)) over = &w;
  if (!over) return;
  s.mapped = true;
  if (!over->popup)
    for (const Moved& k : s.kept)
      if (inside(p, k.min, k.max)) {
        io.MousePos.x = p.x - k.shift;
        return;
      }
  io.MousePos.x = over->twice_axis - p.x;
}

void restore_pointer(Context& ctx, ImGuiIO& io) {
  State& s = state(ctx);
  if (!s.mapped) return;
  io.MousePos = s.real;
  s.mapped = false;
}

}  // namespace vt::ui::mirror
