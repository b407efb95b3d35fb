// Random threading, unthreading and removal over six frames and three stories: no paragraph is
// ever lost or doubled, and the document stays consistent after every step. Fixed seeds, so each
// run sees the same sequences.

#include "engine/cmd/thread/thread.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "doc/threading.h"
#include "engine/tests/thread/thread_kit.h"

namespace vt::engine::cmd::thread {
namespace {

/// The non-empty paragraphs of every story, sorted: what threading must carry over whole.
std::vector<std::string> paragraphs(const doc::Document& d) {
  std::vector<std::string> out;
  for (const auto& [id, story] : *d.stories) {
    std::istringstream lines(story->text());
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) out.push_back(line);
  }
  std::ranges::sort(out);
  return out;
}

void random_sequence() {
  thread_kit::Stage stage(thread_kit::pages(1));
  // Three stories over six frames: two threaded pairs, one frame alone, and an empty frame.
  const std::vector<doc::ItemId> frames{
      stage.text_frame("f0", 0, {20, 20, 280, 60}, "North\nEast"),
      stage.text_frame("f1", 0, {20, 70, 280, 110}, ""),
      stage.text_frame("f2", 0, {20, 120, 280, 160}, "South"),
      stage.text_frame("f3", 0, {20, 170, 280, 210}, "West\nCentre\nEdge"),
      stage.text_frame("f4", 0, {20, 220, 280, 240}, "Spare"),
      stage.empty_frame("f5", 0, {20, 250, 280, 290}),
  };
  stage.change([&](doc::Document& d) {
    RC_ASSERT(doc::thread(d, frames[0], frames[1]).has_value());
    RC_ASSERT(doc::thread(d, frames[2], frames[3]).has_value());
  });
  RC_ASSERT(stage.doc().stories->size() == 3u);
  const std::vector<std::string> expected = paragraphs(stage.doc());
  RC_ASSERT(expected.size() == 7u);

  const std::size_t steps = *rc::gen::inRange<std::size_t>(1, 25);
  for (std::size_t k = 0; k < steps; ++k) {
    const int kind = *rc::gen::inRange(0, 3);
    const doc::ItemId a = *rc::gen::elementOf(frames);
    const doc::ItemId b = *rc::gen::elementOf(frames);
    base::json::Value params;
    std::string id;
    if (kind == 0) {
      id = "text.thread";
      params = base::json::Value{{"from", a.value}, {"to", b.value}};
    } else if (kind == 1) {
      id = "text.unthread";
      params =
          base::json::Value{{"frame", a.value}, {"side", *rc::gen::arbitrary<bool>() ? "after" : "before"}};
    } else {
      id = "text.removeFromThread";
      params = base::json::Value{{"frame", a.value}};
    }
    const auto done = stage.session.execute(id, params);
    if (!done) RC_ASSERT(done.error().text().find("internal error") == std::string::npos);
    RC_ASSERT(stage.doc().check().has_value());
    RC_ASSERT(paragraphs(stage.doc()) == expected);
    // Every frame still names a story that lists it.
    for (const doc::ItemId f : frames) {
      const doc::Item* item = stage.doc().item(f);
      RC_ASSERT(item != nullptr);
      if (const doc::TextFrame* text = item->text_frame()) {
        const doc::Story* story = stage.doc().story(text->story);
        RC_ASSERT(story != nullptr);
        RC_ASSERT(std::ranges::count(story->frames, f) == 1);
      }
    }
  }
}

TEST(ThreadProperty, RandomThreadingKeepsEveryParagraphAndAConsistentDocument) {
  for (const std::uint64_t seed : {20261219u, 7u, 1103u}) {
    SCOPED_TRACE(seed);
    rc::detail::TestParams params;
    params.seed = seed;
    params.maxSuccess = 40;
    const rc::detail::TestResult result = rc::detail::checkTestable(
        random_sequence, rc::detail::TestMetadata{"thread", "random sequences"}, params);
    std::ostringstream message;
    rc::detail::printResultMessage(result, message);
    EXPECT_TRUE(result.is<rc::detail::SuccessResult>()) << message.str();
  }
}

}  // namespace
}  // namespace vt::engine::cmd::thread
