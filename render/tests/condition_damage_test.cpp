// Showing and hiding conditions: the compositions the cache answers and the areas repainted after
// random toggles, recolourings, labels applied (stacking on runs), undos and redos (an earlier
// document value coming back), against compositions made afresh; and the stories composed again,
// counted.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doc/condition_names.h"
#include "render/damage.h"
#include "render/tests/line_composer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;

// Has to match the conditions made in book, as the labels applied at random are drawn from here.
const std::vector<std::string> k_names = {"A", "B", "C"};

doc::Item frame_item(std::uint64_t id, geom::Rect r, std::uint64_t story) {
  doc::Item it = rect_item(id, r, "[None]");
  doc::TextFrame tf;
  tf.story = doc::StoryId{story};
  it.content.kind = std::move(tf);
  return it;
}

// `count` stories of one frame each, two to a spread; story 101's bytes 4 to 12 carry A and B.
doc::Document book(std::size_t count) {
  std::vector<doc::Spread> spreads;
  // Rounds up: 5 stories make 3 spreads, the last with a single frame.
  for (std::size_t s = 0; s < (count + 1) / 2; ++s) {
    std::vector<doc::Item> frames;
    for (std::size_t k = 0; k < 2 && 2 * s + k < count; ++k) {
      const double y = 10.0 + 60.0 * static_cast<double>(k);
      frames.push_back(frame_item(10 + 2 * s + k, {10, y, 90, y + 40}, 100 + 2 * s + k));
    }
    spreads.push_back(spread(s + 1, {page(0, 200, 200)}, std::move(frames)));
  }
  doc::Document d = document(std::move(spreads));
  for (std::size_t i = 0; i < count; ++i) {
    doc::Story s = doc::Story::with_text(doc::StoryId{100 + i}, std::string(50, static_cast<char>('a' + i)), {});
    // The link runs both ways: frame 10 + i names story 100 + i, and the story lists that frame.
    s.frames = {doc::ItemId{10 + i}};
    d.stories.make_mut().insert_or_assign(s.id, base::Shared<doc::Story>(std::move(s)));
  }
  d.story_mut(doc::StoryId{101})->format_chars(4, 12, [](doc::CharFormat& f) { f.over.set_conditions({"A", "B"}); });
  d.conditions = {{"A", {1, 2, 3}, true}, {"B", {4, 5, 6}, true}, {"C", {7, 8, 9}, true}};
  return d;
}

// Same spread, and the rectangle lies within the other; shared edges count as inside.
bool inside(const damage::Area& a, const damage::Area& in) {
  return a.first == in.first && in.second.x0 <= a.second.x0 && in.second.y0 <= a.second.y0 &&
         a.second.x1 <= in.second.x1 && a.second.y1 <= in.second.y1;
}

// Every frame of the story, in both revisions, lies inside the areas.
bool covered(const std::vector<damage::Area>& areas, const doc::Document& before, const doc::Document& after,
             doc::StoryId id) {
  // Both revisions matter, since old pixels must be cleared as well as new ones drawn. A frame
  // without an area counts as not covered.
  for (const doc::Document* d : {&before, &after})
    for (doc::ItemId frame : d->story(id)->frames) {
      const auto a = damage::frame_area(*d, frame);
      if (!a || std::ranges::none_of(areas, [&](const damage::Area& in) { return inside(*a, in); })) return false;
    }
  return true;
}

