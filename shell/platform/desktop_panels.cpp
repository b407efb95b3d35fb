// Desktop panel windows drawn and fed through the main window's context (desktop_panels.h).
#include "shell/platform/desktop_panels.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "shell/platform/sdl_window.h"
#include "ui/docking/render/input.h"
#include "ui/docking/render/native.h"
#include "ui/memory.h"

namespace vt::shell::platform {

namespace native = ui::docking::render::native;

bool desktop_panels_wanted(const char* value) noexcept { return value != nullptr && std::string_view(value) == "0"; }

void choose_gl_surfaces(bool desktop_panels) {
  if (desktop_panels)
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  else
    SDL_ResetHint(SDL_HINT_VIDEO_X11_FORCE_EGL);
}

bool redirect_to_main(SDL_Event& e, std::uint32_t main_id, SDL_Point pointer, bool held) noexcept {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      e.motion.windowID = main_id;
      e.motion.x = pointer.x;
      e.motion.y = pointer.y;
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e.button.windowID = main_id;
      e.button.x = pointer.x;
      e.button.y = pointer.y;
      return false;
    case SDL_MOUSEWHEEL: e.wheel.windowID = main_id; return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP: e.key.windowID = main_id; return false;
    case SDL_TEXTINPUT: e.text.windowID = main_id; return false;
    case SDL_TEXTEDITING: e.edit.windowID = main_id; return false;
    case SDL_TEXTEDITING_EXT: e.editExt.windowID = main_id; return false;
    case SDL_WINDOWEVENT:
      // The pointer's crossings keep their order among the main window's own: leaving a panel
      // window for the desktop is the pointer gone. Not while a button is held: the window that
      // took the press keeps the pointer, and the server reports its grab as a crossing.
      // The keyboard going to a panel window stays with the program: the main window's loss of it
      // just before is taken back, so that a field of the panel keeps its focus and gets the keys.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        e.window.windowID = main_id;
        return false;
      }
      if (e.window.event != SDL_WINDOWEVENT_ENTER && e.window.event != SDL_WINDOWEVENT_LEAVE) return true;
      if (held) return true;
      e.window.windowID = main_id;
      return false;
    default: return true;
  }
}

bool drop_main_event(const SDL_Event& e, bool held) noexcept {
  return held && e.type == SDL_WINDOWEVENT &&
         (e.window.event == SDL_WINDOWEVENT_ENTER || e.window.event == SDL_WINDOWEVENT_LEAVE);
}

namespace {

bool typing_event(const SDL_Event& e) {
  return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING ||
         e.type == SDL_TEXTEDITING_EXT;
}

}  // namespace

DesktopPanels::DesktopPanels(SdlWindow& main, ui::Context& ctx, std::uint32_t extra_flags)
    : main_(main),
      windows_(main.handle(), extra_flags),
      system_(X11WindowSystem::for_window(main.handle())),
      keys_([] { return clipboard_text(); }) {
  ctx.memory().set_persisted(native::desktop_support_key(), true);
  main_.set_redirect([this](SDL_Event& e) { return redirect(e); });
}

DesktopPanels::~DesktopPanels() { main_.set_redirect(nullptr); }

