#pragma once
// Footnotes with their own text, endnote references, and editorial notes with their author and
// dates, at their mark characters.

#include "indd/idml/story/marks.h"

namespace vt::indd::idml::story {

/// A footnote at a U+0004, around its own text.
void footnote_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m);
/// The reference to an endnote's text range, when the package holds that range; else nothing.
void endnote_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m);
/// An editorial note at a U+FEFF, around its own text; the mark character itself is not written.
void note_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m);

/// Puts the three writers into the writer's mark table.
void add_note_writers(MarkWriters& marks);

}  // namespace vt::indd::idml::story
