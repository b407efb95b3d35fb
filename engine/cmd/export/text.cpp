// "file.exportText": which story, which format, and the file or the text; the writers are the
// text library's, through the seams.

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/cmd/export/formats.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/caret.h"
#include "engine/session.h"

namespace vt::engine::cmd::export_::formats {
namespace {
namespace json = base::json;
}  // namespace

CmdResult export_text_with(Session& session, const json::Value& params, const TextWriters& writers) {
  // 1.
  const std::optional<doc::StoryId> story = text::story_of(session, params);
  // With neither a story being edited nor one named or selected there is nothing to export, and
  // the message tells the user how to get one.
  if (!story) return std::unexpected(EngineError::invalid_params(k_text, "edit text or select a text frame"));
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const base::Shared<doc::Document> doc = (*state)->doc;
  // The id is checked against this document before a writer receives it.
  if (!doc->stories->contains(*story))
    return std::unexpected(EngineError::invalid_params(k_text, fmt::format("no story {}", story->value)));
  // 3.
  const auto path = path_param(params, k_text);
  if (!path) return std::unexpected(path.error());
  const bool to_file = path->has_value();
  // Points at the caller's writers, so nothing is copied; plain text is the default.
  const TextWriters::Writer* writer = &writers.plain_text;
  // A "format" text beats the path: "notes.rtf" with "txt" gives plain text. A value of another
  // kind is ignored and the path decides.
  if (const json::Value* format = member(params, "format"); format && format->is_string()) {
    const std::string& f = format->get_ref<const std::string&>();
    if (f == "rtf")
      writer = &writers.rtf;
    else if (f == "tagged")
      writer = &writers.tagged_text;
    else if (f != "txt" && f != "text")
      return std::unexpected(EngineError::invalid_params(k_text, fmt::format("unknown format `{}` (txt, rtf, tagged)", f)));
  } else if (to_file && base::ascii_iends_with(**path, ".rtf")) {
    // Only the ending ".rtf" in any letter case selects a format; "Notes.RTF" gives RTF, other
    // names stay plain text.
    writer = &writers.rtf;
  }
  // 4.
  auto text = (*writer)(*doc, *story);
  if (!text) return std::unexpected(EngineError::message(text.error()));
  // 5.
  json::Value out = json::Value::object();
  // The size must be read before the text is moved away below.
  out["bytes"] = text->size();
  return deliver_text(params, std::move(*text), std::move(out));
}

CmdResult export_text(Session& session, const json::Value& params) {
  // Takes the writers from the session; export_text_with accepts any set.
  return export_text_with(session, params, session.seams().text_writers);
}

}  // namespace vt::engine::cmd::export_::formats
