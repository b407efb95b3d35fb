/*
 * Builds the whole document model from an opened file, and holds helpers that percent-decode text,
 * split version texts and scan raw bytes for strings. `Reader::document` runs numbered steps
 * against the reader: layers, spreads, stories, then the class objects gathered in `co`, then the
 * settings and lists that hang on them. A failure either returns at once through the two macros or
 * becomes a warning with that part left out. The order matters, because later steps use what
 * earlier ones filled, and `co` is emptied by moves near the end. The scans keep no state between
 * calls, and each works within its own byte budget.
 */
#include "indd/document.h"

#include <algorithm>
#include <deque>
#include <set>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vt::indd::model {

namespace {

// Root chunks and classes the assembly reads itself.
constexpr std::uint32_t k_root = 1;
// The tags here are chunks or lists asked of object 1, except 0x1BE1B, which is asked of the first
// assignment, and the last two values, which are classes compared with `class_of`.
constexpr std::uint32_t k_layers = 0x301;
constexpr std::uint32_t k_active_layer = 0x313;
constexpr std::uint32_t k_spreads = 0x501;
constexpr std::uint32_t k_master_spreads = 0x1401;
constexpr std::uint32_t k_stories = 0x222;
constexpr std::uint32_t k_backing_story = 0xBF14;
constexpr std::uint32_t k_sections = 0x4C01;
constexpr std::uint32_t k_bookmarks = 0x13501;
constexpr std::uint32_t k_assignment_string = 0x1BE1B;
constexpr std::uint32_t k_story_class = 0x201;
// Accepted only for stories in the root's list; the backing story and the stories anchored below
// it must be of class 0x201.
constexpr std::uint32_t k_story_class_alt = 0x2801;

// Expands to several statements that declare `out` and `out_result`, so it needs a braced scope of
// its own and cannot be the body of an unbraced `if`. The value is moved out of the result, and an
// error returns from the enclosing function.
#define VT_INDD_TRY(out, expr)                                     \
  auto out##_result = (expr);                                 \
  if (!out##_result) return std::unexpected(out##_result.error()); \
  auto out = std::move(*out##_result)

#define VT_INDD_TRY_VOID(expr)                      \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())

/// Spreads or master spreads from a root list; a failing one is warned and left out.
Result<std::vector<spread::Spread>> spreads(reader::Reader& r, std::uint32_t tag, std::string_view label) {
  VT_INDD_TRY(uids, r.uid_list(k_root, tag));
  std::vector<spread::Spread> out;
  for (const std::uint32_t uid : uids) {
    // An entry the reader has already taken up is passed over before any decoding, so a uid
    // repeated in the list gives one spread.
    if (!r.once(reader::Once::spread, label, uid)) continue;
    auto s = r.spread(uid);
    if (!s) {
      r.warn(fmt::format("{} {} left out: {}", label, uid, s.error().text()));
      continue;
    }
    out.push_back(std::move(*s));
  }
  return out;
}

// Looks at the first assignment only. No assignments, an absent or failing chunk, a cleared flag
// and an unreadable string all give nothing, without a warning. The flag comes before the string,
// so it must be read first to place the cursor.
std::optional<std::string> assignment_string(reader::Reader& r) {
  const std::vector<std::uint32_t> uids = r.assignments();
  if (uids.empty()) return std::nullopt;
  auto c = r.chunk(uids.front(), k_assignment_string);
  if (!c || !*c) return std::nullopt;
  object::Cursor cur((*c)->data, r.encoding());
  if (!cur.flag()) return std::nullopt;
  auto s = cur.string();
  if (!s) return std::nullopt;
  return std::move(*s);
}

// Appends to `out` rather than returning a list, so one result can gather several anchored items.
// The stack holds pointers into the item tree, which must stay unchanged during the walk.
void walk_anchored(const item::PageItem& item, std::vector<std::uint32_t>& out) {
  // Depth first without recursion: an item, then its children in order.
  std::vector<const item::PageItem*> stack{&item};
  while (!stack.empty()) {
    const item::PageItem* it = stack.back();
    stack.pop_back();
    if (const auto* frame = std::get_if<item::TextFrame>(&it->kind); frame != nullptr && frame->story)
      out.push_back(*frame->story);
    // Pushed last to first, because the stack hands back the newest entry: children A, B are
    // pushed as B, A and visited as A, B, with everything below A before B.
    for (auto child = it->children.rbegin(); child != it->children.rend(); ++child) stack.push_back(&*child);
  }
}

}  // namespace

namespace document {

std::vector<std::uint32_t> anchored_stories(const story::Story& story) {
  std::vector<std::uint32_t> out;
  for (const auto& [position, items] : story.anchored)
    for (const item::PageItem& it : items) walk_anchored(it, out);
  return out;
}

std::string percent_decode(std::string_view text, bool* repaired) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%" or "%4" at the very end is copied as it
    // stands, as is an escape with a digit that is not hexadecimal.
    const bool escape = text[i] == '%' && i + 2 < text.size();
    const int high = escape ? base::ascii_hex_value(text[i + 1]) : -1;
    const int low = escape ? base::ascii_hex_value(text[i + 2]) : -1;
    if (high >= 0 && low >= 0) {
      // For "%41" this is 4 * 16 + 1 = 65, the letter A. The loop's own increment passes the "%",
      // and the extra 2 pass the digits.
      bytes.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  // Written in both outcomes, so the caller's old value never survives. The check covers the
  // complete byte string, including bytes that were not escaped, and must precede the sanitizing
  // that hides the damage.
  if (repaired != nullptr) *repaired = !base::utf8::is_valid(bytes);
  return base::utf8::sanitize(bytes);
}

// Parts count from 0: "7.0.+12" gives 7, 0 and 12, and part 3 is nothing. An empty part, a lone
// "+" or any other character than a digit gives nothing rather than 0.
std::optional<std::uint32_t> version_part(std::string_view text, std::size_t k) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < k; ++i) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) return std::nullopt;
    start = dot + 1;
  }
  // For the last part `find` returns npos, and the huge count that results is cut by `substr` to
  // the end of the text. `start` is at most the text's length, so `substr` does not throw.
  std::string_view piece = text.substr(start, text.find('.', start) - start);
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + std::uint64_t(c - '0');
    // Tested after each digit, so `v` is below 2^32 before each multiplication and the 64-bit sum
    // cannot wrap however long the text is. "4294967295" passes and "4294967296" gives nothing.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace document

