#pragma once
// The drawing surface of one PDF content stream: transforms, clips, blend modes, opacity,
// transparency groups, luminosity soft masks, overprint, paths and marked content, written as
// content-stream operators with their resources.
//
// Contracts:
// - coordinates are y-down points; a page surface flips once into PDF space, so every caller
//   works in the document's orientation;
// - every push is closed by one pop, innermost first. Transform, clip, blend, overprint and mask
//   pushes are written lazily (`q` only when something is drawn under them), so an item that draws
//   nothing leaves nothing in the stream; groups and opacity become form XObjects painted into the
//   enclosing stream when they are popped, and an empty group is dropped;
// - marked content nests properly with `q`/`Q`: a sequence ends inside the graphics state it began
//   in, and the pushes drawn inside it are written again after it when still open;
// - ExtGState dictionaries are shared across the document by their content.

#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "color/blend.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"

namespace vt::pdf::write {
class Writer;
}

namespace vt::pdf::surface {

enum class FillRule : std::uint8_t { non_zero, even_odd };

/// A device colour with 8-bit components; grey is the level (255 white).
struct DeviceColor {
  enum class Space : std::uint8_t { gray, rgb, cmyk };
  Space space = Space::gray;
  std::array<std::uint8_t, 4> v{};
  [[nodiscard]] static DeviceColor gray(std::uint8_t level) { return {Space::gray, {level, 0, 0, 0}}; }
  [[nodiscard]] static DeviceColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {Space::rgb, {r, g, b, 0}};
  }
  [[nodiscard]] static DeviceColor cmyk(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
    return {Space::cmyk, {c, m, y, k}};
  }
  friend bool operator==(const DeviceColor&, const DeviceColor&) = default;
};

/// One ink at a tint: a Separation colour space named after the ink, whose tint function runs from
/// no ink to `alternate` at full tint. Registration is the Separation of the colorant "All"; the
/// colorant "None" marks no plate, so its alternate is no ink at every tint.
struct Separation {
  std::string ink;
  DeviceColor alternate;
  std::uint8_t tint = 255;
  [[nodiscard]] static Separation registration(const DeviceColor& alternate, std::uint8_t tint) {
    return {"All", alternate, tint};
  }
  friend bool operator==(const Separation&, const Separation&) = default;
};

/// A colorant of a DeviceN space: a process ink ("Cyan", "Magenta", "Yellow", "Black") or a spot,
/// with its CMYK equivalent at full tint.
struct Colorant {
  std::string name;
  std::array<std::uint8_t, 4> cmyk{};
  friend bool operator==(const Colorant&, const Colorant&) = default;
};
/// A DeviceN colour space over DeviceCMYK, the colorants in order; made by `device_n`.
struct DeviceNSpace {
  std::vector<Colorant> colorants;
  friend bool operator==(const DeviceNSpace&, const DeviceNSpace&) = default;
};
/// "All" and "None", PDF's colorants of every plate and of none: never the name of an ink.
[[nodiscard]] inline bool reserved_colorant(std::string_view name) noexcept { return name == "All" || name == "None"; }
/// The most colorants of one DeviceN space (PDF 1.6's limit).
inline constexpr std::size_t kMaxColorants = 32;
/// None for no colorants, more than kMaxColorants, an empty name, "All" or "None", or a name given
/// twice: the writer makes no DeviceN space of them.
[[nodiscard]] std::optional<std::shared_ptr<const DeviceNSpace>> device_n(std::vector<Colorant> colorants);
/// One value per colorant of its space.
struct DeviceN {
  std::shared_ptr<const DeviceNSpace> space;
  std::vector<std::uint8_t> values;
  friend bool operator==(const DeviceN& a, const DeviceN& b) {
    return a.values == b.values && (a.space == b.space || (a.space && b.space && *a.space == *b.space));
  }
};

using Color = std::variant<DeviceColor, Separation, DeviceN>;

/// A gradient stop; every stop of one gradient is in the first stop's colour space.
struct Stop {
  double offset = 0;
  Color color;
  /// Below 1, the gradient is drawn through a luminosity mask of the stops' opacities.
  double opacity = 1;
  friend bool operator==(const Stop&, const Stop&) = default;
};
struct LinearGradient {
  geom::Point start{}, end{};
  std::vector<Stop> stops;
  geom::Affine transform;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};
