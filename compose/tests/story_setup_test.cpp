// A story's setup shared by compositions into other frame sizes: used only with the very values it
// was read from.

#include "compose/tests/threaded_kit.h"

#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/frame_thread.h"
#include "compose/story_setup.h"

namespace vt::compose {
namespace {

doc::Document numbered_story() {
  std::vector<Para> ps;
  for (std::size_t i = 0; i < 12; ++i) ps.push_back(Para{words(6 + (i * 5) % 11), i % 3 == 0 ? numbered("L") : doc::ParaAttrs{}});
  return threaded(story_of(ps), 4, false);
}

TEST(StorySetup, MatchesOnlyTheValuesItHolds) {
  const doc::Document d = numbered_story();
  const std::shared_ptr<const StorySetup> setup = story_setup(d, k_story);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(story_setup(d, doc::StoryId{99}), nullptr);
  // A copy of the document shares every value, as the copy auto-size fits does.
  const doc::Document copy = d;
  EXPECT_TRUE(setup->matches(copy, *copy.story(k_story)));
  // An equal story that is not the document's own value.
  const doc::Story twin = *d.story(k_story);
  EXPECT_FALSE(setup->matches(d, twin));
  struct Case {
    const char* what;
    std::function<void(doc::Document&)> edit;
  };
  const std::vector<Case> cases{
      {"text", [](doc::Document& e) { e.stories.make_mut().at(k_story).make_mut().insert_raw(0, "x"); }},
      {"another story", [](doc::Document& e) { e.stories.make_mut().emplace(doc::StoryId{2}, doc::Story::empty(doc::StoryId{2})); }},
      {"styles", [](doc::Document& e) { e.styles = doc::Styles::builtin(); }},
      {"spreads", [](doc::Document& e) { e.spreads.make_mut().pop_back(); }},
      {"hyphenation exceptions", [](doc::Document& e) { e.hyphenation_exceptions.mut().push_back("wo~rd"); }},
      {"lists", [](doc::Document& e) { e.settings.lists.push_back({"L", true}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc::Document e = d;
    c.edit(e);
    EXPECT_FALSE(setup->matches(e, *e.story(k_story)));
  }
}

TEST(StorySetup, CompositionsEqualThoseReadingTheStoryAfresh) {
  const doc::Document d = numbered_story();
  cache::ComposeOptions with;
  with.setup = story_setup(d, k_story);
  const std::vector<FrameSpec> frames = frame_specs(d, k_story);
  EXPECT_TRUE(same(compose(d, *d.story(k_story), frames, with), compose(d, *d.story(k_story), frames, {})));
  // A setup of the story before an edit is not used for the edited one: its text, labels and
  // facts would be the old ones.
  doc::Document e = d;
  auto& s = e.stories.make_mut().at(k_story).make_mut();
  s.insert_raw(s.para_ranges().at(1).start, words(30) + "\n");
  const ComposedStory fresh = compose(e, *e.story(k_story), frames, {});
  EXPECT_FALSE(same(fresh, compose(d, *d.story(k_story), frames, {})));
  EXPECT_TRUE(same(compose(e, *e.story(k_story), frames, with), fresh));
}

RC_GTEST_PROP(StorySetupProperty, CompositionWithTheSetupEqualsOneWithout, ()) {
  const Threaded r = *random_threaded();
  RC_LOG() << r.shown << "\n";
  cache::ComposeOptions with;
  with.setup = story_setup(r.document, k_story);
  const doc::Story& s = *r.document.story(k_story);
  const std::vector<FrameSpec> frames = frame_specs(r.document, k_story);
  RC_ASSERT(same(compose(r.document, s, frames, with), compose(r.document, s, frames, {})));
}

}  // namespace
}  // namespace vt::compose
