#pragma once
// A session's one story, driven and composed: paragraph selection, checked command runs and every
// composed glyph with its place, for comparing an imported document with one made by commands.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "compose/composed.h"
#include "compose/entry.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::engine::compose_kit {

inline const doc::Story& story_of(const Session& s) { return *s.active()->doc->stories->begin()->second; }

/// Selects bytes `from` to `to` of the story in its first frame.
inline void select_bytes(Session& s, std::uint64_t from, std::uint64_t to) {
  const auto& [id, story] = *s.active()->doc->stories->begin();
  doc::TextSel sel = doc::TextSel::caret(id, from);
  sel.focus = to;
  sel.frame = story->frames.at(0);
  s.active()->selection = doc::Selection::of_text(sel);
}

/// Selects paragraphs `index` to `last` (to the story's end when none).
inline void select_para(Session& s, std::size_t index, std::optional<std::size_t> last) {
  const std::vector<doc::ByteRange> ranges = story_of(s).para_ranges();
  select_bytes(s, ranges.at(index).start, ranges.at(last.value_or(ranges.size() - 1)).end);
}

inline void run(Session& s, std::string_view id, const base::json::Value& params) {
  const auto ran = s.execute(id, params);
  ASSERT_TRUE(ran) << id << ": " << ran.error().detail;
}

/// Every glyph of the story's frame with its place, line by line.
inline std::string glyphs(const Session& s) {
  const doc::Document& d = *s.active()->doc;
  const auto& [id, story] = *d.stories->begin();
  const compose::ComposedStory composed = compose::compose_story(d, id, {});
  const compose::FrameText* text = composed.frame(story->frames.at(0));
  std::string out;
  if (!text) return out;
  for (const compose::Line& line : text->lines) {
    for (const compose::PlacedGlyph& g : line.glyphs)
      out += fmt::format("{:x}@{:.3f},{:.3f}x{:.4f} ", std::uint32_t(g.ch), g.x, line.baseline + g.y, g.scale_y);
    out += "\n";
  }
  return out;
}

}  // namespace vt::engine::compose_kit