/// Focal circle (focal, focal_radius) to end circle (center, radius).
struct RadialGradient {
  geom::Point focal{};
  double focal_radius = 0;
  geom::Point center{};
  double radius = 0;
  std::vector<Stop> stops;
  geom::Affine transform;
  friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};
using Paint = std::variant<Color, LinearGradient, RadialGradient>;

enum class LineCap : std::uint8_t { butt, round, projecting };
enum class LineJoin : std::uint8_t { miter, round, bevel };
struct StrokeStyle {
  /// A gradient strokes through a shading pattern.
  Paint paint = Color{DeviceColor{}};
  float width = 1;
  float miter_limit = 10;
  double opacity = 1;
  LineCap cap = LineCap::butt;
  LineJoin join = LineJoin::miter;
  std::vector<float> dash;
};

/// One glyph shown: its two-byte code, its width as the font's W states it (thousandths of the
/// em), and its advance and offsets in units of the font size, x right and y up.
struct GlyphRecord {
  std::uint16_t code = 0;
  int width = 0;
  double x_advance = 0, x_offset = 0, y_offset = 0;
};
/// Records [first, first + count) shown with a text of their own (UTF-8, possibly empty).
struct ActualSpan {
  std::size_t first = 0, count = 0;
  std::string text;
};
/// Glyphs from `start` (the current space, y down, glyphs upright) at `size` points.
struct GlyphRun {
  geom::Point start{};
  double size = 0;
  std::vector<GlyphRecord> glyphs;
  /// In order, not overlapping.
  std::vector<ActualSpan> spans;
};

/// The tags of marked content: artifacts without a type or of type Page, a figure's drawing and a
/// text span. The last two carry a marked-content identifier.
enum class Tag : std::uint8_t { artifact, artifact_page, figure, span };

/// A marked-content identifier: the content stream (numbered across the document) and the MCID.
struct MarkId {
  std::uint32_t stream = 0;
  std::uint32_t mcid = 0;
  friend bool operator==(const MarkId&, const MarkId&) = default;
};

/// The resources and marked content shared by every surface of one document.
class Output {
 public:
  explicit Output(write::Writer& writer) : writer_(&writer) {}
  [[nodiscard]] write::Writer& writer() { return *writer_; }

  /// The shared ExtGState of these entries (given as "/Key value" text, in a fixed order) and its
  /// resource name.
  std::pair<std::string, QPDFObjectHandle> ext_gstate(const std::string& entries);
  /// A resource name of its own for an object that is not shared.
  [[nodiscard]] std::string fresh_name(char prefix);

  /// A content stream that holds marked content: its page and, for a form, the form.
  struct MarkedStream {
    QPDFObjectHandle page;
    QPDFObjectHandle form;
    std::uint32_t count = 0;
  };
  std::uint32_t add_stream(QPDFObjectHandle page, QPDFObjectHandle form);
  [[nodiscard]] MarkedStream& stream(std::uint32_t index) { return streams_.at(index); }
  [[nodiscard]] const std::vector<MarkedStream>& streams() const { return streams_; }
  /// The number of distinct ExtGState dictionaries made.
  [[nodiscard]] std::size_t ext_gstate_count() const { return gstates_.size(); }
  /// The object and resource name made once for `key` (the object's own text, so equal objects
  /// share one); `make` builds it on the first call.
  template <class Make>
  std::pair<std::string, QPDFObjectHandle> shared(const std::string& key, char prefix, Make&& make) {
    if (auto it = shared_.find(key); it != shared_.end()) return it->second;
    auto result = std::pair{fresh_name(prefix), make()};
    shared_.emplace(key, result);
    return result;
  }
  /// The number of distinct colour spaces, functions, shadings and masks made through `shared`.
  [[nodiscard]] std::size_t shared_count() const { return shared_.size(); }
  /// A colour space every page and form maps DeviceRGB to (sRGB under a CMYK output intent).
  void set_default_rgb(QPDFObjectHandle space) { default_rgb_ = std::move(space); }
  [[nodiscard]] const std::optional<QPDFObjectHandle>& default_rgb() const { return default_rgb_; }

