#include <set>
#include <string>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/story.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// Footnotes and endnotes share one record form, a local id and the note's own story, and one
// check: the endnote story is rebuilt from these texts after every command, so a text that fails
// here must never reach it.
std::optional<std::string> check_note_list(const Story& s, const MarkRecords& list, std::string_view kind) {
  std::set<std::uint64_t> seen;
  for (const auto& r : list) {
    auto v = json::parse(r->stored);
    if (!v || !v->is_object()) return fmt::format("story {}: a {} record is not an object", s.id.value, kind);
    const auto id = v->find("id");
    if (id == v->end() || !id->is_number_unsigned()) {
      return fmt::format("story {}: a {} record has no id", s.id.value, kind);
    }
    if (!seen.insert(id->get<std::uint64_t>()).second) {
      return fmt::format("story {}: {} id {} used twice", s.id.value, kind, id->get<std::uint64_t>());
    }
    const auto text = v->find("text");
    if (text == v->end()) return fmt::format("story {}: {} {} has no text", s.id.value, kind, id->get<std::uint64_t>());
    Story note;
    if (auto read = read_json(*text, note); !read) return read.error().message;
    if (auto bad = note.check()) return bad;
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
