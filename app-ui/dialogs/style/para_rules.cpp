// The Paragraph Rules section, also the body of the standalone Paragraph Rules dialog, with the
// rule types the Border section lists too.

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

// [SECTION] Paragraph rules

namespace {

// Solid has to stay first: type_label falls back to entry 0 for a type it does not know.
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

// Compared with the stored gap colour in rule_enables, so it must not be translated.
constexpr std::string_view k_none_swatch = "[None]";

// Builds the flat field key of one rule member: an empty prefix with "ruleAbove" and "weight"
// gives "ruleAbove.weight". An empty member gives the head "ruleAbove.", which assembled_rule
// searches for.
std::string member_field(std::string_view prefix, std::string_view rule, std::string_view member) {
  return fmt::format("{}{}.{}", prefix, rule, member);
}

// Gives no number when the rule is not an object or lacks the member, so the field can show as
// empty instead of 0.
std::optional<double> member_number(const Json& rule, std::string_view member) {
  if (!rule.is_object()) return std::nullopt;
  const auto it = rule.find(member);
  return it == rule.end() ? std::nullopt : number_of(&*it);
}

// Only a stored boolean true counts; a missing member, a number or a text is false.
bool member_true(const Json& rule, std::string_view member) {
  if (!rule.is_object()) return false;
  const auto it = rule.find(member);
  return it != rule.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// Anything without a text under "kind" gives no kind, be it an absent type, a null or another JSON
// value. Two such types therefore compare as equal kinds.
std::optional<std::string> para_ui::kind_of(const std::optional<Json>& type) {
  if (!type || !type->is_object()) return std::nullopt;
  const auto it = type->find("kind");
  if (it == type->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Kinds are compared first, and the details only where a kind has them. Two types without a kind
// are the same.
bool para_ui::same_type(const Json& entry, const Json& current) {
  if (kind_of(entry) != kind_of(current)) return false;
  const std::string kind = kind_of(entry).value_or("");
  // Dashes of different patterns are different types: 12, 4 does not match an empty pattern.
  // Reading a member is possible here because a type with a kind is an object.
  if (kind == "dashed") return entry.value("pattern", Json()) == current.value("pattern", Json());
  if (kind == "style") return entry.value("name", Json()) == current.value("name", Json());
  return true;
}

// A stroke style shows its name from the document untranslated, a built-in kind its translated
// label. A null type or an unknown kind shows as Solid.
std::string para_ui::type_label(std::string_view language, const Json& type) {
  const std::optional<std::string> kind = kind_of(type);
  if (kind == "style") return text_of(type.value("name", Json()));
  for (const RuleType& t : k_rule_types)
    if (kind == t.kind) return tr(language, t.label);
  return tr(language, k_rule_types[0].label);
}

namespace {

/// A combo over `types` showing the current one; the value picked, if it differs.
std::optional<Json> type_combo(std::string_view language, ui::Context& ctx, const char* id,
                               const std::vector<BorderType>& types, const Json& current, float width) {
  const std::optional<std::size_t> picked =
      user_combo(ctx, id, type_label(language, current), types.size(),
                 [&](std::size_t i) { return types[i].label; },
                 [&](std::size_t i) { return same_type(types[i].value, current); }, width);
  // Picking the current type again yields nothing, so no field is written. A dashed rule with a
  // pattern other than 12, 4 matches no entry; picking Dashed for it does return a value and
  // replaces that pattern.
  if (!picked || same_type(types[*picked].value, current)) return std::nullopt;
  return types[*picked].value;
}

// The labels are translated here already, while border_types leaves that to its menu. The
// document's stroke styles follow the built-in types.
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

// A dashed type always gets a pattern, because same_type compares patterns to find the current
// entry.
Json rule_type_value(std::string_view kind) {
  Json v{{"kind", std::string(kind)}};
  if (kind == "dashed") v["pattern"] = Json::array({12, 4});
  return v;
}

// Any value other than "ruleBelow" means the rule above, so the dialog starts there without the
// field being set. The result views a constant text and stays valid when the fields change.
std::string_view shown_rule(const Dialog& d) { return d.s("rule") == "ruleBelow" ? "ruleBelow" : "ruleAbove"; }

// Starts from a copy of the base's rule and lays the dialog's fields over it one member at a time.
// With weight 1 and on false in the base and a field "ruleAbove.weight" of 2, the result has
// weight 2 and still on false. The base itself is not touched.
Json assembled_rule(const Dialog& d, std::string_view prefix, const Json& base, std::string_view rule) {
  Json out = Json::object();
  if (base.is_object())
    if (const auto it = base.find(rule); it != base.end() && it->is_object()) out = *it;
  const std::string head = member_field(prefix, rule, "");
  // The length test skips a key that is just the head, which would otherwise write a member with
  // an empty name.
  for (auto it = d.fields.begin(); it != d.fields.end(); ++it)
    if (const std::string& key = it.key(); key.size() > head.size() && key.starts_with(head))
      out[key.substr(head.size())] = *it;
  return out;
}

// Decides which controls respond. A dashed rule without a gap colour has its gap colour enabled
// but its gap tint disabled. The gap flags do not look at "on"; the caller covers that with an
// outer disabled block.
RuleEnables rule_enables(const Json& rule) {
  RuleEnables e;
  e.settings = member_true(rule, "on");
  // The rule is const, so indexing cannot add a missing member; contains has to be asked first.
  const std::optional<Json> type = rule.is_object() && rule.contains("type") ? std::optional(rule["type"]) : std::nullopt;
  // A rule without a type counts as solid and so has no gap.
  const std::string kind = kind_of(type).value_or("solid");
  e.gap_color = kind != "solid";
  const std::string gap = rule.is_object() && rule.contains("gapColor") ? text_of(rule["gapColor"]) : std::string(k_none_swatch);
  e.gap_tint = e.gap_color && gap != k_none_swatch;
  return e;
}

// NaN and infinity become 0, and other values are held between 0 and the maximum weight.
double rule_weight(double typed) { return std::isfinite(typed) ? std::clamp(typed, 0.0, k_rule_max_weight) : 0.0; }

// Turns a percentage into the stored fraction: 35 gives 0.35, 150 gives 1 and -5 gives 0. An entry
// that is not finite becomes 1, the full tint, not 0 as for a weight.
double tint_fraction(double percent) { return std::isfinite(percent) ? std::clamp(percent / 100.0, 0.0, 1.0) : 1.0; }

// Draws the rule chosen in the first combo and writes edits only into the dialog's fields; the
// base stays as it was. The prefix goes in front of the member keys, so different hosts can keep
// the rule's fields under their own names.
void paragraph_rules(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view prefix, const Json& base) {
  if (!ui::in_pass(ctx)) return;
  const std::string& language = app.state.language;
  const engine::DocState* active = app.session.active();
  // Stays null when no document is active. The type list then has no stroke styles, and the colour
  // menus are not drawn.
  const doc::Document* doc = active ? &*active->doc : nullptr;
  // 1.
  const std::string rule(shown_rule(d));
  // Assembled once, before the controls. An edit below goes to the fields, not to this copy, and
  // so reaches the drawn values when the rule is next assembled.
  const Json r = assembled_rule(d, prefix, base, rule);
  const auto field = [&](std::string_view member) { return member_field(prefix, rule, member); };
  // Writes under the same key that assembled_rule strips again, which is how an edit gets back
  // into the rule.
  const auto set = [&](std::string_view member, Json v) { d.fields[field(member)] = std::move(v); };
  // 2.
  {
    const std::array<std::string, 2> which = {tr(language, "Rule Above"), tr(language, "Rule Below")};
    const ui::scope::Id scoped{"rule_which"};
    const bool below = rule == "ruleBelow";
    // The choice is stored without the prefix, where shown_rule reads it. The rest of this call
    // still draws the rule chosen before.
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
  // Covers everything down to the end of the section, but not the rule choice and the On checkbox
  // above, which must work while the rule is off.
  ImGui::BeginDisabled(!en.settings);
  const auto number = [&](std::string_view member, NumField f, float width = k_rule_number_width) {
    return number_at(ctx, f.width(width), field(member), width);
  };
  // Distances are stored as they come from the field, with no limit, so offsets and indents may be
  // negative.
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
  // The rule's name is part of the table id, so the tables for the rules above and below stay
  // apart.
  const std::string salted = fmt::format("rules{}", rule);
  // Four columns hold two pairs of caption and control per row.
  grid(salted.c_str(), 4, [&] {
    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Weight:"));
    // The weight is held to its range again by rule_weight when stored, which also deals with an
    // entry that is not finite.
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
    // Kept in a named string because the swatch call takes only a view of it.
    const std::string text_color = tr(language, "Text Color");
    // Without a stored colour the rule shows the text colour, which is also offered as the extra
    // choice. The gap colour has no such choice and falls back to k_none_swatch.
    swatch("rule_color", "color", r.contains("color") ? text_of(r["color"]) : std::string(k_text_color),
           std::string_view(text_color));
    caption_cell(ctx, language, TR_NOOP("Tint:"));
    // A missing tint leaves the field without a value, while a missing gap tint below shows as
    // 100%.
    const std::optional<double> tint = member_number(r, "tint");
    if (const auto v = number("tint", NumField::number(field("tint"), tint ? std::optional(*tint * 100.0) : std::nullopt,
                                                       "%", 0)))
      set("tint", tint_fraction(*v));

    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Gap Color:"));
    // Nested in the block for the whole section, so a gap control responds only if the rule is on
    // and its own flag is set too.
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
      // The stored value is a boolean, not the entry: index 0, Column, stores true and index 1,
      // Text, stores false. A rule without the member shows Text.
      if (const auto picked = user_combo(ctx, "##width", widths[column ? 0 : 1], widths,
                                         [&](std::size_t i) { return (i == 0) == column; }, k_rule_combo_width))
        set("columnWidth", *picked == 0);
      shown(ctx, field("columnWidth"));
    }
    caption_cell(ctx, language, TR_NOOP("Offset:"));
    // The offset moves the rule up or down and so uses the vertical unit; the indents use the
    // horizontal one.
    measure("offset", vertical(doc));

    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Left Indent:"));
    measure("leftIndent", horizontal(doc));
    caption_cell(ctx, language, TR_NOOP("Right Indent:"));
    measure("rightIndent", horizontal(doc));
  });
  // 4.
  if (rule == "ruleAbove") {
    // Offered for the rule above only. It lies inside the disabled block, so it too needs the rule
    // to be on.
    bool keep = member_true(r, "keepInFrame");
    const ui::scope::Id scoped{field("keepInFrame").c_str()};
    if (ImGui::Checkbox("##keep", &keep)) set("keepInFrame", keep);
    shown(ctx, "rule_keep");
    ImGui::SameLine();
    text_label(ctx, language, tr(language, "Keep In Frame"));
  }
  ImGui::EndDisabled();
}

}  // namespace vt::app_ui::dialogs::style
