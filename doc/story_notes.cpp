#include <set>
#include <string>

#include <fmt/format.h>

#include "doc/mark_records.h"
#include "doc/story.h"

namespace vt::doc {

namespace {

// Footnotes and endnotes share one record type and one check: the endnote story is rebuilt from
// these texts after every command, so a text that fails here must never reach it.
std::optional<std::string> check_note_list(const Story& s, const RecordList<Footnote>& list, std::string_view kind) {
  std::set<std::uint64_t> seen;
  for (const auto& r : list) {
    if (!seen.insert(r->id).second) return fmt::format("story {}: {} id {} used twice", s.id.value, kind, r->id);
    if (auto bad = r->text.check()) return bad;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Story::check_notes() const {
  if (mark_count(MarkKind::footnote) != notes.size()) {
    return fmt::format("story {}: {} footnote references, {} footnotes", id.value, mark_count(MarkKind::footnote),
                       notes.size());
  }
  return check_note_list(*this, notes, "footnote");
}

std::optional<std::string> Story::check_endnotes() const {
  if (mark_count(MarkKind::endnote) != endnotes.size()) {
    return fmt::format("story {}: {} endnote references, {} endnotes", id.value, mark_count(MarkKind::endnote),
                       endnotes.size());
  }
  return check_note_list(*this, endnotes, "endnote");
}

}  // namespace vt::doc
