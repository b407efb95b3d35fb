#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/dock/tabs_placement.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/fault.h"
#include "ui/access.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/layers.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/scopes.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dock {
namespace {

// The float-only panel has no registry row, so it is matched separately; an id known to neither
// gets the generic title.
std::string_view title_of(std::string_view panel) {
  if (const panel_docking::Panel* row = panel_docking::find(panel)) return row->title;
  if (panel == panel_docking::k_float_only.id) return panel_docking::k_float_only.title;
  return "Panel";
}

/// What a panel draws until its own code is registered: its title and "not built yet", and an
/// accessibility label carrying the title.
Body stand_in(std::string_view panel) {
  // The lambda captures a view, not a copy, so the id's characters must outlive the returned Body.
  return [panel](AppCore& app, ui::Area& area) {
    const std::string title = app.tr(title_of(panel));
    ui::access::publish(area.context, {.id = ui::dock_id(panel_docking::area_id(), "panel-body", panel),
                                       .role = ui::access::Role::label,
                                       .label = title});
    // The label above is published even outside a pass; only the drawing below needs one.
    if (!ui::in_pass(area.context)) return;
    rtl::text(area.context, title);
    ImGui::TextDisabled("%s", rtl::Shown(area.context, app.tr("not built yet")).c_str());
  };
}

}  // namespace

BodyTable::BodyTable() {
  std::size_t k = 0;
  // The index is not checked, so the registry must hold exactly k_rows - 1 panels: 41 of them fill
  // rows 0 to 40 and leave row 41 for the float-only one.
  for (const panel_docking::Panel& p : panel_docking::registry()) rows_[k++] = {p.id, stand_in(p.id), false, {}};
  rows_[k] = {panel_docking::k_float_only.id, stand_in(panel_docking::k_float_only.id), false, {}};
}

std::optional<std::size_t> BodyTable::row_of(std::string_view id) const noexcept {
  for (std::size_t k = 0; k < rows_.size(); ++k)
    if (rows_[k].id == id) return k;
  return std::nullopt;
}

bool BodyTable::set(std::string_view id, Body body) {
  const auto k = row_of(id);
  // Refusing an empty function keeps each row's body callable, which panel_body relies on when it
  // calls without a test.
  if (!k || !body) return false;
  rows_[*k].body = std::move(body);
  rows_[*k].built = true;
  return true;
}

const Body& BodyTable::of(std::string_view id) const {
  const auto k = row_of(id);
  // The fallback dereferences its lookup unchecked, so the registry must keep a panel with the id
  // "info".
  return rows_[k ? *k : *row_of("info")].body;
}

bool BodyTable::built(std::string_view id) const {
  const auto k = row_of(id);
  return k && rows_[*k].built;
}

bool BodyTable::set_menu(std::string_view id, Body menu) {
  const auto k = row_of(id);
  if (!k || !menu) return false;
  rows_[*k].menu = std::move(menu);
  return true;
}

const Body* BodyTable::menu_of(std::string_view id) const {
  const auto k = row_of(id);
  // The pointer leads into the table's own row, so it must not outlive the table, and a later
  // set_menu changes what it points to.
  return k && rows_[*k].menu ? &rows_[*k].menu : nullptr;
}

void panel_body(const BodyTable& bodies, AppCore& app, ui::Area& area, std::string_view panel) {
  bodies.of(panel)(app, area);
}

bool float_only(std::string_view panel) noexcept { return panel == panel_docking::k_float_only.id; }

bool scrolls_itself(std::string_view panel) noexcept { return panel == "pages"; }

void scrolled_body(const BodyTable& bodies, AppCore& app, ui::Area& area, std::string_view panel,
                   float greatest) {
  ui::Context& ctx = area.context;
  const ui::Rect r = area.remaining;
  if (scrolls_itself(panel)) {
    // The area's remaining height plays no part here: a greatest of 900 gives 560, and 100 gives
    // 160.
    const float h = std::clamp(greatest, k_pages_min_height, k_pages_max_height);
    ui::Area region{ctx, {r.min, {r.max.x, r.min.y + h}}};
    if (ui::in_pass(ctx)) {
      ui::scope::Child child(("pages-region/" + std::string(panel)).c_str(), {r.width(), h});
      panel_body(bodies, app, region, panel);
    } else {
      // Outside a pass no ImGui child is opened, but the body still runs with the same region.
      panel_body(bodies, app, region, panel);
    }
    return;
  }
  // A remaining height of zero or less counts as unknown and leaves greatest as the height. With
  // greatest 700, a remaining 300 gives 300 and a remaining 0 gives 700; the result never drops
  // below 1.
  const float h = std::max(1.0f, std::min(greatest, r.height() > 0 ? r.height() : greatest));
  ui::Area region{ctx, {r.min, {r.max.x, r.min.y + h}}};
  ui::ScrollArea scroll(ctx, "scrolled-body/" + std::string(panel), 0.0f, greatest);
  panel_body(bodies, app, region, panel);
}

