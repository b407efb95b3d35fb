/*
 * Picks lines, glyphs, rows and caret stops by distance, and gathers the extents, shares and
 * ranges that go with them. The nearest-item searches build on span_dist and the total order, so a
 * candidate with a NaN distance loses to a measurable one. Rows and caret stops are collected
 * first and then searched by adjacent_row and visual_step, which return indices into the list they
 * were given. Caret positions, glyph extents and run languages come from callbacks, and no state
 * is kept between calls.
 */
#include "compose/measures.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "compose/composed.h"
#include "compose/shape.h"
#include "doc/language.h"
#include "doc/story.h"

namespace vt::compose::measure {

namespace {

// The second value counts only when the first ones are equal: (0, 4) comes before (0, 8), and both
// come before (1, 0).
bool total_less_pair(std::pair<double, double> a, std::pair<double, double> b) noexcept {
  const std::strong_ordering first = std::strong_order(a.first, b.first);
  if (first != 0) return first < 0;
  return std::strong_order(a.second, b.second) < 0;
}

double bottom_of(const Line& l) noexcept { return l.baseline + l.descent; }

}  // namespace

bool total_less(double a, double b) noexcept { return std::strong_order(a, b) < 0; }

std::array<geom::Point, 4> band_quad(double x0, double x1, double top, double bottom) noexcept {
  return {geom::Point{x0, top}, geom::Point{x1, top}, geom::Point{x1, bottom}, geom::Point{x0, bottom}};
}

double line_dist(const Line& line, double y) noexcept {
  // With baseline 100, ascent 8 and descent 2 the band is 92 to 102, so y 90 gives 2 and y 101
  // gives 0.
  return span_dist(line.baseline - line.ascent, line.baseline + line.descent, y);
}

std::pair<double, double> x_span(const PlacedGlyph& g) noexcept {
  // A negative advance would otherwise give a reversed span: x 10 with advance -4 becomes (6, 10),
  // as span_dist needs its low end first.
  return {std::min(g.x, g.x + g.advance), std::max(g.x, g.x + g.advance)};
}

double span_dist(double lo, double hi, double x) noexcept {
  if (x < lo) return lo - x;
  if (x > hi) return x - hi;
  if (lo <= x && x <= hi) return 0;
  // A NaN anywhere: the positive NaN, which the total order puts after every distance, so that a
  // broken line or glyph never wins over a measurable one (arithmetic NaNs may carry either sign).
  return std::numeric_limits<double>::quiet_NaN();
}

std::optional<std::size_t> nearest_line(const FrameText& frame, double x, double y) {
  if (frame.lines.empty()) return std::nullopt;
  // With fewer than two columns there is no neighbour to confuse, so a point far out in the margin
  // still finds a line by height.
  const bool every = frame.columns.size() < 2;
  std::optional<std::size_t> best;
  std::pair<double, double> best_key;
  for (std::size_t i = 0; i < frame.lines.size(); ++i) {
    const Line& l = frame.lines[i];
    if (!every && !(l.x0 - k_line_reach <= x && x <= l.x1 + k_line_reach)) continue;
    // Height decides first and x settles ties between columns. For level lines at 0 to 200 and 212
    // to 412, x 208 is within reach of both, and the distances 8 and 4 choose the second.
    const std::pair<double, double> key{line_dist(l, y), span_dist(l.x0, l.x1, x)};
    if (!best || total_less_pair(key, best_key)) {
      best = i;
      best_key = key;
    }
  }
  // Also reached for a NaN x in a multi-column frame, since no line then passes the reach test.
  return best ? best : std::optional<std::size_t>(0);
}

std::optional<std::size_t> nearest_glyph(std::span<const PlacedGlyph> glyphs, double x) {
  std::optional<std::size_t> best;
  double best_d = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    auto [lo, hi] = x_span(glyphs[i]);
    const double d = span_dist(lo, hi, x);
    // The first glyph is taken even when its distance is NaN; any measurable one after it sorts
    // lower and replaces it.
    if (!best || total_less(d, best_d)) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

std::optional<std::uint64_t> nearest_caret(const Line& line, std::uint64_t limit, double x,
                                           const std::function<double(std::uint64_t)>& caret_x) {
  std::optional<std::uint64_t> best;
  double best_d = 0;
  auto offer = [&](std::uint64_t pos) {
    // fabs also clears the sign of a NaN, which puts it after every real distance in the total
    // order.
    const double d = std::fabs(caret_x(pos) - x);
    if (!best || total_less(d, best_d)) {
      best = pos;
      best_d = d;
    }
  };
  for (const PlacedGlyph& g : line.glyphs) {
    // Only the start is held to the limit: with limit 10, a glyph covering 8 to 11 still offers
    // 11.
    if (g.text_len == 0 || line.text_start(g) >= limit) continue;
    offer(line.text_start(g));
    offer(line.text_end(g));
  }
  return best;
}

bool same_row(double y0, double y1) noexcept { return std::fabs(y0 - y1) <= k_row_tolerance; }

std::vector<Row> rows_of(std::span<const PlacedGlyph> glyphs, double baseline) {
  std::vector<Row> rows;
  for (const PlacedGlyph& g : glyphs) {
    const double y = baseline + g.y;
    auto [lo, hi] = x_span(g);
    // A row keeps the y of its first glyph, so small steps do not chain: y values 100, 100.2 and
    // 100.4 give two rows, at 100 and 100.4. A NaN y matches no row and starts its own.
    auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return same_row(r.y, y); });
    if (row == rows.end()) {
      rows.push_back({y, lo, hi});
    } else {
      // fmin and fmax pass over a NaN, so such a glyph end leaves the row's extent as it was.
      row->x0 = std::fmin(row->x0, lo);
      row->x1 = std::fmax(row->x1, hi);
    }
  }
  return rows;
}

