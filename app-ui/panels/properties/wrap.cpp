/*
 * Shows how text wraps around the selection and sends each change as a wrap command. The mode
 * buttons and the invert box come first, then four side offsets with a link toggle between them.
 * An offset commit becomes a four-slot edit, filled on one side or on all four depending on the
 * link, and then a JSON list with null for untouched sides. The link state is kept in the
 * toolkit's temporary memory per selection and, until the user toggles it, follows from whether
 * the offsets are equal.
 */
#include "app-ui/panels/properties/wrap.h"

#include <imgui.h>

#include <cmath>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/object_control/object_control.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object {
namespace {

using Json = base::json::Value;

// index is the side's slot in the offset array, which runs top, left, bottom, right. The table
// lists the sides in drawing order instead, so slot and row position must not be mixed up.
struct OffsetField {
  std::string_view id, icon, tip;
  std::size_t index;
  float x, y;
};
constexpr OffsetField k_offset_fields[] = {
    {"wrapTop", "margin-top", TR_NOOP("Top"), 0, 0, 0},
    {"wrapBottom", "margin-bottom", TR_NOOP("Bottom"), 2, 0, 26},
    {"wrapLeft", "margin-inside", TR_NOOP("Left"), 1, 140, 0},
    {"wrapRight", "margin-outside", TR_NOOP("Right"), 3, 140, 26},
};
constexpr double k_offset_limit = 8000.0;

void send_wrap(AppCore& app, Json params) { send(app, "object.textWrap", std::move(params)); }

/// The side's icon, greyed with the block, with its tip while hovered.
void side_icon(AppCore& app, ui::Context& ui, ui::Rect r, const OffsetField& f, bool enabled) {
  const theme::Tokens t = theme::Tokens::get(ui);
  paint_here(ui, [&](ui::Painter& p) { icons::paint(p, r, f.icon, enabled ? t.icon : t.text_muted); });
  // Tested by rectangle because the painted icon is no ImGui item; the tip therefore also appears
  // while the block is greyed.
  if (ImGui::IsMouseHoveringRect({r.min.x, r.min.y}, {r.max.x, r.max.y}) &&
      ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
    const std::string text = app.tr(f.tip);
    rtl::tooltip(ui, text);
  }
}

}  // namespace

// Each side is compared with the first one only, so two other sides may differ by up to twice the
// tolerance. The negated comparison makes a NaN count as unequal.
bool offsets_equal(const std::array<double, 4>& o) noexcept {
  for (const double v : o)
    if (!(std::abs(v - o[0]) <= k_offsets_equal)) return false;
  return true;
}

// A remembered choice wins even when it is false and all four sides are equal; the offsets decide
// only when nothing is remembered.
bool offsets_linked(std::optional<bool> remembered, const std::array<double, 4>& offsets) noexcept {
  return remembered ? *remembered : offsets_equal(offsets);
}

// For index 2 and value 5 the unlinked result is none, none, 5, none; linked, all four slots hold
// 5.
OffsetEdit offset_edit(std::size_t index, double v, bool linked) noexcept {
  OffsetEdit e{};
  for (std::size_t k = 0; k < e.size(); ++k)
    if (linked || k == index) e[k] = v;
  return e;
}

Json offset_list(const OffsetEdit& edit) {
  Json out = Json::array();
  // Untouched sides become null instead of being dropped, because a value's position in the list
  // tells which side it belongs to.
  for (const std::optional<double>& side : edit) out.push_back(side ? Json(*side) : Json());
  return out;
}

// Items 12 and 15 give "prop_wrap_linked:12:15", so each selection remembers its own link. The
// order of the ids matters, and an empty selection uses the bare prefix.
std::string wrap_link_key(std::span<const doc::ItemId> ids) {
  std::string key = "prop_wrap_linked";
  for (const doc::ItemId id : ids) key += ":" + std::to_string(id.value);
  return key;
}

