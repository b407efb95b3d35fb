// The kept preflight list against the list worked out afresh, over random edits made outside any
// command (so the revision never tells them apart) and changes of the minimum resolution; and over
// the program's own commands with undo and redo, where only what an edit touched is looked at again.

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "compose/cache.h"
#include "doc/anchored.h"
#include "doc/asset.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/story.h"
#include "engine/cmd/preflight/preflight.h"
#include "engine/tests/export/export_kit.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

using base::json::Value;
using cmd::preflight::Issue;
using export_kit::Stage;

constexpr std::string_view k_texts[] = {"", "Fits.", "A story far too long for the little frame it is set in, so it runs over."};

RC_GTEST_PROP(PreflightKept, EqualsTheListWorkedOutAfresh, ()) {
  Stage s;
  Stage fresh;
  std::vector<std::pair<doc::ItemId, doc::StoryId>> frames;
  std::vector<doc::ItemId> items;
  double min_ppi = 150;
  (void)cmd::preflight::check(s.session, min_ppi);
  const int steps = *rc::gen::inRange(1, 12);
  for (int step = 0; step < steps; ++step) {
    const auto spread = static_cast<std::size_t>(*rc::gen::inRange(0, 2));
    switch (*rc::gen::inRange(0, 7)) {
      case 0: {  // a frame, empty, fitting or overset
        const auto& text = k_texts[*rc::gen::inRange(0, 3)];
        frames.push_back(s.text(spread, {20, 20, 120, 60}, text));
        items.push_back(frames.back().first);
        break;
      }
      case 1:  // a story filled or emptied
        if (!frames.empty()) {
          const doc::StoryId story = frames[*rc::gen::inRange<std::size_t>(0, frames.size())].second;
          const auto& text = k_texts[*rc::gen::inRange(0, 3)];
          s.change([&](doc::Document& d) {
            doc::Story* st = d.story_mut(story);
            if (st == nullptr) return;
            st->replace(0, st->len(), text);
          });
        }
        break;
      case 2:  // an image on either side of the minimum
        (void)s.placed(spread, static_cast<std::uint32_t>(*rc::gen::inRange(100, 500)), *rc::gen::inRange(72, 300));
        break;
      case 3:  // an item removed
        if (!items.empty()) {
          const std::size_t k = *rc::gen::inRange<std::size_t>(0, items.size());
          s.change([&](doc::Document& d) { (void)d.remove_item(items[k]); });
          items.erase(items.begin() + static_cast<std::ptrdiff_t>(k));
        }
        break;
      case 4:  // the same content as a new value
        s.change([](doc::Document&) {});
        break;
      case 5:  // another minimum, sometimes the same
        min_ppi = *rc::gen::element(150.0, 151.0, 300.0);
        break;
      default:  // nothing changed: the kept list answers
        break;
    }
    const std::vector<Issue> kept = cmd::preflight::check(s.session, min_ppi);
    fresh.state().doc = base::Shared<doc::Document>(doc::Document(s.doc()));
    const std::vector<Issue> afresh = cmd::preflight::check(fresh.session, min_ppi);
    RC_ASSERT(kept == afresh);
    // Keep this session's list as the one kept for the next step.
    RC_ASSERT(cmd::preflight::check(s.session, min_ppi) == afresh);
  }
}

