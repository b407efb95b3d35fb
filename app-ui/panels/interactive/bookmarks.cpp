// The Bookmarks panel: a bookmark for the page in view, then the document's bookmarks from
// "bookmark.list", each going to its page (a view move, no command) or deleted by position.

#include <imgui.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/interactive/rules.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/panels/row_bits.h"
#include "base/json.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/response.h"

namespace vt::app_ui::panels::interactive {
namespace {

using Json = base::json::Value;

}  // namespace

void bookmarks(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const bool add = small_button(ctx, app.tr(TR_NOOP("New Bookmark for This Page")));
  publish_shown(ctx, "bookmarks:new");
  if (add) {
    const std::optional<std::size_t> page = app.current_page();
    (void)app.run("bookmark.add", new_bookmark(page));
  }
  // 2.
  ImGui::Separator();
  // 3.
  const std::shared_ptr<const Json> kept = kept_list(app, ctx, "bookmark.list");
  const Json& list = *kept;
  if (list.empty()) {
    hint(ctx, app.tr(TR_NOOP("No bookmarks. They become the PDF outline.")));
    publish_shown(ctx, "bookmarks:empty");
    return;
  }
  // 4. Rows of one height, so those outside the scrolled view are skipped.
  const std::array<std::string, 1> row_buttons{app.tr(TR_NOOP("Delete"))};
  const std::string page_word = app.tr(TR_NOOP("Page"));
  std::optional<std::size_t> go_to, remove;
  ImGuiListClipper clipper;
  clipper.Begin(int(list.size()), ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y);
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const Json& mark = list[std::size_t(i)];
      const std::size_t page = bookmark_page(mark);
      const std::string hover = fmt::format("{} {}", page_word, app.session.page_label(page));
      const RowClick click = item_row(ctx, std::size_t(i), rows::text_of(mark, "name"), hover, row_buttons);
      if (click.name) go_to = page;
      if (click.button) remove = std::size_t(i);
    }
  clipper.End();
  if (go_to) app.go_to_page(*go_to);
  if (remove) (void)app.run("bookmark.delete", Json{{"index", *remove}});
}

}  // namespace vt::app_ui::panels::interactive
