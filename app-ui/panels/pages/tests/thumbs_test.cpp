// The thumbnail cache with a counting renderer whose picture encodes what it was drawn from: hits,
// a new revision replacing the old texture, a closed document's textures released, a change of
// pixels per point or size missing, the width cap, the per-frame budget showing the earlier
// revision's texture until the new one exists, and a property over random edits, scale changes and
// closings that every current answer equals a fresh render.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "app-ui/panels/pages/thumbs.h"
#include "app-ui/tests/app_kit.h"
#include "doc/document.h"
#include "engine/families.h"

namespace vt::app_ui::panels::pages {
namespace {

/// One pixel wide, `pixels_high` high, every pixel (page width, index, height, 255): what a fresh
/// render of that state gives.
ui::Image picture(const doc::Document& doc, ThumbOf of, double pixels_high) {
  const auto h = std::uint32_t(std::lround(pixels_high));
  ui::Image out{1, h, {}};
  for (std::uint32_t i = 0; i < h; ++i)
    out.rgba.insert(out.rgba.end(), {std::uint8_t(std::lround(doc.settings.page_width) % 251),
                                     std::uint8_t(of.index % 251), std::uint8_t(h % 251), 255});
  return out;
}

struct Counting final : ThumbRenderer {
  std::shared_ptr<int> count = std::make_shared<int>(0);
  std::optional<ui::Image> render(AppCore&, const doc::Document& doc, ThumbOf of, double e) override {
    ++*count;
    if (of.index == 99) return std::nullopt;
    return picture(doc, of, e);
  }
};

struct Cache {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  ui::FakeTextures store;
  std::shared_ptr<int> count;
  std::unique_ptr<Thumbs> thumbs;
  std::map<std::uint64_t, doc::Document> docs;

  explicit Cache(std::size_t budget = 100) {
    auto r = std::make_unique<Counting>();
    count = r->count;
    thumbs = std::make_unique<Thumbs>(std::move(r), budget);
  }
  void frame(std::vector<std::uint64_t> open = {1, 2}) { thumbs->begin_frame(&store, open); }
  std::optional<Thumbs::Found> get(std::uint64_t d, std::uint64_t rev, ThumbOf of, float size = 37, float ppp = 1) {
    return thumbs->get(*f.app, d, rev, docs[d], of, size, ppp);
  }
};

constexpr ThumbOf k_page0{ThumbOf::Kind::page, 0};
constexpr ThumbOf k_page1{ThumbOf::Kind::page, 1};

TEST(Thumbs, HitsNewRevisionsClosedDocumentsAndScale) {
  Cache c;
  c.frame();
  const auto a = c.get(1, 10, k_page0);
  ASSERT_TRUE(a && a->current);
  EXPECT_EQ(c.get(1, 10, k_page0), a) << "a hit";
  EXPECT_EQ(*c.count, 1);
  // The same revision of another document is another picture.
  (void)c.get(2, 10, k_page0);
  EXPECT_EQ(*c.count, 2);
  // A new revision renders again and releases the old texture of that picture.
  c.docs[1].settings.page_width = 700;
  const auto b = c.get(1, 11, k_page0);
  ASSERT_TRUE(b && b->current);
  EXPECT_EQ(*c.count, 3);
  EXPECT_EQ(c.store.image(a->texture), nullptr);
  EXPECT_EQ(*c.store.image(b->texture), picture(c.docs[1], k_page0, 37));
  // Pixels per point and the size are part of the key, rounded to 0.01 and to whole points.
  const auto at2 = c.get(1, 11, k_page0, 37, 2.0f);
  EXPECT_EQ(*c.count, 4);
  EXPECT_EQ(c.store.image(at2->texture)->height, 74u);
  EXPECT_EQ(c.get(1, 11, k_page0, 37, 2.004f), at2) << "within the hundredth";
  EXPECT_NE(c.get(1, 11, k_page0, 37, 2.01f), at2);
  EXPECT_EQ(c.get(1, 11, k_page0, 37.4f, 2.0f), at2);
  EXPECT_NE(c.get(1, 11, k_page0, 37.6f, 2.0f), at2);
  // A document that closed loses every texture at the next frame.
  const std::size_t textures = c.store.count();
  c.frame({2});
  EXPECT_EQ(c.store.count(), 1u) << "only document 2's texture stays of " << textures;
  EXPECT_EQ(c.thumbs->entries(), 1u);
  // Releasing empties the store.
  c.thumbs->release_all();
  EXPECT_EQ(c.store.count(), 0u);
}

TEST(Thumbs, NothingToShowIsRememberedAndStaleSizesGo) {
  Cache c;
  c.frame();
  EXPECT_FALSE(c.get(1, 5, {ThumbOf::Kind::page, 99}));
  EXPECT_FALSE(c.get(1, 5, {ThumbOf::Kind::page, 99}));
  EXPECT_EQ(*c.count, 1) << "a page with nothing to show is not rendered every frame";
  (void)c.get(1, 5, k_page0, 37);
  c.frame();
  (void)c.get(1, 5, k_page0, 55);
  c.frame();
  c.frame();
  // The 37-point picture was not used for two frames and is no longer the size asked.
  EXPECT_EQ(c.store.count(), 1u);
}

TEST(Thumbs, BudgetKeepsTheEarlierRevisionUntilItsTurn) {
  Cache c(1);
  c.frame();
  const auto a0 = c.get(1, 1, k_page0);
  c.frame();
  const auto a1 = c.get(1, 1, k_page1);
  ASSERT_TRUE(a0 && a1);
  // An edit: one render this frame, the other page shows its old picture, marked not current.
  c.docs[1].settings.page_width = 500;
  c.frame();
  const auto b0 = c.get(1, 2, k_page0);
  const auto b1 = c.get(1, 2, k_page1);
  ASSERT_TRUE(b0 && b1);
  EXPECT_TRUE(b0->current);
  EXPECT_EQ(*b1, (Thumbs::Found{a1->texture, false}));
  // A picture with no earlier texture shows nothing past the budget.
  EXPECT_FALSE(c.get(1, 2, {ThumbOf::Kind::page, 7}));
  c.frame();
  const auto c1 = c.get(1, 2, k_page1);
  ASSERT_TRUE(c1 && c1->current);
  EXPECT_EQ(c.store.image(a1->texture), nullptr) << "the old texture went once the new one existed";
  EXPECT_EQ(*c.store.image(c1->texture), picture(c.docs[1], k_page1, 37));
}

TEST(Thumbs, DefaultBudgetIsSixAFrame) {
  Cache c(k_frame_budget);
  c.frame();
  for (std::uint64_t i = 0; i < 7; ++i) EXPECT_EQ(c.get(1, 1, {ThumbOf::Kind::page, i}).has_value(), i < 6) << i;
  EXPECT_EQ(*c.count, 6);
  c.frame();
  EXPECT_TRUE(c.get(1, 1, {ThumbOf::Kind::page, 6}));
}

TEST(Thumbs, WidthCap) {
  // 2 ppp at jumbo is 240 pixels high; a page 20 times wider than high is held to 1024 pixels.
  const auto wide = thumb_scale(4000, 200, 240);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 1024u);
  EXPECT_EQ(wide->height, 51u);
  const auto tall = thumb_scale(612, 792, 240);
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->height, 240u);
  EXPECT_EQ(tall->width, 185u);
  EXPECT_DOUBLE_EQ(tall->scale, 240.0 / 792.0);
  // Just past the cap on either side.
  EXPECT_EQ(thumb_scale(1025, 1, 1)->width, 1024u);
  EXPECT_EQ(thumb_scale(1023, 1, 1)->width, 1023u);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [w, h, e] : {std::array{0.0, 10.0, 10.0}, std::array{10.0, -1.0, 10.0}, std::array{10.0, 10.0, nan},
                                std::array{inf, 10.0, 10.0}})
    EXPECT_FALSE(thumb_scale(w, h, e)) << w << " " << h << " " << e;
}

