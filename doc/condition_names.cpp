/*
 * Gathers condition names from a story's runs or from the styles, and tells whether a name is
 * hidden in a document. Both gatherers collect names with their repeats first and sort and thin
 * the list once at the end.
 */
#include "doc/condition_names.h"

#include <algorithm>

#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"

namespace vt::doc {

namespace {

void add(std::vector<std::string>& out, const Texts* names) {
  if (names) out.insert(out.end(), names->begin(), names->end());
}

// `std::unique` drops only neighbouring repeats, so the sort comes first: b, a, b becomes a, b, b
// and then a, b.
void sort_unique(std::vector<std::string>& names) {
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace

std::vector<std::string> carried_conditions(const Story& story) {
  std::vector<std::string> out;
  // Texts still to visit. Nested texts wait here instead of in recursive calls, so depth costs no
  // call stack; the visiting order is free because the names are sorted afterwards.
  std::vector<const Story*> pending{&story};
  while (!pending.empty()) {
    const Story& s = *pending.back();
    pending.pop_back();
    for (const auto& piece : s.pieces())
      for (const CharRun& r : piece->runs) add(out, r.format.over.conditions());
    for (const auto& [key, table] : s.tables)
      for (const Cell& cell : table->cells) pending.push_back(&cell.text);
    for (const auto& note : s.notes) pending.push_back(&note->text);
  }
  sort_unique(out);
  return out;
}

std::vector<std::string> style_conditions(const Styles& styles) {
  std::vector<std::string> out;
  for (const ParagraphStyle& p : styles.paragraph.items()) add(out, p.chars.conditions());
  for (const CharacterStyle& c : styles.character.items()) add(out, c.chars.conditions());
  sort_unique(out);
  return out;
}

// A name that no condition of the document has gives false.
bool condition_hidden(const Document& doc, std::string_view name) {
  return std::ranges::any_of(doc.conditions, [&](const Condition& c) { return !c.visible && c.name == name; });
}

}  // namespace vt::doc
