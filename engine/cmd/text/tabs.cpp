/*
 * Reads, edits and stores the tab stops of a paragraph style or of the selection. Each editing
 * command turns its parameters into a list operation and hands it to edit, which takes the list
 * from current, runs the operation on a copy, has the result checked and writes the whole list
 * back. The list operations know nothing of sessions or JSON and refuse with plain text, to which
 * edit adds the command id. repeat relies on the list being sorted by position. column_of finds
 * the composed column whose width get reports and repeat uses as its default bound.
 */
#include "engine/cmd/text/tabs.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "compose/composed.h"
#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/text/format.h"
#include "engine/cmd/text/text.h"
#include "engine/compose_seams.h"
#include "engine/session.h"

namespace vt::engine::cmd::tabs {
namespace json = base::json;
using text::Target;

namespace {

constexpr std::string_view k_index_reason = "`index`: a tab stop number from 0";
constexpr std::string_view k_position_reason = "`position`: a number of points";
constexpr std::string_view k_align_reason = "`align`: left, center, right or char";

// The comparison is strict: stops at 72 and 72.005 are one position, stops at 72 and 72.02 are
// two.
bool same_position(double a, double b) { return std::abs(a - b) < k_same_position; }

std::string no_stop(std::size_t index) { return fmt::format("no tab stop {}", index); }

/// The first stop at exactly `position`.
std::optional<std::size_t> index_of(const TabList& list, double position) {
  // Exact comparison is right here because callers look for the very value they have just stored;
  // the tolerance could find a neighbour instead.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].position == position) return i;
  return std::nullopt;
}

std::expected<std::size_t, EngineError> index_param(const json::Value& params, std::string_view id) {
  // A missing index, one of the wrong type and parameters that are no object all end in the same
  // refusal. Whether the index lies within the list is left to the list operation, which has the
  // list.
  if (params.is_object())
    if (const auto it = params.find("index"); it != params.end() && is_index(*it)) return it->get<std::size_t>();
  return std::unexpected(bad(id, k_index_reason));
}

/// A JSON string under the key; other types count as absent.
std::optional<std::string> text_at(const json::Value& params, std::string_view key) { return str_param(params, key); }

/// "align" when it is a string (then it must name an alignment); absent otherwise.
std::expected<std::optional<doc::TabAlign>, EngineError> optional_align(const json::Value& params, std::string_view id) {
  if (!params.is_object()) return std::nullopt;
  const auto it = params.find("align");
  if (it == params.end() || !it->is_string()) return std::nullopt;
  auto align = align_value(*it, id);
  if (!align) return std::unexpected(std::move(align.error()));
  return *align;
}

// An absent key, or one that holds no string, gives an empty optional and no error, which change
// takes as "leave as it is". A string that is there must pass the check, whose refusal carries the
// command id.
std::expected<std::optional<std::string>, EngineError> optional_text(
    const json::Value& params, std::string_view key, std::string_view id,
    std::expected<std::string, EngineError> (*check)(std::string_view, std::string_view)) {
  const std::optional<std::string> given = text_at(params, key);
  if (!given) return std::nullopt;
  auto checked = check(*given, id);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return std::move(*checked);
}

// Stands in for a composed column: the first column of the first page, if it is wider than
// k_min_column_width, else k_default_width. A document without pages gets the constant too.
double page_default_width(const doc::Document& d) {
  if (const doc::Page* page = d.page(0)) {
    const std::vector<geom::Rect> columns = page->column_rects();
    if (!columns.empty() && columns.front().x1 - columns.front().x0 > k_min_column_width)
      return columns.front().x1 - columns.front().x0;
  }
  return k_default_width;
}

// Looks only at the first frame: when that frame has no columns the result is empty, even if later
// frames have some.
std::optional<Column> first_column(const compose::ComposedStory& c) {
  if (c.frames.size() == 0 || c.frames[0].columns.empty()) return std::nullopt;
  return Column{c.frames[0].frame, c.frames[0].columns.front()};
}

json::Value rect_json(const geom::Rect& r) { return json::Value::array({r.x0, r.y0, r.x1, r.y1}); }

// [SECTION] The seven bodies
CmdResult add_cmd(Session& s, const json::Value& p) {
  constexpr std::string_view id = "type.tabs.add";
  auto align = optional_align(p, id);
  if (!align) return std::unexpected(std::move(align.error()));
  auto position = position_param(p, id);
  if (!position) return std::unexpected(std::move(position.error()));
  auto leader = optional_text(p, "leader", id, leader_value);
  if (!leader) return std::unexpected(std::move(leader.error()));
  auto align_on = optional_text(p, "alignOn", id, align_on_value);
  if (!align_on) return std::unexpected(std::move(align_on.error()));
  // Parameters left out become a left-aligned stop without leader or align-on text. The whole stop
  // is built before the edit because add replaces a stop at the same position completely, keeping
  // nothing of the old one.
  doc::TabStop stop{*position, align->value_or(doc::TabAlign::left), leader->value_or(""), align_on->value_or("")};
  if (stop.align == doc::TabAlign::character && stop.align_on.empty()) stop.align_on.push_back('.');  // not `= "."`: GCC 12 -O2 misreads its length (-Wstringop-overflow)
  return edit(s, p, id, [&](TabList& list, const CurrentTabs&) { return add(list, stop); });
}

CmdResult move_cmd(Session& s, const json::Value& p) {
  constexpr std::string_view id = "type.tabs.move";
  auto index = index_param(p, id);
  if (!index) return std::unexpected(std::move(index.error()));
  auto position = position_param(p, id);
  if (!position) return std::unexpected(std::move(position.error()));
  // The position is already clamped here and is clamped again in move_to, which other callers can
  // reach with a raw number.
  return edit(s, p, id, [&](TabList& list, const CurrentTabs&) { return move_to(list, *index, *position); });
}

CmdResult change_cmd(Session& s, const json::Value& p) {
  constexpr std::string_view id = "type.tabs.change";
  auto index = index_param(p, id);
  if (!index) return std::unexpected(std::move(index.error()));
  auto align = optional_align(p, id);
  if (!align) return std::unexpected(std::move(align.error()));
  auto leader = optional_text(p, "leader", id, leader_value);
  if (!leader) return std::unexpected(std::move(leader.error()));
  auto align_on = optional_text(p, "alignOn", id, align_on_value);
  if (!align_on) return std::unexpected(std::move(align_on.error()));
  // The optionals are passed on as they are, so that change can tell a setting that was not given
  // from one to store.
  return edit(s, p, id, [&](TabList& list, const CurrentTabs&) { return change(list, *index, *align, *leader, *align_on); });
}

CmdResult remove_cmd(Session& s, const json::Value& p) {
  constexpr std::string_view id = "type.tabs.remove";
  auto index = index_param(p, id);
  if (!index) return std::unexpected(std::move(index.error()));
  return edit(s, p, id, [&](TabList& list, const CurrentTabs&) { return remove(list, *index); });
}

CmdResult clear_cmd(Session& s, const json::Value& p) {
  // Gives no index, so edit answers with a null index and an empty list.
  return edit(s, p, "type.tabs.clear", [](TabList& list, const CurrentTabs&) -> ListResult {
    list.clear();
    return std::nullopt;
  });
}

CmdResult repeat_cmd(Session& s, const json::Value& p) {
  constexpr std::string_view id = "type.tabs.repeat";
  auto index = index_param(p, id);
  if (!index) return std::unexpected(std::move(index.error()));
  std::optional<double> width;
  // A width that is not a number is ignored like a missing one, and the width found by current is
  // used.
  if (p.is_object())
    if (const auto it = p.find("width"); it != p.end() && it->is_number()) width = it->get<double>();
  return edit(s, p, id, [&](TabList& list, const CurrentTabs& now) {
    // The limit is measured from the column's left edge: a width of 300 with a right indent of 20
    // lets copies go up to 280.
    return repeat(list, *index, now.left_indent, width.value_or(now.width) - now.right_indent);
  });
}

}  // namespace

// [SECTION] List operations
ListResult add(TabList& list, doc::TabStop stop) {
  // Clamping comes before the comparison, so that a position outside the range is matched where it
  // will really be stored.
  auto position = doc::TabStop::clamp_position(stop.position);
  if (!position) return std::unexpected(position.error());
  stop.position = *position;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (same_position(list[i].position, stop.position)) {
      // Replacing happens before the count is tested, so a full list still accepts a stop at a
      // position it already holds.
      list[i] = std::move(stop);
      return i;
    }
  if (list.size() >= k_max_stops) return std::unexpected(fmt::format("a paragraph holds at most {} tab stops", k_max_stops));
  // The position is kept aside because the stop is moved into the list, and after sorting it is
  // the only way to find the stop's index again.
  const double at = stop.position;
  list.push_back(std::move(stop));
  sort(list);
  return index_of(list, at);
}

ListResult move_to(TabList& list, std::size_t index, double position) {
  auto clamped = doc::TabStop::clamp_position(position);
  if (!clamped) return std::unexpected(clamped.error());
  // Both refusals come before the first change, so a refused move leaves the list untouched.
  if (index >= list.size()) return std::unexpected(no_stop(index));
  doc::TabStop stop = std::move(list[index]);
  // The stop is taken out before the sweep, which would otherwise remove it too when it moves by
  // less than the tolerance. With stops at 36, 72 and 108, moving index 0 to 108 removes the old
  // 108 and leaves 72 and 108, with the moved stop at index 1.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  stop.position = *clamped;
  std::erase_if(list, [&](const doc::TabStop& other) { return same_position(other.position, *clamped); });
  list.push_back(std::move(stop));
  sort(list);
  return index_of(list, *clamped);
}

ListResult change(TabList& list, std::size_t index, std::optional<doc::TabAlign> align,
                  std::optional<std::string> leader, std::optional<std::string> align_on) {
  if (index >= list.size()) return std::unexpected(no_stop(index));
  doc::TabStop& stop = list[index];
  if (align) {
    stop.align = *align;
    // The default is filled in before the given align-on text is stored, so a text given in the
    // same call wins. An align-on text the stop already has is kept.
    if (*align == doc::TabAlign::character && stop.align_on.empty()) stop.align_on.push_back('.');
  }
  if (leader) stop.leader = std::move(*leader);
  if (align_on) stop.align_on = std::move(*align_on);
  // No position changes here, so the order stays and the index is still right.
  return index;
}

ListResult remove(TabList& list, std::size_t index) {
  if (index >= list.size()) return std::unexpected(no_stop(index));
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  // No stop is left to point at, so the result is an empty optional, which is a success and not a
  // refusal.
  return std::nullopt;
}

void sort(TabList& list) {
  std::ranges::stable_sort(list, [](const doc::TabStop& a, const doc::TabStop& b) { return a.position < b.position; });
}

// Fills the space after one stop with copies at equal distance. A stop at 72 after one at 36 has a
// step of 36; with a limit of 200 the copies land on 108, 144 and 180, and 216 ends the loop.
ListResult repeat(TabList& list, std::size_t index, double left_indent, double limit) {
  // 1.
  if (index >= list.size()) return std::unexpected(no_stop(index));
  // Taken as a copy, because erasing from and appending to the list below would invalidate a
  // reference into it.
  const doc::TabStop stop = list[index];
  const double p = stop.position;
  // 2.
  double base = 0.0;
  if (index > 0)
    base = list[index - 1].position;
  else if (std::isfinite(left_indent) && left_indent < p)
    base = std::fmax(left_indent, 0.0);
  // 3.
  const double step = p - base;
  // Written as a negation so that a step that is not a number is refused as well. The minimum also
  // guarantees that the loop below moves forward.
  if (!(step >= k_min_repeat_step))
    return std::unexpected(std::string("the stop needs a distance of at least 1 pt from the previous stop or the left indent"));
  // 4.
  const double end = (std::isfinite(limit) ? std::fmin(limit, doc::k_max_tab_position) : doc::k_max_tab_position) +
                     k_same_position;
  // 5. Each position is computed from the start, so that the steps do not add up rounding.
  for (std::size_t k = 1;; ++k) {
    const double at = p + static_cast<double>(k) * step;
    // The count is tested before anything is erased, so a full list ends the loop without losing a
    // stop.
    if (at > end || list.size() >= k_max_stops) break;
    // Only stops at a copy's own position are replaced; others between the copies stay. The
    // original is never hit, as each copy lies at least one minimum step beyond it.
    std::erase_if(list, [&](const doc::TabStop& other) { return same_position(other.position, at); });
    doc::TabStop copy = stop;
    copy.position = at;
    list.push_back(std::move(copy));
  }
  // 6.
  sort(list);
  // Returns the original stop's index and not that of a copy, so the caller stays on the stop it
  // repeated.
  return index_of(list, p);
}

// [SECTION] Value checks
std::expected<std::string, EngineError> leader_value(std::string_view text, std::string_view id) {
  if (auto ok = doc::TabStop::check_leader(text); !ok) return std::unexpected(bad(id, ok.error()));
  return std::string(text);
}

std::expected<std::string, EngineError> align_on_value(std::string_view text, std::string_view id) {
  if (auto ok = doc::TabStop::check_align_on(text); !ok) return std::unexpected(bad(id, ok.error()));
  return std::string(text);
}

std::expected<doc::TabAlign, EngineError> align_value(const json::Value& value, std::string_view id) {
  // A value that is no string and a string with an unknown name fall through to the same refusal.
  if (value.is_string()) {
    const std::string& name = value.get_ref<const std::string&>();
    if (name == "left") return doc::TabAlign::left;
    if (name == "center") return doc::TabAlign::center;
    if (name == "right") return doc::TabAlign::right;
    if (name == "char") return doc::TabAlign::character;
  }
  return std::unexpected(bad(id, k_align_reason));
}

std::expected<double, EngineError> position_param(const json::Value& params, std::string_view id) {
  if (!params.is_object()) return std::unexpected(bad(id, k_position_reason));
  const auto it = params.find("position");
  if (it == params.end() || !it->is_number()) return std::unexpected(bad(id, k_position_reason));
  // clamp_position can refuse a number as well, and its own reason is passed on instead of the
  // general one.
  auto clamped = doc::TabStop::clamp_position(it->get<double>());
  if (!clamped) return std::unexpected(bad(id, clamped.error()));
  return *clamped;
}

// [SECTION] Reading and storing
std::expected<CurrentTabs, EngineError> current(Session& session, const std::optional<std::string>& style,
                                                std::string_view id) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  doc::ParaProps resolved;
  CurrentTabs out;
  if (style) {
    // 2.
    if (!d.styles->para(*style)) return std::unexpected(bad(id, fmt::format("no paragraph style `{}`", *style)));
    // A style stands in no column, so its width comes from the first page.
    resolved = d.styles->resolve_para_style(*style).first;
    out.width = page_default_width(d);
  } else {
    // 3.
    const std::vector<Target> targets = text::format_targets(session);
    if (targets.empty()) return std::unexpected(bad(id, "select text or a text frame, or name a `style`"));
    // Only the first target counts: when the selection spans paragraphs with different tabs, the
    // list and indents are those of the paragraph where it starts.
    const Target& t = targets.front();
    // Looked up with the cell, so that the start is read as an offset in the text it belongs to,
    // be it the story's or a cell's.
    const doc::Story* story = d.text_story(t.story, t.cell);
    if (!story) return std::unexpected(text::no_such_story(t.story));
    const std::size_t index = story->para_at(t.start);
    if (index >= story->para_count()) return std::unexpected(bad(id, "no paragraph at the selection"));
    resolved = d.styles->resolve_para(story->para_format(index)).first;
    // 4.
    const std::optional<Column> column = column_of(session);
    // Without a composed column, for example when the session has no cache, the page's column
    // gives the width.
    out.width = column ? column->rect.x1 - column->rect.x0 : page_default_width(d);
  }
  // 6.
  out.tabs = doc::TabStop::sanitized_list(resolved.tabs);
  out.left_indent = resolved.left_indent;
  out.first_line_indent = resolved.first_line_indent;
  out.right_indent = resolved.right_indent;
  return out;
}

