#include "app-ui/panels/tests/fake_notes.h"

#include <algorithm>
#include <vector>

#include "base/utf8.h"
#include "engine/command.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::app_ui::kit::notes {
namespace {

using Json = base::json::Value;
using engine::CmdResult;
using engine::EngineError;

std::uint64_t next_id() {
  std::uint64_t top = 0;
  for (const Note& n : held()) top = std::max(top, n.id);
  return top + 1;
}

std::vector<Note>::iterator find(const Json& p) {
  if (!p.is_object() || !p.contains("story") || !p.contains("id") || !p["story"].is_number_unsigned() ||
      !p["id"].is_number_unsigned())
    return held().end();
  const auto story = p["story"].get<std::uint64_t>(), id = p["id"].get<std::uint64_t>();
  return std::find_if(held().begin(), held().end(), [&](const Note& n) { return n.story == story && n.id == id; });
}

CmdResult list(engine::Session& s, const Json&) {
  if (!s.active()) return std::unexpected(EngineError::no_active_document());
  Json out = Json::array();
  for (const Note& n : held()) out.push_back(record(n));
  return out;
}

std::optional<EngineError> refused() {
  if (!refusal()) return std::nullopt;
  const EngineError e = EngineError::message(*refusal());
  refusal().reset();
  return e;
}

CmdResult make(engine::Session& s, const Json& p) {
  if (auto e = refused()) return std::unexpected(*e);
  const engine::DocState* state = s.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  if (!state->selection.text) return std::unexpected(EngineError::message("place the text cursor first"));
  if (!p.contains("text") || !p["text"].is_string()) return std::unexpected(EngineError::invalid_params("note.new", "`text` must be a text"));
  const Note n{state->selection.text->story.value, next_id(), state->selection.text->focus, "", p["text"].get<std::string>()};
  held().push_back(n);
  return Json{{"story", n.story}, {"id", n.id}};
}

CmdResult split(engine::Session&, const Json& p) {
  if (auto e = refused()) return std::unexpected(*e);
  const auto it = find(p);
  if (it == held().end()) return std::unexpected(EngineError::message("no such note"));
  if (!p.contains("at") || !p["at"].is_number_unsigned()) return std::unexpected(EngineError::invalid_params("note.split", "`at` must be a byte offset"));
  const std::size_t at = p["at"].get<std::size_t>();
  const std::string& text = it->text;
  if (at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
    return std::unexpected(EngineError::message("the split point must fall inside the note's text"));
  Note second{it->story, next_id(), it->at + 3, it->author, text.substr(at)};
  it->text.resize(at);
  const auto place = held().insert(it + 1, std::move(second));
  return Json{{"story", place->story}, {"id", place->id}};
}

CmdResult remove(engine::Session&, const Json& p) {
  if (auto e = refused()) return std::unexpected(*e);
  const auto it = find(p);
  if (it == held().end()) return std::unexpected(EngineError::message("no such note"));
  held().erase(it);
  return Json::object();
}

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
  static const engine::Registry joined = [] {
    std::vector<engine::CommandSpec> specs(engine::command_registry().specs().begin(),
                                           engine::command_registry().specs().end());
    specs.push_back({.id = "note.list", .label = "List Notes", .params = "{} → [{story, id, at, author, text}]", .run = list});
    specs.push_back({.id = "note.new", .label = "New Note", .params = "{text, author?} → {story, id}", .run = make, .acts = true});
    specs.push_back({.id = "note.split", .label = "Split Note", .params = "{story, id, at} → {story, id}", .run = split, .acts = true});
    specs.push_back({.id = "note.convertToText", .label = "Convert Note to Text", .params = "{story, id}", .run = remove, .acts = true});
    specs.push_back({.id = "note.delete", .label = "Delete Note", .params = "{story, id}", .run = remove, .acts = true});
    return engine::Registry(std::move(specs));
  }();
  return joined;
}

}  // namespace vt::app_ui::kit::notes
