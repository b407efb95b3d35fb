#include <algorithm>
#include <cstddef>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "doc/chunk_list.h"
#include "doc/tests/container_checks.h"

namespace vt::doc {
namespace {

using List = ChunkList<int>;
using Model = std::vector<int>;

// Every way of reading the list agrees with the model: walks both ways, indexing, iterator
// arithmetic from either end, the count.
void expect_same(const List& l, const Model& model) {
  RC_ASSERT(l.size() == model.size());
  RC_ASSERT(l.empty() == model.empty());
  RC_ASSERT(Model(l.begin(), l.end()) == model);
  RC_ASSERT(Model(l.rbegin(), l.rend()) == Model(model.rbegin(), model.rend()));
  RC_ASSERT(l.end() - l.begin() == static_cast<std::ptrdiff_t>(model.size()));
  for (std::size_t i = 0; i < model.size(); ++i) {
    RC_ASSERT(l[i] == model[i]);
    const auto d = static_cast<std::ptrdiff_t>(i);
    RC_ASSERT(*(l.begin() + d) == model[i]);
    RC_ASSERT(*(l.end() - (static_cast<std::ptrdiff_t>(model.size()) - d)) == model[i]);
  }
  // Never more chunks than elements: an empty chunk would be a handle copied for nothing.
  RC_ASSERT(l.chunk_count() <= l.size());
  RC_ASSERT(l.chunk_count() * List::chunk_entries >= l.size());
}

// Lists built by every kind of edit, across many chunks, keep their order, and no edit of a copy
// shows in the list it was copied from or in older copies.
RC_GTEST_PROP(ChunkListProperty, CopiesAndEditsAgreeWithAVector, ()) {
  List l;
  Model model;
  std::vector<std::pair<List, Model>> kept;
  const auto place = [&](bool past_end) {
    return *rc::gen::inRange<std::size_t>(0, model.size() + (past_end ? 1 : 0));
  };
  const int steps = *rc::gen::inRange(1, 50);
  for (int step = 0; step < steps; ++step) {
    const int op = *rc::gen::inRange(0, 11);
    const int value = *rc::gen::inRange(-1000, 1000);
    if (op == 0) {  // a run of appends, as new items arrive
      const int n = *rc::gen::inRange(1, 300);
      for (int k = 0; k < n; ++k) {
        l.push_back(value + k);
        model.push_back(value + k);
      }
    } else if (op == 1) {
      const std::size_t at = place(true);
      const auto it = l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), value);
      RC_ASSERT(it - l.begin() == static_cast<std::ptrdiff_t>(at) && *it == value);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), value);
    } else if (op == 2) {  // a run inserted at once, enough to fill several chunks
      const std::size_t at = place(true);
      const Model run(*rc::gen::inRange<std::size_t>(0, 200), value);
      l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
    } else if (op == 3 && !model.empty()) {
      const std::size_t at = place(false);
      const auto it = l.erase(l.begin() + static_cast<std::ptrdiff_t>(at));
      RC_ASSERT(it - l.begin() == static_cast<std::ptrdiff_t>(at));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (op == 4) {  // a stretch erased, across chunk boundaries and whole chunks
      const std::size_t from = place(true);
      const std::size_t to = std::min(model.size(), from + *rc::gen::inRange<std::size_t>(0, 200));
      l.erase(l.begin() + static_cast<std::ptrdiff_t>(from), l.begin() + static_cast<std::ptrdiff_t>(to));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(from), model.begin() + static_cast<std::ptrdiff_t>(to));
    } else if (op == 5 && !model.empty()) {  // writes through indexing, front and back
      const std::size_t at = place(false);
      l[at] = value;
      model[at] = value;
      l.front() += 1;
      model.front() += 1;
      l.back() -= 1;
      model.back() -= 1;
    } else if (op == 6) {  // writes through a mutable walk from the middle
      const std::size_t from = place(true);
      for (auto it = l.begin_mut() + static_cast<std::ptrdiff_t>(from); it != l.end_mut(); ++it) *it = value;
      std::fill(model.begin() + static_cast<std::ptrdiff_t>(from), model.end(), value);
    } else if (op == 7) {  // a standard algorithm moving elements through random access
      const std::size_t from = place(true);
      std::sort(l.begin_mut() + static_cast<std::ptrdiff_t>(from), l.end_mut(), std::greater<>());
      std::sort(model.begin() + static_cast<std::ptrdiff_t>(from), model.end(), std::greater<>());
    } else if (op == 8 && !model.empty()) {
      l.pop_back();
      model.pop_back();
    } else if (op == 9) {
      kept.emplace_back(l, model);
    } else if (op == 10 && *rc::gen::inRange(0, 4) == 0) {
      l.clear();
      model.clear();
    }
    expect_same(l, model);
  }
  for (const auto& [copy, copy_model] : kept) {
    expect_same(copy, copy_model);
    RC_ASSERT((copy == l) == (copy_model == model));
  }
}

