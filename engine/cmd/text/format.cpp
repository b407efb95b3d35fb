/*
 * Turns the current selection into stretches of text for commands to change, and looks after the
 * pending typing format the session holds. `format_targets` tries a cell selection, then selected
 * frames, then the text range. The pending format lives in `session.typing_format`, and
 * `typing_format` hands it out just while the selection still matches the one it was made at.
 * `effective_char_format` builds on both: it reads the story's format at a target, then lays a
 * matching pending format over it.
 */
#include "engine/cmd/text/format.h"

#include "base/json.h"

#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/table_grid.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

// A missing story or table gives nullopt, and `format_targets` then falls through to the items or
// the text range. A table that is found but has no owner cell in the range gives an empty list,
// which `format_targets` returns as the final answer.
std::optional<std::vector<Target>> cell_targets(const doc::Document& d, const doc::TableSel& cells) {
  const doc::Story* story = d.story(cells.story);
  if (!story) return std::nullopt;
  const auto it = story->tables.find(cells.table);
  if (it == story->tables.end()) return std::nullopt;
  const doc::Table& table = *it->second;
  std::vector<Target> out;
  for (const auto& [r, c] : table.selected_owners(cells.range)) {
    const doc::Cell* cell = table.cell(r, c);
    // Each target covers its cell whole, from 0 to the text's length. An empty or absent cell
    // becomes 0..0, which later code reads as a caret.
    out.push_back({doc::CellAddr{cells.table, r, c}, cells.story, 0, cell ? cell->text.len() : 0});
  }
  return out;
}

}  // namespace

bool same_text(const doc::TextSel& a, doc::StoryId story, const std::optional<doc::CellAddr>& cell) {
  return a.story == story && a.cell == cell;
}

std::vector<Target> format_targets(const Session& session) {
  const DocState* state = session.active();
  if (!state) return {};
  const doc::Document& d = *state->doc;
  const doc::Selection& s = state->selection;
  if (s.cells)
    if (auto cells = cell_targets(d, *s.cells)) return std::move(*cells);
  if (!s.text) {
    std::vector<Target> out;
    for (const doc::ItemId id : s.items) {
      const doc::Item* item = d.item(id);
      const doc::TextFrame* frame = item ? item->text_frame() : nullptr;
      if (!frame) continue;
      // Several frames can show one story, so a story already listed is passed over. Without this
      // a relative change would reach the same text twice.
      const bool seen = std::ranges::any_of(out, [&](const Target& t) { return t.story == frame->story; });
      if (seen) continue;
      const doc::Story* story = d.story(frame->story);
      out.push_back({std::nullopt, frame->story, 0, story ? story->len() : 0});
    }
    return out;
  }
  const auto [start, end] = s.text->range();
  return {Target{s.text->cell, s.text->story, start, end}};
}

std::vector<Target> format_targets_pub(const Session& session) { return format_targets(session); }

// The pointer refers to the object the session holds, so it must not be used after that object is
// dropped or replaced.
const TypingFormat* typing_format(const Session& session) {
  const DocState* state = session.active();
  const TypingFormat* format = session.typing_format.get();
  if (!state || !format || !state->selection.text) return nullptr;
  const doc::TextSel& now = *state->selection.text;
  if (format->doc_view != state->view_id) return nullptr;
  if (!same_text(format->selection, now.story, now.cell)) return nullptr;
  if (format->selection.range() != now.range()) return nullptr;
  return format;
}

void apply_typing_format(doc::CharAttrs& attrs, const TypingFormat& format) {
  attrs.merge(format.attrs);
  for (const std::string& key : format.cleared) (void)attrs.set_json(key, json::Value(nullptr));
}

std::expected<doc::CharFormat, EngineError> effective_char_format(const Session& session, const Target& target) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Story* story = (*state)->doc->text_story(target.story, target.cell);
  if (!story) return std::unexpected(EngineError::from(doc::DocError::no_such_story(target.story)));
  // A range reports the format at its start even when it is mixed: for 3..8 the format after 3 is
  // read, whatever begins at 5.
  doc::CharFormat out = target.start < target.end ? story->format_after(target.start)
                                                  : story->insert_format_at(target.start);
  if (const TypingFormat* pending = typing_format(session)) {
    const auto [start, end] = pending->selection.range();
    // `typing_format` has compared the pending format with the session's selection, but `target`
    // comes from the caller and may be another place, so it is compared here as well.
    if (same_text(pending->selection, target.story, target.cell) && start == target.start && end == target.end)
      apply_typing_format(out.over, *pending);
  }
  return out;
}

// This reads the held format directly and not through `typing_format`, so one that is out of
// effect for now is renamed too. It can come back into effect when the selection returns, and must
// not name the old swatch then.
void rename_typing_swatch(Session& session, std::string_view from, std::string_view to) {
  const DocState* state = session.active();
  TypingFormat* format = session.typing_format.get();
  if (!state || !format || format->doc_view != state->view_id) return;
  doc::CharAttrs& a = format->attrs;
  if (a.fill() && *a.fill() == from) a.set_fill(std::string(to));
  if (a.stroke() && *a.stroke() == from) a.set_stroke(std::string(to));
  if (a.underline_color() && *a.underline_color() == from) a.set_underline_color(std::string(to));
  if (a.strikethrough_color() && *a.strikethrough_color() == from) a.set_strikethrough_color(std::string(to));
}

void drop_typing_format(Session& session) { session.typing_format.reset(); }

}  // namespace vt::engine::cmd::text
