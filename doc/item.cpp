/*
 * Holds the item's basic operations and the JSON form of items and their contents. An item is read
 * and written through one schema, which also lists the members of the extras block as if they were
 * the item's own. Its content is written straight from the blocks but read into plain values
 * first, then moved into blocks. Both directions recurse, since a group's content is again a list
 * of items. The block pool's per-thread state is kept here too.
 */
#include "doc/item.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "base/json.h"
#include "doc/affine_json_internal.h"
#include "doc/item_schemas_internal.h"
#include "doc/shared_json_internal.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

const Stroke& NoStroke::get() noexcept {
  // A function-local static is ready on first use, even when another static's initializer asks for
  // it, and the returned reference stays valid until the program ends.
  static const Stroke none = Stroke::none();
  return none;
}

Item::Item() = default;
Item::~Item() = default;
Item::Item(const Item&) = default;
Item::Item(Item&&) noexcept = default;
Item& Item::operator=(const Item&) = default;
Item& Item::operator=(Item&&) noexcept = default;
bool operator==(const Item&, const Item&) = default;
static_assert(std::is_nothrow_move_constructible_v<Item> && std::is_nothrow_move_assignable_v<Item>);
// Item is not standard-layout, but the compilers we build with place its fields in order.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Item, live_caption) + sizeof(Item::live_caption) <= 64,
              "the fields read after every edit fit one cache line");
// Three lines of 64 bytes make 192. A member that pushes the size past that stops the build; a
// seldom-set one belongs in ItemExtras, where it adds nothing to this size.
static_assert(sizeof(Item) <= 192, "an item is three cache lines");
#pragma GCC diagnostic pop

namespace json = base::json;

namespace {

constexpr base::EnumName<Shape> k_shape_names[] = {
    {Shape::rectangle, "rectangle"},      {Shape::oval, "oval"}, {Shape::polygon, "polygon"},
    {Shape::graphic_line, "graphicLine"}, {Shape::path, "path"}, {Shape::group, "group"}};

}  // namespace

std::span<const base::EnumName<Shape>> enum_names(Shape) {
  return k_shape_names;
}

bool operator==(const Content::Group& a, const Content::Group& b) {
  return a.items == b.items;
}

Item Item::make(ItemId id, LayerId layer, Shape shape, geom::PathData path) {
  Item i;
  i.id = id;
  i.layer = layer;
  i.shape = shape;
  i.path = std::move(path);
  // One block for every new item's style, as a document read shares one for every item stored so.
  static const Block<std::string> none_style("[None]");
  i.object_style = none_style;
  return i;
}

// The shared empty list lets this return a reference for every kind of content. A reference to a
// real member list lasts only as long as the content that holds it.
const ItemList& Item::children() const {
  static const ItemList none;
  if (const auto* g = content.group()) return g->items;
  return none;
}

// Asking for the list already unshares the group's block, even if the caller then changes nothing,
// so code that only looks should use children().
ItemList* Item::children_mut() {
  auto* g = content.group_mut();
  return g ? &g->items : nullptr;
}

// The index is the position in the full member list, not among those shown. With three states and
// active_state 1 the result is the single pair (1, member 1); with active_state 5 it is empty. The
// pointers refer to members held by this item, so they must not outlive a change to its list.
std::vector<std::pair<std::size_t, const Item*>> Item::shown_children() const {
  std::vector<std::pair<std::size_t, const Item*>> shown;
  const auto& members = children();
  for (std::size_t i = 0; i < members.size(); ++i)
    if (extras->states.empty() || i == extras->active_state) shown.emplace_back(i, &members[i].get());
  return shown;
}

bool Item::is_group() const {
  // Both tests count: a rectangle with items pasted inside has group content but another shape,
  // and a stored item may have the group shape with some other content.
  return shape == Shape::group && content.group() != nullptr;
}

bool Item::has_nested_items() const {
  return shape != Shape::group && !children().empty();
}

const TextFrame* Item::text_frame() const {
  return content.text_frame();
}
TextFrame* Item::text_frame_mut() {
  return content.text_frame_mut();
}
const Graphic* Item::graphic() const {
  return content.graphic();
}
Graphic* Item::graphic_mut() {
  return content.graphic_mut();
}

void Item::walk(const std::function<void(const Item&)>& visit) const {
  visit(*this);
  for (const auto& member : children()) member->walk(visit);
}

// [SECTION] Stored forms

