#pragma once
// Desktop panel windows on SDL: what is sent to a viewport's window when its attributes change,
// and the pointer capture that X gives a single window emulated across all of them (while a
// button is held, the pointer belongs to the window it was pressed in, wherever it goes).

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ui/toolkit.h"

namespace vt::shell::platform {

/// What the docking surface asks of one desktop window, in interface points.
struct ViewportAttributes {
  std::string title;
  ui::Vec2 position;
  ui::Vec2 size;
  ui::Vec2 min_size;
  /// None: unlimited.
  std::optional<ui::Vec2> max_size;
  bool resizable = true;
  bool on_top = true;
  friend bool operator==(const ViewportAttributes&, const ViewportAttributes&) = default;
};

namespace attribute {
struct Title {
  std::string title;
  friend bool operator==(const Title&, const Title&) = default;
};
struct Position {
  ui::Vec2 at;
  friend bool operator==(const Position&, const Position&) = default;
};
struct Size {
  ui::Vec2 size;
  friend bool operator==(const Size&, const Size&) = default;
};
struct MinSize {
  ui::Vec2 size;
  friend bool operator==(const MinSize&, const MinSize&) = default;
};
struct MaxSize {
  std::optional<ui::Vec2> size;
  friend bool operator==(const MaxSize&, const MaxSize&) = default;
};
struct Resizable {
  bool on = true;
  friend bool operator==(const Resizable&, const Resizable&) = default;
};
struct OnTop {
  bool on = true;
  friend bool operator==(const OnTop&, const OnTop&) = default;
};
}  // namespace attribute
using AttributeChange = std::variant<attribute::Title, attribute::Position, attribute::Size, attribute::MinSize,
                                     attribute::MaxSize, attribute::Resizable, attribute::OnTop>;

/// Only what changed, the limits before the size. A minimum that falls is sent before the maximum
/// (collapsing: the old minimum would stand above the new maximum), else the maximum first
/// (expanding: the old maximum would stand below the new minimum). A window seen for the first
/// time gets everything.
[[nodiscard]] std::vector<AttributeChange> attribute_changes(const std::optional<ViewportAttributes>& last,
                                                             const ViewportAttributes& next);

/// One pointer event for one viewport.
struct Routed {
  std::string viewport;
  ui::InputEvent event;
  friend bool operator==(const Routed&, const Routed&) = default;
};

/// The inner top-left of a viewport's window on the desktop; none when unknown.
using Origin = std::function<std::optional<ui::Vec2>(std::string_view)>;

class PointerCapture {
 public:
  /// Where an event that came to viewport `from` goes. Other events than the pointer's pass as
  /// they are. While a button is held, pointer events go to the viewport of the press, their
  /// positions moved by the two windows' desktop positions, and the viewport they came from is told
  /// once that the pointer is gone.
  [[nodiscard]] std::vector<Routed> route(std::string_view from, const ui::InputEvent& event, const Origin& origin);
  [[nodiscard]] const std::optional<std::string>& owner() const noexcept { return owner_; }
  /// A viewport closed: a capture it held ends.
  void forget(std::string_view viewport);

 private:
  std::optional<std::string> owner_;
  std::uint8_t buttons_ = 0;
  std::set<std::string, std::less<>> told_gone_;
};

}  // namespace vt::shell::platform
