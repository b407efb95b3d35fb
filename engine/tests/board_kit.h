#pragma once
// A small named board for the object command tests: boxes, groups and layers on a document of two
// single-page spreads (pages 100 × 200), each reachable in scripts as "@name", with the stored
// form of an item read back by JSON pointer.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/readers.h"
#include "engine/command.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"
#include "geom/shapes.h"

namespace vt::engine::board_kit {

struct Board {
  doc::Document d = kit::document("Board", 2);
  std::map<std::string, std::uint64_t> ids;
  Session session;

  Board() {
    ids["L1"] = d.default_layer().value;
    d.swatches = doc::SwatchList(color::default_swatches());
  }

  /// A new layer after the others.
  doc::LayerId layer(const std::string& name, bool locked = false, bool visible = true) {
    doc::Layer l;
    l.id = doc::LayerId{d.alloc()};
    l.name = name;
    l.locked = locked;
    l.visible = visible;
    d.layers.push_back(l);
    ids[name] = l.id.value;
    return l.id;
  }
  /// A rectangle over `r` in its own coordinates, not yet placed.
  doc::Item make(const std::string& name, const geom::Rect& r, const std::string& layer = "L1") {
    doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, doc::LayerId{ids.at(layer)}, doc::Shape::rectangle,
                                   geom::shapes::rectangle(r));
    ids[name] = it.id.value;
    return it;
  }
  /// Puts the item on top of the spread.
  doc::ItemId put(doc::Item item, std::size_t spread = 0) {
    const doc::ItemId id = item.id;
    d.spread_mut(spread).items.emplace_back(std::move(item));
    d.forget_item_index();
    return id;
  }
  doc::ItemId box(const std::string& name, const geom::Rect& r, const std::string& layer = "L1",
                  std::size_t spread = 0) {
    return put(make(name, r, layer), spread);
  }
  /// A group of the members at transform `xf`, on the first member's layer.
  doc::Item group(const std::string& name, std::vector<doc::Item> members, const geom::Affine& xf = {}) {
    doc::Item g = doc::Item::make(doc::ItemId{d.alloc()}, members.front().layer, doc::Shape::group, {});
    doc::ItemList list;
    for (doc::Item& m : members) list.emplace_back(std::move(m));
    g.content.kind = doc::Content::Group{std::move(list)};
    g.xf = xf;
    ids[name] = g.id.value;
    return g;
  }
  /// Opens the document in the session with the named items selected.
  void open(const std::vector<std::string>& selected = {}) {
    DocState state(d);
    for (const std::string& n : selected) state.selection.items.push_back(doc::ItemId{ids.at(n)});
    session.add_document(std::move(state));
  }

  /// `text` with every "@name" replaced by its id, longer names first.
  [[nodiscard]] std::string with_ids(std::string text) const {
    std::vector<std::string> names;
    for (const auto& [n, _] : ids) names.push_back(n);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& n : names)
      for (std::size_t at = text.find("@" + n); at != std::string::npos; at = text.find("@" + n, at))
        text.replace(at, n.size() + 1, std::to_string(ids.at(n)));
    return text;
  }
  std::expected<void, std::string> operator()(const std::string& text) {
    return scenario::run(session, with_ids(text));
  }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  [[nodiscard]] doc::ItemId id(const std::string& name) const { return doc::ItemId{ids.at(name)}; }
  [[nodiscard]] const doc::Item& item(const std::string& name) const { return *doc().item(id(name)); }
  /// The item's stored form, with every effect written out (the stored form leaves defaults out).
  [[nodiscard]] base::json::Value stored(const std::string& name) const {
    const doc::Item& it = item(name);
    base::json::Value v = base::json::to_value(it);
    const doc::Effects& e = it.effects;
    v["effects"] = base::json::Value{{"dropShadow", base::json::to_value(e.drop_shadow)},
                                     {"feather", e.feather},
                                     {"featherOptions", base::json::to_value(e.feather_options)},
                                     {"innerShadow", base::json::to_value(e.inner_shadow)},
                                     {"outerGlow", base::json::to_value(e.outer_glow)},
                                     {"gradientFeather", base::json::to_value(e.gradient_feather)},
                                     {"innerGlow", base::json::to_value(e.inner_glow)},
                                     {"bevel", base::json::to_value(e.bevel)},
                                     {"satin", base::json::to_value(e.satin)},
                                     {"directionalFeather", base::json::to_value(e.directional_feather)}};
    return v;
  }
  /// The item's names of the spread's top-level list, back to front.
  [[nodiscard]] std::vector<std::string> order(std::size_t spread = 0) const {
    std::vector<std::string> out;
    for (const auto& it : doc().spreads->at(spread)->items) out.push_back(name_of(it->id));
    return out;
  }
  [[nodiscard]] std::string name_of(doc::ItemId id) const {
    for (const auto& [n, v] : ids)
      if (v == id.value) return n;
    return "i" + std::to_string(id.value);
  }
};

