#pragma once
// The text family's one-page story stage for the find family's tests, its text taken with its
// marks, and commands run one by one as well as by script.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/json.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::find {

struct Stage : text::StoryStage {
  explicit Stage(std::string_view marked) : StoryStage("", {300, 200}) {
    change([&](doc::Document& d) { d.story_mut(story)->insert_raw(0, doc::MarkedText{marked}); });
  }
  [[nodiscard]] std::string with_ids(std::string script) const {
    for (std::size_t at = script.find("@s"); at != std::string::npos; at = script.find("@s", at))
      script.replace(at, 2, std::to_string(story.value));
    return script;
  }
  /// Runs the script under the scenario runner's invariants.
  void run(const std::string& script) {
    const auto ran = StoryStage::operator()(script);
    ASSERT_TRUE(ran) << ran.error();
  }
  /// Runs one command directly.
  CmdResult operator()(std::string_view id, const std::string& params) {
    return session.execute(id, base::json::parse(with_ids(params)).value());
  }
  [[nodiscard]] const doc::Document& doc() { return *state().doc; }
  /// A new text selection, as a click makes it.
  void select(std::size_t anchor, std::size_t focus) {
    StoryStage::select(anchor, focus);
    state().bump_revision();
  }
};

}  // namespace vt::engine::cmd::find
