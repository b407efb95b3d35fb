/*
 * Builds the XML of a story part and the pieces other writers share: the story's start tag, the
 * character range start, the Content element and the user reference. written_ahead produces the
 * parts once, in advance, and keeps each with its own warnings and deferred contents. story then
 * hands out the kept part, or builds one through story_part if there is none. story_start and
 * csr_start leave their element open for the caller to fill and end.
 */
#include "indd/idml/story/part.h"

#include <fmt/format.h>

#include <algorithm>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/defaults.h"
#include "indd/idml/designmap.h"
#include "indd/idml/format.h"
#include "indd/idml/layers_sections.h"
#include "indd/idml/properties.h"
#include "indd/idml/state.h"
#include "indd/idml/story/backing.h"
#include "indd/idml/story/linked.h"
#include "indd/idml/story/markers.h"
#include "indd/idml/story/ranges.h"
#include "indd/idml/story/xml.h"

namespace vt::indd::idml::story {

using model::story::Story;

namespace {

void story_preference(const Writer& w, vt::idml::xml::Xml& x, const Story& s) {
  x.start("StoryPreference");
  // 1. The size a document measuring text in Q would get (13 Q) waits for the view preferences,
  // which are not read yet.
  if (const auto& margin = s.chunks.optical_margin) {
    // A value other than 0 or 1 sets no alignment here, while the size is still written.
    if (margin->second == 0) x.attr("OpticalMarginAlignment", "false");
    else if (margin->second == 1) x.attr("OpticalMarginAlignment", "true");
    x.attr("OpticalMarginSize", format::num(margin->first));
  } else {
    x.attr("OpticalMarginAlignment", "false").attr("OpticalMarginSize", "12");
  }
  // 2.–3.
  const auto& frame = s.chunks.frame;
  if (!frame) {
    x.attr("FrameType", "TextFrameType").attr("StoryOrientation", "Horizontal");
  } else {
    if (frame->second == 0) x.attr("FrameType", "TextFrameType");
    else if (frame->second == 1) x.attr("FrameType", "FrameGridType");
    // A first value of 0 or 1 is the orientation itself; anything higher defers to the story's
    // own. So 1 gives Vertical, and 2 with a story orientation of 0 gives Horizontal. With 2 and
    // no story orientation the optional is empty, equals neither number, and nothing is set here.
    const std::optional<std::uint32_t> orientation = frame->first <= 1 ? std::optional<std::uint32_t>(frame->first) : s.orientation;
    if (orientation == 0u) x.attr("StoryOrientation", "Horizontal");
    else if (orientation == 1u) x.attr("StoryOrientation", "Vertical");
  }
  // 4.
  if (!s.chunks.direction) x.attr("StoryDirection", "LeftToRightDirection");
  else if (*s.chunks.direction == 1) x.attr("StoryDirection", "RightToLeftDirection");
  // This comes after the explicit attributes and while the start tag can still take more. The
  // dereference needs observed to have an entry for this path.
  add_missing(x, *w.observed("Story/StoryPreference"));
  x.end();
}

std::string story_part(const Writer& w, const Story& s) {
  // 1.–2.
  vt::idml::xml::Xml x;
  w.package_root(x, "Story");
  story_start(w, x, "Story", s);
  // 3.
  std::vector<values::Node> properties;
  if (s.chunks.link.import_options)
    if (auto node = story_link::import_options(w, s.uid, *s.chunks.link.import_options)) properties.push_back(std::move(*node));
  // One non-empty list is enough to write both, since only their order tells them apart: an empty
  // first list and "A" in the second give an empty ListItem list followed by one holding "A".
  if (const auto& prefs = s.chunks.link.mapping_prefs; prefs && (!prefs->first.empty() || !prefs->second.empty())) {
    values::Node node;
    node.name = "StyleMappingPreferences";
    node.attributes = {{"type", "list"}};
    for (const std::vector<std::string>* names : {&prefs->first, &prefs->second}) {
      std::vector<attrs::Item> items;
      for (const std::string& n : *names) items.push_back({"string", n});
      node.children.push_back(story_link::typed_list("ListItem", items));
    }
    properties.push_back(std::move(node));
  }
  // Properties is opened only when there is something to put in it, so a story without import data
  // gets no empty element.
  if (!properties.empty()) {
    x.start("Properties");
    for (const values::Node& n : properties) n.write(x);
    x.end();
  }
  // 4.
  story_preference(w, x, s);
  // 5. Frame-grid data waits for its reader.
  // 6.
  if (s.chunks.link.apply_style_mappings && s.chunks.link.link) {
    // The condition asks whether the setting is present, not whether it is true: a stored false
    // still writes the element, with ApplyStyleMappings "false".
    x.start("LinkedStoryOption").attr("UpdateWhileSaving", "false").attr("WarnOnUpdateOfEditedStory", "true");
    x.attr("RemoveForcedLineBreaks", "false").attr("ApplyStyleMappings", *s.chunks.link.apply_style_mappings ? "true" : "false").end();
  }
  // 7.
  x.start("InCopyExportOption");
  add_missing(x, *w.observed("Story/InCopyExportOption"));
  x.end();
  // 8.
  story_link::style_mappings(w, x, format::uref(s.uid), s.chunks.link.style_mappings);
  // 9. The link waits for its writer.
  // 10.
  const model::story::XmlElement* tagged = nullptr;
  // The element must exist and name this story as its content; otherwise the text is written
  // without a tag around it.
  if (s.xml_element)
    if (const auto e = w.document.xml.elements.find(*s.xml_element); e != w.document.xml.elements.end() && e->second.content == s.uid)
      tagged = &e->second;
  if (tagged) xml_element_start(x, *tagged);
  // 11.
  ranges(w, x, s.runs, s, format::uref(s.uid), true);
  // This has to follow ranges, which is where marks without a writer are met.
  warn_marks_left_out(w, s.uid);
  // 12.
  if (tagged) x.end();
  x.end();
  return x.finish();
}

}  // namespace

// Parts are keyed by address, so the caller must pass the very Story object held by the document.
// A part can be taken only once: after that story would build it anew, with writable_source
// refusing the sources already recorded as written.
std::optional<std::string> take_written_ahead(const Writer& w, const Story& s) {
  auto& parts = w.written_ahead.parts;
  const auto found = parts.find(&s);
  if (found == parts.end()) return std::nullopt;
  for (std::string& warning : found->second.warnings) w.warnings.push_back(std::move(warning));
  for (const Embedded& e : found->second.deferred) w.deferred.push_back(e);
  // The bytes are moved out before erase destroys the part that holds them.
  std::string bytes = std::move(found->second.bytes);
  parts.erase(found);
  return bytes;
}

std::string story(const Writer& w, const Story& s) {
  if (auto ahead = take_written_ahead(w, s)) return std::move(*ahead);
  return story_part(w, s);
}

const WrittenAhead& written_ahead(const Writer& w) {
  WrittenAhead& ahead = w.written_ahead;
  if (ahead.done) return ahead;
  // Set before any writing, so that a call made while the parts are being built returns what is
  // there instead of starting over.
  ahead.done = true;
  // Each part's warnings are kept for its turn, so that they come in the order of the parts.
  const auto write_ahead = [&](const Story& s, const auto& write) {
    std::vector<std::string> outer;
    std::vector<Embedded> elsewhere;
    // The swap sets the earlier warnings aside and gives write an empty list; the second swap puts
    // them back and leaves the new ones in outer. With two earlier warnings and one new, the
    // writer ends with two and the part with one. The deferred contents go the same way.
    outer.swap(w.warnings);
    elsewhere.swap(w.deferred);
    std::string bytes = write();
    outer.swap(w.warnings);
    elsewhere.swap(w.deferred);
    ahead.parts.insert_or_assign(&s, WrittenAhead::Part{std::move(bytes), std::move(outer), std::move(elsewhere)});
  };
  if (const auto& backing = w.document.xml.backing_story) write_ahead(*backing, [&] { return backing_story(w); });
  // The order matters: the set of written sources is shared, so a text source used by two stories
  // goes to the one written first.
  for (const Story& s : w.document.stories) write_ahead(s, [&] { return story_part(w, s); });
  return ahead;
}

void story_start(const Writer& w, vt::idml::xml::Xml& x, std::string_view element, const Story& s) {
  const model::document::Document& d = w.document;
  // 1.
  x.start(element).attr("Self", format::uref(s.uid));
  // 2.
  const auto [dom_major, dom_minor] = w.dom_numbers();
  // This tests the writer's DOM version, while the next test uses the document's own. Versions
  // 21.5 and 22.0 pass, 21.4 does not.
  if (dom_major > 21 || (dom_major == 21 && dom_minor >= 5))
    x.attr("AiGeneratedStory", "false")
        .attr("AiModelName", "$ID/")
        .attr("AiDigitalSourceType", "$ID/")
        .attr("AiFirstParty", "false")
        .attr("AiTextContent", "$ID/");
  // 3.
  if (d.major > 11 || (d.major == 11 && d.minor >= 2)) {
    add_missing(x, values::when_written(element, d.major));
    if (d.major >= 13) x.attr("IsEndnoteStory", s.endnote_story ? "true" : "false");
  }
  // 4.
  if (element == "Story")
    if (const auto id = d.link_source_ids.find(s.uid); id != d.link_source_ids.end())
      x.attr("LinkResourceId", std::to_string(id->second));
  // 5.
  x.attr("StoryTitle", s.chunks.title ? std::string_view(*s.chunks.title) : std::string_view("$ID/"));
  // 6.
  std::string toc = "n";
  // The reference stays "n" both when the story has no TOC style and when its uid is not among the
  // document's, so it cannot name a missing style.
  if (s.toc_style)
    if (const auto found = std::ranges::find(d.toc_styles, *s.toc_style, &model::style::TocStyle::uid); found != d.toc_styles.end())
      toc = toc_style_ref(*found);
  x.attr("AppliedTOCStyle", toc);
  // 7. The story's named-grid setting is read but not written yet, which is the default: no attribute.
  // 8.
  add_missing(x, *w.observed(element));
}

std::pair<std::string, std::string> document_user(const model::document::Document& d, std::string_view user) {
  for (std::size_t i = 0; i < d.users.size(); ++i) {
    if (d.users[i].second != user) continue;
    // The reference is the position in d.users in hexadecimal, so index 10 gives "dDocumentUsera".
    // An entry whose first value is 2 shows the placeholder name but keeps its reference.
    return {d.users[i].first == 2 ? std::string("$ID/Unknown User Name") : std::string(user), fmt::format("dDocumentUser{:x}", i)};
  }
  return {std::string(user), "n"};
}

void csr_start(const Writer& w, vt::idml::xml::Xml& x, const model::story::TextRun& run) {
  // A static empty list gives the reference below something lasting to bind to when the run has no
  // attributes, without copying the list when it has.
  static const model::attrs::Attrs empty;
  const model::attrs::Attrs& list = run.char_attrs ? *run.char_attrs : empty;
  // 1.
  mapping::TextAttrs mapped = mapping::text_attrs_of(w, list, false);
  // Kerning is added to the mapped attributes before they are written; the properties must come
  // last, as child elements cannot precede attributes.
  mapping::manual_kerning(list, mapped.attributes);
  // 2.–3.
  x.start("CharacterStyleRange").attr("AppliedCharacterStyle", w.style_ref(run.char_style, false));
  for (const auto& [name, value] : mapped.attributes) x.attr(name, value);
  format::properties_with(x, mapped.properties);
}

void run_content(vt::idml::xml::Xml& x, std::string& pending) {
  // Nothing pending writes no Content element, and pending is cleared at the end, so a repeated
  // call adds nothing.
  if (pending.empty()) return;
  std::string text;
  text.reserve(pending.size());
  // Going byte by byte is sound in UTF-8, where a newline byte is never part of a longer
  // character. Each newline becomes the three-byte line separator, so "a\nb" grows from 3 bytes to
  // 5.
  for (const char c : pending) {
    if (c == '\n') text += "\u2028";
    else text += c;
  }
  x.start("Content").text(text).end();
  pending.clear();
}

}  // namespace vt::indd::idml::story
