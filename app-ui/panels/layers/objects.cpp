/*
 * Draws the object rows of the Layers panel and turns clicks, drags and edits on them into queued
 * commands or changes of view state. object_rows walks a list of items from its end, object_row
 * lays out and handles one of them, and an open group sends the walk into its children. A row out
 * of sight is still laid out and listed, but neither drawn nor asked for input. Open groups, click
 * times, the drag and the rename in progress pass from frame to frame through the context's
 * temporary memory. Names shown and names first offered for renaming both come from item_label.
 */
#include "app-ui/panels/layers/objects.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/story.h"
#include "doc/white_space.h"
#include "ui/access.h"
#include "ui/field.h"
#include "ui/interact.h"
#include "ui/memory.h"

namespace vt::app_ui::panels::layers {
namespace {

using Json = base::json::Value;

constexpr float k_indent = 14.0f;
constexpr float k_label_size = 11.0f;

// [SECTION] Story excerpts

/// Marks (private use), controls and C1 controls read as blanks.
char32_t normalised(char32_t c) noexcept {
  // A blank ends a word, so a mark between two letters splits them into two words. The line feed
  // between paragraphs is below 0x20 and separates words in the same way.
  if ((c >= 0xE000 && c <= 0xF8FF) || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return U' ';
  return c;
}

/// The story's characters in order, a line feed between paragraphs, read piece by piece without
/// copying the text out.
class StoryChars {
 public:
  // Keeps a reference, so the story must outlive the reader and stay unchanged while it reads. A
  // story without paragraphs leaves the text empty, and the first call of next answers false.
  explicit StoryChars(const doc::Story& story) : story_(story) {
    if (story_.para_count() > 0) text_ = story_.para_text(0);
  }
  /// The next character and its bytes; false at the end.
  bool next(char32_t& c, std::string_view& bytes) {
    // The line feed comes from moving on to the next paragraph, so none follows the last one.
    // Paragraphs "ab" and "" give a, b and a line feed, then the end; further calls keep answering
    // false.
    while (pos_ >= text_.size()) {
      if (para_ + 1 >= story_.para_count()) return false;
      ++para_;
      text_ = story_.para_text(para_);
      pos_ = 0;
      c = U'\n';
      bytes = "\n";
      return true;
    }
    const base::utf8::Decoded d = base::utf8::decode(text_, pos_);
    c = d.code_point;
    bytes = text_.substr(pos_, d.length);
    pos_ += d.length;
    return true;
  }

 private:
  const doc::Story& story_;
  std::size_t para_ = 0;
  std::size_t pos_ = 0;
  std::string_view text_;
};

/// The next word of the normalised text, read up to `limit` characters (one more tells that it
/// is longer): its first bytes and whether it ended within the limit. None when no word is left.
struct Word {
  std::string text;
  std::size_t chars = 0;
  bool whole = false;
};
// Skips leading blanks, then collects up to the next blank, which is consumed. "frames " with a
// limit of 6 gives a whole "frames"; with a limit of 3 it gives "fra", not whole. With a limit of
// 0 the answer is an empty word if text is left and none otherwise, which story_excerpt uses as a
// test.
std::optional<Word> next_word(StoryChars& in, std::size_t limit) {
  char32_t c = 0;
  std::string_view bytes;
  do {
    if (!in.next(c, bytes)) return std::nullopt;
    c = normalised(c);
  } while (doc::is_white_space(c));
  Word w;
  for (;;) {
    if (w.chars == limit) return w;  // a character more than the limit is waiting: not whole
    // The story's own bytes can be taken, since a character that normalised changes becomes a
    // blank and does not get here.
    w.text.append(bytes);
    ++w.chars;
    if (!in.next(c, bytes)) break;
    c = normalised(c);
    if (doc::is_white_space(c)) break;
  }
  w.whole = true;
  return w;
}

// [SECTION] Row drawing

struct Painting {
  ui::Painter& painter;
  const theme::Tokens& tokens;
};

float centred_text_y(ui::Painter& painter, const ui::Rect& row, float size, std::string_view text) {
  // An empty text is measured as "X" to get the height of a line.
  const float h = painter.measure_text(size, text.empty() ? std::string_view("X") : text).y;
  return (row.min.y + row.max.y - h) / 2.0f;
}

// The span must be sorted by id, or the binary search misses entries.
bool contains_sorted(std::span<const doc::ItemId> sorted, doc::ItemId id) {
  return std::binary_search(sorted.begin(), sorted.end(), id);
}

Queued select_command(doc::ItemId id, bool add) {
  return {"selection.set", Json{{"ids", Json::array({id.value})}, {"add", add}}};
}

/// The name a rename starts from: the item's, else its label without the angle brackets.
std::string rename_start(const doc::Document& doc, const doc::Item& item) {
  if (!item.name.empty()) return item.name.str();
  std::string label = item_label(doc, item);
  // Strips the brackets at both ends and keeps the rest, an ellipsis included: "<Layout…>" gives
  // "Layout…". For "<>" `first` is 1 and `last` is 0, so the length is 0 and the result empty.
  const std::size_t first = label.find_first_not_of('<');
  if (first == std::string::npos) return {};
  const std::size_t last = label.find_last_not_of('>');
  return label.substr(first, last + 1 - first);
}

/// One object row (steps 1 to 10); answers whether it lists its members.
bool object_row(ui::Context& ctx, Painting& p, RowsFrame& f, std::span<const doc::Item* const> items,
                const doc::Item& item, RowKind kind, std::optional<doc::ItemId> group, std::size_t depth,
                std::vector<Row>& rows, Queue& queue) {
  const doc::ItemId id = item.id;
  const IdSource source{"item", id.value};
  const float d = static_cast<float>(depth);
  // A group at the depth limit counts as not expandable, which also ends the recursion in
  // object_rows.
  const bool expandable = !item.children().empty() && depth < k_max_depth && item.extras->states.empty();
  const bool* stored_open = ctx.memory().temporary<bool>(group_open_key(id));
  const bool open = expandable && stored_open && *stored_open;
  // 1.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  // Reserved before the early return below, so rows out of sight still take their height and the
  // scroll range stays right.
  ImGui::Dummy({width, k_row_height});
  const ui::Rect row{{at.x, at.y}, {at.x + width, at.y + k_row_height}};
  const bool selected = contains_sorted(f.selected_sorted, id);
  // A group is highlighted without being selected itself when it is the top-level object of
  // something selected inside it.
  const bool highlighted = selected || contains_sorted(f.tops_sorted, id);
  // 2. Scrolled into view even when it lies outside the visible range, where it is not drawn.
  if (highlighted && f.revealed && !f.scrolled) {
    // `scrolled` is shared through a reference, so the first highlighted row wins and later ones
    // do not pull the view away.
    ImGui::SetScrollHereY(0.5f);
    f.scrolled = true;
  }
  // 10.
  rows.push_back({kind, group, id, row, f.layer, f.layer_index, row.max.y, f.refuses});
  // Answers `open` and not false, because members of a group above the visible range may
  // themselves be in view.
  if (row.max.y < f.visible_top || row.min.y > f.visible_bottom) return open;

  const ui::Response r = ui::interact(ctx, part_id("row", source), row, ui::Sense::clicks_and_drags());
  if (highlighted) p.painter.fill_rect(row, p.tokens.selected_bg);
  else if (r.hovered) p.painter.fill_rect(row, p.tokens.hover_bg);
  // 3.
  const EyeLockClicks cells =
      eye_lock(ctx, p.painter, f.language, row, !item.hidden, item.locked, !f.layer_visible, source);
  // 4.
  bool toggled = false;
  if (expandable) {
    // Each level shifts the triangle and the label by 14. At depth 2 the triangle spans 86 to 100
    // from the row's left edge and the label starts at 102.
    const ui::Rect tri{{row.min.x + 58.0f + k_indent * d, row.min.y}, {row.min.x + 72.0f + k_indent * d, row.max.y}};
    disclosure(p.painter, tri, open, p.tokens.icon);
    toggled = ui::interact(ctx, part_id("gtri", source), tri, ui::Sense::clicks()).clicked;
  }
  // 5.
  const std::string label = item_label(f.doc, item);
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = label, .selected = selected});
  // 6.
  bool renaming = false;
  if (const Rename* rename = ctx.memory().temporary<Rename>(rename_key()); rename && rename->item == id) {
    renaming = true;
    const ui::Rect field{{row.min.x + 72.0f + k_indent * d, row.min.y + 3.0f}, {row.max.x - 28.0f, row.max.y - 3.0f}};
    const RenameOutcome out = rename_field(ctx, field);
    if (f.shown) f.shown->push_back({fmt::format("rename:{}", id.value), field});
    // An unnamed item starts from its generated label. Left as it is, that label comes back as
    // cancelled, so it does not become a real name.
    if (out.kind == RenameOutcome::Kind::committed && out.name != item.name.str())
      queue.push_back({"object.rename", Json{{"id", id.value}, {"name", out.name}}});
    // Once the rename has ended, the label is painted again in this same frame.
    renaming = out.kind == RenameOutcome::Kind::editing;
  }
  if (!renaming) {
    const ui::Rect clip{{row.min.x, row.min.y}, {row.max.x - 26.0f, row.max.y}};
    const ui::ClipScope clipped(p.painter, clip);
    p.painter.text({row.min.x + 74.0f + k_indent * d, centred_text_y(p.painter, row, k_label_size, label)},
                   k_label_size, item.hidden ? p.tokens.text_muted : p.tokens.text,
                   rtl::Shown(ctx, label).view());
  }
  // 7.
  const ui::Response square =
      selection_square(ctx, p.painter, f.language, row, f.colour, selected, true, source);
  // 8.
  if (r.dragged && !f.dragging && ImGui::IsMouseDragging(ImGuiMouseButton_Left) &&
      !ctx.memory().temporary<LayersDrag>(drag_key())) {
    // Reached once per drag, since a stored drag blocks another. Dragging a selected row takes the
    // selected items of this same list, in list order; selected items in other groups or layers
    // stay out. Dragging an unselected row takes it alone and leaves the selection as it is.
    LayersDrag drag{LayersDrag::Kind::objects, {}, group, {}};
    if (selected) {
      for (const doc::Item* sibling : items)
        if (contains_sorted(f.selected_sorted, sibling->id)) drag.ids.push_back(sibling->id);
    } else {
      drag.ids.push_back(id);
    }
    ctx.memory().set_temporary(drag_key(), std::move(drag));
  }
  // `f.dragging` may not be set yet in the frame that starts the drag, hence the second test.
  if (r.dragged && (f.dragging || ImGui::IsMouseDragging(ImGuiMouseButton_Left))) drag_label(ctx, label);
  // 9. A release that ends a drag is no click.
  if (cells.eye) {
    // The chain gives one action at most: a click on the eye, the lock or the triangle does not
    // also select the row.
    queue.push_back({"object.setFlags", Json{{"ids", Json::array({id.value})}, {"hidden", !item.hidden}}});
  } else if (cells.lock) {
    queue.push_back({"object.setFlags", Json{{"ids", Json::array({id.value})}, {"locked", !item.locked}}});
  } else if (toggled) {
    // View state, so it is written directly and not queued. `open` was read earlier, so the
    // members appear or vanish from the next frame.
    ctx.memory().set_temporary(group_open_key(id), !open);
  } else if ((square.clicked || r.clicked) && !f.dragging) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool modifier = io.KeyShift || io.KeyCtrl;
    double* last = ctx.memory().temporary<double>(last_click_key(id));
    // The earlier time is copied out before the next line stores the new one under the same key.
    const std::optional<double> previous = last ? std::optional(*last) : std::nullopt;
    ctx.memory().set_temporary(last_click_key(id), f.now);
    const bool only_this = (f.selection.size() == 1 && f.selection.front() == id) || f.single_top == id;
    const SecondClick click{square.clicked, modifier, f.double_press, previous, f.now, f.double_click_delay, only_this};
    if (starts_rename(click)) start_rename(ctx, id, rename_start(f.doc, item));
    else queue.push_back(select_command(id, modifier));
  }
  return open;
}

}  // namespace