// Every step that finds nothing gives an empty result and not an error, and callers then do
// without the column. A target inside a cell gets the story's first column, because its offset
// counts in the cell's text and cannot be matched to the story's paragraphs.
std::optional<Column> column_of(Session& session) {
  // 1.
  const DocState* state = session.active();
  const std::vector<Target> targets = text::format_targets(session);
  if (!state || targets.empty() || !session.cache) return std::nullopt;
  const Target& t = targets.front();
  // 2.
  const compose::SharedComposition c = story_composition(*session.cache, state->doc, t.story);
  if (!c) return std::nullopt;
  // 3.
  if (t.cell) return first_column(*c);
  // 4.
  const doc::Story* story = state->doc->story(t.story);
  if (!story) return std::nullopt;
  const std::size_t para = story->para_at(t.start);
  for (const compose::FrameText& frame : c->frames) {
    // The first line of the paragraph decides, in frame order, so a paragraph that runs over
    // several columns is placed where it begins. If no frame has a line of it, the story's first
    // column is used.
    const auto line = std::ranges::find_if(frame.lines, [&](const compose::Line& l) { return l.para == para; });
    // The line's column number is tested against the frame's list before it is used as an index.
    if (line != frame.lines.end() && line->column < frame.columns.size())
      return Column{frame.frame, frame.columns[line->column]};
  }
  // 5.
  return first_column(*c);
}

