#include "app-ui/panels/properties/links/tests/fake_links.h"

#include <vector>

#include "engine/command.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::app_ui::kit::links {
namespace {

using Json = base::json::Value;
using engine::CmdResult;
using engine::EngineError;

CmdResult list(engine::Session& s, const Json&) {
  if (!s.active()) return std::unexpected(EngineError::no_active_document());
  if (!listed().is_array()) return std::unexpected(EngineError::message("links unreadable"));
  return listed();
}
CmdResult stories(engine::Session&, const Json&) { return story_links(); }
CmdResult update(engine::Session&, const Json&) { return update_answer(); }
CmdResult relink_folder(engine::Session&, const Json&) { return relink_folder_answer(); }
CmdResult done(engine::Session&, const Json&) { return Json::object(); }

}  // namespace

Json& listed() {
  static Json rows = Json::array();
  return rows;
}
Json& story_links() {
  static Json rows = Json::array();
  return rows;
}
Json& update_answer() {
  static Json answer = Json::object();
  return answer;
}
Json& relink_folder_answer() {
  static Json answer = Json{{"relinked", 0}};
  return answer;
}

const engine::Registry& registry() {
  static const engine::Registry joined = [] {
    std::vector<engine::CommandSpec> specs(engine::command_registry().specs().begin(),
                                           engine::command_registry().specs().end());
    specs.push_back({.id = "links.list", .label = "Links", .params = "{} → [{asset|story, name, path, status, uses}]", .run = list});
    specs.push_back({.id = "story.links", .label = "Linked Stories", .params = "{} → [{story, parent, outOfDate}]", .run = stories});
    specs.push_back({.id = "links.update", .label = "Update Link", .params = "{asset?, story?} → {warnings}", .run = update, .acts = true});
    specs.push_back({.id = "links.relinkFolder", .label = "Relink to Folder", .params = "{dir} → {relinked}", .run = relink_folder, .acts = true});
    for (const char* id : {"links.relink", "links.embed", "links.goTo", "story.updateLink"})
      specs.push_back({.id = id, .label = id, .params = "{}", .run = done, .acts = true});
    return engine::Registry(std::move(specs));
  }();
  return joined;
}

}  // namespace vt::app_ui::kit::links
