/*
 * Implements five commands that create, convert, dissolve, adjust and reorder flex containers,
 * which are items whose flex field is set. The spec list ties each command's id and parameter text
 * to its function. Each function reads its JSON parameters first, then changes the document inside
 * session.edit, and returns a JSON result or an error. Adding a single convertible item is handed
 * over to conversion; otherwise both paths derive the layout settings from the bounds of the
 * children through detect. The option readers keep two outcomes apart: an empty optional leaves a
 * setting alone, an error stops the command.
 */
#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/cmd/flex/flex.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::flex {
namespace json = base::json;
namespace {

// These ids do double duty: they register the commands in specs() and are passed to bad() to say
// which command refused its input.
constexpr std::string_view k_add = "flex.add";
constexpr std::string_view k_convert = "flex.convert";
constexpr std::string_view k_remove = "flex.remove";
constexpr std::string_view k_set = "flex.set";
constexpr std::string_view k_reorder = "flex.reorder";
constexpr std::string_view k_one_spread = "select objects on one spread, not inside a group or frame";
constexpr std::string_view k_one_group = "select one group or rectangle frame";
// Upper limit for sizes, paddings and gaps read from parameters; larger values are cut down to it,
// not refused.
constexpr double k_max_length = 100000.0;

EngineError no_such_item(doc::ItemId id) { return EngineError::from(doc::DocError::no_such_item(id)); }

// The pointer refers into params, so it must not outlive them. A key that is present with a JSON
// null still gives a non-null pointer, so parse, padding and side_size report an error for null,
// while whole treats it as absent.
const json::Value* member(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

// Callers test isfinite first, because a NaN has no order and clamp can't bring it into range.
// Negative values become 0.
double length(double v) { return std::clamp(v, 0.0, k_max_length); }

geom::Rect union_of(std::span<const geom::Rect> rects) {
  if (rects.empty()) return {};
  // Starting from the first rect keeps a default-constructed one from being merged into the
  // result.
  geom::Rect out = rects.front();
  for (const geom::Rect& r : rects) out = out.union_with(r);
  return out;
}

json::Value id_list(std::span<const doc::ItemId> ids) {
  json::Value out = json::Value::array();
  for (const doc::ItemId id : ids) out.push_back(id.value);
  return out;
}

/// A whole number within the signed 64-bit range; fractions and others count as absent.
std::optional<std::int64_t> whole(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    // Unsigned values are looked at first so that one above the signed maximum counts as absent
    // and is not cast to a negative number.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return std::nullopt;
}

/// "width" or "height": a mode and perhaps a size; none when ignored.
struct SideSize {
  doc::FlexSize mode;
  std::optional<double> size;
};
// A string sets only the mode; a number means fixed with that size. Zero, negative and non-finite
// numbers are ignored, while another string or JSON type is an error. For example, 250000 gives
// fixed at 100000, and 0 gives an empty optional.
std::expected<std::optional<SideSize>, EngineError> side_size(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v) return std::nullopt;
  if (v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    if (s == "auto") return SideSize{doc::FlexSize::automatic, std::nullopt};
    if (s == "fixed") return SideSize{doc::FlexSize::fixed, std::nullopt};
  } else if (v->is_number()) {
    const double n = v->get<double>();
    // Written as a negated comparison so that NaN is caught here too.
    if (!(n > 0.0) || !std::isfinite(n)) return std::nullopt;
    return SideSize{doc::FlexSize::fixed, std::min(n, k_max_length)};
  }
  return std::unexpected(bad(k_set, fmt::format("`{}`: auto, fixed or a size, not {}", key, shown(*v))));
}

// One number applies to all four sides; otherwise exactly four numbers are needed, and any other
// shape is an error. Each value is clamped, so [5, -3, 200000, 8] becomes 5, 0, 100000, 8. A
// non-finite single number leaves the padding alone, but inside the array it counts as 0.
std::expected<std::optional<std::array<double, 4>>, EngineError> padding(const json::Value& params) {
  const json::Value* v = member(params, "padding");
  if (!v) return std::nullopt;
  if (v->is_number()) {
    const double n = v->get<double>();
    if (!std::isfinite(n)) return std::nullopt;
    return std::array<double, 4>{length(n), length(n), length(n), length(n)};
  }
  if (v->is_array() && v->size() == 4 && std::ranges::all_of(*v, [](const json::Value& x) { return x.is_number(); })) {
    std::array<double, 4> out{};
    for (std::size_t k = 0; k < 4; ++k) {
      const double n = (*v)[k].get<double>();
      out[k] = std::isfinite(n) ? length(n) : 0.0;
    }
    return out;
  }
  return std::unexpected(bad(k_set, "`padding`: a number or [top, left, bottom, right]"));
}

// Compares one edge and uses the other to break ties: x0 then y0 when left_first, else y0 then x0.
// strong_order is a total order even with NaN, which a sort needs and a plain < on doubles doesn't
// give.
bool before_in(const geom::Rect& a, const geom::Rect& b, bool left_first) {
  const auto primary = left_first ? std::strong_order(a.x0, b.x0) : std::strong_order(a.y0, b.y0);
  if (primary != 0) return primary < 0;
  return (left_first ? std::strong_order(a.y0, b.y0) : std::strong_order(a.x0, b.x0)) < 0;
}

// Fills in what the five commands share: no shortcut, and both acts and edits set. An empty menu
// list is passed for commands that have no menu place.
CommandSpec row(std::string_view id, std::string_view label, std::vector<std::string_view> menu,
                std::string_view params, Availability available, CommandFn run) {
  return CommandSpec{.shortcut = std::nullopt, .id = id, .label = label, .menu = std::move(menu), .params = params,
                     .available = available, .run = run, .acts = true, .edits = true};
}

}  // namespace

