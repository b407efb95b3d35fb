#pragma once
// What a story's text grows into while the story reader walks it: the text, the runs over its
// bytes and one paragraph format per paragraph, kept in step with every push, and the records
// whose marks the walk pushes. Also the two lookups over page items the threading needs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/item.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/table_grid.h"

namespace vt::idml::import {

struct StoryBuilder {
  /// The one empty run's format when the story ends without runs.
  doc::CharFormat base_format;
  /// The format of the paragraph that starts after a table, unless the next text starts one.
  std::optional<doc::ParaFormat> pending_para;
  std::string text;
  /// Never empty: the last entry is the paragraph being built.
  std::vector<doc::ParaFormat> paras;
  std::vector<doc::CharRun> runs;
  /// Each table with the index of the paragraph holding its mark.
  std::vector<std::pair<std::size_t, doc::Table>> tables;
  std::vector<doc::Story> notes;
  /// (`Self`, name) of each text anchor.
  std::vector<std::pair<std::string, std::string>> anchors;
  std::vector<doc::IndexRef> index_refs;
  /// (`Self`, applied format) of each cross-reference source.
  std::vector<std::pair<std::string, std::string>> xref_sources;
  std::vector<doc::AnchoredObject> anchored;
  /// While the last paragraph format is provisional: the next paragraph range replaces it.
  bool para_closed = true;

  explicit StoryBuilder(doc::ParaFormat first) { paras.push_back(std::move(first)); }

  /// Appends the text in the format; an empty text changes nothing.
  void push(std::string_view t, const doc::CharFormat& f);
  /// Appends the table's mark alone in a paragraph of its own, in format `p` where it opens one.
  void push_table(doc::Table table, const doc::ParaFormat& p, const doc::CharFormat& f);
};

namespace frame_story {
/// The story of the text frame with that id among the items' trees; none for another item or an
/// id found nowhere.
[[nodiscard]] std::optional<doc::StoryId> find(const doc::ItemList& items, doc::ItemId id);
}  // namespace frame_story

/// Whether the item or any item below it has the id.
[[nodiscard]] bool contains_item(const doc::Item& item, doc::ItemId id);

}  // namespace vt::idml::import
