// The document side of cross-references: formats by name, anchors found wherever their text
// went, the values a cross-reference shows and anchors made for whole paragraphs.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "doc/document.h"
#include "doc/para_attrs.h"
#include "doc/mark_records.h"
#include "doc/styles.h"
#include "doc/white_space.h"
#include "doc/xref.h"

namespace vt::doc {

namespace {

constexpr std::size_t k_anchor_name_chars = 40;

std::string_view trim_end_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t last = base::utf8::prev_boundary(text, text.size());
    if (!is_white_space(base::utf8::decode(text, last).code_point)) break;
    text = text.substr(0, last);
  }
  return text;
}

std::string_view first_chars(std::string_view text, std::size_t n) {
  std::size_t end = 0;
  for (; n > 0 && end < text.size(); --n) end += base::utf8::decode(text, end).length;
  return text.substr(0, end);
}

// The number a cross-reference gives paragraph `k`: its place among the non-empty paragraphs of
// the run of numbered paragraphs that ends with it. List names, levels, start values and restarts
// are not consulted, so this may differ from the number composition shows.
std::string para_number(const Styles& styles, const Story& story, std::size_t k) {
  const auto numbered = [&](const ParaProps& p) { return p.list_type == ListType::numbers; };
  if (story.para_text(k).empty()) return {};
  const ParaProps props = styles.resolve_para(story.para_format(k)).first;
  if (!numbered(props)) return {};
  std::uint64_t count = 1;
  for (std::size_t i = k; i-- > 0;) {
    if (!numbered(styles.resolve_para(story.para_format(i)).first)) break;
    if (!story.para_text(i).empty()) ++count;
  }
  const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
  return std::string(trim_end_white_space(props.number_label(n)));
}

}  // namespace

const XrefFormat* Document::xref_format(std::string_view name) const {
  const auto it = std::find_if(xref_formats->begin(), xref_formats->end(),
                               [&](const XrefFormat& f) { return f.name == name; });
  return it == xref_formats->end() ? nullptr : &*it;
}

std::optional<AnchorPlace> Document::find_anchor(std::uint64_t anchor) const {
  // 1. No anchor has id 0.
  if (anchor == 0) return std::nullopt;
  // 2. The story that issued the id, which usually still holds it.
  const StoryId issuer{anchor >> 24};
  if (const Story* s = story(issuer)) {
    if (const auto at = s->anchor_pos(anchor)) return AnchorPlace{issuer, *at};
  }
  // 3. Text moved between stories carries its anchors along.
  for (const auto& [id, s] : *stories) {
    if (const auto at = s->anchor_pos(anchor)) return AnchorPlace{id, *at};
  }
  // 4.
  return std::nullopt;
}

std::optional<XrefValues> Document::xref_values(std::uint64_t anchor) const {
  // 1. Where the anchor's mark is.
  const auto place = find_anchor(anchor);
  if (!place) return std::nullopt;
  const Story& s = *story(place->story);
  // 2. The paragraph holding it.
  const std::size_t k = s.para_at(place->offset);
  XrefValues v;
  // 3, 4. Its number among the numbered paragraphs before it.
  v.para_num = para_number(*styles, s, k);
  // 5. Its text without the line feed.
  v.para_text = xref::clean(s.para_text(k));
  // 6. The first record of the id anywhere names it.
  for (const auto& [id, st] : *stories) {
    const auto it = std::find_if(st->anchors.begin(), st->anchors.end(), [&](const auto& a) { return a->id == anchor; });
    if (it != st->anchors.end()) {
      v.anchor_name = (*it)->name;
      break;
    }
  }
  // 7, 8.
  v.chap_num = chapter_label();
  v.file_name = title;
  return v;
}

std::optional<std::uint64_t> Document::paragraph_anchor(StoryId story_id, std::size_t offset) {
  // 1.
  const Story* s = story(story_id);
  if (s == nullptr) return std::nullopt;
  // 2.
  const ParaSpan para = s->paras_touching(offset, offset).front();
  const std::string_view text = s->para_text(para.index);
  // 3. An anchor at the very start stands for the paragraph already.
  if (text.starts_with(mark_bytes(MarkKind::anchor))) {
    const std::size_t k = s->marks_before(MarkKind::anchor, para.start);
    if (k >= s->anchors.size()) return std::nullopt;
    // A record left without an id (ids ran out when its mark was typed) is no anchor to point at.
    const std::uint64_t id = s->anchors[k]->id;
    return id == 0 ? std::nullopt : std::optional(id);
  }
  // 4. A new anchor named after the paragraph's opening words; none when the story has no anchor
  // id left to issue.
  const std::string name(first_chars(xref::clean(text), k_anchor_name_chars));
  const auto made = story_mut(story_id)->insert_anchor(para.start, name);
  if (!made) return std::nullopt;
  return *made;
}

}  // namespace vt::doc
