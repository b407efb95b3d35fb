/*
 * Turns an OpenType or TrueType face into a composite PDF font that holds just the glyphs a
 * document shows. Opening copies and checks the bytes, builds the HarfBuzz face and tries the
 * subsetter once. While content is laid out, callers measure glyphs, record the ones shown with
 * their text, and take a font dictionary that is still empty. Embedding comes last: it subsets the
 * recorded glyphs, builds descriptor, widths and text map, and fills that same dictionary. Codes
 * in page content are the face's original glyph ids throughout, so each output kind must lead from
 * them to the subset's glyphs.
 */
#include "pdf/write/font.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "base/ascii.h"
#include "pdfread/font_cff.h"
#include "pdf/write/write.h"

namespace vt::pdf::write {

namespace {

constexpr hb_tag_t kGlyf = HB_TAG('g', 'l', 'y', 'f'), kLoca = HB_TAG('l', 'o', 'c', 'a'),
                   kCff = HB_TAG('C', 'F', 'F', ' '), kCff2 = HB_TAG('C', 'F', 'F', '2');
/// Tables a PDF viewer never reads in an embedded font: shaping and layout happened here already.
constexpr hb_tag_t kDropped[] = {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                                 HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
                                 HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('D', 'S', 'I', 'G'),
                                 HB_TAG('V', 'O', 'R', 'G'), HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x')};

}  // namespace

// Outside the unnamed namespace: the opened font, declared in the header, holds them.
struct BlobDeleter {
  // Destroying drops one reference, so a face made from a blob keeps it alive after the blob's own
  // holder is gone.
  void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceDeleter {
  void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct FontDeleter {
  void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct InputDeleter {
  void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
struct PlanDeleter {
  void operator()(hb_subset_plan_t* p) const { hb_subset_plan_destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobDeleter>;
using Face = std::unique_ptr<hb_face_t, FaceDeleter>;
using HbFont = std::unique_ptr<hb_font_t, FontDeleter>;

namespace {

// HarfBuzz hands back an empty blob for a missing table, so a table of length zero counts as
// absent too.
bool has_table(hb_face_t* face, hb_tag_t tag) {
  Blob b(hb_face_reference_table(face, tag));
  return hb_blob_get_length(b.get()) > 0;
}

bool cid_keyed(hb_face_t* face) {
  Blob blob(hb_face_reference_table(face, kCff));
  unsigned len = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(blob.get(), &len));
  return cff_cid_keyed({p, len});
}

// [SECTION] Subsetting

struct Subset {
  // A whole font file, even for CFF outlines; embed() takes the bare table out where it needs one.
  std::string bytes;
  /// Old glyph id → new, from the subsetter's plan.
  std::map<std::uint32_t, std::uint32_t> glyphs;
};

// Subsets and instances the face in one go; a failure at any step gives none. Glyph 0 is in every
// subset, but the returned map lists it only if the caller asked for it.
std::optional<Subset> make_subset(hb_face_t* face, std::span<const std::uint32_t> glyphs,
                                  std::span<const FontAxis> coordinates, bool retain_gids) {
  std::unique_ptr<hb_subset_input_t, InputDeleter> input(hb_subset_input_create_or_fail());
  if (!input) return std::nullopt;
  hb_set_t* set = hb_subset_input_glyph_set(input.get());
  hb_set_add(set, 0);
  for (auto g : glyphs) hb_set_add(set, g);
  // Both sets belong to the input, so they are filled here and not destroyed.
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (auto t : kDropped) hb_set_add(dropped, t);
  // With retained ids a glyph keeps its number and dropped ones leave empty slots; otherwise the
  // kept glyphs are renumbered without gaps.
  unsigned flags = HB_SUBSET_FLAGS_NO_HINTING;
  if (retain_gids) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
  hb_subset_input_set_flags(input.get(), flags);
  // Every axis is pinned, so that the subset is a static instance.
  const unsigned axes = hb_ot_var_get_axis_count(face);
  std::vector<hb_ot_var_axis_info_t> infos(axes);
  unsigned n = axes;
  if (axes > 0) hb_ot_var_get_axis_infos(face, 0, &n, infos.data());
  // An axis the caller does not name is pinned at its default, a tag the face lacks is ignored,
  // and of two values for one tag the last wins. With a wght default of 400 and a coordinate of
  // 700, 700 is pinned.
  for (unsigned a = 0; a < n; ++a) {
    float value = infos[a].default_value;
    for (const auto& c : coordinates)
      if (c.tag == infos[a].tag) value = c.value;
    if (!hb_subset_input_pin_axis_location(input.get(), face, infos[a].tag, value)) return std::nullopt;
  }
  std::unique_ptr<hb_subset_plan_t, PlanDeleter> plan(hb_subset_plan_create_or_fail(face, input.get()));
  if (!plan) return std::nullopt;
  Subset out;
  const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
  // The map belongs to the plan, so its entries are copied. If simple glyphs 5 and 9 are asked for
  // and renumbered, glyph 0 stays 0 and this records 5→1 and 9→2.
  for (auto g : glyphs)
    if (const hb_codepoint_t v = hb_map_get(map, g); v != HB_MAP_VALUE_INVALID) out.glyphs.emplace(g, v);
  Face result(hb_subset_plan_execute_or_fail(plan.get()));
  if (!result) return std::nullopt;
  Blob blob(hb_face_reference_blob(result.get()));
  unsigned len = 0;
  const char* data = hb_blob_get_data(blob.get(), &len);
  if (len == 0) return std::nullopt;
  out.bytes.assign(data, len);
  return out;
}

// One FNV-1a round for each of the eight bytes of v, lowest byte first. A single character
// therefore also feeds eight bytes, and tag() chains calls by passing the last result as h.
std::uint64_t fnv(std::uint64_t h, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    h ^= (v >> (8 * i)) & 0xff;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Reads a big-endian signed value. The casts to unsigned bytes stop a negative char from spreading
// its sign into the high byte: FF 38 gives -200.
std::int16_t s16(const char* p) {
  return std::int16_t(std::uint16_t(std::uint8_t(p[0])) << 8 | std::uint8_t(p[1]));
}

void hex4(std::string& out, std::uint32_t v) {
  out += fmt::format("{:04X}", v & 0xffff);
}

/// UTF-16BE hex of a text.
std::string utf16_hex(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    // Lone surrogates and values past U+10FFFF become U+FFFD, so the hex is valid UTF-16.
    if (c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) c = 0xfffd;
    // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top bits 0x3D and low
    // bits 0x200 give D83D DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      hex4(out, 0xd800 + (c >> 10));
      hex4(out, 0xdc00 + (c & 0x3ff));
    } else {
      hex4(out, c);
    }
  }
  return out;
}

}  // namespace

// What open() established about a face. The metrics font and the subsetter must use the same
// coordinates, or the widths would not fit the embedded outlines.
struct Font::Opened {
  std::shared_ptr<std::vector<std::byte>> bytes;
  Face face;
  HbFont metrics;
  Outlines outlines = Outlines::truetype;
  // Set for a name-keyed CFF, where codes reach glyphs by index and renumbering would show the
  // wrong ones.
  bool retain_gids = false;
  double upem = 1000;
  std::vector<FontAxis> coordinates;
  std::string name;
};

Font::Font(std::unique_ptr<Opened> opened) : opened_(std::move(opened)) {}
// Defined here because destroying the opened font needs its complete type.
Font::~Font() = default;

Font::Outlines Font::outlines() const { return opened_->outlines; }
double Font::units_per_em() const { return opened_->upem; }
std::size_t Font::glyphs_used() const { return used_; }

// Ascending and without duplicates, as it walks the flags by glyph id. The width runs and the last
// id in embed() rely on that order, and it makes tag() independent of the order of use.
std::vector<std::uint32_t> Font::used_glyphs() const {
  std::vector<std::uint32_t> out;
  out.reserve(used_);
  for (std::uint32_t g = 0; g < seen_.size(); ++g)
    if (seen_[g]) out.push_back(g);
  return out;
}
// Null for a glyph that was not used or has no text. The pointer goes into texts_, so a later
// use() that grows the vector invalidates it.
const std::u32string* Font::unicode(std::uint32_t glyph) const {
  if (glyph >= seen_.size() || !seen_[glyph] || texts_[glyph].empty()) return nullptr;
  return &texts_[glyph];
}
// Filled by embed(): the subset font file, or the CFF table alone where that is what was embedded.
const std::string& Font::subset() const { return subset_; }

// The advance in thousandths of the em, measured on first request and cached. INT_MIN marks a
// glyph not yet measured, since 0 is a real width. An advance of 1229 in an em of 2048 gives 600.
int Font::width(std::uint32_t glyph) const {
  if (glyph >= widths_.size()) widths_.resize(std::size_t(glyph) + 1, INT_MIN);
  int& w = widths_[glyph];
  if (w == INT_MIN) {
    const double adv = hb_font_get_glyph_h_advance(opened_->metrics.get(), glyph);
    w = int(std::lround(adv * 1000.0 / opened_->upem));
  }
  return w;
}

// Marks a glyph for the subset. seen_ and texts_ grow together, so an index valid in one is valid
// in the other. The first non-empty text stays: a glyph used for "fi" and later for "f" still maps
// to "fi".
void Font::use(std::uint32_t glyph, std::u32string_view text) {
  if (glyph >= seen_.size()) {
    seen_.resize(std::size_t(glyph) + 1, false);
    texts_.resize(std::size_t(glyph) + 1);
  }
  if (!seen_[glyph]) {
    seen_[glyph] = true;
    ++used_;
  }
  if (texts_[glyph].empty() && !text.empty()) texts_[glyph] = text;
}

// Six letters hashed from name, used glyphs and coordinates, so equal subsets get equal tags. It
// must run after the last use(), as another glyph changes the result.
std::string Font::tag() const {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : opened_->name) h = fnv(h, std::uint8_t(c));
  for (auto g : used_glyphs()) h = fnv(h, g);
  for (const auto& c : opened_->coordinates) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &c.value, 4);
    h = fnv(fnv(h, c.tag), bits);
  }
  // Takes base-26 digits from the low end of the hash: a remainder of 3 gives D.
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += char('A' + h % 26);
    h /= 26;
  }
  return tag;
}

// The first call makes the dictionary and registers the font with the writer; later calls return
// the same object, so pages can refer to it before the glyph set is known. shared_from_this()
// needs a Font owned by a shared_ptr, which font() provides.
QPDFObjectHandle Font::object(Writer& writer) {
  if (!object_) {
    object_ = writer.graph().makeIndirectObject(QPDFObjectHandle::newDictionary());
    writer.add_font(shared_from_this());
  }
  return *object_;
}

// Needs the complete glyph set, so it runs after the last use(). A font whose object was never
// requested succeeds and writes nothing. The shared dictionary is filled at the very end, so a
// failure leaves it empty.
std::expected<void, WriteError> Font::embed(Writer& writer) {
  if (!object_) return {};
  auto& o = *opened_;
  const std::vector<std::uint32_t> glyphs = used_glyphs();
  auto subset = make_subset(o.face.get(), glyphs, o.coordinates, o.retain_gids);
  if (!subset) return std::unexpected(WriteError{WriteErrorKind::font_unreadable, {}});
  subset_ = subset->bytes;
  auto& graph = writer.graph();
  const std::string base_name = "/" + tag() + "+" + o.name;
  auto name = [](const char* n) { return QPDFObjectHandle::newName(n); };

  // The descriptor, its metrics in thousandths of the em.
  const double k = 1000.0 / o.upem;
  auto fd = QPDFObjectHandle::newDictionary();
  fd.replaceKey("/Type", name("/FontDescriptor"));
  fd.replaceKey("/FontName", QPDFObjectHandle::newName(base_name));
  fd.replaceKey("/Flags", QPDFObjectHandle::newInteger(4));
  {
    Blob head(hb_face_reference_table(o.face.get(), HB_TAG('h', 'e', 'a', 'd')));
    unsigned len = 0;
    const char* p = hb_blob_get_data(head.get(), &len);
    auto box = QPDFObjectHandle::newArray();
    // The four box values are 16-bit numbers at offsets 36, 38, 40 and 42 of the head table, so 44
    // bytes must be there; a shorter table gives zeros.
    for (int i = 0; i < 4; ++i) box.appendItem(QPDFObjectHandle::newInteger(len >= 44 ? std::lround(s16(p + 36 + 2 * i) * k) : 0));
    fd.replaceKey("/FontBBox", box);
  }
  // The fallback is already in thousandths and is not scaled. An ascender of 1900 in an em of 2048
  // becomes 928.
  auto metric = [&](hb_ot_metrics_tag_t tag, double fallback) {
    hb_position_t v = 0;
    return hb_ot_metrics_get_position(o.metrics.get(), tag, &v) ? std::lround(v * k) : std::lround(fallback);
  };
  fd.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
  fd.replaceKey("/Ascent", QPDFObjectHandle::newInteger(metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, 800)));
  fd.replaceKey("/Descent", QPDFObjectHandle::newInteger(metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, -200)));
  fd.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(metric(HB_OT_METRICS_TAG_CAP_HEIGHT, 700)));
  fd.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
  if (o.outlines == Outlines::truetype) {
    auto file = writer.make_stream(subset_);
    // The length of the decoded program, hence taken from subset_ and not from the stream.
    file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(std::int64_t(subset_.size())));
    fd.replaceKey("/FontFile2", graph.makeIndirectObject(file));
  } else if (o.retain_gids && writer.settings().configuration.version > 0) {
    // FontFile3 of Subtype OpenType needs PDF 1.6; PDF 1.4 takes the CFF table alone below,
    // where a name-keyed program's glyph indices are the CIDs.
    auto file = writer.make_stream(subset_);
    file.getDict().replaceKey("/Subtype", name("/OpenType"));
    fd.replaceKey("/FontFile3", graph.makeIndirectObject(file));
  } else {
    // A CID-keyed CFF goes bare: its charset keeps the CIDs (our codes) across the renumbering,
    // and every reader maps them through it, which not all do for the OpenType wrapping. A
    // name-keyed one goes bare for PDF 1.4, its glyph ids kept by the subset.
    Blob whole(hb_blob_create(subset_.data(), unsigned(subset_.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    Face sub(hb_face_create(whole.get(), 0));
    Blob cff(hb_face_reference_table(sub.get(), kCff));
    unsigned len = 0;
    const char* data = hb_blob_get_data(cff.get(), &len);
    if (len == 0) return std::unexpected(WriteError{WriteErrorKind::font_unreadable, {}});
    // The blobs above borrow subset_'s memory, so none of them may be read once this line has
    // overwritten it.
    subset_.assign(data, len);
    auto bare = writer.make_stream(subset_);
    bare.getDict().replaceKey("/Subtype", name("/CIDFontType0C"));
    fd.replaceKey("/FontFile3", graph.makeIndirectObject(bare));
  }

  auto cid = QPDFObjectHandle::newDictionary();
  cid.replaceKey("/Type", name("/Font"));
  cid.replaceKey("/Subtype", name(o.outlines == Outlines::truetype ? "/CIDFontType2" : "/CIDFontType0"));
  cid.replaceKey("/BaseFont", QPDFObjectHandle::newName(base_name));
  cid.replaceKey("/CIDSystemInfo", QPDFObjectHandle::parse("<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"));
  cid.replaceKey("/FontDescriptor", graph.makeIndirectObject(fd));
  // Codes missing from W get width 0; W below covers each used glyph.
  cid.replaceKey("/DW", QPDFObjectHandle::newInteger(0));
  // W: runs of consecutive codes.
  auto w = QPDFObjectHandle::newArray();
  // The inner loop advances the iterator and takes at least one glyph, so the outer one ends.
  // Glyphs 3, 4, 5 and 9 give 3 [w3 w4 w5] 9 [w9].
  for (auto it = glyphs.begin(); it != glyphs.end();) {
    const std::uint32_t first = *it;
    auto run = QPDFObjectHandle::newArray();
    std::uint32_t next = first;
    for (; it != glyphs.end() && *it == next; ++it, ++next) run.appendItem(QPDFObjectHandle::newInteger(width(*it)));
    w.appendItem(QPDFObjectHandle::newInteger(first));
    w.appendItem(run);
  }
  cid.replaceKey("/W", w);
  if (o.outlines == Outlines::truetype) {
    // Codes are the face's glyph ids; the subset renumbered them.
    const std::uint32_t last = glyphs.empty() ? 0 : glyphs.back();
    // Two bytes per code, high byte first, up to the last used glyph. With 5→1, bytes 10 and 11
    // are 00 01; codes without a new id stay zero and show glyph 0.
    std::string map(std::size_t(last + 1) * 2, '\0');
    for (const auto& [old_id, new_id] : subset->glyphs) {
      if (old_id > last) continue;
      map[old_id * 2] = char(new_id >> 8);
      map[old_id * 2 + 1] = char(new_id & 0xff);
    }
    cid.replaceKey("/CIDToGIDMap", graph.makeIndirectObject(writer.make_stream(map)));
  }

  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Glyphs without text are left out. The views point into texts_, which does not change during
  // embedding.
  std::vector<std::pair<std::uint32_t, std::u32string_view>> entries;
  for (auto g : glyphs)
    if (!texts_[g].empty()) entries.emplace_back(g, texts_[g]);
  // A CMap allows at most 100 entries in one bfchar block, so 250 entries become blocks of 100,
  // 100 and 50.
  for (std::size_t i = 0; i < entries.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
    cmap += fmt::format("{} beginbfchar\n", n);
    for (std::size_t j = i; j < i + n; ++j) {
      cmap += '<';
      hex4(cmap, entries[j].first);
      cmap += "> <" + utf16_hex(entries[j].second) + ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

  // Fills the object that pages already refer to. Identity-H reads each two-byte code as the CID,
  // which here is the original glyph id.
  auto& type0 = *object_;
  type0.replaceKey("/Type", name("/Font"));
  type0.replaceKey("/Subtype", name("/Type0"));
  type0.replaceKey("/BaseFont", QPDFObjectHandle::newName(base_name));
  type0.replaceKey("/Encoding", name("/Identity-H"));
  auto descendants = QPDFObjectHandle::newArray();
  descendants.appendItem(graph.makeIndirectObject(cid));
  type0.replaceKey("/DescendantFonts", descendants);
  type0.replaceKey("/ToUnicode", graph.makeIndirectObject(writer.make_stream(cmap)));
  return {};
}

namespace {

// Checks limits first, then copies and parses, so oversized input or bad coordinates fail before
// any copy is made.
std::expected<std::unique_ptr<Font::Opened>, WriteError> open(std::span<const std::byte> bytes, std::uint32_t index,
                                                              const std::optional<std::vector<FontAxis>>& coordinates) {
  if (bytes.size() > kMaxFontBytes) return std::unexpected(WriteError{WriteErrorKind::font_too_large, {}});
  if (coordinates) {
    if (coordinates->size() > kMaxFontCoordinates) return std::unexpected(WriteError{WriteErrorKind::font_coordinates, {}});
    for (const auto& c : *coordinates)
      if (!std::isfinite(c.value)) return std::unexpected(WriteError{WriteErrorKind::font_coordinates, {}});
  }
  const auto unreadable = std::unexpected(WriteError{WriteErrorKind::font_unreadable, {}});
  auto o = std::make_unique<Font::Opened>();
  try {
    o->bytes = std::make_shared<std::vector<std::byte>>(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return std::unexpected(WriteError{WriteErrorKind::font_alloc, {}});
  }
  // HarfBuzz takes an unsigned length; the upper bound keeps the conversion below from cutting it
  // short.
  if (o->bytes->empty() || o->bytes->size() > 0xffffffffu) return unreadable;
  // The blob gets its own heap-held share of the bytes, which its callback deletes with the blob.
  // The memory thus lives as long as any face that refers to it.
  auto* keep = new std::shared_ptr<std::vector<std::byte>>(o->bytes);
  Blob blob(hb_blob_create(reinterpret_cast<const char*>(o->bytes->data()), unsigned(o->bytes->size()),
                           HB_MEMORY_MODE_READONLY, keep,
                           [](void* p) { delete static_cast<std::shared_ptr<std::vector<std::byte>>*>(p); }));
  if (index >= hb_face_count(blob.get())) return unreadable;
  o->face.reset(hb_face_create(blob.get(), index));
  hb_face_t* face = o->face.get();
  const unsigned upem = hb_face_get_upem(face);
  // The em size divides every width and metric, so it is held to the range OpenType allows.
  if (hb_face_get_glyph_count(face) == 0 || upem < 16 || upem > 16384) return unreadable;
  o->upem = upem;
  // TrueType outlines win if a face has both kinds. A face with CFF2 and no glyf is refused, even
  // if it also has a CFF table.
  if (has_table(face, kGlyf) && has_table(face, kLoca)) {
    o->outlines = Font::Outlines::truetype;
  } else if (has_table(face, kCff) && !has_table(face, kCff2)) {
    o->outlines = Font::Outlines::cff;
    // A name-keyed CFF shows glyph ids as CIDs: its subset must keep them.
    o->retain_gids = !cid_keyed(face);
  } else {
    return unreadable;
  }
  if (coordinates) o->coordinates = *coordinates;
  // A new HarfBuzz font is scaled to the face's em, so advances come back in font units, as
  // width() expects.
  o->metrics.reset(hb_font_create(face));
  if (!o->coordinates.empty()) {
    std::vector<hb_variation_t> vars;
    for (const auto& c : o->coordinates) vars.push_back({c.tag, c.value});
    hb_font_set_variations(o->metrics.get(), vars.data(), unsigned(vars.size()));
  }
  // The subsetter must accept the face (and instance it) before any page relies on it.
  const std::uint32_t none[] = {0};
  // The trial subset holds glyph 0 alone and its result is dropped; a face the subsetter rejects
  // fails here and not in embed().
  if (!make_subset(face, none, o->coordinates, o->retain_gids)) return unreadable;
  char name[128] = {};
  unsigned size = sizeof name;
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
  // The call above set size to the length actually written. Keeping just letters, digits, hyphens
  // and underscores gives a name that needs no escaping in a PDF: "Foo Sans+Bold" becomes
  // FooSansBold.
  for (char c : std::string_view(name, size))
    if (base::ascii_alnum(c) || c == '-' || c == '_') o->name += c;
  if (o->name.empty()) o->name = "Font";
  return o;
}

}  // namespace

std::expected<SharedFont, WriteError> font(std::span<const std::byte> bytes, std::uint32_t index,
                                           const std::optional<std::vector<FontAxis>>& coordinates) {
  return guard([&]() -> std::expected<SharedFont, WriteError> {
    auto o = open(bytes, index, coordinates);
    if (!o) return std::unexpected(o.error());
    return std::make_shared<Font>(std::move(*o));
  });
}

// Subsets directly, without a Font or a writer, and gives an empty string on any failure. Empty
// coordinates leave the axes at their defaults. The result is the whole font file, also for a CFF
// that embed() would store as a bare table.
std::string subset_bytes(std::span<const std::byte> bytes, std::uint32_t index, std::span<const std::uint32_t> glyphs,
                         std::span<const FontAxis> coordinates) {
  auto o = open(bytes, index, std::vector<FontAxis>(coordinates.begin(), coordinates.end()));
  if (!o) return {};
  auto s = make_subset((*o)->face.get(), glyphs, coordinates, (*o)->retain_gids);
  return s ? s->bytes : std::string{};
}

}  // namespace vt::pdf::write
