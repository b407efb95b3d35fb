/*
 * Builds faces from font bytes, lists the faces a file offers, and answers questions about
 * characters, metrics and classification. enumerate_faces yields the index, names and variations
 * that make_face takes; make_face opens the tables, derives metrics, names and flags, and hands
 * the face out as a pointer to const. Costlier answers, such as coverage or kind, wait in
 * once-cells until first asked for. Two things are shared across the process: the counter that
 * gives out face ids, and the table in which FaceRef keeps registered faces alive.
 */
#include "fonts/face.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "base/fault.h"
#include "fonts/limits.h"
#include "fonts/names.h"
#include "fonts/outline.h"
#include "fonts/sfnt.h"
#include "fonts/vertical.h"

namespace vt::fonts {
namespace {

// Starts at 1 because 0 is what a face's id holds until make_face assigns one.
std::atomic<std::uint32_t> g_next_face_id{1};

constexpr std::uint32_t k_os2 = sfnt::make_tag("OS/2");

// Keeps the largest y of the on-curve points it is given: the top of an outline.
class TopPen final : public OutlinePen {
 public:
  // Minus infinity, so an outline without points leaves a value that plausible() rejects.
  double top = -std::numeric_limits<double>::infinity();
  void move_to(float, float y) override { keep(y); }
  void line_to(float, float y) override { keep(y); }
  // Control points are left out because they can lie above the curve: from y 600 to y 600 with the
  // control at 800, the curve itself peaks at 700.
  void quad_to(float, float, float, float y) override { keep(y); }
  void cubic_to(float, float, float, float, float, float y) override { keep(y); }
  void close() override {}

