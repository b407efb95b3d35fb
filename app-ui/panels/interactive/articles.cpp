// The Articles panel: a new article from the selection, then the document's articles from
// "article.list", each with its export flag, its object count, and Add and Delete.

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/interactive/layout_rules.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/kit/rtl/shown.h"
#include "base/json.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::interactive {
namespace {

using Json = base::json::Value;

// What was clicked in one row. The row reports and the caller acts, so drawing a row never changes
// the document.
struct ArticleClick {
  // Empty unless the box was toggled in this frame; otherwise the new value, where false is a real
  // answer and differs from empty.
  std::optional<bool> exported;
  bool add = false, remove = false;
};

ArticleClick article_row(AppCore& app, ui::Context& ctx, std::size_t index, const ArticleShown& a, bool selected) {
  // Ids come from the position: the engine's names may repeat and never name a widget.
  const ui::scope::Id scoped{int(index)};
  ArticleClick out;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float avail = ImGui::GetContentRegionAvail().x, height = ImGui::GetFrameHeight();
  bool on = a.exported;
  if (check_box(ctx, "", on)) out.exported = on;
  if (ImGui::IsItemHovered()) rtl::tooltip(ctx, app.tr(TR_NOOP("Include when exporting")));
  ImGui::SameLine();
  const std::string add = app.tr(TR_NOOP("Add")), del = app.tr(TR_NOOP("Delete"));
  const float right = at.x + avail;
  const float buttons_w = ImGui::CalcTextSize(add.c_str()).x + ImGui::CalcTextSize(del.c_str()).x + 48.0f;
  const ImVec2 name_at = ImGui::GetCursorScreenPos();
  // The name and count get what the two buttons leave over. The floor of 1 keeps the rectangle
  // from turning inside out when the panel is narrower than its buttons.
  const float name_w = std::max(1.0f, right - buttons_w - name_at.x);
  const std::string count = i18n::count_label(app.state.language, a.objects == 1 ? "object" : "objects", a.objects);
  const float count_w = ImGui::CalcTextSize(count.c_str()).x + 8.0f;
  // The name gives way to the count: its width is reduced by the count's, so a long name cannot
  // run under it.
  paint_text(ctx, {{name_at.x, at.y}, {name_at.x + std::max(1.0f, name_w - count_w), at.y + height}}, a.name, true);
  ImGui::SetCursorScreenPos({name_at.x + std::max(1.0f, name_w - count_w), at.y});
  note(ctx, count);
  // From the right edge leftwards: Delete outermost.
  ImGui::SetCursorScreenPos({right - buttons_w + 8.0f, at.y});
  out.add = small_button(ctx, add, selected);
  if (selected && ImGui::IsItemHovered()) rtl::tooltip(ctx, app.tr(TR_NOOP("Add the selection")));
  ImGui::SameLine();
  out.remove = small_button(ctx, del);
  // Moves to the start of the next line whatever the widgets above did to the cursor. ImGui wants
  // an item after such a move before it extends the window's content, hence the empty one.
  ImGui::SetCursorScreenPos({at.x, at.y + height});
  ImGui::Dummy({0.0f, 0.0f});
  return out;
}

}  // namespace

void articles(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const engine::DocState* state = app.session.active();
  // Enables both the new-article button and the Add button of each row, since those commands work
  // on the selection.
  const bool selected = state && !state->selection.items.empty();
  // 1.
  const bool add = small_button(ctx, app.tr(TR_NOOP("New Article from Selection")), selected);
  publish_shown(ctx, "articles:new");
  if (add) (void)app.run("article.new", Json::object());
  // 2.
  ImGui::Separator();
  // 3.
  const std::shared_ptr<const Json> kept = kept_list(app, ctx, "article.list");
  // The shared pointer is held to the end of the function, so the rows keep reading the same list.
  const Json& list = *kept;
  if (list.empty()) {
    hint(ctx, app.tr(TR_NOOP("No articles: exports follow page order.")));
    publish_shown(ctx, "articles:empty");
    return;
  }
  // 4. The commands address articles by name, as the engine does.
  std::optional<Json> params;
  // The click is noted in the loop and the command runs after it, so the document does not change
  // while rows are still being drawn. Wherever command is set, params is set too, which makes the
  // dereference below valid. Within a row, Delete takes precedence over Add, and Add over the
  // export flag.
  const char* command = nullptr;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const ArticleShown a = shown_article(list[i]);
    const ArticleClick click = article_row(app, ctx, i, a, selected);
    if (click.exported) command = "article.options", params = Json{{"name", a.name}, {"export", *click.exported}};
    if (click.add) command = "article.add", params = Json{{"name", a.name}};
    if (click.remove) command = "article.delete", params = Json{{"name", a.name}};
  }
  if (command) (void)app.run(command, std::move(*params));
}

}  // namespace vt::app_ui::panels::interactive
