// The package paths of images and media.

#include <gtest/gtest.h>

#include "doc/asset.h"
#include "epub/assets.h"

namespace vt::epub {
namespace {

// Folders before the last slash or backslash and the name's own extension are dropped, the rest is
// slugged, and the id follows. The extension comes from the media type, so "scan.tif" as TIFF ends
// in ".png". A name with nothing left to slug, like "___.png", leaves the id alone.
TEST(AssetPath, FromTheFileNameAndTheId) {
  struct Case {
    std::string_view folder, name, type, path;
  };
  const std::string long_name = std::string(30, 'a') + " " + std::string(30, 'b') + ".png";
  // The cut counts the hyphen: 30 letters, one hyphen and 9 more letters make 40 characters, and
  // the id is added after that.
  const std::string long_path = "images/" + std::string(30, 'a') + "-" + std::string(9, 'b') + "-42.png";
  const Case cases[] = {{"images", "C:\\pics\\My Photo (1).JPG", "image/jpeg", "images/my-photo-1-42.jpg"},
                        {"images", "___.png", "image/png", "images/42.png"},
                        {"images", "scan.tif", "image/tiff", "images/scan-42.png"},
                        {"media", "clips/Intro.Final.MP4", "video/mp4", "media/intro-final-42.mp4"},
                        {"media", "no extension", "audio/mpeg", "media/no-extension-42.mp3"},
                        {"images", "Caf\xC3\xA9.gif", "image/gif", "images/caf-42.gif"},
                        {"images", "", "image/svg+xml", "images/42.svg"},
                        {"images", long_name, "image/png", long_path}};
  for (const Case& c : cases) {
    doc::Asset asset;
    asset.id = doc::AssetId{42};
    asset.name = std::string(c.name);
    EXPECT_EQ(asset_path(c.folder, asset, c.type), c.path) << c.name;
  }
  // The bound: a name of exactly 40 kept characters stays whole.
  doc::Asset forty;
  forty.id = doc::AssetId{7};
  forty.name = std::string(40, 'x') + ".png";
  EXPECT_EQ(asset_path("images", forty, "image/png"), "images/" + std::string(40, 'x') + "-7.png");
}

// Types are matched exactly, so "IMAGE/JPEG" is as unknown as an empty type and falls back to
// "png". TIFF lands there as well, which suits images that are packaged as converted PNG.
TEST(Ext, KnownTypesElsePng) {
  struct Case {
    std::string_view type, ext;
  };
  const Case cases[] = {{"image/jpeg", "jpg"},   {"image/gif", "gif"},        {"image/svg+xml", "svg"},
                        {"image/webp", "webp"},  {"video/mp4", "mp4"},        {"video/ogg", "ogv"},
                        {"video/webm", "webm"},  {"video/quicktime", "mov"},  {"audio/mpeg", "mp3"},
                        {"audio/mp4", "m4a"},    {"audio/wav", "wav"},        {"audio/ogg", "ogg"},
                        {"audio/aac", "aac"},    {"image/png", "png"},        {"image/tiff", "png"},
                        {"IMAGE/JPEG", "png"},   {"", "png"}};
  for (const Case& c : cases) EXPECT_EQ(ext(c.type), c.ext) << c.type;
}

}  // namespace
}  // namespace vt::epub
