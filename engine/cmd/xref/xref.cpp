/*
 * Puts text anchors and cross-references into stories, lists them, and manages the formats that
 * references use. A reference record holds an anchor id and a format name, so a listing works out
 * its text on the spot from the document and a page index. Changes run inside `session.edit`,
 * while listings read the active document directly. Inserting a reference first resolves its
 * target through `destination`, which may itself add an anchor and so move the offsets taken from
 * the selection. Marks and records pair up by order: the nth cross-reference mark in a story
 * belongs to the nth record.
 */
#include "engine/cmd/xref/xref.h"

#include "base/json.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/xref.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/xref.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/compose_seams.h"
#include "engine/session.h"

namespace vt::engine::cmd::xref {
namespace {

namespace json = base::json;

// Each of these ids is used both for the command's row in `specs` and for the refusals built with
// `bad`, so the two cannot drift apart.
constexpr std::string_view k_insert = "xref.insert";
constexpr std::string_view k_anchor = "anchor.create";
constexpr std::string_view k_define = "xref.defineFormat";
constexpr std::string_view k_set = "xref.setFormat";
// Has to name a format the document holds: an insert without `format` is refused when
// `xref_format` does not find this name.
constexpr std::string_view k_default_format = "Full Paragraph & Page Number";

// Sorted by id, so that the listings and the search for a paragraph's text do not depend on how
// the story container iterates; ids 7, 2, 5 come out as 2, 5, 7.
std::vector<doc::StoryId> story_order(const doc::Document& d) {
  std::vector<doc::StoryId> ids;
  for (const auto& [id, story] : *d.stories) ids.push_back(id);
  std::ranges::sort(ids, {}, &doc::StoryId::value);
  return ids;
}

EngineError no_story(doc::StoryId id) { return EngineError::message(fmt::format("no such story s{}", id.value)); }

/// The page index of the document's composition: the session composer cache's, else one built
/// for this answer.
std::shared_ptr<const compose::XrefIndex> page_index(Session& session, const doc::Document& d) {
  if (compose::cache::Cache* cache = composer_cache(*session.cache)) return cache->xref_index(d);
  // The index is handed out by shared pointer, so it outlives this local cache.
  compose::cache::Cache alone(compose::cache_seams());
  return alone.xref_index(d);
}

// The format and the insertion point are checked before `destination` is called, because that call
// may add an anchor to `d`. The selected range is then replaced by one reference mark.
CmdResult insert(Session& session, const json::Value& params) {
  const std::string format = str_param(params, "format").value_or(std::string(k_default_format));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    if (d.xref_format(format) == nullptr)
      return std::unexpected(bad(k_insert, fmt::format("no cross-reference format `{}`", format)));
    if (!selection.text) return std::unexpected(bad(k_insert, "no insertion point"));
    const doc::TextSel sel = *selection.text;
    auto [lo, hi] = sel.range();
    const doc::Story* before = d.story(sel.story);
    // Taken as a number before `destination` runs, because that call may change this very story;
    // the comparison further down then tells a newly made anchor from a reused one.
    const std::size_t anchors_before = before != nullptr ? before->anchors.size() : 0;
    auto target = destination(d, params);
    if (!target) return std::unexpected(std::move(target.error()));
    const std::optional<doc::AnchorPlace> place = d.find_anchor(*target);
    const std::size_t mark = doc::mark_bytes(doc::MarkKind::xref).size();
    doc::Story* story = d.story_mut(sel.story);
    if (story == nullptr) return std::unexpected(no_story(sel.story));
    // The selection's offsets predate `destination`. A new anchor at or before `lo` pushes the
    // selected text along by its mark, so both ends move; a reused anchor was already counted in
    // them. With a caret at 10, a new anchor at 4 and a three-byte mark, the reference goes in at
    // 13. Equality counts too: with the caret at the paragraph's very start, the reference lands
    // behind the anchor.
    if (place && place->story == sel.story && story->anchors.size() > anchors_before && place->offset <= lo) {
      lo += mark;
      hi += mark;
    }
    // Clamps to the text and steps back to a character boundary, so that no multi-byte character
    // is split. This comes before the next test, which has to judge the range that is really
    // deleted. That range is half-open: with 4 to 10 selected, a destination at 4 or 9 is refused,
    // while one at 10 survives the deletion.
    lo = story->floor_char_boundary(std::min(lo, story->len()));
    hi = story->floor_char_boundary(std::min(hi, story->len()));
    // Replacing the range would delete the destination's own mark, leaving a reference to nothing
    // behind a reported success.
    if (place && place->story == sel.story && place->offset >= lo && place->offset < hi)
      return std::unexpected(bad(k_insert, "the selection holds the cross-reference's destination"));
    // Deleting first leaves `lo` valid as the place to insert, since only text from `lo` onwards
    // goes away.
    if (hi > lo) story->delete_range(lo, hi);
    story->insert_xref(lo, base::Shared<doc::CrossRef>(doc::CrossRef{*target, format}));
    // The caret goes behind the new mark, while the `pos` returned is the mark's own offset: 16
    // and 13 for a three-byte mark inserted at 13.
    selection = doc::Selection::of_text(doc::TextSel::caret(sel.story, lo + mark));
    return json::Value::object({{"target", *target}, {"pos", lo}});
  });
}

