// The Properties panel's selection summary over 1,000 and 10,000 selected items, computed afresh
// and answered from its memo, and a whole panel frame in a headless toolkit for one selected text
// frame. Goals: the summary under 5 ms at 10,000 items and linear; a panel frame under 1 ms.
//
// The Character panel: frames per second of a "wght" drag (a live preview of the weight and the
// recomposition it causes, then a panel frame) over a 50-page story in a variable face, beside the
// same change committed as "type.char"; and a panel frame over a 200,000-character story of mixed
// runs, its attributes answered from the memo, beside the query run afresh; and the same frame with
// the Paragraph panel and the Properties panel's Paragraph section drawn beside it.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app-ui/app/app.h"
#include "app-ui/bench/selected_items.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/text/character.h"
#include "app-ui/panels/properties/text/paragraph.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;

using bench::fill_selected;

void BM_SelInfoFresh(benchmark::State& state) {
  engine::Session session;
  fill_selected(session, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(app_ui::panels::compute_sel_info(session));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelInfoFresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void BM_SelInfoMemoHit(benchmark::State& state) {
  engine::Session session;
  fill_selected(session, static_cast<std::size_t>(state.range(0)));
  (void)app_ui::panels::sel_info(session);
  for (auto _ : state) benchmark::DoNotOptimize(app_ui::panels::sel_info(session));
}
BENCHMARK(BM_SelInfoMemoHit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PanelFrameTextFrame(benchmark::State& state) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.state.language = "";
  (void)app.run("file.new", Json{{"preset", "Letter"}});
  (void)app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 300, 300}}, {"content", "text"}, {"text", "Some text"}});
  const engine::DocState* s = app.session.active();
  const doc::ItemId frame = s->selection.text && s->selection.text->frame ? *s->selection.text->frame
                                                                           : s->selection.items.front();
  app.session.active()->selection = doc::Selection::of_items({frame});
  ui::testing::Harness h;
  const auto one = [&] {
    h.frame({}, [&] {
      ui::Area area{h.tk, {{0, 0}, {300, 600}}};
      app_ui::panels::properties::show(app, area);
    });
  };
  one();
  for (auto _ : state) one();
}
BENCHMARK(BM_PanelFrameTextFrame)->Unit(benchmark::kMicrosecond);

// [SECTION] The Character panel

/// A story of `chars` characters threaded through a frame on each of `pages` pages, all of it
/// selected; true when every command succeeded.
bool long_story(app_ui::VellumtroveApp& app, std::size_t pages, std::size_t chars) {
  std::string text;
  text.reserve(chars + 64);
  while (text.size() < chars) text += "The quick brown fox jumps over the lazy dog. ";
  text.resize(chars);
  const Json rect{36, 36, 576, 756};
  const auto made = app.run("file.new", Json{{"preset", "Letter"}, {"facingPages", false}});
  auto frame = app.run("frame.create", Json{{"spread", 0}, {"rect", rect}, {"content", "text"}, {"text", text}});
  if (!made || !frame) return false;
  std::uint64_t last = (*frame).at("id").get<std::uint64_t>();
  for (std::size_t k = 1; k < pages; ++k) {
    if (!app.run("layout.pages.insert", Json::object())) return false;
    const auto threaded = app.run("text.thread", Json{{"from", last}, {"rect", rect}, {"spread", k}});
    if (!threaded) return false;
    last = (*threaded).at("to").get<std::uint64_t>();
  }
  app.session.finish_pending();
  return true;
}

/// Selects the whole of the story `frame` holds.
void select_story(app_ui::VellumtroveApp& app) {
  doc::Selection& sel = app.session.active()->selection;
  if (!sel.items.empty()) {
    const doc::Item* item = app.session.active()->doc->item(sel.items.front());
    if (item && item->text_frame()) sel.text = doc::TextSel::caret(item->text_frame()->story, 0);
  }
  if (sel.text) (void)app.run("edit.selectAll", Json::object());
}