// [SECTION] Labels

std::optional<std::string> story_excerpt(const doc::Story& story) {
  StoryChars in(story);
  // The first word always, cut to the excerpt's length.
  std::optional<Word> word = next_word(in, k_excerpt_chars);
  if (!word) return std::nullopt;
  // A first word of 30 characters is cut to 24 and counts as left-out text, which skips the loop
  // below.
  std::string taken = std::move(word->text);
  std::size_t chars = word->chars;
  bool more = !word->whole;
  // Each further word while it fits with its blank; the first that does not ends the taking.
  while (!more && chars + 1 < k_excerpt_chars) {
    // The limit is the room left after the separating blank. For "Layout frames carry threaded",
    // 19 characters are taken after "carry", so 4 remain; "threaded" does not fit and the result
    // is "<Layout frames carry…>".
    word = next_word(in, k_excerpt_chars - chars - 1);
    if (!word) break;
    if (!word->whole) {
      more = true;
      break;
    }
    taken += ' ';
    taken += word->text;
    chars += 1 + word->chars;
  }
  // The loop can also stop because the excerpt is full, with no word known to be left out. Asking
  // for a word of no characters finds out whether text follows, so a story that fits exactly gets
  // no ellipsis.
  if (!more && next_word(in, 0)) more = true;
  return fmt::format("<{}{}>", taken, more ? "\u2026" : "");
}

