/*
 * Creates, edits and applies cell and table styles, turning JSON parameters into style records and
 * pushing those onto cells and tables. The commands check names and strokes first, so a refusal
 * there comes before any edit begins, and then change the document inside one `session.edit` call.
 * An edit writes the style, finds the styles whose chain reaches it, resolves each one and applies
 * it again where it is used. That order matters, because resolving before the fields are written
 * would spread the old look. Applying a style resolves it up front and hands the change to
 * `edit_table`.
 */
#include "engine/cmd/table/styles.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "base/enum_names.h"
#include "doc/styles.h"
#include "doc/table_grid.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/table/cell.h"
#include "engine/cmd/table/options.h"
#include "engine/cmd/table/target.h"
#include "engine/session.h"

namespace vt::engine::cmd::table {
namespace json = base::json;

namespace {

// The command ids are passed to `bad`, `target` and the field readers, so a refusal names the
// command that was run.
constexpr std::string_view k_cell_create = "style.cell.create";
constexpr std::string_view k_cell_apply = "style.cell.apply";
constexpr std::string_view k_cell_edit = "style.cell.edit";
constexpr std::string_view k_table_create = "style.table.create";
constexpr std::string_view k_table_apply = "style.table.apply";
constexpr std::string_view k_table_edit = "style.table.edit";
constexpr std::string_view k_basic_table = "[Basic Table]";

/// A member that is there at all, null included.
const json::Value* given(const json::Value& params, std::string_view key) { return member(params, key); }

/// A string sets the name; any other value given (null too) clears it.
void name_field(const json::Value& params, std::string_view key, std::optional<std::string>& field) {
  // A missing key and a null differ here: without `basedOn` the style keeps its base, while
  // `"basedOn": null` or a number removes it.
  const json::Value* v = given(params, key);
  if (!v) return;
  if (v->is_string()) {
    field = v->get<std::string>();
  } else {
    field.reset();
  }
}

/// An empty name would name no style: a cell or table naming it reads as unstyled, so it could never
/// follow an edit.
std::expected<std::string, EngineError> new_name(const json::Value& params, std::string_view fallback,
                                                 std::string_view id) {
  std::string name = str_param(params, "name").value_or(std::string(fallback));
  // Trimming serves only this test, so a name with spaces around it is kept as given, while one
  // made up of white space is refused.
  if (doc::trim_white_space(name).empty()) return std::unexpected(bad(id, "a style needs a name"));
  return name;
}

// Edit and apply have no fallback name, unlike create. Whether the style exists is left to the
// caller, which looks it up in its own list.
std::expected<std::string, EngineError> name_of(const json::Value& params, std::string_view id) {
  auto name = str_param(params, "name");
  if (!name) return std::unexpected(bad(id, "missing name"));
  return std::move(*name);
}

/// Alternating fills of a table style: each member given over the style defaults (no colour, full
/// tints, one row each, nothing skipped).
doc::AltFills style_alt_rows(const json::Value& value) {
  // The defaults are fixed and do not come from the style being edited, so giving `altRows`
  // replaces the whole pattern: a member left out goes back to its default here, even if the style
  // had set it before.
  doc::AltFills defaults;
  defaults.first = 1;
  defaults.first_color = "[None]";
  defaults.first_tint = 1.0f;
  defaults.next = 1;
  defaults.next_color = "[None]";
  defaults.next_tint = 1.0f;
  defaults.skip_first = 0;
  defaults.skip_last = 0;
  return read_alt(value, defaults);
}

// Reduces cell or table styles to the pairs `dependent_styles` walks. The strings are copied, so
// the result does not depend on the list it came from.
template <class Style>
std::vector<std::pair<std::string, std::optional<std::string>>> chain_pairs(const std::vector<Style>& styles) {
  std::vector<std::pair<std::string, std::optional<std::string>>> out;
  out.reserve(styles.size());
  for (const Style& s : styles) out.emplace_back(s.name, s.based_on);
  return out;
}

/// The table style name a table records: empty stands for the basic style.
std::string_view table_style_name(const doc::Table& t) { return t.style.empty() ? k_basic_table : t.style; }

}  // namespace

// [SECTION] Readers

std::expected<std::optional<doc::CellStroke>, EngineError> stroke_param(const Session& session, const json::Value* value,
                                                                       std::string_view id) {
  // Success has two forms: an empty optional means no stroke was asked for and the style keeps its
  // own, while a value replaces it. Only a stroke that cannot be read is an error.
  if (!value || value->is_null()) return std::nullopt;
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  auto edit = StrokeEdit::parse(*(*state)->doc, *value, id);
  if (!edit) return std::unexpected(std::move(edit.error()));
  // Members the caller left out come from a default stroke, not from the style's present one, so a
  // partial stroke in an edit resets the rest of the stroke.
  return edit->apply(doc::CellStroke{});
}

// Shared by create and edit. Fields are written in turn, so a refusal at `vj` or the baseline
// leaves the earlier ones already set. Callers must drop the style then: create discards its local
// one, and edit returns the error from inside `session.edit`, which installs nothing.
std::expected<void, EngineError> cell_style_fields(doc::CellStyle& style, const json::Value& params,
                                                   const std::optional<doc::CellStroke>& stroke, std::string_view id) {
  // 1.
  name_field(params, "basedOn", style.based_on);
  // 2.
  if (auto fill = str_param(params, "fill")) style.fill = std::move(*fill);
  // 3.
  if (const json::Value* tint = given(params, "tint"); tint && tint->is_number())
    style.fill_tint = static_cast<float>(std::clamp(tint->get<double>(), 0.0, 1.0));
  // 4.
  if (const auto insets = insets_param(params)) {
    // New insets replace the overrides too, otherwise an older override would still win over the
    // value just given.
    style.insets = *insets;
    style.inset_overrides = {};
  }
  // 5. Unlike "table.setCell", null is a value here, and refused.
  if (const json::Value* vj = given(params, "vj")) {
    // A value that is not a string becomes an empty optional and ends in the same refusal as an
    // unknown word, so `3`, null and `"middle"` are all refused.
    const std::optional<std::string> text = vj->is_string() ? std::optional(vj->get<std::string>()) : std::nullopt;
    const auto read = text ? base::enum_from_name<doc::VerticalJustification>(*text) : std::nullopt;
    if (!read)
      return std::unexpected(
          bad(id, fmt::format("vj: {} is not one of `top`, `center`, `bottom`, `justify`", shown(*vj))));
    style.vj = *read;
  }
  // 6.
  auto baseline = first_baseline_params(params, id);
  if (!baseline) return std::unexpected(std::move(baseline.error()));
  // Each half of the pair is optional and is set on its own, so giving a minimum alone leaves the
  // baseline kind as it was.
  if (baseline->first) style.first_baseline = baseline->first;
  if (baseline->second) style.first_baseline_min = baseline->second;
  // 7.
  if (stroke) {
    // As with the insets, one stroke for the whole cell clears the separate `strokes`, so none of
    // them outlasts it.
    style.stroke = *stroke;
    style.strokes = {};
  }
  // 8.
  if (auto para = str_param(params, "paragraphStyle")) style.paragraph_style = std::move(*para);
  return {};
}

// Nothing here can fail, since the border was already read by `stroke_param`. Null clears the name
// fields, but for `altRows` and the two spaces a value of the wrong type, null included, is passed
// over and the style keeps what it had.
void table_style_fields(doc::TableStyle& style, const json::Value& params, const std::optional<doc::CellStroke>& border) {
  // 1.
  name_field(params, "basedOn", style.based_on);
  name_field(params, "header", style.header);
  name_field(params, "body", style.body);
  name_field(params, "footer", style.footer);
  name_field(params, "leftColumn", style.left_column);
  name_field(params, "rightColumn", style.right_column);
  // 2.
  if (border) {
    style.border = *border;
    style.borders = {};
  }
  // 3.
  if (const json::Value* alt = given(params, "altRows"); alt && alt->is_object()) style.alt_rows = style_alt_rows(*alt);
  // 4.
  if (const json::Value* v = given(params, "spaceBefore"); v && v->is_number()) style.space_before = v->get<double>();
  if (const json::Value* v = given(params, "spaceAfter"); v && v->is_number()) style.space_after = v->get<double>();
}

// [SECTION] Following an edit

std::vector<std::string> dependent_styles(std::string_view name,
                                          std::span<const std::pair<std::string, std::optional<std::string>>> styles) {
  // One map of the first style of each name, so every walk step is a lookup, not a scan.
  std::map<std::string_view, const std::optional<std::string>*, std::less<>> based_on;
  // `emplace` keeps the first entry for a repeated name, so later duplicates do not change the
  // walk. The map holds views and pointers into `styles`, which must stay unchanged until the
  // function returns.
  for (const auto& [n, b] : styles) based_on.emplace(n, &b);
  std::vector<std::string> out;
  for (const auto& [own, base] : styles) {
    std::string_view at = own;
    // With A on no base, B based on A and C based on B, asking for A returns A, B and C: C is
    // walked as C, B, A. The limit also ends a loop such as X on Y on X, which would otherwise run
    // forever when `name` is not part of it.
    for (std::size_t walked = 0; walked < doc::k_max_style_chain; ++walked) {
      if (at == name) {
        out.push_back(own);
        break;
      }
      const auto it = based_on.find(at);
      if (it == based_on.end() || !*it->second) break;
      at = **it->second;
    }
  }
  return out;
}

// Must run after the style list has been updated, because it resolves the names from the document
// as it now stands.
void reapply_cell_styles(doc::Document& document, std::span<const std::string> names) {
  if (names.empty()) return;
  // 1.
  const doc::Styles& sheets = *document.styles;
  std::map<std::string, doc::CellStyle, std::less<>> resolved;
  // Each style is flattened once here rather than once per cell. A name listed twice still gives
  // one entry.
  for (const std::string& n : names) resolved.try_emplace(n, doc::resolve_cell_style(sheets.cell, n));
  const auto uses = [&](const doc::Cell& c) { return !c.style.empty() && resolved.contains(c.style); };
  // 2. Stories and tables are read first and copied only where a cell takes a style.
  std::vector<std::pair<doc::StoryId, std::vector<std::uint64_t>>> touched;
  // This pass only reads and notes the story ids and table keys. The writing waits for the next
  // loop, so `story_mut` is not called while the stories are being iterated.
  for (const auto& [id, story] : *document.stories) {
    std::vector<std::uint64_t> keys;
    for (const auto& [key, t] : story->tables)
      if (std::ranges::any_of(t->cells, uses)) keys.push_back(key);
    if (!keys.empty()) touched.emplace_back(id, std::move(keys));
  }
  for (const auto& [id, keys] : touched) {
    doc::Story* story = document.story_mut(id);
    if (!story) continue;
    for (const std::uint64_t key : keys) {
      doc::Table* t = story->table_mut(key);
      if (!t) continue;
      for (std::size_t i = 0; i < t->cells.size(); ++i) {
        const doc::Cell& c = t->cells[i];
        if (!uses(c)) continue;
        // The style is looked up before `mut(i)` is called and refers into `resolved`, so it does
        // not rely on `c` once the cell is opened for writing.
        const doc::CellStyle& style = resolved.find(c.style)->second;
        style.apply_to(t->cells.mut(i));
      }
    }
  }
}

// [SECTION] Cell styles

CmdResult cell_style_create(Session& session, const json::Value& params) {
  // 1.
  auto name = new_name(params, "Cell Style 1", k_cell_create);
  if (!name) return std::unexpected(std::move(name.error()));
  // 2.
  doc::CellStyle style;
  // 3.
  if (const json::Value* from = given(params, "fromSelection"); from && from->is_boolean() && from->get<bool>()) {
    auto at = target(session, params, k_cell_create);
    if (!at) return std::unexpected(std::move(at.error()));
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    const doc::Table* t = find_table(*(*state)->doc, at->story, at->table);
    // Only the cell owning the first slot of the range is read, so selecting several cells takes
    // the look of the first. The `{0, 0}` merely fills the binding when there is no table; `cell`
    // is then null and the command refuses.
    const auto [r, c] = t ? t->owner(at->range.r0, at->range.c0) : doc::GridPos{0, 0};
    const doc::Cell* cell = t ? t->cell(r, c) : nullptr;
    if (!cell) return std::unexpected(bad(k_cell_create, "no cell"));
    style.fill = cell->fill;
    style.fill_tint = cell->fill_tint;
    style.insets = cell->insets;
    style.vj = cell->vj;
    style.first_baseline = cell->first_baseline;
    style.first_baseline_min = cell->first_baseline_min;
    // A style built this way has a single stroke, taken from the cell's first one, and differences
    // among the cell's other strokes are not carried over.
    style.stroke = cell->strokes[0];
    // The count is checked first because `para_format(0)` needs a paragraph to read. Later
    // paragraphs in the cell have no say.
    if (cell->text.para_count() > 0) style.paragraph_style = cell->text.para_format(0).style;
  }
  // 4.
  auto stroke = stroke_param(session, given(params, "stroke"), k_cell_create);
  if (!stroke) return std::unexpected(std::move(stroke.error()));
  // The parameters are laid on after the copied look, so they win: `fromSelection` with a `fill`
  // gives the cell's look with the given fill.
  if (auto set = cell_style_fields(style, params, *stroke, k_cell_create); !set) return std::unexpected(std::move(set.error()));
  // 5.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<doc::CellStyle>& list = d.styles_mut().cell;
    // Uniqueness is tested against the list inside the edit, the same one the style is added to.
    // The final name can differ from the requested one, so the answer returns it and callers
    // should use that.
    style.name = doc::Styles::unique_name(*name, [&](std::string_view n) {
      return std::ranges::any_of(list, [&](const doc::CellStyle& s) { return s.name == n; });
    });
    list.push_back(style);
    return json::Value{{"name", style.name}};
  });
}

