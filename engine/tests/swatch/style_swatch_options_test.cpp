// "swatch.options": the locked rules, the value changes each kind of swatch allows, naming by
// value, and every use following a rename.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "color/swatch.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/families/color_kit.h"

namespace vt::engine::cmd::style {
namespace {
using color::Color;

// Runs one script of swatch edits against a single document and then checks every place that
// refers to a swatch by name. The setup points an item's fill and stroke, the colour for new
// shapes, a gradient stop and the pending typing format at swatches. The script first tries mostly
// refused edits, then edits that build on each other, so later lines use the names earlier ones
// produced. The checks at the end see only the final state.
TEST(SwatchOptions, RenamesRecolorsAndFollowsEveryUse) {
  ColorStage s;
  const doc::ItemId box = s.rect({0, 0, 10, 10});
  s.change([&](doc::Document& d) {
    auto& list = d.swatches_mut();
    list.push_back(color::Swatch::color("Sea", Color::rgb(0, 0, 1)));
    // Unlike the swatches built the same way below, this one has its second flag false; its name
    // spells out its value, and the script expects that name to change with the colour.
    list.push_back(color::Swatch{"R=255 G=0 B=0", color::SwatchColor{Color::rgb(1, 0, 0)}, false, false, false});
    list.push_back(color::Swatch{"Sea 40", color::SwatchTint{"Sea", 0.4f}, false, true, false});
    list.push_back(color::Swatch::color("Taken", Color::rgb(0, 1, 0)));
    color::Gradient g = color::Gradient::default_gradient();
    // A stop holds a swatch name and its own copy of the colour, so a rename has to reach the
    // first and a recolour both. The copy starts equal to Sea's blue.
    g.stops[1].swatch = "Sea";
    g.stops[1].color = Color::rgb(0, 0, 1);
    list.push_back(color::Swatch{"Fade", color::SwatchGradient{g}, false, true, false});
    d.item_mut(box)->fill.make_mut().swatch = "Sea";
    d.item_mut(box)->stroke.make_mut().swatch = "R=255 G=0 B=0";
    d.settings.new_object.fill = "Sea";
  });
  auto typing = std::make_shared<TypingFormat>();
  typing->attrs.set_fill("Sea");
  typing->doc_view = s.state().view_id;
  s.session.typing_format = typing;
  // Order matters here. Parameters are checked before the swatch is looked up: "Nope" with tint
  // 1.5 reports the tint, and only without one the missing swatch. Names are trimmed first, so "
  // " counts as empty and " Taken " collides. Giving "[Paper]" its own name is no rename. "Sea 40"
  // moves to the base "Taken" before "Sea" is renamed. "Sea" then becomes "Ocean", and last "R=0
  // G=255 B=0", as nameWithValue wins over "to".
  const auto ran = s.run(R"~(swatch.options {"$expect": {"error": "invalid parameters for `swatch.options`: missing name"}}
swatch.options {"name": "Sea", "color": "orange", "$expect": {"error": "invalid parameters for `swatch.options`: bad color"}}
swatch.options {"name": "Nope", "tint": 1.5, "$expect": {"error": "invalid parameters for `swatch.options`: tint is 0–1"}}
swatch.options {"name": "Nope", "tint": "0.5", "$expect": {"error": "invalid parameters for `swatch.options`: tint is 0–1"}}
swatch.options {"name": "Nope", "$expect": {"error": "invalid parameters for `swatch.options`: no swatch `Nope`"}}
swatch.options {"name": "[Paper]", "color": [255, 250, 240], "to": "[Paper]", "$expect": {"result": {"name": "[Paper]"}}}
swatch.options {"name": "[Paper]", "to": "Page", "$expect": {"error": "invalid parameters for `swatch.options`: `[Paper]` can't be renamed"}}
swatch.options {"name": "[Black]", "nameWithValue": true, "$expect": {"error": "invalid parameters for `swatch.options`: `[Black]` can't be renamed"}}
swatch.options {"name": "[Black]", "color": "#000", "$expect": {"error": "invalid parameters for `swatch.options`: `[Black]` can't be edited"}}
swatch.options {"name": "[Paper]", "spot": true, "$expect": {"error": "invalid parameters for `swatch.options`: `[Paper]` can't be edited"}}
swatch.options {"name": "Sea", "tint": 0.5, "$expect": {"error": "invalid parameters for `swatch.options`: only tint swatches have a tint"}}
swatch.options {"name": "Sea 40", "color": "red", "$expect": {"error": "invalid parameters for `swatch.options`: a tint swatch takes its colour from its base"}}
swatch.options {"name": "Sea 40", "base": "Fade", "$expect": {"error": "invalid parameters for `swatch.options`: `Fade` isn't a color swatch"}}
swatch.options {"name": "Sea 40", "base": "Sea 40", "$expect": {"error": "invalid parameters for `swatch.options`: `Sea 40` isn't a color swatch"}}
swatch.options {"name": "Fade", "spot": false, "$expect": {"error": "invalid parameters for `swatch.options`: `Fade` only takes a name here"}}
swatch.options {"name": "Sea", "to": "   ", "$expect": {"error": "invalid parameters for `swatch.options`: a swatch needs a name"}}
swatch.options {"name": "Sea", "to": " Taken ", "$expect": {"error": "invalid parameters for `swatch.options`: a swatch named `Taken` exists"}}
swatch.options {"name": "Sea 40", "tint": -0.0, "base": "Taken", "$expect": {"result": {"name": "Sea 40"}}}
swatch.options {"name": "Sea", "to": " Ocean ", "color": "#00ff00", "spot": true, "$expect": {"result": {"name": "Ocean"}}}
swatch.options {"name": "R=255 G=0 B=0", "color": "#0000ff", "$expect": {"result": {"name": "R=0 G=0 B=255"}}}
swatch.options {"name": "R=0 G=0 B=255", "to": "Blueish", "$expect": {"result": {"name": "Blueish"}}}
swatch.options {"name": "Ocean", "to": "Anything", "nameWithValue": true, "$expect": {"result": {"name": "R=0 G=255 B=0"}}})~");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(std::get<color::SwatchPaper>(s.swatch("[Paper]")->value).color, Color::rgb8(255, 250, 240));
  const color::Swatch* green = s.swatch("R=0 G=255 B=0");
  ASSERT_NE(green, nullptr);
  // Naming by value clears the flag, although "Ocean" had been given as an explicit name just
  // before.
  EXPECT_FALSE(green->named);
  // Spot was set in the step that made it "Ocean"; the later naming by value leaves the colour
  // type alone.
  EXPECT_EQ(std::get<color::SwatchColor>(green->value).color_type, color::ColorType::spot);
  // An explicit "to" turns a swatch named by its value into a named one.
  EXPECT_TRUE(s.swatch("Blueish")->named);
  const auto& tint = std::get<color::SwatchTint>(s.swatch("Sea 40")->value);
  // The base was changed away from "Sea" beforehand, so the later renames of that swatch don't
  // touch it.
  EXPECT_EQ(tint.base, "Taken");
  EXPECT_EQ(tint.tint, 0.0f);
  // The item, the colours of new shapes and the gradient stop followed each rename and recolour.
  EXPECT_EQ(s.item(box).fill->swatch, "R=0 G=255 B=0");
  // Two renames in a row reached the stroke: "R=255 G=0 B=0" became "R=0 G=0 B=255" through the
  // recolour, then "Blueish".
  EXPECT_EQ(s.item(box).stroke->swatch, "Blueish");
  EXPECT_EQ(s.current().settings.new_object.fill, "R=0 G=255 B=0");
  // Read through the session, so the check holds whether the format was edited in place or
  // replaced.
  EXPECT_EQ(*s.session.typing_format->attrs.fill(), "R=0 G=255 B=0");
  const auto& stop = std::get<color::SwatchGradient>(s.swatch("Fade")->value).gradient.stops[1];
  EXPECT_EQ(stop.swatch, std::optional<std::string>("R=0 G=255 B=0"));
  // The stop's own colour went from blue to the #00ff00 given to "Sea", though "Fade" itself was
  // never edited successfully.
  EXPECT_EQ(stop.color, Color::rgb(0, 1, 0));
}

}  // namespace
}  // namespace vt::engine::cmd::style
