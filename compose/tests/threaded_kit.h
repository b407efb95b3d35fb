#pragma once
// A story threaded through two-column frames, one on each page, and random such stories for
// properties of composing from inside an earlier composition.

#include "compose/tests/driver_fixture.h"

#include <functional>

namespace vt::compose {
namespace {

constexpr doc::StoryId k_story{1};
constexpr doc::LayerId k_layer{1};
constexpr double k_page_w = 220, k_page_h = 160;

// Story 1 threaded through `frames` two-column frames, one on each page, two pages a spread.
doc::Document threaded(doc::Story story, std::size_t frames, bool balance,
                       doc::VerticalJustification vj = doc::VerticalJustification::top) {
  doc::Document d;
  d.styles = doc::Styles::builtin();
  doc::Layer layer;
  layer.id = k_layer;
  d.layers = {layer};
  story.id = k_story;
  story.frames.clear();
  auto& spreads = d.spreads.make_mut();
  for (std::size_t first = 0; first < frames; first += 2) {
    doc::Spread spread;
    for (std::size_t p = first; p < std::min(first + 2, frames); ++p) {
      doc::Page page;
      page.width = k_page_w;
      page.height = k_page_h;
      spread.pages.push_back(page);
    }
    spread.relayout();
    for (std::size_t i = 0; i < spread.pages.size(); ++i) {
      const double x = spread.pages[i].x;
      const doc::ItemId id{500 + first + i};
      doc::Item it = doc::Item::make(id, k_layer, doc::Shape::rectangle,
                                     geom::shapes::rectangle({x + 10, 10, x + k_page_w - 10, k_page_h - 10}));
      doc::TextFrame tf{k_story, {}};
      tf.options.columns = 2;
      tf.options.gutter = 8;
      tf.options.balance_columns = balance;
      // Every third frame keeps the given justification, the others the top.
      if ((first + i) % 3 == 1) tf.options.vertical_justification = vj;
      it.content.kind = tf;
      spread.items.emplace_back(std::move(it));
      story.frames.push_back(id);
    }
    spreads.emplace_back(std::move(spread));
  }
  d.stories.make_mut().emplace(k_story, std::move(story));
  return d;
}

// The document with story 1 edited.
inline doc::Document edited(const doc::Document& d, const std::function<void(doc::Story&)>& edit) {
  doc::Document out = d;
  edit(out.stories.make_mut().at(k_story).make_mut());
  return out;
}

struct Threaded {
  doc::Document document;
  std::string shown;
};

inline rc::Gen<Threaded> random_threaded() {
  return rc::gen::exec([] {
    const auto n = *rc::gen::inRange<std::size_t>(6, 24);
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
    const auto frames = *rc::gen::inRange<std::size_t>(2, 8);
    const bool balance = *rc::gen::arbitrary<bool>();
    const auto vj =
        *rc::gen::element(doc::VerticalJustification::top, doc::VerticalJustification::center,
                          doc::VerticalJustification::bottom, doc::VerticalJustification::justify);
    shown += std::to_string(frames) + (balance ? " balanced frames" : " frames") + " vj " +
             std::to_string(static_cast<int>(vj));
    return Threaded{threaded(std::move(s), frames, balance, vj), std::move(shown)};
  });
}

// The story's thread cut after the last frame its text reaches (kept whole when that is the
// first), so that the last frame holds the text's tail; every frame top-justified.
inline void cut_to_text(doc::Document& d) {
  for (const doc::ItemId id : d.story(k_story)->frames) {
    d.update_item(id, [](doc::Item& it) {
      std::get<doc::TextFrame>(it.content.kind).options.vertical_justification =
          doc::VerticalJustification::top;
    });
  }
  const ComposedStory c = compose_story(d, k_story, {});
  std::size_t last = 0;
  for (std::size_t f = 0; f < c.frames.size(); ++f) last = c.frames[f].lines.empty() ? last : f;
  if (last == 0) return;
  doc::Story& s = d.stories.make_mut().at(k_story).make_mut();
  s.frames.resize(std::min(s.frames.size(), last + 1));
}

}  // namespace
}  // namespace vt::compose
