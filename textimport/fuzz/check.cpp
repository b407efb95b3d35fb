/*
 * Holds an imported story to what an importer may produce, stopping at the first rule broken.
 * Consistency, encoding and size come first, so the character loop decodes only valid UTF-8 of
 * bounded length; the warnings are checked last.
 */
#include "textimport/fuzz/check.h"

#include <algorithm>
#include <string>

#include "base/fault.h"
#include "base/utf8.h"
#include "doc/story_marks.h"
#include "textimport/marks.h"

namespace vt::textimport::fuzz {

void check_imported(const Imported& imported, std::size_t max_text, bool breaks_allowed,
                    bool records_allowed) {
  const doc::Story& story = imported.story;
  VT_CHECK(!story.check(), "a consistent story");
  const std::string text = story.text();
  VT_CHECK(base::utf8::is_valid(text), "valid UTF-8");
  VT_CHECK(text.size() <= max_text, "the text stays within its bound");
  for (std::size_t at = 0; at < text.size();) {
    const auto d = base::utf8::decode(text, at);
    const bool own_break =
        breaks_allowed && (d.code_point == doc::k_page_break || d.code_point == doc::k_column_break);
    const auto kind = doc::mark_kind_of(d.code_point);
    // Only table and footnote marks can count as the importer's own records; any other mark kind
    // fails even with records_allowed.
    const bool own_record =
        records_allowed && kind && (*kind == doc::MarkKind::table || *kind == doc::MarkKind::footnote);
    VT_CHECK(!is_story_mark(d.code_point) || own_break || own_record, "no story mark from the file");
    at += d.length;
  }
  // Each warning is compared only with those after it, which still meets every pair once.
  for (std::size_t i = 0; i < imported.warnings.size(); ++i)
    VT_CHECK(std::find(imported.warnings.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       imported.warnings.end(), imported.warnings[i]) == imported.warnings.end(),
             "each warning once");
}

}  // namespace vt::textimport::fuzz