 private:
  void keep(float y) { top = std::max(top, double(y)); }
};

// Counts drawing commands: a glyph without any has no outline.
class CountPen final : public OutlinePen {
 public:
  std::size_t count = 0;
  void move_to(float, float) override { ++count; }
  void line_to(float, float) override { ++count; }
  void quad_to(float, float, float, float) override { ++count; }
  void cubic_to(float, float, float, float, float, float) override { ++count; }
  void close() override {}
};

// The parameter type takes a literal of exactly four characters plus its terminator, so a tag of
// another length does not compile. The first match wins.
std::optional<float> variation(const std::vector<Variation>& vs, const char (&tag)[5]) {
  const std::uint32_t t = sfnt::make_tag(tag);
  for (const auto& v : vs)
    if (v.tag == t) return v.value;
  return std::nullopt;
}

std::optional<double> reader_metric(const FontTables& t, hb_ot_metrics_tag_t tag) {
  hb_position_t v = 0;
  if (!hb_ot_metrics_get_position(t.hb_font(), tag, &v)) return std::nullopt;
  return double(v);
}

}  // namespace

// At 1000 units per em, 4000 passes while 0 and 4001 fail. A NaN fails too, as its comparisons are
// false.
bool plausible(bool present, double value, double units_per_em) noexcept {
  return present && value > 0 && value <= 4 * units_per_em;
}

std::optional<double> measured_top(const FontTables& font, std::span<const char32_t> chars, double units_per_em) {
  for (char32_t ch : chars) {
    auto glyph = font.glyph(ch);
    if (!glyph) continue;
    TopPen pen;
    if (!font.draw_glyph(*glyph, pen)) continue;
    if (plausible(true, pen.top, units_per_em)) return pen.top;
  }
  return std::nullopt;
}

// Public because std::make_shared has to reach it; the private Key type ties it to make_face,
// which fills in the other fields afterwards.
FontFace::FontFace(Key, FontTables tables) : tables_(std::move(tables)) {}

// Returns null only when the tables can't be opened; data missing after that leads to fallback
// values. The face is changed through a plain reference until the return turns it into a pointer
// to const.
SharedFace make_face(FontData data, FontSource source, std::uint32_t index, std::string family, std::string style,
                     std::vector<Variation> variations) {
  // 1. The reader, which is also the shaping engine's font: HarfBuzz is both.
  auto tables = FontTables::open(data, index, variations);
  if (!tables) return nullptr;
  auto face = std::make_shared<FontFace>(FontFace::Key{}, std::move(*tables));
  FontFace& f = *face;
  const FontTables& t = f.tables_;
  // 2. The normalised location.
  if (!variations.empty()) f.location_ = t.normalized_location();
  // 3. Global metrics, unscaled, at the location.
  f.units_per_em_ = std::max<double>(t.stored_units_per_em(), 1);
  // The maximum above keeps this at 1 or more, so a stored 0 can't make the plausible range empty.
  const double u = f.units_per_em_;
  hb_font_extents_t ext{};
  hb_font_get_h_extents(t.hb_font(), &ext);
  f.ascent_ = ext.ascender;
  // HarfBuzz reports a descender below the baseline as negative; the sign is flipped, so -200
  // becomes a descent of 200.
  f.descent_ = -double(ext.descender);
  // Empty without a readable OS/2 table. A face without variations then gets weight 400, the slant
  // comes from head's macStyle or the style name, and the typographic ascender stays equal to the
  // ascent.
  const auto os2 = sfnt::read_os2(t.table(k_os2));
  // 4. Weight-width-slope names.
  f.wws_names_ = names::wws_names(t, family, style);
  // 6. Weight.
  if (auto w = variation(variations, "wght")) f.weight_ = *w;
  else if (!variations.empty()) f.weight_ = names::style_weight(style);
  else f.weight_ = os2 ? float(os2->weight_class) : 400.0f;
  // 7. Italic.
  if (auto ital = variation(variations, "ital")) {
    // An axis value outranks both the tables and the style name: ital 0 gives an upright face even
    // if the style is called Italic.
    f.italic_ = *ital >= 0.5f;
  } else if (auto slnt = variation(variations, "slnt")) {
    // The sign doesn't matter: a slant of -12 or 12 counts as italic, 0.05 does not.
    f.italic_ = std::fabs(*slnt) > 0.1f;
  } else {
    // fsSelection bits 0 (italic) and 9 (oblique); head's macStyle when there is no OS/2.
    bool slanted = false;
    // The mask 0x0201 tests both bits at once. In head, macStyle lies at byte 44 and its bit 1
    // means italic; a table too short to hold it counts as upright.
    if (os2) slanted = (os2->fs_selection & 0x0201) != 0;
    else slanted = (sfnt::Reader(t.table(sfnt::make_tag("head"))).u16(44).value_or(0) & 0x2) != 0;
    // The style name can only add a slant, never take away one the tables declare.
    f.italic_ = slanted || names::style_italic(style);
  }
  // 8. Aliases.
  static constexpr std::array<std::uint16_t, 2> family_ids{16, 1};
  // IDs 16 and 17 are the typographic family and subfamily names, 1 and 2 the legacy ones.
  static constexpr std::array<std::uint16_t, 2> style_ids{17, 2};
  f.family_aliases_ = names::aliases(t, family_ids);
  f.style_aliases_ = names::aliases(t, style_ids);
  // 9. The process-wide id.
  f.id_ = g_next_face_id.fetch_add(1, std::memory_order_relaxed);
  // 10. The typographic ascender, with its MVAR delta at the location.
  f.typo_ascender_ = f.ascent_;
  // The delta is added before the range test. At 1000 units per em, 800 with a delta of 15 gives
  // 815, while a sum of 0 or 4001 leaves the ascent in place.
  if (os2) {
    double v = os2->typo_ascender;
    if (!variations.empty()) v += hb_ot_metrics_get_variation(t.hb_font(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
    if (v > 0 && v <= 4 * u) f.typo_ascender_ = v;
  }
  // 11, 12. Cap height and x-height, measured when the tables give nothing usable.
  static constexpr std::array<char32_t, 4> k_cap_chars{U'H', U'I', U'E', U'T'};
  static constexpr std::array<char32_t, 3> k_x_chars{U'x', U'z', U'v'};
  // The table value comes first, then the measured letters, then a share of the ascent: with an
  // ascent of 950 the last resort is 684 for cap height and 475 for x-height.
  auto cap = reader_metric(t, HB_OT_METRICS_TAG_CAP_HEIGHT);
  if (cap && plausible(true, *cap, u)) f.cap_height_ = *cap;
  else f.cap_height_ = measured_top(t, k_cap_chars, u).value_or(0.72 * f.ascent_);
  auto xh = reader_metric(t, HB_OT_METRICS_TAG_X_HEIGHT);
  if (xh && plausible(true, *xh, u)) f.x_height_ = *xh;
  else f.x_height_ = measured_top(t, k_x_chars, u).value_or(0.5 * f.ascent_);

  // Decided once here: covers() asks on every call.
  std::string_view bare = family;
  while (!bare.empty() && bare.front() == '.') bare.remove_prefix(1);
  // Leading dots were dropped above, so ".LastResort" is compared as "LastResort".
  f.placeholder_ = names::norm(bare) == "lastresort";

  // The arguments are moved only now because the steps above still read the family, style and
  // variations.
  f.data_ = std::move(data);
  f.source_ = std::move(source);
  f.index_ = index;
  f.family_ = std::move(family);
  f.style_ = std::move(style);
  f.variations_ = std::move(variations);
  return face;
}

std::vector<FaceEntry> enumerate_faces(std::span<const std::byte> file) {
  std::vector<FaceEntry> out;
  const std::uint32_t count = std::min(sfnt::face_count(file), k_max_collection_faces);
  // Borrowing is enough: the view is used only during this call, and the entries returned own
  // their strings and coordinates.
  const FontData data = FontData::borrowed(file);
  for (std::uint32_t i = 0; i < count && out.size() < k_max_file_faces; ++i) {
    auto t = FontTables::open(data, i);
    // A skipped member doesn't shift the others: each entry carries its real index in the
    // collection.
    if (!t) continue;
    auto names = names::face_names(*t);
    if (!names) continue;
    hb_face_t* face = t->hb_face();
    const unsigned axis_count = hb_ot_var_get_axis_count(face);
    std::vector<hb_ot_var_axis_info_t> axes(axis_count);
    // Goes in as the room available and comes back as the number of axes written, to which the
    // vector is then cut.
    unsigned n_axes = axis_count;
    if (axis_count) hb_ot_var_get_axis_infos(face, 0, &n_axes, axes.data());
    axes.resize(n_axes);

    // Names already taken, ASCII-lower-cased, so the repeat test stays one lookup per instance.
    std::unordered_set<std::string> taken;
    std::vector<FaceEntry> instances;
    const unsigned instance_count = std::min(hb_ot_var_get_named_instance_count(face), k_max_named_instances);
    // Pending instances count towards the file's limit as well: with a limit of 10 and 8 entries
    // in out, at most 2 more are taken.
    for (unsigned k = 0; k < instance_count && out.size() + instances.size() < k_max_file_faces; ++k) {
      const hb_ot_name_id_t id = hb_ot_var_named_instance_get_subfamily_name_id(face, k);
      if (id == HB_OT_NAME_ID_INVALID) continue;
      const std::array<std::uint16_t, 1> ids{std::uint16_t(id)};
      auto name = names::name(*t, ids);
      if (!name) continue;
      // "Bold" followed by "BOLD" keeps only the first. The set is new for each collection member,
      // so another member may use the same style name.
      if (!taken.insert(names::lower_ascii(*name)).second) continue;
      std::vector<float> coords(axes.size());
      unsigned n = unsigned(coords.size());
      hb_ot_var_named_instance_get_design_coords(face, k, &n, coords.data());
      FaceEntry e{i, names->first, *name, {}};
      // Coordinates and axes match by position; the bound on n keeps out slots that HarfBuzz did
      // not fill.
      for (std::size_t a = 0; a < axes.size() && a < n; ++a) e.variations.push_back({axes[a].tag, coords[a]});
      instances.push_back(std::move(e));
    }
    // A static font, or one whose instances all lack a usable name, is offered once with no
    // variations, which means its default location.
    if (instances.empty()) {
      out.push_back(FaceEntry{i, std::move(names->first), std::move(names->second), {}});
    } else {
      for (auto& e : instances) out.push_back(std::move(e));
    }
  }
  return out;
}

std::uint32_t FontFace::glyph_for(char32_t ch) const { return tables_.glyph(ch).value_or(0); }

bool FontFace::covers(char32_t ch) const {
  if (is_placeholder()) return false;
  if (ch < 0x10000) {
    // One bit per character below U+10000: 1024 words of 64 bits. U+0041 is 65, so it sits in word
    // 1, bit 1.
    const auto& bits = coverage_.get([this] {
      std::array<std::uint64_t, 1024> b{};
      for (const auto& [c, g] : chars()) {
        // Stopping here is right only because chars() is sorted in ascending order.
        if (c >= 0x10000) break;
        if (g != 0) b[c / 64] |= std::uint64_t(1) << (c % 64);
      }
      return b;
    });
    return (bits[ch / 64] >> (ch % 64)) & 1;
  }
  // Characters above the bitmap are looked up each time. As in the bitmap, glyph 0 counts as not
  // covered.
  return glyph_for(ch) != 0;
}

std::vector<std::pair<char32_t, std::uint32_t>> FontFace::chars() const {
  hb_set_t* set = hb_set_create();
  hb_face_collect_unicodes(tables_.hb_face(), set);
  std::vector<std::pair<char32_t, std::uint32_t>> out;
  out.reserve(hb_set_get_population(set));
  // The invalid value tells hb_set_next to start at the smallest member; it then walks upwards,
  // which gives the sorted order covers() relies on.
  hb_codepoint_t c = HB_SET_VALUE_INVALID;
  while (hb_set_next(set, &c))
    if (auto g = tables_.glyph(c)) out.emplace_back(char32_t(c), *g);
  hb_set_destroy(set);
  return out;
}

double FontFace::advance(std::uint32_t glyph) const {
  // At 1000 units per em, a glyph number past the end of the font gets 500.
  if (glyph >= tables_.glyph_count()) return units_per_em_ * 0.5;
  return hb_font_get_glyph_h_advance(tables_.hb_font(), glyph);
}

bool FontFace::glyph_is_mark(std::uint32_t glyph) const {
  return hb_ot_layout_get_glyph_class(tables_.hb_face(), glyph) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
}

bool FontFace::restricted_licence() const {
  auto os2 = sfnt::read_os2(tables_.table(k_os2));
  // Bit 1 must be the only one set among bits 1 to 3: 0x0002 is restricted, while 0x0006 also
  // grants preview and print and is not. Without OS/2 the answer is false.
  return os2 && (os2->fs_type & 0x000E) == 0x0002;
}

bool FontFace::bitmap_only() const {
  auto os2 = sfnt::read_os2(tables_.table(k_os2));
  return os2 && (os2->fs_type & 0x0200) != 0;
}

const FontFace::EmBox& FontFace::em_box_cell() const {
  // The helper receives this face and must not ask it for em_box() or declared_em_box():
  // std::call_once deadlocks when re-entered on the same flag. The same holds for the other cells
  // and their helpers.
  return em_box_.get([this] {
    auto r = vertical::em_box(*this);
    return EmBox{r.box, r.derived};
  });
}

VBox FontFace::em_box() const { return em_box_cell().box; }

std::optional<VBox> FontFace::declared_em_box() const {
  const auto& e = em_box_cell();
  if (!e.derived) return std::nullopt;
  return e.box;
}

VBox FontFace::icf_box() const {
  return icf_box_.get([this] { return vertical::icf_box(*this); });
}

double FontFace::v_origin(std::uint32_t glyph) const { return vertical::VMetrics(*this).origin(glyph); }
double FontFace::v_advance(std::uint32_t glyph) const { return vertical::VMetrics(*this).advance(glyph); }

const std::pair<FontGroup, std::optional<std::string>>& FontFace::menu_group() const {
  return menu_group_.get([this] { return group::classify(tables_, family_); });
}

const FaceKind& FontFace::kind() const {
  return kind_.get([this] {
    FaceKind k = kind::read_kind(tables_, family_);
    // The outlines are examined only when the tables leave the class open; a verdict of neither
    // kind leaves it as other.
    if (k.font_class == FontClass::other) {
      const SerifVerdict v = has_serifs(*this);
      if (v == SerifVerdict::serif) k.font_class = FontClass::serif;
      else if (v == SerifVerdict::no_serif) k.font_class = FontClass::sans_serif;
    }
    return k;
  });
}

const std::optional<std::string>& FontFace::postscript_name() const {
  // The return type is spelled out because the two returns have different types, which deduction
  // would reject.
  return postscript_name_.get([this]() -> std::optional<std::string> {
    if (!variations_.empty()) return std::nullopt;
    static constexpr std::array<std::uint16_t, 1> ids{6};
    return names::name(tables_, ids);
  });
}

std::optional<std::chrono::system_clock::time_point> FontFace::added() const {
  if (source_.kind != FontSourceKind::installed && source_.kind != FontSourceKind::document) return std::nullopt;
  struct statx sx {};
  // With flags 0 a symbolic link is followed, so the times are those of its target.
  if (::statx(AT_FDCWD, source_.path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return std::nullopt;
  const struct statx_timestamp* ts = nullptr;
  // The mask says which fields were really filled in; not every file system records a creation
  // time.
  if (sx.stx_mask & STATX_BTIME) ts = &sx.stx_btime;
  else if (sx.stx_mask & STATX_MTIME) ts = &sx.stx_mtime;
  if (!ts) return std::nullopt;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(ts->tv_sec) +
                                                                      std::chrono::nanoseconds(ts->tv_nsec)));
}

namespace {

// Keyed by id rather than indexed by it: ids grow with every face made, registered or not, and the
// table must hold only the faces that were registered.
struct FaceTable {
  std::shared_mutex lock;
  std::unordered_map<std::uint32_t, SharedFace> faces;
};

FaceTable& face_table() {
  // Never destroyed: references must stay valid while other statics are torn down.
  static FaceTable* const table = new FaceTable;
  return *table;
}

}  // namespace

FaceRef FaceRef::of(const SharedFace& face) {
  VT_CHECK(face != nullptr, "FaceRef::of needs a face");
  FaceTable& table = face_table();
  const std::uint32_t id = face->id();
  {
    // Repeat calls for a registered face need only the shared lock.
    std::shared_lock read(table.lock);
    if (auto it = table.faces.find(id); it != table.faces.end()) return FaceRef(it->second.get());
  }
  std::unique_lock write(table.lock);
  // Another thread may have registered the id between the two locks; try_emplace then keeps that
  // entry. The pointer stays valid when the map grows, because the map holds shared pointers and
  // not the faces themselves.
  return FaceRef(table.faces.try_emplace(id, face).first->second.get());
}

std::size_t FaceRef::registered() {
  FaceTable& table = face_table();
  std::shared_lock read(table.lock);
  return table.faces.size();
}

}  // namespace vt::fonts
