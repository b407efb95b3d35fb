#pragma once
// Swatch resources for kit documents, from their byte layout alone: colours, tints, mixed inks,
// gradients, inks, colour groups and their order, XML tags and articles. Header only.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/tests/kit/document.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/text_story.h"

namespace vt::indd::kit {

inline constexpr std::uint32_t k_swatch_class = 0x1F05;
inline constexpr std::uint32_t k_ink_class = 0x1F07;
inline constexpr std::uint32_t k_color_group_class = 0x1F39;
inline constexpr std::uint32_t k_gradient_class = 0x5503;
inline constexpr std::uint32_t k_xml_tag_class = 0xBF19;
inline constexpr std::uint32_t k_article_class = 0x21B01;
inline constexpr std::uint32_t k_group_order_class = 0x2202;

inline void append_bytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

/// A u16 count and f64 values.
inline Bytes counted_f64(const std::vector<double>& values, Order o) {
  Bytes b;
  append16(b, static_cast<std::uint16_t>(values.size()), o);
  for (const double v : values) append_f64(b, v, o);
  return b;
}

inline Bytes u32s(const std::vector<std::uint32_t>& values, Order o) {
  Bytes b;
  for (const std::uint32_t v : values) append32(b, v, o);
  return b;
}

struct ColorRecord {
  std::u16string name{};
  bool builtin = false;
  std::uint32_t flags = 7;
  std::optional<std::uint32_t> creator{};
  std::uint32_t space = 5;
  std::vector<double> values{};
  std::optional<std::pair<std::uint32_t, std::vector<double>>> alternate{};
  std::optional<std::uint32_t> model{};
  /// The tint chunk (0x1F24): a value and the override code.
  std::optional<std::pair<double, std::uint32_t>> tint{};
  /// Chunk 0x117: a tint's base or a member's mixed-ink group.
  std::optional<std::uint32_t> base{};
  /// Extra model chunk bytes after the model (the mixed-ink list) and a spot-colour list.
  Bytes model_tail{};
  std::optional<std::vector<std::uint32_t>> spots{};
};

/// The chunks of a colour, tint or mixed-ink object. A record without a name writes no name chunk
/// only when `name_chunk` is false (a tint).
inline std::vector<Chunk> color_chunks(const ColorRecord& c, Order o, bool name_chunk = true) {
  std::vector<Chunk> out;
  if (name_chunk) {
    Bytes n = flagged(c.name, c.builtin ? 1 : 0, o);
    append32(n, c.flags, o);
    if (c.creator) {
      n.insert(n.end(), 8, 0x5A);
      append32(n, *c.creator, o);
    }
    out.push_back({0x1F10, n});
    Bytes v;
    append32(v, c.space, o);
    append_bytes(v, counted_f64(c.values, o));
    out.push_back({0x1F01, v});
  }
  if (c.alternate) {
    Bytes a;
    append32(a, c.alternate->first, o);
    append_bytes(a, counted_f64(c.alternate->second, o));
    out.push_back({0x1F0A, a});
  }
  if (c.model) {
    Bytes m;
    append32(m, *c.model, o);
    append_bytes(m, c.model_tail);
    out.push_back({0x1F09, m});
  }
  if (c.tint) {
    Bytes t;
    append_f64(t, c.tint->first, o);
    append32(t, c.tint->second, o);
    out.push_back({0x1F24, t});
  }
  if (c.base) out.push_back({0x117, u32s({*c.base}, o)});
  if (c.spots) out.push_back({0x102D, u32_list(*c.spots, o)});
  return out;
}

inline DocObject color_object(std::uint32_t uid, const ColorRecord& c, Order o) {
  return {.uid = uid, .class_id = k_swatch_class, .chunks = color_chunks(c, o), .placement = {}};
}

inline DocObject tint_object(std::uint32_t uid, std::uint32_t base, double value, std::uint32_t override_code, Order o) {
  ColorRecord c{.tint = std::pair{value, override_code}, .base = base};
  return {.uid = uid, .class_id = k_swatch_class, .chunks = color_chunks(c, o, false), .placement = {}};
}

struct StopRecord {
  std::uint32_t color = 0;
  double location = 0, midpoint = 0;
};

/// Chunk 0x5503 of a gradient: the count, the swatches, locations and midpoints, then the type.
inline Bytes gradient_stops(const std::vector<StopRecord>& stops, std::uint32_t type, Order o) {
  Bytes b;
  append16(b, static_cast<std::uint16_t>(stops.size()), o);
  for (const StopRecord& s : stops) append32(b, s.color, o);
  for (const StopRecord& s : stops) append_f64(b, s.location, o);
  for (const StopRecord& s : stops) append_f64(b, s.midpoint, o);
  append32(b, type, o);
  return b;
}

inline DocObject gradient_object(std::uint32_t uid, std::u16string_view name, const std::vector<StopRecord>& stops,
                                 std::uint32_t type, Order o) {
  Bytes n = flagged(name, 0, o);
  append32(n, 7, o);
  return {.uid = uid, .class_id = k_gradient_class, .chunks = {{0x5503, gradient_stops(stops, type, o)}, {0x5505, n}}, .placement = {}};
}

struct InkRecord {
  std::u16string name{};
  bool builtin = false;
  double density = 1.7;
  std::uint32_t trap_order = 0;
  double frequency = 150, angle = 45;
  /// The convert-to-process byte at +56; none ends the record `length` bytes after the name.
  std::optional<std::uint8_t> process{};
  std::size_t length = 57;
};

/// Chunk 0x1F0D: the name, then the fields at their offsets after it.
inline Bytes ink_record(const InkRecord& ink, Order o) {
  Bytes b = flagged(ink.name, ink.builtin ? 1 : 0, o);
  const std::size_t at = b.size();
  b.resize(at + std::max<std::size_t>(ink.length, 57), 0);
  Bytes f;
  append_f64(f, ink.density, o);
  std::copy(f.begin(), f.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 14));
  put32(b, at + 26, ink.trap_order, o);
  f.clear();
  append_f64(f, ink.frequency, o);
  append_f64(f, ink.angle, o);
  std::copy(f.begin(), f.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 32));
  b[at + 56] = ink.process.value_or(0);
  b.resize(at + ink.length);
  return b;
}

