// Object styles: "style.object.create", "style.object.edit", "style.object.apply" and
// "style.object.clearOverrides".

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "base/json.h"
#include "doc/styles.h"
#include "doc/threading.h"
#include "engine/cmd/style/object.h"
#include "engine/tests/families/color_kit.h"
#include "engine/tests/families/style_kit.h"

namespace vt::engine::cmd::style {
namespace {

// Designated initialisers that leave fields out draw g++ 12's missing-initializer warning.
doc::ObjectStyle object_style(std::string name, std::optional<doc::Fill> fill = std::nullopt,
                              std::optional<std::string> paragraph_style = std::nullopt) {
  // What isn't passed stays unset, and an unset field means the style has no say over that part of
  // an item. Stroke, effects and text frame options are left unset here for the tests to fill in
  // by command.
  doc::ObjectStyle style;
  style.name = std::move(name);
  style.fill = std::move(fill);
  style.paragraph_style = std::move(paragraph_style);
  return style;
}

// Names a swatch that the stage's document holds, as a `fill` naming an unknown swatch is refused.
constexpr std::string_view k_cyan = "C=100 M=0 Y=0 K=0";

// A colour stage with the test styles added and one box that has its own fill, stroke and drop
// shadow, so a style made from the box has something to take in all three parts.
struct ObjectStage : ColorStage {
  doc::ItemId box;
  ObjectStage() {
    change([](doc::Document& d) { add_test_styles(d.styles_mut()); });
    box = rect({0, 0, 10, 10});
    change([&](doc::Document& d) {
      // Kept in a variable for the whole block, because `it` refers to the item through it.
      auto it_edit = d.item_mut(box);
      doc::Item& it = *it_edit;
      it.fill.make_mut().swatch = std::string(k_cyan);
      it.stroke.make_mut().swatch = "[Black]";
      it.effects.make_mut().drop_shadow.on = true;
    });
    // Commands given no `ids` work on the selection, so tests start with none and select what they
    // need.
    state().selection = {};
  }
  // The name must exist, as the lookup's result is dereferenced unchecked. The reference points
  // into the current document, so take it again after a command that edits styles.
  [[nodiscard]] const doc::ObjectStyle& style(std::string_view name) { return *current().styles->object_style(name); }
};

TEST(ObjectStyleCreate, FromTheSelectionAndEffectSettings) {
  ObjectStage s;
  // With nothing selected there is nothing to copy, and the command still succeeds. A default name
  // that is taken gets a number added at its end instead of being counted up, hence "Object Style
  // 1 2".
  ASSERT_TRUE(s.run(R"(style.object.create {"$expect": {"result": {"name": "Object Style 1"}}}
style.object.create {"$expect": {"result": {"name": "Object Style 1 2"}}})"));
  for (const char* name : {"Object Style 1", "Object Style 1 2"}) {
    const doc::ObjectStyle& st = s.style(name);
    // None of the five parts may be set: a part filled with default values would override items
    // the style is applied to.
    EXPECT_FALSE(st.fill || st.stroke || st.effects || st.text_frame || st.paragraph_style) << name;
  }
  s.select_items({s.box});
  // `fromSelection` counts as true when left out, so "Boxed" copies the box and the others start
  // empty. Here `effects: null` may stand beside `dropShadow`, a pair that `style.object.edit`
  // refuses. Swatch and paragraph style names are checked, and a failed create adds no style.
  const auto ran = s.run(R"~(style.object.create {"name": "Boxed"}
style.object.create {"name": "Plain", "fromSelection": false}
style.object.create {"name": "Shadow", "fromSelection": false, "effects": {"dropShadow": {"on": true, "opacity": 0.4}}, "dropShadow": {"opacity": 0.5}}
style.object.create {"name": "Clamped", "fromSelection": false, "dropShadow": {"opacity": 1.5, "size": -3}, "effects": null}
style.object.create {"name": "Filled", "fromSelection": false, "fill": "C=100 M=0 Y=0 K=0", "paragraphStyle": "Head"}
style.object.create {"effects": 3, "$expect": {"error": "invalid parameters for `style.object.create`: `effects` must be an object or null"}}
style.object.create {"fill": "Nope", "$expect": {"error": "invalid parameters for `style.object.create`: fill: no swatch named `Nope`; create one with `swatch.create` and use its returned name"}}
style.object.create {"paragraphStyle": "Nope", "$expect": {"error": "invalid parameters for `style.object.create`: no paragraph style `Nope`"}})~");
  ASSERT_TRUE(ran) << ran.error();
  const doc::ObjectStyle& boxed = s.style("Boxed");
  // The three parts are optional and are dereferenced below, so the test stops here if one is
  // missing.
  ASSERT_TRUE(boxed.fill && boxed.stroke && boxed.effects);
  EXPECT_EQ(boxed.fill->swatch, k_cyan);
  EXPECT_EQ(boxed.stroke->swatch, "[Black]");
  EXPECT_TRUE(boxed.effects->drop_shadow.on);
  // The box is a plain rectangle and has no text frame options to give; the text frame selected
  // further down does.
  EXPECT_FALSE(boxed.text_frame);
  EXPECT_FALSE(s.style("Plain").fill || s.style("Plain").effects);
  // The top-level entry replaced the one inside "effects"; "on" is the default's.
  const doc::DropShadow& shadow = s.style("Shadow").effects->drop_shadow;
  EXPECT_EQ(shadow.opacity, 0.5f);
  EXPECT_FALSE(shadow.on);
  // Values out of range are brought to the nearest limit, not refused: opacity 1.5 becomes 1 and
  // size -3 becomes 0.
  EXPECT_EQ(s.style("Clamped").effects->drop_shadow.opacity, 1.0f);
  EXPECT_EQ(s.style("Clamped").effects->drop_shadow.size, 0.0);
  EXPECT_EQ(s.style("Filled").paragraph_style, std::optional<std::string>("Head"));
  // A text frame gives its options too.
  s.select_items({s.frame});
  ASSERT_TRUE(s.run(R"(style.object.create {"name": "Framed"})"));
  EXPECT_TRUE(s.style("Framed").text_frame);
  // A value of the wrong type names the reader's complaint.
  auto wrong = create_object(s.session, *base::json::parse(R"({"dropShadow": {"opacity": "x"}})"));
  // `create_object` is called directly here because the message is checked by its beginning alone;
  // the script's `$expect` entries above give the whole text.
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().text().starts_with("invalid parameters for `style.object.create`: effects: "))
      << wrong.error().text();
}

TEST(ObjectStyleEdit, MergesFieldByFieldAndUpdatesMatchingItems) {
  ObjectStage s;
  // Items of the style: one with default effects, one nested in a group, one with its own shadow,
  // and one of another style.
  const doc::ItemId plain = s.rect({0, 0, 5, 5});
  doc::Item member = s.rect_item({0, 0, 5, 5});
  // The id is read before the item is moved into the group's list, since `member` must not be used
  // for it afterwards.
  const doc::ItemId nested = member.id;
  std::vector<doc::Item> members;
  members.push_back(std::move(member));
  const doc::ItemId group = s.put(s.group_item(std::move(members)));
  const doc::ItemId own = s.rect({0, 0, 5, 5});
  const doc::ItemId other = s.rect({0, 0, 5, 5});
  // "Card" starts with no effects set. An item with default effects therefore counts as matching
  // it, while `own`, whose shadow is on, counts as overridden from the start.
  s.change([&](doc::Document& d) {
    d.styles_mut().object.push_back(object_style("Card"));
    // `nested` is reached by its id like a top-level item, though it sits inside the group.
    for (const doc::ItemId id : {plain, nested, own}) d.item_mut(id)->object_style = "Card";
    d.item_mut(own)->effects.make_mut().drop_shadow.on = true;
    d.item_mut(other)->object_style = "[None]";
  });
  // `updated` counts the items that followed the style. Turning the glow on changes `plain` and
  // `nested`, so 2; both then equal the style's effects, so the edit to size 4 finds them matching
  // again and gives 2 once more. The last edit sets size 4 a second time, changes nothing and
  // gives 0. Edits that carry no effect settings also give 0.
  const auto ran = s.run(R"(style.object.edit {"$expect": {"error": "invalid parameters for `style.object.edit`: missing name"}}
style.object.edit {"name": "[None]", "bevel": {"on": true}, "$expect": {"error": "invalid parameters for `style.object.edit`: `[None]` can't be edited"}}
style.object.edit {"name": "Nope", "$expect": {"error": "invalid parameters for `style.object.edit`: no object style `Nope`"}}
style.object.edit {"name": "Card", "effects": null, "bevel": {}, "$expect": {"error": "invalid parameters for `style.object.edit`: `effects: null` can't be combined with effect settings"}}
style.object.edit {"name": "Card", "effects": [], "$expect": {"error": "invalid parameters for `style.object.edit`: `effects` must be an object or null"}}
style.object.edit {"name": "Card", "$expect": {"result": {"name": "Card", "updated": 0}}}
style.object.edit {"name": "Card", "effects": null, "$expect": {"result": {"name": "Card", "updated": 0}}}
style.object.edit {"name": "Card", "innerGlow": {"on": true, "opacity": 0.3}, "$expect": {"result": {"name": "Card", "updated": 2}}}
style.object.edit {"name": "Card", "innerGlow": {"size": 4}, "$expect": {"result": {"name": "Card", "updated": 2}}}
style.object.edit {"name": "Card", "effects": {"innerGlow": {"size": 4}}, "$expect": {"result": {"name": "Card", "updated": 0}}})");
  ASSERT_TRUE(ran) << ran.error();
  // The second edit kept the first one's fields: merged, not replaced.
  const doc::InnerGlow& glow = s.style("Card").effects->inner_glow;
  EXPECT_TRUE(glow.on);
  EXPECT_EQ(glow.opacity, 0.3f);
  EXPECT_EQ(glow.size, 4.0);
  // The whole effects value is compared, so a field that was merged into the style but not into
  // the item would show.
  EXPECT_EQ(s.item(plain).effects, *s.style("Card").effects);
  EXPECT_EQ(s.current().item(nested)->effects, *s.style("Card").effects);
  // An item that differs from the style's earlier effects is left alone entirely: the glow isn't
  // merged in beside its own shadow.
  EXPECT_FALSE(s.item(own).effects->inner_glow.on);
  EXPECT_TRUE(s.item(own).effects->drop_shadow.on);
  EXPECT_EQ(s.item(other).effects, doc::Effects{});
  (void)group;
  // Nothing to change leaves the document as it was, without an undo step.
  const std::size_t steps = s.state().history.undo.size();
  // Compare by undo steps as well as by `updated`, since an edit could change the style itself
  // while no item follows.
  ASSERT_TRUE(s.run(R"(style.object.edit {"name": "Card", "innerGlow": {"size": 4}, "$expect": {"result": {"name": "Card", "updated": 0}}})"));
  EXPECT_EQ(s.state().history.undo.size(), steps);
  // "effects": null: the style sets none, and no item changes.
  ASSERT_TRUE(s.run(R"(style.object.edit {"name": "Card", "effects": null, "$expect": {"result": {"name": "Card", "updated": 0}}})"));
  // Unset is not the same as default effects: the style stops deciding effects, and `plain` keeps
  // the glow it was given earlier.
  EXPECT_FALSE(s.style("Card").effects);
  EXPECT_TRUE(s.item(plain).effects->inner_glow.on);
}

TEST(ObjectStyleApply, GivesWholeStoriesTheParagraphStyle) {
  ObjectStage s;
  doc::ItemId second;
  s.change([&](doc::Document& d) {
    ASSERT_TRUE(d.set_story_text(s.story, "one\ntwo\nthree"));
    // "one" and its line break take offsets 0 to 3, so offset 4 lies in "two" and the indent goes
    // to the second paragraph alone, index 1 below.
    d.story_mut(s.story)->format_paras(4, 4, [](doc::ParaFormat& f) { f.para.set_left_indent(7.0); });
    auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 200}, {100, 300}, d.default_layer(), "", {});
    ASSERT_TRUE(made);
    second = made->first;
    // Both frames now share one story, so styling the second frame can be seen in paragraphs that
    // don't begin in it.
    ASSERT_TRUE(doc::thread(d, s.frame, second));
    d.styles_mut().object.push_back(
        object_style("Column", doc::Fill::of_swatch(std::string(k_cyan)), "Head"));
  });
  s.select_items({second});
  // Copied before the commands run, so that the last check compares with the state from before.
  const std::string first_style = s.item(s.frame).object_style;
  // An unknown style name is refused, but an id that matches no item is passed over and the
  // command succeeds. The last step gives no `ids` and so takes the selected second frame.
  const auto ran = s.run(R"(style.object.apply {"$expect": {"error": "invalid parameters for `style.object.apply`: missing name"}}
style.object.apply {"name": "Nope", "$expect": {"error": "invalid parameters for `style.object.apply`: no object style `Nope`"}}
style.object.apply {"name": "Column", "ids": [999999], "$expect": {"result": null}}
style.object.apply {"name": "Column", "$expect": {"result": null}})");
  ASSERT_TRUE(ran) << ran.error();
  // The paragraph style reaches all three paragraphs of the story, not just those the selected
  // frame shows.
  for (const doc::ParaFormat& f : s.text().para_formats()) EXPECT_EQ(f.style, "Head");
  // The indent set by hand must outlive the new style: applying replaces the style's name and
  // keeps the local paragraph settings. The pointer is null when no indent is set, hence the check
  // before reading it.
  ASSERT_NE(s.text().para_formats()[1].para.left_indent(), nullptr);
  EXPECT_EQ(*s.text().para_formats()[1].para.left_indent(), 7.0);
  EXPECT_EQ(*s.item(second).object_style, "Column");
  EXPECT_EQ(s.item(second).fill->swatch, k_cyan);
  // The first frame was not a target.
  EXPECT_EQ(s.item(s.frame).object_style, first_style);
}

