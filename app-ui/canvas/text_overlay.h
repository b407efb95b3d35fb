#pragma once
// What text editing shows over the composed text: the outlines of the story's frames, the
// selection (an inverse image of the selected text over black, rasterised on the CPU; translucent
// slices along a path; translucent fills in table cells, footnotes and over selected cells), the
// blinking caret, the hidden-character marks and the zigzag under misspelled words.
//
// Positions come from the composition of each story: a line point goes through the path of a
// type-on-a-path frame, the frame's text transform, its item canvas transform and the canvas
// transform. Widths and sizes are screen points.
//
// Kept between frames, in the toolkit's memory: the inverse image (one texture per pane, drawn
// again unchanged while its key holds and rasterised again when any part of the key changes; the
// key holds the document value it was made from, so an edit can never show an old image), and per
// story the misspelled ranges with the story value and the user-dictionary size they came from.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/canvas/transform.h"
#include "base/shared.h"
#include "doc/ids.h"
#include "geom/point.h"
#include "ui/painter.h"
#include "ui/textures.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
struct TextSel;
struct TableSel;
}  // namespace vt::doc
namespace vt::compose {
struct Line;
struct FrameText;
}  // namespace vt::compose
namespace vt::engine {
struct CanvasLayout;
}
namespace vt::app_ui {
class AppCore;
struct AppSeams;
}  // namespace vt::app_ui

namespace vt::app_ui::canvas::text_overlay {

/// The inverse image is at most this many pixels a side.
inline constexpr std::uint32_t k_max_inverse_side = 8192;
/// A highlight on a path is cut into at most this many slices.
inline constexpr std::size_t k_max_path_slices = 2000;
/// The caret shows while ⌊t × k_blink_rate⌋ is even (t in seconds) and asks for a frame this soon.
inline constexpr double k_blink_rate = 1.6;
inline constexpr std::chrono::milliseconds k_blink_repaint{330};
/// Hidden-character marks are drawn at mark size × 0.75 × zoom, held to these sizes.
inline constexpr float k_mark_min = 6.0f;
inline constexpr float k_mark_max = 40.0f;

inline constexpr ui::Premul k_cell_fill{28, 49, 90, 90};
inline constexpr ui::Premul k_highlight{35, 60, 110, 110};
inline constexpr ui::Premul k_caret{0, 0, 0, 255};
inline constexpr ui::Premul k_misspelled{230, 30, 30, 255};

/// A story's text, or the part of it from `offset` (a frame's, to spare copying the whole story).
struct StoryText {
  std::string_view bytes;
  std::uint64_t offset = 0;
  /// The whole story's length in bytes.
  std::uint64_t length = 0;
  [[nodiscard]] static StoryText whole(std::string_view text) { return {text, 0, text.size()}; }
};

/// One hidden-character mark in the frame's text coordinates: its text, the point on the baseline
/// it stands on, whether it is centred on that point (else it starts there), and its size.
struct HiddenMark {
  std::string text;
  geom::Point pos;
  bool centred = false;
  double size = 0;
  friend bool operator==(const HiddenMark&, const HiddenMark&) = default;
};

/// The marks of one line: "·" centred on a space, "»" at a tab, "°" at a no-break space, "¬" at a
/// forced line break, and at a paragraph's end "¶" (or "#" at the story's end) 1 point right of the
/// last glyph. Glyphs outside `text`, or not starting on a character boundary, give no mark.
[[nodiscard]] std::vector<HiddenMark> hidden_marks(const StoryText& text, const compose::Line& line);
/// The marks of a frame: its lines but the table anchors', then the cells' own marks moved by the
/// cell's origin (repeated header and footer cells left out), and "¶" after the end of a table.
[[nodiscard]] std::vector<HiddenMark> frame_hidden_marks(const StoryText& text,
                                                         const compose::FrameText& frame);

/// Whether the caret shows at `seconds` on the interface clock.
[[nodiscard]] bool caret_shown(double seconds) noexcept;
/// The number of slices a highlight from x0 to x1 on a path is cut into.
[[nodiscard]] std::size_t path_slices(double x0, double x1) noexcept;
/// The zigzag from s0 to s1: n + 1 points, every odd one 2 points down.
[[nodiscard]] std::vector<ui::Vec2> zigzag(ui::Vec2 s0, ui::Vec2 s1);

/// The inverse image's pixel sides for a snapped rectangle in screen points.
[[nodiscard]] std::array<std::uint32_t, 2> inverse_size(const ui::Rect& snapped,
                                                        float pixels_per_point) noexcept;

/// The text selection: selected cells, or the highlight and caret inside a cell or footnote, or the
/// story's frame outlines with the inverse image or the path slices and the caret. The inverse
/// image goes to `store`; without one it is not drawn.
void draw_text_selection(AppCore& app, ui::Context& ctx, ui::TextureStore* store, ui::Painter& painter,
                         const Xf& xf, const doc::Document& document, const engine::CanvasLayout& layout,
                         const doc::TextSel& text, const std::optional<doc::TableSel>& cells);

/// The marks of every story's frames on screen, in each frame's layer colour.
void draw_hidden_characters(AppCore& app, ui::Painter& painter, const Xf& xf,
                            const doc::Document& document, const engine::CanvasLayout& layout);

/// The red zigzag under the misspelled words of every story's frames on screen.
void draw_dynamic_spelling(AppCore& app, ui::Context& ctx, ui::Painter& painter, const Xf& xf,
                           const doc::Document& document, const engine::CanvasLayout& layout);

/// How many times the inverse image was rasterised in this process (for tests and benchmarks).
[[nodiscard]] std::uint64_t inverse_renders() noexcept;

}  // namespace vt::app_ui::canvas::text_overlay
