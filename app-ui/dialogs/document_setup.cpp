// The Document Setup dialog: seeded from the setup query, drawn from the setup rows, and confirmed
// as one "layout.documentSetup" that sends the margins only when the user edited them.

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/document_dialogs.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/setup_rows.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/new_document.h"
#include "engine/cmd/layout/pages.h"
#include "engine/cmd/layout/sections.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/painter.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// Each name is the prefix from which setup_sides makes the four field keys, and seeding also
// stores a "<name>Linked" flag under it. "margin" stands apart in seeding: its values come from an
// object with named sides, those of the other two from arrays read by index.
constexpr std::array<std::string_view, 3> k_groups{"margin", "bleed", "slug"};
// The order top, bottom, inside, outside is shared with k_result_sides, the captions in margins()
// and document_setup_label, and the `margin` array of document_setup_params; all of them pair up
// by index. Seeding writes the margins under setup_sides("margin") and reads them back with these
// keys, so the two lists must agree.
constexpr std::array<std::string_view, 4> k_margin_keys{"marginTop", "marginBottom", "marginInside",
                                                        "marginOutside"};
constexpr std::array<std::string_view, 4> k_result_sides{"top", "bottom", "inside", "outside"};
// Used for drawing while the width or height field holds no readable measure, so that the preset
// name and the orientation buttons still have numbers to work with. The confirm does not use them:
// there an unreadable size is refused.
constexpr double k_fallback_width = 612.0;
constexpr double k_fallback_height = 792.0;

// A width such as k_combo goes both into the cell that reserves the space and into the widget
// drawn in it, so change the constant rather than one of its uses.
constexpr float k_top_caption = 130.0f;
constexpr float k_combo = 150.0f;
constexpr float k_count_field = 90.0f;
constexpr float k_check_gap = 40.0f;
constexpr float k_size_caption = 70.0f;
constexpr float k_size_spin = 130.0f;
constexpr float k_margin_spin = 120.0f;
constexpr float k_preset_combo = 260.0f;
constexpr float k_orient = 26.0f;
constexpr float k_cell = 96.0f;
constexpr float k_grid_gap = 8.0f;

// A missing member or one that is not a number becomes a formatted zero, so each length field has
// a text after seeding.
std::string formatted(const Json* v, geom::Unit unit) {
  return geom::format_measure(v && v->is_number() ? v->get<double>() : 0.0, unit);
}

/// Exactly equal numbers on all four sides, or no number at all.
bool linked_seed(const std::array<const Json*, 4>& sides) {
  const auto number = [](const Json* v) { return v && v->is_number(); };
  // With no number at all, all four fields are seeded with the same formatted zero, which counts
  // as linked.
  if (std::ranges::none_of(sides, number)) return true;
  // A mixture is not linked, even when the numbers present are 0 and the missing sides will also
  // be shown as 0.
  if (!std::ranges::all_of(sides, number)) return false;
  // Compares the numbers of the answer, not their texts: two margins that differ but are formatted
  // alike stay unlinked. Reading sides[0] needs the check above, which has ruled out null
  // pointers.
  return std::ranges::all_of(sides,
                             [&](const Json* v) { return v->get<double>() == sides[0]->get<double>(); });
}

