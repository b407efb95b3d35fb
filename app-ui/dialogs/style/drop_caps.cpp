/*
 * Draws the drop cap settings and the two lists of nested styles, and turns what the user enters
 * into JSON values for the paragraph fields. Values are read through `para_value` or
 * `nested_list`, which prefer the dialog's own field to the base, and are written with `para_set`
 * only after an edit. Each list is edited as a copy: `list_rows` hands one element at a time to a
 * row function, collects the `RowEdit` results and stores the whole list if something changed. The
 * small reading functions give missing or malformed members a default for display without writing
 * it back.
 */
#include "app-ui/dialogs/style/drop_caps.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/style/fields.h"
#include "app-ui/dialogs/style/rows_internal.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/translatable.h"
#include "ui/field.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_no_style = "[None]";
constexpr float k_column_gap = 8.0f;
constexpr float k_row_gap = 6.0f;
constexpr float k_list_gap = 8.0f;

// Each string is both the kind stored in a row and the English key for its translation. The menu
// index points straight into this array, so its order can change freely, but a renamed entry would
// make rows stored under the old name read as "words".
constexpr auto k_kinds = std::to_array<std::string_view>({
    TR_NOOP("sentences"),
    TR_NOOP("words"),
    TR_NOOP("characters"),
    TR_NOOP("letters"),
    TR_NOOP("digits"),
    TR_NOOP("tab"),
    TR_NOOP("forcedLineBreak"),
    TR_NOOP("emSpace"),
    TR_NOOP("enSpace"),
    TR_NOOP("dropcap"),
    TR_NOOP("chars"),
});

std::string tr(std::string_view language, std::string_view english) { return std::string(i18n::tr(language, english)); }

// Null when `row` is not an object or lacks the key. The pointer leads into `row` itself, so it
// must not be kept across a change to that row.
const Json* member(const Json& row, std::string_view key) {
  if (!row.is_object()) return nullptr;
  const auto it = row.find(key);
  return it == row.end() ? nullptr : &*it;
}

void set_member(Json& row, std::string_view key, Json value) {
  // A value of another type, such as null, is replaced by an empty object first, so the keyed
  // write below has an object to go into.
  if (!row.is_object()) row = Json::object();
  row[std::string(key)] = std::move(value);
}

/// A combo of the character styles by their interface names; the name picked, if any.
std::optional<std::string> style_combo(std::string_view language, ui::Context& ctx, const char* id,
                                       std::string_view current, std::string_view face,
                                       std::span<const std::string> char_styles, float width) {
  // The combos in a row share the label "##combo"; the scope named by `id` is what keeps their
  // ImGui ids apart.
  const ui::scope::Id scoped{id};
  const std::optional<std::size_t> picked = user_combo(
      ctx, "##combo", std::string(face), char_styles.size(),
      [&](std::size_t k) { return std::string(i18n::style_name(language, char_styles[k])); },
      [&](std::size_t k) { return char_styles[k] == current; }, width);
  if (!picked) return std::nullopt;
  return char_styles[*picked];
}

/// A whole-number drag value kept within the count range; the value dragged or typed, if any.
std::optional<std::uint32_t> count_drag(const char* id, std::uint32_t value) {
  int v = static_cast<int>(value);
  ImGui::SetNextItemWidth(k_nested_count_width);
  // At a speed of 0.2 per pixel, a drag of five pixels changes the count by one. The clamp flag
  // also holds numbers typed into the control to the range, not just dragged ones.
  if (!ImGui::DragInt(id, &v, 0.2f, static_cast<int>(k_nested_count_min), static_cast<int>(k_nested_count_max), "%d",
                      ImGuiSliderFlags_AlwaysClamp))
    return std::nullopt;
  return nested_count_value(static_cast<double>(v));
}

/// The rows of one list drawn from a copy; the copy stored under "p." + key when anything changed.
template <class Row>
void list_rows(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, std::string_view key,
               std::span<const std::string> char_styles, Row row, std::string_view new_label, Json fresh) {
  // The rows change this copy and not the dialog, so a list that is merely shown never creates a
  // field and the base keeps showing through.
  Json list = nested_list(d, base, key);
  bool changed = false;
  std::optional<std::size_t> removed;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const RowEdit edit = row(language, ctx, list[i], i, char_styles);
    changed |= edit.changed;
    // Of several clicks in one frame the last counts.
    if (edit.remove) removed = i;
  }
  // Removal waits until the loop is over. Erasing inside it would shift the later elements, so a
  // row would be skipped and the others drawn under a different index, and with it a different id.
  if (removed) {
    list.erase(*removed);
    changed = true;
  }
  if (ImGui::Button(rtl::Shown(ctx, tr(language, new_label)).c_str())) {
    // Added after the rows were drawn, so the new row first appears in the next frame, read back
    // from the field stored below.
    list.push_back(std::move(fresh));
    changed = true;
  }
  rows::mark(ctx, fmt::format("ps{}New", key));
  if (changed) para_set(d, key, std::move(list));
}

}  // namespace

