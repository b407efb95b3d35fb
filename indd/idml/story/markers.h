#pragma once
// The objects at a story's marker characters that point elsewhere or show a value: hyperlink text
// and paragraph destinations, index page references and text-variable instances.

#include <optional>
#include <utility>

#include "indd/idml/story/marks.h"

namespace vt::indd::model::hyperlink {
struct SourceRange;
struct TextSource;
}

namespace vt::indd::idml::story {

/// The destinations at a U+FEFF, as empty elements inside the open character range.
void destinations_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m);
/// The page reference of the index marker at a U+FEFF; the mark character itself is not written.
void page_reference_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m);
/// The text-variable instance at a U+0018, with the result text the package can give it and its
/// variable when the document has one of its name.
void variable_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m);

/// Opens the HyperlinkTextSource or CrossReferenceSource of `source` with its attributes and
/// alternative destination; the caller ends it after the source's text.
void source_start(const Writer& w, vt::idml::xml::Xml& x, const model::hyperlink::TextSource& source);
/// The text source of the first character-level source range of `s` starting at `p`, with the
/// range's end, when the package can hold it (`writable_source`). `cursor` follows a caller whose
/// positions only grow: found by binary search on first use, or when `p` goes back, then moved forward.
[[nodiscard]] std::optional<std::pair<const model::hyperlink::TextSource*, std::size_t>> source_at(
    const Writer& w, const model::story::Story& s, std::size_t p, std::optional<std::size_t>& cursor);

/// The story's sources and endnote ranges by start, built when `s` is not the story last asked for.
[[nodiscard]] const SourceStarts& starts_of(const Writer& w, const model::story::Story& s);

/// The text source a source range writes, when the package can hold it: the range is not empty,
/// the document has the text source and, for a cross-reference source, its format.
[[nodiscard]] const model::hyperlink::TextSource* writable_source(const Writer& w, const SourceStarts& starts,
                                                                 const model::hyperlink::SourceRange& range);

/// Puts the three writers into the writer's mark table.
void add_marker_writers(MarkWriters& marks);

}  // namespace vt::indd::idml::story
