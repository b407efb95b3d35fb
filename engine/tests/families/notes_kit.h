#pragma once
// A session on one threaded story, for the tests of the note families (editorial notes, footnotes
// and endnotes), which run their commands on a selection in that story.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::kit {

/// A session on one threaded story of `text` with the selection `anchor`..`focus` in it; with
/// `in_frame` the selection names the story's first frame, as a click in it does.
///
/// `run` takes its parameters as a value or as JSON text. Each kind of text has its overload, so
/// that none of them is ever taken for a JSON string value.
struct NoteStory : cmd::text::ThreadedText {
  NoteStory(std::string_view text, std::size_t anchor, std::optional<std::size_t> focus, bool in_frame)
      : ThreadedText(text, anchor, focus, in_frame) {}
  CmdResult run(std::string_view id) { return session.execute(id, base::json::Value::object()); }
  CmdResult run(std::string_view id, const base::json::Value& params) { return session.execute(id, params); }
  CmdResult run(std::string_view id, const char* json) { return session.execute(id, json_of(json)); }
  CmdResult run(std::string_view id, const std::string& json) { return session.execute(id, json_of(json)); }
  CmdResult run(std::string_view id, std::string_view json) { return session.execute(id, json_of(json)); }
};

}  // namespace vt::engine::kit
