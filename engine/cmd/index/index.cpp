/*
 * Keeps a document's index: places reference markers in story text, finds the pages they fall on,
 * and writes the sorted-out result into a story of its own. A reference is stored in two halves, a
 * mark in the text and an entry in the story's index_refs, paired purely by order. Generating and
 * updating share one path: resolve the marks to pages, let doc::index::build turn them into styled
 * lines, then replace the index story's text in a single edit. The settings kept in the document
 * remember that story, which is how a later run finds it again.
 */
#include "engine/cmd/index/index.h"

#include "base/json.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "compose/caret.h"
#include "compose/entry.h"
#include "compose/vars.h"
#include "doc/index_build.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/xref.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/toc/generated.h"
#include "engine/compose_seams.h"
#include "engine/session.h"

namespace vt::engine::cmd::index {
namespace {

namespace json = base::json;

// Each id serves both its row in specs() and the errors its handler raises, so the two can't drift
// apart.
constexpr std::string_view k_add = "index.addReference";
constexpr std::string_view k_generate = "index.generate";
constexpr std::string_view k_update = "index.update";

// All-blank input gives an empty string. Otherwise a non-blank character exists, so the second
// search can't fail: " a b " has its first at 1 and its last at 3, giving three characters, "a b".
std::string trimmed(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f\v";
  const std::size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(ws) - a + 1));
}

/// Topics, sort keys and cross-reference targets are outside text written into the index's
/// paragraphs: a mark character there would become a phantom mark, a line feed a paragraph that
/// shifts every later paragraph's style.
void clean_ref(doc::IndexRef& ref) {
  // Runs both when a reference is added and again when the index is built, so references that
  // reached the document by another way are covered too.
  for (std::string& t : ref.topics) t = generated::outside_text(t);
  for (std::string& t : ref.sort) t = generated::outside_text(t);
  std::visit(
      [](auto& kind) {
        // Only the range kinds that carry a text member are touched; for the others this compiles
        // to nothing.
        if constexpr (requires { kind.text; }) kind.text = generated::outside_text(kind.text);
      },
      ref.range.kind);
}

