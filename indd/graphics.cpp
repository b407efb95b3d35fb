// Placed graphics: their kind, geometry, link and embedded file, stored preview, clipping, image
// properties and the layers of a placed file. Embedded bytes stay in the reader's object cache and
// are shared by every graphic that names them; the bytes handed to graphics in one conversion stay
// within `k_embedded_factor` times the file, since the writer encodes them once per graphic.
#include <fmt/format.h>

#include "base/utf8.h"
#include "indd/reader.h"

namespace vt::indd::model {

namespace {

// Both class ids are compared with class_of before a stored uid is followed, so a uid that points
// at an object of another class yields nothing rather than foreign bytes.
constexpr std::uint32_t k_raw_data_class = 0x129;
constexpr std::uint32_t k_preview_class = 0x1708;

// The number returned steers the later steps of graphic(): kinds 0, 1 and 2 may take their bytes
// from a data chunk of their own, kind 0 alone has image properties, an alpha channel and the
// preview fallback, and kind 4 has a page index. With no kind, graphic() returns empty before it
// reads a chunk.
std::optional<std::uint8_t> graphic_kind(std::optional<std::uint32_t> cls) {
  if (!cls) return std::nullopt;
  switch (*cls) {
    case 0x1702: return 0;
    case 0x2501: return 1;
    case 0x6601: return 2;
    case 0x6639: return 3;
    case 0x6607: return 4;
    default: return std::nullopt;
  }
}

// Keeps the bit pattern, so a stored 0xFFFFFFFF becomes -1.
std::int32_t i32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The u32 at `at` of a chunk with at least `min` bytes; none for a shorter or missing one.
std::optional<std::uint32_t> word_at(object::Encoding e, const std::optional<reader::SharedChunk>& c, std::size_t at,
                                     std::size_t min) {
  // `min` must be at least `at` + 4, because this is the only length check before the read.
  // Callers also use it to demand a longer record than the word itself needs.
  if (!c || c->data.size() < min) return std::nullopt;
  return header::read_u32(e.byte_order, c->data, at);
}

// Accepts ASCII 32 to 126 only; an empty span passes, so a caller that needs text checks the
// length itself.
bool printable(std::span<const std::uint8_t> b) {
  for (const std::uint8_t c : b)
    if (c < 32 || c > 126) return false;
  return true;
}

}  // namespace

// Only the first name is read, whatever the count says. A zero count, a record that ends early and
// an empty name all give none.
std::optional<std::string> item::alpha_channel(object::Encoding e, std::span<const std::uint8_t> record) {
  object::Cursor c(record, e);
  auto n = c.u32();
  if (!n || *n == 0) return std::nullopt;
  if (!c.flag()) return std::nullopt;
  auto s = c.string();
  if (!s || s->empty()) return std::nullopt;
  return std::move(*s);
}

namespace reader {

// Walks entries of a u32 tag, a u32 length, one skipped byte and the payload. An entry that runs
// past the record discards everything gathered so far, while an unknown tag or a payload too short
// for its tag is passed over. When a tag repeats, the later usable value wins.
std::optional<item::ImageProperties> Reader::image_properties(std::span<const std::uint8_t> record) {
  object::Cursor c(record, encoding());
  auto n = c.u32();
  if (!n) return std::nullopt;
  item::ImageProperties out;
  std::optional<double> h, v;
  // Every entry reads at least 9 bytes, so the count cannot outrun the record.
  for (std::uint32_t i = 0; i < *n; ++i) {
    auto tag = c.u32();
    // When the tag could not be read its error is carried into `len`, so the one test below covers
    // both reads and `*tag` holds a value from there on.
    auto len = tag ? c.u32() : tag;
    if (!len || !c.skip(1)) return std::nullopt;
    auto payload = c.bytes(*len);
    if (!payload) return std::nullopt;
    const std::uint32_t l = *len;
    const auto word = [&] { return header::read_u32(encoding().byte_order, *payload, 0); };
    switch (*tag) {
      case 0x67:
        if (l >= 4) out.color_space = i32(word());
        break;
      case 0x6C:
        // The resolution is fixed point with 16 fraction bits: 0x00480000 is 4718592, and divided
        // by 65536 gives 72.0.
        if (l > 3) h = i32(word()) / 65536.0;
        break;
      case 0x6D:
        if (l > 3) v = i32(word()) / 65536.0;
        break;
      case 0x6F: out.indexed = true; break;
      case 0x7D:
        if (l >= 1) {
          const std::uint8_t count = (*payload)[0];
          // The first payload byte counts the characters after it, so a payload of 5 bytes can
          // hold at most 4. The test for l >= 1 above keeps `l - 1` from wrapping.
          if (count > 0 && count <= l - 1 && printable(payload->subspan(1, count)))
            out.path_name = std::string(payload->begin() + 1, payload->begin() + 1 + count);
        }
        break;
      default: break;
    }
  }
  // One resolution without the other is dropped.
  if (h && v) out.ppi = std::pair{*h, *v};
  return out;
}

Result<item::GraphicLayers> Reader::graphic_layers(object::Encoding e, std::span<const std::uint8_t> record) {
  object::Cursor c(record, e);
  item::GraphicLayers out;
  auto keep = c.u16();
  if (!keep) return std::unexpected(keep.error());
  out.keep_overrides = *keep == 1;
  if (auto s = c.skip(8); !s) return std::unexpected(s.error());
  auto n = c.u32();
  if (!n) return std::unexpected(n.error());
  // Each layer takes five u32 words, 20 bytes, besides its name, so a record of 100 bytes can
  // never hold more than 5. Checking this first keeps a corrupt count from driving the reserve
  // below.
  if (*n > record.size() / 20) return std::unexpected(Error::corrupt(fmt::format("{} graphic layers", *n)));
  out.layers.reserve(*n);
  for (std::uint32_t i = 0; i < *n; ++i) {
    auto name = c.name();
    if (!name) return std::unexpected(name.error());
    std::uint32_t w[5];
    for (std::uint32_t& x : w) {
      auto r = c.u32();
      if (!r) return std::unexpected(r.error());
      x = *r;
    }
    // The words are not passed in stored order: the first, fourth and fifth go in as numbers, then
    // the second and third as flags that are true only for exactly 1.
    out.layers.push_back({std::move(*name), w[0], w[3], w[4], w[1] == 1, w[2] == 1});
  }
  return out;
}

std::optional<item::SharedBytes> Reader::raw_data(std::uint32_t uid) {
  if (uid == 0 || class_of(uid) != k_raw_data_class) return std::nullopt;
  auto ob = object(uid);
  if (!ob) return std::nullopt;
  // The object is stored beside the span into its data, so the bytes stay alive for as long as a
  // graphic holds them.
  return item::SharedBytes{*ob, (*ob)->data()};
}

// Follows two references, from the graphic to its preview object and from there to the raw data,
// checking the class at each hop. It returns the uid of the data, not the bytes; the caller
// decides whether to load them with raw_data. A broken hop gives none, a failed chunk read an
// error.
Result<std::optional<std::uint32_t>> Reader::preview(std::uint32_t uid) {
  auto p = chunk(uid, 0x170D);
  if (!p) return std::unexpected(p.error());
  const auto preview = word_at(encoding(), *p, 0, 4);
  if (!preview || *preview == 0 || class_of(*preview) != k_preview_class) return std::nullopt;
  auto d = chunk(*preview, 0x119);
  if (!d) return std::unexpected(d.error());
  const auto data = word_at(encoding(), *d, 0, 4);
  if (!data || class_of(*data) != k_raw_data_class) return std::nullopt;
  return data;
}

Result<bool> Reader::old_link(std::uint32_t uid) {
  auto c = chunk(uid, 0x8C1B);
  if (!c) return std::unexpected(c.error());
  // A missing or short chunk counts as zero, hence as false.
  return word_at(encoding(), *c, 0, 4).value_or(0) != 0;
}

// Empty means there is no usable link: uid 0, an unlisted object, or an import record under 12
// bytes, which could not hold the resource uid at offset 8. Chunk read failures are errors, and
// graphic() passes them on.
Result<std::optional<LinkRead>> Reader::link(std::uint32_t uid) {
  if (uid == 0) return std::nullopt;
  auto ob = object_if_listed(uid);
  if (!ob) return std::unexpected(ob.error());
  if (!*ob) return std::nullopt;
  auto rec = chunk(uid, 0x8C9B);
  if (!rec) return std::unexpected(rec.error());
  if (!*rec || (*rec)->data.size() < 12) return std::nullopt;
  const auto e = encoding();
  const std::span<const std::uint8_t> import = (*rec)->data;
  LinkRead out;
  out.link.uid = uid;
  out.link.class_id = class_of(uid).value_or(0);
  // 3.
  const std::uint32_t resource = header::read_u32(e.byte_order, import, 8);
  auto res = chunk(resource, 0x8C92);
  if (!res) return std::unexpected(res.error());
  if (*res && (*res)->data.size() > 4) {
    object::Cursor c((*res)->data, e);
    if (auto s = c.skip(1); !s) return std::unexpected(s.error());
    auto n = c.u32();
    if (!n) return std::unexpected(n.error());
    // A length beyond the end of the record is cut to what remains, so a damaged count shortens
    // the address instead of losing the link.
    auto uri = c.bytes(std::min<std::size_t>(*n, c.remaining()));
    if (!uri) return std::unexpected(uri.error());
    out.link.uri = base::utf8::sanitize(std::string_view(reinterpret_cast<const char*>(uri->data()), uri->size()));
    // Sixteen bytes cover the 8 skipped and the two words after them, which is why both are
    // dereferenced without a test.
    if (c.remaining() >= 16) {
      (void)c.skip(8);
      const auto storage = c.u32();
      const auto data_uid = c.u32();
      out.link.contained = *storage == 3;
      out.bytes = raw_data(*data_uid);
      // The size and format are set only after every read has succeeded, so a truncated tail
      // leaves both unset. The result is ignored on purpose: the address and bytes found above
      // stay valid without them.
      auto rest = [&]() -> Result<void> {
        auto units = c.u32();
        if (!units) return std::unexpected(units.error());
        if (auto s = c.segments(*units); !s) return std::unexpected(s.error());
        if (auto s = c.skip(8); !s) return std::unexpected(s.error());
        auto high = c.u32();
        auto low = high ? c.u32() : high;
        if (!low) return std::unexpected(low.error());
        auto format = c.name();
        if (!format) return std::unexpected(format.error());
        out.link.size = std::pair{*high, *low};
        out.link.format = std::move(format->text);
        return {};
      };
      (void)rest();
    }
  }
  // 4.
  out.link.embedded = out.bytes.has_value();
  // 5. A short import record leaves its parts out silently.
  {
    object::Cursor c(import, e);
    bool first = false;
    if (c.skip(12)) {
      auto modified = c.u32();
      if (modified && c.skip(4)) {
        auto show = c.u16();
        if (show && c.skip(10)) {
          first = true;
          // Here 0 sets true and 1 sets false, the reverse of the `show` word below. Any other
          // value leaves the field as it was.
          if (*modified == 0) out.link.resource_modified = true;
          else if (*modified == 1) out.link.resource_modified = false;
          if (*show == 0) out.link.show_in_ui = false;
          else if (*show == 1) out.link.show_in_ui = true;
        }
      }
    }
    // The stamp starts at offset 32 (12 + 4 + 4 + 2 + 10), so it can be read only if the whole
    // first part was there.
    if (first) {
      auto units = c.u32();
      auto stamp = units ? c.segments(*units) : Result<std::string>(std::unexpected(units.error()));
      std::uint32_t w[4] = {};
      bool times = stamp.has_value();
      for (std::uint32_t& x : w) {
        if (!times) break;
        auto r = c.u32();
        if (!r) times = false;
        else x = *r;
      }
      // The stamp and times are kept together or not at all. Each time joins two words, high one
      // first: 1 and 2 give 4294967298.
      if (times) {
        if (!stamp->empty()) out.link.import_stamp = std::move(*stamp);
        out.link.import_times = std::pair{(std::uint64_t{w[0]} << 32) | w[1], (std::uint64_t{w[2]} << 32) | w[3]};
      }
    }
  }
  // 6.
  auto pdf = chunk(uid, 0x1B6);
  if (!pdf) return std::unexpected(pdf.error());
  out.link.pdf_identifier = word_at(e, *pdf, 0, 4);
  return out;
}

Result<std::optional<item::Graphic>> Reader::graphic(std::uint32_t uid) {
  // 1.
  const auto kind = graphic_kind(class_of(uid));
  if (!kind) return std::nullopt;
  // A uid that `once` refuses yields an empty result, not an error.
  if (!once(Once::graphic, "graphic", uid)) return std::nullopt;
  const auto e = encoding();
  item::Graphic g;
  g.uid = uid;
  g.kind = *kind;
  auto get = [&](std::uint32_t tag) { return chunk(uid, tag); };
// Declares the chunk under the given name and returns from graphic() if reading it fails; an
// absent chunk is an empty optional that each step tests. It expands to two statements, so it
// needs a braced block when used under a condition.
#define VT_CHUNK(name, tag)             \
  auto name = get(tag);                 \
  if (!name) return std::unexpected(name.error())
  // 2.
  VT_CHUNK(transform, 0x151);
  if (*transform) {
    object::Cursor c((*transform)->data, e);
    auto m = item::Matrix::read(c);
    if (!m) return std::unexpected(m.error());
    g.transform = *m;
  }
  VT_CHUNK(bounds, 0x1633);
  if (*bounds) {
    object::Cursor c((*bounds)->data, e);
    for (double& b : g.bounds) {
      auto v = c.f64();
      if (!v) return std::unexpected(v.error());
      b = *v;
    }
  }
  // 3.
  VT_CHUNK(link_ref, 0x8CBC);
  if (const auto link_uid = word_at(e, *link_ref, 8, 12)) {
    auto l = link(*link_uid);
    if (!l) return std::unexpected(l.error());
    if (*l) {
      g.link = std::move((*l)->link);
      g.contents = std::move((*l)->bytes);
    }
  }
  // 4.
  if (!g.link && (g.kind == 0 || g.kind == 1 || g.kind == 2)) {
    VT_CHUNK(data, g.kind == 1 ? 0x2521u : 0x8C23u);
    if (const auto data_uid = word_at(e, *data, 0, 4)) g.contents = raw_data(*data_uid);
  }
  // 5.
  if (g.kind == 0 && !g.contents) {
    auto old = old_link(uid);
    if (!old) return std::unexpected(old.error());
    if (!*old) {
      auto p = preview(uid);
      if (p && *p) g.contents = raw_data(**p);
    }
  }
  if (g.contents) {
    const std::size_t budget = k_embedded_factor * db().file_size();
    // Comparing with what is left avoids an overflowing sum, and `embedded_` grows here only by
    // amounts that fit. With a budget of 1000 and 900 used, 100 bytes pass and 101 are refused.
    // Data shared by two graphics is charged twice.
    if (g.contents->data.size() > budget - embedded_) {
      warn(fmt::format("graphic {}: embedded data left out (more than {} bytes embedded in all)", uid, budget));
      g.contents.reset();
    } else {
      embedded_ += g.contents->data.size();
    }
  }
  // 6.
  VT_CHUNK(clipping, 0x2C1A);
  // The last field read is the byte at 25, so 26 bytes make every dereference below valid. The
  // layout is a u32 at 0, doubles at 4 and 12, a byte at 20 and an unaligned 16-bit index at 23,
  // which needs its own cursor.
  if (*clipping && (*clipping)->data.size() >= 26) {
    const auto d = (*clipping)->data;
    object::Cursor c(d, e);
    g.clipping.present = true;
    g.clipping.clip_type = i32(*c.u32());
    g.clipping.tolerance = *c.f64();
    g.clipping.inset = *c.f64();
    g.clipping.threshold = d[20];
    g.clipping.index = static_cast<std::int16_t>(*object::Cursor(d.subspan(23), e).u16());
    g.clipping.flags = d[25];
  }
  if (g.clipping.clip_type != 0) {
    auto p = paths(uid);
    if (p) g.clip_paths = std::move(*p);
    else warn(fmt::format("graphic {}: clipping path not read ({})", uid, p.error().text()));
  }
  // 7.
  if (!g.contents) {
    auto p = preview(uid);
    if (p) g.preview = *p;
  }
  // 8.
  auto wrap = text_wrap(uid);
  if (!wrap) return std::unexpected(wrap.error());
  g.text_wrap = std::move(*wrap);
  VT_CHUNK(contour, 0x373D);
  if (*contour) g.contour = item::Contour::read(e.byte_order, (*contour)->data);
  // 9.
  auto props = item_props(uid);
  // Unlike the text wrap, settings that cannot be read cost a warning and not the graphic.
  if (props) {
    g.props = std::move(*props);
  } else {
    warn(fmt::format("graphic {}: settings left out: {}", uid, props.error().text()));
  }
  // 10.
  VT_CHUNK(style, 0x1B916);
  if (const auto s = word_at(e, *style, 0, 4); s && *s != 0) g.object_style = *s;
  VT_CHUNK(attrs, 0x6E03);
  if (*attrs) {
    auto a = attrs_or_warn(fmt::format("graphic {}", uid),
                           attrs::Attrs::parse(e, (*attrs)->data, audit::List::general, recorder()));
    if (a) g.attrs = std::move(*a);
  }
  // 11.
  if (g.kind == 0) {
    VT_CHUNK(image, 0x1708);
    if (*image) g.image = image_properties((*image)->data);
  }
  // 12.
  VT_CHUNK(profile, 0x7C0F);
  if (const auto p = word_at(e, *profile, 0, 4)) g.profile_policy = i32(*p);
  VT_CHUNK(vector, 0x7C42);
  // The four policies are taken together or not at all.
  if (*vector && (*vector)->data.size() >= 16) {
    std::array<std::int32_t, 4> v{};
    for (std::size_t i = 0; i < 4; ++i) v[i] = i32(header::read_u32(e.byte_order, (*vector)->data, 4 * i));
    g.vector_policies = v;
  }
  VT_CHUNK(pdf, 0x251B);
  if (*pdf && (*pdf)->data.size() >= 12) {
    const auto d = (*pdf)->data;
    g.pdf_attributes = item::PdfAttributes{header::read_u32(e.byte_order, d, 0), d[6], i32(header::read_u32(e.byte_order, d, 8))};
  }
  // 13.
  VT_CHUNK(layers, 0x177A);
  if (*layers) {
    auto l = graphic_layers(e, (*layers)->data);
    if (l) g.layers = std::move(*l);
    else warn(fmt::format("graphic {}: layers left out: {}", uid, l.error().text()));
  }
  // 14.
  VT_CHUNK(comp, 0x9209);
  if (const auto v = word_at(e, *comp, 4, 8)) g.layer_comp = i32(*v);
  VT_CHUNK(io, 0x1714);
  // Four skipped bytes and two u16 values make 8, so at least one byte is left for the name.
  if (*io && (*io)->data.size() >= 9) {
    object::Cursor c((*io)->data, e);
    (void)c.skip(4);
    auto a = c.u16();
    auto b = a ? c.u16() : a;
    auto name = b ? c.name() : Result<object::Name>(std::unexpected(b.error()));
    // A name implies that both u16 reads succeeded, since their errors are carried forward. A
    // first value other than 0 or 1 drops the name as well.
    if (name && (*a == 0 || *a == 1)) g.io_preference = std::pair{*a == 1, std::move(*name)};
  }
  // 15.
  if (g.kind == 0) {
    VT_CHUNK(alpha, 0x177C);
    if (*alpha) g.alpha_channel = item::alpha_channel(e, (*alpha)->data);
  } else if (g.kind == 4) {
    VT_CHUNK(page, 0x2505);
    if (const auto p = word_at(e, *page, 0, 4)) g.page_index = i32(*p);
  }
#undef VT_CHUNK
  return g;
}

}  // namespace reader

}  // namespace vt::indd::model