namespace reader {

// On a fatal error the partly filled `d` is dropped and the caller gets just the error. The
// version is stored in the reader first, so that decoders using the member see it from the first
// step on.
Result<document::Document> Reader::document(std::uint32_t major_version, std::uint32_t minor_version) {
  document::Document d;
  // 1.
  major = major_version;
  // 2.
  {
    VT_INDD_TRY(uids, uid_list(k_root, k_layers));
    for (std::size_t i = 0; i < uids.size(); ++i) {
      // One unreadable layer ends the assembly, unlike a spread or story. The flag passed is true
      // for the first layer of the list alone.
      VT_INDD_TRY(l, layer(uids[i], i == 0));
      d.layers.push_back(std::move(l));
    }
  }
  // 3.
  {
    VT_INDD_TRY(c, chunk(k_root, k_active_layer));
    // An absent chunk leaves the active layer unset, but a chunk too short for a u32 is fatal.
    if (c) {
      object::Cursor cur(c->data, encoding());
      VT_INDD_TRY(v, cur.u32());
      d.active_layer = v;
    }
  }
  // 4.–5.
  {
    VT_INDD_TRY(s, spreads(*this, k_spreads, "spread"));
    d.spreads = std::move(s);
    VT_INDD_TRY(m, spreads(*this, k_master_spreads, "master spread"));
    d.master_spreads = std::move(m);
  }
  // 6.
  VT_INDD_TRY_VOID(spread::resolve_page_layout(d.spreads, d.master_spreads));
  // 7.
  std::set<std::uint32_t> seen;
  {
    VT_INDD_TRY(uids, uid_list(k_root, k_stories));
    for (const std::uint32_t uid : uids) {
      const auto cls = class_of(uid);
      // A uid without a known class compares unequal to both values and is skipped too, with no
      // warning.
      if (cls != k_story_class && cls != k_story_class_alt) continue;
      if (!once(Once::story, "story", uid)) continue;
      // Entered before decoding, so a story that fails here is not tried again when the backing
      // story's anchors lead to it.
      seen.insert(uid);
      auto s = story(uid);
      if (!s) {
        warn(fmt::format("story {} left out: {}", uid, s.error().text()));
        continue;
      }
      d.stories.push_back(std::move(*s));
    }
  }
  // 8.
  {
    VT_INDD_TRY(c, chunk(k_root, k_backing_story));
    // A chunk under four bytes counts as no backing story, so the u32 read below does not turn a
    // short chunk into a fatal error.
    if (c && c->data.size() >= 4) {
      object::Cursor cur(c->data, encoding());
      VT_INDD_TRY(uid, cur.u32());
      if (class_of(uid) == k_story_class && once(Once::story, "XML story", uid)) {
        auto s = story(uid);
        if (s)
          d.xml.backing_story = std::move(*s);
        else
          warn(fmt::format("XML story {} left out: {}", uid, s.error().text()));
      }
    }
  }
  // 9. Stories already read are skipped silently, so each is decoded once.
  if (d.xml.backing_story) {
    seen.insert(d.xml.backing_story->uid);
    std::deque<std::uint32_t> work;
    for (const std::uint32_t uid : document::anchored_stories(*d.xml.backing_story)) work.push_back(uid);
    while (!work.empty()) {
      const std::uint32_t uid = work.front();
      work.pop_front();
      // Each uid gets past this once, so stories that anchor each other, or the backing story,
      // cannot keep the loop running.
      if (!seen.insert(uid).second) continue;
      if (class_of(uid) != k_story_class || !first_time(Once::story, uid)) continue;
      auto s = story(uid);
      if (!s) {
        warn(fmt::format("story {} left out: {}", uid, s.error().text()));
        continue;
      }
      const std::vector<std::uint32_t> more = document::anchored_stories(*s);
      // Put at the front in order, so nested stories come before waiting ones: if the backing
      // story anchors 10 and 11, and 10 anchors 20, the order is 10, 20, 11.
      work.insert(work.begin(), more.begin(), more.end());
      d.stories.push_back(std::move(*s));
    }
  }
  // 10.
  VT_INDD_TRY(co, class_objects());
  // 11.
  {
    const table::TableStyles styles(co.table_styles, co.table_style_values, co.cell_styles, co.cell_style_values);
    for (story::Story& s : d.stories)
      for (auto& [position, t] : s.tables) table::resolve_spans(t, styles);
  }
  // 12.
  for (story::Story& s : d.stories) {
    // Whatever decoding left here is discarded; the value comes only from the orientations
    // recorded under this story's uid. A story with none recorded stays unset without a warning.
    s.orientation.reset();
    const auto found = orientations.find(s.uid);
    if (found == orientations.end() || found->second.empty()) continue;
    const auto& list = found->second;
    // The first entry must be known and all others equal to it. An unknown entry later in the list
    // differs from a known first one, so it is caught as well.
    if (!list.front() || std::ranges::any_of(list, [&](const auto& o) { return o != list.front(); })) {
      warn(fmt::format("story {}: text orientation of its frames is not known or differs; written as horizontal", s.uid));
      continue;
    }
    s.orientation = list.front();
  }
  // 13.
  {
    VT_INDD_TRY(elements, xml_elements(co.xml_tag_names));
    d.xml.elements = std::move(elements);
  }
  // 14.
  d.tints = tints(co);
  // Works on `co.style_groups` in place, so it has to come before the groups are moved into the
  // document.
  style::prune_style_groups(co.style_groups, *this);
  // 15.–16.
  {
    VT_INDD_TRY(dp, document_preferences());
    d.document_preferences = std::move(dp);
    VT_INDD_TRY(p, prefs(major_version, minor_version));
    d.prefs = std::move(p);
  }
  // 17.
  d.toc_styles = toc_styles(major_version);
  d.stroke_styles = stroke_styles();
  d.named_grids = named_grids();
  d.motion_presets = motion_presets();
  d.index_groups = index_groups();
  if (auto ix = index())
    d.index = std::move(*ix);
  else
    warn(fmt::format("index left out: {}", ix.error().text()));
  // 18.
  d.constant_shade = constant_shade();
  d.axial_shades = axial_shades();
  // Adds a reference for each shade, replacing one already held for that uid: uid 0x1a2 becomes
  // "PastedSmoothShade/u1a2". This must precede the move of `co.swatch_refs` in step 25.
  for (const settings::AxialShade& shade : d.axial_shades)
    co.swatch_refs.insert_or_assign(shade.uid, fmt::format("PastedSmoothShade/u{:x}", shade.uid));
  // 19.
  d.assignments = assignments();
  d.assignment_string = assignment_string(*this);
  // 20.
  d.articles = articles();
  d.users_script = users_script();
  if (auto last = last_record()) {
    d.writer_value = last->value;
    const auto p0 = document::version_part(last->version, 0);
    const auto p1 = document::version_part(last->version, 1);
    // Major and minor are kept as a pair or not at all, while patch and build stand alone. "7.0.2"
    // gives (7, 0) and patch 2, with no build.
    if (p0 && p1) d.writer_version = std::pair{*p0, *p1};
    d.writer_patch = document::version_part(last->version, 2);
    d.writer_build = document::version_part(last->version, 3);
  }
  d.writer_platform = last_session_platform();
  // 21.
  if (auto lists = numbering_lists())
    d.numbering_lists = std::move(*lists);
  else
    warn(fmt::format("numbering lists left out: {}", lists.error().text()));
  if (auto l = label())
    d.label = std::move(*l);
  else
    warn(fmt::format("document label left out: {}", l.error().text()));
  if (auto u = users())
    d.users = std::move(*u);
  else
    warn(fmt::format("document users left out: {}", u.error().text()));
  // 22.
  {
    VT_INDD_TRY(uids, uid_list(k_root, k_sections));
    for (const std::uint32_t uid : uids) {
      // Sections are all or nothing: one that fails ends the assembly.
      VT_INDD_TRY(s, section(uid));
      d.sections.push_back(std::move(s));
    }
  }
  // 23.
  {
    VT_INDD_TRY(c, chunk(k_root, k_bookmarks));
    if (c) {
      VT_INDD_TRY(order, hyperlink::document_bookmarks(encoding(), c->data, major_version));
      d.bookmark_order = std::move(order);
    }
  }
  // 24.
  for (document::StoredCompositeFont& stored : co.composite_fonts) {
    // The name is moved out of `stored`, whereas entries are copied from the map, so two fonts may
    // list the same entry. Entries keep their stored order, and uids not in the map are dropped
    // silently.
    document::CompositeFont font{stored.uid, std::move(stored.name), {}};
    for (const std::uint32_t entry : stored.entries)
      if (auto e = co.composite_font_entries.find(entry); e != co.composite_font_entries.end())
        font.entries.push_back(e->second);
    d.composite_fonts.push_back(std::move(font));
  }
  {
    VT_INDD_TRY(order, color_group_order());
    // `extract` takes the group out of the map, so a uid listed twice yields one group, and an
    // unknown uid yields an empty handle that is skipped. Groups the order does not name do not
    // reach the document.
    for (const std::uint32_t uid : order)
      if (auto g = co.color_groups.extract(uid)) d.color_groups.push_back(std::move(g.mapped()));
    VT_INDD_TRY(b, bullets());
    d.bullets = std::move(b);
  }
  if (auto ids = link_source_ids())
    d.link_source_ids = std::move(*ids);
  else
    warn(fmt::format("link source IDs left out: {}", ids.error().text()));
  if (auto mappings = document_style_mappings()) d.style_mappings = std::move(*mappings);
  // 25.
  d.colors = std::move(co.colors);
  // From here on `co` is being emptied, so a step that reads it belongs above. Tints, composite
  // fonts, color groups and tag names are not moved here, as earlier steps have already used them.
  d.mixed_inks = std::move(co.mixed_inks);
  d.gradients = std::move(co.gradients);
  d.languages = std::move(co.languages);
  d.text_variables = std::move(co.text_variables);
  d.hyperlinks = std::move(co.hyperlinks);
  d.page_item_sources = std::move(co.page_item_sources);
  d.destinations = std::move(co.destinations);
  d.cjk_tables = std::move(co.cjk_tables);
  d.inks = std::move(co.inks);
  d.xml_tags = std::move(co.xml_tags);
  d.styles = std::move(co.styles);
  d.swatch_refs = std::move(co.swatch_refs);
  d.fonts = std::move(co.fonts);
  d.language_names = std::move(co.language_names);
  d.style_groups = std::move(co.style_groups);
  d.object_styles = std::move(co.object_styles);
  d.table_styles = std::move(co.table_styles);
  d.cell_styles = std::move(co.cell_styles);
  d.table_style_values = std::move(co.table_style_values);
  d.cell_style_values = std::move(co.cell_style_values);
  d.text_sources = std::move(co.text_sources);
  d.bookmarks = std::move(co.bookmarks);
  d.xref_formats = std::move(co.xref_formats);
  d.major = major_version;
  d.minor = minor_version;
  // Taken last, so that it includes the warnings of all the steps above.
  d.warnings = warnings_.texts();
  return d;
}

}  // namespace reader