// Reads an enum by its name. An absent key gives success with an empty optional; a non-string or
// an unknown name gives an error that carries the flex.set id, whoever calls.
template <base::NamedEnum E>
std::expected<std::optional<E>, EngineError> parse(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v) return std::nullopt;
  if (v->is_string())
    if (auto e = base::enum_from_name<E>(v->get_ref<const std::string&>())) return e;
  return std::unexpected(bad(k_set, fmt::format("`{}`: unknown value {}", key, shown(*v))));
}
// The template body is in this source file, so these explicit instantiations are what other
// translation units can link to. Another enum type used from outside needs its own line here.
template std::expected<std::optional<doc::FlexDirection>, EngineError> parse(const json::Value&, std::string_view);
template std::expected<std::optional<doc::FlexJustify>, EngineError> parse(const json::Value&, std::string_view);
template std::expected<std::optional<doc::FlexAlign>, EngineError> parse(const json::Value&, std::string_view);

// Availability follows what a command works on: reorder takes its object from `id` and not from
// the selection, so an open document is enough for it.
std::vector<CommandSpec> specs() {
  return {
      row(k_add, "Add to Zoze Vuzeda", {"Object", "Zoze Vuzeda"}, R"~({ids?} — the selected objects (top level, one spread) in a new Zoze Vuzeda container where they are; aligned objects get that direction, Auto size and Space Between, others a wrapping row of their width. One group or empty rectangle frame is converted instead (flex.convert) → {id})~", has_selection, add),
      row(k_convert, "Convert to Zoze Vuzeda", {"Object", "Zoze Vuzeda"}, R"~({ids?} — a group (its objects) or a rectangle frame (with what is pasted into it) becomes a Zoze Vuzeda container → {id})~", has_selection, convert),
      row(k_remove, "Remove Zoze Vuzeda", {"Object", "Zoze Vuzeda"}, R"~({ids?} — the container goes; its objects stay where they are, grouped when there are several (a container with its own fill or stroke stays as a frame holding them) → {ids})~", is_container, remove),
      row(k_set, "Zoze Vuzeda Options", {}, R"~({ids?, direction?: row|rowReverse|column|columnReverse, wrap?: bool, justify?: flexStart|center|flexEnd|spaceBetween|spaceAround|spaceEvenly, align?: start|center|end (across), cell?: 0..8 (the alignment grid, row by row from the top left: sets justification and alignment by direction), width?: auto|fixed|number, height?: auto|fixed|number, padding?: number|[top, left, bottom, right], gapH?, gapV?} → {changed})~", is_container, set),
      row(k_reorder, "Reorder in Zoze Vuzeda", {}, R"~({id (an object in a container), to?: index | by?: ±n} — its place in the container's order → {index})~", has_doc, reorder),
  };
}

