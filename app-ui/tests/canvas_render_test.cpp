// The canvas texture with stand-in renderers and a logging texture store: what renders in full,
// what is patched, what goes to the worker and what needs nothing; the worker's coalescing and
// stale results; the texture never showing another document or density; a worker that fails; and
// the cache destroyed while the worker renders.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "app-ui/tests/canvas_kit.h"
#include "app-ui/app/control/handle.h"
#include "engine/compose_seams.h"
#include "render/color_tables.h"
#include "render/damage.h"

namespace vt::app_ui::canvas::testing {
namespace {

using render::CanvasCache;

/// The texture's pixel rectangle of a canvas box, floor − 1 to ceil + 1, clipped to the texture,
/// its columns widened to whole runs of 128 (the last run ending at the texture's side).
std::string grown_update(const CanvasCache& c, const geom::Rect& box) {
  const double s = c.shown->ppp * c.shown->zoom;
  const double x0 = std::max(std::floor((box.x0 - c.shown->origin[0]) * s) - 1.0, 0.0);
  const double y0 = std::max(std::floor((box.y0 - c.shown->origin[1]) * s) - 1.0, 0.0);
  const double x1 = std::min(std::ceil((box.x1 - c.shown->origin[0]) * s) + 1.0, double(c.texture->width()));
  const double y1 = std::min(std::ceil((box.y1 - c.shown->origin[1]) * s) + 1.0, double(c.texture->height()));
  const double wx0 = std::floor(x0 / 128.0) * 128.0;
  const double wx1 = std::min(std::ceil(x1 / 128.0) * 128.0, double(c.texture->width()));
  return fmt::format("update {} {} {}x{}", wx0, y0, wx1 - wx0, y1 - y0);
}

/// The canvas box of what an item paints, before or after an edit.
geom::Rect item_box(const doc::Document& d, std::uint64_t id) {
  const doc::Item* item = d.item(doc::ItemId{id});
  const auto loc = d.find(doc::ItemId{id});
  const geom::Rect area = *vt::render::damage::item_area(d, *item);
  return engine::CanvasLayout::make(d, false).xf(loc->spread).transform_rect_bbox(d.parent_xf(*loc).transform_rect_bbox(area));
}

Json inspect_perf(Canvas& t) {
  const control::ControlRequest request{"ui.inspect", Json::object(), {}, 1};
  return std::get<Json>(control::handle(t.app(), t.f.tk, request))["result"]["perf"];
}

struct Toggle {
  const char* name;
  std::function<void(VellumtroveApp&)> flip;
};

const Toggle k_toggles[] = {
    {"rich black", [](VellumtroveApp& a) { a.state.rich_black = !a.state.rich_black; }},
    {"overprint preview", [](VellumtroveApp& a) { a.state.overprint_preview = !a.state.overprint_preview; }},
    {"proof colours", [](VellumtroveApp& a) { a.state.proof_colors = !a.state.proof_colors; }},
    {"tag markers", [](VellumtroveApp& a) { a.state.tag_markers = !a.state.tag_markers; }},
    {"document grid", [](VellumtroveApp& a) { a.state.document_grid = !a.state.document_grid; }},
    {"substituted fonts",
     [](VellumtroveApp& a) { a.session.prefs.highlight_substituted_fonts = !a.session.prefs.highlight_substituted_fonts; }},
    {"H&J violations", [](VellumtroveApp& a) { a.session.prefs.highlight_hj = !a.session.prefs.highlight_hj; }},
    {"note anchors", [](VellumtroveApp& a) { a.session.prefs.show_note_anchors = !a.session.prefs.show_note_anchors; }},
    {"added text", [](VellumtroveApp& a) { a.session.prefs.show_added_text = !a.session.prefs.show_added_text; }},
    {"keeps violations", [](VellumtroveApp& a) { a.session.prefs.highlight_keeps = !a.session.prefs.highlight_keeps; }},
    {"custom tracking",
     [](VellumtroveApp& a) { a.session.prefs.highlight_custom_tracking = !a.session.prefs.highlight_custom_tracking; }},
    {"display quality", [](VellumtroveApp& a) { a.state.display_quality = state::DisplayQuality::high; }},
};

struct EdgeCase {
  const char* name;
  void (*run)();
};

const EdgeCase k_cases[] = {
    {"the first frame renders in full on the interface thread, then needs nothing",
     [] {
       Canvas t;
       t.open();
       t.frame();
       // 800 × 600 with a quarter on each side: 1200 × 900 points at one pixel a point.
       EXPECT_EQ(t.store.take(), std::vector<std::string>{"create 1200x900"});
       ASSERT_TRUE(t.cache().shown);
       EXPECT_EQ(t.cache().shown->origin, (std::array<double, 2>{-294.0, -154.0}));
       EXPECT_EQ(t.log->count(Role::full), 1u);
       EXPECT_TRUE(t.cache().worker);
       // The pixel at (294, 154) shows canvas point (0, 0) of this revision, rendered on this thread.
       EXPECT_EQ(t.pixel(294, 154), stamp(t.active().revision, 0, {0.5, 0.5}));
       t.frame();
       EXPECT_TRUE(t.store.take().empty());
       EXPECT_EQ(t.log->seen.size(), 1u);
     }},
    {"each display setting re-renders the whole texture in the same frame",
     [] {
       Canvas t;
       t.open();
       t.frame();
       (void)t.store.take();
       for (const Toggle& toggle : k_toggles) {
         SCOPED_TRACE(toggle.name);
         const std::size_t before = t.log->count(Role::full);
         toggle.flip(t.app());
         t.frame();
         EXPECT_EQ(t.log->count(Role::full), before + 1);
         EXPECT_EQ(t.store.take(), std::vector<std::string>{"replace 1200x900"});
         EXPECT_TRUE(t.cache().shown);
         EXPECT_FALSE(t.cache().pending);
       }
       EXPECT_EQ(t.log->count(Role::worker), 0u);
     }},
    {"typing one character patches the retyped frame's area only",
     [] {
       Canvas t;
       t.open();
       const Json frame = t.text_frame(0, {100, 100, 400, 300}, "Alpha beta gamma\nDelta epsilon");
       t.frame();
       (void)t.store.take();
       const std::uint64_t first = t.cache().shown->revision;
       t.run("text.placeCaret", {{"frame", frame}, {"point", {110, 110}}});
       t.run("text.insert", {{"text", "x"}});
       t.frame();
       const std::vector<std::string> calls = t.store.take();
       ASSERT_EQ(calls.size(), 1u);
       EXPECT_TRUE(calls[0].starts_with("update ")) << calls[0];
       EXPECT_EQ(t.cache().patch_count, 1u);
       EXPECT_EQ(inspect_perf(t)["patches"], 1);
       EXPECT_EQ(t.log->count(Role::full), 1u);
       ASSERT_EQ(t.log->count(Role::patch), 1u);
       EXPECT_EQ(t.log->count(Role::worker), 0u);
       // The renderer's damage of a retyped frame is the frame's area (grown by its text margins);
       // the patch is that area grown by a pixel, and its pixels are this revision's.
       const auto area = vt::render::damage::frame_area(*t.active().doc, doc::ItemId{frame.get<std::uint64_t>()});
       ASSERT_TRUE(area);
       const geom::Rect box = engine::CanvasLayout::make(*t.active().doc, false).xf(area->first).transform_rect_bbox(area->second);
       EXPECT_EQ(calls[0], grown_update(t.cache(), box));
       const Seen patch = t.log->of(Role::patch)[0];
       EXPECT_LT(double(patch.width) * patch.height, 0.25 * 1200 * 900);
       EXPECT_EQ(t.cache().shown->revision, t.active().revision);
       // The patch's transform takes canvas points to its own pixels: origin ↦ −(its corner).
       const double k = t.cache().shown->zoom;
       const auto px = static_cast<std::uint32_t>(std::lround(-t.cache().shown->origin[0] * k - patch.xf.e));
       const auto py = static_cast<std::uint32_t>(std::lround(-t.cache().shown->origin[1] * k - patch.xf.f));
       ASSERT_EQ(calls[0], fmt::format("update {} {} {}x{}", px, py, patch.width, patch.height));
       EXPECT_EQ(t.pixel(px, py)[0], t.active().revision & 255);
       EXPECT_EQ(t.pixel(px + patch.width, py + patch.height)[0], first & 255) << "outside the patch";
     }},
    {"moving a frame patches both places grown by one pixel",
     [] {
       Canvas t;
       t.open();
       const std::uint64_t id = t.rectangle(0, {100, 100, 200, 150});
       t.frame();
       (void)t.store.take();
       const geom::Rect before = item_box(*t.active().doc, id);
       t.run("transform.move", {{"ids", {id}}, {"dx", 30.25}, {"dy", 10.5}});
       const geom::Rect after = item_box(*t.active().doc, id);
       t.frame();
       EXPECT_EQ(t.store.take(), std::vector<std::string>{grown_update(t.cache(), before.union_with(after))});
       EXPECT_EQ(t.cache().patch_count, 1u);
     }},
    {"an edit outside the texture's region adopts the new state without rendering",
     [] {
       Canvas t;
       t.open();
       // The third spread starts at 2 × (792 + 72) points down the canvas, below the region.
       const std::uint64_t id = t.rectangle(2, {100, 100, 200, 150});
       t.frame();
       (void)t.store.take();
       t.run("transform.move", {{"ids", {id}}, {"dx", 10}, {"dy", 0}});
       t.frame();
       EXPECT_TRUE(t.store.take().empty());
       EXPECT_EQ(t.log->seen.size(), 1u);
       EXPECT_EQ(t.cache().patch_count, 0u);
       EXPECT_EQ(t.cache().shown->revision, t.active().revision);
       EXPECT_EQ(t.cache().shown_document->same_object(t.active().doc), true);
     }},
    {"a scroll within the margin needs nothing; past it the worker renders while the old texture stays",
     [] {
       Canvas t;
       t.open();
       t.frame();
       (void)t.store.take();
       const render::TextureState first = *t.cache().shown;
       t.view().origin[0] += 200.5;  // the whole right margin and the half point of tolerance
       t.view().zoom += 0.5e-9;
       t.frame();
       EXPECT_EQ(t.log->seen.size(), 1u);
       EXPECT_EQ(*t.cache().shown, first);
       t.log->set_open(false);
       t.view().zoom = 1.0;
       t.view().origin[0] += 0.5;
       t.frame();
       ASSERT_TRUE(t.log->wait_entered(1));
       EXPECT_TRUE(t.cache().pending);
       EXPECT_EQ(*t.cache().shown, first) << "the old texture is drawn meanwhile";
       EXPECT_EQ(inspect_perf(t)["renderPending"], true);
       for (int i = 0; i < 3; ++i) t.frame();  // waiting: no resubmission
       EXPECT_EQ(t.cache().job_counter, 1u);
       t.log->set_open(true);
       ASSERT_TRUE(t.settle());
       EXPECT_EQ(t.store.take(), std::vector<std::string>{"replace 1200x900"});
       EXPECT_EQ(t.cache().shown->origin[0], first.origin[0] + 201.0);
       EXPECT_EQ(t.pixel(0, 0)[1], 1) << "job 1's pixels";
       EXPECT_EQ(inspect_perf(t)["renderPending"], false);
       EXPECT_EQ(t.log->count(Role::full), 1u);
     }},
    {"zooming five times while the worker is busy renders only the last zoom",
     [] {
       Canvas t;
       t.open();
       t.frame();
       (void)t.store.take();
       t.log->set_open(false);
       t.view().zoom = 1.0 + 2e-9;  // past the tolerance: a job of its own
       t.frame();
       ASSERT_TRUE(t.log->wait_entered(1));
       t.view().zoom = 1.5;
       t.frame();
       for (double zoom : {2.0, 2.5, 3.0, 3.5}) {
         t.view().zoom = zoom;
         t.frame();
       }
       EXPECT_EQ(t.cache().job_counter, 6u);
       t.log->set_open(true);
       ASSERT_TRUE(t.settle());
       // Job 1 was under way; jobs 2 to 5 were skipped in the queue; job 1's result was stale.
       std::vector<std::uint64_t> jobs;
       for (const Seen& s : t.log->of(Role::worker)) jobs.push_back(s.job);
       EXPECT_EQ(jobs, (std::vector<std::uint64_t>{1, 6}));
       EXPECT_EQ(t.store.take(), std::vector<std::string>{"replace 1200x900"});
       EXPECT_DOUBLE_EQ(t.cache().shown->zoom, 3.5);
       EXPECT_EQ(t.pixel(0, 0)[1], 6);
     }},
    {"the margin stops at the largest side",
     [] {
       Canvas t({.max_side = 1000});
       t.open();
       t.frame();
       // Horizontally (1000 − 800) ÷ 2 points a side; vertically the quarter still fits.
       EXPECT_EQ(t.store.take(), std::vector<std::string>{"create 1000x900"});
     }},
    {"a view past the largest side gets no margin, and its edits render in full",
     [] {
       Canvas t({.max_side = 512});
       t.open();
       const std::uint64_t id = t.rectangle(0, {100, 100, 200, 150});
       t.frame();
       EXPECT_EQ(t.store.take(), std::vector<std::string>{"create 512x384"});
       EXPECT_EQ(t.cache().shown->size, (std::array<float, 2>{800.0f, 600.0f}));
       EXPECT_EQ(t.log->of(Role::full)[0].width, 800u);
       t.run("transform.move", {{"ids", {id}}, {"dx", 10}, {"dy", 0}});
       t.frame();
       EXPECT_EQ(t.store.take(), std::vector<std::string>{"replace 512x384"});
       EXPECT_EQ(t.cache().patch_count, 0u);
       EXPECT_EQ(t.log->count(Role::full), 2u);
     }},
    {"in synchronous mode every render happens on the interface thread",
     [] {
       Canvas t({.sync = true});
       t.open();
       t.frame();
       t.view().origin[0] += 500.0;
       t.frame();
       t.view().zoom = 2.0;
       t.frame();
       EXPECT_TRUE(t.cache().worker_started);
       EXPECT_FALSE(t.cache().worker);
       EXPECT_EQ(t.log->count(Role::full), 3u);
       EXPECT_EQ(t.log->count(Role::worker), 0u);
       EXPECT_FALSE(t.cache().pending);
     }},
};

TEST(CanvasTexture, EdgeCases) {
  for (const EdgeCase& c : k_cases) {
    SCOPED_TRACE(c.name);
    c.run();
  }
}

TEST(CanvasTexture, PatchesUpToHalfTheTextureAndRendersLargerChangesInFull) {
  // 1200 × 900 pixels: half is 540,000. Frames 700 points high of these widths straddle it, their
  // patches widened to whole runs of 128 columns (640 × 706 pixels patched, 768 × 706 not).
  int patched = 0, full = 0;
  for (const double width : {640.0, 700.0, 740.0, 790.0}) {
    SCOPED_TRACE(width);
    Canvas t;
    t.open();
    const std::uint64_t id = t.rectangle(0, {0, 20, width, 720});
    t.frame();
    (void)t.store.take();
    const geom::Rect before = item_box(*t.active().doc, id);
    t.run("transform.move", {{"ids", {id}}, {"dx", 0.25}, {"dy", 0}});
    const geom::Rect box = before.union_with(item_box(*t.active().doc, id));
    const std::string update = grown_update(t.cache(), box);
    unsigned w = 0, h = 0;
    ASSERT_EQ(std::sscanf(update.c_str(), "update %*u %*u %ux%u", &w, &h), 2);
    const bool small = double(w) * h <= 0.5 * 1200 * 900;
    t.frame();
    EXPECT_EQ(t.store.take(), std::vector<std::string>{small ? update : "replace 1200x900"});
    EXPECT_EQ(t.cache().patch_count, small ? 1u : 0u);
    (small ? patched : full) += 1;
  }
  EXPECT_GT(patched, 0);
  EXPECT_GT(full, 0);
}

TEST(CanvasTexture, ARefusedRenderLeavesTheTextureInvalidWithoutRetrying) {
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "synchronous" : "with the worker");
    Canvas t({.sync = sync});
    t.open();
    t.frame();
    ASSERT_TRUE(t.cache().shown);
    const std::size_t rendered = t.log->seen.size();
    // The next region is refused: the texture must not be drawn, and nothing asks again while
    // the view stays in the refused region.
    t.log->refuse_above = 0;
    t.view().origin[0] += 300.0;
    t.frame();
    ASSERT_TRUE(t.settle());
    EXPECT_FALSE(t.cache().shown);
    ASSERT_TRUE(t.cache().refused);
    EXPECT_TRUE(t.cache().refusal_logged);
    EXPECT_EQ(t.log->seen.size(), rendered + 1);
    for (int i = 0; i < 3; ++i) t.frame();
    t.view().origin[0] += 10.0;
    t.frame();
    EXPECT_EQ(t.log->seen.size(), rendered + 1);
    // Past the refused region one more attempt is made, on this thread since no texture stands in.
    t.view().origin[0] += 300.0;
    t.frame();
    EXPECT_EQ(t.log->seen.size(), rendered + 2);
    EXPECT_EQ(t.log->of(Role::full).size(), sync ? rendered + 2 : 2u);
    t.log->refuse_above = std::numeric_limits<std::uint64_t>::max();
    t.view().origin[0] += 300.0;
    t.frame();
    EXPECT_TRUE(t.cache().shown);
    EXPECT_FALSE(t.cache().refused);
    EXPECT_FALSE(t.cache().refusal_logged);
  }
}

