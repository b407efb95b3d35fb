#pragma once
// The page item: every object on a spread and every member of a group. An item carries its
// identity and layer, its geometry (shape tag, outline path in its own coordinates, the transform
// `xf` into its parent's coordinates, corners), paint and transparency, the wrap it imposes, its
// flags, object style, what it holds (`Content`) and optional output and interactive settings.
//
// Items are shared: spreads and group contents hold `base::Shared<Item>`, so document versions
// share every item they have in common and a change copies only the items on its path. Nested
// groups are read under the document reader's nesting limit.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "base/shared.h"
#include "color/blend.h"
#include "doc/asset.h"
#include "doc/block.h"
#include "doc/chunk_list.h"
#include "doc/effects.h"
#include "doc/flex.h"
#include "doc/graphic.h"
#include "doc/ids.h"
#include "doc/item_options.h"
#include "doc/paint.h"
#include "doc/text_frame.h"
#include "geom/affine.h"
#include "geom/corners.h"
#include "geom/path.h"

namespace vt::doc {

/// What an item's path was made as; "group" marks a group.
enum class Shape : std::uint8_t { rectangle, oval, polygon, graphic_line, path, group };
std::span<const base::EnumName<Shape>> enum_names(Shape);

struct Item;
/// Back to front.
using ItemList = ChunkList<base::Shared<Item>>;

/// What an item holds: nothing, a text frame, a placed graphic or member items. An item of any
/// shape but "group" with group content is a frame with items pasted inside; with a non-empty
/// "states" list it is a multi-state object whose member i is state i.
///
/// A text frame's settings, a graphic's and a group's members are blocks (doc/block.h), shared
/// between copies of the item until one changes them: most items copied for a change (a fill, a
/// move) keep them, and inline they made every item larger (a member list alone by 88 bytes, on
/// every item though few are groups). A `TextFrame`, `Graphic` or `Group` assigned to `kind`
/// becomes its block; read them through the accessors below.
struct Content {
  struct Unassigned {
    friend bool operator==(const Unassigned&, const Unassigned&) = default;
  };
  struct Group {
    ItemList items;
    /// Members compared by value, pairwise and in order.
    friend bool operator==(const Group&, const Group&);
  };
  using Kind = std::variant<Unassigned, Block<TextFrame>, Block<Graphic>, Block<Group>>;

  Kind kind;

  /// The part of kind `T` (`TextFrame`, `Graphic` or `Group`); none when the content is another.
  template <class T>
  [[nodiscard]] const T* part() const {
    const auto* b = std::get_if<Block<T>>(&kind);
    return b ? &b->get() : nullptr;
  }
  /// This content's own copy of that part, unshared first (for a group, the list, not each member).
  template <class T>
  [[nodiscard]] T* part_mut() {
    auto* b = std::get_if<Block<T>>(&kind);
    return b ? &b->make_mut() : nullptr;
  }
  [[nodiscard]] const TextFrame* text_frame() const { return part<TextFrame>(); }
  [[nodiscard]] TextFrame* text_frame_mut() { return part_mut<TextFrame>(); }
  [[nodiscard]] const Graphic* graphic() const { return part<Graphic>(); }
  [[nodiscard]] Graphic* graphic_mut() { return part_mut<Graphic>(); }
  [[nodiscard]] const Group* group() const { return part<Group>(); }
  [[nodiscard]] Group* group_mut() { return part_mut<Group>(); }

  friend bool operator==(const Content&, const Content&) = default;
};

/// The settings an item seldom has, in one block: the parent item it overrides, alt text, liquid
/// rules, export and interactive settings, PDF layers, states and the XML tag. Each of them is
/// stored as the item's own key. Read `item.extras->media`, change through `extras.make_mut()`.
struct ItemExtras {
  /// On a page item made by overriding a parent item: that item's id.
  std::optional<ItemId> overrides;
  std::string alt_text;
  std::optional<ObjectLiquid> liquid;
  Block<ExportOptions> export_options;
  OptionalBlock<FormField> form_field;
  /// Layers of a placed PDF hidden in this item.
  std::vector<std::string> pdf_hidden_layers;
  bool pdf_layer_override = false;
  OptionalBlock<MediaOptions> media;
  OptionalBlock<ButtonAction> button;
  /// One state name per member of a multi-state object.
  std::vector<std::string> states;
  std::uint64_t active_state = 0;
  std::string xml_tag;
  friend bool operator==(const ItemExtras&, const ItemExtras&) = default;
};

/// An item's stroke until one is set: none, as a reader gives an item without "stroke".
struct NoStroke {
  static const Stroke& get() noexcept;
};

/// Items are copied whenever one changes (the document keeps the version before), so the large
/// parts an item seldom sets are blocks shared between copies: see doc/block.h.
struct Item {
  // Out of line: emitted once in the library rather than in every unit that makes, copies or
  // drops one, and so is the comparison.
  Item();
  ~Item();
  Item(const Item&);
  Item(Item&&) noexcept;
  Item& operator=(const Item&);
  Item& operator=(Item&&) noexcept;
  // The fields every pass over a whole document reads after an edit (the id check, the layout of
  // flexible containers, the search for live captions) come first, in one cache line: such a pass
  // then brings one line of each item into the cache rather than three. The small fields fill
  // that line's end, and whatever an item seldom sets is in `extras`: every copy of an item made
  // for a change is three lines.
  ItemId id;
  Content content;
  OptionalBlock<FlexLayout> flex;
  OptionalBlock<LiveCaption> live_caption;
  /// Empty when unnamed (the interface labels the item by its kind).
  TextBlock name;
  LayerId layer;
  Shape shape = Shape::rectangle;
  color::BlendMode blend = color::BlendMode::normal;
  bool locked = false;
  bool hidden = false;
  bool nonprinting = false;
  bool isolate = false;
  bool knockout = false;
  float opacity = 1.0f;
  geom::PathData path;
  geom::Affine xf;
  /// Blocks, as the parts below: nearly every item shares its paint with the item it was copied
  /// from or holds the default. Read `fill->swatch`, change through `fill.make_mut()`.
  Block<Fill> fill;
  Block<Stroke, NoStroke> stroke;
  Block<geom::CornerOptions> corners;
  Block<Effects> effects;
  Block<TextWrap> wrap;
  /// Empty when read without the key; "[None]" for a new item. A block: style names are often
  /// past the short-string size, and a copy of the item then shares the name rather than
  /// allocating its own.
  Block<std::string> object_style;
  /// The script label scripts and agents find objects by.
  TextBlock label;
  Block<ItemExtras> extras;

