#pragma once
// One page as the flattener holds it: a tree of items in painting order, every colour already in
// the inks of the page's ink set. Every type is a value: copying clones deeply (lists of items,
// paths, stops and glyphs are copied) except the immutable byte buffers and fonts, which clones
// share; equality compares field by field, shared buffers by their bytes, floats exactly.
//
// Every `InkId` inside `items` indexes `inks`. Groups nest at most `k_max_group_depth` deep (the
// page reader's bound); the stages that walk groups recursively check it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "prepress/flatten/geom/regions.h"
#include "prepress/ink.h"

namespace vt::prepress::flatten {

/// The deepest nesting of groups a display list holds.
inline constexpr std::size_t k_max_group_depth = 256;

using FillRule = geom::FillRule;

/// An immutable value shared between clones; two are equal when their values are (two empty ones
/// are equal).
template <class T>
class Shared {
 public:
  Shared() = default;
  explicit Shared(T value) : p_(std::make_shared<const T>(std::move(value))) {}
  [[nodiscard]] bool empty() const noexcept { return p_ == nullptr; }
  [[nodiscard]] const T& operator*() const noexcept { return *p_; }
  [[nodiscard]] const T* operator->() const noexcept { return p_.get(); }
  /// Whether both refer to the same storage (a clone and its original do).
  [[nodiscard]] bool shares(const Shared& o) const noexcept { return p_ == o.p_; }
  friend bool operator==(const Shared& a, const Shared& b) {
    if (a.p_ == b.p_) return true;
    return a.p_ && b.p_ && *a.p_ == *b.p_;
  }

 private:
  std::shared_ptr<const T> p_;
};

using Bytes = Shared<std::vector<std::uint8_t>>;

/// A value owned by its holder and cloned with it, or nothing; equal when both hold nothing or
/// equal values. Lets a type hold an optional value of a type that holds it in turn.
template <class T>
class Boxed {
 public:
  Boxed() = default;
  explicit Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  [[nodiscard]] bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }
  [[nodiscard]] const T& operator*() const noexcept { return *p_; }
  [[nodiscard]] T& operator*() noexcept { return *p_; }
  [[nodiscard]] const T* operator->() const noexcept { return p_.get(); }
  [[nodiscard]] T* operator->() noexcept { return p_.get(); }
  friend bool operator==(const Boxed& a, const Boxed& b) {
    if (!a.p_ || !b.p_) return !a.p_ && !b.p_;
    return *a.p_ == *b.p_;
  }

 private:
  std::unique_ptr<T> p_;
};

/// Overprint of one painted item. `stroke` repeats `fill` (set from the flag that applied to the
/// operation); the composer reads `fill`, the page writer all three.
struct OverprintFlags {
  bool fill = false;
  bool stroke = false;
  /// Overprint mode 1 with a DeviceCMYK colour.
  bool nonzero_mode = false;
  friend bool operator==(const OverprintFlags&, const OverprintFlags&) = default;
};

struct LinearShape {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ::vt::geom::Affine transform;  ///< the shading's space to page space
  friend bool operator==(const LinearShape&, const LinearShape&) = default;
};
struct RadialShape {
  double x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;
  ::vt::geom::Affine transform;
  friend bool operator==(const RadialShape&, const RadialShape&) = default;
};
using GradientShape = std::variant<LinearShape, RadialShape>;

