/*
 * Checks that a store keyed by id hands a value back only under the id, type and lifetime it was
 * stored with.
 */
#include "ui/memory.h"

#include <gtest/gtest.h>

#include <string>

namespace vt::ui {
namespace {

TEST(Memory, KeepsTypedValuesByIdAndKind) {
  Memory m;
  const MemoryId drag = MemoryId::of("canvas_guide_drag");
  EXPECT_NE(drag.with(0), drag.with(1)) << "the pane number tells the panes apart";
  EXPECT_EQ(MemoryId::of("canvas_guide_drag"), drag);

  m.set_temporary(drag.with(0), 2.5f);
  m.set_persisted(MemoryId::of("panel_width"), std::string("240"));
  ASSERT_NE(m.temporary<float>(drag.with(0)), nullptr);
  EXPECT_EQ(*m.temporary<float>(drag.with(0)), 2.5f);
  EXPECT_EQ(m.temporary<int>(drag.with(0)), nullptr) << "a read of another type finds nothing";
  EXPECT_EQ(m.persisted<float>(drag.with(0)), nullptr) << "a temporary value is not a persisted one";
  EXPECT_EQ(m.temporary<float>(drag.with(1)), nullptr);

  // The default 1.0 is stored before the reference comes back, so adding 1.0 through it leaves 2.0
  // for the next read.
  m.temporary_or(drag.with(1), 1.0f) += 1.0f;
  EXPECT_EQ(*m.temporary<float>(drag.with(1)), 2.0f);

  m.clear_temporary();
  EXPECT_EQ(m.temporary<float>(drag.with(0)), nullptr);
  ASSERT_NE(m.persisted<std::string>(MemoryId::of("panel_width")), nullptr) << "persisted values outlive a reset";
  m.remove(MemoryId::of("panel_width"));
  // Zero shows that the reset dropped both temporary entries and that the removal took the one
  // persisted value left.
  EXPECT_EQ(m.size(), 0u);
}

}  // namespace
}  // namespace vt::ui
