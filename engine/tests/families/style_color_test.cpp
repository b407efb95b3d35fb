/*
 * Checks how a colour or gradient given by value becomes a swatch in the document, and where that
 * swatch's name is then stored. Some tests call `color_swatch` or `gradient_json` directly; the
 * others send `object.color` and `object.gradient` lines to a `ColorStage` and read back items,
 * text, typing format and settings. The selection decides the target: items, a text range, a caret
 * or, with nothing selected, the colours of new shapes. Lines run in order on one document, so a
 * later line may rely on swatches an earlier one added.
 */
#include "base/json.h"
#include "engine/cmd/style/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "color/swatch.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/families/color_kit.h"

namespace vt::engine::cmd::style {
namespace {
using base::json::Value;
using color::Color;

color::Swatch hidden_color(std::string name, Color c) {
  return color::Swatch{std::move(name), color::SwatchColor{c}, false, false, true};
}

// The exact swatch first (hidden ones count), then one whose value name matches, else a new hidden
// one; spot colours, tints and other models never match.
TEST(ColorSwatch, ReusesTheExactSwatchThenAValueNameElseAddsAHiddenOne) {
  doc::Document d = kit::document("Colours");
  auto& list = d.swatches_mut();
  list = color::default_swatches();
  // The same RGB values as the first case and ahead of the hidden red in the list, so a match that
  // ignored the spot type would return this one.
  list.push_back(color::Swatch{"Spot red", color::SwatchColor{Color::rgb(1, 0, 0), color::ColorType::spot}, false,
                               true, false});
  // Its green of 0.001 is 0.255 of 255 and rounds to 0, so its value name is "R=255 G=0 B=0"
  // although the colour is not pure red.
  list.push_back(color::Swatch::color("Near red", Color::rgb(1, 0.001f, 0)));
  list.push_back(hidden_color("R=255 G=0 B=0", Color::rgb(1, 0, 0)));
  list.push_back(color::Swatch{"Tint", color::SwatchTint{"Near red", 0.5f}, false, true, false});
  // Occupies the name that pure RGB blue would get while holding a CMYK value, which forces the
  // suffix " 2" below.
  list.push_back(color::Swatch::color("R=0 G=0 B=255", Color::cmyk(1, 1, 0, 0)));
  const std::size_t before = d.swatches->size();
  struct Case {
    Color color;
    const char* name;
    bool added;
  };
  // The order counts, since the cases share one document. Grey 0.5 is 127.5 of 255 and rounds to
  // 128, so it adds "R=128 G=128 B=128". RGB 0.5 then finds that name taken by a grey and gets "
  // 2", and the last case finds the grey added two steps before.
  const Case cases[] = {
      {Color::rgb(1, 0, 0), "R=255 G=0 B=0", false},              // exact, hidden
      {Color::rgb(1, 0.001f, 0), "Near red", false},              // exact, before the other red
      {Color::rgb(1, 0.0005f, 0.0001f), "Near red", false},       // the same value name
      {Color::cmyk(1, 0, 0, 0), "C=100 M=0 Y=0 K=0", false},      // a default swatch
      {Color::cmyk(0.999f, 0, 0, 0.001f), "C=100 M=0 Y=0 K=0", false},
      {Color::rgb(0, 0, 1), "R=0 G=0 B=255 2", true},             // the name is taken by a CMYK colour
      {Color::gray(0.5f), "R=128 G=128 B=128", true},             // grey is not RGB
      {Color::rgb(0.5f, 0.5f, 0.5f), "R=128 G=128 B=128 2", true},
      {Color::gray(0.5f), "R=128 G=128 B=128", false},
  };
  // Running total of expected additions; checking the size after each case also shows that a
  // reused swatch adds nothing.
  std::size_t added = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(color_swatch(d, c.color), c.name);
    added += c.added;
    ASSERT_EQ(d.swatches->size(), before + added);
    if (c.added) {
      // A new swatch goes to the end of the list and keeps the exact colour asked for, not the
      // rounded values in its name.
      const color::Swatch& s = d.swatches->back();
      EXPECT_EQ(s.name, c.name);
      EXPECT_TRUE(s.hidden);
      EXPECT_FALSE(s.named || s.locked);
      EXPECT_EQ(std::get<color::SwatchColor>(s.value), (color::SwatchColor{c.color, color::ColorType::process}));
    }
  }
}

TEST(ObjectColor, ItemsTakeOneUnnamedColourAtFullTint) {
  ColorStage s;
  const doc::ItemId a = s.rect({0, 0, 10, 10}), b = s.rect({20, 0, 30, 10});
  s.change([&](doc::Document& d) {
    // Tint and angle start at unusual values to tell them apart later: colouring resets the tint
    // to 1 but leaves the angle, and on the other item the stroke weight, as they were.
    doc::Fill& fill = d.item_mut(a)->fill.make_mut();
    fill.tint = 0.3f;
    fill.gradient_angle = 30;
    d.item_mut(b)->stroke.make_mut().weight = 4;
  });
  s.select_items({a, b});
  const std::size_t before = s.swatch_count();
  // A byte triple and a hex string of the same red lead to one swatch, and CMYK parts are
  // percentages, so 100 black finds "[Black]". The target is accepted as "Stroke" too. `$b` stands
  // for the id passed below, and `ids` takes precedence over the selection: only `b` turns blue.
  const auto ran = s.run(R"(object.color {"color": [255, 0, 0], "$expect": {"result": {"swatch": "R=255 G=0 B=0"}}}
object.color {"color": "#ff0000", "target": "Stroke", "$expect": {"result": {"swatch": "R=255 G=0 B=0"}}}
object.color {"color": {"c": 0, "m": 0, "y": 0, "k": 100}, "target": "stroke", "$expect": {"result": {"swatch": "[Black]"}}}
object.color {"color": "#0000ff", "ids": [$b], "$expect": {"result": {"swatch": "R=0 G=0 B=255"}}}
object.color {"color": "orange", "$expect": {"error": "invalid parameters for `object.color`: missing or bad color"}}
object.color {"target": "fill", "$expect": {"error": "invalid parameters for `object.color`: missing or bad color"}})",
                         {{"a", a}, {"b", b}});
  ASSERT_TRUE(ran) << ran.error();
  // Red and blue add one swatch each; the second red, the black and the two refused lines add
  // none.
  EXPECT_EQ(s.swatch_count(), before + 2);
  EXPECT_TRUE(s.swatch("R=255 G=0 B=0")->hidden);
  EXPECT_EQ(s.item(a).fill->swatch, "R=255 G=0 B=0");
  EXPECT_EQ(s.item(a).fill->tint, 1.0f);
  EXPECT_EQ(s.item(a).fill->gradient_angle, std::optional<double>(30));
  EXPECT_EQ(s.item(a).stroke->swatch, "[Black]");
  EXPECT_EQ(s.item(b).fill->swatch, "R=0 G=0 B=255");
  EXPECT_EQ(s.item(b).stroke->weight, 4);
  EXPECT_EQ(s.state().history.undo.back().label, "Apply Color");
}

