// Text frames: the story and neighbouring frames from the frame thread, and the frame's text
// orientation.
#include <algorithm>

#include <fmt/format.h>

#include "indd/reader.h"

namespace vt::indd::model::reader {

// Answers questions about text frames by reading chunks, looked up by uid and tag, into small
// result values. A column's frame is found by climbing two hierarchy steps; walk_thread does this
// for the columns a thread lists and keeps the outcome in threads_, where text_frame_links finds a
// frame's place and so its neighbours. text_path reuses those links for text on a path, while
// frame_orientation and text_frame_preferences read other records of the text object. Failed chunk
// reads come back as errors; a missing main chunk gives an empty result.
Result<std::optional<std::uint32_t>> Reader::frame_of_column(std::uint32_t column) {
  // A hierarchy chunk shorter than its first u32 names nothing, as a missing one does.
  auto parent = [this](std::uint32_t uid) -> Result<std::optional<std::uint32_t>> {
    auto c = chunk(uid, 0x15B);
    if (!c) return std::unexpected(c.error());
    if (!*c || (*c)->data.size() < 4) return std::nullopt;
    return header::read_u32(db().byte_order(), (*c)->data, 0);
  };
  auto text_object = parent(column);
  if (!text_object || !*text_object) return text_object;
  // Zero stands for no parent, so the climb stops here instead of looking up uid 0.
  if (**text_object == 0) return std::nullopt;
  auto frame = parent(**text_object);
  if (!frame || !*frame) return frame;
  if (**frame == 0) return std::nullopt;
  return frame;
}

// Collects the thread's story, its frames in list order and, in first, the index of a frame by its
// uid. A missing chunk gives an empty thread, not an error.
Result<Reader::Thread> Reader::walk_thread(std::uint32_t thread) {
  if (auto known = threads_.find(thread); known != threads_.end()) return known->second;
  auto walk = [&]() -> Result<Thread> {
    Thread t;
    auto h = chunk(thread, 0x205);
    if (!h) return std::unexpected(h.error());
    if (!*h) return t;
    object::Cursor c((*h)->data, encoding());
    auto story = c.u32();
    if (!story) return std::unexpected(story.error());
    if (*story != 0) t.story = *story;
    auto columns = c.u32_list();
    if (!columns) return std::unexpected(columns.error());
    for (const std::uint32_t col : *columns) {
      auto f = frame_of_column(col);
      if (!f) return std::unexpected(f.error());
      // A frame met again later in the list stays at its first place: kept twice, the frames'
      // next links would run in a circle.
      if (!*f || !t.first.emplace(**f, t.frames.size()).second) continue;
      // The index was taken from the size before this push, so first and frames agree: columns
      // resolving to A, A, B give frames [A, B] and first {A: 0, B: 1}.
      t.frames.push_back(**f);
    }
    return t;
  };
  // Failures are kept too, so that a broken thread costs one walk, not one per frame.
  return threads_.emplace(thread, walk()).first->second;
}

// Takes the uid of a column, not of the frame. The story is set before the frame is looked up, so
// a column without a frame, or whose frame is not in the thread, still reports its story, with no
// neighbours.
Result<item::TextFrame> Reader::text_frame_links(std::uint32_t column) {
  item::TextFrame out;
  auto link = chunk(column, 0x220);
  if (!link) return std::unexpected(link.error());
  if (!*link) return out;
  object::Cursor c((*link)->data, encoding());
  auto thread = c.u32();
  if (!thread) return std::unexpected(thread.error());
  auto t = walk_thread(*thread);
  if (!t) return std::unexpected(t.error());
  out.story = t->story;
  auto own = frame_of_column(column);
  if (!own) return std::unexpected(own.error());
  if (!*own) return out;
  const auto at = t->first.find(**own);
  if (at == t->first.end()) return out;
  if (at->second > 0) out.previous = t->frames[at->second - 1];
  // Adding one to the index, rather than taking one from the size, keeps the unsigned arithmetic
  // from wrapping.
  if (at->second + 1 < t->frames.size()) out.next = t->frames[at->second + 1];
  return out;
}

// The outer optional is empty when the chunk is missing; the inner one is empty when the chunk is
// there but too short or holds a matrix with no orientation value.
Result<std::optional<std::optional<story::Orientation>>> Reader::frame_orientation(std::uint32_t text_object) {
  auto o = chunk(text_object, 0x2DE);
  if (!o) return std::unexpected(o.error());
  if (!*o) return std::nullopt;
  std::optional<story::Orientation> entry;
  if ((*o)->data.size() >= 48) {
    object::Cursor c((*o)->data, encoding());
    auto m = item::Matrix::read(c);
    if (!m) return std::unexpected(m.error());
    // The comparison is exact: (1, 0, 0, 1) gives 0 and (0, 1, -1, 0) gives 1, and a matrix even
    // slightly off either leaves entry empty.
    if (m->a == 1 && m->b == 0 && m->c == 0 && m->d == 1) entry = 0;
    else if (m->a == 0 && m->b == 1 && m->c == -1 && m->d == 0) entry = 1;
  }
  return std::optional<std::optional<story::Orientation>>(entry);
}

}  // namespace vt::indd::model::reader

