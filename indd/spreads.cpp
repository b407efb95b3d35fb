// Spreads and master spreads, pages, guides, layers, sections, the layout grid, and each page's
// margins and columns resolved through its chain of masters.
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "indd/document.h"
#include "indd/reader.h"

namespace vt::indd::model {

namespace {

// Builds spreads, pages, guides, layers and sections from object chunks, then settles which
// margins and columns apply to each page. Reader::spread walks the containers of a spread and
// sends each child, by class, to page, guide or page_item. Pages come out with margins and columns
// as stored, each with its own mark. resolve_page_layout is a separate pass that overwrites them,
// so it needs the full lists of spreads and masters first. Absent optional chunks leave fields at
// their initial values, while absent required ones return an error.
#define VT_TRY(out, expr)                                \
  auto out##_r = (expr);                                 \
  if (!out##_r) return std::unexpected(out##_r.error()); \
  auto out = std::move(*out##_r)
// For calls whose success value is not needed. r_ lives only inside the if, so this can be
// repeated in one block, whereas VT_TRY declares its names in the enclosing block and needs a
// fresh one each time.
#define VT_TRY_VOID(expr)                     \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())

Error no_chunk(std::uint32_t uid, std::uint32_t tag) { return Error::corrupt(fmt::format("object {} has no chunk {:#x}", uid, tag)); }

// A cursor over a chunk from `at` on; the caller has checked the length.
object::Cursor cursor_at(const reader::SharedChunk& c, object::Encoding e, std::size_t at) {
  // The clamp turns an offset past the end into an empty cursor, where subspan alone would have
  // its precondition broken.
  return object::Cursor(c.data.subspan(std::min(at, c.data.size())), e);
}

}  // namespace

namespace spread {

Result<GridData> GridData::read(object::Cursor& c) {
  GridData g;
  VT_TRY(family, c.u32());
  g.font_family = family;
  VT_TRY(style, c.name());
  g.font_style = style.idml();
  // The pointers are listed in stored order. Swapping two of them would still compile and read,
  // but would exchange the values.
  for (double* f : {&g.point_size, &g.character_aki, &g.line_aki, &g.horizontal_scale, &g.vertical_scale}) {
    VT_TRY(v, c.f64());
    *f = v;
  }
  for (std::int32_t& a : g.alignment) {
    VT_TRY(v, c.u32());
    a = static_cast<std::int32_t>(v);
  }
  return g;
}

bool known_page_number_style(std::uint32_t code) {
  switch (code) {
    case 0x4C12: case 0x4C13: case 0x4C15: case 0x4C16: case 0x4C17: case 0x4C19: case 0x4C1A: return true;
    default: return false;
  }
}

// Returns indices into s.pages, not pages. Pages stored with tx 612 and 0 give {1, 0}, and pages
// with equal positions keep their stored order.
std::vector<std::size_t> left_to_right(const Spread& s) {
  std::vector<std::size_t> order(s.pages.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The total order of IEEE doubles: NaN positions sort deterministically, never undefined.
  auto key = [&](std::size_t i) {
    const auto bits = std::bit_cast<std::int64_t>(s.pages[i].transform.tx);
    // As signed integers, the bits of negative doubles run backwards, so that -1.0 would sort
    // before -2.0. Flipping all bits but the sign reverses them, which puts -2.0 before -1.0 and
    // -0.0 just before 0.0; positive values already sort correctly.
    return bits < 0 ? bits ^ INT64_MAX : bits;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  return order;
}

namespace {

// Holds just what the resolution needs. It serves both for the pages of the masters and for the
// page being resolved.
struct MasterPage {
  std::optional<std::uint32_t> master;
  std::optional<Margins> margins;
  std::optional<Columns> columns;
};

using MasterMap = std::map<std::uint32_t, std::vector<MasterPage>>;

// The page's own marked value, else the first present one down its chain of masters (at most
// `k_max_master_depth` levels, each master visited once), else its own unmarked value.
template <class T>
std::optional<T> effective(const MasterMap& masters, const MasterPage& page, std::optional<T> MasterPage::*field,
                           std::size_t k) {
  const MasterPage* at = &page;
  // Pages are told apart by address. The starting page is the caller's copy, not the one in the
  // map, so a master page whose chain leads back to itself is met once more through the map before
  // the loop stops.
  std::set<const MasterPage*> seen{at};
  std::vector<const MasterPage*> chain{at};
  for (int depth = 0;; ++depth) {
    const auto& own = at->*field;
    // A value that is present but not marked does not end the search; it stays in the chain as a
    // fallback.
    if (own && own->own) return own;
    // The depth is tested after the value, so the last page reached still gets to answer.
    if (depth >= k_max_master_depth || !at->master) break;
    const auto m = masters.find(*at->master);
    if (m == masters.end()) break;
    const MasterPage* next = nullptr;
    // A master with a single page serves every position. Otherwise the page at the same place from
    // the left is used: with a two-page master, k = 1 takes its second page, and k = 2 finds none
    // and ends the chain.
    if (m->second.size() == 1) next = &m->second.front();
    else if (k < m->second.size()) next = &m->second[k];
    if (next == nullptr || !seen.insert(next).second) break;
    chain.push_back(next);
    at = next;
  }
  // Nothing marked down the chain: the deepest level with a value of its own answers, as each
  // level falls back to its own value when the one below it gives nothing.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if ((*it)->*field) return (*it)->*field;
  return std::nullopt;
}

}  // namespace

Result<void> resolve_page_layout(std::vector<Spread>& spreads, std::vector<Spread>& masters) {
  // Margins and columns are copied out before anything is changed. The loop below also rewrites
  // the masters, and without the copy a master already resolved would pass inherited values on as
  // if they were its own.
  MasterMap map;
  for (const Spread& m : masters) {
    std::vector<MasterPage> pages;
    for (const std::size_t i : left_to_right(m)) {
      const Page& p = m.pages[i];
      pages.push_back({p.applied_master, p.margins, p.columns});
    }
    // emplace keeps the first master if two share a uid.
    map.emplace(m.uid, std::move(pages));
  }
  for (auto* list : {&spreads, &masters})
    for (Spread& s : *list) {
      const auto order = left_to_right(s);
      for (std::size_t k = 0; k < order.size(); ++k) {
        // k counts from the left, as in the map, while order[k] is the place in storage. Indexing
        // pages by k would pair a page with the wrong side of its master when the two orders
        // differ.
        Page& p = s.pages[order[k]];
        const MasterPage entry{p.applied_master, p.margins, p.columns};
        // The two fields are resolved separately, so a page may keep its own margins and take its
        // columns from a master.
        p.margins = effective(map, entry, &MasterPage::margins, k);
        p.columns = effective(map, entry, &MasterPage::columns, k);
      }
    }
  return {};
}

}  // namespace spread

namespace reader {

// Uid 0 gives no colour, 1 a PageColor as first constructed, and a uid for which ui_color finds
// nothing the kind unreadable. Only a failed lookup is returned as an error.
Result<std::optional<spread::PageColor>> Reader::ui_color_ref(std::uint32_t uid) {
  if (uid == 0) return std::nullopt;
  spread::PageColor out;
  if (uid == 1) return out;
  VT_TRY(c, ui_color(uid));
  if (c) {
    out.kind = spread::PageColor::Kind::rgb;
    out.rgb = {c->red, c->green, c->blue};
  } else {
    out.kind = spread::PageColor::Kind::unreadable;
  }
  return out;
}

Result<spread::Page> Reader::page(std::uint32_t uid) {
  spread::Page p;
  p.uid = uid;
  const auto e = encoding();
  // Tries chunk a, then b. The second is tried only when the first is absent, not when reading it
  // fails. With neither present the page fails, which makes the transform and the bounds required.
  auto first_of = [&](std::uint32_t a, std::uint32_t b) -> Result<SharedChunk> {
    VT_TRY(ca, chunk(uid, a));
    if (ca) return *ca;
    VT_TRY(cb, chunk(uid, b));
    if (cb) return *cb;
    return std::unexpected(no_chunk(uid, b));
  };
  {
    VT_TRY(t, first_of(0x5CC, 0x151));
    object::Cursor c(t.data, e);
    VT_TRY(m, item::Matrix::read(c));
    p.transform = m;
  }
  {
    VT_TRY(b, first_of(0x5DD, 0x154));
    object::Cursor c(b.data, e);
    for (double& f : p.bounds) {
      VT_TRY(v, c.f64());
      f = v;
    }
  }
  {
    VT_TRY(m, chunk(uid, 0x140F));
    if (m) {
      object::Cursor c(m->data, e);
      VT_TRY(master, c.u32());
      if (master != 0) p.applied_master = master;
      VT_TRY_VOID(c.skip(2));
      // The matrix is optional: a record that ends after the u32 and the two skipped bytes gives a
      // master without a transform.
      if (c.remaining() > 0) {
        VT_TRY(t, item::Matrix::read(c));
        p.master_transform = t;
      }
    }
  }
  {
    VT_TRY(m, chunk(uid, 0x51A));
    // Four doubles and a u16 take 34 bytes. A shorter chunk leaves the margins empty, so that the
    // chain of masters can supply them.
    if (m && m->data.size() > 33) {
      object::Cursor c(m->data, e);
      spread::Margins g;
      for (double* f : {&g.left, &g.top, &g.right, &g.bottom}) {
        VT_TRY(v, c.f64());
        *f = v;
      }
      VT_TRY(own, c.u16());
      // This mark makes effective stop at the value; without it the value is only a fallback.
      g.own = own == 1;
      p.margins = g;
    }
  }
  {
    VT_TRY(m, chunk(uid, 0x528));
    if (m) {
      object::Cursor c(m->data, e);
      VT_TRY(n, c.u32());
      const auto count = static_cast<std::int32_t>(n);
      // Read as signed, 0xFFFFFFFF becomes -1 and is refused. The other limit keeps the reserve in
      // proportion to the chunk: 100 bytes allow at most 12 positions.
      if (count < 0 || static_cast<std::size_t>(count) > m->data.size() / 8)
        return std::unexpected(Error::corrupt(fmt::format("page {}: {} column positions", uid, count)));
      spread::Columns cols;
      cols.positions.reserve(static_cast<std::size_t>(count));
      for (std::int32_t i = 0; i < count; ++i) {
        VT_TRY(v, c.f64());
        cols.positions.push_back(v);
      }
      VT_TRY(gutter, c.f64());
      cols.gutter = gutter;
      VT_TRY(own, c.u16());
      cols.own = own == 1;
      // The last two u16 are optional, so a chunk that ends after the own mark is still accepted,
      // with no direction read.
      if (c.remaining() >= 4) {
        VT_TRY(skip, c.u16());
        (void)skip;
        VT_TRY(dir, c.u16());
        cols.direction = dir;
      }
      p.columns = std::move(cols);
    }
  }
  {
    VT_TRY(g, chunk(uid, 0xCD02));
    if (g) {
      object::Cursor c(g->data, e);
      VT_TRY(grid, spread::GridData::read(c));
      p.layout_grid = std::move(grid);
    }
  }
  {
    VT_TRY(o, chunk(uid, 0x1404));
    // When the first word is zero the lists are not parsed at all and the overrides stay empty.
    if (o && o->data.size() >= 4 && header::read_u32(db().byte_order(), o->data, 0) != 0) {
      auto c = cursor_at(*o, e, 4);
      VT_TRY(a, c.u32_list());
      VT_TRY(b, c.u32_list());
      // The lists are paired by index and the surplus of the longer one is dropped: three and two
      // uids give two pairs.
      for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) p.overrides.emplace_back(a[i], b[i]);
    }
  }
  {
    VT_TRY(g, chunk(uid, 0xCD04));
    if (g && g->data.size() >= 4) p.grid_starting_point = header::read_u32(db().byte_order(), g->data, 0);
    // The chunk may stop after its first word: four bytes give only the starting point, six the
    // flag as well.
    if (g && g->data.size() >= 6) {
      auto c = cursor_at(*g, e, 4);
      VT_TRY(v, c.u16());
      p.use_master_grid = v != 0;
    }
    VT_TRY(l, chunk(uid, 0x563));
    if (l && l->data.size() >= 8) p.layout_rule = header::read_u32(db().byte_order(), l->data, 4);
  }
  {
    VT_TRY(pc, chunk(uid, 0x5FF));
    if (pc && pc->data.size() >= 4) {
      VT_TRY(color, ui_color_ref(header::read_u32(db().byte_order(), pc->data, 0)));
      // A stored 0 becomes the kind nothing, while a missing chunk leaves p.color untouched, so
      // the two cases are handled apart.
      p.color = color ? *color : spread::PageColor{.kind = spread::PageColor::Kind::nothing, .rgb = {}};
    }
  }
  return p;
}

Result<std::optional<spread::Guide>> Reader::guide(std::uint32_t uid, std::uint32_t layer) {
  VT_TRY(rec, chunk(uid, 0x3308));
  if (!rec) return std::nullopt;
  const std::size_t n = rec->data.size();
  // Records of 40 bytes and of 52 or more are accepted. Lengths below 40 or from 41 to 51 cost
  // only this guide, with a warning, and not the spread.
  if (n != 40 && n < 52) {
    warn(fmt::format("guide {}: guide record of {} bytes is not known; left out", uid, n));
    return std::nullopt;
  }
  spread::Guide g;
  g.uid = uid;
  g.layer = layer;
  object::Cursor c(rec->data, encoding());
  VT_TRY(loc, c.f64());
  g.location = loc;
  VT_TRY(page, c.u32());
  g.page = page;
  VT_TRY(hor, c.u16());
  g.horizontal = hor == 1;
  VT_TRY(vt, c.f64());
  g.view_threshold = vt;
  VT_TRY(col, c.u32());
  g.color_code = static_cast<std::int32_t>(col);
  VT_TRY(fit, c.u16());
  g.fit_to_page = fit == 1;
  // The longer form adds a u32 and a double at offset 40, and 40 + 4 + 8 = 52.
  if (n >= 52) {
    auto t = cursor_at(*rec, encoding(), 40);
    VT_TRY(type, t.u32());
    g.guide_type = static_cast<std::int32_t>(type);
    VT_TRY(zone, t.f64());
    g.guide_zone = zone;
  }
  VT_TRY(lk, chunk(uid, 0x2C2D));
  // A missing or short chunk means not locked, as does any value other than 1.
  g.locked = lk && lk->data.size() >= 4 && header::read_u32(db().byte_order(), lk->data, 0) == 1;
  VT_TRY(ov, chunk(uid, 0x1424));
  if (ov) {
    object::Cursor o(ov->data, encoding());
    VT_TRY(head, o.u32());
    VT_TRY(list, o.u32_list());
    g.overridden = std::make_pair(static_cast<std::int32_t>(head), std::move(list));
  }
  return g;
}

Result<std::optional<spread::LayerSettings>> Reader::layer_settings(std::span<const std::uint8_t> record) {
  const bool little = db().byte_order() == header::ByteOrder::little;
  // The name starts at byte 19 and must have four bytes there. A record that does not match gives
  // no settings instead of an error, so the layer itself is still read.
  if (record.size() < 23 || !little || record[19] != 2) return std::nullopt;
  const auto e = encoding();
  object::Cursor c(record.subspan(19), e);
  // The name is read only to move past it: its length varies, and the wrap flag comes right after
  // it.
  VT_TRY(name, c.string());
  (void)name;
  VT_TRY(wrap, c.u16());
  spread::LayerSettings s;
  s.ignore_wrap = wrap != 0;
  // Opens a new cursor for each fixed offset, independent of the one that read the name. The
  // highest offset used is 14, well inside the 23 bytes checked above.
  auto u16_at = [&](std::size_t at) -> Result<std::uint16_t> {
    object::Cursor f(record.subspan(at), e);
    return f.u16();
  };
  VT_TRY(color, ui_color(header::read_u32(db().byte_order(), record, 10)));
  // If no colour is found, s.color is left alone and the other settings are still filled in.
  if (color) s.color = spread::Rgb{color->red, color->green, color->blue};
  VT_TRY(printable, u16_at(4));
  VT_TRY(guides, u16_at(6));
  VT_TRY(ui, u16_at(14));
  s.printable = printable != 0;
  s.lock_guides = guides != 0;
  s.ui = ui != 0;
  return s;
}

Result<spread::Layer> Reader::layer(std::uint32_t uid, bool first) {
  VT_TRY(rec, chunk(uid, 0x304));
  if (!rec) return std::unexpected(no_chunk(uid, 0x304));
  spread::Layer l;
  l.uid = uid;
  l.first = first;
  object::Cursor c(rec->data, encoding());
  VT_TRY(locked, c.u16());
  VT_TRY(visible, c.u16());
  // Two u16 and 14 skipped bytes come to 18, the offset from which find_string searches below.
  VT_TRY_VOID(c.skip(14));
  l.locked = locked != 0;
  l.visible = visible != 0;
  const bool little = db().byte_order() == header::ByteOrder::little;
  // The same test of byte 19 as in layer_settings, but with a lower minimum size, so a record can
  // pass here and still have no settings.
  if (rec->data.size() >= 20 && little && rec->data[19] == 2) {
    auto s = cursor_at(*rec, encoding(), 19);
    VT_TRY(name, s.string());
    l.name = std::move(name);
  } else {
    // A name that cannot be found becomes an empty string; the layer is not refused for it.
    l.name = strings::find_string(encoding(), rec->data, 18).value_or(std::string());
  }
  VT_TRY(settings, layer_settings(rec->data));
  l.settings = settings;
  return l;
}

Result<spread::Section> Reader::section(std::uint32_t uid) {
  spread::Section s;
  s.uid = uid;
  VT_TRY(rec, chunk(uid, 0x4C02));
  if (rec) {
    object::Cursor c(rec->data, encoding());
    // The head is all or nothing; a broken tail keeps what was read before it.
    auto head = [&]() -> Result<spread::Section> {
      // Works on a copy, so a head that breaks halfway leaves s with nothing but its uid. VT_TRY
      // returns from the lambda here, not from section, which keeps the failure local. The cursor
      // is captured by reference and so stands at the tail afterwards.
      spread::Section h = s;
      VT_TRY(a, c.u8());
      (void)a;
      VT_TRY(prefix, c.string());
      VT_TRY(b, c.u8());
      (void)b;
      VT_TRY(marker, c.string());
      VT_TRY(start, c.u32());
      VT_TRY(number, c.u32());
      VT_TRY(style, c.u32());
      VT_TRY(cont, c.u32());
      h.prefix = std::move(prefix);
      h.marker = std::move(marker);
      // A zero leaves start_page unset instead of storing uid 0.
      if (start != 0) h.start_page = start;
      h.page_number_start = number;
      h.page_number_style = style;
      h.continue_numbering = cont != 0;
      return h;
    }();
    if (head) {
      s = std::move(*head);
      auto skipped = c.u16();
      // If the skipped u16 is missing, its error is passed on, so one test of include covers both
      // reads.
      auto include = skipped ? c.u16() : Result<std::uint16_t>(std::unexpected(skipped.error()));
      if (include) {
        s.include_prefix = *include != 0;
        auto alt = c.name();
        if (alt) s.alternate_layout = std::move(*alt);
      }
    }
  }
  // Also runs when no head was read, on the style a new Section starts with. An unknown code gives
  // a warning, not an error.
  if (!spread::known_page_number_style(s.page_number_style))
    warn(fmt::format("section {}: page number style {:#x} is not known; left out", uid, s.page_number_style));
  return s;
}

Result<spread::Spread> Reader::spread(std::uint32_t uid) {
  spread::Spread s;
  s.uid = uid;
  const auto e = encoding();
  const auto order = db().byte_order();
  {
    VT_TRY(t, chunk(uid, 0x56E));
    if (t) {
      object::Cursor c(t->data, e);
      VT_TRY(m, item::Matrix::read(c));
      s.transform = m;
    }
    VT_TRY(b, chunk(uid, 0x1B8));
    if (b) {
      object::Cursor c(b->data, e);
      VT_TRY(v, c.u32());
      s.binding_location = v;
    }
    VT_TRY(n, chunk(uid, 0x1402));
    if (n) {
      object::Cursor c(n->data, e);
      VT_TRY(a, c.u8());
      (void)a;
      VT_TRY(prefix, c.string());
      VT_TRY(b2, c.u8());
      (void)b2;
      VT_TRY(base, c.string());
      s.names = std::make_pair(std::move(prefix), std::move(base));
    }
  }
  {
    VT_TRY(lc, chunk(uid, 0x503));
    // The chunk is fetched only to tell a missing list from an empty one; the uids themselves come
    // from children.
    if (!lc) return std::unexpected(no_chunk(uid, 0x503));
    VT_TRY(containers, children(uid, 0x503));
    for (const std::uint32_t container : containers) {
      VT_TRY(lr, chunk(container, 0x302));
      // A container without a layer record passes 0 as the layer of its guides and items.
      std::uint32_t layer = 0;
      if (lr) {
        object::Cursor c(lr->data, e);
        VT_TRY(v, c.u32());
        layer = v;
      }
      VT_TRY(kids, children(container, 0x303));
      for (const std::uint32_t child : kids) {
        const auto cls = class_of(child);
        // A page or guide that returns an error fails the whole spread. A guide that comes back
        // empty and a child that page_item does not turn into an item are passed over.
        if (cls == 0x50Fu) {
          VT_TRY(p, page(child));
          s.pages.push_back(std::move(p));
        } else if (cls == 0x3301u) {
          VT_TRY(g, guide(child, layer));
          if (g) s.guides.push_back(std::move(*g));
        } else if (auto it = page_item(child, layer)) {
          s.items.push_back(std::move(*it));
        }
      }
    }
  }
  {
    // Must come after the walk over the containers, since the entries are matched against the
    // pages already in s.pages.
    VT_TRY(tab, chunk(uid, 0x14580));
    if (tab) {
      object::Cursor c(tab->data, e);
      VT_TRY(count, c.u32());
      // Each entry takes at least 8 bytes, so the count cannot make the loop outrun the chunk.
      for (std::uint32_t i = 0; i < count && static_cast<std::int32_t>(count) > 0; ++i) {
        VT_TRY(page_uid, c.u32());
        VT_TRY(list, c.u32_list());
        // Only the first page with this uid takes the list, which is moved, so the break also
        // keeps it from being used again. An entry for an unknown page is read and dropped.
        for (spread::Page& p : s.pages)
          if (p.uid == page_uid) {
            p.tab_order = std::move(list);
            break;
          }
      }
    }
  }
  {
    VT_TRY(f, chunk(uid, 0x10833));
    if (f && f->data.size() >= 28) {
      auto c = cursor_at(*f, e, 20);
      VT_TRY(g, c.f64());
      s.gradient_resolution = g;
    }
    if (f && f->data.size() >= 36) {
      auto c = cursor_at(*f, e, 28);
      VT_TRY(l, c.f64());
      s.line_art_resolution = l;
      // Set only when both values were read, as 36 bytes cover the two doubles at 20 and 28. With
      // 28 to 35 bytes the gradient value is stored and this stays unset.
      s.flattener_resolutions = true;
    }
    VT_TRY(tr, chunk(uid, 0x2050C));
    // Takes the words at offsets 0 and 8 and passes over the four bytes between them, hence the
    // minimum of 12.
    if (tr && tr->data.size() >= 12) s.page_transition = std::make_pair(header::read_u32(order, tr->data, 0), header::read_u32(order, tr->data, 8));
  }
  {
    s.timing = timing(uid, 0x2056D);
    // A missing chunk or one under two bytes gives nullopt, so these fields can stay empty without
    // failing the spread.
    auto u16_at0 = [&](std::uint32_t tag) -> Result<std::optional<std::uint16_t>> {
      VT_TRY(c, chunk(uid, tag));
      if (!c || c->data.size() < 2) return std::nullopt;
      object::Cursor k(c->data, e);
      return k.u16();
    };
    VT_TRY(shuffle, u16_at0(0x1A8));
    s.page_shuffle = shuffle;
    VT_TRY(show, u16_at0(0x140D));
    s.show_master_items = show;
    VT_TRY(ptf, chunk(uid, 0x140A));
    if (ptf && ptf->data.size() >= 4) s.primary_text_frame = header::read_u32(order, ptf->data, 0);
  }
  return s;
}

}  // namespace reader

#undef VT_TRY
#undef VT_TRY_VOID

}  // namespace vt::indd::model
