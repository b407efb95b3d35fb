/*
 * Turns colours and gradients into painted pixels and lets the user mix colours on channel tracks
 * and an HSV spectrum. Code that has a context gets a colour's RGB from display_rgb, which answers
 * from a per-context memo emptied when the colour settings or the active state change; byte
 * helpers then truncate and premultiply the result. The interactive pieces are immediate mode: a
 * call lays out its rectangle, reads the pointer, paints and returns what the user did in that
 * frame. What must last between frames, such as the memo and a number being edited, sits in the
 * context's temporary memory.
 */
#include "app-ui/panels/color_primitives.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/chrome/controls/color_target.h"
#include "app-ui/panels/swatches/swatch_rows.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "color/settings.h"
#include "ui/access.h"
#include "ui/dnd.h"
#include "ui/interact.h"
#include "ui/layers.h"
#include "ui/memory.h"

namespace vt::app_ui::panels::swatches {
namespace {

using Json = base::json::Value;
using properties::paint_here;

// [SECTION] The display memo

/// A colour's model and component bits: equal keys convert equally under one settings generation.
struct ColorKey {
  // The index of the active alternative in the colour's variant. It keeps two models with the same
  // numbers apart, since they convert differently.
  std::size_t model = 0;
  // Float bit patterns, not floats, so equality is exact and a NaN component still equals itself.
  // Compared as floats, a NaN colour would never be found again and would be converted on each
  // lookup. Slots a model doesn't use stay 0.
  std::array<std::uint32_t, 4> bits{};
  friend bool operator==(const ColorKey&, const ColorKey&) = default;
};
struct ColorKeyHash {
  std::size_t operator()(const ColorKey& k) const noexcept {
    // The model seeds the hash and each component is xored in before a multiply, so the order of
    // components matters: swapping r and g gives another hash in general. Collisions cost time but
    // not correctness, because the map still compares whole keys.
    std::uint64_t h = 1469598103934665603ull ^ k.model;
    for (const std::uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return std::size_t(h);
  }
};
ColorKey key_of(const color::Color& c) {
  ColorKey k{c.value.index(), {}};
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, color::Color::Rgb>)
          k.bits = {std::bit_cast<std::uint32_t>(v.r), std::bit_cast<std::uint32_t>(v.g),
                    std::bit_cast<std::uint32_t>(v.b), 0};
        else if constexpr (std::is_same_v<V, color::Color::Cmyk>)
          k.bits = {std::bit_cast<std::uint32_t>(v.c), std::bit_cast<std::uint32_t>(v.m),
                    std::bit_cast<std::uint32_t>(v.y), std::bit_cast<std::uint32_t>(v.k)};
        else
          k.bits = {std::bit_cast<std::uint32_t>(v.k), 0, 0, 0};
      },
      c.value);
  return k;
}

struct DisplayMemo {
  // The largest value stands for "no generation yet", so the first lookup sees a mismatch and
  // takes over the current generation and state.
  std::uint64_t generation = std::numeric_limits<std::uint64_t>::max();
  /// The state the entries were converted under. The same settings confirmed again after their
  /// profile was registered anew resolve to a new state without a new generation; holding it keeps
  /// its address from being reused by a later one.
  std::shared_ptr<const color::Cms> cms;
  bool on = true;
  DisplayMemoStats stats;
  std::unordered_map<ColorKey, color::Float3, ColorKeyHash> entries;
};
// The memo is created on first use and lives in the context's memory. Callers get a reference to
// the stored object, so what they change is kept for later frames.
DisplayMemo& memo(ui::Context& ctx) {
  return ctx.memory().temporary_or(ui::MemoryId::of("color_display_memo"), DisplayMemo{});
}

// The opaque test uses the untruncated product: opacity 0.997 gives 254.235, which exceeds 254 and
// paints as 255, although unit_byte alone would say 254. Opacity 0.5 gives alpha 127, and a full
// channel is then premultiplied to 127. An opacity that is NaN, negative or below 1/255 yields the
// empty colour before any channel is computed.
ui::Premul color32_of(const color::Float3& rgb, float opacity) {
  const float a255 = opacity * 255.0f;
  const std::uint8_t a = unit_byte(opacity);
  if (a == 0) return {};
  const std::uint8_t r = unit_byte(rgb[0]), g = unit_byte(rgb[1]), b = unit_byte(rgb[2]);
  if (a255 > 254.0f) return {r, g, b, 255};
  return {premultiply(r, a), premultiply(g, a), premultiply(b, a), a};
}