// The worker proofs its full renders and the interface thread its patches; each picture is proofed
// exactly once.
TEST(CanvasTexture, ProofColoursAreLaidOverWorkerRendersAndPatchesOnce) {
  Canvas t;
  t.open();
  t.app().state.proof_colors = true;
  t.frame();
  t.view().origin[0] += 300.0;
  t.frame();
  ASSERT_TRUE(t.settle());
  const auto proofed = [&](const Seen& s) {
    auto other = std::make_shared<FakeLog>();
    FakeRenderer fake(Role::full, other);
    const vt::render::RenderOptions options;
    auto image = fake.render({*t.active().doc, *engine::composer_cache(*t.app().session.cache), {}, s.width, s.height,
                              s.xf, options, s.revision, s.job});
    vt::render::proof_view(image->pixels, t.app().state.proof_setup);
    return image->pixels;
  };
  const Seen job = t.log->of(Role::worker).at(0);
  EXPECT_EQ(t.pixels().rgba, proofed(job));
  (void)t.rectangle(0, {400, 100, 500, 150});  // in the region scrolled to
  t.frame();
  ASSERT_EQ(t.cache().patch_count, 1u);
  const Seen patch = t.log->of(Role::patch).at(0);
  const std::vector<std::uint8_t> want = proofed(patch);
  const double k = t.cache().shown->zoom;
  const auto px = static_cast<std::uint32_t>(std::lround(-t.cache().shown->origin[0] * k - patch.xf.e));
  const auto py = static_cast<std::uint32_t>(std::lround(-t.cache().shown->origin[1] * k - patch.xf.f));
  for (std::uint32_t y = 0; y < patch.height; y += 7)
    for (std::uint32_t x = 0; x < patch.width; x += 7) {
      const std::size_t at = (std::size_t{y} * patch.width + x) * 4;
      ASSERT_EQ(t.pixel(px + x, py + y), (std::array<std::uint8_t, 4>{want[at], want[at + 1], want[at + 2], want[at + 3]}))
          << x << "," << y;
    }
}

