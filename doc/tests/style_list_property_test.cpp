// The style lists share their chunks with every copy of the document an edit leaves behind (an undo
// step holds the document before the edit). Random edits, each on a copy of the document as a
// command makes them, and random undos back to a kept copy: the current lists and every kept copy
// hold exactly what plain vectors edited alike hold, and resolve as lists built afresh from them do.

#include <algorithm>
#include <optional>
#include <string_view>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/tests/alloc_counts.h"
#include "doc/document.h"
#include "doc/styles.h"

namespace vt::doc {
namespace {

struct Frame {
  Document doc;
  std::vector<ParagraphStyle> para;
  std::vector<CharacterStyle> chars;
};

template <class T>
bool same(const StyleList<T>& list, const std::vector<T>& model) {
  return list.size() == model.size() && std::equal(model.begin(), model.end(), list.items().begin());
}

ParagraphStyle para_style(std::string name, double size, std::optional<std::string> based_on) {
  ParagraphStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  s.chars.set_size(size);
  return s;
}

double resolved_size(const Styles& s, const std::string& name) {
  ParaFormat f;
  f.style = name;
  return s.resolve_para(f).second.size;
}

RC_GTEST_PROP(StyleListSharing, EditsOnCopiesNeverShowInTheCopiesKeptAndUndoRestoresThem, ()) {
  Frame now{Document{}, {}, {}};
  now.doc.styles = base::Shared<Styles>(Styles{});
  // Enough to span several chunks and, at times, several branches of chunks.
  const int start = *rc::gen::inRange(0, 600);
  int fresh = 0;
  {
    Styles& s = now.doc.styles_mut();
    for (int k = 0; k < start; ++k) {
      auto style = para_style("P" + std::to_string(fresh++), 6.0 + k % 7, std::nullopt);
      s.paragraph.push_back(style);
      now.para.push_back(std::move(style));
    }
  }
  std::vector<Frame> kept;
  const int steps = *rc::gen::inRange(1, 60);
  for (int step = 0; step < steps; ++step) {
    const int op = *rc::gen::inRange(0, 8);
    if (op == 7) {  // undo one or more steps
      if (kept.empty()) continue;
      const std::size_t back = *rc::gen::inRange<std::size_t>(1, kept.size() + 1);
      now = kept[kept.size() - back];
      kept.resize(kept.size() - back);
      RC_ASSERT(same(now.doc.styles->paragraph, now.para));
      continue;
    }
    kept.push_back(now);  // the edit's undo step
    Styles& s = now.doc.styles_mut();
    const std::size_t n = now.para.size();
    const auto at = [&](std::size_t size) { return *rc::gen::inRange<std::size_t>(0, size); };
    switch (op) {
      case 0: {  // append, based on an existing style at times
        std::optional<std::string> base;
        if (n > 0 && *rc::gen::arbitrary<bool>()) base = now.para[at(n)].name;
        // At times a name already in the list: lookups keep finding the first.
        const bool repeat = n > 0 && *rc::gen::inRange(0, 4) == 0;
        auto style = para_style(repeat ? now.para[at(n)].name : "P" + std::to_string(fresh++), *rc::gen::inRange(4, 40), base);
        s.paragraph.push_back(style);
        now.para.push_back(std::move(style));
        break;
      }
      case 1: {  // insert anywhere
        const std::size_t k = at(n + 1);
        auto style = para_style("P" + std::to_string(fresh++), *rc::gen::inRange(4, 40), std::nullopt);
        s.paragraph.insert(s.paragraph.items().begin() + static_cast<std::ptrdiff_t>(k), style);
        now.para.insert(now.para.begin() + static_cast<std::ptrdiff_t>(k), std::move(style));
        break;
      }
      case 2: {  // remove
        if (n == 0) break;
        const std::size_t k = at(n);
        s.paragraph.erase(s.paragraph.items().begin() + static_cast<std::ptrdiff_t>(k));
        now.para.erase(now.para.begin() + static_cast<std::ptrdiff_t>(k));
        break;
      }
      case 3: {  // edit through a lookup by name
        if (n == 0) break;
        const std::size_t k = at(n);
        const double size = *rc::gen::inRange(4, 40);
        const std::string name = now.para[k].name;
        ParagraphStyle* found = s.para_mut(name);
        RC_ASSERT(found != nullptr);
        found->chars.set_size(size);
        // The first of the name is the one changed.
        std::find_if(now.para.begin(), now.para.end(), [&](const auto& p) { return p.name == name; })->chars.set_size(size);
        break;
      }
      case 4: {  // edit by position
        if (n == 0) break;
        const std::size_t k = at(n);
        s.paragraph[k].next_style = "P0";
        now.para[k].next_style = "P0";
        break;
      }
      case 5: {  // a walk for change that renames one
        if (n == 0) break;
        const std::string from = now.para[at(n)].name;
        const std::string to = "R" + std::to_string(fresh++);
        for (ParagraphStyle& p : s.paragraph)
          if (p.name == from) p.name = to;
        for (ParagraphStyle& p : now.para)
          if (p.name == from) p.name = to;
        break;
      }
      case 6: {  // a character style, the other list
        CharacterStyle c;
        c.name = "C" + std::to_string(fresh++);
        s.character.push_back(c);
        now.chars.push_back(std::move(c));
        break;
      }
    }
    RC_ASSERT(same(now.doc.styles->paragraph, now.para));
    RC_ASSERT(same(now.doc.styles->character, now.chars));
    // Lookups by name, through the index or the walk, find the first of the name.
    if (!now.para.empty()) {
      const std::string& name = now.para[at(now.para.size())].name;
      const auto first = std::find_if(now.para.begin(), now.para.end(), [&](const auto& p) { return p.name == name; });
      RC_ASSERT(now.doc.styles->paragraph.find(name) == std::optional<std::size_t>(first - now.para.begin()));
    }
    RC_ASSERT(now.doc.styles->paragraph.find("absent") == std::nullopt);
    for (const Frame& f : kept) {
      RC_ASSERT(same(f.doc.styles->paragraph, f.para));
      RC_ASSERT(same(f.doc.styles->character, f.chars));
    }
    // Resolution through the cache agrees with lists built afresh from the plain vectors.
    if (!now.para.empty()) {
      Styles afresh;
      afresh.paragraph = StyleList<ParagraphStyle>(now.para);
      const std::string& name = now.para[at(now.para.size())].name;
      RC_ASSERT(resolved_size(*now.doc.styles, name) == resolved_size(afresh, name));
    }
  }
}

// What making styles one after another allocates, each on a copy of the document (as every
// command makes one, its undo step holding the document before): per style about the same at
// 4,000 styles as at 400, neither a copy of the list nor of its name index.
TEST(StyleListSharing, MakingStylesOneByOneOnCopiesAllocatesPerStyleWhateverTheListsLength) {
  const auto bytes_per_create = [](int existing) {
    Document d;
    d.styles = base::Shared<Styles>(Styles::builtin());
    for (int k = 0; k < existing; ++k) d.styles_mut().paragraph.push_back(para_style("P" + std::to_string(k), 12, "P0"));
    std::vector<Document> undo;
    undo.reserve(200);
    test_tools::arm_alloc_counts(true);
    const auto start = test_tools::alloc_counts();
    for (int k = 0; k < 200; ++k) {
      undo.push_back(d);
      const std::string name = "New " + std::to_string(k);
      Styles& s = d.styles_mut();
      if (!s.para(name)) s.paragraph.push_back(para_style(name, 10, std::nullopt));
    }
    const auto used = test_tools::alloc_counts() - start;
    test_tools::arm_alloc_counts(false);
    EXPECT_EQ(d.styles->paragraph.size(), undo.front().styles->paragraph.size() + 200);
    EXPECT_EQ(undo.front().styles->para("New 0"), nullptr);
    return used.bytes / 200;
  };
  const auto small = bytes_per_create(400);
  const auto large = bytes_per_create(4000);
  // One style is some hundreds of bytes: a copy of 4,000 would be a megabyte and more.
  EXPECT_LE(large, 2 * small) << small << " bytes per style at 400 styles, " << large << " at 4,000";
}

// The name index stays a logarithm of the list's length in runs while styles are appended, and
// answers the first of a repeated name; a change other than an append drops it, and lookups still
// answer rightly by walking the list until the next append indexes it again.
TEST(StyleListSharing, TheNameIndexKeepsFewRunsAndTheFirstOfANameAndGoesOnAChange) {
  StyleList<ParagraphStyle> list;
  for (int k = 0; k < 1000; ++k) {
    list.push_back(para_style("P" + std::to_string(k % 700), 12, std::nullopt));
    ASSERT_LE(list.indexed_runs(), 11u) << "after " << k + 1;
  }
  EXPECT_EQ(list.find("P5"), 5u);
  EXPECT_EQ(list.find("P699"), 699u);
  EXPECT_EQ(list.find("P700"), std::nullopt);
  list[5].name = "Renamed";
  EXPECT_EQ(list.indexed_runs(), 0u);
  EXPECT_EQ(list.find("Renamed"), 5u);
  EXPECT_EQ(list.find("P5"), 705u);
  list.push_back(para_style("Last", 12, std::nullopt));
  EXPECT_EQ(list.indexed_runs(), 1u);
  EXPECT_EQ(list.find("P5"), 705u);
  EXPECT_EQ(list.find("Last"), 1000u);
}

// Names hashing alike, so that most lookups meet entries of other names first.
struct FewHashes {
  std::size_t operator()(std::string_view s) const noexcept { return s.size() % 3; }
};

// Appends, renames and removals on copies kept as undo steps, over names that mostly share a hash:
// every kept list and the current one answer each name as a walk from the start does.
RC_GTEST_PROP(StyleListSharing, TheNameIndexAnswersAsAWalkWhenNamesShareAHash, ()) {
  using List = NamedList<ParagraphStyle, FewHashes>;
  const auto walk = [](const std::vector<std::string>& names, const std::string& name) -> std::optional<std::size_t> {
    const auto it = std::ranges::find(names, name);
    return it == names.end() ? std::nullopt : std::optional<std::size_t>(it - names.begin());
  };
  const auto name_of = [] { return "N" + std::to_string(*rc::gen::inRange(0, 40)); };
  List now;
  std::vector<std::string> names;
  std::vector<std::pair<List, std::vector<std::string>>> kept;
  const int steps = *rc::gen::inRange(1, 300);
  for (int step = 0; step < steps; ++step) {
    const int op = *rc::gen::inRange(0, 10);
    if (op == 9 && !kept.empty()) {  // undo back to a kept copy
      const std::size_t back = *rc::gen::inRange<std::size_t>(1, kept.size() + 1);
      std::tie(now, names) = kept[kept.size() - back];
      kept.resize(kept.size() - back);
      continue;
    }
    kept.emplace_back(now, names);
    if (op == 7 && !names.empty()) {  // a rename, which drops the index
      const std::size_t k = *rc::gen::inRange<std::size_t>(0, names.size());
      names[k] = name_of();
      now[k].name = names[k];
    } else if (op == 8 && !names.empty()) {
      const std::size_t k = *rc::gen::inRange<std::size_t>(0, names.size());
      names.erase(names.begin() + static_cast<std::ptrdiff_t>(k));
      now.erase(now.items().begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      names.push_back(name_of());
      now.push_back(para_style(names.back(), 12, std::nullopt));
    }
    for (int probe = 0; probe < 3; ++probe) {
      const std::string name = name_of();
      RC_ASSERT(now.find(name) == walk(names, name));
    }
  }
  for (const auto& [list, model] : kept)
    for (int k = 0; k < 40; ++k) RC_ASSERT(list.find("N" + std::to_string(k)) == walk(model, "N" + std::to_string(k)));
}

}  // namespace
}  // namespace vt::doc
