#pragma once
// A story object of plain paragraphs for kit documents: one text strand, one paragraph run per
// paragraph (each ending in a carriage return), one character run, the whole text owned by the
// story; a whole file of one such story, and one with that story in a frame on a page. Header only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "indd/tests/kit/document.h"
#include "indd/tests/kit/story.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/table.h"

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

/// The size of `noted_story`'s anchored rectangle: width, height in points.
inline constexpr double k_anchored_box[2] = {40, 20};

/// The story `uid` "See" + U+0004 + " and " + U+FFFC + ".", a return, and the text of the
/// footnote whose mark is the U+0004: "The note." and a return, owned by the footnote. The
/// U+FFFC anchors a rectangle of `k_anchored_box`. The strands, blocks, footnote, anchor and
/// rectangle take the uids from `first` on (thirteen of them).
inline std::vector<DocObject> noted_story(Order o, std::uint32_t uid, std::uint32_t first) {
  const StoryWriter w{o};
  const std::uint32_t note = first + 10, anchor = first + 11, rect = first + 12;
  const std::u16string main = u"See\x04 and \xFFFC.\r", noted = u"The note.\r";
  const auto m = static_cast<std::uint32_t>(main.size()), n = static_cast<std::uint32_t>(main.size() + noted.size());
  auto ob = [](std::uint32_t id, std::uint32_t cls, std::vector<Chunk> chunks) {
    return DocObject{.uid = id, .class_id = cls, .chunks = std::move(chunks), .placement = {}};
  };
  auto f64s = [o](std::initializer_list<double> vs) {
    Bytes b;
    for (const auto v : vs) append_f64(b, v, o);
    return b;
  };
  Bytes path = w.u32s({1, 4});
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, k_anchored_box[1]}, {k_anchored_box[0], k_anchored_box[1]}, {k_anchored_box[0], 0.0}})
    path = StoryWriter::cat({path, w.u32s({2}), f64s({x, y})});
  path.push_back(0);
  path.push_back(0);
  return {
      ob(uid, k_story_class, {{0x223, w.strands(first, {first + 1, first + 2, first + 3, first + 4})}}),
      ob(first, 0x2B0, {{0x261, w.blocks({{n, first + 5}})}}),
      ob(first + 5, 0x2B1, {{0x262, w.block(0x202, {w.text(main + noted, n)})}}),
      ob(first + 1, 0x2B0, {{0x261, w.blocks({{n, first + 6}})}}),
      ob(first + 6, 0x2B1, {{0x262, w.block(0x204, {w.format(m, 0, {}), w.format(n - m, 0, {})})}}),
      ob(first + 2, 0x2B0, {{0x261, w.blocks({{n, first + 7}})}}),
      ob(first + 7, 0x2B1, {{0x262, w.block(0x203, {w.format(n, 0, {})})}}),
      ob(first + 3, 0x2B0, {{0x261, w.blocks({{n, first + 8}})}}),
      ob(first + 8, 0x2B1,
         {{0x262, w.block(0x209, {w.markers(3, {}), w.markers(1, {{0x24F, note}}), w.markers(5, {}),
                                  w.markers(1, {{0x262, anchor}}), w.markers(n - 10, {})})}}),
      ob(first + 4, 0x2B0, {{0x261, w.blocks({{n, first + 9}})}}),
      ob(first + 9, 0x2B1, {{0x262, w.block(0x2A4, {w.owner(m, uid), w.owner(n - m, note)})}}),
      ob(note, 0x24F, {}),
      ob(anchor, 0x262, {{0x2C8, StoryWriter::cat({w.u32s({0, 0}), u32_list({rect}, o)})}}),
      ob(rect, 0x6201,
         {{0x151, f64s({1, 0, 0, 1, 0, 0})}, {0x15B, StoryWriter::cat({w.u32s({anchor, 0}), u32_list({}, o)})}, {0x162B, path}}),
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

/// The description of a `text_document` of the one paragraph "Styled text" whose run (block 0x306)
/// applies the paragraph style object 0x50 named `style`; callers add its groups.
inline Description styled_text_description(const std::u16string& style, Order o) {
  const StoryWriter w{o};
  Description d;
  d.order = o;
  d.spreads = {20};
  d.stories = {0x1a0};
  d.objects = text_story(o, 0x1a0, 0x300, {u"Styled text"});
  for (DocObject& ob : d.objects)
    if (ob.uid == 0x306) ob.chunks = {{0x262, w.block(0x204, {w.format(12, 0x50, {})})}};
  d.objects.push_back({0x50, 0x205, {{0x230, style_record({.name = style, .paragraph = 1}, o)}}, {}});
  d.objects.push_back({20, 0x900, {no_containers(o)}, {}});
  return d;
}

/// The frame's place on the page of `framed_text_document`: left, top, right, bottom in points.
inline constexpr double k_frame_box[4] = {50, 60, 350, 260};

/// A whole file: one spread (uid 20) with one 600 × 800 page whose centre is the spread's origin,
/// and one text frame on it at `k_frame_box` (two columns, insets 0, 0, 0 and 6 on the left)
/// threading the story 0x1a0, whose objects are `story` (uids 0x1a0 and 0x300 to 0x30f). The
/// frame is object 80.
inline Description framed_description(std::vector<DocObject> story, Order o) {
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  auto words = [o](std::initializer_list<std::uint32_t> vs) {
    Bytes b;
    for (const auto v : vs) append32(b, v, o);
    return b;
  };
  auto f64s = [o](std::initializer_list<double> vs) {
    Bytes b;
    for (const auto v : vs) append_f64(b, v, o);
    return b;
  };
  // Parent, a word, then the counted children.
  auto hierarchy = [&](std::uint32_t parent, const std::vector<std::uint32_t>& children) {
    return Chunk{0x15B, cat({words({parent, 0}), u32_list(children, o)})};
  };
  const double width = k_frame_box[2] - k_frame_box[0], height = k_frame_box[3] - k_frame_box[1];
  Bytes path = words({1, 4});
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, height}, {width, height}, {width, 0.0}})
    path = cat({path, words({2}), f64s({x, y})});
  path.push_back(0);
  path.push_back(0);
  // Columns: count, gutter, then the fixed width at 14; insets: the single one, then left at 12,
  // top at 20, right at 28 and bottom at 36.
  Bytes columns(22, 0), insets(44, 0);
  const Bytes count = words({2}), gutter = f64s({12}), fixed = f64s({144}), left = f64s({6});
  std::copy(count.begin(), count.end(), columns.begin());
  std::copy(gutter.begin(), gutter.end(), columns.begin() + 4);
  std::copy(fixed.begin(), fixed.end(), columns.begin() + 14);
  std::copy(left.begin(), left.end(), insets.begin() + 12);
  auto ob = [](std::uint32_t id, std::uint32_t cls, std::vector<Chunk> chunks) {
    return DocObject{.uid = id, .class_id = cls, .chunks = std::move(chunks), .placement = {}};
  };
  Description d;
  d.order = o;
  d.spreads = {20};
  d.stories = {0x1a0};
  d.objects = std::move(story);
  const std::vector<DocObject> rest = {
      ob(20, 0x900, {{0x503, cat({Bytes(8, 0), u32_list({50}, o)})}}),
      ob(50, 0x301, {{0x302, words({30})}, {0x303, cat({Bytes(8, 0), u32_list({60, 80}, o)})}}),
      ob(60, 0x50F, {{0x151, f64s({1, 0, 0, 1, -300, -400})}, {0x154, f64s({0, 0, 600, 800})}}),
      ob(80, 0x6201,
         {{0x151, f64s({1, 0, 0, 1, k_frame_box[0] - 300, k_frame_box[1] - 400})}, hierarchy(50, {81}), {0x162B, path},
          {0x3723, insets}}),
      ob(81, 0x263, {hierarchy(80, {82}), {0x2D1, columns}}),
      ob(82, 0x227, {hierarchy(81, {}), {0x220, words({83})}}),
      ob(83, 0x900, {{0x205, cat({words({0x1a0}), u32_list({82}, o)})}}),
  };
  d.objects.insert(d.objects.end(), rest.begin(), rest.end());
  return d;
}

inline Bytes framed_document(std::vector<DocObject> story, Order o) { return document(framed_description(std::move(story), o)).bytes; }

/// `framed_document` of the story 0x1a0 of `paragraphs`.
inline Bytes framed_text_document(const std::vector<std::u16string>& paragraphs, Order o = Order::little) {
  return framed_document(text_story(o, 0x1a0, 0x300, paragraphs), o);
}

/// The framed document whose story is `table_story`'s: its text and a 2 × 3 table.
inline Bytes framed_table_document(Order o = Order::little) { return framed_document(table_story(o, 0x1a0, 0x300), o); }

}  // namespace vt::indd::kit
