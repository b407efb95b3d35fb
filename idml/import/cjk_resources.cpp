/*
 * Turns the composite font, kinsoku and mojikumi elements of the importer's element list into
 * document resources. Three passes over the same list each pick one kind of element by local name,
 * fill a fresh record from its attributes and children, and move it into place. The maps keyed by
 * `Self` let a later reference find the set or the prefixed name of a resource. The passes don't
 * depend on one another, and the function returns success on every path.
 */
#include "idml/import/cjk_resources.h"

#include <cmath>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "idml/import/importer.h"
#include "idml/import/list_entries.h"
#include "idml/import/text_helpers.h"
#include "idml/values/format.h"

namespace vt::idml::import {

namespace {

bool named(const xml::El& e, std::string_view local) { return e.local() == local; }

std::string attr_text(const xml::El& e, std::string_view name) { return std::string(e.get(name).value_or("")); }

}  // namespace

std::expected<void, IdmlError> Importer::read_cjk_tables(Elements all) {
  for (const xml::El& e : all) {
    if (!named(e, "CompositeFont")) continue;
    doc::CompositeFont font;
    if (const auto name = e.get("Name")) font.name = std::string(*name);
    else if (const auto self = e.get("Self")) {
      // The prefix goes before unescaping and as often as it repeats:
      // "CompositeFont/CompositeFont/Foo" gives "Foo".
      std::string_view rest = *self;
      while (rest.starts_with("CompositeFont/")) rest.remove_prefix(std::string_view("CompositeFont/").size());
      font.name = base::unescape_name(rest);
    }
    // For a repeated `Self` the later element wins in the map, while the style sheets keep both
    // fonts.
    if (const auto self = e.get("Self"))
      composite_fonts.insert_or_assign(std::string(*self), fmt::format("CompositeFont/{}", font.name));
    for (const xml::El& entry : e.find_all("CompositeFontEntry")) font.entries.push_back(composite_font_entry(entry));
    styles.composite_fonts.push_back(std::move(font));
  }
  for (const xml::El& e : all) {
    // Either attribute is enough to keep a set; the other is then stored as empty text.
    if (!named(e, "KinsokuTable") || (!e.get("CantBeginLineChars") && !e.get("CantEndLineChars"))) continue;
    doc::Kinsoku set;
    set.name = attr_text(e, "Name");
    set.no_start = attr_text(e, "CantBeginLineChars");
    set.no_end = attr_text(e, "CantEndLineChars");
    set.inseparable = attr_text(e, "CantBeSeparatedChars");
    set.hanging = attr_text(e, "HangingPunctuationChars");
    kinsoku_sets.insert_or_assign(attr_text(e, "Self"), std::move(set));
  }
  for (const xml::El& e : all) {
    if (!named(e, "MojikumiTable")) continue;
    doc::MojikumiTable table;
    const auto self = e.get("Self");
    const auto name = e.get("Name");
    table.name = name ? base::unescape_name(*name) : std::string();
    // One malformed row costs its table, not the document.
    std::optional<IdmlError> fault;
    if (const xml::El* list = e.prop_el("OverrideMojikumiAkiList"))
      for (const xml::El& row : list->find_all("OverrideMojikumiAkiType")) {
        auto aki = mojikumi_row(row);
        if (!aki) {
          fault = std::move(aki.error());
          break;
        }
        table.overrides.push_back(*aki);
      }
    // Leaving here, before the map entry is made, keeps references from resolving to a table that
    // was dropped. Rows already read go with it.
    if (fault) {
      warn("mojikumi table",
           fmt::format("mojikumi table {}: {}; the table was left out", self.value_or(table.name), fault->reason));
      continue;
    }
    if (self && name) mojikumi_tables.insert_or_assign(std::string(*self), fmt::format("MojikumiTable/{}", table.name));
    table.based_on = attr_text(e, "BasedOnMojikumiSet");
    styles.mojikumi_tables.push_back(std::move(table));
  }
  return {};
}

}  // namespace vt::idml::import
