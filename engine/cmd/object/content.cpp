/*
 * Carries out commands that change what frames hold and how their text is laid out. Each one
 * resolves its target ids and checks its arguments first, then changes the document inside a
 * session.edit callback. A text frame and its story refer to each other, the item by story id and
 * the story by its list of frames, so the helpers that turn an item into a text frame or back
 * change both sides together. Text-frame options go through two phases: checked values are
 * gathered in one struct, then written to each frame, and a fixed-width frame is resized
 * afterwards because its width follows from the options just written.
 */
#include "engine/cmd/object/content.h"

#include "base/json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/item.h"
#include "doc/story.h"
#include "engine/autosize.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/direction.h"
#include "engine/session.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

constexpr std::string_view k_content = "object.content";
constexpr std::string_view k_options = "object.textFrameOptions";
constexpr std::string_view k_primary = "object.primaryTextFrame";

// [SECTION] Content type

void leave_story(doc::Document& d, doc::Item& item) {
  // The item must hold a text frame when this is called; content_type tests for that before it
  // comes here.
  const doc::StoryId story = item.text_frame()->story;
  const doc::Story* s = d.story(story);
  // The story is shared when it lists a frame other than this one. Its text then stays with the
  // remaining frames: a story with frames 7 and 9 that loses 7 keeps 9. Otherwise the story is
  // erased together with its text.
  const bool shared = s && std::any_of(s->frames.begin(), s->frames.end(), [&](doc::ItemId f) { return f != item.id; });
  if (shared) {
    auto& frames = d.story_mut(story)->frames.mut();
    std::erase(frames, item.id);
  } else {
    d.stories.make_mut().erase(story);
    // A primary story that no longer exists would be a reference to nothing.
    if (d.settings.primary_story == story) d.settings.primary_story.reset();
  }
  // Runs in both cases, so that the item stops naming a story that no longer lists it. A text
  // frame asked to become a graphic frame ends up with this kind too, as content_type calls this
  // for both wishes.
  item.content.kind = doc::Content::Unassigned{};
}

// Gives the item a new empty story of its own. The link is written on both sides, because
// leave_story decides from the story's frame list whether the text is still in use, and
// text_frame_options reaches linked frames through that list.
void make_text_frame(doc::Document& d, doc::Item& item) {
  const doc::StoryId id{d.alloc()};
  doc::Story story = doc::Story::empty(id);
  story.direction = d.new_story_direction();
  story.frames.push_back(item.id);
  d.stories.make_mut().emplace(id, std::move(story));
  item.content.kind = doc::TextFrame{id, doc::TextFrameOptions{}};
}

// An unrecognised type name becomes `other`, which content_type answers with success and no edit;
// a missing name is an error instead.
enum class Want : std::uint8_t { text, graphic, unassigned, other };

// [SECTION] Text-frame options: the checked readers

struct Range {
  // `kind` is the phrase used in the refusal: a columnRuleTint of 2 gives "columnRuleTint must be
  // a tint from 0 to 1, not 2". Both bounds are themselves accepted.
  const char* key;
  const char* kind;
  double from;
  double to;
};

constexpr std::string_view k_points = "a number of points";
// The order of the rows decides which bad number is reported first, and a row's index is also its
// index in Checked::numbers. write_options finds rows by key, so a key renamed here must be
// renamed there as well, or its value would be checked and then never written.
constexpr std::array<Range, 9> k_ranges{{
    {"columnRuleWeight", "a number of points", 0, 1000},
    {"columnRuleTint", "a tint", 0, 1},
    {"columnRuleOffset", "a number of points", -1440, 1440},
    {"columnRuleTopInset", "a number of points", -1440, 1440},
    {"columnRuleBottomInset", "a number of points", -1440, 1440},
    {"minimumHeight", "a number of points", 0, 10000},
    {"minimumWidth", "a number of points", 0, 10000},
    {"columnWidth", "a number of points", 0, 15552},
    {"firstBaselineMin", "a number of points", 0, 15552},
}};

// The position in this list is the value stored as the frame's reference point, so "center" is
// stored as 4. Reordering the names would change the meaning of stored values.
constexpr std::array<std::string_view, 9> k_ref_names{"topLeft",    "topCenter",   "topRight",
                                                      "leftCenter", "center",      "rightCenter",
                                                      "bottomLeft", "bottomCenter", "bottomRight"};

