/*
 * Breaks a paragraph's glyphs into lines, each a glyph range plus flags for an added hyphen and a
 * hard end. For the optimum strategy, glyphs become boxes, glues and penalties with a parallel
 * list of glyph positions; a dynamic program picks the break items with the fewest demerits, and
 * their positions are mapped back to glyph ranges. The passes over one item list run with growing
 * tolerance, and the greedy strategy, which walks the glyphs directly, is the fallback when they
 * all fail. Balancing reruns the optimum strategy under scaled line widths. The strategies share
 * the spacing settings, the kinsoku sets, the hang table and one hyphenation flag per glyph.
 */
#include "compose/breaker.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <string_view>

#include "base/fault.h"
#include "compose/mojikumi.h"
#include "doc/language.h"
#include "doc/story_marks.h"

namespace vt::compose::breaker {

namespace {

// These two sets guard CJK pair breaks and emergency breaks. Breaks after hyphens, slashes, dashes
// and glyphs of break class 1 do not consult them.
constexpr std::u32string_view k_not_at_line_start =
    U"、。，．・：；？！ー）」』】〕〉》｝］〙〗ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々〻ゝゞヽヾ!),.:;?]}";
constexpr std::u32string_view k_not_at_line_end = U"（「『【〔〈《｛［〘〖([{";

// A penalty of k_forbid or more can't end a line, and one of k_force or less must. k_forbid also
// serves as the huge stretch of the glue before a forced break, which fills up a short last line.
constexpr double k_forbid = 10000;
constexpr double k_force = -10000;
constexpr char32_t k_soft_hyphen = 0x00AD;
constexpr char32_t k_line_separator = 0x2028;
// No character below it stands upright in vertical text (`shape::upright_in_vertical`).
constexpr char32_t k_first_upright = 0x1100;

bool is_forced_penalty(const Item& it) { return it.kind == ItemKind::penalty && it.penalty <= k_force; }

// A space that fails this test, because of no_break or break class 0, becomes an ordinary box in
// the item list.
bool breakable_space(const Glyph& g) { return g.is_space() && !g.no_break && g.break_class != 0; }

bool is_hyphen_char(char32_t c) { return c == U'-' || c == 0x2010; }

// The hang scale: the story's optical-margin size over the glyph's size, where both are usable.
double hang_scale(const Glyph& g, const Spacing& sp) {
  // A hang size of 12 over a glyph of size 24 gives 0.5, so the glyph hangs half as far as its
  // table entry alone would say.
  if (sp.hang_size && std::isfinite(*sp.hang_size) && g.size > 0 && std::isfinite(g.size)) return *sp.hang_size / g.size;
  return 1.0;
}

// How far the glyph may stand past the right edge. The larger of the table's hang and the glyph's
// own protrusion counts, not their sum, and end_extra is taken off.
double right_protrusion(const Glyph& g, const Spacing& sp) {
  return std::fmax(hang_right(g, sp), g.end_protrusion) - g.end_extra;
}

// The break between glyphs a and b that the CJK pair rule and the kinsoku sets allow.
bool cjk_break_allowed(const Glyph& a, const Glyph& b, const Spacing& sp) {
  return cjk_pair(a, b, sp.korean_char_breaks) && !not_at_line_start(b.ch) && !not_at_line_end(a.ch);
}

Item glue(double width, double stretch0) {
  Item it;
  it.kind = ItemKind::glue;
  it.width = width;
  it.stretch[0] = stretch0;
  return it;
}

Item penalty(double value) {
  Item it;
  it.kind = ItemKind::penalty;
  it.penalty = value;
  return it;
}

// Serves for one build: the finished list is moved out of it. It keeps references to the flags and
// the spacing, so these must outlive it.
class ItemBuilder {
 public:
  ItemBuilder(std::span<const Glyph> glyphs, const std::vector<bool>& hyph, const std::vector<bool>& emergency,
              const Spacing& sp)
      : g_(glyphs), hyph_(hyph), emergency_(emergency), sp_(sp) {}