// The pointer leads into `v` and is valid only as long as `v` lives unchanged; null for an index
// past the end or a value that is not an array.
const Json* item(const Json& v, std::size_t i) {
  return v.is_array() && i < v.size() ? &v[i] : nullptr;
}
// Like item(), this returns a pointer into `v`. A member that is present but holds a JSON null
// still gives a pointer, so callers that need a number must check the type.
const Json* member(const Json& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  const auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// [SECTION] Drawing helpers

float text_width(std::string_view text) {
  // The end is passed because a string_view need not be zero-terminated.
  return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

/// A label that fits its text, in `colour`.
RowCell label_cell(ui::Context& ctx, std::string text, ui::Premul colour) {
  // Measured now, before the text moves into the closure that draws it. The closure keeps a
  // reference to the context, so the cell has to be drawn within the same frame.
  const float w = text_width(text) + 8.0f;
  return {.width = w, .height = ImGui::GetTextLineHeight(), .draw = [&ctx, text = std::move(text), colour] {
            rtl::WidgetArea a{.context = ctx, .style = {.color = colour}};
            rtl::label(a, text);
          }};
}

// A spacer sets just its width and has nothing to draw.
RowCell gap(float w) {
  return {.width = w};
}

/// A combo box `width` wide showing `face`; the index of the entry chosen in this frame.
std::optional<std::size_t> choice(ui::Context& ctx, const char* id, float width, const std::string& face,
                                  const std::vector<std::string>& labels,
                                  const std::function<bool(std::size_t)>& selected) {
  // Stays empty except in the frame in which a line is clicked, so the caller writes the field
  // once per choice.
  std::optional<std::size_t> out;
  ImGui::SetNextItemWidth(width);
  if (const ui::scope::Combo combo(id, rtl::Shown(ctx, face).c_str()); combo)
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // The index serves as the ImGui id, which keeps two entries apart when their translated
      // labels are the same.
      const ui::scope::Id line(static_cast<int>(i));
      if (ImGui::Selectable(rtl::Shown(ctx, labels[i]).c_str(), selected(i))) out = i;
    }
  return out;
}

// `key` is held as a view until the cell is drawn, so it must outlive the row; the callers pass
// literals. The width is the square box, the inner gap, the label and 8 spare points.
RowCell check_cell(ui::Context& ctx, Dialog& d, std::string_view key, std::string label, bool enabled) {
  const float w = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + text_width(label) + 8.0f;
  return {.width = w,
          .height = ImGui::GetFrameHeight(),
          .draw = [&ctx, &d, key, label = std::move(label), enabled] {
            // "Primary Text Frame" is passed as not enabled: its state is shown but cannot be
            // changed here, and document_setup_params does not send it.
            ImGui::BeginDisabled(!enabled);
            (void)widgets::check(ctx, d, key, label);
            ImGui::EndDisabled();
          }};
}

/// The information mark: a circle of radius 8 with an "i" in a 20 × 20 box.
void info_mark(ui::Context& ctx) {
  // The position is read before Dummy moves the cursor, and the box is reserved before the in_pass
  // test, so the row is laid out the same whether or not the mark is painted.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({20.0f, 20.0f});
  if (!ui::in_pass(ctx)) return;
  const theme::Tokens t = theme::Tokens::get(ctx);
  const ui::Vec2 c{at.x + 10.0f, at.y + 10.0f};
  ui::DrawListTarget target(*ImGui::GetWindowDrawList(), *ImGui::GetFont());
  ui::Painter painter(target, ctx.viewport().pixels_per_point, {{at.x, at.y}, {at.x + 20.0f, at.y + 20.0f}});
  painter.stroke_circle(c, 8.0f, 1.0f, t.text_muted);
  rtl::TextFormat f;
  f.size = 12.0f;
  f.color = t.text_muted;
  rtl::paint(ctx, painter, rtl::Anchor{1, 1}, "i", f, {c.x, c.y});
}

// [SECTION] The body's parts

void top_rows(AppCore& app, ui::Context& ctx, Dialog& d, bool rtl, float width) {
  // The tables are static because the combo cells refer to them from their draw functions. The
  // first text of a pair is the value stored in the field, the second the label to translate.
  static const std::array<std::pair<std::string_view, std::string_view>, 3> k_intents{
      {{"print", TR_NOOP("Print")}, {"web", TR_NOOP("Web")}, {"mobile", TR_NOOP("Mobile")}}};
  static const std::array<std::pair<std::string_view, std::string_view>, 2> k_bindings{
      {{"leftToRight", TR_NOOP("Left to Right")}, {"rightToLeft", TR_NOOP("Right to Left")}}};
  const auto caption = [&](std::string_view text) {
    return RowCell{.width = k_top_caption,
                   .draw = [&ctx, rtl, t = app.tr(text)] { setup_caption(ctx, rtl, t, k_top_caption); }};
  };
  const auto combo = [&](const char* id, std::string_view key, const auto& entries, std::size_t face) {
    std::vector<std::string> labels;
    for (const auto& [value, label] : entries) labels.push_back(app.tr(label));
    // `labels` is copied into the closure because the local vector is gone when the cell is drawn.
    // The face was picked when the row was built, so a new choice appears on the closed combo in
    // the next frame.
    return RowCell{.width = k_combo,
                   .height = ImGui::GetFrameHeight(),
                   .draw = [&ctx, &d, id, key, labels, face, &entries] {
                     const std::string now = d.s(key);
                     const auto chosen = choice(ctx, id, k_combo, labels[face], labels,
                                                [&](std::size_t i) { return entries[i].first == now; });
                     // Stores the value of the entry, not its translated label, so the field does
                     // not depend on the language.
                     if (chosen) d.fields[std::string(key)] = std::string(entries[*chosen].first);
                   }};
  };
  const auto field = [&](std::string_view key) {
    return RowCell{.width = k_count_field, .height = ImGui::GetFrameHeight(), .draw = [&ctx, &d, key] {
                     (void)widgets::text_field(ctx, d, key, k_count_field);
                   }};
  };
  const std::string intent = d.s("intent");
  // The numbers are positions in k_intents. An intent other than "mobile" or "web" is shown as
  // Print, while the field itself is left as it is.
  const std::size_t intent_face = intent == "mobile" ? 2 : intent == "web" ? 1 : 0;
  const std::size_t binding_face = d.s("binding") == "rightToLeft" ? 1 : 0;
  const RowCell intent_row[] = {caption(TR_NOOP("Intent:")),
                                combo("##ds_intent", "intent", k_intents, intent_face)};
  setup_row(ctx, rtl, width, intent_row);
  const RowCell pages_row[] = {caption(TR_NOOP("Number of Pages:")), field("pages"), gap(k_check_gap),
                               check_cell(ctx, d, "facingPages", app.tr("Facing Pages"), true)};
  setup_row(ctx, rtl, width, pages_row);
  const RowCell start_row[] = {caption(TR_NOOP("Start Page #:")), field("startPage"), gap(k_check_gap),
                               check_cell(ctx, d, "primaryTextFrame", app.tr("Primary Text Frame"), false)};
  setup_row(ctx, rtl, width, start_row);
  const RowCell binding_row[] = {caption(TR_NOOP("Binding:")),
                                 combo("##ds_binding", "binding", k_bindings, binding_face)};
  setup_row(ctx, rtl, width, binding_row);
}

void page_size(AppCore& app, ui::Context& ctx, Dialog& d, bool rtl, float width) {
  // The size is read from the fields in each frame, and no preset is stored: the name shown
  // follows from the size, so typing another width or height changes it too.
  const double w = setup_measure(d, "width").value_or(k_fallback_width);
  const double h = setup_measure(d, "height").value_or(k_fallback_height);
  const std::string name = app.tr(setup_preset_name(w, h));
  const ui::Premul heading = theme::Tokens::get(ctx).text_strong;
  std::vector<std::string> names;
  for (const doc::Preset& p : doc::presets()) names.push_back(app.tr(p.name));
  // The draw function of the combo captures this function's locals by reference, so the row must
  // be drawn before page_size returns, as the setup_row call below does.
  const RowCell preset_row[] = {label_cell(ctx, app.tr("Page Size:"), heading),
                                {.width = k_preset_combo, .height = ImGui::GetFrameHeight(), .draw = [&] {
                                   const auto chosen =
                                       choice(ctx, "##ds_preset", k_preset_combo, name, names,
                                              [&](std::size_t i) { return names[i] == name; });
                                   if (!chosen) return;
                                   const doc::Preset& p = doc::presets()[*chosen];
                                   double pw = p.width, ph = p.height;
                                   // A landscape page stays landscape when a preset is chosen:
                                   // with 792 × 612 now and a preset of 612 × 792, `longer` is
                                   // 792, the height becomes 612 and the width 792. `longer` is
                                   // kept apart so that min() still sees the preset's own width.
                                   // Otherwise the preset is taken as stored.
                                   if (w > h) {
                                     const double longer = std::max(pw, ph);
                                     ph = std::min(pw, ph);
                                     pw = longer;
                                   }
                                   // The fields hold texts, so the preset's numbers are formatted
                                   // in the unit the dialog uses now.
                                   const geom::Unit unit = setup_units(d);
                                   d.fields["width"] = geom::format_measure(pw, unit);
                                   d.fields["height"] = geom::format_measure(ph, unit);
                                 }}};
  setup_row(ctx, rtl, width, preset_row);

  const auto caption = [&](std::string_view text) {
    return RowCell{.width = k_size_caption,
                   .draw = [&ctx, rtl, t = app.tr(text)] { setup_caption(ctx, rtl, t, k_size_caption); }};
  };
  const auto spin = [&](std::string_view key) {
    return RowCell{.width = k_size_spin,
                   .draw = [&ctx, &d, key] { (void)setup_spin(ctx, d, key, k_size_spin, 1.0); }};
  };
  const auto orient = [&](std::string_view icon, std::string_view tip, bool on) {
    return RowCell{.width = k_orient, .height = k_orient, .draw = [&ctx, &d, icon, tip = app.tr(tip), on] {
                     const ui::Response r =
                         app_ui::widgets::icon_toggle_sized(ctx, icon, on, tip, k_orient, k_orient);
                     // Swaps the two texts as typed, without parsing or rounding them. Pressing
                     // the orientation already shown does nothing, and both fields must exist
                     // because indexing would otherwise add an empty one.
                     if (r.clicked && !on && d.field("width") && d.field("height"))
                       std::swap(d.fields["width"], d.fields["height"]);
                   }};
  };
  // The two conditions exclude each other, so exactly one button is on; a square page counts as
  // portrait.
  const RowCell width_row[] = {caption(TR_NOOP("Width:")),
                               spin("width"),
                               gap(30.0f),
                               label_cell(ctx, app.tr("Orientation:"), theme::Tokens::get(ctx).text),
                               orient("orient-portrait", TR_NOOP("Portrait"), h >= w),
                               gap(4.0f),
                               orient("orient-landscape", TR_NOOP("Landscape"), w > h)};
  setup_row(ctx, rtl, width, width_row);
  const RowCell height_row[] = {caption(TR_NOOP("Height:")), spin("height")};
  setup_row(ctx, rtl, width, height_row);
}

void margins(AppCore& app, ui::Context& ctx, Dialog& d, bool rtl, float width) {
  const RowCell heading[] = {label_cell(ctx, app.tr("Margins"), theme::Tokens::get(ctx).text_strong)};
  setup_row(ctx, rtl, width, heading);
  // Facing pages change the captions alone. The keys remain marginInside and marginOutside, also
  // when the user reads Left and Right.
  const bool facing = d.b("facingPages");
  const std::array<std::string_view, 4> captions{TR_NOOP("Top:"), TR_NOOP("Bottom:"),
                                                 facing ? TR_NOOP("Inside:") : TR_NOOP("Left:"),
                                                 facing ? TR_NOOP("Outside:") : TR_NOOP("Right:")};
  const float column = k_size_caption + k_margin_spin;
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const ImVec2 top = ImGui::GetCursorScreenPos();
  // Offsets count from the leading edge and are mirrored for right-to-left text: in a width of
  // 500, a field 120 wide at offset 70 starts at 70 from the left, or at 500 - 70 - 120 = 310 when
  // mirrored.
  const auto at = [&](float offset, float w, float y) {
    ImGui::SetCursorScreenPos({rtl ? top.x + width - offset - w : top.x + offset, y});
  };
  // Left column, the toggle between the columns, then the right column: a change on either side
  // is copied in the frame it is made.
  std::optional<std::string> left, right;
  const auto side = [&](std::size_t i, float offset, std::optional<std::string>& changed) {
    // Sides 0 and 1 are the two rows of the left column, 2 and 3 those of the right one, so i % 2
    // gives the row.
    const float y = top.y + float(i % 2) * (k_setup_row_height + spacing);
    const float inset = (k_setup_row_height - k_setup_field_height) * 0.5f;
    at(offset, k_size_caption, y + inset);
    setup_caption(ctx, rtl, app.tr(captions[i]), k_size_caption);
    at(offset + k_size_caption, k_margin_spin, y + inset);
    // The spin call has to stay on the left of &&: were `changed` tested first, the second field
    // of a column would not be drawn in a frame where the first one changed. The first change of a
    // column wins.
    if (setup_spin(ctx, d, k_margin_keys[i], k_margin_spin, 0.0) && !changed)
      changed = std::string(k_margin_keys[i]);
  };
  side(0, 0.0f, left);
  side(1, 0.0f, left);
  const float block = 2.0f * k_setup_row_height + spacing;
  at(column + 4.0f, k_setup_link_side, top.y + (block - k_setup_link_side) * 0.5f);
  // Needs the left column drawn first, since it takes the side that changed there.
  setup_link(ctx, app.state.language, d, "margin", left);
  const float right_x = column + 4.0f + k_setup_link_side + 4.0f;
  side(2, right_x, right);
  side(3, right_x, right);
  // The link has already been drawn with the left column's change, so a change in the right column
  // is passed on separately here.
  setup_link_follow(d, "margin", right);
  // The fields were placed at absolute positions; going back to the top and reserving the whole
  // block puts what follows below both rows.
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy({width, block});
}

void bleed_and_slug(AppCore& app, ui::Context& ctx, Dialog& d, bool rtl, float width) {
  // ImGui takes the part from ### as the id, so the header keeps its open state when the
  // translated title changes. While it is closed the fields are not drawn, but they stay in the
  // dialog and are confirmed with the rest.
  if (!ImGui::CollapsingHeader(rtl::Shown(ctx, app.tr("Bleed and Slug") + "###ds_bleed_slug").c_str(),
                               ImGuiTreeNodeFlags_DefaultOpen))
    return;
  const ui::scope::Id grid("ds_bleed");
  const ui::scope::StyleVar rows(ImGuiStyleVar_ItemSpacing, ImVec2(k_grid_gap, 6.0f));
  const std::array<std::string_view, 4> heads{TR_NOOP("Top"), TR_NOOP("Bottom"), TR_NOOP("Inside"),
                                              TR_NOOP("Outside")};
  const std::string bleed = app.tr("Bleed:"), slug = app.tr("Slug:");
  // Both row labels get the width of the longer one, so the fields of the bleed and slug rows line
  // up.
  const float first = std::max(text_width(bleed), text_width(slug)) + 8.0f;
  // The leading space equals the label column and the gap after it, which brings the heads over
  // their fields.
  std::vector<RowCell> header{gap(first + k_grid_gap)};
  for (const std::string_view h : heads) {
    header.push_back({.width = k_cell, .height = 18.0f, .draw = [&ctx, rtl, t = app.tr(h)] {
                        setup_caption(ctx, !rtl, t, k_cell);
                      }});
    header.push_back(gap(k_grid_gap));
  }
  setup_row(ctx, rtl, width, header);
  for (const std::string_view prefix : {std::string_view("bleed"), std::string_view("slug")}) {
    const ui::scope::Id row(std::string(prefix).c_str());
    // Shared by reference between the four fields that set it and the link that reads it. The link
    // is therefore the last cell, and copying a change in the same frame relies on the cells being
    // drawn in list order.
    std::optional<std::string> changed;
    std::vector<RowCell> cells{{.width = first,
                                .draw = [&ctx, rtl, t = prefix == "bleed" ? bleed : slug,
                                         first] { setup_caption(ctx, rtl, t, first); }},
                               gap(k_grid_gap)};
    // Each closure takes a copy of `key`: the array from setup_sides ends with this loop, and the
    // cells are drawn after it.
    for (const std::string& key : setup_sides(prefix)) {
      cells.push_back({.width = k_cell, .height = ImGui::GetFrameHeight(), .draw = [&ctx, &d, key, &changed] {
                         if (widgets::text_field(ctx, d, key, k_cell) && !changed) changed = key;
                       }});
      cells.push_back(gap(k_grid_gap));
    }
    cells.push_back({.width = k_setup_link_side, .height = k_setup_link_side, .draw = [&, prefix] {
                       setup_link(ctx, app.state.language, d, prefix, changed);
                     }});
    setup_row(ctx, rtl, width, cells);
  }
}

bool adjust_row(AppCore& app, ui::Context& ctx, Dialog& d, bool rtl, float width) {
  bool pressed = false;
  const std::string button = app.tr("Adjust Layout");
  // At least 120 wide, and wider when the translated text needs it.
  const float bw = std::max(120.0f, text_width(button) + 2.0f * ImGui::GetStyle().FramePadding.x);
  const RowCell cells[] = {
      {.width = 20.0f, .height = 20.0f, .draw = [&ctx] { info_mark(ctx); }},
      gap(6.0f),
      label_cell(ctx, app.tr("Adjust page elements to document changes"), theme::Tokens::get(ctx).text),
      {.width = bw,
       .height = 24.0f,
       .draw =
           [&] {
             if (ImGui::Button(rtl::Shown(ctx, button + "##ds_adjust").c_str(), {bw, 24.0f})) {
               // The flag travels in the dialog's fields: document_setup_params reads it, and
               // confirm_document_setup then removes it. The return value tells the body to
               // confirm in this frame.
               d.fields["adjustLayout"] = true;
               pressed = true;
             }
             // The rectangle and the hover test below refer to the last ImGui item, so no other
             // item may come between them and the button.
             const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
             ui::rects::record(ctx, document_setup_adjust_id(), {{lo.x, lo.y}, {hi.x, hi.y}});
             if (ImGui::IsItemHovered())
               rtl::tooltip(ctx, app.tr("Apply the changes; objects follow the new page size and margins"));
           },
       .at_end = true}};
  setup_row(ctx, rtl, width, cells);
  return pressed;
}

}  // namespace