CmdResult create_anchor(Session& session, const json::Value& params) {
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_anchor, "missing name"));
  // Refuses an empty name as well as one made up wholly of whitespace. Any other name is kept as
  // given, outer spaces included.
  if (name->find_first_not_of(" \t\n\r\f\v") == std::string::npos)
    return std::unexpected(
        bad(k_anchor, "a text anchor needs a name (a cross-reference and a hyperlink find it by that name)"));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // Names are compared byte for byte across every story, so `Intro` and `intro` can stand side
    // by side.
    for (const auto& [id, story] : *d.stories)
      for (const auto& anchor : story->anchors)
        if (anchor->name == *name)
          return std::unexpected(bad(
              k_anchor,
              fmt::format("a text anchor named `{}` is already in this document (anchor.list names them)", *name)));
    if (!selection.text) return std::unexpected(bad(k_anchor, "no insertion point"));
    const doc::TextSel sel = *selection.text;
    doc::Story* story = d.story_mut(sel.story);
    if (story == nullptr) return std::unexpected(no_story(sel.story));
    // The anchor goes to the lower end of the selection, and the selected text stays, unlike in
    // `insert`.
    const std::size_t at = story->floor_char_boundary(std::min(sel.range().first, story->len()));
    const auto made = story->insert_anchor(at, *name);
    if (!made) return std::unexpected(EngineError::message(made.error()));
    // The mark goes in at or before the focus, so the focus moves by the mark's length. A
    // selection from 5 to 8 with its focus at 8 and a three-byte mark leaves a caret at 11.
    const std::size_t focus = story->floor_char_boundary(std::min(sel.focus + doc::mark_bytes(doc::MarkKind::anchor).size(),
                                                                  story->len()));
    selection = doc::Selection::of_text(doc::TextSel::caret(sel.story, focus));
    return json::Value::object({{"id", *made}});
  });
}

CmdResult list_xrefs(Session& session, const json::Value&) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const doc::Document& d = *state->doc;
  const auto index = page_index(session, d);
  json::Value out = json::Value::array();
  for (const doc::StoryId id : story_order(d)) {
    const doc::Story& story = *d.story(id);
    for (std::size_t n = 0; n < story.xrefs.size(); ++n) {
      // Looks up the nth mark for the nth record. Once there is none, later records have none
      // either, so the loop ends and records without a mark stay out of the list.
      const std::optional<std::size_t> at = story.mark_offset(doc::MarkKind::xref, n);
      if (!at) break;
      const doc::CrossRef& ref = *story.xrefs[n];
      out.push_back(json::Value::object({{"story", id.value},
                                         {"pos", *at},
                                         {"target", ref.target},
                                         {"format", ref.format},
                                         {"text", compose::xref::xref_text(d, ref, index.get())}}));
    }
  }
  return out;
}

