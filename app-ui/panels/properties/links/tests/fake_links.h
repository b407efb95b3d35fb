#pragma once
// Stand-ins of the link commands ("links.list", "links.update", "links.relink",
// "links.relinkFolder", "links.embed", "links.goTo", "story.links", "story.updateLink") with the
// JSON shapes their declarations give, added to the program's registry, for the Links panel's
// tests until the engine answers them. They change nothing; what they answer is set per test.

#include "base/json.h"

namespace vt::engine {
class Registry;
}

namespace vt::app_ui::kit::links {

/// What "links.list" answers; a non-array makes it fail.
base::json::Value& listed();
/// What "story.links" answers.
base::json::Value& story_links();
/// What "links.update" and "links.relinkFolder" answer.
base::json::Value& update_answer();
base::json::Value& relink_folder_answer();
/// The program's registry followed by the stand-ins (built once; each test sets the answers).
const engine::Registry& registry();

}  // namespace vt::app_ui::kit::links