// A step that yields nothing falls through to the next: a frame whose story is absent or holds no
// word ends at the default label.
std::string item_label(const doc::Document& doc, const doc::Item& item) {
  // 1.
  if (!item.name.empty()) return item.name.str();
  // 2.
  if (const doc::TextFrame* frame = item.text_frame())
    if (const doc::Story* story = doc.story(frame->story))
      if (std::optional<std::string> excerpt = story_excerpt(*story)) return std::move(*excerpt);
  // 3.
  if (const doc::Graphic* graphic = item.graphic()) {
    // An asset that is not found, or whose name is blank, also leaves the item its default label.
    const auto found = doc.assets->find(graphic->asset);
    if (found != doc.assets->end()) {
      const std::string_view name = doc::trim_white_space(found->second->name);
      if (!name.empty()) return fmt::format("<{}>", name);
    }
  }
  // 4.
  return std::string(item.default_label());
}

// [SECTION] Rename

bool starts_rename(const SecondClick& c) noexcept {
  if (c.on_square || c.modifier || c.double_clicked || !c.previous || !c.only_this_selected) return false;
  // Both bounds are strict. With a delay of 0.3 and the window of 1.5, a second click after 0.8
  // seconds starts a rename, while one after 0.2 or after 1.5 does not.
  const double since = c.now - *c.previous;
  return since > c.double_click_delay && since < k_rename_window;
}

