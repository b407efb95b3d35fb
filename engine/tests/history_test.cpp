#include "engine/history.h"

#include <algorithm>
#include <deque>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "engine/doc_state.h"

namespace vt::engine {
namespace {

HistoryEntry step(int n) { return HistoryEntry{{}, std::to_string(n), base::Shared<doc::Document>()}; }

std::vector<std::string> labels(const StepList& l) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < l.size(); ++k) out.push_back(l[k].label);
  return out;
}

struct LimitCase {
  std::size_t limit;
  int pushes;
  std::size_t kept;
  const char* oldest;
};
constexpr LimitCase k_limits[] = {
    {1000, 1000, 1000, "1"},
    {1000, 1001, 1000, "2"},  // the 1,001st step drops the oldest
    {1000, 1003, 1000, "4"},
    {0, 3, 1, "3"},           // a limit of 0 keeps one step
    {1, 3, 1, "3"},
    {2, 3, 2, "2"},
};

TEST(History, PushKeepsAtMostTheLimit) {
  for (const LimitCase& c : k_limits) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", " << c.pushes << " pushes");
    History h;
    h.limit = c.limit;
    for (int n = 1; n <= c.pushes; ++n) push_undo(h, step(n));
    EXPECT_EQ(h.undo.size(), c.kept);
    EXPECT_EQ(h.undo.front().label, c.oldest);
    EXPECT_EQ(h.undo.back().label, std::to_string(c.pushes));
  }
}

TEST(History, PushEmptiesRedo) {
  DocState s(doc::Document{});
  s.history.redo.push_back(step(8));
  s.history.redo.push_back(step(9));
  push_undo(s, step(1));
  EXPECT_TRUE(s.history.redo.empty());
  EXPECT_EQ(labels(s.history.undo), std::vector<std::string>{"1"});
}

// The command runner copies every history before each command: the push that follows takes the
// next slot of the shared chunk rather than a copy of it, so nothing grows with the length.
TEST(History, PushOntoASharedFullHistoryCopiesNoChunk) {
  History original;
  for (int n = 1; n <= 1000; ++n) push_undo(original, step(n));
  History copy = original;
  EXPECT_EQ(copy.undo.shared_chunks(original.undo), original.undo.chunk_count());

  push_undo(copy, step(1001));

  EXPECT_EQ(copy.undo.shared_chunks(original.undo), copy.undo.chunk_count());
  EXPECT_EQ(original.undo.size(), 1000u);
  EXPECT_EQ(original.undo.front().label, "1");
  EXPECT_EQ(original.undo.back().label, "1000");
  EXPECT_EQ(copy.undo.size(), 1000u);
  EXPECT_EQ(copy.undo.front().label, "2");
  EXPECT_EQ(copy.undo.back().label, "1001");
  // The steps both still hold are the same document values, not copies.
  EXPECT_TRUE(copy.undo[500].doc.same_object(original.undo[501].doc));
}

// Pushed as the command runner pushes (a copy of the history alive during each push): each copy
// lets go of the document of the step the push before it dropped, one per command rather than a
// chunk's worth at once.
TEST(History, DroppedStepsLetTheirDocumentsGo) {
  History h;
  std::vector<base::Shared<doc::Document>> docs;
  std::size_t most_waiting = 0;
  for (int n = 0; n < 3000; ++n) {
    const History snapshot = h;
    const std::size_t dropped = docs.size() - h.undo.size();
    most_waiting = std::max<std::size_t>(
        most_waiting, std::size_t(std::count_if(docs.begin(), docs.begin() + std::ptrdiff_t(dropped),
                                                [](const auto& d) { return !d.is_unique(); })));
    docs.emplace_back(doc::Document{});
    push_undo(h, HistoryEntry{{}, std::to_string(n), docs.back()});
  }
  EXPECT_EQ(most_waiting, 0u);
  ASSERT_EQ(h.undo.size(), 1000u);
  const std::size_t dropped = docs.size() - h.undo.size();
  EXPECT_FALSE(docs[dropped - 1].is_unique());  // dropped by the last push; the next copy lets it go
  { const History next = h; }
  for (std::size_t n = 0; n < dropped; ++n) EXPECT_TRUE(docs[n].is_unique()) << "step " << n;
  for (std::size_t n = dropped; n < docs.size(); ++n) {
    EXPECT_FALSE(docs[n].is_unique()) << "step " << n;
    EXPECT_TRUE(h.undo[n - dropped].doc.same_object(docs[n]));
  }
}

TEST(History, PoppingASharedListLeavesTheOtherWhole) {
  StepList a;
  for (int n = 1; n <= 40; ++n) a.push_back(step(n));
  StepList b = a;
  b.pop_back();
  b.pop_front();
  b.push_back(step(99));
  EXPECT_EQ(a.size(), 40u);
  EXPECT_EQ(a.back().label, "40");
  EXPECT_EQ(a.front().label, "1");
  EXPECT_EQ(b.size(), 39u);
  EXPECT_EQ(b.front().label, "2");
  EXPECT_EQ(b[37].label, "39");
  EXPECT_EQ(b.back().label, "99");
}

// Random pushes, pops and copies over a few lists against plain deques: no list ever sees another's
// change, whatever chunks they share.
RC_GTEST_PROP(History, ListsBehaveAsIndependentDeques, ()) {
  std::vector<StepList> lists(1);
  std::vector<std::deque<std::string>> model(1);
  const int ops = *rc::gen::inRange(1, 400);
  int next = 0;
  for (int k = 0; k < ops; ++k) {
    const std::size_t i = *rc::gen::inRange<std::size_t>(0, lists.size());
    switch (*rc::gen::inRange(0, 10)) {
      case 0: case 1: case 2: case 3:
        lists[i].push_back(step(next));
        model[i].push_back(std::to_string(next++));
        break;
      case 4: case 5:
        lists[i].pop_back();
        if (!model[i].empty()) model[i].pop_back();
        break;
      case 6:
        lists[i].pop_front();
        if (!model[i].empty()) model[i].pop_front();
        break;
      case 7:
        if (*rc::gen::inRange(0, 8) == 0) {
          lists[i].clear();
          model[i].clear();
        }
        break;
      default:
        if (lists.size() < 5) {
          lists.push_back(lists[i]);
          model.push_back(model[i]);
        } else {
          const std::size_t j = *rc::gen::inRange<std::size_t>(0, lists.size());
          lists[j] = lists[i];
          model[j] = model[i];
        }
    }
    for (std::size_t j = 0; j < lists.size(); ++j) {
      const auto got = labels(lists[j]);
      RC_ASSERT(got == std::vector<std::string>(model[j].begin(), model[j].end()));
    }
  }
}

}  // namespace
}  // namespace vt::engine
