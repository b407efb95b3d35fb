/*
 * Draws the ruby settings in three sections and, in ruby_dialog, a dialog of their own around
 * them. The rows read and write the dialog through the CharFields they are given, and in the ruby
 * dialog the edits stay there until ruby_params collects them for the command. ruby_dialog makes
 * its CharFields from the "base" field, draws the reading and the section list, then passes the id
 * in the "section" field to section_ui, which draws the body beside the list.
 */
#include "base/json.h"

#include "app-ui/dialogs/style_cjk/ruby.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style_cjk/fields.h"
#include "app-ui/dialogs/style_cjk/sections.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs::style_cjk {
namespace {

using Json = base::json::Value;
using Choices = std::vector<std::pair<Json, std::string>>;

constexpr float k_note_size = 11.0f;

// Each pair is the stored value and its English label. The table is built on the first call and
// shared by later ones. The stored strings are sent to "type.ruby" unchanged, so renaming one here
// changes what the command receives.
const Choices& types() {
  static const Choices c{{Json("perCharacter"), TR_NOOP("Per-Character Ruby")}, {Json("group"), TR_NOOP("Group Ruby")}};
  return c;
}
const Choices& alignments() {
  static const Choices c{{Json("left"), TR_NOOP("Left/Top")},        {Json("center"), TR_NOOP("Centered")},
                         {Json("right"), TR_NOOP("Right/Bottom")},   {Json("fullJustify"), TR_NOOP("Full Justify")},
                         {Json("jis"), TR_NOOP("1-2-1 (JIS) Rule")}, {Json("equalAki"), TR_NOOP("Equal Aki")},
                         {Json("oneAki"), TR_NOOP("1 Ruby Character Aki")}};
  return c;
}
const Choices& positions() {
  static const Choices c{{Json("aboveRight"), TR_NOOP("Above/Right")}, {Json("belowLeft"), TR_NOOP("Below/Left")}};
  return c;
}
const Choices& overhangs() {
  static const Choices c{{Json("none"), TR_NOOP("None")},
                         {Json("oneRuby"), TR_NOOP("1 Ruby Character")},
                         {Json("halfRuby"), TR_NOOP("1/2 Ruby Character")},
                         {Json("oneChar"), TR_NOOP("1 Parent Character")},
                         {Json("halfChar"), TR_NOOP("1/2 Parent Character")},
                         {Json("noLimit"), TR_NOOP("Unlimited")}};
  return c;
}
const Choices& spacings() {
  static const Choices c{{Json("noAdjustment"), TR_NOOP("No Adjustment")},
                         {Json("bothSides"), TR_NOOP("Both Sides")},
                         {Json("aki121"), TR_NOOP("1-2-1 Aki")},
                         {Json("equalAki"), TR_NOOP("Equal Aki")},
                         {Json("fullJustify"), TR_NOOP("Full Justify")}};
  return c;
}

}  // namespace

void ruby_placement(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields) {
  {
    // The braces end this grid before the subheading is drawn. The second grid lasts to the end of
    // the function, so its early return skips nothing but its own two rows.
    const Grid grid("cjkrubyplace");
    if (grid.open()) {
      grid.row(ctx, language, TR_NOOP("Ruby Type:"));
      choice_row(language, ctx, d, fields, "rubyType", types());
      grid.row(ctx, language, TR_NOOP("Alignment:"));
      choice_row(language, ctx, d, fields, "rubyAlignment", alignments());
      grid.row(ctx, language, TR_NOOP("Position:"));
      choice_row(language, ctx, d, fields, "rubyPosition", positions());
    }
  }
  sub_heading(ctx, language, TR_NOOP("Offset from Parent"));
  const Grid grid("cjkrubyoffset");
  if (!grid.open()) return;
  grid.row(ctx, language, TR_NOOP("Across the Line:"));
  // Across the line is the Y offset and along it the X offset. Both have the factor 1 here and in
  // ruby_args, so 2 pt is sent as 2.
  number_row(ctx, d, fields, "rubyYOffset", " pt", 1.0, -1000.0, 1000.0);
  grid.row(ctx, language, TR_NOOP("Along the Line:"));
  number_row(ctx, d, fields, "rubyXOffset", " pt", 1.0, -1000.0, 1000.0);
}