  // Each glyph is either dropped as a trailing space or handled by one of the numbered cases. A
  // break item's position is the index where the text after the break begins, before leading
  // spaces are skipped.
  ItemList build() {
    const std::size_t n = g_.size();
    // About one item a glyph, and some more for breaks inside words.
    out_.items.reserve(n + n / 4 + 8);
    out_.positions.reserve(n + n / 4 + 8);
    const std::vector<bool> trailing = trailing_spaces();
    // Index in the item list of the latest breakable space, or -1 if there is none since the start
    // or the last forced break. Discretionary breaks carry it for the hyphenation zone test.
    std::int64_t word_break = -1;
    for (std::size_t i = 0; i < n; ++i) {
      if (trailing[i]) continue;
      const Glyph& gl = g_[i];
      // The protrusion of the glyph before this one. Stored on a break item, it lets that glyph
      // hang when the line ends there.
      const double m = i > 0 ? right_protrusion(g_[i - 1], sp_) : 0.0;
      // 1. Forced breaks: the character itself has no box.
      if (is_forced(gl.ch)) {
        // The glue's stretch of 10000 takes up the rest of a short line: 200 units left over give
        // a ratio of only 0.02. The penalty sits at i + 1, so the break character belongs to the
        // line it ends.
        push(glue(0, k_forbid), i);
        Item p = penalty(k_force);
        p.margin_adjust = m;
        line_end(p, i, sp_.justified);
        push(p, i + 1);
        word_break = -1;
        continue;
      }
      // 2. Breakable spaces.
      if (breakable_space(gl)) {
        const double unit = gl.spacing_unit;
        const Levels& ws = sp_.word_space;
        if (sp_.justified) {
          Item s = glue(gl.advance, 0);
          if (gl.is_word_space() && !gl.fixed) {
            // The levels are minimum, desired and maximum. With a unit of 10 and levels 0.8, 1.0
            // and 1.33 the space can grow by 3.3 and shrink by 2.
            s.stretch[0] = unit * std::fmax(ws[2] - ws[1], 0.0);
            s.shrink[0] = unit * std::fmax(ws[1] - ws[0], 0.0);
          }
          // Even a fixed word space gets this reserve, at least a third of its unit. The ratio
          // draws on it only after the ordinary stretch is used up.
          if (gl.is_word_space()) s.emergency_stretch = unit * std::fmax(ws[2] - ws[1], 0.33);
          s.margin_adjust = m;
          line_end(s, i, true);
          // Taken before the push, so that the size is the index the new item will get.
          word_break = static_cast<std::int64_t>(out_.items.size());
          push(s, i);
        } else {
          // A break at the penalty leaves the line with the ragged stretch, and the glue after it
          // is discarded. Without a break the two stretches cancel, and only the space's advance
          // remains.
          push(glue(0, sp_.ragged_stretch), i);
          Item p = penalty(0);
          p.margin_adjust = m;
          line_end(p, i, false);
          word_break = static_cast<std::int64_t>(out_.items.size());
          push(p, i);
          push(glue(gl.advance, -sp_.ragged_stretch), i);
        }
        continue;
      }
      // 3. Soft hyphens: a discretionary break with the hyphen of the nearest earlier glyph.
      if (gl.ch == k_soft_hyphen) {
        // Steps back over a run of soft hyphens, so that each of them takes its hyphen width from
        // the same visible glyph. If the run opens the paragraph, a third of the glyph size stands
        // in.
        std::size_t j = i;
        while (j > 0 && g_[j - 1].ch == k_soft_hyphen) --j;
        const double width = j > 0 ? hyphens_.of(g_[j - 1]) : 0.33 * gl.size;
        push_inword(discretionary(width, gl, word_break), i + 1);
        continue;
      }
      // 4. Everything else is a box, perhaps followed by a break after it.
      Item box;
      box.kind = ItemKind::box;
      box.width = gl.advance;
      std::tie(box.stretch, box.shrink) = sp_.box_elastic(gl);
      const mojikumi::EdgeElastic start = mojikumi::start_elastic(gl, sp_.justified, sp_.kinsoku_type != 3);
      // Start elasticity is kept apart from the box's own, because it counts only when this box
      // opens a line. `start_node` and `after_break` apply it then.
      box.start_stretch = start.stretch;
      box.start_shrink = start.shrink;
      // A positive value makes the line measure shorter when this box opens it, which lets the
      // glyph hang to the left.
      box.margin_adjust = hang_left(gl, sp_) - gl.start_extra;
      push(box, i);
      // Before a space no break is added here, since the space brings its own. The test for the
      // last glyph also keeps the reads of g_[i + 1] below in range.
      if (i + 1 >= n || g_[i + 1].is_space() || gl.no_break || gl.break_class == 0) continue;
      const double m2 = right_protrusion(gl, sp_);
      auto plain = [&](double value, bool flagged) {
        Item p = penalty(value);
        p.flagged = flagged;
        p.margin_adjust = m2;
        line_end(p, i + 1, sp_.justified);
        return p;
      };
      // The order of these tests sets the cost. A visible hyphen is tested first, so its break is
      // flagged and counts towards the hyphen limits, while a slash or dash break is free and
      // unflagged.
      if (is_hyphen_char(gl.ch)) {
        push_inword(plain(50, true), i + 1);
      } else if (gl.ch == U'/' || gl.ch == 0x2013 || gl.ch == 0x2014) {
        push_inword(plain(0, false), i + 1);
      } else if (gl.break_class == 1 || (gl.break_class == 2 && cjk_break_allowed(gl, g_[i + 1], sp_))) {
        push_inword(plain(0, false), i + 1);
      } else if (hyph_[i]) {
        push_inword(discretionary(hyphens_.of(gl), gl, word_break), i + 1);
      } else if (i < emergency_.size() && emergency_[i]) {
        // Still below k_forbid and so a legal break, but its square adds 25,000,000 demerits, so
        // it loses to nearly any other way of setting the text.
        Item p = penalty(5000);
        p.emergency = true;
        push_inword(p, i + 1);
      }
    }
    // 5. The paragraph end.
    push(glue(0, k_forbid), n);
    Item end = penalty(k_force);
    if (n > 0) end.margin_adjust = right_protrusion(g_[n - 1], sp_);
    line_end(end, n, sp_.justified);
    push(end, n);
    return std::move(out_);
  }

 private:
  // Spaces followed only by spaces up to the paragraph's end or a forced break make no item.
  std::vector<bool> trailing_spaces() const {
    std::vector<bool> trailing(g_.size(), false);
    // Walking backwards, this stays true while only spaces lie between here and the paragraph's
    // end or a forced break. For "a b" followed by two spaces, just those last two are marked.
    // No-break spaces count as well.
    bool at_end = true;
    for (std::size_t i = g_.size(); i-- > 0;) {
      if (g_[i].is_space()) {
        trailing[i] = at_end;
      } else {
        at_end = is_forced(g_[i].ch);
      }
    }
    return trailing;
  }

  // The line-end elasticity of the glyph before a break at `after`.
  void line_end(Item& it, std::size_t after, bool justified) const {
    // A break at the very start has no glyph before it, and the index below would wrap around.
    if (after == 0) return;
    const mojikumi::EdgeElastic e = mojikumi::end_elastic(g_[after - 1], justified, sp_.kinsoku_type != 3);
    it.end_stretch = e.stretch;
    it.end_shrink = e.shrink;
  }

  Item discretionary(double width, const Glyph& scale_of, std::int64_t word_break) const {
    Item p = penalty(sp_.hyphen_penalty);
    // The running sums leave penalty widths out, so the hyphen takes room only in a line that
    // breaks here.
    p.width = width;
    p.flagged = true;
    p.discretionary = true;
    // With a width of 4 and a scale of 1 the hyphen hangs by 3, so it takes just 1 unit of the
    // line.
    p.margin_adjust = sp_.hang_punctuation ? 0.75 * width * hang_scale(scale_of, sp_) : 0.0;
    p.word_glue = word_break;
    return p;
  }

  // Items and positions grow together here, so one index is valid for both.
  void push(const Item& it, std::size_t pos) {
    out_.items.push_back(it);
    out_.positions.push_back(pos);
  }

  // Unjustified text brackets an in-word break with ragged stretch, so that a line ending there is
  // as loose as one ending at a space.
  void push_inword(const Item& p, std::size_t pos) {
    if (sp_.justified) {
      push(p, pos);
      return;
    }
    // Glue directly after a box is a legal break in itself. The forbidden penalty comes between
    // them, so the line can end only at the penalty `p`.
    push(penalty(k_forbid), pos);
    push(glue(0, sp_.ragged_stretch), pos);
    push(p, pos);
    push(glue(0, -sp_.ragged_stretch), pos);
  }

