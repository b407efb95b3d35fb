// The Page Transitions panel: the transition of the spread in view, read from its first page and
// changed through "page.transition", for that spread or for all of them.

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/interactive/layout_rules.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/json.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"

namespace vt::app_ui::panels::interactive {
namespace {

/// Makes the number field just drawn findable under its name.
void record_field(ui::Context& ctx, const std::string& name) {
  // ImGui reports the rectangle of the last item, so this must be called right after the field is
  // drawn, before another item.
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  for (const ui::access::Node& n : ui::access::nodes(ctx))
    if (n.label == name && n.role == ui::access::Role::text_field) ui::rects::record(ctx, n.id, {{lo.x, lo.y}, {hi.x, hi.y}});
}

}  // namespace

// Draws the controls on a working copy of the spread's transition and runs a command from what
// they leave in it. Without a document, a current page or a spread for that page it draws nothing.
void transitions(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const engine::DocState* state = app.session.active();
  const std::optional<std::size_t> page = app.current_page();
  if (!state || !page) return;
  const std::optional<doc::PageLoc> loc = state->doc->page_loc(*page);
  if (!loc) return;
  const doc::Page* first = state->doc->page(state->doc->first_page_of_spread(loc->spread));
  if (!first) return;
  const TransitionShown stored = shown_transition(first->transition);
  // The controls edit `now` while `stored` stays as read. Both go to transition_change, which
  // answers the command's arguments or nothing, so no control has to report its own change. The
  // button for all spreads sends `now`, edits of this frame included.
  TransitionShown now = stored;
  // 1.
  heading(ctx, "transition_spread", fmt::format("{} {}", app.tr(TR_NOOP("Spread")), loc->spread + 1));
  // 2.
  std::vector<std::string> labels;
  // Built in the order of k_transition_kinds, so the index picked in the combo is the kind itself.
  // Kind 0 hides the speed and direction below.
  for (const ActionChoice& k : k_transition_kinds) labels.push_back(app.tr(k.label));
  if (const auto picked = combo(ctx, "transition_kind", app.tr(TR_NOOP("Transition")), labels, now.kind, -1.0f,
                                i18n::is_rtl(app.state.language)))
    now.kind = *picked;
  // 3.
  if (now.kind != 0) {
    (void)label(ctx, app.state.language, app.tr(TR_NOOP("Speed")));
    ImGui::SameLine();
    if (const auto seconds = widgets::NumField::number("transition_speed", now.duration, " s", 1)
                                 .range(k_min_transition_seconds, k_max_transition_seconds)
                                 .step(0.1)
                                 .name(app.tr(TR_NOOP("Speed")))
                                 .show(ctx))
      now.duration = clamp_duration(*seconds);
    // Must directly follow the field, and the name must match the one given to it, since the
    // lookup goes by label.
    record_field(ctx, app.tr(TR_NOOP("Speed")));
    // A kind with an empty caption gets no check box. The box writes into now.horizontal, so its
    // answer is not needed.
    if (const std::string_view caption = direction_caption(now.kind); !caption.empty())
      (void)check_box(ctx, app.tr(caption), now.horizontal);
  }
  // 4.
  if (auto params = transition_change(stored, now, loc->spread)) (void)app.run("page.transition", std::move(*params));
  // 5.
  if (small_button(ctx, app.tr(TR_NOOP("Apply to All Spreads")))) (void)app.run("page.transition", transition_for_all(now));
  // 6.
  note(ctx, app.tr(TR_NOOP("Transitions play in interactive PDF (full-screen mode).")));
}

}  // namespace vt::app_ui::panels::interactive
