// The New Document dialog's layout: the two forms around the 700-point breakpoint, the intent
// tabs, the detail column with its cells, the edge groups and the save-preset popup. Rows run from
// the right in a right-to-left interface language.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/dialog/numbers.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/dialogs/new_document/draw.h"
#include "app-ui/dialogs/new_document/paint.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "ui/group.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::new_document {
namespace {

using Json = base::json::Value;

constexpr float k_tab_gap = 4.0f;
constexpr float k_cell_gap = 8.0f;
constexpr float k_label_size = 11.5f;
constexpr float k_label_gap = 3.0f;
constexpr float k_label_band = 14.0f;
/// What the host's title, buttons and margins take of the window's height.
constexpr float k_host_rows = 200.0f;

// The value is what the "tab" field holds and what the tab's id is made from; the label is
// translated when it is drawn.
struct Tab {
  std::string_view value, label;
};
constexpr std::array<Tab, 5> k_tabs{{{"recent", TR_NOOP("Recent")},
                                      {"saved", TR_NOOP("Saved")},
                                      {"print", TR_NOOP("Print")},
                                      {"web", TR_NOOP("Web")},
                                      {"mobile", TR_NOOP("Mobile")}}};

/// Where a row of the detail column starts and how wide it is, and its direction.
struct Row {
  float x0, span;
  bool rtl;
  // Turns an offset from the row's leading edge into the left edge of a piece w wide, so callers
  // lay out both directions with the same offsets.
  [[nodiscard]] float x(float offset, float w) const noexcept { return ui::leading_x(x0, span, offset, w, rtl); }
};

/// A cell `w` wide at `offset` along the row from `top`: its label at the top, then `widget`.
void labelled(ui::Context& ctx, const Row& row, float offset, float w, std::string_view label, float top,
              const std::function<void()>& widget) {
  // Of the cell's 48 points the label band takes 14 and the gap 3, which leaves 31 for the widget.
  ui::cell({row.x(offset, w), top}, {w, k_cell_height}, k_label_band, k_label_gap,
           [&](ui::Rect band) {
             Pen pen(ctx);
             pen.text(label, k_label_size, pen.tokens.text_muted, {row.rtl ? band.max.x : band.min.x, band.min.y + 7.0f},
                      row.rtl ? 2 : 0);
           },
           widget);
}

/// A label on a line of its own at the row's leading edge.
void caption(ui::Context& ctx, const Row& row, std::string_view text) {
  const float y = ImGui::GetCursorScreenPos().y;
  Pen pen(ctx);
  pen.text(text, k_label_size, pen.tokens.text, {row.rtl ? row.x0 + row.span : row.x0, y + 8.0f}, row.rtl ? 2 : 0);
  ImGui::Dummy({row.span, 16.0f});
}

/// A 1-point line across the column with 6 points above and below.
void separator(ui::Context& ctx, const Row& row) {
  ImGui::Dummy({0.0f, 6.0f - ImGui::GetStyle().ItemSpacing.y});
  const float y = ImGui::GetCursorScreenPos().y;
  Pen pen(ctx);
  pen.painter.line({row.x0, y + 0.5f}, {row.x0 + row.span, y + 0.5f}, 1.0f, pen.tokens.divider);
  ImGui::Dummy({0.0f, 7.0f - ImGui::GetStyle().ItemSpacing.y});
}

/// A row of two cells 124 × 48, each given as a label and a widget drawing at the cursor.
template <class First, class Second>
void cells(ui::Context& ctx, const Row& row, std::string_view a, const First& first, std::string_view b,
           const Second& second) {
  // Both cells start from the top read here, because drawing the first one moves the cursor.
  const float top = ImGui::GetCursorScreenPos().y;
  labelled(ctx, row, 0.0f, k_cell_width, a, top, first);
  labelled(ctx, row, k_cell_width + k_cell_gap, k_cell_width, b, top, second);
  // Goes back to the row's start and reserves its full height as one item, so what follows does
  // not depend on where the widgets left the cursor. The cells take 124 + 8 + 124 = 256 points of
  // the row.
  ImGui::SetCursorScreenPos({row.x0, top});
  ImGui::Dummy({row.span, k_cell_height});
}

/// A 24 × 24 check box without text under its cell's label; a click on either flips the flag.
bool check_cell(ui::Context& ctx, Dialog& d, std::string_view key, const Row& row) {
  bool on = d.b(key);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The position is worked out for the second cell of a row, so this widget fits nowhere else. The
  // vertical place comes from the cursor, which the cell has already put below the label.
  const float x = row.x(k_cell_width + k_cell_gap, k_cell_width);
  // Reaches back up over the gap and the label band, which makes the label clickable as well as
  // the box.
  const ui::Rect label{{x, at.y - k_label_band - k_label_gap}, {x + k_cell_width, at.y}};
  const bool label_clicked = ui::interact(ctx, ui::dock_id(0, "nd_check_label", key), label, ui::Sense::clicks()).clicked;
  ImGui::SetCursorScreenPos({row.rtl ? x + k_cell_width - 24.0f : x, at.y});
  // A check box is as high as the font plus twice the padding, so a 14-point font gets 5 points to
  // reach 24. A font above 24 points gets no padding and makes the box larger.
  const float pad = std::max(0.0f, (24.0f - ImGui::GetFontSize()) * 0.5f);
  const ui::scope::StyleVar frame(ImGuiStyleVar_FramePadding, ImVec2(pad, pad));
  // The box's own label is the same for every flag, so the key has to tell the ids apart.
  const ui::scope::Id id(std::string(key).c_str());
  const bool box_clicked = ImGui::Checkbox("##check", &on);
  if (!box_clicked && !label_clicked) return false;
  // The check box has already flipped its variable, while a click on the label has not, so the
  // second case inverts it here.
  d.fields[std::string(key)] = box_clicked ? on : !on;
  return true;
}

void unit_menu(AppCore& app, ui::Context& ctx, Dialog& d) {
  static constexpr geom::Unit k_listed[] = {geom::Unit::points,      geom::Unit::picas,       geom::Unit::inches,
                                            geom::Unit::millimeters, geom::Unit::centimeters, geom::Unit::ciceros,
                                            geom::Unit::agates,      geom::Unit::pixels};
  const geom::Unit now = units(d);
  ImGui::SetNextItemWidth(k_spin_width);
  const ui::scope::Combo combo("##nd_units", rtl::shown(ctx, app.tr(geom::label(now))).c_str());
  if (!combo) return;
  std::vector<geom::Unit> entries(std::begin(k_listed), std::end(k_listed));
  // A unit outside the list is added at the end, so the current unit can always be seen and marked
  // in the menu.
  if (std::ranges::find(entries, now) == entries.end()) entries.push_back(now);
  for (const geom::Unit u : entries) {
    const ui::scope::Id id{int(u)};
    // Picking the unit already in force does nothing, so the fields are not converted for no
    // reason.
    if (ImGui::Selectable(rtl::shown(ctx, app.tr(geom::label(u))).c_str(), u == now) && u != now) {
      set_units(d, u);
      // The body refreshes this at the start of a frame; setting it here lets the widgets drawn
      // later in this frame use the new unit too.
      d.unit = u;
    }
  }
}

void orientation(AppCore& app, ui::Context& ctx, Dialog& d, const Row& row) {
  // A square page, or one with a side that cannot be read, counts as portrait.
  const bool wide_page = landscape(d);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  for (int i = 0; i < 2; ++i) {
    const bool is_landscape = i == 1;
    // Buttons 30 wide with a gap of 4. From the right, the first stands 124 − 30 = 94 points into
    // the cell and the second at 60.
    const float x = row.rtl ? at.x + k_cell_width - 30.0f - float(i) * 34.0f : at.x + float(i) * 34.0f;
    ImGui::SetCursorScreenPos({x, at.y});
    const ui::Response r = widgets::icon_toggle_sized(ctx, is_landscape ? "orient-landscape" : "orient-portrait",
                                                      wide_page == is_landscape,
                                                      app.tr(is_landscape ? "Landscape" : "Portrait"), 30.0f, 24.0f);
    // The stored values change places as they are, without being read as numbers. A click on the
    // orientation already marked is ignored, since it would turn the page the wrong way.
    if (r.clicked && wide_page != is_landscape && d.field("width") && d.field("height"))
      std::swap(d.fields["width"], d.fields["height"]);
  }
}

void edges(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view prefix, const Row& row) {
  // The prefix makes the field names: "margin" gives "marginTop", "marginBottom", "marginInside",
  // "marginOutside" and "marginLinked".
  const std::string p(prefix);
  const bool linked = d.b(p + "Linked");
  const bool facing = d.b("facingPages");
  static constexpr std::array<std::string_view, 4> k_sides{"Top", "Bottom", "Inside", "Outside"};
  // Facing pages change just the labels. The fields stay Inside and Outside, so switching the flag
  // loses no values.
  const std::array<std::string_view, 4> labels{TR_NOOP("Top"), TR_NOOP("Bottom"),
                                               facing ? TR_NOOP("Inside") : TR_NOOP("Left"),
                                               facing ? TR_NOOP("Outside") : TR_NOOP("Right")};
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Two cells and the link button share the row: with a span of 288 and a spacing of 8, (288 − 30
  // − 24) / 2 = 117 points for a cell.
  const float w = std::clamp((row.span - 30.0f - 3.0f * spacing) / 2.0f, 60.0f, k_cell_width);
  const float top = ImGui::GetCursorScreenPos().y;
  std::optional<std::string> source;
  for (std::size_t i = 0; i < 4; ++i) {
    // Two by two: Top and Bottom share the first row, the inner and outer sides the second, 48 + 8
    // = 56 points lower.
    const float y = top + float(i / 2) * (k_cell_height + k_cell_gap);
    const float offset = float(i % 2) * (w + spacing);
    const std::string key = p + std::string(k_sides[i]);
    labelled(ctx, row, offset, w, app.tr(labels[i]), y, [&] {
      const ui::scope::Id id(key.c_str());
      // Remembers the first side written while the four are linked. The copying waits until all
      // fields are drawn, so no field changes between two of them.
      if (spin(ctx, d, key, Kind::measure, w - 8.0f, 0.0, row.rtl) && linked && !source) source = key;
    });
  }
  // Stands after both cells and their spacings; with the widths above it runs from 250 to 280,
  // inside the 288 points.
  const float link_x = row.x(2.0f * (w + spacing), 30.0f);
  ImGui::SetCursorScreenPos({link_x, top + 36.0f});
  const ui::Response link = widgets::icon_toggle_sized(ctx, linked ? "link" : "link-broken", linked,
                                                       app.tr("Make all settings the same"), 30.0f, 30.0f);
  if (link.clicked) {
    d.fields[p + "Linked"] = !linked;
    // Linking makes the top value count for all four sides. Unlinking copies nothing and leaves
    // the values as they are.
    if (!linked) source = p + "Top";
  }
  if (source)
    if (const Json* v = d.field(*source)) {
      // Copied before the loop, because v points into the fields that the loop overwrites, the
      // source among them.
      const Json value = *v;
      for (const std::string_view side : k_sides) d.fields[p + std::string(side)] = value;
    }
  ImGui::SetCursorScreenPos({row.x0, top});
  ImGui::Dummy({row.span, 2.0f * k_cell_height + k_cell_gap});
}

void save_popup(AppCore& app, ui::Context& ctx, Dialog& d) {
  // The popup has to be asked for in the same id scope in which details opened it, or the names
  // would not match.
  const ui::scope::Popup popup("nd_save_preset");
  if (!popup) return;
  // An empty item that holds the popup at 220 points across, the window's padding on both sides
  // included.
  ImGui::Dummy({220.0f - ImGui::GetStyle().WindowPadding.x * 2.0f, 0.0f});
  ImGui::TextUnformatted(rtl::shown(ctx, app.tr("Save Document Preset As:")).c_str());
  // Gives the focus to the next widget, the name field, in the first frame alone; doing so in
  // every frame would keep pulling it back.
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  (void)dialogs::widgets::hinted_field(ctx, d, "presetName", 200.0f, app.tr("Custom"));
  // The item functions refer to the last widget drawn, so this and the Enter test below must come
  // before the button.
  ui::rects::record(ctx, save_name_id(), {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                          {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
  // Enter counts when it ends the editing of the field. Leaving the field by a click or another
  // key does not save.
  const bool entered = ImGui::IsItemDeactivated() && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                                                      ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)));
  const bool clicked = ImGui::Button(rtl::shown(ctx, app.tr("Save Preset")).c_str());
  if (!entered && !clicked) return;
  std::string name(dialogs::trim_blanks(d.s("presetName")));
  // A name of blanks alone is saved as the translated "Custom", the same word the field shows as
  // its hint.
  if (name.empty()) name = app.tr("Custom");
  // The popup closes when the preset was saved; after a failure it stays open with the typed name
  // and the error goes to the status.
  if (auto r = save_preset(app, d, name); r) ImGui::CloseCurrentPopup();
  else app.status(r.error());
}

}  // namespace

// [SECTION] Pieces

std::string heading(ui::Context& ctx, std::string_view text) {
  const std::unique_ptr<rtl::Metrics> metrics = rtl::metrics_of(ctx);
  rtl::TextFormat format;
  format.family = std::string(theme::k_semibold);
  format.size = k_label_size;
  // The test uses the family and size the heading is drawn with, so the capitals are checked
  // against the right face. The metrics live until the function returns, which covers the calls
  // made through the reference.
  return ui::upper_case(text, [&](char32_t c) { return metrics->has_glyph(format, c); });
}

ui::WidgetId tab_id(std::string_view tab) noexcept { return ui::dock_id(0, "nd_tab", tab); }
ui::WidgetId details_id() noexcept { return ui::dock_id(0, "nd_details"); }
ui::WidgetId presets_id() noexcept { return ui::dock_id(0, "nd_presets"); }
ui::WidgetId save_name_id() noexcept { return ui::dock_id(0, "nd_save_name"); }

bool landscape(const Dialog& d) {
  const std::optional<double> w = measure(d, "width"), h = measure(d, "height");
  return w && h && *w > *h;
}

void tabs(AppCore& app, ui::Context& ctx, Dialog& d, float width) {
  const bool rtl = i18n::is_rtl(app.state.language);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const std::string current = d.s("tab");
  Pen pen(ctx);
  float offset = 0.0f;
  // The click is kept until the strip is finished, so the whole strip is drawn with one selected
  // tab and the change of fields comes last.
  std::optional<std::string_view> clicked;
  for (const Tab& t : k_tabs) {
    const std::string label = app.tr(t.label);
    const bool selected = t.value == current;
    const float icon = t.value == "recent" ? 20.0f : 0.0f;
    // Ten points of padding on either side of the text, plus 16 for the clock and 4 beside it on
    // the recent tab. A label 40 points wide takes 80 there and 60 on the others. Measuring in the
    // weight that is drawn makes a selected tab fit its bolder text.
    const float w = pen.measure(label, 13.0f, selected) + 20.0f + icon;
    const float x = ui::leading_x(top.x, width, offset, w, rtl);
    const ui::Rect r{{x, top.y}, {x + w, top.y + k_tab_height}};
    const ui::Response resp = ui::interact(ctx, tab_id(t.value), r, ui::Sense::clicks());
    const ui::Premul colour = selected || resp.hovered ? pen.tokens.text_strong : pen.tokens.text_muted;
    if (icon > 0.0f) {
      const float ix = rtl ? r.max.x - 8.0f - 16.0f : r.min.x + 8.0f;
      icons::paint(pen.painter, {{ix, top.y + 9.0f}, {ix + 16.0f, top.y + 25.0f}}, "clock", colour);
    }
    const float text_x = rtl ? r.max.x - 10.0f - icon : r.min.x + 10.0f + icon;
    pen.text(label, 13.0f, colour, {text_x, top.y + k_tab_height * 0.5f}, rtl ? 2 : 0, selected);
    if (selected) pen.painter.fill_rect({{r.min.x + 6.0f, r.max.y - 2.0f}, {r.max.x - 6.0f, r.max.y}}, pen.tokens.accent);
    // A click on the tab already open is ignored; otherwise it would select the first card again
    // and replace the current choice.
    if (resp.clicked && !selected) clicked = t.value;
    offset += w + k_tab_gap;
  }
  pen.painter.line({top.x, top.y + k_tab_height + 0.5f}, {top.x + width, top.y + k_tab_height + 0.5f}, 1.0f,
                   pen.tokens.divider);
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy({width, k_tab_height + 1.0f});
  if (!clicked) return;
  d.fields["tab"] = std::string(*clicked);
  // A new tab starts with its first card selected. An empty one, such as the saved tab before
  // anything was saved, leaves the settings as they were.
  if (const std::vector<Card> list = cards(app, *clicked); !list.empty()) select(d, list.front());
}

void details(AppCore& app, ui::Context& ctx, Dialog& d, float width) {
  const bool rtl = i18n::is_rtl(app.state.language);
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 8.0f));
  // The content keeps to the column's leading side.
  const float span = std::min(width, k_detail_content);
  // In a right-to-left language the unused width is left of the content: a 300-point column with
  // 288 of content starts 12 points in.
  const float x0 = ImGui::GetCursorScreenPos().x + (rtl ? width - span : 0.0f);
  const Row row{x0, span, rtl};
  {
    Pen pen(ctx);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    pen.text(heading(ctx, app.tr("Preset Details")), k_label_size, pen.tokens.text_muted,
             {rtl ? row.x0 + row.span : row.x0, at.y + 8.0f}, rtl ? 2 : 0, true);
    ImGui::Dummy({row.span, 16.0f});
  }
  // The name and the save-preset button.
  {
    const float top = ImGui::GetCursorScreenPos().y;
    // The name takes 238 points, the gap 8 and the button 30, so the line ends at 276 of the 288.
    ImGui::SetCursorScreenPos({row.x(0.0f, 238.0f), top});
    (void)dialogs::widgets::hinted_field(ctx, d, "name", 238.0f, app.session.next_untitled_title());
    ImGui::SetCursorScreenPos({row.x(246.0f, 30.0f), top});
    const ImVec2 button = ImGui::GetCursorScreenPos();
    if (widgets::icon_toggle_sized(ctx, "preset-save", false, app.tr("Save Document Preset"), 30.0f, 26.0f).clicked) {
      ImGui::OpenPopup("nd_save_preset");
      // Applies to the next window begun, which is the popup because save_popup follows at once.
      // It opens 2 points below the 26-point button.
      ImGui::SetNextWindowPos({button.x, button.y + 28.0f});
    }
    // Called in every frame, not just after the click, since an open popup has to be submitted
    // again each time.
    save_popup(app, ctx, d);
    ImGui::SetCursorScreenPos({row.x0, top});
    ImGui::Dummy({row.span, 26.0f});
  }
  const auto spin_at = [&](std::string_view key, Kind kind, double minimum) {
    const ui::scope::Id id(std::string(key).c_str());
    (void)spin(ctx, d, key, kind, k_spin_width, minimum, rtl);
  };
  cells(ctx, row, app.tr("Width"), [&] { spin_at("width", Kind::measure, 1.0); }, app.tr("Units"),
        [&] { unit_menu(app, ctx, d); });
  cells(ctx, row, app.tr("Height"), [&] { spin_at("height", Kind::measure, 1.0); }, app.tr("Orientation"),
        [&] { orientation(app, ctx, d, row); });
  cells(ctx, row, app.tr("Pages"), [&] { spin_at("pages", Kind::count, 1.0); }, app.tr("Facing Pages"),
        [&] { (void)check_cell(ctx, d, "facingPages", row); });
  cells(ctx, row, app.tr("Start #"), [&] { spin_at("startPage", Kind::count, 1.0); }, app.tr("Primary Text Frame"),
        [&] { (void)check_cell(ctx, d, "primaryTextFrame", row); });
  separator(ctx, row);
  cells(ctx, row, app.tr("Columns"), [&] { spin_at("columns", Kind::count, 1.0); }, app.tr("Column Gutter"),
        [&] { spin_at("gutter", Kind::measure, 0.0); });
  separator(ctx, row);
  // Sets the section open when there is no remembered state for it, so a section the user has
  // closed stays closed.
  ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
  // The part after "###" alone makes the id, so the section keeps its open state when the
  // translated title changes.
  if (ImGui::CollapsingHeader(fmt::format("{}###nd_margins", rtl::shown(ctx, app.tr("Margins"))).c_str()))
    edges(app, ctx, d, "margin", row);
  separator(ctx, row);
  ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
  if (ImGui::CollapsingHeader(fmt::format("{}###nd_bleed_slug", rtl::shown(ctx, app.tr("Bleed and Slug"))).c_str())) {
    caption(ctx, row, app.tr("Bleed"));
    edges(app, ctx, d, "bleed", row);
    caption(ctx, row, app.tr("Slug"));
    edges(app, ctx, d, "slug", row);
  }
}

