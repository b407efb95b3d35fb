/*
 * Draws the notes of the active document and runs a command for each button pressed. show fetches
 * the list, then new_note handles the draft at the top and note_group draws one framed block per
 * note. The draft lives in the context's temporary memory between frames. For Split Note, the
 * field id returned by the read-only text leads to its remembered caret, whose character position
 * is converted to a byte offset.
 */
#include "app-ui/panels/notes.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/row_bits.h"
#include "base/json.h"
#include "base/translatable.h"
#include "base/utf8.h"
#include "doc/white_space.h"
#include "engine/session.h"
#include "ui/memory.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::notes {
namespace {

using Json = base::json::Value;
using rows::member_or_null;
using rows::text_of;

// A single key for the draft, which names neither a document nor a note.
ui::MemoryId new_text_key() { return ui::MemoryId::of("new_note_text"); }

/// A member that is a non-negative integer, else none (the field id then goes without it).
std::optional<std::uint64_t> index_of(const Json& note, std::string_view key) {
  // Unsigned values are taken as they are, so those above the signed range survive; signed ones
  // are checked for a minus first. 5 gives 5, while -1, 2.5 and a missing member give none.
  const auto it = note.find(key);
  if (it == note.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  const auto n = it->get<std::int64_t>();
  return n < 0 ? std::nullopt : std::optional<std::uint64_t>(std::uint64_t(n));
}



bool has_text_selection(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  return state && state->selection.text.has_value();
}

// The draft is read at the start and written back at the end of each call. Only a successful
// "note.new" clears it, so a refused note can be tried again without retyping.
void new_note(AppCore& app, ui::Context& ctx) {
  std::string text = ctx.memory().temporary_or(new_text_key(), std::string());
  (void)rows::named_text(ctx, "##new_note_text", text, app.tr(TR_NOOP("Note text")), -1.0f);
  // Trimming applies to the text sent and to the enabled test; the field keeps its spaces, so one
  // typed at the end is not lost.
  const std::string trimmed(doc::trim_white_space(text));
  const std::array<rows::RowButton, 1> row{{{app.tr(TR_NOOP("New Note at Cursor")),
                                             has_text_selection(app) && !trimmed.empty()}}};
  if (rows::buttons(ctx, row, i18n::is_rtl(app.state.language))) {
    auto ran = app.run("note.new", Json{{"text", trimmed}});
    if (ran)
      text.clear();
    else
      app.status_error(TR_NOOP("Notes"), ran.error());
  }
  ctx.memory().set_temporary(new_text_key(), std::move(text));
}

void note_group(AppCore& app, ui::Context& ctx, const Json& note, std::size_t index) {
  ImGui::BeginGroup();
  if (const std::string author = text_of(note, "author"); !author.empty()) rows::hint(ctx, author, 10.5f);
  const std::string text = text_of(note, "text");
  // The field's id is the note's story and id, so its caret follows the note, not its place.
  std::string id = "note_text";
  // Story 4 and id 7 give "note_text", 4 and 7 joined by the separator, which keeps 1 and 12
  // distinct from 11 and 2.
  if (const auto s = index_of(note, "story")) id += "\x1f" + std::to_string(*s);
  if (const auto n = index_of(note, "id")) id += "\x1f" + std::to_string(*n);
  ImGui::PushID(id.c_str());
  const unsigned field = rows::read_only_text(ctx, "##note", text, text);
  ImGui::PopID();
  // The buttons' ids follow the row: two notes of one id still get buttons of their own.
  const ui::scope::Id scoped{int(index)};
  // Must follow the field, whose id it needs. Split Note is enabled only when this holds a value,
  // and its case below dereferences it without another test.
  const std::optional<std::size_t> at = split_point(ctx, field, text);
  const std::array<rows::RowButton, 4> row{{{app.tr(TR_NOOP("Go To"))},
                                            {app.tr(TR_NOOP("Convert to Text"))},
                                            {app.tr(TR_NOOP("Split Note")), at.has_value()},
                                            {app.tr(TR_NOOP("Delete"))}}};
  const std::optional<std::size_t> clicked = rows::buttons(ctx, row, i18n::is_rtl(app.state.language));
  ImGui::EndGroup();
  // EndGroup turns the whole note into one item, so these bounds cover text and buttons alike.
  // They must be read before the Dummy below becomes the last item.
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect({lo.x - 2, lo.y - 2}, {hi.x + 2, hi.y + 2}, ImGui::GetColorU32(ImGuiCol_Border),
                                      3.0f);
  ImGui::Dummy({0.0f, 4.0f});
  if (!clicked) return;
  const Json story = member_or_null(note, "story"), nid = member_or_null(note, "id");
  switch (*clicked) {
    case 0: {
      // With the mark at byte 120, the selection runs from 120 to 123, exactly over the anchor.
      const std::uint64_t anchor = index_of(note, "at").value_or(0);
      (void)app.run("text.select", Json{{"story", story}, {"anchor", anchor}, {"focus", anchor + k_anchor_bytes}});
      break;
    }
    case 1: (void)app.run("note.convertToText", Json{{"story", story}, {"id", nid}}); break;
    case 2: {
      auto ran = app.run("note.split", Json{{"story", story}, {"id", nid}, {"at", *at}});
      if (!ran) app.status_error(TR_NOOP("Notes"), ran.error());
      break;
    }
    default: (void)app.run("note.delete", Json{{"story", story}, {"id", nid}}); break;
  }
}

}  // namespace

std::size_t byte_of_char(std::string_view text, std::size_t chars) noexcept {
  std::size_t pos = 0;
  // In "aéb", two characters are 1 + 2 bytes, so the result is 3.
  for (std::size_t i = 0; i < chars && pos < text.size(); ++i) pos += base::utf8::decode(text, pos).length;
  return pos < text.size() ? pos : text.size();
}

std::optional<std::size_t> split_at(std::string_view text, const ui::FieldCaret& caret) noexcept {
  // The sign is tested before the cast below, where a negative cursor would become a huge offset.
  if (caret.has_selection() || caret.cursor <= 0) return std::nullopt;
  const std::size_t at = byte_of_char(text, std::size_t(caret.cursor));
  // For the four bytes of "aéb", a caret at 2 splits at byte 3, while one at 3 reaches the end and
  // gives none. Empty text never splits.
  if (at >= text.size()) return std::nullopt;
  return at;
}

std::optional<std::size_t> split_point(ui::Context& ctx, unsigned field, std::string_view text) {
  const std::optional<ui::FieldCaret> caret = ui::remembered_caret(ctx, field);
  // A field without a remembered caret has no split point, which leaves its button disabled.
  if (!caret) return std::nullopt;
  return split_at(text, *caret);
}

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1. Asked every frame: a note's text changes with every edit of its story.
  const engine::CmdResult got = app.session.execute("note.list", Json::object());
  // Without a list nothing is drawn, not even the field for a new note.
  if (!got) return;
  // 2.
  new_note(app, ctx);
  // 3.
  ImGui::Separator();
  // An answer that is not an array counts as no notes.
  const bool any = got->is_array() && !got->empty();
  // 4.
  if (!any) {
    rows::hint(ctx, app.tr(TR_NOOP("No notes in this document.")));
    return;
  }
  // 5.
  for (std::size_t i = 0; i < got->size(); ++i)
    if ((*got)[i].is_object()) note_group(app, ctx, (*got)[i], i);
}

void add_body(dock::BodyTable& bodies) { bodies.set("notes", show); }

}  // namespace vt::app_ui::panels::notes
