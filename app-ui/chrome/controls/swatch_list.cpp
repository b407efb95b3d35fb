/*
 * Lets the user pick a swatch by name, in two separate ways. `swatch_picker` draws a chip button
 * and owns the popup, `swatch_list` fills that popup with clipped rows, and `swatch_menu_row`
 * draws and senses one row; a clicked name travels back up this chain and is handed to a
 * `SwatchAction` once the popup is finished. The dialogs' `swatch_menu_with` builds its own combo
 * box and only returns the name. What must last between frames, such as whether the popup was
 * open, lives in the context's memory under the button's id.
 */
#include "app-ui/chrome/controls/swatch_list.h"

#include <algorithm>
#include <cfloat>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/controls/color_target.h"
#include "app-ui/chrome/controls/swatch_draw.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels {
namespace {

using Json = base::json::Value;
namespace draw = swatches::detail;

constexpr float k_name_size = 12.5f;
constexpr ui::Premul k_white{255, 255, 255, 255};
constexpr ui::Premul k_unset_grey{160, 160, 160, 255};

/// The scroll bar with its inner and outer margins.
float scroll_bar_full_width() {
  const ImGuiStyle& s = ImGui::GetStyle();
  return s.ScrollbarSize + s.ItemInnerSpacing.x + s.WindowBorderSize;
}

// Measures at the size the rows draw with, so the list's width fits its text. The end pointer is
// passed because a view need not end in a null character.
float name_width(ui::Context& ctx, std::string_view name) {
  ImFont* font = ctx.font(ui::k_proportional, k_name_size);
  if (!font) font = ImGui::GetFont();
  return font->CalcTextSizeA(k_name_size, FLT_MAX, 0.0f, name.data(), name.data() + name.size()).x;
}

void outline(ui::Painter& p, ui::Rect r, ui::Premul c) { p.stroke_rect(r, 1.0f, c, ui::StrokeAlign::inside); }

}  // namespace

float swatch_list_width(float widest_name, float scroll_bar) noexcept {
  // A widest name of 200 with a bar of 16 gives 200 + 38 + 16 = 254; one of 100 gives 154, raised
  // to 200. A result that is not finite takes the maximum, because `clamp` would let a NaN
  // through.
  const float w = widest_name + k_swatch_list_name_room + scroll_bar;
  return std::clamp(std::isfinite(w) ? w : k_swatch_list_max_width, k_swatch_list_min_width, k_swatch_list_max_width);
}

bool swatch_menu_row(ui::Context& ctx, const doc::Document& doc, std::string_view name, std::string_view current,
                     float width) {
  if (!ui::in_pass(ctx)) return false;
  // 1.
  const ui::Rect row = draw::take(width, k_swatch_menu_row_height);
  // The id is the same text for every row, so a caller that draws several must push a distinct id
  // around each, as `swatch_list` does.
  const ui::Response r = ui::interact(ctx, ImGui::GetID("swatch_menu_row"), row, ui::Sense::clicks());
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = std::string(name)});
  const theme::Tokens t = theme::Tokens::get(ctx);
  // 2.
  if (r.hovered)
    draw::fill_rounded(row, t.accent_strong, 2.0f);
  else if (name == current)
    draw::fill_rounded(row, t.selected_bg, 2.0f);
  draw::paint_here(ctx, [&](ui::Painter& p) {
    // 3.
    const ui::Rect chip{{row.min.x + 4.0f, row.min.y + 3.0f}, {row.min.x + 20.0f, row.min.y + 19.0f}};
    widgets::paint_chip(p, chip, widgets::swatch_colors(doc, name, 1.0f));
    outline(p, chip, t.control_border);
    // 4.
    p.push_clip({{row.min.x + 2.0f, row.min.y}, {row.max.x - 2.0f, row.max.y}});
    // 28 clears the chip, which ends at 20, and 11 is the middle of the 22 tall row. A name too
    // long for the row is cut by the clip. Hover takes precedence over the current mark, and the
    // white text belongs to the hover fill.
    draw::text(ctx, p, name, k_name_size, r.hovered ? k_white : t.text, {row.min.x + 28.0f, row.min.y + 11.0f});
    p.pop_clip();
  });
  // 5.
  return r.clicked;
}