TEST(ObjectStyleClearOverrides, CountsTheItemsThatChanged) {
  ObjectStage s;
  const doc::ItemId matching = s.rect({0, 0, 5, 5});
  const doc::ItemId orphan = s.rect({0, 0, 5, 5});
  // Three cases: `box` keeps its cyan fill against the style's black and is overridden, `matching`
  // already has the style's fill, and `orphan` names a style the document doesn't hold.
  s.change([&](doc::Document& d) {
    d.styles_mut().object.push_back(object_style("Red", doc::Fill::of_swatch("[Black]")));
    d.item_mut(s.box)->object_style = "Red";
    d.item_mut(matching)->object_style = "Red";
    d.item_mut(matching)->fill = doc::Fill::of_swatch("[Black]");
    d.item_mut(orphan)->object_style = "Deleted";
  });
  const std::size_t steps = s.state().history.undo.size();
  // The doubled braces are `fmt` escapes that come out as single ones; the two bare pairs take the
  // ids.
  const auto none = s.run(fmt::format(
      R"(style.object.clearOverrides {{"ids": [{}, {}], "$expect": {{"result": {{"changed": 0}}}}}})",
      matching.value, orphan.value));
  ASSERT_TRUE(none) << none.error();
  // When no item changes, no undo step may appear, or undoing would seem to do nothing.
  EXPECT_EQ(s.state().history.undo.size(), steps);
  // Two items are selected but one differs from its style, so the count is 1: it tells changes,
  // not targets.
  s.select_items({s.box, matching});
  ASSERT_TRUE(s.run(R"(style.object.clearOverrides {"$expect": {"result": {"changed": 1}}})"));
  EXPECT_EQ(s.item(s.box).fill->swatch, "[Black]");
  // The style's name stays recorded, and the effects it doesn't set stay the item's own.
  EXPECT_EQ(*s.item(s.box).object_style, "Red");
  EXPECT_TRUE(s.item(s.box).effects->drop_shadow.on);
}

TEST(ObjectStyles, RandomStepsKeepTheDocumentSound) {
  const std::string_view ids[] = {"style.object.create", "style.object.edit", "style.object.apply",
                                  "style.object.clearOverrides"};
  // The seeds are fixed so that a failure can be repeated, and `SCOPED_TRACE` names the one that
  // failed. A fresh stage for each keeps the runs independent.
  for (const std::uint64_t seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    ObjectStage s;
    // Gives the commands that fall back on the selection both a plain box and a text frame to work
    // on.
    s.select_items({s.box, s.frame});
    auto tally = scenario::random(s.session, ids, seed, 150);
    ASSERT_TRUE(tally) << tally.error();
    // Guards against an empty pass, in which every random command was refused and nothing was
    // exercised. The message then shows the refusals.
    EXPECT_GT(tally->succeeded, 0u) << tally->refused;
  }
}

}  // namespace
}  // namespace vt::engine::cmd::style