CmdResult list_anchors(Session& session, const json::Value&) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const doc::Document& d = *state->doc;
  const auto index = page_index(session, d);
  json::Value out = json::Value::array();
  for (const doc::StoryId id : story_order(d)) {
    const doc::Story& story = *d.story(id);
    for (const auto& anchor : story.anchors) {
      // An anchor whose position or page is not found is still listed, with null in that field,
      // whereas `list_xrefs` leaves out a reference without a mark.
      const std::optional<std::size_t> pos = story.anchor_pos(anchor->id);
      const std::optional<std::string> page = index->page(anchor->id);
      out.push_back(json::Value::object({{"id", anchor->id},
                                         {"name", anchor->name},
                                         {"story", id.value},
                                         {"pos", pos ? json::Value(*pos) : json::Value(nullptr)},
                                         {"page", page ? json::Value(*page) : json::Value(nullptr)}}));
    }
  }
  return out;
}

// Keeps the order of the document's list, in which a redefined format holds its place.
CmdResult formats(Session& session, const json::Value&) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  json::Value out = json::Value::array();
  for (const doc::XrefFormat& f : *state->doc->xref_formats)
    out.push_back(json::Value::object({{"name", f.name}, {"definition", f.definition}}));
  return out;
}

CmdResult define_format(Session& session, const json::Value& params) {
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_define, "missing name"));
  const std::optional<std::string> definition = str_param(params, "definition");
  if (!definition) return std::unexpected(bad(k_define, "missing definition"));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    doc::XrefFormatList& list = d.xref_formats.make_mut();
    // An existing name is overwritten in place instead of being added twice. References store the
    // format's name, so those using it follow the new definition when their text is next computed.
    const auto it = std::ranges::find(list, *name, &doc::XrefFormat::name);
    if (it != list.end())
      it->definition = *definition;
    else
      list.push_back({*name, *definition});
    return json::Value(nullptr);
  });
}

CmdResult set_format(Session& session, const json::Value& params) {
  const json::Value* story_v = member(params, "story");
  if (story_v == nullptr || !is_index(*story_v)) return std::unexpected(bad(k_set, "missing story"));
  const json::Value* index_v = member(params, "index");
  if (index_v == nullptr || !is_index(*index_v)) return std::unexpected(bad(k_set, "missing index"));
  const std::optional<std::string> format = str_param(params, "format");
  if (!format) return std::unexpected(bad(k_set, "missing format"));
  const doc::StoryId id{story_v->get<std::uint64_t>()};
  const std::uint64_t index = index_v->get<std::uint64_t>();
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (d.xref_format(*format) == nullptr)
      return std::unexpected(bad(k_set, fmt::format("no cross-reference format `{}`", *format)));
    doc::Story* story = d.story_mut(id);
    if (story == nullptr) return std::unexpected(no_story(id));
    // A record past the last mark is no cross-reference in the text.
    const std::size_t count = std::min(story->xrefs.size(), story->mark_count(doc::MarkKind::xref));
    // With three records but only two marks, `count` is 2 and index 2 is refused.
    if (index >= count) return std::unexpected(bad(k_set, "no such cross-reference"));
    // The record is copied, altered and put back in a new `Shared` instead of being written
    // through, so that any other holder of the old record keeps it as it was.
    doc::CrossRef ref = *story->xrefs[index];
    ref.format = *format;
    story->xrefs[index] = base::Shared<doc::CrossRef>(std::move(ref));
    // The record was replaced directly and not through a story method, so the revision is raised
    // by hand; without this, a reader that goes by `rev` would miss the change.
    ++story->rev;
    return json::Value(nullptr);
  });
}

}  // namespace

