// Page items: the item reader, common properties, transforms, shape classification and key-value
// lists.
#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "base/utf8.h"
#include "indd/reader.h"

namespace vt::indd::model {

namespace item {

namespace {

// This one table decides both that a class counts as a page item, through `is_page_item_class`,
// and that `page_item` reads it as a form field, so a class added here takes effect in both
// places.
std::optional<FormKind> form_kind(std::uint32_t cls) {
  switch (cls) {
    case 0x1450C: return FormKind::button;
    case 0x1450D: return FormKind::check_box;
    case 0x1450E: return FormKind::radio_button;
    case 0x1450F: return FormKind::text_box;
    case 0x14511: return FormKind::combo_box;
    case 0x14512: return FormKind::signature_field;
    case 0x145D8: return FormKind::multi_state;
    default: return std::nullopt;
  }
}

// True when no point has a handle away from its anchor. A path without points passes too, so
// `classify` also tests the point count.
bool straight(const Path& p) {
  return std::all_of(p.points.begin(), p.points.end(),
                     [](const PathPoint& q) { return q.left == q.anchor && q.right == q.anchor; });
}

}  // namespace

// `page_item` relies on this set: once forms, 0x401 and 0x660B are handled, the only class left is
// 0x6201, which becomes a text frame or a shape. A class added here needs its own branch there.
bool is_page_item_class(std::uint32_t cls) { return cls == 0x401 || cls == 0x6201 || cls == 0x660B || form_kind(cls); }

PageItem::~PageItem() {
  // Children are moved out level by level, so a deep tree never recurses through destructors.
  std::vector<PageItem> pending;
  // Both places that own nested items are emptied: the direct children and, for a form, the items
  // of each state. A new member that holds page items must be drained here as well, or its nesting
  // would recurse on destruction.
  auto take = [&pending](PageItem& it) {
    for (PageItem& c : it.children) pending.push_back(std::move(c));
    it.children.clear();
    if (auto* f = std::get_if<Form>(&it.kind))
      for (FormState& s : f->states) {
        for (PageItem& c : s.items) pending.push_back(std::move(c));
        s.items.clear();
      }
  };
  take(*this);
  while (!pending.empty()) {
    // The item is moved out before `take` runs, because `take` appends to `pending` and may
    // reallocate it. When `last` goes out of scope its own destructor finds nothing left to take,
    // so destructor calls stay shallow however deep the tree is.
    PageItem last = std::move(pending.back());
    pending.pop_back();
    take(last);
  }
}

// Takes six doubles, 48 bytes, in the order a, b, c, d, tx, ty. The first short read is returned
// as the error, so a caller that has checked for 48 bytes can dereference the result directly.
Result<Matrix> Matrix::read(object::Cursor& c) {
  Matrix m;
  for (double* f : {&m.a, &m.b, &m.c, &m.d, &m.tx, &m.ty}) {
    auto v = c.f64();
    if (!v) return std::unexpected(v.error());
    *f = *v;
  }
  return m;
}

// The result is 0 for four straight points on two x and two y values, 1 for four curved points set
// crosswise, 3 for an open straight path of two points, and 2 for the rest, including no path or
// several. Stored contents of kind 1 decide alone, and the paths are then not looked at.
std::uint8_t classify(const std::vector<Path>& paths, std::optional<Contents> contents) {
  if (contents && contents->kind == 1) {
    switch (contents->code) {
      case 0: return 2;
      case 1: return 3;
      case 2:
      case 3: return 0;
      case 4:
      case 5: return 1;
      default: return 2;
    }
  }
  if (paths.size() != 1) return 2;
  const Path& p = paths[0];
  const std::size_t n = p.points.size();
  const bool flat = straight(p);
  // An open path is settled here, so the tests below see closed paths only.
  if (p.open) return n == 2 && flat ? 3 : 2;
  if (flat && n == 4) {
    // Bit patterns, so 0 and -0 are two values.
    std::set<std::uint64_t> xs, ys;
    for (const PathPoint& q : p.points) {
      xs.insert(std::bit_cast<std::uint64_t>(q.anchor.x));
      ys.insert(std::bit_cast<std::uint64_t>(q.anchor.y));
    }
    // The points (0,0), (10,0), (10,5), (0,5) give the x values {0, 10} and the y values {0, 5},
    // hence 0. A rotated rectangle has more distinct values, falls through to the handle test
    // below and ends as 2.
    if (xs.size() == 2 && ys.size() == 2) return 0;
  }
  if (n != 4) return 2;
  for (const PathPoint& q : p.points)
    if (q.left == q.anchor || q.kind != 0) return 2;
  const XY a0 = p.points[0].anchor, a1 = p.points[1].anchor, a2 = p.points[2].anchor, a3 = p.points[3].anchor;
  // Points 0 and 2 are taken as the ends of one axis, and the larger of their two distances tells
  // whether it runs vertically or horizontally. Points 1 and 3 must then lie at its middle. With
  // (0,5), (5,0), (10,5), (5,10) the axis is horizontal, its middle is x = 5, and both other
  // points have x = 5, so the result is 1.
  if (std::fabs(a0.x - a2.x) < std::fabs(a0.y - a2.y)) {
    const double m = (a0.y + a2.y) / 2;
    return std::fabs(a1.y - m) <= 1e-8 && std::fabs(a3.y - m) <= 1e-8 ? 1 : 2;
  }
  const double m = (a0.x + a2.x) / 2;
  return std::fabs(a1.x - m) <= 1e-8 && std::fabs(a3.x - m) <= 1e-8 ? 1 : 2;
}

// Layout: a u32 entry count, then per entry a u32 key length in units, the key, three skipped
// bytes, a u16 value count and the values. Each value is a length byte, a skipped byte and its
// bytes. A failed read discards the entries already gathered.
Result<KeyValues> key_values(object::Cursor& c) {
  auto count = c.u32();
  if (!count) return std::unexpected(count.error());
  KeyValues out;
  // An entry takes at least 9 bytes.
  out.reserve(std::min<std::size_t>(*count, c.remaining() / 9));
  // The count itself is not trusted for memory: a count of a million with 90 bytes left has
  // reserved room for 10 entries, and the loop ends with an error at the first read past the end.
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto units = c.u32();
    if (!units) return std::unexpected(units.error());
    std::string key;
    // A key of zero units stays an empty string and `segments` is not called for it.
    if (*units != 0) {
      auto k = c.segments(*units);
      if (!k) return std::unexpected(k.error());
      key = std::move(*k);
    }
    if (auto s = c.skip(3); !s) return std::unexpected(s.error());
    auto n = c.u16();
    if (!n) return std::unexpected(n.error());
    std::vector<std::string> values;
    // A value takes at least its length byte and the skipped byte, which gives the divisor 2.
    values.reserve(std::min<std::size_t>(*n, c.remaining() / 2));
    for (std::uint16_t j = 0; j < *n; ++j) {
      auto len = c.u8();
      if (!len) return std::unexpected(len.error());
      if (auto s = c.skip(1); !s) return std::unexpected(s.error());
      auto b = c.bytes(*len);
      if (!b) return std::unexpected(b.error());
      values.push_back(base::utf8::sanitize({reinterpret_cast<const char*>(b->data()), b->size()}));
    }
    out.emplace_back(std::move(key), std::move(values));
  }
  return out;
}

}  // namespace item

