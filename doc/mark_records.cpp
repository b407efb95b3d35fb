/*
 * Converts the records that a story's marks refer to into JSON and back, each type through one
 * schema shared by its reader and writer, and makes the placeholders for new notes and anchors. A
 * footnote's text is a story that may hold notes again, so its reader can re-enter itself. A
 * counter kept per thread bounds that recursion; the other readers here go straight to their
 * schemas.
 */
#include "doc/mark_records.h"

#include <fmt/format.h>

#include "base/json.h"
#include "doc/limits.h"

namespace vt::doc {

namespace json = base::json;

namespace {

const json::Record<Footnote>& footnote_schema() {
  static const auto s = json::Record<Footnote>("Footnote")
                            .field("id", &Footnote::id, json::required)
                            .field("text", &Footnote::text, json::required);
  return s;
}

const json::Record<TextAnchor>& anchor_schema() {
  static const auto s = json::Record<TextAnchor>("TextAnchor")
                            .field("id", &TextAnchor::id, json::required)
                            .field("name", &TextAnchor::name, json::required);
  return s;
}

const json::Record<CrossRef>& xref_schema() {
  static const auto s = json::Record<CrossRef>("CrossRef")
                            .field("target", &CrossRef::target, json::required)
                            .field("format", &CrossRef::format, json::required);
  return s;
}

// The kind goes under "type" and its payload, if it has one, under "value": three following
// paragraphs are stored as type "nextParagraphs" with value 3. These names are the stored form, so
// renaming one makes existing documents unreadable.
const json::Variant<decltype(IndexRange::kind)>& index_range_schema() {
  using R = IndexRange;
  static const auto s = json::Variant<decltype(R::kind)>("IndexRange", json::Adjacent{"type", "value"})
                            .unit<R::CurrentPage>("currentPage")
                            .unit<R::ToEndOfStory>("toEndOfStory")
                            .value<R::NextParagraphs>("nextParagraphs", &R::NextParagraphs::count)
                            .unit<R::SuppressPageRange>("suppressPageRange")
                            .value<R::See>("see", &R::See::text)
                            .value<R::SeeAlso>("seeAlso", &R::SeeAlso::text);
  return s;
}

// A default `IndexRange` holds `CurrentPage`, the first alternative of its variant, so reordering
// the alternatives changes what a new reference covers.
const json::Record<IndexRef>& index_ref_schema() {
  static const auto s = json::Record<IndexRef>("IndexRef")
                            .field("topics", &IndexRef::topics, json::required)
                            .field("sort", &IndexRef::sort, json::omit_default)
                            .field("range", &IndexRef::range);
  return s;
}

const json::Record<EditorialNote>& editorial_schema() {
  static const auto s = json::Record<EditorialNote>("EditorialNote")
                            .field("id", &EditorialNote::id, json::required)
                            .field("author", &EditorialNote::author, json::required)
                            .field("text", &EditorialNote::text, json::required);
  return s;
}

// How many notes the reader is inside on this thread.
thread_local std::size_t t_note_depth = 0;

}  // namespace

Footnote MarkRecordTraits<Footnote>::placeholder(std::uint64_t id) { return {id, Story::empty(StoryId{0})}; }

// The remainder keeps the low 24 bits, the local number: story 2 with local number 5 has the id
// 33554437 and gets "Anchor 5". Anchors issued by different stories can therefore share a name,
// but not an id.
TextAnchor MarkRecordTraits<TextAnchor>::placeholder(std::uint64_t id) {
  return {id, fmt::format("Anchor {}", id % (std::uint64_t{1} << 24))};
}

void write_json(json::Out& o, const Footnote& v) { footnote_schema().write(o, v); }
// The outermost note enters with the counter at 0, so 32 nested notes are read and the 33rd is
// refused. The test comes before the increment, so a refusal leaves the counter as it was.
json::Status read_json(const json::Value& v, Footnote& out) {
  if (t_note_depth >= limits::k_max_note_depth) {
    return std::unexpected(json::Error{fmt::format("notes nested deeper than {}", limits::k_max_note_depth)});
  }
  // Counts this note for as long as its text is being read. The destructor runs on errors and
  // exceptions too; without that, one failed read would lower the limit for later reads on the
  // thread. A copy would decrement twice, hence the deleted copying.
  struct Level {
    Level() { ++t_note_depth; }
    ~Level() { --t_note_depth; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
  } level;
  return footnote_schema().read(v, out);
}
void write_json(json::Out& o, const TextAnchor& v) { anchor_schema().write(o, v); }
json::Status read_json(const json::Value& v, TextAnchor& out) { return anchor_schema().read(v, out); }
void write_json(json::Out& o, const CrossRef& v) { xref_schema().write(o, v); }
json::Status read_json(const json::Value& v, CrossRef& out) { return xref_schema().read(v, out); }
// Only the variant is written; the struct around it adds no JSON level.
void write_json(json::Out& o, const IndexRange& v) { index_range_schema().write(o, v.kind); }
json::Status read_json(const json::Value& v, IndexRange& out) { return index_range_schema().read(v, out.kind); }
void write_json(json::Out& o, const IndexRef& v) { index_ref_schema().write(o, v); }
json::Status read_json(const json::Value& v, IndexRef& out) { return index_ref_schema().read(v, out); }
void write_json(json::Out& o, const EditorialNote& v) { editorial_schema().write(o, v); }
json::Status read_json(const json::Value& v, EditorialNote& out) { return editorial_schema().read(v, out); }

}  // namespace vt::doc