namespace vt::indd::model {

namespace {

// Fixed-offset reads after the caller's length test.
struct At {
  object::Encoding e;
  std::span<const std::uint8_t> data;
  // A new cursor per read makes the reads independent of their order. The offset must not exceed
  // the span's size, as subspan beyond it is undefined.
  object::Cursor at(std::size_t off) const { return object::Cursor(data.subspan(off), e); }
  double f64(std::size_t off) const { return at(off).f64().value_or(0); }
  std::uint16_t u16(std::size_t off) const { return at(off).u16().value_or(0); }
  std::uint32_t u32(std::size_t off) const { return at(off).u32().value_or(0); }
};

}  // namespace

std::optional<item::BaselineGrid> item::BaselineGrid::read(object::Encoding e, std::span<const std::uint8_t> data,
                                                           std::size_t at) {
  // The last field is the u32 at 20, which ends at byte 24.
  if (data.size() < at + 24) return std::nullopt;
  const At r{e, data.subspan(at)};
  return BaselineGrid{r.u16(0) == 1, r.f64(2), r.u16(10), r.f64(12), r.u32(20)};
}

namespace reader {

// Insets are read from item, the other records from text_object. Columns chunk 0x2D1 is required;
// the smaller records fill their fields if present and long enough, but an error reading one fails
// the whole call.
Result<std::optional<item::TextFramePrefs>> Reader::text_frame_preferences(std::uint32_t item, std::uint32_t text_object) {
  const auto e = encoding();
  auto get = [&](std::uint32_t uid, std::uint32_t tag) { return chunk(uid, tag); };
// Declares name in the enclosing scope and may return from the method, so it cannot be the body of
// an unbraced if. The bare blocks below let the name grid be used twice.
#define VT_GET(name, uid, tag)  \
  auto name = get(uid, tag);    \
  if (!name) return std::unexpected(name.error())
  VT_GET(cols, text_object, 0x2D1);
  if (!*cols) return std::nullopt;
  VT_GET(frame, text_object, 0x2CE);
  // Without its own record the frame takes one of zeros whose reference point is the centre.
  std::vector<std::uint8_t> substitute;
  // Views either the chunk or substitute, which is declared outside the branches because the reads
  // through f come later.
  std::span<const std::uint8_t> fr;
  if (*frame) {
    fr = (*frame)->data;
  } else {
    substitute.assign(48, 0);
    const std::uint16_t centre = 4;
    // Writes the u16 at offset 24 by hand: 4 is bytes 04 00 in little-endian order and 00 04
    // otherwise.
    if (db().byte_order() == header::ByteOrder::little) substitute[24] = centre;
    else substitute[25] = centre;
    fr = substitute;
  }
  const std::span<const std::uint8_t> co = (*cols)->data;
  // Covers the reads made below without a further test: the f64 at 14 and the u16 at 20 both end
  // at byte 22.
  if (co.size() <= 21 || fr.size() <= 21) return std::nullopt;
  item::TextFramePrefs p;
  p.text_object = text_object;
  {
    VT_GET(grid, text_object, 0x2834);
    if (*grid) p.baseline_grid = item::BaselineGrid::read(e, (*grid)->data, 0);
    if (p.baseline_grid && p.baseline_grid->color != 0) {
      auto c = ui_color(p.baseline_grid->color);
      if (!c) return std::unexpected(c.error());
      if (*c) p.grid_color = std::array<double, 3>{(*c)->red, (*c)->green, (*c)->blue};
    }
  }
  const At f{e, fr}, c{e, co};
  // The last flag, at 46, ends at byte 48. The substitute record is just that long, so it yields
  // auto-sizing values too, all zero or false.
  if (fr.size() >= 48)
    p.auto_sizing = item::AutoSizing{f.f64(28), f.f64(38), f.u16(26) != 0, f.u16(36) != 0, f.u16(46) != 0};
  {
    VT_GET(rule, text_object, 0x22646);
    if (*rule && (*rule)->data.size() >= 40) {
      const At r{e, (*rule)->data};
      p.column_rule = std::make_pair(r.f64(28), r.u32(36));
    }
    // Tested apart from the 40 bytes above, so a short record can still give the override. The
    // footnote record below is split the same way, at 20 and 4 bytes.
    if (*rule && (*rule)->data.size() >= 4) p.column_rule_override = At{e, (*rule)->data}.u32(0) == 1;
    VT_GET(notes, text_object, 0x22608);
    if (*notes && (*notes)->data.size() >= 20) {
      const At n{e, (*notes)->data};
      p.footnote_spacing = std::make_pair(n.f64(4), n.f64(12));
    }
    if (*notes && (*notes)->data.size() >= 4) p.footnotes_span = At{e, (*notes)->data}.u16(2) == 1;
    VT_GET(insets, item, 0x3723);
    if (*insets && (*insets)->data.size() >= 44) {
      const At i{e, (*insets)->data};
      // The four values stored from offset 12 are taken with each pair swapped: second, first,
      // fourth, third.
      p.insets = {i.f64(20), i.f64(12), i.f64(36), i.f64(28)};
      p.uniform_inset = i.f64(0);
    }
  }
  p.column_count = static_cast<std::int32_t>(c.u32(0));
  p.gutter = c.f64(4);
  p.fixed_width = c.f64(14);
  p.use_fixed_width = co.size() >= 13 && co[12] != 0;
  if (co.size() >= 40) p.max_column_width = c.f64(32);
  p.first_baseline = f.u16(0);
  p.vertical_justification = f.u16(2);
  p.balance_columns = f.u16(20) != 0;
  // A record of 22 to 25 bytes passes the earlier test but leaves these two fields at their
  // defaults.
  if (fr.size() >= 26) {
    p.auto_sizing_type = f.u16(22);
    p.reference_point = f.u16(24);
  }
  {
    VT_GET(wrap, text_object, 0x3730);
    if (*wrap && (*wrap)->data.size() >= 2) p.ignore_wrap = At{e, (*wrap)->data}.u16(0) != 0;
    VT_GET(grid, text_object, 0xCD41);
    p.frame_grid = *grid && (*grid)->data.size() >= 2 && At{e, (*grid)->data}.u16(0) == 1;
  }
#undef VT_GET
  return p;
}

// Gives nothing when the chunk is missing, names uid 0 or names an object of another class. Once
// the class matches, a record too short for the fixed fields is an error.
Result<std::optional<item::TextPath>> Reader::text_path(std::uint32_t uid) {
  auto ch = chunk(uid, 0xB30A);
  if (!ch) return std::unexpected(ch.error());
  if (!*ch) return std::nullopt;
  const auto e = encoding();
  object::Cursor c((*ch)->data, e);
  auto p = c.u32();
  if (!p) return std::unexpected(p.error());
  if (*p == 0 || class_of(*p) != 0xB320u) return std::nullopt;
  item::TextPath t;
  t.uid = *p;
  // Read just to move the cursor on. With the 8 effect bytes and the two single bytes it puts
  // start at offset 18 and end at 26.
  auto unused = c.u32();
  if (!unused) return std::unexpected(unused.error());
  auto effect = c.bytes(8);
  if (!effect) return std::unexpected(effect.error());
  auto flipped = c.u8();
  if (!flipped) return std::unexpected(flipped.error());
  t.flipped = *flipped == 1;
  auto spare = c.u8();
  if (!spare) return std::unexpected(spare.error());
  auto start = c.f64();
  if (!start) return std::unexpected(start.error());
  auto end = c.f64();
  if (!end) return std::unexpected(end.error());
  t.start = *start;
  t.end = *end;
  {
    object::Cursor k(*effect, e);
    // Separate declarators are evaluated in order, so a takes bytes 0 to 1, b 2 to 3 and d the
    // last four.
    const auto a = k.u16(), b = k.u16();
    const auto d = k.u32();
    t.standard_effect = a && b && d && *a == 1 && *b == 4 && *d == 3;
  }
  auto texts = children(*p, 0xB334);
  if (!texts) return std::unexpected(texts.error());
  for (const std::uint32_t text : *texts) {
    if (class_of(text) != 0x263u) continue;
    auto cols = children(text, 0x15B);
    if (!cols) return std::unexpected(cols.error());
    const auto col = std::find_if(cols->begin(), cols->end(), [&](std::uint32_t x) { return class_of(x) == 0xB318u; });
    // A text object without a column of this class is passed over; the first that has one supplies
    // the links and ends the search.
    if (col == cols->end()) continue;
    auto links = text_frame_links(*col);
    if (!links) return std::unexpected(links.error());
    t.story = links->story;
    t.previous = links->previous;
    t.next = links->next;
    break;
  }
  return t;
}

}  // namespace reader

}  // namespace vt::indd::model
