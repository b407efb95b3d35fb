/*
 * Checks the command that fills text frames with placeholder sentences, from its sentence source
 * to its undo behaviour. The expected text is built independently by prefixes(), and expect_full()
 * uses it with the real composer to show that a fill stopped at the right sentence: the story is
 * not overset, and with the next sentence it would be. The tests then vary what is filled: a
 * single frame, a thread, a frame named in the command, one too small for a sentence, and an empty
 * box that must first become a text frame.
 */
#include "base/json.h"
#include "engine/cmd/text/placeholder.h"

#include <gtest/gtest.h>

#include <random>

#include <fmt/format.h>

#include "compose/entry.h"
#include "doc/document.h"
#include "geom/shapes.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text {
namespace {

/// The placeholder text after each of the first `count` sentences, built as the fill builds it:
/// the sentences in turn, in paragraphs of 2, 2, 3, 3, 5, 2 and 4, trailing white space removed.
std::vector<std::string> prefixes(std::size_t count) {
  const std::vector<std::string_view>& sentences = placeholder_sentences();
  // The seven lengths add up to 21 sentences while the source has eight, so the two cycles run out
  // of step and a later paragraph of the same length usually begins with another sentence.
  const std::size_t lengths[] = {2, 2, 3, 3, 5, 2, 4};
  std::vector<std::string> out;
  std::string text;
  std::size_t paragraph = 0, in_paragraph = 0;
  for (std::size_t j = 0; j < count; ++j) {
    text += sentences[j % 8];
    // The count goes up before it is compared. In the first paragraph, of length 2, sentence one
    // gives 1 < 2 and a space, and sentence two gives 2 < 2, which is false, and a return.
    text += ++in_paragraph < lengths[paragraph % 7] ? " " : "\n";
    if (in_paragraph == lengths[paragraph % 7]) {
      in_paragraph = 0;
      ++paragraph;
    }
    // Trimming works on a copy, because the running text still needs its separator before the next
    // sentence.
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\n')) trimmed.pop_back();
    out.push_back(trimmed);
  }
  return out;
}

bool overset_with(const doc::Document& d, doc::StoryId story, std::string_view text) {
  // The text is tried in a copy, so the document being checked keeps its own story.
  doc::Document scratch = d;
  EXPECT_TRUE(scratch.set_story_text(story, text));
  return compose::compose_story(scratch, story, {}).is_overset();
}

/// The story holds whole sentences that fit, and one more would not.
void expect_full(const StoryStage& stage, doc::StoryId story) {
  const doc::Document& d = *stage.session.active()->doc;
  const std::string text = d.story(story)->text();
  // The one extra entry gives a fill of exactly the maximum number of sentences a successor to
  // compare with.
  const std::vector<std::string> all = prefixes(k_max_placeholder_sentences + 1);
  const auto at = std::ranges::find(all, text);
  ASSERT_NE(at, all.end()) << "not whole sentences: " << text;
  EXPECT_FALSE(compose::compose_story(d, story, {}).is_overset());
  EXPECT_TRUE(overset_with(d, story, *(at + 1)));
}

TEST(Placeholder, TheSourceSplitsIntoEightSentences) {
  const std::vector<std::string_view>& s = placeholder_sentences();
  ASSERT_EQ(s.size(), 8u);
  EXPECT_TRUE(s.front().starts_with("Qeno"));
  EXPECT_EQ(s.back(), "Omnia mutantur, nihil interit.");
  std::size_t bytes = 0;
  for (std::string_view one : s) {
    EXPECT_TRUE(one.ends_with('.'));
    // Each sentence is counted with one separator, and the last separator is taken off again
    // below, so 565 is the length in bytes of the sentences joined by single characters.
    bytes += one.size() + 1;
  }
  EXPECT_EQ(bytes - 1, 565u);
}

TEST(Placeholder, AFrameIsFilledWithWholeSentencesUpToItsEdge) {
  StoryStage stage("old text to be replaced", {300, 400});
  stage.state().selection = doc::Selection::of_items({stage.frame});
  ASSERT_TRUE(stage(R"(type.fillWithPlaceholder {"$expect": {"result": null}})"));
  expect_full(stage, stage.story);
  const std::string text = stage.text().text();
  // The paragraphs hold 2, 2 and 3 sentences.
  const std::vector<std::string> all = prefixes(7);
  // Seven sentences make up the first three paragraphs, so the frame has to be large enough to
  // hold at least those.
  EXPECT_TRUE(text.starts_with(all[6])) << text;
  // The first return must come directly after the second sentence, which is where the trimmed
  // two-sentence text ends.
  EXPECT_EQ(all[6].find('\n'), prefixes(2)[1].size());
  EXPECT_FALSE(text.ends_with(' '));
  EXPECT_FALSE(text.ends_with('\n'));
}

TEST(Placeholder, AThreadOfThreeFramesIsFilledToItsLastFrame) {
  StoryStage stage("", {150, 120});
  doc::ItemId last;
  stage.change([&](doc::Document& d) {
    for (double y : {200.0, 400.0}) {
      auto frame = *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, y}, {150, y + 120}, d.default_layer(), "", {});
      // A new text frame arrives with a story of its own. To thread it, the frame is pointed at
      // the stage's story, added to the end of that story's frame list, and its own story is
      // erased so that no story without a frame is left behind.
      d.item_mut(frame.first)->text_frame_mut()->story = stage.story;
      d.story_mut(stage.story)->frames.push_back(frame.first);
      d.stories.make_mut().erase(frame.second);
      last = frame.first;
    }
  });
  stage.select(0, 0);
  ASSERT_TRUE(stage(R"(type.fillWithPlaceholder {})"));
  expect_full(stage, stage.story);
  const auto composed = compose::compose_story(*stage.state().doc, stage.story, {});
  ASSERT_EQ(composed.frames.size(), 3u);
  EXPECT_FALSE(composed.frames[2].lines.empty());
  // The text of more than one frame: more than the first frame alone holds.
  StoryStage alone("", {150, 120});
  alone.select(0, 0);
  ASSERT_TRUE(alone(R"(type.fillWithPlaceholder {})"));
  // All three frames have the size of the single one, so a fill that measured only the first frame
  // would give about the same length as this one and fail here.
  EXPECT_GT(stage.text().len(), 2 * alone.text().len());
  (void)last;
}

