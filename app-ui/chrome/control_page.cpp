/*
 * Shows one page's position, size, preset, orientation, liquid rule and overlay in the bar, and
 * turns edits into engine commands. `control_page` picks the page with `edited_page`, copies what
 * it needs through `page_shown`, and draws the groups from that copy. The `*_command` functions
 * only build a command id with its parameters, and `run` sends it, so the rules for when a command
 * exists can be tested without drawing. The reference point has to be settled before the copy is
 * made, because the shown position and the anchor sent with a size both depend on it.
 */
#include "app-ui/chrome/control_page.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>

#include "app-ui/canvas/view.h"
#include "app-ui/chrome/control_bar.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/chrome/controls/liquid_rule.h"
#include "app-ui/chrome/controls/selection.h"
#include "app-ui/chrome/controls/page_presets.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/chrome/controls/ref_point.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/combo.h"
#include "ui/scopes.h"

namespace vt::app_ui::chrome {
namespace {

using Json = base::json::Value;
namespace document = panels::properties::document;

// One table serves the menu and the command: `label` is translated for display, `rule` is compared
// with the page's rule, and `json` is what the command carries. The menu passes a row's index to
// `rule_command`, so both must keep using the same order.
constexpr std::array<RuleRow, 5> k_rule_rows{{
    {TR_NOOP("Off"), doc::LiquidRule::off, "off"},
    {TR_NOOP("Scale"), doc::LiquidRule::scale, "scale"},
    {TR_NOOP("Re-center"), doc::LiquidRule::re_center, "reCenter"},
    {TR_NOOP("Object-based"), doc::LiquidRule::object_based, "objectBased"},
    {TR_NOOP("Guide-based"), doc::LiquidRule::guide_based, "guideBased"},
}};

constexpr float k_field_width = 64.0f;
constexpr float k_caption_width = 18.0f;

// Commands number pages from one while the code here counts from zero: index 0 becomes `[1]`.
Json pages_of(std::size_t index) { return Json::array({index + 1}); }

// An absent command means there is nothing to change, so it is skipped silently; the engine's
// result is dropped.
void run(AppCore& app, const std::optional<Command>& c) {
  if (c) (void)app.run(c->id, c->params);
}

/// One row of the position and size grid: a shown-only position field and an editable side.
std::optional<double> grid_row(AppCore& app, ui::Context& ui, std::string_view axis, std::string_view side,
                               const char* shown_id, const char* side_id, double shown, double size, geom::Unit unit) {
  (void)widgets::caption_w(ui, app.tr(axis), k_caption_width);
  ImGui::SameLine(0.0f, 4.0f);
  (void)widgets::NumField::measure(shown_id, shown, unit).width(k_field_width).enabled(false).show(ui);
  ImGui::SameLine(0.0f, 4.0f);
  (void)widgets::caption_w(ui, app.tr(side), k_caption_width);
  ImGui::SameLine(0.0f, 4.0f);
  // The cursor is taken before the side field and the item's corner after it, which together frame
  // that field for `record_shown`. The position field's result is discarded, since it is disabled.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const std::optional<double> v = widgets::NumField::measure(side_id, size, unit).width(k_field_width).show(ui);
  const ImVec2 end = ImGui::GetItemRectMax();
  panels::properties::text::record_shown(ui, std::string("bar:") + side_id, {{at.x, at.y}, {end.x, end.y}});
  return v;
}

}  // namespace

// The nine points are numbered row by row from the top left. Point 5 gives row 1, column 2: for a
// page at the spine measuring 200 by 300, the result is (200, 150). A page left of the spine gives
// a negative X at its left edge.
PagePoint page_point(double page_x, double spine_x, double width, double height, std::uint8_t ref) noexcept {
  const std::uint8_t a = ref_point(ref);
  const int r = a / 3, c = a - 3 * r;
  return {page_x - spine_x + c * 0.5 * width, r * 0.5 * height};
}

std::optional<PageShown> page_shown(const doc::Document& d, std::size_t index, std::uint8_t ref) {
  const std::optional<doc::PageLoc> loc = d.page_loc(index);
  const doc::Page* page = d.page(index);
  // With no location there is no spread to look up, so the null check below covers a missing page
  // and a missing spread together.
  const doc::Spread* spread = loc ? d.spread(doc::SpreadRef::doc_spread(loc->spread)) : nullptr;
  if (page == nullptr || spread == nullptr) return std::nullopt;
  PageShown s;
  s.index = index;
  s.width = page->width;
  s.height = page->height;
  s.at = page_point(page->x, spread->spine_x(), page->width, page->height, ref);
  s.rule = page->liquid;
  s.overlay = page->show_parent_overlay;
  return s;
}

std::optional<std::size_t> edited_page(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  if (state == nullptr) return std::nullopt;
  // Tests whether a page is selected, not its number, so a selected page 0 counts.
  if (state->selection.page) return state->selection.page;
  return canvas::view::current_page(app);
}

Command page_size_command(std::size_t index, std::uint8_t ref, std::optional<double> width,
                          std::optional<double> height) {
  // Only the sides passed in are put into the parameters. Page index 0 at point 4 with a width of
  // 300 gives anchor 4, pages `[1]` and width 300, with no height at all.
  Json p{{"anchor", ref_point(ref)}, {"pages", pages_of(index)}};
  if (width) p["width"] = *width;
  if (height) p["height"] = *height;
  return {"layout.pageSize", std::move(p)};
}

Command preset_command(const PageShown& page, std::uint8_t ref, std::size_t preset) {
  // An index past the table is clamped to its last row.
  const document::Preset& p = document::presets()[std::min(preset, document::presets().size() - 1)];
  // The sides are swapped for a landscape page, so choosing another size does not turn the page.
  if (page.landscape()) return page_size_command(page.index, ref, p.height, p.width);
  return page_size_command(page.index, ref, p.width, p.height);
}

std::optional<Command> orientation_command(const PageShown& page, std::uint8_t ref, bool landscape) {
  // Clicking the toggle that is already on sends nothing. Otherwise the sides swap: 612 by 792
  // becomes 792 by 612.
  if (landscape == page.landscape()) return std::nullopt;
  return page_size_command(page.index, ref, page.height, page.width);
}

std::span<const RuleRow> rule_rows() noexcept { return k_rule_rows; }

std::optional<Command> rule_command(const PageShown& page, std::size_t row) {
  // Re-picking the current rule gives no command, and so does a row outside the table, which also
  // guards the lookup after it.
  if (row >= k_rule_rows.size() || k_rule_rows[row].rule == page.rule) return std::nullopt;
  return Command{"liquid.pageRule", Json{{"pages", pages_of(page.index)}, {"rule", k_rule_rows[row].json}}};
}

Command overlay_command(std::size_t index, bool on) {
  return {"layout.pageOptions", Json{{"pages", pages_of(index)}, {"showParentOverlay", on}}};
}

void page_preset_and_orientation(AppCore& app, ui::Context& ui, const PageShown& page, std::uint8_t ref) {
  const std::string_view name = document::preset_name(page.width, page.height);
  std::optional<std::size_t> picked;
  ImGui::BeginGroup();
  // The popup's callback only notes the picked row; the command runs once the combo has returned,
  // when the loop over the presets is finished.
  const auto combo =
      rtl::with_face(ui::combo::ComboBox::from_id_salt("ctl_page_preset"), ui, app.tr(name),
                     i18n::is_rtl(app.state.language))
          .width(130.0f)
          .show_ui(ui, [&] {
            const auto presets = document::presets();
            for (std::size_t k = 0; k < presets.size(); ++k) {
              // Identifies a row by its index, so two rows whose translated names are equal still
              // get separate ids.
              const ui::scope::Id scoped{int(k)};
              if (ImGui::Selectable(rtl::Shown(ui, app.tr(presets[k].name)).c_str(), presets[k].name == name))
                picked = k;
            }
          });
  widgets::name_combo(ui, combo.response, app.tr("Page Size"));
  if (picked) run(app, preset_command(page, ref, *picked));
  const bool portrait_clicked = widgets::icon_toggle(ui, "orient-portrait", !page.landscape(), app.tr("Portrait")).clicked;
  ImGui::SameLine(0.0f, 4.0f);
  const bool landscape_clicked =
      widgets::icon_toggle(ui, "orient-landscape", page.landscape(), app.tr("Landscape")).clicked;
  // Both toggles are drawn from the same `page` before either command runs, so a click cannot
  // change how its neighbour is drawn in this frame.
  if (portrait_clicked) run(app, orientation_command(page, ref, false));
  if (landscape_clicked) run(app, orientation_command(page, ref, true));
  ImGui::EndGroup();
}

void control_page(AppCore& app, ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  const engine::DocState* state = std::as_const(app.session).active();
  const std::optional<std::size_t> index = edited_page(app);
  if (state == nullptr || !index) return;
  // 1. A click on the proxy counts in this frame's fields already.
  ImGui::Dummy({30.0f, 44.0f});
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  const ui::Vec2 c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
  // The proxy is a 27-point square centred in the 30 by 44 dummy. It returns a point only when one
  // is picked, and that is written to the shared interface state, where the lines below read it
  // again.
  if (const auto point = panels::properties::object::ref_point_proxy(
          ui, {{c.x - 13.5f, c.y - 13.5f}, {c.x + 13.5f, c.y + 13.5f}}, ref_point(app.state.ref_point)))
    app.state.ref_point = *point;
  const std::uint8_t ref = ref_point(app.state.ref_point);
  // Copies plain values out of the document. `state` is not used past this call, so the commands
  // run further down cannot leave the drawing code with an outdated pointer.
  const std::optional<PageShown> page = page_shown(*state->doc, *index, ref);
  if (!page) return;
  const geom::Unit unit = panels::properties::units(app);
  // 2.
  ImGui::SameLine();
  {
    const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    const ui::scope::Id grid{"ctl_page_xywh"};
    ImGui::BeginGroup();
    const std::optional<double> w = grid_row(app, ui, "X:", "W:", "cpx", "cpw", page->at.x, page->width, unit);
    const std::optional<double> h = grid_row(app, ui, "Y:", "H:", "cpy", "cph", page->at.y, page->height, unit);
    ImGui::EndGroup();
    // Width and height go out as separate commands, each naming one side, so committing one does
    // not resend the other. They run after the group is closed.
    if (w) run(app, page_size_command(page->index, ref, *w, std::nullopt));
    if (h) run(app, page_size_command(page->index, ref, std::nullopt, *h));
  }
  // 3, 4.
  ImGui::SameLine(0.0f, 0.0f);
  // The calls around the separator pass zero spacing, so its own 9 points are the whole gap
  // between groups.
  group_separator(ui);
  ImGui::SameLine(0.0f, 0.0f);
  page_preset_and_orientation(app, ui, *page, ref);
  // 5, 6.
  ImGui::SameLine(0.0f, 0.0f);
  group_separator(ui);
  ImGui::SameLine(0.0f, 0.0f);
  ImGui::BeginGroup();
  (void)widgets::caption(ui, app.tr("Liquid Page Rule:"));
  std::optional<std::size_t> rule;
  const auto combo = rtl::with_face(ui::combo::ComboBox::from_id_salt("ctl_page_rule"), ui,
                                    app.tr(panels::interactive::liquid_rule_label(page->rule)),
                                    i18n::is_rtl(app.state.language))
                         .width(150.0f)
                         .show_ui(ui, [&] {
                           for (std::size_t k = 0; k < k_rule_rows.size(); ++k)
                             if (ImGui::Selectable(rtl::Shown(ui, app.tr(k_rule_rows[k].label)).c_str(),
                                                   k_rule_rows[k].rule == page->rule))
                               rule = k;
                         });
  widgets::name_combo(ui, combo.response, app.tr("Liquid Page Rule"));
  ImGui::EndGroup();
  // `rule_command` filters out the row that is already in force, so opening the menu and choosing
  // the same rule leaves the document alone.
  if (rule) run(app, rule_command(*page, *rule));
  // 7, 8.
  ImGui::SameLine(0.0f, 0.0f);
  group_separator(ui);
  ImGui::SameLine(0.0f, 0.0f);
  ImGui::BeginGroup();
  // The checkbox flips this local copy and returns true only when it did, so the command carries
  // the new state.
  bool overlay = page->overlay;
  if (ImGui::Checkbox(rtl::Shown(ui, app.tr("Show Parent Page Overlay")).c_str(), &overlay))
    run(app, overlay_command(page->index, overlay));
  ImGui::EndGroup();
}

}  // namespace vt::app_ui::chrome
