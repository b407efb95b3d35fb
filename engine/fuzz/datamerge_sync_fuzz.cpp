// Placeholders as a stored document may hold them, brought in step by the sync every edit runs. The
// input up to its first zero byte is the story's text (at most 4 KiB); each following group of six
// bytes is one placeholder: its role and anchor kind, its field (one of a few names, "<<" and ">>"
// among them) and a start and an end, anywhere. Afterwards item anchors name an item, text tokens
// lie exactly in their range, other text anchors inside the story; a second sync changes nothing,
// and no placeholder is made or duplicated.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "doc/tests/page_kit.h"
#include "doc/threading.h"
#include "engine/cmd/datamerge/placeholders.h"
#include "engine/fuzz/fuzz_input.h"

namespace {

namespace dm = vt::engine::cmd::datamerge;
namespace doc = vt::doc;

constexpr std::size_t k_max_text = 4096;
constexpr std::size_t k_max_placeholders = 256;
constexpr std::array<std::string_view, 5> k_fields = {"a", "name", "<<", ">>", "é"};

void check(const doc::Document& d, std::size_t before) {
  const auto& list = d.data_merge.placeholders;
  VT_CHECK(list.size() <= before, "the sync makes no placeholder");
  for (const doc::Placeholder& p : list) {
    if (const auto* item = std::get_if<doc::PlaceholderAnchor::Item>(&p.anchor.kind)) {
      VT_CHECK(d.item(item->id) != nullptr, "an item anchor names an item");
      continue;
    }
    const auto& text = std::get<doc::PlaceholderAnchor::Text>(p.anchor.kind);
    const doc::Story* story = d.story(text.story);
    VT_CHECK(story != nullptr, "a text anchor names a story");
    VT_CHECK(text.start <= text.end && text.end <= story->len(), "a text anchor lies inside its story");
    if (p.role == doc::PlaceholderRole::text)
      VT_CHECK(story->slice(text.start, text.end) == dm::token(p.field), "a text token lies in its range");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vt::engine::fuzz::run_input([&] {
    const std::span<const std::uint8_t> in(data, size);
    const auto zero = std::ranges::find(in, std::uint8_t{0});
    const auto split = static_cast<std::size_t>(zero - in.begin());
    const std::size_t text_end = std::min(split, k_max_text);
    doc::Document d = doc::make_document(doc::NewDocument{});
    const doc::ItemId frame = doc::page_kit::put(d, 0, 10.0, 200.0);
    const doc::ItemId box = doc::page_kit::put(d, 0, 220.0, 300.0);
    const doc::StoryId story = *doc::give_empty_story(d, frame);
    d.story_mut(story)->insert(0, std::string_view(reinterpret_cast<const char*>(data), text_end));
    const std::span<const std::uint8_t> rest = zero == in.end() ? std::span<const std::uint8_t>{} : in.subspan(split + 1);
    for (std::size_t at = 0; at + 6 <= rest.size() && d.data_merge.placeholders.size() < k_max_placeholders; at += 6) {
      const std::uint8_t how = rest[at];
      const auto role = static_cast<doc::PlaceholderRole>(how % 4);
      const std::uint64_t start = rest[at + 2] | (std::uint64_t{rest[at + 3]} << 8);
      const std::uint64_t end = rest[at + 4] | (std::uint64_t{rest[at + 5]} << 8);
      doc::PlaceholderAnchor anchor;
      switch ((how >> 2) % 4) {
        case 0: anchor.kind = doc::PlaceholderAnchor::Item{(how >> 4) % 2 ? frame : box}; break;
        case 1: anchor.kind = doc::PlaceholderAnchor::Item{doc::ItemId{start}}; break;
        case 2: anchor.kind = doc::PlaceholderAnchor::Text{doc::StoryId{end}, start, end}; break;
        default: anchor.kind = doc::PlaceholderAnchor::Text{story, start, end}; break;
      }
      d.data_merge.placeholders.push_back({.id = d.alloc(), .source_id = 1,
                                           .field = std::string(k_fields[rest[at + 1] % k_fields.size()]),
                                           .role = role, .anchor = anchor});
    }
    const std::size_t before = d.data_merge.placeholders.size();
    dm::sync_placeholders(d);
    check(d, before);
    const auto once = d.data_merge.placeholders;
    dm::sync_placeholders(d);
    VT_CHECK(d.data_merge.placeholders == once, "a second sync changes nothing");
    for (std::size_t i = 1; i < once.size(); ++i) VT_CHECK(once[i - 1].id < once[i].id, "the list keeps its order");
  });
}
