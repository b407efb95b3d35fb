// Find/Change of text: compiling the request, choosing the targets, listing, the Find Next walk and
// Change All.

#include "base/json.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/doc_error.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "engine/cmd/find/find.h"
#include "engine/cmd/find/splice.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/paragraph.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::find {
namespace json = base::json;
namespace grep = compose::grep;

namespace {

// The steps shared by the commands refuse under "find"; the two longer ids mark failures in a
// command's own steps.
constexpr std::string_view k_find = "find";
constexpr std::string_view k_next = "find.next";
constexpr std::string_view k_change = "find.change";

EngineError refused(std::string_view reason) { return bad(k_find, reason); }

/// The targets of the document domain: each story's own text, then its tables' cells.
std::vector<Target> document_targets(const doc::Document& d) {
  std::vector<Target> out;
  for (const auto& [sid, story] : *d.stories) {
    out.push_back({sid, std::nullopt, 0, story->len()});
    for (const auto& [key, table] : story->tables) {
      // At least one, so the division below is defined for a table without columns. Cells are
      // stored row by row: with 3 columns, cell 7 is row 2, column 1.
      const std::size_t c = std::max<std::size_t>(table->ncols(), 1);
      for (std::size_t i = 0; i < table->cells.size(); ++i)
        out.push_back({sid, doc::CellAddr{key, i / c, i % c}, 0, table->cells[i].text.len()});
    }
  }
  return out;
}

json::Value cell_json(const doc::CellAddr& a) { return json::Value{{"table", a.table}, {"row", a.row}, {"col", a.col}}; }

/// The empty-match rule of every command of the family: an empty match right where the match
/// before it ended is not one.
template <class T, class RangeOf>
void drop_empty_after_match(std::vector<T>& matches, RangeOf range_of) {
  // The matches must come in text order. Of [0, 2), [2, 2) and [3, 3) the second is dropped, and
  // the third stays because it lies past the last kept end.
  std::optional<std::size_t> last_end;
  std::erase_if(matches, [&](const T& m) {
    const grep::Range r = range_of(m);
    const bool drop = r.start == r.end && last_end == r.start;
    if (!drop) last_end = r.end;
    return drop;
  });
}

/// At most `limit` matches under the family's rule. Each dropped match follows a kept one, so
/// twice the limit of raw matches always holds `limit` kept ones; a literal never matches empty.
std::expected<std::vector<grep::Range>, grep::GrepError> listed(const grep::Grep& g, std::string_view text,
                                                                std::size_t limit, bool grep) {
  // For a limit of 5, a GREP search asks for 10 raw matches. Where doubling would overflow, the
  // limit itself is used.
  const std::size_t raw = !grep || limit > std::numeric_limits<std::size_t>::max() / 2 ? limit : limit * 2;
  auto found = g.find_all(text, raw);
  if (!found) return found;
  drop_empty_after_match(*found, [](const grep::Range& r) { return r; });
  if (found->size() > limit) found->resize(limit);
  return found;
}

}  // namespace

// [SECTION] The request

Domain Domain::from_params(const json::Value& params) {
  if (const auto story = id_param(params, "story")) return {Kind::one_story, doc::StoryId{*story}};
  // An absent scope equals neither name and falls through to the whole document.
  const std::optional<std::string> scope = str_param(params, "scope");
  if (scope == "selection") return {Kind::selection, {}};
  if (scope == "story") return {Kind::story_of_selection, {}};
  return {};
}

// An absent `find` becomes empty text here without complaint; refusing it is left to `build`.
Query Query::from_params(const json::Value& params) {
  return {str_param(params, "find").value_or(""), bool_or(params, "grep", false), bool_or(params, "caseSensitive", false),
          bool_or(params, "wholeWord", false)};
}

std::string metachars(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> k_escapes[] = {
      {"^p", "\n"},           {"^t", "\t"},           {"^n", "\u2028"}, {"^#", "\uE000"}, {"^_", "\u2014"},
      {"^=", "\u2013"},       {"^-", "\u00AD"},       {"^s", "\u00A0"}, {"^^", "^"},
  };
  std::string out(text);
  // One pass per escape, each from left to right into a new string, so a replacement is not
  // searched again within its own pass. As "^^" comes last, the caret it leaves is not read as the
  // start of another escape.
  for (const auto& [from, to] : k_escapes) {
    std::string next;
    next.reserve(out.size());
    std::size_t at = 0;
    for (std::size_t hit = out.find(from); hit != std::string::npos; hit = out.find(from, at)) {
      next.append(out, at, hit - at);
      next.append(to);
      at = hit + from.size();
    }
    next.append(out, at);
    out = std::move(next);
  }
  return out;
}

