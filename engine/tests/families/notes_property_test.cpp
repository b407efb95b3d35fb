// Random scripts of footnote and endnote edits, text deletions across marks, option changes, undos
// and redos over three stories (two on pages in the opposite order of their ids, one on no page),
// each step checked against a recount over the stored document.

#include "base/json.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/mark_records.h"
#include "doc/note_starts.h"
#include "doc/threading.h"
#include "engine/families.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

constexpr std::string_view k_footnote_mark = "\xEE\x80\x8A";  // U+E00A
constexpr std::string_view k_endnote_mark = "\xEE\x80\x8F";   // U+E00F

std::size_t count_of(std::string_view text, std::string_view mark) {
  std::size_t n = 0;
  for (std::size_t p = text.find(mark); p != std::string_view::npos; p = text.find(mark, p + 1)) ++n;
  return n;
}

struct Book {
  Session session{command_registry(), program_seams()};
  /// On page 2, page 0 and no page, in that order of ids.
  std::vector<doc::StoryId> stories;

  Book() {
    doc::Document d = kit::document("Notes", 3);
    for (const std::size_t spread : {std::size_t{2}, std::size_t{0}}) {
      const doc::ItemId frame = doc::page_kit::put(d, spread, 40.0, 50.0);
      const doc::StoryId id = *doc::give_empty_story(d, frame);
      d.story_mut(id)->insert(0, "Some words here");
      stories.push_back(id);
    }
    const doc::StoryId loose{d.alloc()};
    d.stories.make_mut().insert_or_assign(loose, base::Shared<doc::Story>(doc::Story::with_text(loose, "loose text", {})));
    stories.push_back(loose);
    session.add_document(DocState(std::move(d)));
  }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  CmdResult run(std::string_view id, const Value& params = Value::object()) { return session.execute(id, params); }
};

/// The page of a story's first frame, found by walking the spreads; none for a story on no page.
std::uint64_t page_of(const doc::Document& d, const doc::Story& s) {
  if (s.frames.empty()) return std::numeric_limits<std::uint64_t>::max();
  std::uint64_t first = 0;
  for (const auto& spread : *d.spreads) {
    for (const auto& item : spread->items)
      if (item->id == s.frames.front()) return first;  // every spread here holds one page
    first += spread->pages.size();
  }
  return std::numeric_limits<std::uint64_t>::max();
}

