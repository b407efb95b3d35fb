#pragma once
// The composition of one story: everything downstream (rendering, export, hit testing, caret
// movement, preflight, canvas overlays) sees composed text through these records. Lengths are
// points; positions of lines, glyphs, decorations and columns are frame coordinates (y grows
// downwards); text positions are UTF-8 byte offsets into the story's text.
//
// A ComposedStory is built once and then shared read-only by every thread (`SharedComposition`);
// nothing in it refers back into the document except by id, and it is never changed again. Every
// placed glyph's `style` indexes `styles`; readers that meet an index out of range skip the style
// lookups for that glyph.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/shared.h"
#include "compose/kenten.h"
#include "compose/notes.h"
#include "compose/shape.h"
#include "compose/shatai.h"
#include "compose/table.h"
#include "doc/ids.h"
#include "doc/item.h"
#include "doc/ruby.h"
#include "fonts/face.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::compose {

/// A horizontal-in-vertical (tate-chu-yoko) group's placement of a glyph, points.
struct Tcy {
  double x = 0;
  double span = 0;
  double size = 0;
  friend bool operator==(const Tcy&, const Tcy&) = default;
};

/// What a few glyphs carry besides their place: a tate-chu-yoko placement and an exported text.
/// Held once per distinct value in a process-wide pool that never frees (as `shape::TextRef` is),
/// so that a glyph refers to it by one pointer and equal values have equal pointers. The values
/// come from the text and its formatting (group widths, substituted texts), never from where a
/// line falls, so editing adds entries only for text not seen before.
struct GlyphExtra {
  std::optional<Tcy> tcy;
  shape::TextRef label;
  friend bool operator==(const GlyphExtra&, const GlyphExtra&) = default;
};

/// One positioned glyph. Glyph records are the bulk of a composition, so the record holds only what
/// differs from glyph to glyph; the rare parts are one pointer (`GlyphExtra`).
struct PlacedGlyph {
  fonts::FaceRef face = shape::default_face();
  /// Left edge of the advance box: pen position plus the glyph's offset.
  double x = 0;
  /// Offset from the line's baseline, y down.
  double y = 0;
  /// The set width, justification included.
  double advance = 0;
  /// Points per font unit; extents use the magnitude of `scale_y`.
  double scale_x = 0;
  double scale_y = 0;

 private:
  const GlyphExtra* extra_ = nullptr;

 public:
  /// The cluster: its start less the line's `start` (modulo 2^32, read back sign-extended through
  /// `Line::text_start`), so that a line's glyphs stay unchanged when its text moves. Length 0 for
  /// glyphs that stand for no story text (the automatic hyphen).
  std::uint32_t line_offset = 0;
  std::uint32_t text_len = 0;
  std::uint32_t ch = 0;
  /// Glyph id in `face`; 0 is the missing glyph.
  std::uint32_t glyph = 0;
  std::uint32_t style = 0;
  /// The glyph draws (false for tabs, line ends, breaks and other invisible controls).
  bool inked = false;
  bool upright = false;
  bool rtl = false;

  /// The glyph's placement in a horizontal-in-vertical group.
  [[nodiscard]] const std::optional<Tcy>& tcy() const noexcept;
  /// The exported text when it is not the cluster's story text.
  [[nodiscard]] shape::TextRef label() const noexcept { return extra_ ? extra_->label : shape::TextRef{}; }
  void set_tcy(std::optional<Tcy> tcy);
  void set_label(shape::TextRef label);
  void clear_extra() noexcept { extra_ = nullptr; }

  /// Whether underline and strikethrough run through the glyph: inked glyphs, and tabs and right
  /// indent tabs of positive width.
  [[nodiscard]] bool spans_rules() const noexcept;
  /// The transform that turns a glyph of a vertical frame a quarter turn about its pivot, for the
  /// line's baseline: tate-chu-yoko glyphs and upright glyphs get one; rotated glyphs none (they
  /// turn with the frame).
  [[nodiscard]] std::optional<geom::Affine> vertical_xf(double baseline) const;
  friend bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;

