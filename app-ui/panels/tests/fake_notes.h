#pragma once
// Stand-ins of the editorial-note commands ("note.list", "note.new", "note.split",
// "note.convertToText", "note.delete") with the engine's answers and refusals, put before the
// program's own rows, for the Notes panel's tests that set up notes or refusals directly. Their
// notes live beside the session, not in the document, so they make no undo steps.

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
/// The stand-ins followed by the program's registry (built once; `held` starts empty per test by
/// calling `held().clear()`).
const engine::Registry& registry();
/// One "note.list" element as the stand-in answers it.
[[nodiscard]] base::json::Value record(const Note& n);

}  // namespace vt::app_ui::kit::notes
