#pragma once
// The last render that went through the CMYK blending path, served again while the document,
// placements, view, options, thread count and colour-management state are unchanged.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "doc/document.h"
#include "render/color_tables.h"
#include "render/renderer.h"

namespace vt::render {

/// The document's fields as the cached view compares them: shared parts by identity, the rest by
/// value. Every field of `doc::Document` that is stored appears here once.
struct DocField {
  std::string_view name;  ///< the key the document is stored under
  bool (*same)(const doc::Document& snapshot, const doc::Document& doc);
};
[[nodiscard]] std::span<const DocField> document_fields();
[[nodiscard]] bool same_document(const doc::Document& snapshot, const doc::Document& doc);

class CachedView {
 public:
  [[nodiscard]] static CachedView make(const doc::Document& doc, std::span<const Placed> placed, const geom::Affine& view,
                                       const RenderOptions& options, const Rendered& image, const RenderStats& stats,
                                       std::uint16_t threads);
  /// `width` and `height` as asked (clamped as a render clamps them).
  [[nodiscard]] bool matches(const doc::Document& doc, std::span<const Placed> placed, std::uint32_t width,
                             std::uint32_t height, const geom::Affine& view, const RenderOptions& options,
                             std::uint16_t threads) const;
  [[nodiscard]] Rendered image() const { return image_; }
  [[nodiscard]] const RenderStats& stats() const { return stats_; }

 private:
  doc::Document doc_;  // a snapshot: its large parts are shared with the live document
  MadeUnder made_under_;
  RenderOptions options_;
  std::vector<Placed> placed_;
  geom::Affine view_;
  Rendered image_;
  RenderStats stats_;
  std::uint16_t threads_ = 0;
};

}  // namespace vt::render