ui::MemoryId rename_key() noexcept { return ui::MemoryId::of("layers_rename"); }

void start_rename(ui::Context& ctx, doc::ItemId item, std::string text) {
  // The text is stored twice: one copy is edited, the other stays as the measure of whether
  // anything changed.
  ctx.memory().set_temporary(rename_key(), Rename{item, text, text});
}

RenameOutcome rename_field(ui::Context& ctx, ui::Rect rect) {
  Rename* held = ctx.memory().temporary<Rename>(rename_key());
  if (!held || !ui::in_pass(ctx)) return {RenameOutcome::Kind::cancelled, {}};
  // Works on a copy, which stays usable after the entry is removed below and is written back while
  // editing goes on.
  Rename rename = *held;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // The item's id goes into the field's id, so a rename of another item is a different field to
  // ImGui and does not take over the previous one's editing state.
  ImGui::PushOverrideID(ImHashData(&rename.item.value, sizeof rename.item.value, ImGui::GetID("layers_rename")));
  // Must be taken inside the pushed id and with the same name as the field below, or the focus
  // tests would look at another widget.
  const ImGuiID field = ImGui::GetID("##field");
  // Asking for the focus again in the frame after it went (Return, a click elsewhere) would take
  // it back before the loss is seen.
  const bool had_focus = g.ActiveId == field;
  const bool just_lost = g.ActiveIdPreviousFrame == field && !had_focus;
  // The field lies over a row already laid out, so the cursor is put back afterwards and the rows
  // below do not shift.
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({rect.min.x, rect.min.y});
  ImGui::SetNextItemWidth(std::max(1.0f, rect.width()));
  if (!had_focus && !just_lost) ImGui::SetKeyboardFocusHere();
  (void)rtl::text_field(ctx, "##field", rename.edited);
  // Refers to the last item, so nothing may be drawn between the field and this call.
  const bool lost = ImGui::IsItemDeactivated();
  ImGui::SetCursorScreenPos(cursor);
  ImGui::PopID();
  // 1.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
    ctx.memory().remove(rename_key());
    return {RenameOutcome::Kind::cancelled, {}};
  }
  // 2.
  if (lost) {
    ctx.memory().remove(rename_key());
    // Blanks added or removed at the ends are no change. Clearing a text that was not blank is
    // one, and commits an empty name.
    const std::string_view edited = doc::trim_white_space(rename.edited);
    if (edited != doc::trim_white_space(rename.start)) return {RenameOutcome::Kind::committed, std::string(edited)};
    return {RenameOutcome::Kind::cancelled, {}};
  }
  // 3.
  ctx.memory().set_temporary(rename_key(), std::move(rename));
  return {};
}