/// Absent or null: none. A number within [from, to] (bounds included); anything else is refused
/// with `reason(value as JSON)`.
template <class Reason>
std::expected<std::optional<double>, EngineError> checked_number(const json::Value& params, std::string_view key,
                                                                double from, double to, Reason reason) {
  // Arguments that are not an object count as having no keys, so the option is left alone rather
  // than refused.
  if (!params.is_object() || !params.contains(key)) return std::nullopt;
  const json::Value& v = params[std::string(key)];
  if (v.is_null()) return std::nullopt;
  if (v.is_number()) {
    const double x = v.get<double>();
    if (x >= from && x <= to) return x;
  }
  // Reached by a value of the wrong type as well as by a number out of range. A NaN would end here
  // too, since both comparisons are false for it.
  return std::unexpected(bad(k_options, reason(shown(v))));
}

std::expected<std::optional<double>, EngineError> top_number(const json::Value& params, const Range& r) {
  return checked_number(params, r.key, r.from, r.to, [&](const std::string& given) {
    return fmt::format("{} must be {} from {} to {}, not {}", r.key, r.kind, r.from, r.to, given);
  });
}

// Shares the check with top_number but names the nested field in the message, as in
// baselineGrid.start.
std::expected<std::optional<double>, EngineError> grid_number(const json::Value& grid, std::string_view field,
                                                             double from, double to) {
  return checked_number(grid, field, from, to, [&](const std::string& given) {
    return fmt::format("baselineGrid.{} must be {} from {} to {}, not {}", field, k_points, from, to, given);
  });
}

// Separates three cases that apply_custom_frame_grid treats differently: no key leaves `given`
// false, null sets `remove`, and an object fills in the fields it names. An empty object still
// counts as given, so a frame without a grid then receives its own copy of the document's grid.
std::expected<GridChange, EngineError> grid_param(const json::Value& params) {
  GridChange change;
  if (!params.is_object() || !params.contains("baselineGrid")) return change;
  const json::Value& g = params["baselineGrid"];
  change.given = true;
  if (g.is_null()) {
    change.remove = true;
    return change;
  }
  if (!g.is_object())
    return std::unexpected(bad(k_options, fmt::format("baselineGrid must be an object or null, not {}", shown(g))));
  auto start = grid_number(g, "start", -15552, 15552);
  if (!start) return std::unexpected(std::move(start.error()));
  auto increment = grid_number(g, "increment", 0, 15552);
  if (!increment) return std::unexpected(std::move(increment.error()));
  change.fields.start = *start;
  change.fields.increment = *increment;
  // A null here counts as not given, as it does for start and increment. Null removes the grid
  // only when it stands for the whole baselineGrid argument.
  if (g.contains("relativeTo") && !g["relativeTo"].is_null()) {
    const json::Value& r = g["relativeTo"];
    std::optional<doc::FrameGridRelative> rel;
    if (r.is_string()) rel = base::enum_from_name<doc::FrameGridRelative>(r.get<std::string>());
    if (!rel)
      return std::unexpected(
          bad(k_options, fmt::format("baselineGrid.relativeTo must be page|margin|frame|inset, not {}", shown(r))));
    change.fields.relative_to = rel;
  }
  return change;
}

/// Everything step 4 writes from the checked arguments.
struct Checked {
  // Parallel to k_ranges: entry i belongs to row i, and none means that the option keeps its
  // present value.
  std::array<std::optional<double>, k_ranges.size()> numbers;
  std::optional<std::uint8_t> reference;
  GridChange grid;
  std::optional<std::string> rule_color;
  // The document's grid, which supplies the missing fields for frames that have no grid of their
  // own.
  doc::BaselineGrid document_grid;
};

