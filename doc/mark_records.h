#pragma once
// The records a story binds to its marks by position: footnotes and endnotes (one record type, a
// local id and the note's own story), text anchors, cross-references, index references and
// editorial notes; anchored objects are in doc/anchored.h, which this header includes.
//
// `MarkRecordTraits<R>` is what code written once over every kind of mark needs of a record type:
// how placeholders draw their ids (`ids`), a record's id (`id`, for kinds with ids) and the
// placeholder a new mark receives (`placeholder`, given the id drawn, ignored by kinds without).
// `Story::with_records` hands such code the list of one kind; see doc/story.h.
//
// Stored forms: plain objects in declared order (or arrays of their fields), every key of a note,
// anchor, cross-reference and editorial note required; an index reference's "sort" is left out
// when empty and its "range" is a "type" with a "value" where the kind has one.

#include <cstdint>
#include <string>
#include <variant>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/anchored.h"
#include "doc/story.h"

namespace vt::doc {

/// A footnote or an endnote: its id, unique within its story's list, and its text, a nested story
/// whose own id is 0.
struct Footnote {
  std::uint64_t id = 0;
  Story text;
  friend bool operator==(const Footnote&, const Footnote&) = default;
};

/// A named place in a story; the id is composed as (issuing story << 24) + local number.
struct TextAnchor {
  std::uint64_t id = 0;
  std::string name;
  friend bool operator==(const TextAnchor&, const TextAnchor&) = default;
};

/// A cross-reference: the anchor it points at (0: none) and the name of the format it shows in.
struct CrossRef {
  std::uint64_t target = 0;
  std::string format;
  friend bool operator==(const CrossRef&, const CrossRef&) = default;
};

namespace index_range {
/// The page of the mark.
struct CurrentPage {
  friend bool operator==(const CurrentPage&, const CurrentPage&) = default;
};
struct ToEndOfStory {
  friend bool operator==(const ToEndOfStory&, const ToEndOfStory&) = default;
};
struct NextParagraphs {
  std::uint32_t count = 0;
  friend bool operator==(const NextParagraphs&, const NextParagraphs&) = default;
};
/// Listed without a page reference.
struct SuppressPageRange {
  friend bool operator==(const SuppressPageRange&, const SuppressPageRange&) = default;
};
/// No page reference; the entry says See and the text.
struct See {
  std::string text;
  friend bool operator==(const See&, const See&) = default;
};
/// See also the text, beside the page reference.
struct SeeAlso {
  std::string text;
  friend bool operator==(const SeeAlso&, const SeeAlso&) = default;
};
}  // namespace index_range

/// What an index reference covers.
struct IndexRange {
  using CurrentPage = index_range::CurrentPage;
  using ToEndOfStory = index_range::ToEndOfStory;
  using NextParagraphs = index_range::NextParagraphs;
  using SuppressPageRange = index_range::SuppressPageRange;
  using See = index_range::See;
  using SeeAlso = index_range::SeeAlso;
  std::variant<CurrentPage, ToEndOfStory, NextParagraphs, SuppressPageRange, See, SeeAlso> kind;
  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

/// An index reference: the topic path outermost first, sort keys by level (an empty one: the topic
/// sorts itself) and what it covers.
struct IndexRef {
  std::vector<std::string> topics;
  std::vector<std::string> sort;
  IndexRange range;
  friend bool operator==(const IndexRef&, const IndexRef&) = default;
};

/// A comment anchored in the text; `text` is plain.
struct EditorialNote {
  std::uint64_t id = 0;
  std::string author;
  std::string text;
  friend bool operator==(const EditorialNote&, const EditorialNote&) = default;
};

// [SECTION] Generic access

/// How placeholders of a kind draw their ids: not at all, one above the largest in the list
/// (`next_local_id`), or from `Story::next_anchor_id`.
enum class MarkIds : std::uint8_t { none, local, anchor };

template <class R>
struct MarkRecordTraits;

template <>
struct MarkRecordTraits<Footnote> {
  static constexpr MarkIds ids = MarkIds::local;
  static std::uint64_t id(const Footnote& r) { return r.id; }
  /// The id and an empty story 0.
  static Footnote placeholder(std::uint64_t id);
};
template <>
struct MarkRecordTraits<TextAnchor> {
  static constexpr MarkIds ids = MarkIds::anchor;
  static std::uint64_t id(const TextAnchor& r) { return r.id; }
  /// Named "Anchor {}" with the id's local number.
  static TextAnchor placeholder(std::uint64_t id);
};
template <>
struct MarkRecordTraits<CrossRef> {
  static constexpr MarkIds ids = MarkIds::none;
  static CrossRef placeholder(std::uint64_t) { return {}; }
};
template <>
struct MarkRecordTraits<IndexRef> {
  static constexpr MarkIds ids = MarkIds::none;
  static IndexRef placeholder(std::uint64_t) { return {}; }
};
template <>
struct MarkRecordTraits<EditorialNote> {
  static constexpr MarkIds ids = MarkIds::local;
  static std::uint64_t id(const EditorialNote& r) { return r.id; }
  static EditorialNote placeholder(std::uint64_t id) { return {id, {}, {}}; }
};
template <>
struct MarkRecordTraits<AnchoredObject> {
  static constexpr MarkIds ids = MarkIds::none;
  static AnchoredObject placeholder(std::uint64_t) { return {}; }
};

/// The ids of a list whose kind has ids, in list order.
template <class R>
  requires(MarkRecordTraits<R>::ids != MarkIds::none)
[[nodiscard]] std::vector<std::uint64_t> record_ids(const RecordList<R>& list) {
  std::vector<std::uint64_t> out;
  out.reserve(list.size());
  for (const auto& r : list) out.push_back(MarkRecordTraits<R>::id(*r));
  return out;
}

template <class Self, class F>
decltype(auto) Story::records_of(Self& self, MarkKind kind, F&& f) {
  switch (kind) {
    case MarkKind::footnote: return f(self.notes);
    case MarkKind::endnote: return f(self.endnotes);
    case MarkKind::anchor: return f(self.anchors);
    case MarkKind::xref: return f(self.xrefs);
    case MarkKind::index_ref: return f(self.index_refs);
    case MarkKind::object: return f(self.objects);
    case MarkKind::editorial: return f(self.editorial);
    case MarkKind::table: break;
  }
  fault_no_record_list();
}

template <class F>
decltype(auto) Story::with_records(MarkKind kind, F&& f) {
  return records_of(*this, kind, std::forward<F>(f));
}

template <class F>
decltype(auto) Story::with_records(MarkKind kind, F&& f) const {
  return records_of(*this, kind, std::forward<F>(f));
}

void write_json(base::json::Out&, const Footnote&);
base::json::Status read_json(const base::json::Value&, Footnote&);
void write_json(base::json::Out&, const TextAnchor&);
base::json::Status read_json(const base::json::Value&, TextAnchor&);
void write_json(base::json::Out&, const CrossRef&);
base::json::Status read_json(const base::json::Value&, CrossRef&);
void write_json(base::json::Out&, const IndexRange&);
base::json::Status read_json(const base::json::Value&, IndexRange&);
void write_json(base::json::Out&, const IndexRef&);
base::json::Status read_json(const base::json::Value&, IndexRef&);
void write_json(base::json::Out&, const EditorialNote&);
base::json::Status read_json(const base::json::Value&, EditorialNote&);

}  // namespace vt::doc
