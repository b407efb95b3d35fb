/*
 * Builds the panel's text as plain strings first, then draws each string as a label that is also
 * recorded and published for accessibility. info_lines and render_line only read the application,
 * so they can be called without a drawing pass, while info_panel needs one.
 */
#include <imgui.h>

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/links/links.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "geom/units.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/response.h"

namespace vt::app_ui::panels::properties::links {
namespace {

void line(AppCore& app, ui::Context& ctx, const std::string& text, ui::Premul colour) {
  rtl::WidgetArea area{.context = ctx, .available_width = ImGui::GetContentRegionAvail().x, .language = app.state.language};
  area.style.color = colour;
  const ui::Response r = rtl::label(area, text);
  // The id is hashed from the text within the current ImGui id stack, so it changes whenever the
  // text does, and two equal lines in the same scope share one. The recorded rectangle and the
  // published label must use the same id.
  const ui::WidgetId id = ImGui::GetID(text.data(), text.data() + text.size());
  ui::rects::record(ctx, id, r.rect);
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::label, .label = text});
}

}  // namespace

std::vector<std::string> info_lines(AppCore& app) {
  std::vector<std::string> out;
  if (const std::optional<SelInfo> sel = sel_info(app)) {
    const geom::Unit u = units(app);
    const auto& [x0, y0, x1, y1] = sel->bounds;
    const auto m = [&](double points) { return geom::format_measure(points, u); };
    out.push_back(fmt::format("X: {}   Y: {}", m(x0), m(y0)));
    // Sizes are differences of the bounds: x0 = 10 and x1 = 110 give a width of 100 points before
    // formatting.
    out.push_back(fmt::format("W: {}   H: {}", m(x1 - x0), m(y1 - y0)));
    out.push_back(fmt::format("{}: {}   {}: {}", app.tr(TR_NOOP("Fill")), sel->fill_swatch, app.tr(TR_NOOP("Stroke")),
                              sel->stroke_swatch));
  } else if (const engine::DocState* state = std::as_const(app.session).active()) {
    const doc::Document& d = *state->doc;
    const std::string& lang = app.state.language;
    out.push_back(fmt::format("{} \u00b7 {} \u00b7 {}", i18n::count_label(lang, "pages", d.page_count()),
                              i18n::count_label(lang, "stories", d.stories->size()),
                              i18n::count_label(lang, "items", d.all_items().size())));
  }
  return out;
}

std::string render_line(const AppCore& app) {
  // One decimal is kept, so 12.34 shows as 12.3.
  return fmt::format("{} {:.1f} ms", app.tr(TR_NOOP("Render")), app.render_ms);
}

void info_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const theme::Tokens t = theme::Tokens::get(ctx);
  // Without a selection or document this loop draws nothing, and the render time below is the only
  // line.
  for (const std::string& text : info_lines(app)) line(app, ctx, text, t.text);
  line(app, ctx, render_line(app), t.text_muted);
}

}  // namespace vt::app_ui::panels::properties::links
