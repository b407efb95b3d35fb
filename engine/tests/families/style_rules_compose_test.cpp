// A paragraph style edited while paragraphs use it: what the edit adds is laid out, by a composition
// made afresh and by the session's cache that composed the story before the edit.

#include "base/json.h"

#include <gtest/gtest.h>

#include <string>

#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/entry.h"
#include "doc/document.h"
#include "engine/cmd/text/caret.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text {
namespace {

std::size_t decos_in(const compose::ComposedStory& composed, doc::ItemId frame) {
  const compose::FrameText* text = composed.frame(frame);
  return text ? text->decos.size() : 0;
}

TEST(StyleEditCompose, WhatAnEditAddsToAnAppliedStyleIsLaidOut) {
  struct Case {
    const char* edited;  // the style edited: the applied one or the one it is based on
    const char* para;
  };
  const Case cases[] = {
      {"Ruled", R"({"ruleBelow": {"on": true, "weight": 2}})"},
      {"Ruled", R"({"ruleAbove": {"on": true, "weight": 2}})"},
      {"Base", R"({"ruleBelow": {"on": true, "weight": 2}})"},
      {"Ruled", R"({"borderOn": true})"},
      {"Base", R"({"borderOn": true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edited) + " " + c.para);
    StoryStage stage("ruled text\nsecond");
    stage.select(0, 0);
    ASSERT_TRUE(stage(R"(style.paragraph.create {"name": "Base"}
style.paragraph.create {"name": "Ruled", "basedOn": "Base"}
style.paragraph.apply {"name": "Ruled"}
text.insert {"text": "typed "})"));
    compose::cache::Cache* cache = composer_cache(stage.session);
    ASSERT_NE(cache, nullptr);
    const auto cached = [&] { return cache->get(*stage.state().doc, stage.story, compose::cache::ShownOn::none()); };
    ASSERT_EQ(decos_in(*cached(), stage.frame), 0u);
    ASSERT_TRUE(stage(std::string(R"(style.paragraph.edit {"name": ")") + c.edited + R"(", "para": )" + c.para + "}"));
    const doc::Document& d = *stage.state().doc;
    const compose::ComposedStory fresh = compose::compose_story(d, stage.story, {});
    EXPECT_GT(decos_in(fresh, stage.frame), 0u) << "laid out afresh";
    EXPECT_EQ(decos_in(*cached(), stage.frame), decos_in(fresh, stage.frame)) << "laid out through the cache";
    ASSERT_TRUE(stage("edit.undo {}"));
    EXPECT_EQ(decos_in(*cached(), stage.frame), 0u) << "the undone edit is gone from the cache's answer";
  }
}

}  // namespace
}  // namespace vt::engine::cmd::text
