/*
 * Writes footnotes, endnote references and editorial notes at their mark characters. Footnotes and
 * notes hold text of their own, which goes back through ranges with the same story and base id,
 * while an endnote only names a range written elsewhere. add_note_writers makes the three
 * reachable from the mark table.
 */
#include "indd/idml/story/notes.h"

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/ranges.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::story {

void footnote_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  m.text.flush();
  x.start("Footnote");
  ranges(w, x, m.story.footnotes.at(m.at).runs, m.story, m.base_id, false);
  x.end();
}

void endnote_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  // The check comes before the flush, so a refused endnote leaves the pending text as it was and
  // only adds a warning.
  const auto [endnote, range] = m.story.endnotes.at(m.at);
  // EndnoteTextRange must name a range of the endnote story, or the reference points at nothing.
  if (!w.endnote_ranges.contains(range)) {
    warn(w, fmt::format("story {}: the endnote at {} has no text range in the endnote story; left out", m.story.uid, m.at));
    return;
  }
  m.text.flush();
  x.start("Endnote").attr("Self", format::uref(endnote)).attr("EndnoteTextRange", format::uref(range)).end();
}

void note_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  const model::story::Note& note = m.story.notes.at(m.at);
  m.text.flush();
  m.text.open_csr();
  x.start("Note").attr("Collapsed", "false");
  // A date the four-digit year cannot carry is left out rather than written wrong.
  if (const auto t = format::link_time(static_cast<std::int64_t>(note.created), w.document.xmp_dates)) x.attr("CreationDate", *t);
  if (const auto t = format::link_time(static_cast<std::int64_t>(note.modified), w.document.xmp_dates))
    x.attr("ModificationDate", *t);
  // A user the document does not list still gives a UserName, with "n" as the reference.
  const auto [user, applied] = document_user(w.document, note.user);
  x.attr("UserName", user).attr("AppliedDocumentUser", applied);
  // The note's text has to be written before x.end(), so that it lies inside the Note element.
  ranges(w, x, note.runs, m.story, m.base_id, false);
  x.end();
}

void add_note_writers(MarkWriters& marks) {
  marks[static_cast<std::size_t>(MarkKind::footnote)] = footnote_mark;
  marks[static_cast<std::size_t>(MarkKind::endnote)] = endnote_mark;
  marks[static_cast<std::size_t>(MarkKind::note)] = note_mark;
}

}  // namespace vt::indd::idml::story
