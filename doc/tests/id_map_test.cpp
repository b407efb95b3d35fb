#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "doc/id_map.h"
#include "doc/ids.h"
#include "doc/tests/container_checks.h"

namespace vt::doc {
namespace {

using Map = IdMap<StoryId, int>;
using Model = std::map<std::uint64_t, int>;
using Entries = std::vector<std::pair<std::uint64_t, int>>;

// Every way of reading the map agrees with the model: forward and backward walks, lookups of
// present and absent keys, the count.
void expect_same(const Map& m, const Model& model, std::uint64_t key_limit) {
  RC_ASSERT(m.size() == model.size());
  RC_ASSERT(m.empty() == model.empty());
  Entries forward;
  for (const auto& [k, v] : m) forward.emplace_back(k.value, v);
  RC_ASSERT(forward == Entries(model.begin(), model.end()));
  Entries backward;
  for (auto it = m.end(); it != m.begin();) {
    --it;
    backward.emplace_back(it->first.value, it->second);
  }
  RC_ASSERT(backward == Entries(model.rbegin(), model.rend()));
  for (std::uint64_t k = 0; k <= key_limit; ++k) {
    const auto it = m.find(StoryId{k});
    const auto mit = model.find(k);
    RC_ASSERT((it == m.end()) == (mit == model.end()));
    if (mit != model.end()) RC_ASSERT(it->second == mit->second && m.at(StoryId{k}) == mit->second);
  }
}

// Maps built by every kind of edit, across many chunks and branches, keep order and lookups, and no
// edit of a copy shows in the map it was copied from or in older copies.
RC_GTEST_PROP(IdMapProperty, CopiesAndEditsAgreeWithAnOrderedMap, ()) {
  const std::uint64_t key_limit = *rc::gen::inRange<std::uint64_t>(1, 7'000);
  const auto key = [&] { return *rc::gen::inRange<std::uint64_t>(0, key_limit + 1); };
  Map m;
  Model model;
  std::vector<std::pair<Map, Model>> kept;
  const int steps = *rc::gen::inRange(1, 60);
  for (int step = 0; step < steps; ++step) {
    const int op = *rc::gen::inRange(0, 10);
    const int value = *rc::gen::inRange(-1000, 1000);
    if (op == 0) {  // a run of keys, most past the current top, as a counter hands them out
      const std::uint64_t from = key();
      const auto n = *rc::gen::inRange<std::uint64_t>(1, 200);
      for (std::uint64_t k = from; k < from + n && k <= key_limit; ++k) {
        RC_ASSERT(m.emplace(StoryId{k}, value) == model.emplace(k, value).second);
      }
    } else if (op == 1) {
      const std::uint64_t k = key();
      RC_ASSERT(m.emplace(StoryId{k}, value) == model.emplace(k, value).second);
    } else if (op == 2) {
      const std::uint64_t k = key();
      m.insert_or_assign(StoryId{k}, value);
      model.insert_or_assign(k, value);
    } else if (op == 3) {
      const std::uint64_t k = key();
      RC_ASSERT(m.erase(StoryId{k}) == (model.erase(k) == 1));
    } else if (op == 4) {  // erase a stretch, emptying whole chunks
      const std::uint64_t from = key();
      for (std::uint64_t k = from; k < from + 80; ++k) RC_ASSERT(m.erase(StoryId{k}) == (model.erase(k) == 1));
    } else if (op == 5) {  // write through find and at
      const std::uint64_t k = key();
      if (const auto it = m.find(StoryId{k}); it != m.end()) {
        it->second = value;
        model[k] = value;
        m.at(StoryId{k}) += 1;
        model[k] += 1;
      }
    } else if (op == 6) {  // write through a mutable walk, from the middle
      const std::uint64_t from = key();
      auto mit = model.lower_bound(from);
      auto it = m.begin();
      while (it != m.end() && it->first.value < from) ++it;
      for (; it != m.end(); ++it, ++mit) {
        RC_ASSERT(mit != model.end() && it->first.value == mit->first);
        it->second = value;
        mit->second = value;
      }
      RC_ASSERT(mit == model.end());
    } else if (op == 7) {
      kept.emplace_back(m, model);
    } else if (op == 8) {  // every other key of a long stretch: later ones fill the gaps, splitting full chunks and branches
      const std::uint64_t from = key();
      for (std::uint64_t k = from; k < from + 5'000 && k <= key_limit; k += 2)
        RC_ASSERT(m.emplace(StoryId{k}, value) == model.emplace(k, value).second);
    } else {  // rebuilt from unsorted entries with repeats, the last of a key counting
      std::vector<std::pair<StoryId, int>> entries;
      Model rebuilt;
      const auto n = *rc::gen::inRange<std::size_t>(0, 300);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = key();
        const int v = *rc::gen::inRange(-1000, 1000);
        entries.emplace_back(StoryId{k}, v);
        rebuilt.insert_or_assign(k, v);
      }
      m = Map::from_unsorted(std::move(entries));
      model = std::move(rebuilt);
    }
    expect_same(m, model, key_limit);
  }
  for (const auto& [copy, copy_model] : kept) {
    expect_same(copy, copy_model, key_limit);
    RC_ASSERT((copy == m) == (copy_model == model));
  }
}

using test_containers::Counted;

TEST(IdMapTest, AnEditOfACopyCopiesOneChunkOfEntries) {
  constexpr std::size_t chunk = IdMap<StoryId, Counted>::chunk_entries;
  IdMap<StoryId, Counted> m;
  for (std::uint64_t k = 1; k <= 100 * chunk + 1; ++k) m.emplace(StoryId{k}, Counted(static_cast<int>(k)));
  struct Case {
    const char* what;
    std::uint64_t key;
    bool assign;
    int expected_copies;
  };
  // Appended keys fill a chunk to the brim before starting the next: the first chunk copies in
  // full, the lone entry past the last full chunk alone.
  const Case cases[] = {
      {"assign in the first chunk", 1, true, static_cast<int>(chunk)},
      {"write through at() in a middle chunk", 50 * chunk + 3, false, static_cast<int>(chunk)},
      {"assign the entry past the last full chunk", 100 * chunk + 1, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IdMap<StoryId, Counted> copy = m;
    Counted::copies = 0;
    if (c.assign)
      copy.insert_or_assign(StoryId{c.key}, Counted(-1));
    else
      copy.at(StoryId{c.key}).v = -1;
    EXPECT_EQ(Counted::copies, c.expected_copies);
    EXPECT_EQ(copy.at(StoryId{c.key}).v, -1);
    EXPECT_EQ(m.at(StoryId{c.key}).v, static_cast<int>(c.key));
  }
  // Reading through a const view copies nothing; a new top key starts a chunk of its own.
  IdMap<StoryId, Counted> copy = m;
  Counted::copies = 0;
  for (const auto& e : std::as_const(copy)) (void)e;
  EXPECT_TRUE(copy.emplace(StoryId{100 * chunk + 2}, Counted(7)));
  EXPECT_EQ(Counted::copies, 1);  // the lone entry's chunk, unshared to take the new one
  EXPECT_FALSE(m.contains(StoryId{100 * chunk + 2}));
  EXPECT_EQ(copy.size(), m.size() + 1);
}

// Appended keys fill a chunk of 64 and a branch of 32 chunks before starting the next, so a copy
// of the map copies a handle per 2,048 entries.
TEST(IdMapTest, AppendsFillChunksAndBranchesToTheBrim) {
  struct Case {
    std::size_t size, chunks, branches;
  };
  for (const Case c : {Case{64, 1, 1}, Case{65, 2, 1}, Case{2'048, 32, 1}, Case{2'049, 33, 2}, Case{4'097, 65, 3}}) {
    SCOPED_TRACE(c.size);
    Map appended;
    std::vector<std::pair<StoryId, int>> entries;
    for (std::uint64_t k = 0; k < c.size; ++k) {
      appended.emplace(StoryId{k}, 0);
      entries.emplace_back(StoryId{c.size - 1 - k}, 0);
    }
    const Map read = Map::from_unsorted(std::move(entries));  // as a document is read
    for (const Map* m : {&std::as_const(appended), &read}) {
      EXPECT_EQ(m->chunk_count(), c.chunks);
      EXPECT_EQ(m->branch_count(), c.branches);
    }
  }
}

// An edit of a copy unshares one branch, whatever the map's size; it shares all the others.
// Inserting into a full chunk of a full branch splits both, and still leaves the rest shared.
TEST(IdMapTest, AnEditOfACopyUnsharesOneBranch) {
  for (const std::uint64_t n : {20'000u, 200'000u}) {
    SCOPED_TRACE(n);
    Map m;
    for (std::uint64_t k = 0; k < n; ++k) m.emplace(StoryId{2 * k}, static_cast<int>(k));
    const std::size_t branches = m.branch_count();
    EXPECT_EQ(branches, (n + 2'047) / 2'048);
    for (const std::uint64_t key : {std::uint64_t{0}, n, 2 * n - 2}) {
      Map copy = m;
      copy.at(StoryId{key}) = -1;
      EXPECT_EQ(copy.branches_shared_with(m), branches - 1);
      EXPECT_EQ(std::as_const(m).at(StoryId{key}), static_cast<int>(key / 2));
    }
    Map copy = m;
    EXPECT_TRUE(copy.emplace(StoryId{3}, 7));  // into the first, full chunk of the first, full branch
    EXPECT_EQ(copy.branch_count(), branches + 1);
    EXPECT_EQ(copy.chunk_count(), m.chunk_count() + 1);
    EXPECT_FALSE(m.contains(StoryId{3}));
    EXPECT_EQ(copy.branches_shared_with(m), branches - 1);
    for (std::uint64_t k = 0; k < n; ++k) ASSERT_EQ(std::as_const(copy).at(StoryId{2 * k}), static_cast<int>(k));
  }
}

TEST(IdMapTest, AMovedFromMapIsEmpty) { test_containers::expect_moves_leave_empty(Map{{StoryId{1}, 1}, {StoryId{2}, 2}}); }

}  // namespace
}  // namespace vt::doc
