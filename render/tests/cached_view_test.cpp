/*
 * Checks when a CMYK-blended view is reused and when it is drawn again. The fixture wraps the
 * renderer's cmyk_spread hand-off in a counter, so a hit shows as an unchanged count and a miss as
 * one more draw. The tests share one renderer per fixture, and what it kept from the previous
 * render decides the next result, so the order of the draws matters. A separate test ties the list
 * of compared document fields to the keys a document is stored under.
 */
#include <gtest/gtest.h>

#include <set>

#include "render/cached_view.h"
#include "render/tests/render_fixtures.h"
#include "render/tests/stored_keys.h"

namespace vt::render {
namespace {

using namespace test;

doc::Story story7() {
  doc::Story s;
  s.id = doc::StoryId{7};
  return s;
}

struct CachedViewTest : ::testing::Test {
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  int cmyk_draws = 0;
  const Placed placed{doc::SpreadRef::doc_spread(0), {}};

  void SetUp() override {
    renderer.set_threads(0);
    // The installed hand-off is copied before it is replaced, so the wrapper calls the real one
    // and not itself. Calls that report drawing nothing are not counted.
    auto inner = renderer.handoffs.cmyk_spread;
    renderer.handoffs.cmyk_spread = [this, inner](Renderer& r, RasterContext& rc, const DrawCx& cx, doc::SpreadRef ref) {
      const bool drew = inner(r, rc, cx, ref);
      cmyk_draws += drew;
      return drew;
    };
  }
  // The active colour settings outlive the fixture, so a test that changes the CMYK profile must
  // not leave it to the next one.
  void TearDown() override { ASSERT_TRUE(color::set_active(color::ColorSettings{}).has_value()); }

  static doc::Document scene() {
    doc::Item over = rect_item(2, {10, 0, 30, 20}, "Blue");
    over.blend = color::BlendMode::multiply;
    doc::Document d = document({spread(1, {page(0, 40, 20)}, {rect_item(1, {0, 0, 20, 20}, "Red"), over})});
    d.stories.make_mut().insert_or_assign(doc::StoryId{7}, base::Shared<doc::Story>(story7()));
    return d;
  }
  Rendered draw(const doc::Document& d, RenderOptions o = {}) {
    o.blend_space_view = true;
    auto r = renderer.render(d, cache, std::span(&placed, 1), 40, 20, {}, o);
    EXPECT_TRUE(r.has_value());
    return r ? *r : Rendered{};
  }
};

TEST_F(CachedViewTest, AHitReturnsTheSameBytesWithoutDrawing) {
  const doc::Document d = scene();
  const Rendered first = draw(d);
  ASSERT_EQ(cmyk_draws, 1);
  const auto items = renderer.stats().items;
  const doc::Document copy = d;  // shares its parts: still the same document
  const Rendered again = draw(copy);
  EXPECT_EQ(cmyk_draws, 1);
  EXPECT_EQ(again.pixels, first.pixels);
  EXPECT_EQ(renderer.stats().items, items);
  // A render that does not take the CMYK path keeps nothing.
  RenderOptions off;
  auto plain = renderer.render(d, cache, std::span(&placed, 1), 40, 20, {}, off);
  ASSERT_TRUE(plain);
  (void)draw(d);
  // The document was drawn before, yet the count goes from 1 to 2: the plain render in between
  // dropped the kept view.
  EXPECT_EQ(cmyk_draws, 2);
}

TEST_F(CachedViewTest, MissedAfterEditsOptionsViewAndANewCmykProfile) {
  const doc::Document d = scene();
  struct Case {
    const char* name;
    std::function<void(doc::Document&, RenderOptions&)> change;
  };
  // Replacing a part by an equal copy must miss as well, so parts are told apart by identity and
  // not by content. Item 99 is not in the scene: a changed option is enough even when the picture
  // stays the same.
  const Case cases[] = {
      {"spread replaced by an equal one",
       [](doc::Document& x, RenderOptions&) { x.spreads.make_mut()[0] = base::Shared<doc::Spread>(*x.spreads->at(0)); }},
      {"story replaced by an equal one",
       [](doc::Document& x, RenderOptions&) {
         x.stories.make_mut().insert_or_assign(doc::StoryId{7}, base::Shared<doc::Story>(story7()));
       }},
      {"title", [](doc::Document& x, RenderOptions&) { x.title = "Other"; }},
      {"next id", [](doc::Document& x, RenderOptions&) { ++x.next_id; }},
      {"hidden items", [](doc::Document&, RenderOptions& o) { o.hidden_items = {doc::ItemId{99}}; }},
      {"rich black", [](doc::Document&, RenderOptions& o) { o.rich_black = true; }},
  };
  for (const auto& c : cases) {
    (void)draw(d);
    // Counted after drawing the unedited document, so the kept view is that of d and the one extra
    // draw belongs to the edit.
    const int before = cmyk_draws;
    doc::Document edited = d;
    RenderOptions o;
    c.change(edited, o);
    (void)draw(edited, o);
    EXPECT_EQ(cmyk_draws, before + 1) << c.name;
  }
  (void)draw(d);
  const int before = cmyk_draws;
  auto r = renderer.render(d, cache, std::span(&placed, 1), 40, 20, geom::Affine::translate({1, 0}),
                           [] { RenderOptions o; o.blend_space_view = true; return o; }());
  ASSERT_TRUE(r);
  EXPECT_EQ(cmyk_draws, before + 1) << "view";
  (void)draw(d);
  color::ColorSettings s;
  s.cmyk = std::string(color::k_device_cmyk_space);
  ASSERT_TRUE(color::set_active(s).has_value());
  // The same document was drawn just before the switch, so only the new profile can cause this
  // miss.
  const int before_profile = cmyk_draws;
  (void)draw(d);
  EXPECT_EQ(cmyk_draws, before_profile + 1) << "CMYK profile";
}

TEST(DocumentFields, EachNamedOnceAndEveryStoredKeyCompared) {
  std::set<std::string> names;
  for (const auto& f : document_fields()) EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name;
  // Every key the document is stored under (a document with its optional parts set, so that they
  // are written) has its comparison: a field added to the record later fails here until it is.
  const auto keys = stored_keys(CachedViewTest::scene());
  for (const auto& key : keys) EXPECT_TRUE(names.contains(key)) << key;
  // An empty key list would pass the loop above without comparing anything.
  EXPECT_GE(keys.size(), 20u);
}

}  // namespace
}  // namespace vt::render