float breakpoint() noexcept {
  // The variable is read on the first call and the result kept, so changing the environment later
  // has no effect.
  static const float value = [] {
    const char* text = std::getenv("VELLUMTROVE_TEST_NEW_DOCUMENT_BREAKPOINT");
    if (text == nullptr) return k_breakpoint;
    char* end = nullptr;
    const float moved = std::strtof(text, &end);
    // The whole text must be one finite number above 0: "640" is taken, while "640pt", "inf" and
    // "-5" fall back to k_breakpoint.
    return end != text && *end == '\0' && std::isfinite(moved) && moved > 0.0f ? moved : k_breakpoint;
  }();
  return value;
}

bool body(AppCore& app, ui::Context& ctx, Dialog& d, float width, float height) {
  // Bare numbers typed into the measure fields are in the dialog's own unit.
  d.unit = units(d);
  const bool rtl = i18n::is_rtl(app.state.language);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  bool confirm = false;
  // The narrow form stacks the details above the tabs and cards and scrolls with the host, so the
  // height is not used here.
  if (!wide(width)) {
    // The host's scroll bar, once shown, takes from the room (a right-to-left row starts under it).
    width = std::min(width, std::max(1.0f, ImGui::GetContentRegionAvail().x));
    {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const ui::scope::Group group;
      details(app, ctx, d, width);
      // An empty item as the last one drawn; its lower edge is the bottom of the details for the
      // rectangle recorded below.
      ImGui::Dummy({width, 0.0f});
      const ImVec2 end = ImGui::GetItemRectMax();
      ui::rects::record(ctx, details_id(), {{at.x, at.y}, {at.x + width, end.y}});
    }
    ImGui::Dummy({0.0f, 14.0f});
    const ImVec2 at = ImGui::GetCursorScreenPos();
    tabs(app, ctx, d, width);
    ImGui::Dummy({0.0f, 12.0f});
    confirm = presets(app, ctx, d, width);
    // The last item drawn by presets is the one that reserves the grid, so its lower edge ends the
    // recorded rectangle. Another item added after it there would change this.
    ui::rects::record(ctx, presets_id(), {{at.x, at.y}, {at.x + width, ImGui::GetItemRectMax().y}});
    return confirm;
  }
  // The cards get what the details leave: 800 − 300 − 16 = 484 points. The minimum of 156 counts
  // below a width of 472, which takes a breakpoint moved under the usual 700.
  const float preset_w = std::max(k_min_preset_column, width - k_detail_width - k_column_gap);
  const float column_h = std::clamp(height, 24.0f, k_max_preset_height);
  const float preset_x = ui::leading_x(origin.x, width, 0.0f, preset_w, rtl);
  const float detail_x = ui::leading_x(origin.x, width, preset_w + k_column_gap, k_detail_width, rtl);
  ui::rects::record(ctx, presets_id(), {{preset_x, origin.y}, {preset_x + preset_w, origin.y + column_h}});
  ui::rects::record(ctx, details_id(), {{detail_x, origin.y}, {detail_x + k_detail_width, origin.y + column_h}});

  ImGui::SetCursorScreenPos({preset_x, origin.y});
  tabs(app, ctx, d, preset_w);
  ImGui::SetCursorScreenPos({preset_x, origin.y + k_tab_height + 12.0f});
  const ImVec2 frame = ImGui::GetCursorScreenPos();
  // The tab strip and the 12 points under it come off the column: 560 − 34 − 12 = 514 for the
  // grid's frame.
  const float grid_h = std::max(1.0f, column_h - k_tab_height - 12.0f);
  {
    Pen pen(ctx);
    pen.painter.stroke_rect({{frame.x, frame.y}, {frame.x + preset_w, frame.y + grid_h}}, 1.0f, pen.tokens.border,
                            ui::StrokeAlign::inside);
  }
  ImGui::SetCursorScreenPos({frame.x + 4.0f, frame.y + 4.0f});
  {
    // The columns show the dialog's background through rather than fill it again.
    const ui::scope::Child grid("nd_presets", {preset_w - 8.0f, std::max(1.0f, grid_h - 8.0f)}, false,
                                ImGuiWindowFlags_NoBackground);
    // A child that is clipped away draws nothing and leaves the confirm false. The width is asked
    // for inside the child, where a scroll bar has already been taken off.
    if (grid) confirm = presets(app, ctx, d, ImGui::GetContentRegionAvail().x);
  }
  ImGui::SetCursorScreenPos({detail_x, origin.y});
  {
    const ui::scope::Child column("nd_details", {k_detail_width, column_h}, false, ImGuiWindowFlags_NoBackground);
    if (column) details(app, ctx, d, ImGui::GetContentRegionAvail().x);
  }
  // The columns were placed by hand, so the cursor returns to the origin and one item reserves the
  // room of both. The host's next row then starts below them.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({width, column_h});
  return confirm;
}

void draw_body(AppCore& app, ui::Context& ctx, Dialog& d, dialogs::BodyArea area, dialogs::Action& action) {
  // A window with 700 points of work height gives 500 for the form, which body holds to between 24
  // and 560. The action is written on a double click alone, after presets has put that card's
  // settings into the fields, so the host confirms the card just clicked.
  if (body(app, ctx, d, area.width, ImGui::GetMainViewport()->WorkSize.y - k_host_rows)) action = dialogs::Action::ok;
}

void add_body(dialogs::BodyTable& table) { table.emplace("newDocument", draw_body); }

}  // namespace vt::app_ui::new_document
