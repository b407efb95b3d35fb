/*
 * Draws the text wrap controls and turns each edit into an "object.textWrap" command. `wrap_panel`
 * takes one snapshot of the first selected object per frame and draws every row from it, while
 * `invert_box` and `wrap_combo` each handle one control and can run their own command. Inside the
 * loops and the popup, input is only noted in optionals and the command runs once drawing is over.
 * The link flag lives in the toolkit's memory rather than in the document, so it is shared by
 * successive selections. The small pure functions above the drawing code decide the link state,
 * the command's JSON and the label.
 */
#include "app-ui/panels/properties/object_panels/wrap.h"

#include <imgui.h>

#include <cmath>
#include <string>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/object_control/object_control.h"
#include "app-ui/panels/properties/object_panels/rows.h"
#include "app-ui/panels/properties/wrap.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object_panels {
namespace {

using Json = base::json::Value;

constexpr WrapChoice k_sides[] = {
    {"bothSides", TR_NOOP("Both Right & Left Sides")}, {"rightSide", TR_NOOP("Right Side")},
    {"leftSide", TR_NOOP("Left Side")},                {"towardsSpine", TR_NOOP("Side Towards Spine")},
    {"awayFromSpine", TR_NOOP("Side Away from Spine")}, {"largestArea", TR_NOOP("Largest Area")},
};
constexpr WrapChoice k_contours[] = {
    {"boundingBox", TR_NOOP("Bounding Box")},
    {"graphicFrame", TR_NOOP("Graphic Frame")},
    {"sameAsClipping", TR_NOOP("Same as Clipping")},
};
// Kept apart from `k_contours` because these values can be the current one without being on offer:
// `shown_label` searches them, but the menu loop in `wrap_combo` never lists them.
constexpr WrapChoice k_shown_contours[] = {
    {"detectEdges", TR_NOOP("Detect Edges")},
    {"alphaChannel", TR_NOOP("Alpha Channel")},
    {"photoshopPath", TR_NOOP("Photoshop Path")},
};

constexpr float k_mode_button = 26.0f;
constexpr float k_first_caption = 56.0f;
constexpr float k_second_caption = 40.0f;
constexpr float k_offset_width = 60.0f;
constexpr float k_combo_width = 170.0f;

struct Side {
  std::string_view caption;
  // Position in the four offsets, whose order is top, left, bottom, right. It also forms the
  // field's id, so it must stay unique in `k_rows`.
  std::size_t index;
};
constexpr Side k_rows[2][2] = {{{TR_NOOP("Top"), 0}, {TR_NOOP("Left"), 1}},
                               {{TR_NOOP("Bottom"), 2}, {TR_NOOP("Right"), 3}}};

/// Publishes a button drawn without a name of its own, for scripts.
void published(ui::Context& ctx, const ui::Response& r, std::string_view label, bool selected) {
  // The rectangle and the access entry carry the same id, so both describe the one button.
  ui::rects::record(ctx, r.id, r.rect);
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = std::string(label),
                            .selected = selected});
}

/// `w` rounded to 1/32 point, so both rows put their second column at the same place.
float padded(float w) { return std::round(w * 32.0f) / 32.0f; }

}  // namespace

std::span<const WrapChoice> wrap_sides() noexcept { return k_sides; }
std::span<const WrapChoice> contour_types() noexcept { return k_contours; }
std::span<const WrapChoice> shown_contour_types() noexcept { return k_shown_contours; }

bool panel_linked(std::optional<bool> stored, const std::optional<std::array<double, 4>>& offsets) noexcept {
  // A stored flag wins even when it contradicts the offsets: a stored false keeps four equal
  // offsets unlinked. With nothing stored, {3, 3, 3, 3} gives linked and {3, 3, 3, 5} gives
  // unlinked.
  if (stored) return *stored;
  return !offsets || object::offsets_equal(*offsets);
}

