// Cell Options: the stroke of the chosen edges and the fill of the selected cells, read once with
// "table.getCellStroke" and kept beside the fields in "seed", so that OK sends as one
// "table.setCell" only what differs from what was read: a value read as mixed (null) and left
// alone is never sent, one typed over it is.

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/object_dialogs.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_query = "table.getCellStroke";
constexpr std::string_view k_command = "table.setCell";

CellOptionsBody g_body = nullptr;

Json all_edges() { return Json::array({"top", "bottom", "left", "right", "innerHorizontal", "innerVertical"}); }

Json member_or_null(const Json& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  const auto it = v.find(key);
  return it == v.end() ? Json(nullptr) : *it;
}

}  // namespace

std::optional<std::string> open_cell_options(AppCore& app) {
  // 1, 2. A query on the session directly: its failure is the opener's, not the status line's.
  engine::CmdResult read = app.session.execute(k_query, Json{{"edges", all_edges()}});
  if (!read) return read.error().text();
  // 3. The result's own edge count is not kept.
  Json fields = Json::object(), seed = Json::object();
  for (const std::string_view key : k_cell_value_keys) {
    fields[std::string(key)] = member_or_null(*read, key);
    seed[std::string(key)] = fields[std::string(key)];
  }
  fields["seed"] = std::move(seed);
  fields["edges"] = all_edges();
  // 4.
  app.open_dialog("cellOptions", std::move(fields));
  return std::nullopt;
}

void reseed_cell_stroke(Dialog& d, const Json& edges, const Json& stroke) {
  d.fields["edges"] = edges;
  Json seed = d.field_or("seed", Json::object());
  if (!seed.is_object()) seed = Json::object();
  for (std::size_t i = 0; i < k_cell_stroke_keys; ++i) {
    const std::string key(k_cell_value_keys[i]);
    const Json now = member_or_null(stroke, key);
    const Json* field = d.field(key);
    // A value the user changed stays; one still as read follows the new edges.
    if (!field || field->is_null() || (seed.contains(key) && seed[key] == *field)) d.fields[key] = now;
    seed[key] = now;
  }
  d.fields["seed"] = std::move(seed);
}

Json cell_options_params(const Dialog& d) {
  // 1.
  const Json seed = d.field_or("seed", Json(nullptr));
  Json args = Json::object(), stroke = Json::object();
  // 2.
  for (std::size_t i = 0; i < k_cell_value_keys.size(); ++i) {
    const std::string key(k_cell_value_keys[i]);
    const Json* field = d.field(key);
    if (!field || field->is_null()) continue;
    if (seed.is_object() && seed.contains(key) && seed[key] == *field) continue;
    if (i < k_cell_stroke_keys) stroke[key] = *field;
    else args[key == "fillTint" ? "tint" : "fill"] = *field;
  }
  // 3.
  if (!stroke.empty()) {
    stroke["edges"] = d.field_or("edges", Json("all"));
    args["stroke"] = std::move(stroke);
  }
  return args;
}

Outcome confirm_cell_options(AppCore& app, Dialog d) {
  Json args = cell_options_params(d);
  // 4.
  if (args.empty()) return closed(Json(nullptr));
  // 5. No cell addresses: the command acts on the selected cells.
  Outcome r = app.run(k_command, std::move(args));
  if (!r) return kept_open(app, std::move(d), std::move(r.error()));
  return closed(std::move(r));
}

void set_cell_options_body(CellOptionsBody body) { g_body = body; }

void draw_cell_options(AppCore& app, ui::Context& ctx, Dialog& d) {
  if (g_body) return g_body(app, ctx, d);
  rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text_muted},
                             .language = app.state.language},
             app.tr("The cell stroke controls are not available."));
}

}  // namespace vt::app_ui::dialogs
