/*
 * Draws the justification settings as a four-column table, checks the edited limits, and sends the
 * local dialog's edits to the engine. An entry goes into the dialog's own fields and never into
 * the base object, which stands in for keys that have no field. On OK, confirm_local runs
 * check_justification first and then sends only the fields that exist, so untouched settings stay
 * out of the command. The paragraph style dialog shares the drawing and the check through its
 * prefix, over a base resolved from the active document's styles.
 */
#include "app-ui/dialogs/style/justification.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/chrome/controls/text/composer.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_dialog = "justification";
constexpr float k_column_gap = 8.0f;
constexpr float k_row_gap = 6.0f;
constexpr double k_default_auto_leading = 1.2;

// confirm_local copies only these names out of the dialog's fields, so helper fields such as
// "current" and "justifyError" never enter the command. The first nine must stay equal to the keys
// of k_justify_limits joined with each suffix ("wordSpace" + "Min"); a setting drawn under a name
// absent here would be edited but not sent.
constexpr auto k_keys = std::to_array<std::string_view>({
    "wordSpaceMin",
    "wordSpaceDesired",
    "wordSpaceMax",
    "letterSpaceMin",
    "letterSpaceDesired",
    "letterSpaceMax",
    "glyphScaleMin",
    "glyphScaleDesired",
    "glyphScaleMax",
    "autoLeading",
    "singleWordJustify",
    "composer",
    "kashidas",
    "koreanCharBreaks",
});

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> k_single_word{{
    {"fullyJustified", TR_NOOP("Full Justify")},
    {"left", TR_NOOP("Align Left")},
    {"center", TR_NOOP("Align Center")},
    {"right", TR_NOOP("Align Right")},
}};

/// A percentage field of a fraction-valued key: its entry divided by 100, or none.
std::optional<double> percent_field(ui::Context& ctx, const Json& value, std::string_view key) {
  const std::optional<double> shown =
      value.is_number() ? std::optional(value.get<double>() * 100.0) : std::nullopt;
  return app_ui::widgets::NumField::number(fmt::format("ps{}", key), shown, "%", 0)
      .width(k_justify_field_width)
      .show(ctx);
}

// Leaves the table in the new row's caption cell, so the caller has to move to the next column
// before drawing its control.
void row_caption(ui::Context& ctx, std::string_view language, std::string_view english) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  text_label(ctx, language, std::string(i18n::tr(language, english)));
}

/// The local dialog: its fields carry no prefix and read from "current".
void local_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const Json base = d.field_or("current", Json::object());
  justification(app.state.language, ctx, d, "", base);
}

Outcome confirm_local(AppCore& app, Dialog d) {
  const Json base = d.field_or("current", Json::object());
  // Nothing is sent while a limit is refused. The field gets its own copy of the message before
  // kept_open takes the original by move; justification() draws it from that field.
  if (std::optional<std::string> error = check_justification(d, "", base)) {
    d.fields["justifyError"] = *error;
    return kept_open(app, std::move(d), std::move(*error));
  }
  Json attrs = Json::object();
  for (const std::string_view key : k_keys)
    if (const Json* f = d.field(key)) attrs[std::string(key)] = *f;
  // With no edited field there is nothing to apply: the dialog closes with a null result and
  // type.para is not run.
  if (attrs.empty()) return closed(Json(nullptr));
  return closed(app.run("type.para", Json{{"attrs", std::move(attrs)}}));
}

}  // namespace

std::span<const std::string_view> justification_keys() noexcept {
  return k_keys;
}

double auto_leading_value(double percent) noexcept {
  // The finite test has to come first, because std::clamp hands NaN back unchanged. The fallback
  // is already a fraction and skips the division. 650 is clamped to 500 and returned as 5.0; -20
  // becomes 0.0.
  if (!std::isfinite(percent)) return k_default_auto_leading;
  return std::clamp(percent, k_auto_leading_lowest, k_auto_leading_highest) / 100.0;
}

