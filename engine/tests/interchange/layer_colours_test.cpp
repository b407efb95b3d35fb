#include <gtest/gtest.h>

#include <string>

#include "engine/cmd/layout/layers.h"
#include "idml/values/format.h"

namespace vt::engine {
namespace {

// The layer colours the layer commands offer by name are the UI colours IDML names: every name
// the two tables share has one colour in both, and IDML writes each of them by name.
TEST(InterchangeLayerColours, EveryNamedLayerColourIsIdmlsOwn) {
  std::size_t shared = 0;
  for (const auto& offered : cmd::layout::layers::k_colours) {
    SCOPED_TRACE(std::string(offered.name));
    for (const auto& idml : idml::values::k_layer_colors) {
      if (idml.name != offered.name) continue;
      ++shared;
      EXPECT_EQ(idml.rgb, offered.rgb);
      EXPECT_EQ(idml::values::layer_color_out(offered.rgb), idml.idml);
    }
  }
  EXPECT_EQ(shared, cmd::layout::layers::k_colours.size());
}

}  // namespace
}  // namespace vt::engine