/// The painted board on spread 0: a (black fill at 0.25, default stroke), b (no paint), c ([Paper]
/// at 0.4, no stroke of weight 0), e (no fill, a black stroke of weight 0), f (a dashed stroke
/// inside with a circle start, a [Paper] fill at 30°), k (locked) and l (on the locked layer
/// "Locked"), both with a black fill at 0.5; boxes 10 wide side by side from x = 0.
inline void painted(Board& b) {
  b.layer("Locked", true);
  const auto at = [](double k) { return geom::Rect{20 * k, 0, 20 * k + 10, 10}; };
  doc::Item a = b.make("a", at(0));
  a.fill = doc::Fill::of_swatch("[Black]");
  a.fill.make_mut().tint = 0.25f;
  a.stroke = doc::Stroke{};
  b.put(std::move(a));
  b.box("b", at(1));
  doc::Item c = b.make("c", at(2));
  c.fill = doc::Fill::of_swatch("[Paper]");
  c.fill.make_mut().tint = 0.4f;
  c.stroke.make_mut().weight = 0;
  b.put(std::move(c));
  doc::Item e = b.make("e", at(3));
  e.stroke = doc::Stroke{};
  e.stroke.make_mut().weight = 0;
  b.put(std::move(e));
  doc::Item f = b.make("f", at(4));
  f.fill = doc::Fill::of_swatch("[Paper]");
  f.fill.make_mut().gradient_angle = 30.0;
  f.stroke = doc::Stroke{};
  doc::Stroke& stroke = f.stroke.make_mut();
  stroke.kind.kind = doc::StrokeType::Dashed{{3.0, 2.0}};
  stroke.align = doc::StrokeAlign::inside;
  stroke.start = doc::Arrowhead::circle;
  b.put(std::move(f));
  for (const char* name : {"k", "l"}) {
    doc::Item it = b.make(name, geom::Rect{0, 50, 10, 60}, name == std::string("l") ? "Locked" : "L1");
    it.fill = doc::Fill::of_swatch("[Black]");
    it.fill.make_mut().tint = 0.5f;
    it.locked = name == std::string("k");
    b.put(std::move(it));
  }
}

/// After the script: the value at `pointer` in the stored form of item `item`.
struct Check {
  const char* item;
  const char* pointer;
  const char* json;
};

struct Case {
  const char* name;
  std::vector<std::string> selected;
  const char* script;
  std::vector<Check> checks = {};
};

/// Runs every case on a fresh board from `make`, then its checks.
template <class Make>
void run_cases(std::span<const Case> cases, Make make) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    make(board);
    board.open(c.selected);
    auto ran = board(c.script);
    ASSERT_TRUE(ran) << ran.error();
    for (const Check& check : c.checks) {
      SCOPED_TRACE(std::string(check.item) + check.pointer);
      const base::json::Value got = board.stored(check.item).value(base::json::Value::json_pointer(check.pointer),
                                                                   base::json::Value("<missing>"));
      EXPECT_EQ(got, kit::json_of(board.with_ids(check.json))) << got.dump();
    }
  }
}

}  // namespace vt::engine::board_kit
