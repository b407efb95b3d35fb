// The Liquid Layout panel: the liquid rule of the selection's page (else the page in view), the
// first selected object's auto-fit and constraints, and which of the page's guides are liquid.

#include <imgui.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/interactive/layout_rules.h"
#include "app-ui/chrome/controls/liquid_rule.h"
#include "app-ui/panels/interactive/shared.h"
#include "base/json.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/parents.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::interactive {
namespace {

using Json = base::json::Value;

constexpr float k_rule_width = 190.0f;
constexpr float k_grid_column = 90.0f;

// Whether the page's effective rule is object-based. The page's own rule decides unless it is
// controlled by the parent, and then the parent page's rule is read. Only that one step is
// followed: a parent page that is itself controlled by a parent gives false.
bool object_based(const doc::Document& d, std::size_t index, const doc::Page& page) {
  if (page.liquid == doc::LiquidRule::object_based) return true;
  if (page.liquid != doc::LiquidRule::controlled_by_parent) return false;
  const std::optional<doc::ParentPage> parent = doc::parent_page_for(d, index);
  // Both parent indexes are checked against the current sizes before use, so a reference past the
  // end counts as not object-based.
  if (!parent || parent->parent >= d.parents->size()) return false;
  const doc::Spread& spread = *(*d.parents)[parent->parent];
  return parent->page < spread.pages.size() && spread.pages[parent->page].liquid == doc::LiquidRule::object_based;
}

// One check box of a grid: the JSON key to send, the caption, and a member pointer that reads the
// matching flag. A new box needs only a new table row.
struct Constraint {
  std::string_view key, label;
  bool doc::ObjectLiquid::*flag;
};
// Grid order: "Height", "Width"; then "Top", "Left"; "Bottom", "Right".
constexpr std::array<Constraint, 2> k_resize{{{"resizeHeight", TR_NOOP("Height"), &doc::ObjectLiquid::resize_height},
                                              {"resizeWidth", TR_NOOP("Width"), &doc::ObjectLiquid::resize_width}}};
constexpr std::array<Constraint, 4> k_pins{{{"pinTop", TR_NOOP("Top"), &doc::ObjectLiquid::pin_top},
                                            {"pinLeft", TR_NOOP("Left"), &doc::ObjectLiquid::pin_left},
                                            {"pinBottom", TR_NOOP("Bottom"), &doc::ObjectLiquid::pin_bottom},
                                            {"pinRight", TR_NOOP("Right"), &doc::ObjectLiquid::pin_right}}};

// Draws the cells two to a row and returns the changed one as an object with a single key, such as
// {"pinTop": true}, or nothing if none changed. The other flags are left out of the parameters.
template <std::size_t N>
std::optional<Json> grid(AppCore& app, ui::Context& ctx, const std::array<Constraint, N>& cells,
                         const doc::ObjectLiquid& shown) {
  std::optional<Json> out;
  // ImGui allows EndTable only after BeginTable returned true, hence the early return when the
  // table is not drawn.
  if (!ImGui::BeginTable("liquid_grid", 2, ImGuiTableFlags_SizingFixedFit)) return out;
  ImGui::TableSetupColumn("a", ImGuiTableColumnFlags_WidthFixed, k_grid_column);
  ImGui::TableSetupColumn("b", ImGuiTableColumnFlags_WidthFixed, k_grid_column);
  for (const Constraint& c : cells) {
    ImGui::TableNextColumn();
    // A copy for the check box to flip; the document's flag changes only through the command built
    // from it.
    bool on = shown.*c.flag;
    if (check_box(ctx, app.tr(c.label), on)) out = Json{{c.key, on}};
  }
  ImGui::EndTable();
  return out;
}

}  // namespace

