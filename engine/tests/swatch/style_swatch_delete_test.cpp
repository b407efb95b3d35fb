// "swatch.delete", "swatch.addUnnamed", the Ink Manager and the colour groups.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "color/swatch.h"
#include "doc/styles.h"
#include "engine/cmd/style/swatch_manage.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/families/color_kit.h"

namespace vt::engine::cmd::style {
namespace {
using color::Color;

/// A swatch "Brand" painting an item, a run, a paragraph style, a tint, the stroke of new shapes,
/// a gradient stop and the pending typing format, and sitting in a colour group.
struct BrandStage : ColorStage {
  doc::ItemId box;
  // The parts as percentages give the name expected once the swatch is deleted: 0.1, 0.2, 0.3 and
  // 0.4 become "C=10 M=20 Y=30 K=40".
  const Color brand = Color::cmyk(0.1f, 0.2f, 0.3f, 0.4f);

  BrandStage() {
    box = rect({0, 0, 10, 10});
    change([&](doc::Document& d) {
      auto& list = d.swatches_mut();
      list.push_back(color::Swatch{"Brand", color::SwatchColor{brand, color::ColorType::spot}, false, true, false});
      // The tint holds its base by name, so deleting "Brand" must rename the base here or the tint
      // would lose its colour.
      list.push_back(color::Swatch{"Brand 50", color::SwatchTint{"Brand", 0.5f}, false, true, false});
      color::Gradient g = color::Gradient::default_gradient();
      // A stop carries both a swatch name and a colour of its own. That is why it can let go of
      // the name later and still look the same.
      g.stops[0].swatch = "Brand";
      g.stops[0].color = brand;
      list.push_back(color::Swatch{"Fade", color::SwatchGradient{g}, false, true, false});
      d.item_mut(box)->fill.make_mut().swatch = "Brand";
      // The stroke reaches "Brand" through the tint and never names it, which makes it the
      // indirect case.
      d.item_mut(box)->stroke.make_mut().swatch = "Brand 50";
      d.story_mut(story)->format_chars(0, 6, [](doc::CharFormat& f) { f.over.set_fill("Brand"); });
      doc::ParagraphStyle branded;
      branded.name = "Branded";
      branded.chars.set_fill("Brand");
      d.styles_mut().paragraph.push_back(std::move(branded));
      d.settings.new_object.stroke = "Brand";
      // Being in a group or in the list of inks to process is bookkeeping by name. It paints
      // nothing, unlike the references above.
      d.color_groups.push_back(doc::ColorGroup{"Corporate", {"Brand", "Fade"}});
      d.inks.to_process.push_back("Brand");
    });
    select(0, 0);
    // The typing format lives in the session, not in the document, so a delete that walked the
    // document alone would miss it. `doc_view` ties it to the view that is open.
    auto typing = std::make_shared<TypingFormat>();
    typing->attrs.set_fill("Brand");
    typing->doc_view = state().view_id;
    session.typing_format = typing;
  }