CmdResult add(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  if (ids->empty()) return std::unexpected(bad(k_add, "select the objects to put in a Zoze Vuzeda"));
  // 2.
  if (ids->size() == 1) {
    const DocState* state = session.active();
    // convert reads the targets again from the same params, so it arrives at the same single id. A
    // single item that isn't convertible goes on below and becomes the only child of a new
    // container.
    if (const doc::Item* item = state ? state->doc->item(ids->front()) : nullptr; item && convertible(*item))
      return convert(session, params);
  }
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 3.1
    const std::optional<doc::ItemLoc> loc = d.find(ids->front());
    if (!loc) return std::unexpected(no_such_item(ids->front()));
    // 3.2
    const std::unordered_set<doc::ItemId> wanted(ids->begin(), ids->end());
    // Indices are gathered by walking the spread, so they ascend in stacking order whatever order
    // the ids came in. Step 3.3 relies on this when it takes the front and back.
    std::vector<std::size_t> places;
    const doc::ItemList& items = d.spread(loc->spread)->items;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (wanted.contains(items[i]->id)) places.push_back(i);
    // The first id decides the spread. An id that is nested or on another spread isn't found in
    // this top-level list, so the counts differ. The test runs before anything is removed.
    if (places.size() != ids->size()) return std::unexpected(bad(k_add, k_one_spread));
    // 3.3
    const std::size_t above = places.back() + 1;
    // The layer and the ids are copied out now, because the removals below change the list that
    // `items` refers to.
    const doc::LayerId layer = items[places.front()]->layer;
    std::vector<doc::ItemId> order;
    for (const std::size_t i : places) order.push_back(items[i]->id);
    // 3.4
    std::vector<doc::Item> taken;
    for (const doc::ItemId id : order) {
      auto item = object::remove_item_keep_story(d, id);
      if (!item) return std::unexpected(std::move(item.error()));
      taken.push_back(std::move(*item));
    }
    // 3.5
    std::vector<geom::Rect> rects;
    for (const doc::Item& item : taken) rects.push_back(item.bounds());
    const doc::FlexLayout settings = detect(rects);
    // 3.6
    const bool left_first = doc::is_row(settings.direction) != settings.wrap;
    // Indices are sorted instead of the items, so that rects[k] and taken[k] stay paired. The
    // stable sort leaves boxes with equal corners in stacking order.
    std::vector<std::size_t> sorted(taken.size());
    for (std::size_t k = 0; k < sorted.size(); ++k) sorted[k] = k;
    std::ranges::stable_sort(sorted, [&](std::size_t a, std::size_t b) { return before_in(rects[a], rects[b], left_first); });
    // 3.7
    doc::Item container = doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::rectangle,
                                          geom::shapes::rectangle(union_of(rects)));
    doc::ItemList children;
    for (const std::size_t k : sorted) children.emplace_back(std::move(taken[k]));
    container.content.kind = doc::Content::Group{std::move(children)};
    container.flex = settings;
    // The id is saved here because the container is moved away in the next step.
    const doc::ItemId id = container.id;
    // 3.8
    if (auto put = d.insert_item(loc->spread, std::move(container), above - places.size()); !put)
      return std::unexpected(EngineError::from(put.error()));
    // 3.9
    selection = doc::Selection::of_items({id});
    return json::Value{{"id", id.value}};
  });
}

CmdResult convert(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  if (ids->size() != 1) return std::unexpected(bad(k_convert, k_one_group));
  const doc::ItemId id = ids->front();
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    auto item = d.item_mut(id);
    if (!item) return std::unexpected(no_such_item(id));
    if (!convertible(*item)) return std::unexpected(bad(k_convert, k_one_group));
    // 3.
    doc::ItemList children;
    // Works on a copy of the child list, since step 6 replaces the content as a whole. Unlike in
    // add, the children keep their existing order.
    if (const doc::ItemList* list = item->children_mut()) children = *list;
    std::vector<geom::Rect> rects;
    for (const auto& child : children) rects.push_back(child->bounds());
    // 4.
    if (item->is_group()) {
      item->shape = doc::Shape::rectangle;
      item->path = geom::shapes::rectangle(union_of(rects));
    }
    // 5.
    item->flex = rects.empty() ? doc::FlexLayout{} : detect(rects);
    // 6.
    item->content.kind = doc::Content::Group{std::move(children)};
    selection = doc::Selection::of_items({id});
    return json::Value{{"id", id.value}};
  });
}