namespace reader {

namespace {

// An unsigned 32-bit decimal with an optional leading plus sign.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  // Only one sign is removed: "+7" gives 7, while "+", "++7" and "-7" give none.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(ch - '0');
    // Testing after each digit keeps `n` within 32 bits before the next multiplication, so the
    // 64-bit sum cannot wrap however long the text is. "4294967295" is accepted and "4294967296"
    // gives none.
    if (n > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

}  // namespace

// Collects the settings that page items and placed media share; `page_item` and `Reader::media`
// both call it and carry on without them if it fails. A missing chunk leaves its field at the
// default. A malformed name, override list or change count list fails the whole call, while the
// alternate-layout and key-value parts at the end do not.
Result<item::ItemProps> Reader::item_props(std::uint32_t uid) {
  item::ItemProps p;
  const auto cls = class_of(uid);
  // The object once: its chunks are looked up in it, not through the cache each time.
  auto ob = object(uid);
  if (!ob) return std::unexpected(ob.error());
  const std::shared_ptr<const object::Object> held = *ob;
  // Each returned chunk carries `held`, so the object stays alive for as long as the chunk's bytes
  // are in use.
  auto get = [&](std::uint32_t tag) -> Result<std::optional<SharedChunk>> {
    if (auto c = held->chunk(tag)) return SharedChunk{held, *c};
    return std::nullopt;
  };
  auto u32_at = [&](const SharedChunk& c, std::size_t at) { return header::read_u32(db().byte_order(), c.data, at); };
  // The read is dereferenced unchecked, so every caller first makes sure the chunk has at least
  // two bytes.
  auto u16_at0 = [&](const SharedChunk& c) {
    object::Cursor cur(c.data, encoding());
    return *cur.u16();
  };
#define VT_CHUNK(var, tag)                                \
  auto var = get(tag);                                    \
  if (!var) return std::unexpected(var.error());
  // 1.
  VT_CHUNK(name, cls == 0x401u ? 0x418u : 0x2C10u)
  if (*name) {
    object::Cursor c((*name)->data, encoding());
    auto n = c.name();
    if (!n) return std::unexpected(n.error());
    p.name = item::ItemName{std::move(n->text), n->builtin};
  }
  // 2.
  VT_CHUNK(overridden, 0x1424)
  if (*overridden) {
    object::Cursor c((*overridden)->data, encoding());
    auto first = c.u32();
    if (!first) return std::unexpected(first.error());
    auto list = c.u32_list();
    if (!list) return std::unexpected(list.error());
    p.overridden_props = std::pair{*first, std::move(*list)};
  }
  // 3.
  VT_CHUNK(holder, 0x15B)
  std::optional<SharedChunk> holding = *holder;
  // The second chunk is consulted only when the first is absent. A first chunk that is present but
  // too short does not fall back to it.
  if (!holding) {
    VT_CHUNK(alt, 0x14526)
    holding = *alt;
  }
  // Only an item whose holder is of class 0x1401 gets a value here; for others `allow_overrides`
  // keeps its default. Under such a holder overrides are allowed unless chunk 0x142D starts with
  // 1, so a missing or short chunk means allowed.
  if (holding && holding->data.size() >= 4 && class_of(u32_at(*holding, 0)) == 0x1401u) {
    VT_CHUNK(allow, 0x142D)
    p.allow_overrides = !(*allow && (*allow)->data.size() >= 4 && u32_at(**allow, 0) == 1);
  }
  // 4.
  VT_CHUNK(hidden, 0x2C32)
  p.hidden = *hidden && (*hidden)->data.size() >= 2 && u16_at0(**hidden) == 0;
  // The two flags have opposite senses: above, a stored 0 means hidden, while here a stored 1
  // means locked. A missing or short chunk gives false for both.
  VT_CHUNK(locked, 0x2C2D)
  p.locked = *locked && (*locked)->data.size() >= 4 && u32_at(**locked, 0) == 1;
  VT_CHUNK(constraints, 0x22228)
  if (*constraints && !(*constraints)->data.empty()) p.layout_constraints = (*constraints)->data[0];
  // 5. Pairs of change counts; the count is checked against the chunk before anything is read.
  const std::pair<std::uint32_t, std::vector<std::uint32_t>*> lists[] = {
      {0x21D4E, &p.parent_change_counts}, {0x21D50, &p.target_change_counts}, {0x21D53, &p.last_updated_change_counts}};
  for (const auto& [tag, list] : lists) {
    VT_CHUNK(counts, tag)
    if (!*counts) continue;
    object::Cursor c((*counts)->data, encoding());
    auto n = c.u32();
    if (!n) return std::unexpected(n.error());
    // Each pair takes 8 bytes after the 4-byte count. A 28-byte chunk gives 28 / 8 = 3, so up to
    // three pairs pass and six values are read.
    if (*n > (*counts)->data.size() / 8) return std::unexpected(Error::corrupt(fmt::format("item {}: {} change counts", uid, *n)));
    list->reserve(std::size_t{*n} * 2);
    for (std::uint64_t i = 0; i < std::uint64_t{*n} * 2; ++i) {
      auto v = c.u32();
      if (!v) return std::unexpected(v.error());
      list->push_back(*v);
    }
  }
  // 6.
  VT_CHUNK(graphic_frame, 0x1623)
  p.graphic_frame = *graphic_frame && (*graphic_frame)->data.size() >= 2 && u16_at0(**graphic_frame) == 1;
  VT_CHUNK(grouping, 0x324)
  if (*grouping && (*grouping)->data.size() >= 8) p.grouping_position = static_cast<std::int32_t>(u32_at(**grouping, 4));
  // 7.
  if (*grouping && (*grouping)->data.size() >= 4) {
    // The first value names either a layer, of class 0x302, or an object of class 0x301 whose
    // 0x302 chunk starts with the layer's uid. Zero means no reference, and any other class leaves
    // `grouping_layer` unset.
    const std::uint32_t e = u32_at(**grouping, 0);
    if (e != 0 && class_of(e) == 0x301u) {
      auto inner = chunk(e, 0x302);
      if (!inner) return std::unexpected(inner.error());
      if (*inner && (*inner)->data.size() >= 4) {
        const std::uint32_t layer = u32_at(**inner, 0);
        if (layer != 0 && class_of(layer) == 0x302u) p.grouping_layer = layer;
      }
    } else if (e != 0 && class_of(e) == 0x302u) {
      p.grouping_layer = e;
    }
  }
#undef VT_CHUNK
  // 8.
  auto alt = [&](std::uint32_t tag) -> std::optional<SharedChunk> {
    // An error is turned into an absent chunk here, unlike in `VT_CHUNK`, so these optional values
    // cannot fail the call.
    auto c = get(tag);
    return c ? *c : std::nullopt;
  };
  if (auto rect = alt(0x1E261); rect && rect->data.size() >= 32) {
    object::Cursor c(rect->data, encoding());
    // The 32 bytes checked above cover all four doubles, and a braced list is evaluated left to
    // right, so the values land in stored order. A rectangle of four zeros counts as not set.
    std::array<double, 4> r{*c.f64(), *c.f64(), *c.f64(), *c.f64()};
    if (std::any_of(r.begin(), r.end(), [](double v) { return v != 0; })) p.generated_alt.crop_rect = r;
  }
  if (auto e = alt(0x1E260); e && e->data.size() > 1) p.generated_alt.generation_error = u16_at0(*e) == 1;
  if (auto a = alt(0x1E262); a && a->data.size() > 1) p.generated_alt.ai_generated = u16_at0(*a) == 1;
  // 9. An unreadable list costs only this value.
  if (auto kv = alt(0x1E22B)) {
    object::Cursor c(kv->data, encoding());
    if (auto list = item::key_values(c))
      for (const auto& [key, values] : *list)
        if (key == "CustomSizeType") {
          // The search ends at the first entry with this key, even if it has no values or its
          // first value is not a number; a later duplicate is not considered.
          if (!values.empty()) p.custom_size_type = parse_u32(values.front());
          break;
        }
  }
  return p;
}

// Builds one item and, by calling itself for children, the tree below it. None means the object is
// not a page item or was left out; the caller then drops just this child and continues.
std::optional<item::PageItem> Reader::page_item(std::uint32_t uid, std::optional<std::uint32_t> layer) {
  // 1.
  const auto cls = class_of(uid);
  if (!cls || !item::is_page_item_class(*cls)) return std::nullopt;
  // 2. The cycle and depth guards come before the once-per-object record, so that an item inside
  // itself is named as such.
  if (std::find(item_stack.begin(), item_stack.end(), uid) != item_stack.end()) {
    warn(fmt::format("item {} contains itself; left out", uid));
    return std::nullopt;
  }
  // The stack holds the items now being read, from the outermost to the parent of this one, so its
  // size is the current nesting depth.
  if (item_stack.size() >= k_max_item_depth) {
    warn(fmt::format("item {} is nested more than {} deep; left out", uid, k_max_item_depth));
    return std::nullopt;
  }
  // A child listed again anywhere in the conversion would be decoded again for every reference:
  // k references at each of d levels cost k^d decodes.
  if (!once(Once::item, "item", uid)) return std::nullopt;
  if (auto budget = count_items(); !budget) {
    warn(fmt::format("item {} left out: {}", uid, budget.error().text()));
    return std::nullopt;
  }
  item_stack.push_back(uid);
  // Declared right after the push so that every return below, early failures included, takes the
  // uid off again. A uid left behind would make a later item look nested inside it.
  struct Pop {
    std::vector<std::uint32_t>& stack;
    ~Pop() { stack.pop_back(); }
  } pop{item_stack};

  item::PageItem it;
  it.uid = uid;
  it.layer = layer;
  // Used for the parts an item cannot do without: the item is dropped together with the children
  // already read, and only a warning remains.
  auto fail = [&](const Error& e) -> std::optional<item::PageItem> {
    warn(fmt::format("item {} left out: {}", uid, e.text()));
    return std::nullopt;
  };
  // 3.
  const auto form = item::form_kind(*cls);
  const bool with_states = form && item::stateful(*form);
  // 4.
  {
    auto t = chunk(uid, 0x151);
    if (!t) return fail(t.error());
    if (*t) {
      object::Cursor c((*t)->data, encoding());
      auto m = item::Matrix::read(c);
      if (!m) return fail(m.error());
      it.transform = *m;
    } else {
      // Without a 0x151 chunk, groups and forms with states fall back to a chunk of their own. A
      // short fallback leaves the default transform, whereas a short 0x151 chunk fails the item.
      auto f = chunk(uid, with_states ? 0x14527u : 0x40Du);
      if (!f) return fail(f.error());
      if (*f && (*f)->data.size() >= 48 && (*cls == 0x401u || with_states)) {
        object::Cursor c((*f)->data, encoding());
        it.transform = *item::Matrix::read(c);
      }
    }
  }
  // 5. and 6.
  std::optional<std::uint32_t> text_object, column;
  std::optional<item::TextFramePrefs> frame_prefs;
  // Forms with states skip this loop, so their `children` stay empty; their content is read by
  // `form_states` below.
  if (!with_states) {
    auto kids = children(uid, 0x15B);
    if (!kids) return fail(kids.error());
    for (const std::uint32_t child : *kids) {
      // Each child is offered to the readers in turn: graphic, media, text object, and last page
      // item. An error from one of the first three fails the parent, but a nested page item that
      // cannot be read is only left out.
      auto g = graphic(child);
      if (!g) return fail(g.error());
      if (*g) {
        it.graphics.push_back(std::move(**g));
        continue;
      }
      auto m = media(child);
      if (!m) return fail(m.error());
      if (*m) {
        it.media.push_back(std::move(**m));
        continue;
      }
      if (class_of(child) == 0x263u) {
        text_object = child;
        auto prefs = text_frame_preferences(uid, child);
        if (!prefs) return fail(prefs.error());
        frame_prefs = *prefs;
        auto inner = children(child, 0x15B);
        if (!inner) return fail(inner.error());
        // Cleared for each text object, so that the text object, its preferences and its column
        // come from the same child, the last one if there are several.
        column.reset();
        for (const std::uint32_t c : *inner)
          if (class_of(c) == 0x227u) {
            column = c;
            break;
          }
        continue;
      }
      if (auto item = page_item(child, layer)) it.children.push_back(std::move(*item));
    }
  }
  // 7.
  auto paths = this->paths(uid);
  if (!paths) return fail(paths.error());
  it.paths = std::move(*paths);
  // 8.
  {
    auto a = chunk(uid, 0x6E03);
    if (!a) return fail(a.error());
    attrs::Attrs parsed;
    if (*a) {
      auto p = attrs_or_warn(fmt::format("item {}", uid), attrs::Attrs::parse(encoding(), (*a)->data, audit::List::general, recorder()));
      if (p) parsed = std::move(*p);
    }
    // Set even when the chunk is missing or cannot be parsed, so the pointer is not null and the
    // form branch below can dereference it.
    it.attrs = std::make_shared<const attrs::Attrs>(std::move(parsed));
  }
  // 9.
  {
    auto s = chunk(uid, 0x1B916);
    if (!s) return fail(s.error());
    if (*s) {
      object::Cursor c((*s)->data, encoding());
      auto v = c.u32();
      if (!v) return fail(v.error());
      if (*v != 0) it.object_style = *v;
    }
  }
  // 10.
  if (form) {
    std::vector<item::FormState> states;
    if (with_states) {
      auto s = form_states(uid, *form, layer);
      if (!s) return fail(s.error());
      states = std::move(*s);
    }
    // Must come after the children and the attributes have been read, since both are passed in.
    item::Form f = item::form_field(*form, std::move(states), *it.attrs, it.children);
    if (*form == item::FormKind::button) f.timing = timing(uid, 0x2056E);
    f.behaviors = behaviors(uid);
    it.kind = std::move(f);
  } else if (*cls == 0x401u) {
    it.kind = item::Group{};
  } else if (*cls == 0x660Bu) {
    auto e = eps_text(uid);
    if (!e) return fail(e.error());
    it.kind = *e;
  } else if (column) {
    // A text frame is recognised by the column found among the grandchildren, not by the item's
    // class.
    auto links = text_frame_links(*column);
    if (!links) return fail(links.error());
    item::TextFrame tf = *links;
    tf.prefs = frame_prefs;
    if (tf.story && text_object) {
      auto o = frame_orientation(*text_object);
      if (!o) return fail(o.error());
      // Orientations are gathered per story in the reader, as several frames can belong to one
      // story.
      if (*o) orientations[*tf.story].push_back(**o);
    }
    it.kind = std::move(tf);
  } else {
    auto c = chunk(uid, 0x6204);
    if (!c) return fail(c.error());
    std::optional<item::Contents> contents;
    // The six bytes are a u16 kind and a u32 code. A shorter chunk is ignored, and the shape is
    // then classified from its paths alone.
    if (*c && (*c)->data.size() >= 6) {
      object::Cursor cur((*c)->data, encoding());
      const std::uint16_t kind = *cur.u16();
      contents = item::Contents{kind, static_cast<std::int32_t>(*cur.u32())};
    }
    it.kind = item::Shape{item::classify(it.paths, contents)};
  }
  // 11.
  auto wrap = text_wrap(uid);
  if (!wrap) return fail(wrap.error());
  it.text_wrap = std::move(*wrap);
  // 12. to 17.: each costs only its own part.
  if (auto p = item_props(uid)) it.props = std::move(*p);
  else warn(fmt::format("item {}: settings left out: {}", uid, p.error().text()));
  if (auto e = export_options(uid)) it.export_options = *e;
  else warn(fmt::format("item {}: export options left out: {}", uid, e.error().text()));
  if (auto t = text_path(uid)) {
    if (*t) it.text_paths.push_back(**t);
  } else {
    warn(fmt::format("item {}: text on its path left out: {}", uid, t.error().text()));
  }
  if (auto l = item_label(uid, *cls)) it.label = std::move(*l);
  else warn(fmt::format("item {}: label left out: {}", uid, l.error().text()));
  it.animation = animation(uid);
  if (*cls == 0x401u) {
    // Read for groups only.
    if (auto a = uid_list_or_none(uid)) it.article_children = std::move(*a);
    else warn(fmt::format("group {}: article children list left out: {}", uid, a.error().text()));
  }
  return it;
}

}  // namespace reader

}  // namespace vt::indd::model