std::expected<grep::Grep, EngineError> build(const json::Value& params) {
  // Read from the request and not from the `Query`, where an absent and an empty text look the
  // same and could not be refused with different words.
  const std::optional<std::string> text = str_param(params, "find");
  if (!text) return std::unexpected(refused("missing `find`"));
  if (text->empty()) return std::unexpected(refused("empty search"));
  const Query q = Query::from_params(params);
  const grep::Options options{.ignore_case = !q.case_sensitive, .multiline = true, .whole_word = q.whole_word};
  // Caret escapes belong to literal searches; a GREP pattern is compiled as written. A pattern
  // that does not compile is refused with the compiler's own message.
  auto g = q.grep ? grep::Grep::create(*text, options) : grep::Grep::literal(metachars(*text), options);
  if (!g) return std::unexpected(refused(g.error().text()));
  return std::move(*g);
}

bool same_find_domain(const json::Value& a, const json::Value& b) {
  const Domain x = Domain::from_params(a);
  const Domain y = Domain::from_params(b);
  return x.kind == y.kind && (x.kind != Domain::Kind::one_story || x.story == y.story);
}

std::expected<std::string, EngineError> target_text(const doc::Document& d, doc::StoryId story,
                                                    const std::optional<doc::CellAddr>& cell, std::size_t start,
                                                    std::size_t end) {
  if (!d.story(story)) return std::unexpected(refused("no such story"));
  const doc::Story* s = d.text_story(story, cell);
  if (!s) return std::unexpected(refused("no such story"));
  const std::size_t n = s->len();
  // Offsets are bytes. A two-byte character at 0 makes offset 1 a refusal, since a slice cut there
  // would be broken UTF-8.
  if (start > end || end > n || s->floor_char_boundary(start) != start || s->floor_char_boundary(end) != end)
    return std::unexpected(refused("invalid selection bounds or UTF-8 boundary"));
  if (start == 0 && end == n) return s->text();
  return s->slice(start, end);
}

// [SECTION] The context

bool is_current(const FindContext& c, const DocState& state) {
  // The lock fails once the searched document is gone, so another document that happens to get the
  // same address is not taken for it. While held, it keeps the document alive for the comparison.
  const auto searched = c.document.lock();
  return c.document_id == state.uid && searched && searched.get() == &state.doc.get() && c.revision == state.revision &&
         c.selection == state.selection;
}

void fill_find_seams(Seams& seams) { seams.find_is_current = is_current; }

}  // namespace vt::engine::cmd::find

