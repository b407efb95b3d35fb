/*
 * Works on glyph fields in place, grouping the glyphs of a paragraph into clusters, cutting the
 * blank built into full-width bodies and then adding the table's space behind each cluster that
 * takes part. What it leaves in the glyphs is the shared state of the later steps: the elasticity
 * functions compare the line-edge rules with the `own_` fields, and `edges` overwrites those
 * fields for the glyph that ends a line. `distribute` reads `line_start` and the `own_` fields, so
 * it has to run after `edges`.
 */
#include "compose/mojikumi.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/fault.h"
#include "compose/breaker.h"
#include "doc/mojikumi.h"
#include "doc/styles.h"

namespace vt::compose::mojikumi {

namespace {

using doc::mojikumi::Class;
using shape::Glyph;
using shape::SpacingRule;

// Controls, white space and U+E000 to U+E1FF get no spacing; the footnote mark U+E00A lies in that
// range. U+3000 is exempted by value because ICU counts it as white space.
bool spacing_character(char32_t ch) {
  if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) return false;
  if (ch >= 0xE000 && ch <= 0xE1FF) return false;
  if (ch != 0x3000 && u_isUWhiteSpace(static_cast<UChar32>(ch))) return false;
  return true;
}

// A half-open glyph range. `cls` and `em` stay 0 unless the cluster takes part.
struct Cluster {
  std::size_t start = 0;
  std::size_t end = 0;
  bool takes_part = false;
  Class cls = 0;
  double em = 0;
};

// Sums the advances as they stand now: step 3 of `apply` measures before the body is cut, step 4
// after.
double width(std::span<const Glyph> g, const Cluster& c) {
  double w = 0;
  for (std::size_t j = c.start; j < c.end; ++j) w += g[j].advance;
  return w;
}

// em × the room above, respectively below, the desired space.
double room_up(const SpacingRule& r, double em) { return em * std::max(r.maximum - r.desired, 0.0); }
double room_down(const SpacingRule& r, double em) { return em * std::max(r.desired - r.minimum, 0.0); }

}  // namespace

std::pair<double, double> em(const Glyph& g) {
  const double scale = g.upright ? g.font_scale_v : g.font_scale;
  return {g.face->units_per_em() * scale, scale};
}

// Advances and offsets are added to, so a second run over the same glyphs would add the spaces
// again.
void apply(std::span<Glyph> g, std::string_view table, const doc::Styles& styles) {
  // 1. The table; the rules borrow the style sheets' tables for this call only.
  const auto resolved = doc::mojikumi::Rules::resolve(styles.mojikumi_tables, table);
  if (!resolved || !resolved->has_value()) return;
  const doc::mojikumi::Rules& rules = **resolved;

  // 2. Clusters: runs of glyphs with one text start.
  std::vector<Cluster> clusters;
  for (std::size_t s = 0; s < g.size();) {
    std::size_t e = s + 1;
    while (e < g.size() && g[e].text_start == g[s].text_start) ++e;
    clusters.push_back({s, e});
    s = e;
  }

  // 3. Which clusters take part, their bodies and line-start rules.
  for (Cluster& c : clusters) {
    // One advancing, unfixed spacing character is enough. A cluster without one gets no spacing
    // fields, and the cluster before it finds no pair rule.
    for (std::size_t j = c.start; j < c.end && !c.takes_part; ++j)
      c.takes_part = g[j].advance > 0 && !g[j].fixed && spacing_character(g[j].ch);
    if (!c.takes_part) continue;
    Glyph& first = g[c.start];
    c.cls = doc::mojikumi::class_of(first.class_ch);
    c.em = em(first).first;
    for (std::size_t j = c.start; j < c.end; ++j) g[j].in_mojikumi = true;
    // Narrower clusters are taken to have no blank to cut. With an em of 12 the limit is 9.6; a
    // glyph 12 wide with a trailing blank of 0.5 em drops to an advance of 6 and records
    // `body_trail` 0.5.
    if (width(g, c) >= 0.8 * c.em) {
      const double lead = first.start_fixed ? 0.0 : c.em * doc::mojikumi::leading(c.cls);
      const double trail = first.end_fixed ? 0.0 : c.em * doc::mojikumi::trailing(c.cls);
      // One glyph has to absorb the whole cut so that no advance turns negative; if none is wide
      // enough, the body stays uncut.
      std::size_t k = c.start;
      while (k < c.end && g[k].advance < lead + trail) ++k;
      if (k < c.end) {
        first.body_lead = lead / std::max(c.em, 1e-9);
        g[c.end - 1].body_trail = trail / std::max(c.em, 1e-9);
        g[k].advance -= lead + trail;
        // Glyphs after k already start `lead + trail` further left, so adding `trail` leaves them
        // moved by `lead`, like the glyphs up to k.
        for (std::size_t j = c.start; j < c.end; ++j) g[j].x_offset += j <= k ? -lead : trail;
      }
    }
    // Any cluster may come to begin a line, so each gets a line-start rule; `edges` applies the
    // stored `start_extra` where one does.
    const Class edge = c.start == 0 ? doc::mojikumi::k_paragraph_start : doc::mojikumi::k_line_edge;
    first.line_start_aki = rules.pair_with_bodies(edge, c.cls, 0.0, first.body_lead);
    first.start_extra = first.start_fixed ? 0.0 : c.em * first.line_start_aki.desired;
  }

  // 4. The space after each taking-part cluster, in its last glyph's advance.
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const Cluster& c = clusters[i];
    if (!c.takes_part) continue;
    Glyph& last = g[c.end - 1];
    // Keeps its defaults at the paragraph's end, before a cluster that takes no part and next to a
    // fixed side.
    SpacingRule p{};
    if (i + 1 < clusters.size()) {
      const Cluster& n = clusters[i + 1];
      if (n.takes_part && !last.end_fixed && !g[n.start].start_fixed)
        p = rules.pair_with_bodies(c.cls, n.cls, last.body_trail, g[n.start].body_lead);
    }
    last.line_end_aki = rules.pair_with_bodies(c.cls, doc::mojikumi::k_line_edge, last.body_trail, 0.0);
    const double w = width(g, c);
    // A negative space may eat the cluster's width but not more. With an em of 12 and a rule of 0
    // / 0.25 / 0.5, d is 3, with 3 to stretch and 3 to shrink.
    const double d = std::max(c.em * p.desired, -w);
    last.aki_after = d;
    last.own_stretch = std::max(c.em * p.maximum - d, 0.0);
    last.own_shrink = std::min(std::max(d - c.em * p.minimum, 0.0), w + d);
    last.own_priority = p.priority;
    last.own_does_not_float = p.does_not_float;
    // Takes d back out, since the advance already holds it when the glyph turns out to end a line.
    last.end_extra = (last.end_fixed ? 0.0 : c.em * last.line_end_aki.desired) - d;
    last.advance += d;
  }
}