Json offset_command(std::string_view mode, const std::array<double, 4>& offsets, std::size_t index, double v,
                    bool linked) {
  // Works on a copy, so the sides that are not replaced go out with their current values. From {1,
  // 2, 3, 4} with index 1 and value 5, the result is {1, 5, 3, 4} when unlinked and {5, 5, 5, 5}
  // when linked.
  std::array<double, 4> out = offsets;
  for (std::size_t k = 0; k < out.size(); ++k)
    if (linked || k == index) out[k] = v;
  return Json{{"mode", mode}, {"offset", {out[0], out[1], out[2], out[3]}}};
}

std::string_view shown_label(std::span<const WrapChoice> choosable, std::span<const WrapChoice> shown,
                             std::string_view current) noexcept {
  // The result views either a list entry's label or `current` itself, so the text behind `current`
  // must outlive it. With the contour lists, "alphaChannel" is missed in the first and found in
  // the second as "Alpha Channel", while a value in neither comes back unchanged.
  for (const auto list : {choosable, shown})
    for (const WrapChoice& c : list)
      if (c.value == current) return c.label;
  return current;
}

bool invert_box(AppCore& app, ui::Context& ctx, const std::optional<SelInfo>& info) {
  if (!ui::in_pass(ctx)) return false;
  // Without a selection the mode falls back to "none", which also greys the box out below.
  const std::string_view mode = info ? info->wrap_mode : std::string_view("none");
  // A local copy for the checkbox to edit. The object itself changes only through the command,
  // which sends this copy after the box has been drawn.
  bool invert = info && info->wrap_invert;
  bool changed = false;
  {
    const ui::scope::Disabled off(mode == "none");
    const ui::Response box = widgets::checkbox(ctx, app.tr("Invert"), invert);
    ui::rects::record(ctx, box.id, box.rect);
    changed = box.changed;
  }
  if (changed) (void)app.run("object.textWrap", Json{{"mode", mode}, {"invert", invert}});
  return changed;
}

void wrap_combo(AppCore& app, ui::Context& ctx, std::string_view caption,
                std::span<const WrapChoice> choosable, std::span<const WrapChoice> shown, std::string_view current,
                std::string_view id, std::string_view key) {
  if (!ui::in_pass(ctx)) return;
  const std::string title = app.tr(caption);
  caption_cell(ctx, title, k_first_caption + k_offset_width);
  // Filled inside the popup callback and acted on after the combo is finished, so the command does
  // not run while the entries are still being drawn. It views an entry of `choosable`, which must
  // stay alive until then.
  std::optional<std::string_view> chosen;
  const auto combo = rtl::with_face(ui::combo::ComboBox::from_id_salt(std::string(id)), ctx,
                                    app.tr(shown_label(choosable, shown, current)),
                                    i18n::is_rtl(app.state.language))
                         .width(k_combo_width)
                         .show_ui(ctx, [&] {
                           // Only the choosable entries are listed. When `current` is a shown-only
                           // value, the closed combo still displays its label but no entry here is
                           // marked.
                           for (std::size_t i = 0; i < choosable.size(); ++i)
                             if (choice(ctx, int(i), app.tr(choosable[i].label), choosable[i].value == current,
                                        k_combo_width))
                               chosen = choosable[i].value;
                         });
  widgets::name_combo(ctx, combo.response, title);
  ui::rects::record(ctx, combo.response.id, combo.response.rect);
  if (chosen) (void)app.run("object.textWrap", Json{{key, *chosen}});
}

