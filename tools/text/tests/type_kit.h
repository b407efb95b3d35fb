#pragma once
// A page for the type tool's tests, in the program's session (every command family, the composer):
// a text frame, an empty rectangle, a locked one, a graphic frame, a group of two boxes and a text
// frame holding a 2 × 3 table. Points are spread coordinates unless a name says otherwise.

#include "base/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "compose/composed.h"
#include "compose/table.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "geom/shapes.h"
#include "tools/layout.h"
#include "tools/tests/gesture_kit.h"
#include "tools/text/text.h"

namespace vt::tools::text::kit {

using tools::kit::actions_json;
using tools::kit::Gesture;

inline constexpr doc::SpreadRef k_spread0 = doc::SpreadRef::doc_spread(0);
inline constexpr std::uint64_t k_table_key = 3;

inline doc::Item rectangle(doc::Document& d, geom::Rect r) {
  return doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                         geom::shapes::rectangle(r));
}

struct Board {
  tools::kit::ToolSession ts{engine::command_registry(), engine::program_seams()};
  doc::ItemId text, empty, locked_empty, graphic, group, table_frame;
  doc::StoryId story, table_story;

  /// `turn` and `scale` go into the table frame's transform, about its own origin.
  explicit Board(geom::Affine table_xf = {}, bool rtl = false) {
    doc::Document d = tools::kit::single_pages(1);
    const doc::LayerId layer = d.default_layer();
    std::tie(text, story) = *d.add_text_frame(k_spread0, {50, 50}, {300, 150}, layer,
                                              "Hello world here\nSecond paragraph", {});
    std::tie(table_frame, table_story) = *d.add_text_frame(k_spread0, {50, 400}, {350, 600}, layer, "Tbl", {});
    doc::Table t = doc::Table::make(k_table_key, 2, 3, 0, 0, 240);
    t.options.direction = rtl ? doc::TextDirection::right_to_left : doc::TextDirection::left_to_right;
    doc::Story& ts_story = *d.story_mut(table_story);
    EXPECT_TRUE(ts_story.insert_table(ts_story.len(), std::move(t)));
    d.update_item(table_frame, [&](doc::Item& item) { item.xf = item.xf * table_xf; });
    const auto put = [&](doc::Item item) {
      const doc::ItemId id = item.id;
      d.spread_mut(0).items.emplace_back(std::move(item));
      return id;
    };
    empty = put(rectangle(d, {350, 50, 450, 150}));
    doc::Item locked = rectangle(d, {350, 200, 450, 300});
    locked.locked = true;
    locked_empty = put(std::move(locked));
    doc::Item g = rectangle(d, {50, 200, 150, 300});
    g.content.kind = doc::Graphic{};
    graphic = put(std::move(g));
    const doc::ItemId a = put(rectangle(d, {180, 200, 230, 250}));
    const doc::ItemId b = put(rectangle(d, {240, 200, 290, 250}));
    d.forget_item_index();
    ts.snap = engine::SnapView{};
    ts.snap.snap_to_guides = ts.snap.snap_to_document_grid = ts.snap.smart_guides = false;
    ts.open(std::move(d));
    const engine::CmdResult r = ts.session.execute(
        "object.group", base::json::Value{{"ids", base::json::Value::array({a.value, b.value})}});
    EXPECT_TRUE(r) << r.error().text();
    group = ts.state().selection.items.at(0);
    ts.session.active()->selection = {};
  }

  [[nodiscard]] engine::ToolContext ctx() const { return ts.context(); }
  [[nodiscard]] Gesture gesture() const { return ts.gesture(); }
  /// Every step straight to a tool with the context of now.
  [[nodiscard]] base::json::Value feed(engine::Tool& tool, const Gesture& g) const {
    return actions_json(g.feed(tool, ctx()));
  }
  void select(doc::Selection s) { ts.session.active()->selection = std::move(s); }
  /// A caret at the offset of the text frame's story.
  void caret(std::size_t at) {
    doc::TextSel t = doc::TextSel::caret(story, at);
    t.frame = text;
    select(doc::Selection::of_text(t));
  }

  [[nodiscard]] compose::SharedComposition composition(doc::StoryId s) const {
    return engine::story_composition(*ts.session.cache, ts.document(), s);
  }
  /// A canvas point given in the text coordinates of a frame.
  [[nodiscard]] geom::Point canvas_of_text(doc::ItemId frame, geom::Point p) const {
    return text_canvas_xf(ctx(), frame).value().apply(p);
  }
  /// A spread point given in the text coordinates of a frame.
  [[nodiscard]] geom::Point spread_of_text(doc::ItemId frame, geom::Point p) const {
    return layout_of(ctx()).to_spread(k_spread0, canvas_of_text(frame, p));
  }
  /// The placed cell of the table at (row, col), in the table frame's text coordinates.
  [[nodiscard]] geom::Rect cell_rect(std::size_t row, std::size_t col) const {
    const compose::SharedComposition c = composition(table_story);
    const auto found = compose::table::find_cell(*c, k_table_key, row, col);
    if (!found) throw std::logic_error("cell not composed");
    return found->cell->rect;
  }
};

/// Actions of one tool call as JSON.
inline base::json::Value json_of(const engine::Actions& actions) { return actions_json(actions); }

inline base::json::Value parse(std::string_view text) {
  auto v = base::json::parse(text);
  if (!v) throw std::logic_error("test JSON does not parse");
  return std::move(*v);
}

}  // namespace vt::tools::text::kit
