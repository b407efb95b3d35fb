// The availability of "file.exportText", beside the family's rows: it asks the text family which
// story a command means, so it builds with the families rather than with the PDF production.

#include "base/json.h"
#include "engine/cmd/export/formats.h"
#include "engine/cmd/text/caret.h"
#include "engine/session.h"

namespace vt::engine::cmd::export_::formats {

std::optional<std::string> has_story_target(const Session& session) {
  if (text::story_of(session, base::json::Value::object())) return std::nullopt;
  return std::string("edit text or select a text frame");
}

}  // namespace vt::engine::cmd::export_::formats
