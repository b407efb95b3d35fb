// The six colour commands through `VellumtroveApp::run` on the program's registry and a real
// session: what each sends for objects and for text, the remembered colour and gradient with their
// fallbacks, the front paint switched by the toggle, and one undo step per command.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/app/app.h"
#include "app-ui/chrome/controls/color_target.h"
#include "app-ui/kit/dialog/picker_fields.h"
#include "app-ui/tests/panel_kit.h"
#include "app-ui/chrome/toolbar/proxy.h"
#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::toolbar {
namespace {

using Json = base::json::Value;

struct Fixture {
  kit::PanelKit k;
  doc::ItemId rect{}, frame{};
  Fixture() {
    connect(k.app.seams);
    k.open_swatch_document();
    frame = k.text_frame({300, 100, 500, 300}, "ab");
    rect = k.rectangle({100, 100, 200, 200});
    (void)k.take_runs();
  }
  const doc::Item& item(doc::ItemId id) { return *k.app.session.active()->doc->item(id); }
  std::string fill(doc::ItemId id) { return item(id).fill->swatch; }
  std::string stroke(doc::ItemId id) { return item(id).stroke->swatch; }
  /// The engine commands the last interface command ran, by id.
  std::vector<std::string> sent() {
    std::vector<std::string> ids;
    for (const kit::Ran& r : k.take_runs())
      if (!r.id.starts_with("color.")) ids.push_back(r.id);
    return ids;
  }
  Json run(std::string_view id) {
    const auto out = k.app.run(id, Json::object());
    EXPECT_TRUE(out) << id << ": " << (out ? "" : out.error());
    return out ? *out : Json(nullptr);
  }
  void remove_gradients() {
    engine::DocState* state = k.app.session.active();
    state->doc.make_mut().swatches.make_mut().erase_if(
        [](const color::Swatch& s) { return std::holds_alternative<color::SwatchGradient>(s.value); });
    state->bump_revision();
  }
};

TEST(ColorCommands, NoneColourSwapAndDefaultOnTheFrontPaintOfTheSelectedObjects) {
  Fixture f;
  // Fill in front: "[None]" goes to the fill.
  (void)f.k.app.run("object.fill", Json{{"swatch", "Brand Red"}});
  (void)f.k.take_runs();
  f.run("color.applyNone");
  EXPECT_EQ(f.sent(), std::vector<std::string>{"object.fill"});
  EXPECT_EQ(f.fill(f.rect), "[None]");
  // The toggle brings the stroke to the front, and the colour goes there: black before any other.
  EXPECT_EQ(f.run("color.toggleFillStroke"), (Json{{"strokeFront", true}}));
  f.run("color.applyColor");
  EXPECT_EQ(f.sent(), std::vector<std::string>{"object.stroke"});
  EXPECT_EQ(f.stroke(f.rect), "[Black]");
  // A swatch applied elsewhere is the next colour; once deleted, black again.
  (void)panels::apply_swatch(f.k.app, false, "Brand Blue");
  f.run("color.applyNone");
  EXPECT_EQ(f.stroke(f.rect), "[None]");
  f.run("color.applyColor");
  EXPECT_EQ(f.stroke(f.rect), "Brand Blue");
  ASSERT_TRUE(f.k.app.run("swatch.delete", Json{{"name", "Brand Blue"}}));
  f.run("color.applyColor");
  EXPECT_EQ(f.stroke(f.rect), "[Black]");
  EXPECT_EQ(f.run("color.toggleFillStroke"), (Json{{"strokeFront", false}}));
  // Swap trades the two; default gives no fill and a black stroke.
  (void)f.k.app.run("object.fill", Json{{"swatch", "Brand Red"}});
  (void)f.k.take_runs();
  f.run("color.swapFillStroke");
  EXPECT_EQ(f.sent(), std::vector<std::string>{"object.swapFillStroke"});
  EXPECT_EQ(f.fill(f.rect), "[Black]");
  EXPECT_EQ(f.stroke(f.rect), "Brand Red");
  f.run("color.defaultFillStroke");
  EXPECT_EQ(f.sent(), std::vector<std::string>{"object.defaultFillStroke"});
  EXPECT_EQ(f.fill(f.rect), "[None]");
  EXPECT_EQ(f.stroke(f.rect), "[Black]");
}

TEST(ColorCommands, TheGradientIsRememberedThenReusedAndTheDocumentsFirstComesBeforeANewOne) {
  Fixture f;
  // The document's first gradient swatch, with none remembered.
  const Json first = f.run("color.applyGradient");
  EXPECT_EQ(f.fill(f.rect), "Sky");
  EXPECT_EQ(f.k.app.state.last_gradient, "Sky") << first.dump();
  // Without any gradient swatch: a new white-to-black gradient on the front paint, remembered.
  f.remove_gradients();
  f.k.app.state.last_gradient.reset();
  (void)f.k.take_runs();
  const Json made = f.run("color.applyGradient");
  const std::vector<kit::Ran> runs = f.k.take_runs();
  ASSERT_GE(runs.size(), 1u);
  EXPECT_EQ(runs.front().id, "object.gradient");
  EXPECT_EQ(runs.front().params["target"], "fill");
  EXPECT_EQ(runs.front().params["stops"][1]["color"], "#000000");
  ASSERT_TRUE(made.is_object() && made["swatch"].is_string()) << made.dump();
  const std::string swatch = made["swatch"];
  EXPECT_EQ(f.k.app.state.last_gradient, swatch);
  // The next one on another object applies that swatch, with no new gradient made.
  const doc::ItemId other = f.k.rectangle({220, 100, 260, 140});
  (void)f.k.take_runs();
  f.run("color.applyGradient");
  EXPECT_EQ(f.sent(), std::vector<std::string>{"object.fill"});
  ASSERT_TRUE(f.k.app.session.active()->doc->swatch(swatch)) << "the new gradient is a swatch of the document";
  EXPECT_EQ(f.fill(other), swatch);
  // Failures: text without any gradient swatch, and no document.
  f.remove_gradients();
  f.k.app.state.last_gradient.reset();
  f.k.app.state.formatting_affects_text = true;
  f.k.select({f.frame});
  const auto text = f.k.app.run("color.applyGradient", Json::object());
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "no gradient to apply yet: make one in the Gradient panel");
  kit::PanelKit empty;
  connect(empty.app.seams);
  const auto none = empty.app.run("color.applyGradient", Json::object());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no document");
}