namespace vt::engine {

using cmd::find::Domain;
using cmd::find::Target;

void FindContext::acknowledge(const DocState& state) {
  revision = state.revision;
  selection = state.selection;
}

void FindContext::next_target() {
  ++cursor;
  // The end of a match in one target says nothing about offsets in the next.
  last_match = false;
  // Past the last target the position becomes empty, and `find_next` then answers null.
  position = cursor < order->size() ? std::optional((*targets)[(*order)[cursor]].start) : std::nullopt;
}

void FindContext::advance_empty(std::string_view text, std::size_t offset) {
  const Target& t = (*targets)[(*order)[cursor]];
  // `offset` counts in the story and `text` begins at the target. With a target from 10 and an
  // empty match at 14, `rel` is 4 and the next position, after a one-byte character, is 15.
  const std::size_t rel = offset - t.start;
  if (rel >= text.size()) {
    next_target();
    return;
  }
  position = t.start + base::utf8::next_boundary(text, rel);
}

// Derives the order of the targets, the starting position and the text of the first target from
// the selection. `targets` and `domain` must be set before the call.
std::expected<void, EngineError> FindContext::restart(const DocState& state) {
  // 1.
  cursor = 0;
  last_match = false;
  std::vector<std::size_t> walk(targets->size());
  for (std::size_t i = 0; i < walk.size(); ++i) walk[i] = i;
  // 2.
  const std::optional<doc::TextSel>& sel = state.selection.text;
  // The target the selection stands in: first an exact match of story and cell, then, for a cell
  // that is not among the targets, its story's own text.
  std::optional<std::size_t> holder;
  if (sel) {
    for (std::size_t i = 0; i < targets->size() && !holder; ++i)
      if ((*targets)[i].story == sel->story && (*targets)[i].cell == sel->cell) holder = i;
    for (std::size_t i = 0; i < targets->size() && !holder; ++i)
      if ((*targets)[i].story == sel->story && !(*targets)[i].cell) holder = i;
  }
  // With four targets and the selection in the third, the order becomes 2, 3, 0, 1: the walk
  // begins at the selection and still visits each target once.
  if (domain.kind == Domain::Kind::document && holder)
    std::rotate(walk.begin(), walk.begin() + static_cast<std::ptrdiff_t>(*holder), walk.end());
  order = std::make_shared<const std::vector<std::size_t>>(std::move(walk));
  text.reset();
  // 3.
  if (targets->empty()) {
    position.reset();
    return {};
  }
  const Target& first = (*targets)[order->front()];
  // A search outside the selection domain starts after the selected text, so what is already
  // selected is not found at once again. The selection domain starts at its own beginning, because
  // the selection is the text to search.
  if (domain.kind != Domain::Kind::selection && sel && !state.selection.cells && first.story == sel->story &&
      first.cell == sel->cell) {
    // Clamped, since the selection may end beyond the target.
    position = std::min(first.end, sel->range().second);
  } else {
    position = first.start;
  }
  // 4.
  auto t = cmd::find::target_text(*state.doc, first.story, first.cell, first.start, first.end);
  if (!t) return std::unexpected(std::move(t.error()));
  // The lower bound is tested first: the subtraction after it is unsigned and would wrap around.
  if (*position < first.start || !base::utf8::is_boundary(*t, *position - first.start))
    return std::unexpected(cmd::bad("find", "invalid UTF-8 search cursor"));
  // Kept with its index, so `find_next` does not fetch the first target a second time.
  text = std::make_shared<const std::string>(std::move(*t));
  text_of = order->front();
  return {};
}

}  // namespace vt::engine

