// The dialog's body, its button column and the small widgets its rows are made of. Rows run from
// the leading side: left to right, or right to left in a right-to-left interface language, where
// a check box or radio button also stands right of its label.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/setup_rows.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/dialogs/section_options/section_options.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/enum_names.h"
#include "base/translatable.h"
#include "doc/doc_settings.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::section_options {
namespace {

using Json = base::json::Value;

constexpr float k_item_gap = 6.0f;
constexpr float k_cell_gap = 8.0f;
constexpr float k_before_group = 4.0f;
// The item gap of 6 already follows the first group's frame, and space() adds this on top, so the
// two groups stand 6 + 10 = 16 points apart.
constexpr float k_between_groups = 10.0f;
constexpr float k_group_title_gap = 6.0f;
constexpr float k_group_x = 10.0f;
constexpr float k_group_y = 8.0f;
constexpr float k_group_rounding = 3.0f;

// Theme colours come premultiplied, while ImGui's packed colours carry straight alpha, so the
// alpha is divided back out first; otherwise a translucent border would be darkened twice.
ImU32 im_colour(ui::Premul c) {
  const ui::Rgba8 s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

rtl::WidgetArea label_area(ui::Context& ctx) {
  // The language is left empty: the texts come translated and are laid out by their own script.
  return rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text}};
}

// Measures the text in the same form in which rtl::label is given it, so that cells and
// right-aligned titles get the width the label really takes. The layout step answers with one of
// three forms: a plain string or a layout job, both measured with ImGui's current font, or a
// finished galley that already knows its size.
float label_width(ui::Context& ctx, std::string_view text) {
  const rtl::WidgetText shown = rtl::widget(label_area(ctx), std::string(text));
  if (const auto* s = std::get_if<std::string>(&shown)) return ImGui::CalcTextSize(s->data(), s->data() + s->size()).x;
  if (const auto* j = std::get_if<rtl::LayoutJob>(&shown)) return ImGui::CalcTextSize(j->text.c_str()).x;
  return std::get<rtl::GalleyRef>(shown)->size.x;
}

/// Records where the last item was shown under `id`.
void record_item(ui::Context& ctx, ui::WidgetId id) {
  // Outside a pass there is no rectangle worth keeping. Inside one, the call must directly follow
  // the widget, because ImGui remembers just the last submitted item.
  if (!ui::in_pass(ctx)) return;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, id, {{a.x, a.y}, {b.x, b.y}});
}

/// A check box or radio button with its label on the trailing side; true when clicked.
template <class Mark>
bool marked(ui::Context& ctx, bool rtl, std::string_view key, std::string_view label, Mark mark) {
  // The same inner spacing goes into mark_width, so a cell sized there fits exactly what is drawn
  // here.
  const float gap = ImGui::GetStyle().ItemInnerSpacing.x;
  const auto draw_label = [&] { rtl::label(label_area(ctx), std::string(label)); };
  bool clicked = false;
  // ImGui places items from left to right, so for a right-to-left row the label is submitted first
  // and the mark lands on its right.
  if (rtl) {
    draw_label();
    ImGui::SameLine(0.0f, gap);
  }
  clicked = mark();
  // Recorded before a trailing label is drawn, so in both directions the rectangle under `key` is
  // that of the mark alone. A script that clicks its centre therefore hits the box or button and
  // not the text.
  record_item(ctx, widget_id(key));
  if (!rtl) {
    ImGui::SameLine(0.0f, gap);
    draw_label();
  }
  return clicked;
}

bool radio(ui::Context& ctx, bool rtl, std::string_view key, std::string_view label, bool selected) {
  // ImGui shows nothing after "##" but still hashes it, which gives the button an identity while
  // marked() draws the visible label itself.
  const std::string id = "##" + std::string(key);
  return marked(ctx, rtl, key, label, [&] { return ImGui::RadioButton(id.c_str(), selected); });
}

/// Moves the cursor `height` further down than the item spacing would.
void space(float height) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height); }

// A spacer between two cells: it takes 8 points and has no draw function, so whoever draws a row
// must accept an empty one.
Cell gap() { return {.width = k_cell_gap, .draw = {}}; }

// [SECTION] The section settings