std::optional<std::string> swatch_list(ui::Context& ctx, const doc::Document& doc, std::string_view current) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  const doc::SwatchList& list = *doc.swatches;
  // 1.
  float widest = 0.0f;
  // Measures every swatch, not just the rows in view, so the width does not change while
  // scrolling.
  for (const color::Swatch& s : list) widest = std::max(widest, name_width(ctx, s.name));
  const float bar = scroll_bar_full_width();
  const float width = swatch_list_width(widest, bar);
  // 2.
  const float content = k_swatch_menu_row_height * float(list.size());
  const float height = std::min(k_swatch_list_max_height, content);
  std::optional<std::string> picked;
  // With no spacing the rows lie exactly 22 apart, which both the content height above and the
  // clipper's fixed row height assume.
  const ui::scope::StyleVar tight(ImGuiStyleVar_ItemSpacing, ImVec2{0.0f, 0.0f});
  if (ImGui::BeginChild("swatch_list", {width, height}, false, ImGuiWindowFlags_AlwaysVerticalScrollbar)) {
    // Only the rows inside the scroll area's clip are drawn.
    ImGuiListClipper clipper;
    clipper.Begin(int(list.size()), k_swatch_menu_row_height);
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        // The index, not the name, identifies a row, so two equal names would not clash.
        ImGui::PushID(i);
        // The scroll bar is always shown, so its width is taken off each row to keep the row's
        // right end from lying under it.
        if (swatch_menu_row(ctx, doc, list[std::size_t(i)].name, current, width - bar))
          picked = list[std::size_t(i)].name;
        ImGui::PopID();
      }
  }
  // ImGui requires `EndChild` whatever `BeginChild` returned, so this stays outside the `if`.
  ImGui::EndChild();
  // 3.
  if (picked) ImGui::CloseCurrentPopup();
  return picked;
}

std::optional<ui::Response> swatch_picker(AppCore& app, ui::Context& ctx, std::string_view id,
                                          std::optional<std::string_view> current, const SwatchAction& action) {
  // 1.
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state || !ui::in_pass(ctx)) return std::nullopt;
  const base::Shared<doc::Document> doc = state->doc;
  std::optional<std::string> picked;
  ui::Response button;
  {
    // 2.
    ImGui::PushID(int(ImHashStr(id.data(), id.size())));
    const ui::Rect area = draw::take(30.0f, 18.0f);
    button = ui::interact(ctx, ImGui::GetID("swatch_picker"), area, ui::Sense::clicks());
    ui::access::publish(ctx, {.id = button.id, .role = ui::access::Role::combo_box, .label = std::string(id)});
    const theme::Tokens t = theme::Tokens::get(ctx);
    draw::paint_here(ctx, [&](ui::Painter& p) {
      // The 18 wide chip and the 12 wide chevron beside it fill the 30 wide button.
      const ui::Rect chip{area.min, {area.min.x + 18.0f, area.min.y + 18.0f}};
      if (current && !current->empty())
        widgets::paint_chip(p, chip, widgets::swatch_colors(*doc, *current, 1.0f));
      else
        p.fill_rect(chip, k_unset_grey);
      outline(p, chip, t.control_border);
      icons::paint(p, {{chip.max.x, area.min.y + 3.0f}, {chip.max.x + 12.0f, area.min.y + 15.0f}}, "chevron-down",
                   t.icon);
    });
    // 3. The press on the button closes an open popup before the button sees the click, so the
    // popup's state at the press decides whether the click opens it again.
    const ImGuiID popup = ImGui::GetID("swatch_picker_popup");
    ui::Memory& memory = ctx.memory();
    const ui::MemoryId open_key = ui::MemoryId::of("swatch_picker_open").with(button.id);
    const ui::MemoryId press_key = ui::MemoryId::of("swatch_picker_press").with(button.id);
    // The state recorded at the end of the previous drawing, so it still says "open" in the frame
    // whose press closes the popup.
    const bool was_open = memory.temporary_or(open_key, false);
    // Traced for an open popup: the press stores true, ImGui closes the popup, and the click that
    // follows reads true and leaves it closed. The next press stores false, and its click opens
    // the popup again.
    if (ImGui::IsMouseClicked(0) && button.hovered) memory.set_temporary(press_key, was_open);
    if (button.clicked && !memory.take<bool>(press_key).value_or(false) && !ImGui::IsPopupOpen(popup, 0))
      ImGui::OpenPopupEx(popup);
    // ImGui applies this position to the next window begun, so no other window may come between it
    // and `BeginPopupEx`. The popup hangs from the button's lower left corner.
    ImGui::SetNextWindowPos({area.min.x, area.max.y});
    if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
      picked = swatch_list(ctx, *doc, current.value_or(""));
      ImGui::EndPopup();
    }
    // Recorded after the popup was drawn, so that a pick which has just closed it counts as closed
    // at the next press.
    memory.set_temporary(open_key, ImGui::IsPopupOpen(popup, 0));
    ImGui::PopID();
  }
  // 4.
  if (picked && action) action(app, *picked);
  return button;
}