// Checks the arguments that can be refused before any frame is touched, so a bad value leaves the
// document unchanged. The first failure is returned, so the order of the steps decides which
// message the caller sees when several values are wrong. Arguments read leniently, such as gutter
// and inset, are not looked at here.
std::expected<Checked, EngineError> check_options(const doc::Document& d, const json::Value& params) {
  Checked c;
  // 1. The range-checked numbers, in their table's order.
  for (std::size_t i = 0; i < k_ranges.size(); ++i) {
    auto n = top_number(params, k_ranges[i]);
    if (!n) return std::unexpected(std::move(n.error()));
    c.numbers[i] = *n;
  }
  // 2.
  if (params.is_object() && params.contains("autoSizeReference") && !params["autoSizeReference"].is_null()) {
    const json::Value& v = params["autoSizeReference"];
    const auto* at = v.is_string() ? std::find(k_ref_names.begin(), k_ref_names.end(), v.get<std::string>())
                                   : k_ref_names.end();
    if (at == k_ref_names.end())
      return std::unexpected(bad(
          k_options, fmt::format("autoSizeReference must be one of {}, not {}", fmt::join(k_ref_names, "|"), shown(v))));
    // The distance from the start is 0 to 8 at this point, as a name that was not found has
    // already returned, so it fits the narrow type.
    c.reference = static_cast<std::uint8_t>(at - k_ref_names.begin());
  }
  // 3.
  auto grid = grid_param(params);
  if (!grid) return std::unexpected(std::move(grid.error()));
  c.grid = *grid;
  // 4.
  if (params.is_object() && params.contains("columnRuleColor") && !params["columnRuleColor"].is_null()) {
    const json::Value& v = params["columnRuleColor"];
    // The type test must come first, because the value is read as a string for the swatch lookup.
    if (!v.is_string() || d.swatch(v.get<std::string>()) == nullptr)
      return std::unexpected(bad(k_options, fmt::format("no swatch {}", shown(v))));
    c.rule_color = v.get<std::string>();
  }
  c.document_grid = d.settings.baseline_grid;
  return c;
}

// The lenient counterpart of checked_number: a value of the wrong type is ignored instead of
// refused, and no range applies. The caller limits the result itself, as with the gutter, which is
// raised to at least 0.
std::optional<double> number(const json::Value& params, std::string_view key) {
  if (!params.is_object() || !params.contains(key)) return std::nullopt;
  const json::Value& v = params[std::string(key)];
  if (!v.is_number()) return std::nullopt;
  return v.get<double>();
}

// Accepts real JSON booleans only. A 1 or the text "true" reads as not given, so the option stays
// as it was.
std::optional<bool> boolean(const json::Value& params, std::string_view key) {
  if (!params.is_object() || !params.contains(key) || !params[std::string(key)].is_boolean()) return std::nullopt;
  return params[std::string(key)].get<bool>();
}

// A missing or unknown name leaves the field at its present value without an error.
template <class E>
void set_enum(const json::Value& params, std::string_view key, E& field) {
  if (auto text = str_param(params, key))
    if (auto value = base::enum_from_name<E>(*text)) field = *value;
}

// One number sets all four sides. An array of four sets the sides that hold numbers and keeps
// those that are null: [6, null, 6, null] over 1, 2, 3, 4 gives 6, 2, 6, 4. Any other form is
// ignored as a whole.
void set_inset(const json::Value& params, doc::Sides& inset) {
  if (!params.is_object() || !params.contains("inset")) return;
  const json::Value& v = params["inset"];
  if (v.is_number()) {
    inset.fill(v.get<double>());
    return;
  }
  if (!v.is_array() || v.size() != 4) return;
  // The whole array is tested before anything is written, so one bad entry cannot leave the inset
  // half changed.
  for (const json::Value& side : v)
    if (!side.is_number() && !side.is_null()) return;
  for (std::size_t i = 0; i < 4; ++i)
    if (v[i].is_number()) inset[i] = v[i].get<double>();
}

// Any document setting other than top_margin maps to the top of the page.
doc::FrameGridRelative frame_relative(doc::GridRelative r) {
  return r == doc::GridRelative::top_margin ? doc::FrameGridRelative::top_margin
                                            : doc::FrameGridRelative::top_of_page;
}