 private:
  write::Writer* writer_;
  std::map<std::string, std::pair<std::string, QPDFObjectHandle>, std::less<>> gstates_;
  std::map<std::string, std::pair<std::string, QPDFObjectHandle>, std::less<>> shared_;
  std::optional<QPDFObjectHandle> default_rgb_;
  std::uint64_t names_ = 0;
  std::vector<MarkedStream> streams_;
};

/// A finished stream of a stream builder: its operators, resources and box.
struct FinishedStream {
  std::string content;
  QPDFObjectHandle resources;
  geom::Rect bbox;
};

/// How a soft mask reads its stream: its luminosity over a backdrop (black unless a CMYK
/// backdrop is given, the group then blended in DeviceCMYK) or its alpha; `transfer`, when not
/// empty, is a sampled function of 2 to 256 bytes that maps the mask's value (0..1 over the
/// samples) to the mask.
struct SoftMask {
  bool luminosity = true;
  std::optional<std::array<std::uint8_t, 4>> backdrop;
  std::vector<std::uint8_t> transfer;
};

/// The colour space of a Separation or DeviceN colour as the output writes it, and the text that
/// names it; none for device colours.
[[nodiscard]] std::optional<std::pair<QPDFObjectHandle, std::string>> space_of(Output& output, const Color& color);

class Surface {
 public:
  /// The surface of page `page` of `height` points; y is flipped once here.
  [[nodiscard]] static Surface page(Output& output, QPDFObjectHandle page, double height);
  /// A stream builder of its own (mask content) over `bbox` in its own space.
  [[nodiscard]] static Surface stream(Output& output, const geom::Rect& bbox);

  Surface(Surface&&) noexcept;
  Surface& operator=(Surface&&) noexcept;
  ~Surface();

  void push_transform(const geom::Affine& m);
  /// A clip to the path in the current space.
  void push_clip(const geom::BezPath& path, FillRule rule);
  /// The mode's PDF name is its stored name.
  void push_blend(color::BlendMode mode);
  /// What follows is composited as one group painted at `opacity`.
  void push_opacity(double opacity);
  void push_isolated();
  void push_group(bool isolated, bool knockout);
  /// As above, the group's box held to `within` (current space), which must hold all that the group
  /// paints: a renderer composites a group over its whole box however little is drawn in it.
  void push_opacity(double opacity, const geom::Rect& within);
  void push_group(bool isolated, bool knockout, const geom::Rect& within);
  /// A luminosity soft mask made from a finished stream drawn in the current space.
  void push_soft_mask(FinishedStream mask);
  /// A soft mask of either kind; a transfer of fewer than 2 or more than 256 samples is not written.
  void push_soft_mask(FinishedStream mask, const SoftMask& kind);
  void push_overprint(bool fill, bool stroke, int mode);
  void pop();
  [[nodiscard]] std::size_t depth() const;

  void set_fill(std::optional<Paint> paint, double opacity = 1);
  void set_stroke(std::optional<StrokeStyle> stroke);
  /// Fills and strokes the path with what is set; nothing when neither is.
  void draw_path(const geom::BezPath& path, FillRule rule = FillRule::non_zero);
  /// Shows the run in `font` (a font dictionary of the writer's graph) with what is set: filled,
  /// stroked or both; nothing when neither is.
  void draw_glyphs(QPDFObjectHandle font, const GlyphRun& run);

  /// Paints an image or form XObject of the writer's graph under `placement` (an image fills the
  /// unit square, y up, as PDF draws it).
  void draw_xobject(QPDFObjectHandle xobject, const geom::Affine& placement);

  /// Starts marked content; the identifier for figure and span content.
  std::optional<MarkId> begin_marked(Tag tag);
  /// Starts a span whose ActualText is `utf8` (what drawn outlines of text stand for); ended by
  /// `end_marked`.
  void begin_actual_text(std::string_view utf8);
  void end_marked();

  /// A page surface's operators go to the page with their resources; a stream builder's are
  /// returned. Every push must have been popped.
  FinishedStream finish() &&;

 private:
  struct State;
  explicit Surface(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

/// Appends a number as content streams take it: at most four decimals, no trailing zeros, 0 for
/// a value that is not finite.
void append_number(std::string& out, double value);

}  // namespace vt::pdf::surface