namespace strings {

namespace {

/// Bytes examined so far against the budget.
struct Budget {
  std::size_t used = 0;
  ScanStats* stats = nullptr;
  // Charges `n` bytes and says whether the scan may go on; using exactly the budget is still
  // allowed. The reported figure is capped at the budget, even when the last charge overshoots it.
  bool spend(std::size_t n) {
    used += n;
    if (stats != nullptr) stats->examined = std::min(used, k_scan_budget);
    return used <= k_scan_budget;
  }
};

}  // namespace

std::optional<std::pair<std::size_t, object::Name>> find_flagged_string(
    object::Encoding encoding, std::span<const std::uint8_t> bytes, std::size_t start,
    const std::function<bool(const object::Name&)>& test, ScanStats* stats) {
  Budget budget{0, stats};
  // Keeps the unsigned `bytes.size() - 6` below from wrapping. With exactly 6 bytes the loop has
  // no offset to try.
  if (bytes.size() < 6) return std::nullopt;
  const bool big = encoding.byte_order == header::ByteOrder::big;
  for (std::size_t b = start; b < bytes.size() - 6; ++b) {
    // 1.
    if (!budget.spend(2)) return std::nullopt;
    // In either byte order this accepts the u16 values 0x0200 to 0x0202: 0x0201 is stored as 02 01
    // in big-endian and 01 02 in little-endian. It is a cheap filter before the full decode.
    const bool candidate = big ? bytes[b] == 2 && bytes[b + 1] <= 2 : bytes[b] <= 2 && bytes[b + 1] == 2;
    if (!candidate) continue;
    // 2.
    object::Cursor cur(bytes.subspan(b), encoding);
    auto name = cur.name();
    // Charged even when decoding failed, since a failed attempt also reads bytes. After a miss the
    // scan moves on by one byte, so long candidates can overlap, and this charge is what bounds
    // the repeated reading.
    if (!budget.spend(cur.reach())) return std::nullopt;
    if (!name) continue;
    // 3.
    if (test(*name)) return std::pair{b, std::move(*name)};
  }
  return std::nullopt;
}

std::optional<std::string> find_string(object::Encoding encoding, std::span<const std::uint8_t> bytes,
                                       std::size_t start, ScanStats* stats) {
  Budget budget{0, stats};
  const bool big = encoding.byte_order == header::ByteOrder::big;
  // Subtracts only when there are enough bytes, so a short input gives 0 and no iterations. The
  // big-endian test reads up to `n + 4`, which this limit keeps inside; the little-endian one also
  // reads `n + 5` and checks the remaining length itself first.
  const std::size_t n_end = bytes.size() < (big ? 5u : 4u) ? 0 : bytes.size() - (big ? 5 : 4);
  for (std::size_t n = start; n < n_end; ++n) {
    if (!budget.spend(big ? 5 : 6)) return std::nullopt;
    bool candidate = false;
    if (big)
      candidate = bytes[n] == 2 && bytes[n + 1] < 3 && (bytes[n + 3] != 0 || bytes[n + 4] != 0);
    else
      candidate = bytes[n] == 2 && (bytes[n + 2] != 0 || bytes[n + 3] != 0) && bytes.size() - n >= 6 && bytes[n + 5] >= 0x40;
    if (!candidate) continue;
    object::Cursor cur(bytes.subspan(n), encoding);
    auto s = cur.string();
    // Comes before the result is used, so a string whose reading exceeds the budget is not
    // returned even if it decoded.
    if (!budget.spend(cur.reach())) return std::nullopt;
    if (s) return std::move(*s);
  }
  return std::nullopt;
}

}  // namespace strings

}  // namespace vt::indd::model

#undef VT_INDD_TRY
#undef VT_INDD_TRY_VOID
