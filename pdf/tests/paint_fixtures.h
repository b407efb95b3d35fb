/*
 * Supplies the document and the swatches that the paint tests share. The small builders make
 * spots, tints, stops and gradients, and paint_document appends a fixed set of swatches to the
 * list that test_export::document sets up. Tints and stops hold another swatch's name, not the
 * swatch itself, so the list can hold chains, cycles and names that lead nowhere. Following those
 * names is left to the code being tested. Tests that need more swatches push them after
 * paint_document returns.
 */
#pragma once
// A document of swatches for the paint tests: process colours and tints, spots, tint chains and
// cycles, and builders of gradient swatches and stops.

#include <optional>
#include <string>
#include <vector>

#include "color/swatch.h"
#include "pdf/tests/export_fixtures.h"

namespace vt::pdf::test_paint {

// Starts from an ordinary colour swatch and changes only its type. std::get throws if the swatch
// holds anything but a SwatchColor.
inline color::Swatch spot(std::string name, color::Color c) {
  auto s = color::Swatch::color(std::move(name), c);
  std::get<color::SwatchColor>(s.value).color_type = color::ColorType::spot;
  return s;
}
inline color::Swatch tint(std::string name, std::string base, float t) {
  return {std::move(name), color::SwatchTint{std::move(base), t}, false, true, false};
}
inline color::GradientStop stop(float offset, color::Color c, std::optional<std::string> swatch = std::nullopt) {
  auto s = color::GradientStop::make(offset, c);
  s.swatch = std::move(swatch);
  return s;
}
inline color::Swatch gradient(std::string name, std::vector<color::GradientStop> stops,
                              color::GradientKind kind = color::GradientKind::linear) {
  return {std::move(name), color::SwatchGradient{color::Gradient{kind, std::move(stops)}}, false, true, false};
}

inline const color::Color kGold = color::Color::cmyk(0, 0.2f, 0.8f, 0.1f);
inline const color::Color kBrass = color::Color::cmyk(0.1f, 0.3f, 0.9f, 0.2f);

inline doc::Document paint_document() {
  auto d = test_export::document(1, {});
  auto& list = d.swatches.make_mut();
  list.push_back(color::Swatch::color("Proc", color::Color::cmyk(0.5f, 0.4f, 0.3f, 0.2f)));
  list.push_back(tint("T50", "Proc", 0.5f));
  list.push_back(tint("T40", "T50", 0.4f));
  list.push_back(color::Swatch::color("G25", color::Color::gray(0.25f)));
  list.push_back(color::Swatch::color("Red", color::Color::rgb(1, 0, 0)));
  list.push_back(spot("Gold", kGold));
  list.push_back(spot("Brass", kBrass));
  list.push_back(spot("Teal", color::Color::rgb(0, 0.5f, 0.5f)));
  list.push_back(tint("Gold50", "Gold", 0.5f));
  list.push_back(spot("None", color::Color::cmyk(0, 1, 0, 0)));
  // Each names the other as its base, so following bases without a limit would never end.
  list.push_back(tint("Loop1", "Loop2", 0.5f));
  list.push_back(tint("Loop2", "Loop1", 0.5f));
  // C7 is seven tints over a colour, C8 eight.
  list.push_back(tint("C1", "Proc", 1));
  for (int i = 2; i <= 8; ++i) list.push_back(tint("C" + std::to_string(i), "C" + std::to_string(i - 1), 1));
  return d;
}

}  // namespace vt::pdf::test_paint