  std::span<const Glyph> g_;
  const std::vector<bool>& hyph_;
  // May be empty, which means no emergency breaks; the builder checks the size before it reads an
  // entry.
  const std::vector<bool>& emergency_;
  const Spacing& sp_;
  HyphenWidths hyphens_;
  ItemList out_;
};

// [SECTION] Optimum fit

struct Node {
  // An index rather than a pointer, since the vector of nodes may reallocate as it grows. Only the
  // start node has none.
  std::optional<std::size_t> prev;
  std::size_t position = 0;
  // The number of the line that starts at this node, counted from 0; it selects the width to fill.
  std::size_t line = 0;
  double total_width = 0;
  Levels total_stretch{};
  Levels total_shrink{};
  double total_emergency = 0;
  double demerits = 0;
  // Length of the run of flagged breaks that ends here. It is not capped, unlike the slot index
  // derived from it.
  std::uint32_t hyphens = 0;
  bool hyphenated = false;
  std::uint8_t fitness = 1;
  /// The first item of the line that starts here: its first box, a forced break or the end.
  std::size_t content = 0;
};

// Running totals, where entry i covers the items before i. A box of 10, a glue of 4 and a box of 6
// give the widths 0, 10, 14, 20, so any stretch of items is measured by one subtraction.
struct Sums {
  std::vector<double> width;
  std::array<std::vector<double>, 3> stretch;
  std::array<std::vector<double>, 3> shrink;
  std::vector<double> emergency;

  explicit Sums(const std::vector<Item>& items) {
    const std::size_t m = items.size();
    width.assign(m + 1, 0);
    emergency.assign(m + 1, 0);
    for (auto& v : stretch) v.assign(m + 1, 0);
    for (auto& v : shrink) v.assign(m + 1, 0);
    for (std::size_t i = 0; i < m; ++i) {
      const Item& it = items[i];
      // A penalty's width matters only in a line that breaks at it, so it stays out of the sums
      // and `ratio` adds it.
      const bool counts = it.kind != ItemKind::penalty;
      width[i + 1] = width[i] + (counts ? it.width : 0);
      emergency[i + 1] = emergency[i] + (counts ? it.emergency_stretch : 0);
      for (int l = 0; l < 3; ++l) {
        stretch[l][i + 1] = stretch[l][i] + (counts ? it.stretch[l] : 0);
        shrink[l][i + 1] = shrink[l][i] + (counts ? it.shrink[l] : 0);
      }
    }
  }
};

// Dynamic program over the legal breaks. Active nodes are the possible starts of the current line,
// and each break keeps its best predecessor by fitness class and hyphen run. The item list is held
// by reference and must not change while this object is in use.
class OptimumFit {
 public:
  // A hyphen limit of 3 gives 4 states, for runs of 0 to 3. Without a limit two are enough: the
  // break is flagged or it is not. The cap of 8 states keeps the slot table small.
  OptimumFit(const std::vector<Item>& items, const Spacing& sp, const WidthFn& width)
      : items_(items), sums_(items), sp_(sp), width_(width),
        states_(sp.hyph_limit == 0 ? 2 : std::min<std::uint32_t>(sp.hyph_limit, 7) + 1) {}

  // The chosen break items after the start, in order; none when the pass fails.
  std::optional<std::vector<std::size_t>> pass(double tolerance) {
    // Each pass starts from fresh nodes, so a failed pass leaves no trace. The sums and the line
    // widths are reused.
    nodes_.clear();
    nodes_.push_back(start_node());
    std::vector<std::size_t> active{0};
    std::vector<std::size_t> kept;
    std::optional<std::size_t> last_deactivated;
    struct Slot {
      double demerits = 0;
      std::size_t node = 0;
      bool filled = false;
    };
    // Slots are indexed by fitness * states_ + hyphen run, which is why dividing the index by
    // states_ further down gives the fitness back.
    std::vector<Slot> slots(4 * states_);
    // Most breaks end no feasible line: their slots stay empty and need no clearing or scanning.
    bool any = false;
    const std::size_t m = items_.size();
    for (std::size_t b = 0; b < m; ++b) {
      const Item& it = items_[b];
      // A line may end at any penalty that isn't forbidden, or at a glue that directly follows a
      // box.
      const bool can_end = (it.kind == ItemKind::penalty && it.penalty < k_forbid) ||
                           (it.kind == ItemKind::glue && b > 0 && items_[b - 1].kind == ItemKind::box);
      if (!can_end) continue;
      if (any) std::fill(slots.begin(), slots.end(), Slot{});
      any = false;
      kept.clear();
      for (std::size_t ai : active) {
        const Node& a = nodes_[ai];
        // A break among the items a break discards would make a line without content, out of
        // order with the glyphs; only the rescue of an overfull paragraph could accept one.
        if (b < a.content) {
          kept.push_back(ai);
          continue;
        }
        const double r = ratio(a, b);
        const bool overfull = std::isnan(r);
        bool candidate = true;
        // A node whose line can no longer shrink to fit leaves the active list, but it is
        // remembered as a possible starting point for the rescue.
        if (overfull) {
          last_deactivated = ai;
          candidate = false;
        } else if (is_forced_penalty(it)) {
          // No line may run across a forced break, so the node isn't kept. The tolerance is not
          // tested here either: a forced break is accepted however loose the line is.
          last_deactivated = ai;
        } else {
          // The node stays active even when the line is too loose, because a later break may fill
          // it.
          kept.push_back(ai);
          if (r > tolerance) candidate = false;
        }
        if (!candidate || !allowed(a, b)) continue;
        const double d = demerits(a, b, r);
        const std::uint8_t c = fitness(r);
        // A jump of two or more fitness classes between neighbouring lines costs 3000, for example
        // a tight line followed by a loose one.
        const double total = a.demerits + d + (std::abs(int(c) - int(a.fitness)) >= 2 ? 3000 : 0);
        const std::size_t k = it.flagged ? std::min<std::size_t>(a.hyphens + 1, states_ - 1) : 0;
        Slot& slot = slots[c * states_ + k];
        // On equal demerits the earlier node stays.
        if (!slot.filled || slot.demerits > total) slot = {total, ai, true};
        any = true;
      }
      // Rescue: the last pass keeps the paragraph going from the last node that had to give up.
      if (std::isinf(tolerance) && kept.empty() && !any && last_deactivated) {
        // The rescue skips both the ratio and the hyphenation rules. Its 1e8 demerits carry over
        // to the lines that follow, so a path that needed it ranks far behind.
        slots[0] = {nodes_[*last_deactivated].demerits + 1e8, *last_deactivated, true};
        any = true;
      }
      // The nodes created at this break are appended after the swap, so none is ever tried against
      // its own break.
      active.swap(kept);
      if (!any) {
        if (active.empty()) return std::nullopt;
        continue;
      }
      double least = std::numeric_limits<double>::infinity();
      bool filled = false;
      for (const Slot& s : slots) {
        if (s.filled) {
          least = filled ? std::fmin(least, s.demerits) : s.demerits;
          filled = true;
        }
      }
      for (std::size_t si = 0; si < slots.size(); ++si) {
        const Slot& s = slots[si];
        // Drops slots more than 3000 behind the best, the same amount a fitness jump costs.
        // Written as a negated comparison, it also drops a NaN.
        if (!s.filled || !(s.demerits <= least + 3000)) continue;
        active.push_back(nodes_.size());
        nodes_.push_back(after_break(s.node, b, s.demerits, static_cast<std::uint8_t>(si / states_)));
      }
      if (!filled && active.empty()) return std::nullopt;
    }
    std::optional<std::size_t> best;
    for (std::size_t ai : active) {
      // Only nodes on the closing penalty have set the whole paragraph.
      if (nodes_[ai].position != m - 1) continue;
      if (!best || std::strong_order(nodes_[ai].demerits, nodes_[*best].demerits) < 0) best = ai;
    }
    if (!best) return std::nullopt;
    std::vector<std::size_t> path;
    // The start node has no predecessor and is left out, so the path holds only real line ends.
    for (std::optional<std::size_t> at = best; at && nodes_[*at].prev; at = nodes_[*at].prev) {
      path.push_back(nodes_[*at].position);
    }
    std::reverse(path.begin(), path.end());
    return path;
  }

