/*
 * Chooses how a spread is blended by walking its own items and the parent items shown on its
 * pages, down through nested and anchored objects. The walk's return value says whether the plates
 * can be blended separately, while a shared `uses` flag gathers whether transparency was met. A
 * refusal ends the walk at once and outranks the flag, which therefore counts only when the walk
 * reaches its end.
 */
#include "render/blendspace.h"

#include <algorithm>

#include "doc/anchored.h"
#include "doc/parents.h"
#include "render/renderer.h"

namespace vt::render {

namespace {

constexpr std::size_t kMaxDepth = 64;

// These four modes compute a colour from all channels together, so one plate cannot be blended
// without the others.
bool separable(color::BlendMode mode) {
  using B = color::BlendMode;
  return mode != B::hue && mode != B::saturation && mode != B::color && mode != B::luminosity;
}

}  // namespace

bool layer_drawn(const doc::Document& doc, doc::LayerId id, const RenderOptions& options) {
  const auto it = std::find_if(doc.layers.begin(), doc.layers.end(), [&](const doc::Layer& l) { return l.id == id; });
  return it != doc.layers.end() && it->visible && (!options.preview || it->printable);
}

// `uses` is only ever raised here, so a caller starts it at false and can pass it through many
// items.
bool inspect_item(const doc::Document& doc, const doc::Item& item, const RenderOptions& options, std::size_t depth,
                  bool& uses) {
  const auto& hidden = options.hidden_items;
  if (item.hidden || std::find(hidden.begin(), hidden.end(), item.id) != hidden.end() ||
      (options.preview && item.nonprinting))
    return true;
  // Depths 0 to 63 are inspected; the limit also ends the recursion if a story's object leads back
  // to the same story.
  if (depth >= kMaxDepth || !separable(item.blend)) return false;
  if (item.blend != color::BlendMode::normal || item.opacity < 1 || item.effects->any() || item.knockout) uses = true;
  if (const auto* frame = item.text_frame())
    if (const auto* story = doc.story(frame->story))
      for (const auto& object : story->objects)
        if (!inspect_item(doc, object->item, options, depth + 1, uses)) return false;
  for (const auto& [index, child] : item.shown_children())
    if (!inspect_item(doc, *child, options, depth + 1, uses)) return false;
  return true;
}

bool each_parent_item_shown(const doc::Document& doc, doc::SpreadRef ref,
                            const std::function<bool(const doc::Item&)>& visit) {
  const doc::Spread* spread = doc.spread(ref);
  if (!spread) return true;
  // Through the whole based-on chain, as the spread is drawn.
  for (std::size_t pi = 0; pi < spread->pages.size(); ++pi) {
    const doc::Page& page = spread->pages[pi];
    if (!page.show_parent_items) continue;
    for (const auto& pp : doc::shown_parent_pages(doc, ref, pi)) {
      if (pp.parent >= doc.parents->size()) continue;
      const doc::Spread& parent = *(*doc.parents)[pp.parent];
      for (const auto& item : parent.items) {
        if (std::find(page.overridden.begin(), page.overridden.end(), item->id) != page.overridden.end()) continue;
        // On a parent with several pages an item goes with the page found at the centre of its
        // bounds, so one that straddles two pages is not visited for both.
        if (parent.pages.size() > 1 && parent.page_at_x(item->bounds().center().x) != pp.page) continue;
        if (!visit(*item)) return false;
      }
    }
  }
  return true;
}

Pipeline pipeline(const doc::Document& doc, doc::SpreadRef ref, const RenderOptions& options) {
  if (!options.blend_space_view || options.plate || doc.settings.blend_space == doc::BlendSpace::rgb)
    return Pipeline::plain;
  const doc::Spread* spread = doc.spread(ref);
  if (!spread) return Pipeline::plain;
  bool uses = false;
  // An item on a layer that is not drawn passes without inspection, so its blends leave `uses`
  // alone.
  const auto blends_per_plate = [&](const doc::Item& item) {
    return !layer_drawn(doc, item.layer, options) || inspect_item(doc, item, options, 0, uses);
  };
  for (const auto& item : spread->items)
    if (!blends_per_plate(*item)) return Pipeline::rgb_proof;
  if (!each_parent_item_shown(doc, ref, blends_per_plate)) return Pipeline::rgb_proof;
  return uses ? Pipeline::cmyk : Pipeline::plain;
}

}  // namespace vt::render
