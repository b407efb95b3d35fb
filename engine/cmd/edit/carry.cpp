// The definitions pasted content brings into another document: the styles it names with their
// based-on chains and the styles those name, and the swatches all of it uses with the swatches
// those are made of. A name the target has keeps the target's definition.

#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "color/swatch.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/mark_records.h"
#include "doc/page.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/swatch_refs.h"
#include "doc/table_grid.h"
#include "doc/table_styles.h"
#include "engine/cmd/edit/edit.h"

namespace vt::engine::cmd::edit {
namespace {

using Names = std::set<std::string, std::less<>>;

/// The names met, by kind of style.
struct Wanted {
  Names para, chars, object, table, cell;
};

void put(Names& names, const std::optional<std::string>& name) {
  if (name && !name->empty()) names.insert(*name);
}
void put(Names& names, const std::string* name) {
  if (name && !name->empty()) names.insert(*name);
}

/// The character styles a paragraph override record names.
void char_refs(const doc::ParaAttrs& over, Names& chars) {
  const auto each = [&](const auto* list) {
    if (list)
      for (const auto& e : *list) chars.insert(e.style);
  };
  each(over.nested_styles());
  each(over.nested_line_styles());
  each(over.grep_styles());
  put(chars, over.drop_cap_style());
  put(chars, over.bullet_char_style());
  put(chars, over.number_char_style());
}

void item_refs(const doc::Item& item, Wanted& w);

void story_refs(const doc::Story& story, Wanted& w) {
  for (const base::Shared<doc::StoryPiece>& piece : story.pieces()) {
    for (const doc::ParaFormat& f : piece->paras) {
      w.para.insert(f.style);
      char_refs(f.para, w.chars);
    }
    for (const doc::CharRun& run : piece->runs) w.chars.insert(run.format.style);
  }
  for (const auto& [key, table] : story.tables) {
    if (!table->style.empty()) w.table.insert(table->style);
    for (const doc::Cell& cell : table->cells) {
      if (!cell.style.empty()) w.cell.insert(cell.style);
      story_refs(cell.text, w);
    }
  }
  for (const base::Shared<doc::Footnote>& note : story.notes) story_refs(note->text, w);
  for (const base::Shared<doc::Footnote>& note : story.endnotes) story_refs(note->text, w);
  for (const auto& object : story.objects) item_refs(object->item, w);
}

void item_refs(const doc::Item& item, Wanted& w) {
  if (!item.object_style->empty()) w.object.insert(*item.object_style);
  if (const auto* group = item.content.group())
    for (const auto& member : group->items) item_refs(*member, w);
}

/// Follows the names of one kind to the styles the source defines and the target lacks, taking in
/// what each of those names in turn; `refs` adds a style's references to `w`.
template <class List, class Refs, class Style = typename List::value_type>
std::vector<Style> close_over(Names& names, Names& done, const List& source,
                              const auto& target_has, Refs&& refs) {
  std::vector<Style> out;
  while (!names.empty()) {
    const std::string name = *names.begin();
    names.erase(names.begin());
    if (!done.insert(name).second || target_has(name)) continue;
    // The first of a name, as lookups find it.
    for (const Style& s : source)
      if (s.name == name) {
        refs(s);
        out.push_back(s);
        break;
      }
  }
  return out;
}

}  // namespace

void carry_definitions(doc::Document& target, const doc::Styles& styles, const doc::SwatchList& swatches,
                       std::span<const base::Shared<doc::Story>> stories, const doc::ItemList& items) {
  Wanted w;
  for (const base::Shared<doc::Story>& story : stories) story_refs(*story, w);
  for (const base::Shared<doc::Item>& item : items) item_refs(*item, w);

  // Styles: a style of a name the target has is the target's, and so are its references.
  const doc::Styles& have = *target.styles;
  Wanted done;
  doc::Styles brought{};
  // Each pass may name styles of a kind already walked; passes repeat until none is named.
  while (!(w.para.empty() && w.chars.empty() && w.object.empty() && w.table.empty() && w.cell.empty())) {
    for (doc::TableStyle& s : close_over(w.table, done.table, styles.table,
                                         [&](std::string_view n) { return have.table_style(n) != nullptr; },
                                         [&](const doc::TableStyle& s) {
                                           put(w.table, s.based_on);
                                           for (const auto* region : {&s.header, &s.body, &s.footer, &s.left_column,
                                                                      &s.right_column})
                                             put(w.cell, *region);
                                         }))
      brought.table.push_back(std::move(s));
    for (doc::CellStyle& s : close_over(w.cell, done.cell, styles.cell,
                                        [&](std::string_view n) { return have.cell_style(n) != nullptr; },
                                        [&](const doc::CellStyle& s) {
                                          put(w.cell, s.based_on);
                                          put(w.para, s.paragraph_style);
                                        }))
      brought.cell.push_back(std::move(s));
    for (doc::ObjectStyle& s : close_over(w.object, done.object, styles.object,
                                          [&](std::string_view n) { return have.object_style(n) != nullptr; },
                                          [&](const doc::ObjectStyle& s) {
                                            put(w.object, s.based_on);
                                            put(w.para, s.paragraph_style);
                                          }))
      brought.object.push_back(std::move(s));
    for (doc::ParagraphStyle& s : close_over(w.para, done.para, styles.paragraph.items(),
                                             [&](std::string_view n) { return have.para(n) != nullptr; },
                                             [&](const doc::ParagraphStyle& s) {
                                               put(w.para, s.based_on);
                                               put(w.para, s.next_style);
                                               char_refs(s.para, w.chars);
                                             }))
      brought.paragraph.push_back(std::move(s));
    for (doc::CharacterStyle& s : close_over(w.chars, done.chars, styles.character.items(),
                                             [&](std::string_view n) { return have.char_style(n) != nullptr; },
                                             [&](const doc::CharacterStyle& s) { put(w.chars, s.based_on); }))
      brought.character.push_back(std::move(s));
  }

  // Swatches: what the content and the brought styles name, read as the swatch walk reads a
  // document, through a document holding only them; then the bases of tints and the swatches of
  // gradient stops among them.
  std::unordered_set<std::string_view> present;
  for (const color::Swatch& s : *target.swatches) present.insert(s.name);
  std::vector<const color::Swatch*> missing;
  {
    std::unordered_set<std::string_view> seen;
    for (const color::Swatch& s : swatches)
      if (!present.contains(s.name) && seen.insert(s.name).second) missing.push_back(&s);
  }
  std::unordered_set<std::string_view> wanted;
  if (!missing.empty()) {
    doc::Document probe;
    probe.swatches = base::Shared<doc::SwatchList>(doc::SwatchList{});
    probe.styles = base::Shared<doc::Styles>(brought);
    doc::StoryMap texts;
    for (std::size_t i = 0; i < stories.size(); ++i) texts.insert_or_assign(doc::StoryId{i + 1}, stories[i]);
    probe.stories = base::Shared<doc::StoryMap>(std::move(texts));
    doc::Spread spread;
    spread.items = items;
    probe.spreads = base::Shared<doc::SpreadList>(doc::SpreadList{base::Shared<doc::Spread>(std::move(spread))});
    probe.parents = base::Shared<doc::SpreadList>(doc::SpreadList{});
    std::vector<std::string_view> todo;
    for (const color::Swatch* s : missing)
      if (doc::count_swatch_refs(probe, s->name) > 0 && wanted.insert(s->name).second) todo.push_back(s->name);
    while (!todo.empty()) {
      const std::string_view name = todo.back();
      todo.pop_back();
      for (const color::Swatch* s : missing) {
        if (s->name != name) continue;
        const auto want = [&](std::string_view n) {
          if (!present.contains(n) && wanted.insert(n).second) todo.push_back(n);
        };
        if (const auto* tint = std::get_if<color::SwatchTint>(&s->value)) want(tint->base);
        if (const auto* gradient = std::get_if<color::SwatchGradient>(&s->value))
          for (const color::GradientStop& stop : gradient->gradient.stops)
            if (stop.swatch) want(*stop.swatch);
        break;
      }
    }
  }

  if (!(brought.paragraph.empty() && brought.character.empty() && brought.object.empty() && brought.table.empty() &&
        brought.cell.empty())) {
    doc::Styles& into = target.styles_mut();
    for (doc::ParagraphStyle& s : brought.paragraph) into.paragraph.push_back(std::move(s));
    for (doc::CharacterStyle& s : brought.character) into.character.push_back(std::move(s));
    for (doc::ObjectStyle& s : brought.object) into.object.push_back(std::move(s));
    for (doc::TableStyle& s : brought.table) into.table.push_back(std::move(s));
    for (doc::CellStyle& s : brought.cell) into.cell.push_back(std::move(s));
  }
  if (!wanted.empty()) {
    // In the source's order, which is the Swatches panel's.
    std::vector<color::Swatch> add;
    for (const color::Swatch* s : missing)
      if (wanted.contains(s->name)) add.push_back(*s);
    doc::SwatchList& list = target.swatches_mut();
    list.insert(list.end(), std::make_move_iterator(add.begin()), std::make_move_iterator(add.end()));
    // A gradient's stops take the colour of the swatch of their name here, the target's own included.
    target.refresh_gradient_stops();
  }
}

}  // namespace vt::engine::cmd::edit