// The stroke is read before the edit begins, while the other fields are read inside it and written
// straight to the listed style.
CmdResult cell_style_edit(Session& session, const json::Value& params) {
  // 1.
  auto name = name_of(params, k_cell_edit);
  if (!name) return std::unexpected(std::move(name.error()));
  // 2.
  auto stroke = stroke_param(session, given(params, "stroke"), k_cell_edit);
  if (!stroke) return std::unexpected(std::move(stroke.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 3.
    std::vector<doc::CellStyle>& list = d.styles_mut().cell;
    const auto it = std::ranges::find_if(list, [&](const doc::CellStyle& s) { return s.name == *name; });
    if (it == list.end()) return std::unexpected(bad(k_cell_edit, fmt::format("no cell style `{}`", *name)));
    if (auto set = cell_style_fields(*it, params, *stroke, k_cell_edit); !set) return std::unexpected(std::move(set.error()));
    // 4.
    const auto pairs = chain_pairs(list);
    reapply_cell_styles(d, dependent_styles(*name, pairs));
    // 5.
    return ok();
  });
}

CmdResult cell_style_apply(Session& session, const json::Value& params) {
  // 1.
  auto name = name_of(params, k_cell_apply);
  if (!name) return std::unexpected(std::move(name.error()));
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Styles& sheets = *(*state)->doc->styles;
  // This check is needed because resolving does not refuse a missing name.
  if (!sheets.cell_style(*name)) return std::unexpected(bad(k_cell_apply, fmt::format("no cell style `{}`", *name)));
  // The flattened style is a copy held by value, so the edit below does not reach back into the
  // state it was read from.
  const doc::CellStyle style = doc::resolve_cell_style(sheets.cell, *name);
  // 3.
  auto at = target(session, params, k_cell_apply);
  if (!at) return std::unexpected(std::move(at.error()));
  // 4.
  return edit_table(session, *at, k_cell_apply, [&](doc::Table& t) -> CmdResult {
    std::size_t cells = 0;
    // The range is turned into owning cells, and the answer counts those that took the style
    // rather than the grid slots covered.
    for (const auto& [r, c] : t.selected_owners(at->range)) {
      if (doc::Cell* cell = t.cell_mut(r, c)) {
        style.apply_to(*cell);
        ++cells;
      }
    }
    // 5.
    return json::Value{{"cells", cells}};
  });
}

