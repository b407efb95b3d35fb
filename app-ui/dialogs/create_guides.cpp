// Create Guides: a grid of ruler guides, rows and columns with their gutters, over the margins or
// the page of the page or spread in view, previewed live and sent as one "layout.createGuides".

#include <imgui.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/canvas/view.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "geom/units.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

/// The gutters a new grid starts with, in points.
constexpr double k_seed_gutter = 12.0;
constexpr float k_field_width = 70.0f;
constexpr float k_group_gap = 8.0f;

// `count` and `gutter` are field keys; `count` also serves as the table's id, which keeps the
// "rows" and "columns" tables apart.
void division_group(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view caption, const char* count,
                    const char* gutter) {
  // A group of its own, so that the caption and the frame under it both start where this one does.
  ImGui::BeginGroup();
  widgets::group_box(ctx, app.state.language, caption, [&] {
    // Pushed and popped outside the `if`, so the style stack stays balanced when the table is not
    // drawn. `EndTable`, in contrast, may run only after `BeginTable` returned true.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {4.0f, 3.0f});
    if (ImGui::BeginTable(count, 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      // The context "count" lets translators word this "Number:" differently from other uses of
      // the same English text.
      widgets::caption_right(ctx, app.state.language, i18n::tr_context(app.state.language, "Number:", "count"));
      ImGui::TableNextColumn();
      (void)widgets::text_field(ctx, d, count, k_field_width);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      widgets::caption_right(ctx, app.state.language, app.tr("Gutter:"));
      ImGui::TableNextColumn();
      (void)widgets::measure_field(ctx, d, gutter, k_field_width);
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  });
  ImGui::EndGroup();
}

void options_group(AppCore& app, ui::Context& ctx, Dialog& d) {
  widgets::group_box(ctx, app.state.language, app.tr("Options"), [&] {
    widgets::caption_right(ctx, app.state.language, app.tr("Fit Guides to:"));
    // Read once before either button, so both show the same state for the frame. Any value other
    // than "page" shows as Margins.
    const bool page = d.s("fitTo") == "page";
    ImGui::SameLine();
    if (widgets::radio(ctx, app.state.language, "cg_fit_margins", app.tr("Margins"), !page))
      d.fields["fitTo"] = "margins";
    ImGui::SameLine();
    if (widgets::radio(ctx, app.state.language, "cg_fit_page", app.tr("Page"), page)) d.fields["fitTo"] = "page";
    (void)widgets::check(ctx, d, "removeExisting", app.tr("Remove Existing Ruler Guides"));
  });
}

}  // namespace

// Opens nothing when no document is active or no page can be found in view. The spread and page
// are fixed here, so the dialog keeps the place that was in view when it opened.
void open_create_guides(AppCore& app) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const geom::Unit unit = active->doc->settings.horizontal_units;
  const auto at = canvas::view::current_spread_page(app);
  if (!at) return;
  // The gutter is stored as text in the document's horizontal unit: 12 points are about 4.23 mm.
  const std::string gutter = geom::format_measure(k_seed_gutter, unit);
  Json f{{"rows", 0},
         {"columns", 0},
         {"rowGutter", gutter},
         {"columnGutter", gutter},
         {"fitTo", "margins"},
         {"removeExisting", false},
         {"spread", base::json::to_value(at->first)},
         {"page", at->second},
         {"target", "spread"},
         {"where", target_description(app, at->first, at->second)}};
  Dialog d = Dialog::make("createGuides", std::move(f), app.dialog_defaults());
  // Must be the unit the gutters were formatted in, since the measure fields work in the dialog's
  // unit.
  d.unit = unit;
  app.open_dialog(std::move(d));
}

void create_guides_dialog(AppCore& app, ui::Context& ctx, Dialog& d) {
  // The two groups follow the reading direction.
  const bool rtl = i18n::is_rtl(app.state.language);
  // Held in named strings because `division_group` takes its caption as a view.
  const std::string rows = app.tr("Rows"), columns = app.tr("Columns");
  // Caption, count key and gutter key must swap together. In a right-to-left language Columns is
  // drawn on the left and Rows on the right, where reading starts; the values stay under their own
  // keys, so the command is the same in both directions.
  division_group(app, ctx, d, rtl ? columns : rows, rtl ? "columns" : "rows", rtl ? "columnGutter" : "rowGutter");
  ImGui::SameLine(0.0f, k_group_gap);
  division_group(app, ctx, d, rtl ? rows : columns, rtl ? "rows" : "columns", rtl ? "rowGutter" : "columnGutter");
  ImGui::Dummy({0.0f, k_group_gap});
  options_group(app, ctx, d);
  ImGui::Dummy({0.0f, 4.0f});
  target_row(app, ctx, d, false);
  ImGui::Dummy({0.0f, 24.0f});
  (void)widgets::check(ctx, d, "preview", app.tr("Preview"));
  // Comes after all the widgets, so the preview is built from the fields as this frame's edits
  // left them.
  layout_dialog_preview(app, d, "layout.createGuides", "Create Guides");
  status_line(app, ctx, d);
}

}  // namespace vt::app_ui::dialogs
