#pragma once
// A page whose strokes name a stroke style: a 3 × 3 table's cell strokes and a box below it, both
// 3 pt, for the tests that draw it (on screen and in PDF) before and after the style goes.

#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "base/json.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine::stroke_drawn_kit {

/// The stroke type naming the style "Rope".
inline base::json::Value rope() {
  return base::json::Value{{"kind", "style"}, {"name", "Rope"}};
}
/// "Rope" as a 6 4 dash.
inline base::json::Value rope_style() {
  return base::json::Value{{"name", "Rope"}, {"type", "dash"}, {"pattern", {6, 4}}};
}

/// The table and the box, stroked with `type`; with `make_style`, "Rope" is made first.
struct Drawn {
  table_kit::Desk desk{""};
  std::uint64_t box = 0;

  explicit Drawn(const base::json::Value& type, bool make_style) {
    using base::json::Value;
    desk.caret(0);
    if (make_style) ok("strokeStyle.new", rope_style());
    const auto key = (*desk.session.execute("table.insert", Value{{"rows", 3}, {"cols", 3}}))["table"]
                         .get<std::uint64_t>();
    ok("table.setCell", Value{{"table", key},
                              {"rows", {0, 2}},
                              {"cols", {0, 2}},
                              {"stroke", {{"weight", 3}, {"color", "[Black]"}, {"type", type}}}});
    box = (*desk.session.execute("frame.create", Value{{"rect", {10, 120, 90, 190}}}))["id"]
              .get<std::uint64_t>();
    ok("object.stroke", Value{{"ids", {box}}, {"swatch", "[Black]"}, {"weight", 3}, {"type", type}});
  }
  void ok(std::string_view id, const base::json::Value& params) {
    auto r = desk.session.execute(id, params);
    ASSERT_TRUE(r.has_value()) << id << ": " << r.error().text();
  }
  [[nodiscard]] const doc::Document& doc() const { return desk.doc(); }
};

}  // namespace vt::engine::stroke_drawn_kit
