#pragma once
// What the files of the PDF surface share: the content-stream text they write, the colour spaces
// and shadings made once per document, and the state of a surface being drawn. For pdf/export only.

#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "pdf/export/surface.h"

namespace vt::pdf::surface {

namespace detail {

// [SECTION] Content-stream text (surface_syntax.cpp)

void append_affine(std::string& out, const geom::Affine& m);
/// The value `append_number` writes.
[[nodiscard]] double as_written(double value);
/// `area_only`: the path is only filled or clipped, never stroked.
void append_path(std::string& out, const geom::BezPath& path, bool area_only);
[[nodiscard]] std::string_view space_name(DeviceColor::Space s);
[[nodiscard]] int components(DeviceColor::Space s);
[[nodiscard]] double clamp01(double v);
/// A PDF name: regular characters as they are, every other byte as #xx.
[[nodiscard]] std::string pdf_name(std::string_view text);
/// A two-byte glyph code inside a literal string.
void append_code(std::string& out, std::uint16_t code);
/// The opening of a span whose ActualText is `utf8`, written as UTF-16BE.
void append_actual_text(std::string& out, std::string_view utf8);
void append_numbers(std::string& out, const std::vector<double>& values);
/// An 8-bit component as `append_number` writes its level 0..1: formatted once.
[[nodiscard]] std::string_view component_text(std::uint8_t v);

// [SECTION] Colour spaces, functions and shadings, each made once per document (surface_colors.cpp)

/// A colour space resource, none for device colours (named by their operators).
struct SpaceRef {
  std::string name;
  QPDFObjectHandle object;
  std::string key;
};
[[nodiscard]] std::optional<SpaceRef> color_space(Output& output, const Color& c);
/// A shading of the stops' colours (or, with `opacity`, of their opacities in grey) and its
/// resource name.
[[nodiscard]] std::pair<std::string, QPDFObjectHandle> shading(Output& output, const std::vector<Stop>& stops,
                                                               int type, const std::vector<double>& coords,
                                                               bool opacity);
/// A gradient's stops, coordinates, shading type and transform.
struct GradientParts {
  const std::vector<Stop>* stops = nullptr;
  std::vector<double> coords;
  int type = 2;
  geom::Affine transform;
};
/// None for a solid colour, and for a gradient a shading cannot carry: no stops, a transform that
/// is not invertible, or stops in more than one colour space.
[[nodiscard]] std::optional<GradientParts> gradient_parts(const Paint& paint);
[[nodiscard]] bool translucent(const std::vector<Stop>& stops);

}  // namespace detail

// [SECTION] The state of a surface being drawn (surface_state.cpp)

struct Resource {
  std::string category;  // "/ExtGState", "/XObject", "/Shading"
  std::string name;
  QPDFObjectHandle object;
};

/// One content stream being written: the page's, a group's or a stream builder's.
struct Frame {
  std::string content;
  std::vector<Resource> resources;
  /// The materialised `q` levels of this frame.
  std::size_t open_q = 0;
  /// The open marked content: the materialised level it began at.
  std::vector<std::size_t> marks;
  /// For a group: its form and how it is painted back.
  QPDFObjectHandle form;
  geom::Rect bbox;
  bool isolated = false, knockout = false;
  double opacity = 1;
  std::optional<std::uint32_t> stream_id;
  /// The CTM at which this stream's space begins: a pattern's matrix is relative to it.
  geom::Affine base;
  /// Resource names are unique across categories (each has a prefix of its own).
  std::set<std::string, std::less<>> names;

  void add(Resource r) {
    if (!names.insert(r.name).second) return;
    resources.push_back(std::move(r));
  }
  QPDFObjectHandle resource_dict(const Output& output) const {
    auto dict = QPDFObjectHandle::newDictionary();
    for (const auto& r : resources) {
      if (!dict.hasKey(r.category)) dict.replaceKey(r.category, QPDFObjectHandle::newDictionary());
      dict.getKey(r.category).replaceKey(r.name, r.object);
    }
    if (output.default_rgb()) {
      if (!dict.hasKey("/ColorSpace")) dict.replaceKey("/ColorSpace", QPDFObjectHandle::newDictionary());
      dict.getKey("/ColorSpace").replaceKey("/DefaultRGB", *output.default_rgb());
    }
    return dict;
  }
};

struct Push {
  enum class Kind : std::uint8_t { state, group };
  Kind kind = Kind::state;
  /// A state push's operators after its `q` (a transform's written only when drawn under), and
  /// the resource they name.
  std::string op;
  std::optional<geom::Affine> transform;
  std::optional<Resource> resource;
  bool materialized = false;
  /// The frame the push belongs to (a group push: the enclosing frame).
  std::size_t frame = 0;
  geom::Affine ctm_before;
};

struct Surface::State {
  Output* output = nullptr;
  QPDFObjectHandle page;  // null for a stream builder
  std::vector<Frame> frames;
  std::vector<Push> pushes;
  geom::Affine ctm;
  /// The whole drawn area in the root's space, for the boxes of groups.
  geom::Rect area;
  std::optional<Paint> fill;
  double fill_opacity = 1;
  std::optional<StrokeStyle> stroke;
  /// The overprint pushes of modes 0 and 1 made so far: the operator and its state, by fill,
  /// stroke and mode.
  std::array<std::optional<std::pair<std::string, Resource>>, 8> overprint;

  Frame& top() { return frames.back(); }

  /// The constant opacities of what follows in the current `q`.
  void alpha(double fill_alpha, double stroke_alpha);
  void append_color(const Color& c, bool stroke);

  /// A shading pattern as the stroke colour. Its matrix maps the gradient into the space the
  /// stream began in, so the CTM since then is composed into it.
  void append_pattern(const detail::GradientParts& g, bool stroke = true);

  /// A luminosity mask of the stops' opacities over `box` (the current space) for what follows in
  /// the current `q`.
  void opacity_mask(const detail::GradientParts& g, const geom::Rect& box);

  /// The stroke's colour or pattern, width, cap, join, miter limit and dash; `box` bounds what is
  /// stroked, for the mask of translucent gradient stops.
  void stroke_state(const StrokeStyle& st, const std::optional<detail::GradientParts>& gradient, const geom::Rect& box);

  /// Writes the pending pushes of the current frame, outermost first.
  void materialize();
  void push_state(std::string op, std::optional<Resource> resource);
  void push_frame(bool isolated, bool knockout, double opacity, const std::optional<geom::Rect>& within = {});
  void finish_frame();
};

}  // namespace vt::pdf::surface