// Elements that are not strings are skipped, and a missing or non-array value gives an empty list,
// not an error.
std::vector<std::string> strings_of(const json::Value* v) {
  std::vector<std::string> out;
  if (v == nullptr || !v->is_array()) return out;
  for (const json::Value& e : *v)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// An absent range means the current page, while an unknown name is refused. The target is used by
// see and seeAlso alone.
std::expected<doc::IndexRange, EngineError> read_range(const json::Value& params) {
  const std::string kind = str_param(params, "range").value_or("currentPage");
  const std::string target = str_param(params, "target").value_or("");
  if (kind == "currentPage") return doc::IndexRange{doc::IndexRange::CurrentPage{}};
  if (kind == "toEndOfStory") return doc::IndexRange{doc::IndexRange::ToEndOfStory{}};
  if (kind == "suppressPageRange") return doc::IndexRange{doc::IndexRange::SuppressPageRange{}};
  if (kind == "see") return doc::IndexRange{doc::IndexRange::See{target}};
  if (kind == "seeAlso") return doc::IndexRange{doc::IndexRange::SeeAlso{target}};
  if (kind == "nextParagraphs") {
    std::uint32_t n = 1;
    // A count above the 32-bit limit is clamped, not wrapped. The second branch takes whole
    // numbers held as signed values; a negative or fractional count leaves n at 1, while 0 is
    // accepted as given.
    if (const json::Value* p = member(params, "paragraphs"); p != nullptr && p->is_number_unsigned())
      n = std::uint32_t(std::min<std::uint64_t>(p->get<std::uint64_t>(), std::numeric_limits<std::uint32_t>::max()));
    else if (p != nullptr && p->is_number_integer() && p->get<std::int64_t>() >= 0)
      n = std::uint32_t(std::min<std::int64_t>(p->get<std::int64_t>(), std::numeric_limits<std::uint32_t>::max()));
    return doc::IndexRange{doc::IndexRange::NextParagraphs{n}};
  }
  return std::unexpected(bad(k_add, fmt::format("unknown range `{}`", kind)));
}

// Everything that can be refused from the parameters is settled before the edit, so a bad topic or
// range leaves the text untouched. The topic comes from `topics`, else `topic`, else the selected
// text.
CmdResult add_reference(Session& session, const json::Value& params) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  if (!state->selection.text) return std::unexpected(bad(k_add, "no insertion point"));
  // A copy, because the edit below replaces the selection while still needing the old ends.
  const doc::TextSel sel = *state->selection.text;
  const auto [lo, hi] = sel.range();
  std::string selected;
  if (const doc::Story* s = state->doc->story(sel.story); s != nullptr && lo < hi)
    selected = doc::xref::clean(s->slice(lo, hi));
  doc::IndexRef ref;
  // An array given here wins even when it is empty: it then fails the level check instead of
  // falling back to `topic` or the selection.
  if (const json::Value* topics = member(params, "topics"); topics != nullptr && topics->is_array()) {
    ref.topics = strings_of(topics);
  } else if (const std::optional<std::string> topic = str_param(params, "topic")) {
    // Splits at each '>' and drops blank pieces, so "A > > B" gives A and B. When no '>' is left,
    // end is the length and the step past it ends the loop. A `topic` of blanks alone leaves no
    // levels and is refused below.
    for (std::size_t at = 0; at <= topic->size();) {
      const std::size_t end = std::min(topic->find('>', at), topic->size());
      if (std::string piece = trimmed(std::string_view(*topic).substr(at, end - at)); !piece.empty())
        ref.topics.push_back(std::move(piece));
      at = end + 1;
    }
  } else if (!selected.empty()) {
    // Selected text becomes one level and is not split, even if it contains '>'.
    ref.topics.push_back(selected);
  } else {
    return std::unexpected(bad(k_add, "give `topic` or select the text to index"));
  }
  // The message spells the limit out as a number, so it has to change together with k_max_levels.
  if (ref.topics.empty() || ref.topics.size() > doc::index::k_max_levels)
    return std::unexpected(bad(k_add, "1 to 4 topic levels"));
  auto range = read_range(params);
  if (!range) return std::unexpected(std::move(range.error()));
  ref.range = std::move(*range);
  ref.sort = strings_of(member(params, "sort"));
  clean_ref(ref);
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    doc::Story* story = d.story_mut(sel.story);
    if (story == nullptr) return std::unexpected(EngineError::message(fmt::format("no such story {}", sel.story.value)));
    // The marker goes at the start of the selection, held within the story and moved to a
    // character boundary so that it can't split a multi-byte character.
    const std::size_t at = story->floor_char_boundary(std::min(lo, story->len()));
    story->insert_index_ref(at, base::Shared<doc::IndexRef>(std::move(ref)));
    const std::size_t mark = doc::mark_bytes(doc::MarkKind::index_ref).size();
    doc::TextSel moved = sel;
    // Ends at or after the marker move by its length, so the selection keeps covering the same
    // text and a caret ends up behind the marker. With a three-byte mark at 5, a selection from 5
    // to 9 becomes 8 to 12.
    for (std::size_t* end : {&moved.anchor, &moved.focus})
      if (*end >= at) *end += mark;
    selection = doc::Selection::of_text(moved);
    return json::Value::object({{"pos", at}});
  });
}

