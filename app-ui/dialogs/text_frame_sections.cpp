// The Text Frame Options body: the section list beside the chosen section (General, Baseline
// Options, Auto-Size, Column Rules), the inset link and the auto-size reference proxy. The body
// only writes fields; nothing reaches the document before OK.

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/object_dialogs.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/painter.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using widgets::Entry;

constexpr float k_min_width = 560.0f;
// The section list and the section body share this height, so the dialog does not change size when
// another section is chosen.
constexpr float k_row_height = 330.0f;
constexpr float k_section_list_width = 130.0f;
constexpr float k_field_width = 70.0f;
constexpr float k_across = 8.0f;
constexpr float k_down = 6.0f;
/// Where an inset field starts after the start of its label, in the first and second column.
constexpr float k_inset_first = 56.0f;
constexpr float k_inset_second = 44.0f;
constexpr float k_link_width = 22.0f;
constexpr float k_link_height = 21.0f;
// The proxy is 46 square because its centres lie at 5, 23 and 41 (inset 5, step 18) with 5 left
// over at the far edge. The outer squares, 8 wide, then span 1 to 9 and 37 to 45 and stay inside.
// A change to one of these sizes has to keep that sum.
constexpr float k_proxy_side = 46.0f;
constexpr float k_proxy_inset = 5.0f;
constexpr float k_proxy_step = 18.0f;
constexpr float k_square = 8.0f;
/// A square's click area reaches this far beyond it.
constexpr float k_square_reach = 2.0f;

// Aligns the text with the framed widgets that follow on the same row; plain text would sit higher
// than the text inside the fields.
void label(AppCore& app, ui::Context& ctx, std::string text) {
  ImGui::AlignTextToFramePadding();
  rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text},
                             .language = app.state.language},
             std::move(text));
}

/// Lists the last item for scripts ("tfo:" and the field key) and names it for assistive tools.
void listed(ui::Context& ctx, std::string_view key, std::string name, ui::access::Role role) {
  // ImGui reports the rectangle and id of the last item submitted, so this must be called straight
  // after the widget, with no other item between.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const ui::Rect rect{{a.x, a.y}, {b.x, b.y}};
  ui::rects::record(ctx, ImGui::GetItemID(), rect);
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = role, .label = std::move(name)});
  // The gutter field, for example, is listed as "tfo:gutter".
  control::add_shown_field(ctx, fmt::format("tfo:{}", key), rect);
}

/// A 70-point text field over `key`, named by its label.
void field(ui::Context& ctx, Dialog& d, std::string_view key, const std::string& caption) {
  (void)widgets::text_field(ctx, d, key, k_field_width);
  // The caption doubles as the accessible name without its colon: "Gutter:" is published as
  // "Gutter".
  listed(ctx, key, widgets::without_colons(caption), ui::access::Role::text_field);
}

// Each entry pairs the value stored in the field with the caption displayed for it. Pass
// translated as false when the captions are names from the document, which must appear as they
// were written.
void combo(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view key, const std::vector<Entry>& entries,
           const std::string& caption, bool translated = true) {
  // Gives each list its own ID scope, so that lists in the same section do not share ImGui ids.
  const ui::scope::Id scoped{std::string(key).c_str()};
  if (translated) (void)widgets::translated_combo(app.state.language, ctx, d, key, entries);
  else (void)widgets::combo(ctx, d, key, entries);
  listed(ctx, key, widgets::without_colons(caption), ui::access::Role::combo_box);
}

/// The box is what is listed, not its caption beside it.
void check(ui::Context& ctx, Dialog& d, std::string_view key, const std::string& caption) {
  // The position is taken before the widget is drawn, because drawing moves the cursor. The box is
  // a square one frame height wide starting here.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float side = ImGui::GetFrameHeight();
  // The id is worked out from the key in the ID scope that is current when the widget is drawn, as
  // the last item's rectangle would not serve for the box alone.
  const ui::WidgetId id = ImGui::GetID(fmt::format("##{}", key).c_str());
  (void)widgets::check(ctx, d, key, caption);
  const ui::Rect rect{{at.x, at.y}, {at.x + side, at.y + side}};
  ui::rects::record(ctx, id, rect);
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::check_box, .label = caption});
  control::add_shown_field(ctx, fmt::format("tfo:{}", key), rect);
}

