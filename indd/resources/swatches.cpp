// Swatch records: colours, tints and mixed inks (class 0x1F05), gradients (0x5503), inks
// (0x1F07) and colour groups (0x1F39), the tints' names once every colour is known, and the
// colour-group order. Every count is checked against the bytes its chunk still holds before
// anything is reserved.
#include <unordered_map>

#include <fmt/format.h>

#include "indd/document.h"

namespace vt::indd::model {

namespace {

constexpr std::uint32_t k_color_name = 0x1F10;
constexpr std::uint32_t k_color_values = 0x1F01;
constexpr std::uint32_t k_color_alternate = 0x1F0A;
constexpr std::uint32_t k_color_model = 0x1F09;
constexpr std::uint32_t k_color_tint = 0x1F24;
constexpr std::uint32_t k_color_base = 0x117;
constexpr std::uint32_t k_spot_colors = 0x102D;
constexpr std::uint32_t k_gradient_stops = 0x5503;
constexpr std::uint32_t k_gradient_name = 0x5505;
constexpr std::uint32_t k_ink_record = 0x1F0D;
constexpr std::uint32_t k_group_name = 0x13C;
constexpr std::uint32_t k_group_members = 0x1F60;
constexpr std::uint32_t k_group_order_class = 0x2202;
constexpr std::uint32_t k_group_order = 0x1F61;
constexpr std::uint32_t k_mixed_ink_space = 9;
constexpr std::uint32_t k_mixed_ink_model = 3;
// The ink record's fields, counted from the first byte after its name.
constexpr std::size_t k_ink_min = 48;
constexpr std::size_t k_ink_process_at = 56;
constexpr double k_min_density = 0.001;
constexpr double k_max_density = 10;

// Expands to several statements that declare `out` and its result in the enclosing scope, so it
// needs a braced body and a name not yet used there. An error returns from the function.
#define VT_SWATCH_TRY(out, expr)                                   \
  auto out##_result = (expr);                                      \
  if (!out##_result) return std::unexpected(out##_result.error()); \
  auto out = std::move(*out##_result)

#define VT_SWATCH_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())

/// A u16 count and that many f64 values.
Result<std::vector<double>> counted_f64s(object::Cursor& cur) {
  VT_SWATCH_TRY(n, cur.u16());
  // Tested before reserving: 4 values need 32 bytes, so with 31 left (31 / 8 = 3) a count of 4
  // fails.
  if (n > cur.remaining() / 8)
    return std::unexpected(Error::corrupt(fmt::format("{} values at {} run past their chunk", n, cur.pos())));
  std::vector<double> out;
  out.reserve(n);
  for (std::uint16_t i = 0; i < n; ++i) {
    VT_SWATCH_TRY(v, cur.f64());
    out.push_back(v);
  }
  return out;
}

// The three lowest bits become the flags in order and higher bits are ignored: 5 gives true,
// false, true.
color::SwatchFlags swatch_flags(std::uint32_t bits) { return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}; }

}  // namespace

namespace color {

// Needs both the name and the values chunk; lacking either, it returns empty and `Reader::swatch`
// tries the object as a tint. The alternate and model chunks may be absent, but one that is
// present and too short fails the colour.
Result<std::optional<Color>> Color::read(std::uint32_t uid, const object::Object& object) {
  const auto name_chunk = object.chunk(k_color_name);
  const auto values_chunk = object.chunk(k_color_values);
  if (!name_chunk || !values_chunk) return std::nullopt;
  Color c;
  c.uid = uid;
  {
    object::Cursor cur(*name_chunk, object.encoding());
    VT_SWATCH_TRY(name, cur.name());
    c.name = std::move(name.text);
    c.builtin = name.builtin;
    VT_SWATCH_TRY(bits, cur.u32());
    c.flags = swatch_flags(bits);
    // The creator lies behind 8 skipped bytes, hence 12. A shorter record is accepted without it.
    if (cur.remaining() >= 12) {
      VT_SWATCH_TRY_VOID(cur.skip(8));
      VT_SWATCH_TRY(creator, cur.u32());
      c.creator_id = creator;
    }
  }
  {
    object::Cursor cur(*values_chunk, object.encoding());
    VT_SWATCH_TRY(space, cur.u32());
    c.space_code = space;
    VT_SWATCH_TRY(values, counted_f64s(cur));
    c.values = std::move(values);
  }
  if (const auto alt = object.chunk(k_color_alternate)) {
    object::Cursor cur(*alt, object.encoding());
    VT_SWATCH_TRY(code, cur.u32());
    VT_SWATCH_TRY(values, counted_f64s(cur));
    c.alternate = Alternate{code, std::move(values)};
  }
  if (const auto model = object.chunk(k_color_model)) {
    object::Cursor cur(*model, object.encoding());
    VT_SWATCH_TRY(m, cur.u32());
    c.model = m;
  }
  // The first 8 bytes are the f64 that `Tint::read` takes as its value; a colour skips them and
  // keeps just the code. A chunk under 12 bytes is ignored here but fails a tint.
  if (const auto tint = object.chunk(k_color_tint); tint && tint->size() >= 12) {
    object::Cursor cur(*tint, object.encoding());
    VT_SWATCH_TRY_VOID(cur.skip(8));
    VT_SWATCH_TRY(code, cur.u32());
    c.override_code = code;
  }
  return c;
}

Result<std::optional<Tint>> Tint::read(std::uint32_t uid, const object::Object& object) {
  // An object with a name chunk is no tint, even when `Color::read` turned it down for lack of
  // values.
  if (object.chunk(k_color_name)) return std::nullopt;
  const auto base_chunk = object.chunk(k_color_base);
  const auto tint_chunk = object.chunk(k_color_tint);
  if (!base_chunk || !tint_chunk) return std::nullopt;
  Tint t;
  t.uid = uid;
  object::Cursor base(*base_chunk, object.encoding());
  VT_SWATCH_TRY(b, base.u32());
  t.base = b;
  object::Cursor cur(*tint_chunk, object.encoding());
  VT_SWATCH_TRY(value, cur.f64());
  VT_SWATCH_TRY(code, cur.u32());
  t.value = value;
  t.override_code = code;
  // Base 0 means no base. Both cases give an empty result, which `Reader::swatch` drops without a
  // warning.
  if (t.base == 0 || t.value < 0) return std::nullopt;
  return t;
}

// True for a colour that takes its inks from another object. `Reader::swatch` asks this first, so
// that it can fetch that object and hand it to `read`.
bool MixedInk::names_group(const Color& color, const object::Object& object) {
  return object.chunk(k_color_base) && color.space() == Space::other && color.space_code == k_mixed_ink_space;
}

// A member takes its inks and spot colours from `group_object`; any other colour must carry the
// mixed-ink model itself. Name, values and flags come from `color` in both cases. On an empty
// result the caller keeps the object as a plain colour.
Result<std::optional<MixedInk>> MixedInk::read(const Color& color, const object::Object& object,
                                               const object::Object* group_object) {
  MixedInk m;
  const object::Object* model_object = &object;
  if (names_group(color, object)) {
    object::Cursor cur(*object.chunk(k_color_base), object.encoding());
    VT_SWATCH_TRY(group, cur.u32());
    if (group_object == nullptr) return std::nullopt;
    m.group = group;
    m.member = true;
    model_object = group_object;
  } else if (color.model != k_mixed_ink_model) {
    return std::nullopt;
  }
  const auto model = model_object->chunk(k_color_model);
  if (!model) return std::nullopt;
  object::Cursor cur(*model, model_object->encoding());
  VT_SWATCH_TRY(code, cur.u32());
  if (code != k_mixed_ink_model) return std::nullopt;
  VT_SWATCH_TRY(inks, cur.u32_list());
  m.inks = std::move(inks);
  if (const auto spots = model_object->chunk(k_spot_colors)) {
    object::Cursor s(*spots, model_object->encoding());
    VT_SWATCH_TRY(list, s.u32_list());
    m.spot_colors = std::move(list);
  }
  // Looks at the object itself, not at `model_object`, so a tint chunk on a member's group plays
  // no part.
  m.is_group = !m.member && object.chunk(k_color_tint).has_value();
  m.name = color.name;
  m.values = color.values;
  m.creator_id = color.creator_id;
  m.uid = color.uid;
  m.flags = color.flags;
  return m;
}

// Stops are stored by column: all colours, all locations, all midpoints, then the type. Three
// stops take 2 + 3 × 20 + 4 = 66 bytes, and one size check ahead of the loops covers every read in
// them.
Result<std::optional<Gradient>> Gradient::read(std::uint32_t uid, const object::Object& object) {
  const auto stops_chunk = object.chunk(k_gradient_stops);
  const auto name_chunk = object.chunk(k_gradient_name);
  if (!stops_chunk || !name_chunk) return std::nullopt;
  Gradient g;
  g.uid = uid;
  {
    object::Cursor cur(*stops_chunk, object.encoding());
    VT_SWATCH_TRY(n, cur.u16());
    // Each stop takes a uid and two f64s; the type follows them.
    if (cur.remaining() < 4 || n > (cur.remaining() - 4) / 20)
      return std::unexpected(Error::corrupt(fmt::format("gradient {}: {} stops run past their chunk", uid, n)));
    g.stops.resize(n);
    for (GradientStop& s : g.stops) s.color = *cur.u32();
    for (GradientStop& s : g.stops) s.location = *cur.f64();
    for (GradientStop& s : g.stops) s.midpoint = *cur.f64();
    g.gradient_type = *cur.u32();
  }
  object::Cursor cur(*name_chunk, object.encoding());
  VT_SWATCH_TRY(name, cur.name());
  g.name = std::move(name.text);
  g.builtin = name.builtin;
  VT_SWATCH_TRY(bits, cur.u32());
  g.flags = swatch_flags(bits);
  return g;
}

Result<std::optional<Ink>> Ink::read(std::uint32_t uid, const object::Object& object) {
  const auto record = object.chunk(k_ink_record);
  if (!record) return std::nullopt;
  object::Cursor cur(*record, object.encoding());
  VT_SWATCH_TRY(name, cur.name());
  // The angle, at 40 to 48, ends furthest in of the fields read without another test. A shorter
  // record gives no ink rather than an error.
  if (cur.remaining() < k_ink_min) return std::nullopt;
  const std::size_t at = cur.pos();
  const auto f64_at = [&](std::size_t offset) {
    object::Cursor c(record->subspan(at + offset), object.encoding());
    return *c.f64();
  };
  Ink ink;
  ink.uid = uid;
  ink.name = std::move(name);
  // NaN fails both comparisons, so it is left unset like a density out of range; `Reader::ink`
  // warns of either.
  if (const double d = f64_at(14); d >= k_min_density && d <= k_max_density) ink.neutral_density = d;
  {
    object::Cursor c(record->subspan(at + 26), object.encoding());
    // Stored from 0; a stored maximum saturates rather than wrapping to 0.
    const std::uint32_t order = *c.u32();
    ink.trap_order = order == UINT32_MAX ? order : order + 1;
  }
  ink.frequency = f64_at(32);
  ink.angle = f64_at(40);
  // `cur` still stands at the end of the name, as the fields were read through other cursors. More
  // than 56 bytes left means that byte 56 exists; a record of 48 to 56 leaves the setting unset,
  // as does a byte other than 0 or 1.
  if (cur.remaining() > k_ink_process_at) {
    const std::uint8_t b = (*record)[at + k_ink_process_at];
    if (b <= 1) ink.convert_to_process = b == 1;
  }
  return ink;
}

Result<std::optional<ColorGroup>> ColorGroup::read(std::uint32_t uid, const object::Object& object) {
  const auto name_chunk = object.chunk(k_group_name);
  if (!name_chunk) return std::nullopt;
  ColorGroup g;
  g.uid = uid;
  object::Cursor cur(*name_chunk, object.encoding());
  // Passes over one byte before the name without looking at it; an empty chunk goes straight to
  // `string`, whose result then decides.
  if (cur.remaining() > 0) {
    VT_SWATCH_TRY_VOID(cur.skip(1));
  }
  VT_SWATCH_TRY(name, cur.string());
  g.name = std::move(name);
  if (const auto members = object.chunk(k_group_members)) {
    object::Cursor m(*members, object.encoding());
    VT_SWATCH_TRY(list, m.u32_list());
    g.members = std::move(list);
  }
  return g;
}

}  // namespace color

namespace reader {

// Files one object as a tint, a mixed ink or a plain colour. The order matters: a tint is tried
// when there is no colour, and the mixed-ink test needs the colour already read. Tints get no
// reference yet, since that takes their base colour; `tints` adds it later.
Result<void> Reader::swatch(document::ClassObjects& out, std::uint32_t uid) {
  VT_SWATCH_TRY(o, object(uid));
  VT_SWATCH_TRY(c, color::Color::read(uid, *o));
  if (!c) {
    VT_SWATCH_TRY(t, color::Tint::read(uid, *o));
    if (t) out.tints.push_back(*t);
    return {};
  }
  // Declared outside the block so that the group object outlives the `read` below, which is given
  // a bare pointer.
  std::shared_ptr<const object::Object> group;
  if (color::MixedInk::names_group(*c, *o)) {
    object::Cursor cur(*o->chunk(0x117), o->encoding());
    VT_SWATCH_TRY(g, cur.u32());
    // A colour that names itself or an object of another class gets no group; `MixedInk::read`
    // then returns empty and the object is stored as a plain colour.
    if (g != uid && class_of(g) == 0x1F05) {
      VT_SWATCH_TRY(go, object(g));
      group = std::move(go);
    }
  }
  VT_SWATCH_TRY(mixed, color::MixedInk::read(*c, *o, group.get()));
  if (mixed) {
    // The reference is taken before the next line moves the object away.
    out.swatch_refs.insert_or_assign(uid, mixed->reference());
    out.mixed_inks.push_back(std::move(*mixed));
    return {};
  }
  // These two checks only warn: the colour and its reference are still stored.
  if (c->model > 2) warn(fmt::format("colour {}: colour model code {} is not known; left out", uid, c->model));
  if (!c->finite()) warn(fmt::format("colour {} has unreadable values; written as 0", uid));
  out.swatch_refs.insert_or_assign(uid, c->reference());
  out.colors.push_back(std::move(*c));
  return {};
}

Result<void> Reader::gradient(document::ClassObjects& out, std::uint32_t uid) {
  VT_SWATCH_TRY(o, object(uid));
  VT_SWATCH_TRY(g, color::Gradient::read(uid, *o));
  if (!g) return {};
  // Starts at 1, as a midpoint belongs to the gap before its stop and the first stop has none. A
  // bad midpoint costs a warning, not the gradient.
  for (std::size_t i = 1; i < g->stops.size(); ++i)
    if (!g->idml_midpoint(i)) warn(fmt::format("gradient {}: midpoint before stop {} is not within 13–87 %; left out", uid, i));
  out.swatch_refs.insert_or_assign(uid, g->reference());
  out.gradients.push_back(std::move(*g));
  return {};
}

Result<std::optional<color::Ink>> Reader::ink(std::uint32_t uid) {
  VT_SWATCH_TRY(o, object(uid));
  VT_SWATCH_TRY(ink, color::Ink::read(uid, *o));
  if (ink && !ink->neutral_density) warn(fmt::format("ink {}: neutral density is outside 0.001–10; left out", uid));
  return ink;
}

// Call this once all colours are in `co`. The tints are moved out of it, so one dropped for want
// of a named base is gone, and a second call finds none.
std::vector<document::NamedTint> Reader::tints(document::ClassObjects& co) {
  // The first named colour of each uid, so that each tint finds its base in one look-up.
  std::unordered_map<std::uint32_t, const color::Color*> named;
  named.reserve(co.colors.size());
  // `try_emplace` keeps the first entry for a uid. The map points into `co.colors`, so that vector
  // must not change while the map is in use.
  for (const color::Color& c : co.colors)
    if (!c.name.empty()) named.try_emplace(c.uid, &c);
  std::vector<color::Tint> list = std::move(co.tints);
  co.tints.clear();
  std::vector<document::NamedTint> out;
  out.reserve(list.size());
  for (const color::Tint& t : list) {
    const auto base = named.find(t.base);
    if (base == named.end()) {
      warn(fmt::format("tint {}: left out: base colour {} has no name", t.uid, t.base));
      continue;
    }
    document::NamedTint n{t, color::Tint::reference(t, *base->second), color::Tint::idml_name(t, *base->second)};
    co.swatch_refs.insert_or_assign(t.uid, n.reference);
    out.push_back(std::move(n));
  }
  return out;
}

Result<std::vector<std::uint32_t>> Reader::color_group_order() {
  // Takes the first object of the class and looks no further. If there is none, the order is
  // empty, not an error.
  for (const database::ClassEntry& e : db().classes())
    if (e.class_id == k_group_order_class) return uid_list(e.uid, k_group_order);
  return std::vector<std::uint32_t>{};
}

}  // namespace reader

#undef VT_SWATCH_TRY
#undef VT_SWATCH_TRY_VOID

}  // namespace vt::indd::model
