/*
 * Builds a random document in three stages: paragraphs with their attributes, then the story made
 * of them with its notes and tables, then the frames it is threaded through. Notes and tables need
 * a story to go into, so the first stage only flags which paragraphs get one. A description grows
 * along with the draws and is returned with the document.
 */
#include "compose/tests/random_stories.h"

#include "compose/tests/threaded_kit.h"

namespace vt::compose::kit {

rc::Gen<Threaded> random_threaded(std::size_t least, std::size_t most, std::size_t most_frames) {
  // The bounds are captured by value because the generator runs after this function has returned.
  return rc::gen::exec([=] {
    const auto n = *rc::gen::inRange<std::size_t>(least, most);
    // Some stories have footnotes, some tables; some open with three spanning paragraphs, each
    // paying balancing retries before anything later spans.
    const bool with_notes = *rc::gen::inRange(0, 3) == 0;
    const bool with_tables = *rc::gen::inRange(0, 3) == 0;
    // 0 stands twice so that about half the stories have no planned spans.
    const auto span_every = *rc::gen::element<std::size_t>(0, 0, 2, 3);
    std::vector<Para> ps;
    std::vector<bool> note, table;
    std::string shown = span_every ? "spans every " + std::to_string(span_every) + ": " : "";
    for (std::size_t i = 0; i < n; ++i) {
      Para p{words(*rc::gen::inRange<std::size_t>(0, 45))};
      // Testing `span_every` first also keeps the remainder from dividing by 0. With 3, paragraphs
      // 0, 3 and 6 are made spans; the rest, and all from 9 on, draw a kind from 0 to 13.
      const int kind = span_every && i % span_every == 0 && i < 3 * span_every ? 1 : *rc::gen::inRange(0, 14);
      // Recorded before the switch, so the size leaves out a break character that kind 6 adds.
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
    // Back to front, so that what goes in at one paragraph cannot move the earlier ones still to
    // be visited. The test comes before the decrement, so the unsigned index runs from n - 1 to 0
    // without wrapping.
    for (std::size_t i = n; i-- > 0;) {
      const std::size_t at = s.para_ranges()[i].start;
      if (note[i]) (void)s.insert_note(at, "note", doc::ParaFormat{});
      // `i + 1` is different for each paragraph, so no two tables are made with the same number.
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

}  // namespace vt::compose::kit
