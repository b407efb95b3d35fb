/*
 * Builds a registry for tests in which two linked-story commands are answered by local functions
 * and the rest are copied from the program's own.
 */
#include "app-ui/panels/properties/links/tests/fake_links.h"

#include <vector>

#include "engine/command.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::app_ui::kit::links {
namespace {

using Json = base::json::Value;
using engine::CmdResult;

// Copies the rows when the command runs, so a test may change them after the registry is built.
CmdResult stories(engine::Session&, const Json&) { return story_links(); }
CmdResult done(engine::Session&, const Json&) { return Json::object(); }

}  // namespace

// The rows are shared by the whole test process and outlive a test, so a fixture has to reset
// them.
Json& story_links() {
  static Json rows = Json::array();
  return rows;
}

const engine::Registry& registry() {
  static const engine::Registry joined = [] {
    // The program's own rows of these ids are left out, so that the stand-ins answer.
    std::vector<engine::CommandSpec> specs;
    for (const engine::CommandSpec& spec : engine::command_registry().specs())
      if (spec.id != "story.links" && spec.id != "story.updateLink") specs.push_back(spec);
    specs.push_back({.id = "story.links", .label = "Linked Stories", .params = "{} → [{story, parent, outOfDate}]", .run = stories});
    specs.push_back({.id = "story.updateLink", .label = "story.updateLink", .params = "{}", .run = done, .acts = true});
    return engine::Registry(std::move(specs));
  }();
  return joined;
}

}  // namespace vt::app_ui::kit::links
