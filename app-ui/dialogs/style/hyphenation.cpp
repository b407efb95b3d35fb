/*
 * Edits hyphenation attributes and the list of user exception words. `hyphenation` draws the
 * controls over a base and writes changed values under a caller-given prefix: "p." in the style
 * dialog, none in the local one. There `hyphenation_edits` gathers the changed fields for the
 * `type.para` command, which runs first as a preview and then, once the preview is dropped, for
 * real on confirm. Adding or removing an exception word runs its command at once, so confirming
 * that dialog has nothing left to apply.
 */
#include "app-ui/dialogs/style/hyphenation.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/dialog/numbers.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/scopes.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_local = "hyphenation";
constexpr std::string_view k_dictionary = "userDictionary";
constexpr float k_gap = 4.0f;
constexpr float k_row_gap = 6.0f;
constexpr float k_column_gap = 8.0f;
constexpr float k_check_column_gap = 16.0f;
constexpr float k_dimmed = 0.4f;
constexpr float k_help_size = 10.5f;

// The attributes `hyphenation_edits` looks for. A control whose key is absent here would still
// write its field, but neither the local preview nor the confirm would send it.
constexpr auto k_keys = std::to_array<std::string_view>({
    "hyphenate",
    "hyphMinWord",
    "hyphAfterFirst",
    "hyphBeforeLast",
    "hyphLimit",
    "hyphZone",
    "hyphWeight",
    "hyphCapitalized",
    "hyphLastWord",
    "hyphAcrossColumn",
});

// The prefix is part of the widget identity as well as of the field name, so the two forms share
// no toolkit state.
void hyph_check(ui::Context& ctx, std::string_view language, Dialog& d, std::string_view prefix,
                const Json& base, std::string_view key, std::string_view english) {
  (void)mixed_check(ctx, language, d, prefix, base, key, fmt::format("hy{}{}", prefix, key), false, english);
}

