// Stories: the strands (text, formatting, markers, ownership, tracked changes) merged into one
// UTF-16 text, every position converted from characters to units, the text cut into runs at every
// boundary, each run handed to its owner, and the objects anchored at markers read.
#include <algorithm>
#include <limits>
#include <queue>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "indd/reader.h"

namespace vt::indd::model {

namespace story {

// Counts UTF-16 units straight from the UTF-8 bytes. Continuation bytes add nothing, and a lead
// byte of 0xF0 or more starts a character that takes a surrogate pair. "aé😀" is 1 + 2 + 4 bytes
// and gives 1 + 1 + 2 = 4 units.
std::size_t TextRun::units() const {
  std::size_t n = 0;
  for (const char ch : text) {
    const auto b = static_cast<std::uint8_t>(ch);
    if ((b & 0xC0) == 0x80) continue;
    n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

// Entry i is the unit at which character i begins, and one last entry holds the total. A surrogate
// pair is one character; a surrogate without its partner counts as a character of its own. The
// units a, D83D, DE00, b give {0, 1, 3, 4}. Empty text gives {0}, so the result is never empty,
// which to_units relies on.
std::vector<std::size_t> char_offsets(std::u16string_view units) {
  std::vector<std::size_t> out;
  out.reserve(units.size() + 1);
  for (std::size_t i = 0; i < units.size(); ++i) {
    out.push_back(i);
    if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF)
      ++i;
  }
  out.push_back(units.size());
  return out;
}

// Needs a table from char_offsets, since an empty one would wrap the size below zero. With {0, 1,
// 3, 4}, character 2 maps to unit 3. Position 5 lies past the three characters and maps to 5 + (4
// - 3) = 6.
Position to_units(const std::vector<std::size_t>& offsets, std::uint64_t position) {
  if (position < offsets.size()) return offsets[static_cast<std::size_t>(position)];
  // Past the text every pair still adds its second unit.
  const std::size_t chars = offsets.size() - 1;
  return static_cast<Position>(position) + (offsets.back() - chars);
}

// Lengths and starts are in units here, not characters. Ten units with paragraph lengths 6, 4 and
// character lengths 3, 7 give the bounds 0, 3, 6, 10 and so three runs: the first two share
// paragraph 0, the last two share character run 1. Runs come out ascending, without gaps, and
// never empty; empty text gives none.
std::vector<TextRun> split_runs(std::u16string_view units, const std::vector<FormatRun>& paragraphs,
                                const std::vector<FormatRun>& characters, const std::vector<Position>& owner_starts) {
  const std::size_t n = units.size();
  std::vector<std::size_t> bounds{0, n};
  // Owner ranges add only their starts as cuts. The caller picks a run's owner by the run's start,
  // so no run may begin before an owner range and reach into it.
  for (const Position p : owner_starts) bounds.push_back(std::min(p, n));
  auto ends_of = [&](const std::vector<FormatRun>& runs) {
    std::vector<std::size_t> ends;
    ends.reserve(runs.size());
    std::size_t sum = 0;
    for (const FormatRun& r : runs) {
      // The sum sticks at the largest value instead of wrapping. A wrapped sum would give
      // descending ends, and the forward-only walk below depends on ascending ones.
      sum = r.length > std::numeric_limits<std::size_t>::max() - sum ? std::numeric_limits<std::size_t>::max()
                                                                      : sum + r.length;
      // The unclamped end is kept for the walk, while the bound is clamped to the text, so
      // formatting that runs past the text adds no run behind it.
      ends.push_back(sum);
      bounds.push_back(std::min(sum, n));
    }
    return ends;
  };
  const std::vector<std::size_t> para_ends = ends_of(paragraphs);
  const std::vector<std::size_t> char_ends = ends_of(characters);
  std::ranges::sort(bounds);
  // Equal bounds are common, as when a paragraph and a character run end together. Left in, each
  // pair would produce an empty run.
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

  // One shared empty set stands in wherever a format has no attributes, so the runs returned here
  // never carry a null para_attrs or char_attrs.
  static const auto empty = std::make_shared<const attrs::Attrs>(attrs::Attrs{.records = {}, .recorder = nullptr, .list = audit::List::text});
  std::vector<TextRun> out;
  out.reserve(bounds.size());
  std::size_t pi = 0, ci = 0;
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    const std::size_t a = bounds[k], b = bounds[k + 1];
    // Boundaries ascend, so the covering run only moves forward.
    while (pi < para_ends.size() && para_ends[pi] <= a) ++pi;
    while (ci < char_ends.size() && char_ends[ci] <= a) ++ci;
    TextRun r;
    r.text = object::utf16_to_utf8(units.substr(a, b - a));
    r.start = a;
    if (pi < paragraphs.size()) {
      const FormatRun& p = paragraphs[pi];
      r.para_attrs = p.attrs ? p.attrs : empty;
      // Style 0 counts as no style and leaves para_style unset; character styles are treated the
      // same way below.
      if (p.style && *p.style != 0) r.para_style = p.style;
      r.paragraph = pi;
    } else {
      // Text beyond the last paragraph format is kept, with empty attributes and no style.
      r.para_attrs = empty;
    }
    if (ci < characters.size()) {
      const FormatRun& c = characters[ci];
      r.char_attrs = c.attrs ? c.attrs : empty;
      if (c.style && *c.style != 0) r.char_style = c.style;
    } else {
      r.char_attrs = empty;
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace story

namespace reader {

namespace {

// Both macros return from the enclosing function on error, so they fit only in functions that
// return a Result or std::expected with this error type.
#define VT_STORY_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())
// Expands to several statements that declare out and out_r in the current scope. It therefore
// needs a braced block, and a name can be used once per scope; this is why many steps below sit in
// bare braces.
#define VT_STORY_TRY(out, expr)                          \
  auto out##_r = (expr);                                 \
  if (!out##_r) return std::unexpected(out##_r.error()); \
  auto out = std::move(*out##_r)

// k_strands, k_blocks and k_block_runs are chunk ids handed to chunk() or required(). The names
// ending in _class are compared with class_of(), and the two k_source values with a marker's kind.
constexpr std::uint32_t k_strands = 0x223;
constexpr std::uint32_t k_blocks = 0x261;
constexpr std::uint32_t k_block_runs = 0x262;
constexpr std::uint32_t k_endnote_story_class = 0x2801;
constexpr std::uint32_t k_hyperlink_strand_class = 0xCA1C;
constexpr std::uint32_t k_endnote_range_class = 0x2804;
constexpr std::uint32_t k_source_start = 0x13508, k_source_end = 0x1353B;
constexpr std::uint32_t k_xml_strand_class = 0x2B8;

// The first u32 of a block's run chunk holds one of these and decides how all records of that
// block are decoded.
enum Strand : std::uint32_t {
  text = 0x202,
  characters = 0x203,
  paragraphs = 0x204,
  markers = 0x209,
  ownership = 0x2A4,
  ignored = 0x420D,
  changes = 0xA466,
};

// Values of RawMarker::kind that story() acts on. Other kinds fall to the default case there and
// leave nothing in the story, apart from the source start and end kinds, which are handled
// earlier.
enum Marker : std::uint32_t {
  footnote = 0x24F,
  anchored = 0x262,
  endnote = 0x2805,
  deletion = 0xA40A,
  note = 0xA429,
  table = 0xB651,
  variable = 0xCA64,
  index_marker = 0x13006,
  text_anchor = 0x1353C,
};

// Carries no position: format records are taken to follow one another from character 0, so the
// place of each is the sum of the lengths before it. Dropping one would shift all later
// formatting.
struct RawFormat {
  std::uint64_t length = 0;
  std::uint32_t style = 0;
  std::shared_ptr<const attrs::Attrs> attrs;
};

// The position is in characters; uid names the object that the marker stands for.
struct RawMarker {
  std::uint64_t position = 0;
  std::uint32_t kind = 0, uid = 0;
};

// sub matters only when owner is a table, where it picks the cell.
struct RawOwner {
  std::uint64_t position = 0, length = 0;
  std::uint32_t owner = 0, sub = 0;
};

struct RawChange {
  std::uint64_t position = 0, length = 0;
  std::vector<story::ChangeEntry> entries;
};

// What the strands of one story decode to, in the order read. Positions and lengths stay in
// characters until all text is known, because a conversion to units needs the finished text.
struct Strands {
  std::u16string units;
  std::vector<RawFormat> paragraphs, characters;
  std::vector<RawMarker> markers;
  std::vector<RawOwner> owners;
  std::vector<RawChange> changes;
  /// Hyperlink and endnote source ranges, in characters.
  std::vector<hyperlink::SourceRange> sources;
};

// Lengths are read as u32 and tested through a signed cast, so 0x80000000 and above count as
// negative and end the read before they are used as sizes.
Error negative(std::string_view what, std::uint32_t uid) {
  return Error::corrupt(fmt::format("object {}: negative {}", uid, what));
}

std::uint64_t date_of(std::uint32_t high, std::uint32_t low) { return (std::uint64_t{high} << 32) | low; }

// A u32 at `at` of a chunk known to hold it.
std::uint32_t u32_at(const SharedChunk& c, object::Encoding e, std::size_t at) {
  // The result is dereferenced unchecked, so callers first test that the chunk holds at least at +
  // 4 bytes.
  object::Cursor cur(c.data.subspan(at), e);
  return *cur.u32();
}

}  // namespace

// The records of one strand block, each at the block's start plus the lengths before it.
static Result<void> read_block(Reader& r, std::uint32_t story_uid, std::uint32_t block, std::uint64_t start,
                               Strands& s, audit::Recorder* recorder) {
  // Layout of the chunk: kind (u32), four skipped bytes, record count (u16), then each record as a
  // u32 byte size and its body. The body starts with the record's length in characters.
  VT_STORY_TRY(chunk, r.required(block, k_block_runs));
  object::Cursor c(chunk.data, r.encoding());
  VT_STORY_TRY(kind, c.u32());
  if (auto sk = c.skip(4); !sk) return std::unexpected(sk.error());
  VT_STORY_TRY(count, c.u16());
  std::uint64_t at = start;
  for (std::uint16_t i = 0; i < count; ++i) {
    VT_STORY_TRY(size, c.u32());
    if (static_cast<std::int32_t>(size) < 0) return std::unexpected(negative("run record length", block));
    VT_STORY_TRY(record, c.bytes(size));
    // A cursor of its own confines each record to its declared size: fields cannot run into the
    // next record, and bytes left unread at the end are passed over.
    object::Cursor rc(record, r.encoding());
    VT_STORY_TRY(length_raw, rc.u32());
    if (static_cast<std::int32_t>(length_raw) < 0) return std::unexpected(negative("run length", block));
    const std::uint64_t length = length_raw;
    switch (kind) {
      case Strand::text: {
        VT_STORY_TRY(units, rc.segment_units(length));
        // The units are charged to the reader's text count before they are appended, so an error
        // there stops the read before the story's text grows further.
        if (auto counted = r.count_text(units.size()); !counted) return std::unexpected(counted.error());
        s.units += units;
        break;
      }
      case Strand::characters:
      case Strand::paragraphs: {
        VT_STORY_TRY(style, rc.u32());
        VT_STORY_TRY(n, rc.u16());
        // Attributes that fail to parse do not end the story. The record is still pushed with null
        // attrs, because its length is needed to place the formats after it; split_runs later puts
        // the empty set in.
        auto parsed = r.attrs_or_warn(fmt::format("story {}, text formatting", story_uid),
                                      attrs::Attrs::parse_text(rc, n, audit::List::text, recorder));
        RawFormat f{.length = length, .style = style, .attrs = nullptr};
        if (parsed) f.attrs = std::make_shared<const attrs::Attrs>(std::move(*parsed));
        (kind == Strand::paragraphs ? s.paragraphs : s.characters).push_back(std::move(f));
        break;
      }
      case Strand::markers: {
        VT_STORY_TRY(n, rc.u16());
        // All markers of one record share its position, so several objects can sit at the same
        // character.
        for (std::uint16_t m = 0; m < n; ++m) {
          VT_STORY_TRY(mk, rc.u32());
          VT_STORY_TRY(uid, rc.u32());
          s.markers.push_back({.position = at, .kind = mk, .uid = uid});
        }
        break;
      }
      case Strand::ownership: {
        VT_STORY_TRY(owner, rc.u32());
        VT_STORY_TRY(sub, rc.u32());
        s.owners.push_back({.position = at, .length = length, .owner = owner, .sub = sub});
        break;
      }
      case Strand::ignored: break;
      case Strand::changes: {
        VT_STORY_TRY(n, rc.u16());
        RawChange ch{.position = at, .length = length, .entries = {}};
        for (std::uint16_t m = 0; m < n; ++m) {
          // The flag is read only to move the cursor to the user name behind it.
          VT_STORY_TRY(flag, rc.flag());
          (void)flag;
          VT_STORY_TRY(user, rc.string());
          VT_STORY_TRY(ck, rc.u16());
          VT_STORY_TRY(high, rc.u32());
          VT_STORY_TRY(low, rc.u32());
          if (auto sk = rc.skip(2); !sk) return std::unexpected(sk.error());
          ch.entries.push_back({.user = std::move(user), .date = date_of(high, low), .kind = ck});
        }
        s.changes.push_back(std::move(ch));
        break;
      }
      default:
        if (recorder) recorder->unknown_strand_kind(kind);
        break;
    }
    // Runs for all kinds, ignored and unknown ones included. With start 100 and lengths 5, 0, 3
    // the records lie at 100, 105 and 105.
    at += length;
  }
  return {};
}

// Endnote ranges kept when one main-text run holds them whole; hyperlink sources kept when their
// start and end fall in one run list, through contiguous runs of one paragraph style and list, and
// (unflagged) without an anchored item. Every run of the story is indexed once by start, and each
// list's style breaks are counted once, so each source costs a few searches.
}  // namespace reader

namespace story {
// Takes ranges already converted to units, and needs a story whose runs have been handed to their
// owners and whose markers, variables and anchored items are filled in. A range that fails a test
// is dropped, usually with a warning; an error comes back only when a chunk cannot be read.
Result<void> check_sources(reader::Reader& r, Story& st, std::vector<hyperlink::SourceRange> sources) {
  using reader::k_endnote_range_class;
  using reader::u32_at;
  using story::Position;
  using story::TextRun;
  std::vector<hyperlink::SourceRange> links;
  for (hyperlink::SourceRange& range : sources) {
    // Empty ranges go first and silently: the search below looks up unit end - 1, which for them
    // would lie before the start.
    if (range.length == 0) continue;
    if (r.class_of(range.source) != k_endnote_range_class) {
      links.push_back(range);
      continue;
    }
    // 11.
    VT_STORY_TRY(c, r.chunk(range.source, 0x2261A));
    // An absent or short chunk reads as 0, which the test below treats as no endnote.
    const std::uint32_t endnote = c && c->data.size() >= 4 ? u32_at(*c, r.encoding(), 0) : 0;
    const Position end = range.start + range.length;
    // The run before the upper bound is the last one starting at or before the range. With runs at
    // 0 and 5, five units each, a range at 6 of length 3 ends at 9 and fits; with length 5 it ends
    // at 11, past 10, and is left out.
    const auto run = std::ranges::upper_bound(st.runs, range.start, {}, &TextRun::start);
    const bool whole = run != st.runs.begin() && std::prev(run)->start <= range.start &&
                       end <= std::prev(run)->start + std::prev(run)->units();
    if (endnote == 0 || !whole) {
      r.warn(fmt::format("story {}: endnote range {} spans several text ranges; left out", st.uid, range.source));
      continue;
    }
    st.endnote_ranges.push_back({.start = range.start, .length = range.length, .uid = range.source, .endnote = endnote});
  }
  // Stable sorts keep ranges with equal starts in the order they were collected.
  std::ranges::stable_sort(st.endnote_ranges, {}, &story::EndnoteRange::start);
  std::ranges::stable_sort(links, {}, &hyperlink::SourceRange::start);
  if (links.empty()) return {};
  // 12. The run lists in their order of search.
  std::vector<const std::vector<TextRun>*> lists{&st.runs};
  for (const auto& [at, t] : st.tables)
    for (const table::Cell& c : t.cells) lists.push_back(&c.runs);
  for (const auto& [at, f] : st.footnotes) lists.push_back(&f.runs);
  for (const auto& [at, n] : st.notes) lists.push_back(&n.runs);
  for (const auto& [at, list] : st.deletions)
    for (const story::Deletion& d : list) lists.push_back(&d.runs);
  // One run of one list, with its extent in units; list and run are indices into lists and into
  // that list's runs.
  struct Entry {
    Position start = 0, end = 0;
    std::size_t list = 0, run = 0;
  };
  std::vector<Entry> entries;
  // Per list, the boundaries before each run where the next run is not contiguous or changes the
  // paragraph's style or attributes.
  std::vector<std::vector<std::size_t>> breaks(lists.size());
  for (std::size_t l = 0; l < lists.size(); ++l) {
    const std::vector<TextRun>& runs = *lists[l];
    // A running count: entry k + 1 is the number of breaks up to and including the one before run
    // k. Four runs with a style change before run 2 give {0, 0, 0, 1, 1}.
    breaks[l].assign(runs.size() + 1, 0);
    for (std::size_t k = 0; k < runs.size(); ++k) {
      entries.push_back({.start = runs[k].start, .end = runs[k].start + runs[k].units(), .list = l, .run = k});
      bool broken = false;
      if (k > 0) {
        const TextRun& a = runs[k - 1];
        const TextRun& b = runs[k];
        // Runs cut from one paragraph format share the pointer, which settles most comparisons
        // cheaply; otherwise the contents are compared, so equal attributes held in two objects do
        // not count as a break.
        const bool same_attrs = a.para_attrs == b.para_attrs || (a.para_attrs && b.para_attrs && *a.para_attrs == *b.para_attrs);
        // A gap also counts as a break. In the main text it appears where the units between two
        // runs went to a footnote, note, deletion or cell.
        broken = a.start + a.units() != b.start || a.para_style != b.para_style || !same_attrs;
      }
      breaks[l][k + 1] = breaks[l][k] + (broken ? 1 : 0);
    }
  }
  std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) { return a.start != b.start ? a.start < b.start : a.list < b.list; });
  // The positions of the markers that belong to an element, ascending.
  std::vector<Position> element_marks;
  for (const auto& [at, m] : st.xml_markers)
    if (m.kind != XmlMarker::Kind::plain) element_marks.push_back(at);
  for (hyperlink::SourceRange& range : links) {
    const Position end = range.start + range.length;
    // The runs that hold the start begin at or before it; those of the latest such start, in list order.
    std::optional<std::pair<std::size_t, std::size_t>> found;  // list and first run
    std::size_t last = 0;
    const auto hi = std::ranges::upper_bound(entries, range.start, {}, &Entry::start);
    if (hi != entries.begin()) {
      // Entries from top up to hi share the latest start at or before the range, so the loop tries
      // those few and no others.
      const Position top = std::prev(hi)->start;
      for (auto k = std::ranges::lower_bound(entries, top, {}, &Entry::start); k != hi && !found; ++k) {
        if (k->end <= range.start) continue;
        const std::vector<TextRun>& runs = *lists[k->list];
        // Finds the run holding the range's last unit. The candidate run starts at or before
        // range.start, and so at or before end - 1, hence the upper bound is never the first
        // element and std::prev is valid.
        const auto i = std::ranges::upper_bound(runs, end - 1, {}, &TextRun::start);
        const auto at = static_cast<std::size_t>(std::prev(i) - runs.begin());
        // The last run must also reach the range's end, otherwise the range runs past the list or
        // into a gap.
        if (at >= k->run && end <= runs[at].start + runs[at].units()) {
          found = std::pair{k->list, k->run};
          last = at;
        }
      }
    }
    if (!found) {
      r.warn(fmt::format("story {}: hyperlink source {} spans several text ranges; left out", st.uid, range.source));
      continue;
    }
    const auto [l, j] = *found;
    // Equal counts mean no break between run j and the last run. With {0, 0, 0, 1, 1}, runs 0 to 1
    // compare 0 with 0 and pass, runs 1 to 2 compare 1 with 0 and are left out, and runs 2 to 3
    // compare 1 with 1 and pass.
    if (breaks[l][last + 1] != breaks[l][j + 1]) {
      r.warn(fmt::format("story {}: hyperlink source {} spans several paragraph style ranges; left out", st.uid, range.source));
      continue;
    }
    VT_STORY_TRY(marked, r.chunk(range.source, 0x135A0));
    const bool on_variable = range.length == 1 && st.variables.contains(range.start);
    // Set when the source spans more than one run, or when it has the 0x135A0 chunk and is not
    // exactly the one unit of a variable. The flag then decides which of the two tests below
    // applies.
    range.flag = last != j || (marked.has_value() && !on_variable);
    if (range.flag) {
      // The first mark at or after the start is enough: if it lies at or beyond end, so do all
      // later ones.
      const auto x = std::ranges::lower_bound(element_marks, range.start);
      if (x != element_marks.end() && *x < end) {
        r.warn(fmt::format("story {}: hyperlink source {} holds an XML marker; left out", st.uid, range.source));
        continue;
      }
    } else {
      const auto item = st.anchored.lower_bound(range.start);
      if (item != st.anchored.end() && item->first < end && !item->second.empty()) {
        r.warn(fmt::format("story {}: hyperlink source {} holds an anchored object; left out", st.uid, range.source));
        continue;
      }
    }
    // Links were sorted beforehand, so source_ranges ends up in start order.
    st.source_ranges.push_back(range);
  }
  return {};
}
}  // namespace story

namespace reader {

// Maps the first u32 of each 0x13524 chunk, a start marker's uid, to the owning object and the uid
// of its end marker. The class list is walked once and the result cached; on an error nothing is
// cached, so the next call walks it again. The pointer returned leads into the cache.
Result<const std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>*> Reader::source_markers() {
  if (source_markers_) return &*source_markers_;
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> out;
  for (const database::ClassEntry& c : db_.classes()) {
    if (c.class_id != 0x13502) continue;
    VT_STORY_TRY(ch, chunk(c.uid, 0x13524));
    if (ch && ch->data.size() >= 8) out.emplace(u32_at(*ch, encoding(), 0), std::pair{c.uid, u32_at(*ch, encoding(), 4)});
  }
  source_markers_ = std::move(out);
  return &*source_markers_;
}

// The order of steps matters. All strands are decoded before any position is converted, markers
// create the footnotes, notes, deletions and tables before runs are handed to them, and sources
// are checked only against the finished run lists. Broken strands, blocks or records end the story
// with an error, while XML structure, tables, hyperlink sources and link data that cannot be read
// are left out with a warning.
Result<story::Story> Reader::story(std::uint32_t uid) {
  using story::Position;
  story::Story st;
  st.uid = uid;
  const object::Encoding e = encoding();
  // 1.
  std::vector<std::uint32_t> strand_uids;
  {
    // The first strand uid stands alone after six skipped bytes, and the others follow as a
    // counted list.
    VT_STORY_TRY(list, required(uid, k_strands));
    object::Cursor c(list.data, e);
    if (auto sk = c.skip(6); !sk) return std::unexpected(sk.error());
    VT_STORY_TRY(first, c.u32());
    VT_STORY_TRY(rest, c.u32_list());
    strand_uids.push_back(first);
    strand_uids.insert(strand_uids.end(), rest.begin(), rest.end());
  }
  // 2. A strand or block listed again would decode the same bytes once more per entry.
  Strands s;
  std::set<std::uint32_t> strands_seen;
  std::optional<std::uint32_t> xml_strand;
  for (const std::uint32_t u : strand_uids) {
    if (!strands_seen.insert(u).second)
      return std::unexpected(Error::corrupt(fmt::format("story {}: strand {} is listed more than once", uid, u)));
    // The object itself is not used; fetching it makes a strand that cannot be read end the story
    // here.
    VT_STORY_TRY(strand, object(u));
    (void)strand;
    if (class_of(u) == k_xml_strand_class) xml_strand = u;
    if (class_of(u) == k_hyperlink_strand_class) {
      VT_STORY_TRY(tree, chunk(u, 0x16126));
      if (tree && tree->data.size() >= 4) {
        auto ranges = hyperlink::source_ranges(e, u32_at(*tree, e, 0), *this);
        if (ranges)
          s.sources.insert(s.sources.end(), ranges->begin(), ranges->end());
        else
          warn(fmt::format("story {}: hyperlink sources left out: {}", uid, ranges.error().text()));
      }
    }
    // Strands without a block list end here. Hyperlink sources and the XML strand are picked up
    // before this point, so they do not depend on one.
    VT_STORY_TRY(blocks, chunk(u, k_blocks));
    if (!blocks) continue;
    object::Cursor c(blocks->data, e);
    VT_STORY_TRY(count, c.u16());
    // Each strand counts from 0 again, since the strands run side by side over the same
    // characters.
    std::uint64_t start = 0;
    for (std::uint16_t b = 0; b < count; ++b) {
      VT_STORY_TRY(length, c.u32());
      VT_STORY_TRY(block, c.u32());
      if (static_cast<std::int32_t>(length) < 0) return std::unexpected(negative("block length", u));
      if (!first_time(Once::strand_block, block))
        return std::unexpected(Error::corrupt(fmt::format("story {}: strand block {} is listed more than once", uid, block)));
      if (auto read = read_block(*this, uid, block, start, s, recorder()); !read) return std::unexpected(read.error());
      // The next block starts after the length given in the block list, whatever the records
      // inside add up to. Listed lengths of 100 and 40 put the blocks at 0 and 100.
      start += length;
    }
  }
  // 4. Old files mark a source's ends in the text.
  if (major <= 5) {
    // End markers by uid; the first one met is kept if a uid appears again.
    std::unordered_map<std::uint32_t, std::uint64_t> ends;
    for (const RawMarker& m : s.markers)
      if (m.kind == k_source_end) ends.emplace(m.uid, m.position);
    // The walk over the class list behind source_markers() is skipped for stories without such
    // markers.
    if (!ends.empty() || std::ranges::any_of(s.markers, [](const RawMarker& m) { return m.kind == k_source_start; })) {
      VT_STORY_TRY(known, source_markers());
      for (const RawMarker& m : s.markers) {
        if (m.kind != k_source_start) continue;
        const auto found = known->find(m.uid);
        if (found == known->end()) continue;
        const auto end = ends.find(found->second.second);
        // A start whose end marker is absent or lies before it yields no source.
        if (end == ends.end() || end->second < m.position) continue;
        s.sources.push_back({.start = static_cast<std::size_t>(m.position),
                             .length = static_cast<std::size_t>(end->second - m.position + 1),
                             .source = found->second.first,
                             .flag = false});
      }
    }
  }
  // 5.
  const std::vector<std::size_t> offsets = story::char_offsets(s.units);
  auto unit = [&](std::uint64_t p) { return story::to_units(offsets, p); };
  // Both ends are converted and subtracted, because a length alone does not tell how many pairs it
  // covers. For the text a, 😀, b, character 1 with length 1 runs from unit 1 to unit 3 and so has
  // length 2.
  auto span_of = [&](std::uint64_t p, std::uint64_t n) {
    const Position a = unit(p);
    return std::pair{a, unit(p + n) - a};
  };
  // Each length is the difference of two converted positions, so when split_runs adds them up
  // again its sums land on converted character starts and do not cut a surrogate pair.
  auto formats = [&](const std::vector<RawFormat>& raw) {
    std::vector<story::FormatRun> out;
    out.reserve(raw.size());
    std::uint64_t at = 0;
    for (const RawFormat& f : raw) {
      out.push_back({.length = span_of(at, f.length).second, .style = f.style, .attrs = f.attrs});
      at += f.length;
    }
    return out;
  };
  const std::vector<story::FormatRun> paragraphs = formats(s.paragraphs);
  const std::vector<story::FormatRun> characters = formats(s.characters);
  for (const RawChange& ch : s.changes) {
    const auto [start, length] = span_of(ch.position, ch.length);
    st.changes.push_back({.entries = ch.entries, .start = start, .length = length});
  }
  // 6.
  if (auto markers = story_xml(uid, xml_strand.has_value(), xml_strand.value_or(0), offsets))
    st.xml_markers = std::move(*markers);
  else
    warn(fmt::format("story {}: XML structure left out: {}", uid, markers.error().text()));
  // 7.
  {
    VT_STORY_TRY(x, chunk(uid, 0xBF14));
    if (x && x->data.size() >= 8) st.xml_element = std::pair{u32_at(*x, e, 0), u32_at(*x, e, 4)};
  }
  // 8.
  for (const RawMarker& m : s.markers) {
    // The position in units becomes the key. Footnotes, endnotes, notes, tables, variables and
    // index markers hold one object per position, the last one written; anchored items, deletions
    // and destinations collect in lists.
    const Position p = unit(m.position);
    switch (m.kind) {
      // The runs stay empty here and are filled by uid once the text has been split.
      case Marker::footnote: st.footnotes[p] = {.runs = {}, .uid = m.uid}; break;
      case Marker::anchored: {
        VT_STORY_TRY(children_of, children(m.uid, 0x2C8));
        for (const std::uint32_t child : children_of)
          if (auto item = page_item(child, std::nullopt)) st.anchored[p].push_back(std::move(*item));
        break;
      }
      case Marker::endnote: {
        VT_STORY_TRY(c, chunk(m.uid, 0x22616));
        if (c && c->data.size() >= 4)
          if (const std::uint32_t range = u32_at(*c, e, 0); range != 0) st.endnotes[p] = {m.uid, range};
        break;
      }
      case Marker::deletion: st.deletions[p].push_back({.runs = {}, .uid = m.uid}); break;
      case Marker::note: {
        VT_STORY_TRY(c, required(m.uid, 0xA412));
        object::Cursor cur(c.data, e);
        VT_STORY_TRY(n, cur.u32());
        if (static_cast<std::int32_t>(n) < 0) return std::unexpected(negative("note name length", m.uid));
        story::Note note;
        note.uid = m.uid;
        // A length of 0 means no name segment follows, so the four date words come next at once.
        if (n > 0) {
          VT_STORY_TRY(user, cur.segments(n));
          note.user = std::move(user);
        }
        VT_STORY_TRY(ch, cur.u32());
        VT_STORY_TRY(cl, cur.u32());
        VT_STORY_TRY(mh, cur.u32());
        VT_STORY_TRY(ml, cur.u32());
        note.created = date_of(ch, cl);
        note.modified = date_of(mh, ml);
        st.notes[p] = std::move(note);
        break;
      }
      case Marker::table: {
        // Three outcomes: an error is warned about, an empty result adds nothing, and a table is
        // moved into the story. Text owned by a table that is not stored here finds no cell later
        // and is dropped.
        auto t = table_of_anchor(m.uid);
        if (!t)
          warn(fmt::format("story {}: table left out: {}", uid, t.error().text()));
        else if (*t)
          st.tables[p] = std::move(**t);
        break;
      }
      case Marker::variable: {
        VT_STORY_TRY(ob, object(m.uid));
        VT_STORY_TRY(instance, variable::Instance::read(*ob));
        st.variables[p] = instance;
        break;
      }
      case Marker::index_marker: {
        VT_STORY_TRY(c, chunk(m.uid, 0x13009));
        story::IndexMarker im;
        im.uid = m.uid;
        // The topic is taken only from a chunk of exactly 30 bytes, as its last four.
        if (c && c->data.size() == 30) im.topic = u32_at(*c, e, 26);
        if (c && c->data.size() >= 14) {
          // The four reads take 4 + 2 + 4 + 4 = 14 bytes, the size just tested, so dereferencing
          // them unchecked cannot fail.
          object::Cursor cur(c->data, e);
          const std::uint32_t a = *cur.u32();
          const std::uint16_t b = *cur.u16();
          const std::uint32_t d = *cur.u32();
          const std::uint32_t f = *cur.u32();
          im.current_page = a == 1 && b == 0 && d == 1 && f == 0;
        }
        st.index_markers[p] = im;
        break;
      }
      case Marker::text_anchor: {
        std::uint32_t dest = 0;
        VT_STORY_TRY(c, chunk(m.uid, 0x1352B));
        if (c) {
          if (c->data.size() >= 4) dest = u32_at(*c, e, 0);
        } else {
          // The other chunk is consulted only when 0x1352B is absent; one that is present but too
          // short leaves dest at 0.
          VT_STORY_TRY(old, chunk(m.uid, 0x1351E));
          if (old && old->data.size() >= 12) dest = u32_at(*old, e, 8);
        }
        // Leaves the switch, so an anchor without a destination adds nothing to the story.
        if (dest == 0) break;
        VT_STORY_TRY(ob, object(dest));
        VT_STORY_TRY(d, hyperlink::Destination::read(*ob, 0x13504));
        if (d) st.destinations[p].push_back(*d);
        break;
      }
      default: break;
    }
  }
  // 9. Owner ranges are swept in start order beside the ascending runs: the first range in
  // collection order that holds a run's start is the top of a heap of the ranges begun so far.
  struct Owner {
    // A range in units. Its index in owners is its place in collection order, which serves as its
    // priority below.
    Position start = 0;
    std::size_t length = 0;
    std::uint32_t owner = 0, sub = 0;
  };
  std::vector<Owner> owners;
  owners.reserve(s.owners.size());
  std::vector<Position> owner_starts;
  owner_starts.reserve(s.owners.size());
  for (const RawOwner& o : s.owners) {
    const auto [start, length] = span_of(o.position, o.length);
    owners.push_back({.start = start, .length = length, .owner = o.owner, .sub = o.sub});
    owner_starts.push_back(start);
  }
  std::vector<story::TextRun> runs = story::split_runs(s.units, paragraphs, characters, owner_starts);

  // These maps point at run vectors inside st, so its footnotes, notes, deletions and tables must
  // not gain or lose entries until the runs are handed out.
  std::unordered_map<std::uint32_t, std::vector<story::TextRun>*> owned;
  for (auto& [at, f] : st.footnotes) owned.emplace(f.uid, &f.runs);
  std::unordered_map<std::uint32_t, std::vector<story::TextRun>*> by_note, by_deletion;
  for (auto& [at, n] : st.notes) by_note.emplace(n.uid, &n.runs);
  for (auto& [at, list] : st.deletions)
    for (story::Deletion& d : list) by_deletion.emplace(d.uid, &d.runs);
  // A cell by (table, cell id), so that handing out a table's runs costs no search of its cells per
  // run; the first cell of an id wins, as a search in order would give.
  std::unordered_set<std::uint32_t> table_uids;
  std::unordered_map<std::uint64_t, std::vector<story::TextRun>*> by_cell;
  for (auto& [at, t] : st.tables) {
    table_uids.insert(t.uid);
    // Table uid in the high half, cell id in the low: table 0x12, cell 3 gives 0x1200000003.
    for (table::Cell& c : t.cells) by_cell.emplace((std::uint64_t{t.uid} << 32) | c.uid, &c.runs);
  }

  // Indices are sorted instead of the ranges, so collection order stays available as the heap's
  // priority.
  std::vector<std::size_t> order(owners.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::stable_sort(order, {}, [&](std::size_t i) { return owners[i].start; });
  // With std::greater the smallest index is on top. Say range 0 covers units 4 to 8 and range 1
  // covers 0 to 10: a run at 0 goes to range 1, a run at 4 to range 0, and at 8 range 0 is popped
  // and range 1 takes over again.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> begun;
  std::size_t next = 0;
  for (story::TextRun& run : runs) {
    while (next < order.size() && owners[order[next]].start <= run.start) begun.push(order[next++]);
    // Runs ascend, so a range that ends before this one ends before every later one too.
    while (!begun.empty() && run.start - owners[begun.top()].start >= owners[begun.top()].length) begun.pop();
    // Text that no range covers belongs to the main story.
    if (begun.empty()) {
      st.runs.push_back(std::move(run));
      continue;
    }
    const Owner& o = owners[begun.top()];
    std::vector<story::TextRun>* to = nullptr;
    // The owner's uid is looked up among footnotes, notes and deletions, then compared with the
    // story itself, then tried as a table.
    if (auto f = owned.find(o.owner); f != owned.end())
      to = f->second;
    else if (auto n = by_note.find(o.owner); n != by_note.end())
      to = n->second;
    else if (auto d = by_deletion.find(o.owner); d != by_deletion.end())
      to = d->second;
    else if (o.owner == uid)
      to = &st.runs;
    else if (table_uids.contains(o.owner)) {
      if (auto c = by_cell.find((std::uint64_t{o.owner} << 32) | o.sub); c != by_cell.end()) to = c->second;
    }
    // A run whose owner is none of these is dropped, not put in the main text, where it would
    // appear as body copy.
    if (to) to->push_back(std::move(run));
  }
  // 10.–12.
  {
    std::vector<hyperlink::SourceRange> sources;
    sources.reserve(s.sources.size());
    for (const hyperlink::SourceRange& r : s.sources) {
      // Sources were collected in characters, from hyperlink strands and from markers alike, and
      // are converted together here.
      const auto [start, length] = span_of(r.start, r.length);
      sources.push_back({.start = start, .length = length, .source = r.source, .flag = false});
    }
    VT_STORY_TRY_VOID(story::check_sources(*this, st, std::move(sources)));
  }
  // 13.
  {
    VT_STORY_TRY(c, chunk(uid, 0x2EE));
    // Two size tests for one chunk: the f64 at byte 2 and the u16 at byte 12 need 14 bytes, while
    // the pair of u16 at bytes 0 and 14 needs 16. A chunk of 14 or 15 bytes sets optical_margin
    // and leaves frame unset.
    if (c && c->data.size() >= 14) {
      object::Cursor cur(c->data.subspan(2), e);
      const double size = *cur.f64();
      object::Cursor on(c->data.subspan(12), e);
      st.chunks.optical_margin = std::pair{size, *on.u16()};
    }
    if (c && c->data.size() >= 16) {
      object::Cursor a(c->data, e), b(c->data.subspan(14), e);
      st.chunks.frame = std::pair{*a.u16(), *b.u16()};
    }
  }
  {
    VT_STORY_TRY(c, chunk(uid, 0xA44C));
    // An absent chunk leaves the title unset, but one whose name cannot be read ends the story
    // with an error.
    if (c) {
      object::Cursor cur(c->data, e);
      VT_STORY_TRY(title, cur.name());
      st.chunks.title = title.idml();
    }
  }
  {
    VT_STORY_TRY(c, chunk(uid, 0x50F96));
    if (c && c->data.size() >= 2) {
      object::Cursor cur(c->data, e);
      st.chunks.direction = *cur.u16();
    }
  }
  {
    VT_STORY_TRY(c, chunk(uid, 0xCD02));
    if (c) {
      object::Cursor cur(c->data, e);
      VT_STORY_TRY(grid, spread::GridData::read(cur));
      st.chunks.grid = std::move(grid);
    }
    VT_STORY_TRY(named, applied_named_grid(uid));
    st.chunks.named_grid = named;
  }
  {
    VT_STORY_TRY(c, chunk(uid, 0x8C40));
    if (c && c->data.size() >= 4) {
      // Two steps: the story's chunk names an object, and that object's own chunk names the style.
      // A 0 or a short chunk at either step leaves toc_style unset.
      if (const std::uint32_t toc = u32_at(*c, e, 0); toc != 0) {
        VT_STORY_TRY(t, chunk(toc, 0x11613));
        if (t && t->data.size() >= 4)
          if (const std::uint32_t style = u32_at(*t, e, 0); style != 0) st.toc_style = style;
      }
    }
  }
  if (auto link = story_link_chunks(uid))
    st.chunks.link = std::move(*link);
  else
    warn(fmt::format("story {}: link and import options left out: {}", uid, link.error().text()));
  // 14.
  st.endnote_story = class_of(uid) == k_endnote_story_class;
  return st;
}

#undef VT_STORY_TRY

}  // namespace reader

}  // namespace vt::indd::model
