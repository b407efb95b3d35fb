#pragma once
// Text runs of the page reader: consecutive glyphs of one font, glyph matrix, paint, opacity and
// overprint gathered into one TextItem that keeps the glyphs (so the writer can set real text) and
// the union of their outlines (so the composer can treat the run as a shape).

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "prepress/flatten/display.h"

namespace vt::prepress::flatten::pdf {

/// One glyph handed to the run builder.
struct RunGlyph {
  /// None for glyphs drawn from outlines only.
  std::optional<FontKey> font;
  std::uint32_t glyph = 0;
  /// Glyph space (one unit per em) to the page, the glyph's origin as translation.
  ::vt::geom::Affine transform;
  ::vt::geom::BezPath outline;  ///< page space
  std::optional<std::string> text;
  Paint paint;
  float alpha = 1;
  OverprintFlags overprint;
};

/// A closed run and the opacity it is drawn with.
struct ClosedRun {
  TextItem item;
  float alpha = 1;
};

/// The reader's open run, at most one.
class RunBuilder {
 public:
  /// Adds the glyph to the open run when it continues it (same font or both none, glyph matrices
  /// within 1e-6 of the run's largest entry, equal paint, opacity and overprint), else closes that
  /// run, answered here, and opens one. A glyph without a usable scale is dropped, closing the run.
  [[nodiscard]] std::optional<ClosedRun> add(RunGlyph glyph);
  /// Closes the open run: an empty text becomes none.
  [[nodiscard]] std::optional<ClosedRun> flush();
  [[nodiscard]] bool open() const { return run_.has_value(); }

 private:
  struct Run {
    std::optional<FontKey> font;
    float alpha = 1;
    std::array<double, 4> matrix{};
    ::vt::geom::Affine inverse;
    TextItem item;
  };
  std::optional<Run> run_;
};

/// Replaces every text item's placeholder font by the prepared font of its key, or none (also when
/// `fonts` is empty or does not know the key); walks groups and their masks.
void set_fonts(std::vector<Item>& items, const std::map<FontKey, std::optional<Shared<TextFont>>>& fonts);

}  // namespace vt::prepress::flatten::pdf
