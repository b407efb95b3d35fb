#pragma once
// The type tool ("type") and its vertical twin ("verticalType"): presses, drags and multi-clicks
// that place the caret and select text, clicks that turn empty frames into text frames, drags that
// draw new text frames or move table borders, the keys a text caret answers, and input-method
// composition shown as a previewed insertion inside one interaction labelled "Type".
//
// The tool never edits the document itself and keeps no selection of its own: every change is an
// engine command, and the selection is read afresh from each call's context. Text positions in the
// commands it sends are UTF-8 byte offsets on character boundaries; the input method counts
// characters, and every conversion is a walk that stops at the ends of the text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/ids.h"
#include "doc/selection.h"
#include "engine/tool.h"
#include "engine/tool_context.h"
#include "geom/affine.h"
#include "geom/point.h"
#include "tools/text/marked.h"

namespace vt::tools::text {

/// How far a press must travel before it counts as moved, in screen pixels.
inline constexpr double k_drag_threshold_px = 3.0;
/// The reach of a table border under the pointer, in screen pixels.
inline constexpr double k_border_px = 4.0;
/// The input-method caret drawn at a frame's bottom-right corner when the text is not composed.
inline constexpr double k_overset_caret_length = 12.0;
/// How far the selected clause's second underline lies from the first, in screen pixels.
inline constexpr double k_clause_offset_px = 1.0;

/// The marked text of a running composition.
struct Preedit {
  /// As the story shows it: control characters removed.
  std::string text;
  /// The clause or cursor the input method highlights, byte offsets into `text`, start ≤ end.
  std::optional<std::pair<std::size_t, std::size_t>> range;
  friend bool operator==(const Preedit&, const Preedit&) = default;
};

/// A table border under the pointer, with what a drag of it needs.
struct TableBorderHit {
  /// Canvas to the frame's text coordinates.
  geom::Affine to_text;
  /// The pointer in text coordinates.
  geom::Point at;
  doc::ItemId frame;
  doc::StoryId story;
  std::uint64_t table = 0;
  /// The row or column whose far edge the border is.
  std::size_t index = 0;
  /// A column border, moved along the text's horizontal axis; else a row border.
  bool column = false;
  /// A column border of a right-to-left table: moving towards +x narrows the column.
  bool reversed = false;
  /// The border moves mostly across the screen rather than up and down it.
  bool horizontal = false;
  friend bool operator==(const TableBorderHit&, const TableBorderHit&) = default;
};

/// The border of a composed table in the unlocked text frame under the point, within 4 px.
[[nodiscard]] std::optional<TableBorderHit> border_at(const engine::ToolContext& ctx, geom::Point canvas);

/// A text frame's text coordinates to the canvas; none for a missing item.
[[nodiscard]] std::optional<geom::Affine> text_canvas_xf(const engine::ToolContext& ctx, doc::ItemId frame);
/// The caret at a byte offset of the selection's text (story, cell or footnote), top to bottom in
/// canvas coordinates; none where the offset has no composed line.
[[nodiscard]] std::optional<engine::CaretLine> caret_line(const engine::ToolContext& ctx, const doc::TextSel& sel,
                                                          std::size_t offset);
/// The canvas segments under the byte range [start, end) of the selection's text, one per
/// highlighted piece of each line, left to right along the line.
[[nodiscard]] std::vector<engine::CaretLine> underlines(const engine::ToolContext& ctx, const doc::TextSel& sel,
                                                        std::size_t start, std::size_t end);

class TypeTool final : public engine::Tool {
 public:
  TypeTool() = default;
  /// The vertical type tool.
  [[nodiscard]] static TypeTool vertical();

  [[nodiscard]] std::string_view id() const override { return vertical_ ? "verticalType" : "type"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Actions key(const engine::ToolContext& ctx, engine::ToolKey key, engine::Mods mods) override;
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext& ctx) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext& ctx, geom::Point at, engine::Mods mods) override;
  [[nodiscard]] bool busy() const override { return border_.has_value() || creating_; }
  [[nodiscard]] bool wants_text(const engine::ToolContext& ctx) override { return ctx.selection.text.has_value(); }
  [[nodiscard]] engine::Actions ime_preedit(const engine::ToolContext& ctx, std::string_view text,
                                            engine::PreeditRange cursor) override;
  [[nodiscard]] engine::Actions ime_commit(const engine::ToolContext& ctx, std::string_view text) override;
  [[nodiscard]] engine::Actions ime_end(const engine::ToolContext& ctx) override;
  [[nodiscard]] bool composing() const override { return preedit_.has_value(); }
  [[nodiscard]] std::optional<engine::CaretLine> ime_caret(const engine::ToolContext& ctx) override;

  [[nodiscard]] bool is_vertical() const noexcept { return vertical_; }
  [[nodiscard]] const std::optional<Preedit>& preedit() const noexcept { return preedit_; }

 private:
  struct Border {
    TableBorderHit hit;
    /// The interaction is open.
    bool begun = false;
  };
  /// A frame and a point in its spread's coordinates.
  struct FramePoint {
    doc::ItemId frame;
    geom::Point at;
  };

  [[nodiscard]] engine::Actions press(const engine::ToolContext& ctx, const engine::PointerEvent& event);
  [[nodiscard]] engine::Actions drag(const engine::ToolContext& ctx, const engine::PointerEvent& event);
  [[nodiscard]] engine::Actions release(const engine::ToolContext& ctx, const engine::PointerEvent& event);
  [[nodiscard]] engine::Actions drag_border(const engine::ToolContext& ctx, const engine::PointerEvent& event);
  [[nodiscard]] engine::Actions draw_frame(const engine::ToolContext& ctx, const engine::PointerEvent& event);
  /// Where the composition starts in the selection's text.
  [[nodiscard]] std::size_t composition_start(const engine::ToolContext& ctx, const doc::TextSel& sel) const;

  std::optional<geom::Point> press_;
  std::optional<doc::ItemId> text_press_;
  std::optional<FramePoint> pending_click_;
  std::optional<FramePoint> cell_drag_;
  std::optional<Preedit> preedit_;
  std::vector<engine::Overlay> feedback_;
  std::optional<Border> border_;
  std::optional<std::string_view> unit_;
  bool vertical_ = false;
  bool creating_ = false;
};

}  // namespace vt::tools::text
