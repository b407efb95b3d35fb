/*
 * Supplies what the dialog's panes share when they draw: colours taken from the ImGui style, size
 * rules, text measuring and cutting, tagged buttons, the row placer and the painted icons. Text is
 * put into visual order first, then measured in parts, cut if it is too wide, and painted left to
 * right. Positions are worked out from the dialog's start side and mirrored at the last step, so
 * callers use one set of coordinates for both reading directions. The row placer and the buttons
 * work through ImGui's cursor, so an item has to be placed before it is submitted.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app-ui/dialogs/shortcuts/view/draw.h"
#include "app-ui/dialogs/shortcuts/view/paint.h"
#include "plait_i18n/fmt.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/theme.h"

namespace vt::keymap::ui::view {

namespace vui = vt::ui;

namespace {

vui::Vec2 centre(vui::Rect r) { return {(r.min.x + r.max.x) / 2.0f, (r.min.y + r.max.y) / 2.0f}; }

float text_width(std::string_view t) {
  // An empty view may hold a null pointer, and ImGui searches for a terminator when the end
  // pointer is null. The explicit end below also lets unterminated views be measured.
  if (t.empty()) return 0.0f;
  return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x;
}

float parts_width(const std::vector<Part>& parts) {
  float w = 0.0f;
  for (const Part& p : parts) w += text_width(p.text);
  return w;
}

// Steps over one UTF-8 character: past the lead byte, then past continuation bytes (10xxxxxx). For
// a two-byte character at 0 it returns 2. `at` must be below the size, which the callers' loops
// check first.
std::size_t next_char(std::string_view s, std::size_t at) {
  ++at;
  while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
  return at;
}

std::size_t char_count(const std::vector<Part>& parts) {
  std::size_t n = 0;
  for (const Part& p : parts)
    for (std::size_t i = 0; i < p.text.size(); i = next_char(p.text, i)) ++n;
  return n;
}

/// The parts with their first `n` characters (counted across parts) removed.
std::vector<Part> drop_front(const std::vector<Part>& parts, std::size_t n) {
  std::vector<Part> out;
  // `n` runs down across the parts: dropping 3 from "ab", "cd" uses up "ab" and one character of
  // "cd", leaving "d". Parts that end up empty are left out.
  for (const Part& p : parts) {
    std::size_t at = 0;
    while (n > 0 && at < p.text.size()) {
      at = next_char(p.text, at);
      --n;
    }
    if (at < p.text.size()) out.push_back({p.text.substr(at), p.color});
  }
  return out;
}

/// The parts cut after their first `n` characters.
std::vector<Part> keep_front(const std::vector<Part>& parts, std::size_t n) {
  std::vector<Part> out;
  for (const Part& p : parts) {
    // Stops before a part that would contribute nothing, so the last part kept is the one that was
    // cut and its colour can be given to the ellipsis.
    if (n == 0) break;
    std::size_t at = 0;
    while (n > 0 && at < p.text.size()) {
      at = next_char(p.text, at);
      --n;
    }
    out.push_back({p.text.substr(0, at), p.color});
  }
  return out;
}

constexpr std::string_view k_ellipsis = "\u2026";

}  // namespace

// [SECTION] Visuals

vui::Visuals current_visuals() {
  const ImGuiStyle& s = ImGui::GetStyle();
  // ImGui style colours have straight alpha, while the toolkit's are premultiplied, so each
  // channel is scaled by alpha, clamped and rounded. Red 1.0 at alpha 0.5 gives 128.
  const auto premul = [](const ImVec4& c) {
    const auto ch = [&](float v) { return static_cast<std::uint8_t>(std::clamp(v * c.w, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return vui::Premul{ch(c.x), ch(c.y), ch(c.z), static_cast<std::uint8_t>(std::clamp(c.w, 0.0f, 1.0f) * 255.0f + 0.5f)};
  };
  vui::Visuals v;
  v.widgets = vui::theme::from_style(s);
  v.weak_text_color = premul(s.Colors[ImGuiCol_TextDisabled]);
  v.selection_bg = premul(s.Colors[ImGuiCol_Header]);
  v.selection_stroke = {premul(s.Colors[ImGuiCol_NavHighlight])};
  v.extreme_bg = premul(s.Colors[ImGuiCol_FrameBg]);
  v.warn_fg = premul(ImVec4(1.0f, 0.75f, 0.2f, 1.0f));
  v.error_fg = premul(ImVec4(1.0f, 0.35f, 0.3f, 1.0f));
  v.corner_radius = s.FrameRounding;
  v.item_spacing = {s.ItemSpacing.x, s.ItemSpacing.y};
  return v;
}

// [SECTION] Geometry

vui::Rect dialog_rect(vui::Rect available) noexcept {
  // Finiteness is tested before clamping because a NaN would pass through `std::clamp` unchanged.
  // A finite negative side becomes 0, not the fallback.
  const auto side = [](float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 4096.0f) : fallback; };
  const vui::Vec2 at{std::isfinite(available.min.x) ? available.min.x : 0.0f,
                     std::isfinite(available.min.y) ? available.min.y : 0.0f};
  return {at, {at.x + side(available.width(), 800.0f), at.y + side(available.height(), 600.0f)}};
}

bool bars_changed(float stored, float measured) noexcept { return std::fabs(measured - stored) > 0.5f; }

// The smallest of 45% of the height, 320, and what remains after 160 is set aside for the rest.
// 500 gives 225, 800 gives 320, and 280 gives 120. Below 160 the result is negative, so it must be
// compared with a minimum before it is used as a size.
float keyboard_height(float h) noexcept { return std::fmin(std::fmin(0.45f * h, 320.0f), h - 160.0f); }

// [SECTION] Texts

OneLine Draw::one_line(const std::vector<Part>& parts, float max_width) const {
  // Finds the cut by binary search over character counts, measuring each candidate together with
  // the ellipsis. A negative width counts as zero; the ellipsis is then still returned, even
  // though it is wider than the limit.
  const float m = std::fmax(max_width, 0.0f);
  OneLine whole{parts, parts_width(parts), false};
  // Half a point of slack keeps float rounding from cutting a line that was given exactly its own
  // width.
  if (whole.width <= m + 0.5f) return whole;
  const std::size_t total = char_count(parts);
  const vui::Premul first = parts.empty() ? text_color() : parts.front().color;
  const float dots = text_width(k_ellipsis);
  if (!env.text.rtl()) {
    // The longest front that fits with the ellipsis after it.
    std::size_t lo = 0, hi = total;
    while (lo < hi) {
      // Rounds up because `lo = mid` must move forward: with lo 0 and hi 1, rounding down would
      // give 0 and never end.
      const std::size_t mid = (lo + hi + 1) / 2;
      if (parts_width(keep_front(parts, mid)) + dots <= m + 0.5f) lo = mid;
      else hi = mid - 1;
    }
    std::vector<Part> kept = keep_front(parts, lo);
    // With nothing kept there is no last part to take a colour from, so the ellipsis takes that of
    // the first original part.
    const vui::Premul last = kept.empty() ? first : kept.back().color;
    kept.push_back({std::string(k_ellipsis), last});
    return {kept, parts_width(kept), true};
  }
  // Right to left: the parts are in visual order, so the logical end is at the visual start.
  std::size_t lo = 1, hi = std::max<std::size_t>(total, 1);
  const auto fits = [&](std::size_t n) {
    return dots + parts_width(drop_front(parts, n)) <= m + 0.5f;
  };
  while (lo < hi) {
    // Rounds down here, the opposite of the search above, because this time `hi` is the bound set
    // to `mid`.
    const std::size_t mid = lo + (hi - lo) / 2;
    if (fits(mid)) hi = mid;
    else lo = mid + 1;
  }
  std::vector<Part> kept{{std::string(k_ellipsis), first}};
  for (Part& p : drop_front(parts, lo)) kept.push_back(std::move(p));
  return {kept, parts_width(kept), true};
}

// Joins pieces that are already in visual order. Right to left, the pieces are reversed and the
// separator is flipped, so "File", " › ", "Open" becomes "Open ‹ File".
std::string Draw::joined(std::vector<std::string> parts) const {
  if (env.text.rtl()) {
    std::ranges::reverse(parts);
    for (std::string& p : parts)
      if (p == " \u203A ") p = " \u2039 ";
  }
  std::string out;
  for (const std::string& p : parts) out += p;
  return out;
}

std::string Draw::path_text(const std::vector<std::string>& segments) const {
  std::vector<std::string> parts;
  for (const std::string& s : segments) {
    // The separator is an element of its own, spelled exactly as `joined` compares it; merged into
    // a segment it would not be flipped.
    if (!parts.empty()) parts.emplace_back(" \u203A ");
    parts.push_back(vis(env.text.segment(s)));
  }
  return joined(std::move(parts));
}

std::string Draw::scope_name(std::string_view scope) const {
  return scope == "Application" ? ui("Application") : env.text.segment(scope);
}

std::string Draw::binding_text(const Binding& binding, const std::optional<std::string>& scope) const {
  std::string chord = trigger_text(env.text, binding.trigger, env.keymap.platform());
  // The scope is added when the binding has one that differs from the scope given. With no scope
  // given, a scoped binding always names its own.
  if (binding.scope && (!scope || binding.scope->name() != *scope))
    return plait_i18n::fmt(ui("{chord} ({scope})"), {{"chord", chord}, {"scope", scope_name(binding.scope->name())}});
  return chord;
}

std::string Draw::label_of(const CommandRef& command) const {
  // A command the keymap does not know is still shown, by its id.
  if (const Bindable* b = env.keymap.bindable(command)) return env.text.command(*b);
  return command.id();
}

float Draw::button_width(std::string_view text) const {
  const ImGuiStyle& s = ImGui::GetStyle();
  // Never narrower than the frame height, so a very short label still gets a button at least as
  // wide as it is high.
  return std::fmax(text_width(vis(text)) + 2.0f * s.FramePadding.x, ImGui::GetFrameHeight());
}

// The prefixes keep a menu and a panel of the same name apart in the tags. An extra area's name is
// used bare.
std::string Draw::area_key(const AreaId& area) {
  switch (area.kind) {
    case AreaId::Kind::All: return "all";
    case AreaId::Kind::Menu: return "menu." + area.name;
    case AreaId::Kind::Tools: return "tools";
    case AreaId::Kind::Panel: return "panel." + area.name;
    case AreaId::Kind::Other: return "other";
    case AreaId::Kind::Extra: return area.name;
    case AreaId::Kind::Fixed: return "fixed";
  }
  return "all";
}

void Draw::tag(const AreaId& area, vui::Rect rect, std::string_view text) const {
  tagged("shortcuts.area." + area_key(area), rect, text);
}

void Draw::tagged(std::string_view name, vui::Rect rect, std::string_view label) const {
  if (env.options.tag_hook) env.options.tag_hook(name, rect, label);
}

// Goes through `joined` so that the sign stands at the reading start, which is on the right in a
// right-to-left dialog.
std::string Draw::warned(std::string_view text) const { return joined({"\u26A0", " ", std::string(text)}); }

// [SECTION] Drawing

float Draw::lead(vui::Rect rect, float x, float width) const {
  // In a rectangle from 0 to 100, an item at 10 that is 30 wide moves to 60 and covers 60 to 90,
  // keeping its distance of 10 from the opposite edge.
  return env.text.rtl() ? rect.max.x - (x - rect.min.x) - width : x;
}

void Draw::paint(ImDrawList& list, vui::Vec2 at, const OneLine& line) const {
  float x = at.x;
  for (const Part& p : line.parts) {
    list.AddText({x, at.y}, col(p.color), p.text.data(), p.text.data() + p.text.size());
    x += text_width(p.text);
  }
}

OneLine Draw::label(vui::Rect rect, float x, const std::string& text, vui::Premul color, float max_width) const {
  // Cut before it is placed, because mirroring needs the final width. The line is returned so that
  // the caller can see whether it was cut.
  OneLine line = one_line({{text, color}}, max_width);
  const float y = rect.min.y + (rect.height() - ImGui::GetTextLineHeight()) / 2.0f;
  paint(*ImGui::GetWindowDrawList(), {lead(rect, x, line.width), y}, line);
  return line;
}

bool Draw::button(bool enabled, const std::string& label, std::string_view tag_name) const {
  ImGui::BeginDisabled(!enabled);
  // ImGui hides what follows "##" but uses it for the item's identity, so equal labels with
  // different tags stay separate buttons.
  const std::string shown = vis(label) + "##" + std::string(tag_name);
  const bool clicked = ImGui::Button(shown.c_str());
  ImGui::EndDisabled();
  const vui::Rect rect{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                       {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
  tagged(tag_name, rect, label);
  return clicked && enabled;
}

vui::Response Draw::icon_button(vui::WidgetId button_id, vui::Rect rect, const std::string& label, bool selected,
                                bool enabled, const IconPainter& painter) const {
  // A disabled button does not interact and reports an empty response, but it is still drawn and
  // published for accessibility.
  vui::Response r = enabled ? vui::interact(ctx, button_id, rect, vui::Sense::clicks()) : vui::Response{};
  r.rect = rect;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  vui::buttons::IconLook look = icons.visuals(selected, r.hovered, r.dragged);
  if (!enabled) {
    look = icons.idle;
    const vui::Premul w = weak_color();
    // Alpha is scaled along with the colour channels, so the colour stays validly premultiplied:
    // 255 becomes 153.
    const auto dim = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 0.6)); };
    look.icon = {dim(w.r), dim(w.g), dim(w.b), dim(w.a)};
  }
  if (look.fill.a != 0) list.AddRectFilled(im(rect.min), im(rect.max), col(look.fill), look.corner_radius.nw);
  // The stroke is capped at half the shorter side, so that it cannot grow thicker than a tiny
  // button.
  if (look.stroke.width > 0.0f && look.stroke.color.a != 0)
    list.AddRect(im(rect.min), im(rect.max), col(look.stroke.color), look.corner_radius.nw, 0,
                 std::fmin(look.stroke.width, std::fmin(rect.width(), rect.height()) / 2.0f));
  painter(list, rect, look.icon);
  vui::access::publish(ctx, vui::access::Node{.id = button_id, .role = vui::access::Role::button, .label = label,
                                              .selected = selected, .enabled = enabled});
  // The label goes in as an argument, not as the format, so a percent sign in it is shown as it
  // is.
  if (r.hovered) ImGui::SetTooltip("%s", vis(label).c_str());
  if (!enabled) r.clicked = false;
  return r;
}

// [SECTION] Rows of items

Flow::Flow(const Draw& draw, vui::Rect over, bool wraps)
    : d(draw), area(over), wrap(wraps), x(over.min.x), y(ImGui::GetCursorScreenPos().y), h(ImGui::GetFrameHeight()) {}

// `x` stays in start-side coordinates and just the returned rectangle is mirrored. With an area
// from 0 to 100 and a gap of 8, a 60-wide item moves `x` to 68, and a 40-wide one then wraps
// because 108 exceeds 100.
vui::Rect Flow::place(float w) {
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  // The first item on a line never wraps, so one wider than the area overflows instead of leaving
  // an empty line above it.
  if (wrap && x > area.min.x && x + w > area.max.x) new_line();
  const float start = d.lead(area, x, w);
  x += w + gap;
  ImGui::SetCursorScreenPos({start, y});
  return {{start, y}, {start + w, y + h}};
}

void Flow::new_line() {
  x = area.min.x;
  y += h + ImGui::GetStyle().ItemSpacing.y;
}

bool Flow::button(bool enabled, const std::string& label, std::string_view tag) {
  (void)place(d.button_width(label));
  return d.button(enabled, label, tag);
}

void Flow::text(const std::string& shown, std::optional<vui::Premul> color) {
  // `shown` must already be in visual order. It is painted straight to the draw list, so it makes
  // no ImGui item to hover or query.
  const vui::Rect r = place(text_width(shown));
  const float top = r.min.y + (r.height() - ImGui::GetTextLineHeight()) / 2.0f;
  const vui::Premul c = color ? *color : d.text_color();
  ImGui::GetWindowDrawList()->AddText({r.min.x, top}, col(c), shown.data(), shown.data() + shown.size());
}

void Flow::end() const {
  ImGui::SetCursorScreenPos({area.min.x, y + h});
  // Submits an empty item, because moving the cursor alone does not make ImGui count the row in
  // the window's content size.
  ImGui::Dummy({0.0f, 0.0f});
}

// [SECTION] Icons

void paint_plus(ImDrawList& list, vui::Rect rect, vui::Premul color) {
  const vui::Vec2 c = centre(rect);
  const float r = std::fmin(rect.width(), rect.height()) / 4.0f;
  list.AddLine({c.x, c.y - r}, {c.x, c.y + r}, col(color), 1.5f);
  list.AddLine({c.x - r, c.y}, {c.x + r, c.y}, col(color), 1.5f);
}

void paint_cross(ImDrawList& list, vui::Rect rect, vui::Premul color) {
  const vui::Vec2 c = centre(rect);
  const float r = 0.45f * std::fmin(rect.width(), rect.height()) / 2.0f;
  list.AddLine({c.x - r, c.y - r}, {c.x + r, c.y + r}, col(color), 1.5f);
  list.AddLine({c.x - r, c.y + r}, {c.x + r, c.y - r}, col(color), 1.5f);
}

void paint_reset(ImDrawList& list, vui::Rect rect, vui::Premul color) {
  const vui::Vec2 c = centre(rect);
  const float r = 0.55f * std::fmin(rect.width(), rect.height()) / 2.0f;
  ImVec2 arc[13];
  for (int i = 0; i <= 12; ++i) {
    // Starts at the top and sweeps 1.6π, or 288 degrees, clockwise on screen since y grows
    // downwards. The 72 degrees left open set it apart from a circle.
    const float a = -std::numbers::pi_v<float> / 2.0f + (float(i) / 12.0f) * 1.6f * std::numbers::pi_v<float>;
    arc[i] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  list.AddPolyline(arc, 13, col(color), 0, 1.5f);
  // The arrowhead sits where the arc starts, its two strokes opening to the right so that it
  // points left, against the sweep.
  const ImVec2 s{c.x, c.y - r};
  list.AddLine(s, {s.x + 0.6f * r, s.y - 0.35f * r}, col(color), 1.5f);
  list.AddLine(s, {s.x + 0.5f * r, s.y + 0.45f * r}, col(color), 1.5f);
}

void paint_keyboard(ImDrawList& list, vui::Rect rect, vui::Premul color) {
  const vui::Vec2 c = centre(rect);
  const float bw = 0.7f * rect.width(), bh = 0.5f * rect.height();
  const float l = c.x - bw / 2.0f, t = c.y - bh / 2.0f, r = c.x + bw / 2.0f, b = c.y + bh / 2.0f;
  list.AddRect({l, t}, {r, b}, col(color), 2.0f, 0, 1.2f);
  // The divisor 4.5 centres the four columns: they fall at about 0.17, 0.39, 0.61 and 0.83 of the
  // body's width, in two rows.
  for (const float k : {0.75f, 1.75f, 2.75f, 3.75f})
    for (const float y : {t + 0.25f * bh, t + 0.5f * bh}) list.AddCircleFilled({l + k * bw / 4.5f, y}, 0.9f, col(color));
  list.AddLine({l + 0.3f * bw, b - 0.22f * bh}, {r - 0.3f * bw, b - 0.22f * bh}, col(color), 1.2f);
}

}  // namespace vt::keymap::ui::view
