/*
 * Draws one change from rapidcheck generators, makes it in the story in place and returns a text
 * saying what was done. A paragraph and a byte place in it are drawn first, then the kind of edit,
 * so the text can name the place whichever branch runs. Footnotes and table cells are stories of
 * their own, and typing into them goes through one shared helper. A kind that does not fit the
 * story as it stands changes nothing and returns "nothing".
 */
#include "compose/tests/random_stories.h"

#include "compose/tests/threaded_kit.h"

#include "doc/mark_records.h"
#include "doc/selection.h"
#include "doc/story_marks.h"

namespace vt::compose::kit {

namespace {

std::string type_into(doc::Story& s) {
  const std::string typed = *rc::gen::element<std::string>("m", " word", "mmmmmmmm word word word");
  // The upper bound is exclusive, so `+ 1` lets text go in at the very end, and an empty story
  // still has the one place 0 to draw.
  const std::size_t at = *rc::gen::inRange<std::size_t>(0, s.len() + 1);
  // The drawn byte may fall inside a multi-byte character, so the insertion moves back to where
  // that character begins. The returned text gives the place as drawn.
  s.insert_raw(s.floor_char_boundary(at), typed);
  return "'" + typed + "' at " + std::to_string(at);
}

}  // namespace

// One edit of the story, described for a failure's report: characters typed or deleted inside a
// paragraph, a paragraph split or joined to the next, a paragraph attribute changed (spanning
// columns more often), character formatting over a range (stacking on what earlier edits set),
// words typed into a footnote or a table cell.
std::string random_edit(doc::Story& s) {
  // Taken before the edit and not renewed: each branch makes at most one change, so these offsets
  // still hold when it is made. The draw of `p` needs at least one paragraph.
  const std::vector<doc::ByteRange> ranges = s.para_ranges();
  const auto p = *rc::gen::inRange<std::size_t>(0, ranges.size());
  const doc::ByteRange r = ranges[p];
  const std::size_t len = r.end - r.start;
  const std::size_t at = r.start + (len ? *rc::gen::inRange<std::size_t>(0, len + 1) : 0);
  const std::string where = " para " + std::to_string(p) + " at " + std::to_string(at);
  // Stories with footnotes or tables have them edited more often.
  const int kind = !s.notes.empty() && *rc::gen::inRange(0, 3) == 0   ? 6
                   : !s.tables.empty() && *rc::gen::inRange(0, 3) == 0 ? 7
                                                                       : *rc::gen::inRange(0, 10);
  // Kinds 4 and 5 have no case and reach `default`. The plain draw of 0 to 9 can also give 6 or 7
  // for a story without notes or tables, which is why those cases test for empty again.
  switch (kind) {
    case 6:
      if (s.notes.empty()) return "nothing";
      else {
        const auto k = *rc::gen::inRange<std::size_t>(0, s.notes.size());
        return "note " + std::to_string(k) + ": " + type_into(*s.note_mut(s.notes[k]->id));
      }
    case 7:
      if (s.tables.empty()) return "nothing";
      else {
        auto it = s.tables.begin();
        std::advance(it, *rc::gen::inRange<std::size_t>(0, s.tables.size()));
        // Rows and columns are 0 or 1, matching the 2 by 2 tables the generators insert. A cell
        // without a text ends as "nothing".
        const doc::CellAddr cell{it->first, *rc::gen::inRange<std::uint64_t>(0, 2), *rc::gen::inRange<std::uint64_t>(0, 2)};
        doc::Story* text = s.nested_text_mut(cell);
        if (!text) return "nothing";
        return "table " + std::to_string(cell.table) + " cell " + std::to_string(cell.row) + "," +
               std::to_string(cell.col) + ": " + type_into(*text);
      }
    case 8:
      s.format_paras(r.start, r.start, [&](doc::ParaFormat& f) { f.para.set_span_columns(doc::SpanColumns::span(2)); });
      return "span" + where;
    case 0: {
      const std::string typed = *rc::gen::element<std::string>("m", " word", "mmmmmmmm word word word");
      s.insert_raw(at, typed);
      return "type '" + typed + "'" + where;
    }
    case 1: {
      // Capped at the paragraph's end, so a deletion never joins paragraphs. In a paragraph from
      // 10 to 20, a start of 15 and a draw of 8 give 20, not 23; a start of 20 deletes nothing.
      const std::size_t end = std::min<std::size_t>(r.end, at + *rc::gen::inRange<std::size_t>(1, 12));
      s.delete_range(at, end);
      return "delete to " + std::to_string(end) + where;
    }
    case 2: s.insert_raw(at, "\n"); return "split" + where;
    case 9: {
      // Unlike a deletion, formatting may run on into later paragraphs; it is held only to the
      // story's length.
      const std::size_t reach = at + *rc::gen::inRange<std::size_t>(1, 40);
      const std::size_t end = s.floor_char_boundary(std::min(s.len(), reach));
      const int attr = *rc::gen::inRange(0, 5);
      s.format_chars(s.floor_char_boundary(at), end, [&](doc::CharFormat& f) {
        if (attr == 0) f.over.set_tracking(80);
        if (attr == 1) f.over.set_size(17);
        if (attr == 2) f.over.set_capitalization(doc::Capitalization::all_caps);
        if (attr == 3) f.over.set_underline(true);
        if (attr == 4) f.over.set_h_scale(0.7);
      });
      return "characters " + std::to_string(attr) + " to " + std::to_string(end) + where;
    }
    case 3:
      // The last paragraph has no line feed after it to delete. For the others that is the byte at
      // `r.end`, just outside the paragraph's range.
      if (p + 1 >= ranges.size()) return "nothing";
      s.delete_range(r.end, r.end + 1);
      return "join" + where;
    default: {
      const int attr = *rc::gen::inRange(0, 4);
      s.format_paras(r.start, r.start, [&](doc::ParaFormat& f) {
        if (attr == 0) f.para.set_keep_with_next(2);
        if (attr == 1) f.para.set_space_before(13);
        if (attr == 2) f.para.set_span_columns(doc::SpanColumns::span(2));
        if (attr == 3) f.para.set_keep_lines_together(true);
      });
      return "attribute " + std::to_string(attr) + where;
    }
  }
}

}  // namespace vt::compose::kit
