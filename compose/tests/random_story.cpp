/*
 * Builds a small random story and, apart from it, the frame specs to compose it in, with no
 * document around them. One kind drawn for each paragraph decides its attributes, break character,
 * note or table. Notes and tables are inserted once the story exists, and the frames are drawn
 * last, so the description lists paragraphs first and frames after.
 */
#include "compose/tests/random_stories.h"

#include "compose/tests/threaded_kit.h"

namespace vt::compose::kit {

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
      // Both flag lists get an entry for every paragraph, so that index `i` means the same
      // paragraph in them and in `ps`.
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
    // `shown` is moved from here, so the frames' part is added to `r.shown`.
    Random r{story_of(ps), {}, std::move(shown)};
    for (std::size_t i = n; i-- > 0;) {
      // The ranges are read again on each pass, since an insertion changes the story's offsets.
      const std::size_t at = r.story.para_ranges()[i].start;
      if (note[i]) (void)r.story.insert_note(at, "note", doc::ParaFormat{});
      if (table[i]) (void)r.story.insert_table(at, doc::Table::make(i + 1, 2, 2, 0, 0, 60));
    }
    std::vector<Frame> fs;
    const auto frames = *rc::gen::inRange<std::size_t>(1, 4);
    // Sizes are drawn as whole numbers, 60 to 299 and 30 to 199, with 1 to 3 columns. With at most
    // three frames `f % 4` is `f` itself, so two frames never carry the same number there.
    for (std::size_t f = 0; f < frames; ++f)
      fs.push_back(Frame{double(*rc::gen::inRange(60, 300)), double(*rc::gen::inRange(30, 200)), *rc::gen::inRange<std::uint32_t>(1, 4),
                         *rc::gen::element(std::optional<std::uint64_t>(), std::optional<std::uint64_t>(f % 4)),
                         *rc::gen::arbitrary<bool>()});
    r.frames = specs(fs);
    // A balanced frame of 120 by 80 with two columns reads "f120x80/2b ". The casts lose nothing,
    // as the sizes are whole.
    for (const Frame& f : fs)
      r.shown += "f" + std::to_string(int(f.width)) + "x" + std::to_string(int(f.height)) + "/" +
                 std::to_string(f.columns) + (f.balance ? "b " : " ");
    return r;
  });
}

// Words typed at a random place of the text.

}  // namespace vt::compose::kit
