#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/fault.h"
#include "base/json.h"
#include "doc/story.h"
#include "doc/story_internal.h"

namespace vt::doc {

namespace json = base::json;
using namespace story_detail;

namespace {

// The kinds `fix_marks` repairs, in its order; footnotes, endnotes and tables have repairs of
// their own.
constexpr std::array<MarkKind, 5> k_fixed_kinds = {MarkKind::anchor, MarkKind::xref, MarkKind::index_ref,
                                                   MarkKind::editorial, MarkKind::object};

std::string repeated(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

std::optional<std::size_t> Story::anchor_pos(std::uint64_t anchor) const {
  if (anchor == 0) return std::nullopt;
  const auto it = std::find_if(anchors.begin(), anchors.end(), [&](const auto& a) { return stored_id(*a) == anchor; });
  if (it == anchors.end()) return std::nullopt;
  std::size_t wanted = static_cast<std::size_t>(it - anchors.begin());
  const std::string_view mark = mark_bytes(MarkKind::anchor);
  const auto k = static_cast<std::size_t>(MarkKind::anchor);
  std::size_t start = 0;
  for (const auto& p : pieces_) {
    if (p->marks[k] <= wanted) {
      wanted -= p->marks[k];
      start += p->text.size();
      continue;
    }
    std::size_t at = p->text.find(mark);
    for (; wanted > 0; --wanted) at = p->text.find(mark, at + mark.size());
    VT_CHECK(at != std::string::npos, "a piece's anchor count disagrees with its text");
    return start + at;
  }
  return std::nullopt;
}

std::expected<std::uint64_t, std::string> Story::insert_anchor(std::size_t offset, std::string_view name) {
  const std::uint64_t aid = next_anchor_id();
  if (aid == 0) return std::unexpected(fmt::format("story {}: no text anchor ids left", id.value));
  const std::size_t p = floor_char_boundary(offset);
  const std::size_t before = anchors.size();
  insert(p, MarkedText{mark_bytes(MarkKind::anchor)});
  const std::size_t k = marks_before(MarkKind::anchor, p);
  VT_CHECK(anchors.size() == before + 1 && k < anchors.size(), "an inserted anchor mark has no record");
  auto v = json::parse(anchors[k]->stored);
  VT_CHECK(v.has_value() && stored_id(*anchors[k]) == aid, "an anchor placeholder holds another id");
  (*v)["name"] = std::string(name);
  anchors[k] = MarkRecord{json::dump(*v, json::Style::compact)};
  return aid;
}

void Story::insert_xref(std::size_t offset, base::Shared<MarkRecord> record) {
  const std::size_t p = floor_char_boundary(offset);
  insert(p, MarkedText{mark_bytes(MarkKind::xref)});
  const std::size_t k = marks_before(MarkKind::xref, p);
  if (k < xrefs.size()) xrefs[k] = std::move(record);
}

void Story::insert_index_ref(std::size_t offset, base::Shared<MarkRecord> record) {
  const std::size_t p = floor_char_boundary(offset);
  insert(p, MarkedText{mark_bytes(MarkKind::index_ref)});
  const std::size_t k = marks_before(MarkKind::index_ref, p);
  if (k < index_refs.size()) index_refs[k] = std::move(record);
}

void Story::fix_marks() {
  for (MarkKind kind : k_fixed_kinds) {
    const std::size_t n = mark_count(kind);
    MarkRecords& list = records_mut(kind);
    if (list.size() > n) list.resize(n);
    // Placing the missing marks' records after every mark appends them, each issuing its id after
    // the one before.
    if (list.size() < n) add_records(len(), repeated(mark_bytes(kind), n - list.size()));
  }
}

std::optional<std::string> Story::check_marks() const {
  const std::uint64_t sid = id.value;
  const auto count = [&](MarkKind k) { return mark_count(k); };
  if (count(MarkKind::anchor) != anchors.size() || count(MarkKind::xref) != xrefs.size()) {
    return fmt::format("story {}: {} anchor / {} xref marks for {} anchors / {} xrefs", sid, count(MarkKind::anchor),
                       count(MarkKind::xref), anchors.size(), xrefs.size());
  }
  if (count(MarkKind::object) != objects.size()) {
    return fmt::format("story {}: {} object marks for {} anchored objects", sid, count(MarkKind::object),
                       objects.size());
  }
  if (count(MarkKind::editorial) != editorial.size()) {
    return fmt::format("story {}: {} note marks for {} notes", sid, count(MarkKind::editorial), editorial.size());
  }
  if (count(MarkKind::index_ref) != index_refs.size()) {
    return fmt::format("story {}: {} index marks for {} references", sid, count(MarkKind::index_ref),
                       index_refs.size());
  }
  return std::nullopt;
}

}  // namespace vt::doc
