/*
 * Draws the New Document dialog as plain labelled rows, one below the other. Each widget reads and
 * writes a field of the dialog by its key, so nothing is created here and the body only prepares
 * values for the later confirm. The dialog's unit is set before the first row, because the measure
 * fields depend on it when bare numbers are typed.
 */
#include "app-ui/dialogs/new_document_body.h"

#include <imgui.h>

#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/new_document/model.h"

namespace vt::app_ui::dialogs {

namespace {
constexpr float k_label_width = 150.0f;
constexpr float k_field_width = 120.0f;
constexpr float k_name_width = 260.0f;
}  // namespace

void new_document_body(VellumtroveApp& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  // Bare numbers typed into the measure fields are in the dialog's own unit.
  d.unit = new_document::units(d);
  const std::string& language = app.state.language;
  // Puts the caption first and starts the field at a fixed offset, so fields line up whatever the
  // caption's length.
  const auto row = [&](std::string_view label, const auto& field) {
    ImGui::AlignTextToFramePadding();
    widgets::caption_right(ctx, language, app.tr(label));
    ImGui::SameLine(k_label_width);
    field();
  };
  const auto measure = [&](std::string_view label, std::string_view key) {
    row(label, [&] { widgets::measure_field(ctx, d, key, k_field_width); });
  };
  const auto count = [&](std::string_view label, std::string_view key) {
    row(label, [&] { widgets::text_field(ctx, d, key, k_field_width); });
  };

  row("Name", [&] { widgets::text_field(ctx, d, "name", k_name_width); });
  row("Units", [&] {
    std::vector<widgets::Entry> entries;
    for (const geom::Unit u : geom::k_all_units)
      entries.push_back({std::string(geom::stored_name(u)), std::string(geom::label(u))});
    // Read before the combo is drawn, because choosing an entry overwrites this field at once.
    const base::json::Value before = d.field_or("units", base::json::Value(nullptr));
    if (widgets::translated_combo(language, ctx, d, "units", entries)) {
      // The combo stored the new name; the measures are converted from the old unit.
      const geom::Unit chosen = new_document::units(d);
      d.fields["units"] = before;
      new_document::set_units(d, chosen);
      // Updated here too, so the measure fields further down already work in the new unit in this
      // frame.
      d.unit = chosen;
    }
  });
  measure("Width", "width");
  measure("Height", "height");
  count("Pages", "pages");
  count("Start Page #", "startPage");
  row("", [&] { widgets::check(ctx, d, "facingPages", app.tr("Facing Pages")); });
  row("", [&] { widgets::check(ctx, d, "primaryTextFrame", app.tr("Primary Text Frame")); });
  count("Columns", "columns");
  measure("Column Gutter", "gutter");
  for (const std::string_view group : {"margin", "bleed", "slug"}) {
    static constexpr std::string_view k_sides[] = {"Top", "Bottom", "Inside", "Outside"};
    const std::string_view title = group == "margin" ? "Margins" : group == "bleed" ? "Bleed" : "Slug";
    for (const std::string_view side : k_sides) {
      // Group and side join into the field's key, so "margin" and "Top" give "marginTop". Only the
      // Top row carries the group's title.
      const std::string key = std::string(group) + std::string(side);
      measure(side == "Top" ? title : "", key);
      ImGui::SameLine();
      ImGui::TextUnformatted(app.tr(side).c_str());
    }
  }
}

void add_new_document_body(BodyTable& table) { table.emplace("newDocument", new_document_body); }

}  // namespace vt::app_ui::dialogs
