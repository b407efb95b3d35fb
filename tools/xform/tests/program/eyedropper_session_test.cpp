// The eyedropper in the program's session, where "color.sample" reads the placed image's pixels and
// falls back to the attributes of the object under the pointer where no opaque pixel is.

#include "base/json.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "engine/families.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::xform {
namespace {

/// A PNG of two pixels: opaque red, then fully transparent.
constexpr const char* k_red_then_clear_png =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAD0lEQVR4nGP4z8AARAwMAAz8Af9c/RSVAAAAAElFTkSuQmCC";

struct Sampling : ::testing::Test {
  kit::ToolSession ts{engine::command_registry(), engine::program_seams()};
  snap::kit::Board b;
  doc::ItemId photo, target;

  void SetUp() override {
    doc::Asset a;
    a.id = doc::AssetId{b.d.alloc()};
    a.name = "two.png";
    a.mime = "image/png";
    a.pixels = std::array<std::uint32_t, 2>{2, 1};
    a.bytes = base::Shared<doc::Bytes>(base::base64_decode(k_red_then_clear_png));
    const doc::AssetId asset = b.d.add_asset(std::move(a));
    // The photo's two pixels each cover 100 × 100 points; its frame has a 3-point stroke.
    doc::Item frame = b.rect({100.0, 100.0, 300.0, 200.0});
    doc::Graphic g;
    g.asset = asset;
    g.size = {200.0, 100.0};
    g.xf = geom::Affine::translate({100.0, 100.0});
    frame.content.kind = std::move(g);
    frame.stroke = doc::Stroke{};
    frame.stroke.make_mut().weight = 3.0;
    photo = b.put(std::move(frame));
    target = b.put_rect({400.0, 400.0, 450.0, 450.0});
    ts.snap = snap::kit::nothing_on();
    ts.open(b.d, doc::Selection::of_items({target}));
    ts.session.set_tool("eyedropper");
  }
  void click(double x, double y) {
    kit::Gesture g = ts.gesture();
    g.down(x, y).up(x, y);
    for (const std::string& outcome : ts.run(g)) EXPECT_EQ(outcome, "");
  }
  const doc::Item& item(doc::ItemId id) const { return *ts.document()->item(id); }
};

TEST_F(Sampling, AnOpaquePixelFillsTheSelection) {
  click(150.0, 150.0);
  EXPECT_NE(item(target).fill->swatch, "[None]");
  EXPECT_TRUE(item(target).stroke->is_none()) << "only the colour";
  EXPECT_EQ(ts.undo_labels().size(), 1u);
}

TEST_F(Sampling, ATransparentPixelMatchesTheFramesAttributesInstead) {
  click(250.0, 150.0);
  EXPECT_EQ(item(target).fill->swatch, "[None]");
  EXPECT_EQ(item(target).stroke->weight, 3.0);
  EXPECT_EQ(ts.undo_labels().size(), 1u);
}

}  // namespace
}  // namespace vt::tools::xform
