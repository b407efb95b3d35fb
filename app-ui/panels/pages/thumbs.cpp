/*
 * Keeps thumbnail textures of pages and parent spreads, keyed by document, picture, size, scale
 * and revision, so a picture is rendered again only when one of these changes. Each frame starts
 * with begin_frame, which takes the texture store and the open documents, drops what has gone
 * stale and resets the render budget. get then answers from the entries, renders through the
 * ThumbRenderer while budget remains, or falls back to another revision's texture marked not
 * current. Textures belong to the cache and are destroyed through the store that made them.
 */
#include "app-ui/panels/pages/thumbs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/canvas/render.h"
#include "app-ui/panels/pages/panel.h"
#include "app-ui/kit/widgets/textures.h"
#include "compose/cache.h"
#include "doc/document.h"
#include "render/renderer.h"

namespace vt::app_ui::panels::pages {
namespace {

std::uint32_t side(double v) {
  const double r = std::round(v);
  // Written as a negated comparison so that NaN also gives 1; an image side is never 0.
  if (!(r >= 1.0)) return 1;
  return r >= double(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                 : std::uint32_t(r);
}

// Turns a float into a key part in steps of 1/unit: 2.004 with unit 100 gives 200, as 2.0 does.
// Negative values and NaN give 0, which get refuses.
std::uint32_t whole(double v, double unit) {
  const double r = std::round(v * unit);
  if (!(r >= 0.0)) return 0;
  return r >= double(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                 : std::uint32_t(r);
}

ui::Image image_of(render::Rendered&& r) { return ui::Image{r.width, r.height, std::move(r.pixels)}; }

class PageRenderer final : public ThumbRenderer {
 public:
  std::optional<ui::Image> render(AppCore& app, const doc::Document& doc, ThumbOf of, double e) override {
    render::RenderOptions options;
    options.preview = true;
    const std::shared_ptr<compose::cache::Cache> cache = app.composition_cache();
    if (!cache) return std::nullopt;
    if (of.kind == ThumbOf::Kind::page) {
      const doc::Page* page = doc.page(of.index);
      if (!page) return std::nullopt;
      const std::optional<ThumbScale> s = thumb_scale(page->width, page->height, e);
      if (!s) return std::nullopt;
      std::optional<render::Rendered> r = renderer_.render_page(doc, *cache, of.index, false, options, s->scale);
      if (!r) return std::nullopt;
      return image_of(std::move(*r));
    }
    // For a parent spread, of.index holds a spread id, not a position, so it is looked up first.
    const std::optional<std::size_t> index = parent_index(doc, doc::SpreadId{of.index});
    if (!index) return std::nullopt;
    const geom::Rect b = (*doc.parents)[*index]->bounds();
    const std::optional<ThumbScale> s = thumb_scale(b.x1 - b.x0, b.y1 - b.y0, e);
    if (!s) return std::nullopt;
    options.background = std::array<std::uint8_t, 4>{255, 255, 255, 255};
    // Moves the top left corner of the bounds to the origin, so the scale alone fits the spread to
    // the image.
    const render::Placed placed{doc::SpreadRef::parent_spread(*index), geom::Affine::translate({-b.x0, -b.y0})};
    auto r = renderer_.render(doc, *cache, std::span(&placed, 1), s->width, s->height, geom::Affine::scale(s->scale),
                              options);
    if (!r) return std::nullopt;
    return image_of(std::move(*r));
  }

 private:
  render::Renderer renderer_;
};

}  // namespace

// Fits to the height asked unless that makes the width exceed the cap. For 4000 by 200 at 240
// high, 240/200 is 1.2 but 1024/4000 is 0.256, so the result is 1024 by 51.
std::optional<ThumbScale> thumb_scale(double width, double height, double pixels_high) {
  if (!(width > 0.0 && height > 0.0 && pixels_high > 0.0) || !std::isfinite(width) || !std::isfinite(height) ||
      !std::isfinite(pixels_high))
    return std::nullopt;
  const double k = std::min(pixels_high / height, k_max_thumb_width / width);
  return ThumbScale{k, side(width * k), side(height * k)};
}

std::unique_ptr<ThumbRenderer> page_renderer() { return std::make_unique<PageRenderer>(); }

Thumbs::Thumbs(std::unique_ptr<ThumbRenderer> renderer, std::size_t budget)
    : renderer_(std::move(renderer)), budget_(budget) {}

// The store last given to begin_frame must still exist here if any textures remain.
Thumbs::~Thumbs() { release_all(); }

void Thumbs::erase(std::map<Key, Entry>::iterator it) {
  // Texture 0 marks an entry with nothing to show, so there is nothing to destroy.
  if (store_ && it->second.texture != 0) store_->destroy(it->second.texture);
  entries_.erase(it);
}

void Thumbs::release_all() {
  while (!entries_.empty()) erase(entries_.begin());
  latest_.clear();
}

std::uint64_t Thumbs::bytes() const noexcept {
  std::uint64_t n = 0;
  for (const auto& [k, e] : entries_) n += e.bytes;
  return n;
}

void Thumbs::begin_frame(ui::TextureStore* store, std::span<const std::uint64_t> open) {
  if (store != store_) {
    // The old store's textures are not ours to destroy through another one.
    entries_.clear();
    latest_.clear();
    store_ = store;
  }
  ++frame_;
  rendered_this_frame_ = 0;
  const auto is_open = [&](std::uint64_t d) { return std::ranges::find(open, d) != open.end(); };
  // Must run before the loop below, which takes a missing record to mean that the document closed.
  for (auto it = latest_.begin(); it != latest_.end();) it = is_open(it->first) ? std::next(it) : latest_.erase(it);
  for (auto it = entries_.begin(); it != entries_.end();) {
    const auto next = std::next(it);
    const Key& k = it->first;
    const auto latest = latest_.find(k.document);
    bool drop = latest == latest_.end();
    // An entry used in frame 3 is kept at the start of frame 4 and first examined at frame 5. Even
    // then it stays if it matches the last revision, size and scale asked for, so a page out of
    // view keeps its picture.
    if (!drop && it->second.used + 1 < frame_) {
      const std::size_t kind = k.of.kind == ThumbOf::Kind::page ? 0 : 1;
      drop = k.revision != latest->second.revision || k.size != latest->second.size[kind] ||
             k.ppp != latest->second.ppp[kind];
    }
    if (drop) erase(it);
    it = next;
  }
}

std::optional<Thumbs::Found> Thumbs::get(AppCore& app, std::uint64_t document, std::uint64_t revision,
                                         const doc::Document& doc, ThumbOf of, float size, float ppp) {
  if (!store_ || !renderer_) return std::nullopt;
  const Key key{document, of, whole(size, 1.0), whole(ppp, 100.0), revision};
  if (key.size == 0 || key.ppp == 0) return std::nullopt;
  Latest& latest = latest_[document];
  // Pages and parent spreads record their sizes separately, so showing both at different sizes
  // does not make either stale.
  const std::size_t kind = of.kind == ThumbOf::Kind::page ? 0 : 1;
  latest.revision = revision;
  latest.size[kind] = key.size;
  latest.ppp[kind] = key.ppp;
  if (const auto hit = entries_.find(key); hit != entries_.end()) {
    hit->second.used = frame_;
    if (hit->second.texture == 0) return std::nullopt;
    return Found{hit->second.texture, true};
  }
  // The same picture's entries sit together, by revision.
  const auto first = entries_.lower_bound(Key{document, of, key.size, key.ppp, 0});
  const auto last = entries_.lower_bound(Key{document, of, key.size, key.ppp, std::numeric_limits<std::uint64_t>::max()});
  if (rendered_this_frame_ >= budget_) {
    // Walks backwards to find the highest revision that has a texture. Marking it used keeps
    // begin_frame from dropping it while the new picture waits its turn.
    for (auto it = std::make_reverse_iterator(last); it != std::make_reverse_iterator(first); ++it)
      if (it->second.texture != 0) {
        it->second.used = frame_;
        return Found{it->second.texture, false};
      }
    return std::nullopt;
  }
  // Counted before the outcome is known, so a render that yields nothing also uses budget.
  ++rendered_this_frame_;
  ++renders_;
  // Computed from the rounded key, not the raw arguments, so every request sharing a key means the
  // same picture: 37.4 at 2.0 gives 37 * 200 / 100 = 74.
  const double pixels_high = double(key.size) * double(key.ppp) / 100.0;
  std::optional<ui::Image> image = renderer_->render(app, doc, of, pixels_high);
  Entry entry{0, 0, frame_};
  if (image) {
    const std::string name = of.kind == ThumbOf::Kind::page ? fmt::format("thumb{}_{}", of.index, key.size)
                                                            : fmt::format("thumbp{}_{}", of.index, key.size);
    // Taken before the image is moved away, and widened first so the product is not computed in 32
    // bits.
    const std::uint64_t bytes = std::uint64_t(image->width) * image->height * 4;
    if (auto made = widgets::load_texture(*store_, name, std::move(*image), ui::Alpha::premultiplied)) {
      entry.texture = *made;
      entry.bytes = bytes;
    }
  }
  for (auto it = first; it != last;) {
    const auto next = std::next(it);
    erase(it);
    it = next;
  }
  // Inserted after the loop, since the new key falls within the range being erased. A failed
  // render is stored too, with texture 0, so it is not retried every frame.
  entries_.emplace(key, entry);
  if (entry.texture == 0) return std::nullopt;
  return Found{entry.texture, true};
}

}  // namespace vt::app_ui::panels::pages