 private:
  // Does for the first line what `after_break` does for later ones, with one difference: no
  // leading glue is discarded, so spaces that open the paragraph keep their width.
  Node start_node() const {
    Node s;
    for (const Item& it : items_) {
      if (it.kind != ItemKind::box) continue;
      s.total_width = it.margin_adjust;
      s.total_stretch[0] = -it.start_stretch;
      s.total_shrink[0] = -it.start_shrink;
      break;
    }
    return s;
  }

  // Line k's width: every active node asks for its line's at every break, and gets the same.
  double line_width(std::size_t k) const {
    while (widths_.size() <= k) widths_.push_back(std::fmax(width_(widths_.size()), 1.0));
    return widths_[k];
  }

  // The adjustment ratio of a line from node a to break b; NaN when it cannot shrink enough.
  double ratio(const Node& a, std::size_t b) const {
    const Item& it = items_[b];
    const double l = line_width(a.line);
    const double pw = it.kind == ItemKind::penalty ? it.width : 0.0;
    // The slack: positive means the line must stretch, negative that it must shrink. A line of 100
    // with 97 of content and a hyphen of 4 that hangs by 3 has a slack of 2.
    double s = l - (sums_.width[b] - a.total_width + pw - it.margin_adjust);
    // A hundredth of a unit too much counts as a perfect fit, so rounding alone can't make a line
    // overfull.
    if (s > -0.01 && s < 0) s = 0;
    if (std::fabs(s) < 1e-9) return 0;
    const bool stretching = s > 0;
    Levels avail;
    for (int lv = 0; lv < 3; ++lv) {
      avail[lv] = stretching ? sums_.stretch[lv][b] - a.total_stretch[lv] : sums_.shrink[lv][b] - a.total_shrink[lv];
    }
    // End elasticity belongs to the glyph before this break, so it is added per line instead of
    // through the sums. The clamp keeps the level from going below zero.
    avail[0] = std::fmax((stretching ? it.end_stretch : it.end_shrink) + avail[0], 0.0);
    constexpr double k_weight[3] = {1.0, 0.75, 1.0};
    double remaining = std::fabs(s);
    double ratio = 0;
    // The levels are used up in order: word spaces and the glyphs' own elasticity, then letter
    // spacing, then glyph scaling. A slack of 5 against 4 and 2 uses the first level fully (1.0)
    // and half of the second (0.75 * 0.5), for a ratio of 1.375.
    for (int lv = 0; lv < 3; ++lv) {
      if (avail[lv] > 1e-9 && remaining > 1e-9) {
        const double t = std::fmin(remaining, avail[lv]);
        ratio += k_weight[lv] * t / avail[lv];
        remaining -= t;
      }
    }
    if (!stretching) return remaining > 1e-6 ? std::numeric_limits<double>::quiet_NaN() : -ratio;
    if (remaining > 1e-6) {
      // Slack beyond all levels is divided by the emergency stretch of the line's word spaces, or
      // by the ordinary total if they have none. 3 left over against 6 adds 0.5. With nothing to
      // stretch at all the ratio is 10000, which only the infinite tolerance or a forced break
      // accepts.
      double e = sums_.emergency[b] - a.total_emergency;
      if (e <= 1e-9) e = avail[0] + avail[1] + avail[2];
      ratio = e <= 1e-9 ? 10000 : ratio + remaining / e;
    }
    // An emergency break is judged by the share of the line left empty: 30 of 200 gives 0.15. Such
    // a line often has no spaces to stretch and would otherwise fail the finite tolerances.
    if (it.emergency && sp_.justified && ratio > 0) return s / l;
    return ratio;
  }

  // The hyphenation rules that keep a flagged break from following node a.
  bool allowed(const Node& a, std::size_t b) const {
    const Item& it = items_[b];
    if (!it.flagged) return true;
    // With a limit of 2, a node that ends two flagged lines in a row refuses a third.
    if (sp_.hyph_limit >= 1 && a.hyphens >= sp_.hyph_limit) return false;
    // The zone applies to unjustified text only, and only if the word's preceding space lies on
    // this same line.
    if (it.discretionary && !sp_.justified && sp_.hyph_zone > 0 && it.word_glue >= 0 &&
        static_cast<std::size_t>(it.word_glue) > a.position) {
      const auto g = static_cast<std::size_t>(it.word_glue);
      const double l = line_width(a.line);
      // Measures the room left if the line ended at that space instead. In a line of 200 with text
      // up to 185, 15 units stay free; a zone of 36 then rejects the hyphenation and the word
      // moves down.
      if (l - (sums_.width[g] - a.total_width) + items_[g].margin_adjust < sp_.hyph_zone) return false;
    }
    return true;
  }

