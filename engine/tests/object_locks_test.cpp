#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/tests/board_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;

// Which commands spare a locked item (its own flag) and an item on a locked layer. The split is
// deliberate: the menus that recolour or reposition in bulk spare locked items, while the panels
// that set one property (fill, stroke, opacity, one effect) reach everything they are given.
TEST(ObjectLocks, OneTableAcrossTheCommands) {
  struct Row {
    const char* command;
    const char* params;  // "@X" stands for the target under test
    bool spares_locked;
    bool spares_locked_layer;
  };
  const Row rows[] = {
      {"object.fill", R"({"ids": [@X], "swatch": "[Paper]"})", false, false},
      {"object.stroke", R"({"ids": [@X], "weight": 3})", false, false},
      {"object.opacity", R"({"ids": [@X], "opacity": 0.5})", false, false},
      {"object.matchAttributes", R"({"ids": [@X], "from": @a})", false, false},
      {"object.dropShadow", R"({"ids": [@X]})", false, false},
      {"object.innerShadow", R"({"ids": [@X]})", false, false},
      {"object.outerGlow", R"({"ids": [@X]})", false, false},
      {"object.innerGlow", R"({"ids": [@X]})", false, false},
      {"object.bevel", R"({"ids": [@X]})", false, false},
      {"object.satin", R"({"ids": [@X]})", false, false},
      {"object.directionalFeather", R"({"ids": [@X]})", false, false},
      {"object.feather", R"({"ids": [@X]})", false, false},
      {"object.gradientFeather", R"({"ids": [@X]})", false, false},
      {"object.swapFillStroke", R"({"ids": [@X]})", true, true},
      {"object.defaultFillStroke", R"({"ids": [@X]})", true, true},
      {"object.effects", R"({"ids": [@X], "opacity": 0.5})", true, false},
      {"object.align", R"({"ids": [@X], "edge": "right", "to": "page"})", true, false},
      {"object.distribute", R"({"ids": [@a, @X, @z], "axis": "vertical"})", true, false},
  };
  for (const Row& row : rows) {
    for (const char* target : {"k", "l"}) {
      SCOPED_TRACE(std::string(row.command) + " on " + target);
      Board b;
      board_kit::painted(b);
      b.box("z", geom::Rect{0, 190, 10, 200});
      b.open({"a"});
      std::string params = row.params;
      params.replace(params.find("@X"), 2, std::string("@") + target);
      const auto before = b.stored(target);
      const CmdResult r = b.session.execute(row.command, kit::json_of(b.with_ids(params)));
      ASSERT_TRUE(r) << r.error().text();
      const bool spared = target == std::string("k") ? row.spares_locked : row.spares_locked_layer;
      EXPECT_EQ(b.stored(target) == before, spared);
    }
  }
}

}  // namespace
}  // namespace vt::engine