/// A table of `columns` cells a row, 8 across and 6 down apart.
template <class F>
void grid(const char* id, int columns, F&& rows) {
  // ImGui applies the padding on both sides of a cell, so two neighbours add up: half of 8 and
  // half of 6 on each side give the full gaps.
  const ui::scope::StyleVar padding(ImGuiStyleVar_CellPadding, ImVec2(k_across / 2.0f, k_down / 2.0f));
  // The rows are submitted and the table is ended only when BeginTable returns true; ImGui forbids
  // EndTable otherwise.
  if (ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
    rows();
    ImGui::EndTable();
  }
}

/// One label and widget pair in the next two cells of the current row.
template <class F>
void pair(AppCore& app, ui::Context& ctx, const std::string& caption, F&& widget) {
  // The caller starts the row. In a table of four columns a row may hold one pair and leave the
  // last two cells empty, as the gutter row does.
  ImGui::TableNextColumn();
  label(app, ctx, caption);
  ImGui::TableNextColumn();
  widget();
}

// ImGui's own item spacing is added to this height.
void space(float height) { ImGui::Dummy({0.0f, height}); }

// A snapshot of the four texts for link_insets, which finds the edited side by comparing against
// it.
std::array<std::string, 4> inset_texts(const Dialog& d) {
  std::array<std::string, 4> out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = d.s(k_inset_keys[i]);
  return out;
}

/// "Top:" and "Left:" over the first two insets, or "Bottom:" and "Right:": the first field 56
/// after its label's start, the second column at `second` (set by the first row).
void inset_row(AppCore& app, ui::Context& ctx, Dialog& d, std::size_t first, std::optional<float>& second) {
  // The captions follow the order of k_inset_keys, so one index picks both the caption and the
  // field. Here first is 0 for the upper row and 2 for the lower.
  constexpr std::array<std::string_view, 4> k_captions{TR_NOOP("Top:"), TR_NOOP("Left:"), TR_NOOP("Bottom:"),
                                                       TR_NOOP("Right:")};
  // Both fields and the second label are placed from this point, so their positions do not depend
  // on how long a translated caption is.
  const ImVec2 row = ImGui::GetCursorScreenPos();
  const std::string a = app.tr(k_captions[first]), b = app.tr(k_captions[first + 1]);
  label(app, ctx, a);
  ImGui::SameLine();
  ImGui::SetCursorScreenPos({row.x + k_inset_first, row.y});
  field(ctx, d, k_inset_keys[first], a);
  // Only the first row finds second empty. It draws the link button and records where the next
  // column starts; the second row reuses that position, which lines up "Right:" under "Left:"
  // without a second button. From the row's start this is 56 + 70 + 8 + 22 + 8 = 164.
  if (!second) {
    ImGui::SameLine(0.0f, k_across);
    const bool linked = d.b("insetLinked");
    const ui::Response r = app_ui::widgets::icon_toggle_sized(ctx, linked ? "link" : "link-broken", linked,
                                                              app.tr("Make all settings the same"), k_link_width,
                                                              k_link_height);
    listed(ctx, "insetLinked", app.tr("Make all settings the same"), ui::access::Role::button);
    // Switching the link on changes no inset by itself. The sides become equal at the next edit,
    // when link_insets sees a text that differs.
    if (r.clicked) d.fields["insetLinked"] = !linked;
    ImGui::SameLine(0.0f, k_across);
    second = ImGui::GetCursorScreenPos().x;
  } else {
    ImGui::SameLine();
  }
  // Sets the height back to the row's own, as the items before it may have left the cursor
  // elsewhere.
  ImGui::SetCursorScreenPos({*second, row.y});
  label(app, ctx, b);
  ImGui::SameLine();
  ImGui::SetCursorScreenPos({*second + k_inset_second, row.y});
  field(ctx, d, k_inset_keys[first + 1], b);
}

