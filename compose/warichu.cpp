/*
 * Rewrites the warichu runs of a laid-out line in place. `place` gathers neighbouring glyphs with
 * equal settings into runs, and `place_run` shrinks each run, asks `split` how many glyphs go on
 * each small line, stacks those lines and shifts the rest of the text line. `glyphs` and
 * `x_offsets` are parallel arrays: a glyph's `x` is its pen position plus its offset, so the two
 * must change together. Runs are handled in array order, and each starts from positions already
 * moved by the runs before it.
 */
#include "compose/warichu.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fault.h"
#include "compose/composed.h"

namespace vt::compose::warichu {

namespace {

// Marks a split that cannot be made in the tables of `split`; `fmin` drops it as soon as there is
// a finite choice.
constexpr double k_inf = std::numeric_limits<double>::infinity();

const RunStyle* style_of(const PlacedGlyph& g, std::span<const RunStyle> styles) {
  return g.style < styles.size() ? &styles[g.style] : nullptr;
}

// Settings that are not numbers agree with each other, so that they do not cut a run into single glyphs.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Only the warichu settings are compared. A run may therefore mix other settings, such as text
// size, and `place_run` takes those from the style of its first glyph.
bool same_run(const RunStyle& a, const RunStyle& b) {
  return a.warichu_lines == b.warichu_lines && same(a.warichu_size, b.warichu_size) &&
         same(a.warichu_line_spacing, b.warichu_line_spacing) && a.warichu_chars_before == b.warichu_chars_before &&
         a.warichu_chars_after == b.warichu_chars_after && a.warichu_alignment == b.warichu_alignment;
}

// Alignment codes as the style table stores them.
enum : std::uint8_t { k_auto = 0, k_left = 1, k_center = 2, k_right = 3, k_justify = 4 };

// A glyph's values before scaling, kept so that a run can be put back exactly.
struct Saved {
  double y, advance, scale_x, scale_y, x_offset;
};

// Sets the run [first, last) of the line; returns its change of width, 0 when left alone.
double place_run(std::vector<PlacedGlyph>& glyphs, std::span<double> x_offsets, std::size_t first, std::size_t last,
                 const RunStyle& style) {
  const std::size_t n = last - first;
  // 1.
  for (std::size_t i = first; i < last; ++i) {
    if (glyphs[i].rtl || glyphs[i].tcy()) return 0;
  }
  // 2.
  const double s = std::clamp(std::fmax(style.warichu_size / 100, 0.05), 0.05, 4.0);
  // 3.
  const std::size_t before = std::max<std::size_t>(style.warichu_chars_before, 1);
  const std::size_t after = std::max<std::size_t>(style.warichu_chars_after, 1);
  // The count is lowered until the minimums fit. With 5 glyphs, 4 lines and minimums of 2 and 2,
  // four lines need 6 glyphs and three need 5, so three are set. A run that ends up with one line
  // is still scaled.
  std::size_t lines = std::min<std::size_t>({style.warichu_lines, n, k_max_lines});
  while (lines >= 2 && n < lines - 2 + before + after) --lines;
  if (lines < 2 || n > k_max_split_glyphs) lines = 1;

  const double start = glyphs[first].x - x_offsets[first];
  double old_width = 0;
  std::vector<Saved> saved;
  std::vector<double> old_pen;
  saved.reserve(n);
  old_pen.reserve(n);
  for (std::size_t i = first; i < last; ++i) {
    const PlacedGlyph& g = glyphs[i];
    saved.push_back({g.y, g.advance, g.scale_x, g.scale_y, x_offsets[i]});
    // Step 7 overwrites the run's `x`, and step 8 still needs the old pen positions.
    old_pen.push_back(g.x - x_offsets[i]);
    old_width += g.advance;
  }
  // 4.
  std::vector<double> widths;
  widths.reserve(n);
  bool finite = std::isfinite(old_width) && std::isfinite(start);
  for (std::size_t i = first; i < last; ++i) {
    PlacedGlyph& g = glyphs[i];
    g.y *= s;
    g.advance *= s;
    g.scale_x *= s;
    g.scale_y *= s;
    x_offsets[i] *= s;
    finite = finite && std::isfinite(g.y) && std::isfinite(g.advance) && std::isfinite(g.scale_x) &&
             std::isfinite(g.scale_y) && std::isfinite(x_offsets[i]);
    widths.push_back(g.advance);
  }
  // One value that is not finite undoes the whole run. The saved values are copied back because
  // dividing by `s` could not recover from an overflow. `x` has not been touched yet.
  if (!finite) {
    for (std::size_t i = 0; i < n; ++i) {
      PlacedGlyph& g = glyphs[first + i];
      g.y = saved[i].y;
      g.advance = saved[i].advance;
      g.scale_x = saved[i].scale_x;
      g.scale_y = saved[i].scale_y;
      x_offsets[first + i] = saved[i].x_offset;
    }
    return 0;
  }
  // 5.
  std::vector<std::size_t> counts = lines > 1 ? split(widths, lines, before, after) : std::vector<std::size_t>{};
  // `split` may find no answer, and then the run is one line. `lines` must follow `counts`, which
  // step 7 indexes by line.
  if (counts.empty()) counts = {n};
  lines = counts.size();
  // 6.
  std::vector<double> line_width;
  {
    std::size_t at = 0;
    for (std::size_t c : counts) {
      double w = 0;
      for (std::size_t i = 0; i < c; ++i) w += widths[at + i];
      line_width.push_back(w);
      at += c;
    }
  }
  const double block = *std::max_element(line_width.begin(), line_width.end());
  const double size = style.size;
  // By default the lines sit one scaled text size apart. With size 10 and scale 0.5 that is 5; a
  // spacing of 2 makes it 7, and one of -8 stops at 0, so lines never change order.
  double pitch = size * s;
  if (std::isfinite(style.warichu_line_spacing)) {
    const double spacing = std::clamp(style.warichu_line_spacing, -16 * std::fabs(size), 16 * std::fabs(size));
    if (spacing != 0) pitch = std::fmax(spacing + size * s, 0.0);
  }
  // 7.
  std::vector<double> new_pen(n);
  // Counts glyphs across all the lines and is not reset for each.
  std::size_t at = 0;
  for (std::size_t k = 0; k < lines; ++k) {
    const std::size_t count = counts[k];
    const double w = line_width[k];
    const double spare = block - w;
    double offset = spare / 2;
    double gap = 0;
    switch (style.warichu_alignment) {
      case k_left: offset = 0; break;
      case k_right: offset = std::fmax(spare, 0.0); break;
      // A line of 20 in a block of 30 with 3 glyphs gets gaps of 5. A single glyph has no gap to
      // widen, so it keeps the centred offset, as does a line that already fills the block.
      case k_justify:
        if (count >= 2 && w < block) {
          offset = 0;
          gap = spare / double(count - 1);
        }
        break;
      default: break;
    }
    // Spreads the lines evenly about the old height: three lines at pitch 5 move by -5, 0 and 5,
    // two by -2.5 and 2.5.
    const double dy = pitch * (double(k) - double(lines - 1) / 2);
    double pen = start + offset;
    for (std::size_t i = 0; i < count; ++i, ++at) {
      PlacedGlyph& g = glyphs[first + at];
      new_pen[at] = pen;
      g.x = pen + x_offsets[first + at];
      g.y += dy;
      pen += g.advance + gap;
    }
  }
  // 8. Other glyphs: those at or past the run's old end move by the change, those inside its old
  // span go with the run glyph they stood over.
  const double old_end = start + old_width;
  // Six glyphs of width 10 at scale 0.5 on two equal lines go from 60 to 15, a change of -45.
  const double delta = block - old_width;
  // The whole array is searched, because the pen position and not the index decides what moves.
  // Glyphs whose pen is before the run's start stay put.
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (i >= first && i < last) continue;
    PlacedGlyph& g = glyphs[i];
    const double pen = g.x - x_offsets[i];
    if (pen >= old_end) {
      g.x += delta;
    } else if (pen >= start) {
      std::size_t j = 0;
      while (j + 1 < n && old_pen[j + 1] <= pen) ++j;
      // The distance from the run glyph shrinks with the run, but the glyph's own offset and size
      // do not.
      g.x = new_pen[j] + (pen - old_pen[j]) * s + x_offsets[i];
    }
  }
  // 9.
  return delta;
}

}  // namespace