  double demerits(const Node& a, std::size_t b, double r) const {
    const Item& it = items_[b];
    // Kinsoku type 2 makes shrinking dearer and type 1 stretching. A ratio of -0.5 costs (12.5 +
    // 10)² = 506.25 normally, but (50 + 10)² = 3600 under type 2.
    const double f = (sp_.kinsoku_type == 2 && r < 0) || (sp_.kinsoku_type == 1 && r > 0) ? 400 : 100;
    double d = std::pow(f * std::pow(std::fabs(r), 3) + 10, 2);
    const double p = it.kind == ItemKind::penalty ? it.penalty : 0.0;
    // The penalty counts by its square with its sign kept, so 50 adds 2500. A forced break adds
    // nothing, as there is no choice to weigh.
    if (p >= 0) {
      d += p * p;
    } else if (p > k_force) {
      d -= p * p;
    }
    if (it.flagged && a.hyphenated) d += 3000;
    return d;
  }

  // Sorts lines from tight (0) through normal (1) and loose (2) to very loose (3). The result
  // indexes the slots, so it must stay below 4.
  static std::uint8_t fitness(double r) {
    if (r < -0.5) return 0;
    if (r <= 0.5) return 1;
    if (r <= 1) return 2;
    return 3;
  }

  Node after_break(std::size_t prev, std::size_t b, double demerits, std::uint8_t fitness) const {
    const Item& it = items_[b];
    Node n;
    n.prev = prev;
    n.position = b;
    n.line = nodes_[prev].line + 1;
    n.fitness = fitness;
    n.demerits = demerits;
    n.hyphenated = it.flagged;
    n.hyphens = it.flagged ? nodes_[prev].hyphens + 1 : 0;
    n.total_width = sums_.width[b];
    n.total_emergency = sums_.emergency[b];
    for (int l = 0; l < 3; ++l) {
      n.total_stretch[l] = sums_.stretch[l][b];
      n.total_shrink[l] = sums_.shrink[l][b];
    }
    auto add = [&](const Item& g) {
      n.total_width += g.width;
      n.total_emergency += g.emergency_stretch;
      for (int l = 0; l < 3; ++l) {
        n.total_stretch[l] += g.stretch[l];
        n.total_shrink[l] += g.shrink[l];
      }
    };
    // The sums at b stop short of item b, so a glue that is itself the break has to be discarded
    // explicitly.
    if (it.kind == ItemKind::glue) add(it);
    // Past the end unless a box or forced break follows, so such a node can't end another line.
    n.content = items_.size();
    for (std::size_t j = b + 1; j < items_.size(); ++j) {
      const Item& next = items_[j];
      if (next.kind == ItemKind::glue) {
        add(next);
      } else if (next.kind == ItemKind::penalty) {
        if (is_forced_penalty(next)) {
          // Stopping at a forced break allows an empty line: two forced breaks in a row each end a
          // line of their own.
          n.content = j;
          break;
        }
      } else {
        n.content = j;
        // The next line's first box gives its left hang and start elasticity to the totals, with
        // signs such that subtracting them later widens the line's room and adds the elasticity.
        n.total_width += next.margin_adjust;
        n.total_stretch[0] -= next.start_stretch;
        n.total_shrink[0] -= next.start_shrink;
        break;
      }
    }
    return n;
  }

  const std::vector<Item>& items_;
  Sums sums_;
  const Spacing& sp_;
  const WidthFn& width_;
  // Filled in line order and kept across passes, so the width function is called once per line
  // number. The floor of 1 also keeps the division by the line width valid.
  mutable std::vector<double> widths_;
  std::size_t states_;
  std::vector<Node> nodes_;
};

bool is_line_end_char(char32_t c) { return c == k_line_separator || doc::is_break_char(c); }

std::vector<Break> drop_past_end(std::vector<Break> lines, std::span<const Glyph> g) {
  const std::size_t n = g.size();
  // Text ending in a line separator keeps one empty line starting at n; any other line that starts
  // there is dropped.
  const bool trailing_separator = n > 0 && g[n - 1].ch == k_line_separator;
  std::erase_if(lines, [&](const Break& l) { return l.start > n || (l.start == n && !trailing_separator); });
  // The last line ends the paragraph whatever item it broke at: the rescue of an overfull paragraph
  // may end it at the closing glue or a hyphen and leave an empty successor, dropped above.
  if (!lines.empty()) lines.back().hard = true;
  return lines;
}

std::vector<Break> breaks_from_positions(const ItemList& list, std::span<const std::size_t> path,
                                         std::span<const Glyph> g) {
  const std::size_t n = g.size();
  std::vector<Break> lines;
  std::size_t s = 0;
  for (std::size_t b : path) {
    const Item& it = list.items[b];
    const std::size_t at = std::min(list.positions[b], n);
    Break line;
    line.start = s;
    if (it.kind == ItemKind::penalty) {
      line.hard = it.penalty <= k_force;
      if (at == 0) {
        line.hyphen = it.flagged && it.width > 0;
      } else {
        // Asks for a hyphen to be added only where the text doesn't already show one: a break
        // after "-" is flagged too, but adds nothing.
        line.hyphen = it.flagged && (it.width > 0 || g[at - 1].ch == k_soft_hyphen) && !is_hyphen_char(g[at - 1].ch);
      }
    }
    // A soft item can be chosen right after a break character, and the line is hard all the same.
    if (at > 0 && is_line_end_char(g[at - 1].ch)) line.hard = true;
    // Trailing spaces are cut from the line, and the spaces after the break are skipped for the
    // next one. In "ab cd" a break at index 2 gives an end of 2 and a next start of 3.
    line.end = at;
    while (line.end > s && g[line.end - 1].is_space()) --line.end;
    line.next = at;
    while (line.next < n && g[line.next].is_space()) ++line.next;
    s = line.next;
    lines.push_back(line);
  }
  if (lines.empty()) lines.push_back({0, n, n, false, true});
  return drop_past_end(std::move(lines), g);
}

// Emergency positions inside runs of boxes too wide for any of the first lines.
std::vector<bool> emergency_positions(const ItemList& list, std::span<const Glyph> g, const WidthFn& width) {
  const std::size_t n = g.size();
  double w = 1.0;
  // Takes the widest of up to 65 lines, so a run is marked only if none of them could hold it.
  for (std::size_t k = 0; k <= std::min<std::size_t>(n, 64); ++k) w = std::fmax(w, width(k));
  std::vector<bool> marks(n, false);
  bool any = false;
  double run = 0;
  bool in_run = false;
  std::size_t first = 0, last = 0;
  auto close_run = [&] {
    if (in_run && run > w + 0.01) {
      // A mark on glyph j allows a break between j and j + 1.
      for (std::size_t j = first; j < last; ++j) {
        if (j + 1 >= n) break;
        const Glyph& a = g[j];
        const Glyph& b = g[j + 1];
        // Glyphs that share the same source text must stay together, so no mark falls between
        // them; the next test covers glyphs that carry no text of their own.
        if (a.text_start == b.text_start && a.text_len == b.text_len) continue;
        if (b.text_len == 0 && b.text_start == a.text_start) continue;
        if (a.no_break || a.break_class == 0) continue;
        if (b.ch == k_soft_hyphen || is_line_end_char(b.ch)) continue;
        if (not_at_line_start(b.ch) || not_at_line_end(a.ch)) continue;
        marks[j] = true;
        any = true;
      }
    }
    run = 0;
    in_run = false;
  };
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    const Item& it = list.items[i];
    if (it.kind == ItemKind::box) {
      // Measured at full shrink, so a run that could still be squeezed into a line gets no marks.
      run += it.width - it.shrink[0] - it.shrink[1] - it.shrink[2];
      if (!in_run) first = list.positions[i];
      in_run = true;
      last = list.positions[i];
    } else if (it.kind == ItemKind::glue || it.penalty < k_forbid) {
      close_run();
    }
  }
  close_run();
  // An empty result tells `knuth_plass` that the item list need not be built again.
  if (!any) marks.clear();
  return marks;
}

void check_flags(std::span<const Glyph> glyphs, const std::vector<bool>& hyph) {
  // The flags are indexed by glyph without further bounds checks, so the entry points test the
  // size first.
  VT_CHECK(hyph.size() == glyphs.size(), "the hyphenation flags must hold one entry per glyph");
}

}  // namespace