 private:
  void set_extra(GlyphExtra extra);
};

/// A paragraph's drop cap on its first line.
struct DropCap {
  geom::Rect box;
  /// Where the cap's characters end.
  std::uint64_t end = 0;
  double baseline = 0;
  friend bool operator==(const DropCap&, const DropCap&) = default;
};

/// A line's glyphs: one immutable block that every copy of the line shares. Reads see the glyphs
/// as a constant sequence; `mut` is the only write access and copies the block first when another
/// line holds it, so a line another composition shares never changes.
class Glyphs {
 public:
  using value_type = PlacedGlyph;
  using const_iterator = const PlacedGlyph*;
  using iterator = const_iterator;
  using size_type = std::size_t;

  Glyphs() = default;
  Glyphs(std::vector<PlacedGlyph> glyphs);  // NOLINT: a line's glyphs are set from a vector
  Glyphs(std::initializer_list<PlacedGlyph> glyphs) : Glyphs(std::vector<PlacedGlyph>(glyphs)) {}

  [[nodiscard]] std::size_t size() const noexcept { return block_ ? block_->size() : 0; }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] const PlacedGlyph* data() const noexcept { return block_ ? block_->data() : nullptr; }
  [[nodiscard]] const_iterator begin() const noexcept { return data(); }
  [[nodiscard]] const_iterator end() const noexcept { return data() + size(); }
  [[nodiscard]] const PlacedGlyph& operator[](std::size_t i) const { return (*block_)[i]; }
  [[nodiscard]] const PlacedGlyph& at(std::size_t i) const;
  [[nodiscard]] const PlacedGlyph& front() const { return block_->front(); }
  [[nodiscard]] const PlacedGlyph& back() const { return block_->back(); }
  operator std::span<const PlacedGlyph>() const noexcept { return {data(), size()}; }  // NOLINT

  /// The glyphs to change, copied first when the block is shared.
  [[nodiscard]] std::vector<PlacedGlyph>& mut();
  void push_back(PlacedGlyph g) { mut().push_back(std::move(g)); }
  void clear() noexcept { block_.reset(); }
  /// Whether two lines hold the very same block.
  [[nodiscard]] bool same_block(const Glyphs& other) const noexcept { return block_ == other.block_; }

  friend bool operator==(const Glyphs& a, const Glyphs& b);

 private:
  std::shared_ptr<std::vector<PlacedGlyph>> block_;
};

/// One composed line.
struct Line {
  std::optional<DropCap> drop_cap;
  /// In visual order, left to right.
  Glyphs glyphs;
  double baseline = 0;
  /// The slot the line was set in.
  double x0 = 0;
  double x1 = 0;
  /// The edges of the line's text inside the slot: x0 and x1 less the indents.
  double text_x0 = 0;
  double text_x1 = 0;
  /// Extents above and below the baseline, both positive.
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  /// The text range held, end exclusive.
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t para = 0;
  /// Where the caret stands at the end of the line.
  double end_x = 0;
  /// Mean of set width over natural width of the line's word spaces; 1 without any.
  double word_spacing = 1.0;
  std::uint32_t column = 0;
  /// Ends at an automatic hyphenation point.
  bool hyphenated = false;
  bool para_first = false;
  /// The text position at the line's end belongs to this line.
  bool para_last = false;
  /// The paragraph's keep settings were not met.
  bool keep_violation = false;
  /// 0 … 3: how far `word_spacing` lies outside the paragraph's word-spacing limits.
  std::uint8_t hj_level = 0;

  /// The story position of one of the line's glyphs (its cluster's start).
  [[nodiscard]] std::uint64_t text_start(const PlacedGlyph& g) const noexcept {
    return start + std::uint64_t(std::int64_t(std::int32_t(g.line_offset)));
  }
  /// Where a glyph's cluster ends in the story.
  [[nodiscard]] std::uint64_t text_end(const PlacedGlyph& g) const noexcept { return text_start(g) + g.text_len; }
  /// The `line_offset` of a glyph whose cluster starts at `position`, which lies within 2^31 bytes
  /// of the line's start.
  [[nodiscard]] std::uint32_t offset_of(std::uint64_t position) const noexcept {
    return static_cast<std::uint32_t>(position - start);
  }
  /// The spacing class line placement reports: the H&J level by another name.
  [[nodiscard]] std::uint8_t spacing_class() const noexcept { return hj_level; }
  friend bool operator==(const Line&, const Line&) = default;
};

/// An underline or strikethrough.
struct Rule {
  std::string color;
  /// Distance of the rule's centre from the baseline, positive downwards.
  double offset = 0;
  double weight = 0;
  float tint = 1.0f;

  /// The rule's box between two x positions on a baseline.
  [[nodiscard]] geom::Rect rect(double x_from, double x_to, double baseline) const noexcept;
  /// Offsets, weights and tints compared as numbers (a NaN equals nothing), colours byte for byte.
  [[nodiscard]] bool eq(const Rule& other) const noexcept { return *this == other; }
  friend bool operator==(const Rule&, const Rule&) = default;
};

/// A filled decoration drawn with a frame's text.
struct Deco {
  std::string color;
  /// Outline to fill; `rect` is filled when absent.
  std::optional<geom::BezPath> path;
  geom::Rect rect;
  float tint = 1.0f;
  bool nonprinting = false;
  friend bool operator==(const Deco&, const Deco&) = default;
};

/// The drawing and annotation style of a run; interned, so equal runs share one entry.
struct RunStyle {
  std::string fill;
  float fill_tint = 1.0f;
  std::string stroke;
  float stroke_tint = 1.0f;
  double stroke_weight = 0;
  bool stroke_behind_fill = false;
  bool underline_on = false;
  bool strikethrough_on = false;
  Rule underline;
  Rule strikethrough;
  /// Degrees.
  double skew = 0;
  double size = 0;
  /// The run's font family is not available in the document's fonts.
  bool missing_font = false;
  /// Tracking or manual kerning.
  bool custom_spacing = false;
  /// Tracked as inserted text.
  bool inserted = false;
  std::optional<std::string> condition;
  std::optional<std::string> xml_tag;
  std::optional<std::string> ruby_text;
  std::optional<doc::RubySpec> ruby;
  std::optional<kenten::KentenMark> kenten;
  std::optional<shatai::Shatai> shatai;
  bool warichu = false;
  double warichu_size = 0;
  double warichu_line_spacing = 0;
  std::uint32_t warichu_lines = 0;
  std::uint32_t warichu_chars_before = 0;
  std::uint32_t warichu_chars_after = 0;
  std::uint8_t warichu_alignment = 0;
  /// Set only on the styles of emphasis marks.
  bool overprint_fill = false;
  bool overprint_stroke = false;
  /// Carried along by ruby placement; absent in styles made from character formatting.
  std::optional<std::uint32_t> ruby_link;
  /// On the styles of one base character of per-character ruby: the index of its reading.
  std::optional<std::uint32_t> ruby_mono;

  /// The transform that draws a glyph of this style slanted, about the centre of its em box, for
  /// the line's baseline; none without shatai.
  [[nodiscard]] std::optional<geom::Affine> shatai_xf(const PlacedGlyph& glyph, double baseline) const;
  friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

/// The H&J level of a line: 0 when the word-spacing ratio lies within the paragraph's limits
/// (1e-6 slack), else 1, 2 or 3 as the ratio lies under 10 %, under 25 % or further outside.
[[nodiscard]] std::uint8_t hj_level(double word_spacing, double word_space_min, double word_space_max) noexcept;

/// The baseline an underline or strikethrough of the glyph is measured from: the glyph's own
/// (line baseline plus its `y`) in warichu runs, the line's otherwise.
[[nodiscard]] double rule_baseline(const RunStyle& style, const Line& line, const PlacedGlyph& glyph) noexcept;

struct ComposedStory;
namespace resume {
struct States;
}
using SharedComposition = std::shared_ptr<const ComposedStory>;

/// A footnote placed at the foot of a frame's column.
struct PlacedNote {
  /// The note's own composition, compared by identity.
  SharedComposition composition;
  /// A copy of the note's text.
  std::string text;
  /// The footnote's id in its story, its index among the story's notes and its number.
  std::uint64_t footnote = 0;
  std::uint64_t index = 0;
  std::uint32_t number = 0;
  /// Where the composition is placed (its origin), host frame coordinates, and the box it takes:
  /// the area's width, down to its last baseline plus descent.
  geom::Point position;
  geom::Rect rect;
  double top = 0;
  double bottom = 0;
  /// Index into the frame's `columns`.
  std::uint32_t column = 0;
  notes::NoteMetrics metrics;
  friend bool operator==(const PlacedNote&, const PlacedNote&) = default;
};

/// An anchored object placed in a frame.
struct PlacedObject {
  base::Shared<doc::Item> item;
  /// Index in the story's list of anchored objects.
  std::uint64_t index = 0;
  /// The line holding the object's mark, the mark's x and that line's vertical data.
  std::uint64_t line = 0;
  double mark_x = 0;
  double baseline = 0;
  double ascent = 0;
  double descent = 0;
  double height = 0;
  /// Where the object stands in the frame, and its box.
  geom::Point position;
  geom::Rect box;
  friend bool operator==(const PlacedObject&, const PlacedObject&) = default;
};

/// The composed text of one frame.
struct FrameText {
  /// In placement order, column by column, top to bottom; a table fragment is a line without glyphs.
  std::vector<Line> lines;
  std::vector<Deco> decos;
  /// Right column first in a horizontal right-to-left frame of two or more columns.
  std::vector<geom::Rect> columns;
  std::vector<TableFrag> tables;
  std::vector<PlacedNote> notes;
  std::vector<PlacedObject> objects;
  doc::ItemId frame;
  /// The text range from the first line's start to the last line's end.
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  /// Greatest line bottom in the last line's column, less the top of the text area.
  double depth = 0;
  bool vertical = false;
  friend bool operator==(const FrameText&, const FrameText&) = default;
};

/// Moves a frame's text positions (its range, its lines' and drop caps' ranges, its table marks) by
/// `bytes`; glyphs count from their line's start, so they stay shared.
void shift_text(FrameText& frame, std::int64_t bytes) noexcept;

namespace detail {
struct FrameBlocks;
}

/// A composition's frames, each held as one shared immutable value: copying the list copies
/// handles, so a composition made from an earlier one shares every frame it did not change. A frame
/// whose text only moved (an edit before it) is shared too: its entry holds the frame as composed
/// and the bytes its text and the paragraphs its lines' indexes moved since (`share`), and a read
/// sees the frame with its positions moved,
/// made once per entry on first read (thread-safe) and kept with it. No read sees the frame as it
/// was composed; `layout`, `start` and `end` answer what a move leaves alone, or moves by the
/// entry's count, without making the moved frame. `mut` is the only write access and copies a frame
/// first when anyone else holds it, so a frame another composition shares never changes. Lists
/// compare by value, the same frame object moved by the same bytes counting as equal without a look
/// inside.
class FrameList {
  using Handle = base::Shared<FrameText>;
  class Entry {
   public:
    Entry() = default;
    explicit Entry(Handle frame) : base_(std::move(frame)) {}
    Entry(const Entry& other) : base_(other.base_), moved_(other.moved_), paras_(other.paras_) {}
    Entry(Entry&& other) noexcept
        : base_(std::move(other.base_)), moved_(other.moved_), paras_(other.paras_),
          shifted_(other.shifted_.exchange(nullptr)) {}
    Entry& operator=(const Entry& other) {
      if (this != &other) *this = Entry(other);
      return *this;
    }
    Entry& operator=(Entry&& other) noexcept {
      base_ = std::move(other.base_);
      moved_ = other.moved_;
      paras_ = other.paras_;
      delete shifted_.exchange(other.shifted_.exchange(nullptr));
      return *this;
    }
    ~Entry() { delete shifted_.load(std::memory_order_relaxed); }

