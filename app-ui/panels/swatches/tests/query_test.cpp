// The per-pass query memo against the query run afresh: over random edits, selection changes,
// document switches and pass ends, every answer equals a fresh run's, and within one pass an
// unchanged question is a hit.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app-ui/kit/panel_query.h"
#include "app-ui/tests/panel_kit.h"
#include "engine/session.h"

namespace vt::app_ui::panels {
namespace {

using Json = base::json::Value;

// Checks the memo in two ways: by its hit and miss counts when one question is put twice in a
// pass, and by comparing its answers with direct runs of the same commands while the session
// changes underneath. The queries run inside the kit's body, so each frame is one pass.
TEST(QueryMemo, ASecondAskInOnePassIsAHitAndAPassEndDropsIt) {
  kit::PanelKit k;
  k.open_swatch_document();
  k.rectangle({100, 100, 200, 200});
  std::optional<Json> first, second;
  QueryStats inside{};
  k.body([&](ui::Area& area) {
    first = query(k.app, area.context, "document.inspect", Json::object());
    second = query(k.app, area.context, "document.inspect", Json::object());
    inside = query_stats(area.context);
  });
  k.frame();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(inside.misses, 1u);
  EXPECT_EQ(inside.hits, 1u);
  k.frame();
  // The counts add up over passes while the answers do not last: one miss from each of the two
  // frames.
  EXPECT_EQ(query_stats(k.harness.tk).misses, 2u) << "the next pass asks afresh";
  k.app.session.close_document(0);
  k.frame();
  EXPECT_FALSE(second) << "no document: no answer";
}

RC_GTEST_PROP(QueryMemo, AnswersEqualAFreshRunWhateverChanged, ()) {
  kit::PanelKit k;
  k.open_swatch_document();
  std::vector<doc::ItemId> items;
  for (int i = 0; i < 3; ++i) items.push_back(k.rectangle({100.0 + 60 * i, 100, 150.0 + 60 * i, 150}));
  // The second document makes switching possible; the ids in items belong to the first.
  k.open_swatch_document();
  (void)k.rectangle({300, 300, 340, 340});
  // The upper bound is exclusive, so steps are 0 to 4, and 4 changes nothing.
  const auto steps = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 5));
  std::size_t mismatches = 0;
  k.body([&](ui::Area& area) {
    for (const int step : steps) {
      switch (step) {
        case 0: (void)k.app.run("object.fill", Json{{"swatch", *rc::gen::element<std::string>("Brand Red", "Sky", "[None]")}}); break;
        case 1: k.select({items[std::size_t(*rc::gen::inRange(0, 3))]}); break;
        case 2: k.app.session.set_active(k.app.session.active_index() == 0 ? 1 : 0); break;
        case 3: k.select({}); break;
        default: break;
      }
      for (const char* id : {"document.inspect", "transform.info"}) {
        const std::optional<Json> memo = query(k.app, area.context, id, Json::object());
        const engine::CmdResult fresh = k.app.session.execute(id, Json::object());
        // A failed command and a null result both count as no answer.
        const std::optional<Json> want = fresh && !fresh->is_null() ? std::optional(*fresh) : std::nullopt;
        // Counted here and asserted after the frames, because RC_ASSERT throws and would unwind
        // through the drawing code.
        if (memo != want) ++mismatches;
      }
    }
  });
  k.frame();
  // Repeats the steps in a new pass, where an answer kept from the first could be stale.
  k.frame();
  RC_ASSERT(mismatches == 0u);
}

}  // namespace
}  // namespace vt::app_ui::panels
