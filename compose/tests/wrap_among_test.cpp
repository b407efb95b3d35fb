// Text wrap among stories: obstacles of anchored objects, their exclusions in other frames, the
// fixed-point composition with a fake composer whose objects move with the exclusions it is given,
// and which stories interact.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "compose/wrap_among.h"
#include "doc/anchored.h"
#include "geom/shapes.h"

namespace vt::compose::wrap {
namespace {

using doc::ItemId;
using doc::StoryId;
using geom::Affine;
using geom::Rect;

constexpr doc::LayerId k_shown{1}, k_hidden{2};
constexpr StoryId k_main{5}, k_other{3}, k_far{4}, k_plain{1};
constexpr ItemId k_main_frame{50}, k_other_frame{30}, k_far_frame{40}, k_plain_frame{10};

doc::Item text_frame(ItemId id, StoryId story, const Rect& r) {
  doc::Item it = doc::Item::make(id, k_shown, doc::Shape::rectangle, geom::shapes::rectangle(r));
  it.content.kind = doc::TextFrame{story, {}};
  return it;
}

doc::AnchoredObject object(bool is_inline = false, doc::WrapMode mode = doc::WrapMode::bounding_box) {
  doc::Item it = doc::Item::make(ItemId{900}, k_shown, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 20, 20}));
  it.wrap.make_mut().mode = mode;
  doc::AnchoredObject o;
  o.item = std::move(it);
  if (!is_inline) o.position.kind = doc::AnchorPosition::Custom{};
  return o;
}

// Two spreads of one page each. The main story's frame is moved by (10, 20) on spread 0, beside
// the other story's frame and a story without wrapping objects; a far story sits on spread 1.
doc::Document fixture() {
  doc::Document d;
  doc::Layer shown, hidden;
  shown.id = k_shown;
  hidden.id = k_hidden;
  hidden.visible = false;
  d.layers = {shown, hidden};
  for (int s = 0; s < 2; ++s) {
    doc::Spread spread;
    doc::Page page;
    page.width = 600;
    page.height = 800;
    page.side = doc::PageSide::right;
    spread.pages.push_back(page);
    d.spreads.make_mut().emplace_back(std::move(spread));
  }
  doc::Item main = text_frame(k_main_frame, k_main, {0, 0, 200, 400});
  main.xf = Affine::translate({10, 20});
  auto& s0 = d.spreads.make_mut()[0].make_mut().items;
  s0.emplace_back(text_frame(k_other_frame, k_other, {0, 0, 300, 400}));
  s0.emplace_back(std::move(main));
  s0.emplace_back(text_frame(k_plain_frame, k_plain, {300, 0, 500, 400}));
  d.spreads.make_mut()[1].make_mut().items.emplace_back(text_frame(k_far_frame, k_far, {0, 0, 200, 400}));
  auto add = [&](StoryId id, ItemId frame, int objects) {
    doc::Story s = doc::Story::with_text(id, "Text of the story.", doc::ParaFormat{});
    s.frames = {frame};
    for (int i = 0; i < objects; ++i) s.insert_object(s.len(), base::Shared<doc::AnchoredObject>(object()));
    d.stories.make_mut().emplace(id, std::move(s));
  };
  add(k_far, k_far_frame, 1);
  add(k_main, k_main_frame, 1);
  add(k_plain, k_plain_frame, 0);
  add(k_other, k_other_frame, 1);
  return d;
}

doc::Story& story_mut(doc::Document& d, StoryId id) { return d.stories.make_mut().at(id).make_mut(); }

// The document's frame records, and a composer placing every object of
// the story at x 40 and at the y its `place` gives, from the top of the exclusion it was given for
// that object (none on the first composition).
struct Fake {
  std::function<double(std::size_t object, std::optional<double> given_top)> place = [](std::size_t, auto) { return 100.0; };
  int composed = 0;
  // Compositions given an observer of their frames.
  int observed = 0;
  std::vector<std::vector<FrameSpec>> seen;

