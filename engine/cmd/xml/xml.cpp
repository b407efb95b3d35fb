// The family's commands. Every change runs in one `Session::edit`, so a failing step installs
// nothing and records no undo step.

#include "engine/cmd/xml/xml.h"

#include "base/json.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "doc/story.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/text/format.h"
#include "engine/dtd/dtd.h"
#include "engine/io.h"
#include "engine/session.h"

namespace vt::engine::cmd::xml {
namespace {

namespace json = base::json;

// Runs the XML commands, from `specs`, which ties each command name to its handler, down to the
// document. The lasting state is the document's `xml` settings (tags, style map, root and DTD
// text) and the tags on items and text runs. Handlers that only report read the current document,
// while those that change it do their work in the function given to `Session::edit`. `export_file`
// and `validate` both start from `export_xml`, so validation judges the text an export would
// write. `import_file` first reads the XML into elements, then places them in one edit.
constexpr std::string_view k_new_tag = "xml.newTag";
constexpr std::string_view k_tag_text = "xml.tagText";
constexpr std::string_view k_tag = "xml.tag";
constexpr std::string_view k_map_style = "xml.mapStyle";
constexpr std::string_view k_load_dtd = "xml.loadDtd";
constexpr std::string_view k_validate = "xml.validate";
constexpr std::string_view k_export = "file.exportXml";
constexpr std::string_view k_import = "file.importXml";

// Colours for tags made without one, taken in turn by `add_tag`.
constexpr std::array<std::array<std::uint8_t, 3>, 6> k_palette = {{
    {230, 120, 40}, {60, 140, 220}, {70, 170, 90}, {200, 70, 160}, {150, 110, 220}, {200, 170, 40}}};

// The refused name may hold ill-formed bytes, so it is sanitized before it goes into the message.
EngineError not_a_name(std::string_view id, std::string_view name) {
  return bad(id, fmt::format("`{}` isn't a valid XML name", base::utf8::sanitize(name)));
}

/// Adds the tag with its palette colour (or `color`) unless one has the name.
void add_tag(doc::XmlSettings& xml, const std::string& name,
             std::optional<std::array<std::uint8_t, 3>> color = std::nullopt) {
  // An existing tag keeps its colour, even when `color` is given. Callers can therefore add a tag
  // without looking first.
  if (std::ranges::any_of(xml.tags, [&](const doc::XmlTag& t) { return t.name == name; })) return;
  // The colour follows the number of tags so far: the first takes entry 0, and the seventh, with 6
  // % 6 = 0, takes it again. Colours can repeat; the name is what tells tags apart.
  xml.tags.push_back({name, color.value_or(k_palette[xml.tags.size() % k_palette.size()])});
}

/// "tag": a valid name, none (untag) when absent, null or not a string.
std::expected<std::optional<std::string>, EngineError> tag_param(const json::Value& params, std::string_view id) {
  std::optional<std::string> tag = str_param(params, "tag");
  // Callers get either a usable name or none, so they can store the tag without a further check.
  if (tag && !valid_name(*tag)) return std::unexpected(not_a_name(id, *tag));
  return tag;
}

// The root for display. An empty setting reads as the name the export falls back to, but an
// invalid one is shown as it was set.
std::string root_name(const doc::Document& d) { return d.xml.root.empty() ? std::string("Root") : d.xml.root; }

// Reports the settings without changing them. The DTD appears only as loaded or not, never with
// its text.
CmdResult tags(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  json::Value list = json::Value::array();
  for (const doc::XmlTag& t : d.xml.tags)
    list.push_back(json::Value::object({{"name", t.name}, {"color", {t.color[0], t.color[1], t.color[2]}}}));
  json::Value map = json::Value::array();
  for (const auto& pair : d.xml.style_map) map.push_back(json::Value::array({pair[0], pair[1]}));
  return json::Value::object({{"root", root_name(d)}, {"tags", std::move(list)}, {"styleMap", std::move(map)},
                              {"dtd", !d.xml.dtd.empty()}});
}

CmdResult new_tag(Session& session, const json::Value& params) {
  // The name is trimmed before the check, so spaces around it do no harm. A missing name becomes
  // empty, which `valid_name` refuses.
  const std::string name(doc::trim_white_space(str_param(params, "name").value_or("")));
  if (!valid_name(name)) return std::unexpected(not_a_name(k_new_tag, name));
  std::optional<std::array<std::uint8_t, 3>> color;
  // A null `color` counts as absent and leaves the choice to the palette.
  if (const json::Value* c = member(params, "color"); c != nullptr && !c->is_null()) {
    // The check has to come before the casts below, which would wrap a number over 255 without
    // notice: 256 would become 0. A fraction such as 12.5 is refused as well.
    const bool ok = c->is_array() && c->size() == 3 && std::ranges::all_of(*c, [](const json::Value& v) {
      return v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 255;
    });
    if (!ok) return std::unexpected(bad(k_new_tag, "`color` must be [r, g, b], each from 0 to 255"));
    color = {static_cast<std::uint8_t>((*c)[0].get<int>()), static_cast<std::uint8_t>((*c)[1].get<int>()),
             static_cast<std::uint8_t>((*c)[2].get<int>())};
  }
  // A name already in the list is no error: nothing is added and the answer is the same.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    add_tag(d.xml, name, color);
    return json::Value::object({{"name", name}});
  });
}