TEST(CanvasTexture, VariableSetsSynchronousModeWhenTheCacheIsMade) {
  {
    shell::testing::ScopedEnv env{{render::k_sync_variable, ""}};
    EXPECT_TRUE(CanvasCache().sync_render);
  }
  shell::testing::ScopedEnv env{{render::k_sync_variable, std::nullopt}};
  EXPECT_FALSE(CanvasCache().sync_render);
}

// The step that hands re-renders to the worker once let any texture stand in while the worker
// rendered, so after switching documents the first one's pages were drawn over the second's.
TEST(CanvasTexture, SwitchingDocumentsNeverDrawsTheOtherDocumentsTexture) {
  for (const double zoom : {1.0, 0.75}) {
    SCOPED_TRACE(zoom);
    Canvas t;
    t.open();
    t.frame();
    const std::uint64_t first = t.active().view_id;
    t.log->set_open(false);
    t.view().origin[0] += 300.0;
    t.frame();
    ASSERT_TRUE(t.log->wait_entered(1));
    t.open(2, zoom);
    ASSERT_NE(t.active().view_id, first);
    t.frame();
    ASSERT_TRUE(t.cache().shown);
    EXPECT_EQ(t.cache().shown->document_uid, t.active().view_id);
    EXPECT_EQ(t.pixel(0, 0)[0], t.active().revision & 255);
    EXPECT_EQ(t.log->count(Role::full), 2u);
    t.log->set_open(true);
    ASSERT_TRUE(t.settle());
    for (int i = 0; i < 3; ++i) t.frame();
    EXPECT_EQ(t.cache().shown->document_uid, t.active().view_id) << "the first document's job is stale";
  }
}