std::span<const std::string_view> nested_until_kinds() noexcept { return k_kinds; }

std::uint32_t drop_cap_value(double typed, std::uint32_t highest) noexcept {
  // With `highest` 25, an entry of 3.9 gives 3, 40 gives 25 and 0.6 gives 0. Values that are not
  // finite are sorted out first, because the cast to an unsigned number is defined only for values
  // in its range.
  if (!std::isfinite(typed) || typed <= 0.0) return 0;
  const double cut = std::trunc(std::min(typed, static_cast<double>(highest)));
  return static_cast<std::uint32_t>(cut);
}

std::uint32_t nested_count_value(double typed) noexcept {
  if (!std::isfinite(typed)) return k_nested_count_min;
  // 2.5 rounds to 3, 0.2 rounds to 0 and is raised to 1, and 5000 is lowered to 999.
  const double r = std::clamp(std::round(typed), static_cast<double>(k_nested_count_min),
                              static_cast<double>(k_nested_count_max));
  return static_cast<std::uint32_t>(r);
}

bool nested_through(const Json& row) {
  const Json* v = member(row, "through");
  // A missing member, null or even the text "false" counts as through; only the boolean false
  // means up to.
  return !(v && v->is_boolean() && !v->get<bool>());
}

std::uint32_t nested_count(const Json& row, std::string_view key) {
  // A number from the document passes through the same rounding and limits as a typed one, so a
  // stored 0 shows as 1. The row itself is not corrected until the user edits the count.
  const std::optional<double> n = number_of(member(row, key));
  return n ? nested_count_value(*n) : k_nested_count_min;
}

std::string nested_until_kind(const Json& row) {
  const Json* until = member(row, "until");
  const Json* kind = until ? member(*until, "kind") : nullptr;
  // The type is checked before `get_ref`, which needs a string. A kind outside `k_kinds` is
  // refused because the combo would have no line to mark for it.
  if (kind && kind->is_string() && std::ranges::find(k_kinds, kind->get_ref<const std::string&>()) != k_kinds.end())
    return kind->get<std::string>();
  return "words";
}

std::string nested_style_of(const Json& row, std::string_view missing) {
  const Json* v = member(row, "style");
  return v && v->is_string() ? v->get<std::string>() : std::string(missing);
}

Json until_value(std::string_view kind) {
  // A new object is built for each choice, so characters typed under an earlier "chars" delimiter
  // are gone once another kind is picked, and choosing "chars" again starts from the default.
  if (kind == "chars") return Json{{"kind", "chars"}, {"chars", std::string(k_default_delimiter_chars)}};
  return Json{{"kind", std::string(kind)}};
}

std::string until_label(std::string_view language, std::string_view kind) {
  std::string label = tr(language, kind);
  if (i18n::category_first(language)) label += ":";
  return label;
}

LineCountLabels line_count_labels(std::string_view language, std::uint32_t lines) {
  // Where the category word comes first, the number of lines has no influence and `after` stays
  // empty, which the caller takes as the sign to draw no second label. Elsewhere 1 gives "for" and
  // "line", while 3 gives "for" and "lines".
  if (i18n::category_first(language)) return {tr(language, TR_NOOP("lines")) + ":", {}};
  return {tr(language, TR_NOOP("for")), lines == 1 ? tr(language, TR_NOOP("line")) : tr(language, TR_NOOP("lines"))};
}

Json new_nested_style(std::span<const std::string> char_styles) {
  // The size check guards the access to index 1: with one style or none the row starts with empty
  // text.
  return Json{{"style", char_styles.size() >= 2 ? char_styles[1] : std::string()},
              {"through", true},
              {"count", 1},
              {"until", {{"kind", "words"}}}};
}

Json new_nested_line_style(std::span<const std::string> char_styles) {
  return Json{{"style", char_styles.size() >= 2 ? char_styles[1] : std::string()}, {"lines", 1}};
}