void liquid(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const engine::DocState* state = app.session.active();
  // 1.
  if (!state) {
    hint(ctx, app.tr(TR_NOOP("No document.")));
    return;
  }
  const doc::Document& d = *state->doc;
  const std::optional<std::size_t> in_view = app.current_page();
  const std::size_t index = liquid_page(state->selection.page, in_view, d.page_count());
  const std::optional<doc::PageLoc> loc = d.page_loc(index);
  const doc::Page* page = d.page(index);
  // liquid_page returns 0 even for a document without pages, so the index is usable only once both
  // lookups have succeeded. Everything below dereferences `page`, and the guides need `loc`.
  if (!loc || !page) {
    hint(ctx, app.tr(TR_NOOP("No document.")));
    return;
  }
  // The first selected object, only when it lies on this page.
  const doc::Item* object = nullptr;
  // Only the front of the selection is looked at; when it lies on another page, `object` stays
  // null and the object controls below are disabled.
  if (!state->selection.items.empty() && d.page_of_item(state->selection.items.front()) == index)
    object = d.item(state->selection.items.front());
  // Commands are collected while drawing and run at the very end, because `page`, `object` and the
  // guides refer into the document that a command may change.
  std::vector<std::pair<const char*, Json>> runs;
  // 2.
  (void)label(ctx, app.state.language, app.tr(TR_NOOP("Liquid Page Rule:")));
  ImGui::SameLine();
  const std::string page_caption = fmt::format("{} {}", app.tr(TR_NOOP("Page:")), d.page_name(index));
  // Right-aligns the page caption 4 pixels from the edge, but never left of the cursor, where it
  // would cover the label. With the cursor at 120 and text 60 wide, an edge at 300 gives 236,
  // while an edge at 150 gives 86 and so stays at 120.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x -
                                                            ImGui::CalcTextSize(page_caption.c_str()).x - 4.0f));
  (void)label(ctx, app.state.language, page_caption);
  // 3. Every pick runs, the current rule's too.
  std::vector<std::string> labels;
  std::optional<std::size_t> current;
  // Labels are added in table order, so the picked position is also the index that
  // liquid_rule_params expects.
  for (std::size_t i = 0; i < k_liquid_rules.size(); ++i) {
    labels.push_back(app.tr(liquid_rule_label(k_liquid_rules[i].rule)));
    if (k_liquid_rules[i].rule == page->liquid) current = i;
  }
  // Because every pick runs, choosing "Off" on such a page still sends "off", although the list
  // already showed it.
  if (!current) current = 0;  // controlled by the parent reads "Off"
  if (const auto picked = combo(ctx, "liquid_rule", app.tr(TR_NOOP("Liquid Page Rule")), labels, current, k_rule_width,
                                i18n::is_rtl(app.state.language)))
    runs.emplace_back("liquid.pageRule", liquid_rule_params(*picked, index));
  // 4.
  ImGui::Separator();
  // 5.
  (void)label(ctx, app.state.language, app.tr(TR_NOOP("Content:")));
  {
    const ui::scope::Id id{"liquid_content"};
    ImGui::Indent();
    const doc::Graphic* graphic = object ? object->graphic() : nullptr;
    // Any fitting other than none reads as on; the box does not tell the kinds apart.
    bool auto_fit = graphic && graphic->auto_fit != doc::Fitting::none;
    {
      // The inner braces end the disabled state before the next section. The graphic is tested
      // again beside the check box so that no command is made without one.
      const ui::scope::Disabled off(!graphic);
      if (check_box(ctx, app.tr(TR_NOOP("Auto-Fit")), auto_fit) && graphic)
        runs.emplace_back("object.fittingOptions", Json{{"autoFit", auto_fit}});
    }
    ImGui::Unindent();
  }
  // 6.
  (void)label(ctx, app.state.language, app.tr(TR_NOOP("Object Constraints:")));
  {
    const ui::scope::Id id{"liquid_constraints"};
    ImGui::Indent();
    const bool live = object && object_based(d, index, *page);
    doc::ObjectLiquid shown{};
    // An object with no constraints of its own shows this default, the first two flags on and the
    // last four off. It is only displayed; nothing is stored until a box is changed.
    if (live) shown = object->extras->liquid.value_or(doc::ObjectLiquid{true, true, false, false, false, false});
    const ui::scope::Disabled off(!live);
    (void)label(ctx, app.state.language, app.tr(TR_NOOP("Resize with Page:")));
    std::optional<Json> change = grid(app, ctx, k_resize, shown);
    (void)label(ctx, app.state.language, app.tr(TR_NOOP("Pin:")));
    // At most one "liquid.object" is sent per pass, and a changed pin takes the place of a changed
    // resize flag.
    if (auto pinned = grid(app, ctx, k_pins, shown)) change = std::move(pinned);
    if (change && live) runs.emplace_back("liquid.object", std::move(*change));
    ImGui::Unindent();
  }
  // 7.
  if (!page->guides.empty()) {
    ImGui::Separator();
    hint(ctx, app.tr(TR_NOOP("Liquid guides")));
    for (std::size_t g = 0; g < page->guides.size(); ++g) {
      const doc::Guide& guide = page->guides[g];
      // Two guides may have the same orientation and position and so the same caption; the index
      // in the id scope keeps their check boxes apart.
      const ui::scope::Id id{int(g)};
      bool on = guide.liquid;
      const std::string caption = fmt::format("{} at {:.1f}", doc::debug_text(guide.orientation), guide.position);
      // `g` counts within this page's guides, which is why the spread and page go along with it.
      if (check_box(ctx, caption, on))
        runs.emplace_back("guide.liquid", Json{{"spread", loc->spread}, {"page", loc->page}, {"index", g}, {"on", on}});
    }
  }
  // Runs in drawing order, after the last read of the document; failures are not reported here.
  for (auto& [command, params] : runs) (void)app.run(command, std::move(params));
}

}  // namespace vt::app_ui::panels::interactive
