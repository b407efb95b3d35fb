/*
 * Makes new frames, lines and grids of frames, and keeps the polygon preferences that new polygons
 * fall back on. Arguments are read and sizes checked before the edit starts; inside it the item is
 * built, inserted on its spread and selected. Grids are made by calling the single-frame command
 * once per cell, so a cell follows the same rules as a frame made alone. The helpers at the end
 * fit a polygon to a rectangle, apply the document's colours for new objects, and reject unknown
 * swatch names with a hint.
 */
#include "engine/cmd/object/object.h"

#include "base/json.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.h"
#include "engine/cmd/layout/pages.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/direction.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

constexpr std::string_view k_frame = "frame.create";
constexpr std::string_view k_line = "line.create";
constexpr std::string_view k_grid = "frame.grid";
constexpr std::uint32_t k_min_sides = 3;
constexpr std::uint32_t k_max_sides = 100;
/// A frame is at least this wide and high.
constexpr double k_min_size = 0.5;
/// The widest and tallest object made: the pasteboard's limit, which is also the largest page.
constexpr double k_max_side = ::vt::engine::cmd::layout::pages::k_max_size;

/// Refuses an object wider or taller than the pasteboard holds.
std::expected<void, EngineError> within_pasteboard(std::string_view id, double width, double height) {
  // Written as negated comparisons so that a NaN size is refused too, which a plain "greater than"
  // test would let through.
  if (!(width <= k_max_side) || !(height <= k_max_side))
    return std::unexpected(bad(id, fmt::format("the width and height must be at most 216 in ({} pt)", k_max_side)));
  return {};
}

// Clamps in 64 bits before narrowing. Narrowed first, 4294967299 would wrap to 3; this way it
// becomes 100.
std::uint32_t clamp_sides(std::uint64_t sides) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(sides, k_min_sides, k_max_sides));
}

/// A percentage from the arguments as a fraction from 0 to 1; none unless it is a number.
std::optional<double> percent_fraction(const json::Value& params, const char* key) {
  // A value of the wrong type reads as not given, so callers use their own fallback. 30 gives 0.3,
  // and 150 is held at 1.
  if (!params.is_object() || !params.contains(key) || !params[key].is_number()) return std::nullopt;
  return std::clamp(params[key].get<double>() / 100.0, 0.0, 1.0);
}

/// Puts the new item on top of the spread and selects it alone.
CmdResult place(doc::Document& d, doc::Selection& selection, doc::SpreadRef spread, doc::Item item) {
  // The id is copied out first because the item is moved into the document on the next line.
  const doc::ItemId id = item.id;
  if (auto inserted = d.insert_item(spread, std::move(item)); !inserted)
    return std::unexpected(EngineError::from(inserted.error()));
  selection = doc::Selection::of_items({id});
  return json::Value{{"id", id.value}};
}

// Reduces a swatch name to a form for loose comparison: outer spaces go first, then outer
// brackets, then case, so " [Black] " becomes "black". Spaces just inside the brackets stay.
std::string near_form(std::string_view name) {
  // Takes an unsigned char because std::isspace is undefined for negative values, which a plain
  // char can have for non-ASCII bytes.
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!name.empty() && space(name.front())) name.remove_prefix(1);
  while (!name.empty() && space(name.back())) name.remove_suffix(1);
  while (!name.empty() && name.front() == '[') name.remove_prefix(1);
  while (!name.empty() && name.back() == ']') name.remove_suffix(1);
  return base::ascii_lowered(name);
}

}  // namespace