SwatchAction text_fill_action() {
  return [](AppCore& app, const std::string& name) {
    (void)app.run("type.char", Json{{"attrs", {{"fill", name}}}});
  };
}
SwatchAction text_attribute_colour_action(std::string prefix) {
  // The closure owns the prefix, so the action may outlive the caller's string; "underline" sets
  // the attribute "underlineColor".
  return [prefix = std::move(prefix)](AppCore& app, const std::string& name) {
    (void)app.run("type.char", Json{{"attrs", {{prefix + "Color", name}}}});
  };
}
SwatchAction stroke_action() {
  return [](AppCore& app, const std::string& name) { (void)app.run("object.stroke", Json{{"swatch", name}}); };
}
// Runs the same command as `stroke_action`; only the parameter's key tells the gap's colour from
// the stroke's.
SwatchAction gap_action() {
  return [](AppCore& app, const std::string& name) {
    (void)app.run("object.stroke", Json{{"gapSwatch", name}});
  };
}
SwatchAction fill_action() {
  return [](AppCore& app, const std::string& name) { (void)app.run("object.fill", Json{{"swatch", name}}); };
}
SwatchAction text_stroke_action() {
  return [](AppCore& app, const std::string& name) { (void)apply_swatch(app, true, name); };
}
SwatchAction store_action(std::string* field) {
  // Captures the pointer, not the string, and writes when the action runs; with a null `field` the
  // pick is dropped.
  return [field](AppCore&, const std::string& name) {
    if (field) *field = name;
  };
}

}  // namespace vt::app_ui::panels

namespace vt::app_ui::dialogs {
namespace {
namespace draw = panels::swatches::detail;

/// The toolkit's last item under its accessible name, found by name as the list rows are.
void published(ui::Context& ctx, std::string_view name) {
  // ImGui's "last item" changes with each item added, so this must directly follow the
  // `Selectable` it describes.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = std::string(name)});
}

}  // namespace

std::optional<std::string> swatch_menu_with(ui::Context& ctx, const doc::Document& doc,
                                            std::pair<std::string_view, std::string_view> id,
                                            std::string_view current, std::optional<std::string_view> alternative,
                                            float width, bool right_to_left) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  // 1.
  const bool follows_text = current == k_text_color;
  const std::string shown = alternative && follows_text ? std::string(*alternative) : std::string(current);
  std::string salt(id.first);
  // The separator keeps pairs apart that would join to the same text: ("ab", "c") and ("a", "bc")
  // would otherwise share one combo box id.
  salt += '\x1f';
  salt += id.second;
  // 2.
  std::optional<std::string> chosen;
  (void)rtl::with_face(ui::combo::ComboBox::from_id_salt(std::move(salt)), ctx, shown, right_to_left)
      .width(width)
      .show_ui(ctx, [&] {
        if (alternative) {
          ImGui::PushID("text_color");
          // Taken before the `Selectable` moves the cursor, so the text lands on top of it. The
          // label starts with "##", which ImGui does not display; the visible text is drawn
          // separately, so a "##" inside a name has no special meaning.
          const ImVec2 at = ImGui::GetCursorScreenPos();
          if (ImGui::Selectable("##alternative", follows_text)) chosen = std::string(k_text_color);
          published(ctx, *alternative);
          const rtl::Shown text(ctx, *alternative);
          ImGui::GetWindowDrawList()->AddText({at.x, at.y}, ImGui::GetColorU32(ImGuiCol_Text), text.view().data(),
                                              text.view().data() + text.view().size());
          ImGui::PopID();
        }
        const doc::SwatchList& list = *doc.swatches;
        for (std::size_t i = 0; i < list.size(); ++i) {
          const color::Swatch& s = list[i];
          if (s.hidden) continue;
          // Uses the position in the full list, so skipped hidden swatches leave gaps in the ids
          // but no duplicates.
          ImGui::PushID(int(i));
          const ui::Rect chip = draw::take(12.0f, 12.0f);
          draw::paint_here(ctx, [&](ui::Painter& p) {
            widgets::paint_chip(p, chip, widgets::swatch_colors(doc, s.name, 1.0f));
          });
          ImGui::SameLine();
          const ImVec2 at = ImGui::GetCursorScreenPos();
          const bool clicked = ImGui::Selectable("##swatch", s.name == current);
          published(ctx, s.name);
          const rtl::Shown name(ctx, s.name);
          ImGui::GetWindowDrawList()->AddText({at.x, at.y}, ImGui::GetColorU32(ImGuiCol_Text), name.view().data(),
                                              name.view().data() + name.view().size());
          // Only noted here; the loop goes on, so the remaining rows are still drawn in the frame
          // of the click.
          if (clicked) chosen = s.name;
          ImGui::PopID();
        }
        return 0;
      });
  // 3.
  return chosen;
}

std::optional<std::string> swatch_menu(ui::Context& ctx, const doc::Document& doc,
                                       std::pair<std::string_view, std::string_view> id, std::string_view current,
                                       float width, bool right_to_left) {
  // With no alternative the menu has no text colour entry, and its entries are the visible
  // swatches alone.
  return swatch_menu_with(ctx, doc, id, current, std::nullopt, width, right_to_left);
}

}  // namespace vt::app_ui::dialogs
