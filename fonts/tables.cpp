/*
 * Puts a font file's bytes into a HarfBuzz blob, builds a face and then a font on it, and answers
 * queries from those two objects. FontData carries the bytes and, for a shared buffer, the owner
 * that the blob keeps a reference to. Both ways of opening go through open_impl, which makes face
 * and font immutable before handing them out. Table reads and the glyph count use the face;
 * character lookup, outlines, boxes and the location use the font.
 */
#include "fonts/tables.h"

#include "fonts/sfnt.h"

namespace vt::fonts {

FontData FontData::borrowed(std::span<const std::byte> static_bytes) noexcept {
  FontData d;
  d.bytes_ = static_bytes;
  return d;
}

FontData FontData::shared(std::shared_ptr<const std::vector<std::byte>> bytes) noexcept {
  FontData d;
  // Taken before the pointer is moved away on the next line; the move leaves the vector where it
  // is, so the span stays valid. A null pointer gives empty data without an owner.
  if (bytes) d.bytes_ = std::span<const std::byte>(bytes->data(), bytes->size());
  d.owner_ = std::move(bytes);
  return d;
}

namespace {

using Owner = std::shared_ptr<const std::vector<std::byte>>;

// The blob keeps the file's buffer alive for as long as HarfBuzz holds it.
hb_blob_t* blob_of(const FontData& data, const Owner& owner) {
  const auto bytes = data.bytes();
  const char* p = reinterpret_cast<const char*>(bytes.data());
  // Borrowed bytes get no release callback, so they must outlive every face made from them.
  if (!owner) return hb_blob_create_or_fail(p, unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  // A heap copy of the shared pointer holds one reference to the buffer. HarfBuzz runs the
  // callback when the blob dies, and also when creation fails, so a null result leaks nothing.
  auto* keep = new Owner(owner);
  return hb_blob_create_or_fail(p, unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, keep,
                                [](void* k) { delete static_cast<Owner*>(k); });
}

constexpr std::uint32_t k_head = sfnt::make_tag("head");
constexpr std::uint32_t k_hhea = sfnt::make_tag("hhea");
constexpr std::uint32_t k_maxp = sfnt::make_tag("maxp");

hb_draw_funcs_t* pen_funcs() {
  // Built once, on first use, and kept for the whole run. The pen arrives as draw data with each
  // call, so one immutable set serves every pen and thread.
  static hb_draw_funcs_t* const funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f, [](hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float x, float y, void*) {
          static_cast<OutlinePen*>(pen)->move_to(x, y);
        }, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f, [](hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float x, float y, void*) {
          static_cast<OutlinePen*>(pen)->line_to(x, y);
        }, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        f, [](hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
          static_cast<OutlinePen*>(pen)->quad_to(cx, cy, x, y);
        }, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f, [](hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
              float y, void*) { static_cast<OutlinePen*>(pen)->cubic_to(c1x, c1y, c2x, c2y, x, y); },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        f, [](hb_draw_funcs_t*, void* pen, hb_draw_state_t*, void*) { static_cast<OutlinePen*>(pen)->close(); },
        nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

std::optional<FontTables> FontTables::open(const FontData& data, std::uint32_t index,
                                           std::span<const Variation> variations) {
  return open_impl(data, index, variations, true);
}

std::optional<FontTables> FontTables::open_partial(const FontData& data) { return open_impl(data, 0, {}, false); }

std::optional<FontTables> FontTables::open_impl(const FontData& data, std::uint32_t index,
                                                std::span<const Variation> variations, bool require_core) {
  // Our own sniff first: HarfBuzz opens anything, giving an empty face for bytes that are no font.
  if (index >= sfnt::face_count(data.bytes())) return std::nullopt;
  // Blob lengths are unsigned ints and HarfBuzz refuses 2^31 bytes or more. Checking here also
  // keeps the casts in blob_of from wrapping: 4 GiB + 10 bytes would pass as 10.
  if (data.bytes().size() > 0x7FFFFFFFu) return std::nullopt;
  hb_blob_t* blob = blob_of(data, data.owner());
  if (!blob) return std::nullopt;
  hb_face_t* face = hb_face_create(blob, index);
  // The face holds its own reference to the blob, so ours can go.
  hb_blob_destroy(blob);
  FontTables t;
  // From here the shared pointer owns the face, and the early return below releases it.
  t.face_ = std::shared_ptr<hb_face_t>(face, FaceRelease{});
  hb_face_make_immutable(face);

  // An absent table comes back as an empty blob, so its length is 0 and it fails the minimum
  // below.
  auto length_of = [face](std::uint32_t tag) {
    hb_blob_t* b = hb_face_reference_table(face, tag);
    const unsigned n = hb_blob_get_length(b);
    hb_blob_destroy(b);
    return n;
  };
  if (require_core && (length_of(k_head) < 54 || length_of(k_hhea) < 36 || length_of(k_maxp) < 6)) {
    return std::nullopt;
  }
  // Needs face_ to be set, since table() reads through it. A partial font without head gives an
  // empty span, so the value falls back to 0.
  t.units_per_em_ = sfnt::Reader(t.table(k_head)).u16(18).value_or(0);

  // A new font's scale is the face's units per em, so outlines and extents come out in font units.
  hb_font_t* font = hb_font_create(face);
  if (!variations.empty()) {
    std::vector<hb_variation_t> vs;
    vs.reserve(variations.size());
    for (const auto& v : variations) vs.push_back(hb_variation_t{v.tag, v.value});
    // Must come before the font is made immutable, as HarfBuzz ignores setters after that.
    hb_font_set_variations(font, vs.data(), unsigned(vs.size()));
  }
  hb_font_make_immutable(font);
  t.font_ = std::shared_ptr<hb_font_t>(font, FontRelease{});
  return t;
}

bool FontTables::has_table(std::uint32_t tag) const {
  hb_blob_t* b = hb_face_reference_table(face_.get(), tag);
  // A table that is listed but has no bytes counts as absent.
  const bool present = hb_blob_get_length(b) > 0;
  hb_blob_destroy(b);
  return present;
}

std::span<const std::byte> FontTables::table(std::uint32_t tag) const {
  // The table blob is a view into the file's blob, which the face holds; the bytes outlive the
  // table blob we release here.
  hb_blob_t* b = hb_face_reference_table(face_.get(), tag);
  unsigned n = 0;
  const char* p = hb_blob_get_data(b, &n);
  hb_blob_destroy(b);
  if (!p || n == 0) return {};
  return {reinterpret_cast<const std::byte*>(p), n};
}

std::uint32_t FontTables::glyph_count() const { return hb_face_get_glyph_count(face_.get()); }

std::optional<std::uint32_t> FontTables::glyph(char32_t ch) const {
  hb_codepoint_t g = 0;
  if (!hb_font_get_nominal_glyph(font_.get(), ch, &g)) return std::nullopt;
  return g;
}

bool FontTables::draw_glyph(std::uint32_t glyph, OutlinePen& pen) const {
  if (glyph >= glyph_count()) return false;
  hb_font_get_glyph_shape(font_.get(), glyph, pen_funcs(), &pen);
  return true;
}

std::optional<GlyphBounds> FontTables::glyph_bounds(std::uint32_t glyph) const {
  if (glyph >= glyph_count()) return std::nullopt;
  hb_glyph_extents_t e{};
  if (!hb_font_get_glyph_extents(font_.get(), glyph, &e)) return std::nullopt;
  // A blank glyph such as a space can succeed with an all-zero box. A box flat in one direction
  // only is kept. For the conversion below, y_bearing 700 and height -710 give y_max 700 and y_min
  // -10.
  if (e.width == 0 && e.height == 0) return std::nullopt;
  // HarfBuzz gives the top-left bearing and a downward height.
  return GlyphBounds{double(e.x_bearing), double(e.y_bearing) + e.height, double(e.x_bearing) + e.width,
                     double(e.y_bearing)};
}

std::vector<float> FontTables::normalized_location() const {
  unsigned n = 0;
  const int* coords = hb_font_get_var_coords_normalized(font_.get(), &n);
  std::vector<float> out;
  out.reserve(n);
  // HarfBuzz stores these as 2.14 fixed point: 8192 becomes 0.5 and -16384 becomes -1.
  for (unsigned i = 0; i < n; ++i) out.push_back(float(coords[i]) / 16384.0f);
  return out;
}

}  // namespace vt::fonts
