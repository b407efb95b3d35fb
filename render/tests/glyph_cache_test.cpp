#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <set>

#include "render/tests/text_fixtures.h"
#include "render/text.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface; g++ ships the runtime but not its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace vt::render {
namespace {

// The process's heap bytes in use: as asked for under AddressSanitizer, as glibc's blocks else.
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

using test::dejavu;
using test::run_style;

compose::PlacedGlyph glyph(char32_t ch, double x, double advance, std::uint32_t style = 0, double size = 10) {
  compose::PlacedGlyph g;
  g.face = dejavu();
  g.ch = ch;
  g.glyph = dejavu()->glyph_for(ch);
  g.x = x;
  g.advance = advance;
  g.scale_x = g.scale_y = size / dejavu()->units_per_em();
  g.style = style;
  g.text_len = 1;
  g.inked = ch != U'\t';
  return g;
}

compose::Line line_of(std::vector<compose::PlacedGlyph> glyphs, double baseline = 50) {
  compose::Line l;
  l.glyphs = std::move(glyphs);
  l.baseline = baseline;
  l.ascent = 8;
  l.descent = 2;
  return l;
}

compose::RunStyle underlined(std::string color, float tint = 1.0f) {
  compose::RunStyle s = run_style();
  s.underline_on = s.strikethrough_on = true;
  s.underline = {color, 1.2, 0.7, tint};
  s.strikethrough = {color, -3, 0.7, tint};
  return s;
}

TEST(BuildLine, RulesMergeOnlyAcrossSmallGapsOfOneColourAndTint) {
  struct Case {
    const char* name;
    double gap;
    compose::RunStyle second;
    std::size_t rules;
  };
  const Case cases[] = {
      {"touching", 0, underlined("[Black]"), 1},
      {"0.4 apart", 0.4, underlined("[Black]"), 1},
      {"0.6 apart", 0.6, underlined("[Black]"), 2},
      {"another colour", 0, underlined("Red"), 2},
      {"another tint", 0, underlined("[Black]", 0.5f), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<compose::RunStyle> styles{underlined("[Black]"), c.second};
    const auto lg = build_line(fonts::FontDb::global(), styles, line_of({glyph('n', 0, 5), glyph('n', 5 + c.gap, 5, 1)}), false);
    ASSERT_EQ(lg.underlines.size(), c.rules);
    ASSERT_EQ(lg.strikethroughs.size(), c.rules);
    EXPECT_DOUBLE_EQ(lg.underlines.back().rect.x1, 10 + c.gap);
    EXPECT_DOUBLE_EQ(lg.underlines.front().rect.y0, 50 + 1.2 - 0.35);
    EXPECT_DOUBLE_EQ(lg.strikethroughs.front().rect.y1, 50 - 3 + 0.35);
    if (c.rules == 1) {
      EXPECT_DOUBLE_EQ(lg.underlines[0].rect.x0, 0);
    }
  }
}

TEST(BuildLine, TabOnlyUnderlinedLinePaintsItsRuleWithoutOutlines) {
  const std::vector<compose::RunStyle> styles{underlined("[Black]")};
  const auto lg = build_line(fonts::FontDb::global(), styles, line_of({glyph('\t', 10, 20)}), false);
  EXPECT_TRUE(lg.runs.empty());
  EXPECT_EQ(lg.glyphs, 0u);
  ASSERT_EQ(lg.underlines.size(), 1u);
  ASSERT_TRUE(lg.bounds);
  EXPECT_EQ(*lg.bounds, lg.underlines[0].rect.union_with(lg.strikethroughs[0].rect));
  // A tab of no width carries no rule, so the line paints nothing.
  EXPECT_FALSE(build_line(fonts::FontDb::global(), styles, line_of({glyph('\t', 10, 0)}), false).bounds);
}

TEST(BuildLine, SkewLeansPointsAboveTheBaselineToTheRight) {
  compose::RunStyle slanted = run_style();
  slanted.skew = 12;
  const std::vector<compose::RunStyle> styles{run_style(), slanted};
  const auto plain = build_line(fonts::FontDb::global(), styles, line_of({glyph('H', 10, 7, 0)}), false);
  const auto lean = build_line(fonts::FontDb::global(), styles, line_of({glyph('H', 10, 7, 1)}), false);
  ASSERT_EQ(plain.runs.size(), 1u);
  const auto& a = plain.runs[0].second.elements();
  const auto& b = lean.runs[0].second.elements();
  ASSERT_EQ(a.size(), b.size());
  const double k = std::tan(12 * std::numbers::pi / 180);
  double highest_shift = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind == geom::PathElKind::close_path) continue;
    const auto p = a[i].p[0], q = b[i].p[0];
    EXPECT_NEAR(q.y, p.y, 1e-9);
    EXPECT_NEAR(q.x - p.x, k * (50 - p.y), 1e-9);
    highest_shift = std::max(highest_shift, q.x - p.x);
  }
  EXPECT_GT(highest_shift, 1.0);  // the cap height of 10 pt lies well above the baseline
}

