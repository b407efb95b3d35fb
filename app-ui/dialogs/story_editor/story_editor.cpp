/*
 * Draws a story as editable text in a window, with paragraph style names on the left, an optional
 * depth ruler and a line where the text stops fitting. Each frame `show` checks that its target
 * still exists, loads the stored text into the widget if it changed, draws, and sends any edit as
 * one replaced byte range. The ruler is a chain: composed lines give running depths, depths give
 * ticks, and tick byte offsets become character indices, then rows, then thinned marks.
 * Composition and stored text describe the state before the current keystroke, so ruler and
 * overset line are left out on a frame that edits.
 */
#include "app-ui/dialogs/story_editor/story_editor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/uchar.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/canvas/rulers.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "base/json.h"
#include "base/shared.h"
#include "base/translatable.h"
#include "base/utf8.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "engine/compose_seams.h"
#include "geom/units.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::story_editor {

// [SECTION] Marks
char32_t mark_symbol(char32_t c) noexcept {
  // One character always maps to one character, so drawing symbols leaves character indices as
  // they are.
  if (c < 0xE000 || c > 0xE012) return c;
  // The page numbers and note references as composition shows them without a page: "#".
  if (c == 0xE000 || c == 0xE007 || c == 0xE008 || c == 0xE00A || c == 0xE00F) return U'#';
  return U'\u25C6';
}

