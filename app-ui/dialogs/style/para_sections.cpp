// The Keep Options, Span Columns and Underline and Strikethrough sections, and the registration of
// every paragraph section in the section tables and the rules dialog's body.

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

// [SECTION] Keep options

KeepEnables keep_enables(const Dialog& d, const Json& base) {
  // A value that is missing or not a boolean counts as off, so a malformed base leaves the
  // dependent controls disabled instead of failing in get<bool>().
  const auto is_true = [&](std::string_view key) {
    const std::optional<Json> v = para_value(d, base, key);
    return v && v->is_boolean() && v->get<bool>();
  };
  KeepEnables e;
  e.radios = is_true("keepLinesTogether");
  // Start/End depends on both settings. With keepLinesTogether true and keepAllLines absent,
  // radios and ends are both true; setting keepAllLines to true turns ends off, and clearing
  // keepLinesTogether turns both off. So ends implies radios, which the nested disabling in
  // keep_options relies on.
  e.ends = e.radios && !is_true("keepAllLines");
  return e;
}

namespace {
// Each pair is the stored identifier and its English label. TR_NOOP keeps the label in English
// here; the language is handed to para_choice when the list is drawn. The identifiers are data, so
// rewording a label must leave them alone.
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
  // The position is taken before the control is drawn, since drawing moves the cursor. The
  // rectangle is then built from the fixed field size, not from the last item's bounds.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  (void)para_count(ctx, d, base, key, lo, hi);
  control::add_shown_field(ctx, fmt::format("ps{}", key),
                           {{at.x, at.y}, {at.x + k_count_width, at.y + app_ui::widgets::k_field_height}});
}
}  // namespace

void keep_options(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base) {
  // Outside a pass nothing is drawn and no field is touched; the other drawing sections start with
  // the same guard.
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
  // This has to come before the check box: it measures the box from the cursor, which the check
  // box then moves past.
  box_at_cursor(ctx, "pskeepLinesTogether");
  (void)para_check(ctx, d, base, "keepLinesTogether", tr(language, "Keep Lines Together"));
  // 3.
  const KeepEnables en = keep_enables(d, base);
  // The enabling state was read after the check box above was drawn, so a toggle that it stores in
  // the dialog already applies to these controls in the same frame.
  ImGui::BeginDisabled(!en.radios);
  const std::optional<Json> all = para_value(d, base, "keepAllLines");
  // Read once for both radio buttons, so exactly one of them is drawn as chosen even in the frame
  // of a click. With no stored value, "At Start/End of Paragraph" is the one shown.
  const bool all_lines = all && all->is_boolean() && all->get<bool>();
  if (ImGui::RadioButton(rtl::Shown(ctx, tr(language, "All Lines in Paragraph")).c_str(), all_lines))
    para_set(d, "keepAllLines", true);
  // shown() takes the rectangle of the last item, so it must directly follow the button it
  // describes; another item in between would register the wrong area.
  shown(ctx, "pskeepAll");
  if (ImGui::RadioButton(rtl::Shown(ctx, tr(language, "At Start/End of Paragraph")).c_str(), !all_lines))
    para_set(d, "keepAllLines", false);
  shown(ctx, "pskeepEnds");
  // A second disabled scope inside the first: it greys the two counts while All Lines is chosen
  // and leaves the radio buttons usable. Both scopes need their own EndDisabled below.
  ImGui::BeginDisabled(!en.ends);
  grid("pskeepends", 3, [&] {
    // The caption stays in English here because caption_cell translates it. The word after the
    // count was translated once at the top and goes to text_label as it is.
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
  // No value and an unreadable value both fall back to a single column, so span_columns has a
  // valid kind to draw from.
  if (!v) return doc::SpanColumns::single();
  auto s = base::json::from_value<doc::SpanColumns>(*v);
  return s ? *s : doc::SpanColumns::single();
}

doc::SpanColumns span_kind_chosen(doc::SpanColumns current, doc::SpanColumnsKind kind) {
  // Picking the layout already in use keeps its count: span over 3 columns stays at 3 and is not
  // reset to all columns. A real change drops the old count, so going from split 5 to span and
  // back gives split 2.
  if (current.kind == kind) return current;
  switch (kind) {
    case doc::SpanColumnsKind::single: return doc::SpanColumns::single();
    case doc::SpanColumnsKind::span: return doc::SpanColumns::span(0);
    case doc::SpanColumnsKind::split: return doc::SpanColumns::split(k_span_min);
  }
  // Reached only by a kind outside the three enumerators; the current setting is then kept.
  return current;
}

// The limits fit easily in 32 bits, so the narrowing cast loses nothing once count_value has
// applied them.
std::uint32_t split_count(double typed) { return std::uint32_t(count_value(typed, k_span_min, k_span_max)); }

Json span_value(doc::SpanColumns s) { return base::json::to_value(s); }

void span_columns(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, const doc::Document& doc) {
  if (!ui::in_pass(ctx)) return;
  // 1.
  const doc::SpanColumns current = span_of(d, base);
  // The controls below are drawn from current and record a choice in next, so the rows do not
  // change shape halfway through the table; a newly chosen layout gets its rows in the next frame.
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
      // The labels must stand in the order of the SpanColumnsKind enumerators, because the current
      // kind is used as an index into this array and the picked index is cast back to a kind.
      const std::array<std::string, 3> kinds = {layout(TR_NOOP("Single Column")), layout(TR_NOOP("Span Columns")),
                                                layout(TR_NOOP("Split Column"))};
      const std::size_t at = std::size_t(current.kind);
      const ui::scope::Id scoped{"psspankind"};
      if (const auto picked = user_combo(ctx, "##kind", kinds[at], kinds, [&](std::size_t i) { return i == at; },
                                         k_span_kind_width))
        next = span_kind_chosen(current, doc::SpanColumnsKind(*picked));
      shown(ctx, "psspankind");
    }
    // This leaves only the row-drawing lambda. The grid still ends its table and restores its
    // style, and the write-back after it still runs, which is needed when the user has just
    // switched to a single column.
    if (current.kind == doc::SpanColumnsKind::single) return;
    ImGui::TableNextRow();
    caption_cell(ctx, language, TR_NOOP("Columns:"));
    if (!split) {
      const std::string all = tr(language, "All");
      const ui::scope::Id scoped{"psspann"};
      const std::uint32_t n = current.columns;
      // Entry 0 is "All", stored as 0 columns, and entry i above it means i + 1 columns. Entry 1
      // is therefore 2 and the last of the 20 entries, index 19, is 20; a span of 1 is not
      // offered. The selection test and the write below use the same mapping and must change with
      // it.
      const auto label = [&](std::size_t i) { return i == 0 ? all : fmt::format("{}", i + 1); };
      if (const auto picked = user_combo(ctx, "##n", n == 0 ? all : fmt::format("{}", n), k_span_max, label,
                                         [&](std::size_t i) { return i == 0 ? n == 0 : n == i + 1; }, k_span_count_width))
        next = doc::SpanColumns::span(*picked == 0 ? 0 : std::uint32_t(*picked + 1));
      shown(ctx, "psspann");
    } else if (const auto typed = number_at(
                   ctx, NumField::number("pssplitn", double(current.columns), "", 0).width(k_count_width), "pssplitn",
                   k_count_width)) {
      // The typed number passes through split_count before it is kept. number_at has registered
      // the field's rectangle itself, so this branch has no shown() call.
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
    // Span and split share these two fields and differ only in the caption, so the spacing
    // survives a switch between the two layouts. The gutter rows appear for a split alone and use
    // the horizontal unit, not the vertical one.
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
  // The word is both the key of the on/off setting and the prefix of the others: "underline" plus
  // "Weight" gives "underlineWeight".
  const std::string w(word);
  // 1.
  const std::string_view on = word == k_underline ? TR_NOOP("Underline On") : TR_NOOP("Strikethrough On");
  box_at_cursor(ctx, fmt::format("cs{}", w));
  (void)char_check(ctx, d, fields, w, tr(language, on));
  // 2.
  ImGui::Dummy({0.0f, k_item_gap});
  // The word is part of the table id, which keeps the underline and strikethrough tables apart in
  // ImGui.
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
    // Inside the menu k_text_color stands for the text's own colour. It is swapped in for display
    // and swapped back on a pick, so the marker itself is not stored in the field.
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
  // The conditional yields a copy that lives until the call returns, so the base stays unchanged
  // while the rules section writes dialog fields. Without "current" the rules start from an empty
  // object.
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
  // The same two functions serve both dialogs, which works because they take their values from the
  // character fields and not from a paragraph base.
  for (const bool paragraph : {true, false}) {
    add_section(paragraph, "underline", &underline_body);
    add_section(paragraph, "strikethrough", &strikethrough_body);
  }
  set_rules_body(&rules_dialog);
}

}  // namespace vt::app_ui::dialogs::style
