/*
 * Builds a document's ink set from its spot swatches and ink settings, and tells which ink a spot
 * name ends up printing as. Swatches go in first, because the settings refer to them by name and
 * need their ids.
 */
#include "prepress/inks.h"

#include "doc/document.h"

namespace vt::prepress::inks {

bool is_spot(const color::Swatch& swatch) {
  const auto* c = std::get_if<color::SwatchColor>(&swatch.value);
  return c && c->color_type == color::ColorType::spot;
}

namespace {

SpotColor alternate(const color::Color& c) {
  if (const auto* cmyk = std::get_if<color::Color::Cmyk>(&c.value)) {
    return CmykSpot{{cmyk->c, cmyk->m, cmyk->y, cmyk->k}};
  }
  const color::Lab lab = c.to_lab();
  return LabSpot{lab.l, lab.a, lab.b};
}

/// The ink of a spot swatch named `name`, when there is such a swatch and the set holds its ink.
std::optional<InkId> spot_ink(const doc::Document& doc, const InkSet& set, std::string_view name) {
  const color::Swatch* s = doc.swatch(name);
  // A spot swatch called "Cyan" answers id 0, which the set accepts as an alias's target but not
  // as its source.
  if (!s || !is_spot(*s)) return std::nullopt;
  return set.lookup(name);
}

}  // namespace

InkSet ink_set(const doc::Document& doc) {
  // 1.
  InkSet set;
  // 2.
  for (const auto& s : *doc.swatches) {
    if (!is_spot(s)) continue;
    // Swatches whose names normalise alike share one ink with the first one's colour.
    set.add(Spot{s.name, alternate(std::get<color::SwatchColor>(s.value).color)});
  }
  // 3.
  for (const auto& name : doc.inks.to_process) {
    if (auto id = spot_ink(doc, set, name)) set.set_to_process(*id, true);
  }
  // 4.
  for (const auto& [from, to] : doc.inks.aliases) {
    auto a = spot_ink(doc, set, from), b = spot_ink(doc, set, to);
    // Order counts: after A on B, a later B on A is refused as a loop.
    if (a && b) set.alias(*a, *b);
  }
  // 5.
  set.all_to_process = doc.inks.all_to_process;
  return set;
}

SpotOutput spot_output(const doc::Document& doc, const InkSet& set, std::string_view name) {
  // 1.
  const auto asked = set.lookup(name);
  if (!asked) return {std::string(name), false};
  // 2. The set refuses alias loops; the step bound keeps this walk finite whatever it holds.
  InkId end = *asked;
  for (std::size_t steps = 0; steps + 1 < set.inks().size(); ++steps) {
    auto next = set.alias_of(end);
    if (!next) break;
    end = *next;
  }
  // 3.
  std::string answer(name);
  if (end != *asked) {
    for (const auto& s : *doc.swatches) {
      // Compared by id, because a swatch may spell its name with escapes.
      if (is_spot(s) && set.lookup(s.name) == end) {
        answer = s.name;
        break;
      }
    }
  }
  // 4.
  return {std::move(answer), !set.plate_of(*asked)};
}

}  // namespace vt::prepress::inks