CmdResult get(Session& session, const json::Value& params) {
  const std::optional<std::string> style = text_at(params, "style");
  auto now = current(session, style, "type.tabs.get");
  if (!now) return std::unexpected(std::move(now.error()));
  json::Value out = json::Value::object();
  out["tabs"] = json::to_value(now->tabs);
  out["leftIndent"] = now->left_indent;
  out["firstLineIndent"] = now->first_line_indent;
  out["rightIndent"] = now->right_indent;
  out["width"] = now->width;
  // With a style, frame and column are left out even when text is selected, since the width then
  // comes from the page.
  if (!style)
    if (const std::optional<Column> column = column_of(session)) {
      out["frame"] = column->frame.value;
      out["column"] = rect_json(column->rect);
    }
  return out;
}

CmdResult edit(Session& session, const json::Value& params, std::string_view id, const ListOp& op) {
  // 1.
  const std::optional<std::string> style = text_at(params, "style");
  auto now = current(session, style, id);
  if (!now) return std::unexpected(std::move(now.error()));
  // 2.
  TabList list = now->tabs;
  const ListResult changed = op(list, *now);
  if (!changed) return std::unexpected(bad(id, changed.error()));
  // 3.
  std::optional<double> noted;
  // The position is noted rather than the index, because checked_list returns a list of its own in
  // which the stop may have another place. The bounds test guards against an index past the end.
  if (*changed && **changed < list.size()) noted = list[**changed].position;
  // 4.
  auto checked = doc::TabStop::checked_list(std::move(list));
  if (!checked) return std::unexpected(bad(id, checked.error()));
  // 5.
  json::Value index = nullptr;
  if (noted)
    for (std::size_t i = 0; i < checked->size(); ++i)
      if (same_position((*checked)[i].position, *noted)) {
        index = i;
        break;
      }
  // 6.
  const json::Value stops = json::to_value(*checked);
  if (style) {
    CmdResult stored = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
      // The style is resolved before it is opened for change, so the new list is set against the
      // values in effect before the edit.
      const doc::ParaProps base = d.styles->resolve_para_style(*style).first;
      doc::ParagraphStyle* found = d.styles_mut().para_mut(*style);
      // The lookup is repeated because this is the document being edited, reached through a
      // mutable pointer that must not be null.
      if (!found) return std::unexpected(bad(id, fmt::format("no paragraph style `{}`", *style)));
      if (auto set = found->para.set_json_over("tabs", stops, base); !set) return std::unexpected(bad(id, set.error().message));
      return ok();
    });
    if (!stored) return stored;
  } else {
    json::Value attrs = json::Value::object();
    // The selection's list goes through the general paragraph formatting, which gets the complete
    // list under one key and not a difference.
    attrs["tabs"] = stops;
    if (CmdResult stored = text::format_paras(session, attrs); !stored) return stored;
  }
  // 7.
  json::Value out = json::Value::object();
  out["index"] = index;
  // Answers with the list as checked, which can differ from what the operation produced, so a
  // caller should take its stops from here.
  out["tabs"] = stops;
  return out;
}