  AmongSeams seams() {
    AmongSeams s;
    s.compose = [this](const doc::Document&, const doc::Story& story, std::span<const FrameSpec> specs,
                       const cache::ComposeOptions& options) {
      ++composed;
      observed += options.frame_done ? 1 : 0;
      seen.emplace_back(specs.begin(), specs.end());
      ComposedStory c;
      c.story = story.id;
      const std::string text = story.text();
      for (const FrameSpec& spec : specs) {
        FrameText ft;
        ft.frame = spec.item;
        std::size_t mark = 0;
        for (std::size_t i = 0; i < story.objects.size(); ++i) {
          mark = text.find("\xEE\x80\x8E", i == 0 ? 0 : mark + 3);
          std::optional<double> given;
          for (const Exclusion& e : spec.exclusions)
            if (e.only_after && e.anchor == mark) given = e.bounds.y0;
          PlacedObject po;
          po.item = base::Shared<doc::Item>(story.objects[i]->item);
          po.index = i;
          po.position = {40, place(i, given)};
          ft.objects.push_back(po);
        }
        c.frames.push_back(std::move(ft));
      }
      return c;
    };
    return s;
  }
};

TEST(WrapAmong, OwnObjectsSettle) {
  doc::Document d = fixture();
  Fake fake;
  ComposedStory c = compose_among(fake.seams(), d, k_main, {}, {});
  EXPECT_EQ(fake.composed, 2) << "the second pass finds the same exclusions";
  ASSERT_EQ(fake.seen.back()[0].exclusions.size(), 1u);
  const Exclusion& e = fake.seen.back()[0].exclusions[0];
  EXPECT_TRUE(e.only_after);
  EXPECT_EQ(e.anchor, d.story(k_main)->text().find("\xEE\x80\x8E"));
  EXPECT_EQ(e.bounds, (Rect{40, 100, 60, 120})) << "back in frame coordinates";
  EXPECT_EQ(c.frames[0].objects[0].position.y, 100);

  // Moves below 0.01 count as settled; moves above it do not, until the passes run out.
  for (const auto& [step, want] : {std::pair{0.004, 2}, {0.02, 5}}) {
    Fake drifting;
    drifting.place = [s = step, n = 0](std::size_t, auto) mutable { return 100 + s * n++; };
    (void)compose_among(drifting.seams(), d, k_main, {}, {});
    EXPECT_EQ(drifting.composed, want) << step;
  }
  // An object halving its distance to 100 each time never settles within four passes.
  Fake halving;
  halving.place = [](std::size_t, std::optional<double> top) { return top ? 50 + *top / 2 : 50.0; };
  (void)compose_among(halving.seams(), d, k_main, {}, {});
  EXPECT_EQ(halving.composed, 1 + 4);
}

TEST(WrapAmong, FramesAreToldOnceAfterTheLastPass) {
  const doc::Document d = fixture();
  std::vector<std::size_t> told;
  cache::ComposeOptions o;
  o.frame_done = [&](std::size_t f) { told.push_back(f); };
  Fake fake;
  const ComposedStory c = compose_among(fake.seams(), d, k_main, o, {});
  EXPECT_EQ(fake.composed, 2);
  EXPECT_EQ(fake.observed, 0) << "a pass may not be the last";
  ASSERT_EQ(c.frames.size(), 1u);
  EXPECT_EQ(told, std::vector<std::size_t>{0});
  // Without wrapping objects of its own the story composes once, telling its frames itself.
  Fake plain;
  told.clear();
  (void)compose_among(plain.seams(), d, k_plain, o, {});
  EXPECT_EQ(plain.observed, 1);
  EXPECT_TRUE(told.empty());
}

TEST(WrapAmong, PassesGrowWithTheObjects) {
  for (const auto& [objects, recompositions] : {std::pair{3, 4}, {10, 11}, {100, 64}}) {
    doc::Document d = fixture();
    doc::Story& s = story_mut(d, k_main);
    for (int i = 1; i < objects; ++i) s.insert_object(s.len(), base::Shared<doc::AnchoredObject>(object()));
    EXPECT_EQ(own_passes(*d.story(k_main)), static_cast<std::size_t>(recompositions));
    Fake moving;
    // Every object moves down half a point with each composition, and stays in the frame.
    moving.place = [n = 0, count = objects](std::size_t i, auto) mutable {
      return 10.0 * static_cast<double>(i % 30) + 0.5 * (n++ / count);
    };
    (void)compose_among(moving.seams(), d, k_main, {}, {});
    EXPECT_EQ(moving.composed, 1 + recompositions) << objects;
  }
}