void section_settings(AppCore& app, ui::Context& ctx, Dialog& d, bool rtl, float width) {
  // Both radios read the one flag "automatic", the second one negated, so exactly one of them is
  // selected at a time and no second field can disagree.
  const std::string automatic = app.tr("Automatic Page Numbering");
  const std::string manual = app.tr("Start Page Numbering at:");
  row(ctx, rtl, width, std::array{Cell{mark_width(ctx, automatic), [&] {
                                         if (radio(ctx, rtl, "automatic", automatic, d.b("automatic")))
                                           d.fields["automatic"] = true;
                                       }}});
  row(ctx, rtl, width,
      std::array{Cell{mark_width(ctx, manual),
                      [&] {
                        if (radio(ctx, rtl, "manual", manual, !d.b("automatic"))) d.fields["automatic"] = false;
                      }},
                 gap(), Cell{k_number_width, [&] {
                               // Editing the number also switches to manual numbering. Without
                               // this the typed value would be ignored, since params() reads
                               // "startNumber" only while "automatic" is off.
                               if (text(ctx, d, "startNumber", k_number_width)) d.fields["automatic"] = false;
                             }}});
  space(k_before_group);
  group(ctx, rtl, width, app.tr("Page Numbering"), [&](float inner) {
    // Draws one row of caption, gap and field. The English text is passed untranslated and looked
    // up here; the cells capture by reference, which holds because row() is given them while
    // `label` and `draw` still live.
    const auto captioned = [&](std::string_view english, float field, const std::function<void()>& draw) {
      const std::string label = app.tr(english);
      row(ctx, rtl, inner,
          std::array{Cell{k_caption_width, [&] { caption(ctx, rtl, label); }}, gap(), Cell{field, draw}});
    };
    captioned(TR_NOOP("Section Prefix:"), k_number_width, [&] { (void)text(ctx, d, "prefix", k_number_width); });
    captioned(TR_NOOP("Style:"), k_style_menu_width, [&] { (void)style_menu(ctx, d, "style"); });
    captioned(TR_NOOP("Section Marker:"), k_marker_width, [&] { (void)text(ctx, d, "marker", k_marker_width); });
    const std::string include = app.tr("Include Prefix when Numbering Pages");
    row(ctx, rtl, inner, std::array{Cell{mark_width(ctx, include), [&] {
                                           (void)checkbox(ctx, rtl, d, "includePrefix", include);
                                         }}});
  });
}

// [SECTION] The chapter numbering

void chapter_numbering(AppCore& app, ui::Context& ctx, Dialog& d, bool rtl, float width) {
  group(ctx, rtl, width, app.tr("Document Chapter Numbering"), [&](float inner) {
    const std::string style = app.tr("Style:");
    row(ctx, rtl, inner,
        std::array{Cell{k_caption_width, [&] { caption(ctx, rtl, style); }}, gap(),
                   Cell{k_style_menu_width, [&] { (void)style_menu(ctx, d, "chapterStyle"); }}});
    const Json* source_field = d.field("chapterSource");
    // A missing value or an unknown source name selects the automatic radio. chapter_source()
    // falls back in the same way when the dialog is confirmed, so the radio shown is the source
    // that will be sent.
    const std::string current =
        source_field && source_field->is_string() &&
                base::enum_from_name<doc::ChapterSource>(source_field->get_ref<const std::string&>())
            ? source_field->get<std::string>()
            : std::string("automatic");
    // The book field holds a name or null. Only a name enables "Same as Previous Document in the
    // Book" and replaces "N/A" in the last row.
    const bool in_book = d.field("book") && d.field("book")->is_string();
    const auto source_row = [&](std::string_view value, std::string_view english, bool enabled,
                                const std::function<void()>& after) {
      const std::string label = app.tr(english);
      const std::string key = "chapter:" + std::string(value);
      // A vector, because a row has one cell without `after` and three with it: the radio, the gap
      // and the number field.
      std::vector<Cell> cells{Cell{mark_width(ctx, label), [&] {
                                     // The scope lives inside the cell's draw function, so it
                                     // disables this radio alone and ends before the next cell is
                                     // drawn.
                                     const ui::scope::Disabled off(!enabled);
                                     if (radio(ctx, rtl, key, label, current == value))
                                       d.fields["chapterSource"] = std::string(value);
                                   }}};
      if (after) {
        cells.push_back(gap());
        cells.push_back(Cell{k_number_width, after});
      }
      row(ctx, rtl, inner, cells);
    };
    source_row("automatic", TR_NOOP("Automatic Chapter Numbering"), true, {});
    source_row("userDefined", TR_NOOP("Start Chapter Numbering at:"), true, [&] {
      // As with the page number, typing a start picks the source that uses it; params() reads
      // "chapterStart" for "userDefined" and for no other source.
      if (text(ctx, d, "chapterStart", k_number_width)) d.fields["chapterSource"] = "userDefined";
    });
    source_row("sameAsPrevious", TR_NOOP("Same as Previous Document in the Book"), in_book, {});
    // The name is isolated so that a book title in the opposite direction cannot reorder the
    // caption, the colon or the space around it.
    const std::string book = app.tr("Book Name:") + " " +
                             (in_book ? rtl::isolate(d.field("book")->get_ref<const std::string&>()) : app.tr("N/A"));
    row(ctx, rtl, inner,
        std::array{Cell{label_width(ctx, book), [&] { rtl::label(label_area(ctx), book); }}});
  });
}

}  // namespace

