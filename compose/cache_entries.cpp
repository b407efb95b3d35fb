// The entries the cache holds and the memory they hold: each shared frame object charged once, the
// earlier values a key keeps for an undo, and the least recently used let go above the budget.

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "compose/cache_internal.h"
#include "compose/footprint.h"

namespace vt::compose::cache {

// Keeps the byte total of the cache in step with the compositions it holds. Storing charges the
// new entry, moves the one it replaces to the front of that key's earlier values, releases what
// falls off the end, then evicts if the total is over budget. An entry stays charged while it
// moves between the two maps, so only dropping it calls for a release. The maps, the frame table
// and the total change under `entries_lock_`, which the helpers expect their caller to hold.
void Cache::store(const Key& key, Entry entry) {
  std::lock_guard lock(entries_lock_);
  entry.used = clock_;
  // Charged before any older value is released, so frames shared with that value keep a holder and
  // are not measured again.
  charge(entry);
  auto [it, inserted] = entries_.try_emplace(key);
  if (!inserted) {
    Entry& old = it->second;
    if (key.shown.kind == ShownOn::Kind::none && key.with_neighbours) {
      // Taken inside `entries_lock_`, an order other code needing both locks must keep. The copy
      // comes before the move below empties `old`.
      std::lock_guard prev_lock(previous_lock_);
      previous_[key.story] = Previous{old.words, old.held, old.composition, old.facts, old.doc_at};
    }
    std::vector<Entry>& kept = earlier_[key];
    kept.insert(kept.begin(), std::move(old));
    for (std::size_t k = k_earlier_values; k < kept.size(); ++k) release(kept[k]);
    if (kept.size() > k_earlier_values) kept.resize(k_earlier_values);
  }
  it->second = std::move(entry);
  evict(it->second);
}

void Cache::charge(Entry& entry) {
  std::size_t own = heap_block(entry.words.capacity() * sizeof(std::uint64_t)) +
                    heap_block(entry.held.items.capacity() * sizeof(base::Shared<doc::Item>));
  if (const ComposedStory* c = entry.composition.get()) {
    own += bytes_beside_frames(*c);
    for (std::size_t i = 0; i < c->frames.size(); ++i) {
      auto [at, fresh] = frames_held_.try_emplace(frame_identity(c->frames, i));
      if (fresh) {
        const FrameBytes b = frame_bytes(c->frames, i);
        at->second.bytes = b.bytes;
        at->second.moved_copy = b.moved_copy;
        held_bytes_ += b.bytes;
      }
      ++at->second.holders;
      if (frame_moved(c->frames, i)) own += at->second.moved_copy;
    }
  }
  // Shared frame bytes stay out of `charged`: two entries of 100 own bytes sharing a 400-byte
  // frame hold 600, then 500 after one release, then 0.
  entry.charged = own;
  held_bytes_ += own;
}

void Cache::release(const Entry& entry) {
  held_bytes_ -= entry.charged;
  const ComposedStory* c = entry.composition.get();
  if (c == nullptr) return;
  // Walks the frames as `charge` did, one holder per occurrence, so the counts reach zero
  // together.
  for (std::size_t i = 0; i < c->frames.size(); ++i) {
    const auto at = frames_held_.find(frame_identity(c->frames, i));
    VT_CHECK(at != frames_held_.end() && at->second.holders > 0, "a frame released that was never charged");
    if (--at->second.holders > 0) continue;
    held_bytes_ -= at->second.bytes;
    frames_held_.erase(at);
  }
}

// `keep` is never a candidate, so it alone may leave the total above the budget.
void Cache::evict(const Entry& keep) {
  if (held_bytes_ <= memory_budget_) return;
  std::vector<Entry*> order;
  for (auto& [key, e] : entries_)
    if (&e != &keep) order.push_back(&e);
  for (auto& [key, list] : earlier_)
    for (Entry& e : list) order.push_back(&e);
  std::ranges::stable_sort(order, {}, &Entry::used);
  const std::size_t target = memory_budget_ / 4 * k_evict_to;
  for (Entry* e : order) {
    if (held_bytes_ <= target) break;
    release(*e);
    // Only flagged here, because erasing now would invalidate pointers in `order`.
    e->evicted = true;
  }
  std::erase_if(entries_, [](const auto& e) { return e.second.evicted; });
  // A key's earlier values are only taken back while it has an entry.
  for (auto it = earlier_.begin(); it != earlier_.end();) {
    std::vector<Entry>& list = it->second;
    if (!entries_.contains(it->first))
      for (Entry& e : list)
        if (!e.evicted) release(e);
    std::erase_if(list, [](const Entry& e) { return e.evicted; });
    it = list.empty() || !entries_.contains(it->first) ? earlier_.erase(it) : std::next(it);
  }
}

std::size_t Cache::held_bytes() const {
  std::lock_guard lock(entries_lock_);
  return held_bytes_;
}

void Cache::set_memory_budget(std::size_t bytes) {
  std::lock_guard lock(entries_lock_);
  // Nothing is evicted here; a lower budget takes effect at the next `store`.
  memory_budget_ = bytes;
}

SharedComposition Cache::take_earlier(const Key& key, const std::vector<std::uint64_t>& words) {
  auto kept = earlier_.find(key);
  auto current = entries_.find(key);
  if (kept == earlier_.end() || current == entries_.end()) return nullptr;
  std::vector<Entry>& list = kept->second;
  const auto found = std::ranges::find(list, words, &Entry::words);
  if (found == list.end()) return nullptr;
  Entry taken = std::move(*found);
  list.erase(found);
  taken.used = clock_;
  SharedComposition composition = taken.composition;
  if (key.shown.kind == ShownOn::Kind::none && key.with_neighbours) {
    std::lock_guard prev_lock(previous_lock_);
    previous_[key.story] = Previous{current->second.words, current->second.held, current->second.composition,
                                    current->second.facts, current->second.doc_at};
  }
  // An exchange, so no charge changes: with C current and [B, A] kept, taking A leaves A current
  // and [C, B] kept.
  list.insert(list.begin(), std::move(current->second));
  current->second = std::move(taken);
  return composition;
}

}  // namespace vt::compose::cache