std::optional<std::size_t> adjacent_row(std::span<const Row> rows, bool up, double x, double y) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    // Both ends move left by the margin, so a caret at a shared edge belongs to the row on its
    // right: x 49.995 is outside a row ending at 50 and inside one starting there.
    if (!(r.x0 - k_caret_margin <= x && x < r.x1 - k_caret_margin)) continue;
    if (up ? !(r.y < y - k_row_tolerance) : !(r.y > y + k_row_tolerance)) continue;
    // Moving up the largest y wins and a later equal replaces; moving down the smallest, kept first.
    if (!best || (up ? !total_less(r.y, rows[*best].y) : total_less(r.y, rows[*best].y))) best = i;
  }
  return best;
}

std::optional<std::size_t> visual_step(std::span<const CaretStop> stops, double x, bool left) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const double sx = stops[i].x;
    // The margin skips the stop the caret already stands on, and the negated test also drops stops
    // whose x is NaN. With stops at 0, 5, 5 and 9, going left from 9 gives index 2 and going right
    // from 0 gives index 1.
    if (left ? !(sx < x - k_caret_margin) : !(sx > x + k_caret_margin)) continue;
    if (!best || (left ? !total_less(sx, stops[*best].x) : total_less(sx, stops[*best].x))) best = i;
  }
  return best;
}

bool on_line(const Line& line, std::uint64_t index) noexcept {
  return index == line.end || (line.start <= index && index < line.end);
}

std::vector<CaretStop> caret_stops(const Line& line, const std::function<double(std::uint64_t)>& caret_x) {
  // Seeding both ends gives a line without text glyphs its stops too.
  std::vector<std::uint64_t> at{line.start, line.end};
  for (const PlacedGlyph& g : line.glyphs) {
    if (g.text_len == 0) continue;
    at.push_back(line.text_start(g));
    at.push_back(line.text_end(g));
  }
  // Glyph order need not be text order, and unique drops only neighbouring duplicates, so the sort
  // must come first.
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  std::vector<CaretStop> stops;
  for (std::uint64_t i : at) {
    // A glyph's text may reach past the line's end; such an index is dropped before caret_x is
    // asked for it.
    if (on_line(line, i)) stops.push_back({i, caret_x(i)});
  }
  return stops;
}

std::optional<std::size_t> caret_anchor(const Line& line) noexcept {
  for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
    if (line.glyphs[i].text_len != 0) return i;
  }
  return std::nullopt;
}

bool highlighted(const Line& line, const PlacedGlyph& g, std::uint64_t start, std::uint64_t end) noexcept {
  // A glyph is highlighted whole or not at all, by its start: one covering 4 to 7 is taken by the
  // selection [4, 5) but not by [5, 7). An empty selection takes none.
  return g.text_len != 0 && start <= line.text_start(g) && line.text_start(g) < end;
}

std::vector<HighlightEntry> highlight_entries(
    const Line& line, std::uint64_t start, std::uint64_t end,
    const std::function<std::pair<double, double>(const PlacedGlyph&)>& extents) {
  std::vector<HighlightEntry> out;
  for (const PlacedGlyph& g : line.glyphs) {
    if (!highlighted(line, g, start, end)) continue;
    auto [lo, hi] = x_span(g);
    auto [above, below] = extents(g);
    const double y = line.baseline + g.y;
    out.push_back({y, lo, hi, y - above, y + below});
  }
  return out;
}

std::optional<std::size_t> lowest_line(std::span<const Line> lines) noexcept {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A positive NaN bottom sorts above every number and wins here, whereas column_bottom passes
    // over NaN through fmax.
    if (!best || !total_less(bottom_of(lines[i]), bottom_of(lines[*best]))) best = i;
  }
  return best;
}

double column_bottom(std::span<const Line> lines, std::optional<std::uint32_t> column, double from) noexcept {
  double bottom = from;
  for (const Line& l : lines) {
    if (!column || l.column == *column) bottom = std::fmax(bottom, bottom_of(l));
  }
  return bottom;
}