// The weight is stored as a fraction from 0 to 1 and shown as a whole step; `hyph_weight_step`
// converts one way and the division below the other. Drawing alone never rounds a stored weight
// lying between two steps, because a write needs a move or, while unset, a touch.
void weight_slider(ui::Context& ctx, std::string_view language, Dialog& d, std::string_view prefix,
                   const Json& base) {
  const Json weight = prefixed_value(d, prefix, base, "hyphWeight");
  int step = hyph_weight_step(weight);
  text_label(ctx, language, std::string(i18n::tr(language, TR_NOOP("Better Spacing"))));
  ImGui::SameLine();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float line_y = at.y + ImGui::GetFrameHeight() / 2.0f;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ui::Rgba8 muted = ui::to_straight(theme::Tokens::get(ctx).text_muted);
  const ImU32 tick = IM_COL32(muted.r, muted.g, muted.b, muted.a);
  // The ticks lie behind the slider, one per step over the travel of its grab.
  const float grab = ImGui::GetStyle().GrabMinSize / 2.0f + ImGui::GetStyle().FramePadding.x / 2.0f;
  // Both ends are included, so there is one more tick than steps: the first lies `grab` from the
  // left edge, the last `grab` from the right.
  for (int i = 0; i <= k_hyph_weight_steps; ++i) {
    const float x =
        at.x + grab + (k_hyph_slider_width - 2.0f * grab) * static_cast<float>(i) / k_hyph_weight_steps;
    draw->AddLine({x, line_y - k_hyph_tick_height / 2.0f}, {x, line_y + k_hyph_tick_height / 2.0f}, tick);
  }
  // An unset weight still shows a step, `k_hyph_weight_unset`, so dimming tells it from a stored
  // one.
  const bool unset = !weight.is_number();
  if (unset) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, k_dimmed);
  ImGui::SetNextItemWidth(k_hyph_slider_width);
  const ui::scope::Id scoped{fmt::format("hy{}weight", prefix).c_str()};
  const bool moved =
      ImGui::SliderInt("##weight", &step, 0, k_hyph_weight_steps, "", ImGuiSliderFlags_AlwaysClamp);
  // `SliderInt` reports no change when a click lands on the step already shown. While the weight
  // is unset, that click must still be able to choose the step, so a touch stores it too.
  const bool touched = ImGui::IsItemClicked() || ImGui::IsItemDeactivated();
  control::add_shown_field(ctx, fmt::format("hy{}weight", prefix),
                           {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                            {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
  if (unset) ImGui::PopStyleVar();
  if (moved || (unset && touched))
    prefixed_set(d, prefix, "hyphWeight", Json(static_cast<double>(step) / k_hyph_weight_steps));
  ImGui::SameLine();
  text_label(ctx, language, std::string(i18n::tr(language, TR_NOOP("Fewer Hyphens"))));
}

geom::Unit unit_of(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  return active ? active->doc->settings.horizontal_units : geom::Unit::points;
}

void local_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const Json base = d.field_or("current", Json::object());
  hyphenation(app.state.language, ctx, d, "", base, unit_of(app));
  ImGui::Dummy({0.0f, k_row_gap});
  (void)widgets::check(ctx, d, "preview", app.tr("Preview"));
  // Runs after the controls, so a change made in this frame is previewed at once, and before the
  // status, so a failure shows in the same frame.
  hyphenation_preview(app, d);
  if (const Json* status = d.field("status"); status && status->is_string()) {
    ImGui::Dummy({0.0f, k_row_gap});
    text_label(ctx, app.state.language, status->get<std::string>(), theme::Tokens::get(ctx).danger);
  }
}

Outcome confirm_local(AppCore& app, Dialog d) {
  // The preview goes first, so that the command acts on the document as it was and not on top of
  // the previewed change.
  drop_preview(app, d);
  Json edits = hyphenation_edits(d);
  // No field was touched, so the dialog closes without running a command.
  if (edits.empty()) return closed(Json(nullptr));
  Outcome r = app.run("type.para", Json{{"attrs", std::move(edits)}});
  if (r) return closed(std::move(r));
  return kept_open(app, std::move(d), std::move(r.error()));
}

void dictionary_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  user_dictionary(app, ctx, d);
}

}  // namespace

std::span<const std::string_view> hyphenation_keys() noexcept {
  return k_keys;
}

// A typed 2.5 becomes 3 if the row's range allows it; a value that is not finite becomes
// `row.lowest`.
std::uint64_t hyph_count_value(const HyphCount& row, double v) noexcept {
  return count_value(v, row.lowest, row.highest);
}

double hyph_zone_value(double points) noexcept {
  // NaN would pass through the clamp unchanged, so it is caught first, together with the
  // infinities. A finite -3 goes on to the clamp and gives 0.
  if (!std::isfinite(points)) return k_hyph_zone_fallback;
  return std::clamp(points, 0.0, k_hyph_zone_highest);
}

int hyph_weight_step(const Json& weight) noexcept {
  if (!weight.is_number()) return k_hyph_weight_unset;
  const double v = weight.get<double>() * k_hyph_weight_steps;
  // Tested after the multiplication, so a huge weight that overflows is covered as well. NaN fails
  // `v > 0` and gives 0.
  if (!std::isfinite(v)) return v > 0 ? k_hyph_weight_steps : 0;
  // A weight of 1.5 gives the last step and -1 gives 0. The clamp precedes the cast because
  // converting a double beyond the range of int is undefined.
  return static_cast<int>(std::clamp(std::round(v), 0.0, static_cast<double>(k_hyph_weight_steps)));
}