TEST(Placeholder, TheNamedFrameWinsOverTheCaretsStory) {
  StoryStage stage("caret here", {300, 300});
  doc::ItemId other;
  doc::StoryId other_story;
  stage.change([&](doc::Document& d) {
    std::tie(other, other_story) =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 320}, {300, 420}, d.default_layer(), "", {});
  });
  stage.select(2, 2);
  ASSERT_TRUE(stage(fmt::format(R"(type.fillWithPlaceholder {{"frame": {}}})", other.value)));
  // The caret sits in this story, so its unchanged text shows that the named frame alone decided
  // what was filled.
  EXPECT_EQ(stage.text().text(), "caret here");
  expect_full(stage, other_story);
}

TEST(Placeholder, AFrameTooSmallForOneSentenceIsCutWhereTheOverflowBegins) {
  StoryStage stage("", {60, 14});
  stage.select(0, 0);
  ASSERT_TRUE(stage(R"(type.fillWithPlaceholder {})"));
  const std::string text = stage.text().text();
  EXPECT_TRUE(std::string_view(placeholder_sentences().front()).starts_with(text)) << text;
  // Being strictly shorter than the first sentence shows that the text was cut inside it, not
  // ended at a sentence boundary.
  EXPECT_LT(text.size(), placeholder_sentences().front().size());
  EXPECT_FALSE(compose::compose_story(*stage.state().doc, stage.story, {}).is_overset());
}