inline DocObject ink_object(std::uint32_t uid, const InkRecord& ink, Order o) {
  return {.uid = uid, .class_id = k_ink_class, .chunks = {{0x1F0D, ink_record(ink, o)}}, .placement = {}};
}

inline DocObject color_group_object(std::uint32_t uid, std::u16string_view name, const std::vector<std::uint32_t>& members,
                                    Order o) {
  return {.uid = uid, .class_id = k_color_group_class, .chunks = {{0x13C, flagged(name, 0, o)}, {0x1F60, u32_list(members, o)}},
          .placement = {}};
}

/// The object of class 0x2202 holding the colour groups' order.
inline DocObject color_group_order(std::uint32_t uid, const std::vector<std::uint32_t>& groups, Order o) {
  return {.uid = uid, .class_id = k_group_order_class, .chunks = {{0x1F61, u32_list(groups, o)}}, .placement = {}};
}

/// An XML tag: its name as a u32 unit count and units, and its interface colour's uid.
inline DocObject xml_tag_object(std::uint32_t uid, std::u16string_view name, std::optional<std::uint32_t> color, Order o) {
  DocObject t{.uid = uid, .class_id = k_xml_tag_class, .chunks = {{0xBF2F, counted_units(name, o)}}, .placement = {}};
  if (color) t.chunks.push_back({0x117, u32s({*color}, o)});
  return t;
}

/// An interface colour object of three RGB channels.
inline DocObject ui_color_object(std::uint32_t uid, double r, double g, double b, Order o) {
  Bytes v;
  append32(v, 5, o);
  append_bytes(v, counted_f64({r, g, b}, o));
  return {.uid = uid, .class_id = 0x1F11, .chunks = {{0x1F01, v}}, .placement = {}};
}

inline DocObject article_object(std::uint32_t uid, std::u16string_view name, std::optional<std::vector<std::uint32_t>> members,
                                Order o) {
  DocObject a{.uid = uid, .class_id = k_article_class, .chunks = {{0x13C, flagged(name, 0, o)}}, .placement = {}};
  if (members) a.chunks.push_back({0x21B02, u32_list(*members, o)});
  return a;
}