RC_GTEST_PROP(PreflightKept, CommandsUndoAndRedoKeepTheListOfAFreshCheck, ()) {
  Stage s(3);
  // Each frame made by "frame.create" with the story its answer names.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> frames;
  const auto create = [&](std::size_t spread, double x, double y, std::string_view text) {
    const auto r = s.session.execute(
        "frame.create",
        Value{{"spread", spread}, {"rect", {x, y, x + 100, y + 40}}, {"content", "text"}, {"text", text}});
    RC_ASSERT(bool(r));
    frames.emplace_back((*r)["id"].get<std::uint64_t>(), (*r)["story"].get<std::uint64_t>());
  };
  // Crowded spreads: frames on a coarse grid overlap their neighbours, so that a wrap, a move or a
  // story's change reaches the other stories on its spread.
  for (std::size_t spread = 0; spread < 3; ++spread) {
    const int on = *rc::gen::inRange(2, 5);
    for (int k = 0; k < on; ++k)
      create(spread, *rc::gen::element(20.0, 60.0, 120.0), *rc::gen::element(20.0, 45.0, 200.0),
             k_texts[*rc::gen::inRange(0, 3)]);
  }
  // A story threaded from the first spread to the second.
  std::string words;
  for (int i = 0; i < 12; ++i) words += "Words that run on into the next frame. ";
  create(0, 20, 300, words);
  RC_ASSERT(bool(s.session.execute(
      "text.thread", Value{{"from", frames.back().first}, {"rect", Value::array({20, 300, 200, 380})}, {"spread", 1}})));
  // A wrapping box anchored in a story's text: the frames beside the story's compose among it.
  const auto anchor_box = [&](std::uint64_t story, const std::string& position) {
    const auto box = s.session.execute(
        "frame.create", Value{{"spread", 0}, {"rect", {0, 0, 60, 60}}, {"content", "unassigned"}});
    RC_ASSERT(bool(box));
    const std::uint64_t id = (*box)["id"].get<std::uint64_t>();
    RC_ASSERT(bool(s.session.execute("object.textWrap", Value{{"ids", {id}}, {"mode", "boundingBox"}})));
    return s.session.execute("anchored.insert",
                             Value{{"ids", {id}}, {"story", story}, {"pos", 0}, {"position", position}});
  };
  // One beside the first spread's frames, its story typed in often.
  RC_ASSERT(bool(anchor_box(frames.front().second, "custom")));
  // A neighbour wrapping the text of the frames it covers.
  RC_ASSERT(bool(s.session.execute("object.textWrap",
                                   Value{{"ids", {frames[*rc::gen::inRange<std::size_t>(0, frames.size())].first}},
                                         {"mode", "boundingBox"}})));
  RC_ASSERT(bool(s.session.execute("style.paragraph.create", Value{{"name", "Odd"}, {"para", {{"mojikumi", "Nope"}}}})));
  (void)s.placed(1, 100, 200);
  RC_ASSERT(cmd::preflight::check(s.session, 150) == cmd::preflight::check_afresh(s.session, 150));
  const int steps = *rc::gen::inRange(1, 24);
  for (int step = 0; step < steps; ++step) {
    const auto pick = [&] { return frames[*rc::gen::inRange<std::size_t>(0, frames.size())]; };
    // At full size, so that every command is drawn as often from the first case on.
    switch (*rc::gen::resize(100, rc::gen::inRange(0, 15))) {
      case 0:
        create(static_cast<std::size_t>(*rc::gen::inRange(0, 3)), *rc::gen::element(20.0, 60.0, 120.0),
               *rc::gen::element(20.0, 45.0, 200.0), k_texts[*rc::gen::inRange(0, 3)]);
        break;
      case 1:  // a point, onto a neighbour, or far enough to leave its page
        (void)s.session.execute("transform.move",
                                Value{{"ids", {pick().first}},
                                      {"dx", *rc::gen::element(1.0, -40.0, 60.0, 400.0, -400.0)},
                                      {"dy", *rc::gen::element(0.0, 25.0, -25.0)}});
        break;
      case 2:
        (void)s.session.execute("edit.clear", Value{{"ids", {pick().first}}});
        break;
      case 3:  // larger type sets more stories over; every story reads the style
        (void)s.session.execute(
            "style.paragraph.edit",
            Value{{"name", *rc::gen::element<std::string>("[Basic Paragraph]", "Odd")},
                  {"chars", {{"size", *rc::gen::element(9.0, 12.0, 40.0)}}}});
        break;
      case 4: {  // typing into a story, which may then run over or stop being empty; often the one
                 // anchoring the box, which then moves over its neighbours
        const std::uint64_t story = *rc::gen::inRange(0, 2) == 0 ? frames.front().second : pick().second;
        if (s.session.execute("text.select", Value{{"story", story}, {"anchor", 0}, {"focus", 0}}))
          (void)s.session.execute("text.insert",
                                  Value{{"text", *rc::gen::element<std::string>("x", "many more words ")}});
        break;
      }
      case 5:
        (void)s.session.execute("edit.undo", Value::object());
        break;
      case 6:  // back and forth
        if (s.session.execute("edit.undo", Value::object())) {
          s.session.finish_pending();
          RC_ASSERT(cmd::preflight::check(s.session, 150) == cmd::preflight::check_afresh(s.session, 150));
        }
        (void)s.session.execute("edit.redo", Value::object());
        break;
      case 7: {  // a smaller frame runs over, a larger one takes the rest in
        const double w = *rc::gen::element(30.0, 100.0, 250.0), h = *rc::gen::element(20.0, 40.0, 200.0);
        (void)s.session.execute("transform.set", Value{{"ids", {pick().first}}, {"width", w}, {"height", h}});
        break;
      }
      case 8:
      case 13:  // a frame wrapping the text of the others on its spread
        (void)s.session.execute(
            "object.textWrap",
            Value{{"ids", {pick().first}}, {"mode", *rc::gen::element<std::string>("boundingBox", "none")}});
        break;
      case 9:  // outside any command, a page more on the first spread: the later ones renumbered, unchanged
        s.change([](doc::Document& d) {
          doc::Spread& first = d.spread_mut(0);
          first.pages.push_back(first.pages.back());
        });
        break;
      case 10: {
        const std::uint64_t story = pick().second;
        (void)anchor_box(story, *rc::gen::element<std::string>("custom", "inline"));
        break;
      }
      case 11: {  // a paragraph style whose typography is reported, or the plain one again
        const std::uint64_t story = pick().second;
        if (s.session.execute("text.select", Value{{"story", story}, {"anchor", 0}, {"focus", 0}}))
          (void)s.session.execute("style.paragraph.apply",
                                  Value{{"name", *rc::gen::element<std::string>("Odd", "[Basic Paragraph]")}});
        break;
      }
      case 12:  // the type in every story at once
        (void)s.session.execute("style.paragraph.edit",
                                Value{{"name", "[Basic Paragraph]"}, {"chars", {{"size", *rc::gen::element(9.0, 30.0)}}}});
        break;
      default:  // a page inserted in front: every later spread's pages are numbered again
        (void)s.session.execute("layout.pages.insert", Value{{"before", 0}, {"count", 1}});
        break;
    }
    s.session.finish_pending();
    const std::vector<Issue> kept = cmd::preflight::check(s.session, 150);
    RC_ASSERT(kept == cmd::preflight::check_afresh(s.session, 150));
  }
}

