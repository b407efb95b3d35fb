#include "base/json.h"

#include "app-ui/dialogs/style/para_sections.h"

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
namespace {

using Json = base::json::Value;
namespace tabs = engine::cmd::tabs;
using app_ui::widgets::NumField;
using app_ui::widgets::NumOutcome;

constexpr float k_column_gap = 8.0f;
constexpr float k_row_gap = 6.0f;
constexpr float k_item_gap = 4.0f;
constexpr std::string_view k_underline = "underline";

std::string tr(std::string_view language, std::string_view english) { return std::string(i18n::tr(language, english)); }

/// The last item's rectangle under `id`, for scripts and tests that click it.
void shown(ui::Context& ctx, std::string_view id) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  control::add_shown_field(ctx, id, {{a.x, a.y}, {b.x, b.y}});
}

/// The box of a check box about to be drawn at the cursor, shown as `id`.
void box_at_cursor(ui::Context& ctx, std::string_view id) {
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const float side = ImGui::GetFrameHeight();
  control::add_shown_field(ctx, id, {{a.x, a.y}, {a.x + side, a.y + side}});
}

/// A number field of one field's height placed at the cursor, shown as `id`: the new value, if any.
std::optional<double> number_at(ui::Context& ctx, const NumField& field, std::string_view id, float width) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const NumOutcome out = field.show_or_clear(ctx);
  control::add_shown_field(ctx, id, {{at.x, at.y}, {at.x + width, at.y + app_ui::widgets::k_field_height}});
  if (out.kind != NumOutcome::Kind::new_value) return std::nullopt;
  return out.value;
}