void wrap_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // Read once, before any command runs, so the mode row, the offsets and the combos of this frame
  // all show the same state.
  const std::optional<SelInfo> info = sel_info(app);
  const std::string_view mode = info ? info->wrap_mode : std::string_view("none");
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{6.0f, 6.0f});
  // The mode row.
  std::optional<std::string_view> clicked;
  const std::span<const object_control::GridButton> modes = object_control::wrap_buttons();
  for (std::size_t k = 0; k < modes.size(); ++k) {
    const object_control::GridButton& m = modes[k];
    if (k > 0) ImGui::SameLine(0.0f, 2.0f);
    const std::string tip = app.tr(m.tooltip);
    const ui::Response r = icons::button(ctx, m.icon, mode == m.value, tip, k_mode_button);
    published(ctx, r, tip, mode == m.value);
    if (r.clicked) clicked = m.value;
  }
  ImGui::SameLine(0.0f, 6.0f);
  (void)invert_box(app, ctx, info);
  if (clicked) (void)app.run("object.textWrap", Json{{"mode", *clicked}});
  // The offsets.
  const std::optional<std::array<double, 4>> offsets =
      info ? std::optional(info->wrap_offsets) : std::nullopt;
  // A null pointer means the link button has not been used yet, and `panel_linked` then decides
  // from the offsets. The flag is copied before drawing, so all four fields of a frame agree on
  // it.
  const bool* stored = ctx.memory().temporary<bool>(ui::MemoryId::of(k_wrap_linked_key));
  const bool linked = panel_linked(stored ? std::optional(*stored) : std::nullopt, offsets);
  const bool enabled = info && mode != "none";
  const geom::Unit unit = units(app);
  std::optional<Json> edit;
  // Where the second column starts in the first row, kept for the second row to line up with.
  float second_x = 0.0f;
  {
    const ui::scope::Disabled off(!enabled);
    for (std::size_t row = 0; row < 2; ++row) {
      for (std::size_t col = 0; col < 2; ++col) {
        const Side& s = k_rows[row][col];
        if (col == 1) {
          // The link button, 22 wide, stands between the columns in the first row only, so the
          // second row's cursor would otherwise land too far left. Taking the larger position
          // moves it right to match, but never back over a first cell that turned out wider.
          ImGui::SameLine();
          if (row == 0) second_x = ImGui::GetCursorPosX();
          else ImGui::SetCursorPosX(std::max(second_x, ImGui::GetCursorPosX()));
        }
        caption_cell(ctx, app.tr(s.caption), padded(col == 0 ? k_first_caption : k_second_caption));
        // Gives "wo0" to "wo3", so each side's field has an id of its own.
        const std::string id = "wo" + std::to_string(s.index);
        const std::optional<double> value = offsets ? std::optional((*offsets)[s.index]) : std::nullopt;
        // Testing `offsets` as well as the committed value guards the dereference: without a
        // selection there are no other sides to send along.
        if (const auto v =
                field(ctx, widgets::NumField::measure(id, value, unit).width(k_offset_width).enabled(enabled),
                      k_offset_width);
            v && offsets)
          edit = offset_command(mode, *offsets, s.index, *v, linked);
        if (row == 0 && col == 0) {
          ImGui::SameLine();
          // Puts the icon's id under "wrap_link", apart from other icon toggles in the panel.
          const ui::scope::Id scope{"wrap_link"};
          const ui::Response link = widgets::icon_toggle_sized(ctx, linked ? "link" : "link-broken", linked,
                                                               app.tr("Make all settings the same"), 22.0f, 21.0f);
          ui::rects::record(ctx, link.id, link.rect);
          // Stores the opposite of the state just shown, whether that was remembered or derived
          // from the offsets. `linked` keeps its old value for the rest of this frame, and the new
          // one is read on the next.
          if (link.clicked) ctx.memory().set_temporary(ui::MemoryId::of(k_wrap_linked_key), !linked);
        }
      }
    }
  }
  if (edit) (void)app.run("object.textWrap", std::move(*edit));
  // The combos below read `info` directly, so they need a selection. The offset fields above are
  // drawn without one, but disabled.
  if (!info) return;
  // Both modes can choose a side, but the contour type needs "contour" and a graphic. The empty
  // list means an unknown side is shown by its raw value.
  if (mode == "contour" || mode == "boundingBox")
    wrap_combo(app, ctx, TR_NOOP("Wrap To"), k_sides, {}, info->wrap_side, "wrap_side", "side");
  if (mode == "contour" && info->is_graphic)
    wrap_combo(app, ctx, TR_NOOP("Contour Type"), k_contours, k_shown_contours, info->wrap_contour, "wrap_contour",
               "contour");
}

}  // namespace vt::app_ui::panels::properties::object_panels
