#pragma once
// One-paragraph stories made of runs of text with their own character formatting.

#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "doc/char_attrs.h"
#include "doc/story.h"

namespace vt::compose::testing {

/// A story of one paragraph: the runs' texts one after another, each with its format overrides.
inline doc::Story story_of(const std::vector<std::pair<std::string, doc::CharAttrs>>& runs) {
  std::string text;
  std::vector<doc::CharRun> parts;
  for (const auto& [t, over] : runs) {
    text += t;
    doc::CharRun r;
    r.len = t.size();
    r.format.over = over;
    parts.push_back(r);
  }
  auto s = doc::Story::from_parts(doc::StoryId{1}, text, {doc::ParaFormat{}}, parts);
  VT_CHECK(s.has_value(), "bad test story");
  return std::move(*s);
}

}  // namespace vt::compose::testing
