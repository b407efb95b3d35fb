// The style lists share their chunks with every copy of the document an edit leaves behind (an undo
// step holds the document before the edit). Random edits, each on a copy of the document as a
// command makes them, and random undos back to a kept copy: the current lists and every kept copy
// hold exactly what plain vectors edited alike hold, and resolve as lists built afresh from them do.

#include <algorithm>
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
        auto style = para_style("P" + std::to_string(fresh++), *rc::gen::inRange(4, 40), base);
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
        ParagraphStyle* found = s.para_mut(now.para[k].name);
        RC_ASSERT(found != nullptr);
        found->chars.set_size(size);
        now.para[k].chars.set_size(size);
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

// What one style made on a copy of the document (as every command makes it, its undo step holding
// the document before) allocates: the same at 400 styles as at 4,000, not a copy of the list.
TEST(StyleListSharing, MakingOneStyleOnACopyAllocatesTheSameWhateverTheListsLength) {
  const auto bytes_of_one_create = [](int existing) {
    Document d;
    d.styles = base::Shared<Styles>(Styles::builtin());
    for (int k = 0; k < existing; ++k) d.styles_mut().paragraph.push_back(para_style("P" + std::to_string(k), 12, "P0"));
    for (int k = 0; k < existing; ++k) d.styles_mut().character.push_back(CharacterStyle{.name = "C" + std::to_string(k)});
    const Document before = d;
    test_tools::arm_alloc_counts(true);
    const auto start = test_tools::alloc_counts();
    Styles& s = d.styles_mut();
    if (!s.para("New")) s.paragraph.push_back(para_style("New", 10, std::nullopt));
    s.para_mut("P1")->chars.set_size(11);
    const auto used = test_tools::alloc_counts() - start;
    test_tools::arm_alloc_counts(false);
    EXPECT_EQ(before.styles->paragraph.size() + 1, d.styles->paragraph.size());
    EXPECT_EQ(*before.styles->para("P1")->chars.size(), 12.0);
    return used.bytes;
  };
  const auto small = bytes_of_one_create(400);
  const auto large = bytes_of_one_create(4000);
  // One style is some hundreds of bytes: a copy of 4,000 would be a megabyte and more.
  EXPECT_LE(large, small + small / 4) << small << " bytes at 400 styles, " << large << " at 4,000";
}

}  // namespace
}  // namespace vt::doc