// [SECTION] Table styles

CmdResult table_style_create(Session& session, const json::Value& params) {
  // 1.
  auto name = new_name(params, "Table Style 1", k_table_create);
  if (!name) return std::unexpected(std::move(name.error()));
  // 2.
  doc::TableStyle style;
  // The border is read into a complete stroke first, so the style is filled in only when nothing
  // is left that can refuse.
  auto border = stroke_param(session, given(params, "border"), k_table_create);
  if (!border) return std::unexpected(std::move(border.error()));
  table_style_fields(style, params, *border);
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<doc::TableStyle>& list = d.styles_mut().table;
    style.name = doc::Styles::unique_name(*name, [&](std::string_view n) {
      return std::ranges::any_of(list, [&](const doc::TableStyle& s) { return s.name == n; });
    });
    list.push_back(style);
    return json::Value{{"name", style.name}};
  });
}

CmdResult table_style_edit(Session& session, const json::Value& params) {
  // 1.
  auto name = name_of(params, k_table_edit);
  if (!name) return std::unexpected(std::move(name.error()));
  // 2.
  auto border = stroke_param(session, given(params, "border"), k_table_edit);
  if (!border) return std::unexpected(std::move(border.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 3.
    {
      // The block ends the life of `list` and `it` before the document is read again below, so no
      // writable reference to the styles stays around.
      std::vector<doc::TableStyle>& list = d.styles_mut().table;
      const auto it = std::ranges::find_if(list, [&](const doc::TableStyle& s) { return s.name == *name; });
      if (it == list.end()) return std::unexpected(bad(k_table_edit, fmt::format("no table style `{}`", *name)));
      table_style_fields(*it, params, *border);
    }
    // 4.
    const doc::Styles& sheets = *d.styles;
    // Holds each dependent table style already flattened, keyed by name. It serves both as the
    // test for affected tables and as the source of what to apply.
    std::map<std::string, doc::TableStyle, std::less<>> resolved;
    for (const std::string& n : dependent_styles(*name, chain_pairs(sheets.table)))
      resolved.try_emplace(n, sheets.resolve_table_style(n));
    const std::vector<doc::CellStyle> cell_styles = sheets.cell;
    // 5. Only the stories holding such a table change.
    std::vector<std::pair<doc::StoryId, std::vector<std::uint64_t>>> touched;
    // Tables are matched through `table_style_name`, so one with an empty style name follows edits
    // to `[Basic Table]` and to any style that one is based on.
    for (const auto& [id, story] : *d.stories) {
      std::vector<std::uint64_t> keys;
      for (const auto& [key, t] : story->tables)
        if (resolved.contains(table_style_name(*t))) keys.push_back(key);
      if (!keys.empty()) touched.emplace_back(id, std::move(keys));
    }
    for (const auto& [id, keys] : touched) {
      doc::Story* story = d.story_mut(id);
      if (!story) continue;
      // The result of `find` is used unchecked because the key was noted only after `contains`
      // succeeded for this table's style name, and `resolved` has not changed since.
      for (const std::uint64_t key : keys)
        if (doc::Table* t = story->table_mut(key)) resolved.find(table_style_name(*t))->second.apply_to(*t, cell_styles);
    }
    // 6.
    return ok();
  });
}

CmdResult table_style_apply(Session& session, const json::Value& params) {
  // 1.
  auto name = name_of(params, k_table_apply);
  if (!name) return std::unexpected(std::move(name.error()));
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Styles& sheets = *(*state)->doc->styles;
  if (!sheets.table_style(*name)) return std::unexpected(bad(k_table_apply, fmt::format("no table style `{}`", *name)));
  const doc::TableStyle style = sheets.resolve_table_style(*name);
  const std::vector<doc::CellStyle> cell_styles = sheets.cell;
  // 3.
  auto at = target(session, params, k_table_apply);
  if (!at) return std::unexpected(std::move(at.error()));
  // 4.
  return edit_table(session, *at, k_table_apply, [&](doc::Table& t) -> CmdResult {
    style.apply_to(t, cell_styles);
    // 5.
    return ok();
  });
}

}  // namespace vt::engine::cmd::table