RC_GTEST_PROP(ConditionDamage, CompositionsAndRepaintsEqualThoseMadeAfresh, ()) {
  // An undo history: "at" is the revision shown, and what lies after it can be redone.
  std::vector<doc::Document> history{book(5)};
  std::size_t at = 0;
  compose::cache::Cache cache(line_seams());
  // The cache starts out holding the first revision, as it would after a first render.
  for (const auto& [id, s] : *history[0].stories) (void)cache.get(history[0], id, ShownOn::none());
  bool stacked = false;
  const std::size_t count = *rc::gen::inRange<std::size_t>(1, 16);
  for (const int step : *rc::gen::container<std::vector<int>>(count, rc::gen::inRange(0, 5))) {
    // A copy and not a reference, because edit grows the vector and may move its elements.
    const doc::Document before = history[at];
    const auto edit = [&](doc::Document next) {
      // A new edit drops whatever could be redone: at revision 0 of three, the other two go and
      // the new one becomes revision 1.
      history.resize(at + 1);
      history.push_back(std::move(next));
      ++at;
    };
    doc::Document next = before;
    switch (step) {
      case 0: {  // shown or hidden
        doc::Condition& c = next.conditions[*rc::gen::inRange<std::size_t>(0, next.conditions.size())];
        c.visible = !c.visible;
        edit(std::move(next));
        break;
      }
      case 1: {  // recoloured
        // Flipping one bit always changes the colour, and flipping it again brings the earlier one
        // back.
        next.conditions[*rc::gen::inRange<std::size_t>(0, next.conditions.size())].color[0] ^= 0x80;
        edit(std::move(next));
        break;
      }
      case 2: {  // a label added (moved to the end), taken off, or made the only one
        const doc::StoryId id{*rc::gen::inRange<std::uint64_t>(100, 105)};
        const std::size_t a = *rc::gen::inRange<std::size_t>(0, 50);
        // May equal a, so empty ranges are tried as well.
        const std::size_t b = *rc::gen::inRange<std::size_t>(a, 51);
        const std::string name = *rc::gen::elementOf(k_names);
        const int how = *rc::gen::weightedElement<int>({{4, 0}, {1, 1}, {1, 2}});
        next.story_mut(id)->format_chars(a, b, [&](doc::CharFormat& f) {
          doc::Texts list = f.over.conditions() ? *f.over.conditions() : doc::Texts{};
          // Taking the name out first keeps the list free of duplicates and moves a label applied
          // again to the end.
          std::erase(list, name);
          if (how == 0) list.push_back(name);
          if (how == 2) list = {name};
          if (list.empty())
            f.over.clear(doc::CharAttr::conditions);
          else
            f.over.set_conditions(list);
        });
        edit(std::move(next));
        break;
      }
      case 3:  // undo
        // With nothing to undo, both revisions are the same value and the checks below still run.
        if (at > 0) --at;
        break;
      default:  // redo
        if (at + 1 < history.size()) ++at;
        break;
    }
    const doc::Document& after = history[at];
    const auto areas = damage::damage_with(before, after, &cache);
    // No value would mean that everything has to be repainted; none of these steps may need that.
    RC_ASSERT(areas.has_value());
    for (const auto& [id, s] : *after.stories) {
      for (const doc::CharRun& r : s->runs()) stacked = stacked || (r.format.over.conditions() && r.format.over.conditions()->size() > 1);
      // Composed without the cache, as the truth both the cache and the areas are held against.
      const compose::ComposedStory now = compose_lines(after, id);
      RC_ASSERT(*cache.get(after, id, ShownOn::none()) == now);
      // Drawn otherwise, or carrying a condition whose indicator changed colour: repainted.
      bool recolored = false;
      // A colour change leaves the composition equal, so it has to be looked for separately.
      // Comparing by position works because no step adds, removes or reorders conditions.
      for (const std::string& n : doc::carried_conditions(*s))
        for (std::size_t k = 0; k < after.conditions.size(); ++k)
          recolored = recolored || (after.conditions[k].name == n && k < before.conditions.size() &&
                                    before.conditions[k].color != after.conditions[k].color);
      // Checks one direction only: too small a repaint fails, one larger than needed does not.
      if (!(compose_lines(before, id) == now) || recolored) RC_ASSERT(covered(*areas, before, after, id));
    }
  }
  RC_TAG(stacked ? "stacked labels" : "single labels");
}

TEST(ConditionDamage, ATogglePaysForTheStoriesCarryingTheConditionOnly) {
  doc::Document d = book(6);
  d.conditions.push_back({"Draft", {255, 0, 0}, true});
  d.conditions.push_back({"Spare", {0, 0, 255}, true});
  // Only these two stories carry "Draft", and none carries "Spare".
  for (std::uint64_t s : {102, 105})
    d.story_mut(doc::StoryId{s})->format_chars(0, 5, [](doc::CharFormat& f) { f.over.set_conditions({"Draft"}); });
  compose::cache::Cache cache(line_seams());
  const auto compose_all = [&](const doc::Document& doc) {
    for (const auto& [id, s] : *doc.stories) (void)cache.get(doc, id, ShownOn::none());
  };
  // Work done from scratch and work picked up part way both count as composing.
  const auto composed = [&] { return cache.counts().fresh + cache.counts().resumed; };
  compose_all(d);
  const auto toggle = [&](std::size_t condition, std::uint64_t stories, std::size_t areas) {
    doc::Document next = d;
    next.conditions[condition].visible = !next.conditions[condition].visible;
    // Read before the damage is found, since that composes through the same cache and has to be
    // counted too.
    const std::uint64_t was = composed();
    const auto got = damage::damage_with(d, next, &cache);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), areas);  // each frame as it was and as it is
    compose_all(next);               // the render that follows finds every other story as it was
    EXPECT_EQ(composed() - was, stories);
    // The next toggle starts from this result, so the third one returns to the first value.
    d = std::move(next);
  };
  {
    SCOPED_TRACE("Draft hidden: its two stories");
    // Two stories of one frame each, in two revisions: 4 areas.
    toggle(3, 2, 4);
  }
  {
    SCOPED_TRACE("Spare hidden: nothing");
    toggle(4, 0, 0);
  }
  {
    SCOPED_TRACE("Draft shown again: the compositions of the first value come back from the cache");
    // Nothing is composed, yet the 4 areas remain: the text still looks different from the
    // revision before.
    toggle(3, 0, 4);
  }
}

}  // namespace
}  // namespace vt::render
