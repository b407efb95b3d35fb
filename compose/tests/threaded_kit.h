#pragma once
// A story threaded through two-column frames, one on each page; random such stories for properties
// of composing from inside an earlier composition are made in random_stories.cpp.

#include "compose/tests/driver_fixture.h"

#include <functional>
#include <numeric>

#include "compose/tests/random_stories.h"

namespace vt::compose {
namespace {

constexpr doc::StoryId k_story{1};
constexpr doc::LayerId k_layer{1};
constexpr double k_page_w = 220, k_page_h = 160;

// Story 1 threaded through `frames` two-column frames, one on each page, two pages a spread.
inline doc::Document threaded(doc::Story story, std::size_t frames, bool balance,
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

// 0, 1, ..., n - 1: every frame of a composition of n frames, in order.
inline std::vector<std::size_t> every_frame(std::size_t n) {
  std::vector<std::size_t> all(n);
  std::iota(all.begin(), all.end(), std::size_t{0});
  return all;
}

// The document with story 1 edited.
inline doc::Document edited(const doc::Document& d, const std::function<void(doc::Story&)>& edit) {
  doc::Document out = d;
  edit(out.stories.make_mut().at(k_story).make_mut());
  return out;
}

using kit::random_threaded;
using kit::Threaded;

// The story's thread cut after the last frame its text reaches (kept whole when that is the
// first), so that the last frame holds the text's tail; every frame top-justified.
inline void cut_to_text(doc::Document& d) {
  for (const doc::ItemId id : d.story(k_story)->frames) {
    d.update_item(id, [](doc::Item& it) {
      it.content.text_frame_mut()->options.vertical_justification =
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