/// The offset whose page ends the reference's range; none for kinds without a range.
std::optional<std::size_t> range_end(const doc::Story& story, std::size_t pos, const doc::IndexRange& range) {
  // Uses the start of the last character, not the length, so that the offset lies on real text. An
  // empty story gives 0.
  if (std::holds_alternative<doc::IndexRange::ToEndOfStory>(range.kind))
    return story.len() == 0 ? 0 : story.floor_char_boundary(story.len() - 1);
  const auto* next = std::get_if<doc::IndexRange::NextParagraphs>(&range.kind);
  if (next == nullptr) return std::nullopt;
  const std::vector<doc::ByteRange> paras = story.para_ranges();
  if (paras.empty()) return std::nullopt;
  const std::size_t own = story.para_at(pos);
  const std::size_t last = paras.size() - 1;
  // Compares against the paragraphs that remain instead of adding first, so a huge count can't
  // overflow. With five paragraphs and the marker in number 1, last is 4: a count of 2 gives 3,
  // and a count of 3 or more gives 4.
  const std::size_t target = own >= last || next->count >= last - own ? last : own + next->count;
  const doc::ByteRange r = paras[target];
  // The last character of the paragraph, or its start when the range is empty and there is no
  // character to step back to.
  return r.end > r.start ? story.floor_char_boundary(r.end - 1) : r.start;
}

}  // namespace

// Results come in order of story id, then of position in the text. With no `skip`, every story
// that has references is read.
std::vector<Resolved> resolve(CompositionCache& cache, const base::Shared<doc::Document>& doc,
                              std::optional<doc::StoryId> skip) {
  const doc::Document& d = *doc;
  std::vector<doc::StoryId> ids;
  for (const auto& [id, story] : *d.stories)
    if (!story->index_refs.empty() && id != skip) ids.push_back(id);
  // Sorted so that the result doesn't depend on the order in which the story container is walked.
  std::ranges::sort(ids, {}, &doc::StoryId::value);
  const std::string_view mark = doc::mark_bytes(doc::MarkKind::index_ref);
  std::vector<Resolved> out;
  for (const doc::StoryId id : ids) {
    const doc::Story& story = *d.story(id);
    compose::SharedComposition composed = story_composition(cache, doc, id);
    // Without a cached composition the story is composed here for this call, since page lookup
    // needs one.
    if (!composed) composed = std::make_shared<const compose::ComposedStory>(compose::compose_story(d, id, {}));
    const std::string text = story.text();
    std::size_t k = 0;
    // Searches for the mark's last byte and then checks the bytes before it. k advances only on a
    // full match, so the k-th mark takes the k-th entry of index_refs; an edit that reorders one
    // without the other would attach topics to the wrong place. The loop ends when either side
    // runs out.
    for (std::size_t at = text.find(mark.back()); at != std::string::npos && k < story.index_refs.size();
         at = text.find(mark.back(), at + 1)) {
      // The test on `at` comes first because at - 2 would wrap around for a byte at the very
      // start. The 3 is the length of the mark and must match mark_bytes.
      if (at < 2 || text.compare(at - 2, 3, mark) != 0) continue;
      const std::size_t pos = at - 2;
      Resolved r{.story = id, .pos = pos, .page = std::nullopt, .end_page = 0, .ref = *story.index_refs[k++]};
      r.page = compose::vars::page_of(d, *composed, pos, compose::index_caret);
      if (r.page) {
        r.end_page = *r.page;
        if (const std::optional<std::size_t> end = range_end(story, pos, r.ref.range)) {
          const std::optional<std::uint64_t> p = compose::vars::page_of(d, *composed, *end, compose::index_caret);
          // An end that has no page, or one before the marker's own, leaves the range at a single
          // page.
          if (p && *p >= *r.page) r.end_page = *p;
        }
      }
      out.push_back(std::move(r));
    }
  }
  return out;
}

// Called inside the edit that writes the index, before paragraphs are given these style names.
void ensure_styles(doc::Document& d) {
  const auto add = [&](std::string name, const auto& set) {
    // A style already present under the name is kept as it is, so changes made to it survive
    // regeneration.
    if (d.styles->para(name) != nullptr) return;
    doc::ParagraphStyle s;
    s.name = std::move(name);
    s.based_on = "[Basic Paragraph]";
    set(s);
    d.styles_mut().paragraph.push_back(std::move(s));
  };
  add(std::string(doc::index::k_title_style), [](doc::ParagraphStyle& s) {
    s.para.set_space_after(12.0);
    s.chars.set_size(16.0);
  });
  add(std::string(doc::index::k_section_head_style), [](doc::ParagraphStyle& s) {
    s.para.set_space_before(8.0).set_space_after(2.0);
    s.chars.set_size(11.0);
  });
  // A hanging indent of 12 per level: level 2 has its left edge at 24 and its first line at 12, so
  // turned lines sit further in than the entry they belong to.
  for (std::size_t n = 1; n <= doc::index::k_max_levels; ++n)
    add(doc::index::level_style(n), [&](doc::ParagraphStyle& s) { s.para.set_left_indent(12.0 * double(n)).set_first_line_indent(-12.0); });
}

