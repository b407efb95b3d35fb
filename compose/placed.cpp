#include "compose/placed.h"

#include <algorithm>
#include <map>

#include "doc/anchored_items.h"
#include "doc/story.h"

namespace vt::compose::placed {

namespace {

geom::Affine moved(const geom::Affine& xf, geom::Point p) { return xf * geom::Affine::translate({p.x, p.y}); }

}  // namespace

Placement in_item(const doc::Item& item, const geom::Affine& xf, doc::ItemId id, std::uint32_t depth) {
  if (item.id == id) return {true, xf};
  if (depth >= k_max_item_depth) return {};
  // Members stand in the group's own coordinates.
  const geom::Affine inner = xf * item.xf;
  for (const base::Shared<doc::Item>& child : item.children()) {
    if (Placement p = in_item(*child, inner, id, depth + 1); p.found) return p;
  }
  return {};
}

Placement in_frame(const FrameText& frame, const geom::Affine& xf, doc::ItemId id, std::uint32_t depth,
                   const Nested* nested) {
  if (depth >= k_max_frame_depth) return {};
  for (const PlacedObject& o : frame.objects) {
    if (Placement p = in_item(*o.item, moved(xf, o.position), id, 0); p.found) return p;
  }
  if (nested != nullptr) {
    for (const PlacedObject& o : frame.objects) {
      const doc::Item& item = *o.item;
      const doc::TextFrame* tf = item.text_frame();
      if (tf == nullptr) continue;
      const SharedComposition inner = nested->compose(tf->story);
      if (!inner) continue;
      const FrameText* text = inner->frame(item.id);
      if (text == nullptr) continue;
      const geom::Affine text_xf = moved(xf, o.position) * nested->doc.text_xf(item);
      if (Placement p = in_frame(*text, text_xf, id, depth + 1, nested); p.found) return p;
    }
  }
  for (const TableFrag& t : frame.tables) {
    for (const table::PlacedCell& cell : t.cells) {
      if (!cell.composition) continue;
      const geom::Affine cell_xf = moved(xf, cell.origin);
      for (const FrameText& f : cell.composition->frames) {
        if (Placement p = in_frame(f, cell_xf, id, depth + 1, nested); p.found) return p;
      }
    }
  }
  return {};
}

std::vector<cache::Placement> placements(const doc::Document& doc, doc::StoryId story, const Composer& compose) {
  std::vector<cache::Placement> out;
  const doc::Story* own = doc.story(story);
  if (own == nullptr) return out;
  // Only a frame anchored in some story's text can be placed by a host, and a frame found on a
  // spread is not. A thread of fewer frames than the document has stories looks its frames up; a
  // longer one lists the anchored items instead (a lookup per frame, on every keystroke, was most
  // of this for a long thread, and listing them, for each of thousands of stories drawn).
  if (own->frames.size() <= doc.stories->size() &&
      std::ranges::all_of(own->frames, [&](doc::ItemId frame) { return doc.find(frame).has_value(); })) {
    return out;
  }
  const std::vector<doc::AnchoredItem> anchored = doc::anchored_items(doc);
  if (std::ranges::none_of(anchored, [&](const doc::AnchoredItem& a) {
        return std::ranges::find(own->frames, a.item->id) != own->frames.end();
      })) {
    return out;
  }
  std::map<doc::StoryId, SharedComposition> hosts;
  // Frames anchored inside the host are searched through their own compositions, never through
  // this story's: composing it would ask for these placements again.
  const Composer others = [&](doc::StoryId id) { return id == story ? SharedComposition{} : compose(id); };
  const Nested nested{doc, others};
  for (doc::ItemId frame : own->frames) {
    if (doc.find(frame)) continue;
    // 1.
    const auto at = std::ranges::find_if(anchored, [&](const doc::AnchoredItem& a) { return a.item->id == frame; });
    if (at == anchored.end() || at->story == story) continue;
    // 2.
    auto host = hosts.find(at->story);
    if (host == hosts.end()) host = hosts.emplace(at->story, compose(at->story)).first;
    if (!host->second) continue;
    for (const FrameText& ft : host->second->frames) {
      const std::optional<doc::ItemLoc> loc = doc.find(ft.frame);
      if (!loc) continue;
      const doc::Item* item = doc.item_at(*loc);
      if (item == nullptr) continue;
      const geom::Affine xf = doc.parent_xf(*loc) * doc.text_xf(*item);
      // 3.
      if (Placement p = in_frame(ft, xf, frame, 0, &nested); p.found) {
        out.push_back({frame, loc->spread, p.xf});
        break;
      }
    }
  }
  return out;
}

void fill_seams(cache::Seams& seams) {
  seams.placements = [](const doc::Document& doc, doc::StoryId story, cache::Cache& cache, std::uint32_t depth) {
    return placements(doc, story, [&](doc::StoryId host) {
      return cache.get_with(doc, host, cache::ShownOn::none(), true, depth);
    });
  };
}

}  // namespace vt::compose::placed