// Makes one frame from a rectangle, a shape and a content kind. Text content goes through
// add_text_frame, which also makes a story; other content is built here and handed to place. An
// unknown shape name gives a rectangle.
CmdResult frame_create(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::array<double, 4>> read = rect_param(params, "rect");
  if (!read) return std::unexpected(bad(k_frame, "missing rect"));
  // 2.
  const std::string shape = str_param(params, "shape").value_or("rectangle");
  const std::string content = str_param(params, "content").value_or("graphic");
  // 3.
  auto spread = spread_param(params, k_frame);
  if (!spread) return std::unexpected(std::move(spread.error()));
  // 4.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::LayerId layer = (*state)->active_layer;
  // 5., 6.
  const std::string text = text_param(params, "text");
  // The caret defaults to on for text content, so new text can be typed at once. frame_grid turns
  // it off for its cells.
  const bool caret = bool_or(params, "caret", content == "text");
  const bool vertical = bool_or(params, "vertical", false);
  // 7., 8.
  const std::uint32_t sides = clamp_sides(id_param(params, "sides").value_or(session.prefs.polygon_sides));
  const double inset = percent_fraction(params, "starInset").value_or(std::clamp(session.prefs.star_inset, 0.0, 1.0));
  // 9.
  std::array<double, 4> rect = *read;
  // The far edges are pushed out from the near ones; reversed corners are not swapped. A rect of
  // 100, 100, 80, 100 becomes 100, 100, 100.5, 100.5.
  rect[2] = std::max(rect[2], rect[0] + k_min_size);
  rect[3] = std::max(rect[3], rect[1] + k_min_size);
  if (auto finite = finite_extent(k_frame, rect); !finite) return std::unexpected(std::move(finite.error()));
  if (auto fits = within_pasteboard(k_frame, rect[2] - rect[0], rect[3] - rect[1]); !fits)
    return std::unexpected(std::move(fits.error()));
  const geom::Point a{rect[0], rect[1]};
  const geom::Point b{rect[2], rect[3]};

  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 1.
    if (!d.spread(*spread)) return std::unexpected(bad(k_frame, "no such spread"));
    // 2.
    const geom::Rect box{rect[0], rect[1], rect[2], rect[3]};
    // These stay as they are for a rectangle; the other branches set the kind and the outline
    // together so that the two agree.
    doc::Shape kind = doc::Shape::rectangle;
    geom::PathData outline;
    if (shape == "ellipse" || shape == "oval") {
      kind = doc::Shape::oval;
      outline = geom::shapes::ellipse(box);
    } else if (shape == "polygon") {
      kind = doc::Shape::polygon;
      outline = polygon_in(rect, sides, inset);
    } else {
      outline = geom::shapes::rectangle(box);
    }
    // 3.
    if (content == "text") {
      doc::ParaFormat format;
      format.style = d.styles->default_paragraph;
      auto added = d.add_text_frame(*spread, a, b, layer, text, format);
      if (!added) return std::unexpected(EngineError::from(added.error()));
      const auto [frame, story] = *added;
      (void)d.update_item(frame, [&](doc::Item& item) {
        // add_text_frame received just two corners, so the requested outline and shape are put in
        // afterwards. This is what makes a text frame oval or polygonal.
        item.path = std::move(outline);
        item.shape = kind;
      });
      const doc::StoryId stories[] = {story};
      text::set_story_direction(d, stories, vertical);
      if (caret) {
        // The caret goes after the initial text, so typing continues from its end.
        doc::TextSel at = doc::TextSel::caret(story, text.size());
        at.frame = frame;
        selection = doc::Selection::of_text(at);
      } else {
        selection = doc::Selection::of_items({frame});
      }
      return json::Value{{"id", frame.value}, {"story", story.value}};
    }
    // 4.
    const doc::ItemId id{d.alloc()};
    doc::Item item = doc::Item::make(id, layer, kind, std::move(outline));
    if (content == "graphic") {
      // Graphic frames take their look from the default object style, and that style's effects are
      // copied onto the item when it has any. They do not get the new-object colours.
      item.object_style = d.styles->default_graphic_frame;
      if (const doc::Effects* effects = d.styles->object_effects(*item.object_style)) item.effects = *effects;
    } else {
      // The stroke is set to its default before the colours are applied, because new_object_colors
      // changes just the swatch and tint and leaves the rest of the stroke alone.
      item.stroke = doc::Stroke{};
      new_object_colors(d, item);
    }
    return place(d, selection, *spread, std::move(item));
  });
}

