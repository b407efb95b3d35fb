#include "engine/live_captions.h"

#include <algorithm>

#include "doc/item.h"

namespace vt::engine {
namespace {

// Whatever its content: the refresh passes over one that is not a text frame, and its content may
// change back without the caption changing.
bool is_live_caption(const doc::Item& item) { return item.live_caption.has_value(); }

/// The live-caption frames among `top` and its members, at any depth.
void collect(const doc::Item& top, std::vector<doc::ItemId>& out) {
  // Most items have no members: an edit that moves thousands of them walks no stack for each.
  if (top.children().empty()) {
    if (is_live_caption(top)) out.push_back(top.id);
    return;
  }
  std::vector<const doc::Item*> stack{&top};
  while (!stack.empty()) {
    const doc::Item* item = stack.back();
    stack.pop_back();
    if (is_live_caption(*item)) out.push_back(item->id);
    for (const auto& member : item->children()) stack.push_back(&*member);
  }
}

void sort_unique(std::vector<doc::ItemId>& ids) {
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

std::vector<doc::ItemId> walk_live_captions(const doc::Document& d) {
  std::vector<doc::ItemId> out;
  for (const auto& spread : *d.spreads)
    for (const auto& item : spread->items) collect(*item, out);
  sort_unique(out);
  return out;
}

LiveCaptions find_live_captions(const doc::Document& d, const LiveCaptions* before) {
  if (before == nullptr) return {d.spreads, walk_live_captions(d)};
  if (before->spreads.same_object(d.spreads)) return *before;
  // Every item that may differ between the two values is seen from both sides: an old one that
  // was a caption may have gone, a new one may be one. Items shared with the old value at their
  // place are passed over, so an edit costs the items it changed.
  std::vector<doc::ItemId> gone;
  std::vector<doc::ItemId> added;
  const doc::SpreadList& old_list = *before->spreads;
  const doc::SpreadList& new_list = *d.spreads;
  const auto same = [](const auto& a, const auto& b) { return a.same_object(b); };
  for (std::size_t i = 0; i < std::max(old_list.size(), new_list.size()); ++i) {
    const doc::Spread* was = i < old_list.size() ? &*old_list[i] : nullptr;
    const doc::Spread* now = i < new_list.size() ? &*new_list[i] : nullptr;
    if (was != nullptr && was == now) continue;
    if (now != nullptr)
      (void)now->items.any_changed(was != nullptr ? &was->items : nullptr, same, [&](std::size_t, const auto& item) {
        collect(*item, added);
        return false;
      });
    if (was != nullptr)
      (void)was->items.any_changed(now != nullptr ? &now->items : nullptr, same, [&](std::size_t, const auto& item) {
        collect(*item, gone);
        return false;
      });
  }
  sort_unique(added);
  sort_unique(gone);
  // A caption seen in the old value and not again in the new may have gone, or may still be there
  // where the new side's walk passed over it: only a fresh walk tells, and only a caption's removal
  // (or undoing its making) comes here. Every other edit costs the items it changed.
  if (!std::ranges::includes(added, gone)) return {d.spreads, walk_live_captions(d)};
  LiveCaptions next{d.spreads, before->frames};
  next.frames.insert(next.frames.end(), added.begin(), added.end());
  sort_unique(next.frames);
  return next;
}

}  // namespace vt::engine
