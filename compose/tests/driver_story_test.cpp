#include "compose/tests/driver_fixture.h"

#include <numeric>

namespace vt::compose {
namespace {

// [SECTION] Whole stories

// A random story with every mark kind: breaks, tables, footnotes, spans, splits, lists, deleted
// paragraphs; random frames with and without balanced columns.
struct Random {
  doc::Story story;
  std::vector<FrameSpec> frames;
  /// Kinds of the paragraphs and the frames, for a failure's report.
  std::string shown;
};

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

RC_GTEST_PROP(DriverProperty, FramesInOrderAndBaselinesDownEachColumn, ()) {
  const Random r = *random_story();
  RC_LOG() << r.shown << "\n";
  const doc::Document d = document();
  const ComposedStory c = run(d, r.story, r.frames);
  RC_ASSERT(same(c, run(d, r.story, r.frames)));
  RC_ASSERT(c.frames.size() == r.frames.size());
  const std::uint64_t stop = c.overset.value_or(r.story.len());
  std::uint64_t at = 0;
  // A table going on into the next frame shows its mark there again.
  std::optional<std::uint64_t> table_at;
  for (const FrameText& f : c.frames) {
    RC_ASSERT(f.start <= f.end);
    const bool continued = !f.lines.empty() && f.lines.front().glyphs.empty() && f.lines.front().start == table_at;
    RC_ASSERT(f.start >= at || continued);
    RC_ASSERT(f.end <= stop);
    if (!f.lines.empty()) {
      at = f.end;
      table_at = f.lines.back().glyphs.empty() ? std::optional(f.lines.back().start) : std::nullopt;
    }
    // Per column and sub-column slot: baselines never rise, and lines that draw go down. Deleted
    // text makes lines of no height at the baseline before.
    struct Slot {
      std::pair<std::uint32_t, double> at;
      double any = 0;
      double inked = -1e9;
    };
    std::vector<Slot> slots;
    for (const Line& l : f.lines) {
      if (l.glyphs.empty()) continue;
      RC_ASSERT(l.column < f.columns.size());
      RC_ASSERT(l.baseline <= f.columns[l.column].y1 + 0.01);
      const std::pair<std::uint32_t, double> at{l.column, std::round(l.x0 * 100) / 100};
      auto it = std::ranges::find_if(slots, [&](const Slot& e) { return e.at == at; });
      if (it == slots.end()) it = slots.insert(slots.end(), Slot{at, l.baseline});
      RC_ASSERT(l.baseline >= it->any);
      it->any = l.baseline;
      if (std::ranges::any_of(l.glyphs, [](const PlacedGlyph& g) { return g.inked; })) {
        RC_ASSERT(l.baseline > it->inked);
        it->inked = l.baseline;
      }
    }
  }
}

// Told complete once, in frame order, the last one included, and the result as composed untold.
// A rewind into a frame already told is a fault.
RC_GTEST_PROP(DriverProperty, EachFrameIsToldCompleteOnceInOrder, ()) {
  const Random r = *random_story();
  RC_LOG() << r.shown << "\n";
  const doc::Document d = document();
  std::vector<std::size_t> told;
  cache::ComposeOptions o;
  o.frame_done = [&](std::size_t f) { told.push_back(f); };
  const ComposedStory c = compose_with_db(d, r.story, r.frames, o, font_db());
  RC_ASSERT(same(c, run(d, r.story, r.frames)));
  std::vector<std::size_t> all(r.frames.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  RC_ASSERT(told == all);
}

}  // namespace
}  // namespace vt::compose