void baseline_options(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::string& lang = app.state.language;
  // 1.
  widgets::heading(ctx, lang, app.tr("First Baseline"));
  grid("tfo_fb", 4, [&] {
    ImGui::TableNextRow();
    // Each caption is kept in a variable because it is used twice, as the visible label and as the
    // accessible name of the widget.
    const std::string offset = app.tr("Offset:"), min = app.tr("Min:");
    pair(app, ctx, offset, [&] {
      combo(app, ctx, d, "firstBaseline",
            {{"ascent", TR_NOOP("Ascent")},
             {"capHeight", TR_NOOP("Cap Height")},
             {"leading", TR_NOOP("Leading")},
             {"xHeight", TR_NOOP("x Height")},
             {"fixed", TR_NOOP("Fixed")}},
            offset);
    });
    pair(app, ctx, min, [&] { field(ctx, d, "firstBaselineMin", min); });
  });
  // 2.
  space(8.0f);
  widgets::heading(ctx, lang, app.tr("Baseline Grid"));
  // Drawn before the disabled scope opens, so the box can still be ticked while the rows below it
  // are greyed out.
  check(ctx, d, "customGrid", app.tr("Use Custom Baseline Grid"));
  // 3.
  const ui::scope::Disabled off(!d.b("customGrid"));
  // The disabled scope lasts to the end of the function, so anything added after this table is
  // disabled with it.
  grid("tfo_grid", 2, [&] {
    const std::string start = app.tr("Start:"), relative = app.tr("Relative To:"),
                      increment = app.tr("Increment Every:");
    ImGui::TableNextRow();
    pair(app, ctx, start, [&] { field(ctx, d, "gridStart", start); });
    ImGui::TableNextRow();
    pair(app, ctx, relative, [&] {
      combo(app, ctx, d, "gridRelativeTo",
            {{"page", TR_NOOP("Top of Page")},
             {"margin", TR_NOOP("Top Margin")},
             {"frame", TR_NOOP("Top of Frame")},
             {"inset", TR_NOOP("Top Inset")}},
            relative);
    });
    ImGui::TableNextRow();
    pair(app, ctx, increment, [&] { field(ctx, d, "gridIncrement", increment); });
  });
}

}  // namespace

// Numbers the squares row by row from the top left. Index 5 is column 2, row 1, so its centre lies
// 41 across and 23 down from the corner of the area. Clicking and painting both use this function
// and therefore agree.
ui::Vec2 reference_square_centre(ui::Vec2 area_min, std::size_t index) noexcept {
  const float column = float(index % 3), row = float(index / 3);
  return {area_min.x + k_proxy_inset + k_proxy_step * column, area_min.y + k_proxy_inset + k_proxy_step * row};
}

// Works in two passes over the squares: the first handles clicks and writes the chosen name into
// the field, the second paints. Returns true only when the name changed.
bool reference_point(ui::Context& ctx, Dialog& d, std::string_view key) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ui::Vec2 origin{at.x, at.y};
  // Reserves the area in the layout; the squares are placed by hand inside it and do not move the
  // cursor.
  ImGui::Dummy({k_proxy_side, k_proxy_side});
  const ui::Rect area{origin, {origin.x + k_proxy_side, origin.y + k_proxy_side}};
  control::add_shown_field(ctx, fmt::format("tfo:{}", key), area);
  const std::string current = d.s(key);
  const ui::scope::Id scoped{std::string(key).c_str()};
  bool changed = false;
  // Hover results are kept from the first pass for the painting. The size must cover every entry
  // of k_reference_names.
  std::array<bool, 9> hovered{};
  for (std::size_t i = 0; i < k_reference_names.size(); ++i) {
    const ui::Vec2 c = reference_square_centre(origin, i);
    // Half the square plus the margin is 6, so a click area is 12 wide. With centres 18 apart, 6
    // remain between neighbours and no click can hit two squares.
    const float reach = k_square / 2.0f + k_square_reach;
    const ui::Rect hit{{c.x - reach, c.y - reach}, {c.x + reach, c.y + reach}};
    const std::string_view name = k_reference_names[i];
    // The name is a string_view, which need not end in a null character, so both ends are passed.
    const ui::WidgetId id = ImGui::GetID(name.data(), name.data() + name.size());
    const ui::Response r = ui::interact(ctx, id, hit, ui::Sense::clicks());
    ui::rects::record(ctx, id, hit);
    ui::access::publish(ctx, {.id = id, .role = ui::access::Role::button, .label = std::string(k_reference_names[i])});
    hovered[i] = r.hovered;
    // Clicking the square already chosen writes nothing and does not count as a change.
    if (r.clicked && current != k_reference_names[i]) {
      d.fields[std::string(key)] = std::string(k_reference_names[i]);
      changed = true;
    }
  }
  // What follows only paints. The clicks and the listing above have already been dealt with by
  // this point.
  if (!ui::in_pass(ctx)) return changed;
  const theme::Tokens t = theme::Tokens::get(ctx);
  // Read again after the first pass, so that a click shows its new square in the same frame.
  const std::string shown = d.s(key);
  ui::DrawListTarget target(*ImGui::GetWindowDrawList(), *ImGui::GetFont());
  ui::Painter painter(target, ctx.viewport().pixels_per_point, area);
  // The outline runs through the centres of the outer squares, from 5 to 41 both ways. It is
  // painted first so that the squares cover it.
  painter.stroke_rect({{area.min.x + k_proxy_inset, area.min.y + k_proxy_inset},
                       {area.max.x - k_proxy_inset, area.max.y - k_proxy_inset}},
                      1.0f, t.control_border, ui::StrokeAlign::center);
  for (std::size_t i = 0; i < k_reference_names.size(); ++i) {
    const ui::Vec2 c = reference_square_centre(origin, i);
    const ui::Rect square{{c.x - k_square / 2.0f, c.y - k_square / 2.0f}, {c.x + k_square / 2.0f, c.y + k_square / 2.0f}};
    if (shown == k_reference_names[i]) {
      painter.fill_rect(square, t.accent);
      continue;
    }
    painter.fill_rect(square, hovered[i] ? t.hover_bg : t.field_bg);
    painter.stroke_rect(square, 1.0f, t.control_border, ui::StrokeAlign::inside);
  }
  return changed;
}

