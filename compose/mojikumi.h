#pragma once
// Japanese character spacing: a paragraph's mojikumi table applied to its shaped glyphs. `apply`
// puts the space between clusters into the advances (once per paragraph, after shaping, before
// breaking) and records how far each space may grow and shrink; the breaker asks `start_elastic` and
// `end_elastic` what a glyph gains at a line edge; `edges` adds the line-edge spaces to a set line;
// `distribute` spreads a justified line's leftover over the spaces by priority. Amounts in the
// rules are em fractions, the glyph fields points.

#include <span>
#include <string_view>
#include <utility>

#include "compose/shape.h"

namespace vt::doc {
struct Styles;
}

namespace vt::compose::mojikumi {

/// Stretch and shrink a glyph gains at a line edge, points.
struct EdgeElastic {
  double stretch = 0;
  double shrink = 0;
  friend bool operator==(const EdgeElastic&, const EdgeElastic&) = default;
};

/// (em in points, points per font unit): the face's units per em at the glyph's vertical scale when
/// it stands upright, else at its horizontal scale.
[[nodiscard]] std::pair<double, double> em(const shape::Glyph& g);

/// Resolves the table by name among the style sheets' tables and writes the spacing fields of the
/// glyphs of one paragraph. Nothing changes when the name resolves to no table ("None", "Nothing",
/// unknown or damaged).
void apply(std::span<shape::Glyph> glyphs, std::string_view table, const doc::Styles& styles);

/// At a line start: (0, 0) when the glyph's start is fixed; stretch only when justified, shrink
/// only when the line may shrink.
[[nodiscard]] EdgeElastic start_elastic(const shape::Glyph& g, bool justified, bool may_shrink);
/// At a line end, replacing the glyph's inter-cluster elasticity by its line-end elasticity.
[[nodiscard]] EdgeElastic end_elastic(const shape::Glyph& g, bool justified, bool may_shrink);

/// Adds the line-edge spaces to the first glyph of a set line and to its last glyph that is not a
/// forced break.
void edges(std::span<shape::Glyph> line);

/// Spreads `amount` (> 0 excess, < 0 deficit) over the line's spaces, priority 0 first, floating
/// spaces in proportion and the others whole; adds to `extra` (one entry a glyph) and, for the space
/// before a line's first glyph, to its `x_offset`. Returns what it could not place, with the
/// amount's sign (a shrinking line may take more than it needs: the rest then has the other sign).
double distribute(std::span<shape::Glyph> line, std::span<double> extra, double amount);

}  // namespace vt::compose::mojikumi
