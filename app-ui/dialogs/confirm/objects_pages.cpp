// What OK does in the object, import and workspace dialogs: each builds one command's parameters
// from its fields and runs it, and the dialog closes with the command's answer.

#include <cstdint>


#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/style/load_styles.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

/// A measure typed as text, bare numbers in points; 0 for anything else, a JSON number included:
/// the fields are text boxes, so a number there did not come from the person.
double point_text(const Dialog& d, std::string_view key) {
  const Json* v = d.field(key);
  if (!v || !v->is_string()) return 0.0;
  return d.pt(key).value_or(0.0);
}

/// A whole number of at least 0, or `fallback` when the field does not read as a number.
std::uint64_t whole(const Dialog& d, std::string_view key, std::uint64_t fallback) {
  return d.n_as<std::uint64_t>(key).value_or(fallback);
}

Outcome qr_code(AppCore& app, Dialog d) {
  Json params = d.fields;
  if (const engine::DocState* active = app.session.active(); active && active->selection.items.empty()) {
    // Nothing selected: a 144-point square 36 points in from the current page's top-left corner.
    const std::size_t page = app.current_page().value_or(0);
    std::size_t spread = 0;
    double x = 0.0;
    if (const auto loc = active->doc->page_loc(page)) {
      spread = loc->spread;
      if (const doc::Spread* s = active->doc->spread(doc::SpreadRef::doc_spread(spread)); s && loc->page < s->pages.size())
        x = s->pages[loc->page].x;
    }
    params["rect"] = Json::array({x + 36, 36, x + 180, 180});
    params["spread"] = spread;
  }
  return closed(run_if_built(app, "object.qrCode", std::move(params)));
}

Outcome fitting_options(AppCore& app, Dialog d) {
  constexpr std::uint64_t k_centre = 4;
  Json params{{"autoFit", d.b("autoFit")},
              {"fitting", d.s("fitting")},
              {"align", whole(d, "align", k_centre)},
              {"crop", Json::array({point_text(d, "cropTop"), point_text(d, "cropLeft"), point_text(d, "cropBottom"),
                                    point_text(d, "cropRight")})}};
  return closed(app.run("object.fittingOptions", std::move(params)));
}

Outcome polygon_settings(AppCore& app, Dialog d) {
  constexpr std::uint64_t k_sides = 6;
  Json params{{"sides", whole(d, "sides", k_sides)}, {"starInset", d.n("starInset").value_or(0.0)}};
  return closed(app.run("tool.polygonSettings", std::move(params)));
}

Outcome import_options(AppCore& app, Dialog d) {
  Json params{{"path", d.s("path")},
              {"removeStyles", d.b("removeStyles")},
              {"styleConflicts", d.s("styleConflicts")},
              {"styleMap", d.field_or("map", Json::object())}};
  return closed(app.open_file("file.place", std::move(params)));
}

Outcome load_styles(AppCore& app, Dialog d) {
  Json params{{"path", d.s("path")},
              {"paragraph", style::load_chosen_names(d.field("paragraph"))},
              {"character", style::load_chosen_names(d.field("character"))},
              {"conflicts", d.s("conflicts")}};
  return closed(app.run("style.load", std::move(params)));
}

Outcome new_workspace(AppCore& app, Dialog d) {
  Json params{{"name", d.s("name")},
              {"panelLocations", d.b("panelLocations")},
              {"menuCustomization", d.b("menuCustomization")}};
  return closed(app.run("window.newWorkspace", std::move(params)));
}

}  // namespace

void add_object_page_confirms(ConfirmTable& table) {
  table.emplace("qrCode", qr_code);
  table.emplace("fittingOptions", fitting_options);
  table.emplace("polygonSettings", polygon_settings);
  table.emplace("importOptions", import_options);
  table.emplace("loadStyles", load_styles);
  table.emplace("newWorkspace", new_workspace);
}

}  // namespace vt::app_ui::dialogs