void justification(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view prefix,
                   const Json& base) {
  // A table takes its cell padding when it begins, so the push precedes BeginTable. Padding
  // applies on both sides of a cell, hence the halves. The pop stands outside the if because the
  // push happens whether or not the table opens.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_column_gap / 2.0f, k_row_gap / 2.0f});
  if (ImGui::BeginTable("psj", 4, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    for (const std::string_view head : {TR_NOOP("Minimum"), TR_NOOP("Desired"), TR_NOOP("Maximum")}) {
      ImGui::TableNextColumn();
      text_label(ctx, language, std::string(i18n::tr(language, head)));
    }
    for (const JustifyLimit& line : k_justify_limits) {
      row_caption(ctx, language, line.caption);
      for (const std::string_view suffix : k_justify_suffixes) {
        ImGui::TableNextColumn();
        const std::string key = fmt::format("{}{}", line.key, suffix);
        if (const std::optional<double> v = percent_field(ctx, prefixed_value(d, prefix, base, key), key))
          prefixed_set(d, prefix, key, Json(*v / 100.0));
      }
    }
    row_caption(ctx, language, TR_NOOP("Auto Leading:"));
    ImGui::TableNextColumn();
    if (const std::optional<double> v =
            percent_field(ctx, prefixed_value(d, prefix, base, "autoLeading"), "autoLeading"))
      prefixed_set(d, prefix, "autoLeading", Json(auto_leading_value(*v * 100.0)));

    row_caption(ctx, language, TR_NOOP("Single Word Justification:"));
    ImGui::TableNextColumn();
    {
      const Json v = prefixed_value(d, prefix, base, "singleWordJustify");
      const std::string current = v.is_string() ? v.get<std::string>() : std::string();
      // Stays empty for a missing or unknown value, so the closed combo shows no choice instead of
      // a wrong one.
      std::string face;
      for (const auto& [value, text] : k_single_word)
        if (value == current) face = i18n::tr(language, text);
      const ui::scope::Id scoped{"pssingleWordJustify"};
      ImGui::SetNextItemWidth(3.0f * k_justify_field_width);
      if (ImGui::BeginCombo("##choice", face.c_str())) {
        // A click on the entry already in force also writes the field, which turns an inherited
        // value into an edit that confirm_local sends.
        for (const auto& [value, text] : k_single_word)
          if (ImGui::Selectable(rtl::Shown(ctx, std::string(i18n::tr(language, text))).c_str(),
                                value == current))
            prefixed_set(d, prefix, "singleWordJustify", Json(std::string(value)));
        ImGui::EndCombo();
      }
    }

    row_caption(ctx, language, TR_NOOP("Composer:"));
    ImGui::TableNextColumn();
    {
      // `name` is a view into v's string, so v has to remain a named local while `name` is in use.
      // A null value lights neither choice below, yet a click on either still has a composer name
      // to store.
      const Json v = prefixed_value(d, prefix, base, "composer");
      const std::optional<std::string_view> name =
          v.is_string() ? std::optional<std::string_view>(v.get_ref<const std::string&>()) : std::nullopt;
      const auto [single, multi_name, single_name] = panels::properties::typography::composer_choice(name);
      const std::string multi_store(multi_name), single_store(single_name);
      const ui::scope::Id scoped{"pscomposer"};
      if (ImGui::Selectable(
              rtl::Shown(ctx, std::string(i18n::tr(language, TR_NOOP("Paragraph Composer")))).c_str(),
              !v.is_null() && !single, 0, ImGui::CalcTextSize("Single-line Composer   ")))
        prefixed_set(d, prefix, "composer", Json(multi_store));
      ImGui::TableNextColumn();
      if (ImGui::Selectable(
              rtl::Shown(ctx, std::string(i18n::tr(language, TR_NOOP("Single-line Composer")))).c_str(),
              !v.is_null() && single, 0, ImGui::CalcTextSize("Single-line Composer   ")))
        prefixed_set(d, prefix, "composer", Json(single_store));
      // GetItemRectMin and GetItemRectMax refer to the item drawn last, so this must directly
      // follow the Single-line choice.
      control::add_shown_field(ctx, "pscomposerSingle",
                               {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
    }

    row_caption(ctx, language, TR_NOOP("Insert Kashidas:"));
    ImGui::TableNextColumn();
    (void)mixed_check(ctx, language, d, prefix, base, "kashidas", "pskashidas", true,
                      TR_NOOP("In justified Arabic text"));

    row_caption(ctx, language, TR_NOOP("Korean Line Breaks:"));
    ImGui::TableNextColumn();
    (void)mixed_check(ctx, language, d, prefix, base, "koreanCharBreaks", "pskoreanCharBreaks", false,
                      TR_NOOP("Between syllables (not only at spaces)"));
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  if (const Json* error = d.field("justifyError"); error && error->is_string()) {
    ImGui::Dummy({0.0f, k_row_gap});
    text_label(ctx, language, error->get<std::string>(), theme::Tokens::get(ctx).danger);
  }
}

std::optional<std::string> check_justification(const Dialog& d, std::string_view prefix, const Json& base) {
  for (const JustifyLimit& line : k_justify_limits) {
    // Percentages in Min, Desired, Max order, edited or inherited. A limit with neither is left
    // out and its neighbours are compared directly: with Desired missing, Minimum is held against
    // Maximum.
    std::vector<double> collected;
    bool edited = false;
    for (const std::string_view suffix : k_justify_suffixes) {
      const std::string key = fmt::format("{}{}", line.key, suffix);
      if (const Json* f = d.field(fmt::format("{}{}", prefix, key))) {
        edited = true;
        // A field that holds null or text becomes NaN and is refused here; it does not fall back
        // to the base.
        const double percent = f->is_number() ? f->get<double>() * 100.0 : NAN;
        if (!std::isfinite(percent)) return fmt::format("Justification: {} is not a number", line.label);
        // The range is tested on whole percents, halves rounding away from zero: for letter
        // spacing, -100.4 counts as -100 and passes, while -100.5 counts as -101 and is refused.
        // The order test below gets the unrounded figure.
        const double rounded = std::round(percent);
        if (rounded < line.lowest || rounded > line.highest)
          return fmt::format("Justification: {} must be between {}% and {}%", line.label, line.lowest,
                             line.highest);
        collected.push_back(percent);
      } else if (base.is_object()) {
        if (const auto it = base.find(key); it != base.end() && it->is_number())
          collected.push_back(it->get<double>() * 100.0);
      }
    }
    // A line without edits is passed over even if its inherited values are out of order, so they
    // do not block OK on an unrelated change.
    if (!edited || collected.size() < 2) continue;
    // The slack absorbs rounding from turning fractions into percents: 1.1 * 100.0 comes out
    // slightly above 110, and a difference that small must not count as disorder.
    for (std::size_t i = 1; i < collected.size(); ++i)
      if (collected[i - 1] > collected[i] + k_justify_order_slack)
        return fmt::format("Justification: {} needs Minimum \u2264 Desired \u2264 Maximum", line.label);
  }
  return std::nullopt;
}

Json paragraph_style_justification_base(const AppCore& app, const Dialog& d) {
  const engine::DocState* active = app.session.active();
  if (!active) return Json(nullptr);
  const doc::Styles& styles = *active->doc->styles;
  const std::string name = d.s("name");
  // A new style has no stored attributes yet, so its values come from the parent chosen in the
  // dialog alone.
  if (d.b("new")) return styles.resolve_para_style(d.s("basedOn")).first.serialize();
  const doc::ParagraphStyle* style = styles.para(name);
  std::string based_on = d.s("basedOn");
  // The dialog's parent wins; the stored one steps in only when the dialog's is empty, and a style
  // without a parent leaves the string empty.
  if (based_on.empty() && style) based_on = style->based_on.value_or("");
  // A reset leaves out the style's own attributes, so the limits are checked against the parent's
  // values. This test must precede the next one, which would bring those attributes back in.
  if (d.b("resetToBase")) return styles.resolve_para_style(based_on).first.serialize();
  if (style) return style_over(styles, based_on, style->para, style->chars).first.serialize();
  return styles.resolve_para_style(name).first.serialize();
}

std::optional<std::string> check_paragraph_style_justification(const AppCore& app, const Dialog& d) {
  return check_justification(d, k_para_prefix, paragraph_style_justification_base(app, d));
}

void add_justification_section(SectionTable& table) {
  table.emplace("justify", [](const SectionContext& s) {
    justification(s.app.state.language, s.ctx, s.d, k_para_prefix,
                  s.para_base ? *s.para_base : Json(nullptr));
  });
}

void add_justification_dialog(BodyTable& bodies) {
  bodies.emplace(std::string(k_dialog), local_body);
}
void add_justification_confirm(ConfirmTable& confirms) {
  confirms.emplace(std::string(k_dialog), confirm_local);
}

}  // namespace vt::app_ui::dialogs::style