/// `t` along `from` to `to`.
float along(float from, float to, float t) { return from + (to - from) * t; }

}  // namespace

// [SECTION] Display colours

std::uint8_t unit_byte(float v) noexcept {
  const float x = v * 255.0f;
  // Written as a negated comparison so that NaN, for which each comparison is false, also returns
  // 0. Both limits are tested before the cast because converting an out-of-range float to an
  // integer is undefined. Example: 0.5 gives 127.5 and so 127.
  if (!(x > 0.0f)) return 0;
  if (x >= 255.0f) return 255;
  return std::uint8_t(x);
}

std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) noexcept {
  // Divides by 255 to the nearest integer with shifts alone. For c 200 and a 128, p is 25728, p >>
  // 8 is 100, and 25828 >> 8 is 100, where the exact quotient is 100.39. The largest input, 255
  // and 255, gives 255, so the result fits a byte.
  const unsigned p = unsigned(c) * unsigned(a) + 128u;
  return std::uint8_t((p + (p >> 8)) >> 8);
}

// Without a context there is no memo to ask, so this overload converts on each call. The
// thumbnails use it.
ui::Premul color32(const color::Color& colour, float opacity) { return color32_of(colour.to_rgb(), opacity); }

ui::Premul color32(ui::Context& ctx, const color::Color& colour, float opacity) {
  return color32_of(display_rgb(ctx, colour), opacity);
}

color::Float3 display_rgb(ui::Context& ctx, const color::Color& colour) {
  DisplayMemo& m = memo(ctx);
  ++m.stats.lookups;
  // Read before converting: a settings change during the conversion leaves an old generation behind.
  const std::uint64_t generation = color::generation();
  std::shared_ptr<const color::Cms> cms = color::active();
  // The state is compared as well as the generation, since either can change alone. A full map is
  // dropped whole, even if it holds the wanted colour, which bounds its size without tracking the
  // age of entries.
  if (generation != m.generation || cms != m.cms || m.entries.size() >= k_memo_entries) {
    m.entries.clear();
    m.generation = generation;
    m.cms = std::move(cms);
  }
  const ColorKey key = key_of(colour);
  // With the memo off, neither this search nor the insertion below happens, yet both counters
  // still run. Lookups minus conversions is therefore the number of hits.
  if (m.on)
    if (const auto it = m.entries.find(key); it != m.entries.end()) return it->second;
  ++m.stats.conversions;
  const color::Float3 rgb = colour.to_rgb();
  if (m.on) m.entries.emplace(key, rgb);
  return rgb;
}

DisplayMemoStats display_memo_stats(ui::Context& ctx) { return memo(ctx).stats; }

void set_display_memo(ui::Context& ctx, bool on) {
  DisplayMemo& m = memo(ctx);
  // The entries go in both directions, so a memo turned on again starts empty. The counters are
  // kept; a measurement has to take the difference between two readings.
  m.on = on;
  m.entries.clear();
}

// [SECTION] Gradient previews