// Tries the forms in order of precedence. An `anchor` that is no index falls through to the other
// forms, but a well-formed id that is unknown fails at once. An anchor can be added only in the
// last step, when the story and offset are settled, so a failed lookup adds none.
std::expected<std::uint64_t, EngineError> destination(doc::Document& d, const json::Value& params) {
  // 1.
  if (const json::Value* a = member(params, "anchor"); a != nullptr && is_index(*a)) {
    const std::uint64_t id = a->get<std::uint64_t>();
    if (!d.find_anchor(id)) return std::unexpected(bad(k_insert, fmt::format("no anchor {}", id)));
    return id;
  }
  // 2, 3: the paragraph, by the story and an offset in it.
  doc::StoryId story_id;
  std::size_t offset = 0;
  if (const std::optional<std::string> text = str_param(params, "paragraph")) {
    bool found = false;
    for (const doc::StoryId id : story_order(d)) {
      // The match may lie anywhere in the paragraph, since the last step takes an offset and finds
      // the paragraph's anchor from it. The search runs over the story text with its marks, so a
      // mark in the middle of the wanted words prevents a match.
      const std::size_t at = d.story(id)->text().find(*text);
      if (at == std::string::npos) continue;
      story_id = id;
      offset = at;
      found = true;
      break;
    }
    if (!found) return std::unexpected(bad(k_insert, fmt::format("no paragraph contains `{}`", *text)));
  } else {
    const json::Value* s = member(params, "story");
    const json::Value* p = member(params, "para");
    if (s == nullptr || p == nullptr || !is_index(*s) || !is_index(*p))
      return std::unexpected(bad(k_insert, "give `anchor`, `paragraph` or `story` + `para`"));
    story_id = doc::StoryId{s->get<std::uint64_t>()};
    const doc::Story* story = d.story(story_id);
    if (story == nullptr) return std::unexpected(bad(k_insert, "no such story"));
    const std::vector<doc::ByteRange> paras = story->para_ranges();
    const std::uint64_t para = p->get<std::uint64_t>();
    // `para` counts from 0: in a story of three paragraphs, 2 is the last and 3 is refused.
    if (para >= paras.size()) return std::unexpected(bad(k_insert, "no such paragraph"));
    offset = paras[para].start;
  }
  // 4.
  const std::optional<std::uint64_t> anchor = d.paragraph_anchor(story_id, offset);
  if (!anchor) return std::unexpected(bad(k_insert, "could not anchor the paragraph"));
  return *anchor;
}

std::optional<std::string> in_story_text(const Session& session) {
  // Has to come first: the next line dereferences the active state and its text selection, and
  // relies on this call having given a reason if either is absent.
  if (std::optional<std::string> reason = has_text(session)) return reason;
  if (session.active()->selection.text->cell)
    return std::string("cross-references go in story text (not table cells or footnotes yet)");
  return std::nullopt;
}

// The two commands that write at the caret need it in story text; the others need just a document.
// The two closing flags are true for the four commands that go through `session.edit` and false
// for the three that only read.
std::vector<CommandSpec> specs() {
  const std::vector<std::string_view> menu = {"Type", "Hyperlinks & Cross-References"};
  return {
      row(std::nullopt, k_insert, "Insert Cross-Reference…", menu,
          "{anchor? | paragraph?: text to find (first paragraph containing it) | story?: with para? | para?: 0-based "
          "paragraph of `story`, format?: name (default Full Paragraph & Page Number)} — at the insertion point; the "
          "text updates itself as the destination moves",
          in_story_text, insert, true, true),
      row(std::nullopt, k_anchor, "New Hyperlink Destination…", menu,
          "{name} — a text anchor at the insertion point; the name is the document's, so it must not be one another "
          "anchor already has",
          in_story_text, create_anchor, true, true),
      row(std::nullopt, "xref.list", "Cross-References", {}, "{} → [{story, pos, target, format, text}]", has_doc,
          list_xrefs, false, false),
      row(std::nullopt, "anchor.list", "Text Anchors", {}, "{} → [{id, name, story, pos, page}]", has_doc, list_anchors,
          false, false),
      row(std::nullopt, "xref.formats", "Cross-Reference Formats", {}, "{} → [{name, definition}]", has_doc, formats,
          false, false),
      row(std::nullopt, k_define, "Define Cross-Reference Format…", menu,
          R"~({name, definition} — building blocks: <fullPara />, <paraText />, <paraNum />, <pageNum />, <txtAnchrName />, <chapNum />, <fileName />, <partialPara delim=":" includeDelim="false" />; creates or replaces)~",
          has_doc, define_format, true, true),
      row(std::nullopt, k_set, "Set Cross-Reference Format", {}, "{story, index, format}", has_doc, set_format, true,
          true),
  };
}

}  // namespace vt::engine::cmd::xref