TEST(ColorCommands, FormattingAffectsTextSendsTheTextCommands) {
  Fixture f;
  f.k.app.state.formatting_affects_text = true;
  f.k.select({f.frame});
  ASSERT_TRUE(panels::colors_affect_text(f.k.app));
  f.run("color.applyNone");
  std::vector<kit::Ran> runs = f.k.take_runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].id, "type.char");
  EXPECT_EQ(runs[0].params, (Json{{"attrs", {{"fill", "[None]"}}}}));
  f.run("color.swapFillStroke");
  EXPECT_EQ(f.sent(), std::vector<std::string>{"type.swapFillStroke"});
  f.run("color.defaultFillStroke");
  runs = f.k.take_runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].id, "type.char");
  EXPECT_EQ(runs[0].params,
            (Json{{"attrs", {{"fill", "[Black]"}, {"fillTint", 1.0}, {"stroke", "[None]"}, {"strokeTint", 1.0}}}}));
  // Off again, the same selection is an object selection.
  f.k.app.state.formatting_affects_text = false;
  f.run("color.defaultFillStroke");
  EXPECT_EQ(f.sent(), std::vector<std::string>{"object.defaultFillStroke"});
}

TEST(ColorCommands, EachIsOneUndoStep) {
  Fixture f;
  (void)f.k.app.run("object.fill", Json{{"swatch", "Brand Red"}});
  f.k.app.state.last_color = "Grey 40";
  for (const char* id : {"color.applyNone", "color.applyColor", "color.applyGradient", "color.swapFillStroke",
                         "color.defaultFillStroke"}) {
    SCOPED_TRACE(id);
    f.k.select({f.rect});
    const std::string before = f.k.document_json();
    f.run(id);
    ASSERT_NE(f.k.document_json(), before) << "the command changed nothing";
    ASSERT_TRUE(f.k.app.run("edit.undo", Json::object()));
    EXPECT_EQ(f.k.document_json(), before);
  }
}

TEST(PickerFields, TheColourModelDecidesTheValues) {
  const Json rgb = panels::swatches::picker_fields(color::Color::rgb(1.0f, 0.5f, 0.0f), false);
  EXPECT_EQ(rgb["target"], "fill");
  EXPECT_EQ(rgb["model"], "rgb");
  EXPECT_EQ(rgb["rgb"], Json::array({255.0, 127.5, 0.0}));
  EXPECT_TRUE(rgb["hex"].is_string());
  const Json cmyk = panels::swatches::picker_fields(color::Color::cmyk(0.0f, 0.25f, 1.0f, 0.5f), true);
  EXPECT_EQ(cmyk["target"], "stroke");
  EXPECT_EQ(cmyk["model"], "cmyk");
  EXPECT_EQ(cmyk["cmyk"], Json::array({0.0, 25.0, 100.0, 50.0}));
  const Json grey = panels::swatches::picker_fields(color::Color::gray(0.4f), false);
  EXPECT_EQ(grey["model"], "rgb");
  EXPECT_FALSE(grey.contains("rgb")) << "a grey is taken from its hex";
  const Json none = panels::swatches::picker_fields(std::nullopt, false);
  EXPECT_EQ(none["rgb"], Json::array({0.0, 0.0, 0.0})) << "no colour is RGB black";
}

}  // namespace
}  // namespace vt::app_ui::toolbar
