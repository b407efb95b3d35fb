/*
 * Writes the numbering lists, then the named grids, then the motion presets, straight from the
 * model at the writer's current position. Nothing is carried from one group to the next; the
 * document's grid preferences are searched once, ahead of the named grids, for their fallback.
 */
#include <algorithm>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/format.h"
#include "indd/idml/spreads/spread.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::families {

namespace {

// Self carries the escaped name while Name gets the text as given, so both must come from the same
// `name`.
void numbering_list(vt::idml::xml::Xml& x, std::string_view name, bool stories, bool documents) {
  x.start("NumberingList")
      .attr("Self", "NumberingList/" + base::escape_name(name))
      .attr("Name", name)
      .attr("ContinueNumbersAcrossStories", stories ? "true" : "false")
      .attr("ContinueNumbersAcrossDocuments", documents ? "true" : "false")
      .end();
}

}  // namespace

void lists_grids(const Writer& w, vt::idml::xml::Xml& x) {
  const model::document::Document& d = w.document;
  // Paragraphs refer to a list by name, so a package always holds one.
  if (d.numbering_lists.empty()) numbering_list(x, "$ID/[Default]", false, false);
  for (const auto& l : d.numbering_lists)
    numbering_list(x, l.name, l.continue_across_stories, l.continue_across_documents);

  const auto& grids = d.prefs.grids;
  const auto layout = std::ranges::find(grids, std::string_view("LayoutGridDataInformation"), &model::prefs::GridEntry::element);
  for (const auto& g : d.named_grids) {
    x.start("NamedGrid").attr("Self", named_grid_self(g)).attr("Name", format::style_name(g.name, g.builtin));
    // A grid's own data wins; without it the document's LayoutGridDataInformation entry fills in,
    // and with neither the element stays without grid data.
    if (g.grid) grid_data(w, x, *g.grid);
    else if (layout != grids.end()) grid_data(w, x, layout->grid);
    x.end();
  }

  for (const auto& p : d.motion_presets) {
    x.start("MotionPreset")
        .attr("Self", format::uref(p.uid))
        .attr("Name", p.name.idml())
        .attr("EditLocked", "false")
        .attr("DeleteLocked", "false")
        .attr("NameLocked", "false");
    x.start("Properties").start("Contents");
    cdata_text(x, p.contents);
    // Closes Contents, Properties and MotionPreset, innermost first.
    x.end().end().end();
  }
}

}  // namespace vt::indd::idml::families
