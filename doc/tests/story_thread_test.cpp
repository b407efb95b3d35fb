// A story's thread is shared between copies of the story until one of them changes it: copies
// taken and threads changed through random steps read as plain lists, and a copy's thread is
// shared with its source until either changes.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/story.h"

namespace vt::doc {
namespace {

struct Held {
  Story story;
  std::vector<ItemId> frames;  // the thread as a plain list
  std::size_t source = 0;      // the story it was copied from (itself when built)
  std::size_t source_changes = 0;  // that story's changes when copied
  std::size_t changes = 0;     // changes to this thread since built or copied
};

RC_GTEST_PROP(StoryThread, CopiesAndChangedThreadsReadAsPlainLists, ()) {
  std::vector<Held> held;
  held.reserve(9);
  held.push_back({Story::with_text(StoryId{1}, "text", ParaFormat{}), {}});
  std::uint64_t next = 100;
  const std::size_t steps = *rc::gen::inRange<std::size_t>(1, 60);
  for (std::size_t step = 0; step < steps; ++step) {
    const std::size_t i = *rc::gen::inRange<std::size_t>(0, held.size());
    const std::size_t n = held[i].frames.size();
    const int kind = *rc::gen::inRange(0, 6);
    bool changed = true;
    Held& h = held[i];
    switch (kind) {
      case 0: {  // copy the story, as an edit's undo step does
        if (held.size() >= 8) {
          changed = false;
          break;
        }
        Held copy{held[i].story, held[i].frames, i, held[i].changes};
        held.push_back(std::move(copy));
        changed = false;
        break;
      }
      case 1:
        h.story.frames.push_back(ItemId{next});
        h.frames.push_back(ItemId{next++});
        break;
      case 2: {
        const std::size_t at = *rc::gen::inRange<std::size_t>(0, n + 1);
        h.story.frames.insert(h.story.frames.begin() + at, ItemId{next});
        h.frames.insert(h.frames.begin() + static_cast<std::ptrdiff_t>(at), ItemId{next++});
        break;
      }
      case 3: {
        if (n == 0) {
          changed = false;
          break;
        }
        const std::size_t at = *rc::gen::inRange<std::size_t>(0, n);
        const ItemId gone = h.frames[at];
        std::erase(h.story.frames.mut(), gone);
        std::erase(h.frames, gone);
        break;
      }
      case 4: {  // a thread assigned whole, as a split or a join does
        const std::size_t from = *rc::gen::inRange<std::size_t>(0, held.size());
        h.frames = held[from].frames;
        h.story.frames = std::vector<ItemId>(h.frames);
        break;
      }
      default:
        if (n > 0) h.story.frames.front() = ItemId{next};
        if (n > 0) h.frames.front() = ItemId{next++};
        changed = n > 0;
        break;
    }
    if (changed) ++h.changes;
    for (std::size_t k = 0; k < held.size(); ++k) {
      const Held& x = held[k];
      RC_ASSERT(x.story.frames.items() == x.frames);
      RC_ASSERT(x.story.frames == x.frames);
      // A copy shares its source's thread until either changes it.
      const Held& source = held[x.source];
      if (x.source != k && x.changes == 0 && source.changes == x.source_changes && !x.frames.empty())
        RC_ASSERT(x.story.frames.same_object(source.story.frames));
    }
  }
  // Equal stories stay equal whether or not their threads are shared.
  for (const Held& a : held)
    for (const Held& b : held) RC_ASSERT((a.story.frames == b.story.frames) == (a.frames == b.frames));
}

}  // namespace
}  // namespace vt::doc