ui::MemoryId group_open_key(doc::ItemId item) noexcept { return ui::MemoryId::of("group_open").with(item.value); }
ui::MemoryId last_click_key(doc::ItemId item) noexcept {
  return ui::MemoryId::of("layers_last_click").with(item.value);
}

// [SECTION] Rows

void object_rows(ui::Context& ctx, ui::Painter& painter, RowsFrame& frame, std::span<const doc::Item* const> items,
                 RowKind kind, std::optional<doc::ItemId> group, std::size_t depth, std::vector<Row>& rows,
                 Queue& queue) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  Painting p{painter, tokens};
  // Counting down this way suits the unsigned index and an empty list: the test comes before the
  // decrement takes effect in the body.
  for (std::size_t k = items.size(); k-- > 0;) {
    const doc::Item& item = *items[k];
    // An index and not a reference, since the recursion appends to `rows` and may move its
    // elements.
    const std::size_t own = rows.size();
    if (!object_row(ctx, p, frame, items, item, kind, group, depth, rows, queue)) continue;
    // 11.
    std::vector<const doc::Item*> members;
    members.reserve(item.children().size());
    for (const auto& child : item.children()) members.push_back(&*child);
    object_rows(ctx, painter, frame, members, RowKind::member, item.id, depth + 1, rows, queue);
    // After the recursion the last entry is the lowest row listed under this group, at whatever
    // level. A group row ending at 120 whose last member row ends at 160 gets the bottom 160.
    const Row& last = rows.back();
    rows[own].bottom = std::max({rows[own].bottom, last.rect.max.y, last.bottom});
  }
}

}  // namespace vt::app_ui::panels::layers