// [SECTION] Settings and character rules

std::pair<Levels, Levels> Spacing::box_elastic(const Glyph& g) const {
  // Level 0 holds the glyph's own and word-space elasticity, level 1 letter spacing and level 2
  // glyph scaling. `ratio` uses them up in that order.
  Levels st{}, sh{};
  if (g.fixed) return {st, sh};
  const double own_shrink = kinsoku_type == 3 ? 0.0 : g.own_shrink;
  // Unjustified lines are never stretched through their boxes, and only the glyph's own shrink
  // remains.
  if (!justified) {
    sh[0] = own_shrink;
    return {st, sh};
  }
  st[0] = g.own_stretch;
  sh[0] = own_shrink;
  // Spaces take neither letter spacing nor glyph scaling, so levels 1 and 2 stay zero.
  if (g.is_justify_space()) {
    if (g.is_word_space()) {
      st[0] += g.spacing_unit * std::fmax(word_space[2] - word_space[1], 0.0);
      sh[0] += g.spacing_unit * std::fmax(word_space[1] - word_space[0], 0.0);
    }
    return {st, sh};
  }
  st[1] = g.spacing_unit * std::fmax(letter_space[2] - letter_space[1], 0.0);
  sh[1] = g.spacing_unit * std::fmax(letter_space[1] - letter_space[0], 0.0);
  // The advance already includes the desired scale, so it is divided out first. 10.2 at a scale of
  // 1.02 gives 10, and a maximum of 1.05 then allows 0.3 of stretch. The floor avoids a division
  // by zero.
  const double unscaled = g.advance / std::fmax(glyph_scale[1], 0.01);
  st[2] = unscaled * std::fmax(glyph_scale[2] - glyph_scale[1], 0.0);
  sh[2] = unscaled * std::fmax(glyph_scale[1] - glyph_scale[0], 0.0);
  return {st, sh};
}

// Left and right hang as fractions of the advance. A full stop hangs completely on the right and
// not at all on the left.
std::pair<double, double> hang(char32_t c) noexcept {
  switch (c) {
    case U'"': case U'\'': case 0x00AB: case 0x00BB: case 0x2018: case 0x2019: case 0x201A:
    case 0x201C: case 0x201D: case 0x201E: case 0x2039: case 0x203A:
      return {1.0, 1.0};
    case U',': case U'.': return {0, 1.0};
    case U':': case U';': return {0, 0.5};
    case U'!': case U'?': return {0, 0.2};
    case U')': case U']': case U'}': return {0, 0.1};
    case U'(': case U'[': case U'{': return {0.1, 0};
    case U'-': case 0x00AD: case 0x2010: case 0x2011: return {0.75, 0.75};
    case 0x2013: case 0x2014: return {0.5, 0.5};
    case U'*': return {0.3, 0.3};
    case U'A': case U'T': case U'V': case U'W': case U'Y': case U'v': case U'w': case U'y': return {0.05, 0.05};
    case U'C': case U'G': case U'O': case U'Q': case U'c': case U'o': return {0.03, 0.03};
    default: return {0, 0};
  }
}

double hang_left(const Glyph& g, const Spacing& sp) noexcept {
  if (!sp.hang_punctuation) return 0;
  return hang(g.ch).first * g.advance * hang_scale(g, sp);
}

double hang_right(const Glyph& g, const Spacing& sp) noexcept {
  if (!sp.hang_punctuation) return 0;
  return hang(g.ch).second * g.advance * hang_scale(g, sp);
}

// One qualifying side is enough, so a Latin letter next to an ideograph also makes a pair.
bool cjk_pair(const Glyph& a, const Glyph& b, bool korean_char_breaks) noexcept {
  auto counts = [korean_char_breaks](const Glyph& g) {
    const char32_t c = g.ch;
    if (c < k_first_upright || !((c >= 0x3000 && c <= 0x303F) || shape::upright_in_vertical(c))) return false;
    if (korean_char_breaks) return true;
    // Without Korean character breaks, neither Hangul nor ideographs in text tagged as Korean
    // qualify, so Korean words stay whole.
    const bool hangul = (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
                        (c >= 0xAC00 && c <= 0xD7FF);
    if (hangul) return false;
    const bool ideograph = (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
                           (c >= 0x20000 && c <= 0x3FFFF);
    return !(ideograph && g.lang && doc::language_subtag(*g.lang) == "ko");
  };
  return counts(a) || counts(b);
}

bool is_forced(char32_t c) noexcept { return c == k_line_separator || doc::is_break_char(c); }
bool not_at_line_start(char32_t c) noexcept { return k_not_at_line_start.find(c) != std::u32string_view::npos; }
bool not_at_line_end(char32_t c) noexcept { return k_not_at_line_end.find(c) != std::u32string_view::npos; }

double HyphenWidths::of(const Glyph& g) {
  const std::uint32_t id = g.face->id();
  // Caches the advance before scaling, so glyphs of one face at different sizes share an entry. A
  // linear search is enough for the few faces a paragraph uses.
  for (const auto& [face, advance] : advances_) {
    if (face == id) return advance * g.font_scale;
  }
  std::uint32_t glyph = g.face->glyph_for(U'-');
  // Glyph 0 means that the face lacks the character, so the Unicode hyphen is tried next.
  if (glyph == 0) glyph = g.face->glyph_for(0x2010);
  const double advance = g.face->advance(glyph);
  advances_.emplace_back(id, advance);
  return advance * g.font_scale;
}

// [SECTION] Strategies

ItemList items(std::span<const Glyph> glyphs, const std::vector<bool>& hyph, const std::vector<bool>& emergency,
               const Spacing& spacing) {
  check_flags(glyphs, hyph);
  return ItemBuilder(glyphs, hyph, emergency, spacing).build();
}

std::vector<Break> knuth_plass(std::span<const Glyph> glyphs, const std::vector<bool>& hyph, const Spacing& spacing,
                               const WidthFn& width) {
  check_flags(glyphs, hyph);
  if (glyphs.empty()) return {{0, 0, 0, false, true}};
  ItemList list = items(glyphs, hyph, {}, spacing);
  // The first list serves to find runs too wide for a line. Only if there are any is it rebuilt
  // with emergency breaks, before the optimiser takes its reference.
  const std::vector<bool> marks = emergency_positions(list, glyphs, width);
  if (!marks.empty()) list = items(glyphs, hyph, marks, spacing);
  OptimumFit fit(list.items, spacing, width);
  // Strict first, then looser. The infinite tolerance also switches on the rescue inside `pass`.
  for (double tolerance : {2.5, 12.0, std::numeric_limits<double>::infinity()}) {
    if (auto path = fit.pass(tolerance)) return breaks_from_positions(list, *path, glyphs);
  }
  return greedy(glyphs, hyph, spacing, width, [](double, std::size_t, std::size_t) { return 0.0; });
}

std::vector<Break> greedy(std::span<const Glyph> g, const std::vector<bool>& hyph, const Spacing& sp,
                          const WidthFn& width, const TabFn& tab) {
  check_flags(g, hyph);
  const std::size_t n = g.size();
  if (n == 0) return {{0, 0, 0, false, true}};
  HyphenWidths hyphens;
  const bool may_shrink = sp.kinsoku_type != 3;
  const Levels& ws = sp.word_space;
  struct Candidate {
    std::size_t end = 0;
    bool hyphen = false;
  };
  std::vector<Break> lines;
  // Hyphenated lines in a row so far, checked against the hyphen limit.
  std::uint32_t consecutive = 0;
  std::size_t s = 0;
  for (std::size_t k = 0; s < n; ++k) {
    const double l = std::fmax(width(k), 1.0);
    const double limit = l + 0.01;
    double x = g[s].start_extra - hang_left(g[s], sp);
    double shrink = mojikumi::start_elastic(g[s], sp.justified, may_shrink).shrink;
    // `candidate` is the latest legal break, even if the line must shrink to reach it; `fitting`
    // is the latest one that needed no shrinking.
    std::optional<Candidate> candidate, fitting;
    std::optional<std::pair<std::size_t, double>> last_space;
    // Where and how the line ends: end position, hyphen added, ended hard.
    std::optional<Candidate> stop;
    bool hard = false;
    auto end_at = [&](const Candidate& c, bool is_hard) {
      stop = c;
      hard = is_hard;
    };
    for (std::size_t i = s; i < n && !stop; ++i) {
      const Glyph& gl = g[i];
      if (is_line_end_char(gl.ch)) {
        end_at({i + 1, false}, true);
        break;
      }
      if (breakable_space(gl)) {
        if (sp.justified && gl.is_word_space() && !gl.fixed) shrink += gl.spacing_unit * std::fmax(ws[1] - ws[0], 0.0);
        candidate = Candidate{i, false};
        if (x <= limit) fitting = candidate;
        // Keeps the width before the space, which is what the line would measure if it ended
        // there.
        last_space = {i, x};
        x += gl.advance;
        continue;
      }
      const double w = gl.ch == U'\t' ? tab(x, k, i) : gl.advance;
      // The part that hangs past the edge doesn't count against the line, though x still advances
      // by the full width.
      const double visible_end = x + w - (std::fmax(hang_right(gl, sp), gl.end_protrusion) - gl.end_extra);
      x += w;
      const auto [st, sh] = sp.box_elastic(gl);
      const double own_shrink = sh[0] + sh[1] + sh[2];
      const double end_shrink = mojikumi::end_elastic(gl, sp.justified, may_shrink).shrink;
      // 1. Push-out-first kinsoku goes back to the last break that still fit.
      if (sp.kinsoku_type == 2 && visible_end > limit && fitting) {
        end_at({fitting->end, fitting->hyphen}, false);
        break;
      }
      // 2. Overfull: end at the candidate, or find an emergency break.
      const bool prev_breaks = i > s && g[i - 1].break_class != 0 && !g[i - 1].no_break;
      // Requiring i > s leaves at least one glyph on the line. With no candidate and no break
      // allowed after the previous glyph, the line runs on overfull until one turns up.
      if (i > s && visible_end > l + std::fmax(shrink + own_shrink + end_shrink, 0.0) + 0.01 &&
          (candidate || prev_breaks)) {
        if (candidate) {
          // In unjustified text a hyphenated break gives way to the last space when that leaves
          // less than the zone empty.
          if (!sp.justified && candidate->hyphen && last_space && sp.hyph_zone > 0 &&
              l - last_space->second < sp.hyph_zone) {
            end_at({last_space->first, false}, false);
          } else {
            end_at(*candidate, false);
          }
        } else {
          std::optional<std::size_t> at;
          // Searches backwards for a pair that both kinsoku sets allow. If there is none, the
          // break after the first glyph is tried, and finally the break goes before glyph i
          // regardless of the sets.
          for (std::size_t j = i; j >= s + 2 && !at; --j) {
            if (!not_at_line_start(g[j].ch) && !not_at_line_end(g[j - 1].ch)) at = j;
          }
          if (!at) at = (!not_at_line_start(g[s + 1].ch) && !not_at_line_end(g[s].ch)) ? s + 1 : i;
          end_at({*at, false}, false);
        }
        break;
      }
      // 3. The glyph joins the line.
      shrink += own_shrink;
      if (i + 1 == n) {
        end_at({n, false}, true);
        break;
      }
      // 4. A break after it.
      const Glyph& next = g[i + 1];
      if (!next.is_space() && !gl.no_break && gl.break_class != 0) {
        const bool plain = gl.ch == U'-' || gl.ch == U'/' || gl.ch == 0x2010 || gl.ch == 0x2013 || gl.ch == 0x2014 ||
                           gl.break_class == 1 || (gl.break_class == 2 && cjk_break_allowed(gl, next, sp));
        if (plain) {
          candidate = Candidate{i + 1, false};
          if (visible_end <= limit) fitting = candidate;
        } else if (gl.ch == k_soft_hyphen || (gl.break_class == 2 && hyph[i])) {
          const double hw = hyphens.of(gl);
          const double hung = sp.hang_punctuation ? 0.75 * hw * hang_scale(gl, sp) : 0.0;
          // Only the part of the hyphen that doesn't hang needs room: a width of 4 with 3 hung
          // needs 1 unit, and the shrink gathered so far may provide it.
          if ((sp.hyph_limit == 0 || consecutive < sp.hyph_limit) && x + std::fmax(hw - hung, 0.0) <= l + shrink + 0.01) {
            candidate = Candidate{i + 1, true};
          }
        }
      }
      // 5. A following line separator ends the line after it.
      if (next.ch == k_line_separator) {
        end_at({i + 2, false}, true);
        break;
      }
    }
    // No stop was set, for example because the text ends in spaces; the line then takes all the
    // rest.
    const Candidate c = stop.value_or(Candidate{n, false});
    if (!stop) hard = true;
    Break line;
    line.start = s;
    line.hyphen = c.hyphen;
    consecutive = c.hyphen ? consecutive + 1 : 0;
    line.end = c.end;
    while (line.end > s && g[line.end - 1].is_space()) --line.end;
    line.next = c.end;
    while (line.next < n && g[line.next].is_space()) ++line.next;
    // Moves on by at least one glyph, so the outer loop ends even if the break fell at the line's
    // own start.
    line.next = std::min(std::max(line.next, s + 1), n);
    line.hard = hard || c.end >= n;
    lines.push_back(line);
    s = line.next;
  }
  if (g[n - 1].ch == k_line_separator) lines.push_back({n, n, n, false, true});
  return lines;
}

std::vector<Break> balanced(std::span<const Glyph> glyphs, const std::vector<bool>& hyph, const Spacing& spacing,
                            const WidthFn& width) {
  std::vector<Break> first = knuth_plass(glyphs, hyph, spacing, width);
  // A single line has nothing to balance, and very long texts are left as they are because each
  // step below sets the whole paragraph again.
  if (first.size() < 2 || glyphs.size() > 3000) return first;
  if (std::any_of(first.begin(), first.end() - 1, [](const Break& l) { return l.hard; })) return first;
  // Bisects for the smallest width factor that keeps the number of lines. The first trial is at
  // 0.65, and 14 halvings narrow the range of 0.7 to about 0.00004.
  double lo = 0.3, hi = 1.0;
  std::vector<Break> result = first;
  for (int step = 0; step < 14; ++step) {
    const double f = (lo + hi) / 2;
    std::vector<Break> trial = knuth_plass(glyphs, hyph, spacing, [&](std::size_t k) { return width(k) * f; });
    bool fits = trial.size() == first.size();
    // An equal line count isn't enough, since the optimiser may have shrunk or rescued a line.
    // Each line's natural advances must fit the scaled width, with an added hyphen taken as a
    // third of the glyph size.
    for (std::size_t i = 0; fits && i < trial.size(); ++i) {
      const Break& l = trial[i];
      double used = 0;
      for (std::size_t j = l.start; j < std::max(l.start, l.end); ++j) used += glyphs[j].advance;
      if (l.hyphen && l.end > 0) used += 0.33 * glyphs[l.end - 1].size;
      fits = width(i) * f + 0.01 >= used;
    }
    if (fits) {
      // hi is always the last factor that fitted, and `result` holds its lines, or the original
      // ones if no trial fitted.
      result = std::move(trial);
      hi = f;
    } else {
      lo = f;
    }
  }
  return result;
}

double first_word_width(std::span<const Glyph> glyphs, const std::vector<bool>& hyph, const Spacing& spacing) {
  check_flags(glyphs, hyph);
  // The first word is sought within 256 glyphs, which bounds the cost for long text. The flags are
  // cut to the same length, as `items` demands equal sizes.
  const std::size_t n = std::min<std::size_t>(glyphs.size(), 256);
  const std::vector<bool> flags(hyph.begin(), hyph.begin() + static_cast<std::ptrdiff_t>(n));
  ItemList list = items(glyphs.first(n), flags, {}, spacing);
  double total = 0;
  bool seen_box = false;
  for (const Item& it : list.items) {
    if (it.kind == ItemKind::box) {
      // Uses full shrink, so this is the least room the word needs.
      total += it.width - it.shrink[0] - it.shrink[1] - it.shrink[2];
      // Breaks and glue before the first box are ignored, so leading spaces don't end the search
      // with a width of 0.
      seen_box = true;
    } else if (seen_box && it.kind == ItemKind::glue) {
      break;
    } else if (seen_box && it.penalty < k_forbid) {
      // When a legal penalty ends the word, its width counts too, as with the hyphen of a
      // discretionary break.
      total += it.width;
      break;
    }
  }
  return total;
}

}  // namespace vt::compose::breaker