// The texture's state once left out the pixel density, so a new interface scale or a monitor of
// another density kept the old texture until something else changed.
TEST(CanvasTexture, ADensityChangeRerenders) {
  {
    Canvas t({.sync = true});
    t.open();
    t.frame();
    (void)t.store.take();
    t.f.tk.window().pixels_per_point = 2.0f;
    t.frame();
    EXPECT_EQ(t.store.take(), std::vector<std::string>{"replace 2400x1800"});
    EXPECT_EQ(t.cache().shown->ppp, 2.0f);
  }
  Canvas t;
  t.open();
  t.frame();
  (void)t.store.take();
  t.f.tk.window().pixels_per_point = 2.0f;
  t.frame();
  ASSERT_TRUE(t.cache().pending);
  EXPECT_EQ(t.cache().shown->ppp, 1.0f) << "the old texture stands in, scaled";
  ASSERT_TRUE(t.settle());
  EXPECT_EQ(t.store.take(), std::vector<std::string>{"replace 2400x1800"});
  EXPECT_EQ(t.log->of(Role::worker).at(0).width, 2400u);
  // Edits at the new density are patched again.
  (void)t.rectangle(0, {100, 100, 200, 150});
  t.frame();
  EXPECT_EQ(t.cache().patch_count, 1u);
}

