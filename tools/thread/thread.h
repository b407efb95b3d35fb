#pragma once
// Threading text frames with the pointer: where a selected text frame's in and out ports are, the
// loaded text cursor a press on a port starts, and what a later click or drag with it means (thread
// an existing frame, make a new frame and thread it, or break the thread at that port). These are
// gestures the selection tool carries; they produce "text.thread" and "text.unthread" and change no
// document. Every target goes through the context's hit tests and the document's own
// `check_thread`: the gestures never decide what the document refuses.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "doc/document.h"
#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "engine/json_value.h"
#include "engine/tool.h"
#include "engine/tool_context.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::engine {
struct CanvasLayout;
}

namespace vt::tools::thread {

/// The out port's centre sits this many screen pixels up the right edge from the bottom corner.
inline constexpr double k_out_offset_px = 12.0;
/// The in port's centre sits this many screen pixels down the left edge from the top corner.
inline constexpr double k_in_offset_px = 14.5;
/// Half the side of a port's square hit area, in screen pixels.
inline constexpr double k_port_hit_px = 6.25;
/// A press and release at least this many screen pixels apart are a drag.
inline constexpr double k_drag_px = 3.0;
/// A frame made by a click reaches a column's bottom only when that lies this far below the click.
inline constexpr double k_min_column_depth = 12.0;
/// Otherwise it is this tall.
inline constexpr double k_click_frame_height = 72.0;

/// True for the out port (text leaves for the next frame), false for the in port.
using Side = bool;
inline constexpr Side k_out = true;
inline constexpr Side k_in = false;

/// A port's centre on the canvas: 12 pixels up the right edge (out) or 14.5 down the left edge
/// (in), never past the edge's middle. None when the frame or its place is missing.
[[nodiscard]] std::optional<geom::Point> port_center(const doc::Document& document, const engine::CanvasLayout& layout,
                                                     doc::ItemId frame, Side side, double zoom);

struct Port {
  doc::ItemId frame;
  Side side = k_out;
  friend bool operator==(const Port&, const Port&) = default;
};
/// The first selected text frame with a port within the square hit area of the point, out before in.
[[nodiscard]] std::optional<Port> port_at(const engine::ToolContext& ctx, geom::Point canvas);

[[nodiscard]] bool is_drag(const engine::ToolContext& ctx, geom::Point press, geom::Point current);

struct DraggedFrame {
  doc::SpreadRef spread;
  geom::Rect rect;
};
/// The spread under the press and the frame rectangle dragged out there, snapped like a frame drag.
[[nodiscard]] std::optional<DraggedFrame> drag_frame(const engine::ToolContext& ctx, geom::Point press,
                                                     geom::Point release);
/// The frame a click on empty space makes: the nearest column's width, down to the column's bottom
/// or 72 points. None without a page or columns there.
[[nodiscard]] std::optional<geom::Rect> click_frame_rect(const doc::Document& document, doc::SpreadRef spread,
                                                         geom::Point at);

struct Command {
  std::string id;
  engine::JsonValue params;
  friend bool operator==(const Command&, const Command&) = default;
};
/// "text.unthread" at the port; none when the frame has no neighbour on that side.
[[nodiscard]] std::optional<Command> unthread_at_port(const doc::Document& document, doc::ItemId frame, Side side);

enum class TargetKind : std::uint8_t { empty = 0, can_thread = 1, already_threaded = 2, refused = 3 };

struct Target {
  TargetKind kind = TargetKind::empty;
  /// The frame under the pointer, none for `empty`.
  std::optional<doc::ItemId> frame;
  friend bool operator==(const Target&, const Target&) = default;
};

/// What a click with the loaded cursor sends, and what to look for once it ran.
struct Click {
  Command command;
  /// −1: nothing to follow; 0: a new frame joins; 1: a new frame joins before the neighbour
  /// `pending_frame`; 2: `pending_frame` joins.
  std::int64_t pending_kind = -1;
  doc::ItemId pending_frame;
};

/// Whether the cursor stays loaded after a click sent its command: with Alt, unless Shift (which
/// flows the story on by itself) is held too.
[[nodiscard]] constexpr bool stays_loaded(engine::Mods mods) noexcept { return mods.alt && !mods.shift; }

/// The loaded text cursor.
class Loaded {
 public:
  /// Loaded on the frame's port, with no previous frame and nothing pending.
  Loaded(doc::ItemId frame, Side side) : frame_(frame), side_(side) {}

  [[nodiscard]] doc::ItemId frame() const noexcept { return frame_; }
  [[nodiscard]] Side side() const noexcept { return side_; }
  [[nodiscard]] std::optional<doc::ItemId> previous() const noexcept { return previous_; }

  [[nodiscard]] Target target(const engine::ToolContext& ctx, geom::Point canvas) const;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext& ctx, geom::Point canvas) const;
  /// The command a release sends; none when there is nothing to do.
  [[nodiscard]] std::optional<Click> click(const engine::ToolContext& ctx, engine::Mods mods, geom::Point press,
                                           geom::Point release) const;
  /// Keeps a click's pending kind and frame for the next `resolve`.
  void keep(const Click& click) noexcept;
  /// The cursor brought up to date with the document after commands, undo and redo; none when the
  /// loaded frame is gone or no longer a text frame.
  [[nodiscard]] std::optional<Loaded> resolve(const doc::Document& document) const;

  friend bool operator==(const Loaded&, const Loaded&) = default;

 private:
  std::optional<doc::ItemId> previous_;
  std::int64_t pending_kind_ = -1;
  doc::ItemId pending_frame_;
  doc::ItemId frame_;
  Side side_ = k_out;
};

}  // namespace vt::tools::thread