/// A whole file: one spread without pages (uid 20), the story 0x1a0 of one paragraph, and the
/// colours "Brand Red" (RGB 1, 0, 0; uid 0x10) and "Ocean" (spot CMYK 1, 0.5, 0, 0; 0x11), the
/// tint "Brand Red 40%" (0x20) and the gradient "Fade" (0x30) from one to the other.
inline Description swatch_description(Order o) {
  Description d;
  d.order = o;
  d.spreads = {20};
  d.stories = {0x1a0};
  d.objects = text_story(o, 0x1a0, 0x300, {u"Swatches"});
  d.objects.push_back({20, 0x900, {no_containers(o)}, {}});
  d.objects.push_back(color_object(0x10, {.name = u"Brand Red", .values = {1, 0, 0}, .model = 0}, o));
  d.objects.push_back(color_object(0x11, {.name = u"Ocean", .space = 6, .values = {1, 0.5, 0, 0}, .model = 1}, o));
  d.objects.push_back(tint_object(0x20, 0x10, 40, 0, o));
  d.objects.push_back(gradient_object(0x30, u"Fade", {{0x10, 0, 0.5}, {0x11, 1, 0}}, 0, o));
  return d;
}

struct ShadingFunction {
  std::uint32_t type = 0, inputs = 1, outputs = 1, bits = 8;
  /// The four arrays' numbers, two per pair.
  std::vector<double> arrays[4] = {{0, 1}, {0, 1}, {0, 255}, {}};
  Bytes samples{0, 128, 255};
};

struct Shading {
  std::uint32_t colour_space = 2;
  std::vector<ShadingFunction> functions{ShadingFunction{}};
  std::uint32_t extend = 4, end = 2;
  /// Overrides the stored function count.
  std::optional<std::uint32_t> count{};
  Bytes trailing{};
};

/// The shading data of a shade chunk, in `o`.
inline Bytes shading_data(const Shading& s, Order o) {
  Bytes b;
  for (int i = 0; i < 6; ++i) append_f64(b, 0.5 * i, o);
  for (std::uint16_t i = 0; i < 4; ++i) append16(b, i, o);
  append32(b, s.colour_space, o);
  append32(b, s.count.value_or(static_cast<std::uint32_t>(s.functions.size())), o);
  for (const ShadingFunction& f : s.functions) {
    append32(b, f.type, o);
    append32(b, f.inputs, o);
    append32(b, f.outputs, o);
    for (int a = 0; a < 4; ++a) {
      if (a < 2) append16(b, 7, o);
      if (a == 2) append32(b, 9, o);
      append32(b, static_cast<std::uint32_t>(f.arrays[a].size() / 2), o);
      for (const double v : f.arrays[a]) append_f64(b, v, o);
    }
    append16(b, 3, o);
    append32(b, 11, o);
    append32(b, f.bits, o);
    append32(b, static_cast<std::uint32_t>(f.samples.size()), o);
    append_bytes(b, f.samples);
  }
  append32(b, s.extend, o);
  for (int i = 0; i < 6; ++i) append_f64(b, -1.0 * i, o);
  append32(b, s.end, o);
  append16(b, 1, o);
  append16(b, 2, o);
  append_bytes(b, s.trailing);
  return b;
}

/// Chunk 0x5532: four spare bytes, six header numbers, four spare, the kind, the data's length
/// (`length` overriding it) and the data.
inline Bytes shade_chunk(std::uint32_t kind, const Bytes& data, Order o, std::optional<std::uint32_t> length = {}) {
  Bytes b(4, 0xEE);
  for (int i = 0; i < 6; ++i) append_f64(b, 10.0 + i, o);
  b.insert(b.end(), 4, 0xEE);
  append32(b, kind, o);
  append32(b, length.value_or(static_cast<std::uint32_t>(data.size())), o);
  append_bytes(b, data);
  return b;
}

/// The 28 data bytes of a constant shade: a u32 code and three numbers.
inline Bytes constant_shade_data(std::uint32_t code, double a, double b, double c, Order o) {
  Bytes d;
  append32(d, code, o);
  for (const double v : {a, b, c}) append_f64(d, v, o);
  return d;
}

}  // namespace vt::indd::kit
