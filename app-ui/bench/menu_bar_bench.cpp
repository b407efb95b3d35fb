// Frames of the in-window menus on the desktop toolkit over a headless context: the bar with the
// Type menu open and a story of about 1 MB selected whole, the bar idle beside it, and the
// quick-apply palette over 1,000 styles that all match its query (rows, matching and drawing).

#include <string>

#include <benchmark/benchmark.h>

#include "app-ui/app/app.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/commands/menus/quick_apply.h"
#include "doc/document.h"
#include "engine/families.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace {

namespace app_ui = vt::app_ui;
namespace menus = vt::app_ui::menus;
namespace ui = vt::ui;
namespace engine = vt::engine;
using Json = vt::base::json::Value;

struct Bench {
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};
  ui::testing::Harness h;
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] {
      ui::Area area{h.tk, {{0, 0}, {800, 600}}};
      menus::bar::menu_bar(app, area);
      menus::quick_apply::palette(app, h.tk);
    });
  }
  void click_title(std::string_view english) {
    for (const auto& [title, r] : menus::bar::shown_titles(h.tk))
      if (title == english) {
        const ui::Vec2 at{(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
        frame({ui::testing::move_to(at)});
        frame({ui::testing::press(at)});
        frame({ui::testing::release(at)});
      }
  }
};

void long_story(app_ui::VellumtroveApp& app) {
  (void)app.run("file.new", Json{{"preset", "Letter"}, {"pages", 1}});
  std::string text;
  while (text.size() < (1u << 20)) text += "A paragraph of the long story, one of many thousands.\n";
  const Json made = *app.run(
      "frame.create", Json{{"spread", 0}, {"rect", {36, 36, 576, 756}}, {"content", "text"}, {"text", text}});
  engine::DocState& active = *app.session.active();
  const vt::doc::StoryId story = active.doc->item(vt::doc::ItemId{made["id"].get<std::uint64_t>()})->text_frame()->story;
  active.selection = vt::doc::Selection::of_text(vt::doc::TextSel{story, 0, text.size(), {}, {}});
}

void BM_bar_with_type_menu_open(benchmark::State& state) {
  Bench b;
  b.app.state.language = "";
  long_story(b.app);
  b.frame();
  b.frame();
  b.click_title("Type");
  b.frame();
  std::size_t entries = 0;
  for (auto _ : state) {
    b.frame();
    entries = menus::bar::shown_entries(b.h.tk).size();
  }
  state.counters["entries"] = static_cast<double>(entries);
  if (entries < 20) state.SkipWithError("the Type menu is not open");
}
BENCHMARK(BM_bar_with_type_menu_open)->Unit(benchmark::kMicrosecond);

void BM_bar_idle(benchmark::State& state) {
  Bench b;
  b.app.state.language = "";
  long_story(b.app);
  b.frame();
  for (auto _ : state) b.frame();
}
BENCHMARK(BM_bar_idle)->Unit(benchmark::kMicrosecond);

/// A document beside the built-in styles with 1,000 paragraph styles "Body Style 0" and on.
void thousand_styles(app_ui::VellumtroveApp& app) {
  vt::doc::Document d;
  vt::doc::Styles& st = d.styles.make_mut();
  st = vt::doc::Styles::builtin();
  std::vector<vt::doc::ParagraphStyle> ps(st.paragraph.items().begin(), st.paragraph.items().end());
  for (int i = 0; i < 1000; ++i) {
    vt::doc::ParagraphStyle p;
    p.name = "Body Style " + std::to_string(i);
    ps.push_back(std::move(p));
  }
  st.paragraph = vt::doc::StyleList<vt::doc::ParagraphStyle>(ps);
  app.session.add_document(engine::DocState{std::move(d)});
}

void BM_palette_thousand_styles(benchmark::State& state) {
  Bench b;
  b.app.state.language = "";
  thousand_styles(b.app);
  menus::quick_apply::open_palette(b.app);
  b.app.state.palette = "style";
  b.frame();
  b.frame();
  for (auto _ : state) b.frame();
  // Counted after the loop: the rows are the frame's own work, not to be paid twice.
  state.counters["rows"] =
      static_cast<double>(menus::quick_apply::quick_apply_items(b.app, *b.app.state.palette, false).size());
  if (!menus::quick_apply::palette_open(b.app)) state.SkipWithError("the palette closed");
}
BENCHMARK(BM_palette_thousand_styles)->Unit(benchmark::kMicrosecond);

/// The palette's rows alone: matching 1,000 styles and the commands.
void BM_palette_rows_thousand_styles(benchmark::State& state) {
  Bench b;
  thousand_styles(b.app);
  for (auto _ : state) benchmark::DoNotOptimize(menus::quick_apply::quick_apply_items(b.app, "zz", false));
}
BENCHMARK(BM_palette_rows_thousand_styles)->Unit(benchmark::kMicrosecond);

}  // namespace