Json nested_list(const Dialog& d, const Json& base, std::string_view key) {
  const std::optional<Json> v = para_value(d, base, key);
  // A field that exists but is not an array, for example null, gives an empty list and does not
  // fall back to the base, because `para_value` has already settled on the field.
  return v && v->is_array() ? *v : Json::array();
}

bool nested_style_row(ui::Context&, Json& row, std::string_view key) {
  const ui::scope::Id scoped{std::string(key).c_str()};
  const std::optional<std::uint32_t> v = count_drag("##count", nested_count(row, key));
  if (!v) return false;
  // Reached only after an edit, so a row without the member goes on showing the default count
  // without having it stored.
  set_member(row, key, Json(*v));
  return true;
}

RowEdit nested_style_rows(std::string_view language, ui::Context& ctx, Json& row, std::size_t index,
                          std::span<const std::string> char_styles) {
  // The index tells apart the controls of rows with the same content. It belongs to the position
  // and not to the row, so after a removal the following rows take over the ids of their
  // predecessors.
  const ui::scope::Id scoped{static_cast<int>(index)};
  RowEdit out;
  // 1. The character style.
  const std::string style = nested_style_of(row, k_no_style);
  if (std::optional<std::string> picked = style_combo(language, ctx, "ns_style", style,
                                                      i18n::style_name(language, style), char_styles,
                                                      k_nested_style_width)) {
    set_member(row, "style", std::move(*picked));
    out.changed = true;
  }
  // 2. Through or up to.
  rows::flow(k_nested_through_width);
  {
    const bool through = nested_through(row);
    const std::array<std::string, 2> labels{tr(language, TR_NOOP("through")), tr(language, TR_NOOP("up to"))};
    const ui::scope::Id id{"ns_thr"};
    if (const std::optional<std::size_t> picked =
            user_combo(ctx, "##combo", labels[through ? 0 : 1], labels,
                       [&](std::size_t k) { return (k == 0) == through; }, k_nested_through_width)) {
      // Label 0 is "through", so picking index 0 stores true and index 1 stores false.
      set_member(row, "through", Json(*picked == 0));
      out.changed = true;
    }
  }
  // 3. The count and the delimiter, in the language's order.
  const std::string kind = nested_until_kind(row);
  const auto until = [&] {
    rows::flow(k_nested_until_width);
    const ui::scope::Id id{"ns_until"};
    if (const std::optional<std::size_t> picked = user_combo(
            ctx, "##combo", until_label(language, kind), k_kinds.size(),
            [&](std::size_t k) { return tr(language, k_kinds[k]); }, [&](std::size_t k) { return k_kinds[k] == kind; },
            k_nested_until_width)) {
      set_member(row, "until", until_value(k_kinds[*picked]));
      out.changed = true;
    }
  };
  const auto count = [&] {
    rows::flow(k_nested_count_width);
    out.changed |= nested_style_row(ctx, row, "count");
  };
  // `rows::flow` is called inside each lambda, so the order of the calls is the order on screen.
  // The two lambdas write different members, "until" and "count", and therefore do not depend on
  // each other.
  if (i18n::category_first(language)) {
    until();
    count();
  } else {
    count();
    until();
  }
  // 4. The characters of a "chars" delimiter, stored as typed.
  if (nested_until_kind(row) == "chars") {
    // The kind "chars" can only have come from an "until" object, so this access finds an existing
    // member and adds none.
    Json& u = row["until"];
    const Json* chars = member(u, "chars");
    std::string text = chars && chars->is_string() ? chars->get<std::string>() : std::string();
    rows::flow(k_nested_chars_width);
    const ui::scope::Id id{"ns_chars"};
    ImGui::SetNextItemWidth(k_nested_chars_width);
    if (rtl::text_field(ctx, "##chars", text)) {
      set_member(u, "chars", Json(std::move(text)));
      out.changed = true;
    }
  }
  // 5.
  out.remove = rows::delete_button(ctx, language);
  return out;
}

RowEdit nested_line_style_rows(std::string_view language, ui::Context& ctx, Json& row, std::size_t index,
                               std::span<const std::string> char_styles) {
  const ui::scope::Id scoped{static_cast<int>(index)};
  RowEdit out;
  const std::string style = nested_style_of(row, "");
  if (std::optional<std::string> picked = style_combo(language, ctx, "nls_style", style,
                                                      i18n::style_name(language, style), char_styles,
                                                      k_line_style_width)) {
    set_member(row, "style", std::move(*picked));
    out.changed = true;
  }
  const LineCountLabels labels = line_count_labels(language, nested_count(row, "lines"));
  rows::flow_text(labels.before);
  text_label(ctx, language, labels.before);
  rows::flow(k_nested_count_width);
  out.changed |= nested_style_row(ctx, row, "lines");
  if (!labels.after.empty()) {
    // The label follows the count as stored after this frame's edit.
    const LineCountLabels now = line_count_labels(language, nested_count(row, "lines"));
    rows::flow_text(now.after);
    text_label(ctx, language, now.after);
  }
  out.remove = rows::delete_button(ctx, language);
  return out;
}