CmdResult delete_tag(Session& session, const json::Value& params) {
  // The name isn't checked for validity. One that nothing uses, or an empty one, simply matches no
  // item, since `tagged` lists only items with a tag.
  const std::string name = str_param(params, "name").value_or("");
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  std::vector<doc::ItemId> listed;
  const doc::Document& before = *(*state)->doc;
  // The items are gathered from the document as it stands before the edit; the edit then needs
  // only their ids.
  for (const doc::ItemId id : tagged(before))
    if (before.item(id)->extras->xml_tag == name) listed.push_back(id);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::erase_if(d.xml.tags, [&](const doc::XmlTag& t) { return t.name == name; });
    // The mappings go with the tag, or paragraphs of those styles would still export under the
    // deleted name.
    std::erase_if(d.xml.style_map, [&](const auto& pair) { return pair[1] == name; });
    for (const doc::ItemId id : listed) (void)d.update_item(id, [](doc::Item& item) { item.extras.make_mut().xml_tag.clear(); });
    return ok();
  });
}

CmdResult tag_text(Session& session, const json::Value& params) {
  auto tag = tag_param(params, k_tag_text);
  if (!tag) return std::unexpected(std::move(tag.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const std::optional<doc::TextSel>& sel = (*state)->selection.text;
  // A caret without a range has no text to carry a tag, so it is refused before any edit begins.
  if (!sel || sel->range().first >= sel->range().second) return std::unexpected(bad(k_tag_text, "select some text"));
  // The targets are worked out from the selection before the edit and only used inside it.
  const std::vector<text::Target> targets = text::format_targets_pub(session);
  doc::CharAttrs attrs;
  // Untagging sets the attribute to an empty string. The export reads that as no tag, because
  // `checked` returns none for an empty name.
  attrs.set<doc::CharAttr::xml_tag>(tag->value_or(""));
  // The tag and the formatting are one step: a formatting that fails leaves no new tag behind.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (*tag) add_tag(d.xml, **tag);
    // All targets are checked before the first is formatted, so the edit fails as a whole instead
    // of tagging part of the selection.
    for (const text::Target& t : targets)
      if (d.text_story(t.story, t.cell) == nullptr)
        return std::unexpected(bad(k_tag_text, fmt::format("the selected text (story {}) is gone", t.story.value)));
    text::apply_char_attrs(d, targets, attrs, {});
    return ok();
  });
}

CmdResult tag_items(Session& session, const json::Value& params) {
  auto tag = tag_param(params, k_tag);
  if (!tag) return std::unexpected(std::move(tag.error()));
  std::vector<doc::ItemId> ids;
  // Named ids win over the selection. If `ids` reads as an empty list, the command is refused
  // below and doesn't fall back to the selection.
  if (auto named = ids_param(params, "ids")) ids = std::move(*named);
  else if (const DocState* state = session.active()) ids = state->selection.items;
  // The second test covers ids that were given while no document is open.
  if (ids.empty() || session.active() == nullptr) return std::unexpected(bad(k_tag, "select objects to tag"));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Tagging also puts a new name in the tag list. Untagging leaves the list alone, so the tag
    // stays there for other objects.
    if (*tag) add_tag(d.xml, **tag);
    const std::string value = tag->value_or("");
    // The result of each update is dropped, so an id that can't be updated doesn't stop the rest.
    for (const doc::ItemId id : ids)
      (void)d.update_item(id, [&](doc::Item& item) { item.extras.make_mut().xml_tag = value; });
    return ok();
  });
}

CmdResult map_style(Session& session, const json::Value& params) {
  const std::string style = str_param(params, "style").value_or("");
  auto tag = tag_param(params, k_map_style);
  if (!tag) return std::unexpected(std::move(tag.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Looked up inside the edit, in the same document that takes the mapping. Returning the error
    // here ends the edit.
    if (!d.styles->paragraph.find(style)) return std::unexpected(bad(k_map_style, fmt::format("no paragraph style `{}`", style)));
    // Removing the old pair first keeps one tag for a style. Several styles may still share a tag,
    // and an import then uses the first of them in the map. With no tag given, the removal is the
    // whole job.
    std::erase_if(d.xml.style_map, [&](const auto& pair) { return pair[0] == style; });
    if (*tag) {
      add_tag(d.xml, **tag);
      d.xml.style_map.push_back({style, **tag});
    }
    return ok();
  });
}