void hyphenation(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view prefix,
                 const Json& base, geom::Unit unit) {
  hyph_check(ctx, language, d, prefix, base, "hyphenate", TR_NOOP("Hyphenate"));
  ImGui::Dummy({0.0f, k_gap});
  // Padding applies on both sides of a cell, so half on each makes the full gap between
  // neighbours. The pop stands outside the `if` because the push has happened even when
  // `BeginTable` returns false.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_column_gap / 2.0f, k_row_gap / 2.0f});
  if (ImGui::BeginTable(fmt::format("hyph{}", prefix).c_str(), 3, ImGuiTableFlags_SizingFixedFit)) {
    for (const HyphCount& row : k_hyph_counts) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      text_label(ctx, language, std::string(i18n::tr(language, row.caption)));
      ImGui::TableNextColumn();
      const Json v = prefixed_value(d, prefix, base, row.key);
      // Anything but a number reaches the field as none, and nothing is stored until the user
      // enters a value.
      const std::optional<double> shown = v.is_number() ? std::optional(v.get<double>()) : std::nullopt;
      if (const std::optional<double> typed = app_ui::widgets::spin_number(
              ctx, fmt::format("hy{}{}", prefix, row.key), shown, "", 0, k_hyph_field_width))
        prefixed_set(d, prefix, row.key, Json(hyph_count_value(row, *typed)));
      ImGui::TableNextColumn();
      text_label(ctx, language, std::string(i18n::tr(language, row.unit)));
    }
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    text_label(ctx, language, std::string(i18n::tr(language, TR_NOOP("Hyphenation Zone:"))));
    ImGui::TableNextColumn();
    const Json zone = prefixed_value(d, prefix, base, "hyphZone");
    const std::optional<double> shown = zone.is_number() ? std::optional(zone.get<double>()) : std::nullopt;
    if (const std::optional<double> typed = app_ui::widgets::spin_measure(
            ctx, fmt::format("hy{}zone", prefix), shown, unit, k_hyph_field_width))
      prefixed_set(d, prefix, "hyphZone", Json(hyph_zone_value(*typed)));
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  ImGui::Dummy({0.0f, k_row_gap});
  weight_slider(ctx, language, d, prefix, base);
  ImGui::Dummy({0.0f, k_row_gap});
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_check_column_gap / 2.0f, k_gap / 2.0f});
  if (ImGui::BeginTable(fmt::format("hyphc{}", prefix).c_str(), 2, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    hyph_check(ctx, language, d, prefix, base, "hyphCapitalized", TR_NOOP("Hyphenate Capitalized Words"));
    ImGui::TableNextColumn();
    hyph_check(ctx, language, d, prefix, base, "hyphLastWord", TR_NOOP("Hyphenate Last Word"));
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    hyph_check(ctx, language, d, prefix, base, "hyphAcrossColumn", TR_NOOP("Hyphenate Across Column"));
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

// Copies only fields that exist, so attributes the user left alone stay out of the command. Keys
// are looked up without a prefix; edits under "p." are not found here.
Json hyphenation_edits(const Dialog& d) {
  Json out = Json::object();
  for (const std::string_view key : k_keys)
    if (const Json* f = d.field(key)) out[std::string(key)] = *f;
  return out;
}

// Brings the document in line with the fields on each call. Unticked, it drops a live preview;
// ticked, it begins an interaction if none is alive, and later edits reuse it with new parameters.
void hyphenation_preview(AppCore& app, Dialog& d) {
  const bool previewing = preview_alive(app, d);
  if (!d.b("preview")) {
    if (previewing) drop_preview(app, d);
    return;
  }
  Json params{{"attrs", hyphenation_edits(d)}};
  // Unchanged edits are not sent again. The order matters: "_previewed" is dereferenced only while
  // a preview is alive, and it is set below as soon as one begins.
  if (previewing && *d.field("_previewed") == params) return;
  // Parameters that failed are not retried until an edit changes them; otherwise each frame would
  // begin an interaction, fail and drop it again.
  if (const Json* failed = d.field("previewFailed"); failed && *failed == params) return;
  if (!previewing) {
    // A failure to begin does not set "previewFailed", so the next frame tries again.
    if (engine::Outcome begun = app.session.begin_interaction(k_hyph_preview_label); !begun) {
      d.fields["status"] = begun.error().text();
      return;
    }
    mark_previewed_document(app, d, k_hyph_preview_label);
  }
  d.fields["_previewed"] = params;
  if (engine::Outcome shown = app.session.preview("type.para", params); !shown) {
    // The document goes back to where it was before the interaction.
    drop_preview(app, d);
    d.fields["status"] = shown.error().text();
    d.fields["previewFailed"] = std::move(params);
    return;
  }
  // Success clears the message and the remembered parameters of an earlier failure.
  d.fields.erase("status");
  d.fields.erase("previewFailed");
}

// Blank input is ignored. The field is emptied only on success, so a refused word stays there to
// be corrected.
void add_user_word(AppCore& app, Dialog& d) {
  const std::string word(trim_blanks(d.s("word")));
  if (word.empty()) return;
  if (Outcome r = app.run("hyphenation.addException", Json{{"word", word}}); r)
    d.fields["word"] = "";
  else
    app.status_error("User Dictionary", r.error());
}

// A failed command or a reply that is not an array reads as an empty list.
Json user_words(AppCore& app) {
  engine::CmdResult listed = app.session.execute("hyphenation.list", Json::object());
  return listed && listed->is_array() ? std::move(*listed) : Json::array();
}

void user_dictionary(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::string& language = app.state.language;
  widgets::heading(ctx, language, app.tr("Hyphenation Exceptions"));
  {
    rtl::WidgetArea a{
        .context = ctx, .style = {.color = theme::Tokens::get(ctx).text_muted}, .language = language};
    a.style.size = k_help_size;
    a.wrap = rtl::WrapMode::wrap;
    rtl::label(
        a,
        app.tr(
            "Type a word with ~ at each allowed break (ex~am~ple); without ~ the word is never hyphenated."));
  }
  (void)widgets::text_field_named(ctx, d, "word", k_user_word_width, app.tr("Word"));
  const std::string add = app.tr("Add");
  if (ImGui::GetContentRegionAvail().x >
      ImGui::CalcTextSize(add.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x)
    ImGui::SameLine();
  if (ImGui::Button(rtl::Shown(ctx, add).c_str())) add_user_word(app, d);
  // Fetched after the Add button, so a word added in this frame can already be listed. The loop
  // runs over this local value, so a Remove does not disturb it and the row goes at the next
  // fetch.
  const Json words = user_words(app);
  const ui::ScrollArea scroll(ctx, "user_dictionary_words", 0.0f, k_user_list_height);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The Remove buttons share one label, so the index gives each its own id.
    const ui::scope::Id row{static_cast<int>(i)};
    const std::string word = words[i].is_string() ? words[i].get<std::string>() : std::string();
    text_label(ctx, language, word);
    ImGui::SameLine();
    if (ImGui::SmallButton(rtl::Shown(ctx, app.tr("Remove")).c_str()))
      (void)app.run("hyphenation.removeException", Json{{"word", word}});
  }
}

void add_hyphenation_section(SectionTable& table) {
  // Changes stay in the style dialog's "p." fields; without a paragraph base, null is passed and
  // untouched attributes read as unset.
  table.emplace("hyph", [](const SectionContext& s) {
    hyphenation(s.app.state.language, s.ctx, s.d, k_para_prefix, s.para_base ? *s.para_base : Json(nullptr),
                s.doc.settings.horizontal_units);
  });
}

void add_hyphenation_dialogs(BodyTable& bodies) {
  bodies.emplace(std::string(k_local), local_body);
  bodies.emplace(std::string(k_dictionary), dictionary_body);
}

void add_hyphenation_confirms(ConfirmTable& confirms) {
  confirms.emplace(std::string(k_local), confirm_local);
  confirms.emplace(std::string(k_dictionary), [](AppCore&, Dialog) { return closed(Json(nullptr)); });
}

}  // namespace vt::app_ui::dialogs::style
