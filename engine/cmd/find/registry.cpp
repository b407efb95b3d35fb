/*
 * Declares the find commands as rows that tie an id, a label and a parameter summary to the
 * function that runs the command. The summaries are what a caller reads about the request and the
 * reply, so a change to what a handler accepts or answers has to be made here too. Of the two
 * flags that close a row, the first is true where the handler can change the selection or the
 * document, and the second where it goes through `Session::edit`.
 */
#include "engine/cmd/find/find.h"

#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"

namespace vt::engine::cmd::find {

// Only "find.next" passes a key chord; the other rows leave it empty. The number after each row is
// its index in the vector.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, "find.objects", "Find Object", {}, R"~({fill?, stroke?: swatch, strokeWeight?, opacity? (0–1), kind?: text|graphic|shape|line|group, layer?, label?, select?: bool (default true)} → {ids} — Find/Change › Object, through the document)~", has_doc, objects, true, false),  // 0
      row(std::nullopt, "find.changeObjects", "Change All (Object)", {}, R"~({…the criteria of find.objects, change: {fill?, stroke?, strokeWeight?, opacity?}} → {changed})~", has_doc, change_objects, true, true),  // 1
      row(std::nullopt, "find.find", "Find", {"Edit", "Find/Change"}, R"~({find, grep?: bool, caseSensitive?: bool, wholeWord?: bool, scope?: document|story|selection, story?, change?|first?|attrs?|charStyle?|paraStyle?: ignored (find.change takes them; one request serves all three Find/Change commands)} → matches [{story, start, end, text, cell?: {table, row, col}}] (document scope also searches table cells; start/end then index the cell's text))~", has_doc, find, false, false),  // 2
      row(std::nullopt, "find.change", "Change All", {"Edit", "Find/Change"}, R"~({find, change, grep?, caseSensitive?, wholeWord?, scope?, story?, first?: bool (change only the first match), attrs?: {character attributes applied to changed text}, charStyle?: a character style applied to it, paraStyle?: a paragraph style applied to its paragraphs} → {count} — attrs, charStyle and paraStyle are the Change Format: with one and an empty change, the found text stays and is only formatted)~", has_doc, change, true, true),  // 3
      row("Cmd+Alt+F", "find.next", "Find Next", {"Edit"}, R"~({find, grep?, caseSensitive?, wholeWord?, scope?: document|story|selection, story?, change?|first?|attrs?|charStyle?|paraStyle?: ignored (find.change takes them; one request serves all three Find/Change commands)} — Selection starts at its original beginning; later calls advance within the scope)~", has_doc, find_next, true, false),  // 4
  };
}

}  // namespace vt::engine::cmd::find