struct CharacterBench {
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};
  ui::testing::Harness h;
  /// With `paragraph`, the Paragraph panel and the Paragraph section too, each in its own area.
  void frame(bool paragraph = false) {
    h.frame({}, [&] {
      ui::Area area{h.tk, {{0, 0}, {300, 700}}};
      app_ui::panels::properties::text::character_panel(app, area);
      if (!paragraph) return;
      ImGui::BeginChild("paragraph_panel", {300, 400});
      ui::Area beside{h.tk, {{300, 0}, {600, 400}}};
      app_ui::panels::properties::text::paragraph_panel(app, beside);
      ImGui::EndChild();
      ImGui::BeginChild("paragraph_section", {300, 300});
      app_ui::panels::properties::text::paragraph_section(app, h.tk);
      ImGui::EndChild();
    });
  }
};

/// One frame of a drag (`preview`) or of the same change committed, the weight stepping 400..899.
void drag_or_commit(benchmark::State& state, bool preview) {
  CharacterBench b;
  b.app.state.language = "";
  if (!long_story(b.app, 50, 50 * 3000)) {
    state.SkipWithError("the story could not be built");
    return;
  }
  select_story(b.app);
  (void)b.app.run("type.char", Json{{"attrs", {{"fontFamily", "Inter Display"}, {"fontStyle", "Regular"}}}});
  b.app.session.finish_pending();
  b.frame();
  const std::optional<Json> attrs = app_ui::panels::text_attrs(b.app);
  if (!attrs || (*attrs)["chars"]["fontFamily"] != "Inter Display") {
    state.SkipWithError("the story is not in the variable face");
    return;
  }
  state.counters["pages"] = double(b.app.session.active()->doc->page_count());
  int w = 400;
  for (auto _ : state) {
    w = w >= 899 ? 400 : w + 1;
    Json params{{"attrs", {{"fontStyle", fmt::format("Regular {{wght:{}}}", w)}}}};
    if (preview) (void)b.app.live_preview("Variable Font", "type.char", std::move(params));
    else (void)b.app.run("type.char", std::move(params));
    b.app.session.finish_pending();
    b.frame();
  }
  if (preview) b.app.end_live_preview();
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_WeightDragFrame(benchmark::State& state) { drag_or_commit(state, true); }
void BM_WeightCommitFrame(benchmark::State& state) { drag_or_commit(state, false); }
BENCHMARK(BM_WeightDragFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeightCommitFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A story of 200,000 characters whose size alternates every 1,000 characters, a range in its
/// middle selected.
void mixed_runs(app_ui::VellumtroveApp& app) {
  if (!long_story(app, 1, 200000)) return;
  select_story(app);
  doc::TextSel& sel = *app.session.active()->selection.text;
  for (std::size_t at = 0; at < 200000; at += 2000) {
    sel.anchor = at;
    sel.focus = at + 1000;
    (void)app.run("type.char", Json{{"attrs", {{"size", 14}}}});
  }
  sel.anchor = 100500;
  sel.focus = 101500;
  app.session.finish_pending();
}

void BM_CharacterFrameMemoHit(benchmark::State& state) {
  CharacterBench b;
  b.app.state.language = "";
  mixed_runs(b.app);
  b.frame();
  for (auto _ : state) b.frame();
}
BENCHMARK(BM_CharacterFrameMemoHit)->Unit(benchmark::kMicrosecond);

void BM_CharacterParagraphFrameMemoHit(benchmark::State& state) {
  CharacterBench b;
  b.app.state.language = "";
  mixed_runs(b.app);
  b.frame(true);
  for (auto _ : state) b.frame(true);
}
BENCHMARK(BM_CharacterParagraphFrameMemoHit)->Unit(benchmark::kMicrosecond);

void BM_TextAttrsMemoHit(benchmark::State& state) {
  CharacterBench b;
  mixed_runs(b.app);
  (void)app_ui::panels::text_attrs(b.app);
  for (auto _ : state) benchmark::DoNotOptimize(app_ui::panels::text_attrs(b.app));
}
BENCHMARK(BM_TextAttrsMemoHit)->Unit(benchmark::kMicrosecond);

void BM_TextAttrsFresh(benchmark::State& state) {
  CharacterBench b;
  mixed_runs(b.app);
  for (auto _ : state) benchmark::DoNotOptimize(app_ui::menus::invoke::text_attrs(b.app));
}
BENCHMARK(BM_TextAttrsFresh)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt
