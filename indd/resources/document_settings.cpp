// The document settings: the page setup of the preference object, the root's save records, users
// and label, page items' labels, the named grids and the grid an object applies. Every count is
// checked against the room its chunk gives before anything is read by it.
#include "indd/resources/document_settings.h"

#include <fmt/format.h>

#include "indd/document.h"

namespace vt::indd::model {

namespace settings {

namespace doc_settings {
constexpr std::uint32_t k_preference_class = 0x2202;
}  // namespace doc_settings

std::optional<std::uint32_t> preference_object(const database::Database& db) {
  // Index order decides when several objects have this class.
  for (const database::ClassEntry& e : db.classes())
    if (e.class_id == doc_settings::k_preference_class) return e.uid;
  return std::nullopt;
}

std::optional<LabelPlace> label_place(std::uint32_t class_id) {
  // `item_label` answers an empty label for a class not listed here and fetches no chunk for it.
  // For 0x6201 the record starts after six other bytes; for the other classes it starts at the
  // chunk's first byte.
  switch (class_id) {
    case 0x401: return LabelPlace{0x2C0B, 0};
    case 0x6201: return LabelPlace{0x6204, 6};
    case 0x1450C: case 0x145D8: return LabelPlace{0x14582, 0};
    case 0x14801: return LabelPlace{0x1480C, 0};
    case 0x14F01: return LabelPlace{0x14F03, 0};
    default: return std::nullopt;
  }
}

}  // namespace settings

namespace reader {

namespace doc_settings {

// The uid of the object that holds the save records, the users and the document's own label.
constexpr std::uint32_t k_root = 1;
constexpr std::uint32_t k_page_setup = 0x533;
constexpr std::uint32_t k_save_records = 0x1D8;
constexpr std::uint32_t k_users = 0xA443;
constexpr std::uint32_t k_root_label = 0x1630B;
constexpr std::uint32_t k_named_grid_class = 0xCD12;
constexpr std::uint32_t k_grid_name = 0xCD28;
constexpr std::uint32_t k_grid_data = 0xCD02;
constexpr std::uint32_t k_applied_grid = 0xCD32;
// Both bytes are the same, so the mark reads alike in either byte order.
constexpr std::uint16_t k_label_mark = 0x7B7B;

// The smallest save record and user, for the bounds on their counts.
constexpr std::size_t k_save_record_bytes = 25;
constexpr std::size_t k_user_bytes = 9;
constexpr std::size_t k_label_pair_bytes = 8;

// Leaves the enclosing function or lambda with the error, or else declares `out`. It makes two
// declarations, so each use needs its own name within a scope and a braced block.
#define VT_SETTINGS_TRY(out, expr)                       \
  auto out##_r = (expr);                                 \
  if (!out##_r) return std::unexpected(out##_r.error()); \
  auto out = std::move(*out##_r)
#define VT_SETTINGS_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())

/// Field offsets of one page-setup layout.
struct Layout {
  std::size_t width, height, facing, binding, bleed, intent;
};
// The last field read is the u32 at `intent`, so this layout needs 122 + 4 = 126 bytes and the
// newer one 142 + 4 = 146. `document_preferences` tests for these sizes, so changing an offset
// here can mean changing the test there.
constexpr Layout k_older{16, 24, 38, 44, 50, 122};
constexpr Layout k_newer{0, 8, 58, 64, 70, 142};

// The caller must have matched the size of `data` to the layout: `subspan` and the plain index at
// `facing` check nothing themselves.
Result<settings::DocumentPreferences> page_setup(std::span<const std::uint8_t> data, object::Encoding e, const Layout& at) {
  auto cursor = [&](std::size_t offset) { return object::Cursor(data.subspan(offset), e); };
  settings::DocumentPreferences p;
  {
    auto c = cursor(at.width);
    VT_SETTINGS_TRY(w, c.f64());
    p.page_width = w;
  }
  {
    auto c = cursor(at.height);
    VT_SETTINGS_TRY(h, c.f64());
    p.page_height = h;
  }
  // Only the value 2 counts as facing pages; any other byte gives false.
  p.facing_pages = data[at.facing] == 2;
  {
    auto c = cursor(at.binding);
    VT_SETTINGS_TRY(b, c.u16());
    p.page_binding = b;
  }
  {
    auto c = cursor(at.bleed);
    // Four doubles in a row in this order, so the older layout's bleed covers offsets 50 to 81.
    for (double* f : {&p.bleed_inside, &p.bleed_top, &p.bleed_outside, &p.bleed_bottom}) {
      VT_SETTINGS_TRY(v, c.f64());
      *f = v;
    }
  }
  {
    auto c = cursor(at.intent);
    VT_SETTINGS_TRY(i, c.u32());
    p.intent = i;
  }
  return p;
}

/// One save record: platform, value and version, the other fields stepped over.
Result<LastRecord> save_record(object::Cursor& c) {
  // Besides the version string a record takes at least 2 + 2 + 4 + 2 + 1 + 10 = 21 bytes. The
  // string's length varies, so the next record can be found only by reading this one to its end.
  LastRecord rec;
  VT_SETTINGS_TRY_VOID(c.skip(2));
  VT_SETTINGS_TRY(platform, c.u16());
  rec.platform = platform;
  VT_SETTINGS_TRY_VOID(c.skip(4));
  VT_SETTINGS_TRY(value, c.u16());
  rec.value = value;
  // The value is not used, but `flag()` cannot become a one-byte skip: in big-endian data it also
  // steps over the marker and remembers it for the string read next.
  VT_SETTINGS_TRY(flag, c.flag());
  (void)flag;
  VT_SETTINGS_TRY(version, c.string());
  rec.version = std::move(version);
  VT_SETTINGS_TRY_VOID(c.skip(10));
  return rec;
}

}  // namespace doc_settings

Result<std::optional<settings::DocumentPreferences>> Reader::document_preferences() {
  const auto owner = settings::preference_object(db());
  if (!owner) return std::nullopt;
  auto got = chunk(*owner, doc_settings::k_page_setup);
  if (!got) {
    // Fatal to the read, so the text says what could not be read.
    Error e = got.error();
    if (e.kind == Error::Kind::corrupt) e.message = fmt::format("document preferences unreadable: {}", e.message);
    return std::unexpected(std::move(e));
  }
  const auto& c = *got;
  if (!c) return std::nullopt;
  const std::size_t n = c->data.size();
  // 126 bytes is the older layout and 146 or more the newer. Sizes from 127 to 145 match neither,
  // and anything below 126 is too short for both; these give a warning and no preferences, not an
  // error.
  if (n != 126 && n < 146) {
    warn(fmt::format("document preferences of {} bytes are not known; left out", n));
    return std::nullopt;
  }
  VT_SETTINGS_TRY(p, doc_settings::page_setup(c->data, encoding(), n == 126 ? doc_settings::k_older : doc_settings::k_newer));
  // Only warns; the unknown code stays in the returned `page_binding`.
  if (p.page_binding > 1)
    warn(fmt::format("document preferences: page binding code {} is not known; left out", p.page_binding));
  return p;
}

std::optional<LastRecord> Reader::last_record() {
  auto c = chunk(doc_settings::k_root, doc_settings::k_save_records);
  if (!c || !*c) return std::nullopt;
  object::Cursor cur((*c)->data, encoding());
  auto count = cur.u32();
  // A chunk of 60 bytes can hold at most two records of 25, so a count of 3 is refused before the
  // loop starts.
  if (!count || *count == 0 || *count > (*c)->data.size() / doc_settings::k_save_record_bytes) return std::nullopt;
  std::optional<LastRecord> last;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto rec = doc_settings::save_record(cur);
    // One unreadable record discards the answer, even after good ones: the start of the following
    // record is then unknown, and so is which one is last.
    if (!rec) return std::nullopt;
    last = std::move(*rec);
  }
  return last;
}

std::optional<std::uint16_t> Reader::last_session_platform() {
  if (auto last = last_record()) return last->platform;
  return std::nullopt;
}

Result<std::vector<std::pair<std::uint8_t, std::string>>> Reader::users() {
  std::vector<std::pair<std::uint8_t, std::string>> out;
  VT_SETTINGS_TRY(c, chunk(doc_settings::k_root, doc_settings::k_users));
  // No chunk means no users. Unlike `last_record`, this function passes read errors on to the
  // caller.
  if (!c) return out;
  object::Cursor cur(c->data, encoding());
  VT_SETTINGS_TRY(n, cur.u32());
  if (n > c->data.size() / doc_settings::k_user_bytes) return std::unexpected(Error::corrupt(fmt::format("{} document users", n)));
  for (std::uint32_t i = 0; i < n; ++i) {
    VT_SETTINGS_TRY(flag, cur.flag());
    VT_SETTINGS_TRY(name, cur.string());
    // Read only to reach the next user, which starts right after it.
    VT_SETTINGS_TRY(tail, cur.u32());
    (void)tail;
    out.emplace_back(flag, std::move(name));
  }
  return out;
}

std::optional<std::uint8_t> Reader::users_script() {
  // Big-endian documents give no answer; the byte looked at below is taken from little-endian
  // records only.
  if (db().byte_order() != header::ByteOrder::little) return std::nullopt;
  auto c = chunk(doc_settings::k_root, doc_settings::k_users);
  if (!c || !*c) return std::nullopt;
  const std::span<const std::uint8_t> data = (*c)->data;
  object::Cursor cur(data, encoding());
  auto n = cur.u32();
  if (!n) return std::nullopt;
  std::optional<std::uint8_t> note;
  // The count needs no bound here, since nothing is reserved by it and the first failed read ends
  // the loop.
  for (std::uint32_t i = 0; i < *n; ++i) {
    if (!cur.flag()) return std::nullopt;
    // The spare byte after the name string's marker.
    const std::size_t at = cur.pos() + 1;
    // Peeks into `data` without moving the cursor, so the string read below still starts at its
    // header. Each user overwrites the value: the last one decides, and no users gives none.
    note = at < data.size() ? std::optional<std::uint8_t>(data[at]) : std::nullopt;
    if (!cur.string() || !cur.u32()) return std::nullopt;
  }
  return note;
}

Result<Label> Reader::label_at(object::Encoding encoding, std::span<const std::uint8_t> data, std::size_t start) {
  object::Cursor cur(data, encoding);
  VT_SETTINGS_TRY_VOID(cur.skip(start));
  VT_SETTINGS_TRY(mark, cur.u16());
  if (mark != doc_settings::k_label_mark) return std::unexpected(Error::corrupt("label of unknown layout"));
  VT_SETTINGS_TRY(n, cur.u32());
  // A pair is two names, so 100 bytes allow at most 12 pairs. The bound uses the whole chunk,
  // start offset included; the reads themselves catch a count that is still too high.
  if (n > data.size() / doc_settings::k_label_pair_bytes) return std::unexpected(Error::corrupt(fmt::format("{} label pairs", n)));
  Label out;
  for (std::uint32_t i = 0; i < n; ++i) {
    VT_SETTINGS_TRY(key, cur.name());
    VT_SETTINGS_TRY(value, cur.name());
    // Only the texts are kept; whether a key or value was marked as built in is dropped. Pairs
    // stay in file order, and equal keys are not merged.
    out.emplace_back(std::move(key.text), std::move(value.text));
  }
  return out;
}

Result<Label> Reader::label() {
  VT_SETTINGS_TRY(c, chunk(doc_settings::k_root, doc_settings::k_root_label));
  if (!c) return Label{};
  return label_at(encoding(), c->data, 0);
}

Result<Label> Reader::item_label(std::uint32_t uid, std::uint32_t class_id) {
  const auto place = settings::label_place(class_id);
  if (!place) return Label{};
  VT_SETTINGS_TRY(c, chunk(uid, place->tag));
  // A chunk that ends at or before the start offset is an empty label, not an error: six bytes for
  // a record starting at 6, or no bytes for one starting at 0.
  if (!c || c->data.size() <= place->start) return Label{};
  return label_at(encoding(), c->data, place->start);
}

std::vector<spread::NamedGrid> Reader::named_grids() {
  std::vector<spread::NamedGrid> out;
  for (const database::ClassEntry& e : db().classes()) {
    if (e.class_id != doc_settings::k_named_grid_class) continue;
    // The lambda confines the macro's early returns to one grid, so an unreadable grid costs a
    // warning and the loop goes on with the next.
    auto grid = [&]() -> Result<std::optional<spread::NamedGrid>> {
      VT_SETTINGS_TRY(name_chunk, chunk(e.uid, doc_settings::k_grid_name));
      if (!name_chunk) return std::nullopt;
      spread::NamedGrid g;
      g.uid = e.uid;
      object::Cursor cur(name_chunk->data, encoding());
      VT_SETTINGS_TRY(skipped, cur.u32());
      (void)skipped;
      VT_SETTINGS_TRY(flag, cur.flag());
      g.builtin = flag == 1;
      VT_SETTINGS_TRY(name, cur.string());
      g.name = std::move(name);
      VT_SETTINGS_TRY(data, chunk(e.uid, doc_settings::k_grid_data));
      // A grid without this chunk is still listed, with its name and a default `grid`.
      if (data) {
        object::Cursor gc(data->data, encoding());
        VT_SETTINGS_TRY(gd, spread::GridData::read(gc));
        g.grid = std::move(gd);
      }
      return g;
    }();
    // An error is warned about, while a grid without a name chunk is passed over silently.
    if (!grid)
      warn(fmt::format("named grid {} left out: {}", e.uid, grid.error().text()));
    else if (*grid)
      out.push_back(std::move(**grid));
  }
  return out;
}

Result<style::AppliedGrid> Reader::applied_named_grid(std::uint32_t uid) {
  using Kind = style::AppliedGrid::Kind;
  VT_SETTINGS_TRY(c, chunk(uid, doc_settings::k_applied_grid));
  if (!c) return style::AppliedGrid{Kind::none, 0};
  // Three cases are kept apart: no chunk is `none`, a chunk too short for its code is
  // `default_grid`, and from two bytes on the code decides.
  if (c->data.size() < 2) return style::AppliedGrid{Kind::default_grid, 0};
  object::Cursor cur(c->data, encoding());
  VT_SETTINGS_TRY(code, cur.u16());
  if (code == 0) return style::AppliedGrid{Kind::none, 0};
  // Code 1 needs the u16 and a u32 uid, six bytes in all. With fewer, or with any other nonzero
  // code, the answer is the default grid.
  if (code != 1 || c->data.size() < 6) return style::AppliedGrid{Kind::default_grid, 0};
  VT_SETTINGS_TRY(grid, cur.u32());
  return style::AppliedGrid{Kind::grid, grid};
}

#undef VT_SETTINGS_TRY
#undef VT_SETTINGS_TRY_VOID

}  // namespace reader

}  // namespace vt::indd::model