void thumbnail(ui::Painter& p, ui::Rect r, const color::Gradient& gradient, ui::Premul outline) {
  constexpr int n = 32;
  if (gradient.kind == color::GradientKind::radial) {
    // The largest disc reaches the corners of a square preview, half the width times the square
    // root of 2, and so spills over its sides. The clip cuts that off and ends with this branch,
    // before the outline is drawn.
    const ui::ClipScope clip(p, r);
    const ui::Vec2 c{(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
    const float radius = r.width() * 0.5f * 1.4142135f;
    // Runs from k = 33 down to 2, so that smaller discs land on top of larger ones. The first has
    // the full radius (32/32) and the sample at 31.5/32; the last has 1/32 of the radius and the
    // sample at 0.5/32.
    for (int k = n + 1; k >= 2; --k) {
      const color::RampEntry e = gradient.sample((float(k - 2) + 0.5f) / float(n));
      p.fill_circle(c, radius * float(k - 1) / float(n), color32(e.color, e.opacity));
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const color::RampEntry e = gradient.sample((float(i) + 0.5f) / float(n));
      // Each strip reaches half a point into the next, so that no hairline of background shows
      // between two strips with fractional edges.
      p.fill_rect({{r.min.x + r.width() * float(i) / float(n), r.min.y},
                   {r.min.x + r.width() * float(i + 1) / float(n) + 0.5f, r.max.y}},
                  color32(e.color, e.opacity));
    }
  }
  p.stroke_rect(r, 1.0f, outline, ui::StrokeAlign::inside);
}

void drag_gradient_thumbnail(ui::Context& ctx, const ui::Response& preview, const color::Gradient& gradient,
                             std::string_view name, const theme::Tokens& tokens) {
  // ImGui reports a drag once the pointer has passed its threshold, so a plain click carries
  // nothing. The check for a held gradient keeps the payload from being started again on each
  // frame of the drag.
  if (preview.dragged && ImGui::IsMouseDragging(0) && !ui::dnd::held<GradientDrag>(ctx))
    ui::dnd::start(ctx, GradientDrag{std::string(name)});
  const GradientDrag* carried = ui::dnd::held<GradientDrag>(ctx);
  // Several previews may call this in one frame while one gradient is carried. The name picks the
  // one that draws the thumbnail, so names have to be distinct among the previews shown.
  if (!carried || carried->name != name || !ImGui::IsMousePosValid()) return;
  const ImVec2 at = ImGui::GetIO().MousePos;
  const ui::Rect square{{at.x + 8.0f, at.y + 8.0f}, {at.x + 26.0f, at.y + 26.0f}};
  const ui::LayerScope layer(ctx, {ui::Band::tooltip, ImGui::GetID("gradient_drag")}, square, false);
  if (layer) paint_here(ctx, [&](ui::Painter& p) { thumbnail(p, square, gradient, tokens.divider_strong); });
}

// [SECTION] The ramp's drag

std::optional<LiveDrag> live_drag(const std::optional<LiveDrag>& drag, std::size_t stops) noexcept {
  if (!drag) return std::nullopt;
  std::size_t last = drag->mark.index;
  // Saturating: the largest index must not wrap to stop 0 and keep a drag on a removed stop.
  if (drag->mark.kind == RampSel::Kind::midpoint)
    last = last == std::numeric_limits<std::size_t>::max() ? last : last + 1;
  // With 3 stops, stop 2 and midpoint 1 are kept, as both need stop 2 to exist. Midpoint 2 needs
  // stop 3, so that drag is dropped.
  if (last < stops) return drag;
  return std::nullopt;
}

// [SECTION] Channels

ui::Premul cmyk_ramp(ui::Context& ctx, std::size_t channel, float t) {
  std::array<float, 4> inks{};
  // The checked access throws for a channel above 3 instead of writing past the four inks.
  inks.at(channel) = t;
  const color::Float3 rgb = display_rgb(ctx, color::Color::cmyk(inks[0], inks[1], inks[2], inks[3]));
  return {unit_byte(rgb[0]), unit_byte(rgb[1]), unit_byte(rgb[2]), 255};
}

ui::Premul primary_ramp(std::size_t channel, float t) noexcept {
  ui::Premul c{0, 0, 0, 255};
  const std::uint8_t v = unit_byte(t);
  // A channel other than 0 or 1 counts as blue; unlike cmyk_ramp, nothing is thrown for a large
  // index.
  if (channel == 0) c.r = v;
  else if (channel == 1) c.g = v;
  else c.b = v;
  return c;
}

// The letter serves as label, ImGui ID and part of the memory key, so it must differ between rows
// in the same ID scope. The index matters for the track's colours alone. The track writes the
// value while it is dragged, the number field writes it when the edit ends, and the return value
// tells the caller when to store it.
bool channel(ui::Context& ctx, std::string_view letter, float& value, std::string_view suffix, std::size_t index,
             int max, Ramp ramp) {
  if (!ui::in_pass(ctx)) return false;
  const std::string id(letter);
  ImGui::PushID(id.c_str());
  ImGui::AlignTextToFramePadding();
  rtl::text(ctx, id);
  ImGui::SameLine();
  const float width = std::max(k_track_min_width, ImGui::GetContentRegionAvail().x - 60.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ui::Rect track{{at.x, at.y}, {at.x + width, at.y + k_track_height}};
  ImGui::Dummy({width, k_track_height});
  const ui::Response r = ui::interact(ctx, ImGui::GetID("track"), track, ui::Sense::clicks_and_drags());
  ui::rects::record(ctx, r.id, track);
  control::add_shown_field(ctx, fmt::format("colorChannel:{}", letter), track);
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = fmt::format("{} track", letter)});
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // The colours are worked out ahead of painting. An ink row makes 24 memo lookups per frame,
  // which are hits as long as the settings stay the same and the memo isn't emptied.
  std::array<ui::Premul, k_track_strips> strips{};
  for (int j = 0; j < k_track_strips; ++j) {
    const float t = (float(j) + 0.5f) / float(k_track_strips);
    strips[std::size_t(j)] = ramp == Ramp::ink ? cmyk_ramp(ctx, index, t) : primary_ramp(index, t);
  }
  // Finiteness is tested first because clamp passes NaN through, which would give the marker no
  // usable position.
  const float marker = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  paint_here(ctx, [&](ui::Painter& p) {
    for (int j = 0; j < k_track_strips; ++j)
      p.fill_rect({{along(track.min.x, track.max.x, float(j) / float(k_track_strips)), track.min.y + 2.0f},
                   {along(track.min.x, track.max.x, float(j + 1) / float(k_track_strips)) + 0.5f, track.max.y - 2.0f}},
                  strips[std::size_t(j)]);
    const float x = along(track.min.x, track.max.x, marker);
    const std::array<ui::Vec2, 3> tri{ui::Vec2{x, track.max.y - 3.0f}, ui::Vec2{x + 4.0f, track.max.y + 3.0f},
                                      ui::Vec2{x - 4.0f, track.max.y + 3.0f}};
    p.fill_convex(tri, tokens.text_strong);
  });
  // The release frame too: a drag ends where the pointer is let go.
  if ((r.dragged || r.drag_stopped || r.clicked) && ImGui::IsMousePosValid()) {
    // A pointer beyond the track's ends clamps to 0 or 1, so a drag may leave the track. With the
    // track starting at 100 and 200 wide, a pointer at 150 gives 0.25.
    const double t = (double(ImGui::GetIO().MousePos.x) - track.min.x) / double(std::max(1.0f, width));
    value = float(std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0));
  }
  bool commit = r.clicked || r.activated || r.drag_stopped;
  // The number: while dragged it lives in memory under "channel" and the letter.
  ImGui::SameLine();
  const ui::MemoryId held_id = ui::MemoryId::of("channel").with(std::hash<std::string_view>{}(letter));
  // Clamped in double before the cast, so a value far out of range can't overflow the int. With
  // max 255, a value of 0.5 is 127.5 and shows as 128.
  int shown = int(std::clamp(std::round(double(std::isfinite(value) ? value : 0.0f) * max), 0.0, double(max)));
  // The value isn't written while the field is being edited, so recomputing the number from it
  // would undo the edit on each frame. The held number takes precedence until the field is
  // released.
  if (const int* held = ctx.memory().temporary<int>(held_id)) shown = *held;
  // The text is a printf format for ImGui, so a literal percent sign has to be doubled. Other
  // suffixes go in unchanged and must not contain one.
  const std::string format = suffix == "%" ? std::string("%d%%") : fmt::format("%d{}", suffix);
  ImGui::SetNextItemWidth(44.0f);
  const bool changed = ImGui::DragInt("##n", &shown, 0.5f, 0, max, format.c_str(), ImGuiSliderFlags_AlwaysClamp);
  const ImGuiID field = ImGui::GetItemID();
  ui::rects::record(ctx, field, {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                 {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
  ui::access::publish(ctx, {.id = field, .role = ui::access::Role::text_field, .label = id,
                            .value = double(shown), .min = 0.0, .max = double(max)});
  const bool active = ImGui::IsItemActive();
  if (active) ctx.memory().set_temporary(held_id, shown);
  else ctx.memory().remove(held_id);
  // The first test catches the end of an edit, the second a change that arrives while the field
  // isn't active. Max divides the number here, so it must be above 0: 50 of 100 stores 0.5.
  if (ImGui::IsItemDeactivatedAfterEdit() || (changed && !active)) {
    value = float(std::clamp(shown, 0, max)) / float(max);
    commit = true;
  }
  ImGui::PopID();
  return commit;
}

// [SECTION] Spectrum

color::Float3 hsv_to_rgb(float h, float s, float v) noexcept {
  // Subtracting the floor wraps the hue, so -0.25 becomes 0.75. A tiny negative hue can round to
  // exactly 1, and an infinite one turns into NaN; the next line sends both to 0.
  h = h - std::floor(h);
  if (!std::isfinite(h) || h >= 1.0f) h = 0.0f;
  s = std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0.0f;
  const float f6 = h * 6.0f;
  const int sector = std::min(5, int(f6));
  const float f = f6 - float(sector);
  // For h 0.25 with s and v at 1, f6 is 1.5, the sector is 1 and f is 0.5. That makes p 0 and q
  // 0.5, so the result is (0.5, 1, 0). The value v isn't clamped here.
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

namespace {
/// Saturation and value at `y` down the spectrum: white at the top, pure hues halfway, black below.
std::pair<float, float> sat_val(float y) { return {std::min(2.0f * y, 1.0f), std::min(2.0f - 2.0f * y, 1.0f)}; }
// NaN has to be replaced before the clamp, which would hand it back unchanged.
float unit(double f) { return float(std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0)); }
}  // namespace

color::Float3 spectrum_at(double fx, double fy) noexcept {
  const auto [s, v] = sat_val(unit(fy));
  color::Float3 rgb = hsv_to_rgb(unit(fx), s, v);
  // Picks land on whole 8-bit steps. At fx 0 and fy 0.25 saturation is 0.5 and value 1, so green
  // is 0.5, or 127.5 of 255, and is stored as 128/255.
  for (float& c : rgb) c = std::round(std::clamp(c, 0.0f, 1.0f) * 255.0f) / 255.0f;
  return rgb;
}

std::optional<color::Float3> spectrum_pick(ui::Context& ctx) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ui::Rect r{{at.x, at.y}, {at.x + width, at.y + k_spectrum_height}};
  ImGui::Dummy({width, k_spectrum_height});
  const ui::Response resp = ui::interact(ctx, ImGui::GetID("spectrum"), r, ui::Sense::clicks());
  ui::rects::record(ctx, resp.id, r);
  control::add_shown_field(ctx, "colorSpectrum", r);
  ui::access::publish(ctx, {.id = resp.id, .role = ui::access::Role::button, .label = "Spectrum"});
  paint_here(ctx, [&](ui::Painter& p) {
    for (int k = 0; k < k_spectrum_rows; ++k) {
      // A cell is painted in the colour at its centre, while a pick is computed from the exact
      // pointer position. The picked colour can therefore differ slightly from the cell under the
      // pointer.
      const auto [s, v] = sat_val((float(k) + 0.5f) / float(k_spectrum_rows));
      for (int i = 0; i < k_spectrum_columns; ++i) {
        const color::Float3 c = hsv_to_rgb((float(i) + 0.5f) / float(k_spectrum_columns), s, v);
        p.fill_rect({{along(r.min.x, r.max.x, float(i) / k_spectrum_columns),
                      along(r.min.y, r.max.y, float(k) / k_spectrum_rows)},
                     {along(r.min.x, r.max.x, float(i + 1) / k_spectrum_columns) + 0.5f,
                      along(r.min.y, r.max.y, float(k + 1) / k_spectrum_rows) + 0.5f}},
                    {unit_byte(c[0]), unit_byte(c[1]), unit_byte(c[2]), 255});
      }
    }
  });
  if (!resp.clicked || !ImGui::IsMousePosValid()) return std::nullopt;
  const ImVec2 m = ImGui::GetIO().MousePos;
  return spectrum_at((double(m.x) - r.min.x) / double(r.width()), (double(m.y) - r.min.y) / double(r.height()));
}

void spectrum(AppCore& app, ui::Context& ctx, std::string_view target) {
  const std::optional<color::Float3> picked = spectrum_pick(ctx);
  if (!picked) return;
  (void)app.run("object.color",
                Json{{"color", {{"model", "rgb"}, {"r", (*picked)[0]}, {"g", (*picked)[1]}, {"b", (*picked)[2]}}},
                     {"target", target},
                     {"text", colors_affect_text(app)}});
}

}  // namespace vt::app_ui::panels::swatches
