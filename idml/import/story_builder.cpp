/*
 * Grows a story's text in step with the runs over its bytes and gives a table mark a paragraph of
 * its own. `push_table` leaves a format in `pending_para`; the next non-empty `push` opens that
 * paragraph, or drops the format when its text already starts with a line feed. For line feeds
 * inside the pushed text `push` adds no `paras` entry, so that is left to its caller.
 */
#include "idml/import/story_builder.h"

namespace vt::idml::import {

void StoryBuilder::push(std::string_view t, const doc::CharFormat& f) {
  // 1.
  if (t.empty()) return;
  // 2.
  if (std::optional<doc::ParaFormat> taken = std::exchange(pending_para, std::nullopt)) {
    if (!t.starts_with('\n')) {
      // The exchange has already emptied `pending_para`, so this nested call goes straight to the
      // append and cannot recurse again.
      push("\n", f);
      paras.push_back(std::move(*taken));
    }
  }
  // 3., 4.
  text.append(t);
  if (t != "\n") para_closed = false;
  // 5.
  if (!runs.empty() && runs.back().format == f) runs.back().len += t.size();
  else runs.push_back({t.size(), f});
}

void StoryBuilder::push_table(doc::Table table, const doc::ParaFormat& p, const doc::CharFormat& f) {
  // 1. The paragraph is empty exactly when the text is or ends with its line feed: looking further
  // back would make a story of many paragraphs quadratic.
  if (!text.empty() && text.back() != '\n') {
    pending_para.reset();
    push("\n", f);
    paras.push_back(p);
  }
  // 2.–6.
  pending_para.reset();
  push(doc::mark_bytes(doc::MarkKind::table), f);
  // After "abc" the line feed made a second entry in `paras`, so the table is filed under
  // paragraph 1.
  tables.emplace_back(paras.size() - 1, std::move(table));
  pending_para = p;
  para_closed = false;
}

namespace frame_story {

std::optional<doc::StoryId> find(const doc::ItemList& items, doc::ItemId id) {
  for (const auto& top : items) {
    std::optional<doc::StoryId> found;
    bool met = false;
    top->walk([&](const doc::Item& i) {
      if (met || i.id != id) return;
      met = true;
      if (const doc::TextFrame* tf = i.text_frame()) found = tf->story;
    });
    if (met) return found;
  }
  return std::nullopt;
}

}  // namespace frame_story

bool contains_item(const doc::Item& item, doc::ItemId id) {
  bool met = false;
  item.walk([&](const doc::Item& i) { met = met || i.id == id; });
  return met;
}

}  // namespace vt::idml::import