// [SECTION] Opening

Dialog seed_document_setup(const Json& setup, geom::Unit unit, const DialogDefaults& defaults) {
  Json f = Json::object();
  // A member absent from the answer is left out of the fields here, unlike the lengths below,
  // which fall back to zero.
  for (const char* key : {"intent", "pages", "startPage", "facingPages", "binding", "primaryTextFrame"})
    if (const Json* v = member(setup, key)) f[key] = *v;
  f["width"] = formatted(member(setup, "width"), unit);
  f["height"] = formatted(member(setup, "height"), unit);
  f["units"] = std::string(geom::stored_name(unit));
  // A named constant rather than a temporary: both branches of the conditionals below are then
  // const lvalues and nothing is copied. With a temporary the conditional would yield a copy, and
  // the pointers kept in `values` would dangle after the statement.
  const Json none;
  const Json* margins = member(setup, "margins");
  for (const std::string_view group : k_groups) {
    const std::array<std::string, 4> keys = setup_sides(group);
    std::array<const Json*, 4> values{};
    for (std::size_t i = 0; i < 4; ++i)
      values[i] = group == "margin" ? member(margins ? *margins : none, k_result_sides[i])
                                    : item(member(setup, group) ? *member(setup, group) : none, i);
    for (std::size_t i = 0; i < 4; ++i) f[keys[i]] = formatted(values[i], unit);
    // Decided from the numbers of the answer, before formatting can make unequal sides look equal.
    f[std::string(group) + "Linked"] = linked_seed(values);
  }
  // Remembers the margin texts as they were first shown, which is what document_setup_params
  // compares with to find an edit. It must follow the loop that fills those fields.
  Json shown = Json::array();
  for (const std::string_view key : k_margin_keys) shown.push_back(f[std::string(key)]);
  f["marginsShown"] = std::move(shown);
  Dialog d = Dialog::make("documentSetup", std::move(f), defaults);
  d.unit = unit;
  return d;
}