void ruby_font(AppCore& app, ui::Context& ctx, Dialog& d, const style::CharFields& fields) {
  const std::string& language = app.state.language;
  {
    const Grid grid("cjkrubyfont");
    if (grid.open()) {
      font_fields(app, ctx, d, fields, "rubyFont", "rubyFontStyle", true);
      grid.row(ctx, language, TR_NOOP("Size:"));
      (void)char_auto_number(ctx, d, fields, "rubyFontSize", " pt", 1.0, 0.1, 1296.0);
      grid.row(ctx, language, TR_NOOP("Horizontal Scale:"));
      // The scales are held as fractions and shown in percent: a stored 0.5 reads as 50%, and
      // ruby_params multiplies by the same 100 to send 50. The two factors have to change
      // together.
      number_row(ctx, d, fields, "rubyXScale", "%", 100.0, 1.0, 1000.0);
      grid.row(ctx, language, TR_NOOP("Vertical Scale:"));
      number_row(ctx, d, fields, "rubyYScale", "%", 100.0, 1.0, 1000.0);
    }
  }
  check_row(language, ctx, d, fields, "rubyOpenTypePro", TR_NOOP("Use OpenType Pro Ruby Glyphs"));
  gap(k_check_gap);
  {
    const Grid grid("cjkrubytcy");
    if (grid.open()) {
      grid.row(ctx, language, TR_NOOP("Tate-chu-yoko Digits:"));
      (void)char_count(ctx, d, fields, "rubyAutoTcyDigits", 0, 9);
    }
  }
  check_row(language, ctx, d, fields, "rubyAutoTcyIncludeRoman", TR_NOOP("Include Roman Characters"));
  check_row(language, ctx, d, fields, "rubyAutoTcyAutoScale", TR_NOOP("Fit to Width"));
}

void ruby_longer(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields) {
  {
    const Grid grid("cjkrubylonger");
    if (grid.open()) {
      grid.row(ctx, language, TR_NOOP("Ruby Overhang:"));
      choice_row(language, ctx, d, fields, "rubyOverhangAmount", overhangs());
      grid.row(ctx, language, TR_NOOP("Parent Character Spacing:"));
      choice_row(language, ctx, d, fields, "rubyParentSpacing", spacings());
    }
  }
  gap(k_check_gap);
  check_row(language, ctx, d, fields, "rubyAutoScaling", TR_NOOP("Shrink Ruby Width Automatically"));
  {
    const Grid grid("cjkrubyscale");
    if (grid.open()) {
      grid.row(ctx, language, TR_NOOP("Minimum Scale:"));
      // The row is enabled only when the value is exactly true; false and null both grey it out.
      // The number itself is left alone, so a minimum edited earlier is still sent on OK.
      ImGui::BeginDisabled(fields.get(d, "rubyAutoScaling") != Json(true));
      number_row(ctx, d, fields, "rubyScalingMin", "%", 100.0, 10.0, 100.0);
      ImGui::EndDisabled();
    }
  }
  check_row(language, ctx, d, fields, "rubyAutoAlign", TR_NOOP("Auto Align at Line Start/End"));
}

void ruby_dialog(AppCore& app, ui::Context& ctx, Dialog& d) {
  // 1.
  const engine::DocState* active = app.session.active();
  // Needed before anything is drawn, since the section body at the end takes the active document
  // by reference.
  if (!active) return;
  const std::string& language = app.state.language;
  // 2.
  const Json base = d.field("base") ? *d.field("base") : Json(nullptr);
  // Works on a copy of "base", or on null when the field is missing, so the values underneath stay
  // the same while the rows write into the dialog during this frame.
  const style::CharFields fields{base, false};
  // 3.
  style::text_label(ctx, language, tr(language, TR_NOOP("Ruby:")));
  ImGui::SameLine();
  (void)widgets::text_field_named(ctx, d, "text", k_ruby_text_width, app.tr("Ruby"));
  mark_item(ctx, "rubyText");
  // 4.
  style::text_label(ctx, language, tr(language, TR_NOOP("Set over the selected text; empty removes it.")),
                    theme::Tokens::get(ctx).text_muted, k_note_size);
  // 5.
  gap(k_heading_gap);
  // An item without height that keeps the content at least this wide, whichever section is shown.
  ImGui::Dummy({k_ruby_body_width, 0.0f});
  // 6.
  const std::span<const widgets::Section> list = ruby_sections();
  {
    // The list's child has to end before SameLine is called, otherwise SameLine would act inside
    // the child and not place the separator beside it.
    const ui::scope::Child side("ruby_sections", {k_ruby_list_width, k_ruby_row_height});
    (void)widgets::section_list(language, ctx, d, false, std::vector(list.begin(), list.end()));
  }
  ImGui::SameLine();
  // A vertical separator is as tall as the current line, and SameLine has just carried over the
  // height of the list.
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
  const ui::scope::Child body("ruby_section", {0.0f, k_ruby_row_height});
  // A copy, because section_ui gets a view of this string together with the dialog it may change.
  const std::string section = d.s("section");
  // An empty or unlisted id shows the first section, "cjk.rubyPlacement", without changing the
  // stored field.
  section_ui(app, ctx, d, lists(list, section) ? std::string_view(section) : list.front().id, fields, nullptr,
             *active->doc);
}

}  // namespace vt::app_ui::dialogs::style_cjk