// Copies the inset edited in this frame to the other three while the link is on. It needs the
// texts as they were before the fields were drawn.
void link_insets(Dialog& d, const std::array<std::string, 4>& before) {
  if (!d.b("insetLinked")) return;
  for (std::size_t i = 0; i < 4; ++i) {
    // The first side that differs from the snapshot is the source. With all sides at 0, typing 4
    // into the left one makes all four 4.
    if (d.s(k_inset_keys[i]) == before[i]) continue;
    // Held in a local copy because the loop below also writes to the field it came from.
    const Json value = d.field_or(k_inset_keys[i], Json(nullptr));
    for (const std::string_view key : k_inset_keys) d.fields[std::string(key)] = value;
    // Stops after one copy: the other sides now differ from the snapshot too, and going on would
    // only repeat the work.
    return;
  }
}

void general(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::string& lang = app.state.language;
  // 1.
  widgets::heading(ctx, lang, app.tr("Columns"));
  grid("tfo_cols", 4, [&] {
    // "Number:" is translated with the context "count", since the word alone can need a different
    // translation elsewhere.
    const std::string kind = app.tr("Columns:"), number(i18n::tr_context(lang, TR_NOOP("Number:"), "count")),
                      width = app.tr("Width:"), gutter = app.tr("Gutter:");
    ImGui::TableNextRow();
    pair(app, ctx, kind, [&] {
      combo(app, ctx, d, "columnsKind", {{"fixedNumber", TR_NOOP("Fixed Number")}, {"fixedWidth", TR_NOOP("Fixed Width")}},
            kind);
    });
    ImGui::TableNextRow();
    pair(app, ctx, number, [&] { field(ctx, d, "columns", number); });
    pair(app, ctx, width, [&] {
      // The width can be typed only for fixed width columns, the one kind for which edited_options
      // sends it. The scope closes with this cell, so the gutter below stays enabled.
      const ui::scope::Disabled off(d.s("columnsKind") != "fixedWidth");
      field(ctx, d, "columnWidth", width);
    });
    ImGui::TableNextRow();
    pair(app, ctx, gutter, [&] { field(ctx, d, "gutter", gutter); });
  });
  // 2.
  check(ctx, d, "balanceColumns", app.tr("Balance Columns"));
  space(k_down);
  // 3, 4. The link copies what was typed in this frame, so the four fields never disagree on screen.
  widgets::heading(ctx, lang, app.tr("Inset Spacing"));
  // Must be taken before either row is drawn; afterwards it would already contain the new text and
  // no edit would be found.
  const std::array<std::string, 4> before = inset_texts(d);
  std::optional<float> second;
  inset_row(app, ctx, d, 0, second);
  inset_row(app, ctx, d, 2, second);
  // Runs after both rows, so an edit to any of the four sides is caught.
  link_insets(d, before);
  // 5.
  space(k_down);
  widgets::heading(ctx, lang, app.tr("Vertical Justification"));
  grid("tfo_vj", 2, [&] {
    const std::string align = app.tr("Align:");
    ImGui::TableNextRow();
    pair(app, ctx, align, [&] {
      combo(app, ctx, d, "verticalJustification",
            {{"top", TR_NOOP("Top")}, {"center", TR_NOOP("Center")}, {"bottom", TR_NOOP("Bottom")},
             {"justify", TR_NOOP("Justify")}},
            align);
    });
  });
  // 6.
  space(k_down);
  check(ctx, d, "ignoreWrap", app.tr("Ignore Text Wrap"));
}