void open_document_setup(AppCore& app) {
  // A query on the session directly: a failure (no document) never reaches the status line.
  const engine::CmdResult setup = app.session.execute("layout.documentSetup", Json::object());
  if (!setup) return;
  const engine::DocState* active = app.session.active();
  // The horizontal unit of the document serves for all lengths, heights included; picas when no
  // document is active.
  const geom::Unit unit = active ? active->doc->settings.horizontal_units : geom::Unit::picas;
  app.open_dialog(seed_document_setup(*setup, unit, app.dialog_defaults()));
}

// [SECTION] The body

ui::WidgetId document_setup_adjust_id() noexcept {
  // Used both to record the button's rectangle and to look it up, so the two cannot drift apart.
  return ui::dock_id(0, "ds_adjust");
}

bool document_setup(AppCore& app, ui::Context& ctx, Dialog& d, float width) {
  const bool rtl = i18n::is_rtl(app.state.language);
  // Holds until the function returns; margins() reads this spacing from the style to place its
  // second row and to size its block.
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6.0f));
  top_rows(app, ctx, d, rtl, width);
  ImGui::Dummy({0.0f, 4.0f});
  setup_group(ctx, [&](float inner) { page_size(app, ctx, d, rtl, inner); });
  ImGui::Dummy({0.0f, 4.0f});
  setup_group(ctx, [&](float inner) { margins(app, ctx, d, rtl, inner); });
  ImGui::Dummy({0.0f, 4.0f});
  bleed_and_slug(app, ctx, d, rtl, width);
  ImGui::Dummy({0.0f, 6.0f});
  bool pressed = false;
  // `inner` is the width the group leaves for its content, so rows inside a group use it in place
  // of `width`.
  setup_group(ctx, [&](float inner) { pressed = adjust_row(app, ctx, d, rtl, inner); });
  return pressed;
}