std::optional<OffsetEdit> wrap_offsets(AppCore& app, ui::Context& ui, const SelInfo& info, bool enabled) {
  std::span<const doc::ItemId> ids;
  if (const engine::DocState* state = std::as_const(app.session).active()) ids = state->selection.items;
  const std::string key = wrap_link_key(ids);
  // A null pointer means the toggle was never used for this selection; that is passed on as an
  // empty optional, not as false.
  const bool* stored = ui.memory().temporary<bool>(ui::MemoryId::of(key));
  const bool linked = offsets_linked(stored ? std::optional(*stored) : std::nullopt, info.wrap_offsets);
  const geom::Unit unit = units(app);
  const ui::Vec2 o = block(ui, 47).min;
  std::optional<OffsetEdit> edit;
  // Lasts until the function returns, so it disables the four fields and the link toggle together.
  const ui::scope::Disabled off(!enabled);
  for (const OffsetField& f : k_offset_fields) {
    side_icon(app, ui, sub(o, f.x, f.y + 2, 17, 17), f, enabled);
    const auto v = place_field(ui, sub(o, f.x + 20, f.y, 76, 21), f.id,
                               widgets::NumField::measure(std::string(f.id), info.wrap_offsets[f.index], unit)
                                   .width(76.0f)
                                   .spinner()
                                   .range(-k_offset_limit, k_offset_limit)
                                   .enabled(enabled));
    if (v) edit = offset_edit(f.index, *v, linked);
  }
  const bool flip = place(ui, sub(o, 106, 13, 22, 21), [&](ui::Context& c) {
    // The Transform section's constrain toggle shows the same icons.
    const ui::scope::Id scope{"wrap_link"};
    const ui::Response r = widgets::icon_toggle_sized(c, linked ? "link" : "link-broken", linked,
                                                      app.tr("Make all settings the same"), 22.0f, 21.0f);
    ui::rects::record(c, r.id, r.rect);
    return r.clicked;
  });
  // Stores the opposite of the state shown, which replaces the guess from the offsets from the
  // next frame on. Toggling alone changes no offset; the sides become equal with the next
  // committed value.
  if (flip) ui.memory().set_temporary(ui::MemoryId::of(key), !linked);
  return edit;
}

void wrap_section(AppCore& app, ui::Context& ui, const SelInfo& info) {
  if (!ui::in_pass(ui)) return;
  const bool wraps = info.wrap_mode != "none";
  std::optional<std::string_view> mode;
  // A copy that the checkbox writes to, so the command below sends the new state.
  bool invert = info.wrap_invert;
  bool inverted = false;
  {
    const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{7.0f, 5.0f});
    const std::span<const object_control::GridButton> modes = object_control::wrap_buttons();
    for (std::size_t k = 0; k < modes.size(); ++k) {
      if (k > 0) ImGui::SameLine();
      const ui::Response r =
          widgets::icon_toggle(ui, modes[k].icon, info.wrap_mode == modes[k].value, app.tr(modes[k].tooltip));
      ui::rects::record(ui, r.id, r.rect);
      if (r.clicked) mode = modes[k].value;
    }
    ImGui::SameLine(0.0f, 7.0f + 2.0f);
    // Covers only the invert box, up to the end of this block. The mode buttons are drawn before
    // it and stay usable, as they are the way out of the "none" mode.
    const ui::scope::Disabled off(!wraps);
    const ui::Response box = widgets::checkbox(ui, app.tr("Invert"), invert);
    ui::rects::record(ui, box.id, box.rect);
    inverted = box.changed;
  }
  if (mode) send_wrap(app, Json{{"mode", *mode}});
  // Invert and offset commands carry a null mode; only a click on a mode button sends an actual
  // one.
  if (inverted) send_wrap(app, Json{{"mode", nullptr}, {"invert", invert}});
  space(4);
  if (const std::optional<OffsetEdit> edit = wrap_offsets(app, ui, info, wraps))
    send_wrap(app, Json{{"mode", nullptr}, {"offset", offset_list(*edit)}});
  // Apart from the Transform section's link of the same text.
  const ui::scope::Id scope{"wrap_more"};
  const ui::Response more = widgets::more_options(ui, app.state.language);
  ui::rects::record(ui, more.id, more.rect);
  if (more.clicked) show_panel(app, ui, "textWrap");
}

}  // namespace vt::app_ui::panels::properties::object