// A glyph without story text is never part of a run, so one standing between run glyphs cuts the
// run in two.
bool is_warichu(const PlacedGlyph& glyph, std::span<const RunStyle> styles) noexcept {
  const RunStyle* st = style_of(glyph, styles);
  return glyph.text_len > 0 && st != nullptr && st->warichu;
}

double place(std::vector<PlacedGlyph>& glyphs, std::span<double> x_offsets, std::span<const RunStyle> styles) {
  VT_CHECK(x_offsets.size() == glyphs.size(), "one offset for each glyph");
  double change = 0;
  for (std::size_t i = 0; i < glyphs.size();) {
    if (!is_warichu(glyphs[i], styles)) {
      ++i;
      continue;
    }
    const RunStyle& style = styles[glyphs[i].style];
    std::size_t j = i + 1;
    while (j < glyphs.size() && is_warichu(glyphs[j], styles) && same_run(style, styles[glyphs[j].style])) ++j;
    // The vector keeps its length, so `i` and `j` stay valid although later glyphs may have moved.
    change += place_run(glyphs, x_offsets, i, j, style);
    i = j;
  }
  return change;
}

// Works in two passes: tables built from the end give the narrowest possible widest line, then
// cuts are made from the front, each as early as that width allows. Five glyphs of width 10 on two
// lines give a target of 30 and the counts 2 and 3, as a first line of 1 would leave 40.
std::vector<std::size_t> split(std::span<const double> widths, std::size_t lines, std::size_t first_min,
                               std::size_t last_min) {
  const std::size_t n = widths.size();
  if (lines == 0 || n == 0) return {};
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(widths[i])) return {};
    prefix[i + 1] = prefix[i] + widths[i];
  }
  if (lines == 1) return {n};
  const std::size_t fm = std::clamp<std::size_t>(first_min, 1, n), lm = std::clamp<std::size_t>(last_min, 1, n);
  if (fm + lm + (lines - 2) > n) return {};
  auto width = [&](std::size_t a, std::size_t b) { return prefix[b] - prefix[a]; };
  // suffix[k][i]: the narrowest widest line of glyphs [i, n) in k lines, the last holding at least lm.
  std::vector<std::vector<double>> suffix(lines, std::vector<double>(n + 1, k_inf));
  // A tail shorter than `lm` stays infinite, which enforces the last line's minimum in every later
  // step.
  for (std::size_t i = 0; i <= n; ++i) {
    if (n - i >= lm && n > i) suffix[1][i] = width(i, n);
  }
  for (std::size_t k = 2; k < lines; ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      double best = k_inf;
      // `j` stops before `n`, so each following line keeps at least one glyph.
      for (std::size_t j = i + 1; j < n; ++j) best = std::fmin(best, std::fmax(width(i, j), suffix[k - 1][j]));
      suffix[k][i] = best;
    }
  }
  double target = k_inf;
  for (std::size_t j = fm; j < n; ++j) target = std::fmin(target, std::fmax(width(0, j), suffix[lines - 1][j]));
  if (!std::isfinite(target)) return {};
  // Shortest lines first, among the splits whose widest line is the narrowest.
  std::vector<std::size_t> counts;
  std::size_t at = 0;
  for (std::size_t t = 0; t + 1 < lines; ++t) {
    const std::size_t rest = lines - 1 - t;
    std::size_t j = at + (t == 0 ? fm : 1);
    while (j < n && !(width(at, j) <= target && suffix[rest][j] <= target)) ++j;
    // The table test on each cut promises that the remaining lines can be cut too, so this is only
    // a backstop.
    if (j >= n) return {};
    counts.push_back(j - at);
    at = j;
  }
  counts.push_back(n - at);
  return counts;
}

}  // namespace vt::compose::warichu