namespace stored {

// One list of tables per thread, so pools need no lock and a pool opened inside another finds the
// tables already there.
thread_local std::vector<BlockPool::Table>* BlockPool::t_tables = nullptr;
// Goes up by one each time an outermost pool opens on this thread; nested pools leave it alone.
thread_local std::uint64_t BlockPool::t_generation = 0;

// Only the pool that finds no tables creates them and marks itself as their owner. Pools must
// therefore end on the thread that opened them, inner ones first.
BlockPool::BlockPool() {
  if (t_tables) return;
  outermost_ = true;
  t_tables = new std::vector<Table>;
  ++t_generation;
}

BlockPool::~BlockPool() {
  if (!outermost_) return;
  // Each table releases its blocks through the function stored with it, which has to happen before
  // the list of tables is deleted. Clearing the pointer afterwards lets the next pool on this
  // thread become the outermost.
  for (const Table& t : *t_tables) t.drop(t.blocks);
  delete t_tables;
  t_tables = nullptr;
}

// The key is the value's compact JSON text, so two values that write the same text get the same
// key.
std::string BlockPool::key_of(const std::function<void(json::Out&)>& write) {
  json::TextOut text(json::Style::compact);
  write(text);
  return std::move(text).text();
}

}  // namespace stored

namespace {

const json::Record<Content::Group>& group_schema() {
  static const auto s = json::Record<Content::Group>("variant Content::Group")
                            .field("items", &Content::Group::items, json::required);
  return s;
}

// The stored form tags the values themselves; a content is read as one of these, its text frame or
// graphic then moved into its block.
using StoredKind = std::variant<Content::Unassigned, TextFrame, Graphic, Content::Group>;

const json::Variant<StoredKind>& content_schema() {
  // These four names are repeated by hand in the content writer and in the positional reader
  // below, so a change to one must be made in all three places.
  static const auto s = json::Variant<StoredKind>("Content", json::Internal{"type"})
                            .unit<Content::Unassigned>("unassigned")
                            .record<TextFrame>("text", schemas::text_frame())
                            .record<Graphic>("graphic", schemas::graphic())
                            .record<Content::Group>("group", group_schema());
  return s;
}

// A field of the extras block, stored as a key of the item itself at its place among the others.
template <class F, class Omit>
void add_extra(json::Record<Item>& r, std::string_view key, F ItemExtras::*m, Omit omit) {
  r.custom(
      key, [m](json::Out& o, const Item& i) { json::Codec<F>::write(o, (*i.extras).*m); },
      [m](const json::Value& v, Item& i) -> json::Status {
        // The value is parsed into a temporary, and the extras block is unshared only once that
        // has succeeded, so a failed read leaves the block as it was.
        F f{};
        if (auto s = json::Codec<F>::read(v, f); !s) return s;
        i.extras.make_mut().*m = std::move(f);
        return {};
      },
      [m, omit](const Item& i) { return omit((*i.extras).*m); });
}

constexpr auto is_empty = [](const auto& v) { return v.empty(); };
// Serves flags and numbers alike: false and 0 both count as zero, so an active state of 0 is not
// written.
constexpr auto is_zero = [](const auto& v) { return !v; };

// The order of the calls is the order of the stored keys, which is why extras and direct members
// alternate. Records can also be read from arrays by position, so moving an entry changes more
// than the look of the output.
json::Record<Item> make_item_schema() {
  json::Record<Item> r("Item");
  r.field("id", &Item::id, json::required)
      .field("name", &Item::name, json::omit_default)
      .field("layer", &Item::layer, json::required)
      .field("shape", &Item::shape)
      .field("path", &Item::path, json::required)
      .custom(
          "xf", [](json::Out& o, const Item& i) { stored::write_affine(o, i.xf); },
          [](const json::Value& v, Item& i) { return stored::read_affine(v, i.xf); })
      .field("fill", &Item::fill)
      .field("stroke", &Item::stroke)
      .field("corners", &Item::corners)
      .field("opacity", &Item::opacity)
      .field("blend", &Item::blend)
      .field("effects", &Item::effects)
      .field("wrap", &Item::wrap)
      .field("locked", &Item::locked)
      .field("hidden", &Item::hidden)
      .field("nonprinting", &Item::nonprinting)
      .field("objectStyle", &Item::object_style)
      .field("content", &Item::content);
  add_extra(r, "overrides", &ItemExtras::overrides, stored::is_absent);
  r.field("label", &Item::label, json::omit_default);
  add_extra(r, "altText", &ItemExtras::alt_text, is_empty);
  add_extra(r, "liquid", &ItemExtras::liquid, stored::is_absent);
  add_extra(r, "exportOptions", &ItemExtras::export_options, [](const ExportOptions& e) { return e.is_default(); });
  add_extra(r, "formField", &ItemExtras::form_field, stored::is_absent);
  r.field("liveCaption", &Item::live_caption, stored::is_absent);
  add_extra(r, "pdfHiddenLayers", &ItemExtras::pdf_hidden_layers, is_empty);
  add_extra(r, "pdfLayerOverride", &ItemExtras::pdf_layer_override, is_zero);
  add_extra(r, "media", &ItemExtras::media, stored::is_absent);
  add_extra(r, "button", &ItemExtras::button, stored::is_absent);
  add_extra(r, "states", &ItemExtras::states, is_empty);
  add_extra(r, "activeState", &ItemExtras::active_state, is_zero);
  add_extra(r, "xmlTag", &ItemExtras::xml_tag, is_empty);
  r.field("isolate", &Item::isolate, json::omit_default)
      .field("knockout", &Item::knockout, json::omit_default)
      .field("flex", &Item::flex, stored::is_absent);
  return r;
}

const json::Record<Item>& item_schema() {
  static const auto s = make_item_schema();
  return s;
}

Content::Kind from_stored(StoredKind&& stored) {
  // The stated return type gives every alternative the same result type, as std::visit requires,
  // and it is there that a plain frame, graphic or group becomes its block.
  return std::visit([](auto&& value) -> Content::Kind { return std::move(value); }, std::move(stored));
}

}  // namespace

