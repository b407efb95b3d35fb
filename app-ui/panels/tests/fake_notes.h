#pragma once
// Stand-ins of the editorial-note commands ("note.list", "note.new", "note.split",
// "note.convertToText", "note.delete") with the JSON shapes their declarations give, added to the
// program's registry, for the Notes panel's tests until the engine answers them. Their notes live
// beside the session, not in the document, so they make no undo steps.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace vt::engine {
class Registry;
}

namespace vt::app_ui::kit::notes {

struct Note {
  std::uint64_t story = 0, id = 0, at = 0;
  std::string author, text;
};

/// The notes the stand-ins hold, in story order; tests may fill it directly.
std::vector<Note>& held();
/// When set, the next stand-in that changes notes fails with this message (and clears it).
std::optional<std::string>& refusal();
/// The program's registry followed by the stand-ins (built once; `held` starts empty per test by
/// calling `held().clear()`).
const engine::Registry& registry();
/// One "note.list" element as the stand-in answers it.
[[nodiscard]] base::json::Value record(const Note& n);

}  // namespace vt::app_ui::kit::notes
