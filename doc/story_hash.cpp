/*
 * Writes a story's text, paragraph formats and character runs into one JSON string and hashes that
 * string, so a change to the string's form changes the hashes too.
 */
#include "doc/story_hash.h"

#include "base/fnv.h"
#include "base/json.h"

namespace vt::doc {

std::string story_json(const Story& story) {
  namespace json = base::json;
  std::string out = "[";
  json::append_quoted(out, story.text());
  out += ",[";
  for (std::size_t i = 0; i < story.para_count(); ++i) {
    if (i > 0) out.push_back(',');
    out += json::to_text(story.para_format(i), json::Style::compact);
  }
  out += "],[";
  bool first = true;
  // Runs are written one by one, so equal formatting divided differently gives another hash.
  for (const CharRun& run : story.runs()) {
    if (!first) out.push_back(',');
    first = false;
    out += json::to_text(run, json::Style::compact);
  }
  out += "]]";
  return out;
}

std::string story_hash(const Story& story) { return base::hex16(base::fnv1a_64(story_json(story))); }

}  // namespace vt::doc
