#pragma once
// Placed graphics: the content of a graphic frame. The graphic's own space runs from (0, 0) to its
// natural `size`; `xf` maps it into the frame item's own coordinates (those of the item's path).
// The placed file's bytes are a document asset; decoding them is the image decoder's. Reference
// points (`fit_align`) are 0..8 row by row from the top left, 4 the centre. Nothing here fails:
// degenerate sizes, boxes and paths give none.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "base/shared.h"
#include "doc/ids.h"
#include "doc/paint.h"
#include "doc/text_frame.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/path.h"
#include "geom/rect.h"

namespace vt::doc {

enum class Fitting : std::uint8_t { none, fill_proportionally, fit_proportionally, fit_content_to_frame, center_content };
enum class ClippingKind : std::uint8_t { detect_edges, alpha_channel, photoshop_path, user_modified_path };

std::span<const base::EnumName<Fitting>> enum_names(Fitting);
std::span<const base::EnumName<ClippingKind>> enum_names(ClippingKind);

/// The defaults of a graphic's reference point and of a clipping path's tracing settings.
inline constexpr std::uint8_t center_ref = 4;
inline constexpr double clip_threshold = 25.0;
inline constexpr double clip_tolerance = 2.0;
inline constexpr std::int32_t no_index = -1;

struct ClippingPath {
  ClippingKind kind = ClippingKind::detect_edges;
  /// In the graphic's own space.
  geom::PathData path;
  /// Show the graphic outside the outline.
  bool invert = false;
  bool include_inside_edges = false;
  bool restrict_to_frame = false;
  bool use_high_resolution = true;
  /// 0..255: the opacity (alpha channel) or darkness (edge detection) that counts as inside.
  double threshold = clip_threshold;
  /// Pixels.
  double tolerance = clip_tolerance;
  double inset = 0.0;
  /// The path or channel of the placed file the outline came from; `no_index` for none.
  std::string source_name;
  std::int32_t source_index = no_index;

  /// The given kind and outline with the defaults above (`new` being taken by the language).
  [[nodiscard]] static ClippingPath make(ClippingKind kind, geom::PathData path);
  friend bool operator==(const ClippingPath&, const ClippingPath&) = default;
};

using LayerMap = std::map<std::string, std::string, std::less<>>;

/// The placed file's layers as interchange documents describe them, carried unchanged; drawing and
/// PDF output do not apply them.
struct GraphicLayerOptions {
  LayerMap attributes;
  /// One map per layer, its properties by name ("CurrentVisibility", "HasPrintState", ...).
  std::vector<LayerMap> layers;
  /// For layer i, the index of the layer containing it; none for a top-level layer.
  std::vector<std::optional<std::uint64_t>> parents;

  /// Some layer has "CurrentVisibility" without an equal "OriginalVisibility", or "HasViewState",
  /// "HasExportState" or "HasPrintState" exactly "true".
  [[nodiscard]] bool has_visibility_overrides() const;
  friend bool operator==(const GraphicLayerOptions&, const GraphicLayerOptions&) = default;
};

/// A clip outline in frame coordinates, filled by the even-odd rule when `even_odd` is set.
struct ClipRegion {
  geom::BezPath path;
  bool even_odd = false;
};

struct Graphic {
  std::optional<GraphicLayerOptions> layer_options;
  AssetId asset;
  /// Width and height of the graphic's own space.
  std::array<double, 2> size{};
  geom::Affine xf;
  /// Shared between copies of the graphic; copied when changed.
  std::optional<base::Shared<ClippingPath>> clip;
  /// The fitting applied again when the frame is resized.
  Fitting auto_fit = Fitting::none;
  std::uint8_t fit_align = center_ref;
  /// How far the box fitting fills reaches beyond each frame edge: top, left, bottom, right.
  Sides crop{};
  TextWrap wrap;
  /// Colours the image.
  Fill fill;

  /// The `xf` that fits the graphic into `frame` (frame coordinates, grown by `crop`) by `mode`,
  /// aligned at `fit_align`; none for `Fitting::none`, a size or box side that is not positive.
  [[nodiscard]] std::optional<geom::Affine> fitted(const geom::Rect& frame, Fitting mode) const;
  /// The graphic's box in frame coordinates cut to `limit`; none unless both sides stay positive.
  [[nodiscard]] std::optional<geom::Rect> shown_bounds(const geom::Rect& limit) const;
  /// The clipping outline through `xf`; an inverted one is a rectangle 1 point beyond both the
  /// outline and the graphic's space, then the outline, for the even-odd rule. None without a
  /// clipping path or with an empty one.
  [[nodiscard]] std::optional<ClipRegion> clip_region() const;

  friend bool operator==(const Graphic&, const Graphic&) = default;
};

/// "video" for a MIME type starting "video/", "audio" for "audio/", else none.
[[nodiscard]] std::optional<std::string_view> media_kind(std::string_view mime);
/// The MIME type of a placed video or sound by the file name's extension (ASCII case ignored);
/// none for any other extension.
[[nodiscard]] std::optional<std::string_view> media_mime(std::string_view file_name);

// Stored forms. A graphic leaves out absent layer options and clip, the default wrap and a none
// fill; a clipping path its false flags and empty source name; layer options an empty parent list.
void write_json(base::json::Out&, const ClippingPath&);
base::json::Status read_json(const base::json::Value&, ClippingPath&);
void write_json(base::json::Out&, const GraphicLayerOptions&);
base::json::Status read_json(const base::json::Value&, GraphicLayerOptions&);
void write_json(base::json::Out&, const Graphic&);
base::json::Status read_json(const base::json::Value&, Graphic&);

}  // namespace vt::doc