EdgeElastic start_elastic(const Glyph& g, bool justified, bool may_shrink) {
  if (g.start_fixed) return {};
  const double e = em(g).first;
  return {justified ? room_up(g.line_start_aki, e) : 0.0, may_shrink ? room_down(g.line_start_aki, e) : 0.0};
}

// These are changes against the glyph's own elasticity and may be negative: an `own_stretch` of 3
// with no room at the line end gives -3, even when the end is fixed.
EdgeElastic end_elastic(const Glyph& g, bool justified, bool may_shrink) {
  const double e = em(g).first;
  const double up = g.end_fixed ? 0.0 : room_up(g.line_end_aki, e);
  const double down = g.end_fixed ? 0.0 : room_down(g.line_end_aki, e);
  return {justified ? up - g.own_stretch : 0.0, may_shrink ? down - g.own_shrink : 0.0};
}

void edges(std::span<Glyph> line) {
  if (line.empty()) return;
  // 1. The line start.
  Glyph& first = line.front();
  first.line_start = true;
  first.advance += first.start_extra;
  // Moving the glyph along with its advance puts the space in front of it instead of behind.
  first.x_offset += first.start_extra;
  // 2. The line end: its last glyph that is not a forced break.
  std::size_t i = line.size();
  while (i > 0 && breaker::is_forced(line[i - 1].ch)) --i;
  if (i == 0) return;
  Glyph& last = line[i - 1];
  const double e = em(last).first;
  last.advance += last.end_extra;
  last.own_stretch = last.end_fixed ? 0.0 : room_up(last.line_end_aki, e);
  last.own_shrink = last.end_fixed ? 0.0 : room_down(last.line_end_aki, e);
  last.own_priority = last.line_end_aki.priority;
  last.own_does_not_float = last.line_end_aki.does_not_float;
}

double distribute(std::span<Glyph> line, std::span<double> extra, double amount) {
  VT_CHECK(extra.size() == line.size(), "one extra width per glyph of the line");
  const bool stretch = amount > 0;
  const double sign = amount < 0 ? -1.0 : 1.0;
  double remaining = std::fabs(amount);
  const auto start_room = [stretch](const Glyph& g) {
    const double e = em(g).first;
    return stretch ? room_up(g.line_start_aki, e) : room_down(g.line_start_aki, e);
  };
  // Most lines (any without Japanese spacing) have no room at all: nothing to share out.
  const bool any_room = std::ranges::any_of(line, [&](const Glyph& g) {
    return (g.line_start && !g.start_fixed && start_room(g) != 0) || (stretch ? g.own_stretch : g.own_shrink) != 0;
  });
  if (!any_room) return remaining * sign;

  struct Space {
    std::size_t glyph;
    bool before;
    double capacity;
    std::uint8_t priority;
    bool does_not_float;
  };
  std::vector<Space> spaces;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Glyph& g = line[i];
    if (g.line_start && !g.start_fixed) {
      spaces.push_back({i, true, start_room(g), g.line_start_aki.priority, g.line_start_aki.does_not_float});
    }
    spaces.push_back({i, false, stretch ? g.own_stretch : g.own_shrink, g.own_priority, g.own_does_not_float});
  }
  const auto give = [&](const Space& s, double v) {
    extra[s.glyph] += v;
    if (s.before) line[s.glyph].x_offset += v;
  };

  // Spaces with a priority above 10 get nothing. For 6 points and floating capacities of 4 and 8,
  // t is 6 and the shares are 2 and 4.
  for (int level = 0; level <= 10 && remaining > 1e-9; ++level) {
    // 1. Floating spaces share in proportion to their capacities.
    double total = 0;
    for (const Space& s : spaces)
      if (s.priority == level && !s.does_not_float) total += s.capacity;
    if (total > 0) {
      const double t = std::min(remaining, total);
      for (const Space& s : spaces)
        if (s.priority == level && !s.does_not_float) give(s, sign * s.capacity * t / total);
      remaining -= t;
    }
    // 2. The others whole, in glyph order; a shrinking line may take more than it needs.
    for (const Space& s : spaces) {
      if (s.priority != level || !s.does_not_float) continue;
      // Stretching skips a space that would overshoot; shrinking takes it. A deficit of 2 against
      // a capacity of 3 leaves remaining at -1, returned as +1.
      if (remaining > 1e-9 && s.capacity > 0 && (!stretch || s.capacity <= remaining + 1e-9)) {
        give(s, sign * s.capacity);
        remaining -= s.capacity;
      }
    }
  }
  return remaining * sign;
}

}  // namespace vt::compose::mojikumi
