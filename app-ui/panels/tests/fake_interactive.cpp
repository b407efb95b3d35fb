/*
 * Builds, once, the registry the interactive panels are tested against: a copy of the engine's
 * rows, some wrapped so that a test can make a call fail, plus handlers that answer from one
 * process-wide `Held` record. A test fills `held()`, the panel runs commands from `registry()`,
 * and the handlers read or change the record. Those that change what a panel shows then call
 * `touch()`, which gives the document a new value so that kept answers are asked for again. A
 * loaded DTD and XML file are held as text, and the DTD is parsed anew at each validation.
 */
#include "app-ui/panels/tests/fake_interactive.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "doc/document.h"
#include "engine/command.h"
#include "engine/dtd/dtd.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::app_ui::kit::interactive {
namespace {

using Json = base::json::Value;
using engine::CmdResult;
using engine::EngineError;
using engine::Session;

// The refusal works once: the message is copied into the error before `reset()` destroys it, and
// the next call goes through. Callers ask this before they change anything, so a refused command
// leaves the record and the document as they were.
std::optional<EngineError> refused() {
  if (!held().refusal) return std::nullopt;
  const EngineError e = EngineError::message(*held().refusal);
  held().refusal.reset();
  return e;
}

// The engine's own rows, each behind `refused()`.
constexpr std::array<std::string_view, 21> k_guarded = {
    "hyperlink.create", "hyperlink.delete", "hyperlink.goToSource", "bookmark.add",    "bookmark.delete",
    "button.set",       "form.set",         "form.clear",           "states.create",   "states.show",
    "states.release",   "page.transition",  "article.new",          "article.add",     "article.options",
    "article.delete",   "article.remove",   "media.options",        "liquid.pageRule", "liquid.object",
    "guide.liquid"};

// The index is a template argument, so each guarded id gets a plain function of its own with no
// captured state.
template <std::size_t I>
CmdResult guarded(Session& s, const Json& p) {
  if (auto e = refused()) return std::unexpected(*e);
  // Looks in the engine's registry and not in `registry()`, whose row of this id is this very
  // function. The result is dereferenced unchecked, so each id in `k_guarded` must exist in the
  // engine.
  return engine::command_registry().find(k_guarded[I])->run(s, p);
}

template <std::size_t... I>
void guard(std::vector<engine::CommandSpec>& specs, std::index_sequence<I...>) {
  // Only `run` is exchanged; the row keeps its label, parameters and flags. An id that is not
  // among `specs` changes nothing.
  const auto wrap = [&](std::string_view id, engine::CommandFn run) {
    for (engine::CommandSpec& spec : specs)
      if (spec.id == id) spec.run = run;
  };
  (wrap(k_guarded[I], guarded<I>), ...);
}

CmdResult xml_tags(Session& s, const Json&) {
  if (!s.active()) return std::unexpected(EngineError::no_active_document());
  Json tags = Json::array();
  for (const Json& t : held().tags) tags.push_back(t);
  return Json{{"tags", tags}, {"dtd", held().dtd}};
}

CmdResult xml_new_tag(Session& s, const Json& p) {
  // The refusal comes before the parameter check, so a call without a name uses it up too.
  if (auto e = refused()) return std::unexpected(*e);
  if (!p.contains("name") || !p["name"].is_string()) return std::unexpected(EngineError::invalid_params("xml.newTag", "`name` required"));
  held().tags.push_back(Json{{"name", p["name"]}, {"color", Json::array({200, 40, 40})}});
  touch(s);
  return Json::object();
}

CmdResult xml_delete_tag(Session& s, const Json& p) {
  // A call without `name` matches no tag and fails like an unknown name. Of two tags with one
  // name, the first goes.
  const auto it = std::find_if(held().tags.begin(), held().tags.end(),
                               [&](const Json& t) { return p.contains("name") && t["name"] == p["name"]; });
  if (it == held().tags.end()) return std::unexpected(EngineError::message("no such tag"));
  held().tags.erase(it);
  touch(s);
  return Json::object();
}

// Answers both "xml.tag" and "xml.tagText": it reports success and records nothing, so a test sees
// only whether the command was accepted.
CmdResult xml_accept(Session& s, const Json&) {
  if (auto e = refused()) return std::unexpected(*e);
  if (!s.active()) return std::unexpected(EngineError::no_active_document());
  return Json::object();
}

CmdResult xml_structure(Session& s, const Json&) {
  if (!s.active()) return std::unexpected(EngineError::no_active_document());
  // Counted after the document check, so a call refused for want of a document does not count.
  ++held().structure_asked;
  return held().structure;
}

/// A chosen file's text; none when it cannot be read or is larger than the stand-ins take.
std::optional<std::string> file_text(const Json& p) {
  constexpr std::size_t k_most = 1 << 20;
  if (!p.is_object() || !p.contains("path") || !p["path"].is_string()) return std::nullopt;
  std::ifstream in(p["path"].get<std::string>(), std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the limit is asked for, to tell a full file from an oversized one: 1048576
  // bytes are accepted, 1048577 are not. A shorter file ends the read early, and `gcount()` gives
  // its true length.
  std::string text(k_most + 1, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(std::size_t(in.gcount()));
  if (text.size() > k_most) return std::nullopt;
  return text;
}

/// The held DTD, parsed again from its text.
std::optional<engine::dtd::Dtd> held_dtd() {
  // The flag alone is not enough: when a test sets only `dtd`, there is no text to parse, and
  // `xml_validate` falls back to the problems the test supplied.
  if (!held().dtd || !held().dtd_text) return std::nullopt;
  auto parsed = engine::dtd::parse(*held().dtd_text);
  return parsed ? std::optional(std::move(*parsed)) : std::nullopt;
}

CmdResult xml_validate(Session&, const Json&) {
  if (!held().dtd) return std::unexpected(EngineError::message("no DTD loaded"));
  Json problems = Json::array();
  const std::optional<engine::dtd::Dtd> dtd = held_dtd();
  // A real check needs both a DTD that parses and an imported XML text. Its result then replaces
  // the held problems, even when it is empty.
  if (dtd && held().xml) {
    for (const engine::dtd::Problem& found : engine::dtd::validate(*dtd, *held().xml))
      problems.push_back(Json{{"path", found.path}, {"message", found.message}});
    return Json{{"problems", problems}};
  }
  for (const Json& p : held().problems) problems.push_back(p);
  return Json{{"problems", problems}};
}

CmdResult xml_load_dtd(Session& s, const Json& p) {
  if (!s.active()) return std::unexpected(EngineError::no_active_document());
  const std::optional<std::string> text = file_text(p);
  if (!text) return std::unexpected(EngineError::message("cannot read the DTD"));
  // Parsed before anything is stored, so a faulty DTD reports its error and the one already held
  // stays.
  auto parsed = engine::dtd::parse(*text);
  if (!parsed) return std::unexpected(EngineError::message(parsed.error()));
  held().dtd = true;
  held().dtd_text = *text;
  touch(s);
  return Json::object();
}

/// The text inside `node`, its children's included.
std::string text_in(xmlNode* node) {
  // libxml2 hands over a buffer the caller must release with `xmlFree`; the pointer does so after
  // the text is copied into the string.
  const std::unique_ptr<xmlChar, void (*)(void*)> content(xmlNodeGetContent(node), xmlFree);
  return content ? reinterpret_cast<const char*>(content.get()) : "";
}

CmdResult file_import_xml(Session& s, const Json& p) {
  if (!s.active()) return std::unexpected(EngineError::no_active_document());
  const std::optional<std::string> text = file_text(p);
  if (!text) return std::unexpected(EngineError::message("cannot read the XML file"));
  // Never fetched or expanded: only the elements and their text are taken.
  const std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> tree(
      xmlReadMemory(text->data(), int(text->size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  // The root and its names belong to `tree`, so they are copied into JSON before it is freed on
  // return.
  xmlNode* root = tree ? xmlDocGetRootElement(tree.get()) : nullptr;
  if (!root) return std::unexpected(EngineError::message("not well-formed XML"));
  Json elements = Json::array();
  std::uint64_t id = 1000;
  // Only the root's direct child elements become entries, with ids from 1000 in file order; deeper
  // elements add just their text. `<a><b>x<i>y</i></b></a>` gives one entry: id 1000, tag "b",
  // text "xy".
  for (xmlNode* child = root->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE)
      elements.push_back(Json{{"id", id++}, {"tag", reinterpret_cast<const char*>(child->name)}, {"text", text_in(child)}});
  held().structure = Json{{"root", reinterpret_cast<const char*>(root->name)}, {"elements", std::move(elements)}};
  held().xml = *text;
  touch(s);
  return Json::object();
}

CmdResult xml_delete_dtd(Session& s, const Json&) {
  held().dtd = false;
  held().dtd_text.reset();
  touch(s);
  return Json::object();
}

}  // namespace

// Does nothing without an active document, so handlers may call it unchecked.
void touch(Session& s) {
  // A copy that is then changed: a new value of the document, as after an edit.
  if (engine::DocState* state = s.active()) {
    base::Shared<doc::Document> fresh(doc::Document(*state->doc));
    state->doc = std::move(fresh);
  }
}

Held& held() {
  static Held h;
  return h;
}

const engine::Registry& registry() {
  static const engine::Registry joined = [] {
    // The rows are copied, so the engine's registry keeps the original functions that `guarded`
    // looks up.
    std::vector<engine::CommandSpec> specs(engine::command_registry().specs().begin(),
                                           engine::command_registry().specs().end());
    guard(specs, std::make_index_sequence<k_guarded.size()>{});
    const auto add = [&](const char* id, const char* params, CmdResult (*run)(Session&, const Json&), bool acts) {
      // A stand-in replaces the program's placeholder of the same name.
      std::erase_if(specs, [&](const engine::CommandSpec& s) { return s.id == id; });
      // `acts` is false for the rows that only answer a question and true for those that change
      // something or stand in for a command that does.
      specs.push_back({.id = id, .label = id, .params = params, .run = run, .acts = acts});
    };
    add("xml.tags", "{} → {tags, dtd}", xml_tags, false);
    add("xml.newTag", "{name}", xml_new_tag, true);
    add("xml.deleteTag", "{name}", xml_delete_tag, true);
    add("xml.tag", "{tag | null}", xml_accept, true);
    add("xml.tagText", "{tag | null}", xml_accept, true);
    add("xml.structure", "{} → {root, elements}", xml_structure, false);
    add("xml.validate", "{} → {problems}", xml_validate, false);
    add("xml.deleteDtd", "{}", xml_delete_dtd, true);
    add("xml.loadDtd", "{path}", xml_load_dtd, true);
    add("file.importXml", "{path}", file_import_xml, true);
    return engine::Registry(std::move(specs));
  }();
  return joined;
}

}  // namespace vt::app_ui::kit::interactive
