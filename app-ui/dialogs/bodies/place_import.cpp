// The bodies of placing files: the page and crop box of a PDF, the options of a text file with its
// style name conflicts and style mapping, and the layers of a placed PDF. Whoever opens them fills
// what the file holds; the bodies write what the person chose for the confirms to read. The two
// lists that grow with the file lay out only their visible rows.

#include <imgui.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/bodies/register.h"
#include "app-ui/dialogs/bodies/rows.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

using rows::Keyed;

// The key is what the dialog stores; the label is translated at each draw. pdf_import turns a
// picked menu line back into a key by its index here, so the menu must list these entries in this
// order.
constexpr auto k_crops = std::to_array<Keyed>({
    {"contentVisible", TR_NOOP("Bounding Box (Visible Layers Only)")},
    {"contentAll", TR_NOOP("Bounding Box (All Layers)")},
    {"crop", TR_NOOP("Crop")},
    {"art", TR_NOOP("Art")},
    {"trim", TR_NOOP("Trim")},
    {"bleed", TR_NOOP("Bleed")},
    {"media", TR_NOOP("Media")},
});
// A label, not a key. It is the text of the "crop" entry, so an unknown or missing key shows that
// line as the current one.
constexpr std::string_view k_unknown_crop = "Crop";

constexpr auto k_conflicts = std::to_array<Keyed>({
    {"useExisting", TR_NOOP("Use Document Style Definition")},
    {"redefine", TR_NOOP("Redefine Document Style")},
    {"autoRename", TR_NOOP("Auto Rename")},
});

constexpr float k_pdf_name_size = 11.0f;
constexpr float k_import_path_size = 10.5f;
constexpr float k_page_field = 60.0f;
constexpr float k_map_height = 180.0f;
constexpr float k_min_scroll = 64.0f;
// Whole gaps between neighbouring cells. ImGui applies CellPadding on both sides of a cell, so
// style_mapping pushes half of each, 4 and 2.
constexpr float k_map_across = 8.0f;
constexpr float k_map_down = 4.0f;

rtl::WidgetArea sized(AppCore& app, ui::Context& ctx, float size) {
  rtl::WidgetArea a{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text}, .language = app.state.language};
  a.style.size = size;
  return a;
}

