#pragma once
// Where page items anchored in text ended up once their hosts were composed: the frames of a story
// that are themselves anchored in another story's text (for the composition cache, which lays the
// story out in them), and the search of one composed frame or one item tree for an item.

#include <cstdint>
#include <functional>
#include <vector>

#include "compose/cache.h"
#include "compose/composed.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/item.h"
#include "geom/affine.h"

namespace vt::compose::placed {

/// The answer of a search: when found, the transform from the item's parent coordinates to spread
/// coordinates (the item's own transform comes on top, as for an item on a spread).
struct Placement {
  bool found = false;
  geom::Affine xf;
  friend bool operator==(const Placement&, const Placement&) = default;
};

/// Frames searched inside frames (anchored text frames, table cells) this many levels deep at most.
inline constexpr std::uint32_t k_max_frame_depth = 9;
/// Group members searched this many levels below the item at most.
inline constexpr std::uint32_t k_max_item_depth = 64;

/// A story's composition; the composer runs through the cache.
using Composer = std::function<SharedComposition(doc::StoryId)>;

/// What the search of a frame needs to look inside the text frames anchored in it: their
/// compositions and their text transforms.
struct Nested {
  const doc::Document& doc;
  const Composer& compose;
};

/// For each frame of the story that lies on no spread but is anchored in another story's text:
/// where the first of that story's composed frames that holds it placed it, with that frame's
/// spread. Frames not found in their host are left out.
[[nodiscard]] std::vector<cache::Placement> placements(const doc::Document& doc, doc::StoryId story,
                                                       const Composer& compose);

/// The item in a composed frame whose text coordinates `xf` takes to the spread: its placed objects
/// (with their members), then the frames anchored inside them (when `nested` is given), then its
/// table cells' frames. Not found at depth `k_max_frame_depth` or more.
[[nodiscard]] Placement in_frame(const FrameText& frame, const geom::Affine& xf, doc::ItemId id, std::uint32_t depth,
                                 const Nested* nested = nullptr);

/// The item itself, or one of its group members down to `k_max_item_depth` levels; `xf` is the
/// item's parent transform.
[[nodiscard]] Placement in_item(const doc::Item& item, const geom::Affine& xf, doc::ItemId id, std::uint32_t depth);

/// The cache's seam for placements: hosts composed through the cache at the depth it gives.
void fill_seams(cache::Seams& seams);

}  // namespace vt::compose::placed