/// A table with the sections' spacing; `rows` is drawn inside it.
template <class Rows>
void grid(const char* id, int columns, Rows&& rows) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_column_gap / 2.0f, k_row_gap / 2.0f});
  if (ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit)) {
    rows();
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

/// The next cell with a translated caption, then the next cell for its control.
void caption_cell(ui::Context& ctx, std::string_view language, std::string_view english) {
  ImGui::TableNextColumn();
  text_label(ctx, language, tr(language, english));
  ImGui::TableNextColumn();
}

void heading(ui::Context& ctx, std::string_view language, std::string_view english) {
  ImGui::Dummy({0.0f, k_item_gap});
  widgets::heading(ctx, std::string(language), english);
}

geom::Unit horizontal(const doc::Document* doc) { return doc ? doc->settings.horizontal_units : geom::Unit::points; }
geom::Unit vertical(const doc::Document* doc) { return doc ? doc->settings.vertical_units : geom::Unit::points; }

std::string text_of(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

double number_or_zero(const std::optional<Json>& v) {
  const std::optional<double> n = v ? number_of(&*v) : std::nullopt;
  return n && std::isfinite(*n) ? *n : 0.0;
}

}  // namespace

// [SECTION] Tabs

tabs::TabList tab_list_of(const Dialog& d, const Json& base) {
  const std::optional<Json> v = para_value(d, base, "tabs");
  tabs::TabList out;
  if (!v || !v->is_array()) return out;
  for (const Json& e : *v) {
    auto stop = base::json::from_value<doc::TabStop>(e);
    if (!stop) return {};
    out.push_back(std::move(*stop));
  }
  tabs::sort(out);
  return out;
}

TabsFrame tabs_frame(const Dialog& d, const Json& base) {
  TabsFrame f;
  f.stops = tab_list_of(d, base);
  if (const Json* s = d.field("tabsSelected"); s && (s->is_number_unsigned() || (s->is_number_integer() && s->get<std::int64_t>() >= 0))) {
    const auto i = s->get<std::uint64_t>();
    if (i < f.stops.size()) f.selected = std::size_t(i);
  }
  if (const Json* a = d.field("tabsAlign"); a && a->is_string())
    f.align = base::enum_from_name<doc::TabAlign>(a->get<std::string>()).value_or(doc::TabAlign::left);
  return f;
}

TabOutcome tab_align_clicked(TabsFrame& f, doc::TabAlign align) {
  f.align = align;
  if (!f.selected) return std::nullopt;
  return tabs::change(f.stops, *f.selected, align, std::nullopt, std::nullopt);
}

TabOutcome tab_position_entered(TabsFrame& f, double position) {
  if (f.selected) return tabs::move_to(f.stops, *f.selected, position);
  return tabs::add(f.stops, doc::TabStop{.position = position, .align = f.align});
}

TabOutcome tab_leader_committed(TabsFrame& f, std::string_view text) {
  if (!f.selected) return std::nullopt;
  auto leader = tabs::leader_value(text, "tabs");
  if (!leader) return tabs::ListResult(std::unexpected(leader.error().text()));
  return tabs::change(f.stops, *f.selected, std::nullopt, std::move(*leader), std::nullopt);
}

TabOutcome tab_align_on_committed(TabsFrame& f, std::string_view text) {
  if (!f.selected) return std::nullopt;
  auto on = tabs::align_on_value(text, "tabs");
  if (!on) return tabs::ListResult(std::unexpected(on.error().text()));
  return tabs::change(f.stops, *f.selected, std::nullopt, std::nullopt, std::move(*on));
}

TabOutcome tab_clear_all(TabsFrame& f) {
  f.stops.clear();
  return tabs::ListResult(std::optional<std::size_t>{});
}

TabOutcome tab_ruler_edit(TabsFrame& f, Dialog& d, const panels::tabs::RulerEdit& edit) {
  using Kind = panels::tabs::RulerEdit::Kind;
  switch (edit.kind) {
    case Kind::select:
      if (edit.index < f.stops.size()) f.selected = edit.index;
      return std::nullopt;
    case Kind::add: return tabs::add(f.stops, doc::TabStop{.position = edit.value, .align = f.align});
    case Kind::move: return tabs::move_to(f.stops, edit.index, edit.value);
    case Kind::remove: return tabs::remove(f.stops, edit.index);
    case Kind::indent: para_set(d, panels::tabs::key(edit.indent), Json(edit.value)); return std::nullopt;
    case Kind::none: return std::nullopt;
  }
  return std::nullopt;
}

void store_tabs(Dialog& d, TabsFrame& f, const TabOutcome& outcome) {
  if (outcome && *outcome) {
    para_set(d, "tabs", base::json::to_value(f.stops));
    d.fields.erase("status");
    f.selected = **outcome;
  } else if (outcome) {
    d.fields["status"] = outcome->error();
  }
  d.fields["tabsSelected"] = f.selected ? Json(*f.selected) : Json(nullptr);
  d.fields["tabsAlign"] = std::string(base::name_of(f.align));
}

double tab_ruler_width(const doc::Document* doc) {
  const doc::Page* page = doc ? doc->page(0) : nullptr;
  if (!page) return tabs::k_default_width;
  const std::vector<geom::Rect> columns = page->column_rects();
  if (columns.empty()) return tabs::k_default_width;
  const double w = columns.front().x1 - columns.front().x0;
  return w > tabs::k_min_column_width ? w : tabs::k_default_width;
}

void style_tabs(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, const doc::Document* doc) {
  if (!ui::in_pass(ctx)) return;
  // 1.
  TabsFrame f = tabs_frame(d, base);
  const doc::TabStop* stop = f.selected ? &f.stops[*f.selected] : nullptr;
  const geom::Unit unit = horizontal(doc);
  TabOutcome outcome;
  const std::optional<doc::TabStop> selected = stop ? std::optional(*stop) : std::nullopt;
  ui::Area area{ctx, {}};
  const auto translate = [&](std::string_view e) { return tr(language, e); };
  // 2.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {k_item_gap, k_item_gap});
  if (const auto a = panels::tabs::align_buttons(area, translate, selected ? selected->align : f.align))
    outcome = tab_align_clicked(f, *a);
  ImGui::SameLine(0.0f, 6.0f);
  text_label(ctx, language, tr(language, "X:"));
  ImGui::SameLine();
  const NumField x =
      NumField::measure("pstabx", selected ? std::optional(selected->position) : std::nullopt, unit)
          .width(k_tab_x_width)
          .name(tr(language, "X:"));
  if (const auto typed = number_at(ctx, x, "pstabx", k_tab_x_width); typed && !outcome)
    outcome = tab_position_entered(f, *typed);
  ImGui::SameLine();
  text_label(ctx, language, tr(language, "Leader:"));
  ImGui::SameLine();
  if (const auto text = panels::tabs::text_commit(area, "psleader", selected ? selected->leader : std::string(),
                                                  selected.has_value(), tr(language, "Leader:"), k_tab_leader_width);
      text && !outcome)
    outcome = tab_leader_committed(f, *text);
  shown(ctx, "psleader");
  ImGui::SameLine();
  text_label(ctx, language, tr(language, "Align On:"));
  ImGui::SameLine();
  const bool on_char = selected && selected->align == doc::TabAlign::character;
  if (const auto text = panels::tabs::text_commit(area, "psalignon", selected ? selected->align_on : std::string(),
                                                  on_char, tr(language, "Align On:"), k_tab_align_on_width);
      text && !outcome)
    outcome = tab_align_on_committed(f, *text);
  shown(ctx, "psalignon");
  ImGui::SameLine(0.0f, 6.0f);
  if (ImGui::Button(rtl::Shown(ctx, tr(language, "Clear All")).c_str()) && !outcome)
    outcome = tab_clear_all(f);
  shown(ctx, "psclearall");
  ImGui::PopStyleVar();
  // 3.
  ImGui::Dummy({0.0f, 6.0f});
  panels::tabs::TabRuler r;
  r.stops = f.stops;
  r.selected = f.selected;
  r.left_indent = number_or_zero(para_value(d, base, "leftIndent"));
  r.first_line_indent = number_or_zero(para_value(d, base, "firstLineIndent"));
  r.right_indent = number_or_zero(para_value(d, base, "rightIndent"));
  r.width = tab_ruler_width(doc);
  r.unit = unit;
  const ImVec2 ruler_at = ImGui::GetCursorScreenPos();
  const float ruler_width = std::max(panels::tabs::k_min_width, ImGui::GetContentRegionAvail().x);
  const panels::tabs::RulerEdit edit = panels::tabs::ruler(area, "style", r);
  control::add_shown_field(ctx, "pstabs:ruler",
                           {{ruler_at.x, ruler_at.y}, {ruler_at.x + ruler_width, ruler_at.y + panels::tabs::k_height}});
  if (!outcome) outcome = tab_ruler_edit(f, d, edit);
  // 4.
  store_tabs(d, f, outcome);
}

// [SECTION] Paragraph rules

namespace {

constexpr auto k_rule_types = std::to_array<RuleType>({
    {TR_NOOP("Solid"), "solid"},
    {TR_NOOP("Thick - Thick"), "thickThick"},
    {TR_NOOP("Thick - Thin"), "thickThin"},
    {TR_NOOP("Thick - Thin - Thick"), "thickThinThick"},
    {TR_NOOP("Thin - Thick"), "thinThick"},
    {TR_NOOP("Thin - Thick - Thin"), "thinThickThin"},
    {TR_NOOP("Thin - Thin"), "thinThin"},
    {TR_NOOP("Dashed"), "dashed"},
    {TR_NOOP("Dotted"), "dotted"},
    {TR_NOOP("Straight Hash"), "hashed"},
    {TR_NOOP("Wavy"), "wavy"},
});

constexpr std::string_view k_none_swatch = "[None]";

std::string member_field(std::string_view prefix, std::string_view rule, std::string_view member) {
  return fmt::format("{}{}.{}", prefix, rule, member);
}

std::optional<double> member_number(const Json& rule, std::string_view member) {
  if (!rule.is_object()) return std::nullopt;
  const auto it = rule.find(member);
  return it == rule.end() ? std::nullopt : number_of(&*it);
}

bool member_true(const Json& rule, std::string_view member) {
  if (!rule.is_object()) return false;
  const auto it = rule.find(member);
  return it != rule.end() && it->is_boolean() && it->get<bool>();
}

/// The "kind" of a type object; none for anything unreadable.
std::optional<std::string> kind_of(const std::optional<Json>& type) {
  if (!type || !type->is_object()) return std::nullopt;
  const auto it = type->find("kind");
  if (it == type->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

/// A type entry matches the current type: same kind, a dashed one also by its pattern, a style by name.
bool same_type(const Json& entry, const Json& current) {
  if (kind_of(entry) != kind_of(current)) return false;
  const std::string kind = kind_of(entry).value_or("");
  if (kind == "dashed") return entry.value("pattern", Json()) == current.value("pattern", Json());
  if (kind == "style") return entry.value("name", Json()) == current.value("name", Json());
  return true;
}

/// The shown label of a type: a built-in's translated label, a style's name, else "Solid".
std::string type_label(std::string_view language, const Json& type) {
  const std::optional<std::string> kind = kind_of(type);
  if (kind == "style") return text_of(type.value("name", Json()));
  for (const RuleType& t : k_rule_types)
    if (kind == t.kind) return tr(language, t.label);
  return tr(language, k_rule_types[0].label);
}

/// A combo over `types` showing the current one; the value picked, if it differs.
std::optional<Json> type_combo(std::string_view language, ui::Context& ctx, const char* id,
                               const std::vector<BorderType>& types, const Json& current, float width) {
  const std::optional<std::size_t> picked =
      user_combo(ctx, id, type_label(language, current), types.size(),
                 [&](std::size_t i) { return types[i].label; },
                 [&](std::size_t i) { return same_type(types[i].value, current); }, width);
  if (!picked || same_type(types[*picked].value, current)) return std::nullopt;
  return types[*picked].value;
}

std::vector<BorderType> rule_type_list(std::string_view language, const doc::Document* doc) {
  std::vector<BorderType> out;
  for (const RuleType& t : k_rule_types) out.push_back({tr(language, t.label), rule_type_value(t.kind)});
  if (doc)
    for (const doc::StrokeStyleDef& s : doc->stroke_styles)
      out.push_back({s.name, Json{{"kind", "style"}, {"name", s.name}}});
  return out;
}

}  // namespace

std::span<const RuleType> rule_types() noexcept { return k_rule_types; }

Json rule_type_value(std::string_view kind) {
  Json v{{"kind", std::string(kind)}};
  if (kind == "dashed") v["pattern"] = Json::array({12, 4});
  return v;
}

std::string_view shown_rule(const Dialog& d) { return d.s("rule") == "ruleBelow" ? "ruleBelow" : "ruleAbove"; }

Json assembled_rule(const Dialog& d, std::string_view prefix, const Json& base, std::string_view rule) {
  Json out = Json::object();
  if (base.is_object())
    if (const auto it = base.find(rule); it != base.end() && it->is_object()) out = *it;
  const std::string head = member_field(prefix, rule, "");
  for (auto it = d.fields.begin(); it != d.fields.end(); ++it)
    if (const std::string& key = it.key(); key.size() > head.size() && key.starts_with(head))
      out[key.substr(head.size())] = *it;
  return out;
}

RuleEnables rule_enables(const Json& rule) {
  RuleEnables e;
  e.settings = member_true(rule, "on");
  const std::optional<Json> type = rule.is_object() && rule.contains("type") ? std::optional(rule["type"]) : std::nullopt;
  const std::string kind = kind_of(type).value_or("solid");
  e.gap_color = kind != "solid";
  const std::string gap = rule.is_object() && rule.contains("gapColor") ? text_of(rule["gapColor"]) : std::string(k_none_swatch);
  e.gap_tint = e.gap_color && gap != k_none_swatch;
  return e;
}

double rule_weight(double typed) { return std::isfinite(typed) ? std::clamp(typed, 0.0, k_rule_max_weight) : 0.0; }

double tint_fraction(double percent) { return std::isfinite(percent) ? std::clamp(percent / 100.0, 0.0, 1.0) : 1.0; }

void paragraph_rules(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view prefix, const Json& base) {
  if (!ui::in_pass(ctx)) return;
  const std::string& language = app.state.language;
  const engine::DocState* active = app.session.active();
  const doc::Document* doc = active ? &*active->doc : nullptr;
  // 1.
  const std::string rule(shown_rule(d));
  const Json r = assembled_rule(d, prefix, base, rule);
  const auto field = [&](std::string_view member) { return member_field(prefix, rule, member); };
  const auto set = [&](std::string_view member, Json v) { d.fields[field(member)] = std::move(v); };
  // 2.
  {
    const std::array<std::string, 2> which = {tr(language, "Rule Above"), tr(language, "Rule Below")};
    const ui::scope::Id scoped{"rule_which"};
    const bool below = rule == "ruleBelow";
    if (const auto picked = user_combo(ctx, "##which", which[below ? 1 : 0], which,
                                       [&](std::size_t i) { return (i == 1) == below; }, k_rule_which_width))
      d.fields["rule"] = *picked == 1 ? "ruleBelow" : "ruleAbove";
    shown(ctx, "rule_which");
  }
  ImGui::SameLine(0.0f, 12.0f);
  {
    bool on = member_true(r, "on");
    const ui::scope::Id scoped{field("on").c_str()};
    if (ImGui::Checkbox("##on", &on)) set("on", on);
    shown(ctx, "rule_on");
    ImGui::SameLine();
    text_label(ctx, language, tr(language, "Rule On"));
  }
  // 3.
  const RuleEnables en = rule_enables(r);
  ImGui::Dummy({0.0f, 6.0f});
  ImGui::BeginDisabled(!en.settings);
  const auto number = [&](std::string_view member, NumField f, float width = k_rule_number_width) {
    return number_at(ctx, f.width(width), field(member), width);
  };
  const auto measure = [&](std::string_view member, geom::Unit unit) {
    const NumField f = NumField::measure(field(member), member_number(r, member), unit).spinner();
    if (const auto v = number(member, f)) set(member, *v);
  };
  const auto swatch = [&](std::string_view id, std::string_view member, std::string_view current,
                          std::optional<std::string_view> alternative) {
    if (!doc) return;
    if (const auto picked = swatch_menu_with(ctx, *doc, {id, rule}, current, alternative, k_rule_combo_width,
                                                 i18n::is_rtl(language)))
      set(member, *picked);
    shown(ctx, field(member));
  };
  const std::string salted = fmt::format("rules{}", rule);
  grid(salted.c_str(), 4, [&] {
    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Weight:"));
    if (const auto v = number("weight", NumField::number(field("weight"), member_number(r, "weight"), " pt", 2)
                                            .range(0.0, k_rule_max_weight)
                                            .spinner()))
      set("weight", rule_weight(*v));
    caption_cell(ctx, language, TR_NOOP("Type:"));
    {
      const ui::scope::Id scoped{fmt::format("rule_type{}", rule).c_str()};
      const Json current = r.contains("type") ? r["type"] : Json(nullptr);
      if (auto picked = type_combo(language, ctx, "##type", rule_type_list(language, doc), current, k_rule_combo_width))
        set("type", std::move(*picked));
      shown(ctx, field("type"));
    }

    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Color:"));
    const std::string text_color = tr(language, "Text Color");
    swatch("rule_color", "color", r.contains("color") ? text_of(r["color"]) : std::string(k_text_color),
           std::string_view(text_color));
    caption_cell(ctx, language, TR_NOOP("Tint:"));
    const std::optional<double> tint = member_number(r, "tint");
    if (const auto v = number("tint", NumField::number(field("tint"), tint ? std::optional(*tint * 100.0) : std::nullopt,
                                                       "%", 0)))
      set("tint", tint_fraction(*v));

    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Gap Color:"));
    ImGui::BeginDisabled(!en.gap_color);
    swatch("rule_gap", "gapColor", r.contains("gapColor") ? text_of(r["gapColor"]) : std::string(k_none_swatch),
           std::nullopt);
    ImGui::EndDisabled();
    caption_cell(ctx, language, TR_NOOP("Gap Tint:"));
    ImGui::BeginDisabled(!en.gap_tint);
    const double gap_tint = member_number(r, "gapTint").value_or(1.0);
    if (const auto v = number("gapTint", NumField::number(field("gapTint"), gap_tint * 100.0, "%", 0)))
      set("gapTint", tint_fraction(*v));
    ImGui::EndDisabled();

    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Width:"));
    {
      const std::array<std::string, 2> widths = {tr(language, "Column"), tr(language, "Text")};
      const bool column = member_true(r, "columnWidth");
      const ui::scope::Id scoped{fmt::format("rule_width{}", rule).c_str()};
      if (const auto picked = user_combo(ctx, "##width", widths[column ? 0 : 1], widths,
                                         [&](std::size_t i) { return (i == 0) == column; }, k_rule_combo_width))
        set("columnWidth", *picked == 0);
      shown(ctx, field("columnWidth"));
    }
    caption_cell(ctx, language, TR_NOOP("Offset:"));
    measure("offset", vertical(doc));

    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Left Indent:"));
    measure("leftIndent", horizontal(doc));
    caption_cell(ctx, language, TR_NOOP("Right Indent:"));
    measure("rightIndent", horizontal(doc));
  });
  // 4.
  if (rule == "ruleAbove") {
    bool keep = member_true(r, "keepInFrame");
    const ui::scope::Id scoped{field("keepInFrame").c_str()};
    if (ImGui::Checkbox("##keep", &keep)) set("keepInFrame", keep);
    shown(ctx, "rule_keep");
    ImGui::SameLine();
    text_label(ctx, language, tr(language, "Keep In Frame"));
  }
  ImGui::EndDisabled();
}

// [SECTION] Border and shading

namespace {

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

constexpr auto k_corner_order = std::to_array<geom::CornerShape>({
    geom::CornerShape::none, geom::CornerShape::fancy, geom::CornerShape::bevel, geom::CornerShape::inset,
    geom::CornerShape::inverse_rounded, geom::CornerShape::rounded,
});

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_caps = {{
    {"butt", TR_NOOP("Butt")}, {"round", TR_NOOP("Round")}, {"projecting", TR_NOOP("Projecting")}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_joins = {{
    {"miter", TR_NOOP("Miter")}, {"round", TR_NOOP("Round")}, {"bevel", TR_NOOP("Bevel")}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> k_tops = {{
    {"ascent", TR_NOOP("Ascent")}, {"baseline", TR_NOOP("Baseline")}, {"emBox", TR_NOOP("Em Box Top")},
    {"leading", TR_NOOP("Leading")}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_bottoms = {{
    {"descent", TR_NOOP("Descent")}, {"baseline", TR_NOOP("Baseline")}, {"emBox", TR_NOOP("Em Box Bottom")}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> k_box_widths = {{
    {"column", TR_NOOP("Column")}, {"text", TR_NOOP("Text")}}};

constexpr std::array<std::string_view, 4> k_corner_labels = {TR_NOOP("Top Left:"), TR_NOOP("Top Right:"),
                                                             TR_NOOP("Bottom Right:"), TR_NOOP("Bottom Left:")};

/// The four side fields of `key`, each limited by `limit` when stored.
void sides_row(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, std::string_view key,
               const std::function<NumField(const std::string&, double)>& make, double (*limit)(double)) {
  (void)para_sides(language, ctx, d, base, key, [&](const std::string& id, double value) -> std::optional<double> {
    const std::optional<double> v = number_at(ctx, make(id, value).width(k_border_number_width), id, k_border_number_width);
    if (!v) return std::nullopt;
    return limit(*v);
  });
}

double border_weight(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, k_border_max_weight) : 0.0; }
double as_typed(double v) { return v; }

}  // namespace

std::span<const BorderRow> border_rows() noexcept { return k_border_rows; }

std::vector<std::string> border_keys(bool border) {
  std::vector<std::string> out;
  for (const BorderRow& r : k_border_rows)
    if (border ? r.border : r.shading) out.push_back(fmt::format("{}{}", border ? "border" : "shading", r.suffix));
  return out;
}

std::vector<BorderType> border_types(const doc::Document* doc) {
  std::vector<BorderType> out;
  for (const RuleType& t : k_border_kinds) {
    Json v{{"kind", std::string(t.kind)}};
    if (t.kind == "dashed") v["pattern"] = Json::array();
    out.push_back({std::string(t.label), std::move(v)});
  }
  if (doc)
    for (const doc::StrokeStyleDef& s : doc->stroke_styles)
      out.push_back({s.name, Json{{"kind", "style"}, {"name", s.name}}});
  return out;
}

bool border_gap_enabled(const std::optional<Json>& type) {
  const std::optional<std::string> kind = kind_of(type);
  return kind && *kind != "solid";
}

Corners corners_of(const std::optional<Json>& v) {
  if (!v) return Corners{};
  auto c = base::json::from_value<Corners>(*v);
  return c ? *c : Corners{};
}

bool corners_linked(const Dialog& d, std::string_view key, const Corners& c) {
  if (const Json* f = d.field(fmt::format("{}{}", k_linked_prefix, key)); f && f->is_boolean()) return f->get<bool>();
  return std::ranges::all_of(c, [&](const geom::Corner& k) { return k == c[0]; });
}

Corners edit_corner(Corners c, std::size_t index, geom::Corner changed, bool linked) {
  if (linked) c.fill(changed);
  else if (index < c.size()) c[index] = changed;
  return c;
}

Json corners_value(const Corners& c) { return base::json::to_value(c); }

std::span<const geom::CornerShape> corner_shape_order() noexcept { return k_corner_order; }

void border_type_menu(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base,
                      const doc::Document& doc) {
  std::vector<BorderType> types = border_types(&doc);
  for (std::size_t i = 0; i < k_border_kinds.size(); ++i) types[i].label = tr(language, types[i].label);
  const std::optional<Json> v = para_value(d, base, "borderType");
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
  if (kind_of(chosen) == kind_of(current) && (kind_of(current) != "style" || same_type(chosen, current))) return;
  para_set(d, "borderType", chosen);
}

void para_corners(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, std::string_view key,
                  geom::Unit unit) {
  // 1.
  Corners c = corners_of(para_value(d, base, key));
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
        k.size = std::isfinite(*v) ? std::clamp(*v, 0.0, k_corner_max_size) : 0.0;
        c[i] = k;
        edited = i;
      }
      ImGui::SameLine();
      const ui::scope::Id scoped{fmt::format("pscornershape{}{}", key, i).c_str()};
      const auto at = std::ranges::find(k_corner_order, c[i].shape);
      const std::size_t current = std::size_t(at - k_corner_order.begin());
      if (const auto picked = user_combo(ctx, "##shape", shapes[current], shapes,
                                         [&](std::size_t s) { return s == current; }, k_corner_shape_width)) {
        c[i].shape = k_corner_order[*picked];
        edited = i;
      }
      shown(ctx, fmt::format("pscornershape{}{}", key, i));
      ImGui::TableNextColumn();
      if (i == 0 && link_toggle(language, ctx, d, key, linked)) {
        // 3.
        c.fill(c[0]);
        changed = true;
      }
    }
  });
  if (edited) {
    c = edit_corner(c, *edited, c[*edited], linked && !changed);
    changed = true;
  }
  // 4.
  if (changed) para_set(d, key, corners_value(c));
}

void para_color_tint(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base,
                     const doc::Document& doc, std::string_view color_key, std::string_view tint_key,
                     std::string_view color_label, std::string_view tint_label, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  text_label(ctx, language, std::string(color_label));
  ImGui::TableNextColumn();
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
  const std::optional<double> t = tint ? number_of(&*tint) : std::nullopt;
  const std::string id = fmt::format("ps{}", tint_key);
  if (const auto v = number_at(ctx,
                               NumField::number(id, t ? std::optional(*t * 100.0) : std::nullopt, "%", 0)
                                   .width(k_border_number_width),
                               id, k_border_number_width))
    para_set(d, tint_key, Json(tint_fraction(*v)));
  ImGui::EndDisabled();
}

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
  const bool enabled = on && on->is_boolean() && on->get<bool>();
  // 2.
  ImGui::Dummy({0.0f, k_item_gap});
  const ui::scope::Child scroll(fmt::format("psbsscroll{}", border).c_str(), {0.0f, k_border_scroll_height});
  ImGui::BeginDisabled(!enabled);
  if (border) {
    heading(ctx, language, TR_NOOP("Stroke"));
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
    para_color_tint(language, ctx, d, base, doc, key("Color"), key("Tint"), tr(language, "Color:"),
                    tr(language, "Tint:"), true);
    if (border) {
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
  if (border) {
    check("borderDisplayIfSplits", TR_NOOP("Display Border if Paragraph Splits Across Frames/Columns"));
    check("borderMerge", TR_NOOP("Merge Consecutive Borders and Shading"));
  } else {
    check("shadingClip", TR_NOOP("Clip to Frame"));
    check("shadingNonprinting", TR_NOOP("Do not Print or Export"));
  }
  ImGui::EndDisabled();
}

// [SECTION] Keep options

KeepEnables keep_enables(const Dialog& d, const Json& base) {
  const auto is_true = [&](std::string_view key) {
    const std::optional<Json> v = para_value(d, base, key);
    return v && v->is_boolean() && v->get<bool>();
  };
  KeepEnables e;
  e.radios = is_true("keepLinesTogether");
  e.ends = e.radios && !is_true("keepAllLines");
  return e;
}

namespace {
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> k_starts = {{
    {"anywhere", TR_NOOP("Anywhere")},
    {"nextColumn", TR_NOOP("In Next Column")},
    {"nextFrame", TR_NOOP("In Next Frame")},
    {"nextPage", TR_NOOP("On Next Page")},
    {"nextOddPage", TR_NOOP("On Next Odd Page")},
    {"nextEvenPage", TR_NOOP("On Next Even Page")},
}};

void count_field(ui::Context& ctx, Dialog& d, const Json& base, std::string_view key, std::uint64_t lo,
                 std::uint64_t hi) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  (void)para_count(ctx, d, base, key, lo, hi);
  control::add_shown_field(ctx, fmt::format("ps{}", key),
                           {{at.x, at.y}, {at.x + k_count_width, at.y + app_ui::widgets::k_field_height}});
}
}  // namespace

void keep_options(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base) {
  if (!ui::in_pass(ctx)) return;
  const std::string lines = tr(language, "lines");
  // 1.
  text_label(ctx, language, tr(language, "Keep with Next:"));
  ImGui::SameLine();
  count_field(ctx, d, base, "keepWithNext", 0, k_keep_next_max);
  ImGui::SameLine();
  text_label(ctx, language, lines);
  // 2.
  ImGui::Dummy({0.0f, k_item_gap});
  box_at_cursor(ctx, "pskeepLinesTogether");
  (void)para_check(ctx, d, base, "keepLinesTogether", tr(language, "Keep Lines Together"));
  // 3.
  const KeepEnables en = keep_enables(d, base);
  ImGui::BeginDisabled(!en.radios);
  const std::optional<Json> all = para_value(d, base, "keepAllLines");
  const bool all_lines = all && all->is_boolean() && all->get<bool>();
  if (ImGui::RadioButton(rtl::Shown(ctx, tr(language, "All Lines in Paragraph")).c_str(), all_lines))
    para_set(d, "keepAllLines", true);
  shown(ctx, "pskeepAll");
  if (ImGui::RadioButton(rtl::Shown(ctx, tr(language, "At Start/End of Paragraph")).c_str(), !all_lines))
    para_set(d, "keepAllLines", false);
  shown(ctx, "pskeepEnds");
  ImGui::BeginDisabled(!en.ends);
  grid("pskeepends", 3, [&] {
    for (const auto& [english, key] : {std::pair{TR_NOOP("Start:"), "keepFirst"}, std::pair{TR_NOOP("End:"), "keepLast"}}) {
      ImGui::TableNextRow();
      caption_cell(ctx, language, english);
      count_field(ctx, d, base, key, k_keep_lines_min, k_keep_lines_max);
      ImGui::TableNextColumn();
      text_label(ctx, language, lines);
    }
  });
  ImGui::EndDisabled();
  ImGui::EndDisabled();
  // 4.
  ImGui::Dummy({0.0f, 6.0f});
  text_label(ctx, language, tr(language, "Start Paragraph:"));
  ImGui::SameLine();
  (void)para_choice(language, ctx, d, base, "startParagraph", k_starts);
  shown(ctx, "psstartParagraph");
}

// [SECTION] Span columns

doc::SpanColumns span_of(const Dialog& d, const Json& base) {
  const std::optional<Json> v = para_value(d, base, "spanColumns");
  if (!v) return doc::SpanColumns::single();
  auto s = base::json::from_value<doc::SpanColumns>(*v);
  return s ? *s : doc::SpanColumns::single();
}

doc::SpanColumns span_kind_chosen(doc::SpanColumns current, doc::SpanColumnsKind kind) {
  if (current.kind == kind) return current;
  switch (kind) {
    case doc::SpanColumnsKind::single: return doc::SpanColumns::single();
    case doc::SpanColumnsKind::span: return doc::SpanColumns::span(0);
    case doc::SpanColumnsKind::split: return doc::SpanColumns::split(k_span_min);
  }
  return current;
}

std::uint32_t split_count(double typed) { return std::uint32_t(count_value(typed, k_span_min, k_span_max)); }

Json span_value(doc::SpanColumns s) { return base::json::to_value(s); }

void span_columns(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, const doc::Document& doc) {
  if (!ui::in_pass(ctx)) return;
  // 1.
  const doc::SpanColumns current = span_of(d, base);
  doc::SpanColumns next = current;
  const geom::Unit h = horizontal(&doc), v = vertical(&doc);
  const bool split = current.kind == doc::SpanColumnsKind::split;
  // 2.
  grid("psspan", 2, [&] {
    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Paragraph Layout:"));
    {
      const auto layout = [&](std::string_view english) {
        return std::string(i18n::tr_context(language, english, "paragraphLayout"));
      };
      const std::array<std::string, 3> kinds = {layout(TR_NOOP("Single Column")), layout(TR_NOOP("Span Columns")),
                                                layout(TR_NOOP("Split Column"))};
      const std::size_t at = std::size_t(current.kind);
      const ui::scope::Id scoped{"psspankind"};
      if (const auto picked = user_combo(ctx, "##kind", kinds[at], kinds, [&](std::size_t i) { return i == at; },
                                         k_span_kind_width))
        next = span_kind_chosen(current, doc::SpanColumnsKind(*picked));
      shown(ctx, "psspankind");
    }
    if (current.kind == doc::SpanColumnsKind::single) return;
    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Columns:"));
    if (!split) {
      const std::string all = tr(language, "All");
      const ui::scope::Id scoped{"psspann"};
      const std::uint32_t n = current.columns;
      const auto label = [&](std::size_t i) { return i == 0 ? all : fmt::format("{}", i + 1); };
      if (const auto picked = user_combo(ctx, "##n", n == 0 ? all : fmt::format("{}", n), k_span_max, label,
                                         [&](std::size_t i) { return i == 0 ? n == 0 : n == i + 1; }, k_span_count_width))
        next = doc::SpanColumns::span(*picked == 0 ? 0 : std::uint32_t(*picked + 1));
      shown(ctx, "psspann");
    } else if (const auto typed = number_at(
                   ctx, NumField::number("pssplitn", double(current.columns), "", 0).width(k_count_width), "pssplitn",
                   k_count_width)) {
      next = doc::SpanColumns::split(split_count(*typed));
    }
    const auto row = [&](std::string_view english, std::string_view key, geom::Unit unit) {
      ImGui::TableNextRow();
      caption_cell(ctx, language, english);
      const ImVec2 at = ImGui::GetCursorScreenPos();
      (void)para_measure(ctx, d, base, key, unit);
      control::add_shown_field(ctx, fmt::format("ps{}", key),
                               {{at.x, at.y}, {at.x + k_measure_width, at.y + app_ui::widgets::k_field_height}});
    };
    row(split ? TR_NOOP("Space Before Split:") : TR_NOOP("Space Before Span:"), "spanSpaceBefore", v);
    row(split ? TR_NOOP("Space After Split:") : TR_NOOP("Space After Span:"), "spanSpaceAfter", v);
    if (split) {
      row(TR_NOOP("Inside Gutter:"), "splitInsideGutter", h);
      row(TR_NOOP("Outside Gutter:"), "splitOutsideGutter", h);
    }
  });
  // 3.
  if (!(next == current) || next.columns != current.columns) para_set(d, "spanColumns", span_value(next));
}

// [SECTION] Underline and strikethrough

void line_options(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                  const doc::Document& doc, std::string_view word) {
  if (!ui::in_pass(ctx)) return;
  const std::string w(word);
  // 1.
  const std::string_view on = word == k_underline ? TR_NOOP("Underline On") : TR_NOOP("Strikethrough On");
  box_at_cursor(ctx, fmt::format("cs{}", w));
  (void)char_check(ctx, d, fields, w, tr(language, on));
  // 2.
  ImGui::Dummy({0.0f, k_item_gap});
  const std::string id = fmt::format("csline{}", w);
  grid(id.c_str(), 2, [&] {
    const auto number_row = [&](std::string_view english, const CharNumberRow& row) {
      ImGui::TableNextRow();
      caption_cell(ctx, language, english);
      const std::string key = w + std::string(row.key);
      const ImVec2 at = ImGui::GetCursorScreenPos();
      (void)char_number(ctx, d, fields, key, std::string(row.suffix), row.scale, row.lowest, row.highest);
      control::add_shown_field(ctx, fmt::format("cs{}", key),
                               {{at.x, at.y}, {at.x + k_char_number_width, at.y + app_ui::widgets::k_field_height}});
    };
    number_row(TR_NOOP("Weight:"), k_line_weight);
    number_row(TR_NOOP("Offset:"), k_line_offset);
    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Color:"));
    const std::string key = w + "Color";
    // The stored empty name is the text's own colour, as is no value.
    const std::string colour = text_of(fields.get(d, key));
    const std::string text_color = tr(language, "(Text Color)");
    if (const auto picked = swatch_menu_with(ctx, doc, {"cslinecolor", key},
                                             colour.empty() ? std::string(k_text_color) : colour,
                                             std::string_view(text_color), k_char_choice_width,
                                             i18n::is_rtl(language)))
      fields.set(d, key, Json(*picked == k_text_color ? std::string() : *picked));
    shown(ctx, fmt::format("cs{}", key));
    number_row(TR_NOOP("Tint:"), k_line_tint);
  });
}

// [SECTION] Registration

namespace {

void tabs_body(const SectionContext& c) { style_tabs(c.app.state.language, c.ctx, c.d, *c.para_base, &c.doc); }
void rules_body(const SectionContext& c) { paragraph_rules(c.app, c.ctx, c.d, k_para_prefix, *c.para_base); }
void border_body(const SectionContext& c) {
  border_shading(c.app.state.language, c.ctx, c.d, *c.para_base, c.doc, true);
}
void shading_body(const SectionContext& c) {
  border_shading(c.app.state.language, c.ctx, c.d, *c.para_base, c.doc, false);
}
void keep_body(const SectionContext& c) { keep_options(c.app.state.language, c.ctx, c.d, *c.para_base); }
void span_body(const SectionContext& c) { span_columns(c.app.state.language, c.ctx, c.d, *c.para_base, c.doc); }
void underline_body(const SectionContext& c) {
  line_options(c.app.state.language, c.ctx, c.d, c.chars, c.doc, k_underline);
}
void strikethrough_body(const SectionContext& c) {
  line_options(c.app.state.language, c.ctx, c.d, c.chars, c.doc, "strikethrough");
}

void rules_dialog(AppCore& app, ui::Context& ctx, Dialog& d) {
  const Json* current = d.field("current");
  paragraph_rules(app, ctx, d, "", current ? *current : Json::object());
}

}  // namespace

void connect_para_sections() {
  add_section(true, "tabs", &tabs_body);
  add_section(true, "rules", &rules_body);
  add_section(true, "border", &border_body);
  add_section(true, "shading", &shading_body);
  add_section(true, "keep", &keep_body);
  add_section(true, "span", &span_body);
  for (const bool paragraph : {true, false}) {
    add_section(paragraph, "underline", &underline_body);
    add_section(paragraph, "strikethrough", &strikethrough_body);
  }
  set_rules_body(&rules_dialog);
}

}  // namespace vt::app_ui::dialogs::style