// Makes a straight line between two points. Unlike a frame it has no minimum size, so a horizontal
// or vertical line keeps its zero height or width.
CmdResult line_create(Session& session, const json::Value& params) {
  // 1.
  const std::optional<geom::Point> a = point_param(params, "a");
  if (!a) return std::unexpected(bad(k_line, "missing a"));
  const std::optional<geom::Point> b = point_param(params, "b");
  if (!b) return std::unexpected(bad(k_line, "missing b"));
  if (auto finite = finite_rect(k_line, {a->x, a->y, b->x, b->y}); !finite)
    return std::unexpected(std::move(finite.error()));
  // The end points may come in any order, so the size is taken from absolute differences: x from
  // 300 to 100 is a width of 200.
  if (auto fits = within_pasteboard(k_line, std::abs(b->x - a->x), std::abs(b->y - a->y)); !fits)
    return std::unexpected(std::move(fits.error()));
  // 2.
  auto spread = spread_param(params, k_line);
  if (!spread) return std::unexpected(std::move(spread.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::LayerId layer = (*state)->active_layer;
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    const doc::ItemId id{d.alloc()};
    doc::Item item = doc::Item::make(id, layer, doc::Shape::graphic_line, geom::shapes::line(*a, *b));
    item.stroke = doc::Stroke{};
    new_object_colors(d, item);
    // 4.
    return place(d, selection, *spread, std::move(item));
  });
}

// Divides a rectangle into rows and columns of frames and ends with all of them selected.
// Arguments not used for the layout, such as shape and content, pass through to each cell.
CmdResult frame_grid(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::array<double, 4>> rect = rect_param(params, "rect");
  if (!rect) return std::unexpected(bad(k_grid, "missing rect"));
  const auto [x0, y0, x1, y1] = *rect;
  // 2.
  const auto count = [&](const char* key) {
    // A missing count means 1, and 0 is raised to 1. That matters below, where cols - 1 and rows -
    // 1 are unsigned and would wrap, and where the counts are divisors.
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(id_param(params, key).value_or(1), 1, 100));
  };
  const std::uint32_t cols = count("cols");
  const std::uint32_t rows = count("rows");
  // 3.
  const double gutter = std::max(f64_or(params, "gutter", 12.0), 0.0);
  // 4.
  const double w = std::max((x1 - x0 - gutter * (cols - 1)) / cols, k_min_size);
  // Gutters are taken out before dividing: a height of 212 with 2 rows and a gutter of 12 gives
  // cells of 100, with tops at 0 and 112. If the gutters use up the space, cells keep the minimum
  // size and the grid extends past the rectangle.
  const double h = std::max((y1 - y0 - gutter * (rows - 1)) / rows, k_min_size);
  // The far cell is checked before any is made: a grid whose cells run out of the finite numbers part
  // way would otherwise fail after its first cells were installed.
  const double far_x = x0 + (cols - 1) * (w + gutter);
  const double far_y = y0 + (rows - 1) * (h + gutter);
  if (auto finite = finite_extent(k_frame, {x0, y0, far_x + w, far_y + h}); !finite)
    return std::unexpected(std::move(finite.error()));
  // 5.-7.
  json::Value cell = with_param(params, "caret", false);
  json::Value ids = json::Value::array();
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      const double left = x0 + c * (w + gutter);
      const double top = y0 + r * (h + gutter);
      // Replaces the rectangle of the whole grid, which the copied arguments still carry, with
      // that of this cell.
      cell["rect"] = {left, top, left + w, top + h};
      auto made = frame_create(session, cell);
      if (!made) return made;
      ids.push_back((*made)["id"]);
    }
  }
  // 8.
  std::vector<doc::ItemId> selected;
  selected.reserve(ids.size());
  for (const json::Value& id : ids) selected.push_back(doc::ItemId{id.get<std::uint64_t>()});
  // Each frame_create call has selected its own frame alone, so the selection is replaced here
  // with the full set.
  if (DocState* state = session.active()) state->selection = doc::Selection::of_items(std::move(selected));
  return json::Value{{"ids", std::move(ids)}};
}