RC_GTEST_PROP(ThumbsProperty, EveryCurrentAnswerIsAFreshRender, ()) {
  Cache c(*rc::gen::inRange<std::size_t>(1, 4));
  std::map<std::uint64_t, std::uint64_t> revision{{1, 1}, {2, 1}};
  std::vector<std::uint64_t> open{1, 2};
  std::uint64_t next_revision = 2;
  float ppp = 1.0f;
  const int steps = *rc::gen::inRange(1, 60);
  for (int i = 0; i < steps; ++i) {
    const int op = *rc::gen::inRange(0, 5);
    const std::uint64_t d = *rc::gen::inRange<std::uint64_t>(1, 3);
    if (op == 0) {
      c.docs[d].settings.page_width += 1.0;
      revision[d] = next_revision++;
    } else if (op == 1) {
      ppp = *rc::gen::element(1.0f, 1.25f, 2.0f);
    } else if (op == 2) {
      c.frame(open);
    } else if (op == 3 && std::ranges::find(open, d) != open.end()) {
      std::erase(open, d);
      c.frame(open);
    } else {
      if (std::ranges::find(open, d) == open.end()) continue;
      const ThumbOf of{ThumbOf::Kind::page, *rc::gen::inRange<std::uint64_t>(0, 3)};
      const float size = *rc::gen::element(24.0f, 37.0f);
      const auto got = c.get(d, revision[d], of, size, ppp);
      if (got && got->current) {
        const ui::Image* shown = c.store.image(got->texture);
        RC_ASSERT(shown != nullptr);
        RC_ASSERT(*shown == picture(c.docs[d], of, std::round(size) * std::round(ppp * 100) / 100));
      } else if (got) {
        RC_ASSERT(c.store.image(got->texture) != nullptr);
      }
    }
  }
  // Once every document closed, the next frame holds no texture.
  c.frame({});
  RC_ASSERT(c.thumbs->entries() == 0u);
  RC_ASSERT(c.store.count() == 0u);
}

}  // namespace
}  // namespace vt::app_ui::panels::pages
