// The Tabs section of the paragraph style dialogs: the stop list, its edits and the ruler.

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

// [SECTION] Tabs

tabs::TabList tab_list_of(const Dialog& d, const Json& base) {
  const std::optional<Json> v = para_value(d, base, "tabs");
  tabs::TabList out;
  if (!v || !v->is_array()) return out;
  for (const Json& e : *v) {
    auto stop = base::json::from_value<doc::TabStop>(e);
    // One unreadable entry discards the whole list, including the stops already read: good, bad,
    // good comes back empty, not as two stops.
    if (!stop) return {};
    out.push_back(std::move(*stop));
  }
  // Selection indices refer to the sorted order, so the list has to be sorted before tabs_frame
  // checks the stored index against it.
  tabs::sort(out);
  return out;
}

TabsFrame tabs_frame(const Dialog& d, const Json& base) {
  TabsFrame f;
  f.stops = tab_list_of(d, base);
  // The sign is tested before the unsigned read, since -1 would otherwise wrap to a huge index. A
  // null, which store_tabs writes for no selection, fails the number tests and reads as none.
  if (const Json* s = d.field("tabsSelected"); s && (s->is_number_unsigned() || (s->is_number_integer() && s->get<std::int64_t>() >= 0))) {
    const auto i = s->get<std::uint64_t>();
    // An index left over from a longer list is dropped: with 3 stops, 2 is kept and 3 becomes no
    // selection. Later code can index stops with selected because of this.
    if (i < f.stops.size()) f.selected = std::size_t(i);
  }
  if (const Json* a = d.field("tabsAlign"); a && a->is_string())
    f.align = base::enum_from_name<doc::TabAlign>(a->get<std::string>()).value_or(doc::TabAlign::left);
  return f;
}

TabOutcome tab_align_clicked(TabsFrame& f, doc::TabAlign align) {
  // Set before the selection test, so a click with no stop selected still changes the alignment
  // for new stops; store_tabs saves it even though no list result is returned.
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
  // The parse failure is wrapped as a list result so that store_tabs shows its text like any other
  // failed edit. The stop is left untouched.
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
  // A success that carries no index, which is different from returning nullopt: store_tabs then
  // writes the empty list and clears the selection.
  return tabs::ListResult(std::optional<std::size_t>{});
}

TabOutcome tab_ruler_edit(TabsFrame& f, Dialog& d, const panels::tabs::RulerEdit& edit) {
  using Kind = panels::tabs::RulerEdit::Kind;
  switch (edit.kind) {
    case Kind::select:
      // Selecting is not a list change, so it returns none; the new index is saved by store_tabs,
      // which writes the selection regardless of the outcome. An index past the end is ignored.
      if (edit.index < f.stops.size()) f.selected = edit.index;
      return std::nullopt;
    case Kind::add: return tabs::add(f.stops, doc::TabStop{.position = edit.value, .align = f.align});
    case Kind::move: return tabs::move_to(f.stops, edit.index, edit.value);
    case Kind::remove: return tabs::remove(f.stops, edit.index);
    // Indents are paragraph fields outside the stop list, so the value is written here and there
    // is no list result to pass on.
    case Kind::indent: para_set(d, panels::tabs::key(edit.indent), Json(edit.value)); return std::nullopt;
    case Kind::none: return std::nullopt;
  }
  return std::nullopt;
}

void store_tabs(Dialog& d, TabsFrame& f, const TabOutcome& outcome) {
  // The outcome has three states: none leaves the list and the status alone, a success holds the
  // optional index to select, and a failure holds a message. On failure f.stops is not stored, so
  // the next frame reads the previous list again from the dialog or its base.
  if (outcome && *outcome) {
    para_set(d, "tabs", base::json::to_value(f.stops));
    d.fields.erase("status");
    f.selected = **outcome;
  } else if (outcome) {
    d.fields["status"] = outcome->error();
  }
  // Written whatever the outcome, since a ruler selection or an alignment click without a selected
  // stop changes these two and reports no list result.
  d.fields["tabsSelected"] = f.selected ? Json(*f.selected) : Json(nullptr);
  d.fields["tabsAlign"] = std::string(base::name_of(f.align));
}

double tab_ruler_width(const doc::Document* doc) {
  const doc::Page* page = doc ? doc->page(0) : nullptr;
  if (!page) return tabs::k_default_width;
  const std::vector<geom::Rect> columns = page->column_rects();
  if (columns.empty()) return tabs::k_default_width;
  const double w = columns.front().x1 - columns.front().x0;
  // A first column from 36 to 300 gives a width of 264. The comparison is phrased so that a NaN
  // width also ends up at the default.
  return w > tabs::k_min_column_width ? w : tabs::k_default_width;
}

void style_tabs(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, const doc::Document* doc) {
  if (!ui::in_pass(ctx)) return;
  // 1.
  TabsFrame f = tabs_frame(d, base);
  const doc::TabStop* stop = f.selected ? &f.stops[*f.selected] : nullptr;
  const geom::Unit unit = horizontal(doc);
  TabOutcome outcome;
  // A copy, not the pointer: the edits below change f.stops in place, which can move or erase the
  // element. The later controls of this frame go on showing the stop as it was at the start.
  const std::optional<doc::TabStop> selected = stop ? std::optional(*stop) : std::nullopt;
  ui::Area area{ctx, {}};
  const auto translate = [&](std::string_view e) { return tr(language, e); };
  // 2.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {k_item_gap, k_item_gap});
  // One edit per frame is kept. The first control to produce an outcome wins, and the later ones
  // test !outcome before acting. An alignment click with nothing selected produces none and so
  // does not block them.
  if (const auto a = panels::tabs::align_buttons(area, translate, selected ? selected->align : f.align))
    outcome = tab_align_clicked(f, *a);
  ImGui::SameLine(0.0f, 6.0f);
  text_label(ctx, language, tr(language, "X:"));
  ImGui::SameLine();
  const NumField x =
      NumField::measure("pstabx", selected ? std::optional(selected->position) : std::nullopt, unit)
          .width(k_tab_x_width)
          .name(tr(language, "X:"));
  // The control sits in the initializer, so it is drawn even when an earlier edit has already won;
  // only its effect is skipped. The fields below follow the same pattern.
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
  // The Align On text applies to character alignment, so the field is enabled only for a selected
  // stop of that kind.
  const bool on_char = selected && selected->align == doc::TabAlign::character;
  if (const auto text = panels::tabs::text_commit(area, "psalignon", selected ? selected->align_on : std::string(),
                                                  on_char, tr(language, "Align On:"), k_tab_align_on_width);
      text && !outcome)
    outcome = tab_align_on_committed(f, *text);
  shown(ctx, "psalignon");
  ImGui::SameLine(0.0f, 6.0f);
  // The button comes first in the condition because the short circuit would otherwise leave it
  // undrawn in a frame that already has an outcome.
  if (ImGui::Button(rtl::Shown(ctx, tr(language, "Clear All")).c_str()) && !outcome)
    outcome = tab_clear_all(f);
  shown(ctx, "psclearall");
  ImGui::PopStyleVar();
  // 3.
  ImGui::Dummy({0.0f, 6.0f});
  panels::tabs::TabRuler r;
  // The ruler receives the list after this frame's edits, so a stop added or moved above is shown
  // at once.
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
  // A ruler gesture counts only if no control above produced an outcome. This also applies to
  // selections and indent drags, which tab_ruler_edit would carry out directly.
  if (!outcome) outcome = tab_ruler_edit(f, d, edit);
  // 4.
  store_tabs(d, f, outcome);
}

}  // namespace vt::app_ui::dialogs::style