void auto_size(AppCore& app, ui::Context& ctx, Dialog& d) {
  // 1. The minimum fields stay editable whatever their check boxes say.
  widgets::heading(ctx, app.state.language, app.tr("Auto-Size"));
  grid("tfo_autosize", 2, [&] {
    const std::string sizing = app.tr("Auto-Sizing");
    ImGui::TableNextRow();
    pair(app, ctx, sizing, [&] {
      combo(app, ctx, d, "autoSize",
            {{"off", TR_NOOP("Off")},
             {"heightOnly", TR_NOOP("Height Only")},
             {"widthOnly", TR_NOOP("Width Only")},
             {"heightAndWidth", TR_NOOP("Height and Width")},
             {"heightAndWidthProportionally", TR_NOOP("Height and Width (Keep Proportions)")}},
            sizing);
    });
    ImGui::TableNextRow();
    // The result is ignored because the choice has already been written to the field, which is
    // where OK reads it.
    pair(app, ctx, app.tr("Reference Point"), [&] { (void)reference_point(ctx, d, "autoSizeReference"); });
    // These rows do not use pair, as the check box with its caption takes the place of the label.
    // The same caption names the field beside it.
    for (const auto& [flag, key, caption] :
         {std::tuple{"useMinimumHeight", "minimumHeight", TR_NOOP("Minimum Height")},
          std::tuple{"useMinimumWidth", "minimumWidth", TR_NOOP("Minimum Width")}}) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      const std::string text = app.tr(caption);
      check(ctx, d, flag, text);
      ImGui::TableNextColumn();
      field(ctx, d, key, text);
    }
  });
  // 2.
  check(ctx, d, "noLineBreaks", app.tr("No Line Breaks"));
}

void column_rules(AppCore& app, ui::Context& ctx, Dialog& d) {
  // 1.
  check(ctx, d, "columnRule", app.tr("Insert Column Rule"));
  // 2.
  std::vector<Entry> colours;
  // The list is built anew on every draw, so it follows the document's swatches. Gradients are
  // left out. Without a document the list is empty.
  if (const engine::DocState* state = std::as_const(app.session).active())
    for (const color::Swatch& s : *state->doc->swatches)
      if (!std::holds_alternative<color::SwatchGradient>(s.value)) colours.push_back({s.name, s.name});
  // 3. The rows stay editable whatever the check box says.
  grid("tfo_rule", 2, [&] {
    // One helper draws every row, and the key decides the widget: the colour gets a list of swatch
    // names, shown untranslated, and the others get a text field.
    const auto row = [&](std::string_view caption, std::string_view key) {
      const std::string text = app.tr(caption);
      ImGui::TableNextRow();
      pair(app, ctx, text, [&] {
        if (key == "columnRuleColor") combo(app, ctx, d, key, colours, text, false);
        else field(ctx, d, key, text);
      });
    };
    row(TR_NOOP("Weight"), "columnRuleWeight");
    row(TR_NOOP("Color"), "columnRuleColor");
    row(TR_NOOP("Tint %"), "columnRuleTint");
    row(TR_NOOP("Top Inset"), "columnRuleTopInset");
    row(TR_NOOP("Bottom Inset"), "columnRuleBottomInset");
    row(TR_NOOP("Horizontal Offset"), "columnRuleOffset");
  });
}

// Expects the fields to be seeded already. The caller in the body table does this just before.
void text_frame_options_dialog(AppCore& app, ui::Context& ctx, Dialog& d) {
  // 1.
  if (d.s("section").empty()) d.fields["section"] = "general";
  // 2.
  ImGui::Dummy({k_min_width, 0.0f});
  // 3.
  static const std::vector<widgets::Section> k_sections{{"general", TR_NOOP("General")},
                                                        {"baseline", TR_NOOP("Baseline Options")},
                                                        {"autosize", TR_NOOP("Auto-Size")},
                                                        {"rules", TR_NOOP("Column Rules")}};
  {
    // The inner block closes this child window before the separator is drawn; otherwise the
    // separator and the section would land inside the list.
    const ui::scope::Child side("tfo_sections", {k_section_list_width, k_row_height});
    (void)widgets::section_list(app.state.language, ctx, d, false, k_sections);
  }
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
  // A width of 0 takes what is left of the row. The child stays open until the function returns,
  // so the chosen section is drawn inside it.
  const ui::scope::Child body("tfo_section", {0.0f, k_row_height});
  // Read after the list has been drawn, so a click there can show its section in the same frame.
  const std::string section = d.s("section");
  // An unknown section name falls through to General, so the body is never blank.
  if (section == "rules") column_rules(app, ctx, d);
  else if (section == "baseline") baseline_options(app, ctx, d);
  else if (section == "autosize") auto_size(app, ctx, d);
  else general(app, ctx, d);
}

}  // namespace vt::app_ui::dialogs
