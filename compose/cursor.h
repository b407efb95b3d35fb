#pragma once
// The frame cursor: where composition stands in a story's thread (frame and column), the line state
// that carries from one line to the next, and its moves for column, frame and page breaks.
//
// Line placement owns the meaning of the line state and of the keys (paragraph indexes, compared
// only); the moves here store, copy and reset them. The frame index never passes the number of
// frames: equal to it, the cursor is past the last frame and the rest of the story is overset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "compose/frame_record.h"
#include "compose/trial.h"
#include "geom/rect.h"

namespace vt::doc {
struct Document;
}

namespace vt::compose {

/// A key line placement chooses; only compared for equality.
using ParaKey = std::uint64_t;

/// The break characters composition acts on: U+E002, U+E003, U+E004, U+E011, U+E012.
enum class BreakKind : std::uint8_t { none, column, frame, page, odd_page, even_page };
/// The page number `Cursor::next_page` looks for.
enum class Parity : std::uint8_t { even, odd, any };

/// The line state of the previous line, as a paragraph start saves it.
struct LineState {
  bool has_line = false;
  double last_baseline = 0;
  double last_descent = 0;
  double last_leading = 0;
  bool last_cjk = false;
  bool last_aki_below = false;
  double last_cjk_offset = 0;
  std::pair<double, double> last_pos{};
  double space_before = 0;
  std::optional<double> y;
  friend bool operator==(const LineState&, const LineState&) = default;
};

/// Left by a paragraph that spans the frame's columns.
struct SpanState {
  /// Where the following columns start.
  double span_bottom = 0;
  /// Space still to add after the spanning paragraph.
  double space_after = 0;
  /// First paragraph and first line of the next balanced region.
  std::uint64_t next_para = 0;
  std::uint64_t next_line = 0;
  /// Balancing restarts at this column with this paragraph after a column break.
  struct Restart {
    std::size_t column = 0;
    std::uint64_t para = 0;
    friend bool operator==(const Restart&, const Restart&) = default;
  };
  std::optional<Restart> restart;
  /// The line state the next column inherits (its `has_line` and `y` are not read).
  LineState line;
  friend bool operator==(const SpanState&, const SpanState&) = default;
};

/// Line placement's state for a paragraph split into sub-columns.
struct SplitState {
  // The region, kept across columns.
  std::uint32_t count = 0;
  double inside_gutter = 0;
  double outside_gutter = 0;
  double inset = 0;
  std::uint64_t first_para = 0;
  LineState para_start;
  // Restarted at every new column.
  ParaKey key = 0;
  /// The region's own copy of the line state (its `y` is not read).
  LineState line;
  double top = 0;
  std::uint32_t sub_column = 0;
  std::uint32_t lines = 0;
  friend bool operator==(const SplitState&, const SplitState&) = default;
};

/// A line snapped to the baseline grid remembers its place, so that a later line there reuses it.
struct GridFlags {
  bool snapped = false;
  std::size_t frame = 0;
  std::size_t column = 0;
  friend bool operator==(const GridFlags&, const GridFlags&) = default;
};

struct Cursor {
  /// The current column already holds text (a line, or the continuation below a spanning paragraph).
  bool has_line = false;
  double last_baseline = 0;
  double last_descent = 0;
  bool last_cjk = false;
  /// The previous line used the leading model that measures from below.
  bool last_aki_below = false;
  double last_cjk_offset = 0;
  double last_leading = 0;
  /// A column break inside the frame moved text to a later column.
  bool break_split = false;
  ParaKey break_key = 0;
  std::size_t break_column = 0;
  std::optional<SpanState> span;
  /// Column-bottom limits of the current frame are looked up under (frame, `limit_key`).
  ParaKey limit_key = 0;
  std::uint32_t frame_lines = 0;
  std::optional<SplitState> split;
  /// Column bottoms of balanced and spanning regions, and bottoms of split regions.
  LimitTable<2> limits;
  LimitTable<3> split_limits;
  std::size_t frame = 0;
  std::size_t column = 0;
  std::pair<double, double> last_pos{};
  /// The space pending above the next line.
  double space_before = 0;
  /// The current vertical position, when line placement set one.
  std::optional<double> y;
  GridFlags grid;
  /// The key the current frame started with; a new frame copies it into `limit_key`.
  ParaKey frame_key = 0;

  /// Applies a break found in the text while the column holds text. `columns` holds every frame's
  /// columns in filling order.
  void start(BreakKind kind, std::span<const std::vector<geom::Rect>> columns, std::span<const FrameSpec> frames,
             const doc::Document& document);
  /// What story composition does at a break: `start` when the column holds text; at the top of a
  /// column only an odd- or even-page break acts, and only when the frame's page has the wrong parity.
  void apply_break(BreakKind kind, std::span<const std::vector<geom::Rect>> columns, std::span<const FrameSpec> frames,
                   const doc::Document& document);
  /// The next column, or the first column of the next frame after the last.
  void next_column(std::span<const std::vector<geom::Rect>> columns);
  /// The first frame on a later page (of that parity unless `any`); a frame on no page ends the
  /// search, and so does the end of the thread.
  void next_page(std::span<const FrameSpec> frames, const doc::Document& document, Parity parity);
  /// The part of the column the current state allows: below a spanning paragraph and above a trial's
  /// limit. The bottom is never above the top.
  [[nodiscard]] geom::Rect clip(const geom::Rect& rect) const;
  /// To the top of the first column of frame `f` (at most the frame count), the per-frame state reset.
  void restart_frame(std::size_t f, std::size_t frame_count);

  [[nodiscard]] LineState line_state() const;
  void set_line_state(const LineState& s);

  friend bool operator==(const Cursor&, const Cursor&) = default;

 private:
  void enter_empty_column();
  void restart_split(double top);
};

}  // namespace vt::compose