bool DesktopPanels::redirect(SDL_Event& e) {
  const std::optional<std::uint32_t> to = event_window(e);
  if (to && *to == SDL_GetWindowID(main_.handle())) {
    if (e.type == SDL_MOUSEBUTTONUP) released_ = gathers_;
    if (drop_main_event(e, SDL_GetGlobalMouseState(nullptr, nullptr) != 0)) return true;
    // Let go outside the main window, the pointer leaves it as the capture ends: that frame must
    // still see where the button came up (a drag ends there), so the leave waits for the next.
    if (drop_main_event(e, released_ == gathers_)) {
      later_.push_back(e);
      return true;
    }
    return false;
  }
  if (!to || !windows_.owns(*to)) return false;
  if (e.type == SDL_DROPFILE) {
    // For the surface to report with the window's panel (`DesktopReport`).
    if (e.drop.file) {
      if (const std::optional<std::string> viewport = windows_.viewport_of(*to))
        dropped_.emplace_back(*viewport, e.drop.file);
      SDL_free(e.drop.file);
    }
    return true;
  }
  if (typing_event(e) && !keys_to_main_) {
    keys_.translate(e, typed_, keys_record_);
    return true;
  }
  // The system's pointer, not the event's window-relative one: the window may have moved since
  // the event, and adding its new place would push a moved window on by its own move.
  int gx = 0, gy = 0, mx = 0, my = 0;
  bool held = SDL_GetGlobalMouseState(&gx, &gy) != 0;
  if (system_) {
    const PointerState now = system_->pixels();
    if (now.cursor) {
      gx = int(std::lround(now.cursor->x));
      gy = int(std::lround(now.cursor->y));
      held = held || now.primary == native::Held::held;
    }
  }
  SDL_GetWindowPosition(main_.handle(), &mx, &my);
  return redirect_to_main(e, SDL_GetWindowID(main_.handle()), SDL_Point{gx - mx, gy - my}, held);
}

void DesktopPanels::begin_pass(ui::Context& ctx) {
  // Once a frame: the first pass takes them.
  if (!typed_.events.empty())
    ctx.memory().set_temporary(native::desktop_keys_key(), std::exchange(typed_.events, {}));
  ++gathers_;
  for (SDL_Event& e : later_) SDL_PushEvent(&e);
  later_.clear();
  // Where the windows of the last frame really are, for the surface to follow a window manager's
  // moves and to write back.
  native::DesktopReport report;
  int mx = 0, my = 0;
  SDL_GetWindowPosition(main_.handle(), &mx, &my);
  report.main_inner = ui::Vec2{float(mx), float(my)};
  // X11 gives no scale of its own: points are pixels.
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) != 0 || r.w <= 0 || r.h <= 0) continue;
    const char* name = SDL_GetDisplayName(i);
    report.monitors.push_back({name ? std::optional<std::string>(name) : std::nullopt,
                               {float(r.x), float(r.y), float(r.w), float(r.h)}, 1.0f});
  }
  for (const Shown& s : frame_) {
    const std::optional<ui::Rect> inner = windows_.inner_rect(s.at.viewport);
    SDL_Window* w = windows_.window(s.at.viewport);
    if (!inner || !w) continue;
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) != 0) top = left = 0;
    std::vector<std::string> dropped;
    for (auto& [viewport, path] : dropped_)
      if (viewport == s.at.viewport) dropped.push_back(std::move(path));
    report.windows.push_back({s.at.viewport, {inner->min.x, inner->min.y, inner->width(), inner->height()},
                              {float(left), float(top)}, std::move(dropped),
                              (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0});
  }
  // Files dropped onto a window that is gone have no panel to go to.
  dropped_.clear();
  ctx.memory().set_temporary(native::desktop_report_key(), std::move(report));
  const int display = SDL_GetWindowDisplayIndex(main_.handle());
  SDL_Rect screen{};
  if (display < 0 || SDL_GetDisplayBounds(display, &screen) != 0 || screen.w <= 0 || screen.h <= 0) {
    ctx.memory().remove(native::desktop_bounds_key());
    return;
  }
  const ui::Vec2 at{float(screen.x - mx), float(screen.y - my)};
  ctx.memory().set_temporary(native::desktop_bounds_key(),
                             ui::Rect{at, {at.x + float(screen.w), at.y + float(screen.h)}});
}