// [SECTION] Widgets

ui::WidgetId widget_id(std::string_view key) noexcept { return ui::dock_id(0, "section_options", key); }
// The two buttons have names of their own instead of going through widget_id(), so they do not
// share the name space of the field keys.
ui::WidgetId ok_id() noexcept { return ui::dock_id(0, "section_options.ok"); }
ui::WidgetId cancel_id() noexcept { return ui::dock_id(0, "section_options.cancel"); }

// Gives the cells one common height and hands them to the dialogs' shared row layout, which
// receives the direction and the full width. Cells are listed in reading order, and callers never
// reverse them for right-to-left.
void row(ui::Context& ctx, bool rtl, float width, std::span<const Cell> cells) {
  std::vector<dialogs::RowCell> laid;
  laid.reserve(cells.size());
  for (const Cell& c : cells) laid.push_back({.width = c.width, .height = k_caption_height, .draw = c.draw});
  dialogs::setup_row(ctx, rtl, width, laid);
}

void caption(ui::Context& ctx, bool rtl, std::string_view label) {
  dialogs::setup_caption(ctx, rtl, label, k_caption_width);
}

bool text(ui::Context& ctx, Dialog& d, std::string_view key, float width) {
  const bool changed = dialogs::widgets::text_field(ctx, d, key, width);
  record_item(ctx, widget_id(key));
  return changed;
}

bool checkbox(ui::Context& ctx, bool rtl, Dialog& d, std::string_view key, std::string_view label) {
  // ImGui toggles this copy, and the field is written only after a click. Merely drawing the box
  // thus leaves a missing field missing and the dialog's entries unchanged.
  bool on = d.b(key);
  const std::string id = "##" + std::string(key);
  const bool clicked = marked(ctx, rtl, key, label, [&] { return ImGui::Checkbox(id.c_str(), &on); });
  if (clicked) d.fields[std::string(key)] = on;
  return clicked;
}

// A check box or radio button is a square of one frame height. With a frame of 20, an inner
// spacing of 4 and a label 100 wide the result is 124. It must stay in step with what marked()
// lays out.
float mark_width(ui::Context& ctx, std::string_view label) {
  return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + label_width(ctx, label);
}

bool style_menu(ui::Context& ctx, Dialog& d, std::string_view key) {
  const ui::scope::Id menus("section_style");
  const std::string id = "##" + std::string(key);
  const Json* value = d.field(key);
  // The closed menu shows the first style's label when the stored style is not on offer. The field
  // itself is left alone, so such a style is sent back unchanged unless the user picks another.
  const std::string face(style_label(value));
  ImGui::SetNextItemWidth(k_style_menu_width);
  bool chosen = false;
  const bool open = ImGui::BeginCombo(id.c_str(), rtl::Shown(ctx, face).c_str());
  record_item(ctx, widget_id(key));
  if (open) {
    for (const Style& s : styles()) {
      // The pointer is read up to a terminating zero. That works because the values in the style
      // table are string literals; a view into the middle of a longer string would not do here.
      const ui::scope::Id entry(s.value.data());
      // Compared with the stored value and not with the label on the closed menu, so a style that
      // is not on offer highlights no entry, although the menu's face reads as the first one.
      const bool current = value && value->is_string() && value->get_ref<const std::string&>() == s.value;
      const std::string label(s.label);
      if (ImGui::Selectable(rtl::Shown(ctx, label).c_str(), current)) {
        d.fields[std::string(key)] = std::string(s.value);
        chosen = true;
      }
      // The entry's id is derived from the menu's own id, which keeps the same style in the page
      // menu and in the chapter menu apart.
      record_item(ctx, ui::dock_id(widget_id(key), s.value));
    }
    // ImGui requires this call exactly when BeginCombo returned true, hence its place inside the
    // branch.
    ImGui::EndCombo();
  }
  return chosen;
}

