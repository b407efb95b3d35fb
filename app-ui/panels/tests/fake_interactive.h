#pragma once
// Stand-ins of the interactive commands the engine does not answer yet ("xml.*",
// "file.importXml") with the JSON shapes their declarations give, added to the program's registry,
// for the interactive panels' tests. The engine's own hyperlink, bookmark, button, form-field,
// multi-state, transition, article, media and liquid layout rows run as they are, behind
// `Held::refusal`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace vt::engine {
class Registry;
class Session;
}

namespace vt::app_ui::kit::interactive {

struct Held {
  /// "xml.tags"' tags and DTD flag, "xml.structure"'s answer and "xml.validate"'s problems.
  std::vector<base::json::Value> tags;
  bool dtd = false;
  base::json::Value structure = base::json::Value::object();
  std::vector<base::json::Value> problems;
  /// The DTD "xml.loadDtd" read and the XML "file.importXml" read (its elements become
  /// `structure`); while both are held, "xml.validate" checks the one against the other.
  std::optional<std::string> dtd_text, xml;
  /// How often "xml.structure" was asked.
  std::size_t structure_asked = 0;
  /// When set, the next stand-in that changes something fails with this message (and clears it).
  std::optional<std::string> refusal;
};
/// What the stand-ins hold; tests reset it with `held() = {}`.
Held& held();
/// Gives the active document a new value, as the engine's own edits do, so answers kept for the
/// old one are asked again; the stand-ins that change what a kept list shows call it, and a test
/// that changes `held()` directly after the panel drew.
void touch(engine::Session& session);
/// The program's registry, its landed interactive rows behind `Held::refusal`, followed by the
/// stand-ins (built once).
const engine::Registry& registry();

}  // namespace vt::app_ui::kit::interactive
