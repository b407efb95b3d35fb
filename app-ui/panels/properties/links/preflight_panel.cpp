/*
 * Draws the preflight results as a coloured dot with a summary, followed by a clickable row for
 * each finding in view. preflight_panel runs the check anew on each pass, and the dot, the summary
 * and the rows all read that one list, so they agree with each other. finding_row only reports a
 * click; go_to_finding then selects the item and shows the page once the list is laid out. The
 * check receives k_min_ppi, the same limit that link_cells uses for its amber tone.
 */
#include <imgui.h>

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/properties/links/links.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::links {
namespace {

using Json = base::json::Value;
using engine::cmd::preflight::Issue;

constexpr float k_finding_size = 11.0f;
constexpr float k_page_size = 10.0f;
constexpr float k_row = 18.0f;
constexpr float k_dot = 10.0f;

/// The page's label for a finding on a page of the active document; none otherwise.
std::optional<std::string> page_of(AppCore& app, const Issue& issue) {
  const engine::DocState* state = std::as_const(app.session).active();
  // Page is an index from zero, so a three-page document accepts 0 to 2. The order matters: the
  // document is looked at only after the state is known to exist.
  if (!issue.page || !state || *issue.page >= state->doc->page_count()) return std::nullopt;
  std::string label = app.session.page_label(std::size_t(*issue.page));
  if (label.empty()) return std::nullopt;
  return label;
}

/// 4. One finding: the marker and message as a frameless button, then its page. True when clicked.
bool finding_row(AppCore& app, ui::Context& ctx, const Issue& issue, std::size_t index) {
  // Gives each row its own id scope, since all of them use the name "finding" below.
  const ui::scope::Id scoped{int(index)};
  const theme::Tokens t = theme::Tokens::get(ctx);
  const std::string label = finding_label(issue);
  const std::optional<std::string> page = page_of(app, issue);
  const std::string page_text = page ? "   page " + *page : std::string();
  ctx.want_glyphs(label);
  // Read before Dummy moves the cursor on. Dummy only reserves the space; the click area and the
  // painting are placed by this position.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Kept at 1 or more so that the rectangle does not collapse when no width is left.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImGui::Dummy({width, k_row});
  const ui::Rect rect{{at.x, at.y}, {at.x + width, at.y + k_row}};
  const ui::Response r = ui::interact(ctx, ImGui::GetID("finding"), rect, ui::Sense{.click = true, .focusable = true});
  ui::rects::record(ctx, r.id, rect);
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = label});
  control::add_shown_field(ctx, fmt::format("preflight:finding:{}", index), rect);
  paint_here(ctx, [&](ui::Painter& p) {
    // A long message is cut at the row's edge instead of running into what lies beside it.
    p.push_clip(rect);
    if (r.hovered) p.fill_rect(rect, t.hover_bg);
    const ui::Vec2 size = p.measure_text(k_finding_size, rtl::Shown(ctx, label).view());
    p.text({at.x + 2.0f, at.y + (k_row - size.y) / 2.0f}, k_finding_size, t.text,
           rtl::Shown(ctx, label).view());
    if (page) {
      const ui::Vec2 ps = p.measure_text(k_page_size, page_text);
      // The page follows directly after the measured message and is centred by its own, smaller
      // height.
      p.text({at.x + 2.0f + size.x, at.y + (k_row - ps.y) / 2.0f}, k_page_size, t.text_muted, page_text);
    }
    p.pop_clip();
  });
  return r.clicked || r.activated;
}

}  // namespace

Counts count(std::span<const Issue> issues) noexcept {
  Counts c;
  // Whatever is not exactly "error" counts as a warning: "error", "warning" and "Error" give 1 and
  // 2.
  for (const Issue& i : issues) ++(i.severity == "error" ? c.errors : c.warnings);
  return c;
}

// "No errors" stands for an empty list. With findings both counts appear, zeros included, so two
// warnings read "0 errors, 2 warnings".
std::string summary(const AppCore& app, std::span<const Issue> issues) {
  if (issues.empty()) return app.tr(TR_NOOP("No errors"));
  const Counts c = count(issues);
  const std::string& lang = app.state.language;
  return fmt::format("{}, {}", i18n::count_label(lang, "errors", c.errors), i18n::count_label(lang, "warnings", c.warnings));
}

std::string finding_label(const Issue& issue) {
  // Uses the same exact comparison as count, so the number of error markers matches the summary.
  return (issue.severity == "error" ? "\u26d4  " : "\u26a0  ") + issue.message;
}

void go_to_finding(AppCore& app, const Issue& issue) {
  // The new selection consists of this item alone. Item and page are independent: a finding with
  // just a page leaves the selection as it is.
  if (issue.item) (void)app.run("selection.set", Json{{"ids", Json::array({*issue.item})}});
  if (issue.page) app.show_page(std::size_t(*issue.page));
}

void preflight_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const std::vector<Issue> issues = engine::cmd::preflight::check(app.session, k_min_ppi);
  const Counts c = count(issues);
  // 2.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({k_dot, k_dot});
  paint_here(ctx, [&](ui::Painter& p) {
    // A radius of 4.5 around the centre fits the 10 by 10 space reserved above. Warnings alone
    // leave the dot green, since just the error count picks the colour.
    p.fill_circle({at.x + k_dot / 2.0f, at.y + k_dot / 2.0f}, 4.5f,
                  c.errors ? ui::Premul{235, 50, 50, 255} : ui::Premul{60, 200, 90, 255});
  });
  ImGui::SameLine();
  const std::string text = summary(app, issues);
  rtl::WidgetArea area_of_text{.context = ctx, .language = app.state.language};
  area_of_text.style.color = theme::Tokens::get(ctx).text;
  const ui::Response shown = rtl::label(area_of_text, text);
  // The label gets an id of its own, under which its rectangle and its accessible text are filed.
  const ui::WidgetId summary_id = ImGui::GetID("preflight_summary");
  ui::rects::record(ctx, summary_id, shown.rect);
  ui::access::publish(ctx, {.id = summary_id, .role = ui::access::Role::label, .label = text});
  // 3.
  widgets::divider(ctx);
  // 4. Rows of one height, so those outside the view are skipped.
  std::optional<std::size_t> clicked;
  ImGuiListClipper clipper;
  // The step between rows includes the item spacing that ImGui adds after each Dummy: with a
  // spacing of 4 it is 22. A wrong step would make the clipper skip or misplace rows.
  clipper.Begin(int(issues.size()), k_row + ImGui::GetStyle().ItemSpacing.y);
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
      if (finding_row(app, ctx, issues[std::size_t(i)], std::size_t(i))) clicked = std::size_t(i);
  clipper.End();
  // Runs after the list is complete, so the selection and the page do not change while rows are
  // being drawn.
  if (clicked) go_to_finding(app, issues[*clicked]);
}

void add_preflight_body(dock::BodyTable& bodies) {
  bodies.set("preflight", preflight_panel);
}

}  // namespace vt::app_ui::panels::properties::links