/// Writes every given option into one frame's options (steps 4.1 to 4.7).
void write_options(doc::TextFrameOptions& o, const json::Value& params, const Checked& c) {
  // 1.
  if (params.is_object() && params.contains("columns") && is_index(params["columns"]))
    o.columns = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(params["columns"].get<std::uint64_t>(), 1, 40));
  // 2.
  if (auto g = number(params, "gutter")) o.gutter = std::max(*g, 0.0);
  // 3.
  set_inset(params, o.inset);
  // 4.
  set_enum(params, "verticalJustification", o.vertical_justification);
  set_enum(params, "firstBaseline", o.first_baseline);
  set_enum(params, "autoSize", o.auto_size);
  set_enum(params, "columnsKind", o.columns_kind);
  // 5.
  if (c.reference) o.auto_size_ref = *c.reference;
  // 6.
  const auto range = [&](std::string_view key) -> std::optional<double> {
    // Searches by key rather than by index, so the writes below do not depend on the order of the
    // table. A key that has no row yields none and is silently skipped.
    for (std::size_t i = 0; i < k_ranges.size(); ++i)
      if (k_ranges[i].key == key) return c.numbers[i];
    return std::nullopt;
  };
  // A switch and its number are independent: giving minimumHeight alone stores the height without
  // turning useMinimumHeight on.
  if (auto b = boolean(params, "useMinimumHeight")) o.auto_size_use_min_height = *b;
  if (auto n = range("minimumHeight")) o.auto_size_min_height = *n;
  if (auto b = boolean(params, "useMinimumWidth")) o.auto_size_use_min_width = *b;
  if (auto n = range("minimumWidth")) o.auto_size_min_width = *n;
  if (auto b = boolean(params, "noLineBreaks")) o.auto_size_no_line_breaks = *b;
  if (auto b = boolean(params, "ignoreWrap")) o.ignore_wrap = *b;
  if (auto n = range("columnWidth")) o.column_width = *n;
  if (auto n = range("firstBaselineMin")) o.first_baseline_min = *n;
  if (auto b = boolean(params, "balanceColumns")) o.balance_columns = *b;
  if (auto b = boolean(params, "columnRule")) o.column_rule = *b;
  if (auto n = range("columnRuleWeight")) o.column_rule_weight = *n;
  if (c.rule_color) o.column_rule_color = *c.rule_color;
  if (auto n = range("columnRuleTint")) o.column_rule_tint = static_cast<float>(*n);
  if (auto n = range("columnRuleOffset")) o.column_rule_offset = *n;
  if (auto n = range("columnRuleTopInset")) o.column_rule_top_inset = *n;
  if (auto n = range("columnRuleBottomInset")) o.column_rule_bottom_inset = *n;
  // 7.
  apply_custom_frame_grid(o, c.grid, c.document_grid);
}

/// The keys whose presence makes a fixed-width frame take its columns' width again.
bool asks_fixed_width_fit(const json::Value& params) {
  // Looks at presence, not at the value, so a listed key set to null also asks for the fit. Apart
  // from columnsKind, which decides whether the fit applies at all, the keys are the inputs of the
  // width formula in text_frame_options.
  if (!params.is_object()) return false;
  for (const char* key : {"columnsKind", "columnWidth", "columns", "gutter", "inset"})
    if (params.contains(key)) return true;
  return false;
}

}  // namespace

// [SECTION] Content type

CmdResult content_type(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2. The parameter is required: reading a missing one as "unassigned" would drop every placed
  // graphic and delete the text of every frame that was its story's only one.
  const std::optional<std::string> type = str_param(params, "type");
  if (!type) return std::unexpected(bad(k_content, "missing type"));
  const Want want = *type == "text"        ? Want::text
                    : *type == "graphic"    ? Want::graphic
                    : *type == "unassigned" ? Want::unassigned
                                            : Want::other;
  // 3.
  if (want == Want::other) return ok();
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::ItemId id : *ids) {
      // Ids that are not in the document and groups are passed over without an error, so a mixed
      // selection still changes its other items.
      const doc::Item* found = d.item(id);
      if (!found || found->is_group()) continue;
      const auto& kind = found->content.kind;
      // The present kind is recorded before the item is opened for change, since the branches
      // below replace the very content that `kind` refers to.
      const bool unassigned = std::holds_alternative<doc::Content::Unassigned>(kind);
      const bool graphic = (found->content.graphic() != nullptr);
      const bool text = (found->content.text_frame() != nullptr);
      auto item_edit = d.item_mut(id);
      doc::Item& item = *item_edit;
      // A frame that already holds text keeps its story when text is wanted. Wanting a graphic
      // changes nothing on an unassigned or graphic frame; on a text frame it takes the text away.
      if (want == Want::text && (unassigned || graphic)) make_text_frame(d, item);
      else if (want == Want::unassigned && graphic) item.content.kind = doc::Content::Unassigned{};
      else if (want != Want::text && text) leave_story(d, item);
    }
    // 4.
    return ok();
  });
}

// [SECTION] Text-frame options

