#pragma once
// Scripted steps on a fresh named board each, checked by a function of the board afterwards: for
// the object commands whose effect is clearer in the document's records than in its stored form.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tests/board_kit.h"

namespace vt::engine::step_kit {

struct Step {
  const char* name;
  std::vector<std::string> selected;
  std::string script;
  std::function<void(const board_kit::Board&)> check = {};
};

/// Each step on a board from `make`, opened with its selection (the selection being the frames'
/// content when `content_selected`), its script run through the scenario runner, then its check.
template <class Make>
void run(std::span<const Step> steps, Make make, bool content_selected = false) {
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    board_kit::Board b;
    make(b);
    b.open(s.selected);
    (*b.session.doc())->selection.content = content_selected;
    auto ran = b(s.script);
    ASSERT_TRUE(ran) << ran.error();
    if (s.check) s.check(b);
  }
}

/// Graphic frames p, k (locked) and l (on the new locked layer "Locked") on spread 0, each 100 × 100
/// in its own coordinates (0, 0 at its top left) and moved to x = 200 on the spread, each holding a
/// 200 × 100 graphic at the identity.
inline void graphic_frames(board_kit::Board& b) {
  b.layer("Locked", true);
  for (const char* name : {"p", "k", "l"}) {
    const bool on_locked_layer = name == std::string("l");
    doc::Item it = b.make(name, {0, 0, 100, 100}, on_locked_layer ? "Locked" : "L1");
    it.xf = geom::Affine::translate({200, 0});
    doc::Graphic g;
    g.size = {200, 100};
    it.content.kind = g;
    it.locked = name == std::string("k");
    b.put(std::move(it));
  }
}

}  // namespace vt::engine::step_kit
