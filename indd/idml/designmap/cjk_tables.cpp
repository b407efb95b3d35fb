/*
 * Writes the document's kinsoku and mojikumi tables into the root document, in two passes over one
 * list so that the kinsoku tables come first. Both kinds share one function for the element and
 * its name, and the stored lists or settings are added only when the model has them. A mojikumi
 * table with a number the import cannot read is left out whole, with a warning.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/attrs/kind.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::families {

namespace {

// The import reads classes and priorities as signed 16-bit numbers and drops a table with any
// other; the model's are unsigned.
bool readable(const model::cjk::AkiEntry& e) {
  // The limit is 32767. The check guards the whole table: one entry with class 32768 is enough to
  // leave it out.
  constexpr std::uint16_t k_max = std::numeric_limits<std::int16_t>::max();
  return e.target_class <= k_max && e.side_class <= k_max && e.priority <= k_max;
}

void table(vt::idml::xml::Xml& x, std::string_view element, const model::cjk::CjkTable& t) {
  const std::string name = t.name.idml();
  x.start(element).attr("Self", fmt::format("{}/{}", element, base::escape_name(name))).attr("Name", name);
  if (t.kinsoku) {
    // The third stored list has no attribute of its own.
    const model::cjk::KinsokuLists& k = *t.kinsoku;
    x.attr("CantBeginLineChars", k[0]).attr("CantEndLineChars", k[1]).attr("HangingPunctuationChars", k[3]);
    x.attr("CantBeSeparatedChars", k[4]);
  }
  if (t.mojikumi) custom_mojikumi(x, *t.mojikumi);
  x.end();
}

}  // namespace

// The caller's element must still be open with no child started, because the base set becomes an
// attribute of that element before "Properties" begins. Base 0 is written as "Nothing"; a number
// without a built-in name leaves the attribute out. The list element is written even without
// entries.
void custom_mojikumi(vt::idml::xml::Xml& x, const model::cjk::MojikumiSettings& settings) {
  if (settings.based_on == 0) x.attr("BasedOnMojikumiSet", "Nothing");
  else if (const auto name = kind::builtin_cjk_table(fmt::format("kMojikumiDefaultName{}", settings.based_on)))
    x.attr("BasedOnMojikumiSet", *name);
  x.start("Properties").start("OverrideMojikumiAkiList");
  for (const model::cjk::AkiEntry& e : settings.entries) {
    x.start("OverrideMojikumiAkiType")
        .attr("TargetMojikumiClass", std::to_string(e.target_class))
        .attr("SideMojikumiClass", std::to_string(e.side_class))
        .attr("SideIsAfterTarget", e.side_after_target ? "true" : "false")
        .attr("Minimum", format::num(e.minimum))
        .attr("Desired", format::num(e.desired))
        .attr("Maximum", format::num(e.maximum))
        .attr("CompressionPriority", std::to_string(e.priority))
        .attr("AkiDoesNotFloat", e.does_not_float ? "true" : "false")
        .end();
  }
  x.end().end();
}

void cjk_tables(const Writer& w, vt::idml::xml::Xml& x) {
  for (const auto& t : w.document.cjk_tables)
    if (!t.is_mojikumi) table(x, "KinsokuTable", t);
  for (const auto& t : w.document.cjk_tables) {
    if (!t.is_mojikumi) continue;
    // A table without stored settings passes this check and is written with its name alone.
    if (t.mojikumi && !std::ranges::all_of(t.mojikumi->entries, readable)) {
      warn(w, fmt::format("mojikumi table {}: left out, a class or priority is past 32767", t.name.text));
      continue;
    }
    table(x, "MojikumiTable", t);
  }
}

}  // namespace vt::indd::idml::families
