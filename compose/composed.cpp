#include "compose/composed.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>
#include <utility>

#include "compose/hash.h"

namespace vt::compose {

// A line of the threaded book holds some 35 glyphs; this record is most of a composition's memory.
static_assert(sizeof(PlacedGlyph) <= 80, "a placed glyph grew");

namespace {

struct ExtraHash {
  std::size_t operator()(const GlyphExtra& e) const noexcept {
    Hasher h;
    h.u64(e.tcy ? 1 : 0);
    if (e.tcy) h.f64(e.tcy->x).f64(e.tcy->span).f64(e.tcy->size);
    h.u64(e.label ? std::hash<std::string>{}(*e.label) : 0);
    return h.finish();
  }
};

// Compared by bit pattern, so that a NaN placement is found again rather than added anew.
struct ExtraSame {
  bool operator()(const GlyphExtra& a, const GlyphExtra& b) const noexcept {
    auto bits = [](const std::optional<Tcy>& t) {
      return t ? std::array{std::bit_cast<std::uint64_t>(t->x), std::bit_cast<std::uint64_t>(t->span),
                            std::bit_cast<std::uint64_t>(t->size)}
               : std::array<std::uint64_t, 3>{};
    };
    return a.tcy.has_value() == b.tcy.has_value() && bits(a.tcy) == bits(b.tcy) && a.label == b.label;
  }
};

struct ExtraPool {
  std::shared_mutex lock;
  // Nodes never move, so an entry's address stays valid for the life of the process.
  std::unordered_set<GlyphExtra, ExtraHash, ExtraSame> entries;
};

ExtraPool& extra_pool() {
  static ExtraPool* p = new ExtraPool;  // outlives every glyph, records made at exit included
  return *p;
}

const GlyphExtra* intern(const GlyphExtra& e) {
  ExtraPool& p = extra_pool();
  {
    std::shared_lock read(p.lock);
    if (auto it = p.entries.find(e); it != p.entries.end()) return &*it;
  }
  std::unique_lock write(p.lock);
  return &*p.entries.insert(e).first;
}

}  // namespace

const std::optional<Tcy>& PlacedGlyph::tcy() const noexcept {
  static const std::optional<Tcy> none;
  return extra_ ? extra_->tcy : none;
}

void PlacedGlyph::set_extra(GlyphExtra extra) {
  extra_ = extra.tcy || extra.label ? intern(extra) : nullptr;
}

void PlacedGlyph::set_tcy(std::optional<Tcy> tcy) { set_extra({tcy, label()}); }

void PlacedGlyph::set_label(shape::TextRef label) { set_extra({this->tcy(), label}); }

bool PlacedGlyph::spans_rules() const noexcept {
  if (inked) return true;
  return advance > 0 && (ch == 0x0009 || ch == 0xE006);
}

geom::Rect Rule::rect(double x_from, double x_to, double baseline) const noexcept {
  return {x_from, baseline + offset - weight / 2, x_to, baseline + offset + weight / 2};
}

Glyphs::Glyphs(std::vector<PlacedGlyph> glyphs) {
  // A line's vector keeps no spare room: the block lives as long as the composition.
  if (glyphs.capacity() > glyphs.size()) glyphs.shrink_to_fit();
  if (!glyphs.empty()) block_ = std::make_shared<std::vector<PlacedGlyph>>(std::move(glyphs));
}

const PlacedGlyph& Glyphs::at(std::size_t i) const {
  VT_CHECK(i < size(), "glyph index past the line's end");
  return (*block_)[i];
}

std::vector<PlacedGlyph>& Glyphs::mut() {
  if (!block_) {
    block_ = std::make_shared<std::vector<PlacedGlyph>>();
  } else if (block_.use_count() != 1) {
    block_ = std::make_shared<std::vector<PlacedGlyph>>(std::as_const(*block_));
  } else {
    // As in base::Shared: the sole owner's writes come after every other owner's reads.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *block_;
}

bool operator==(const Glyphs& a, const Glyphs& b) {
  return a.same_block(b) || std::ranges::equal(a, b);
}

namespace {

std::uint64_t moved(std::uint64_t v, std::int64_t by) noexcept {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + by);
}

std::atomic<std::uint64_t> g_shifted_made{0};

}  // namespace

void shift_text(FrameText& frame, std::int64_t bytes) noexcept {
  frame.start = moved(frame.start, bytes);
  frame.end = moved(frame.end, bytes);
  for (Line& l : frame.lines) {
    l.start = moved(l.start, bytes);
    l.end = moved(l.end, bytes);
    if (l.drop_cap) l.drop_cap->end = moved(l.drop_cap->end, bytes);
  }
  for (TableFrag& t : frame.tables) t.mark = moved(t.mark, bytes);
}

namespace {

void shift_frame(FrameText& frame, std::int64_t bytes, std::int64_t paras) {
  shift_text(frame, bytes);
  if (paras == 0) return;
  for (Line& l : frame.lines) l.para = moved(l.para, paras);
}

}  // namespace

const FrameText& FrameList::Entry::get() const {
  if (moved_ == 0 && paras_ == 0) return *base_;
  if (const FrameText* made = shifted_.load(std::memory_order_acquire)) return *made;
  auto made = std::make_unique<FrameText>(*base_);
  shift_frame(*made, moved_, paras_);
  FrameText* none = nullptr;
  // Two readers may make it at once: the first kept is the one every read sees.
  if (shifted_.compare_exchange_strong(none, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
    g_shifted_made.fetch_add(1, std::memory_order_relaxed);
    return *made.release();
  }
  return *none;
}

FrameText& FrameList::Entry::mut() {
  if (moved_ != 0 || paras_ != 0) {
    std::unique_ptr<FrameText> made(shifted_.exchange(nullptr, std::memory_order_acquire));
    if (made) {
      base_ = Handle(std::move(*made));
    } else {
      FrameText copy = *base_;
      shift_frame(copy, moved_, paras_);
      base_ = Handle(std::move(copy));
    }
    moved_ = 0;
    paras_ = 0;
  }
  return base_.make_mut();
}

std::uint64_t FrameList::start(std::size_t i) const {
  const Entry& e = frames_.at(i);
  return moved(e.composed().start, e.moved());
}

std::uint64_t FrameList::end(std::size_t i) const {
  const Entry& e = frames_.at(i);
  return moved(e.composed().end, e.moved());
}

std::uint64_t FrameList::shifted_made() noexcept { return g_shifted_made.load(std::memory_order_relaxed); }

bool operator==(const FrameList& a, const FrameList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& x = a.frames_[i];
    const auto& y = b.frames_[i];
    if (x.same_frame(y) && x.moved() == y.moved() && x.paras_moved() == y.paras_moved()) continue;
    if (!(x.get() == y.get())) return false;
  }
  return true;
}

FrameList::FrameList(std::initializer_list<FrameText> frames) {
  frames_.reserve(frames.size());
  for (const FrameText& f : frames) frames_.emplace_back(Handle(f));
}

ComposedStory ComposedStory::empty(doc::StoryId id) {
  ComposedStory s;
  s.story = id;
  return s;
}

std::uint64_t ComposedStory::line_count() const noexcept {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) n += frames.layout(i).line_count();
  return n;
}