  /// A new item (`new` being taken by the language): the given id, layer, shape and path, object
  /// style "[None]", no stroke, and every other field at its default.
  [[nodiscard]] static Item make(ItemId id, LayerId layer, Shape shape, geom::PathData path);

  /// The members of a group content, whatever the shape; empty for other contents.
  [[nodiscard]] const ItemList& children() const;
  /// The member list for change (members are unshared one by one through `make_mut`); none for
  /// other contents.
  [[nodiscard]] ItemList* children_mut();
  /// The members drawn, with their indices: only the active state of a multi-state object (none
  /// when no member has that index), else every member.
  [[nodiscard]] std::vector<std::pair<std::size_t, const Item*>> shown_children() const;
  [[nodiscard]] bool is_group() const;
  /// A frame, not a group, with at least one member pasted inside.
  [[nodiscard]] bool has_nested_items() const;
  [[nodiscard]] bool has_pdf_layer_override() const {
    return extras->pdf_layer_override || !extras->pdf_hidden_layers.empty();
  }
  [[nodiscard]] bool is_text_frame() const { return content.text_frame() != nullptr; }
  [[nodiscard]] const TextFrame* text_frame() const;
  [[nodiscard]] TextFrame* text_frame_mut();
  [[nodiscard]] const Graphic* graphic() const;
  /// The graphic for change, unshared first; none for other contents.
  [[nodiscard]] Graphic* graphic_mut();
  /// What a graphic frame draws: its graphic, or, for media whose poster `assets` holds with a
  /// known pixel size, the poster stretched over the area the media took. None for other contents.
  [[nodiscard]] std::optional<Graphic> drawn_graphic(const AssetMap& assets) const;
  // [SECTION] Geometry (none of it fails; missing bounds give the zero rectangle or none)
  /// The path's bounds in the item's own coordinates; the zero rectangle without anchors.
  [[nodiscard]] geom::Rect inner_bounds() const;
  /// The bounds under `outer` ∘ `xf`: a group's are the union of its members' (its own path is
  /// not used), any other item's those of its own path; none when nothing has bounds.
  [[nodiscard]] std::optional<geom::Rect> bounds_under(const geom::Affine& outer) const;
  /// In the parent's coordinates; the zero rectangle when there are none.
  [[nodiscard]] geom::Rect bounds() const;
  /// The bounds widened by the item's own stroke as drawn (by alignment, and by arrowheads on an
  /// open path); nothing else widens them.
  [[nodiscard]] geom::Rect visible_bounds() const;
  /// The box a gradient feather spans, in the item's own coordinates: the path's bounds, or for a
  /// group the union of its shown, unhidden members' path bounds through their transforms.
  [[nodiscard]] geom::Rect feather_bounds() const;
  /// The text area in own coordinates: the path's bounds shrunk by the frame's insets plus the
  /// stroke's inner part; it shrinks to zero width or height rather than turning inside out.
  [[nodiscard]] geom::Rect text_area() const;
  /// The path's anchors, the graphic's size and transform, and the item's transform are finite.
  [[nodiscard]] bool geometry_is_finite() const;
  /// Opacity below 1, a blend mode other than normal, an effect or knockout, here or in any member.
  [[nodiscard]] bool involves_transparency() const;
  /// The item's wrap, or its placed graphic's, has a mode other than none.
  [[nodiscard]] bool has_wrap() const;
  /// The label of an unnamed item: "<text frame>", "<image>", or by shape ("<rectangle>",
  /// "<ellipse>", "<polygon>", "<line>", "<path>", and "<group>" for a group).
  [[nodiscard]] std::string_view default_label() const;

  /// Calls `visit` on this item, then on each member of `children()` depth first, states and
  /// pasted-in items included.
  void walk(const std::function<void(const Item&)>& visit) const;

  friend bool operator==(const Item&, const Item&);
};

// Stored forms. A content is an object tagged by "type" with the variant's fields beside it; an
// item writes its first eighteen keys always ("name" only when not empty) and the rest only when
// they differ from their defaults.
void write_json(base::json::Out&, const Content&);
base::json::Status read_json(const base::json::Value&, Content&);
void write_json(base::json::Out&, const Item&);
base::json::Status read_json(const base::json::Value&, Item&);

}  // namespace vt::doc
