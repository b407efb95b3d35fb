#include "compose/tests/random_stories.h"

#include "compose/tests/threaded_kit.h"

#include "doc/mark_records.h"
#include "doc/selection.h"
#include "doc/story_marks.h"

namespace vt::compose::kit {

rc::Gen<Threaded> random_threaded(std::size_t least, std::size_t most, std::size_t most_frames) {
  return rc::gen::exec([=] {
    const auto n = *rc::gen::inRange<std::size_t>(least, most);
    // Some stories have footnotes, some tables; some open with three spanning paragraphs, each
    // paying balancing retries before anything later spans.
    const bool with_notes = *rc::gen::inRange(0, 3) == 0;
    const bool with_tables = *rc::gen::inRange(0, 3) == 0;
    const auto span_every = *rc::gen::element<std::size_t>(0, 0, 2, 3);
    std::vector<Para> ps;
    std::vector<bool> note, table;
    std::string shown = span_every ? "spans every " + std::to_string(span_every) + ": " : "";
    for (std::size_t i = 0; i < n; ++i) {
      Para p{words(*rc::gen::inRange<std::size_t>(0, 45))};
      const int kind = span_every && i % span_every == 0 && i < 3 * span_every ? 1 : *rc::gen::inRange(0, 14);
      shown += "p" + std::to_string(kind) + ":" + std::to_string(p.text.size()) + " ";
      note.push_back(with_notes && (kind == 9 || kind == 12));
      table.push_back(with_tables && (kind == 11 || kind == 13));
      switch (kind) {
        case 1:
          p.attrs.set_span_columns(doc::SpanColumns::span(2));
          break;
        case 2:
          p.attrs.set_keep_with_next(*rc::gen::inRange<std::uint32_t>(1, 3));
          break;
        case 3:
          p.attrs.set_keep_lines_together(true);
          break;
        case 4:
          p.attrs.set_space_before(*rc::gen::inRange(0, 20));
          break;
        case 5:
          p.attrs = start(doc::StartParagraph::next_column);
          break;
        case 6:
          p.text += ch(0xE003);
          break;
        case 7:
          p.attrs = split(2, 6.0);
          break;
        case 8:
          p.deleted = true;
          break;
        case 10:
          p.attrs = numbered("L");
          break;
        default:
          break;
      }
      ps.push_back(std::move(p));
    }
    doc::Story s = story_of(ps);
    for (std::size_t i = n; i-- > 0;) {
      const std::size_t at = s.para_ranges()[i].start;
      if (note[i]) (void)s.insert_note(at, "note", doc::ParaFormat{});
      if (table[i]) (void)s.insert_table(at, doc::Table::make(i + 1, 2, 2, 0, 0, 60));
    }
    const auto frames = *rc::gen::inRange<std::size_t>(2, most_frames);
    const bool balance = *rc::gen::arbitrary<bool>();
    const auto vj =
        *rc::gen::element(doc::VerticalJustification::top, doc::VerticalJustification::center,
                          doc::VerticalJustification::bottom, doc::VerticalJustification::justify);
    shown += std::to_string(frames) + (balance ? " balanced frames" : " frames") + " vj " +
             std::to_string(static_cast<int>(vj));
    return Threaded{threaded(std::move(s), frames, balance, vj), std::move(shown)};
  });
}

// A random story with every mark kind: breaks, tables, footnotes, spans, splits, lists, deleted
// paragraphs; random frames with and without balanced columns.
rc::Gen<Random> random_story() {
  return rc::gen::exec([] {
    const auto n = *rc::gen::inRange<std::size_t>(1, 9);
    std::vector<Para> ps;
    std::string shown;
    std::vector<bool> table;
    std::vector<bool> note;
    for (std::size_t i = 0; i < n; ++i) {
      Para p{words(*rc::gen::inRange<std::size_t>(0, 30))};
      const int kind = *rc::gen::inRange(0, 12);
      shown += "p" + std::to_string(kind) + ":" + std::to_string(p.text.size()) + " ";
      table.push_back(kind == 11);
      note.push_back(kind == 10);
      switch (kind) {
        case 1: p.text += ch(*rc::gen::element(0xE002, 0xE003, 0xE004, 0xE011, 0xE012)); break;
        case 2: p.attrs = start(*rc::gen::element(doc::StartParagraph::next_column, doc::StartParagraph::next_frame,
                                                 doc::StartParagraph::next_page, doc::StartParagraph::next_odd_page,
                                                 doc::StartParagraph::next_even_page));
          break;
        case 3: p.attrs.set_span_columns(doc::SpanColumns::span(*rc::gen::inRange<std::uint32_t>(0, 3))); break;
        case 4: p.attrs = split(2, *rc::gen::element(6.0, 10.0)); break;
        case 5: p.deleted = true; break;
        case 6: p.attrs = numbered(*rc::gen::element(std::string(), std::string("L"))); break;
        case 7: p.attrs.set_keep_with_next(1); break;
        case 8: p.attrs.set_keep_lines_together(true); break;
        case 9: p.attrs.set_space_before(*rc::gen::inRange(0, 20)); break;
        default: break;
      }
      ps.push_back(std::move(p));
    }
    Random r{story_of(ps), {}, std::move(shown)};
    for (std::size_t i = n; i-- > 0;) {
      const std::size_t at = r.story.para_ranges()[i].start;
      if (note[i]) (void)r.story.insert_note(at, "note", doc::ParaFormat{});
      if (table[i]) (void)r.story.insert_table(at, doc::Table::make(i + 1, 2, 2, 0, 0, 60));
    }
    std::vector<Frame> fs;
    const auto frames = *rc::gen::inRange<std::size_t>(1, 4);
    for (std::size_t f = 0; f < frames; ++f)
      fs.push_back(Frame{double(*rc::gen::inRange(60, 300)), double(*rc::gen::inRange(30, 200)), *rc::gen::inRange<std::uint32_t>(1, 4),
                         *rc::gen::element(std::optional<std::uint64_t>(), std::optional<std::uint64_t>(f % 4)),
                         *rc::gen::arbitrary<bool>()});
    r.frames = specs(fs);
    for (const Frame& f : fs)
      r.shown += "f" + std::to_string(int(f.width)) + "x" + std::to_string(int(f.height)) + "/" +
                 std::to_string(f.columns) + (f.balance ? "b " : " ");
    return r;
  });
}

// Words typed at a random place of the text.
namespace {

std::string type_into(doc::Story& s) {
  const std::string typed = *rc::gen::element<std::string>("m", " word", "mmmmmmmm word word word");
  const std::size_t at = *rc::gen::inRange<std::size_t>(0, s.len() + 1);
  s.insert_raw(s.floor_char_boundary(at), typed);
  return "'" + typed + "' at " + std::to_string(at);
}

}  // namespace

// One edit of the story, described for a failure's report: characters typed or deleted inside a
// paragraph, a paragraph split or joined to the next, a paragraph attribute changed (spanning
// columns more often), words typed into a footnote or a table cell.
std::string random_edit(doc::Story& s) {
  const std::vector<doc::ByteRange> ranges = s.para_ranges();
  const auto p = *rc::gen::inRange<std::size_t>(0, ranges.size());
  const doc::ByteRange r = ranges[p];
  const std::size_t len = r.end - r.start;
  const std::size_t at = r.start + (len ? *rc::gen::inRange<std::size_t>(0, len + 1) : 0);
  const std::string where = " para " + std::to_string(p) + " at " + std::to_string(at);
  // Stories with footnotes or tables have them edited more often.
  const int kind = !s.notes.empty() && *rc::gen::inRange(0, 3) == 0   ? 6
                   : !s.tables.empty() && *rc::gen::inRange(0, 3) == 0 ? 7
                                                                       : *rc::gen::inRange(0, 9);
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
      const std::size_t end = std::min<std::size_t>(r.end, at + *rc::gen::inRange<std::size_t>(1, 12));
      s.delete_range(at, end);
      return "delete to " + std::to_string(end) + where;
    }
    case 2: s.insert_raw(at, "\n"); return "split" + where;
    case 3:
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
