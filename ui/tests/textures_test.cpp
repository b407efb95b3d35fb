/*
 * Exercises the in-memory texture store: creating, patching and replacing images, and counting the
 * bytes written. Both tests give the store a largest side of 64 and look at the stored pixels
 * afterwards, once after calls that succeed and once after calls that are refused.
 */
#include "ui/textures.h"

#include <gtest/gtest.h>

namespace vt::ui {
namespace {

Image filled(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
  return Image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, v)};
}

TEST(FakeTextures, PatchesInPlaceAndCountsTheBytesWritten) {
  FakeTextures store(64);
  auto id = store.create(filled(8, 4, 0), Alpha::premultiplied);
  ASSERT_TRUE(id) << id.error();
  // The patch covers columns 6 and 7 of the last row, touching two edges. At 4 bytes a pixel it
  // runs from byte (3 × 8 + 6) × 4 = 120 to 127, the image's last.
  ASSERT_TRUE(store.update_rect(*id, 6, 3, filled(2, 1, 9)));
  const Image& img = *store.image(*id);
  EXPECT_EQ(img.rgba[(3 * 8 + 6) * 4], 9);
  EXPECT_EQ(img.rgba[(3 * 8 + 7) * 4 + 3], 9);
  EXPECT_EQ(img.rgba[(3 * 8 + 5) * 4], 0) << "left of the patch";
  EXPECT_EQ(img.rgba[(2 * 8 + 6) * 4], 0) << "above the patch";
  EXPECT_EQ(store.bytes_uploaded(), 8u * 4 * 4 + 2 * 4);
  ASSERT_TRUE(store.replace(*id, filled(64, 1, 1)));
  EXPECT_EQ(store.image(*id)->width, 64u);
}

TEST(FakeTextures, RefusesBadImagesAndPatchesWithoutChangingAnything) {
  FakeTextures store(64);
  const TextureId id = *store.create(filled(8, 8, 0), Alpha::straight);
  struct Bad {
    const char* what;
    std::expected<void, std::string> result;
  };
  Image short_rows = filled(4, 4, 0);
  short_rows.rgba.pop_back();
  // The calls run while this array is built, so the one comparison after the loop covers them all.
  // For the far offset, x + width in 32 bits would wrap to 0 and seem to fit.
  const Bad cases[] = {
      {"empty", store.replace(id, filled(0, 4, 0))},
      {"one past the largest side", store.replace(id, filled(65, 1, 0))},
      {"too few bytes", store.replace(id, short_rows)},
      {"patch past the right edge", store.update_rect(id, 7, 0, filled(2, 1, 5))},
      {"patch past the bottom edge", store.update_rect(id, 0, 8, filled(1, 1, 5))},
      {"patch at a far offset", store.update_rect(id, 0xFFFFFFFFu, 0, filled(1, 1, 5))},
      {"unknown texture", store.update_rect(id + 1, 0, 0, filled(1, 1, 5))},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.result);
    EXPECT_FALSE(c.result.error().empty());
  }
  EXPECT_EQ(*store.image(id), filled(8, 8, 0));
  EXPECT_TRUE(store.create(filled(64, 64, 0), Alpha::straight)) << "the largest side itself is taken";
  EXPECT_EQ(check_image(filled(65, 1, 0), 64).error(),
            "a texture of 65 × 1 pixels is larger than the largest side, 64 pixels");
}

}  // namespace
}  // namespace vt::ui