// [SECTION] Counting and measuring
std::size_t word_count(std::u32string_view text) noexcept {
  // A word is counted at its first character, when the previous one was a space or the text began.
  // In "a b" the "a" counts, the space clears `in_word`, and the "b" counts again, giving 2.
  std::size_t words = 0;
  bool in_word = false;
  for (const char32_t c : text) {
    // ASCII, most of any text, without the library's lookup: tab to carriage return and space.
    const bool space = c < 0x80 ? (c == U' ' || (c >= U'\t' && c <= U'\r')) : bool(u_isUWhiteSpace(UChar32(c)));
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

// The intervals never overlap, so ordering by start also orders them by end, which the binary
// search relies on. With {0,10} and {20,30} stored, adding 5 to 25 finds 5 + 5 already seen,
// returns 20 - 10 = 10 and leaves the single interval {0,30}.
double cover(Intervals& covered, double top, double bottom) {
  // Refused before anything is stored: a non-finite end would spoil the order the search needs.
  if (!std::isfinite(top) || !std::isfinite(bottom) || !(bottom > top)) return 0;
  // Lets intervals that meet except for rounding merge into one. It only widens the test for
  // touching; the returned amount uses the exact ends.
  constexpr double slack = 0.000001;
  // Only intervals starting at or before `bottom` can touch it; those ending before `top` are
  // skipped by the search, so the work is the touched intervals, not the column.
  auto first = std::lower_bound(covered.begin(), covered.end(), top - slack,
                                [](const std::pair<double, double>& iv, double at) { return iv.second < at; });
  double seen = 0;
  double lo = top;
  double hi = bottom;
  auto last = first;
  for (; last != covered.end() && last->first <= bottom + slack; ++last) {
    // An interval touched only through the slack would give a tiny negative overlap, hence the
    // floor at 0.
    seen += std::max(0.0, std::min(last->second, bottom) - std::max(last->first, top));
    lo = std::min(lo, last->first);
    hi = std::max(hi, last->second);
  }
  // The erased place is where the merged interval belongs, so the order holds. When nothing was
  // touched, the range is empty and this is a plain insertion.
  const auto at = covered.erase(first, last);
  covered.insert(at, {lo, hi});
  return std::max(0.0, (bottom - top) - seen);
}

// Lines side by side in different columns each add their own depth, while lines overlapping in one
// column add the shared part once. The total runs on from frame to frame.
std::vector<std::pair<std::uint64_t, double>> depth_list(const compose::ComposedStory& story) {
  std::vector<std::pair<std::uint64_t, double>> out;
  double depth = 0;
  for (const compose::FrameText& frame : story.frames) {
    // Covered intervals and the previous line start afresh in each frame, since positions in one
    // frame say nothing about another.
    std::vector<Intervals> columns;
    const compose::Line* prev = nullptr;
    double prev_bottom = 0;
    for (const compose::Line& line : frame.lines) {
      const double bottom = line.baseline + line.descent;
      // A line takes its leading or its own height, whichever is larger. With baseline 100,
      // descent 3, ascent 9 and leading 14 it spans 89 to 103.
      double top = bottom - std::max(line.leading, line.ascent + line.descent);
      // Space between two lines of a column belongs to the lower one: if the line above ended at
      // 85, the span becomes 85 to 103 and adds 18.
      if (prev && prev->column == line.column && prev_bottom < top) top = prev_bottom;
      if (columns.size() <= line.column) columns.resize(std::size_t(line.column) + 1);
      // The gap above the line counts as covered by it, so `cover` takes the widened top.
      depth += cover(columns[line.column], top, bottom);
      // Lines that add no depth are listed too, so every composed line has an entry.
      out.emplace_back(line.start, depth);
      prev = &line;
      prev_bottom = bottom;
    }
  }
  return out;
}

// A line that passes several multiples gives one tick, at the highest. With step 12 and depths 5,
// 12, 13 and 36 the multiples are 0, 1, 1 and 3, so ticks come at 12 and 36 and none at 24.
std::vector<std::pair<std::uint64_t, double>> depth_ticks(std::span<const std::pair<std::uint64_t, double>> depths,
                                                          double step) {
  std::vector<std::pair<std::uint64_t, double>> out;
  if (!std::isfinite(step) || !(step > 0)) return out;
  // Starting at 0 means the top of the story gets no tick.
  double k_prev = 0;
  for (const auto& [offset, depth] : depths) {
    if (!std::isfinite(depth)) continue;
    const double k = std::floor(depth / step);
    if (k > k_prev) {
      out.emplace_back(offset, k * step);
      k_prev = k;
    }
  }
  return out;
}

// One walk through the text serves all offsets, because `pos` and `chars` carry over; that is why
// the offsets must be sorted. An offset past the end counts the whole text.
std::vector<std::size_t> char_offsets(std::string_view text, std::span<const std::uint64_t> sorted) {
  std::vector<std::size_t> out;
  out.reserve(sorted.size());
  std::size_t pos = 0;
  std::size_t chars = 0;
  for (const std::uint64_t offset : sorted) {
    const std::size_t to = std::size_t(std::min<std::uint64_t>(offset, text.size()));
    // An offset inside a multi-byte character steps past that character and so counts it.
    for (; pos < to; ++chars) pos = base::utf8::next_boundary(text, pos);
    out.push_back(chars);
  }
  return out;
}

// The row only moves forward, so unsorted indices would get wrong rows. An index past the last
// character stays on the last row: with rows of 3, 2 and 1 characters, index 3 is on the second
// row and index 6 on the third.
std::vector<std::pair<float, float>> start_rows(std::span<const ui::TextRow> rows, std::span<const std::size_t> sorted) {
  std::vector<std::pair<float, float>> out;
  out.reserve(sorted.size());
  std::size_t row = 0;
  for (const std::size_t index : sorted) {
    if (rows.empty()) {
      out.emplace_back(0.0f, 0.0f);
      continue;
    }
    // A row's characters include its line feed here, so the walk counts each row once.
    while (row + 1 < rows.size() && index >= rows[row].start + rows[row].chars) ++row;
    out.emplace_back(rows[row].top, rows[row].bottom);
  }
  return out;
}

std::vector<std::pair<float, double>> spaced_marks(std::span<const std::pair<float, double>> marks, float gap) {
  std::vector<std::pair<float, double>> out;
  for (const auto& m : marks) {
    if (!out.empty() && std::abs(m.first - out.back().first) <= 0.5f) out.back() = m;
    else if (!out.empty() && m.first - out.back().first < gap) continue;
    else out.push_back(m);
  }
  return out;
}

// The results are indices into `rows`, not positions in the text. Rows made by wrapping are passed
// over because the row before them has no line feed.
std::vector<std::size_t> paragraph_start_offsets(std::span<const ui::TextRow> rows) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (i == 0 || rows[i - 1].line_feed) out.push_back(i);
  return out;
}

// [SECTION] The window
namespace {

// What the window keeps between frames: the widget and the stored text it was loaded from.
struct Held {
  // Held by pointer, so a copy of this struct shares the same widget.
  std::shared_ptr<ui::TextEdit> edit = std::make_shared<ui::TextEdit>();
  std::uint64_t document = 0;
  std::uint64_t story = 0;
  // Held, so that no other document value can take its address while it is compared with.
  std::optional<base::Shared<doc::Document>> value;
  // Raised whenever the stored text changed, so the widget reloads and the words are counted.
  std::uint64_t generation = 0;
  // The generation `words` was counted for; a difference from `generation` means the count is
  // stale.
  std::uint64_t counted = 0;
  std::string text;
  std::size_t words = 0;
};

// Fills the first placeholder, which is 7 characters long; a translation without it comes back
// unchanged.
std::string with_count(std::string_view text, std::size_t count) {
  std::string out(text);
  if (const std::size_t at = out.find("{count}"); at != std::string::npos) out.replace(at, 7, std::to_string(count));
  return out;
}

// Takes 0xRRGGBB and makes it opaque: 0xE62828 becomes red 230, green 40, blue 40.
ImU32 rgb(std::uint32_t c) { return IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 0xFF); }

const engine::DocState* open_document(const AppCore& app, std::uint64_t view_id) {
  for (const engine::DocState* d : app.session.documents())
    if (d->view_id == view_id) return d;
  return nullptr;
}

// May give null, when the session has no cache or no composer cache; `show` then leaves out the
// ruler and the overset marks and stays editable.
compose::SharedComposition composition(AppCore& app, const engine::DocState& d, doc::StoryId story) {
  if (!app.session.cache) return nullptr;
  compose::cache::Cache* cache = engine::composer_cache(*app.session.cache);
  if (!cache) return nullptr;
  return cache->get_current(d.doc, d.revision, story, compose::cache::ShownOn::none());
}

}  // namespace

