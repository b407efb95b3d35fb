#include "ui/combo.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "ui/access.h"
#include "ui/memory.h"
#include "ui/pass_number.h"
#include "ui/scopes.h"

namespace vt::ui::combo {

namespace {

/// Items the style's combo popup is high, as the toolkit's own combo box counts them.
constexpr int k_style_combo_items = 8;
/// Below half of 1/255: every colour drawn at it has an alpha of 0.
constexpr float k_measuring_alpha = 1e-6f;

MemoryId key(WidgetId popup, std::string_view text) { return MemoryId::of(text).with(popup); }

/// Where the popup was last drawn, with the pass and its window (its layer).
struct PopupArea {
  std::uint64_t pass = 0;
  Rect rect;
  WidgetId layer = 0;
};

/// The popup's area from this pass or the one before: its response from the previous frame.
std::optional<PopupArea> previous_area(Context& ctx, WidgetId popup) {
  const PopupArea* a = ctx.memory().temporary<PopupArea>(key(popup, "plait-popup-area"));
  if (!a || a->pass + 1 < pass_number(ctx, k_main_viewport)) return std::nullopt;
  return *a;
}

bool contains(const Rect& r, ImVec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

Rect content_rect() {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  return {{vp->WorkPos.x, vp->WorkPos.y}, {vp->WorkPos.x + vp->WorkSize.x, vp->WorkPos.y + vp->WorkSize.y}};
}

float along(Align a, float lo, float hi) noexcept {
  switch (a) {
    case Align::min: return lo;
    case Align::center: return (lo + hi) * 0.5f;
    case Align::max: return hi;
  }
  return lo;
}

float fraction(Align a) noexcept { return a == Align::min ? 0.0f : a == Align::max ? 1.0f : 0.5f; }

Align swapped(Align a) noexcept { return a == Align::min ? Align::max : a == Align::max ? Align::min : a; }

ImU32 vertex_colour(Premul c) {
  const Rgba8 s = to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

float style_combo_height(const ImGuiStyle& style) {
  return (ImGui::GetFontSize() + style.ItemSpacing.y) * float(k_style_combo_items) - style.ItemSpacing.y;
}

Response button_response(WidgetId id, const ImRect& bb, const ImGuiWindow* window) {
  Response r;
  r.id = id;
  r.rect = {{bb.Min.x, bb.Min.y}, {bb.Max.x, bb.Max.y}};
  r.layer = window->RootWindow ? window->RootWindow->ID : window->ID;
  return r;
}

}  // namespace

PopupAlign flipped(PopupAlign a) noexcept {
  a.parent.y = swapped(a.parent.y);
  a.child.y = swapped(a.child.y);
  return a;
}

bool footer_needs_remeasure(std::optional<float> remembered, float measured, std::uint8_t made) noexcept {
  return (!remembered || std::fabs(*remembered - measured) > k_footer_tolerance) && made < k_max_remeasures;
}

WidgetId popup_id(WidgetId id) noexcept { return ImHashStr("popup", 0, id); }

bool moved_into(Context& ctx, WidgetId popup) {
  const std::optional<PopupArea> a = previous_area(ctx, popup);
  if (!a || !ctx.imgui_context()) return false;
  if (contains(a->rect, ctx.imgui_context()->IO.MousePos)) return true;
  const std::optional<focus::Holder> h = focus::holder(ctx);
  return h && a->layer != 0 && h->layer == a->layer;
}

void paint_default_icon(Painter& painter, Rect icon, const theme::WidgetVisual& visuals) {
  const Vec2 c{(icon.min.x + icon.max.x) * 0.5f, (icon.min.y + icon.max.y) * 0.5f};
  const float hw = icon.width() * 0.7f * 0.5f, hh = icon.height() * 0.45f * 0.5f;
  const Vec2 corners[3] = {{c.x - hw, c.y - hh}, {c.x + hw, c.y - hh}, {c.x, c.y + hh}};
  painter.fill_convex(corners, visuals.fg_stroke.color);
}

// [SECTION] Menu

Menu Menu::make(Context& ctx, const Response& anchor) { return with_popup(ctx, popup_id(anchor.id), anchor); }

Menu Menu::with_popup(Context& ctx, WidgetId popup, const Response& anchor) {
  Menu m;
  m.popup_ = popup;
  m.anchor_ = anchor;
  m.width_ = anchor.rect.width();
  if (ctx.imgui_context()) {
    const ImGuiStyle& style = ctx.imgui_context()->Style;
    m.max_height_ = style_combo_height(style);
    m.padding_y_ = style.WindowPadding.y;
    m.border_ = style.PopupBorderSize;
    m.spacing_y_ = style.ItemSpacing.y;
  }
  return m;
}

bool Menu::is_open(Context& ctx) const {
  if (open_) return *open_;
  return ctx.imgui_context() && ImGui::IsPopupOpen(popup_, ImGuiPopupFlags_None);
}

void Menu::open(Context& ctx) const {
  if (open_)
    *open_ = true;
  else if (ctx.imgui_context())
    ImGui::OpenPopupEx(popup_);
}

double Menu::room(Context&, PopupAlign a) const {
  // 6. of `side`.
  const Rect content = content_rect();
  if (a.parent.y == Align::max && a.child.y == Align::min) return double(content.max.y) - anchor_.rect.max.y;
  if (a.parent.y == Align::min && a.child.y == Align::max) return double(anchor_.rect.min.y) - content.min.y;
  return content.height();
}

Side Menu::side(Context& ctx, bool remeasuring) const {
  // 1.
  const MemoryId k = key(popup_, "plait-side");
  Memory& memory = ctx.memory();
  const std::optional<PopupArea> previous = previous_area(ctx, popup_);
  // The toolkit's own choice: hanging below, or the alternative when only it has room.
  const auto best = [&](std::optional<double> height) {
    if (!height || room(ctx, preferred_) >= *height) return preferred_;
    return room(ctx, alternative_) >= *height ? alternative_ : preferred_;
  };
  // 2.
  if (!is_open(ctx) || !previous) {
    memory.remove(k);
    return {false, best(std::nullopt)};
  }
  // 3.
  if (const PopupAlign* kept = memory.temporary<PopupAlign>(k)) return {true, *kept};
  // 4., 5. The expected size is the popup's last one.
  const double height = previous->rect.height();
  PopupAlign chosen = best(height);
  if (remeasuring) return {false, chosen};
  // 7.
  if (room(ctx, chosen) < height) {
    const PopupAlign other = flipped(chosen);
    if (room(ctx, other) > room(ctx, chosen)) chosen = other;
  }
  // 8.
  memory.set_temporary(k, chosen);
  return {true, chosen};
}

Menu::Shown Menu::show(Context& ctx, const Draw& header, const Draw& list, const Draw* footer) const {
  Shown out;
  if (!in_pass(ctx)) return out;
  Memory& memory = ctx.memory();
  const ImGuiIO& io = ImGui::GetIO();
  // 1.
  bool ignore_clicks = close_ == CloseBehavior::ignore_clicks;
  if (open_) {
    const bool now = focus::has(ctx, anchor_.id);
    const bool before = std::exchange(memory.temporary_or(key(popup_, "plait-field-focus"), false), now);
    if (before && !now && !moved_into(ctx, popup_)) *open_ = false;
    // Pressing on the field must not close the field's own popup.
    if ((io.MouseDown[0] || io.MouseReleased[0]) && contains(anchor_.rect, io.MouseClickedPos[0])) ignore_clicks = true;
  }
  // 2.
  const MemoryId remeasure_key = key(popup_, "plait-remeasure");
  bool remeasure = false;
  if (const bool* r = memory.temporary<bool>(remeasure_key)) remeasure = *r;
  memory.remove(remeasure_key);
  const Side s = side(ctx, remeasure);
  // 3.
  const std::optional<PopupArea> previous = previous_area(ctx, popup_);
  const MemoryId remeasures_key = key(popup_, "plait-remeasures");
  const MemoryId opened_key = key(popup_, "plait-opened-at");
  if (!previous) {
    memory.remove(remeasures_key);
    if (is_open(ctx)) memory.set_temporary(opened_key, ImGui::GetTime());
  }
  const std::uint8_t* counted = memory.temporary<std::uint8_t>(remeasures_key);
  const std::uint8_t remeasures = counted ? *counted : 0;
  // 4., 5.
  const double room_h = s.fixed ? room(ctx, s.align) : double(content_rect().height());
  const double frame = 2.0 * padding_y_ + 2.0 * border_;
  const float max_h = float(std::max(0.0, std::min<double>(max_height_, room_h - frame)));
  if (!is_open(ctx)) return out;

  // 6.
  // Measured but not seen. At an opacity of exactly 0 the toolkit would skip the contents, which
  // are what is being measured; this one still rounds every colour's alpha to 0.
  std::optional<scope::StyleVar> invisible;
  if (remeasure && !s.fixed) invisible.emplace(ImGuiStyleVar_Alpha, k_measuring_alpha);
  const Rect& a = anchor_.rect;
  ImGui::SetNextWindowPos({along(s.align.parent.x, a.min.x, a.max.x), along(s.align.parent.y, a.min.y, a.max.y)},
                          ImGuiCond_Always, {fraction(s.align.child.x), fraction(s.align.child.y)});
  ImGui::SetNextWindowSizeConstraints({width_, 0.0f}, {FLT_MAX, max_h + float(frame)});
  const double opened_at = [&] {
    const double* t = memory.temporary<double>(opened_key);
    return t ? *t : 0.0;
  }();

  const auto body = [&] {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // 6.3
    const float top = ImGui::GetCursorPosY();
    header();
    const float header_h = ImGui::GetCursorPosY() - top;
    // 6.4
    const MemoryId footer_key = key(popup_, "plait-footer-height");
    const float* kept_footer = memory.temporary<float>(footer_key);
    const std::optional<float> remembered = kept_footer ? std::optional<float>(*kept_footer) : std::nullopt;
    const float footer_room = footer ? remembered.value_or(0.0f) + spacing_y_ : 0.0f;
    const float list_max = std::max(0.0f, max_h - header_h - footer_room);
    const MemoryId list_key = key(popup_, "plait-list-height");
    const float* list_last = memory.temporary<float>(list_key);
    // The scroll area is as high as its contents were last time, within the room; a child of
    // height 0 would take all that is left, so it is never less than a point.
    const float list_h = std::max(1.0f, list_last ? std::min(*list_last, list_max) : list_max);
    {
      scope::Child area("##list", {0.0f, list_h});
      if (area) {
        list();
        memory.set_temporary(list_key, std::max(0.0f, ImGui::GetCursorPosY() - spacing_y_));
      }
    }
    // 6.5
    if (footer) {
      const float y0 = ImGui::GetCursorPosY();
      (*footer)();
      const float measured = ImGui::GetCursorPosY() - y0;
      if (footer_needs_remeasure(remembered, measured, remeasures)) {
        memory.set_temporary(footer_key, measured);
        memory.set_temporary(remeasure_key, true);
        memory.set_temporary(remeasures_key, std::uint8_t(remeasures + 1));
        ctx.request_repaint();
      }
    }
    // The toolkit sizes a window that fits its contents from the last frame's, so a popup's first
    // frame has no size yet: its area is what the contents measured now ask for.
    const float content_h = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
    const float wanted_h = std::min(content_h + 2.0f * padding_y_, max_h + float(frame));
    const Rect area{{window->Pos.x, window->Pos.y}, {window->Pos.x + window->Size.x, window->Pos.y + wanted_h}};
    // Close behaviour: a click is a press and release without a drag, the press made after the
    // popup opened (the click that opened it does not count).
    const bool click = io.MouseReleased[0] && io.MouseClickedTime[0] > opened_at &&
                       io.MouseDragMaxDistanceSqr[0] < io.MouseDragThreshold * io.MouseDragThreshold;
    bool close = false;
    if (click && !ignore_clicks) {
      close = close_ == CloseBehavior::close_on_click ||
              (!contains(area, io.MousePos) && !contains(area, io.MouseClickedPos[0]));
    }
    memory.set_temporary(key(popup_, "plait-popup-area"), PopupArea{pass_number(ctx, k_main_viewport), area, window->ID});
    out.shown = true;
    out.response.id = popup_;
    out.response.rect = area;
    out.response.layer = window->ID;
    out.response.hovered = contains(area, io.MousePos);
    return close;
  };

  constexpr ImGuiWindowFlags k_flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
  if (open_) {
    // A plain window in front of everything: it does not take the focus from its field.
    char name[32];
    std::snprintf(name, sizeof name, "##plait_popup_%08X", unsigned(popup_));
    scope::Window w(name, nullptr, k_flags | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    if (w && body()) *open_ = false;
  } else {
    const scope::IfOpen<scope::end_popup> popup(ImGui::BeginPopupEx(popup_, k_flags));
    // Layers are raised above every window each frame as they begin; a popup opened inside one
    // goes back on top, or it stays open unseen behind the layer and its clicks reach the layer.
    if (popup) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    if (popup && body()) ImGui::CloseCurrentPopup();
  }
  return out;
}

// [SECTION] ComboBox

ComboBox ComboBox::with(std::string salt, std::optional<std::string> label) {
  ComboBox c;
  c.salt_ = std::move(salt);
  c.label_ = std::move(label);
  return c;
}

std::pair<Response, bool> ComboBox::show_impl(Context& ctx, const Draw& header, const Draw& list,
                                              const Draw* footer) {
  if (!in_pass(ctx)) return {};
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  // 1.
  // An empty salt would hash to the window's own identity, which the toolkit refuses.
  const WidgetId id = window->GetID(salt_.empty() ? "##combo" : salt_.c_str());
  const WidgetId popup = popup_id(id);
  bool open = ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);

  // The toolkit draws the shown item and the label itself.
  ctx.want_glyphs(selected_);
  if (label_) ctx.want_glyphs(*label_);
  // 2.
  const bool wrap = wrap_.value_or(window->DC.TextWrapPos >= 0.0f);
  const float icon_w = ImGui::GetFrameHeight();
  const float min_w = width_.value_or(ImGui::CalcItemWidth());
  const float text_room = std::max(0.0f, min_w - icon_w - style.FramePadding.x * 2.0f);
  const ImVec2 text_size = ImGui::CalcTextSize(selected_.c_str(), nullptr, false, wrap ? text_room : -1.0f);
  const float w = std::max(min_w, (wrap ? 0.0f : text_size.x) + style.FramePadding.x * 2.0f + icon_w);
  const float h = std::max(ImGui::GetFrameHeight(), text_size.y + style.FramePadding.y * 2.0f);
  const ImRect bb(window->DC.CursorPos, {window->DC.CursorPos.x + w, window->DC.CursorPos.y + h});
  ImGui::ItemSize(bb, style.FramePadding.y);
  Response response = button_response(id, bb, window);
  if (ImGui::GetActiveID() == id) ImGui::KeepAliveID(id);
  if (!ImGui::ItemAdd(bb, id)) return {response, false};
  bool hovered = false, held = false;
  const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  response.hovered = hovered;
  response.clicked = pressed;

  // 3.
  Menu menu = Menu::with_popup(ctx, popup, response);
  if (height_) menu.max_height(*height_);
  if (close_) menu.close_behavior(*close_);
  if (pressed && !open) {
    menu.open(ctx);
    open = true;
  }

  // The button, marked open while its popup is.
  const theme::WidgetVisuals all = theme::from_style(style);
  const theme::WidgetVisual& v = open ? all.open : held ? all.active : hovered ? all.hovered : all.inactive;
  window->DrawList->AddRectFilled(bb.Min, bb.Max, vertex_colour(v.weak_bg_fill), v.corner_radius.nw);
  if (v.bg_stroke.width > 0.0f)
    window->DrawList->AddRect(bb.Min, bb.Max, vertex_colour(v.bg_stroke.color), v.corner_radius.nw, 0,
                              v.bg_stroke.width);
  const ImVec2 text_min{bb.Min.x + style.FramePadding.x, bb.Min.y + style.FramePadding.y};
  const ImVec2 text_max{bb.Max.x - icon_w, bb.Max.y - style.FramePadding.y};
  Rect icon{{bb.Max.x - icon_w - v.expansion, bb.Min.y - v.expansion}, {bb.Max.x + v.expansion, bb.Max.y + v.expansion}};
  {
    DrawListTarget target(*window->DrawList, *ImGui::GetFont());
    const ImVec4 clip = window->DrawList->_ClipRectStack.back();
    Painter painter(target, ctx.viewport().pixels_per_point, {{clip.x, clip.y}, {clip.z, clip.w}});
    if (wrap) {
      window->DrawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(), text_min, vertex_colour(v.fg_stroke.color),
                                selected_.c_str(), nullptr, text_room);
    } else if (text_) {
      text_(painter, {{text_min.x, text_min.y}, {text_max.x, text_max.y}}, v.fg_stroke.color, ImGui::GetFontSize());
    } else {
      ImGui::RenderTextEllipsis(window->DrawList, text_min, text_max, text_max.x, text_max.x, selected_.c_str(),
                                nullptr, &text_size);
    }
    if (icon_)
      icon_(painter, icon, v, open);
    else
      paint_default_icon(painter, icon, v);
  }

  // 5. The label beside the button names it.
  if (label_ && !label_->empty()) {
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    ImGui::TextUnformatted(label_->c_str());
    const ImRect lr = ImGui::GetCurrentContext()->LastItemData.Rect;
    response = response.united(button_response(id, lr, window));
  }
  access::Node node{id, access::Role::combo_box, label_ && !label_->empty() ? *label_ : selected_};
  node.expanded = open;
  access::publish(ctx, std::move(node));

  // 4.
  const Menu::Shown shown = menu.show(ctx, header, list, footer);
  if (shown.shown) {
    const Rect rect = response.rect;
    response = response.united(shown.response);
    // The combo box keeps its own place in the layout; only the popup's flags join in.
    response.rect = rect;
  }
  return {response, shown.shown};
}

}  // namespace vt::ui::combo
