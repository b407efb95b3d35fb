#pragma once
// A story object of plain paragraphs for kit documents: one text strand, one paragraph run per
// paragraph (each ending in a carriage return), one character run, the whole text owned by the
// story; and a whole file of one such story. Header only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "indd/tests/kit/document.h"
#include "indd/tests/kit/story.h"

namespace vt::indd::kit {

/// The story `uid` and its strands and blocks, which take the uids from `first` on (ten of them).
inline std::vector<DocObject> text_story(Order o, std::uint32_t uid, std::uint32_t first,
                                         const std::vector<std::u16string>& paragraphs) {
  const StoryWriter w{o};
  std::u16string text;
  std::vector<Bytes> para_runs;
  for (const std::u16string& p : paragraphs) {
    text += p;
    text += u'\r';
    para_runs.push_back(w.format(static_cast<std::uint32_t>(p.size() + 1), 0, {}));
  }
  const auto n = static_cast<std::uint32_t>(text.size());
  auto ob = [](std::uint32_t id, std::uint32_t cls, std::vector<Chunk> chunks) {
    return DocObject{.uid = id, .class_id = cls, .chunks = std::move(chunks), .placement = {}};
  };
  return {
      ob(uid, k_story_class, {{0x223, w.strands(first, {first + 1, first + 2, first + 3})}}),
      ob(first, 0x2B0, {{0x261, w.blocks({{n, first + 5}})}}),
      ob(first + 5, 0x2B1, {{0x262, w.block(0x202, {w.text(text, n)})}}),
      ob(first + 1, 0x2B0, {{0x261, w.blocks({{n, first + 6}})}}),
      ob(first + 6, 0x2B1, {{0x262, w.block(0x204, para_runs)}}),
      ob(first + 2, 0x2B0, {{0x261, w.blocks({{n, first + 7}})}}),
      ob(first + 7, 0x2B1, {{0x262, w.block(0x203, {w.format(n, 0, {})})}}),
      ob(first + 3, 0x2B0, {{0x261, w.blocks({{n, first + 8}})}}),
      ob(first + 8, 0x2B1, {{0x262, w.block(0x2A4, {w.owner(n, uid)})}}),
  };
}

/// A whole file: one spread without pages (uid 20) and the story 0x1a0 of `paragraphs`.
inline Bytes text_document(const std::vector<std::u16string>& paragraphs, Order o = Order::little) {
  Description d;
  d.order = o;
  d.spreads = {20};
  d.stories = {0x1a0};
  d.objects = text_story(o, 0x1a0, 0x300, paragraphs);
  d.objects.push_back({20, 0x900, {no_containers(o)}, {}});
  return document(d).bytes;
}

}  // namespace vt::indd::kit