CmdResult remove(Session& session, const json::Value& params) {
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    std::vector<doc::ItemId> out;
    for (const doc::ItemId id : *ids) {
      // 1.
      const std::optional<doc::ItemLoc> loc = d.find(id);
      const doc::Item* item = loc ? d.item_at(*loc) : nullptr;
      if (!item || !item->flex) continue;
      // 3.
      if (!item->fill->is_none() || !item->stroke->is_none() || item->children().empty()) {
        d.item_mut(id)->flex.reset();
        out.push_back(id);
        continue;
      }
      // 2.
      if (loc->path.size() != 1)
        return std::unexpected(bad(k_remove, "a Zoze Vuzeda inside a group or another container keeps its objects; "
                                             "remove the outer one first"));
      auto taken = object::remove_item_keep_story(d, id);
      if (!taken) return std::unexpected(std::move(taken.error()));
      const doc::ItemList children(taken->children().begin(), taken->children().end());
      doc::Item replacement;
      // A lone child takes the container's place under its own id. Its transform was relative to
      // the container, so the container's is multiplied in to keep it in place: a shift of (10,0)
      // around one of (5,5) gives (15,5).
      if (children.size() == 1) {
        replacement = *children.front();
        replacement.xf = taken->xf * replacement.xf;
      } else {
        // With several children the new group takes over the container's id, layer and transform,
        // so the children's own transforms stay valid unchanged.
        replacement = doc::Item::make(taken->id, taken->layer, doc::Shape::group, {});
        replacement.xf = taken->xf;
        replacement.content.kind = doc::Content::Group{children};
      }
      const doc::ItemId kept = replacement.id;
      // One item went out and one goes in at the same index, so the stacking order of the
      // neighbours is kept.
      if (auto put = d.insert_item(loc->spread, std::move(replacement), loc->top()); !put)
        return std::unexpected(EngineError::from(put.error()));
      out.push_back(kept);
    }
    // 4.
    selection = doc::Selection::of_items(out);
    return json::Value{{"ids", id_list(out)}};
  });
}