namespace {

// Where a new index frame goes: `page` counts from 0, and `rect` is passed on to frame_area even
// when empty.
struct Placement {
  std::size_t page = 0;
  std::optional<std::array<double, 4>> rect;
};

/// Builds the index from the references outside its own story and writes it into that story, or
/// into a new frame at `placement` when the settings name no existing story.
CmdResult fill_index(Session& session, doc::IndexSpec spec, const std::optional<Placement>& placement) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const base::Shared<doc::Document> now = state->doc;
  // False as well when the settings still name a story that has since been deleted; a new frame is
  // then made.
  const bool existing = spec.story.value != 0 && now->story(spec.story) != nullptr;
  // The index's own story is skipped so that its generated text can't feed references back into
  // the index.
  std::vector<Resolved> found = resolve(*session.cache, now, existing ? std::optional(spec.story) : std::nullopt);
  std::vector<doc::index::Resolved> refs;
  refs.reserve(found.size());
  for (Resolved& r : found) {
    clean_ref(r.ref);
    refs.push_back({.pages = r.page ? std::optional(doc::index::PageSpan{*r.page, r.end_page}) : std::nullopt,
                    .topics = std::move(r.ref.topics),
                    .sort = std::move(r.ref.sort),
                    .range = std::move(r.ref.range)});
  }
  const std::vector<doc::index::Paragraph> lines =
      doc::index::build(spec, refs, [&](std::uint64_t page) { return now->page_name(page); });
  std::string text;
  std::vector<std::string> styles;
  std::size_t entries = 0;
  for (const doc::index::Paragraph& line : lines) {
    // Tests the styles, not the text, because a first line may be empty and still needs its
    // separator. Three lines give two line feeds, hence three paragraphs to match three styles.
    if (!styles.empty()) text += '\n';
    text += line.text;
    styles.push_back(line.style);
    // Recognizes entries by style name, so the title and section headings are left out of the
    // reported count. Renaming the level styles would make it 0.
    if (line.style.starts_with("Index Level")) ++entries;
  }
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // Text and styles were built beforehand from the document as it stood; the edit only writes
    // them.
    ensure_styles(d);
    if (!existing) {
      const Placement at = placement.value_or(Placement{});
      auto area = generated::frame_area(k_generate, d, at.page, at.rect);
      if (!area) return std::unexpected(std::move(area.error()));
      doc::ParaFormat first;
      first.style = d.styles->default_paragraph;
      auto story = generated::add_frame(k_generate, d, selection, at.page, *area, "", first);
      if (!story) return std::unexpected(std::move(story.error()));
      // Recorded in the settings so that the next run finds this story and refills it instead of
      // adding another frame.
      spec.story = *story;
    }
    doc::Story* story = d.story_mut(spec.story);
    if (story == nullptr) return std::unexpected(EngineError::message(fmt::format("no such story {}", spec.story.value)));
    story->replace(0, story->len(), text);
    // Has to follow the replace: the list holds one style per paragraph of the new text.
    generated::set_styles(*story, styles);
    // Taken before the settings are moved into the document, as the reply still needs it.
    const doc::StoryId id = spec.story;
    d.index = std::move(spec);
    return json::Value::object({{"story", id.value}, {"entries", entries}});
  });
}