TEST(WrapAmong, WhatPushesTheOwnStory) {
  struct Case {
    const char* what;
    std::function<void(doc::Document&)> change;
    int composed;
  };
  const Case cases[] = {
      {"an inline object never pushes its own story",
       [](doc::Document& d) { story_mut(d, k_main).objects[0] = base::Shared<doc::AnchoredObject>(object(true)); }, 1},
      {"a hidden object wraps nothing",
       [](doc::Document& d) { story_mut(d, k_main).objects[0].make_mut().item.hidden = true; }, 1},
      {"an object without wrap", [](doc::Document& d) {
         story_mut(d, k_main).objects[0].make_mut().item.wrap.make_mut().mode = doc::WrapMode::none;
       }, 1},
      {"a hidden frame", [](doc::Document& d) { d.item_mut(k_main_frame)->hidden = true; }, 1},
      {"a frame on a hidden layer", [](doc::Document& d) { d.item_mut(k_main_frame)->layer = k_hidden; }, 1},
      {"a frame ignoring wrap",
       [](doc::Document& d) { d.item_mut(k_main_frame)->text_frame_mut()->options.ignore_wrap = true; }, 1},
      {"a frame on a path",
       [](doc::Document& d) { d.item_mut(k_main_frame)->text_frame_mut()->options.path = doc::PathType{}; }, 1},
      {"a frame scaled to nothing", [](doc::Document& d) { d.item_mut(k_main_frame)->xf = Affine::scale(0); }, 1},
      {"a wrapping object", [](doc::Document&) {}, 2},
  };
  for (const Case& c : cases) {
    doc::Document d = fixture();
    c.change(d);
    Fake fake;
    (void)compose_among(fake.seams(), d, k_main, {}, {});
    EXPECT_EQ(fake.composed, c.composed) << c.what;
    for (const auto& specs : fake.seen)
      for (const FrameSpec& s : specs)
        for (const Exclusion& e : s.exclusions) EXPECT_TRUE(e.bounds.is_finite()) << c.what;
  }
}

TEST(WrapAmong, NeighboursPushTheStory) {
  doc::Document d = fixture();
  Fake fake;
  fake.place = [](std::size_t, auto) { return 300.0; };
  // The other story's object at (40, 300) in its frame; the main frame sits at (10, 20).
  const auto other = std::make_shared<const ComposedStory>(compose_among(fake.seams(), d, k_other, {}, {}));
  const auto far = std::make_shared<const ComposedStory>(compose_among(fake.seams(), d, k_far, {}, {}));
  story_mut(d, k_main).objects.clear();
  fake.seen.clear();
  (void)compose_among(fake.seams(), d, k_main, {}, std::vector<SharedComposition>{other, far});
  ASSERT_EQ(fake.seen.size(), 1u);
  ASSERT_EQ(fake.seen[0][0].exclusions.size(), 1u) << "the far story's object is on another spread";
  const Exclusion& e = fake.seen[0][0].exclusions[0];
  EXPECT_FALSE(e.only_after);
  EXPECT_EQ(e.bounds, (Rect{30, 280, 50, 300}));

  // Obstacles of the other story: one per wrapping object placed in a shown frame.
  const doc::Story& os = *d.story(k_other);
  EXPECT_EQ(obstacles(d, os, other->frames, false).size(), 1u);
  d.item_mut(k_other_frame)->hidden = true;
  EXPECT_TRUE(obstacles(d, os, other->frames, false).empty());
}

TEST(WrapAmong, WhichStoriesInteract) {
  doc::Document d = fixture();
  EXPECT_EQ(story_spreads(d, k_main), std::vector{doc::SpreadRef::doc_spread(0)});
  EXPECT_EQ(neighbours(d, k_main), std::vector{k_other}) << "only stories with wrapping objects";
  EXPECT_EQ(neighbours(d, k_plain), (std::vector{k_other, k_main}));
  EXPECT_EQ(wrapped_by(d, k_main), (std::vector{k_plain, k_other}));
  EXPECT_TRUE(wrapped_by(d, k_plain).empty()) << "no wrapping objects of its own";
  EXPECT_TRUE(neighbours(d, k_far).empty());
  EXPECT_TRUE(neighbours(d, StoryId{77}).empty());
  EXPECT_TRUE(compose_among(Fake{}.seams(), d, StoryId{77}, {}, {}).frames.empty());
  story_mut(d, k_other).objects[0].make_mut().item.hidden = true;
  EXPECT_TRUE(neighbours(d, k_main).empty());

  // The cache's seams, filled.
  cache::Seams seams;
  Fake fake;
  fill_seams(seams, fake.seams());
  EXPECT_EQ(seams.neighbours(d, k_plain), std::vector{k_main});
  EXPECT_EQ(seams.compose_among(d, k_main, {}, {}).story, k_main);
  EXPECT_EQ(fake.composed, 2) << "composed through the fakes given";
}

}  // namespace
}  // namespace vt::compose::wrap
