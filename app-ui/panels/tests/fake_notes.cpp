/*
 * Keeps a process-wide list of notes and answers the note commands from it. Each handler checks
 * its parameters, reads or changes the list that `held` returns, and gives back JSON or an
 * `EngineError`. The handlers that change notes first ask `refused`, which spends a message a test
 * left in `refusal`, so a set message fails one command. `registry` joins these handlers with the
 * engine's own rows. Both the list and the message outlast a test, so tests have to clear them.
 */
#include "app-ui/panels/tests/fake_notes.h"

#include <algorithm>
#include <vector>

#include "base/utf8.h"
#include "engine/cmd/editorial/editorial.h"
#include "engine/cmd/readers.h"
#include "engine/command.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::app_ui::kit::notes {
namespace {

using Json = base::json::Value;
using engine::CmdResult;
using engine::EngineError;

// One above the highest id held, whatever its story: ids 2 and 5 give 6, and an empty list gives
// 1. Once the note with the highest id is deleted, its id is given out again.
std::uint64_t next_id() {
  std::uint64_t top = 0;
  for (const Note& n : held()) top = std::max(top, n.id);
  return top + 1;
}

// The engine's refusals, word for word: the contract test holds the two to the same answers.
std::expected<std::vector<Note>::iterator, EngineError> find(std::string_view command, const Json& p) {
  // A bad target is refused before the search. Story and id must both match, as the pair names a
  // note.
  const auto ref = engine::cmd::editorial::target(p);
  if (!ref) return std::unexpected(ref.error());
  const auto it = std::find_if(held().begin(), held().end(),
                               [&](const Note& n) { return n.story == ref->story.value && n.id == ref->id; });
  if (it == held().end()) return std::unexpected(EngineError::invalid_params(command, "no note " + std::to_string(ref->id)));
  return it;
}

CmdResult list(engine::Session& s, const Json&) {
  if (!s.active()) return std::unexpected(EngineError::no_active_document());
  Json out = Json::array();
  for (const Note& n : held()) out.push_back(record(n));
  return out;
}

std::optional<EngineError> refused() {
  if (!refusal()) return std::nullopt;
  // The error is built before the reset, which would empty the text it is made from.
  const EngineError e = EngineError::message(*refusal());
  refusal().reset();
  return e;
}

CmdResult make(engine::Session& s, const Json& p) {
  // The refusal comes before the document check, so it is spent even when no document is open.
  if (auto e = refused()) return std::unexpected(*e);
  const engine::DocState* state = s.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  if (!state->selection.text) return std::unexpected(EngineError::invalid_params("note.new", "place the insertion point in text"));
  const std::string text = engine::cmd::editorial::note_text(engine::cmd::text_param(p, "text"));
  // The note stands at the second end of the selected range, and its author stays empty even when
  // the parameters name one.
  const Note n{state->selection.text->story.value, next_id(), state->selection.text->range().second, "", text};
  held().push_back(n);
  return Json{{"story", n.story}, {"id", n.id}};
}

CmdResult split(engine::Session&, const Json& p) {
  if (auto e = refused()) return std::unexpected(*e);
  const auto it = find("note.split", p);
  if (!it) return std::unexpected(it.error());
  const std::optional<std::uint64_t> given = engine::cmd::id_param(p, "at");
  if (!given) return std::unexpected(EngineError::invalid_params("note.split", "`at` required"));
  const std::string& text = (*it)->text;
  // An offset past the end is cut to the text's size, then stepped back to the start of a UTF-8
  // character. In "aéb" (bytes 61 C3 A9 62) offset 2 falls on A9 and becomes 1.
  std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(*given, text.size()));
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  if (at == 0 || at >= text.size())
    return std::unexpected(EngineError::invalid_params("note.split", "place the split point inside the note's text"));
  // The tail is copied before the first note is cut, as the cut would lose it.
  Note second{(*it)->story, next_id(), (*it)->at + 3, (*it)->author, text.substr(at)};
  (*it)->text.resize(at);
  // Inserting can move the vector's elements, so from here the answer reads `place` and leaves
  // `it` and `text` alone.
  const auto place = held().insert(*it + 1, std::move(second));
  return Json{{"story", place->story}, {"id", place->id}};
}

CmdResult remove(std::string_view command, const Json& p) {
  if (auto e = refused()) return std::unexpected(*e);
  const auto it = find(command, p);
  if (!it) return std::unexpected(it.error());
  held().erase(*it);
  return Json();
}

CmdResult to_text(engine::Session&, const Json& p) { return remove("note.convertToText", p); }
CmdResult remove_note(engine::Session&, const Json& p) { return remove("note.delete", p); }

}  // namespace

std::optional<std::string>& refusal() {
  static std::optional<std::string> text;
  return text;
}

std::vector<Note>& held() {
  static std::vector<Note> notes;
  return notes;
}

Json record(const Note& n) {
  return Json{{"story", n.story}, {"id", n.id}, {"at", n.at}, {"author", n.author}, {"text", n.text}};
}

const engine::Registry& registry() {
  // Built on the first call and kept, so the reference returned stays good for the rest of the
  // program.
  static const engine::Registry joined = [] {
    // The stand-ins come first: the registry finds the first of equal ids, so they stand in for
    // the engine's own rows.
    std::vector<engine::CommandSpec> specs;
    specs.push_back({.id = "note.list", .label = "List Notes", .params = "{} → [{story, id, at, author, text}]", .run = list});
    specs.push_back({.id = "note.new", .label = "New Note", .params = "{text, author?} → {story, id}", .run = make, .acts = true});
    specs.push_back({.id = "note.split", .label = "Split Note", .params = "{story, id, at} → {story, id}", .run = split, .acts = true});
    specs.push_back({.id = "note.convertToText", .label = "Convert Note to Text", .params = "{story, id}", .run = to_text, .acts = true});
    specs.push_back({.id = "note.delete", .label = "Delete Note", .params = "{story, id}", .run = remove_note, .acts = true});
    specs.insert(specs.end(), engine::command_registry().specs().begin(), engine::command_registry().specs().end());
    return engine::Registry(std::move(specs));
  }();
  return joined;
}

}  // namespace vt::app_ui::kit::notes
