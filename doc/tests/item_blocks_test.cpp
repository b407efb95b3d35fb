/*
 * Checks that copies of an item share the blocks holding its parts and that changing one copy
 * leaves the others as they were. The first two tests use fixed items and look at both object
 * identity and value. The property test runs a random history on a list of items and, step for
 * step, on plain values at the same indices. After each step the two lists are compared whole, so
 * a change leaking through a shared block shows on an item that step did not touch. The history
 * ends with each item written as JSON and read back.
 */
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/json.h"
#include "doc/item.h"
#include "doc/shared_json_internal.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using test_json::compact;
using test_json::read;

// Two calls with the same id give separate items of equal value, so `frame(1)` also serves below
// as the untouched item to compare with.
Item frame(std::uint64_t id) {
  return Item::make(ItemId{id}, LayerId{1}, Shape::rectangle,
                    geom::PathData::single(
                        geom::SubPath::polyline(std::vector<geom::Point>{{0, 0}, {10, 0}, {10, 20}}, true)));
}

// Every shared part of `a` is the very object `b` holds, or none is (`same` false).
void expect_parts_shared(const Item& a, const Item& b, bool same) {
  EXPECT_EQ(a.corners.same_object(b.corners), same);
  EXPECT_EQ(a.effects.same_object(b.effects), same);
  EXPECT_EQ(a.wrap.same_object(b.wrap), same);
  EXPECT_EQ(a.extras->export_options.same_object(b.extras->export_options), same);
  EXPECT_EQ(a.extras->form_field.same_object(b.extras->form_field), same);
  EXPECT_EQ(a.live_caption.same_object(b.live_caption), same);
  EXPECT_EQ(a.extras->media.same_object(b.extras->media), same);
  EXPECT_EQ(a.extras->button.same_object(b.extras->button), same);
  EXPECT_EQ(a.flex.same_object(b.flex), same);
  EXPECT_EQ(a.extras.same_object(b.extras), same);
  EXPECT_EQ(a.name.same_object(b.name), same);
  EXPECT_EQ(a.label.same_object(b.label), same);
  EXPECT_EQ(a.fill.same_object(b.fill), same);
  EXPECT_EQ(a.stroke.same_object(b.stroke), same);
  EXPECT_EQ(a.fill->gradient_vector.same_object(b.fill->gradient_vector), same);
  EXPECT_EQ(a.stroke->gradient_vector.same_object(b.stroke->gradient_vector), same);
}