void drop_cap_fields(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base,
                     std::span<const std::string> char_styles) {
  // ImGui pads each side of a cell, so half the gap on either side adds up to the full 8 by 6
  // between neighbours.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_column_gap / 2.0f, k_row_gap / 2.0f});
  if (ImGui::BeginTable("psdc", 2, ImGuiTableFlags_SizingFixedFit)) {
    constexpr std::array<std::tuple<std::string_view, std::string_view, std::uint32_t>, 2> k_numbers{{
        {TR_NOOP("Lines:"), "dropCapLines", k_drop_cap_lines_max},
        {TR_NOOP("Characters:"), "dropCapChars", k_drop_cap_chars_max},
    }};
    for (const auto& [label, key, highest] : k_numbers) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      text_label(ctx, language, tr(language, label));
      ImGui::TableNextColumn();
      const std::optional<Json> v = para_value(d, base, key);
      const std::optional<double> shown = v ? number_of(&*v) : std::nullopt;
      const std::optional<double> typed =
          app_ui::widgets::NumField::number(fmt::format("ps{}", key), shown, "", 0).width(k_drop_cap_field_width).show(ctx);
      rows::mark(ctx, fmt::format("ps{}", key));
      // The limit is applied on storing: 200 typed for the characters is written as 150.
      if (typed) para_set(d, key, Json(drop_cap_value(*typed, highest)));
    }
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    text_label(ctx, language, tr(language, TR_NOOP("Character Style:")));
    ImGui::TableNextColumn();
    const std::optional<Json> v = para_value(d, base, "dropCapStyle");
    // A missing, non-text or empty style is shown as "[None]", but that name is written only when
    // the user picks it.
    const std::string style = v && v->is_string() && !v->get_ref<const std::string&>().empty()
                                  ? v->get<std::string>()
                                  : std::string(k_no_style);
    if (std::optional<std::string> picked = style_combo(language, ctx, "ps_dropcap_style", style,
                                                        i18n::style_name(language, style), char_styles,
                                                        k_drop_cap_style_width))
      para_set(d, "dropCapStyle", Json(std::move(*picked)));
    ImGui::EndTable();
  }
  // Outside the table's condition, since the style was pushed whether or not the table opened;
  // `EndTable` in contrast may run only after a successful `BeginTable`.
  ImGui::PopStyleVar();
}

void drop_caps_and_nested_styles(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base,
                                 std::span<const std::string> char_styles) {
  // 1-2.
  widgets::heading(ctx, language, TR_NOOP("Drop Caps"));
  drop_cap_fields(language, ctx, d, base, char_styles);
  (void)para_check(ctx, d, base, "dropCapAlignLeft", tr(language, TR_NOOP("Align Left Edge")));
  (void)para_check(ctx, d, base, "dropCapScaleDescenders", tr(language, TR_NOOP("Scale for Descenders")));
  // 3-4.
  ImGui::Dummy({0.0f, k_list_gap});
  widgets::heading(ctx, language, TR_NOOP("Nested Styles"));
  list_rows(language, ctx, d, base, "nestedStyles", char_styles, nested_style_rows, TR_NOOP("New Nested Style"),
            new_nested_style(char_styles));
  // 5-6.
  ImGui::Dummy({0.0f, k_list_gap});
  widgets::heading(ctx, language, TR_NOOP("Nested Line Styles"));
  list_rows(language, ctx, d, base, "nestedLineStyles", char_styles, nested_line_style_rows,
            TR_NOOP("New Line Style"), new_nested_line_style(char_styles));
}

void drop_caps_section(const SectionContext& s) {
  // Without a base a JSON null is passed on. The readers look for members only in an object, so
  // everything not yet in a field then shows its default.
  drop_caps_and_nested_styles(s.app.state.language, s.ctx, s.d, s.para_base ? *s.para_base : Json(nullptr),
                              s.char_styles);
}

void add_drop_caps_section(SectionTable& table) { table.emplace("nested", drop_caps_section); }

}  // namespace vt::app_ui::dialogs::style