// The frame's height is known only once the contents have been laid out, so they are drawn first
// and the outline afterwards on a lower draw channel. ImGui does not allow a draw list to be split
// twice, so `contents` must not draw another group in the same window.
void group(ui::Context& ctx, bool rtl, float width, std::string_view title,
           const std::function<void(float)>& contents) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float title_width = label_width(ctx, title);
  // In a right-to-left row the title ends at the right edge: with a width of 400 and a title of
  // 120 it starts 280 points in.
  ImGui::SetCursorScreenPos({rtl ? at.x + width - title_width : at.x, at.y});
  rtl::label(label_area(ctx), std::string(title));
  const float top = ImGui::GetItemRectMax().y + k_group_title_gap;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  // Setting the position just before the group opens makes this x the line start of all rows
  // inside, not just of the first.
  ImGui::SetCursorScreenPos({at.x + k_group_x, top + k_group_y});
  {
    // The group turns the contents into one item. It has to close at the end of this block,
    // because the bottom edge is then read from that item's rectangle.
    const ui::scope::Group inside;
    // A width of 300 leaves 280 for the contents; a width below 20 gives 0 and not a negative
    // size.
    if (contents) contents(std::max(0.0f, width - 2.0f * k_group_x));
  }
  const float bottom = ImGui::GetItemRectMax().y + k_group_y;
  list->ChannelsSetCurrent(0);
  list->AddRect({at.x, top}, {at.x + width, bottom}, im_colour(theme::Tokens::get(ctx).border), k_group_rounding, 0,
                1.0f);
  list->ChannelsMerge();
  // The contents left the cursor inside the frame. Going back to its corner and submitting a blank
  // item of its full size lets the layout count the padding too, so whatever follows starts below
  // the outline.
  ImGui::SetCursorScreenPos({at.x, top});
  ImGui::Dummy({width, bottom - top});
}

// [SECTION] The body and the buttons

void body(AppCore& app, ui::Context& ctx, Dialog& d, dialogs::BodyArea area) {
  const bool rtl = i18n::is_rtl(app.state.language);
  // The window may offer less room than the area promises, so the smaller width counts, and at
  // least 1 point is kept for a window that is nearly closed.
  const float width = std::max(1.0f, std::min(area.width, ImGui::GetContentRegionAvail().x));
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, k_item_gap));
  const std::optional<double> page = d.n("page");
  // A missing page number counts as not the first page.
  const bool first = page && *page == 1.0;
  // 1.
  {
    const std::string label = app.tr("Start Section");
    const ui::scope::Disabled inert(first);
    row(ctx, rtl, width,
        std::array{Cell{mark_width(ctx, label), [&] { (void)checkbox(ctx, rtl, d, "startSection", label); }}});
  }
  // 2. Indented on the leading side: the cursor moves in from the left, or the width stops short
  // of the right.
  {
    // On the first page the settings stay usable whatever the flag says, which matches params():
    // there a section is sent even with "startSection" off.
    const ui::scope::Disabled off(!first && !d.b("startSection"));
    if (!rtl) ImGui::Indent(k_indent);
    // The width shrinks in both directions. Of 400 points the rows get 382: left to right they
    // cover 18 to 400, right to left 0 to 382.
    section_settings(app, ctx, d, rtl, std::max(1.0f, width - k_indent));
    if (!rtl) ImGui::Unindent(k_indent);
  }
  // 3.
  space(k_between_groups);
  chapter_numbering(app, ctx, d, rtl, width);
}

// Only reports the click. Confirming or closing is left to the caller, so the fields are untouched
// here.
Pressed actions(AppCore& app, ui::Context& ctx) {
  Pressed pressed = Pressed::none;
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, k_actions_gap));
  {
    // As the other dialogs' OK: the accent would be too faint on the button's face.
    const ui::scope::StyleColor text(ImGuiCol_Text, im_colour(theme::Tokens::get(ctx).text_strong));
    const ui::scope::StyleVar border(ImGuiStyleVar_FrameBorderSize, 1.0f);
    if (ImGui::Button(rtl::Shown(ctx, app.tr("  OK  ")).c_str(), {k_actions_width, 0.0f}))
      pressed = Pressed::ok;
  }
  // Closing the two style scopes submits no item, so the last item is still the OK button.
  record_item(ctx, ok_id());
  if (ImGui::Button(rtl::Shown(ctx, app.tr("Cancel")).c_str(), {k_actions_width, 0.0f}))
    pressed = Pressed::cancel;
  record_item(ctx, cancel_id());
  return pressed;
}

}  // namespace vt::app_ui::section_options