CmdResult structure(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  json::Value elements = json::Value::array();
  for (const doc::ItemId id : tagged(d)) {
    const doc::Item* item = d.item(id);
    // Stays null for items that aren't text frames and for a frame whose story isn't found, so a
    // reader can tell these from an empty story.
    json::Value text(nullptr);
    std::string_view kind = "object";
    if (const doc::TextFrame* frame = item->content.text_frame()) {
      kind = "text";
      // `plain` drops the marks and turns forced breaks into line feeds, but lets ill-formed bytes
      // through, hence the sanitizing around it.
      if (const doc::Story* story = d.story(frame->story)) text = base::utf8::sanitize(plain(story->text()));
    } else if (item->content.graphic() != nullptr) {
      kind = "graphic";
    }
    elements.push_back(json::Value::object(
        {{"tag", base::utf8::sanitize(item->extras->xml_tag)}, {"id", id.value}, {"kind", kind}, {"text", std::move(text)}}));
  }
  return json::Value::object({{"root", base::utf8::sanitize(root_name(d))}, {"elements", std::move(elements)}});
}

CmdResult load_dtd(Session& session, const json::Value& params) {
  auto text = text_or_path(params, k_load_dtd);
  if (!text) return std::unexpected(std::move(text.error()));
  // Parsed before the edit, so a DTD that can't be read leaves the document and the DTD already
  // loaded as they were.
  auto parsed = dtd::parse(*text);
  if (!parsed) return std::unexpected(bad(k_load_dtd, base::utf8::sanitize(parsed.error())));
  const std::vector<std::string> names = parsed->element_names();
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Names that `valid_name` refuses, such as `x:b`, are passed over without failing the load.
    // Tags already in the list keep their colours.
    for (const std::string& name : names)
      if (valid_name(name)) add_tag(d.xml, name);
    // The root takes only a name the export can write.
    if (d.xml.root.empty() && !names.empty() && valid_name(names.front())) d.xml.root = names.front();
    // The text is kept, not the parsed form, and `validate` parses it again. Moving it is possible
    // here because `names` was taken out beforehand.
    d.xml.dtd = std::move(*text);
    // Counts the names the DTD gave, not the tags added: with `a` and `x:b` the answer is 2,
    // though only `a` can become a tag.
    return json::Value::object({{"elements", names.size()}});
  });
}

// Takes away the DTD text alone. Tags and a root name that came with it stay, since they may be in
// use by now.
CmdResult delete_dtd(Session& session, const json::Value&) {
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    d.xml.dtd.clear();
    return ok();
  });
}

CmdResult validate(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  auto parsed = dtd::parse(d.xml.dtd);
  if (!parsed) return std::unexpected(bad(k_validate, base::utf8::sanitize(parsed.error())));
  // Export warnings aren't passed on here. An export over the size cap ends the command with an
  // error, not with a list of problems.
  auto exported = export_xml(d);
  if (!exported) return std::unexpected(bad(k_validate, exported.error()));
  const std::vector<dtd::Problem> problems = dtd::validate(*parsed, exported->text);
  json::Value list = json::Value::array();
  for (const dtd::Problem& p : problems) {
    // `to_json` fills an ordered JSON object of another type, so the two fields are copied over by
    // name.
    nlohmann::ordered_json one;
    to_json(one, p);
    list.push_back(json::Value::object({{"path", one["path"]}, {"message", one["message"]}}));
  }
  // An empty list and `valid` go together. An invalid document is a normal answer; errors are kept
  // for a DTD or an export that fails.
  return json::Value::object({{"valid", problems.empty()}, {"problems", std::move(list)}});
}

CmdResult export_file(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // The whole text exists before the path is read or a file is written, so a failed export leaves
  // a file at that path untouched.
  auto exported = export_xml(*(*state)->doc);
  if (!exported) return std::unexpected(bad(k_export, exported.error()));
  Exported& out = *exported;
  json::Value answer = json::Value::object();
  auto path = path_param(params, k_export);
  if (!path) return std::unexpected(std::move(path.error()));
  if (*path) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.text.data());
    // A failed write returns at once, so an answer with a path always means the file was written.
    if (auto written = io::write_file(**path, {bytes, out.text.size()}); !written)
      return std::unexpected(EngineError::message(written.error()));
    put_path(answer, "path", **path);
  }
  // Has to come before the next line, which moves the text away and leaves its size unspecified.
  answer["bytes"] = out.text.size();
  // The text is sent back only when no path was put in the answer, which spares the caller a copy
  // of what is already in the file.
  if (!answer.contains("path")) answer["text"] = std::move(out.text);
  if (!out.warnings.empty()) answer["warnings"] = out.warnings;
  return answer;
}