namespace vt::engine::cmd::find {

std::expected<FindContext, EngineError> scope(const Session& session, const json::Value& params) {
  // 1.
  const DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  // 2.
  const Domain domain = Domain::from_params(params);
  const Query query = Query::from_params(params);
  // 3.
  if (const FindContext* held = session.find.get();
      held && is_current(*held, *state) && held->domain.kind == domain.kind &&
      (domain.kind != Domain::Kind::one_story || held->domain.story == domain.story)) {
    // Same domain and same query: the walk goes on from where it stands.
    if (held->query == query) return *held;
    // Another query over the same domain shares the targets but starts over from the selection.
    // The compiled search is dropped, because it belongs to the query before.
    FindContext again = *held;
    again.query = query;
    again.grep.reset();
    if (auto r = again.restart(*state); !r) return std::unexpected(std::move(r.error()));
    return again;
  }
  // 4.
  const doc::Document& d = *state->doc;
  std::vector<Target> targets;
  switch (domain.kind) {
    case Domain::Kind::document: targets = document_targets(d); break;
    case Domain::Kind::story_of_selection:
    case Domain::Kind::selection: {
      const doc::Selection& sel = state->selection;
      // Both domains work on a story's own text, so a selection of cells, or of text within a
      // cell, is refused before a target is made.
      if (sel.cells || (sel.text && sel.text->cell))
        return std::unexpected(refused("Story/Selection search in table cells or notes is not supported"));
      if (!sel.text) return std::unexpected(refused("no text selected"));
      const doc::Story* story = d.story(sel.text->story);
      if (!story) return std::unexpected(refused("no such story"));
      Target t{sel.text->story, std::nullopt, 0, story->len()};
      // Narrows the target from the whole story to the selected range, in ascending order
      // whichever way the selection runs.
      if (domain.kind == Domain::Kind::selection) std::tie(t.start, t.end) = sel.text->range();
      // Only the check matters here: bad bounds are refused before a context is made, and the text
      // itself is read again when it is searched.
      if (auto checked = target_text(d, t.story, t.cell, t.start, t.end); !checked)
        return std::unexpected(std::move(checked.error()));
      targets.push_back(t);
      break;
    }
    case Domain::Kind::one_story: {
      const doc::Story* story = d.story(domain.story);
      if (!story) return std::unexpected(refused("no such story"));
      targets.push_back({domain.story, std::nullopt, 0, story->len()});
      break;
    }
  }
  FindContext made;
  made.selection = state->selection;
  // A weak reference, so a remembered walk does not keep a replaced document in memory.
  made.document = state->doc.weak();
  made.document_id = state->uid;
  made.revision = state->revision;
  made.domain = domain;
  made.query = query;
  // Set before `restart`, which reads the targets and the domain.
  made.targets = std::make_shared<const std::vector<Target>>(std::move(targets));
  if (auto r = made.restart(*state); !r) return std::unexpected(std::move(r.error()));
  return made;
}

// [SECTION] Listing

CmdResult find(Session& session, const json::Value& params) {
  // 1.
  auto g = build(params);
  if (!g) return std::unexpected(std::move(g.error()));
  auto context = scope(session, params);
  if (!context) return std::unexpected(std::move(context.error()));
  const doc::Document& d = *session.active()->doc;
  // 2., 3.
  json::Value out = json::Value::array();
  std::size_t listed_so_far = 0;
  for (const Target& t : *context->targets) {
    if (listed_so_far >= k_max_listed) break;
    auto text = target_text(d, t.story, t.cell, t.start, t.end);
    if (!text) return std::unexpected(std::move(text.error()));
    // The limit holds for all targets together: after 9,990 matches in the first, the second may
    // add 10.
    auto found = listed(*g, *text, k_max_listed - listed_so_far, context->query.grep);
    if (!found) return std::unexpected(bad(k_find, found.error().text()));
    auto& list = out.get_ref<json::Value::array_t&>();
    list.reserve(list.size() + found->size());
    for (const grep::Range& r : *found) {
      // Built in place: ten thousand of these are most of a listing's cost.
      json::Value& m = list.emplace_back(json::Value::value_t::object);
      auto& fields = m.get_ref<json::Value::object_t&>();
      // Matches count from the start of the target, which need not be 0 in a selection: 2 to 5 in
      // a target from 10 is listed as 12 to 15.
      fields.emplace("end", t.start + r.end);
      fields.emplace("start", t.start + r.start);
      fields.emplace("story", t.story.value);
      fields.emplace("text", std::string_view(*text).substr(r.start, r.end - r.start));
      if (t.cell) fields.emplace("cell", cell_json(*t.cell));
    }
    listed_so_far += found->size();
  }
  // 4.
  context->grep = std::move(*g);
  session.find = std::make_shared<FindContext>(std::move(*context));
  return out;
}

// [SECTION] Stepping

CmdResult find_next(Session& session, const json::Value& params) {
  // 1. A walk that goes on compiled its search already.
  const FindContext* held = session.find.get();
  // The domain is not compared, because the compiled search depends on the query alone; `scope`
  // below decides whether the walk itself goes on.
  const bool compiled = held && held->grep && held->query == Query::from_params(params) && session.active() &&
                        is_current(*held, *session.active());
  std::optional<grep::Grep> g;
  if (compiled) {
    g = held->grep;
  } else {
    auto built = build(params);
    if (!built) return std::unexpected(std::move(built.error()));
    g = std::move(*built);
  }
  // A copy of the held walk or a new one, so a failure further down leaves the walk the session
  // holds as it was.
  auto made = scope(session, params);
  if (!made) return std::unexpected(std::move(made.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  FindContext& c = *made;
  c.grep = g;
  const doc::Document& d = *(*state)->doc;
  for (;;) {
    // 2.
    if (c.cursor >= c.order->size() || !c.position) {
      // The exhausted walk is stored too: the same request answers null again as long as the
      // document state stays the same.
      session.find = std::make_shared<FindContext>(std::move(c));
      return json::Value();
    }
    const std::size_t index = (*c.order)[c.cursor];
    const Target& t = (*c.targets)[index];
    // 3.
    if (!c.text || c.text_of != index) {
      // Fetched only on entering another target; further matches in the same target search the
      // text already held.
      auto fetched = target_text(d, t.story, t.cell, t.start, t.end);
      if (!fetched) return std::unexpected(std::move(fetched.error()));
      c.text = std::make_shared<const std::string>(std::move(*fetched));
      c.text_of = index;
    }
    const std::string_view text = *c.text;
    if (*c.position < t.start) return std::unexpected(refused("invalid search cursor"));
    // The search works in offsets of the target's text, while the position is kept in those of the
    // story. The test above keeps this subtraction from wrapping.
    const std::size_t rel = *c.position - t.start;
    if (rel > text.size() || !base::utf8::is_boundary(text, rel))
      return std::unexpected(refused("invalid UTF-8 search cursor"));
    auto hit = g->find_at(text, rel);
    if (!hit) return std::unexpected(bad(k_next, hit.error().text()));
    // 4.
    if (!*hit) {
      // A target without a further match is left for good, and the loop tries the next one within
      // the same call.
      c.next_target();
      continue;
    }
    const std::size_t start = t.start + (*hit)->start;
    const std::size_t end = t.start + (*hit)->end;
    // An empty match does not move the position by itself. Without a step onward, the next search
    // would find the same place for ever.
    if (start == end) {
      // 6.
      if (c.last_match && start == c.last_match_end) {
        // Right after a match that ended here, the empty one is passed over: the walk steps one
        // character on, or to the next target at the end of the text, and searches again without
        // touching the selection. After a match 3 to 5, an empty one at 5 sends the search on from
        // 6 if that character is one byte long.
        if ((*hit)->start >= text.size()) {
          c.next_target();
        } else {
          c.position = t.start + base::utf8::next_boundary(text, (*hit)->start);
        }
        continue;
      }
      c.last_match = true;
      c.last_match_end = end;
      // Must come after the two assignments: at the end of the text it moves to the next target
      // and clears `last_match` again.
      c.advance_empty(text, start);
    } else {
      // 5.
      c.last_match = true;
      c.last_match_end = end;
      c.position = end;
    }
    // 7.
    DocState& s = **state;
    const doc::Story* story = d.story(t.story);
    std::optional<doc::ItemId> frame;
    // The first frame of the story stands for the place of the text; a story without frames leaves
    // it empty.
    if (story && !story->frames.empty()) frame = story->frames.front();
    s.selection = doc::Selection::of_text(doc::TextSel{t.story, start, end, frame, t.cell});
    s.bump_revision();
    // The selection and revision just changed through the walk itself. Without taking them over,
    // `is_current` would fail on the next call and the walk would start anew.
    c.acknowledge(s);
    // 8.
    json::Value out{{"story", t.story.value}, {"start", start}, {"end", end}};
    if (t.cell) out["cell"] = cell_json(*t.cell);
    session.find = std::make_shared<FindContext>(std::move(c));
    return out;
  }
}

// [SECTION] Changing

void repair_selection(doc::TextSel& sel, std::string_view text) {
  const auto [lo, hi] = sel.range();
  const bool backwards = sel.focus < sel.anchor;
  // Clamped to the text first, then moved back to the start of a character.
  const std::size_t start = doc::floor_char_boundary(text, std::min(lo, text.size()));
  // A caret is only moved back, never widened into a range.
  if (lo == hi) {
    sel.anchor = sel.focus = start;
    return;
  }
  // The end moves forward so that a character cut in two stays selected: in a text of one one-byte
  // and one two-byte character, the range 1 to 2 becomes 1 to 3.
  std::size_t end = std::min(hi, text.size());
  while (end < text.size() && !base::utf8::is_boundary(text, end)) ++end;
  end = std::max(end, start);
  sel.anchor = backwards ? end : start;
  sel.focus = backwards ? start : end;
}

namespace {

/// What the request changes besides the text.
struct ChangeFormat {
  doc::CharAttrs attrs;
  // The keys given as null in `attrs`, handed on beside the attributes that are set.
  std::vector<std::string> cleared;
  std::optional<std::string> char_style;
  std::optional<std::string> para_style;
  // Decides both whether an empty change keeps the found text and whether the one-edit way is
  // open.
  [[nodiscard]] bool any() const { return !attrs.is_empty() || !cleared.empty() || char_style || para_style; }
};

// Runs after `build`, which has already refused parameters without a `find` string, so the member
// lookups here meet an object.
std::expected<ChangeFormat, EngineError> change_format(const json::Value& params) {
  ChangeFormat f;
  if (const auto it = params.find("attrs"); it != params.end() && it->is_object()) {
    for (const auto& [key, value] : it->items()) {
      // Null values pass through here as well, so a key refused with null is never noted as
      // cleared.
      if (auto set = f.attrs.set_json(key, value); !set) return std::unexpected(bad(k_change, set.error().message));
      if (value.is_null()) f.cleared.push_back(key);
    }
  }
  f.char_style = str_param(params, "charStyle");
  f.para_style = str_param(params, "paraStyle");
  return f;
}

/// The matches of one target, in its own text's offsets, with their groups.
struct TargetMatches {
  Target target;
  std::vector<grep::GroupMatch> matches;
};

}  // namespace

// Works in three stages: the request is read and checked, the targets are searched in the current
// document, and one edit then applies the matches target by target. Refusals of the first two
// stages come before the edit. Inside it the matches of a target are changed together when
// `replace_span` can do so, and otherwise singly from the last to the first, with character
// attributes applied at the end.
CmdResult change(Session& session, const json::Value& params) {
  // 1.
  auto g = build(params);
  if (!g) return std::unexpected(std::move(g.error()));
  const Query query = Query::from_params(params);
  // 2.
  const std::string given = str_param(params, "change").value_or("");
  // Only a literal change reads caret escapes. It becomes a single part without a group, so the
  // edit below handles both sorts of search alike.
  const std::string replacement = query.grep ? grep::translate_replacement(given) : metachars(given);
  const std::vector<grep::ReplacementPart> parts =
      query.grep ? grep::replacement_parts(replacement)
                 : std::vector<grep::ReplacementPart>{grep::ReplacementPart{replacement, std::nullopt}};
  // 3.
  const bool first = bool_or(params, "first", false);
  // 4.
  auto format = change_format(params);
  if (!format) return std::unexpected(std::move(format.error()));
  // 5.
  const DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  const doc::Document& current = *state->doc;
  // Fill and styles are checked against the document before the search, so an unknown style is
  // refused even when nothing would match.
  if (auto valid = text::validate_char_fill(current, format->attrs, k_change); !valid)
    return std::unexpected(std::move(valid.error()));
  // 6.
  if (format->char_style && !current.styles->char_style(*format->char_style))
    return std::unexpected(bad(k_change, fmt::format("no character style `{}`", *format->char_style)));
  if (format->para_style && !current.styles->para(*format->para_style))
    return std::unexpected(bad(k_change, fmt::format("no paragraph style `{}`", *format->para_style)));
  // 7.
  const bool format_only = given.empty() && format->any();
  // 8.
  auto context = scope(session, params);
  if (!context) return std::unexpected(std::move(context.error()));
  // 9.1, 9.2: every search runs before the edit, so a search that stops changes nothing.
  std::vector<TargetMatches> work;
  for (const Target& t : *context->targets) {
    const doc::Story* owner = current.story(t.story);
    if (!owner || !current.text_story(t.story, t.cell)) continue;
    auto text = target_text(current, t.story, t.cell, t.start, t.end);
    if (!text) return std::unexpected(std::move(text.error()));
    std::vector<grep::GroupMatch> found;
    if (query.grep) {
      auto m = g->group_matches(*text, first);
      if (!m) return std::unexpected(bad(k_change, m.error().text()));
      found = std::move(*m);
    } else {
      auto m = g->find_all(*text, first ? 1 : std::numeric_limits<std::size_t>::max());
      if (!m) return std::unexpected(bad(k_change, m.error().text()));
      found.reserve(m->size());
      // Gives a literal match the shape of a GREP match with one range, so the rest of the
      // function need not tell them apart.
      for (const grep::Range& r : *m) found.push_back({{r}});
    }
    drop_empty_after_match(found, [](const grep::GroupMatch& m) { return m.range(); });
    // From offsets in the searched text to offsets in the story, for each group that took part: in
    // a target from 10, 0 to 3 becomes 10 to 13.
    for (grep::GroupMatch& m : found)
      for (std::optional<grep::Range>& r : m.groups)
        if (r) *r = {r->start + t.start, r->end + t.start};
    const bool matched = !found.empty();
    if (matched) work.push_back({t, std::move(found)});
    // Targets without a match are passed over, so the one change is made in the first target that
    // has any.
    if (first && matched) break;
  }
  // Without a match no edit is begun.
  if (work.empty()) {
    session.reset_find_scope();
    return json::Value{{"count", 0}};
  }
  // 9.3 to 9.5.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    std::size_t count = 0;
    bool objects_copied = false;
    const doc::Styles& styles = *d.styles;
    for (const TargetMatches& w : work) {
      doc::Story* story = d.text_story_mut(w.target.story, w.target.cell);
      if (!story) continue;
      // Group ranges index the text as it was; copying a story shares its pieces.
      const doc::Story source = *story;
      // Built on the unchanged copy, because the group ranges of every match index that text.
      const RunIndex runs(source);
      std::vector<text::Target> formatted;
      // How much each match lengthened the text, signed because a replacement may be shorter.
      std::vector<std::ptrdiff_t> growth(w.matches.size(), 0);
      // Without a Change Format a run of plain text is changed in one edit, not one per match.
      const bool whole = !format->any() && replace_span(*story, runs, w.matches, parts);
      if (whole) count += w.matches.size();
      // Only slices from a story with objects can put an object in twice; a span replaced whole
      // and a format-only change move none.
      objects_copied = objects_copied || (!whole && !format_only && !source.objects.empty());
      // From the last match to the first, so a change in length leaves the offsets of the matches
      // still to come as they are. When the span was replaced whole, the count starts at 0 and the
      // loop does not run.
      for (std::size_t i = whole ? 0 : w.matches.size(); i-- > 0;) {
        const grep::Range r = w.matches[i].range();
        std::size_t e = r.end;
        if (!format_only) {
          auto end = splice(*story, source, runs, w.matches[i], parts);
          if (!end) return std::unexpected(EngineError::message(end.error()));
          e = *end;
          // A match 5 to 8 whose new text ends at 10 went from 3 bytes to 5, a growth of 2.
          growth[i] = static_cast<std::ptrdiff_t>(e - r.start) - static_cast<std::ptrdiff_t>(r.end - r.start);
        }
        // A paragraph style applies even where the new text is empty; the character formats below
        // need at least one character.
        if (format->para_style) style::apply_para_style(*story, styles, *format->para_style, r.start, e, false);
        if (r.start < e && format->char_style) style::apply_char_style(*story, styles, *format->char_style, r.start, e);
        // Only collected here: the attributes are applied to all ranges at once after the loop,
        // and until then the offsets lack the shift from matches earlier in the text.
        if (r.start < e && (!format->attrs.is_empty() || !format->cleared.empty()))
          formatted.push_back({w.target.cell, w.target.story, r.start, e});
        ++count;
      }
      if (!formatted.empty()) {
        // Each range moved on by what the changes before it in the text did to the length.
        std::ranges::reverse(formatted);
        // Two matches at 2 to 3 and 6 to 7 that each grow by 2 are recorded as 2 to 5 and 6 to 9.
        // The first stays, and the second moves to 8 to 11.
        std::ptrdiff_t shift = 0;
        std::size_t k = 0;
        for (std::size_t i = 0; i < w.matches.size() && k < formatted.size(); ++i) {
          if (formatted[k].start == w.matches[i].range().start) {
            const std::size_t len = formatted[k].end - formatted[k].start;
            formatted[k].start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(formatted[k].start) + shift);
            formatted[k].end = formatted[k].start + len;
            ++k;
          }
          // Added for every match, also for one whose new text is empty and which therefore has no
          // range in `formatted`.
          shift += growth[i];
        }
        text::apply_char_attrs(d, formatted, format->attrs, format->cleared);
      }
      // Only a selection in the text just changed can hold stale offsets; one in another story or
      // cell is left alone.
      if (selection.text && selection.text->story == w.target.story && selection.text->cell == w.target.cell) {
        if (const doc::Story* now = d.text_story(w.target.story, w.target.cell))
          repair_selection(*selection.text, now->text());
      }
    }
    // A group repeated in the replacement (or one a look-around captured outside the match) puts
    // the same anchored item in the text twice; the later holder takes a fresh id.
    if (objects_copied) d.renumber_duplicate_items();
    // Counts the matches handled, including those whose replacement equals the text found.
    return json::Value{{"count", count}};
  });
}

}  // namespace vt::engine::cmd::find