TEST(BuildLine, RunsPerStyleInFirstOrderBoundsGrownByTheStroke) {
  compose::RunStyle stroked = run_style();
  stroked.stroke = "[Black]";
  stroked.stroke_weight = 2;
  compose::RunStyle no_stroke = run_style();
  no_stroke.stroke_weight = 2;  // ignored: the stroke is "[None]"
  const std::vector<compose::RunStyle> styles{no_stroke, stroked};
  const auto lg = build_line(fonts::FontDb::global(), styles,
                             line_of({glyph('o', 0, 6, 1), glyph('o', 6, 6, 0), glyph('o', 12, 6, 1),
                                      glyph('o', 18, 6, 7)}),
                             false);
  ASSERT_EQ(lg.runs.size(), 2u);
  EXPECT_EQ(lg.runs[0].first, 1u);
  EXPECT_EQ(lg.runs[1].first, 0u);
  EXPECT_EQ(lg.glyphs, 3u);  // style 7 does not exist
  const auto stroked_box = lg.runs[0].second.bounding_box()->inflate(2, 2);
  const auto plain_box = *lg.runs[1].second.bounding_box();
  EXPECT_EQ(*lg.bounds, stroked_box.union_with(plain_box));
  EXPECT_LT(lg.bounds->x1, 20);  // the glyph of the missing style (at 18 to 24) adds nothing
}

TEST(BuildLine, VerticalTransformOnlyInVerticalFrames) {
  compose::PlacedGlyph g = glyph(U'国', 10, 10);
  g.face = test::dejavu();
  g.glyph = dejavu()->glyph_for('A');
  g.upright = true;
  const std::vector<compose::RunStyle> styles{run_style()};
  const compose::Line l = line_of({g});
  const auto flat = build_line(fonts::FontDb::global(), styles, l, false);
  const auto turned = build_line(fonts::FontDb::global(), styles, l, true);
  const auto v = g.vertical_xf(l.baseline);
  ASSERT_TRUE(v);
  EXPECT_EQ(turned.runs[0].second, flat.runs[0].second.transformed(*v));
}

// [SECTION] The cache

std::vector<compose::FrameText> frames_of(std::size_t n, std::size_t glyphs_each, std::uint64_t first_id = 1) {
  std::vector<compose::FrameText> frames;
  for (std::size_t f = 0; f < n; ++f) {
    std::vector<compose::PlacedGlyph> gs;
    for (std::size_t i = 0; i < glyphs_each; ++i) gs.push_back(glyph('H', 7.0 * i, 7));
    frames.push_back(test::frame_of({line_of(gs)}, first_id + f));
  }
  return frames;
}

std::uint64_t elements_of_h() {
  return fonts::FontDb::global().outline(*dejavu(), dejavu()->glyph_for('H'))->size();
}

TEST(GlyphCache, HitsWhileTheCompositionLivesAndRebuildsForANewOne) {
  GlyphCache cache;
  auto c = test::composition(frames_of(2, 3), {run_style()});
  const auto a = cache.get(c, c->frames[0]);
  cache.tick();
  EXPECT_EQ(cache.get(c, c->frames[0]), a);
  EXPECT_EQ(cache.builds(), 1u);
  EXPECT_EQ(cache.used_at(c.get(), c->frames[0].frame), 1u);
  EXPECT_EQ(cache.total(), 3 * elements_of_h());
  // An edit makes a new composition: built again under its own address.
  auto edited = test::composition(frames_of(2, 4), {run_style()});
  EXPECT_EQ(cache.get(edited, edited->frames[0])->lines[0].glyphs, 4u);
  EXPECT_EQ(cache.builds(), 2u);
}