TEST(CanvasTexture, AWorkerThatFailsLeavesRenderingSynchronous) {
  Canvas t;
  t.open();
  t.frame();
  t.log->throw_in_worker = true;
  t.view().origin[0] += 300.0;
  t.frame();
  ASSERT_TRUE(t.cache().pending);
  for (int i = 0; i < 500 && !t.cache().worker->ended(); ++i)
    (void)t.f.tk.scheduler().wait_due(std::chrono::milliseconds(10));
  ASSERT_TRUE(t.cache().worker->ended());
  t.frame();
  EXPECT_FALSE(t.cache().worker);
  EXPECT_FALSE(t.cache().pending);
  EXPECT_EQ(t.log->count(Role::full), 2u);
  EXPECT_EQ(t.cache().shown->origin[0], -94.0 + 300.0 - 200.0);
  t.view().origin[0] += 300.0;
  t.frame();
  EXPECT_EQ(t.log->count(Role::full), 3u);
  EXPECT_EQ(t.log->count(Role::worker), 1u);
}

TEST(CanvasTexture, DestroyingTheCacheWhileTheWorkerRendersWaitsForIt) {
  Canvas t;
  t.open();
  t.frame();
  t.log->set_open(false);
  t.view().origin[0] += 300.0;
  t.frame();
  ASSERT_TRUE(t.log->wait_entered(1));
  std::thread opener([log = t.log] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log->set_open(true);
  });
  t.cache() = CanvasCache();
  opener.join();
  std::lock_guard l(t.log->lock);
  EXPECT_EQ(t.log->finished, 2);  // the full render, then the worker's
}

}  // namespace
}  // namespace vt::app_ui::canvas::testing
