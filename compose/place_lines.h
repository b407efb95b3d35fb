#pragma once
// Line placement: one prepared paragraph set line by line into the columns of a story's frames.
// Each line is broken, measured, given its baseline, checked against the column bottom and the
// footnotes reserved there, laid out and appended to its frame; break characters move on to the
// next column, frame or page; keep rules and hyphens across columns restart composition from an
// earlier paragraph through `rewind`, which puts back the state saved when that paragraph began.
//
// Every restart is paid from a saturating budget (`Budgets`), so a story composes in bounded work.
// Nothing here keys on addresses or hash order: equal inputs give equal results.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "compose/cursor.h"
#include "compose/notes.h"
#include "compose/prepare.h"

namespace vt::doc {
struct Document;
class Story;
}  // namespace vt::doc
namespace vt::fonts {
class ScopedFonts;
}

namespace vt::compose {
struct ComposedStory;
struct Line;
class StyleTable;
}  // namespace vt::compose

namespace vt::compose::place {

/// A line fits when its baseline and counted descent stay this close above the usable bottom.
inline constexpr double k_fit_tolerance = 0.01;
/// Width slots are looked up ahead for at most this many lines.
inline constexpr std::size_t k_max_slots_ahead = 2000;
/// A paragraph is broken again for the widths of its slots at most this many times,
inline constexpr std::uint32_t k_max_rebreaks = 256;
/// when a line's slot is more than this much wider or narrower than the breaker assumed.
inline constexpr double k_rebreak_tolerance = 0.5;

/// What the keeps need of a paragraph placed earlier.
struct ParaInfo {
  /// Frame and column of its last line.
  std::size_t frame = 0;
  std::size_t column = 0;
  std::uint32_t lines = 0;
  /// Lines placed before the last column it reached.
  std::uint32_t lines_before_last = 0;
  std::uint32_t keep_first = 0;
  std::uint32_t keep_last = 0;
  std::uint32_t keep_with_next = 0;
  bool at_top = false;
  bool keep_together = false;
  bool keep_all = false;
  /// Where its placement began, and its lines in the last column it reached.
  std::size_t start_frame = 0;
  std::size_t start_column = 0;
  std::uint32_t lines_here = 0;
  /// A deleted paragraph's summary is a copy of the one before it; keeps look past it.
  bool deleted = false;
  friend bool operator==(const ParaInfo&, const ParaInfo&) = default;
};

/// The state saved when a paragraph begins.
struct Snapshot {
  Cursor cursor;
  prep::Carry carry;
  /// The cursor's frame and how many lines, decorations and table fragments it held.
  std::size_t frame = 0;
  std::size_t lines = 0;
  std::size_t decos = 0;
  std::size_t tables = 0;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

/// What `rewind` restores and what the keeps decided, per paragraph.
struct Saved {
  std::vector<std::optional<Snapshot>> snapshots;
  std::vector<std::optional<notes::NotesState>> notes;
  /// Start the paragraph in the next column.
  std::vector<bool> push;
  /// Break to the next column after this many of the paragraph's lines.
  std::vector<std::optional<std::uint32_t>> limits;
  /// Text positions where the paragraph may not end a line in a hyphen.
  std::vector<std::vector<std::uint64_t>> no_hyphens;

