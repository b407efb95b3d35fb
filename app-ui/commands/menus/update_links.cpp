/*
 * Decides whether links can be reloaded at once or the user must be asked first. The session's
 * link rows are filtered down to the names of files whose layout edits would be lost: with no
 * names the update command runs directly, otherwise a dialog opens with the target and the joined
 * names. The update goes through the shared link runner, which looks the command up in the
 * registry before running it.
 */
#include "app-ui/commands/menus/update_links.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/commands/menus/run.h"
#include "engine/session.h"

namespace vt::app_ui::panels::properties::links {
namespace {

using Json = base::json::Value;

// A story that is missing, or that `whole_number` turns down, gives none, and `replaced_edits`
// then applies no story filter.
std::optional<std::uint64_t> story_of(const Json& v) {
  const Json* s = menus::run::member(v, "story");
  return s ? menus::run::whole_number(*s) : std::nullopt;
}

}  // namespace

Json listed_links(AppCore& app) {
  engine::CmdResult got = app.session.execute("links.list", Json::object());
  if (!got || !got->is_array()) return Json::array();
  return std::move(*got);
}

std::vector<std::string> replaced_edits(const Json& rows, const Json& target) {
  const std::optional<std::uint64_t> story = story_of(target);
  std::vector<std::string> names;
  // Graphics carry no layout edits.
  if (!rows.is_array() || (!story && menus::run::member(target, "asset"))) return names;
  for (const Json& row : rows) {
    const std::string* status = menus::run::text_member(row, "status");
    const Json* edited = menus::run::member(row, "edited");
    const std::string* name = menus::run::text_member(row, "name");
    if (!status || *status != "modified" || !edited || *edited != Json(true) || !name) continue;
    // A row without a story compares unequal to a set one and is left out: for story 7, rows of
    // story 7 pass, while rows of story 8 or of none do not.
    if (story && story_of(row) != story) continue;
    names.push_back(*name);
  }
  return names;
}

void update_links(AppCore& app, const Json& target) {
  const std::vector<std::string> names = replaced_edits(listed_links(app), target);
  if (names.empty()) {
    (void)run_update_links(app, target);
    return;
  }
  std::string files;
  for (const std::string& n : names) files += (files.empty() ? "" : ", ") + n;
  app.open_dialog("updateLink", Json{{"target", target}, {"files", std::move(files)}});
}

Outcome run_update_links(AppCore& app, Json params) {
  Outcome r = run_link_command(app, "links.update", std::move(params));
  if (r && r->is_object())
    if (const Json* warnings = menus::run::member(*r, "warnings");
        warnings && warnings->is_array() && !warnings->empty() && (*warnings)[0].is_string())
      app.status((*warnings)[0].get<std::string>());
  return r;
}

Outcome run_link_command(AppCore& app, std::string_view id, Json params) {
  // Looked up before the run, so an id absent from the registry ends in this message and does not
  // reach the runner.
  if (!app.session.registry().find(id)) {
    std::string message = fmt::format("`{}` is not built yet", id);
    app.status(message);
    return std::unexpected(std::move(message));
  }
  return app.run(id, std::move(params));
}

}  // namespace vt::app_ui::panels::properties::links
