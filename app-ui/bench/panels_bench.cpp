// The Links panel's frame over 2,000 links, with the rows kept (the clock still) and with them read
// again each frame (the clock half a second on), and the Preflight panel's frame, which runs the
// check every time it is drawn, over a 100-page document with 500 placed images and 100 stories:
// unchanged (the check answers from its own memo) and in the frame after an edit.
// Headless toolkit; the goal is under 16 ms a frame. "links.list" is a stand-in answering 2,000
// rows until the engine's link family lands, so the reread figure counts the panel's side only.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/panels/properties/links/links.h"
#include "doc/asset.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "engine/command.h"
#include "engine/families.h"
#include "engine/session.h"
#include "geom/shapes.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;

constexpr std::size_t k_links = 2000, k_pages = 100, k_images_per_page = 5;

Json& rows() {
  static Json r = [] {
    Json out = Json::array();
    for (std::size_t i = 0; i < k_links; ++i)
      out.push_back(Json{{"asset", i + 1},
                         {"name", fmt::format("image-{}.jpg", i)},
                         {"path", fmt::format("/work/art/folder/image-{}.jpg", i)},
                         {"status", i % 7 == 0 ? "modified" : "ok"},
                         {"uses", Json::array({Json{{"page", std::to_string(i % 100 + 1)}, {"ppi", 96.0 + double(i % 120)}}})}});
    return out;
  }();
  return r;
}

engine::CmdResult list(engine::Session&, const Json&) { return rows(); }

const engine::Registry& registry() {
  static const engine::Registry joined = [] {
    std::vector<engine::CommandSpec> specs(engine::command_registry().specs().begin(),
                                           engine::command_registry().specs().end());
    specs.push_back({.id = "links.list", .label = "Links", .params = "{}", .run = list});
    return engine::Registry(std::move(specs));
  }();
  return joined;
}

struct Panel {
  std::shared_ptr<double> now = std::make_shared<double>(0.0);
  std::unique_ptr<app_ui::VellumtroveApp> app;
  ui::testing::Harness h;
  explicit Panel(bool images) {
    app_ui::AppSeams seams = app_ui::default_app_seams();
    seams.now_ms = [n = now] { return *n; };
    app = std::make_unique<app_ui::VellumtroveApp>(registry(), engine::program_seams(), app_ui::Services{}, std::move(seams));
    app->state.language = "";
    (void)app->run("file.new", Json{{"width", 612}, {"height", 792}, {"pages", images ? k_pages : 1},
                                    {"facingPages", false}, {"units", "points"}});
    if (images) fill();
  }
  void fill() {
    doc::Document d = *app->session.active()->doc;
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = "photo.jpg";
    a.mime = "image/jpeg";
    a.pixels = std::array<std::uint32_t, 2>{600, 600};
    const doc::AssetId asset = d.add_asset(std::move(a));
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    for (std::size_t s = 0; s < d.spreads->size(); ++s) {
      (void)d.add_text_frame(doc::SpreadRef::doc_spread(s), {54, 72}, {558, 300}, d.default_layer(),
                             "A paragraph of body text set in a frame of its own on every page.", format);
      for (std::size_t i = 0; i < k_images_per_page; ++i) {
        const double x = 54 + 100.0 * double(i);
        doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                         geom::shapes::rectangle({x, 400, x + 96, 496}));
        doc::Graphic g;
        g.asset = asset;
        g.size = {96, 96};
        item.content.kind = g;
        (void)d.insert_item(doc::SpreadRef::doc_spread(s), std::move(item));
      }
    }
    app->session.active()->doc = base::Shared<doc::Document>(std::move(d));
    app->session.active()->bump_revision();
  }
  template <class Draw>
  void frame(Draw draw) {
    h.frame({}, [&] {
      ui::Area area{h.tk, {{0, 0}, {320, 600}}};
      draw(*app, area);
    });
  }
};

void BM_LinksPanelFrame(benchmark::State& state) {
  Panel p(false);
  const bool reread = state.range(0) != 0;
  p.frame(app_ui::panels::properties::links::links_panel);
  const std::uint64_t before = app_ui::panels::properties::links::link_reads();
  for (auto _ : state) {
    if (reread) *p.now += 600.0;
    p.frame(app_ui::panels::properties::links::links_panel);
  }
  state.counters["reads"] = double(app_ui::panels::properties::links::link_reads() - before);
}
BENCHMARK(BM_LinksPanelFrame)->ArgName("reread")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PreflightPanelFrame(benchmark::State& state) {
  Panel p(true);
  p.frame(app_ui::panels::properties::links::preflight_panel);
  for (auto _ : state) p.frame(app_ui::panels::properties::links::preflight_panel);
  state.counters["findings"] = double(engine::cmd::preflight::check(p.app->session, 150).size());
}
BENCHMARK(BM_PreflightPanelFrame)->Unit(benchmark::kMillisecond);

// The frame after an edit: a new document value, so the check works everything out again.
void BM_PreflightPanelFrameAfterEdit(benchmark::State& state) {
  Panel p(true);
  p.frame(app_ui::panels::properties::links::preflight_panel);
  for (auto _ : state) {
    state.PauseTiming();
    engine::DocState& s = *p.app->session.active();
    s.doc = base::Shared<doc::Document>(doc::Document(*s.doc));
    s.bump_revision();
    state.ResumeTiming();
    p.frame(app_ui::panels::properties::links::preflight_panel);
  }
}
BENCHMARK(BM_PreflightPanelFrameAfterEdit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