    [[nodiscard]] const FrameText& get() const;
    [[nodiscard]] FrameText& mut();
    [[nodiscard]] const FrameText& composed() const noexcept { return *base_; }
    [[nodiscard]] std::int64_t moved() const noexcept { return moved_; }
    [[nodiscard]] std::int64_t paras_moved() const noexcept { return paras_; }
    [[nodiscard]] bool same_frame(const Entry& other) const noexcept { return base_.same_object(other.base_); }
    [[nodiscard]] Entry moved_by(std::int64_t bytes, std::int64_t paras) const {
      Entry e(*this);
      e.moved_ += bytes;
      e.paras_ += paras;
      return e;
    }
    /// The moved copy when one was made.
    [[nodiscard]] const FrameText* shifted() const noexcept { return shifted_.load(std::memory_order_acquire); }

   private:
    Handle base_;
    std::int64_t moved_ = 0;
    std::int64_t paras_ = 0;
    mutable std::atomic<FrameText*> shifted_{nullptr};
  };

 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = FrameText;
    using difference_type = std::ptrdiff_t;
    using pointer = const FrameText*;
    using reference = const FrameText&;
    const_iterator() = default;
    explicit const_iterator(std::vector<Entry>::const_iterator at) : at_(at) {}
    reference operator*() const { return at_->get(); }
    pointer operator->() const { return &at_->get(); }
    reference operator[](difference_type n) const { return at_[n].get(); }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { return const_iterator(at_++); }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { return const_iterator(at_--); }
    const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;
    friend auto operator<=>(const const_iterator&, const const_iterator&) = default;
    [[nodiscard]] std::vector<Entry>::const_iterator base() const { return at_; }

   private:
    std::vector<Entry>::const_iterator at_;
  };
  using iterator = const_iterator;
  using value_type = FrameText;
  using size_type = std::size_t;

  /// What of a frame a move of its text leaves alone, read without making the moved frame: its id,
  /// depth, whether it holds tables, notes or objects and, per line, the paragraph, column and keep
  /// flag.
  class Layout {
   public:
    [[nodiscard]] doc::ItemId frame() const noexcept { return f_->frame; }
    [[nodiscard]] double depth() const noexcept { return f_->depth; }
    [[nodiscard]] std::size_t line_count() const noexcept { return f_->lines.size(); }
    [[nodiscard]] bool empty() const noexcept { return f_->lines.empty(); }
    [[nodiscard]] std::uint64_t para(std::size_t line) const {
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(f_->lines[line].para) + paras_);
    }
    [[nodiscard]] std::uint32_t column(std::size_t line) const { return f_->lines[line].column; }
    [[nodiscard]] bool keep_violation(std::size_t line) const { return f_->lines[line].keep_violation; }
    /// Holds no table fragments, notes or anchored objects.
    [[nodiscard]] bool plain() const noexcept { return f_->tables.empty() && f_->notes.empty() && f_->objects.empty(); }

