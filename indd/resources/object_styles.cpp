// Object styles (class 0x1B901) and the fixed records they share: text-frame settings chosen by
// the record's exact length, story settings, anchored-object settings and transform options.
// Short records give the fields they reach; only the name record, wrap, categories, named grid and
// export settings fail a style.
#include <fmt/format.h>

#include "indd/document.h"

namespace vt::indd::model {

namespace {

constexpr std::uint32_t k_name_record = 0x1B907;
constexpr std::uint32_t k_frame_fitting_attrs = 0x1B956;
constexpr std::uint32_t k_main_attrs = 0x1B92B;
constexpr std::uint32_t k_transparency_attrs = 0x1B92C;
constexpr std::uint32_t k_text_frame = 0x1B924;
constexpr std::uint32_t k_story_settings = 0x285B;
constexpr std::uint32_t k_story_direction = 0x50F28;
constexpr std::uint32_t k_wrap = 0x3776;
constexpr std::uint32_t k_flex_layout = 0x1E244;
constexpr std::uint32_t k_contour = 0x3777;
constexpr std::uint32_t k_categories = 0x1B92E;
constexpr std::uint32_t k_paragraph_style = 0x1B946;
constexpr std::uint32_t k_apply_next = 0x1B94D;
constexpr std::uint32_t k_anchor = 0x2800;
constexpr std::uint32_t k_transform = 0x1E234;
constexpr std::size_t k_flex_length = 78;

// Fixed-offset reads; the caller has checked the length.
struct StyleField {
  object::Encoding e;
  std::span<const std::uint8_t> data;
  // `subspan` needs `off` to lie within the data, so an offset past the end is undefined
  // behaviour, not a 0; the `value_or(0)` of the readers below covers just a tail too short for
  // its value.
  [[nodiscard]] object::Cursor at(std::size_t off) const { return object::Cursor(data.subspan(off), e); }
  [[nodiscard]] double f64(std::size_t off) const { return at(off).f64().value_or(0); }
  [[nodiscard]] std::uint16_t u16(std::size_t off) const { return at(off).u16().value_or(0); }
  [[nodiscard]] std::uint32_t u32(std::size_t off) const { return at(off).u32().value_or(0); }
  [[nodiscard]] bool is1(std::size_t off) const { return u16(off) == 1; }
  // Sets a field when the record reaches its last byte: an f64 at 16 needs 24 bytes, so 23 give no
  // value and 24 do.
  [[nodiscard]] std::optional<double> f64_if(std::size_t off) const {
    return data.size() >= off + 8 ? std::optional(f64(off)) : std::nullopt;
  }
  [[nodiscard]] std::optional<std::uint16_t> u16_if(std::size_t off) const {
    return data.size() >= off + 2 ? std::optional(u16(off)) : std::nullopt;
  }
};

}  // namespace

namespace style {

// Reads the column fields, insets and baseline grid with no length test, so it relies on a length
// that `known_length` accepts, as `object_styles` makes sure. Longer records add fields in steps
// at 142, 162 and 222 bytes; what a record does not reach keeps its initial value.
ObjectStyleFrame ObjectStyleFrame::read(object::Encoding e, std::span<const std::uint8_t> chunk) {
  const StyleField r{e, chunk};
  const std::size_t n = chunk.size();
  ObjectStyleFrame f;
  f.length = n;
  f.fixed_column_width = r.f64(0);
  f.gutter = r.f64(8);
  // Four insets of 8 bytes, at 34, 42, 50 and 58; the last ends at 66, where the column count
  // begins.
  for (std::size_t i = 0; i < 4; ++i) f.insets[i] = r.f64(34 + 8 * i);
  f.column_count = r.u32(66);
  f.first_baseline = r.u16(76);
  f.baseline_grid = item::BaselineGrid::read(e, chunk, 82);
  // The flag at 140 ends at byte 142, hence the bound. The fields at 32, 70 and 74 lie lower but
  // come under the same test, so a record below 142 bytes leaves them out too.
  if (n >= 142) {
    f.balance_columns = r.is1(32);
    f.use_fixed_column_width = r.is1(70);
    f.vertical_justification = r.u16(74);
    f.auto_sizing = std::pair{r.u16(116), r.u16(118)};
    f.minimum = Minimum{r.is1(120), r.f64(122), r.is1(130), r.f64(132)};
    f.no_line_breaks = r.is1(140);
  }
  if (n >= 162) f.footnotes = Footnotes{r.is1(144), r.f64(146), r.f64(154)};
  if (n >= 222) f.column_rule = ColumnRule{r.f64(190), r.u32(198), r.f64(210)};
  return f;
}

std::optional<StorySettings> StorySettings::read(object::Encoding e, std::span<const std::uint8_t> chunk) {
  // The last u16 sits at 14 and ends at 16. These settings come whole or not at all, unlike the
  // anchor settings below.
  if (chunk.size() < 16) return std::nullopt;
  const StyleField r{e, chunk};
  return StorySettings{r.u16(0), r.f64(2), r.u16(12), r.u16(14)};
}

// Fields are tested one by one, so a short record is no failure. With 50 bytes the horizontal
// alignment at 48 is set, while the anchor point, whose second half is at 50, and the fields from
// 52 on stay empty.
AnchorSettings AnchorSettings::read(object::Encoding e, std::span<const std::uint8_t> chunk) {
  const StyleField r{e, chunk};
  AnchorSettings a;
  a.y_offset = r.f64_if(0);
  a.x_offset = r.f64_if(16);
  a.position = r.u16_if(40);
  a.horizontal_reference = r.u16_if(42);
  a.vertical_reference = r.u16_if(44);
  if (chunk.size() >= 52) a.anchor_point = std::pair{r.u16(46), r.u16(50)};
  a.horizontal_alignment = r.u16_if(48);
  a.vertical_alignment = r.u16_if(52);
  a.spine_relative = r.u16_if(54);
  a.pin_position = r.u16_if(56);
  return a;
}

// A complete set with no empty field. `read` does not merge it in: fields that a short record
// lacks stay empty there.
AnchorSettings AnchorSettings::defaults() {
  AnchorSettings a;
  a.y_offset = 0;
  a.x_offset = 0;
  a.position = 0;
  a.horizontal_reference = 1;
  a.vertical_reference = 4;
  a.anchor_point = std::pair<std::uint16_t, std::uint16_t>{0, 2};
  a.horizontal_alignment = 2;
  a.vertical_alignment = 0;
  a.spine_relative = 0;
  a.pin_position = 1;
  return a;
}

std::optional<TransformOptions> transform_options(object::Encoding e, std::span<const std::uint8_t> chunk) {
  if (chunk.size() < 10) return std::nullopt;
  const StyleField r{e, chunk};
  TransformOptions t;
  // A value counts when its u16 switch holds 1 and all 8 of its bytes are there. The size test
  // comes first and also covers the switch, which lies before the value. In 30 bytes x (16 to 24)
  // can be set, y (24 to 32) cannot.
  auto value = [&](std::size_t sw, std::size_t at) -> std::optional<double> {
    if (chunk.size() < at + 8 || r.u16(sw) != 1) return std::nullopt;
    return r.f64(at);
  };
  t.x = value(8, 16);
  t.y = value(10, 24);
  t.height = value(12, 32);
  t.width = value(14, 40);
  return t;
}

}  // namespace style

namespace reader {

Result<std::optional<style::ObjectStyle>> Reader::object_styles(std::uint32_t uid) {
  const object::Encoding e = encoding();
  auto get = [&](std::uint32_t tag) { return chunk(uid, tag); };
// Declares `var` in the enclosing scope and returns from the function when the fetch itself fails;
// an absent chunk gives an empty optional. The braces round the steps below let names such as `c`
// be used again.
#define VT_CHUNK(var, tag)                                      \
  auto var##_r = get(tag);                                      \
  if (!var##_r) return std::unexpected(var##_r.error());       \
  const std::optional<SharedChunk> var = std::move(*var##_r)

  style::ObjectStyle s;
  s.uid = uid;
  // 1.
  VT_CHUNK(record, k_name_record);
  // Without a name record the uid gives an empty result, not an error.
  if (!record) return std::nullopt;
  {
    object::Cursor c(record->data, e);
    auto parent = c.u32();
    if (!parent) return std::unexpected(parent.error());
    auto flag = c.flag();
    if (!flag) return std::unexpected(flag.error());
    auto name = c.string();
    if (!name) return std::unexpected(name.error());
    if (*parent != 0) s.based_on = *parent;
    s.builtin = *flag == 1;
    s.name = std::move(*name);
    // The shortcut comes after the name and may be missing; a failed read leaves it unset and does
    // not fail the style.
    if (auto key = c.u32()) s.shortcut = *key;
  }
  // 2.
  struct List {
    std::uint32_t tag;
    const char* label;
    attrs::Attrs* out;
  };
  // The three lists differ in tag, label and target, and `out` points into `s`. A list that yields
  // no attributes leaves its target as it was, and the loop goes on.
  for (const List& l : {List{k_frame_fitting_attrs, "object style {}, frame fitting", &s.frame_fitting_attrs},
                        List{k_main_attrs, "object style {}", &s.attrs},
                        List{k_transparency_attrs, "object style {}, transparency", &s.transparency_attrs}}) {
    VT_CHUNK(c, l.tag);
    if (!c) continue;
    if (auto a = attrs_or_warn(fmt::format(fmt::runtime(l.label), uid),
                               attrs::Attrs::parse_short(e, c->data, audit::List::general, recorder())))
      *l.out = std::move(*a);
  }
  // 3.
  {
    VT_CHUNK(c, k_text_frame);
    if (c) {
      if (style::ObjectStyleFrame::known_length(c->data.size()))
        s.text_frame = style::ObjectStyleFrame::read(e, c->data);
      else
        warn(fmt::format("object style {}: text frame settings of {} bytes are not known; left out", uid, c->data.size()));
    }
  }
  // 4.–5.
  {
    VT_CHUNK(c, k_story_settings);
    if (c) s.story = style::StorySettings::read(e, c->data);
    VT_CHUNK(d, k_story_direction);
    if (d) s.story_direction = StyleField{e, d->data}.u16_if(0);
  }
  // 6.
  {
    auto w = wrap_chunk(uid, k_wrap);
    if (!w) return std::unexpected(w.error());
    s.wrap = std::move(*w);
  }
  // 7.–8.
  {
    VT_CHUNK(c, k_flex_layout);
    // The last of the six values starts at 70 and ends at 78. A shorter chunk is passed over
    // without a warning.
    if (c && c->data.size() >= k_flex_length) {
      const StyleField r{e, c->data};
      s.flex_layout = style::FlexLayout{r.f64(30), r.f64(38), r.f64(46), r.f64(54), r.f64(62), r.f64(70)};
    }
    VT_CHUNK(k, k_contour);
    if (k) s.contour = item::Contour::read(e.byte_order, k->data);
  }
  // 9.
  {
    VT_CHUNK(c, k_categories);
    if (c) {
      object::Cursor cur(c->data, e);
      auto list = cur.u32_list();
      if (!list) return std::unexpected(list.error());
      s.categories = std::move(*list);
    }
  }
  // 10.–12.
  {
    VT_CHUNK(p, k_paragraph_style);
    if (p && p->data.size() >= 4) {
      const std::uint32_t v = StyleField{e, p->data}.u32(0);
      if (v != 0) s.paragraph_style = v;
    }
    VT_CHUNK(n, k_apply_next);
    if (n) s.apply_next_paragraph_style = StyleField{e, n->data}.u16_if(0);
    VT_CHUNK(a, k_anchor);
    if (a) s.anchor = style::AnchorSettings::read(e, a->data);
  }
  // 13.–14.
  {
    auto g = applied_named_grid(uid);
    if (!g) return std::unexpected(g.error());
    s.named_grid = *g;
    // `style_export` answers contents it cannot parse with a warning and an empty result, so the
    // error passed on here is a failed chunk fetch.
    auto ex = style_export(uid);
    if (!ex) return std::unexpected(ex.error());
    s.export_settings = std::move(*ex);
  }
  // 15.
  if (auto o = export_options(uid))
    s.export_options = std::move(*o);
  else
    warn(fmt::format("object style {}: export options left out: {}", uid, o.error().text()));
  // 16.
  {
    VT_CHUNK(c, k_transform);
    if (c) s.transform = style::transform_options(e, c->data);
  }
#undef VT_CHUNK
  return s;
}

}  // namespace reader

}  // namespace vt::indd::model