  explicit Saved(std::size_t paragraphs);
};

/// The retry counters of one composition; they only grow, and never wrap.
struct Budgets {
  std::uint64_t keep = 0;
  std::uint64_t trial = 0;
  std::uint64_t hyphen = 0;
  friend bool operator==(const Budgets&, const Budgets&) = default;
};

/// Whether counters up to `b` are below the keep and hyphen budgets of a story of `paragraphs`
/// paragraphs and `text_len` bytes however many trials and keeps it paid: compositions of
/// stories that differ only in those two tested their budgets with the same answers up to there.
[[nodiscard]] bool budgets_unspent(const Budgets& b, std::size_t paragraphs, std::uint64_t text_len) noexcept;

/// a + b, or the largest value when that overflows.
[[nodiscard]] std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept;
[[nodiscard]] std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept;

/// The driver's balancing trials, each present while it searches one region's limit. Their limits
/// live in the cursor's tables (`Cursor::limits`, `Cursor::split_limits`), which `rewind` leaves
/// as they are: a trial sets a limit and then rewinds to compose under it.
struct Trials {
  std::optional<Trial<2>> span;
  std::optional<Trial<3>> split;
  /// Recompositions asked for by each kind of trial, and how many each kind may ask for.
  std::uint64_t span_retries = 0;
  std::uint64_t span_budget = 0;
  std::uint64_t split_retries = 0;
  std::uint64_t split_budget = 0;
  friend bool operator==(const Trials&, const Trials&) = default;
};

/// The story-wide state line placement reads and changes.
struct Context {
  const doc::Document& document;
  const doc::Story& story;
  /// The story's paragraph ranges: ruby reads the text of a line's paragraph in place.
  std::span<const doc::ByteRange> ranges;
  std::span<const FrameSpec> frames;
  /// Every frame's columns in filling order.
  std::span<const std::vector<geom::Rect>> columns;
  const fonts::ScopedFonts& fonts;
  const cache::ComposeOptions& options;
  /// One `FrameText` per frame.
  ComposedStory& result;
  Cursor& cursor;
  notes::Notes& notes;
  StyleTable& styles;
  Saved& saved;
  Budgets& budgets;
  /// The paragraphs before the one placed.
  std::span<const ParaInfo> infos;
  std::size_t paragraphs = 0;
  /// The active trials; none without it. A column that ends above a trial's limit, and frames
  /// running out, hand the trial its failure.
  Trials* trials = nullptr;
  /// Raised to the cursor's frame before every rewind; none without it.
  std::size_t* reach = nullptr;
};

/// One paragraph to place. Its anchored objects are the marks of `para.ctx.objects`; a placed
/// line attaches each to its frame with the item of `Context::story.objects`. Type-on-a-path
/// frames are those with `FrameSpec::options.path`.
struct Paragraph {
  const prep::PreparedPara& para;
  /// Placed across the frame's columns (`spanColumns` span).
  bool span = false;
  /// Starts at the top of a column.
  bool at_top = false;
};

enum class Tag : std::uint8_t {
  /// The breaker found no line.
  nothing,
  placed,
  /// Composition continues with paragraph `para`, the state being as saved when it began.
  rewound,
  /// The frames ran out; `position` is the first text not placed, and the story is overset.
  overset,
  /// The frames ran out where no text remained.
  no_frames,
};

struct Outcome {
  Tag tag = Tag::nothing;
  /// The first line: its frame, baseline, ascent and left edge.
  std::size_t frame = 0;
  double baseline = 0;
  double ascent = 0;
  double left = 0;
  std::uint32_t lines = 0;
  std::uint32_t lines_before_last = 0;
  std::size_t para = 0;
  std::uint64_t position = 0;
  /// How often the paragraph was broken again for the widths of its slots.
  std::uint32_t rebreaks = 0;
  /// How often line breaking ran over the rest of the paragraph (first-fit breaks carried on into
  /// the next column of the same measure count once).
  std::uint32_t breakings = 0;
  /// Placed in one pass into one column below an earlier line, each baseline following from the
  /// one above through the line's leading alone (and the space before, for the first): nothing
  /// else of the lines depends on how far down the column they stand (`restack`).
  bool chained = false;
  /// Rewound to prepare the paragraph again from more of its text: placement reached the end of
  /// the part it was made from (`PreparedPara::partial`).
  bool wider = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

/// Saves the state at the start of paragraph `para` for a later `rewind`.
void save(Context& c, std::size_t para, const prep::Carry& carry);

/// Puts back the state saved at the start of paragraph `para` and forgets what the keeps decided
/// for every later paragraph.
void rewind(Context& c, std::size_t para, prep::Carry& carry);

/// Places the paragraph from the cursor on. A rewind leaves `carry` as saved for the paragraph
/// named in the outcome.
[[nodiscard]] Outcome place_paragraph_lines(Context& c, const Paragraph& p, prep::Carry& carry);

/// Sets `lines`, a paragraph's lines placed before with `Outcome::chained` in the cursor's column,
/// below the cursor's last line with `space_before` pending above the first (the driver adds the
/// paragraph's own before placing it), at the baselines placement would give them there: false, with
/// the baselines partly set, when one would not fit above the column's bottom (placement would end
/// the column at it). The cursor is left as it is. The caller vouches that the paragraph would be
/// broken and laid out as before: the state it begins in differs from the earlier one only in the
/// cursor's last baseline.
[[nodiscard]] bool restack(const Context& c, double space_before, std::span<Line> lines);

/// The break character a line ends in that moves the cursor, `none` for any other.
[[nodiscard]] BreakKind break_kind(char32_t ch) noexcept;

}  // namespace vt::compose::place
