#pragma once
// The main-window object over the program's registry with a new Letter document in points, for
// the style dialog tests: the open dialog, one frame of its body, and a text frame to select in.

#include <string_view>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs::style::testing {

struct Program {
  app_ui::kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  ui::testing::Harness h;

  Program() {
    EXPECT_TRUE(app.run("file.new", base::json::Value{{"preset", "Letter"}, {"units", "points"}}));
  }
  const doc::Styles& styles() { return *app.session.active()->doc->styles; }
  Dialog& d() { return *app.dialog; }
  void frame() {
    h.frame({}, [&] {
      if (d().id == k_paragraph_dialog)
        paragraph_style_options(app, h.tk, d());
      else
        character_style_options(app, h.tk, d());
    });
  }
  void steps(std::string_view json) { f.steps(json); }
  /// Draws `layout` until it settles, then clicks the centre of the field it recorded as `id`; false when it
  /// recorded none.
  template <class Layout>
  bool click_shown(std::string_view id, Layout layout) {
    std::optional<ui::Vec2> at;
    // A table settles its columns in the frame after the first.
    h.frame({}, layout);
    h.frame({}, [&] {
      layout();
      for (const control::ShownField& s : control::shown_fields_of_pass(h.tk))
        if (s.id == id) at = ui::Vec2{(s.rect.min.x + s.rect.max.x) / 2, (s.rect.min.y + s.rect.max.y) / 2};
    });
    if (!at) return false;
    h.frame({ui::testing::move_to(*at)}, layout);
    h.frame({ui::testing::press(*at)}, layout);
    h.frame({ui::testing::release(*at)}, layout);
    h.frame({}, layout);
    return true;
  }
  /// A text frame on the first spread holding `text`, with all of it selected; its story.
  doc::StoryId selected_text(std::string_view text) {
    const auto made = app.run(
        "frame.create",
        base::json::Value{
            {"spread", 0}, {"rect", {100, 100, 400, 400}}, {"content", "text"}, {"text", std::string(text)}});
    EXPECT_TRUE(made);
    const doc::ItemId id{(*made)["id"].get<std::uint64_t>()};
    const doc::StoryId story = app.session.active()->doc->item(id)->text_frame()->story;
    app.session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 0, text.size(), {}, {}});
    return story;
  }
};

}  // namespace vt::app_ui::dialogs::style::testing