double footnote_top(const FrameText& frame, std::optional<std::uint32_t> column, double separation,
                    double frame_bottom) noexcept {
  double top = frame_bottom;
  for (const PlacedNote& n : frame.notes) {
    // With a frame bottom of 720, a separation of 12 and notes at 700 and 650, the result is 638.
    if (!column || n.column == *column) top = std::fmin(top, n.top - separation);
  }
  return top;
}

std::vector<double> word_space_share(std::span<const shape::Glyph> glyphs, const std::array<double, 3>& word_space,
                                     double amount) {
  const auto [minimum, desired, maximum] = word_space;
  std::vector<double> share(glyphs.size(), 0.0);
  // An amount that is not a number has nothing to distribute.
  if (std::isnan(amount)) return share;
  // Only the sign of the amount matters, choosing which side of the desired space gives the room.
  // For (0.8, 1.0, 1.3) and a unit of 10, growing gives a share of 3 and shrinking 2. Limits in
  // the wrong order give no room rather than a negative share.
  const double room = amount >= 0 ? std::fmax(maximum - desired, 0.0) : std::fmax(desired - minimum, 0.0);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs[i].is_word_space()) share[i] = glyphs[i].spacing_unit * room;
  }
  return share;
}

bool is_english(std::string_view language) {
  std::optional<doc::LanguageTag> tag = doc::language_tag(language);
  if (!tag) return false;
  const std::string_view sub = doc::language_subtag(tag->text());
  // Setting bit 0x20 folds ASCII capitals to lower case. The length test comes first, so both
  // reads are in range and longer subtags that begin with "en" do not match.
  return sub.size() == 2 && (sub[0] | 0x20) == 'e' && (sub[1] | 0x20) == 'n';
}

std::vector<LanguageRange> foreign_ranges(std::span<const doc::CharRun> runs, std::string_view para_language,
                                          std::uint64_t start, std::uint64_t end,
                                          const std::function<std::string(const doc::CharRun&)>& language_of) {
  if (is_english(para_language) && std::all_of(runs.begin(), runs.end(), [](const doc::CharRun& r) {
        const std::string* own = r.format.over.language();
        return r.format.style == "[None]" && (!own || is_english(*own));
      })) {
    return {};
  }
  std::vector<LanguageRange> out;
  std::uint64_t at = 0;
  for (const doc::CharRun& r : runs) {
    const std::uint64_t run_end = at + r.len;
    // Runs that only touch the range are left out, and one that overlaps is reported whole, not
    // clipped: with runs 0 to 5 and 5 to 12, the range [6, 8) reports 5 to 12.
    if (at < end && run_end > start) {
      std::string language = language_of(r);
      if (!is_english(language)) out.push_back({at, run_end, std::move(language)});
    }
    // The offset must advance for skipped runs too, because a run stores only its length.
    at = run_end;
  }
  return out;
}

std::vector<bool> deleted_paras(std::span<const doc::ByteRange> paras, std::span<const doc::ByteRange> deleted) {
  // Sorted by start, with the running largest end: a span lies within one deleted range exactly
  // when the range reaching furthest among those starting at or before it covers it.
  std::vector<doc::ByteRange> sorted(deleted.begin(), deleted.end());
  std::sort(sorted.begin(), sorted.end(), [](const doc::ByteRange& a, const doc::ByteRange& b) {
    return a.start < b.start;
  });
  std::vector<std::size_t> reach(sorted.size());
  // For [0, 20) and [5, 8) the reach is 20 at both places, so 10 to 15 counts as covered although
  // the later range ends at 8.
  for (std::size_t i = 0; i < sorted.size(); ++i) reach[i] = std::max(sorted[i].end, i ? reach[i - 1] : 0);
  auto covered = [&](std::size_t from, std::size_t to) {
    auto it = std::upper_bound(sorted.begin(), sorted.end(), from,
                               [](std::size_t v, const doc::ByteRange& r) { return v < r.start; });
    if (it == sorted.begin()) return false;
    // Adjacent ranges are not joined: [0, 5) and [5, 10) do not cover 3 to 8, because only the
    // first starts by 3 and it reaches 5.
    return reach[static_cast<std::size_t>(it - sorted.begin()) - 1] >= to;
  };
  auto mark_deleted = [&](const doc::ByteRange& p) { return p.end > p.start && covered(p.end - 1, p.end); };

  std::vector<bool> out(paras.size(), false);
  for (std::size_t i = 0; i < paras.size(); ++i) {
    const doc::ByteRange& p = paras[i];
    const std::size_t text_end = p.end > p.start ? p.end - 1 : p.start;
    const bool text_gone = text_end == p.start || covered(p.start, text_end);
    // For paragraphs [0, 6) and [6, 12) with [5, 11) deleted, the second is gone: its text 6 to 11
    // is covered and so is the mark before it at 5. The first stays, since its text 0 to 5 is not
    // covered.
    const bool mark_gone = mark_deleted(p) || (i > 0 && mark_deleted(paras[i - 1]));
    out[i] = text_gone && mark_gone;
  }
  return out;
}

}  // namespace vt::compose::measure
