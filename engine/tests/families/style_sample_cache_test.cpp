// The Eyedropper's decoded image, kept between samples, against the sample taken with nothing
// kept, over random runs of samples, new image bytes, copied buffers, other assets, changed colour
// settings and undo.

#include "base/json.h"
#include "engine/cmd/style/color.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include "color/settings.h"
#include "doc/graphic.h"
#include "engine/tests/families/color_kit.h"

namespace vt::engine::cmd::style {
namespace {
using base::json::Value;

constexpr int k_w = 7, k_h = 5;

/// An uncompressed 24-bit BMP of k_w × k_h pixels whose colours follow `seed`.
doc::Bytes bmp(std::uint32_t seed) {
  const std::uint32_t row = (k_w * 3 + 3) / 4 * 4, size = 54 + row * k_h;
  doc::Bytes out(size, 0);
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, k_w);
  put32(22, k_h);
  out[26] = 1;
  out[28] = 24;
  put32(34, row * k_h);
  for (int y = 0; y < k_h; ++y)
    for (int x = 0; x < k_w; ++x) {
      std::uint8_t* p = &out[54 + static_cast<std::size_t>(k_h - 1 - y) * row + static_cast<std::size_t>(x) * 3];
      const std::uint32_t v = (seed + 1) * 2654435761u ^ static_cast<std::uint32_t>(x * 40503 + y * 9973);
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
    }
  return out;
}

/// Puts the colour settings back however the run ended.
struct SettingsKept {
  color::ColorSettings settings = color::active_settings();
  ~SettingsKept() { (void)color::set_active(settings); }
};

/// The image in a frame at (100, 100), 2 pt a pixel, and a selected box the samples colour.
struct CacheStage : ColorStage {
  doc::ItemId image, box;
  explicit CacheStage(std::uint32_t seed) {
    doc::Item frame = image_item(bmp(seed), "image/bmp", {0, 0, 2.0 * k_w, 2.0 * k_h}, {2.0 * k_w, 2.0 * k_h});
    frame.xf = geom::Affine::translate({100, 100});
    image = put(std::move(frame));
    box = rect({0, 0, 10, 10});
    select_items({box});
  }
  CmdResult sample(int c, int r) {
    Value params = Value::object();
    params["at"] = Value::array({100 + 2.0 * c + 1, 100 + 2.0 * r + 1});
    return session.execute("color.sample", params);
  }
  doc::AssetId asset() { return state().doc->item(image)->graphic()->asset; }
  void set_bytes(doc::Bytes bytes) {
    change([&](doc::Document& d) {
      const doc::AssetId id = d.item(image)->graphic()->asset;
      doc::Asset a = *d.assets->at(id);
      a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
      d.assets.make_mut().insert_or_assign(id, base::Shared<doc::Asset>(std::move(a)));
    });
  }
  /// The graphic shows a new asset of these bytes.
  void point_to_new_asset(doc::Bytes bytes) {
    change([&](doc::Document& d) {
      doc::Asset a = *d.assets->at(d.item(image)->graphic()->asset);
      a.id = doc::AssetId{d.alloc()};
      a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
      const doc::AssetId id = a.id;
      d.assets.make_mut().insert_or_assign(id, base::Shared<doc::Asset>(std::move(a)));
      doc::Item item = *d.item(image);
      doc::Graphic g = *item.graphic();
      g.asset = id;
      item.content.kind = g;
      if (auto edit = d.item_mut(image)) *edit = std::move(item);
    });
  }
};

RC_GTEST_PROP(ColorSampleCache, AgreesWithASampleTakenAfresh, ()) {
  const SettingsKept kept_settings;
  CacheStage s(*rc::gen::inRange<std::uint32_t>(0, 1000));
  const auto steps = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 7));
  std::size_t samples = 0;
  for (const int step : steps) {
    switch (step) {
      case 0:
      case 1: {
        const int c = *rc::gen::inRange(0, k_w), r = *rc::gen::inRange(0, k_h);
        const CmdResult cached = s.sample(c, r);
        // The same sample with nothing kept, then the kept image put back as it was.
        std::shared_ptr<const SampledImage> kept = s.state().sampled_image;
        s.state().sampled_image.reset();
        const CmdResult fresh = s.sample(c, r);
        s.state().sampled_image = std::move(kept);
        RC_ASSERT(cached.has_value());
        RC_ASSERT(fresh.has_value());
        RC_ASSERT((*cached)["color"] == (*fresh)["color"]);
        ++samples;
        break;
      }
      case 2: s.set_bytes(bmp(*rc::gen::inRange<std::uint32_t>(0, 1000))); break;
      case 3: s.set_bytes(*s.state().doc->assets->at(s.asset())->bytes); break;  // equal bytes, another buffer
      case 4: s.point_to_new_asset(bmp(*rc::gen::inRange<std::uint32_t>(0, 1000))); break;
      case 5: {
        color::ColorSettings other = color::active_settings();
        other.bpc = !other.bpc;
        RC_ASSERT(color::set_active(other));
        break;
      }
      default: (void)s.session.execute("edit.undo", Value::object()); break;
    }
  }
  RC_CLASSIFY(samples > 3, "more than three samples");
}

}  // namespace
}  // namespace vt::engine::cmd::style