void DesktopPanels::split(ui::Context& ctx, ImDrawData* main) {
  frame_.clear();
  keys_to_main_ = false;
  const auto* shown = ctx.memory().temporary<std::vector<native::DesktopShown>>(native::desktop_shown_key());
  const ImGuiContext* g = ctx.imgui_context();
  if (!shown || !main || !g) return;
  // Which window each draw list belongs to: a layer's own and its children's.
  std::vector<std::pair<const ImDrawList*, std::size_t>> owner;
  for (const native::DesktopShown& s : *shown) {
    const ImGuiID id = ui::layer_window(ctx, s.layer);
    const ImGuiWindow* root = id ? ImGui::FindWindowByID(id) : nullptr;
    // A layer not drawn this frame (a refused frame) shows no window.
    if (!root || !root->Active || root->Hidden) continue;
    for (const ImGuiWindow* w : g->Windows)
      if (w->Active && w->RootWindow == root) owner.emplace_back(w->DrawList, frame_.size());
    frame_.push_back({s, {}});
  }
  // The field's own window, or one it was opened from, belongs to a desktop window.
  if (ctx.text_field_focused())
    for (const ImGuiWindow* w = g->ActiveIdWindow; w && !keys_to_main_; w = w->ParentWindow)
      keys_to_main_ = std::any_of(owner.begin(), owner.end(), [&](const auto& o) { return o.first == w->DrawList; });
  // A running gesture (a drag of a tab) takes its keys where it runs: Escape ends it.
  keys_to_main_ = keys_to_main_ || (!frame_.empty() && g->ActiveId != 0);
  int kept = 0;
  main->TotalVtxCount = main->TotalIdxCount = 0;
  for (int i = 0; i < main->CmdListsCount; ++i) {
    ImDrawList* list = main->CmdLists[i];
    const auto at = std::find_if(owner.begin(), owner.end(), [&](const auto& o) { return o.first == list; });
    if (at != owner.end()) {
      frame_[at->second].lists.push_back(list);
      continue;
    }
    // What the main window draws above a desktop window and over its place (a menu it opened, a
    // tooltip, an embedded window raised over it) is drawn in that window too: the window would
    // hide it otherwise.
    const auto drawn = std::find_if(g->Windows.begin(), g->Windows.end(),
                                    [&](const ImGuiWindow* w) { return w->Active && w->DrawList == list; });
    if (drawn != g->Windows.end()) {
      const ImRect over = (*drawn)->Rect();
      for (Shown& s : frame_)
        if (!s.lists.empty() &&
            over.Overlaps(ImRect(s.at.rect.min.x, s.at.rect.min.y, s.at.rect.max.x, s.at.rect.max.y)))
          s.lists.push_back(list);
    }
    main->CmdLists[kept++] = list;
    main->TotalVtxCount += list->VtxBuffer.Size;
    main->TotalIdxCount += list->IdxBuffer.Size;
  }
  main->CmdListsCount = kept;
  cover_under_modal(*g);
  // A gesture's edit (a window move) reaches the layout after the frame that drew it; the next
  // frame must come without waiting for the pointer to move again, or the window lags a step.
  if (!frame_.empty() && g->ActiveId != 0) ctx.request_repaint();
}

namespace {

/// The parts of `r` outside `hole`: none, `r` itself, or up to four bands.
std::vector<ImRect> outside(const ImRect& r, const ImRect& hole) {
  if (!r.Overlaps(hole)) return {r};
  std::vector<ImRect> out;
  if (r.Min.y < hole.Min.y) out.emplace_back(r.Min.x, r.Min.y, r.Max.x, hole.Min.y);
  if (r.Max.y > hole.Max.y) out.emplace_back(r.Min.x, hole.Max.y, r.Max.x, r.Max.y);
  const float top = std::max(r.Min.y, hole.Min.y), bottom = std::min(r.Max.y, hole.Max.y);
  if (r.Min.x < hole.Min.x) out.emplace_back(r.Min.x, top, hole.Min.x, bottom);
  if (r.Max.x > hole.Max.x) out.emplace_back(hole.Max.x, top, r.Max.x, bottom);
  return out;
}

}  // namespace

