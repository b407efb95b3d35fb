#pragma once
// The style family's colour module: the check that text nested through table cells, footnotes and
// endnotes stays within the depth every walk over a document's text may assume; applying colours
// and gradients to items, text and the colours of new shapes (color_apply.cpp); and the Eyedropper
// (sample.cpp).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/shared.h"
#include "color/color.h"
#include "color/gradient.h"
#include "doc/ids.h"
#include "engine/engine_error.h"
#include "geom/affine.h"
#include "geom/point.h"

namespace vt::doc {
class Story;
struct Asset;
struct Document;
struct Item;
}  // namespace vt::doc

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::style {

/// The deepest level text may nest below a story: its own text is level 0, a cell's or note's text
/// one below the text holding it.
inline constexpr std::size_t k_max_text_nesting = 32;

/// Nothing when every story of `document` nests within `k_max_text_nesting` levels, else the
/// invalid-parameters error of `id`: "story nesting exceeds 32 levels".
[[nodiscard]] std::expected<void, EngineError> check_text_nesting(const doc::Document& document, std::string_view id);

/// Holds `within` so that callers write `check_text_nesting::within`: a name before `::` is
/// looked up among types and namespaces only, so the function above does not hide it.
struct check_text_nesting {
  /// Whether `text`, lying `depth` levels down, and everything nested in it stay within
  /// `k_max_text_nesting`. Walks an explicit list, so a hostile document cannot exhaust the stack;
  /// it stops at the first text too deep.
  [[nodiscard]] static bool within(const doc::Story& text, std::size_t depth);
};

/// "color.sample": "no document open" without a document; available with a text or cell
/// selection, else when an item is selected ("nothing selected").
[[nodiscard]] std::optional<std::string> has_text_or_selection(const Session& session);

// [SECTION] Applying colours and gradients (color_apply.cpp)

/// The name of a swatch showing `color`: the first process colour of the same model equal to it,
/// else the first whose value name is the same, else a new hidden, unnamed process colour named by
/// its value (made unique) appended to `document`.
[[nodiscard]] std::string color_swatch(doc::Document& document, const color::Color& color);
/// Points the stroke (or fill) of each item of `ids` that exists at `swatch`, at full tint; the
/// gradient angle and vector, overprint and stroke weight stay.
void color_items(doc::Document& document, std::span<const doc::ItemId> ids, const std::string& swatch, bool stroke);
/// {"swatch", "kind", "stops": [{"location" (percent, one decimal), "color" ("#rrggbb"), "opacity",
/// "midpoint" (whole percent), "swatch"?}]}.
[[nodiscard]] base::json::Value gradient_json(std::string_view swatch, const color::Gradient& gradient);

/// "object.color".
[[nodiscard]] CmdResult apply_color(Session& session, const base::json::Value& params);
/// "object.gradient".
[[nodiscard]] CmdResult apply_gradient(Session& session, const base::json::Value& params);

// [SECTION] Sampling (sample.cpp)

/// Deeper groups than this are not searched for an image.
inline constexpr std::size_t k_max_sample_depth = 64;

/// The last image the Eyedropper decoded in one document state: the asset and the very bytes
/// buffer it was decoded from (held, so no other buffer can take its address), the colour
/// settings' generation it was turned into display RGB under, and its pixels as 8-bit RGBA, not
/// premultiplied. One image at a time: at most the decoder's allocation limit.
struct SampledImage {
  doc::AssetId asset;
  base::Shared<std::vector<std::uint8_t>> bytes;
  std::uint64_t colour_generation = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

/// A sample: the image item and the colour of its pixel under the point.
struct Sample {
  doc::ItemId item;
  color::Color color;
};

/// The colour the item (or, for a group, its topmost shown member holding one) shows at the
/// spread point `at` from an opaque pixel of a placed raster image; `parent` maps the item's parent
/// coordinates to the spread. `decode` gives a raster asset's pixels, or null when it can't.
using DecodeAsset = std::function<std::shared_ptr<const SampledImage>(const doc::Asset&)>;
[[nodiscard]] std::optional<Sample> sample_item(const doc::Document& document, const doc::Item& item,
                                                const geom::Affine& parent, std::size_t depth, geom::Point at,
                                                const DecodeAsset& decode);

/// "color.sample".
[[nodiscard]] CmdResult sample_color(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::style