// After any edits of a copy, a walk against the original sees every element the edits brought in
// and nothing still equal at its index; so it does when the original too was changed after the
// copy, and it no longer holds what the copy was made from.
RC_GTEST_PROP(ChunkListProperty, AWalkSeesEveryNewElement, ()) {
  List before;
  const int n = *rc::gen::inRange(0, 3000);
  for (int k = 0; k < n; ++k) before.push_back(k);
  List l = before;
  if (n > 0 && *rc::gen::arbitrary<bool>()) before[*rc::gen::inRange<std::size_t>(0, before.size())] = -5;
  int fresh = 1'000'000;  // values the original never holds
  const int steps = *rc::gen::inRange(0, 30);
  for (int step = 0; step < steps; ++step) {
    const std::size_t at = *rc::gen::inRange<std::size_t>(0, l.size() + 1);
    const int op = *rc::gen::inRange(0, 4);
    if (op == 0 && at < l.size()) {
      l[at] = fresh++;
    } else if (op == 1) {
      l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), fresh++);
    } else if (op == 2) {
      const Model run(*rc::gen::inRange<std::size_t>(1, 400), fresh++);
      l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
    } else {
      const std::size_t to = std::min(l.size(), at + *rc::gen::inRange<std::size_t>(0, 400));
      l.erase(l.begin() + static_cast<std::ptrdiff_t>(at), l.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  std::vector<bool> seen(l.size(), false);
  RC_ASSERT(!l.any_changed(
      &before, [](int a, int b) { return a == b; },
      [&](std::size_t i, int v) {
        // Whole conditions: the assertion's capture would not short-circuit.
        const bool at_its_index = i < l.size() && std::as_const(l)[i] == v;
        const bool differs = i >= before.size() || before[i] != v;
        RC_ASSERT(at_its_index);
        RC_ASSERT(differs);
        seen[i] = true;
        return false;
      }));
  for (std::size_t i = 0; i < l.size(); ++i)
    if (l[i] >= 1'000'000) RC_ASSERT(seen[i]);
}

using test_containers::Counted;

TEST(ChunkListTest, AnEditOfACopyCopiesOneChunkOfElements) {
  using Counts = ChunkList<Counted>;
  constexpr std::size_t chunk = Counts::chunk_entries;
  constexpr std::size_t n = 100 * chunk + 1;
  Counts l;
  for (std::size_t k = 0; k < n; ++k) l.push_back(Counted(static_cast<int>(k)));
  struct Case {
    const char* what;
    void (*edit)(Counts&);
    std::size_t index;  // where the edit leaves -1
    int expected_copies;
  };
  // Appends fill a chunk to the brim before starting the next: a write in the first chunk copies
  // it in full, one past the last full chunk copies the lone element there.
  const Case cases[] = {
      {"write through [] in the first chunk", [](Counts& c) { c[0].v = -1; }, 0, static_cast<int>(chunk)},
      {"write through an iterator in a middle chunk",
       [](Counts& c) { (c.begin_mut() + static_cast<std::ptrdiff_t>(50 * chunk + 3))->v = -1; }, 50 * chunk + 3,
       static_cast<int>(chunk)},
      {"write past the last full chunk", [](Counts& c) { c.back().v = -1; }, n - 1, 1},
      {"insert into a middle chunk",
       [](Counts& c) { c.insert(c.begin() + static_cast<std::ptrdiff_t>(20 * chunk), Counted(-1)); }, 20 * chunk,
       static_cast<int>(chunk)},
      {"erase from a middle chunk",
       [](Counts& c) {
         c.erase(c.begin() + static_cast<std::ptrdiff_t>(30 * chunk));
         c[30 * chunk].v = -1;
       },
       30 * chunk, static_cast<int>(chunk)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Counts copy = l;
    Counted::copies = 0;
    c.edit(copy);
    EXPECT_EQ(Counted::copies, c.expected_copies);
    EXPECT_EQ(copy[c.index].v, -1);
    EXPECT_EQ(l[c.index].v, static_cast<int>(c.index));
  }
  // An append starts no copy of a full chunk.
  Counts copy = l;
  Counted::copies = 0;
  copy.push_back(Counted(7));
  EXPECT_EQ(Counted::copies, 1);  // the lone element's chunk, unshared to take the new one
  EXPECT_EQ(copy.size(), l.size() + 1);
  EXPECT_EQ(l.size(), n);
}

// Walking a list that may be changed reads it: a range-for, iterators from either end and a
// search copy no chunk of a copy. Only the walk asked for change unshares, every chunk it writes.
TEST(ChunkListTest, APlainWalkOfAMutableListCopiesNothing) {
  using Counts = ChunkList<Counted>;
  constexpr std::size_t n = 10 * Counts::chunk_entries + 3;
  Counts l;
  for (std::size_t k = 0; k < n; ++k) l.push_back(Counted(static_cast<int>(k)));
  Counts copy = l;
  Counted::copies = 0;
  int sum = 0;
  for (auto& e : copy) sum += e.v;
  for (auto it = copy.rbegin(); it != copy.rend(); ++it) sum -= it->v;
  const auto last = std::find_if(copy.begin(), copy.end(), [](const Counted& e) { return e.v == static_cast<int>(n - 1); });
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(last - copy.begin(), static_cast<std::ptrdiff_t>(n - 1));
  EXPECT_EQ(Counted::copies, 0);
  for (auto& e : copy.all_mut()) e.v = -e.v;
  EXPECT_EQ(Counted::copies, static_cast<int>(n));
  for (std::size_t k = 0; k < n; ++k) {
    ASSERT_EQ(copy[k].v, -static_cast<int>(k));
    ASSERT_EQ(l[k].v, static_cast<int>(k));
  }
}

// A command that changes items scattered over a whole spread (1,000 of them, evenly spaced) copies
// a small chunk per item, not a large one: at ten times the elements, at most twice the copies.
TEST(ChunkListTest, ScatteredWritesCopyASmallChunkEach) {
  using Counts = ChunkList<Counted>;
  struct Case {
    std::size_t size;
    int expected_copies;
  };
  // One write in every 5th element touches every chunk of 8; one in every 50th, 1,000 chunks of 8.
  for (const Case c : {Case{5'000, 5'000}, Case{50'000, 8'000}}) {
    SCOPED_TRACE(c.size);
    Counts l;
    for (std::size_t k = 0; k < c.size; ++k) l.push_back(Counted(static_cast<int>(k)));
    Counts copy = l;
    Counted::copies = 0;
    const std::size_t step = c.size / 1'000;
    for (std::size_t k = 0; k < c.size; k += step) copy[k].v = -1;
    EXPECT_EQ(Counted::copies, c.expected_copies);
    for (std::size_t k = 0; k < c.size; ++k) {
      ASSERT_EQ(copy[k].v, k % step == 0 ? -1 : static_cast<int>(k));
      ASSERT_EQ(l[k].v, static_cast<int>(k));
    }
  }
}

// Appends fill a chunk of 8 and a branch of 32 chunks before starting the next.
TEST(ChunkListTest, AppendsFillChunksAndBranchesToTheBrim) {
  struct Case {
    std::size_t size, chunks, branches;
  };
  for (const Case c : {Case{8, 1, 1}, Case{9, 2, 1}, Case{256, 32, 1}, Case{257, 33, 2}, Case{513, 65, 3}}) {
    SCOPED_TRACE(c.size);
    List l;
    for (std::size_t k = 0; k < c.size; ++k) l.push_back(static_cast<int>(k));
    EXPECT_EQ(l.chunk_count(), c.chunks);
    EXPECT_EQ(l.branch_count(), c.branches);
  }
}

// A walk that passes over the chunks shared with an earlier version sees just what was edited
// since, wherever a chunk moved to, and everything when there is no earlier version.
TEST(ChunkListTest, AWalkPassesOverWhatAnEarlierVersionHolds) {
  constexpr std::size_t chunk = List::chunk_entries;
  List before;
  for (std::size_t k = 0; k < 10 * chunk; ++k) before.push_back(static_cast<int>(k));
  // The indices the predicate sees, and how many elements were compared with the earlier version.
  struct Walk {
    std::vector<std::size_t> seen;
    std::size_t compared = 0;
  };
  const auto walk = [](const List& l, const List* earlier) {
    Walk w;
    const bool stopped = l.any_changed(
        earlier,
        [&](int a, int b) {
          ++w.compared;
          return a == b;
        },
        [&](std::size_t i, int v) {
          EXPECT_EQ(l[i], v);
          w.seen.push_back(i);
          return false;
        });
    EXPECT_FALSE(stopped);
    return w;
  };
  const auto run = [](std::size_t from, std::size_t to) {
    std::vector<std::size_t> r;
    for (std::size_t i = from; i < to; ++i) r.push_back(i);
    return r;
  };
  EXPECT_EQ(walk(before, nullptr).seen, run(0, 10 * chunk));
  const Walk itself = walk(before, &before);
  EXPECT_EQ(itself.seen, run(0, 0));
  EXPECT_EQ(itself.compared, 0u);

  // One element written in every chunk, as when every chunk holds a selected item: each chunk is
  // copied and compared element by element, and only the written elements are seen.
  List every = before;
  for (std::size_t c = 0; c < 10; ++c) every[c * chunk + 7] = -1;
  const Walk each = walk(every, &before);
  std::vector<std::size_t> written;
  for (std::size_t c = 0; c < 10; ++c) written.push_back(c * chunk + 7);
  EXPECT_EQ(each.seen, written);
  EXPECT_EQ(each.compared, 10 * chunk);

  List after = before;
  after[3 * chunk + 5] = -1;
  // The insert shifts every later chunk by one place; they stay shared and are passed over unread.
  after.insert(after.begin() + 1, -2);
  const Walk shifted = walk(after, &before);
  // The first chunk, split in two by the insert: its first element is unchanged, the rest moved up
  // by one. Of the written chunk, also shifted, every element differs from the one at its index.
  std::vector<std::size_t> expected = run(1, chunk + 1);
  const auto third = run(3 * chunk + 1, 4 * chunk + 1);
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(shifted.seen, expected);
  EXPECT_EQ(shifted.compared, 2 * chunk + 1);
  EXPECT_EQ(walk(after, nullptr).seen, run(0, after.size()));

  // Past the earlier version's end everything is seen; an element equal at its index is not.
  List longer = before;
  longer.push_back(-3);
  longer.push_back(-4);
  EXPECT_EQ(walk(longer, &before).seen, run(10 * chunk, 10 * chunk + 2));
  const List rebuilt(std::as_const(before).begin(), std::as_const(before).end());
  EXPECT_EQ(walk(rebuilt, &before).seen, run(0, 0));
  EXPECT_EQ(walk(rebuilt, &before).compared, before.size());

  // The walk stops at the first element the predicate holds for.
  std::size_t calls = 0;
  EXPECT_TRUE(after.any_changed(
      &before, [](int a, int b) { return a == b; },
      [&](std::size_t, int v) {
        ++calls;
        return v == -1;
      }));
  EXPECT_EQ(calls, chunk + 5 + 1);
}

// A walk against the list an edited copy was made from, or against another copy of it, looks into
// the branches the edit changed: as many at a thousand elements as at a hundred thousand. The
// changed branches are noted as one range, so writes at both ends look into all between them;
// against a list holding the same elements in branches of its own, or against a copy of the
// original changed since, the walk looks into every branch.
TEST(ChunkListTest, AWalkAgainstTheOriginalLooksIntoTheChangedBranchesOnly) {
  struct Edit {
    const char* what;
    void (*edit)(List&);
    std::size_t branches;  // looked into
    bool every_branch;     // instead
  };
  static constexpr auto half = [](const List& l) { return static_cast<std::ptrdiff_t>(l.size() / 2); };
  const Edit edits[] = {
      {"nothing", [](List&) {}, 0, false},
      {"append", [](List& l) { l.push_back(-1); }, 1, false},
      {"write in the middle", [](List& l) { l[l.size() / 2] = -1; }, 1, false},
      // Into a full chunk of a full branch: both split, and the branches after them move by one.
      {"insert in the middle", [](List& l) { l.insert(l.begin() + half(l), -1); }, 2, false},
      {"erase in the middle, then write beside it",
       [](List& l) {
         l.erase(l.begin() + half(l));
         l[l.size() / 2 + 3] = -1;
       },
       1, false},
      {"writes at both ends",
       [](List& l) {
         l.front() = -1;
         l.back() = -1;
       },
       0, true},
  };
  for (const std::size_t size : {1'000u, 100'000u}) {
    List original;
    for (std::size_t k = 0; k < size; ++k) original.push_back(static_cast<int>(k));
    const List same_elements(std::as_const(original).begin(), std::as_const(original).end());
    const List unchanged = original;
    List changed = original;
    changed[size / 4] = -7;
    for (const Edit& e : edits) {
      SCOPED_TRACE(testing::Message() << e.what << " of " << size);
      List copy = original;
      e.edit(copy);
      // Branches looked into, and whether the walk saw every element the edit brought in.
      const auto walk = [&](const List& against) {
        const std::size_t walked = List::branches_walked();
        std::size_t new_seen = 0;
        (void)copy.any_changed(
            &against, [](int a, int b) { return a == b; },
            [&](std::size_t, int v) {
              new_seen += v == -1 ? 1 : 0;
              return false;
            });
        EXPECT_EQ(new_seen, static_cast<std::size_t>(std::ranges::count(copy, -1)));
        return List::branches_walked() - walked;
      };
      const std::size_t expected = e.every_branch ? copy.branch_count() : e.branches;
      EXPECT_EQ(walk(original), expected);
      EXPECT_EQ(walk(unchanged), expected);
      EXPECT_EQ(walk(same_elements), copy.branch_count());
      EXPECT_EQ(walk(changed), copy.branch_count());
    }
  }
}

// Lists built on two threads by the same steps hold contents of their own names: a walk of a copy
// of one against the other is not taken for a walk against its original.
TEST(ChunkListTest, ListsBuiltOnTwoThreadsAreToldApart) {
  const auto build = [](int first) {
    List l;
    std::thread([&] {
      for (int k = 0; k < 3; ++k) l.push_back(first + k);
    }).join();
    return l;
  };
  const List a = build(1);
  const List b = build(7);
  const List copy = a;
  std::vector<int> seen;
  (void)copy.any_changed(
      &b, [](int x, int y) { return x == y; },
      [&](std::size_t, int v) {
        seen.push_back(v);
        return false;
      });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(ChunkListTest, AMovedFromListIsEmpty) { test_containers::expect_moves_leave_empty(List{1, 2, 3}); }

}  // namespace
}  // namespace vt::doc