// The graphic-layer warning is counted by the stories giving it: a change of the rest of the
// document starts the count again rather than counting each story twice.
TEST(PreflightKept, TheGraphicLayerWarningGoesWithTheLastStoryGivingIt) {
  Stage s;
  const doc::StoryId story = s.text(0, {20, 20, 200, 200}, "x").second;
  const auto same = [&] { return cmd::preflight::check(s.session, 150) == cmd::preflight::check_afresh(s.session, 150); };
  s.change([&](doc::Document& d) {
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({0, 0, 10, 10}));
    doc::Graphic g;
    g.layer_options = doc::GraphicLayerOptions{};
    g.layer_options->layers = {{{"HasPrintState", "true"}}};
    item.content.kind = g;
    d.story_mut(story)->insert_object(0, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(std::move(item), {})));
  });
  const auto warned = [&] {
    return std::ranges::any_of(cmd::preflight::check(s.session, 150),
                               [](const Issue& i) { return i.kind == "unsupportedGraphicLayers"; });
  };
  EXPECT_TRUE(same());
  EXPECT_TRUE(warned());
  s.change([](doc::Document& d) { d.settings.grid.in_back = !d.settings.grid.in_back; });
  EXPECT_TRUE(same());
  s.change([&](doc::Document& d) {
    doc::Story& st = *d.story_mut(story);
    st.delete_range(0, st.text().size());
  });
  EXPECT_TRUE(same());
  EXPECT_FALSE(warned());
}

/// `frames` text frames of a few words, 20 to a page, one page a spread.
void frames_on_pages(Stage& s, std::size_t frames) {
  for (std::size_t k = 0; k < frames; ++k) {
    const double x = 20 + double(k % 4) * 70, y = 20 + double((k % 20) / 4) * 75;
    (void)s.text(k / 20, {x, y, x + 60, y + 70},
                 k % 7 == 0 ? "A story far too long for its frame, so it runs over." : "Fits.");
  }
}

/// The stories and spreads looked at again after one command.
cmd::preflight::Checked after(Stage& s, std::string_view command, const Value& params) {
  (void)cmd::preflight::check(s.session, 150);
  const cmd::preflight::Checked was = cmd::preflight::checked();
  EXPECT_TRUE(s.session.execute(command, params)) << command;
  s.session.finish_pending();
  EXPECT_EQ(cmd::preflight::check(s.session, 150), cmd::preflight::check_afresh(s.session, 150)) << command;
  const cmd::preflight::Checked now = cmd::preflight::checked();
  return {now.stories - was.stories, now.spreads - was.spreads};
}

TEST(PreflightKept, AOneItemEditLooksAgainAtTheSameStoriesAndSpreadsWhateverTheDocumentHolds) {
  std::vector<cmd::preflight::Checked> moved, created;
  for (std::size_t frames : {100, 400}) {
    Stage s((frames + 19) / 20);
    frames_on_pages(s, frames);
    const std::uint64_t first = s.doc().spreads->front()->items.front()->id.value;
    moved.push_back(after(s, "transform.move", Value{{"ids", {first}}, {"dx", 1.0}, {"dy", 0.0}}));
    created.push_back(
        after(s, "frame.create",
              Value{{"spread", 2}, {"rect", {20, 350, 80, 390}}, {"content", "text"}, {"text", "one more"}}));
  }
  // The stories of the edited page only, and that page.
  for (const auto* counts : {&moved, &created}) {
    SCOPED_TRACE(counts == &moved ? "move" : "create");
    EXPECT_EQ((*counts)[0].stories, (*counts)[1].stories);
    EXPECT_EQ((*counts)[0].spreads, (*counts)[1].spreads);
    EXPECT_EQ((*counts)[0].spreads, 1u);
    EXPECT_GE((*counts)[0].stories, 20u);
    EXPECT_LE((*counts)[0].stories, 21u);
  }
}

}  // namespace
}  // namespace vt::engine