struct GradientStop {
  float offset = 0;  ///< 0..1
  InkColor color;
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct Solid {
  InkColor color;
  friend bool operator==(const Solid&, const Solid&) = default;
};
struct Gradient {
  std::vector<GradientStop> stops;
  GradientShape shape;
  std::array<bool, 2> extend{true, true};  ///< start, end
  friend bool operator==(const Gradient&, const Gradient&) = default;
};
/// Equal when the same variant with every field equal: `Tints` compare their pairs in order.
using Paint = std::variant<Solid, Gradient>;

struct FillItem {
  ::vt::geom::BezPath path;
  Paint paint;
  FillRule fill_rule = FillRule::non_zero;  ///< strokes and synthesised fills are non-zero
  OverprintFlags overprint;
  friend bool operator==(const FillItem&, const FillItem&) = default;
};

struct PlacedGlyph {
  double x = 0, y = 0;  ///< the origin in the run's text space
  std::size_t text_start = 0, text_end = 0;  ///< the glyph's bytes of the run's text
  std::uint32_t glyph = 0;
  friend bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};

__extension__ using FontKey = unsigned __int128;

struct TextFont {
  Bytes data;  ///< the font program; empty in the reader's placeholder
  FontKey key = 0;  ///< the key in the flattener's font cache
  std::uint32_t index = 0;  ///< the face within the program
  friend bool operator==(const TextFont&, const TextFont&) = default;
};

struct TextItem {
  std::vector<PlacedGlyph> glyphs;
  ::vt::geom::BezPath outline;  ///< the union of the glyph outlines in page space, filled non-zero
  std::optional<std::string> text;
  Paint paint;
  /// Absent for runs without a font and fonts that cannot be embedded.
  std::optional<Shared<TextFont>> font;
  ::vt::geom::Affine matrix;  ///< the first glyph's transform over `size`, its origin as translation
  float size = 0;
  OverprintFlags overprint;
  friend bool operator==(const TextItem&, const TextItem&) = default;
};

struct GraySpace {  ///< one channel, 0 is black
  friend bool operator==(const GraySpace&, const GraySpace&) = default;
};
struct RgbSpace {  ///< never read from a page; the writer takes it
  friend bool operator==(const RgbSpace&, const RgbSpace&) = default;
};
struct CmykSpace {  ///< cyan, magenta, yellow and black tints
  friend bool operator==(const CmykSpace&, const CmykSpace&) = default;
};
struct InkList {  ///< one tint channel per ink
  std::vector<InkId> inks;
  friend bool operator==(const InkList&, const InkList&) = default;
};
using ImageSpace = std::variant<GraySpace, RgbSpace, CmykSpace, InkList>;

struct ImageItem {
  ImageSpace space;
  Bytes samples;  ///< width × height × channels bytes, rows first-to-last, channels interleaved
  std::uint32_t width = 0, height = 0;
  ::vt::geom::Affine transform;  ///< the unit square to page space, the first row at y 0
  std::optional<Bytes> alpha;  ///< one coverage byte per pixel; absent when opaque
  std::optional<Bytes> jpeg;  ///< the stored DCT data, when the writer may embed it unchanged
  OverprintFlags overprint;
  friend bool operator==(const ImageItem&, const ImageItem&) = default;
};

struct Item;
struct Mask;

struct GroupItem {
  std::vector<Item> items;  ///< bottom first
  std::optional<::vt::geom::BezPath> clip;  ///< non-zero
  std::optional<std::string> text;
  Boxed<Mask> mask;
  float opacity = 1;
  bool isolated = false;
  bool knockout = false;
  /// The PDF interpreter's blend code (0 Normal … 15 Luminosity), not `color::BlendMode`'s order.
  std::uint8_t blend = 0;

  /// No clip, text or mask, opacity 1, blend Normal, neither flag.
  [[nodiscard]] bool trivial() const;
  friend bool operator==(const GroupItem&, const GroupItem&);
};

struct Mask {
  GroupItem group;  ///< isolated, opacity 1, no clip, no mask of its own
  /// The backdrop of a luminosity mask whose background colour has an ink form.
  std::optional<InkColor> backdrop;
  /// 256 entries: entry i is the mask byte for input i / 255.
  std::optional<Bytes> transfer;
  bool luminosity = false;
  friend bool operator==(const Mask&, const Mask&) = default;
};

/// Fill, Text, Image, Group, in this order (the variant index).
struct Item : std::variant<FillItem, TextItem, ImageItem, GroupItem> {
  using variant::variant;
  friend bool operator==(const Item& a, const Item& b) {
    return static_cast<const variant&>(a) == static_cast<const variant&>(b);
  }
};

struct DisplayList {
  InkSet inks;  ///< the process inks first, then the page's spots in the order met
  std::vector<Item> items;  ///< bottom first
  ::vt::geom::Rect page;  ///< (0, 0, width, height)
};

}  // namespace vt::prepress::flatten