// [SECTION] The confirm

std::string FieldRefusal::english() const {
  std::string text(rule);
  // The placeholder is five characters long and is replaced only when a maximum is given: with key
  // "pages" and max 500 the result is "pages: a whole number from 1 to 500".
  if (const std::size_t at = text.find("{max}"); at != std::string::npos && max) text.replace(at, 5, std::to_string(*max));
  return fmt::format("{}: {}", key, text);
}

std::expected<Json, FieldRefusal> document_setup_params(const Dialog& d) {
  const auto not_measure = [](std::string_view key) {
    return std::unexpected(FieldRefusal{std::string(key), TR_NOOP("not a measure"), std::nullopt});
  };
  // The margins are checked first and even when they are not sent later, so an unreadable margin
  // refuses the dialog in any case. After them come the counts, the page size, the bleed and the
  // slug, and the first failure is the one reported.
  std::array<double, 4> margin{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<double> v = setup_measure(d, k_margin_keys[i]);
    if (!v) return not_measure(k_margin_keys[i]);
    margin[i] = *v;
  }
  bool edited = false;
  if (const Json* shown = d.field("marginsShown"); shown && shown->is_array()) {
    for (std::size_t i = 0; i < 4; ++i) {
      const Json* was = item(*shown, i);
      const Json* now = d.field(k_margin_keys[i]);
      // A side counts as edited when it was added or removed, or when its text differs from the
      // one first shown. Comparing texts keeps a margin that was rounded for display from being
      // sent back merely because OK was pressed.
      if ((was == nullptr) != (now == nullptr) || (was && *was != *now)) edited = true;
    }
  } else {
    // Without the remembered texts there is nothing to compare with, so the presence of any margin
    // field counts as an edit.
    edited =
        std::ranges::any_of(k_margin_keys, [&](std::string_view key) { return d.field(key) != nullptr; });
  }
  Json out = Json::object();
  out["intent"] = d.s("intent");
  for (const char* key : {"pages", "startPage"}) {
    const std::optional<std::uint32_t> n = field_count<std::uint32_t>(d, key, 1.0);
    if (!n) return std::unexpected(FieldRefusal{key, TR_NOOP("a whole number from 1"), std::nullopt});
    // The command clamps a larger count without a word, and refuses a start past its range in
    // words of its own: the dialog says both by the field's label and stays open.
    const std::uint64_t most = std::string_view(key) == "pages" ? engine::cmd::layout::pages::k_max_pages
                                                                : engine::cmd::layout::sections::k_max_start;
    if (*n > most) return std::unexpected(FieldRefusal{key, TR_NOOP("a whole number from 1 to {max}"), most});
    out[key] = *n;
  }
  out["facingPages"] = d.b("facingPages");
  out["binding"] = d.s("binding");
  for (const char* key : {"width", "height"}) {
    const std::optional<double> v = setup_measure(d, key);
    if (!v) return not_measure(key);
    out[key] = *v;
  }
  for (const std::string_view group : {std::string_view("bleed"), std::string_view("slug")}) {
    // The sides go out as an array in the order of setup_sides, the same order in which seeding
    // read them by index.
    Json sides = Json::array();
    for (const std::string& key : setup_sides(group)) {
      const std::optional<double> v = setup_measure(d, key);
      if (!v) return not_measure(key);
      sides.push_back(*v);
    }
    out[std::string(group)] = std::move(sides);
  }
  out["adjustLayout"] = d.b("adjustLayout");
  // Leaving "margins" out is how the command is told nothing about them; when one side was edited,
  // all four are sent.
  if (edited)
    out["margins"] =
        Json{{"top", margin[0]}, {"bottom", margin[1]}, {"inside", margin[2]}, {"outside", margin[3]}};
  return out;
}