TEST(GlyphCache, AFreedCompositionsAddressNeverServesTheNextOne) {
  // Storage that outlives its shared pointers, as when a weak reference keeps only the control
  // block: the second composition is made at the first one's address.
  alignas(compose::ComposedStory) static std::byte storage[sizeof(compose::ComposedStory)];
  auto place = [](std::vector<compose::FrameText> frames) {
    auto* c = new (storage) compose::ComposedStory();
    for (compose::FrameText& f : frames) c->frames.push_back(std::move(f));
    c->styles = {run_style()};
    return compose::SharedComposition(c, [](const compose::ComposedStory* p) { p->~ComposedStory(); });
  };
  GlyphCache cache;
  auto first = place(frames_of(1, 2));
  ASSERT_EQ(cache.get(first, first->frames[0])->lines[0].glyphs, 2u);
  first.reset();
  auto second = place(frames_of(1, 5));
  ASSERT_EQ(static_cast<const void*>(second.get()), static_cast<const void*>(storage));
  EXPECT_EQ(cache.get(second, second->frames[0])->lines[0].glyphs, 5u);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.total(), 5 * elements_of_h());
}

TEST(GlyphCache, EvictsOnlyPastTwoMillionElementsDownToOneMillion) {
  const std::uint64_t e = elements_of_h();
  // Frames of 2,000 glyphs (one line each) fill the cache to within one glyph of 2,000,000.
  const std::size_t per_frame = 2'000;
  const std::uint64_t frame_cost = per_frame * e;
  const std::size_t whole = 2'000'000 / frame_cost;
  const std::size_t rest = (2'000'000 - whole * frame_cost) / e;
  auto filler = test::composition(frames_of(whole, per_frame), {run_style()});
  auto last = test::composition({frames_of(1, rest, 1000)[0], frames_of(1, 1, 1001)[0]}, {run_style()});
  GlyphCache cache;
  for (const auto& f : filler->frames) (void)cache.get(filler, f);
  cache.tick();
  (void)cache.get(last, last->frames[0]);
  ASSERT_LE(cache.total(), 2'000'000u);
  ASSERT_GT(cache.total(), 2'000'000u - e);
  EXPECT_EQ(cache.size(), whole + 1);  // at the limit nothing goes
  (void)cache.get(last, last->frames[1]);
  // Past it, the oldest go until the total is at most 1,000,000: one frame fewer would be above.
  EXPECT_LE(cache.total(), 1'000'000u);
  EXPECT_GT(cache.total() + frame_cost, 1'000'000u);
  EXPECT_TRUE(cache.used_at(last.get(), last->frames[0].frame));
  EXPECT_TRUE(cache.used_at(last.get(), last->frames[1].frame));
}

TEST(GlyphCache, EntriesOfTheCurrentTickStayAboveTheLimit) {
  const std::uint64_t e = elements_of_h();
  GlyphCache cache({.limit = 3 * e, .trim = e});
  auto c = test::composition(frames_of(6, 1), {run_style()});
  for (const auto& f : c->frames) (void)cache.get(c, f);
  EXPECT_EQ(cache.size(), 6u);
  EXPECT_EQ(cache.total(), 6 * e);
}

TEST(GlyphCache, MasksUpTo256PixelsASideAnd64MiBInAll) {
  GlyphCache cache;
  const std::uint32_t h = dejavu()->glyph_for('H');
  const geom::Rect box = *fonts::FontDb::global().outline(*dejavu(), h)->bounding_box();
  const PlainGlyph g{dejavu(), h, {0, 0}, 1, 1};
  const auto k_for = [&](double pixels) { return pixels / box.height(); };
  // At phase 0 the mask is the box rounded out: 255 rows fit, 257 do not.
  ASSERT_TRUE(cache.mask(g, k_for(255), k_for(255), 0, 0));
  EXPECT_FALSE(cache.mask(g, k_for(257), k_for(257), 0, 0));
  const auto* m = cache.mask(g, k_for(255), k_for(255), 0, 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->coverage->height, 255u);
  const std::uint64_t each = GlyphCache::mask_cost(*m->coverage);
  EXPECT_GT(each, m->coverage->alpha.size() + 128);
  EXPECT_EQ(cache.mask_bytes(), each);
  // The same glyph at scales a hair apart fills the masks' budget; one more empties them first.
  const std::uint64_t fit = (std::uint64_t{64} << 20) / each;  // 64 MiB, written out
  const auto nudged = [&](std::uint64_t i) { return k_for(255) * (1 + double(i) * 1e-13); };
  for (std::uint64_t i = 1; i < fit; ++i) {
    const auto* n = cache.mask(g, nudged(i), k_for(255), 0, 0);
    ASSERT_TRUE(n);
    ASSERT_EQ(GlyphCache::mask_cost(*n->coverage), each);
  }
  EXPECT_EQ(cache.mask_count(), fit);  // the refused one is not kept
  EXPECT_EQ(cache.mask_bytes(), fit * each);
  ASSERT_TRUE(cache.mask(g, nudged(fit), k_for(255), 0, 0));
  EXPECT_EQ(cache.mask_count(), 1u);
  EXPECT_EQ(cache.mask_bytes(), each);
}

