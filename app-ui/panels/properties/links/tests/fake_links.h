#pragma once
// Stand-ins of the linked-story commands ("story.links", "story.updateLink") with the JSON shapes
// their declarations give, added to the program's registry, for the Links panel's tests until the
// engine answers them. They change nothing; what they answer is set per test. The link commands
// themselves are the engine's.

#include "base/json.h"

namespace vt::engine {
class Registry;
}

namespace vt::app_ui::kit::links {

/// What "story.links" answers.
base::json::Value& story_links();
/// The program's registry followed by the stand-ins (built once; each test sets the answers).
const engine::Registry& registry();

}  // namespace vt::app_ui::kit::links