// As the tagged schema writes its internal form: the tag, then the value's fields.
void write_json(json::Out& o, const Content& v) {
  // Writing through content_schema would first need a StoredKind, and so a copy of the frame,
  // graphic or member list out of its block. A group comes out as an object with "type" set to
  // "group" and its "items" beside it.
  o.begin_object();
  o.key("type");
  if (const TextFrame* frame = v.text_frame()) {
    o.string("text");
    schemas::text_frame().write_fields(o, *frame);
  } else if (const Graphic* graphic = v.graphic()) {
    o.string("graphic");
    schemas::graphic().write_fields(o, *graphic);
  } else if (const Content::Group* group = v.group()) {
    o.string("group");
    group_schema().write_fields(o, *group);
  } else {
    o.string("unassigned");
  }
  o.end_object();
}
// Anything but an array goes to the tagged schema, which also reports values of the wrong type.
// The content is assigned only after a successful read, so on failure it keeps what it held.
json::Status read_json(const json::Value& v, Content& out) {
  if (!v.is_array()) {
    StoredKind stored;
    if (auto s = content_schema().read(v, stored); !s) return s;
    out.kind = from_stored(std::move(stored));
    return {};
  }
  // The positional form: the tag first, then the variant's fields by position. The kit's tagged
  // reader takes objects only.
  if (v.empty()) return std::unexpected(json::missing_field("type"));
  // Drops the tag so that the rest lines up with the record's fields: ["group", [a, b]] leaves
  // [[a, b]], whose first element is "items".
  json::Value data = json::Value::array();
  for (std::size_t i = 1; i < v.size(); ++i) data.push_back(v[i]);
  const json::Value& tag = v[0];
  const auto read_as = [&]<class A>(const json::Record<A>& schema) -> json::Status {
    A a{};
    if (auto s = schema.read(data, a); !s) return s;
    out.kind = std::move(a);
    return {};
  };
  if (tag == "text") return read_as(schemas::text_frame());
  if (tag == "graphic") return read_as(schemas::graphic());
  if (tag == "group") return read_as(group_schema());
  if (tag == "unassigned") {
    // This kind has no fields, so ["unassigned", 1] is refused with a length of 1.
    if (!data.empty()) return std::unexpected(json::invalid_length(data.size(), "fewer elements in array"));
    out.kind = Content::Unassigned{};
    return {};
  }
  // A tag that names no variant, or is no string, gets the object form's message.
  StoredKind stored;
  // Called for its error: the tag matched none of the four names above. The value read is
  // discarded, so a new variant needs its own branch above as well as its entry in the schema.
  return content_schema().read(json::Value::object({{"type", tag}}), stored);
}
void write_json(json::Out& o, const Item& v) {
  item_schema().write(o, v);
}
json::Status read_json(const json::Value& v, Item& out) {
  return item_schema().read(v, out);
}

}  // namespace vt::doc
