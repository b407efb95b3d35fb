#include "textimport/word/import.h"

#include <charconv>
#include <set>
#include <string>

#include "doc/mark_records.h"
#include "format/archive.h"
#include "textimport/ooxml/package.h"
#include "textimport/ooxml/styles.h"
#include "textimport/ooxml/tree.h"
#include "textimport/word/body.h"

namespace vt::textimport::word {

namespace {

ImportError unreadable(std::string reason) {
  return ImportError{ImportError::Kind::unreadable, std::move(reason)};
}

/// The part's tree; none when it is absent; the failure when it cannot be read or parsed.
std::expected<std::optional<ooxml::Tree>, std::string> tree_of(format::Archive& archive,
                                                               std::string_view name, std::uint64_t cap) {
  auto text = ooxml::part_capped(archive, name, cap);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<ooxml::Tree>{};
  auto tree = ooxml::parse(std::move(**text), name);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return std::optional(std::move(*tree));
}

/// A signed whole number of at least 1: an optional sign and decimal digits, no spaces.
bool note_id(std::string_view id) {
  if (id.starts_with('+') || id.starts_with('-')) {
    if (id.front() == '-') return false;
    id.remove_prefix(1);
  }
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), v);
  return !id.empty() && ec == std::errc{} && end == id.data() + id.size() && v >= 1;
}

void collect(const doc::Story& story, std::set<std::string, std::less<>>& paras,
             std::set<std::string, std::less<>>& chars) {
  for (const doc::ParaFormat& f : story.para_formats()) paras.insert(f.style);
  for (const doc::CharRun& r : story.runs()) chars.insert(r.format.style);
}

}  // namespace

ImportResult import(std::span<const std::uint8_t> bytes) {
  // 1.
  auto archive = format::Archive::open(bytes);
  if (!archive) return std::unexpected(unreadable(archive.error()));
  // 2.
  auto document = tree_of(*archive, "word/document.xml", ooxml::k_part_cap);
  if (!document) return std::unexpected(unreadable(std::move(document.error())));
  if (!*document) return std::unexpected(unreadable("no word/document.xml (not a Word document)"));
  // 3.
  ooxml::Ctx ctx;
  // 4. Before any other warning, outside the once-only list.
  auto numbering = tree_of(*archive, "word/numbering.xml", k_numbering_cap);
  if (!numbering)
    ctx.warnings.push_back(
        "The Word file's list definitions could not be read: lists were imported as plain paragraphs.");
  else if (*numbering)
    ctx.numbering = ooxml::Numbering::parse((*numbering)->root());
  // 5.
  auto styles = tree_of(*archive, "word/styles.xml", ooxml::k_part_cap);
  if (!styles) return std::unexpected(unreadable(std::move(styles.error())));
  ooxml::StyleTable table;
  if (*styles) table = ooxml::read_styles(ctx, (*styles)->root());
  // 6.
  auto footnotes = tree_of(*archive, "word/footnotes.xml", ooxml::k_part_cap);
  if (!footnotes) return std::unexpected(unreadable(std::move(footnotes.error())));
  if (*footnotes)
    (*footnotes)->root().els([&](ooxml::El el) {
      if (el.name() != "footnote") return;
      const auto id = el.attr("id");
      if (id && note_id(*id)) ctx.footnotes.insert_or_assign(std::string(*id), el);
    });
  // 7.
  const std::optional<ooxml::El> body = (*document)->root().child("body");
  if (!body) return std::unexpected(unreadable("no document body"));
  // 8.
  Imported imported;
  StoryBuilder built;
  blocks(ctx, *body, built, true);
  // The parts' trees are read no more: they go before the tables' cells are made.
  ctx.footnotes.clear();
  document->reset();
  footnotes->reset();
  imported.story = std::move(built).finish();
  imported.story.end_paragraphs_at_breaks();
  // 9.
  std::set<std::string, std::less<>> para_names;
  std::set<std::string, std::less<>> char_names;
  collect(imported.story, para_names, char_names);
  for (const auto& note : imported.story.notes) collect(note->text, para_names, char_names);
  // 10.
  imported.para_styles = ooxml::used_styles(table.para, para_names);
  imported.char_styles = ooxml::used_styles(table.chars, char_names);
  imported.warnings = std::move(ctx.warnings);
  return imported;
}

}  // namespace vt::textimport::word