std::string document_setup_label(const AppCore& app, const Dialog& d, std::string_view key) {
  if (key == "pages") return app.tr("Number of Pages:");
  if (key == "startPage") return app.tr("Start Page #:");
  if (key == "width") return app.tr("Width:");
  if (key == "height") return app.tr("Height:");
  // Must choose the captions as margins() does, so that the message names the field as the user
  // sees it: "marginInside" is "Margins Left:" in English without facing pages and "Margins
  // Inside:" with them.
  const bool facing = d.b("facingPages");
  const std::array<std::string_view, 4> margins{TR_NOOP("Top:"), TR_NOOP("Bottom:"),
                                                facing ? TR_NOOP("Inside:") : TR_NOOP("Left:"),
                                                facing ? TR_NOOP("Outside:") : TR_NOOP("Right:")};
  for (std::size_t i = 0; i < k_margin_keys.size(); ++i)
    if (key == k_margin_keys[i]) return fmt::format("{} {}", app.tr("Margins"), app.tr(margins[i]));
  const std::array<std::string_view, 4> sides{TR_NOOP("Top"), TR_NOOP("Bottom"), TR_NOOP("Inside"), TR_NOOP("Outside")};
  for (const std::string_view group : {std::string_view("bleed"), std::string_view("slug")}) {
    // Builds the name from the row and the column, as in "Bleed: Top" for the first key of the
    // bleed group.
    const std::array<std::string, 4> keys = setup_sides(group);
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (key == keys[i]) return fmt::format("{} {}", group == "bleed" ? app.tr("Bleed:") : app.tr("Slug:"), app.tr(sides[i]));
  }
  // A key without a label in this dialog is returned unchanged, so a message still names the
  // field.
  return std::string(key);
}