void DesktopPanels::cover_under_modal(const ImGuiContext& g) {
  const ImGuiWindow* modal = ImGui::GetTopMostPopupModal();
  if (!modal) return;
  const ImU32 dim = ImGui::GetColorU32(ImGuiCol_ModalWindowDimBg, g.DimBgRatio);
  if ((dim & IM_COL32_A_MASK) == 0) return;
  const ImDrawList* modal_list = modal->RootWindow->DrawList;
  const ImGuiViewport* view = ImGui::GetMainViewport();
  const ImRect main_rect(view->Pos, {view->Pos.x + view->Size.x, view->Pos.y + view->Size.y});
  while (covers_.size() < frame_.size()) covers_.push_back(std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData()));
  for (std::size_t i = 0; i < frame_.size(); ++i) {
    Shown& s = frame_[i];
    if (s.lists.empty()) continue;
    const ImRect rect(s.at.rect.min.x, s.at.rect.min.y, s.at.rect.max.x, s.at.rect.max.y);
    // Under the modal and whatever it opened, over the window and what lies below the modal.
    const auto modal_at = std::find(s.lists.begin(), s.lists.end(), modal_list);
    // Where the modal itself is drawn into the window, its own dimming already covers the part
    // inside the main window.
    const std::vector<ImRect> parts = modal_at == s.lists.end() ? std::vector<ImRect>{rect} : outside(rect, main_rect);
    if (parts.empty()) continue;
    ImDrawList& d = *covers_[i];
    d._ResetForNewFrame();
    d.PushTextureID(g.IO.Fonts->TexID);
    d.PushClipRect(rect.Min, rect.Max, false);
    for (const ImRect& part : parts) d.AddRectFilled(part.Min, part.Max, dim);
    d.PopClipRect();
    s.lists.insert(modal_at, &d);
  }
}

void DesktopPanels::present(gpu::GlRenderer& renderer, gpu::GlContext& context, ui::Premul clear,
                            float pixels_per_point) {
  for (Shown& s : frame_) {
    const native::DesktopShown& at = s.at;
    const ui::Vec2 size{at.place.width, at.place.height};
    ViewportAttributes a{.title = at.title,
                         .position = at.outer,
                         .size = size,
                         .min_size = {1.0f, 1.0f},
                         .max_size = std::nullopt,
                         // Moves and resizes are the surface's own, on its bar and edges.
                         .resizable = false,
                         .on_top = at.on_top};
    if (const ViewportAttributes* was = windows_.attributes(at.viewport)) {
      a.min_size = was->min_size;
      a.max_size = was->max_size;
    }
    if (at.limits) {
      // Never above the size the layout gives it: SDL would hold the window larger than drawn.
      a.min_size = {std::min(at.limits->min.x, size.x), std::min(at.limits->min.y, size.y)};
      a.max_size = at.limits->max;
    }
    if (at.resend) windows_.move(at.viewport, at.outer);
    if (!windows_.show(at.viewport, a)) continue;
    windows_.set_opacity(at.viewport, at.opacity);
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = s.lists.data();
    data.CmdListsCount = int(s.lists.size());
    for (const ImDrawList* l : s.lists) {
      data.TotalVtxCount += l->VtxBuffer.Size;
      data.TotalIdxCount += l->IdxBuffer.Size;
    }
    // Drawn where the surface laid it out, shown where its window is.
    data.DisplayPos = {at.rect.min.x, at.rect.min.y};
    data.DisplaySize = {size.x, size.y};
    data.FramebufferScale = {pixels_per_point, pixels_per_point};
    windows_.present(at.viewport, renderer, context, &data, clear);
  }
  windows_.end_frame();
  std::vector<const Shown*> by_stack;
  for (const Shown& s : frame_) by_stack.push_back(&s);
  std::stable_sort(by_stack.begin(), by_stack.end(), [](const Shown* a, const Shown* b) { return a->at.stack > b->at.stack; });
  std::vector<std::string> bottom_to_top;
  for (const Shown* s : by_stack)
    if (windows_.window(s->at.viewport)) bottom_to_top.push_back(s->at.viewport);
  windows_.stack(bottom_to_top);
}

}  // namespace vt::shell::platform