TEST(GlyphCache, RefusedMasksAreNotKept) {
  // 100,000 distinct large glyph and size pairs, and an empty outline at as many sizes: nothing
  // stays, and a mask that fits is kept as before.
  GlyphCache cache;
  std::vector<std::uint32_t> glyphs;
  for (char c = 'A'; c <= 'Z'; ++c) glyphs.push_back(dejavu()->glyph_for(c));
  for (char c = 'a'; c <= 'z'; ++c) glyphs.push_back(dejavu()->glyph_for(c));
  const double large = 600.0 / dejavu()->units_per_em();  // every letter over 256 px high
  const std::uint32_t space = dejavu()->glyph_for(' ');
  for (std::uint32_t i = 0; i < 100'000; ++i) {
    const double k = large * (1 + i / glyphs.size() * 1e-6);
    ASSERT_FALSE(cache.mask({dejavu(), glyphs[i % glyphs.size()], {0, 0}, 1, 1}, k, k, int(i % 4), 0));
    ASSERT_FALSE(cache.mask({dejavu(), space, {0, 0}, 1, 1}, k / 40, k / 40, int(i % 4), int(i / 4 % 4)));
  }
  EXPECT_EQ(cache.mask_count(), 0u);
  EXPECT_EQ(cache.mask_bytes(), 0u);
  const double small = 20.0 / dejavu()->units_per_em();
  const auto* kept = cache.mask({dejavu(), glyphs[0], {0, 0}, 1, 1}, small, small, 0, 0);
  ASSERT_TRUE(kept);
  EXPECT_EQ(cache.mask_count(), 1u);
  EXPECT_EQ(cache.mask_bytes(), GlyphCache::mask_cost(*kept->coverage));
}