CmdResult import_file(Session& session, const json::Value& params) {
  // A text given in the parameters is read where it lies; a file's text is held here.
  std::string owned;
  std::string_view xml;
  // Takes a view of the parameter's own string, which lives as long as `params`, so a large text
  // isn't copied. Anything other than a string goes to `text_or_path`.
  if (const auto it = params.find("text"); it != params.end() && it->is_string()) {
    xml = it->get_ref<const std::string&>();
  } else {
    auto text = text_or_path(params, k_import);
    if (!text) return std::unexpected(std::move(text.error()));
    // `xml` must be set after this move, as it views `owned` and not the emptied `text`.
    owned = std::move(*text);
    xml = owned;
  }
  auto elements = read_elements(xml);
  // The elements hold their own strings, so the file's text can go before the stories are built.
  // After this line `xml` may point at freed memory and must not be used.
  owned = std::string();
  if (!elements) return std::unexpected(bad(k_import, fmt::format("not well-formed XML: {}", elements.error())));
  // Comes after the parsing, so malformed XML is reported as such even with no document open.
  if (session.active() == nullptr) return std::unexpected(EngineError::no_active_document());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The elements are moved in and used up as they are placed. Those that find no free frame with
    // their tag are only counted, and the rest still go in.
    const Imported done = import_xml(d, std::move(*elements));
    return json::Value::object({{"placed", done.placed}, {"unmatched", done.unmatched}});
  });
}

// Gives the reason a command is unavailable, and nothing when it may run. A missing document and a
// missing DTD give the same reason.
std::optional<std::string> dtd_loaded(const Session& session, std::string_view reason) {
  const DocState* state = session.active();
  if (state == nullptr || state->doc->xml.dtd.empty()) return std::string(reason);
  return std::nullopt;
}

std::optional<std::string> can_delete_dtd(const Session& session) { return dtd_loaded(session, "no DTD loaded"); }
std::optional<std::string> can_validate(const Session& session) { return dtd_loaded(session, "load a DTD first"); }

}  // namespace

// The name constants serve here and in the handlers' error messages, so both stay the same.
// Deleting and validating use conditions that ask for a DTD, where the other rows ask only for a
// document. The last flag of a row is true for exactly those handlers that call `Session::edit`; a
// new row should keep to that.
std::vector<CommandSpec> specs() {
  const std::vector<std::string_view> tags_menu = {"Window", "Utilities", "Tags"};
  return {
      row(std::nullopt, "xml.tags", "Tags", {}, "{} → {root, tags: [{name, color}], styleMap: [[style, tag]], dtd: bool}",
          has_doc, tags, false, false),
      row(std::nullopt, k_new_tag, "New Tag", tags_menu, "{name, color?: [r, g, b]}", has_doc, new_tag, true, true),
      row(std::nullopt, "xml.deleteTag", "Delete Tag", {}, "{name} — tagged objects are untagged", has_doc, delete_tag,
          true, true),
      row(std::nullopt, k_tag_text, "Tag Text", {}, "{tag | null (untag)} — the selected text becomes an inline element",
          has_doc, tag_text, true, true),
      row(std::nullopt, k_tag, "Tag Frame", {},
          "{tag (made if new), ids? (default: the selection)} — `tag: null` untags", has_doc, tag_items, true, true),
      row(std::nullopt, k_map_style, "Map Styles to Tags", {},
          "{style: paragraph style, tag | null} — that style's paragraphs export as `<tag>` elements and import back "
          "with it",
          has_doc, map_style, true, true),
      row(std::nullopt, "xml.structure", "Structure", {}, "{} → {root, elements: [{tag, id, kind, text?}]} in reading order",
          has_doc, structure, false, false),
      row(std::nullopt, k_export, "Export XML…", {"File"},
          "{path?} — the tagged content in reading order → {path, bytes} (no path: {text})", has_doc, export_file, true,
          false),
      row(std::nullopt, k_load_dtd, "Load DTD…", tags_menu,
          "{path | text} — keep the DTD for validation and add a tag for each declared element; the root takes the "
          "first element's name unless already named → {elements}",
          has_doc, load_dtd, true, true),
      row(std::nullopt, "xml.deleteDtd", "Delete DTD", {}, "{}", can_delete_dtd, delete_dtd, true, true),
      row(std::nullopt, k_validate, "Validate from Root Element", {},
          "{} — check the structure (as exported) against the loaded DTD → {valid, problems: [{path, message}]}",
          can_validate, validate, false, false),
      row(std::nullopt, k_import, "Import XML…", {"File"},
          "{path | text} — each element's content goes into the next text frame with that tag (child elements of "
          "mapped tags become paragraphs in their style) → {placed, unmatched}",
          has_doc, import_file, true, true),
  };
}

}  // namespace vt::engine::cmd::xml
