#include "engine/cmd/object/fitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/json.h"
#include "compose/entry.h"
#include "compose/frame_thread.h"
#include "doc/item.h"
#include "engine/compose_seams.h"
#include "engine/doc_state.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::object {
namespace {

namespace json = base::json;
using doc::ItemId;
using doc::StoryId;

constexpr StoryId k_story{5};
constexpr ItemId k_frame{11};

// A frame at (10, 20), 100 wide, with one story.
doc::Document document(const std::string& text, double height, std::uint32_t columns = 1) {
  doc::Document d;
  doc::Layer layer;
  layer.id = doc::LayerId{1};
  d.layers.push_back(layer);
  doc::Spread s;
  doc::Item it = doc::Item::make(k_frame, layer.id, doc::Shape::rectangle,
                                 geom::shapes::rectangle({10, 20, 110, 20 + height}));
  doc::TextFrame tf{k_story, {}};
  tf.options.columns = columns;
  tf.options.inset = {0, 0, 2, 3};
  it.content.kind = tf;
  s.items.push_back(base::Shared<doc::Item>(std::move(it)));
  d.spreads.make_mut().push_back(base::Shared<doc::Spread>(std::move(s)));
  doc::Story story = doc::Story::with_text(k_story, text, doc::ParaFormat{});
  story.frames = {k_frame};
  d.stories.make_mut().emplace(k_story, std::move(story));
  return d;
}

// Stands in for the composer: the text needs `need` points of height below the frame's top, its
// lines end `tail` below that, and 40 pt right of its left edge, or at its right edge when narrower.
Seams fake_seams(const double& need, int& calls, double tail = -0.01) {
  Seams s;
  s.frame_fit = [&need, &calls, tail](CompositionCache&, const doc::Document& d,
                                      ItemId id) -> std::optional<FrameFit> {
    ++calls;
    const geom::Rect r = d.item(id)->inner_bounds();
    return FrameFit{r.height() < need, true, r.y0 + need + tail, r.x0 + std::fmin(r.width(), 40)};
  };
  return complete(std::move(s));
}

struct Search {
  std::expected<std::optional<geom::Rect>, std::string> found;
  int compositions = 0;
};

Search search(double need, double start_height, int max_trials = k_max_text_trials, double tail = -0.01) {
  int calls = 0;
  const Seams seams = fake_seams(need, calls, tail);
  TextScratch scratch{document("x", start_height), std::make_shared<CompositionCache>(), &seams};
  Search out{fit_text_height({10, 20, 110, 20 + start_height}, k_frame, scratch, 0, max_trials), 0};
  out.compositions = calls;
  EXPECT_EQ(calls, scratch.compositions);
  return out;
}

// The bracket closes within 0.001 pt above what the text needs, never under it; the last lines'
// bottom is taken when it lies at most 0.02 pt below the bracket.
TEST(TextFit, HeightSearchBracketsTheNeededHeight) {
  const struct {
    double need, start;
  } cases[] = {{30, 60}, {30, 10}, {0.5, 60}, {19999.5, 1}, {19999.5, 25000}, {20000, 1}, {5000, 20000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "need " << c.need << " from " << c.start);
    const Search s = search(c.need, c.start);
    ASSERT_TRUE(s.found.has_value()) << s.found.error();
    ASSERT_TRUE(*s.found);
    const double h = (*s.found)->height();
    EXPECT_GE(h, std::fmax(c.need, 1));
    EXPECT_LE(h, std::fmax(c.need, 1) + 0.001);
    EXPECT_LE(s.compositions, k_max_text_trials);
    EXPECT_EQ((*s.found)->x0, 10);
    EXPECT_EQ((*s.found)->y0, 20);
    EXPECT_EQ((*s.found)->x1, 110);
  }
}

TEST(TextFit, LinesEndingJustBelowTheBracket) {
  for (const double tail : {0.015, 0.025}) {
    const Search s = search(30, 60, k_max_text_trials, tail);
    ASSERT_TRUE(s.found && *s.found);
    if (tail < 0.02) EXPECT_NEAR((*s.found)->height(), 30 + tail, 1e-9);
    else EXPECT_LE((*s.found)->height(), 30.001);
  }
}

TEST(TextFit, TwentyThousandPointLimit) {
  for (const double start : {1.0, 20000.0, 30000.0}) {
    const Search over = search(20000.5, start);
    ASSERT_FALSE(over.found.has_value());
    EXPECT_EQ(over.found.error(), "text does not fit within the 20,000 pt fitting limit");
  }
  EXPECT_TRUE(search(20000, 30000).found.has_value());
}

// The budget ends bisection early, keeping a height at which the text is not overset.
TEST(TextFit, CompositionBudget) {
  const Search full = search(19999.5, 1);
  ASSERT_TRUE(full.found && *full.found);
  ASSERT_GT(full.compositions, 20);
  for (const int budget : {full.compositions, full.compositions - 1, 20}) {
    SCOPED_TRACE(budget);
    const Search s = search(19999.5, 1, budget);
    ASSERT_TRUE(s.found && *s.found);
    EXPECT_EQ(s.compositions, budget);
    EXPECT_GE((*s.found)->height(), 19999.5 - 0.01);
  }
  // The widest bracket, grown from 1 pt to the limit, needs fewer than the budget allows.
  EXPECT_LT(full.compositions, k_max_text_trials);
}

DocState* open(Session& session, doc::Document d) {
  session.add_document(DocState(std::move(d)));
  return session.active();
}

json::Value fit_params(std::string_view axis) {
  return json::Value{{"mode", "fitFrameToContent"}, {"axis", std::string(axis)}, {"ids", json::Value::array({11})}};
}

TEST(TextFit, FitCommandThroughTheSeam) {
  double need = 47;
  int calls = 0;
  Session session(core_registry(), fake_seams(need, calls));
  DocState* state = open(session, document("x", 60));
  ASSERT_TRUE(session.execute("object.fit", fit_params("both")));
  // Height to the text, width to the text's end plus the 3 pt right inset.
  const geom::Rect r = state->doc->item(k_frame)->inner_bounds();
  EXPECT_NEAR(r.height(), 47, 0.002);
  EXPECT_NEAR(r.x1, 10 + 40 + 3 + 0.001, 1e-9);
  // Axis "height" keeps the width.
  open(session, document("x", 60));
  ASSERT_TRUE(session.execute("object.fit", fit_params("height")));
  EXPECT_EQ(session.active()->doc->item(k_frame)->inner_bounds().x1, 110);
  // Two columns: the width stays.
  open(session, document("x", 60, 2));
  ASSERT_TRUE(session.execute("object.fit", fit_params("width")));
  EXPECT_EQ(session.active()->doc->item(k_frame)->inner_bounds(), (geom::Rect{10, 20, 110, 80}));

  // Past the limit, and on an empty frame rectangle: refused, nothing changed.
  need = 30000;
  for (const double height : {60.0, 0.0}) {
    DocState* s = open(session, document("x", height));
    const doc::Item before = *s->doc->item(k_frame);
    const auto r2 = session.execute("object.fit", fit_params("both"));
    ASSERT_FALSE(r2);
    EXPECT_EQ(r2.error().text(),
              height > 0 ? "invalid parameters for `object.fit`: text does not fit within the 20,000 pt fitting limit"
                         : "invalid parameters for `object.fit`: text frame bounds must be finite and nonempty");
    EXPECT_EQ(*session.active()->doc->item(k_frame), before);
  }
}

// Auto-sized frames and frames followed by another in their thread keep their size.
TEST(TextFit, FramesNotToFit) {
  double need = 47;
  int calls = 0;
  Session session(core_registry(), fake_seams(need, calls));
  doc::Document sized = document("x", 60);
  sized.update_item(k_frame, [](doc::Item& it) {
    it.content.text_frame_mut()->options.auto_size = doc::AutoSize::height_only;
  });
  doc::Document threaded = document("x", 60);
  threaded.story_mut(k_story)->frames.push_back(ItemId{99});
  for (doc::Document& d : {std::ref(sized), std::ref(threaded)}) {
    DocState* state = open(session, d);
    ASSERT_TRUE(session.execute("object.fit", fit_params("both")));
    EXPECT_EQ(state->doc->item(k_frame)->inner_bounds(), (geom::Rect{10, 20, 110, 80}));
  }
  EXPECT_EQ(calls, 0);
}

// With the story composer: the height found is the smallest, scanned in 0.5 pt steps, at which
// the story is not overset.
TEST(TextFit, RealComposerAgainstAScan) {
  Seams seams;
  fill_compose_seams(seams);
  Session session(core_registry(), complete(seams));
  const std::string text = "A few words that take more than one line in a frame of one hundred points.\nAnd more.";
  for (const double start : {12.0, 200.0}) {
    SCOPED_TRACE(start);
    DocState* state = open(session, document(text, start));
    ASSERT_TRUE(session.execute("object.fit", fit_params("height")));
    const double found = state->doc->item(k_frame)->inner_bounds().height();
    const auto overset_at = [&](double h) {
      doc::Document d = document(text, h);
      return compose::compose(d, *d.story(k_story), compose::frame_specs(d, k_story), {}).is_overset();
    };
    double scanned = 0.5;
    while (scanned < 2000 && overset_at(scanned)) scanned += 0.5;
    ASSERT_LT(scanned, 2000);
    EXPECT_FALSE(overset_at(found));
    EXPECT_NEAR(found, scanned, 0.5);
    EXPECT_LE(found, scanned + 0.02);
  }
}

}  // namespace
}  // namespace vt::engine::cmd::object