/// `text` with every `{name}` replaced by `value`.
std::string filled(std::string text, std::string_view name, std::string_view value) {
  // Doubled braces are literal ones in fmt, so the name "count" gives the mark "{count}".
  const std::string mark = fmt::format("{{{}}}", name);
  // The search goes on behind the inserted value. A value that contains the mark itself is
  // therefore not expanded again, and the loop ends.
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

/// The JSON strings of the array field `key`, in order; other elements are skipped.
std::vector<std::string> strings(const Dialog& d, std::string_view key) {
  // Stays empty when the field is missing or is no array, which import_options shows as no
  // conflicts and style_mapping as no rows.
  std::vector<std::string> out;
  if (const Json* v = d.field(key); v && v->is_array())
    for (const Json& e : *v)
      if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

/// The page count as the label writes it: 1 unless "pages" is a number.
std::string page_count(const Dialog& d) {
  const Json* v = d.field("pages");
  if (!v || !v->is_number()) return "1";
  // An integer is written as it stands, 0 and negative numbers included. A fraction such as 2.5
  // goes through fmt below, while NaN and infinity fall back to "1".
  if (v->is_number_integer()) return v->dump();
  const double n = v->get<double>();
  return std::isfinite(n) ? fmt::format("{}", n) : "1";
}

void pdf_import(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  rows::text(sized(app, ctx, k_pdf_name_size), d.s(d.b("async") ? "name" : "path"));
  const std::string page = filled(app.tr(TR_NOOP("Page (1–{count}):")), "count", page_count(d));
  rows::label(ctx, app.state.language, page);
  ImGui::SameLine();
  (void)rows::field(ctx, d, "page", k_page_field, widgets::without_colons(page));

  const std::string crop_label = app.tr(TR_NOOP("Crop to:"));
  rows::label(ctx, app.state.language, crop_label);
  ImGui::SameLine();
  const std::string current = d.s("crop");
  std::string closed = app.tr(k_unknown_crop);
  for (const Keyed& c : k_crops)
    if (c.key == current) closed = app.tr(c.label);
  std::vector<rows::Choice> lines;
  for (const Keyed& c : k_crops) {
    std::string label = app.tr(c.label);
    // Compares the shown text and not the key, so that the fallback label marks its line as well.
    const bool selected = label == closed;
    lines.push_back({std::move(label), selected});
  }
  // Only a pick writes the field, and it writes the key, so the stored value does not depend on
  // the language. An unknown key stays as it is until the person chooses.
  if (const auto picked =
          rows::menu(ctx, "pdf_crop", closed, lines, widgets::k_combo_width, widgets::without_colons(crop_label)))
    d.fields["crop"] = std::string(k_crops[*picked].key);
}

/// The active document's paragraph style names in its order; none without a document.
std::vector<std::string> paragraph_styles(const AppCore& app) {
  std::vector<std::string> out;
  if (const engine::DocState* state = app.session.active())
    for (const auto& style : state->doc->styles->paragraph.items()) out.push_back(style.name);
  return out;
}

void style_mapping(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::vector<std::string> targets = paragraph_styles(app);
  const std::vector<std::string> names = strings(d, "styles");
  const std::string import = app.tr(TR_NOOP("(import)"));
  // The scroll area lasts until the end of the function, so the table and its clipper run inside
  // it.
  const ui::ScrollArea area(ctx, "imp_map_area", 0.0f, k_map_height, k_min_scroll);
  // Pushed before BeginTable, which takes its cell padding when the table starts. The matching pop
  // stands outside the condition, because the push has happened even when no table is drawn;
  // EndTable is due only when BeginTable returned true.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_map_across / 2.0f, k_map_down / 2.0f});
  if (ImGui::BeginTable("imp_map", 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(names.size()));
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        ImGui::TableNextRow();
        rows::cell_label(ctx, app.state.language, name);
        ImGui::TableNextColumn();
        // The check for the key comes first, since indexing a JSON object with a missing key would
        // add a null entry. Without an object here the row still draws its menu, but a pick is
        // dropped.
        Json* map = d.fields.contains("map") && d.fields["map"].is_object() ? &d.fields["map"] : nullptr;
        const Json* mapped = map && map->contains(name) ? &(*map)[name] : nullptr;
        const std::string mapping = mapped && mapped->is_string() ? mapped->get<std::string>() : std::string();
        std::vector<rows::Choice> lines{{import, mapping.empty()}};
        // A mapping to a style that the document does not have marks no line, yet the closed box
        // still shows its name.
        for (const std::string& t : targets) lines.push_back({t, t == mapping});
        const std::string id = fmt::format("imp_map{}", name);
        const auto picked = rows::menu(ctx, id, mapping.empty() ? import : mapping, lines, widgets::k_combo_width, name);
        if (!picked || !map) continue;
        if (*picked == 0)
          map->erase(name);
        else
          (*map)[name] = targets[*picked - 1];
      }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

void import_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const std::string_view lang = app.state.language;
  rows::text(sized(app, ctx, k_import_path_size), d.s("path"));
  (void)rows::check(ctx, lang, d, "removeStyles", app.tr(TR_NOOP("Remove Styles and Formatting from Text and Tables")));
  // The check above has already written the field, so the rest vanishes in the frame of the click.
  // The conflict choice and the mapping stay in the dialog's fields and show again when the box is
  // cleared.
  if (d.b("removeStyles")) return;
  rows::group_heading(ctx, lang, app.tr(TR_NOOP("Style Name Conflicts")));
  const std::vector<std::string> conflicts = strings(d, "conflicts");
  if (conflicts.empty()) {
    rows::text(ctx, lang, app.tr(TR_NOOP("No conflicts")));
  } else {
    // The count is filled in before the names. The other way round, a conflicting style called
    // "{count}" would have its name replaced by the number.
    std::string text = filled(app.tr(TR_NOOP("{count} conflict(s): {names}")), "count", std::to_string(conflicts.size()));
    rows::text(ctx, lang, filled(std::move(text), "names", fmt::format("{}", fmt::join(conflicts, ", "))));
  }
  // Read once before the loop, so the marks in this frame agree with each other; a click shows
  // from the next frame.
  const std::string chosen = d.s("styleConflicts");
  for (std::size_t i = 0; i < k_conflicts.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    const std::string label = app.tr(k_conflicts[i].label);
    if (rows::radio(ctx, lang, fmt::format("imp_conflict{}", i), label, chosen == k_conflicts[i].key))
      d.fields["styleConflicts"] = std::string(k_conflicts[i].key);
  }
  rows::group_heading(ctx, lang, app.tr(TR_NOOP("Style Mapping")));
  style_mapping(app, ctx, d);
}

void layer_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const Json* given = d.field("layers");
  // Edits go to a copy that is written back at the end of each frame. A missing or malformed field
  // thus turns into an empty array.
  Json layers = given && given->is_array() ? *given : Json::array();
  if (layers.empty()) rows::text(ctx, app.state.language, app.tr(TR_NOOP("This PDF has no layers.")));
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(layers.size()));
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      Json& layer = layers[static_cast<std::size_t>(i)];
      const Json* name = layer.is_object() && layer.contains("name") ? &layer["name"] : nullptr;
      std::string text = name && name->is_string() ? name->get<std::string>() : std::string();
      // Only an explicit false switches a layer off; a missing, null or other value counts as on.
      bool on = !(layer.is_object() && layer.contains("visible") && layer["visible"] == Json(false));
      // The check boxes share the label "##layer", so the row number is what tells their ids
      // apart.
      ImGui::PushID(i);
      if (ImGui::Checkbox("##layer", &on)) {
        // An element that is no object is replaced only once its box is clicked, because a string
        // or number could not take the "visible" member.
        if (!layer.is_object()) layer = Json::object();
        layer["visible"] = on;
        d.fields["useDefaults"] = false;
      }
      // Must come before the label is drawn, since it describes ImGui's last item.
      rows::publish_last(ctx, ui::access::Role::check_box, text, on);
      ImGui::SameLine();
      rows::label(ctx, app.state.language, std::move(text));
      ImGui::PopID();
    }
  if (rows::button(ctx, app.tr(TR_NOOP("Use File Defaults")))) {
    // Runs over the whole list and not just the rows the clipper drew. A layer without a "default"
    // gets null, which the check above reads as on.
    for (Json& layer : layers) {
      if (!layer.is_object()) continue;
      layer["visible"] = layer.contains("default") ? layer["default"] : Json(nullptr);
    }
    d.fields["useDefaults"] = true;
  }
  d.fields["layers"] = std::move(layers);
}

}  // namespace

void add_place_import_bodies(BodyTable& table) {
  // insert_or_assign replaces an entry already registered under the same id, so the later
  // registration wins.
  table.insert_or_assign("pdfImport", pdf_import);
  table.insert_or_assign("importOptions", import_options);
  table.insert_or_assign("layerOptions", layer_options);
}

}  // namespace vt::app_ui::dialogs