void apply_custom_frame_grid(doc::TextFrameOptions& options, const GridChange& change,
                             const doc::BaselineGrid& document_grid) {
  // 1.
  if (!change.given) return;
  // 2.
  if (change.remove) {
    // Without its own grid the frame has nothing for a later partial change to build on, so that
    // change starts from the document's grid again.
    options.baseline_grid.reset();
    return;
  }
  // 3.
  const doc::FrameBaselineGrid base = options.baseline_grid.value_or(doc::FrameBaselineGrid{
      document_grid.start, document_grid.increment, frame_relative(document_grid.relative_to)});
  // Each field falls back separately. With a document grid of start 36 and increment 12, a change
  // that gives only increment 14 to a frame without a grid stores 36 and 14, plus the document's
  // reference converted by frame_relative.
  options.baseline_grid = doc::FrameBaselineGrid{change.fields.start.value_or(base.start),
                                                 change.fields.increment.value_or(base.increment),
                                                 change.fields.relative_to.value_or(base.relative_to)};
}

// Applies the given options to each targeted text frame, then turns the direction of their stories
// if "vertical" is a boolean. Checking happens against the state before the edit.
CmdResult text_frame_options(Session& session, const json::Value& params) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const doc::Document& current = *(*state)->doc;
  // 2.
  if (ids->empty() && (*state)->selection.text) {
    // With no target items but a text selection, the options go to all the frames of the story
    // being edited, not just the one that holds the caret.
    if (const doc::Story* story = current.story((*state)->selection.text->story)) *ids = story->frames;
  }
  // 3.
  auto checked = check_options(current, params);
  if (!checked) return std::unexpected(std::move(checked.error()));
  const bool fit = asks_fixed_width_fit(params);
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Collected for the direction change after the loop, because direction belongs to the story.
    // Linked frames add the same id more than once.
    std::vector<doc::StoryId> stories;
    for (const doc::ItemId id : *ids) {
      auto item = d.item_mut(id);
      doc::TextFrame* frame = item ? item->text_frame_mut() : nullptr;
      if (!frame) continue;
      write_options(frame->options, params, *checked);
      stories.push_back(frame->story);
      // 8. The fixed-width fit.
      const doc::TextFrameOptions& o = frame->options;
      // Runs after write_options so that it sees the new column values. Frames without fixed-width
      // columns or without a positive column width keep their size.
      if (!fit || o.columns_kind != doc::ColumnsKind::fixed_width || !(o.column_width > 0)) continue;
      // At least one column is counted, which keeps the number of gutters, n - 1, from going
      // negative.
      const double n = std::max<std::uint32_t>(o.columns, 1);
      // Inset entries 1 and 3 are the horizontal ones. Three columns of 100 with a gutter of 12
      // and insets of 6 need 6 + 300 + 24 + 6 = 336.
      const double width = o.inset[1] + n * o.column_width + (n - 1) * o.gutter + o.inset[3];
      // The left, top and bottom edges are kept, so the new width moves the right edge alone.
      const geom::Rect inner = item->inner_bounds();
      auto rect = finite_rect(k_options, {inner.x0, inner.y0, inner.x0 + width, inner.y1});
      if (!rect) return std::unexpected(std::move(rect.error()));
      (void)autosize::resize(d, id, geom::Rect{(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]});
    }
    // 5.
    if (auto vertical = boolean(params, "vertical")) text::set_story_direction(d, stories, *vertical);
    // 6.
    return json::Value{{"changed", ids->size()}};
  });
}

// [SECTION] Primary text frame

CmdResult primary_text_frame(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 2.
  const doc::Document& current = *(*state)->doc;
  std::optional<doc::StoryId> story;
  // The first target that holds text decides; later text frames in the selection are not
  // considered.
  for (const doc::ItemId id : *ids) {
    const doc::Item* item = current.item(id);
    if (const doc::TextFrame* frame = item ? item->text_frame() : nullptr) {
      story = frame->story;
      break;
    }
  }
  // Needed before the default for "on" is worked out: without that argument the command toggles,
  // turning the setting on unless this story is already the primary one.
  if (!story) return std::unexpected(bad(k_primary, "select a text frame"));
  // 3.
  const bool on = boolean(params, "on").value_or(current.settings.primary_story != story);
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Turning off clears the setting only if it names this story, so switching off a different
    // story leaves the primary one in place.
    if (on) d.settings.primary_story = story;
    else if (d.settings.primary_story == story) d.settings.primary_story.reset();
    // 5.
    return json::Value{{"primary", on}, {"story", story->value}};
  });
}

}  // namespace vt::engine::cmd::object
