// The Paragraph Border and Paragraph Shading sections: sides, corners, colours and offsets.

#include "base/json.h"

#include "app-ui/dialogs/style/para_sections.h"
#include "app-ui/dialogs/style/para_sections_internal.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/dialogs/style/rules_host.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/enum_names.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/page.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs::style {
using namespace para_ui;

// [SECTION] Border and shading

namespace {

// Each row is a key suffix and whether the border and the shading have it. border_keys puts
// "border" or "shading" in front, so "Corners" names both borderCorners and shadingCorners,
// "Weights" only borderWeights and "Clip" only shadingClip. The suffixes have to match the keys
// the section below spells out itself.
constexpr auto k_border_rows = std::to_array<BorderRow>({
    {"On", true, true},
    {"Weights", true, false},
    {"Type", true, false},
    {"Color", true, true},
    {"Tint", true, true},
    {"GapColor", true, false},
    {"GapTint", true, false},
    {"Cap", true, false},
    {"Join", true, false},
    {"Corners", true, true},
    {"Offsets", true, true},
    {"Top", true, true},
    {"Bottom", true, true},
    {"Width", true, true},
    {"DisplayIfSplits", true, false},
    {"Merge", true, false},
    {"Clip", false, true},
    {"Nonprinting", false, true},
});

// The menu order of the border types. The kinds are the same eleven as in the rule list of the
// Paragraph Rules section, in another order. type_label finds its labels in that other list, so a
// kind added only here would be listed properly but show as Solid once chosen.
constexpr auto k_border_kinds = std::to_array<RuleType>({
    {TR_NOOP("Solid"), "solid"},
    {TR_NOOP("Dashed"), "dashed"},
    {TR_NOOP("Dotted"), "dotted"},
    {TR_NOOP("Thick - Thin"), "thickThin"},
    {TR_NOOP("Thin - Thick"), "thinThick"},
    {TR_NOOP("Thin - Thin"), "thinThin"},
    {TR_NOOP("Thick - Thick"), "thickThick"},
    {TR_NOOP("Thin - Thick - Thin"), "thinThickThin"},
    {TR_NOOP("Thick - Thin - Thick"), "thickThinThick"},
    {TR_NOOP("Wavy"), "wavy"},
    {TR_NOOP("Straight Hash"), "hashed"},
});

// The menu order of the corner shapes. para_corners uses a shape's position here as the index into
// the translated labels and turns a picked index back into a shape through the same array, so the
// list has to hold each shape a corner can carry.
constexpr auto k_corner_order = std::to_array<geom::CornerShape>({
    geom::CornerShape::none, geom::CornerShape::fancy, geom::CornerShape::bevel, geom::CornerShape::inset,
    geom::CornerShape::inverse_rounded, geom::CornerShape::rounded,
});

// In these tables the first text of a pair is the stored value, which must stay as it is, and the
// second the English label.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_caps = {{
    {"butt", TR_NOOP("Butt")}, {"round", TR_NOOP("Round")}, {"projecting", TR_NOOP("Projecting")}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_joins = {{
    {"miter", TR_NOOP("Miter")}, {"round", TR_NOOP("Round")}, {"bevel", TR_NOOP("Bevel")}}};
// The top and bottom edges share the values "baseline" and "emBox" but not the label of "emBox",
// which is why they need separate tables.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> k_tops = {{
    {"ascent", TR_NOOP("Ascent")}, {"baseline", TR_NOOP("Baseline")}, {"emBox", TR_NOOP("Em Box Top")},
    {"leading", TR_NOOP("Leading")}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_bottoms = {{
    {"descent", TR_NOOP("Descent")}, {"baseline", TR_NOOP("Baseline")}, {"emBox", TR_NOOP("Em Box Bottom")}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> k_box_widths = {{
    {"column", TR_NOOP("Column")}, {"text", TR_NOOP("Text")}}};

// Clockwise from the top left. Entry i captions corner i of a Corners value, so this order is tied
// to the stored one.
constexpr std::array<std::string_view, 4> k_corner_labels = {TR_NOOP("Top Left:"), TR_NOOP("Top Right:"),
                                                             TR_NOOP("Bottom Right:"), TR_NOOP("Bottom Left:")};

/// The four side fields of `key`, each limited by `limit` when stored.
void sides_row(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, std::string_view key,
               const std::function<NumField(const std::string&, double)>& make, double (*limit)(double)) {
  (void)para_sides(language, ctx, d, base, key, [&](const std::string& id, double value) -> std::optional<double> {
    const std::optional<double> v = number_at(ctx, make(id, value).width(k_border_number_width), id, k_border_number_width);
    // No number means there is nothing to store for this side; the limit runs only on a number
    // that came back.
    if (!v) return std::nullopt;
    return limit(*v);
  });
}

// The finite test has to come first, because std::clamp hands a NaN back unchanged. An infinite
// entry also becomes 0, not the maximum.
double border_weight(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, k_border_max_weight) : 0.0; }
// The limit for offsets, which have none: a negative offset is kept.
double as_typed(double v) { return v; }

}  // namespace

// The span points at a constant array, so it stays valid for the whole run.
std::span<const BorderRow> border_rows() noexcept { return k_border_rows; }

// Builds the full keys in table order: 16 for the border and 10 for the shading, 8 of the suffixes
// being common to both.
std::vector<std::string> border_keys(bool border) {
  std::vector<std::string> out;
  for (const BorderRow& r : k_border_rows)
    if (border ? r.border : r.shading) out.push_back(fmt::format("{}{}", border ? "border" : "shading", r.suffix));
  return out;
}

// The built-in types come first, at the same indexes as in k_border_kinds, with their labels still
// in English; border_type_menu relies on both when it translates them. A null document gives the
// built-in types alone.
std::vector<BorderType> border_types(const doc::Document* doc) {
  std::vector<BorderType> out;
  for (const RuleType& t : k_border_kinds) {
    Json v{{"kind", std::string(t.kind)}};
    // A dashed border is stored with an empty pattern, unlike a dashed rule, which rule_type_value
    // gives the pattern 12, 4.
    if (t.kind == "dashed") v["pattern"] = Json::array();
    out.push_back({std::string(t.label), std::move(v)});
  }
  // The document's own stroke styles follow the eleven built-in types, so the first has index 11.
  // They are stored by name, and the name is also the label, which is not translated.
  if (doc)
    for (const doc::StrokeStyleDef& s : doc->stroke_styles)
      out.push_back({s.name, Json{{"kind", "style"}, {"name", s.name}}});
  return out;
}

// A gap exists only between the parts of a stroke that is not solid. A missing type or one without
// a kind counts as having none; "dashed" and "style" both enable the gap fields.
bool border_gap_enabled(const std::optional<Json>& type) {
  const std::optional<std::string> kind = kind_of(type);
  return kind && *kind != "solid";
}

// An absent value and one that does not convert both give default corners, so callers need no
// failure path.
Corners corners_of(const std::optional<Json>& v) {
  if (!v) return Corners{};
  auto c = base::json::from_value<Corners>(*v);
  return c ? *c : Corners{};
}

// A boolean stored in the dialog under the linked prefix decides. Without one the state is
// inferred: four equal corners, in size and shape, count as linked, and a single differing corner
// unlinks them.
bool corners_linked(const Dialog& d, std::string_view key, const Corners& c) {
  if (const Json* f = d.field(fmt::format("{}{}", k_linked_prefix, key)); f && f->is_boolean()) return f->get<bool>();
  return std::ranges::all_of(c, [&](const geom::Corner& k) { return k == c[0]; });
}

// When linked, the whole changed corner goes to all four, its shape along with its size. When not,
// an index past the end changes nothing.
Corners edit_corner(Corners c, std::size_t index, geom::Corner changed, bool linked) {
  if (linked) c.fill(changed);
  else if (index < c.size()) c[index] = changed;
  return c;
}

// The inverse of corners_of, giving the form that para_corners stores.
Json corners_value(const Corners& c) { return base::json::to_value(c); }

std::span<const geom::CornerShape> corner_shape_order() noexcept { return k_corner_order; }

void border_type_menu(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base,
                      const doc::Document& doc) {
  std::vector<BorderType> types = border_types(&doc);
  // Only the built-in labels are translated. The stroke styles after them carry names from the
  // document and are left alone.
  for (std::size_t i = 0; i < k_border_kinds.size(); ++i) types[i].label = tr(language, types[i].label);
  const std::optional<Json> v = para_value(d, base, "borderType");
  // A null type has no kind, so type_label shows Solid while no entry matches as current. Picking
  // Solid then does store it.
  const Json current = v ? *v : Json(nullptr);
  const ui::scope::Id scoped{"psbordertype"};
  // A dashed border matches by kind alone: its pattern is the stroke's business.
  const std::optional<std::size_t> picked = user_combo(
      ctx, "##type", type_label(language, current), types.size(), [&](std::size_t i) { return types[i].label; },
      [&](std::size_t i) { return kind_of(types[i].value) == kind_of(current) &&
                                  (kind_of(current) != "style" || same_type(types[i].value, current)); },
      k_border_type_width);
  shown(ctx, "psbordertype");
  if (!picked) return;
  const Json& chosen = types[*picked].value;
  // Picking the current entry again stores nothing. This matters for a dashed border: the menu's
  // entry has an empty pattern and would replace the one already stored. Two stroke styles share
  // the kind "style", so they are told apart by name.
  if (kind_of(chosen) == kind_of(current) && (kind_of(current) != "style" || same_type(chosen, current))) return;
  para_set(d, "borderType", chosen);
}

// Edits a local copy of the four corners while the rows are drawn, then stores all four as one
// value, and only if something changed.
void para_corners(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, std::string_view key,
                  geom::Unit unit) {
  // 1.
  Corners c = corners_of(para_value(d, base, key));
  // Worked out before any row is drawn. After an edit the corners may differ from each other, and
  // the inferred state would then wrongly read as unlinked.
  const bool linked = corners_linked(d, key, c);
  bool changed = false;
  std::optional<std::size_t> edited;
  std::vector<std::string> shapes;
  for (const geom::CornerShape s : k_corner_order) shapes.push_back(tr(language, geom::label(s)));
  // 2.
  const std::string id = fmt::format("pscorners{}", key);
  grid(id.c_str(), 3, [&] {
    for (std::size_t i = 0; i < 4; ++i) {
      ImGui::TableNextRow();
      caption_cell(ctx, language, k_corner_labels[i]);
      const std::string size_id = fmt::format("ps{}{}", key, i);
      if (const auto v = number_at(ctx, NumField::measure(size_id, c[i].size, unit).width(k_corner_size_width), size_id,
                                   k_corner_size_width)) {
        geom::Corner k = c[i];
        // Sizes stay between 0 and the maximum; NaN and infinity become 0.
        k.size = std::isfinite(*v) ? std::clamp(*v, 0.0, k_corner_max_size) : 0.0;
        c[i] = k;
        // Only the index is noted here. Copying to the other corners waits until all rows are
        // drawn, so that no row shows a half-made change.
        edited = i;
      }
      ImGui::SameLine();
      const ui::scope::Id scoped{fmt::format("pscornershape{}{}", key, i).c_str()};
      const auto at = std::ranges::find(k_corner_order, c[i].shape);
      const std::size_t current = std::size_t(at - k_corner_order.begin());
      // The labels were built from k_corner_order, so the current index, the picked index and the
      // stored shape all speak of the same position.
      if (const auto picked = user_combo(ctx, "##shape", shapes[current], shapes,
                                         [&](std::size_t s) { return s == current; }, k_corner_shape_width)) {
        c[i].shape = k_corner_order[*picked];
        edited = i;
      }
      shown(ctx, fmt::format("pscornershape{}{}", key, i));
      ImGui::TableNextColumn();
      // The link toggle sits in the third column of the first row only, as it serves all four
      // corners. When it reports true, the top left corner is copied over the others.
      if (i == 0 && link_toggle(language, ctx, d, key, linked)) {
        // 3.
        c.fill(c[0]);
        changed = true;
      }
    }
  });
  if (edited) {
    // With linked corners of size 4, typing 6 in the third row sets c[2] to 6, and edit_corner
    // then copies that corner to all four. If the toggle fired in the same frame, the edit goes to
    // its own corner only.
    c = edit_corner(c, *edited, c[*edited], linked && !changed);
    changed = true;
  }
  // 4.
  if (changed) para_set(d, key, corners_value(c));
}

// Adds two table rows of caption and control, so it must be called inside an open grid of two
// columns. The labels arrive already translated.
void para_color_tint(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base,
                     const doc::Document& doc, std::string_view color_key, std::string_view tint_key,
                     std::string_view color_label, std::string_view tint_label, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  text_label(ctx, language, std::string(color_label));
  ImGui::TableNextColumn();
  // A missing colour is passed to the swatch menu as an empty name.
  const std::optional<Json> colour = para_value(d, base, color_key);
  if (const auto picked = swatch_menu(ctx, doc, {"pscolor", color_key}, colour ? text_of(*colour) : std::string(), 160.0f,
                                          i18n::is_rtl(language)))
    para_set(d, color_key, Json(*picked));
  shown(ctx, fmt::format("ps{}", color_key));
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  text_label(ctx, language, std::string(tint_label));
  ImGui::TableNextColumn();
  const std::optional<Json> tint = para_value(d, base, tint_key);
  // The tint is stored as a fraction and shown as a percentage: 0.35 appears as 35%, and typing 35
  // stores 0.35 through tint_fraction. A missing tint leaves the field without a value.
  const std::optional<double> t = tint ? number_of(&*tint) : std::nullopt;
  const std::string id = fmt::format("ps{}", tint_key);
  if (const auto v = number_at(ctx,
                               NumField::number(id, t ? std::optional(*t * 100.0) : std::nullopt, "%", 0)
                                   .width(k_border_number_width),
                               id, k_border_number_width))
    para_set(d, tint_key, Json(tint_fraction(*v)));
  ImGui::EndDisabled();
}

// Draws either section from the same code; the flag picks the key prefix and the rows that only
// one of them has. The On checkbox stays outside the disabled part, or a section turned off could
// not be turned on again.
void border_shading(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, const doc::Document& doc,
                    bool border) {
  if (!ui::in_pass(ctx)) return;
  const std::string word = border ? "border" : "shading";
  const auto key = [&](std::string_view suffix) { return word + std::string(suffix); };
  const geom::Unit unit = horizontal(&doc);
  // 1.
  box_at_cursor(ctx, fmt::format("ps{}", key("On")));
  (void)para_check(ctx, d, base, key("On"), tr(language, border ? "Border" : "Shading"));
  const std::optional<Json> on = para_value(d, base, key("On"));
  // A missing value or one that is not a boolean counts as off.
  const bool enabled = on && on->is_boolean() && on->get<bool>();
  // 2.
  ImGui::Dummy({0.0f, k_item_gap});
  // The flag is part of the id, so the border and the shading keep separate scroll positions.
  const ui::scope::Child scroll(fmt::format("psbsscroll{}", border).c_str(), {0.0f, k_border_scroll_height});
  ImGui::BeginDisabled(!enabled);
  if (border) {
    heading(ctx, language, TR_NOOP("Stroke"));
    // Weights are in points whatever the document's units are, and go through border_weight. The
    // offsets below use the document's horizontal unit.
    sides_row(language, ctx, d, base, "borderWeights",
              [](const std::string& id, double v) { return NumField::number(id, v, " pt", 2); }, &border_weight);
    ImGui::Dummy({0.0f, k_item_gap});
  }
  heading(ctx, language, TR_NOOP("Color"));
  grid("psbs", 2, [&] {
    if (border) {
      ImGui::TableNextRow();
      caption_cell(ctx, language, TR_NOOP("Type:"));
      border_type_menu(language, ctx, d, base, doc);
    }
    // Passing true does not enable these rows when the section is off: in ImGui an inner
    // BeginDisabled(false) cannot undo an outer disabled block.
    para_color_tint(language, ctx, d, base, doc, key("Color"), key("Tint"), tr(language, "Color:"),
                    tr(language, "Tint:"), true);
    if (border) {
      // Read after the type menu has been drawn, so that it follows a type picked there.
      const bool gaps = border_gap_enabled(para_value(d, base, "borderType"));
      para_color_tint(language, ctx, d, base, doc, "borderGapColor", "borderGapTint", tr(language, "Gap Color:"),
                      tr(language, "Gap Tint:"), gaps);
      ImGui::TableNextRow();
      caption_cell(ctx, language, TR_NOOP("Cap:"));
      (void)para_choice(language, ctx, d, base, "borderCap", k_caps, k_border_type_width);
      ImGui::TableNextRow();
      caption_cell(ctx, language, TR_NOOP("Join:"));
      (void)para_choice(language, ctx, d, base, "borderJoin", k_joins, k_border_type_width);
    }
  });
  // 3.
  heading(ctx, language, TR_NOOP("Corner Size and Shape"));
  para_corners(language, ctx, d, base, key("Corners"), unit);
  // 4.
  heading(ctx, language, TR_NOOP("Offsets"));
  // The sign and size of an offset are kept as entered, since as_typed sets no limit.
  sides_row(language, ctx, d, base, key("Offsets"),
            [unit](const std::string& id, double v) { return NumField::measure(id, v, unit); }, &as_typed);
  ImGui::Dummy({0.0f, k_item_gap});
  // 5.
  grid("psbsedges", 2, [&] {
    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Top Edge:"));
    (void)para_choice(language, ctx, d, base, key("Top"), k_tops, k_border_type_width);
    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Bottom Edge:"));
    (void)para_choice(language, ctx, d, base, key("Bottom"), k_bottoms, k_border_type_width);
    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Width:"));
    (void)para_choice(language, ctx, d, base, key("Width"), k_box_widths, k_border_type_width);
  });
  // 6.
  ImGui::Dummy({0.0f, k_item_gap});
  const auto check = [&](std::string_view k, std::string_view english) {
    box_at_cursor(ctx, fmt::format("ps{}", k));
    (void)para_check(ctx, d, base, k, tr(language, english));
  };
  // These four keys are among those that k_border_rows gives to one side only, so neither branch
  // may be used for the other section.
  if (border) {
    check("borderDisplayIfSplits", TR_NOOP("Display Border if Paragraph Splits Across Frames/Columns"));
    check("borderMerge", TR_NOOP("Merge Consecutive Borders and Shading"));
  } else {
    check("shadingClip", TR_NOOP("Clip to Frame"));
    check("shadingNonprinting", TR_NOOP("Do not Print or Export"));
  }
  // Closes the block opened inside the scroll area, which itself ends only when the scope object
  // is destroyed at the end of the function. ImGui needs this inner-first order.
  ImGui::EndDisabled();
}

}  // namespace vt::app_ui::dialogs::style