TEST(ItemBlocks, ACopySharesItsPartsAndAChangeUnsharesOnlyThatPart) {
  // New items hold no object for their defaults: nothing to copy, nothing allocated.
  expect_parts_shared(frame(1), frame(2), true);
  // Nor does an item read with the default paint, written out or left out.
  base::json::Value without = *base::json::parse(compact(frame(1)));
  without.erase("fill");
  without.erase("stroke");
  for (const std::string& text : {compact(frame(1)), without.dump()}) {
    const auto back = read<Item>(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_TRUE(back->fill.same_object(frame(1).fill) && back->stroke.same_object(frame(1).stroke)) << text;
    EXPECT_TRUE(back->stroke->is_none() && back->fill->is_none()) << text;
  }

  // Each part that `expect_parts_shared` looks at gets a value first. Left at its default it would
  // be shared by any two new items, and the check after the copy would prove nothing about
  // copying.
  Item a = frame(1);
  a.effects.make_mut().drop_shadow.on = true;
  a.wrap.make_mut().mode = WrapMode::bounding_box;
  a.corners = geom::CornerOptions::uniform(geom::CornerShape::rounded, 4);
  a.extras.make_mut().export_options.make_mut().align = "center";
  a.extras.make_mut().form_field = FormField{FieldKind::check_box, "agree", "", {}, false, true, 0.0};
  a.live_caption = LiveCaption{ItemId{4}, "{name}"};
  a.extras.make_mut().media = MediaOptions{};
  a.extras.make_mut().button = ButtonAction{ButtonAction::GoToUrl{"https://example.org/"}};
  a.flex = FlexLayout{};
  a.extras.make_mut().alt_text = "A view";
  a.name = "The view from the harbour wall";
  a.label = "hero";
  a.fill = Fill::of_swatch("Brand");
  // Must follow the assignment of `fill`, which replaces the fill whole and would take the vector
  // with it.
  a.fill.make_mut().gradient_vector = GradientVector{0, 0, 10, 0};
  a.stroke.make_mut().gradient_vector = GradientVector{1, 1, 2, 2};
  const Item before = a;
  expect_parts_shared(a, before, true);

  Item b = a;
  expect_parts_shared(a, b, true);
  // `a` and `before` hold these blocks too, so `make_mut` gives `b` its own before the write
  // lands. `flex` was given a layout above, so its block has something to change.
  b.effects.make_mut().drop_shadow.size = 9;
  b.flex.make_mut().gap_h = 3;
  EXPECT_FALSE(a.effects.same_object(b.effects));
  EXPECT_FALSE(a.flex.same_object(b.flex));
  EXPECT_TRUE(a.wrap.same_object(b.wrap) && a.corners.same_object(b.corners) &&
              a.extras->button.same_object(b.extras->button));
  EXPECT_TRUE(a.path.subpaths.same_object(b.path.subpaths)) << "a change elsewhere leaves the outline shared";
  EXPECT_TRUE(a.extras.same_object(b.extras) && a.object_style.same_object(b.object_style));
  // Sharing works at two levels here. The stroke block is replaced in `b`, but the copied stroke
  // still refers to the old gradient vector block, as only the weight was written.
  b.stroke.make_mut().weight = 3;
  EXPECT_FALSE(a.stroke.same_object(b.stroke));
  EXPECT_TRUE(a.fill.same_object(b.fill)) << "a stroke change leaves the fill shared";
  EXPECT_EQ(a.stroke->weight, 1.0);
  EXPECT_TRUE(b.stroke->gradient_vector.same_object(a.stroke->gradient_vector)) << "the copy shares what it kept";
  // Puts the value back without joining the blocks again: from here `b.stroke` equals `a.stroke`
  // as a different object, which the later `EXPECT_EQ(a, b)` relies on.
  b.stroke.make_mut().weight = 1;
  EXPECT_EQ(a, before);
  EXPECT_EQ(a.effects->drop_shadow.size, 5.0);
  EXPECT_EQ(b.effects->drop_shadow.size, 9.0);
  EXPECT_TRUE(b.effects->drop_shadow.on);
  EXPECT_NE(a, b);

  // The sole holder changes its part where it stands.
  const Effects* own = &*b.effects;
  // The size change to 9 already took this block apart from the one in `a`, so no other item holds
  // it and a second write needs no copy: the address stays. The value 5 also undoes that change.
  b.effects.make_mut().drop_shadow.size = 5;
  EXPECT_EQ(&*b.effects, own);
  b.flex.make_mut().gap_h = 0;
  EXPECT_EQ(a, b) << "equal values, different objects";

  // Values, not objects, decide equality, and a reset optional part equals an absent one.
  Item c = frame(1);
  // Assigning a default value makes a new block, as the last check of this test shows, yet that
  // block equals the default one. The inequality below therefore comes from the form field alone:
  // a field with default contents is not the same as no field.
  c.effects = Effects{};
  c.extras.make_mut().form_field = FormField{};
  EXPECT_NE(c, frame(1));
  c.extras.make_mut().form_field.reset();
  EXPECT_EQ(c, frame(1));
  EXPECT_FALSE(c.effects.same_object(frame(1).effects));
}

// A content's text frame or graphic is held as the item's other parts are.
TEST(ItemBlocks, ACopySharesItsTextFrameAndGraphicUntilOneChanges) {
  // Reaches the block itself, so that its identity can be compared. `std::get` throws
  // `std::bad_variant_access` if the content is of another kind, so the item must already hold a
  // graphic. The two helpers like it ask the same of their kinds.
  const auto graphic_block = [](const Item& i) -> const Block<Graphic>& {
    return std::get<Block<Graphic>>(i.content.kind);
  };
  const auto frame_block = [](const Item& i) -> const Block<TextFrame>& {
    return std::get<Block<TextFrame>>(i.content.kind);
  };

  Item a = frame(1);
  Graphic g;
  g.size = {5, 10};
  a.content.kind = g;
  Item b = a;
  EXPECT_TRUE(graphic_block(a).same_object(graphic_block(b)));
  b.graphic_mut()->xf = geom::Affine::translate({3, 4});
  EXPECT_FALSE(graphic_block(a).same_object(graphic_block(b)));
  EXPECT_EQ(a.graphic()->xf, geom::Affine::identity());
  EXPECT_EQ(b.graphic()->size, g.size);
  EXPECT_EQ(a.text_frame(), nullptr);
  EXPECT_EQ(a.graphic_mut()->size, g.size) << "the sole holder changes in place";
  EXPECT_NE(a, b);
  b.graphic_mut()->xf = geom::Affine::identity();
  EXPECT_EQ(a, b) << "equal values, different objects";

  // A group's member list too: a change to a member unshares the list in the copy alone.
  const auto group_block = [](const Item& i) -> const Block<Content::Group>& {
    return std::get<Block<Content::Group>>(i.content.kind);
  };
  Item outer = frame(3);
  Content::Group members;
  members.items.emplace_back(frame(4));
  members.items.emplace_back(frame(5));
  outer.content.kind = std::move(members);
  Item inner = outer;
  EXPECT_TRUE(group_block(outer).same_object(group_block(inner)));
  // Two steps, each parting one layer. `children_mut` gives `inner` its own list, whose entries
  // still refer to the same members; `make_mut` on entry 1 then gives it its own second member.
  // Entry 0 is not asked for, so both lists go on sharing it.
  inner.children_mut()->at(1).make_mut().xf = geom::Affine::translate({7, 0});
  EXPECT_FALSE(group_block(outer).same_object(group_block(inner)));
  EXPECT_EQ(outer.children()[1]->xf, geom::Affine::identity());
  EXPECT_EQ(inner.children()[1]->xf, geom::Affine::translate({7, 0}));
  EXPECT_TRUE(outer.children()[0].same_object(inner.children()[0])) << "the member not changed stays shared";
  EXPECT_NE(outer, inner);
  inner.children_mut()->at(1).make_mut().xf = geom::Affine::identity();
  EXPECT_EQ(outer, inner) << "equal values, different objects";
  EXPECT_EQ(frame(6).children_mut(), nullptr);

  Item t = frame(2);
  t.content.kind = TextFrame{StoryId{7}, {}};
  const Item before = t;
  t.text_frame_mut()->options.columns = 3;
  EXPECT_FALSE(frame_block(t).same_object(frame_block(before)));
  EXPECT_EQ(before.text_frame()->options.columns, 1u);
  EXPECT_EQ(t.text_frame()->story, StoryId{7});
  EXPECT_TRUE(t.is_text_frame());
  EXPECT_EQ(t.graphic(), nullptr);
  EXPECT_EQ(t.graphic_mut(), nullptr);
}

// A history of items copied from one another and changed through `make_mut`, against the same
// history over plain values: no item ever reads another's change, and each stores and reads back
// as itself.
RC_GTEST_PROP(ItemBlocks, CopiesAndChangesReadAsPlainValues, ()) {
  // The expected state of one item. The defaults must match those of `frame(1)`, because the first
  // item and the first `Plain` are put side by side without being set up: a fill swatch of
  // "[None]" and a tint of 1, for example. A field of the item that no step changes needs no
  // counterpart here.
  struct Plain {
    Effects effects;
    TextWrap wrap;
    std::optional<FlexLayout> flex;
    std::optional<TextFrame> text;
    std::optional<Graphic> graphic;
    ItemExtras extras;
    std::string object_style = "[None]";
    std::string name;
    std::string label;
    // The members' horizontal offsets, for a group content.
    std::optional<std::vector<double>> members;
    std::optional<GradientVector> fill_vector;
    std::string fill_swatch = "[None]";
    float fill_tint = 1.0f;
    // Its gradient vector is never set, so the block inside it is none: a plain value.
    Stroke stroke = Stroke::none();
  };
  // The two lists run in step: an index means the same item in both, so each push or assignment
  // must be done to both.
  std::vector<Item> items{frame(1)};
  std::vector<Plain> model{Plain{}};
  // The upper bound of `inRange` is left out: 1 to 39 steps, and below kinds 0 to 14, each with
  // its own case.
  const int steps = *rc::gen::inRange(1, 40);
  for (int step = 0; step < steps; ++step) {
    const std::size_t i = *rc::gen::inRange<std::size_t>(0, items.size());
    const double x = *rc::gen::inRange(0, 50);
    switch (*rc::gen::inRange(0, 15)) {
      case 0:
        items.push_back(items[i]);
        model.push_back(model[i]);
        break;
      case 1:
        items[i].effects.make_mut().outer_glow.size = x;
        model[i].effects.outer_glow.size = x;
        break;
      case 2:
        items[i].wrap.make_mut().offsets[1] = x;
        model[i].wrap.offsets[1] = x;
        break;
      case 3:
        if (items[i].flex) {
          items[i].flex.make_mut().gap_v = x;
          model[i].flex->gap_v = x;
        } else {
          items[i].flex = FlexLayout{};
          model[i].flex = FlexLayout{};
        }
        break;
      case 4:
        if (items[i].extras->media) {
          items[i].extras.make_mut().media.reset();
          model[i].extras.media.reset();
        } else {
          items[i].extras.make_mut().media.emplace().looping = x > 25;
          model[i].extras.media.emplace().looping = x > 25;
        }
        break;
      case 5: {
        // `j` may equal `i`, so assigning an item to itself is covered: it must keep its parts.
        // Otherwise item `i` lets go of its blocks and shares those of `j`.
        const std::size_t j = *rc::gen::inRange<std::size_t>(0, items.size());
        items[i] = items[j];
        model[i] = model[j];
        break;
      }
      case 6:
        // The content turns over: none, a text frame, a graphic, a group.
        model[i].text.reset();
        model[i].graphic.reset();
        model[i].members.reset();
        if (items[i].is_text_frame()) {
          Graphic g;
          g.size = {x, 1};
          items[i].content.kind = g;
          model[i].graphic = g;
        } else if (items[i].graphic()) {
          Content::Group g;
          // One member to start with, at offset 0, matching the single 0.0 in the model. A group
          // is never empty here, which case 7 needs.
          g.items.emplace_back(frame(100));
          items[i].content.kind = std::move(g);
          model[i].members = std::vector<double>{0.0};
        } else if (items[i].content.group()) {
          items[i].content.kind = Content::Unassigned{};
        } else {
          items[i].content.kind = TextFrame{StoryId{static_cast<std::uint64_t>(x) + 1}, {}};
          model[i].text = TextFrame{StoryId{static_cast<std::uint64_t>(x) + 1}, {}};
        }
        break;
      case 7:
        // Each accessor gives null unless the content is of its kind, so at most one branch runs,
        // and unassigned content is left as it is.
        if (TextFrame* text = items[i].text_frame_mut()) {
          text->options.gutter = x;
          model[i].text->options.gutter = x;
        } else if (Graphic* g = items[i].graphic_mut()) {
          g->xf.e = x;
          model[i].graphic->xf.e = x;
        } else if (ItemList* members = items[i].children_mut()) {
          // A member moves, or one more joins.
          if (x > 25) {
            members->emplace_back(frame(101));
            model[i].members->push_back(0.0);
          } else {
            // The remainder picks a valid member: with `x` = 7 and three members it is index 1.
            // The size is never 0, since a group starts with one member and no step takes one out.
            const std::size_t m = static_cast<std::size_t>(x) % members->size();
            (*members)[m].make_mut().xf.e = x;
            (*model[i].members)[m] = x;
          }
        }
        break;
      case 8:
        items[i].extras.make_mut().alt_text = std::to_string(x);
        model[i].extras.alt_text = std::to_string(x);
        break;
      case 9:
        // A multi-state list grows, or starts over.
        if (x > 40) {
          items[i].extras.make_mut().states.clear();
          model[i].extras.states.clear();
        } else {
          items[i].extras.make_mut().states.push_back("State");
          items[i].extras.make_mut().active_state = static_cast<std::uint64_t>(x);
          model[i].extras.states.push_back("State");
          model[i].extras.active_state = static_cast<std::uint64_t>(x);
        }
        break;
      case 10:
        // A name past the short-string size, so that a copy made by value would allocate.
        items[i].object_style = "Object style number " + std::to_string(x);
        model[i].object_style = "Object style number " + std::to_string(x);
        // The name and label too, cleared now and then.
        items[i].name = x > 40 ? std::string() : "Item named " + std::to_string(x);
        model[i].name = x > 40 ? std::string() : "Item named " + std::to_string(x);
        items[i].label = x < 10 ? std::string() : std::to_string(x);
        model[i].label = x < 10 ? std::string() : std::to_string(x);
        break;
      case 11:
        if (x > 40) {
          items[i].fill.make_mut().gradient_vector.reset();
          model[i].fill_vector.reset();
        } else if (items[i].fill->gradient_vector) {
          // Both levels must be parted before the write: the fill from other items' fills, then
          // the vector from other fills that still refer to it. If `x` is 7, only the third
          // component becomes 7.
          items[i].fill.make_mut().gradient_vector.make_mut()[2] = x;
          (*model[i].fill_vector)[2] = x;
        } else {
          items[i].fill.make_mut().gradient_vector = GradientVector{0, 0, x, 0};
          model[i].fill_vector = GradientVector{0, 0, x, 0};
        }
        break;
      case 12:
        // A fill set whole (its vector goes), or its tint changed.
        if (x > 35) {
          items[i].fill = Fill::of_swatch("Swatch " + std::to_string(x));
          model[i].fill_swatch = "Swatch " + std::to_string(x);
          model[i].fill_tint = 1.0f;
          model[i].fill_vector.reset();
        } else {
          // A −0 compares equal to 0 but is stored apart from it.
          const float tint = x == 0 && step % 2 == 1 ? -0.0f : static_cast<float>(x / 50);
          // Here `x` is at most 35, so tints run from 0 to 0.7. The same float is stored on both
          // sides, so the later `==` needs no tolerance.
          items[i].fill.make_mut().tint = tint;
          model[i].fill_tint = tint;
        }
        break;
      case 13:
        if (x > 45) {
          items[i].stroke = Stroke::none();
          model[i].stroke = Stroke::none();
        } else if (x > 20) {
          Stroke& stroke = items[i].stroke.make_mut();
          stroke.weight = x;
          stroke.kind.kind = StrokeType::Dashed{{x, 1}};
          model[i].stroke.weight = x;
          model[i].stroke.kind.kind = StrokeType::Dashed{{x, 1}};
        } else {
          items[i].stroke.make_mut().swatch = "Swatch " + std::to_string(x);
          model[i].stroke.swatch = "Swatch " + std::to_string(x);
        }
        break;
      case 14: {
        // Read back as a document's reader reads them: paints stored alike come back as one block.
        const stored::BlockPool blocks;
        for (Item& item : items) {
          auto back = read<Item>(compact(item));
          RC_ASSERT(back.has_value());
          item = std::move(*back);
        }
        // Goes by the stored text, not by `==`: tints of 0 and −0 compare equal but are written
        // differently, and such fills need not be one block.
        for (std::size_t k = 1; k < items.size(); ++k)
          if (compact(*items[k].fill) == compact(*items[0].fill)) RC_ASSERT(items[k].fill.same_object(items[0].fill));
        break;
      }
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
      RC_ASSERT(*items[k].effects == model[k].effects);
      RC_ASSERT(*items[k].wrap == model[k].wrap);
      RC_ASSERT(std::optional<FlexLayout>(items[k].flex) == model[k].flex);
      RC_ASSERT(std::optional<MediaOptions>(items[k].extras->media) == std::optional<MediaOptions>(model[k].extras.media));
      const TextFrame* text = items[k].text_frame();
      RC_ASSERT((text ? std::optional<TextFrame>(*text) : std::nullopt) == model[k].text);
      const Graphic* graphic = items[k].graphic();
      RC_ASSERT((graphic ? std::optional<Graphic>(*graphic) : std::nullopt) == model[k].graphic);
      RC_ASSERT(*items[k].extras == model[k].extras);
      RC_ASSERT(*items[k].object_style == model[k].object_style);
      RC_ASSERT(items[k].name == model[k].name);
      RC_ASSERT(items[k].label == model[k].label);
      RC_ASSERT((items[k].content.group() != nullptr) == model[k].members.has_value());
      // Of each member only the horizontal offset is compared, the one thing the steps change in
      // it. The sizes are checked first, so that the index stays in range.
      if (model[k].members) {
        RC_ASSERT(items[k].children().size() == model[k].members->size());
        for (std::size_t m = 0; m < model[k].members->size(); ++m)
          RC_ASSERT(items[k].children()[m]->xf.e == (*model[k].members)[m]);
      }
      RC_ASSERT(std::optional<GradientVector>(items[k].fill->gradient_vector) == model[k].fill_vector);
      RC_ASSERT(items[k].fill->swatch == model[k].fill_swatch);
      RC_ASSERT(items[k].fill->tint == model[k].fill_tint);
      RC_ASSERT(*items[k].stroke == model[k].stroke);
    }
    // Equality follows the values, whichever blocks the two items share.
    const std::size_t a = *rc::gen::inRange<std::size_t>(0, items.size());
    const std::size_t b = *rc::gen::inRange<std::size_t>(0, items.size());
    // Leaves out effects, wrap, flex, text and graphic. One difference among the values listed is
    // thus enough to make the items unequal, while agreement proves nothing until those other
    // parts have been compared too, as the second check does. Id and outline never differ, as each
    // item descends from `frame(1)`.
    const bool same_values = model[a].extras == model[b].extras &&
                             model[a].object_style == model[b].object_style && model[a].name == model[b].name &&
                             model[a].label == model[b].label && model[a].members == model[b].members &&
                             model[a].fill_vector == model[b].fill_vector &&
                             model[a].fill_swatch == model[b].fill_swatch &&
                             model[a].fill_tint == model[b].fill_tint && model[a].stroke == model[b].stroke;
    if (!same_values) RC_ASSERT(items[a] != items[b]);
    if (same_values && items[a].effects == items[b].effects && items[a].wrap == items[b].wrap &&
        items[a].flex == items[b].flex &&
        items[a].content == items[b].content)
      RC_ASSERT(items[a] == items[b]);
  }
  for (const Item& item : items) {
    const std::string text = compact(item);
    auto back = read<Item>(text);
    RC_ASSERT(back.has_value());
    RC_ASSERT(*back == item);
    // Equality alone would let a tint of −0 come back as 0; the text tells them apart.
    RC_ASSERT(compact(*back) == text);
  }
}

}  // namespace
}  // namespace vt::doc