const FrameText* ComposedStory::frame(doc::ItemId id) const {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames.layout(i).frame() == id) return &frames[i];
  }
  return nullptr;
}


std::uint8_t hj_level(double r, double lo, double hi) noexcept {
  if (lo - 1e-6 <= r && r <= hi + 1e-6) return 0;
  const double q = r > hi ? r / std::fmax(hi, 1e-6) : lo / std::fmax(r, 1e-6);
  if (q < 1.1) return 1;
  if (q < 1.25) return 2;
  return 3;
}

std::optional<geom::Affine> PlacedGlyph::vertical_xf(double baseline) const {
  const std::optional<Tcy>& tcy = this->tcy();
  if (!tcy && !upright) return std::nullopt;
  // The quarter turn's cosine as double arithmetic gives it, kept so that the drawn positions match
  // those other producers of the same transform compute.
  constexpr double c = 6.123233995736766e-17;
  const fonts::FontFace& f = *face;
  const fonts::VBox em = f.em_box();
  const double em_c = (em.top + em.bottom) / 2 / f.units_per_em();
  const double yb = baseline + y;
  double e = 0, fy = 0;
  if (tcy) {
    const double px = tcy->x + x;
    const double py = yb - em_c * tcy->size;
    const double w = tcy->x + tcy->span;
    e = px - c * px - py + c * w;
    fy = px + py - c * py - w;
  } else {
    const double h = f.advance(glyph) * 0.5 * scale_x;
    const double v = f.v_origin(glyph) * scale_y;
    const double m = em_c * f.units_per_em() * scale_y;
    const double px = x + (h + v - m) * 0.5;
    const double py = yb + (h - m - v) * 0.5;
    e = px - c * px - py;
    fy = px + py - c * py;
  }
  return geom::Affine{c, -1, 1, c, e, fy};
}

double rule_baseline(const RunStyle& style, const Line& line, const PlacedGlyph& glyph) noexcept {
  return style.warichu ? line.baseline + glyph.y : line.baseline;
}

void finish_frame(FrameText& frame, double text_top, std::uint64_t empty_position) noexcept {
  if (frame.lines.empty()) {
    frame.start = frame.end = empty_position;
    frame.depth = 0;
    return;
  }
  const Line& last = frame.lines.back();
  frame.start = frame.lines.front().start;
  frame.end = last.end;
  double bottom = last.baseline + last.descent;
  for (const Line& l : frame.lines) {
    if (l.column == last.column) bottom = std::fmax(bottom, l.baseline + l.descent);
  }
  frame.depth = bottom - text_top;
}

void ComposedStory::finish_frames(std::span<const double> text_tops) noexcept {
  const std::uint64_t empty_position = overset.value_or(text_len);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    finish_frame(frames.mut(i), i < text_tops.size() ? text_tops[i] : 0.0, empty_position);
  }
}

}  // namespace vt::compose