void show(AppCore& app, ui::Context& ctx) {
  StoryEditorTarget& target = app.story_editor;
  // 1.–4. A closed editor lets go of its text and the document value it held.
  if (!target.shown) {
    ctx.memory().remove(ui::MemoryId::of("story_editor"));
    return;
  }
  // A closed document or a deleted story closes the editor for good, whereas a document merely in
  // the background hides it below and leaves `shown` set, so the window returns with its document.
  if (!open_document(app, target.document)) {
    target.shown = false;
    return;
  }
  if (!visible(app)) return;
  const engine::DocState& d = *app.session.active();
  const doc::StoryId story_id{target.story};
  const doc::Story* story = d.doc->story(story_id);
  if (!story) {
    target.shown = false;
    return;
  }
  if (!ImGui::GetCurrentContext()) return;
  const std::string_view lang = app.state.language;

  Held& held = ctx.memory().temporary_or(ui::MemoryId::of("story_editor"), Held{});
  // A new story, revision or document value may hold other text: take it and its word count.
  const bool other = held.document != target.document || held.story != target.story;
  // Comparing addresses is cheap enough for every frame; the story's text is only extracted when
  // the document value is a different one.
  if (other || !held.value || &held.value->get() != &d.doc.get()) {
    held.document = target.document;
    held.story = target.story;
    held.value = d.doc;
    std::string fresh = story->text();
    // An edit elsewhere in the document brings a new value with the same story text, and then the
    // widget is not reloaded. The test for generation 0 makes the first load count even when the
    // story is empty.
    if (other || held.generation == 0 || fresh != held.text) {
      held.text = std::move(fresh);
      ++held.generation;
    }
  }
  ui::TextEdit& edit = *held.edit;
  // Changes only what is drawn; the text keeps its marks, so they survive an edit beside them.
  edit.set_shown(mark_symbol);
  edit.sync(held.generation, held.text);
  // Words are counted once for each loaded text, not once a frame, and only after the sync has put
  // that text in the widget.
  if (held.counted != held.generation) {
    held.words = word_count(edit.chars());
    held.counted = held.generation;
  }

  // 5.–7.
  const compose::SharedComposition comp = composition(app, d, story_id);
  const bool ruler = app.state.story_editor_depth_ruler;
  // ImGui takes the window's identity from the part after "###", so a changing word count or
  // language does not open a new window.
  const std::string title = fmt::format("{}###story_editor", with_count(i18n::tr(lang, TR_NOOP("Story Editor — {count} words")), held.words));

  // 8.
  ImGui::SetNextWindowSize(ImVec2(560, 520), ImGuiCond_FirstUseEver);
  bool open = true;
  std::optional<ui::TextChange> change;
  if (ImGui::Begin(title.c_str(), &open)) {
    ImGui::BeginChild("scroll", ImVec2(0, 0), false);
    const float points = std::clamp(app.state.story_editor_size, k_min_size, k_max_size);
    // Baked at the whole point nearest, so a size dragged along its slider bakes once a point.
    theme::want_font(ctx, {"proportional", std::round(points)});
    ImFont* font = theme::font(ctx, {"proportional", points});
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The text starts 131 pixels from the left edge, or 165 with the ruler shown.
    const float text_x = origin.x + k_style_column + 1 + (ruler ? k_ruler_column : 0);
    const float width = std::max(20.0f, ImGui::GetContentRegionAvail().x - (text_x - origin.x));
    const ui::Rect area{{text_x, origin.y}, {text_x + width, origin.y + 20 * points}};
    ImGui::SetCursorScreenPos(ImVec2(text_x, origin.y));
    // From here on the widget may be ahead of `held.text` and the composition, which is what
    // `changed` tells the drawing below.
    const bool changed = ui::text_edit(ctx, "story_text", edit, area, font, points);
    const std::vector<ui::TextRow>& rows = edit.rows();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float bottom = rows.empty() ? origin.y : origin.y + rows.back().bottom;
    dl->AddLine(ImVec2(origin.x + k_style_column, origin.y), ImVec2(origin.x + k_style_column, std::max(bottom, area.max.y)),
                ImGui::GetColorU32(ImGuiCol_Separator));
    // 9.
    ImFont* small = theme::font(ctx, {"proportional", 11});
    const std::vector<std::size_t> starts = paragraph_start_offsets(rows);
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    // Both limits are needed: a line break typed in this frame already starts a new row here,
    // while the story has no such paragraph until the edit is written back.
    for (std::size_t i = 0; i < starts.size() && i < story->para_count(); ++i) {
      const float y = origin.y + rows[starts[i]].top;
      // Only the names in view are drawn.
      if (y + 14 < clip.Min.y || y > clip.Max.y) continue;
      const std::string name = rtl::shown(ctx, i18n::style_name(lang, story->para_format(i).style));
      ctx.want_glyphs(name);
      dl->PushClipRect(ImVec2(origin.x, y), ImVec2(origin.x + k_style_column - 4, y + 14), true);
      dl->AddText(small, 11, ImVec2(origin.x + 2, y), ImGui::GetColorU32(ImGuiCol_TextDisabled), name.c_str());
      dl->PopClipRect();
    }
    // 10.–11.
    const bool overset = comp && comp->overset && !changed;
    float overset_y = bottom;
    if (overset) {
      // The composition gives a byte position; the widget's rows are found by character.
      const std::size_t index = ui::char_of_byte(held.text, std::size_t(*comp->overset));
      if (!rows.empty()) overset_y = origin.y + rows[edit.row_of(index)].top;
      const float left = ruler ? origin.x + k_style_column + 1 : text_x;
      dl->AddLine(ImVec2(left, overset_y), ImVec2(text_x + width, overset_y), rgb(k_overset_rgb), 1.5f);
    }
    if (ruler && comp && !changed) {
      const float rx = origin.x + k_style_column + 1;
      dl->AddRectFilled(ImVec2(rx, origin.y), ImVec2(rx + k_ruler_column, overset_y), ImGui::GetColorU32(ImGuiCol_FrameBg));
      const geom::Unit unit = d.doc->settings.vertical_units;
      // The step comes from the document's vertical ruler at scale 1, and labels are converted
      // from points to the same unit.
      const auto ticks = depth_ticks(depth_list(*comp), geom::ruler_ticks(unit, 1.0).step);
      std::vector<std::uint64_t> offsets;
      for (const auto& t : ticks) offsets.push_back(t.first);
      const std::vector<std::size_t> indices = char_offsets(held.text, offsets);
      const auto spans = start_rows(rows, indices);
      std::vector<std::pair<float, double>> marks;
      // A mark sits at the bottom of its row, because the depth includes the line itself.
      for (std::size_t i = 0; i < ticks.size(); ++i) marks.emplace_back(origin.y + spans[i].second, ticks[i].second);
      ImFont* tiny = theme::font(ctx, {"proportional", 9});
      for (const auto& [y, depth] : spaced_marks(marks)) {
        dl->AddLine(ImVec2(rx + k_ruler_column - 8, y), ImVec2(rx + k_ruler_column, y), ImGui::GetColorU32(ImGuiCol_Text));
        const std::string label = canvas::rulers::fmt_tick(geom::from_pt(unit, depth));
        dl->AddText(tiny, 9, ImVec2(rx + 2, y - 1 - 9), ImGui::GetColorU32(ImGuiCol_TextDisabled), label.c_str());
      }
    }
    // Lines and text put straight on the draw list take no layout space, so the cursor is moved
    // below them and an empty item placed to extend the scroll area.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, std::max(bottom, area.max.y)));
    ImGui::Dummy(ImVec2(1, 1));
    if (comp && comp->overset) {
      ImGui::Dummy(ImVec2(1, 6));
      ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(rgb(k_overset_rgb)), "%s",
                         rtl::Shown(ctx, i18n::tr(lang, TR_NOOP("OVERSET"))).c_str());
      ImGui::SameLine();
      // The minimum keeps the unsigned subtraction from wrapping when an edit has just made the
      // text shorter than the overset position. With 100 characters and overset at 80 the rest is
      // 20; cut to 70 characters, it is 0.
      const std::size_t rest = held.edit->chars().size() - std::min(held.edit->chars().size(), ui::char_of_byte(held.text, std::size_t(*comp->overset)));
      const std::string note = with_count(i18n::tr(lang, TR_NOOP("{count} characters don't fit")), rest);
      // Right-to-left rows are broken before they are put in display order, so they read in turn.
      const ui::scope::StyleColor muted(ImGuiCol_Text, ImGui::GetColorU32(ImGuiCol_TextDisabled));
      rtl::wrapped(ctx, note);
    }
    ImGui::EndChild();
    // 12. The widget was synced to the stored text before the edit, so the diff is against it.
    if (changed && !edit.read_only()) change = ui::byte_diff(held.text, edit.text());
  }
  // ImGui wants this call even when the window is collapsed and its contents were skipped.
  ImGui::End();
  // Runs after all drawing, since the command may replace the document state the references above
  // point into. If it is refused, the stored text stays as it was and the next edit is compared
  // with that.
  if (change) {
    // The range is in bytes of the stored text: typing at the end of a 5-byte story sends start 5,
    // end 5 and the new characters.
    const base::json::Value params{{"story", target.story}, {"start", change->start}, {"end", change->end}, {"text", change->text}};
    (void)app.run("story.replaceRange", params);
  }
  // 13.
  if (!open) target.shown = false;
}

}  // namespace vt::app_ui::story_editor