  /// The swatch names the references hold, by place.
  [[nodiscard]] std::unordered_map<std::string, std::string> names() {
    // Reads the current document and session anew on each call, so it can be compared before and
    // after a command. The places must all be set, as the pointers are dereferenced unchecked. The
    // item's stroke is left out because it goes on naming "Brand 50"; what changes is that tint's
    // base.
    const doc::Document& d = current();
    return {{"item", d.item(box)->fill->swatch},
            {"run", *text().runs().front().format.over.fill()},
            {"style", *d.styles->para("Branded")->chars.fill()},
            {"tint", std::get<color::SwatchTint>(d.swatch("Brand 50")->value).base},
            {"new", d.settings.new_object.stroke},
            {"typing", *session.typing_format->attrs.fill()}};
  }
  /// The colour each reference shows.
  [[nodiscard]] std::unordered_map<std::string, std::optional<Color>> colors() {
    std::unordered_map<std::string, std::optional<Color>> out;
    // Resolves the names as they stand now, at full strength, so equal results before and after
    // mean that the look was kept even though the names differ. A name that can't be resolved
    // gives an empty value.
    for (const auto& [place, name] : names()) out[place] = current().resolve_color(name, 1.0f);
    out["item stroke"] = current().resolve_color(item(box).stroke->swatch, 1.0f);
    return out;
  }
};

TEST(SwatchDelete, AReferencedSwatchBecomesAnUnnamedColourThatKeepsEveryLook) {
  BrandStage s;
  const auto before = s.colors();
  // Without this, references that resolve to nothing both before and after would compare equal and
  // prove nothing.
  for (const auto& [place, c] : before) ASSERT_TRUE(c) << place;
  const std::size_t count = s.swatch_count();
  ASSERT_TRUE(s.run(R"(swatch.delete {"name": "Brand", "$expect": {"result": null}})"));
  EXPECT_EQ(s.colors(), before);
  // Spelled out from `brand`'s four parts; all six places in `names()` must move to this one name.
  const std::string unnamed = "C=10 M=20 Y=30 K=40";
  for (const auto& [place, name] : s.names()) EXPECT_EQ(name, unnamed) << place;
  const color::Swatch* kept = s.swatch(unnamed);
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->hidden);
  EXPECT_FALSE(kept->named);
  // The value must keep its spot type as well as its colour, or the ink would turn into a process
  // colour on delete.
  EXPECT_EQ(kept->value, (color::SwatchValue{color::SwatchColor{s.brand, color::ColorType::spot}}));
  EXPECT_EQ(s.swatch_count(), count);
  EXPECT_EQ(s.swatch("Brand"), nullptr);
  // Its ink keeps its setting; the group and the gradient stop let go of the name, the stop
  // keeping its colour.
  EXPECT_EQ(s.current().inks.to_process, std::vector<std::string>{unnamed});
  // A group drops the deleted name and doesn't take the unnamed one, while its other member stays.
  EXPECT_EQ(s.current().color_groups.front().swatches, std::vector<std::string>{"Fade"});
  const auto& stop = std::get<color::SwatchGradient>(s.swatch("Fade")->value).gradient.stops[0];
  // Both halves matter: a name left behind would tie the stop to a later "Brand", and a lost
  // colour would change the gradient.
  EXPECT_EQ(stop.swatch, std::nullopt);
  EXPECT_EQ(stop.color, s.brand);
  // A new swatch of the old name takes nothing over.
  ASSERT_TRUE(s.run(R"(swatch.create {"name": "Brand", "color": "#ff0000", "$expect": {"result": {"name": "Brand"}}})"));
  // The new "Brand" is red, so a reference still holding the old name would show red here instead
  // of the old colour.
  EXPECT_EQ(s.colors(), before);
}

TEST(SwatchDelete, MergesIntoTheUnnamedColourOfTheSameValue) {
  BrandStage s;
  s.change([&](doc::Document& d) {
    // Same name, colour and spot type as the delete would produce, and already hidden, so "Brand"
    // can merge into it and no second copy is needed.
    d.swatches_mut().push_back(
        color::Swatch{"C=10 M=20 Y=30 K=40", color::SwatchColor{s.brand, color::ColorType::spot}, false, false, true});
    // A listed swatch of that name and another value is no unnamed colour to merge into.
    d.swatches_mut().push_back(color::Swatch::color("C=10 M=20 Y=30 K=40 2", Color::rgb(0, 0, 0)));
  });
  const auto before = s.colors();
  const std::size_t count = s.swatch_count();
  ASSERT_TRUE(s.run(R"(swatch.delete {"name": "Brand"})"));
  EXPECT_EQ(s.colors(), before);
  // One fewer this time: "Brand" goes and nothing is added, where the test above kept the count.
  EXPECT_EQ(s.swatch_count(), count - 1);
  for (const auto& [place, name] : s.names()) EXPECT_EQ(name, "C=10 M=20 Y=30 K=40") << place;
  // Another value under a taken value name gets the next free one.
  s.change([&](doc::Document& d) {
    // "Other" has the colour numbers of `brand` but isn't the same swatch value as the hidden spot
    // colour, so it can't merge into it. Painting the fill of new shapes is what counts as its
    // use.
    d.swatches_mut().push_back(color::Swatch::color("Other", s.brand));
    d.settings.new_object.fill = "Other";
  });
  ASSERT_TRUE(s.run(R"(swatch.delete {"name": "Other"})"));
  // The plain name is held by the hidden spot swatch and the one ending in 2 by the listed black,
  // so 3 is the first free number.
  EXPECT_EQ(s.current().settings.new_object.fill, "C=10 M=20 Y=30 K=40 3");
  ASSERT_NE(s.swatch("C=10 M=20 Y=30 K=40 3"), nullptr);
  EXPECT_TRUE(s.swatch("C=10 M=20 Y=30 K=40 3")->hidden);
  EXPECT_EQ(s.swatch("Other"), nullptr);
}

TEST(SwatchDelete, RemovesWhatNothingUsesAndRefusesSpecialSwatches) {
  ColorStage s;
  // Neither swatch paints anything. "Loose" sits in a group and in the list of inks to process, to
  // show that these two don't count as uses.
  s.change([](doc::Document& d) {
    d.swatches_mut().push_back(color::Swatch{"Loose", color::SwatchColor{Color::rgb(0, 1, 0), color::ColorType::spot},
                                             false, true, false});
    d.swatches_mut().push_back(color::Swatch{"Spare", color::SwatchGradient{color::Gradient::default_gradient()}, false,
                                             true, false});
    d.inks.to_process.push_back("Loose");
    d.color_groups.push_back(doc::ColorGroup{"G", {"Loose"}});
  });
  const std::size_t count = s.swatch_count();
  // Special swatches are refused, but an unknown or missing name succeeds and changes nothing.
  const auto ran = s.run(R"(swatch.delete {"name": "[Paper]", "$expect": {"error": "invalid parameters for `swatch.delete`: special swatches can't be deleted"}}
swatch.delete {"name": "[None]", "$expect": {"error": "invalid parameters for `swatch.delete`: special swatches can't be deleted"}}
swatch.delete {"name": "Nobody", "$expect": {"result": null}}
swatch.delete {"$expect": {"result": null}}
swatch.delete {"name": "Loose"}
swatch.delete {"name": "Spare"})");
  ASSERT_TRUE(ran) << ran.error();
  // Both are gone for good: an unused swatch leaves no hidden one behind, so the count falls by 2.
  EXPECT_EQ(s.swatch_count(), count - 2);
  EXPECT_EQ(s.swatch("Loose"), nullptr);
  // The ink's own setting is no use of the swatch, and stays as it was.
  EXPECT_EQ(s.current().inks.to_process, std::vector<std::string>{"Loose"});
  // The group loses its member but stays in the document, empty.
  EXPECT_TRUE(s.current().color_groups.front().swatches.empty());
}

TEST(SwatchDelete, UsedGradientsAndUnnamedColoursKeepTheirLook) {
  ColorStage s;
  const doc::ItemId a = s.rect({0, 0, 10, 10});
  const doc::ItemId b = s.rect({0, 0, 10, 10});
  // One used gradient and one used colour that is hidden already: the two kinds that can't simply
  // be renamed after a new colour value.
  s.change([&](doc::Document& d) {
    d.swatches_mut().push_back(color::Swatch{"Sunset", color::SwatchGradient{color::Gradient::default_gradient()}, false,
                                             true, false});
    d.swatches_mut().push_back(color::Swatch{"R=1 G=2 B=3", color::SwatchColor{Color::rgb8(1, 2, 3)}, false, false, true});
    d.item_mut(a)->fill.make_mut().swatch = "Sunset";
    d.item_mut(b)->fill.make_mut().swatch = "R=1 G=2 B=3";
  });
  const std::size_t count = s.swatch_count();
  ASSERT_TRUE(s.run("swatch.delete {\"name\": \"Sunset\"}\nswatch.delete {\"name\": \"R=1 G=2 B=3\"}"));
  // Neither delete removes an entry: the gradient is kept under another name and the hidden colour
  // stays where it is.
  EXPECT_EQ(s.swatch_count(), count);
  // A gradient has no colour value to be named by, so its hidden form gets the plain name
  // "Gradient", and the item follows it.
  EXPECT_EQ(s.item(a).fill->swatch, "Gradient");
  EXPECT_EQ(s.swatch("Gradient")->value, (color::SwatchValue{color::SwatchGradient{color::Gradient::default_gradient()}}));
  EXPECT_TRUE(s.swatch("Gradient")->hidden);
  // Deleting an unnamed colour that is still in use leaves it as it was: same name, still hidden,
  // and the item keeps pointing at it.
  EXPECT_EQ(s.item(b).fill->swatch, "R=1 G=2 B=3");
  EXPECT_TRUE(s.swatch("R=1 G=2 B=3")->hidden);
}

TEST(SwatchAddUnnamed, ListsEveryHiddenSwatchOnce) {
  ColorStage s;
  s.change([](doc::Document& d) {
    d.swatches_mut().push_back(color::Swatch{"R=1 G=2 B=3", color::SwatchColor{Color::rgb8(1, 2, 3)}, false, false, true});
    d.swatches_mut().push_back(color::Swatch{"Gradient", color::SwatchGradient{color::Gradient::default_gradient()}, false,
                                             false, true});
  });
  // The first run shows both hidden swatches; the second finds none hidden and adds 0, so running
  // the command again is harmless.
  ASSERT_TRUE(s.run(R"(swatch.addUnnamed {"$expect": {"result": {"added": 2}}}
swatch.addUnnamed {"$expect": {"result": {"added": 0}}})"));
  EXPECT_FALSE(s.swatch("Gradient")->hidden);
  // Listing a swatch doesn't name it: `hidden` is cleared while `named` stays false.
  EXPECT_FALSE(s.swatch("R=1 G=2 B=3")->named);
}

// [SECTION] Inks

struct InkStage : ColorStage {
  // Three listed spot swatches of the same colour and a hidden fourth, "H". They can be told apart
  // by name alone, so the ink commands have to work by name.
  InkStage() {
    change([](doc::Document& d) {
      auto& list = d.swatches_mut();
      for (const char* name : {"A", "B", "C"})
        list.push_back(color::Swatch{name, color::SwatchColor{Color::cmyk(0, 1, 0, 0), color::ColorType::spot}, false,
                                     true, false});
      // Hidden from the swatch list, yet still a spot ink: `ink.list` must show it.
      list.push_back(color::Swatch{"H", color::SwatchColor{Color::rgb(1, 0, 0), color::ColorType::spot}, false, false, true});
    });
  }
};

TEST(Inks, ListsSpotInksSetsProcessAndAliasesWithoutLoops) {
  InkStage s;
  // A refused command changes nothing at all: `allToProcess: false` sent with a bad ink leaves the
  // setting true. Loops are found along the whole chain: with A to B and B to C, aliasing C to A
  // is refused. An ink follows its alias's target, so A and B read as process once C is. An
  // `alias` that is null or not a string leaves the ink without one.
  const auto ran = s.run(R"(ink.list {"$expect": {"result": {"allToProcess": false, "inks": [{"name": "A", "process": false, "alias": null}, {"name": "B", "process": false, "alias": null}, {"name": "C", "process": false, "alias": null}, {"name": "H", "process": false, "alias": null}]}}}
ink.options {"allToProcess": true, "$expect": {"result": null}}
ink.list {"$expect": {"at": {"/allToProcess": true, "/inks/0/process": true, "/inks/3/process": true}}}
ink.options {"allToProcess": false, "ink": "C=100 M=0 Y=0 K=0", "$expect": {"error": "invalid parameters for `ink.options`: `C=100 M=0 Y=0 K=0` isn't a spot ink"}}
ink.list {"$expect": {"at": {"/allToProcess": true}}}
ink.options {"allToProcess": false, "ink": "Nope", "$expect": {"error": "invalid parameters for `ink.options`: `Nope` isn't a spot ink"}}
ink.options {"ink": "A", "alias": "A", "$expect": {"error": "invalid parameters for `ink.options`: can't alias to `A`"}}
ink.options {"ink": "A", "alias": "[Black]", "$expect": {"error": "invalid parameters for `ink.options`: can't alias to `[Black]`"}}
ink.options {"allToProcess": false, "ink": "A", "alias": "B"}
ink.options {"ink": "B", "alias": "A", "$expect": {"error": "invalid parameters for `ink.options`: aliasing `B` to `A` would make a loop"}}
ink.options {"ink": "B", "alias": "C"}
ink.options {"ink": "C", "alias": "A", "$expect": {"error": "invalid parameters for `ink.options`: aliasing `C` to `A` would make a loop"}}
ink.options {"ink": "A", "alias": "C"}
ink.options {"ink": "C", "toProcess": true}
ink.options {"ink": "C", "toProcess": true}
ink.list {"$expect": {"result": {"allToProcess": false, "inks": [{"name": "A", "process": true, "alias": "C"}, {"name": "B", "process": true, "alias": "C"}, {"name": "C", "process": true, "alias": null}, {"name": "H", "process": false, "alias": null}]}}}
ink.options {"ink": "C", "toProcess": false}
ink.options {"ink": "A", "alias": null}
ink.options {"ink": "H", "alias": 7}
ink.list {"$expect": {"at": {"/inks/0/alias": null, "/inks/0/process": false, "/inks/1/alias": "C"}}})");
  ASSERT_TRUE(ran) << ran.error();
  const doc::InkManager& inks = s.current().inks;
  // C was set to process twice and unset once. An empty list shows that the repeat added no second
  // entry.
  EXPECT_TRUE(inks.to_process.empty());
  // A's alias was removed by null and H's 7 made none, which leaves B to C.
  ASSERT_EQ(inks.aliases.size(), 1u);
  EXPECT_EQ(inks.aliases[0], (std::array<std::string, 2>{"B", "C"}));
}

// [SECTION] Colour groups

TEST(ColorGroups, KeepEachSwatchInOneGroupAtMost) {
  InkStage s;
  // A repeated "A" counts once. A new group takes its members out of their old one: the second
  // group pulls "B" from the first. `newColorGroup` refuses a name that can't be grouped, while
  // `moveToGroup` skips it and moves the rest. Moving without a `group` takes "C" out of its
  // group. `renameColorGroup` trims the new name and refuses one in use, even the group's own;
  // `newColorGroup` keeps the spaces of " Spare ". Default names reuse the first free number.
  const auto ran = s.run(R"(swatch.newColorGroup {"swatches": ["A", "B", "A"], "$expect": {"result": {"name": "Color Group 1"}}}
swatch.newColorGroup {"name": "Color Group 1", "$expect": {"error": "invalid parameters for `swatch.newColorGroup`: a group named `Color Group 1` exists"}}
swatch.newColorGroup {"swatches": ["C", "[Black]"], "$expect": {"error": "invalid parameters for `swatch.newColorGroup`: `[Black]` can't go in a group"}}
swatch.newColorGroup {"swatches": ["Nope"], "$expect": {"error": "invalid parameters for `swatch.newColorGroup`: `Nope` can't go in a group"}}
swatch.newColorGroup {"swatches": ["B", "C"], "$expect": {"result": {"name": "Color Group 2"}}}
swatch.newColorGroup {"name": " Spare ", "swatches": "A", "$expect": {"result": {"name": " Spare "}}}
swatch.moveToGroup {"swatches": ["A"], "group": "Nope", "$expect": {"error": "invalid parameters for `swatch.moveToGroup`: no color group `Nope`"}}
swatch.moveToGroup {"swatches": ["A", "[Black]", "Nope", 3], "group": "Color Group 2", "$expect": {"result": null}}
swatch.moveToGroup {"swatches": ["C"]}
swatch.renameColorGroup {"name": "Color Group 2", "to": " Color Group 2 ", "$expect": {"error": "invalid parameters for `swatch.renameColorGroup`: can't rename to `Color Group 2`"}}
swatch.renameColorGroup {"name": "Color Group 2", "to": "  ", "$expect": {"error": "invalid parameters for `swatch.renameColorGroup`: can't rename to ``"}}
swatch.renameColorGroup {"name": "Nope", "to": "X", "$expect": {"error": "invalid parameters for `swatch.renameColorGroup`: no color group `Nope`"}}
swatch.renameColorGroup {"name": "Color Group 2", "to": " Brand "}
swatch.ungroupColorGroup {"name": "Color Group 1"}
swatch.ungroupColorGroup {"name": "Color Group 1", "$expect": {"error": "invalid parameters for `swatch.ungroupColorGroup`: no color group `Color Group 1`"}}
swatch.newColorGroup {"$expect": {"result": {"name": "Color Group 1"}}}
swatch.newColorGroup {"$expect": {"result": {"name": "Color Group 2"}}})");
  ASSERT_TRUE(ran) << ran.error();
  const auto& groups = s.current().color_groups;
  // "Brand", " Spare " and the two made last, whose default names had been freed by the ungrouping
  // and the rename.
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].name, "Brand");
  // The group began as B, C; "A" was moved in at the end and "C" then left, which gives B, A.
  EXPECT_EQ(groups[0].swatches, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(groups[1].name, " Spare ");
  // `swatches` was the string "A" and not a list, so it gave no members, and "A" stayed in its
  // group at that point.
  EXPECT_TRUE(groups[1].swatches.empty());
}

// Random steps of every command here keep the document sound, and no swatch in two groups.
TEST(ColorGroups, RandomStepsKeepTheDocumentSound) {
  // Deleting, saving and loading swatches are mixed in because they change the very names that the
  // groups and inks refer to.
  const std::string_view ids[] = {"swatch.newColorGroup", "swatch.moveToGroup", "swatch.ungroupColorGroup",
                                  "swatch.renameColorGroup", "swatch.delete", "swatch.addUnnamed",
                                  "ink.options", "ink.list", "swatch.options", "swatch.save", "swatch.load"};
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    InkStage s;
    auto tally = scenario::random(s.session, ids, seed, 200);
    ASSERT_TRUE(tally) << tally.error();
    // At least one command must have succeeded, or the group check below would pass on a document
    // that nothing touched.
    EXPECT_GT(tally->succeeded, 0u) << tally->refused;
    std::unordered_map<std::string, int> seen;
    // Counts members across all groups of this seed's document: the second sight of a name makes
    // the count 2 and fails, whether it is in another group or repeated in the same one.
    for (const doc::ColorGroup& g : s.current().color_groups)
      for (const std::string& m : g.swatches) EXPECT_EQ(++seen[m], 1) << m;
  }
}

}  // namespace
}  // namespace vt::engine::cmd::style
