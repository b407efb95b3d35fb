#pragma once
// The transparency effects of a page item or object style: nine effects, always all of them. An
// effect is in force while its `on` is set (the basic feather while `feather` is above 0); a
// switched-off effect keeps its settings. Lengths are points, angles degrees counted
// counter-clockwise from the positive x axis naming where the light comes from, opacities 0 to 1,
// "spread", "choke" and "depth" percentages; colours are swatch names resolved when drawn.
//
// Every stored set is read through `Effects::sanitized`, as edited sets are: a set read from a
// document or a command holds only finite numbers within their ranges.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "color/blend.h"
#include "doc/doc_error.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::doc {

enum class FeatherCorners : std::uint8_t { sharp, rounded, diffused };
enum class GlowTechnique : std::uint8_t { softer, precise };

std::span<const base::EnumName<FeatherCorners>> enum_names(FeatherCorners);
std::span<const base::EnumName<GlowTechnique>> enum_names(GlowTechnique);

struct DropShadow {
  bool on = false;
  std::string color = "[Black]";
  float opacity = 0.75f;
  double angle = 120.0;
  /// Use the document's light angle instead of `angle`.
  bool global_light = false;
  double distance = 7.0;
  double size = 5.0;
  double spread = 0.0;
  friend bool operator==(const DropShadow&, const DropShadow&) = default;
};

struct InnerShadow {
  bool on = false;
  std::string color = "[Black]";
  float opacity = 0.75f;
  double angle = 120.0;
  bool global_light = false;
  double distance = 7.0;
  double size = 7.0;
  double choke = 0.0;
  friend bool operator==(const InnerShadow&, const InnerShadow&) = default;
};

struct OuterGlow {
  bool on = false;
  std::string color = "[Black]";
  float opacity = 0.75f;
  double size = 7.0;
  double spread = 0.0;
  friend bool operator==(const OuterGlow&, const OuterGlow&) = default;
};

struct InnerGlow {
  bool on = false;
  std::string color = "[Paper]";
  float opacity = 0.75f;
  double size = 7.0;
  double choke = 0.0;
  /// From the item's centre rather than its edges.
  bool center = false;
  color::BlendMode mode = color::BlendMode::screen;
  GlowTechnique technique = GlowTechnique::softer;
  friend bool operator==(const InnerGlow&, const InnerGlow&) = default;
};

struct Bevel {
  bool on = false;
  double size = 7.0;
  double depth = 100.0;
  double angle = 120.0;
  /// Unlike the shadows', on by default; always stored, so both values survive every round trip.
  bool global_light = true;
  std::string highlight = "[Paper]";
  float highlight_opacity = 0.75f;
  std::string shadow = "[Black]";
  float shadow_opacity = 0.75f;
  friend bool operator==(const Bevel&, const Bevel&) = default;
};

struct Satin {
  bool on = false;
  std::string color = "[Black]";
  float opacity = 0.5f;
  double angle = 120.0;
  double distance = 7.0;
  double size = 7.0;
  bool invert = false;
  friend bool operator==(const Satin&, const Satin&) = default;
};

/// The settings of the basic feather, whose width is `Effects::feather`.
struct FeatherOptions {
  double choke = 0.0;
  FeatherCorners corners = FeatherCorners::diffused;
  friend bool operator==(const FeatherOptions&, const FeatherOptions&) = default;
};

struct DirectionalFeather {
  bool on = false;
  /// Top, left, bottom, right.
  std::array<double, 4> widths{};
  friend bool operator==(const DirectionalFeather&, const DirectionalFeather&) = default;
};

struct FeatherPoints {
  geom::Point start;
  geom::Point end;
  friend bool operator==(const FeatherPoints&, const FeatherPoints&) = default;
};

struct GradientFeather {
  bool on = false;
  bool radial = false;
  /// Direction of a linear gradient without `vector`.
  double angle = 0.0;
  /// Opacity at the start point (the centre of a radial one) and at the end point.
  float start = 1.0f;
  float end = 0.0f;
  /// Explicit start (x0, y0) and end (x1, y1) in the item's own coordinates.
  std::optional<std::array<double, 4>> vector;

  /// The gradient's start and end over `bounds` (the item's feather bounds): the vector's points
  /// when present; radial: the centre and the centre moved right by half the larger side; linear:
  /// through the centre at the angle, just spanning the bounds.
  [[nodiscard]] FeatherPoints points(const geom::Rect& bounds) const;
  friend bool operator==(const GradientFeather&, const GradientFeather&) = default;
};

struct Effects {
  DropShadow drop_shadow;
  /// Width of the basic feather; in force when above 0.
  double feather = 0.0;
  FeatherOptions feather_options;
  InnerShadow inner_shadow;
  OuterGlow outer_glow;
  GradientFeather gradient_feather;
  InnerGlow inner_glow;
  Bevel bevel;
  Satin satin;
  DirectionalFeather directional_feather;

  /// The set with opacities and the gradient feather's start and end clamped into 0..1, spreads
  /// and chokes into 0..100, distances, sizes, the feather, the bevel's depth and the directional
  /// widths raised to 0; angles and vector coordinates unchanged. The first number that is not
  /// finite, in a fixed order, fails with "{} must be a finite number" naming its stored path
  /// ("dropShadow.opacity", "gradientFeather.vector"). Flags, names, enumerations and the basic
  /// feather's options are not looked at.
  [[nodiscard]] std::expected<Effects, DocError> sanitized() const;
  /// Whether any effect is in force (only the `on` flags and `feather` count).
  [[nodiscard]] bool any() const;

  friend bool operator==(const Effects&, const Effects&) = default;
};

// Stored forms. A set always writes "dropShadow" and "feather" and each other effect only when it
// differs from its default. Reading a set sanitises it (see above) and fails with that message.
void write_json(base::json::Out&, const DropShadow&);
base::json::Status read_json(const base::json::Value&, DropShadow&);
void write_json(base::json::Out&, const InnerShadow&);
base::json::Status read_json(const base::json::Value&, InnerShadow&);
void write_json(base::json::Out&, const OuterGlow&);
base::json::Status read_json(const base::json::Value&, OuterGlow&);
void write_json(base::json::Out&, const InnerGlow&);
base::json::Status read_json(const base::json::Value&, InnerGlow&);
void write_json(base::json::Out&, const Bevel&);
base::json::Status read_json(const base::json::Value&, Bevel&);
void write_json(base::json::Out&, const Satin&);
base::json::Status read_json(const base::json::Value&, Satin&);
void write_json(base::json::Out&, const FeatherOptions&);
base::json::Status read_json(const base::json::Value&, FeatherOptions&);
void write_json(base::json::Out&, const DirectionalFeather&);
base::json::Status read_json(const base::json::Value&, DirectionalFeather&);
void write_json(base::json::Out&, const GradientFeather&);
base::json::Status read_json(const base::json::Value&, GradientFeather&);
void write_json(base::json::Out&, const Effects&);
base::json::Status read_json(const base::json::Value&, Effects&);

}  // namespace vt::doc
