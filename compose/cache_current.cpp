// What one document value at one revision answers once for every story composed under
// `get_current`: the entry found current, the document signature, the page count and the indexes.

#include <cstdint>
#include <memory>
#include <mutex>

#include "compose/cache_internal.h"

namespace vt::compose::cache {

namespace {

/// The document value and revision `get_current` is composing for on this thread: a value held at
/// a revision never changes, so its document signature is worked out once, not once per story
/// that shows a running header or holds a cross-reference.
struct Composing {
  Cache* cache = nullptr;
  const doc::Document* doc = nullptr;
  std::uint64_t revision = 0;
  std::weak_ptr<const doc::Document> weak;
};
thread_local Composing t_composing;

}  // namespace

SharedComposition Cache::get_current(const base::Shared<doc::Document>& doc, std::uint64_t revision,
                                     doc::StoryId story, ShownOn shown) {
  const Key key{story, shown, true};
  const auto current = [&](const Entry& e) {
    return revision != 0 && e.current_revision == revision && e.current_for.lock().get() == &*doc;
  };
  {
    std::lock_guard lock(entries_lock_);
    ++clock_;
    if (auto it = entries_.find(key); it != entries_.end() && current(it->second)) {
      it->second.used = clock_;
      return it->second.composition;
    }
  }
  SharedComposition composition;
  {
    const Composing outer = t_composing;
    t_composing = Composing{this, &*doc, revision, doc.weak()};
    struct Restore {
      const Composing& to;
      ~Restore() { t_composing = to; }
    } restore{outer};
    composition = get(*doc, story, shown);
  }
  std::lock_guard lock(entries_lock_);
  // Only the entry that gave this very composition is marked: another thread may have stored a
  // newer one meanwhile.
  if (auto it = entries_.find(key); it != entries_.end() && it->second.composition == composition) {
    it->second.current_for = doc.weak();
    it->second.current_revision = revision;
  }
  return composition;
}

template <class Compute>
std::uint64_t Cache::current(Memo Cache::*slot, const doc::Document& doc, const Compute& compute) {
  const Composing& c = t_composing;
  if (c.cache == nullptr || c.doc != &doc || c.revision == 0) return compute(doc, nullptr);
  Cache& self = *c.cache;
  {
    std::lock_guard lock(self.signature_lock_);
    const Memo& memo = self.*slot;
    if (memo.revision == c.revision && memo.doc.lock().get() == &doc) return memo.value;
  }
  const std::uint64_t value = compute(doc, &self);
  std::lock_guard lock(self.signature_lock_);
  self.*slot = Memo{c.weak, c.revision, value};
  return value;
}

std::uint64_t Cache::current_signature(const doc::Document& doc) {
  return current(&Cache::signature_memo_, doc, [](const doc::Document& d, Cache*) { return doc_signature(d); });
}

std::size_t Cache::current_page_count(const doc::Document& doc) {
  return static_cast<std::size_t>(current(&Cache::page_count_memo_, doc, [](const doc::Document& d, Cache* self) {
    if (self != nullptr) {
      std::lock_guard lock(self->counts_lock_);
      ++self->counts_.page_counts;
    }
    return std::uint64_t{d.page_count()};
  }));
}

// [SECTION] Document-wide indexes

template <class Index, class Build>
std::shared_ptr<const Index> Cache::index(IndexSlot<Index>& slot, const doc::Document& doc, const Build& build) {
  // Asked by every story showing a running header or a cross-reference: once per value and
  // revision under `get_current`.
  const std::uint64_t sig = current_signature(doc);
  {
    std::lock_guard lock(slot.lock);
    if (slot.signature == sig) return slot.index;
  }
  std::shared_ptr<const Index> built = build(doc, *this);
  std::lock_guard lock(slot.lock);
  slot.signature = sig;
  slot.held = DocHeld{doc.stories, doc.spreads, doc.styles};
  slot.index = built;
  return built;
}

std::shared_ptr<const XrefIndex> Cache::xref_index(const doc::Document& doc) {
  if (!seams_.xref_index) return nullptr;
  return index(xref_, doc, seams_.xref_index);
}

std::shared_ptr<const RunningIndex> Cache::running_index(const doc::Document& doc) {
  if (!seams_.running_index) return nullptr;
  return index(running_, doc, seams_.running_index);
}

}  // namespace vt::compose::cache
