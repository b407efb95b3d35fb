// Variable instances turned into the text each shows on its page: the values are worked out from
// the current composition first, then the document copy is rewritten back to front so that the
// offsets found stay valid, and the selection follows through the shift list.

#include "base/json.h"
#include "engine/cmd/variables/variables.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "compose/cache.h"
#include "compose/caret.h"
#include "compose/entry.h"
#include "compose/vars.h"
#include "doc/first_pages.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_marks.h"
#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/variables/variables_internal.h"
#include "engine/compose_seams.h"
#include "engine/session.h"

namespace vt::engine::cmd::variables {
namespace {

namespace json = base::json;

constexpr std::string_view k_convert = "variables.convertToText";
constexpr std::string_view k_convert_all = "variables.convertAllToText";
constexpr std::string_view k_no_instance = "no text variable selected";
// A mark U+E100 + n takes three bytes in UTF-8 (U+E100 itself is EE 84 80), so ranges and length
// changes are counted against 3.
constexpr std::size_t k_mark_len = 3;

// Wraps the document's own error, so that both conversions report a missing story in the same
// form.
EngineError no_story(doc::StoryId id) { return EngineError::from(doc::DocError::no_such_story(id)); }

// UTF-8 continuation bytes have the form 10xxxxxx, so the mask gives 0x80 just when `at` is inside
// a character. The end of the text is tested first, as there is no byte to read there. `at` must
// not be past the size, which `instances` checks before calling.
bool on_boundary(std::string_view text, std::size_t at) {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The session's composer cache supplies the index when there is one. Otherwise a temporary cache
// builds it, and the shared pointer keeps the result alive after that cache is gone.
std::shared_ptr<const compose::RunningIndex> running_of(Session& session, const doc::Document& d) {
  if (compose::cache::Cache* cache = composer_cache(*session.cache)) return cache->running_index(d);
  compose::cache::Cache alone(compose::cache_seams());
  return alone.running_index(d);
}

/// The story's composition in the active state's document. Through the state's revision, so that a
/// composition the window has already found current is not checked again: the check of a story
/// showing a running header reads every story of the document.
compose::SharedComposition composition_of(Session& session, const DocState& state, doc::StoryId id) {
  const base::Shared<doc::Document>& doc = state.doc;
  compose::SharedComposition composed;
  if (compose::cache::Cache* cache = composer_cache(*session.cache))
    composed = cache->get_current(doc, state.revision, id, compose::cache::ShownOn::none());
  // Reached with no composer cache or when it returned nothing. The story is composed here and not
  // stored back, and callers can dereference the result without a null check.
  if (!composed) composed = std::make_shared<const compose::ComposedStory>(compose::compose_story(*doc, id, {}));
  return composed;
}

/// The offsets of the footnote and endnote reference marks of the story's own text, in order.
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> note_marks(std::string_view text) {
  // The k-th offset of each list is later paired with the k-th footnote or endnote record, so text
  // order has to be kept. The search for byte 0xEE finds each character from U+E000 to U+EFFF, and
  // decoding then tells which of them are note marks. The byte cannot turn up inside another
  // character, since continuation bytes run from 80 to BF.
  std::pair<std::vector<std::size_t>, std::vector<std::size_t>> out;
  for (std::size_t at = text.find('\xEE'); at != std::string_view::npos; at = text.find('\xEE', at + 1)) {
    const std::optional<doc::MarkKind> kind = doc::mark_kind_of(base::utf8::decode(text, at).code_point);
    if (kind == doc::MarkKind::footnote) out.first.push_back(at);
    if (kind == doc::MarkKind::endnote) out.second.push_back(at);
  }
  return out;
}

std::vector<std::size_t> offsets_of(const std::vector<Instance>& found) {
  std::vector<std::size_t> out;
  out.reserve(found.size());
  for (const Instance& i : found) out.push_back(i.offset);
  return out;
}

/// Every instance of the variable in the nested text and the texts below it becomes `value`,
/// moving a selection in that text along.
void convert_selected_nested(doc::Story& text, std::size_t index, const std::string& value, doc::TextSel& sel) {
  // Depth 1, because the text sits directly below a top-level story. The shifts describe this
  // text's own marks only, which is what the selection needs, as its offsets count in this same
  // text.
  const Shifts shifts = replace_nested(text, index, value, 1);
  sel.anchor = shifted(sel.anchor, shifts);
  sel.focus = shifted(sel.focus, shifts);
}

}  // namespace

std::vector<Instance> instances(std::string_view text, std::size_t start, std::size_t end,
                                std::optional<std::size_t> only) {
  std::vector<Instance> out;
  // The order of the tests matters: the size is checked before `on_boundary` reads a byte at
  // `start` or `end`.
  if (start > end || end > text.size() || !on_boundary(text, start) || !on_boundary(text, end)) return out;
  // A mark counts only when all three bytes lie before `end`: with `end` 5, a mark at 3 would need
  // 6 and ends the search. Offsets rise, so nothing after it could fit either.
  for (std::size_t at = text.find('\xEE', start); at != std::string_view::npos && at + k_mark_len <= end;
       at = text.find('\xEE', at + 1)) {
    const std::optional<std::size_t> n = doc::vars::var_index(base::utf8::decode(text, at).code_point);
    // Offsets are positions in the whole text, not counted from `start`, so they can be used for
    // replacing without adjustment.
    if (n && (!only || *n == *only)) out.push_back({at, *n});
  }
  return out;
}

Shifts replace_instances(doc::Story& story, const std::vector<std::size_t>& offsets,
                         const std::map<std::size_t, std::string>& values) {
  Shifts shifts;
  std::vector<doc::TextChange> changes;
  shifts.reserve(offsets.size());
  changes.reserve(offsets.size());
  // `shifted` stops at the first shift that is not before its offset, so the list has to be
  // ascending whatever order the caller gave.
  std::vector<std::size_t> sorted = offsets;
  std::ranges::sort(sorted);
  for (const std::size_t at : sorted) {
    // An offset without an entry in `values` gets an empty text, so its mark is simply removed.
    const auto it = values.find(at);
    // The length the story will hold: it cleans outside text as it writes it.
    std::string value = it != values.end() ? doc::clean_outside_text(it->second) : std::string();
    // A value of 7 bytes gives +4 and an empty one gives -3. Both sizes are made signed before
    // subtracting, since an unsigned difference would wrap for values shorter than the mark. The
    // size must also be read before the value is moved into the change below.
    shifts.push_back({at, static_cast<std::ptrdiff_t>(value.size()) - static_cast<std::ptrdiff_t>(k_mark_len)});
    changes.push_back({at, at + k_mark_len, std::move(value)});
  }
  // The ranges all refer to the text as it was before the first change, so they are handed over
  // together rather than applied one at a time in this loop.
  story.replace_all(changes);
  return shifts;
}

// With shifts {2, +4} and {10, -3}, offset 10 becomes 14 and offset 13, just after the second
// mark, becomes 13 + 4 - 3 = 14. An offset at the very start of a mark therefore stays in front of
// the text that replaces it.
std::size_t shifted(std::size_t offset, const Shifts& shifts) {
  constexpr std::size_t top = std::numeric_limits<std::size_t>::max();
  const std::size_t start = offset;
  for (const Shift& s : shifts) {
    // Compared with the original offset, not the running one, because shift offsets also belong to
    // the text before the change. The break relies on ascending order.
    if (s.offset >= start) break;
    if (s.delta < 0) {
      // Negating the smallest ptrdiff_t would overflow, so 1 is added before the negation and
      // again after it: -3 gives 2, then 3.
      const std::size_t down = static_cast<std::size_t>(-(s.delta + 1)) + 1;
      offset = offset > down ? offset - down : 0;
    } else {
      const auto up = static_cast<std::size_t>(s.delta);
      // The room left below the maximum is compared first, so the sum is never formed when it
      // would wrap.
      offset = top - offset < up ? top : offset + up;
    }
  }
  return offset;
}

Shifts replace_nested(doc::Story& story, std::size_t index, std::string_view text, std::size_t depth) {
  // The same limit as in `holds`: a text below it is left as it is and reports no shifts.
  if (depth > k_max_depth) return {};
  const std::vector<Instance> found = instances(story.text(), 0, story.len(), index);
  std::map<std::size_t, std::string> values;
  for (const Instance& i : found) values.emplace(i.offset, std::string(text));
  // Only the story's own marks give the returned shifts. Those of cells and notes are dropped
  // further down, since their offsets count in other texts.
  Shifts shifts = found.empty() ? Shifts{} : replace_instances(story, offsets_of(found), values);
  bool changed = false;
  for (auto& [key, table] : story.tables) {
    bool needed = false;
    // A read-only pass comes first, so that `make_mut` is called only for a table that holds an
    // instance somewhere below it. The cell's text is one level deeper than the story, hence depth
    // + 1.
    for (const doc::Cell& cell : table->cells) needed = needed || holds(cell.text, index, depth + 1);
    if (!needed) continue;
    doc::Table& t = table.make_mut();
    // Each cell is tested again, so that mutable access is taken only for the cells that change.
    for (std::size_t c = 0; c < t.cells.size(); ++c)
      if (holds(t.cells[c].text, index, depth + 1)) (void)replace_nested(t.cells.mut(c).text, index, text, depth + 1);
    changed = true;
  }
  for (doc::RecordList<doc::Footnote>* notes : {&story.notes, &story.endnotes})
    for (base::Shared<doc::Footnote>& note : *notes) {
      if (!holds(note->text, index, depth + 1)) continue;
      (void)replace_nested(note.make_mut().text, index, text, depth + 1);
      changed = true;
    }
  // Cells and notes were written behind the story's back, so its revision is raised here, once
  // however many of them changed.
  if (changed) ++story.rev;
  return shifts;
}

// The paragraph whose format names the key is found first, then the table mark inside it. The
// position in the slice is added to the paragraph's start: a paragraph starting at 40 with the
// mark as its first character gives 40.
std::optional<std::size_t> table_anchor(const doc::Story& story, std::uint64_t key) {
  const std::vector<doc::ByteRange> paras = story.para_ranges();
  for (std::size_t p = 0; p < paras.size(); ++p) {
    if (story.para_format(p).table != key) continue;
    const std::string slice = story.slice(paras[p].start, paras[p].end);
    const std::size_t at = slice.find(doc::mark_bytes(doc::MarkKind::table));
    // The search ends at the first paragraph naming the table, even when that paragraph has no
    // mark; later ones are not tried.
    if (at == std::string::npos) return std::nullopt;
    return paras[p].start + at;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> shown_page(const doc::Document& d, const compose::ComposedStory& composition,
                                        std::size_t offset) {
  // A temporary object without `firsts`, so nothing is remembered between calls. For several
  // offsets of one composition, keep a ShownPages instead.
  return ShownPages(d, composition).at(offset);
}

std::optional<std::uint64_t> ShownPages::at(std::size_t offset) {
  // A frame's page is its item's: asked once per frame, since finding it walks the spreads before.
  // The frame alone is found for the other offsets, without placing a caret in its line.
  if (const std::optional<std::size_t> f = compose::caret_frame(composition_, offset);
      f && *f < composition_.frames.size()) {
    const compose::FrameText& frame = composition_.frames[*f];
    // An offset is placed when its frame reaches it, when nothing is overset, or when it comes
    // before the overset text. If the frame ends at 500 and overset starts there, 500 is placed,
    // while 520 falls through to the last frame's page.
    const bool placed = frame.end >= offset || !composition_.overset || offset < *composition_.overset;
    if (placed) {
      // The map also keeps frames for which no page was found, so an empty answer is remembered
      // and not asked for again.
      auto it = frames_.find(*f);
      if (it == frames_.end())
        it = frames_.emplace(*f, compose::vars::page_of(doc_, composition_, offset, compose::index_caret, firsts_)).first;
      // A frame without a page does not end the search: the last frame's page is tried below.
      if (it->second) return it->second;
    }
  }
  if (composition_.frames.empty()) return std::nullopt;
  // The outer optional tells whether the last frame was asked, the inner one whether it has a
  // page. A last frame without a page is thus looked up just once.
  if (!last_) last_ = doc_.page_of_item(composition_.frames.back().frame);
  return *last_;
}

// The document is held by reference and must outlive this object; the running index is shared and
// kept alive here.
PageValues::PageValues(const doc::Document& d, std::shared_ptr<const compose::RunningIndex> running)
    : doc_(d), running_(std::move(running)), page_count_(d.page_count()) {}

std::string PageValues::get(std::size_t index, std::optional<std::uint64_t> page) {
  // Having no page is a key of its own, so text shown nowhere also has its values computed once.
  auto it = pages_.find(page);
  if (it == pages_.end()) {
    // One call yields the values of all variables on the page, so asking for another variable
    // there later costs only a lookup.
    it = pages_.emplace(page, compose::vars::values(doc_, page, running_.get(), page_count_)).first;
    ++computed_;
  }
  return index < it->second.size() ? it->second[index] : std::string();
}

// Only reads the session: values and offsets are gathered before any text changes, because
// replacing marks can move text to other pages. The plans hold offsets into this state's text and
// fit only a copy of it.
std::vector<StoryPlan> plans(Session& session, std::size_t index, std::size_t* computed) {
  std::vector<StoryPlan> out;
  const DocState* state = session.active();
  if (state == nullptr) return out;
  const base::Shared<doc::Document>& doc = state->doc;
  const doc::Document& d = *doc;
  PageValues values(d, running_of(session, d));
  // `firsts` refers into the counted list, so `counted` has to stay alive for the whole pass.
  const auto counted = doc::shared_first_pages(d);
  const std::vector<std::uint64_t>& firsts = *counted;
  std::vector<doc::StoryId> ids;
  // The endnote story gets no plan of its own; endnote texts are planned with the story that holds
  // their marks.
  for (const auto& [id, story] : *d.stories)
    if (id != d.endnote_story && holds(*story, index, 0)) ids.push_back(id);
  // Sorting by id gives the plans a fixed order that does not depend on how the document stores
  // its stories.
  std::ranges::sort(ids, {}, &doc::StoryId::value);
  for (const doc::StoryId id : ids) {
    const doc::Story& story = *d.story(id);
    const compose::SharedComposition composed = composition_of(session, *state, id);
    ShownPages pages(d, *composed, firsts);
    // Joins the two lookups: the offset gives a page, and the page gives the variable's value.
    const auto value_at = [&](std::size_t at) { return values.get(index, pages.at(at)); };
    StoryPlan plan{.story = id, .instances = {}, .tables = {}, .footnotes = {}, .endnotes = {}};
    const std::string text = story.text();
    for (const Instance& i : instances(text, 0, text.size(), index)) plan.instances.emplace_back(i.offset, value_at(i.offset));
    for (const auto& [key, table] : story.tables) {
      // Everything inside a table takes the value at the table's own mark. If the mark is not
      // found, the value is empty and the instances in its cells vanish on conversion.
      const std::optional<std::size_t> at = table_anchor(story, key);
      plan.tables.emplace_back(key, at ? value_at(*at) : std::string());
    }
    // Values are listed for all note marks, including those whose note holds no instance, so that
    // positions in the plan match positions in the note lists.
    const auto [foot, end] = note_marks(text);
    for (const std::size_t at : foot) plan.footnotes.push_back(value_at(at));
    for (const std::size_t at : end) plan.endnotes.push_back(value_at(at));
    out.push_back(std::move(plan));
  }
  if (computed != nullptr) *computed = values.computed();
  return out;
}

// The plan must come from the same text that `d` holds, since its offsets are used unchecked.
std::expected<void, EngineError> convert_plan(doc::Document& d, doc::Selection& selection, std::size_t index,
                                              const StoryPlan& plan) {
  // 1. A selection inside a nested text of the story is converted there first, so it can follow.
  if (selection.text && selection.text->story == plan.story && selection.text->cell) {
    doc::TextSel& sel = *selection.text;
    const doc::Story* owner = d.story(plan.story);
    std::optional<std::string> value;
    if (owner != nullptr) {
      // A cell reference that carries a footnote id points into a note, otherwise into a table.
      // The id is turned into the note's position, which is how the plan lists footnote values.
      if (const std::optional<std::uint64_t> note = sel.cell->footnote_id()) {
        for (std::size_t k = 0; k < owner->notes.size(); ++k)
          if (owner->notes[k]->id == *note && k < plan.footnotes.size()) value = plan.footnotes[k];
      } else {
        for (const auto& [key, v] : plan.tables)
          if (key == sel.cell->table) value = v;
      }
    }
    if (value) {
      // Once converted here, this text no longer holds the variable, so steps 4 and 5 pass over
      // it. They throw away the shifts of nested texts and could not move the selection.
      doc::Story* nested = d.text_story_mut(sel.story, sel.cell);
      if (nested != nullptr) convert_selected_nested(*nested, index, *value, sel);
    }
  }
  // 2.
  doc::Story* story = d.story_mut(plan.story);
  if (story == nullptr) return std::unexpected(no_story(plan.story));
  // 3.
  std::vector<std::size_t> offsets;
  std::map<std::size_t, std::string> values;
  for (const auto& [at, value] : plan.instances) {
    offsets.push_back(at);
    values.emplace(at, value);
  }
  // The shifts are kept for step 7, where a selection in the story's own text is moved.
  const Shifts shifts = offsets.empty() ? Shifts{} : replace_instances(*story, offsets, values);
  // 4.
  bool changed = false;
  // Step 3 may have moved the table marks, but tables are matched by key and notes by position, so
  // the plan still fits.
  for (const auto& [key, value] : plan.tables) {
    const auto it = story->tables.find(key);
    if (it == story->tables.end()) continue;
    bool needed = false;
    for (const doc::Cell& cell : it->second->cells) needed = needed || holds(cell.text, index, 1);
    if (!needed) continue;
    doc::Table& t = it->second.make_mut();
    for (std::size_t c = 0; c < t.cells.size(); ++c)
      if (holds(t.cells[c].text, index, 1)) (void)replace_nested(t.cells.mut(c).text, index, value, 1);
    changed = true;
  }
  // 5.
  const auto pair_notes = [&](doc::RecordList<doc::Footnote>& notes, const std::vector<std::string>& with) {
    // The shorter list sets the end: a note without a planned value keeps its marks.
    for (std::size_t k = 0; k < notes.size() && k < with.size(); ++k) {
      if (!holds(notes[k]->text, index, 1)) continue;
      (void)replace_nested(notes[k].make_mut().text, index, with[k], 1);
      changed = true;
    }
  };
  pair_notes(story->notes, plan.footnotes);
  pair_notes(story->endnotes, plan.endnotes);
  // 6.
  if (changed) ++story->rev;
  // 7.
  if (selection.text && selection.text->story == plan.story && !selection.text->cell) {
    selection.text->anchor = shifted(selection.text->anchor, shifts);
    selection.text->focus = shifted(selection.text->focus, shifts);
  }
  return {};
}

// Serves as the enabling check of the command, so the sense is inverted: an empty result means
// that it can run. A selection in the endnote story is refused.
std::optional<std::string> has_selected_instance(const Session& session) {
  if (std::optional<std::string> reason = has_doc(session)) return reason;
  const DocState* state = session.active();
  if (state == nullptr) return std::string("no document");
  if (!state->selection.text) return std::string("no text selected");
  const doc::TextSel& sel = *state->selection.text;
  const doc::Document& d = *state->doc;
  if (sel.story == d.endnote_story) return std::string(k_no_instance);
  const doc::Story* text = d.text_story(sel.story, sel.cell);
  if (text == nullptr) return std::string(k_no_instance);
  const auto [lo, hi] = sel.range();
  // Only the selected bytes are read: this runs whenever the menus are drawn.
  if (hi > text->len() || text->floor_char_boundary(lo) != lo || text->floor_char_boundary(hi) != hi)
    return std::string(k_no_instance);
  // Offsets found in the slice count from `lo`, which does not matter here, since only whether
  // there are any is asked.
  const std::string slice = text->slice(lo, hi);
  if (instances(slice, 0, slice.size(), std::nullopt).empty()) return std::string(k_no_instance);
  return std::nullopt;
}

CmdResult convert_to_text(Session& session, const json::Value&) {
  // 1.
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  if (!state->selection.text) return std::unexpected(bad(k_convert, "no text selected"));
  // A copy of the selection, which the edit below reads again while setting a new one.
  const doc::TextSel sel = *state->selection.text;
  const base::Shared<doc::Document>& doc = state->doc;
  const doc::Document& d = *doc;
  // 2.
  const auto [lo, hi] = sel.range();
  const doc::Story* story = d.story(sel.story);
  if (story == nullptr) return std::unexpected(no_story(sel.story));
  const doc::Story* text = d.text_story(sel.story, sel.cell);
  if (text == nullptr)
    return std::unexpected(EngineError::from(doc::DocError::plain(
        fmt::format("story {} holds no table cell or footnote {}", sel.story.value, sel.cell->row))));
  // 3. Nested text is shown where its table or footnote mark is.
  std::optional<std::size_t> mark;
  if (sel.cell) {
    if (const std::optional<std::uint64_t> note = sel.cell->footnote_id())
      mark = story->note_anchor(*note);
    else
      mark = table_anchor(*story, sel.cell->table);
  }
  // 4, 5.
  const compose::SharedComposition composed = composition_of(session, *state, sel.story);
  PageValues values(d, running_of(session, d));
  ShownPages pages(d, *composed);
  const std::vector<Instance> found = instances(text->text(), lo, hi, std::nullopt);
  std::map<std::size_t, std::string> by_offset;
  // In nested text every instance takes the page of the table or footnote mark: with the mark at
  // 40, all use the page of 40. In the story's own text each instance uses its own offset, so two
  // of them may get different values.
  for (const Instance& i : found) by_offset.emplace(i.offset, values.get(i.index, pages.at(mark.value_or(i.offset))));
  // 6.
  if (found.empty()) return std::unexpected(bad(k_convert, k_no_instance));
  // 7.
  return session.edit([&](doc::Document& copy, doc::Selection& selection) -> CmdResult {
    doc::Story* target = copy.text_story_mut(sel.story, sel.cell);
    if (target == nullptr) return std::unexpected(no_story(sel.story));
    const Shifts shifts = replace_instances(*target, offsets_of(found), by_offset);
    // `lo` stays put, because no replaced mark lies before it, while `hi` moves by all the
    // changes. With 4 to 10 selected and the mark at 5 replaced by two bytes, the selection
    // becomes 4 to 9.
    selection = doc::Selection::of_text(doc::TextSel{sel.story, lo, shifted(hi, shifts), sel.frame, sel.cell});
    return json::Value::object({{"converted", found.size()}});
  });
}

CmdResult convert_all_to_text(Session& session, const json::Value& params) {
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_convert_all, "missing name"));
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const std::optional<std::size_t> index = state->doc->variable(*name);
  if (!index) return std::unexpected(bad(k_convert_all, fmt::format("no variable `{}`", *name)));
  // Worked out before the edit, from the compositions of the unchanged document, so converting one
  // story cannot alter the values written into the next.
  const std::vector<StoryPlan> todo = plans(session, *index);
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // The first plan that fails ends the loop, and its error becomes the result of the edit.
    for (const StoryPlan& plan : todo)
      if (auto written = convert_plan(d, selection, *index, plan); !written)
        return std::unexpected(std::move(written.error()));
    return json::Value(nullptr);
  });
}

}  // namespace vt::engine::cmd::variables
