/*
 * Finds a document's preference object and runs the preference steps over it, and supplies the
 * small field readers those steps decode with. `Reader::prefs` creates one `Build`, which carries
 * the chunk source, the last save record's flag and the growing result from step to step. A step
 * that returns an error ends the run and the partial result is discarded, whereas a step that
 * calls `left_out` has only warned and the run goes on. The field readers likewise keep two kinds
 * of failure apart: an empty optional means the value is omitted, an error is passed up to the
 * caller.
 */
#include "indd/prefs/reader.h"

#include <cassert>

#include <fmt/format.h>

#include "base/ascii.h"
#include "indd/prefs/values.h"

namespace vt::indd::model {

namespace prefs {

namespace {

// subspan with an offset past the end is undefined, so such an offset becomes empty data and the
// cursor then reports the end of data itself.
Data data_from(Data d, std::size_t offset) { return offset <= d.size() ? d.subspan(offset) : Data{}; }

// `need` is the length the data must have in full, offset plus 4: the u32 at 8 needs 12 bytes, and
// 11 give nothing.
std::optional<std::uint32_t> u32_when_long(Data d, std::size_t at, std::size_t need, object::Encoding e) {
  if (d.size() < need) return std::nullopt;
  object::Cursor c(d.subspan(at), e);
  auto v = c.u32();
  return v ? std::optional(*v) : std::nullopt;
}

}  // namespace

bool xml_name(std::string_view name) {
  // Must come first, as front() on an empty view is undefined.
  if (name.empty()) return false;
  const auto letter = [](char ch) { return base::ascii_letter(ch) || ch == '_'; };
  if (!letter(name.front())) return false;
  for (const char ch : name)
    if (!letter(ch) && !base::ascii_digit(ch) && ch != '-' && ch != '.') return false;
  return true;
}

void push_value(std::vector<PrefValue>& values, std::string_view element, std::string_view name, std::string text) {
  assert(xml_name(element) && xml_name(name));
  values.push_back({element, name, std::move(text)});
}

Flag flag_at(Data d, std::size_t index) {
  if (index >= d.size()) return std::nullopt;
  // Looser than `byte_bool_at`: a byte of 2 is "true" here and nothing there.
  return bool_text(d[index] != 0);
}

Result<double> f64_at(Data d, std::size_t offset, object::Encoding e) {
  object::Cursor c(data_from(d, offset), e);
  return c.f64();
}

Result<std::int32_t> i32_at(Data d, std::size_t offset, object::Encoding e) {
  object::Cursor c(data_from(d, offset), e);
  auto v = c.u32();
  if (!v) return std::unexpected(v.error());
  return static_cast<std::int32_t>(*v);
}

std::optional<std::uint32_t> u32_at_8(Data d, object::Encoding e) { return u32_when_long(d, 8, 12, e); }
std::optional<std::uint32_t> u32_at_12(Data d, object::Encoding e) { return u32_when_long(d, 12, 16, e); }
std::optional<std::uint32_t> u32_at_20(Data d, object::Encoding e) { return u32_when_long(d, 20, 24, e); }

std::optional<std::uint8_t> byte_at_116(Data d) {
  // Byte 116 is the 117th, so 117 is the shortest length that holds it.
  if (d.size() < 117) return std::nullopt;
  return d[116];
}

bool u16_is_one(Data d, object::Encoding e) {
  object::Cursor c(d, e);
  auto v = c.u16();
  // A read that fails counts as "not one"; the caller cannot tell short data from another value.
  return v && *v == 1;
}

bool record_flag(const reader::LastRecord& record) { return record.value == 0x0101; }

std::optional<std::pair<double, std::uint32_t>> f64_u32_at_28(Data d, object::Encoding e) {
  // 28 + 8 for the float + 4 for the integer = 40.
  if (d.size() < 40) return std::nullopt;
  object::Cursor c(d.subspan(28), e);
  auto f = c.f64();
  auto u = c.u32();
  if (!f || !u) return std::nullopt;
  return std::pair{*f, *u};
}

std::optional<std::tuple<double, bool, double>> f64_flag_f64_at_4(Data d, object::Encoding e) {
  if (d.size() < 20) return std::nullopt;
  // Two cursors because the fields are of separate kinds: the u16 at 2 to 3, and the floats at 4
  // to 11 and 12 to 19, which makes 20 bytes the minimum.
  object::Cursor flag(d.subspan(2), e), floats(d.subspan(4), e);
  auto one = flag.u16();
  auto first = floats.f64();
  auto second = floats.f64();
  if (!one || !first || !second) return std::nullopt;
  return std::tuple{*first, *one == 1, *second};
}

std::optional<std::array<std::uint32_t, 3>> u32_triple_at_8(Data d, object::Encoding e) {
  if (d.size() < 20) return std::nullopt;
  object::Cursor c(d.subspan(8), e);
  std::array<std::uint32_t, 3> t{};
  for (std::uint32_t& v : t) {
    auto r = c.u32();
    if (!r) return std::nullopt;
    v = *r;
  }
  return t;
}

Result<void> u32_triples(object::Cursor& c, std::vector<std::array<std::uint32_t, 3>>& out) {
  if (auto s = c.skip(8); !s) return s;
  auto count = c.u32();
  if (!count) return std::unexpected(count.error());
  // The count is not used to reserve memory, so an oversized one simply runs into the end of the
  // data. With a count of 3 and 30 bytes left, two triples are appended, the third fails after two
  // integers, and the two stay in `out` beside the error.
  for (std::uint32_t i = 0; i < *count; ++i) {
    std::array<std::uint32_t, 3> t{};
    for (std::uint32_t& v : t) {
      auto r = c.u32();
      if (!r) return std::unexpected(r.error());
      v = *r;
    }
    out.push_back(t);
  }
  return {};
}

Flag byte_bool_at(Data d, std::size_t index) {
  if (index >= d.size() || d[index] > 1) return std::nullopt;
  return bool_text(d[index] == 1);
}

Flag first_byte_bool(Data d) { return byte_bool_at(d, 0); }

Result<GridEntry> grid_record(object::Cursor& c, std::string_view element) {
  auto grid = spread::GridData::read(c);
  if (!grid) return std::unexpected(grid.error());
  GridEntry g{element, std::move(*grid), std::nullopt};
  // For any other element the cursor stops right after the grid and `number` stays empty; reading
  // on would eat into the next field.
  if (element == "StoryGridDataInformation") {
    if (auto dropped = c.u32(); !dropped) return std::unexpected(dropped.error());
    auto n = c.f64();
    if (!n) return std::unexpected(n.error());
    g.number = *n;
  }
  return g;
}

Result<std::array<double, 4>> four_floats_after_name(object::Cursor& c) {
  // The dropped fields are still read one by one, since the floats start only where the name and
  // the 4 bytes after it end.
  if (auto u = c.u32(); !u) return std::unexpected(u.error());
  if (auto n = flagged(c); !n) return std::unexpected(n.error());
  if (auto s = c.skip(4); !s) return std::unexpected(s.error());
  std::array<double, 4> out{};
  for (double& v : out) {
    auto f = c.f64();
    if (!f) return std::unexpected(f.error());
    v = *f;
  }
  return out;
}

// Three outcomes to keep apart: an error when the lookup fails, the fallback when the chunk is
// absent, and an empty Flag when it is there but malformed, so a bad chunk does not pass for the
// default.
Result<Flag> Build::bool_chunk(std::uint32_t tag, bool fallback) {
  auto c = chunk(tag);
  if (!c) return std::unexpected(c.error());
  if (!*c) return Flag(bool_text(fallback));
  if ((*c)->data.size() != 2) return Flag{};
  object::Cursor cur((*c)->data, encoding());
  auto v = cur.u16();
  if (!v) return std::unexpected(v.error());
  if (*v > 1) return Flag{};
  return Flag(bool_text(*v == 1));
}

// Only warns. Entries already appended to `out` stay, so a caller must collect a record aside
// first, as `print_step` does.
void Build::left_out(std::string_view element) { reader.warn(fmt::format("{} could not be read; left out", element)); }

void Build::push_ui_color(std::uint32_t flag, std::uint32_t color_uid, std::string_view element,
                          std::string_view name) {
  if (flag != 1) return;
  auto rgb = reader.ui_color(color_uid);
  // The first test catches a failed lookup, the second a lookup that found no colour; both write
  // nothing.
  if (!rgb || !*rgb) return;
  assert(xml_name(element) && xml_name(name));
  out.ui_colors.push_back({element, name, {(*rgb)->red, (*rgb)->green, (*rgb)->blue}});
}

std::optional<bool> last_record_flag(reader::Reader& r) {
  auto last = r.last_record();
  if (!last) return std::nullopt;
  return record_flag(*last);
}

}  // namespace prefs

namespace reader {

Result<prefs::Prefs> Reader::prefs(std::uint32_t major_version, std::uint32_t minor_version) {
  if (major_version < prefs::k_first_major) return prefs::Prefs::empty();
  // Big-endian documents' preference objects are not read.
  if (encoding().byte_order != header::ByteOrder::little) return prefs::Prefs::empty();
  std::optional<std::uint32_t> uid;
  // The first entry of the class wins; later ones are not looked at.
  for (const database::ClassEntry& e : db().classes())
    if (e.class_id == prefs::k_prefs_class) {
      uid = e.uid;
      break;
    }
  if (!uid) return prefs::Prefs::empty();

  prefs::Build b(*this, *uid, major_version, minor_version);
  // Set before the steps run, because `print_step` compares it with false and an unset flag would
  // leave its mark type unchanged.
  b.last_flag = prefs::last_record_flag(*this);
  for (auto step : {prefs::colour_units, prefs::switches, prefs::wrap_text, prefs::margins_xml, prefs::later_steps}) {
    if (auto r = step(b); !r) return std::unexpected(r.error());
  }
  // Has to follow the loop: the margins step fills `anchor_chunk`, and before it has run the
  // defaults would be taken even if the chunk exists.
  b.out.anchor = b.anchor_chunk ? style::AnchorSettings::read(encoding(), b.anchor_chunk->data)
                                : style::AnchorSettings::defaults();
  if (auto r = prefs::option_steps(b); !r) return std::unexpected(r.error());
  // `out` is a member of `b`, so a plain return would copy it; the move is needed to hand the
  // lists over.
  return std::move(b.out);
}

}  // namespace reader

}  // namespace vt::indd::model
