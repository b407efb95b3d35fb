// The Layers panel over a spread of 2,000 items on 20 layers, 200 of them text frames threading
// one story of 1 MB: a whole panel frame with every layer open (its p99 against the 16 ms frame
// goal, with the rows made and the rows drawn), and one row label of the long story read as far as
// its excerpt needs against the same label from the whole text normalised first.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/bench/frame_times.h"
#include "app-ui/panels/layers/objects.h"
#include "app-ui/panels/layers/panel.h"
#include "app-ui/panels/layers/tests/excerpt_reference.h"
#include "doc/new_document.h"
#include "doc/story.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;
namespace layers = app_ui::panels::layers;

// The first frame is made apart from the loop, which adds 1,999 items, 199 of them text frames;
// together they give these totals.
constexpr std::size_t k_layers = 20, k_items = 2000, k_frames = 200;

/// About 1 MB of words and paragraphs.
std::string long_text() {
  std::string text;
  const char* const words[] = {"Layout ", "frames ", "carry ", "threaded ", "stories ", "across ", "pages. "};
  // Stops at the first word that reaches 1,048,576 bytes, so the text may run a few bytes over. A
  // line feed follows every 60th word, and as 60 is no multiple of 7, the second paragraph starts
  // with "stories " rather than "Layout ".
  for (std::size_t k = 0; text.size() < (1u << 20); ++k) {
    text += words[k % 7];
    if (k % 60 == 59) text += '\n';
  }
  return text;
}

// The document both kinds of benchmark work on, built the same way each time. `story` is the long
// threaded story and `frame` its first frame.
struct Spread {
  doc::Document d = doc::make_document(doc::NewDocument{});
  doc::StoryId story;
  doc::ItemId frame;
  Spread() {
    const doc::SpreadRef s0 = doc::SpreadRef::doc_spread(0);
    // Keeps just the first layer, which is then copied for the other 19. Each copy needs an id of
    // its own, because items refer to their layer by id.
    d.layers.erase(d.layers.begin() + 1, d.layers.end());
    for (std::size_t k = 1; k < k_layers; ++k) {
      doc::Layer l = d.layers.front();
      l.id = doc::LayerId{d.alloc()};
      l.name = "Layer " + std::to_string(k + 1);
      d.layers.push_back(std::move(l));
    }
    const auto made = d.add_text_frame(s0, {10, 10}, {100, 100}, d.layers[0].id, long_text(), doc::ParaFormat{});
    frame = made->first;
    story = made->second;
    std::vector<doc::ItemId> thread = {frame};
    for (std::size_t k = 1; k < k_items; ++k) {
      // A grid of 50 columns with 8 by 8 squares 10 apart: item 1 lies at (20, 10), item 50 at
      // (10, 20) and item 1999 at (500, 400).
      const double x = 10.0 + double(k % 50) * 10.0, y = 10.0 + double(k / 50) * 10.0;
      const geom::Point pts[4] = {{x, y}, {x + 8, y}, {x + 8, y + 8}, {x, y + 8}};
      // Layers are dealt in turn, so with the first frame on layer 0 each of the 20 holds 100
      // items.
      doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.layers[k % k_layers].id, doc::Shape::rectangle,
                                       geom::PathData::single(geom::SubPath::polyline(pts, true)));
      if (k < k_frames) {
        item.content.kind = doc::TextFrame{story, {}};
        thread.push_back(item.id);
      }
      (void)d.insert_item(s0, std::move(item));
    }
    // Each frame names the story, and the story lists its frames in thread order; the list is set
    // once, after the ids have been collected.
    d.story_mut(story)->frames = geom::CowVector<doc::ItemId>(std::move(thread));
  }
};

void BM_PanelFrame(benchmark::State& state) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.state.language = "";
  app.seams.current_page = [](const app_ui::VellumtroveApp&) { return std::optional<std::size_t>(0); };
  Spread spread;
  // The layer ids are collected here because the document is moved into the session next.
  std::vector<doc::LayerId> ids;
  for (const doc::Layer& l : spread.d.layers) ids.push_back(l.id);
  app.session.add_document(engine::DocState{std::move(spread.d)});
  ui::testing::Harness h;
  // The object rows stand under open layers, so the layers are opened before the first frame.
  for (doc::LayerId id : ids) h.tk.memory().set_temporary(layers::layer_open_key(id), true);
  const auto one = [&] {
    h.frame({}, [&] {
      ImGui::BeginChild("layers", {300, 560});
      ui::Area area{h.tk, {{0, 0}, {300, 560}}};
      layers::show(app, area);
      ImGui::EndChild();
    });
  };
  // One frame runs before the timing, which keeps the work of a first frame out of the measured
  // times.
  one();
  bench::frame_times(state, one);
  const auto* rows = h.tk.memory().temporary<std::vector<layers::Row>>(layers::rows_key());
  state.counters["rows_made"] = rows ? double(rows->size()) : 0.0;
  std::size_t drawn = 0;
  // Object rows publish a button node just when they are drawn, unlike the row list above, which
  // also holds rows out of sight. Other button nodes of the panel would be counted too.
  for (const ui::access::Node& n : ui::access::nodes(h.tk)) drawn += n.role == ui::access::Role::button ? 1 : 0;
  state.counters["rows_drawn"] = double(drawn);
}
BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMillisecond);

void BM_LabelExcerpt(benchmark::State& state) {
  // Built before the loop, so the time covers the label and not the document.
  const Spread spread;
  const doc::Item& frame = *spread.d.item(spread.frame);
  for (auto _ : state) benchmark::DoNotOptimize(layers::item_label(spread.d, frame));
}
BENCHMARK(BM_LabelExcerpt)->Unit(benchmark::kMicrosecond);

void BM_LabelWholeStory(benchmark::State& state) {
  const Spread spread;
  const doc::Story& story = *spread.d.story(spread.story);
  // story.text() is called inside the loop, so getting the whole text is part of the time
  // compared.
  for (auto _ : state) benchmark::DoNotOptimize(layers::testing::whole_text_excerpt(story.text()));
}
BENCHMARK(BM_LabelWholeStory)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt
