/*
 * Draws panel widgets with Dear ImGui in immediate mode: headings, rules, links, buttons, toggles
 * and drop-downs. An interactive widget takes a rectangle from the layout, turns it into a
 * response with sense_click, picks its colours from that response and paints through a Surface.
 * Sensing therefore comes before painting, so hover and press show in the same frame. Many then
 * publish an accessibility node under the response's id. Values such as the checked flag or the
 * selected index belong to the caller, while the shared state is ImGui's layout cursor, id stack,
 * clip stack and style stacks.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/widgets/surface_internal.h"
#include "app-ui/kit/widgets/widgets.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/scopes.h"

namespace vt::app_ui::widgets {

namespace {

using detail::Surface;

/// A 1-point rounded outline on the inside of `r`.
void outline(ImDrawList& list, const ImRect& r, ImU32 colour) {
  // The inset keeps the stroke from spilling past `r`, and the corner radius of 2 matches the
  // rounded fills the callers draw underneath.
  list.AddRect({r.Min.x + 0.5f, r.Min.y + 0.5f}, {r.Max.x - 0.5f, r.Max.y - 0.5f}, colour, 2.0f, 0, 1.0f);
}

// The remaining region turns negative once the cursor has passed the right edge, so it is held at
// 0 to keep negative widths out of the layout.
float available_width() { return std::max(0.0f, ImGui::GetContentRegionAvail().x); }

/// Moves the layout's cursor down by `h` points.
void advance(float h) {
  // Writing the cursor directly submits no item and adds no item spacing. CursorMaxPos has to
  // follow, or a gap at the end would not count towards the window's content height.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->DC.CursorPos.y += h;
  w->DC.CursorMaxPos.y = std::max(w->DC.CursorMaxPos.y, w->DC.CursorPos.y);
}

ui::Vec2 centre(const ui::Rect& r) { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }

// The hash is seeded from the window's current id stack, so equal texts in one id scope give equal
// ids and their widgets clash. Callers that repeat a text need an id scope around each use.
ui::WidgetId id_of(std::string_view text) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // An empty text would hash to the window's own identity.
  if (text.empty()) return w->GetID("##widget");
  return w->GetID(text.data(), text.data() + text.size());
}

// The size given here must be the one the text is later painted with, or the room reserved for it
// will not fit.
float text_width(ui::Context& ctx, std::string_view text, float size) {
  rtl::TextFormat f;
  f.size = size;
  return text.empty() ? 0.0f : rtl::plain(ctx, text, f)->size.x;
}

// `selected` stays empty for roles with no on/off state, such as a link, which differs from a
// state that is off.
void publish(ui::Context& ctx, const ui::Response& r, ui::access::Role role, std::string_view label,
             std::optional<bool> selected = std::nullopt) {
  ui::access::Node node{r.id, role, std::string(label)};
  node.selected = selected;
  node.enabled = detail::layout_enabled();
  ui::access::publish(ctx, std::move(node));
}

// The tooltip scope has to be open while the label is laid out, so `tip` is declared first and
// lives to the end of the function.
void tooltip(ui::Context& ctx, std::string_view text) {
  ui::scope::Tooltip tip;
  // A right-to-left text is drawn in its format's colour, not the toolkit's.
  rtl::WidgetArea area{ctx};
  area.style.color = theme::Tokens::get(ctx).text;
  (void)rtl::label(area, std::string(text));
}

}  // namespace

// [SECTION] Sizes and layout

float full_width(float available) noexcept { return std::max(available - 8.0f, 60.0f); }
// With no pass there is no window to measure, so the minimum is the answer. In a pass 200
// available gives 192, while 50 gives 60 rather than 42.
float full_width(ui::Context& ctx) { return ui::in_pass(ctx) ? full_width(available_width()) : 60.0f; }

void rule(ui::Context& ctx) {
  if (!ui::in_pass(ctx)) return;
  const ui::Rect r = detail::allocate(available_width(), 1.5f);
  // Copied by value: the push below may reallocate the clip stack, which would leave a reference
  // dangling.
  const ImVec4 c = ImGui::GetWindowDrawList()->_ClipRectStack.back();
  // Passing false replaces the current clip instead of intersecting with it. An intersection would
  // cut the band back to the old edges and lose the 12 points on each side.
  ImGui::PushClipRect({c.x - 12.0f, c.y}, {c.z + 12.0f, c.w}, false);
  {
    // Built after the push because the painter takes its clip from the top of the stack at
    // construction. A rule allocated from x = 10 to 210 is filled from -2 to 222, while the layout
    // still counts 200.
    Surface s(ctx);
    s.painter.fill_rect({{r.min.x - 12.0f, r.min.y}, {r.max.x + 12.0f, r.max.y}}, s.tokens.rule);
  }
  ImGui::PopClipRect();
}

void divider(ui::Context& ctx) {
  if (!ui::in_pass(ctx)) return;
  advance(8.0f);
  rule(ctx);
}

// The two counters record what was pushed. Without an ImGui context they stay 0 and the destructor
// pops nothing. Since the style stacks are last in, first out, other pushes made during this
// object's life must be popped before it ends.
OverflowScrolling::OverflowScrolling() {
  if (!ImGui::GetCurrentContext()) return;
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, k_thin_scrollbar);
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, k_thin_scrollbar * 0.5f);
  vars_ = 2;
  // Bars that recede until used: the grab at reduced opacity, the track clear.
  const ImGuiStyle& style = ImGui::GetStyle();
  // A copy of the grab colour in force, so the fade scales the theme's own alpha: 0.5 becomes 0.3.
  ImVec4 grab = style.Colors[ImGuiCol_ScrollbarGrab];
  grab.w *= 0.6f;
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, grab);
  colours_ = 2;
}

OverflowScrolling::~OverflowScrolling() {
  if (vars_) ImGui::PopStyleVar(vars_);
  if (colours_) ImGui::PopStyleColor(colours_);
}

// Call this after the combo has been drawn: the open state is read from the node already known
// under its id and carried into the new one. If there is none, `expanded` keeps its default.
void name_combo(ui::Context& ctx, const ui::Response& combo, std::string name) {
  ui::access::Node node{combo.id, ui::access::Role::combo_box, std::move(name)};
  if (const std::optional<ui::access::Node> shown = ui::access::node(ctx, combo.id)) node.expanded = shown->expanded;
  ui::access::publish(ctx, std::move(node));
}

void name_combo(ui::Context& ctx, const ui::Response& combo, std::string_view name) {
  name_combo(ctx, combo, std::string(name));
}

// [SECTION] Texts

ui::Response caption(ui::Context& ctx, std::string_view text) {
  if (!ui::in_pass(ctx)) return {};
  // The label does its own layout inside this area, so no rectangle is allocated here and the
  // height follows from the text.
  rtl::WidgetArea area{ctx, available_width()};
  area.style.size = 11.0f;
  area.style.color = theme::Tokens::get(ctx).text;
  return rtl::label(area, std::string(text));
}

ui::Response caption_w(ui::Context& ctx, std::string_view text, float w) {
  if (!ui::in_pass(ctx)) return {};
  Surface s(ctx);
  const ui::Rect r = detail::allocate(w, 21.0f);
  ui::Response out = detail::sense_hover(ctx, r);
  // The anchor is on the right and nothing here clips to `w`, so a text wider than the box runs
  // out past its left edge.
  s.text(text, 11.5f, s.tokens.text, {r.max.x - 2.0f, centre(r).y}, 2);
  return out;
}

// The answer is true on both paths, even outside a pass, so it says nothing about whether the
// heading was drawn.
bool section(ui::Context& ctx, std::string_view text) {
  if (!ui::in_pass(ctx)) return true;
  advance(7.0f);
  Surface s(ctx);
  const ui::Rect r = detail::allocate(available_width(), 16.0f);
  s.text(text, 11.5f, s.tokens.text_strong, {r.min.x, centre(r).y}, 0, theme::semibold(11.5f).family);
  // Comes on top of the item spacing that allocate has already added below the band.
  advance(3.0f);
  return true;
}

ui::Response selection_band(ui::Context& ctx, std::string_view text) {
  if (!ui::in_pass(ctx)) return {};
  ui::Response out;
  {
    Surface s(ctx);
    const ui::Rect r = detail::allocate(available_width(), 33.0f);
    // Sensed before the rule is drawn, so the response covers the 33-point band and not the line
    // below it.
    out = detail::sense_hover(ctx, r);
    s.text(text, 11.5f, s.tokens.text_strong, {r.min.x, centre(r).y + 1.0f}, 0, theme::semibold(11.5f).family);
  }
  rule(ctx);
  return out;
}

ui::Response link_label(ui::Context& ctx, std::string_view text, float w) {
  if (!ui::in_pass(ctx)) return {};
  Surface s(ctx);
  const ui::Rect r = detail::allocate(w, 21.0f);
  // The whole `w` × 21 box is clickable, not just the glyphs. The id comes from the text, so two
  // links with the same text need separate id scopes.
  ui::Response out = detail::sense_click(ctx, id_of(text), r);
  // The painted rectangle is kept because the underline spans the text as drawn, which may be
  // narrower than the box.
  const ui::Rect drawn = s.text(text, 11.0f, s.tokens.text, {r.min.x, centre(r).y}, 0);
  const float y = centre(r).y + 6.5f;
  s.painter.line({drawn.min.x, y}, {drawn.max.x, y}, 1.0f, out.hovered ? s.tokens.text_strong : s.tokens.text_muted);
  if (out.hovered) ctx.set_cursor_icon(ui::CursorIcon::pointing_hand);
  publish(ctx, out, ui::access::Role::link, text);
  return out;
}

void section_row(ui::Context& ctx, std::string_view label, const std::function<void()>& content) {
  if (!ui::in_pass(ctx)) return;
  advance(8.0f);
  {
    Surface s(ctx);
    const ui::Rect r = detail::allocate(100.0f, 23.0f);
    s.text(label, 11.5f, s.tokens.text_strong, {r.min.x, centre(r).y}, 0);
  }
  // SameLine works from the last item, here the label's box, so zero spacing starts the content
  // exactly 100 points from the row's left edge.
  ImGui::SameLine(0.0f, 0.0f);
  // Calling an empty std::function would throw, so a row without content draws just its label.
  if (content) content();
  advance(6.0f);
}

// [SECTION] Buttons and choosers

ui::Response dropdown_h(ui::Context& ctx, std::string_view id, std::string_view text, float w, float h) {
  if (!ui::in_pass(ctx)) return {};
  Surface s(ctx);
  const theme::Tokens& t = s.tokens;
  const ui::Rect r = detail::allocate(w, h);
  ui::Response out = detail::sense_click(ctx, id_of(id), r);
  s.painter.fill_rect(r, out.hovered ? t.hover_bg : t.field_bg);
  s.painter.stroke_rect(r, 1.0f, t.control_border, ui::StrokeAlign::inside);
  // With `w` = 100 from x = 0 the separator is at 82, the chevron is centred at 91 and the text is
  // clipped at 80.
  const float separator = r.max.x - k_dropdown_button;
  s.painter.line({separator, r.min.y}, {separator, r.max.y}, 1.0f, t.control_border);
  chevron_down(s.painter, {r.max.x - k_dropdown_button * 0.5f, centre(r).y}, t.icon);
  {
    // The clip surrounds the text alone, so a long value stops before the separator.
    ui::ClipScope clip(s.painter, {r.min, {separator - 2.0f, r.max.y}});
    s.text(text, 11.0f, t.text, {r.min.x + 7.0f, centre(r).y}, 0);
  }
  // The shown value doubles as the accessible name. name_combo can publish another name under the
  // same id afterwards.
  ui::access::Node node{out.id, ui::access::Role::combo_box, std::string(text)};
  ui::access::publish(ctx, std::move(node));
  return out;
}

ui::Response dropdown(ui::Context& ctx, std::string_view id, std::string_view text, float w) {
  return dropdown_h(ctx, id, text, w, 21.0f);
}

// The choice is reported in the frame it is made and not stored, so the caller must pass it back
// as `current` in the next frame for the button to show it.
std::optional<std::size_t> dropdown_list(ui::Context& ctx, std::string_view id, std::span<const std::string> items,
                                         std::optional<std::size_t> current, float w) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  // An index past the end, for instance after the list has shrunk, shows an empty text instead of
  // reading out of bounds.
  const std::string_view shown = current && *current < items.size() ? std::string_view(items[*current]) : "";
  const ui::Response r = dropdown(ctx, id, shown, w);
  // The popup's id is derived from the button's id, so drop-downs with distinct ids keep separate
  // open states.
  ui::combo::Menu menu = ui::combo::Menu::with_popup(ctx, ui::combo::popup_id(r.id), r);
  menu.width(w).max_height(k_dropdown_list_height);
  if (r.clicked && !menu.is_open(ctx)) menu.open(ctx);
  std::optional<std::size_t> chosen;
  (void)menu.show(
      ctx, [] {},
      [&] {
        for (std::size_t i = 0; i < items.size(); ++i) {
          // The index goes into the id scope, so items with equal texts remain separate entries.
          ui::scope::Id scoped{int(i)};
          ctx.want_glyphs(items[i]);
          // An empty `current` compares unequal to each index, so nothing is highlighted. The
          // Shown temporary lives until the condition has been evaluated, which keeps its c_str
          // valid during the call.
          if (ImGui::Selectable(rtl::Shown(ctx, items[i]).c_str(), current == i)) chosen = i;
        }
      },
      nullptr);
  return chosen;
}

ui::Response outline_button(ui::Context& ctx, std::string_view text, float w) {
  if (!ui::in_pass(ctx)) return {};
  Surface s(ctx);
  const theme::Tokens& t = s.tokens;
  const ui::Rect r = detail::allocate(w, 20.0f);
  ui::Response out = detail::sense_click(ctx, id_of(text), r);
  const ImRect bb = detail::im_rect(r);
  // `dragged` carries ImGui's held state and is tested first, since a pressed button is normally
  // hovered too and would otherwise show the hover fill.
  if (out.dragged)
    s.window->DrawList->AddRectFilled(bb.Min, bb.Max, detail::vertex(t.toggled_bg), 2.0f);
  else if (out.hovered)
    s.window->DrawList->AddRectFilled(bb.Min, bb.Max, detail::vertex(t.hover_bg), 2.0f);
  outline(*s.window->DrawList, bb, detail::vertex(t.control_border));
  s.text(text, 11.0f, t.text, centre(r), 1);
  publish(ctx, out, ui::access::Role::button, text);
  return out;
}

std::pair<bool, bool> button_pair(ui::Context& ctx, std::string_view first, std::string_view second) {
  if (!ui::in_pass(ctx)) return {false, false};
  // Measured before the first button, while the cursor is still at the row's start. A full width
  // of 192 gives two buttons of 91 with 10 between them.
  const float w = (full_width(ctx) - 10.0f) * 0.5f;
  const bool a = outline_button(ctx, first, w).clicked;
  ImGui::SameLine(0.0f, 10.0f);
  // Both results go into locals so that the second button is drawn even in the frame the first is
  // clicked.
  const bool b = outline_button(ctx, second, w).clicked;
  return {a, b};
}

// Draws the state it is given and does not flip it: the caller changes `on` after a click. The id
// comes from the icon's name, so the same icon twice in one id scope clashes.
ui::Response icon_toggle_sized(ui::Context& ctx, std::string_view icon, bool on, std::string_view tip, float w,
                               float h) {
  if (!ui::in_pass(ctx)) return {};
  Surface s(ctx);
  const theme::Tokens& t = s.tokens;
  const ui::Rect r = detail::allocate(w, h);
  ui::Response out = detail::sense_click(ctx, id_of(icon), r);
  const ImRect bb = detail::im_rect(r);
  if (on) {
    s.window->DrawList->AddRectFilled(bb.Min, bb.Max, detail::vertex(t.toggled_bg), 2.0f);
    outline(*s.window->DrawList, bb, detail::vertex(t.toggled_border));
  } else if (out.hovered) {
    s.window->DrawList->AddRectFilled(bb.Min, bb.Max, detail::vertex(t.hover_bg), 2.0f);
  }
  // The icon is a square limited by the height, with 2 points free above and below: 21 high gives
  // 17, 16 high gives 12. The width plays no part, so a very narrow `w` lets the icon overhang.
  const float side = std::min(h - 4.0f, 17.0f);
  const ui::Vec2 c = centre(r);
  icons::paint(s.painter, {{c.x - side * 0.5f, c.y - side * 0.5f}, {c.x + side * 0.5f, c.y + side * 0.5f}}, icon,
               on ? t.text_strong : t.icon);
  // An icon has no readable text, so the tooltip serves as the accessible name, with the icon's
  // own name as the fallback.
  publish(ctx, out, ui::access::Role::button, tip.empty() ? icon : tip, on);
  if (!tip.empty() && out.hovered) tooltip(ctx, tip);
  return out;
}

ui::Response icon_toggle(ui::Context& ctx, std::string_view icon, bool on, std::string_view tip) {
  return icon_toggle_sized(ctx, icon, on, tip, 23.0f, 21.0f);
}

ui::Response checkbox(ui::Context& ctx, std::string_view label, bool& checked) {
  if (!ui::in_pass(ctx)) return {};
  Surface s(ctx);
  const theme::Tokens& t = s.tokens;
  // The label is part of the clickable area. The 18 points in front hold the box, which spans 0.5
  // to 12.5, and a gap of 5.5.
  const ui::Rect r = detail::allocate(text_width(ctx, label, 11.0f) + 18.0f, 21.0f);
  ui::Response out = detail::sense_click(ctx, id_of(label), r);
  // Flipped before painting, so the box and the published node already show the new state in the
  // frame of the click.
  if (out.clicked) {
    checked = !checked;
    out.changed = true;
  }
  const ui::Vec2 c{r.min.x + 6.5f, centre(r).y};
  const ImRect box({c.x - 6.0f, c.y - 6.0f}, {c.x + 6.0f, c.y + 6.0f});
  if (checked) {
    s.window->DrawList->AddRectFilled(box.Min, box.Max, detail::vertex(t.icon), 2.0f);
    // The tick's points are offsets within the 12 × 12 box: down to the low corner, then up to the
    // right.
    const ui::Vec2 mark[] = {{box.Min.x + 2.5f, box.Min.y + 6.0f},
                             {box.Min.x + 5.0f, box.Min.y + 8.5f},
                             {box.Min.x + 9.5f, box.Min.y + 3.5f}};
    s.painter.polyline(mark, 1.5f, t.panel_bg);
  } else {
    outline(*s.window->DrawList, box, detail::vertex(t.control_border));
  }
  s.text(label, 11.0f, t.text, {r.min.x + 18.0f, c.y}, 0);
  publish(ctx, out, ui::access::Role::check_box, label, checked);
  return out;
}

std::optional<std::size_t> segmented(ui::Context& ctx, std::span<const std::string> labels, std::size_t selected,
                                     float w) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  Surface s(ctx);
  const theme::Tokens& t = s.tokens;
  // 1.
  const ui::Rect r = detail::allocate(w, 20.0f);
  // Guards the division: with no labels the loop does not run and just the empty frame is drawn.
  const float each = labels.empty() ? 0.0f : w / float(labels.size());
  // Segment ids come from this seed and the label, not the index. Labels must therefore differ
  // within a control, and two controls sharing labels need separate id scopes.
  const ui::WidgetId seg = detail::combine(s.window->IDStack.back(), "seg");
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Both edges are computed from the index instead of a running sum, so neighbours share the
    // same edge and rounding does not build up. With `w` = 100 and three labels, segment 1 runs
    // from about 33.3 to 66.7.
    const ui::Rect part{{r.min.x + each * float(i), r.min.y}, {r.min.x + each * float(i + 1), r.max.y}};
    // 2.
    const ui::Response pr = detail::sense_click(ctx, detail::combine(seg, labels[i]), part);
    // A click on the segment already selected is reported as well, and a `selected` past the end
    // highlights none.
    if (pr.clicked) clicked = i;
    // 3.
    const bool on = i == selected;
    if (on)
      s.painter.fill_rect(part, t.toggled_bg);
    else if (pr.hovered)
      s.painter.fill_rect(part, t.hover_bg);
    // The fill marks the selected segment; the accent on it is unreadable in the light themes.
    s.text(labels[i], 11.0f, on ? t.text_strong : t.text, centre(part), 1);
    // 4.
    if (i > 0) s.painter.line({part.min.x, part.min.y}, {part.min.x, part.max.y}, 1.0f, t.control_border);
    publish(ctx, pr, ui::access::Role::button, labels[i], on);
  }
  // Drawn after the loop so that the segment fills do not cover the frame.
  s.painter.stroke_rect(r, 1.0f, t.control_border, ui::StrokeAlign::inside);
  // 5.
  return clicked;
}

ui::Response more_options(ui::Context& ctx, std::string_view language) {
  if (!ui::in_pass(ctx)) return {};
  Surface s(ctx);
  const ui::Rect strip = detail::allocate(available_width(), 14.0f);
  // The target is 22 wide and ends 4 points short of the right edge. The rest of the strip does
  // not react.
  const ui::Rect area{{strip.max.x - 26.0f, strip.min.y}, {strip.max.x - 4.0f, strip.max.y}};
  const std::string_view label = i18n::tr(language, "More Options");
  // A fixed id, unlike the translated label, stays the same when the language changes.
  ui::Response out = detail::sense_click(ctx, id_of("##more_options"), area);
  const ui::Premul colour = out.hovered ? s.tokens.text_strong : s.tokens.icon;
  // The centres lie at 4, 11 and 18 across the 22-point area, leaving 4 points on either side.
  for (int i = 0; i < 3; ++i) s.painter.fill_circle({area.min.x + 4.0f + 7.0f * float(i), centre(area).y}, 1.9f, colour);
  publish(ctx, out, ui::access::Role::button, label);
  if (out.hovered) tooltip(ctx, label);
  return out;
}

ui::Response swatch_chip(ui::Context& ctx, std::string_view id, const Paint& paint, float side) {
  if (!ui::in_pass(ctx)) return {};
  Surface s(ctx);
  const ui::Rect r = detail::allocate(side, side);
  ui::Response out = detail::sense_click(ctx, id_of(id), r);
  paint_chip(s.painter, r, paint);
  // Stroked after the chip, which would otherwise paint over the outline.
  s.painter.stroke_rect(r, 1.0f, s.tokens.border, ui::StrokeAlign::inside);
  return out;
}

}  // namespace vt::app_ui::widgets
