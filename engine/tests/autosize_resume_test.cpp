// Auto-size trials started inside the story's current composition, against trials composed whole.

#include "compose/tests/threaded_kit.h"

#include "engine/autosize.h"
#include "engine/autosize_fit.h"

namespace vt::engine::autosize {
namespace {

using compose::k_story;

// The composer, counting the trials asked to start inside a base composition, and those seen to
// (their first frame left empty while the story's text begins there).
struct Counting {
  std::shared_ptr<int> asked = std::make_shared<int>(0);
  std::shared_ptr<int> inside = std::make_shared<int>(0);
  compose::ComposedStory operator()(const doc::Document& d, const doc::Story& s,
                                    std::span<const compose::FrameSpec> f,
                                    const compose::cache::ComposeOptions& o) const {
    compose::ComposedStory c = compose::compose(d, s, f, o);
    if (o.resume && o.resume->frames_from) {
      ++*asked;
      if (c.frames.front().lines.empty() && s.len() > 0) ++*inside;
    }
    return c;
  }
};

doc::ItemId last_frame(const doc::Document& d) {
  return d.story(k_story)->frames.back();
}

RC_GTEST_PROP(AutoSizeResume, FittedSizesEqualWholeTrials, ()) {
  compose::Threaded r = *compose::random_threaded();
  doc::Document& d = r.document;
  const bool cut = *rc::gen::inRange(0, 4) != 0;
  if (cut) compose::cut_to_text(d);
  const doc::ItemId last = last_frame(d);
  const auto mode = *rc::gen::element(doc::AutoSize::height_only, doc::AutoSize::width_only);
  const auto columns = *rc::gen::inRange<std::uint32_t>(1, 3);
  const auto height = *rc::gen::element(20.0, 140.0, 400.0);
  RC_LOG() << r.shown << (cut ? ", top-justified and cut to its text" : "") << "; last frame mode "
           << int(mode) << ", " << columns << " columns, " << height << " high\n";
  d.update_item(last, [&](doc::Item& it) {
    doc::TextFrameOptions& o = it.content.text_frame_mut()->options;
    o.auto_size = mode;
    o.columns = columns;
  });
  const geom::Rect b = d.item(last)->inner_bounds();
  RC_ASSERT(resize(d, last, {b.x0, b.y0, b.x1, b.y0 + height}));

  const Counting counting;
  const Composer compose = counting;
  RC_ASSERT(fitted(d, last, k_story, compose, base_cache(compose)) == fitted(d, last, k_story, compose));
  // The session's step, every pass included, against whole trials.
  doc::Document whole = d;
  const bool changed = fit(whole, candidates(d, nullptr), compose);
  const std::optional<doc::Document> stepped = autosize_seam(compose)(d, nullptr);
  RC_ASSERT(stepped.has_value() == changed);
  if (stepped) RC_ASSERT(stepped->item(last)->path == whole.item(last)->path);
  RC_CLASSIFY(*counting.asked > 0, "trials asked to start inside");
  RC_CLASSIFY(*counting.inside > 0, "trials started after the first frame");
}

}  // namespace
}  // namespace vt::engine::autosize