TEST(ObjectColor, TextCaretAndNewObjects) {
  ColorStage s;
  const doc::ItemId box = s.rect({0, 0, 10, 10});
  // Looks at the character that follows the offset and yields null where it has no fill override.
  const auto fill_at = [&](std::size_t at) { return s.text().format_after(at).over.fill(); };
  // A range: its runs, and no item.
  s.select(0, 3);
  // Offsets 0 to 3 are coloured, so the character at 4 has no fill, and the frame around the text
  // keeps its own.
  ASSERT_TRUE(s.run(R"(object.color {"color": [0, 0, 255], "$expect": {"result": {"swatch": "R=0 G=0 B=255"}}})"));
  ASSERT_NE(fill_at(0), nullptr);
  EXPECT_EQ(*fill_at(0), "R=0 G=0 B=255");
  EXPECT_EQ(*s.text().format_after(0).over.fill_tint(), 1.0f);
  EXPECT_EQ(fill_at(4), nullptr);
  EXPECT_EQ(s.item(s.frame).fill->swatch, "[None]");
  // The frame with "text": its whole story, strokes this time.
  s.select_items({s.frame});
  const std::string frame_stroke = s.item(s.frame).stroke->swatch;
  // With a frame selected, `text` sends the colour to the story inside instead of to the frame's
  // own stroke, which is compared with the name saved above. The plain box below has no text to
  // take it and is refused.
  ASSERT_TRUE(s.run(R"(object.color {"color": [0, 255, 0], "text": true, "target": "stroke"})"));
  EXPECT_EQ(*s.text().format_after(6).over.stroke(), "R=0 G=255 B=0");
  EXPECT_EQ(s.item(s.frame).stroke->swatch, frame_stroke);
  s.select_items({box});
  ASSERT_TRUE(s.run(R"(object.color {"color": [0, 255, 0], "text": true, "$expect": {"error": "invalid parameters for `object.color`: select the text to colour"}})"));
  // A caret: the swatch is made in the document, the colour waits in the typing format.
  s.select(2, 2);
  // Counted before the command to show that colouring at a caret leaves the story's runs alone.
  const std::size_t runs_before = s.text().runs().size();
  // The hex pairs 12, 34 and 56 are 18, 52 and 86 in decimal, which gives the swatch its name.
  ASSERT_TRUE(s.run(R"(object.color {"color": "#123456", "$expect": {"result": {"swatch": "R=18 G=52 B=86"}}})"));
  EXPECT_TRUE(s.swatch("R=18 G=52 B=86")->hidden);
  const TypingFormat* typing = text::typing_format(s.session);
  ASSERT_NE(typing, nullptr);
  ASSERT_NE(typing->attrs.fill(), nullptr);
  EXPECT_EQ(*typing->attrs.fill(), "R=18 G=52 B=86");
  EXPECT_EQ(*typing->attrs.fill_tint(), 1.0f);
  EXPECT_EQ(s.text().runs().size(), runs_before);
  EXPECT_EQ(s.state().history.undo.back().label, "Apply Color");
  // The waiting colour reaches the story only now: the inserted "Z" stands at the caret's offset 2
  // and takes its fill from the typing format.
  ASSERT_TRUE(s.run(R"(text.insert {"text": "Z"})"));
  EXPECT_EQ(*fill_at(2), "R=18 G=52 B=86");
  // Nothing selected: the colours of new shapes.
  s.state().selection = {};
  ASSERT_TRUE(s.run(R"(object.color {"color": [255, 0, 0], "$expect": {"result": {"swatch": "R=255 G=0 B=0", "newObject": true}}}
object.color {"color": [0, 0, 255], "target": "stroke", "$expect": {"result": {"swatch": "R=0 G=0 B=255", "newObject": true}}})"));
  EXPECT_EQ(s.current().settings.new_object.fill, "R=255 G=0 B=0");
  EXPECT_EQ(s.current().settings.new_object.stroke, "R=0 G=0 B=255");
  // No colour is passed here, so the shape can only get its fill and stroke from the settings
  // changed just before.
  const CmdResult made = s.session.execute("frame.create", kit::json_of(R"({"rect": [0, 0, 5, 5], "content": "unassigned"})"));
  ASSERT_TRUE(made) << made.error().text();
  const doc::Item& shape = s.item(doc::ItemId{(*made)["id"].get<std::uint64_t>()});
  EXPECT_EQ(shape.fill->swatch, "R=255 G=0 B=0");
  EXPECT_EQ(shape.stroke->swatch, "R=0 G=0 B=255");
}

Value json(std::string_view text) { return kit::json_of(text); }

TEST(ObjectGradient, StopsKindAndReverse) {
  ColorStage s;
  const doc::ItemId a = s.rect({0, 0, 10, 10}), b = s.rect({0, 0, 10, 10}), c = s.rect({0, 0, 10, 10});
  color::Gradient named = color::Gradient::default_gradient();
  // A red first stop makes "Sunset" lopsided, so that reversing it gives a different gradient.
  named.stops[0].color = Color::rgb(1, 0, 0);
  s.change([&](doc::Document& d) {
    d.swatches_mut().push_back(color::Swatch{"Sunset", color::SwatchGradient{named}, false, true, false});
    d.item_mut(c)->fill.make_mut().swatch = "Sunset";
  });
  s.select_items({a, b});
  // Stops come back sorted by location, 20 before 80, with a midpoint of 95 limited to 87 and
  // omitted values filled in as opacity 100 and midpoint 50. In a stop with both, the colour wins
  // over the swatch name, which is why naming the gradient "Sunset" passes there but fails when it
  // stands alone. Unlike the target of `object.color`, the kind is matched by case.
  const auto ran = s.run(R"(object.gradient {"stops": [{"location": 80, "color": "#0000ff", "opacity": 50}, {"location": 20, "color": [255, 0, 0], "midpoint": 95}], "$expect": {"result": {"swatch": "Gradient", "kind": "linear", "stops": [{"location": 20.0, "color": "#ff0000", "opacity": 100, "midpoint": 87}, {"location": 80.0, "color": "#0000ff", "opacity": 50, "midpoint": 50}]}}}
object.gradient {"kind": "radial", "target": "stroke", "$expect": {"at": {"/swatch": "Gradient 2", "/kind": "radial", "/stops/0/color": "#ffffff"}}}
object.gradient {"stops": [{"swatch": "Sunset", "color": [0, 255, 0]}, {"location": 33.33, "swatch": "[Black]"}], "ids": [$a], "$expect": {"at": {"/stops/0/color": "#00ff00", "/stops/1/location": 33.3, "/stops/1/swatch": "[Black]"}}}
object.gradient {"stops": [{"color": "red"}], "$expect": {"error": "invalid parameters for `object.gradient`: a gradient needs at least two stops"}}
object.gradient {"stops": [{"swatch": "Sunset"}, {"color": "red"}], "$expect": {"error": "invalid parameters for `object.gradient`: `Sunset` isn't a color swatch"}}
object.gradient {"stops": [{"opacity": 5}, {"color": "red"}], "$expect": {"error": "invalid parameters for `object.gradient`: a stop needs a color or a swatch"}}
object.gradient {"kind": "Radial", "$expect": {"error": "invalid parameters for `object.gradient`: unknown kind Radial"}}
object.gradient {"target": "both", "$expect": {"error": "invalid parameters for `object.gradient`: unknown target both"}})",
                         {{"a", a}});
  ASSERT_TRUE(ran) << ran.error();
  // The second item made the same gradient as the first: one swatch, hidden and unnamed.
  EXPECT_EQ(s.item(b).fill->swatch, "Gradient");
  EXPECT_TRUE(s.swatch("Gradient")->hidden);
  EXPECT_FALSE(s.swatch("Gradient")->named);
  EXPECT_EQ(s.item(a).stroke->swatch, "Gradient 2");
  // This is the gradient of the third line, which went to `a` alone. The first stop kept no swatch
  // name because its colour won; the second carries the CMYK value of "[Black]" along with the
  // name.
  const auto& own = std::get<color::SwatchGradient>(s.swatch(s.item(a).fill->swatch)->value).gradient;
  EXPECT_EQ(own.stops[0].swatch, std::nullopt);
  EXPECT_EQ(own.stops[1].color, Color::cmyk(0, 0, 0, 1));
  // An angle alone keeps a named gradient swatch; turning it round makes an unnamed one, and
  // turning that round again finds the named one.
  s.select_items({c});
  // "Gradient", "Gradient 2" and the one made for `a` already exist, so the reversed copy becomes
  // "Gradient 4". The red first stop of "Sunset" is now its last.
  ASSERT_TRUE(s.run(R"(object.gradient {"angle": 45, "$expect": {"at": {"/swatch": "Sunset"}}}
object.gradient {"reverse": true, "$expect": {"at": {"/swatch": "Gradient 4", "/stops/1/color": "#ff0000"}}}
object.gradient {"reverse": true, "$expect": {"at": {"/swatch": "Sunset"}}})"));
  EXPECT_EQ(s.item(c).fill->gradient_angle, std::optional<double>(45));
  EXPECT_EQ(s.item(c).fill->swatch, "Sunset");
  // Nothing to edit: null.
  EXPECT_EQ(apply_gradient(s.session, json(R"({"ids": [999999]})")).value_or(Value("failed")), Value());
}

// A dragged vector is stored in the item's own coordinates: mapped back through the item and its
// group, it is the drag.
TEST(ObjectGradient, TheDragVectorOfARotatedItemInAGroupMapsBackToTheDrag) {
  ColorStage s;
  // In a product the right-hand factor acts first: the item is turned by 30 degrees and then
  // moved.
  const geom::Affine own = geom::Affine::translate({5, 7}) * geom::Affine::rotate(std::numbers::pi / 6);
  // Different scales in x and y, applied before the turn, make the order of the factors matter;
  // swapped or skipped transforms would miss the drag.
  const geom::Affine outer = geom::Affine::translate({40, 30}) * geom::Affine::rotate(-std::numbers::pi / 4) *
                             geom::Affine::scale_non_uniform(2, 1.5);
  doc::Item member = s.rect_item({0, 0, 20, 10}, own);
  // Read before the item is moved into the group's list, since the moved-from item should not be
  // relied on afterwards.
  const doc::ItemId id = member.id;
  std::vector<doc::Item> members;
  members.push_back(std::move(member));
  s.put(s.group_item(std::move(members), outer));
  s.select_items({id});
  // The same numbers as in the script line below; the two must be changed together.
  const geom::Point from{12.5, 40.25}, to{70, -3};
  ASSERT_TRUE(s.run(R"(object.gradient {"from": [12.5, 40.25], "to": [70, -3], "angle": 10})"));
  const doc::Fill& fill = s.item(id).fill;
  ASSERT_TRUE(fill.gradient_vector);
  EXPECT_EQ(fill.gradient_angle, std::optional<double>(10));
  // From the item's own coordinates through the item and then the group, the reverse of the
  // mapping the command has to do.
  const geom::Affine full = outer * own;
  // The vector holds start x, start y, end x and end y.
  const auto& v = *fill.gradient_vector;
  const geom::Point start = full.apply({v[0], v[1]}), end = full.apply({v[2], v[3]});
  EXPECT_NEAR(start.x, from.x, 1e-9);
  EXPECT_NEAR(start.y, from.y, 1e-9);
  EXPECT_NEAR(end.x, to.x, 1e-9);
  EXPECT_NEAR(end.y, to.y, 1e-9);
  // A drag of no length (a millionth of a point in the item's own units) leaves the vector; a
  // little more sets it; an angle alone clears it.
  const auto kept = fill.gradient_vector;
  // The group scales by 1.5 to 2, so this drag of 0.0000001 shrinks to at most about 0.00000007 in
  // the item's units, below the limit of 0.000001. The next drag of 0.00001 still measures at
  // least 0.000005 there and counts.
  ASSERT_TRUE(s.run(R"(object.gradient {"from": [3, 3], "to": [3, 3.0000001]})"));
  EXPECT_EQ(s.item(id).fill->gradient_vector, kept);
  ASSERT_TRUE(s.run(R"(object.gradient {"from": [3, 3], "to": [3, 3.00001]})"));
  ASSERT_TRUE(s.item(id).fill->gradient_vector);
  EXPECT_NE(s.item(id).fill->gradient_vector, kept);
  ASSERT_TRUE(s.run(R"(object.gradient {"angle": 0})"));
  EXPECT_EQ(s.item(id).fill->gradient_vector, std::nullopt);
}

TEST(GradientJson, RoundsLocationsToATenthAndTheRestToWholePercent) {
  color::Gradient g;
  g.kind = color::GradientKind::radial;
  // Location 0.12345 is 12.345 percent and becomes 12.3, while opacity 0.006 becomes 1 and
  // midpoint 0.135 becomes 14. Just below the end, 0.99949 gives 99.9 and 0.994 gives 99, so
  // neither is pushed up to 100. Grey 1 is full ink and comes out black, where RGB 1 is white. The
  // second stop names no swatch, so its JSON has no such key.
  g.stops = {{0.12345f, Color::gray(1), 0.006f, 0.135f, "Ink"}, {0.99949f, Color::rgb(1, 1, 1), 0.994f, 0.5f, {}}};
  const Value got = gradient_json("G", g);
  EXPECT_EQ(got, json(R"({"swatch": "G", "kind": "radial", "stops": [
      {"location": 12.3, "color": "#000000", "opacity": 1, "midpoint": 14, "swatch": "Ink"},
      {"location": 99.9, "color": "#ffffff", "opacity": 99, "midpoint": 50}]})"));
}

}  // namespace
}  // namespace vt::engine::cmd::style