// Changes the preferences that are given and returns both current values, so a call without
// arguments just reads them. The inset is stored as a fraction but reported as a whole percentage.
CmdResult polygon_settings(Session& session, const json::Value& params) {
  // 1.
  if (auto sides = id_param(params, "sides")) session.prefs.polygon_sides = clamp_sides(*sides);
  // 2.
  if (auto inset = percent_fraction(params, "starInset")) session.prefs.star_inset = *inset;
  // 3.
  return json::Value{{"sides", session.prefs.polygon_sides}, {"starInset", std::round(session.prefs.star_inset * 100.0)}};
}

// Builds the figure around the origin with radius 1, then stretches it so that its bounds fill the
// rectangle. Scaling by the real bounds matters because a polygon need not fill its circle: a
// triangle would otherwise leave a gap. An inset of 0 gives a plain polygon, and a larger one a
// star with inner radius 1 - inset.
geom::PathData polygon_in(const std::array<double, 4>& rect, std::uint32_t sides, double inset) {
  // 1.
  geom::PathData path = inset > 0.0 ? geom::shapes::star(sides, {0.0, 0.0}, 1.0, std::max(1.0 - inset, 0.0), 0.0)
                                    : geom::shapes::polygon(sides, {0.0, 0.0}, 1.0, 0.0);
  // 2.
  const std::optional<geom::Rect> bounds = path.bounds();
  if (!bounds) return path;
  // The small lower limit prevents a division by zero if the figure has no width.
  const double sx = (rect[2] - rect[0]) / std::max(bounds->x1 - bounds->x0, 1e-9);
  const double sy = (rect[3] - rect[1]) / std::max(bounds->y1 - bounds->y0, 1e-9);
  const geom::Point from{(bounds->x0 + bounds->x1) / 2.0, (bounds->y0 + bounds->y1) / 2.0};
  const geom::Point to{(rect[0] + rect[2]) / 2.0, (rect[1] + rect[3]) / 2.0};
  // Scales and moves centre onto centre. With bounds from -1 to 1 and a rectangle from 50 to 250,
  // the scale is 100 and the shift 150, so the edges land on 50 and 250.
  path.transform(geom::Affine{sx, 0.0, 0.0, sy, to.x - sx * from.x, to.y - sy * from.y});
  return path;
}

void new_object_colors(const doc::Document& document, doc::Item& item) {
  const doc::NewObjectColors& colors = document.settings.new_object;
  // "[None]" is accepted by name, without needing a swatch. A setting that names a swatch the
  // document lacks is skipped, and the item keeps the colour and tint it had.
  const auto usable = [&](const std::string& name) { return name == "[None]" || document.swatch(name); };
  // 1.
  if (usable(colors.fill)) {
    doc::Fill& fill = item.fill.make_mut();
    fill.swatch = colors.fill;
    fill.tint = colors.fill_tint;
  }
  // 2.
  if (usable(colors.stroke)) {
    doc::Stroke& stroke = item.stroke.make_mut();
    stroke.swatch = colors.stroke;
    stroke.tint = colors.stroke_tint;
  }
}

// Succeeds on a name the document's lookup finds; otherwise the error names the parameter and may
// suggest a near match.
std::expected<void, EngineError> known_swatch(const doc::Document& document, std::string_view name,
                                              std::string_view command, std::string_view param) {
  // 1.
  if (document.swatch(name)) return {};
  // 2.
  const std::string wanted = near_form(name);
  // Stays empty when nothing matches, and the message then has no hint. The first swatch with the
  // same near form wins: "black" would suggest `[Black]` if the document has it.
  std::string suggestion;
  for (const color::Swatch& swatch : *document.swatches)
    if (near_form(swatch.name) == wanted) {
      suggestion = fmt::format(" (did you mean `{}`?)", swatch.name);
      break;
    }
  // 3.
  return std::unexpected(bad(command, fmt::format("{}: no swatch named `{}`{}; create one with `swatch.create` and "
                                                  "use its returned name",
                                                  param, name, suggestion)));
}

}  // namespace vt::engine::cmd::object