   private:
    friend class FrameList;
    Layout(const FrameText& f, std::int64_t paras) : f_(&f), paras_(paras) {}
    const FrameText* f_;
    std::int64_t paras_;
  };

  /// The bytes one entry of the list holds beside its frame.
  static constexpr std::size_t k_entry_bytes = sizeof(Entry);

  FrameList() = default;
  explicit FrameList(std::size_t n) : frames_(n) {}
  FrameList(std::initializer_list<FrameText> frames);

  [[nodiscard]] std::size_t size() const noexcept { return frames_.size(); }
  [[nodiscard]] bool empty() const noexcept { return frames_.empty(); }
  [[nodiscard]] const FrameText& operator[](std::size_t i) const { return frames_[i].get(); }
  [[nodiscard]] const FrameText& at(std::size_t i) const { return frames_.at(i).get(); }
  [[nodiscard]] const FrameText& front() const { return frames_.front().get(); }
  [[nodiscard]] const FrameText& back() const { return frames_.back().get(); }
  [[nodiscard]] const_iterator begin() const noexcept { return const_iterator(frames_.begin()); }
  [[nodiscard]] const_iterator end() const noexcept { return const_iterator(frames_.end()); }

  [[nodiscard]] Layout layout(std::size_t i) const {
    const Entry& e = frames_.at(i);
    return Layout(e.composed(), e.paras_moved());
  }
  /// Frame `i`'s text range, moved as its reads are.
  [[nodiscard]] std::uint64_t start(std::size_t i) const;
  [[nodiscard]] std::uint64_t end(std::size_t i) const;
  /// Whether frame `i` here and frame `j` of `other` are the same frame object, their texts maybe
  /// moved by different amounts: they draw the same.
  [[nodiscard]] bool shares(std::size_t i, const FrameList& other, std::size_t j) const {
    return frames_.at(i).same_frame(other.frames_.at(j));
  }

  /// Frame `i` to change, copied first when it is shared (or its text moved).
  [[nodiscard]] FrameText& mut(std::size_t i) { return frames_.at(i).mut(); }
  /// Frame `j` of `other` as frame `i`, its text moved by `bytes` more and its lines' paragraph
  /// indexes by `paras`: shared, not copied.
  void share(std::size_t i, const FrameList& other, std::size_t j, std::int64_t bytes = 0, std::int64_t paras = 0) {
    frames_.at(i) = other.frames_.at(j).moved_by(bytes, paras);
  }

  void push_back(FrameText frame) { frames_.emplace_back(Handle(std::move(frame))); }
  FrameText& emplace_back() { return frames_.emplace_back().mut(); }
  void resize(std::size_t n) { frames_.resize(n); }
  void reserve(std::size_t n) { frames_.reserve(n); }
  void clear() noexcept { frames_.clear(); }
  const_iterator erase(const_iterator at) { return const_iterator(frames_.erase(at.base())); }

  friend bool operator==(const FrameList& a, const FrameList& b);

  /// Moved frames made since the process started, for tests and benchmarks.
  [[nodiscard]] static std::uint64_t shifted_made() noexcept;

 private:
  friend struct detail::FrameBlocks;
  std::vector<Entry> frames_;
};

/// Sets a frame's text range and depth once its lines are placed: the first line's start to the
/// last line's end, and the greatest line bottom in the last line's column less `text_top`. A frame
/// without lines gets `empty_position` for both ends and depth 0.
void finish_frame(FrameText& frame, double text_top, std::uint64_t empty_position) noexcept;

/// The composition of one story.
struct ComposedStory {
  /// Where the text that did not fit begins.
  std::optional<std::uint64_t> overset;
  /// In the thread order of the story's frames.
  FrameList frames;
  std::vector<RunStyle> styles;
  doc::StoryId story;
  /// The story's revision counter when composed.
  std::uint64_t revision = 0;
  std::uint64_t text_len = 0;
  /// How composition stood as paragraphs began, for composing an edit of the story from inside
  /// this result; none for a story in one frame. Not part of what was composed: two compositions
  /// compare equal whatever their states.
  std::shared_ptr<const resume::States> resume;

  /// The composition of a story that does not exist: nothing but the id.
  [[nodiscard]] static ComposedStory empty(doc::StoryId id);
  [[nodiscard]] bool is_overset() const noexcept { return overset.has_value(); }
  [[nodiscard]] std::uint64_t line_count() const noexcept;
  /// The first frame with this item id; null when the story has none.
  [[nodiscard]] const FrameText* frame(doc::ItemId id) const;
  /// Finishes every frame (`finish_frame`), `text_tops[i]` being frame i's text-area top (0 past
  /// the list); empty frames take the overset position, or the text length when all text fit.
  void finish_frames(std::span<const double> text_tops) noexcept;
  friend bool operator==(const ComposedStory& a, const ComposedStory& b) {
    return a.overset == b.overset && a.frames == b.frames && a.styles == b.styles && a.story == b.story &&
           a.revision == b.revision && a.text_len == b.text_len;
  }
};

}  // namespace vt::compose