std::vector<CommandSpec> specs() {
  // Each id must match the one its handler passes on, since refusals name the command by that
  // second copy.
  return {
      row(std::nullopt, "type.tabs.get", "Get Tabs", {}, R"~({style?} → {tabs, leftIndent, firstLineIndent, rightIndent, width, frame?, column?: [x0,y0,x1,y1] (frame inner space)} — the first selected paragraph's (or the style's) stops and indents, and the width of its text column)~", has_doc, get, false, false),  // 1
      row(std::nullopt, "type.tabs.add", "Add Tab", {}, R"~({position (pt from the column's left edge), align?: left|center|right|char, leader? (≤ 8 characters), alignOn? (one character), style?} → {index, tabs} — a stop at the same position is replaced)~", has_doc, add_cmd, true, true),  // 2
      row(std::nullopt, "type.tabs.move", "Move Tab", {}, R"~({index, position, style?} → {index, tabs})~", has_doc, move_cmd, true, true),  // 3
      row(std::nullopt, "type.tabs.change", "Change Tab", {}, R"~({index, align?: left|center|right|char, leader?, alignOn?, style?} → {index, tabs})~", has_doc, change_cmd, true, true),  // 4
      row(std::nullopt, "type.tabs.remove", "Delete Tab", {}, R"~({index, style?} → {tabs})~", has_doc, remove_cmd, true, true),  // 5
      row(std::nullopt, "type.tabs.clear", "Clear All Tabs", {}, R"~({style?} → {tabs})~", has_doc, clear_cmd, true, true),  // 6
      row(std::nullopt, "type.tabs.repeat", "Repeat Tab", {}, R"~({index, width?, style?} → {index, tabs} — repeats the distance from the previous stop (or the left indent) to this one up to the column width less the right indent)~", has_doc, repeat_cmd, true, true),  // 7
  };
}

}  // namespace vt::engine::cmd::tabs