Outcome confirm_document_setup(AppCore& app, Dialog d) {
  // Has to run before the flag is erased below, or "adjustLayout" would not reach the command.
  std::expected<Json, FieldRefusal> params = document_setup_params(d);
  // "Adjust Layout" asks for one confirm: after a failure a plain OK must not move objects.
  d.fields.erase("adjustLayout");
  if (!params) {
    std::string rule = app.tr(params.error().rule);
    // The number goes in after translation, because the catalogue is looked up by the text that
    // still holds the placeholder.
    if (const std::size_t at = rule.find("{max}"); at != std::string::npos && params.error().max)
      rule.replace(at, 5, std::to_string(*params.error().max));
    // Built before `d` is moved away in the next statement, since the label depends on its
    // "facingPages".
    std::string text = fmt::format("{} {}", document_setup_label(app, d, params.error().key), rule);
    return refused_field(app, std::move(d), params.error().key, std::move(text));
  }
  Outcome r = app.run("layout.documentSetup", std::move(*params));
  if (!r) return kept_open(app, std::move(d), std::move(r.error()));
  return closed(std::move(r));
}

void document_setup_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action& action) {
  // `action` is left alone when the button was not pressed, so whatever the caller put there
  // stands.
  if (document_setup(app, ctx, d, area.width)) action = Action::ok;
}

}  // namespace vt::app_ui::dialogs
