#pragma once
// The pen tool: anchor-and-handle paths drawn click by click. A click places an anchor, a drag right
// after it pulls out symmetric handles, a click on the first anchor closes the path. While no path
// is drawn, a press on an open end of a path continues it (from its first anchor too, against the
// path's direction), a press on an anchor of a selected path deletes it and one on a segment adds
// one. The tool keeps the anchors being drawn; the document changes only through commands: the
// path is created at the release of the second anchor and each later anchor is appended by its
// own command, so each is one undo step.
//
// The new path's id is learnt from the selection "path.create" leaves, and only from that: the
// selection at the moment the tool sent the command is remembered, and the next event takes the one
// selected item when it was not among those. Anything else means the command failed, and the path
// starts over: appending to an item that was merely selected would change an unrelated object.
// So does a path item the document no longer has (an undo took it away).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "engine/tool.h"
#include "engine/tool_context.h"
#include "geom/point.h"

namespace vt::tools::pen {

/// Closing and continuing pick distance, in screen pixels.
inline constexpr double k_end_px = 6.0;
/// The tolerance "path.addAnchor" is given, in screen pixels.
inline constexpr double k_add_px = 5.0;
/// The angle step with Shift, in degrees.
inline constexpr double k_shift_step_deg = 45.0;
/// The colour of the rubber band and the handle lines.
inline constexpr engine::overlay::Rgb k_line_color{79, 153, 255};

/// An anchor in spread coordinates, its handles in drawing order.
struct PenAnchor {
  geom::Point p;
  geom::Point in;
  geom::Point out;
  friend bool operator==(const PenAnchor&, const PenAnchor&) = default;
};

/// {"p", "in", "out"}, each [x, y], all three always written.
[[nodiscard]] base::json::Value anchor_json(const PenAnchor& anchor);

struct HoverTarget {
  enum class Kind : std::uint8_t { nothing, close, delete_anchor, add_anchor, continue_path };
  Kind kind = Kind::nothing;
  doc::ItemId item;
  std::size_t subpath = 0;
  std::size_t anchor = 0;
  /// For continuing: the subpath's last anchor, not its first.
  bool at_end = false;
  friend bool operator==(const HoverTarget&, const HoverTarget&) = default;
};

class PenTool final : public engine::Tool {
 public:
  [[nodiscard]] std::string_view id() const override { return "pen"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  /// Enter and Escape end the drawing; with anchors drawn they clear the selection.
  [[nodiscard]] engine::Actions key(const engine::ToolContext& ctx, engine::ToolKey key, engine::Mods mods) override;
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext& ctx) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext& ctx, geom::Point at, engine::Mods mods) override;
  [[nodiscard]] bool busy() const override { return !anchors_.empty(); }

  /// Back to the state of a new tool, without a command.
  engine::Actions finish();
  /// What a press at the canvas point would do.
  [[nodiscard]] HoverTarget hover_at(const engine::ToolContext& ctx, geom::Point canvas) const;
  /// Where a click at the spread point places an anchor: turned to 45° steps about the last anchor
  /// with Shift, then snapped. Replaces the snap overlays.
  [[nodiscard]] geom::Point snap_click(const engine::ToolContext& ctx, doc::SpreadRef spread, geom::Point p, bool shift);
  /// Prepares to extend the open subpath at its last anchor (`at_end`) or its first; an item,
  /// subpath or anchor the document lacks changes nothing.
  engine::Actions continue_from(const doc::Document& document, doc::ItemId item, std::size_t subpath, bool at_end);

  [[nodiscard]] bool drawing() const noexcept { return spread_.has_value(); }
  [[nodiscard]] const std::vector<PenAnchor>& anchors() const noexcept { return anchors_; }
  [[nodiscard]] std::optional<doc::ItemId> path_item() const noexcept { return path_item_; }

 private:
  void learn_path_item(const engine::ToolContext& ctx);
  [[nodiscard]] engine::Actions press(const engine::ToolContext& ctx, const engine::PointerEvent& event,
                                      doc::SpreadRef spread, doc::SpreadRef pointer_spread, geom::Point at);
  [[nodiscard]] engine::Actions release(const engine::ToolContext& ctx);
  /// The last anchor as the command reads it: handles exchanged when drawing runs from the start.
  [[nodiscard]] PenAnchor last_as_sent() const;

  std::optional<doc::ItemId> path_item_;
  std::optional<std::size_t> subpath_;
  std::optional<doc::SpreadRef> spread_;
  std::vector<PenAnchor> anchors_;
  std::vector<engine::Overlay> snap_overlays_;
  /// Canvas coordinates; while hovering, the snapped position.
  geom::Point pointer_;
  bool pressed_ = false;
  bool continuing_ = false;
  bool dragged_ = false;
  bool at_start_ = false;
  /// The selection when "path.create" was sent, until the next event learns the path from it.
  std::optional<std::vector<doc::ItemId>> created_from_;
};

}  // namespace vt::tools::pen