/// The stories holding notes of the kind, ordered by page and id, counted afresh.
std::vector<std::pair<doc::StoryId, std::size_t>> recount(const doc::Document& d, bool endnotes) {
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::size_t>> keyed;
  for (const auto& [id, s] : *d.stories) {
    const std::size_t n = endnotes ? s->endnotes.size() : s->notes.size();
    if (n > 0) keyed.emplace_back(page_of(d, *s), id.value, n);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::pair<doc::StoryId, std::size_t>> out;
  for (const auto& [page, id, n] : keyed) out.emplace_back(doc::StoryId{id}, n);
  return out;
}

std::uint64_t first_number(const std::vector<std::pair<doc::StoryId, std::size_t>>& order, doc::StoryId story,
                           std::uint64_t start) {
  for (const auto& [id, n] : order) {
    if (id == story) break;
    start += n;
  }
  return start;
}

/// A note's text as the endnote story lists it: on one line, without marks.
std::string one_line(const doc::Story& note) {
  std::string out = note.text();
  for (const std::string_view mark : {k_footnote_mark, k_endnote_mark})
    for (std::size_t p = out.find(mark); p != std::string::npos; p = out.find(mark)) out.erase(p, mark.size());
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

/// The endnote story as insertions at its end build it, one part at a time: the listing must equal it
/// run for run and paragraph for paragraph.
doc::Story inserted_listing(const doc::Document& d, const std::vector<std::pair<doc::StoryId, std::size_t>>& order) {
  const doc::EndnoteOptions& o = *d.endnote_options;
  doc::ParaFormat heading;
  heading.style = o.heading_style;
  doc::Story out = doc::Story::with_text(*d.endnote_story, o.heading, heading);
  doc::ParaFormat para;
  para.style = o.para_style;
  std::uint32_t n = o.start_at;
  for (const auto& [story, count] : order) {
    for (const auto& note : d.story(story)->endnotes) {
      if (!out.is_empty() || !o.heading.empty()) out.insert(out.len(), "\n");
      out.set_para_format(out.para_count() - 1, para);
      out.insert_with(out.len(), o.label(n++) + o.separator, doc::no_format());
      std::size_t at = 0;
      for (const doc::CharRun& run : note->text.runs()) {
        std::string part = note->text.slice(at, at + run.len);
        at += run.len;
        for (const std::string_view mark : {k_footnote_mark, k_endnote_mark})
          for (std::size_t p = part.find(mark); p != std::string::npos; p = part.find(mark)) part.erase(p, mark.size());
        std::replace(part.begin(), part.end(), '\n', ' ');
        out.insert_with(out.len(), doc::MarkedText{part}, run.format);
      }
    }
  }
  return out;
}

void check(Book& b) {
  const doc::Document& d = b.doc();
  const auto checked = d.check();
  RC_ASSERT(checked.has_value());
  std::size_t footnotes = 0;
  std::size_t endnotes = 0;
  for (const auto& [id, s] : *d.stories) {
    const std::string text = s->text();
    RC_ASSERT(count_of(text, k_footnote_mark) == s->notes.size());
    RC_ASSERT(count_of(text, k_endnote_mark) == s->endnotes.size());
    RC_ASSERT(!s->check_notes());
    RC_ASSERT(!s->check_endnotes());
    footnotes += s->notes.size();
    endnotes += s->endnotes.size();
    // The starts of one walk are each story's own.
    if (!s->notes.empty()) RC_ASSERT(doc::footnote_starts(d).of(id) == std::optional(d.footnote_start(id)));
  }
  // Footnote numbers: the start value plus the notes of the stories before, plus the index.
  const auto f_order = recount(d, false);
  const Value listed = b.run("footnote.list").value();
  RC_ASSERT(listed.size() == footnotes);
  for (const Value& e : listed) {
    const doc::StoryId story{e["story"].get<std::uint64_t>()};
    const doc::Story& s = *d.story(story);
    const std::size_t index = e["index"].get<std::size_t>();
    RC_ASSERT(e["number"].get<std::uint64_t>() == first_number(f_order, story, d.footnote_options->start_at) + index);
    RC_ASSERT(s.text().substr(e["anchor"].get<std::size_t>(), 3) == k_footnote_mark);
    RC_ASSERT(s.notes.at(index)->id == e["id"].get<std::uint64_t>());
  }
  // Endnote numbers run through the stories in the same order.
  const auto e_order = recount(d, true);
  const Value ends = b.run("endnote.list").value();
  RC_ASSERT(ends.size() == endnotes);
  std::vector<std::string> lines;
  std::uint64_t number = d.endnote_options->start_at;
  for (const auto& [story, n] : e_order) {
    for (const auto& note : d.story(story)->endnotes) {
      RC_ASSERT(ends[lines.size()]["id"] == note->id);
      RC_ASSERT(ends[lines.size()]["number"] == number);
      lines.push_back(std::to_string(number++) + "\t" + one_line(note->text));
    }
  }
  // The endnote story holds what a rebuild would make now, and that is the heading and the lines.
  if (!d.endnote_story) return;
  const doc::Story& listing = *d.story(*d.endnote_story);
  const doc::Story fresh = d.endnote_text(*d.endnote_story);
  RC_ASSERT(listing.text() == fresh.text());
  RC_ASSERT(listing.para_formats() == fresh.para_formats());
  RC_ASSERT(listing.runs() == fresh.runs());
  const doc::Story inserted = inserted_listing(d, e_order);
  RC_ASSERT(listing.text() == inserted.text());
  RC_ASSERT(listing.para_formats() == inserted.para_formats());
  RC_ASSERT(listing.runs() == inserted.runs());
  const doc::EndnoteOptions& o = *d.endnote_options;
  if (o.heading != "Endnotes" || o.separator != "\t") return;
  RC_ASSERT(listing.para_count() == lines.size() + 1);
  RC_ASSERT(listing.para_text(0) == "Endnotes");
  for (std::size_t k = 0; k < lines.size(); ++k) RC_ASSERT(std::string(listing.para_text(k + 1)) == lines[k]);
}

const std::vector<std::string> k_texts = {"", "note", "two\nlines", std::string("a ") + std::string(k_footnote_mark) + " mark",
                                          "\xC3\xA9t\xC3\xA9"};

/// A story of the book (the endnote story among them once there is one) and a range in it.
void select_somewhere(Book& b) {
  std::vector<doc::StoryId> pool = b.stories;
  if (b.doc().endnote_story) pool.push_back(*b.doc().endnote_story);
  const doc::StoryId story = *rc::gen::elementOf(pool);
  const std::size_t len = b.doc().story(story)->len();
  doc::TextSel t = doc::TextSel::caret(story, *rc::gen::inRange<std::size_t>(0, len + 1));
  t.focus = *rc::gen::inRange<std::size_t>(0, len + 1);
  // Offsets inside a character are floored as the selection commands do.
  const doc::Story& s = *b.doc().story(story);
  t.anchor = s.floor_char_boundary(t.anchor);
  t.focus = s.floor_char_boundary(t.focus);
  b.session.active()->selection = doc::Selection::of_text(t);
}

/// Runs `command` on a note picked from `list` ({story, id}, and a text when `text`); nothing when
/// the list is empty.
void on_listed(Book& b, std::string_view list, std::string_view command, bool text) {
  const Value l = b.run(list).value();
  if (l.empty()) return;
  const Value& e = l[*rc::gen::inRange<std::size_t>(0, l.size())];
  Value params{{"story", e["story"]}, {"id", e["id"]}};
  if (text) params["text"] = *rc::gen::elementOf(k_texts);
  (void)b.run(command, params);
}

/// The story an insertion reports.
const doc::Story& made_in(const Book& b, const Value& made) {
  const doc::Story* s = b.doc().story(doc::StoryId{made["story"].get<std::uint64_t>()});
  RC_ASSERT(s != nullptr);
  return *s;
}

RC_GTEST_PROP(NoteScripts, MarksNotesNumbersAndTheEndnoteStoryStayInStep, ()) {
  Book b;
  const int steps = *rc::gen::inRange(1, 30);
  for (int i = 0; i < steps; ++i) {
    switch (*rc::gen::inRange(0, 12)) {
      case 0: {
        select_somewhere(b);
        const CmdResult made = b.run("footnote.insert", Value{{"text", *rc::gen::elementOf(k_texts)}});
        // A note reported made is there, with its mark, and holds the caret.
        if (made) {
          const std::uint64_t id = (*made)["id"].get<std::uint64_t>();
          RC_ASSERT(made_in(b, *made).note_anchor(id).has_value());
          RC_ASSERT(b.session.active()->selection.text->cell == doc::CellAddr::footnote(id));
        }
        break;
      }
      case 1: on_listed(b, "footnote.list", "footnote.delete", false); break;
      case 2: on_listed(b, "footnote.list", "footnote.setText", true); break;
      case 3: {
        select_somewhere(b);
        const CmdResult made = b.run("endnote.insert", Value{{"text", *rc::gen::elementOf(k_texts)}});
        if (made) {
          const std::uint64_t id = (*made)["id"].get<std::uint64_t>();
          const auto& list = made_in(b, *made).endnotes;
          RC_ASSERT(std::any_of(list.begin(), list.end(), [&](const auto& n) { return n->id == id; }));
        }
        break;
      }
      case 4: on_listed(b, "endnote.list", "endnote.delete", false); break;
      case 5: on_listed(b, "endnote.list", "endnote.edit", true); break;
      case 6:
      case 7:
        // Text deletion, often across marks.
        select_somewhere(b);
        (void)b.run("text.delete", Value{{"forward", *rc::gen::arbitrary<bool>()}});
        break;
      case 8: (void)b.run("edit.undo"); break;
      case 9: (void)b.run("edit.redo"); break;
      case 10: (void)b.run("footnote.goToReference"); break;
      case 11: {
        const bool endnote = *rc::gen::arbitrary<bool>();
        Value params{{"startAt", *rc::gen::inRange(0, 4)}};
        // The endnote story's heading, formats and separator, new paragraphs in them included.
        if (endnote && *rc::gen::arbitrary<bool>()) {
          params["heading"] = *rc::gen::elementOf(std::vector<std::string>{"", "Endnotes", "Notes\nof the book"});
          params["headingStyle"] = *rc::gen::elementOf(std::vector<std::string>{"[Basic Paragraph]", "Heading"});
          params["paraStyle"] = *rc::gen::elementOf(std::vector<std::string>{"[Basic Paragraph]", "Note"});
          params["separator"] = *rc::gen::elementOf(std::vector<std::string>{"\t", "", " \n "});
        }
        (void)b.run(endnote ? "endnote.options" : "footnote.options", params);
        break;
      }
    }
    check(b);
  }
}

}  // namespace
}  // namespace vt::engine