TEST(GlyphCache, MaskBytesCountTheHeapTheMasksHold) {
  // Small masks are mostly entry and block overhead: the counted bytes cover the heap they hold
  // (and not by much more).
  const PlainGlyph dot{dejavu(), dejavu()->glyph_for('.'), {0, 0}, 1, 1};
  const double k = 12.0 / dejavu()->units_per_em();
  GlyphCache cache;
  ASSERT_TRUE(cache.mask(dot, k, k, 0, 0));  // the outline, loaded once
  const std::size_t heap_before = heap_in_use();
  const std::uint64_t counted_before = cache.mask_bytes();
  for (int i = 1; i <= 20'000; ++i) ASSERT_TRUE(cache.mask(dot, k * (1 + i * 1e-9), k, i % 4, 0));
  const std::size_t heap = heap_in_use() - heap_before;
  const std::uint64_t counted = cache.mask_bytes() - counted_before;
  EXPECT_EQ(cache.mask_count(), 20'001u);
  EXPECT_GE(counted, heap);
  EXPECT_LE(counted, heap + heap / 2);
}

TEST(GlyphCache, RunMasksMergeCoverageAndSurviveTheCacheEmptying) {
  const std::uint32_t h = dejavu()->glyph_for('H');
  const double k = 20.0 / dejavu()->units_per_em();
  // Two H's overlapping by half: their coverage adds up, held at 255.
  const std::vector<PlainGlyph> pair{{dejavu(), h, {10, 30}, k, k}, {dejavu(), h, {16, 30}, k, k}};
  GlyphCache cache;
  const auto run = cache.run_mask(pair, {}, 100, 50);
  ASSERT_TRUE(run && run->coverage);
  const auto* one = cache.mask(pair[0], k, k, 0, 0);
  ASSERT_TRUE(one);
  const CoverageMask& r = *run->coverage;
  const CoverageMask& c = *one->coverage;
  EXPECT_EQ(run->x, 10 + one->dx);
  EXPECT_EQ(run->y, 30 + one->dy);
  EXPECT_EQ(r.width, c.width + 6);
  EXPECT_EQ(r.height, c.height);
  for (std::uint32_t y = 0; y < c.height; ++y)
    for (std::uint32_t x = 0; x < r.width; ++x) {
      const unsigned a = x < c.width ? c.alpha[y * c.stride + x] : 0;
      const unsigned b = x >= 6 ? c.alpha[y * c.stride + x - 6] : 0;
      ASSERT_EQ(r.alpha[y * r.stride + x], std::min(a + b, 255u)) << x << "," << y;
    }
  // Cut to the device: a run left of it has no coverage; one whose glyph is too large has no mask.
  EXPECT_FALSE(cache.run_mask(pair, geom::Affine::translate({-100, 0}), 100, 50)->coverage);
  EXPECT_FALSE(cache.run_mask(pair, geom::Affine::scale(40), 100, 50));
  // A cache with room for the run's first mask but not its second empties itself in the middle of
  // the run, and the run is still made whole.
  const std::uint64_t each = GlyphCache::mask_cost(*one->coverage);
  GlyphCache full;
  const double k255 = 255 / fonts::FontDb::global().outline(*dejavu(), h)->bounding_box()->height();
  const PlainGlyph big{dejavu(), h, {0, 0}, 1, 1};
  const std::uint64_t big_each = GlyphCache::mask_cost(*full.mask(big, k255, k255, 0, 0)->coverage);
  for (std::uint64_t i = 1; full.mask_bytes() + big_each + 2 * each <= kMaxMaskBytes; ++i)
    ASSERT_EQ(GlyphCache::mask_cost(*full.mask(big, k255 * (1 + double(i) * 1e-13), k255, 0, 0)->coverage), big_each);
  for (std::uint64_t i = 1; full.mask_bytes() + 2 * each <= kMaxMaskBytes; ++i)
    ASSERT_EQ(GlyphCache::mask_cost(*full.mask(pair[0], k, k * (1 + double(i) * 1e-13), 0, 0)->coverage), each);
  const std::vector<PlainGlyph> three{{dejavu(), h, {10, 30}, k, k}, {dejavu(), h, {30, 30}, k * 1.1, k},
                                      {dejavu(), h, {50, 30}, k * 1.2, k}};
  const auto again = full.run_mask(three, {}, 100, 50);
  ASSERT_TRUE(again && again->coverage);
  EXPECT_EQ(full.mask_count(), 3u);
  EXPECT_GT(again->coverage->width, 50u);
}

RC_GTEST_PROP(GlyphCache, RandomRendersKeepTheCurrentEntriesAndStayWithinBounds, ()) {
  const std::uint64_t e = elements_of_h();
  const GlyphCacheLimits limits{.limit = 40 * e, .trim = 20 * e};
  GlyphCache cache(limits);
  // Ten compositions of four frames; frame k of each holds k + 1 glyphs.
  std::vector<compose::SharedComposition> comps;
  for (int i = 0; i < 10; ++i) {
    std::vector<compose::FrameText> frames;
    for (std::size_t k = 0; k < 4; ++k) frames.push_back(frames_of(1, k + 1, 10 + k)[0]);
    comps.push_back(test::composition(std::move(frames), {run_style()}));
  }
  const auto renders = *rc::gen::container<std::vector<std::vector<std::pair<int, int>>>>(
      rc::gen::container<std::vector<std::pair<int, int>>>(
          rc::gen::pair(rc::gen::inRange(0, 10), rc::gen::inRange(0, 4))));
  for (const auto& render : renders) {
    cache.tick();
    std::set<std::pair<int, int>> current;
    for (const auto& [ci, fi] : render) {
      const auto& comp = comps[ci];
      const auto& frame = comp->frames[fi];
      const std::uint64_t before = cache.total(), builds = cache.builds();
      const auto got = cache.get(comp, frame);
      current.insert({ci, fi});
      // What the cache hands out is what an uncached build gives.
      RC_ASSERT(got->lines.size() == 1u);
      RC_ASSERT(got->lines[0] == build_line(fonts::FontDb::global(), comp->styles, frame.lines[0], false));
      std::uint64_t current_cost = 0;
      for (const auto& [c2, f2] : current) {
        RC_ASSERT(cache.used_at(comps[c2].get(), comps[c2]->frames[f2].frame) == cache.current_tick());
        current_cost += (f2 + 1) * e;
      }
      // A hit changes nothing; a build leaves the total above the limit only when nothing older is
      // left to evict.
      if (cache.builds() == builds) {
        RC_ASSERT(cache.total() == before);
      } else {
        RC_ASSERT(cache.total() <= limits.limit || cache.total() == current_cost);
      }
      RC_ASSERT(cache.total() >= current_cost);
    }
  }
}

}  // namespace
}  // namespace vt::render