// Starts from the stored settings, so a parameter left out keeps its previous value. Page and rect
// matter only when a new frame is made.
CmdResult generate(Session& session, const json::Value& params) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  doc::IndexSpec spec = state->doc->index.value_or(doc::IndexSpec{});
  if (const std::optional<std::string> title = str_param(params, "title")) spec.title = generated::outside_text(*title);
  for (const auto& [key, field] : {std::pair{"sectionHeadings", &doc::IndexSpec::section_headings}, std::pair{"runIn", &doc::IndexSpec::run_in}})
    if (const json::Value* v = member(params, key); v != nullptr && v->is_boolean()) spec.*field = v->get<bool>();
  Placement placement;
  const std::optional<std::uint64_t> page = id_param(params, "page");
  // From 1-based to 0-based: 3 becomes 2, while 0 or no page means the first.
  placement.page = page && *page >= 1 ? std::size_t(*page - 1) : 0;
  placement.rect = rect_param(params, "rect");
  // Refused here, before the stories are composed and the edit is opened.
  if (auto checked = generated::check_rect(k_generate, placement.rect); !checked)
    return std::unexpected(std::move(checked.error()));
  return fill_index(session, std::move(spec), placement);
}

CmdResult update(Session& session, const json::Value&) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  // Without its story the update would make a new frame the person never placed.
  if (!state->doc->index || state->doc->story(state->doc->index->story) == nullptr)
    return std::unexpected(bad(k_update, "no index"));
  return fill_index(session, *state->doc->index, std::nullopt);
}

// Passes no story to skip, so references inside the index's own story are listed too, unlike when
// the index is built. A marker without a page is reported with a null page.
CmdResult list(Session& session, const json::Value&) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const base::Shared<doc::Document> d = state->doc;
  json::Value out = json::Value::array();
  for (const Resolved& r : resolve(*session.cache, d, std::nullopt)) {
    json::Value topics = json::Value::array();
    for (const std::string& t : r.ref.topics) topics.push_back(t);
    out.push_back(json::Value::object({{"story", r.story.value},
                                       {"pos", r.pos},
                                       {"topics", std::move(topics)},
                                       {"range", json::to_value(r.ref.range)},
                                       {"page", r.page ? json::Value(d->page_name(*r.page)) : json::Value(nullptr)}}));
  }
  return out;
}

}  // namespace

// Gives the reason the command is unavailable, or none when it may run. has_text goes first
// because the cell check below reads the text selection without testing for it.
std::optional<std::string> in_story_text(const Session& session) {
  if (std::optional<std::string> reason = has_text(session)) return reason;
  // Footnote text is addressed through its holder's story as a table cell is: a mark placed by
  // those offsets would land in the wrong text.
  if (session.active()->selection.text->cell) return std::string("index markers go in story text");
  return std::nullopt;
}

// Uses the same condition as update, so the command is offered just when update would find its
// story.
std::optional<std::string> has_index(const Session& session) {
  const DocState* state = session.active();
  if (state == nullptr || !state->doc->index || state->doc->story(state->doc->index->story) == nullptr)
    return std::string("the document has no index");
  return std::nullopt;
}

std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_add, "New Page Reference…", {"Layout", "Index"},
          R"~({topics?: [level 1..4] | topic?: "Level 1 > Level 2" (default: the selected text), sort?: [keys], range?: currentPage|toEndOfStory|suppressPageRange|nextParagraphs|see|seeAlso, paragraphs?: n, target?: topic for see/seeAlso} — a marker at the insertion point)~",
          in_story_text, add_reference, true, true),
      row(std::nullopt, "index.list", "Index Page References", {}, "{} → [{story, pos, topics, range, page}]", has_doc, list,
          false, false),
      row(std::nullopt, k_generate, "Generate Index…", {"Layout", "Index"},
          R"~({title?: "Index", sectionHeadings?: true, runIn?: false, page?: 1-based page for a new frame, rect?: [x0,y0,x1,y1]} — replaces the existing index → {story, entries})~",
          has_doc, generate, true, true),
      row(std::nullopt, k_update, "Update Index", {"Layout", "Index"}, "{} — regenerate the existing index", has_index, update,
          true, true),
  };
}

}  // namespace vt::engine::cmd::index
