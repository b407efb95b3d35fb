#pragma once
// The docking surface run headless: a layout read from its stored JSON, a host content with
// per-panel permissions, limits and body heights, one frame at a time with injected input, and the
// frame's actions applied as the host applies them. Widgets are found by the rectangles they were
// shown at.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/docking/hits.h"
#include "ui/docking/json.h"
#include "ui/docking/surface.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::ui::testing {

/// `s` with its characters in reverse order, as a right-to-left line is drawn.
inline std::string reversed_characters(std::string_view s) {
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    chars.push_back(s.substr(i, n));
    i += n;
  }
  std::string out;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) out += *it;
  return out;
}

struct FakeContent : docking::DockContent {
  std::map<std::string, docking::Permissions, std::less<>> permissions_of;
  std::map<std::string, docking::Limits, std::less<>> limits_of;
  std::map<std::string, float, std::less<>> body_heights;
  /// The bodies drawn in the last frame, in order.
  std::vector<std::string> drawn;
  /// The rectangles the bodies were given in the last frame.
  std::map<std::string, Rect, std::less<>> body_rects;
  /// The panels whose bodies say they cover themselves opaquely.
  std::vector<std::string> opaque;

  void body(std::string_view panel, Area& area) override {
    drawn.emplace_back(panel);
    body_rects[std::string(panel)] = area.remaining;
    const auto it = body_heights.find(panel);
    ImGui::Dummy({10.0f, it == body_heights.end() ? 10.0f : it->second});
  }
  docking::Permissions permissions(std::string_view panel) override {
    const auto it = permissions_of.find(panel);
    return it == permissions_of.end() ? docking::Permissions{} : it->second;
  }
  docking::Limits limits(std::string_view panel) override {
    const auto it = limits_of.find(panel);
    return it == limits_of.end() ? docking::Limits{} : it->second;
  }
  bool opaque_body(std::string_view panel) override {
    return std::find(opaque.begin(), opaque.end(), panel) != opaque.end();
  }
};

/// A rectangle's centre on whole points.
inline Vec2 middle(Rect r) { return {std::floor((r.min.x + r.max.x) / 2), std::floor((r.min.y + r.max.y) / 2)}; }

struct DockHarness {
  Harness h;
  docking::Layout layout;
  docking::DockStyle style;
  FakeContent content;
  docking::DockArea area;
  docking::DockOutput last;
  Rect rect{{0, 0}, {800, 600}};

  explicit DockHarness(std::string_view json) : layout(docking::read_layout(json).value()) {
    area.area = 0xD0C;
    h.tk.hold_moved_presses(true);
    // The toolkit knows its windows from the second frame on.
    frame();
  }
  /// One frame; `also` runs inside it after the surface.
  template <class Also = void (*)()>
  const docking::DockOutput& frame(std::vector<InputEvent> events = {}, Also also = [] {}) {
    content.drawn.clear();
    h.frame(std::move(events), [&] {
      Area a{h.tk, rect};
      last = area.show_content(a, layout, style, content);
      also();
    });
    return last;
  }
  /// Applies the last frame's actions to the layout, as the host does.
  void apply() {
    for (const docking::Action& a : last.actions) (void)layout.apply(a);
  }
  /// Where a widget was shown in the last frame.
  [[nodiscard]] std::optional<Rect> shown(WidgetId id) { return rects::previous(h.tk, id); }
  /// Where the last drawn frame put the named region.
  [[nodiscard]] std::optional<Rect> region(const docking::hits::Hit& hit) {
    for (const auto& [named, r] : area.hit_rects(h.tk))
      if (named == hit) return r;
    return std::nullopt;
  }
  /// Moves to `p`, presses and releases `button` there, a frame each; the actions of every frame.
  std::vector<docking::Action> click(Vec2 p, std::uint8_t button = 0) {
    std::vector<docking::Action> out;
    for (auto e : {std::vector<InputEvent>{move_to(p)}, std::vector<InputEvent>{event::PointerButton{p, button, true, {}}},
                   std::vector<InputEvent>{event::PointerButton{p, button, false, {}}}}) {
      frame(std::move(e));
      out.insert(out.end(), last.actions.begin(), last.actions.end());
    }
    return out;
  }
  /// Presses at `p`, moves by `by` and releases, a frame each after the pointer arrived; the
  /// actions of every frame, in order.
  std::vector<docking::Action> drag(Vec2 p, Vec2 by) {
    std::vector<docking::Action> out;
    const Vec2 q{p.x + by.x, p.y + by.y};
    for (auto events : {std::vector<InputEvent>{move_to(p)}, std::vector<InputEvent>{press(p)},
                        std::vector<InputEvent>{move_to(q)}, std::vector<InputEvent>{release(q)}}) {
      frame(std::move(events));
      out.insert(out.end(), last.actions.begin(), last.actions.end());
    }
    return out;
  }
};

}  // namespace vt::ui::testing