void float_only_windows(const BodyTable& bodies, AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  // On a copy: the body may change the list.
  const std::vector<state::FloatingPanel> entries = app.state.floating;
  for (const state::FloatingPanel& entry : entries) {
    if (!float_only(entry.panel)) continue;
    // 1.
    const std::string title = app.tr(title_of(entry.panel));
    // These two carry the outcome out of the window's scope. If no window was drawn, drawn_at
    // stays empty and the stored position is left as it is.
    bool open = true;
    std::optional<ui::Vec2> drawn_at;
    if (ui::in_pass(ctx)) {
      const theme::Tokens tokens = theme::Tokens::get(ctx);
      // 2. The window's id is the panel's, whatever its translated title.
      const std::string name = title + "###floating_panel/" + entry.panel;
      // The stored position applies only on the frame the window appears, so it does not fight a
      // drag. A height of 0 lets ImGui fit the window to its content.
      ImGui::SetNextWindowPos({entry.position[0], entry.position[1]}, ImGuiCond_Appearing);
      ImGui::SetNextWindowSize({k_float_window_width, 0.0f}, ImGuiCond_Appearing);
      // Placed once per request, then left where the user moves it.
      if (TabsPanelState* tabs = ctx.memory().persisted<TabsPanelState>(tabs_state_key());
          tabs && tabs->placement && entry.panel == panel_docking::k_float_only.id) {
        // Replaces the position and size requested just above, and the Always condition moves a
        // window that is already open too.
        ImGui::SetNextWindowPos({tabs->placement->x, tabs->placement->y}, ImGuiCond_Always);
        ImGui::SetNextWindowSize({tabs->placement->width, 0.0f}, ImGuiCond_Always);
        tabs->placement.reset();
      }
      {
        ui::scope::Window w(name.c_str(), nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        if (w) {
          // Stacked with the floating panel windows, which are raised every frame: opened or
          // pressed, it comes in front of them.
          const ui::LayerId layer{ui::Band::middle, ui::dock_id(panel_docking::area_id(), "float-only", entry.panel)};
          ui::stack_current_window(ctx, layer);
          if (ImGui::IsWindowAppearing() || (ImGui::IsMouseClicked(0) && ui::layer_under_pointer(ctx) == layer))
            ui::move_to_top(ctx, layer);
          ImGuiWindow* win = ImGui::GetCurrentWindow();
          ui::DrawListTarget target(*win->DrawList, *ImGui::GetFont());
          const ImVec4 c = win->DrawList->_ClipRectStack.back();
          ui::Painter painter(target, ctx.viewport().pixels_per_point, ui::Rect{{c.x, c.y}, {c.z, c.w}});
          // Painted first, so that the header and the body land on top of it.
          painter.fill_rect({{win->Pos.x, win->Pos.y}, {win->Pos.x + win->Size.x, win->Pos.y + win->Size.y}},
                            tokens.panel_bg);
          // 3. The header row with the title and the close button.
          const ImVec2 at = ImGui::GetCursorScreenPos();
          const float width = std::max(200.0f, ImGui::GetContentRegionAvail().x);
          const ui::Rect row{{at.x, at.y}, {at.x + width, at.y + 24.0f}};
          painter.fill_rect(row, tokens.faint_bg);
          painter.text({row.min.x + 10.0f, row.min.y + 12.0f - 6.0f}, 12.0f, tokens.text_strong,
                       rtl::Shown(area.context, title).view());
          // An 18-point square, 3 points from the top and bottom of the 24-point row.
          const ui::Rect close{{row.max.x - 22.0f, row.min.y + 3.0f}, {row.max.x - 4.0f, row.min.y + 21.0f}};
          const ui::Response r = ui::interact(ctx, ui::dock_id(panel_docking::area_id(), "fclose", entry.panel), close,
                                              ui::Sense::clicks());
          if (r.hovered) rtl::tooltip(area.context, app.tr("Close"));
          painter.text({close.min.x + 4.0f, close.min.y}, 15.0f, tokens.text_muted, "\xC3\x97");
          // The click is only noted: the body still draws this frame, and the entry is erased
          // after the window ends.
          if (r.clicked) open = false;
          // The painter does not advance ImGui's cursor, so this reserves the header's space in
          // the window's layout.
          ImGui::Dummy({width, 24.0f});
          // The body inside a 10-point margin.
          ImGui::SetCursorScreenPos({row.min.x + 10.0f, row.max.y + 10.0f});
          const ImVec2 body_at = ImGui::GetCursorScreenPos();
          // The height is deliberately far beyond a screen, so greatest decides in scrolled_body.
          // With a content height of 900, greatest is 740 and so is the region.
          ui::Area body{ctx, {{body_at.x, body_at.y}, {body_at.x + width - 20.0f, body_at.y + 10'000.0f}}};
          const float greatest = ctx.viewport().inner_size.y - k_float_window_chrome;
          {
            ImGui::BeginGroup();
            scrolled_body(bodies, app, body, entry.panel, greatest);
            ImGui::EndGroup();
          }
          ImGui::Dummy({width, 10.0f});
          // Read while the window is still current, so it includes any drag by the user.
          drawn_at = ui::Vec2{ImGui::GetWindowPos().x, ImGui::GetWindowPos().y};
        }
      }
    }
    // 4.
    auto& list = app.state.floating;
    // The entry is looked up again by panel id because the body may have changed the list. Closing
    // erases all entries with that id.
    if (!open) {
      std::erase_if(list, [&](const state::FloatingPanel& f) { return f.panel == entry.panel; });
    } else if (drawn_at) {
      // If the body removed the entry meanwhile, nothing is found and nothing is written; with
      // duplicates, only the first takes the position.
      const auto first = std::ranges::find(list, entry.panel, &state::FloatingPanel::panel);
      if (first != list.end()) first->position = {drawn_at->x, drawn_at->y};
    }
  }
}

}  // namespace vt::app_ui::dock