// Measuring from inside the measurement before gives the very text that measuring afresh gives,
// over threads of one to four frames of random sizes (a fixed seed, so each run sees the same).
TEST(Placeholder, ResumedMeasurementsAgreeWithMeasurementsAfresh) {
  std::mt19937 random(20261228);
  std::uniform_real_distribution<double> width(50, 260), height(12, 160);
  std::uniform_int_distribution<int> frames(1, 4);
  for (int round = 0; round < 8; ++round) {
    StoryStage stage("", {width(random), height(random)});
    // Round 0 always uses four frames, so the longest thread is covered whatever the generator
    // gives. It also draws no frame count, and since all draws share one generator, adding or
    // moving a draw changes every size after it.
    const int count = round == 0 ? 4 : frames(random);
    stage.change([&](doc::Document& d) {
      for (int k = 1; k < count; ++k) {
        // Frames are at most 160 high and start 200 apart, so they do not overlap.
        const double y = 200.0 * k, w = width(random), h = height(random);
        auto frame = *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, y}, {w, y + h}, d.default_layer(), "", {});
        d.item_mut(frame.first)->text_frame_mut()->story = stage.story;
        d.story_mut(stage.story)->frames.push_back(frame.first);
        d.stories.make_mut().erase(frame.second);
      }
    });
    SCOPED_TRACE(fmt::format("round {}: {} frames", round, count));
    // Each measurement gets its own copy, so neither can see what the other does to its document.
    doc::Document a = *stage.state().doc, b = a;
    const auto afresh = placeholder_text(a, stage.story, Measure::afresh);
    const auto resumed = placeholder_text(b, stage.story, Measure::resumed);
    ASSERT_TRUE(afresh && resumed);
    EXPECT_EQ(*resumed, *afresh);
  }
}

/// An empty rectangle frame on spread 0.
doc::ItemId add_box(StoryStage& stage, const geom::Rect& r) {
  doc::ItemId id;
  stage.change([&](doc::Document& d) {
    doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                   geom::shapes::rectangle(r));
    id = it.id;
    d.spread_mut(0).items.emplace_back(std::move(it));
    // The box was put into the spread's item list by hand, so the item index is dropped and
    // lookups by id do not rely on one made before the box existed.
    d.forget_item_index();
  });
  return id;
}

// An empty frame becomes a text frame and is filled in one undo step; a fill that fails after
// the conversion takes the conversion back, leaving no step at all.
TEST(Placeholder, ConversionAndFillAreOneStepAndAFailedFillTakesTheConversionBack) {
  StoryStage stage("x");
  const doc::ItemId box = add_box(stage, {0, 150, 250, 350});
  // Taken after the box is added, because adding it replaces the document. Holding this object
  // lets the checks below compare identity, which is stricter than equal content.
  const auto before = stage.state().doc;
  stage.select(0, 0);
  // The box can be converted, but story 9999 does not exist, so the command fails only after the
  // conversion has been made.
  ASSERT_TRUE(stage(fmt::format(R"(type.fillWithPlaceholder {{"frame": {}, "story": 9999, "$expect": {{"error": "no such story s9999"}}}})", box.value)));
  EXPECT_TRUE(stage.state().doc.same_object(before));
  // The box was added outside any command and left no undo step, so the history is still empty
  // here and holds exactly one step after the successful fill.
  EXPECT_EQ(stage.state().history.undo.size(), 0u);
  EXPECT_FALSE(stage.state().doc->item(box)->is_text_frame());
  ASSERT_TRUE(stage(fmt::format(R"(type.fillWithPlaceholder {{"frame": {}}})", box.value)));
  ASSERT_EQ(stage.state().history.undo.size(), 1u);
  EXPECT_EQ(stage.state().history.undo.back().label, "Fill with Placeholder Text");
  const doc::TextFrame* frame = stage.state().doc->item(box)->text_frame();
  ASSERT_NE(frame, nullptr);
  expect_full(stage, frame->story);
  ASSERT_TRUE(stage(R"(edit.undo {})"));
  EXPECT_TRUE(stage.state().doc.same_object(before));
}

TEST(Placeholder, AMissingItemIsTheConversionsError) {
  StoryStage stage("x");
  stage.select(0, 0);
  // The caret is in a story that could be filled, yet the missing frame must give an error and not
  // fall back to that story. The command is executed directly so that its error text can be
  // compared with the one object.content gives for the same id.
  const CmdResult r = stage.session.execute("type.fillWithPlaceholder", kit::json_of(R"({"frame": 4242})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), stage.session.execute("object.content", kit::json_of(R"({"ids": [4242], "type": "text"})")).error().text());
}

}  // namespace
}  // namespace vt::engine::cmd::text