CmdResult set(Session& session, const json::Value& params) {
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // All options are read before the edit starts, so a bad value is reported before any container
  // is touched. Each result is an expected around an optional: one star reaches the optional, two
  // stars the value.
  auto direction = parse<doc::FlexDirection>(params, "direction");
  if (!direction) return std::unexpected(std::move(direction.error()));
  auto justify = parse<doc::FlexJustify>(params, "justify");
  if (!justify) return std::unexpected(std::move(justify.error()));
  auto align = parse<doc::FlexAlign>(params, "align");
  if (!align) return std::unexpected(std::move(align.error()));
  std::optional<std::uint64_t> cell;
  // A value that is_index rejects is ignored, but an index above 8 is an error.
  if (const json::Value* v = member(params, "cell"); v && is_index(*v)) {
    cell = v->get<std::uint64_t>();
    if (*cell > 8) return std::unexpected(bad(k_set, "`cell` is 0..8"));
  }
  auto pad = padding(params);
  if (!pad) return std::unexpected(std::move(pad.error()));
  auto width = side_size(params, "width");
  if (!width) return std::unexpected(std::move(width.error()));
  auto height = side_size(params, "height");
  if (!height) return std::unexpected(std::move(height.error()));
  std::optional<double> gaps[2];
  const char* gap_keys[] = {"gapH", "gapV"};
  for (std::size_t k = 0; k < 2; ++k)
    if (const json::Value* v = member(params, gap_keys[k]); v && v->is_number() && std::isfinite(v->get<double>()))
      gaps[k] = length(v->get<double>());
  std::optional<bool> wrap;
  if (const json::Value* v = member(params, "wrap"); v && v->is_boolean()) wrap = v->get<bool>();

  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::size_t changed = 0;
    for (const doc::ItemId id : *ids) {
      const doc::Item* seen = d.item(id);
      // Checked through the read-only pointer first, so item_mut is called only for containers.
      if (!seen || !seen->flex) continue;
      auto item_edit = d.item_mut(id);
      doc::Item& item = *item_edit;
      doc::FlexLayout& f = item.flex.make_mut();
      // 1.
      if (*direction) f.direction = **direction;
      if (wrap) f.wrap = *wrap;
      if (*justify) f.justify = **justify;
      if (*align) f.align = **align;
      // 2.
      if (cell) {
        // Cell 5 is column 2, row 1. In a row that gives flex_end along and center across; in a
        // column, center along and end across. When the direction is reversed the main index is
        // mirrored, so the row case becomes 2 - 2 = 0, flex_start.
        const std::uint64_t column = *cell % 3, row_index = *cell / 3;
        std::uint64_t main = doc::is_row(f.direction) ? column : row_index;
        const std::uint64_t cross = doc::is_row(f.direction) ? row_index : column;
        if (doc::is_reverse(f.direction)) main = 2 - main;
        constexpr doc::FlexJustify mains[] = {doc::FlexJustify::flex_start, doc::FlexJustify::center,
                                              doc::FlexJustify::flex_end};
        constexpr doc::FlexAlign crosses[] = {doc::FlexAlign::start, doc::FlexAlign::center, doc::FlexAlign::end};
        // A justification that distributes the space is kept, and the cell then changes only the
        // alignment. The alignment always comes from the cell, even when `align` was given as
        // well.
        if (!doc::distributes(f.justify)) f.justify = mains[main];
        f.align = crosses[cross];
      }
      // 3.
      if (*pad) f.padding = **pad;
      if (gaps[0]) f.gap_h = *gaps[0];
      if (gaps[1]) f.gap_v = *gaps[1];
      // 4.
      const geom::Rect b = item.inner_bounds();
      geom::Rect next = b;
      if (*width) {
        f.width = (*width)->mode;
        if ((*width)->size) next.x1 = b.x0 + *(*width)->size;
      }
      if (*height) {
        f.height = (*height)->mode;
        if ((*height)->size) next.y1 = b.y0 + *(*height)->size;
      }
      if (next.x1 != b.x1 || next.y1 != b.y1) item.path = geom::shapes::rectangle(next);
      // 5.
      ++changed;
    }
    return json::Value{{"changed", changed}};
  });
}

CmdResult reorder(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::uint64_t> raw = id_param(params, "id");
  if (!raw) return std::unexpected(bad(k_reorder, "missing `id`"));
  const doc::ItemId id{*raw};
  // 2.
  const std::optional<std::int64_t> to = whole(params, "to");
  const std::optional<std::int64_t> by = whole(params, "by");
  if (!to && !by) return std::unexpected(bad(k_reorder, "give `to` or `by`"));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    const std::optional<doc::ItemLoc> loc = d.find(id);
    if (!loc) return std::unexpected(no_such_item(id));
    const doc::Item* holder =
        loc->path.size() < 2 ? nullptr : d.item_at({loc->spread, {loc->path.begin(), loc->path.end() - 1}});
    if (!holder || !holder->flex || !holder->content.group())
      return std::unexpected(bad(k_reorder, "the object isn't in a Zoze Vuzeda"));
    // 4.
    const std::size_t index = loc->path.back();
    auto container = d.item_mut(holder->id);
    doc::ItemList& children = *container->children_mut();
    const auto last = static_cast<std::int64_t>(children.size()) - 1;
    std::int64_t target = 0;
    // `to` wins when both are given.
    if (to) {
      target = *to;
    } else if (__builtin_add_overflow(static_cast<std::int64_t>(index), *by, &target)) {
      target = *by < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    target = std::clamp<std::int64_t>(target, 0, last);
    // The target is the final index and needs no adjustment after the erase. Moving B in A B C D
    // to 3 leaves A C D, and inserting at 3 gives A C D B. A handle is kept first so that the item
    // survives the erase.
    base::Shared<doc::Item> moving = children[index];
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    children.insert(children.begin() + target, std::move(moving));
    // The children were rearranged directly in the list and not through a call on the document, so
    // its item index has to be dropped explicitly.
    d.forget_item_index();
    // 5.
    selection = doc::Selection::of_items({id});
    // Reports the place after clamping, which can differ from what was asked: `by` -5 from index 2
    // gives 0.
    return json::Value{{"index", target}};
  });
}

}  // namespace vt::engine::cmd::flex
