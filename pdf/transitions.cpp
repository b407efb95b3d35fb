/*
 * Adds entries to page dictionaries or to the catalog of a finished PDF by appending an
 * incremental update: new versions of the changed objects, a cross-reference section and a trailer
 * whose Prev points at the old section. The existing bytes stay as they are, and objects are found
 * by searching the text from its end, so the latest version counts. The public functions turn
 * their arguments into entry text and pass it to page_update or catalog_update, which build the
 * tail as a string and join it to the input last. A step that cannot find or read what it needs
 * gives nullopt, and then no partial update is returned. The functions share no state; what one
 * needs from another is passed as views of the input, which must stay unchanged until the join.
 */
#include "pdf/transitions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/fault.h"
#include "pdfread/syntax.h"
#include "pdf/transitions_internal.h"

namespace vt::pdf::transitions {

// [SECTION] searches

std::optional<std::size_t> find(std::string_view bytes, std::string_view needle, std::size_t from) {
  VT_CHECK(!needle.empty(), "an empty needle");
  // The first test must come before the subtraction, which would wrap round for a `from` past the
  // end.
  if (from > bytes.size() || bytes.size() - from < needle.size()) return std::nullopt;
  const auto at = bytes.find(needle, from);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

// The needle's last position in the bytes, or none. Candidates are hits of its last byte; each is
// compared in full, and a miss continues the search just before that hit.
std::optional<std::size_t> rfind(std::string_view bytes, std::string_view needle) {
  VT_CHECK(!needle.empty(), "an empty needle");
  // Backwards by the needle's last byte, which memrchr finds quickly in long files; each call
  // looks at one window, so the work per hit stays small wherever the sanitizers check the range.
  constexpr std::size_t kWindow = 65'536;
  const char last = needle.back();
  const std::size_t lowest = needle.size() - 1;  // the last byte's lowest possible position
  std::size_t end = bytes.size();
  while (end > lowest) {
    // Never below `lowest`, so a hit always has room for the whole needle before it and `at`
    // cannot wrap. With 100,000 bytes and a 7-byte needle the windows are 34,464 to 100,000 and
    // then 6 to 34,464.
    const std::size_t from = end - std::min(end - lowest, kWindow);
    const void* hit = ::memrchr(bytes.data() + from, last, end - from);
    if (!hit) {
      end = from;
      continue;
    }
    const std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
    const std::size_t at = pos + 1 - needle.size();
    if (bytes.substr(at, needle.size()) == needle) return at;
    // The range ends before its `end`, so this leaves out the hit just refused and the loop always
    // moves on.
    end = pos;
  }
  return std::nullopt;
}

// The body of the object's last version in the file, from just after "obj" up to "endobj". The
// line feed in the needle keeps a search for 2 from matching inside "12 0 obj"; only generation 0
// is looked for.
std::optional<Location> object(std::string_view bytes, std::uint64_t num) {
  const std::string needle = fmt::format("\n{} 0 obj", num);
  const auto at = rfind(bytes, needle);
  if (!at) return std::nullopt;
  const std::size_t start = *at + needle.size();
  if (bytes.size() - start < 6) return std::nullopt;
  const auto end = find(bytes, "endobj", start);
  if (!end) return std::nullopt;
  return Location{start, *end};
}

// The text between the first '[' and the first ']' after it. Brackets are not balanced, so it
// suits flat arrays: "/Kids [3 0 R 5 0 R]" gives "3 0 R 5 0 R".
std::optional<std::string_view> bracketed(std::string_view text) {
  const auto open = text.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = text.find(']', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return text.substr(open + 1, close - open - 1);
}

// Reads the number after the key's first occurrence, with white space between them allowed. For a
// reference this is the object number: "/Root 1 0 R" gives 1 and the rest is left unread.
std::optional<std::uint64_t> int_after(std::string_view text, std::string_view key) {
  VT_CHECK(!key.empty(), "an empty key");
  const auto at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  syntax::Cursor c{text, at + key.size()};
  while (!c.at_end() && syntax::is_ws(c.s[c.pos])) ++c.pos;
  return c.unsigned_number(UINT64_MAX);
}

// Finds many objects in one backward pass, with the same positions as object() would give as
// starts. Numbers that are not found are missing from the map; nullopt means only that more than
// kMaxStartMap different numbers were asked for.
std::optional<std::map<std::uint64_t, std::size_t>> object_starts(std::string_view bytes,
                                                                   std::span<const std::uint64_t> wanted) {
  // 1. The wanted numbers, each not yet found.
  std::unordered_map<std::uint64_t, std::optional<std::size_t>> map;
  for (const auto n : wanted) {
    // A repeated number takes no new place, so it is accepted even when the map is full.
    if (!map.contains(n) && map.size() == kMaxStartMap) return std::nullopt;
    map.emplace(n, std::nullopt);
  }
  // 2. The lines from the last to the second, each after a line feed.
  constexpr std::string_view kObj = " 0 obj";
  std::size_t left = map.size();
  std::size_t end = bytes.size();
  while (left > 0 && end > 0) {
    const void* lf = ::memrchr(bytes.data(), '\n', end);
    if (!lf) break;
    const std::size_t line = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    // This is the position of the line feed itself, which the next search therefore leaves out.
    end = line - 1;
    std::size_t p = line;
    while (p < bytes.size() && bytes[p] >= '0' && bytes[p] <= '9') ++p;
    const std::size_t digits = p - line;
    // A number with leading zeros is passed over, as object() searches for the plain form: "007 0
    // obj" would otherwise be taken for object 7 here but not there.
    if (digits == 0 || (digits > 1 && bytes[line] == '0') || !bytes.substr(p).starts_with(kObj)) continue;
    const auto num = syntax::parse_unsigned(bytes.substr(line, digits), UINT64_MAX);
    if (!num) continue;
    const auto it = map.find(*num);
    // Going backwards, the first hit is the latest version; an earlier one must not replace it.
    if (it == map.end() || it->second) continue;
    it->second = p + kObj.size();
    --left;
  }
  // 3. What was found.
  std::map<std::uint64_t, std::size_t> out;
  for (const auto& [n, start] : map)
    if (start) out.emplace(n, *start);
  return out;
}

// Reads the last classic trailer. Size, Root and startxref must be there; Info and ID are optional
// and stay empty strings when absent, so that trailer_text can print them without a test.
std::optional<Trailer> last_trailer(std::string_view bytes) {
  // 1. The last "trailer" and the text after it.
  const auto at = rfind(bytes, "trailer");
  if (!at) return std::nullopt;
  const std::string_view text = bytes.substr(*at);
  // 2. Size, Root and startxref; the startxref read must be the file's last, so that a later
  // section of another kind (a cross-reference stream) is never skipped by the new one's Prev.
  const auto size = int_after(text, "/Size");
  const auto root = int_after(text, "/Root");
  const auto startxref = int_after(text, "startxref");
  if (!size || !root || !startxref) return std::nullopt;
  // `text` starts at `*at`, so the sum is the position in the whole file of the startxref that was
  // read.
  if (rfind(bytes, "startxref") != *at + text.find("startxref")) return std::nullopt;
  Trailer t{*size, *root, *startxref, {}, {}};
  // 3. Info and ID, as they stand.
  if (const auto info = int_after(text, "/Info")) t.info = fmt::format("/Info {} 0 R", *info);
  // Copied from the key through the first ']' after it, so the new trailer repeats the same
  // identifier.
  if (const auto id = text.find("/ID"); id != std::string_view::npos) {
    if (const auto close = text.find(']', id); close != std::string_view::npos)
      t.id = std::string(text.substr(id, close + 1 - id));
  }
  return t;
}

// [SECTION] dictionaries

namespace detail {

// The keys of a run of entries written without the surrounding "<<" and ">>". They are views, so
// the text must outlive them.
std::optional<std::vector<std::string_view>> entry_keys(std::string_view entries) {
  // The whole text must be entries: a stray ">>" would end the walk early.
  std::vector<std::string_view> keys;
  std::size_t end = 0;
  const bool ok = syntax::walk_entries(
      entries, 0,
      [&](const syntax::Entry& e) {
        keys.push_back(e.key);
        return true;
      },
      &end);
  // For "/A 1>>/B 2" the walk would stop at the ">>" with `end` short of the size. Inserting such
  // text would close the dictionary too soon.
  if (!ok || end != entries.size()) return std::nullopt;
  return keys;
}

// A copy of the body without the given top-level entries; the same keys inside nested dictionaries
// are kept.
std::optional<std::string> without_keys(std::string_view body, std::span<const std::string_view> keys) {
  // 1. The body's dictionary.
  std::size_t open = 0;
  while (open < body.size() && syntax::is_ws(body[open])) ++open;
  if (!body.substr(open).starts_with("<<")) return std::nullopt;
  syntax::Cursor c{body, open};
  const auto dict = c.dictionary();
  if (!dict) return std::nullopt;
  // 2. Its top-level entries of those keys cut out, everything else kept as it stands.
  std::string out;
  std::size_t kept = 0;
  const bool ok = syntax::walk_dict(*dict, [&](const syntax::Entry& e) {
    if (std::none_of(keys.begin(), keys.end(), [&](std::string_view k) { return syntax::same_name(e.key, k); }))
      return true;
    // The entry's text is a view into `body`, so the pointer difference is its offset. Cutting /A
    // from "<</A 1/B 2>>" has `from` 2 and `kept` 6: "<<" is copied here, "/B 2>>" after the walk.
    const auto from = static_cast<std::size_t>(e.text.data() - body.data());
    out.append(body.substr(kept, from - kept));
    kept = from + e.text.size();
    return true;
  });
  if (!ok) return std::nullopt;
  out.append(body.substr(kept));
  return out;
}

std::optional<std::size_t> dict_close(std::string_view body) {
  // The dictionary's own ">>", not the last in the body: a comment after it may hold one too.
  std::size_t open = 0;
  while (open < body.size() && syntax::is_ws(body[open])) ++open;
  syntax::Cursor c{body, open};
  if (!c.dictionary()) return std::nullopt;
  // The cursor stands just past the closing ">>". For "<</A 1>> % >>" it is at 8, so the result is
  // 6 and not the ">>" in the comment.
  return c.pos - 2;
}

// Puts the entries at the end of the body's dictionary, first removing its own entries of the same
// keys so that no key occurs twice. The closing position is taken from the cleaned text, as the
// cuts move it.
std::optional<std::string> inserted(std::string_view body, std::string_view entries) {
  const auto keys = entry_keys(entries);
  if (!keys) return std::nullopt;
  const auto cleaned = without_keys(body, *keys);
  if (!cleaned) return std::nullopt;
  const auto close = dict_close(*cleaned);
  if (!close) return std::nullopt;
  return cleaned->substr(0, *close) + std::string(entries) + cleaned->substr(*close);
}

// The object numbers in the Kids of the root page node, in page order. Only this one level is
// read: a kid that is itself a tree node is listed by its number, and page_entries_tail refuses it
// when an entry falls to it.
std::optional<std::vector<std::uint64_t>> page_numbers(std::string_view bytes, const Trailer& t) {
  const auto catalog = object(bytes, t.root);
  if (!catalog) return std::nullopt;
  const auto pages_num = int_after(bytes.substr(catalog->start, catalog->end - catalog->start), "/Pages");
  if (!pages_num) return std::nullopt;
  const auto pages = object(bytes, *pages_num);
  if (!pages) return std::nullopt;
  const std::string_view root = bytes.substr(pages->start, pages->end - pages->start);
  const auto kids_at = root.find("/Kids");
  if (kids_at == std::string_view::npos) return std::nullopt;
  const auto kids = bracketed(root.substr(kids_at));
  if (!kids) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  std::size_t p = 0;
  while (p < kids->size()) {
    while (p < kids->size() && syntax::is_ws((*kids)[p])) ++p;
    const std::size_t start = p;
    while (p < kids->size() && !syntax::is_ws((*kids)[p])) ++p;
    std::string_view token = kids->substr(start, p - start);
    if (token.starts_with('+')) token.remove_prefix(1);
    // The "R" of a reference is no number and drops out, leaving object number and generation in
    // turn.
    if (const auto n = syntax::parse_unsigned(token, UINT64_MAX)) numbers.push_back(*n);
  }
  std::vector<std::uint64_t> out;
  // Every second number is a generation: "3 0 R 5 0 R" left 3, 0, 5, 0 and gives 3, 5.
  for (std::size_t i = 0; i < numbers.size(); i += 2) out.push_back(numbers[i]);
  return out;
}

// Offsets in the tail count from `base`, the input's length. The line feed is needed where the
// input lacks a final one, because an object is found only at the start of a line.
Tail::Tail(std::string_view bytes) : base(bytes.size()) {
  if (bytes.empty() || bytes.back() != '\n') text += '\n';
}

std::string_view view(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && syntax::is_ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && syntax::is_ws(s.back())) s.remove_suffix(1);
  return s;
}

Bytes joined(std::span<const std::uint8_t> pdf, std::string_view tail) {
  Bytes out;
  out.reserve(pdf.size() + tail.size());
  out.assign(pdf.begin(), pdf.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Appends in the caller's buffer instead of copying the file. Growth may move that buffer, so
// `tail` must not be a view into `pdf`, and older views of `pdf` are invalid afterwards.
Bytes joined(Bytes&& pdf, std::string_view tail) {
  pdf.insert(pdf.end(), tail.begin(), tail.end());
  return std::move(pdf);
}

// A subsection for a single object. The entry line must be exactly 20 bytes, which the zero
// padding and the two-byte line end ensure: object 7 at offset 1234 gives "7 1", then "0000001234
// 00000 n".
std::string xref_entry(std::uint64_t num, std::size_t offset) {
  return fmt::format("{} 1\n{:010} 00000 n\r\n", num, offset);
}

}  // namespace detail

namespace {

using detail::inserted;
using detail::joined;
using detail::page_numbers;
using detail::Tail;
using detail::trim;
using detail::view;
using detail::xref_entry;

// Accepts the type written with no space or one space before the name. After a miss the search
// goes on, since a later occurrence may still match.
bool is_page(std::string_view body) {
  // "/Type/Pages" is a tree node, not a page: the name must end where "Page" does.
  for (const std::string_view key : {std::string_view("/Type/Page"), std::string_view("/Type /Page")}) {
    for (auto at = body.find(key); at != std::string_view::npos; at = body.find(key, at + 1)) {
      const std::size_t end = at + key.size();
      if (end == body.size() || !syntax::is_regular(body[end])) return true;
    }
  }
  return false;
}

// Prev takes the old section's offset, which links the new section to everything before it, while
// `xref` is where the new one starts. Info and ID are either empty or whole entries, so they need
// no separators.
std::string trailer_text(const Trailer& t, std::size_t xref) {
  return fmt::format("trailer\n<</Size {}/Root {} 0 R{}{}/Prev {}>>\nstartxref\n{}\n%%EOF\n", t.size, t.root, t.info,
                     t.id, t.startxref, xref);
}

// The text to append for page entries. Nullopt is a failure, whereas an empty string means success
// with nothing to append.
std::optional<std::string> page_entries_tail(std::string_view bytes, std::span<const std::optional<std::string>> entries) {
  // 2. The last trailer.
  const auto t = last_trailer(bytes);
  if (!t) return std::nullopt;
  // 3-4. The page objects.
  const auto pages = page_numbers(bytes, *t);
  if (!pages) return std::nullopt;
  // 5. Entries paired with pages by position.
  std::vector<std::pair<std::uint64_t, std::string_view>> pairs;
  // The shorter list sets the limit: pages without a counterpart stay as they are, and surplus
  // entries are ignored.
  for (std::size_t i = 0; i < std::min(pages->size(), entries.size()); ++i)
    if (entries[i]) pairs.emplace_back((*pages)[i], *entries[i]);
  // Entries only past the last page: no update (an empty section would be one readers refuse).
  if (pairs.empty()) return std::string();
  // 6. Where each object is: start maps of at most kMaxStartMap numbers each, one backward pass
  // per map, so that work grows with the file times the pages over the cap rather than with the
  // file times every page, as one search per page would.
  std::map<std::uint64_t, std::size_t> starts;
  for (std::size_t from = 0; from < pairs.size(); from += kMaxStartMap) {
    std::vector<std::uint64_t> wanted;
    for (std::size_t i = from; i < std::min(pairs.size(), from + kMaxStartMap); ++i) wanted.push_back(pairs[i].first);
    const auto batch = object_starts(bytes, wanted);
    if (!batch) return std::nullopt;
    // A number present in two batches keeps its first position; both passes read the same bytes,
    // so the positions are equal.
    starts.insert(batch->begin(), batch->end());
  }
  // Gives the same location as object(), with the start looked up instead of searched for.
  const auto locate = [&](std::uint64_t num) -> std::optional<Location> {
    const auto it = starts.find(num);
    if (it == starts.end()) return std::nullopt;
    const auto end = find(bytes, "endobj", it->second);
    if (!end) return std::nullopt;
    return Location{it->second, *end};
  };
  // 7-8. The new versions of the pages.
  Tail tail(bytes);
  std::vector<std::pair<std::uint64_t, std::size_t>> written;
  for (const auto& [num, entry] : pairs) {
    const auto at = locate(num);
    // One page that cannot be found or changed fails the whole update, so the caller never gets
    // only some of the entries.
    if (!at) return std::nullopt;
    const std::string_view body = bytes.substr(at->start, at->end - at->start);
    if (!is_page(body)) return std::nullopt;
    const auto new_body = inserted(body, entry);
    if (!new_body) return std::nullopt;
    // The offset must be taken before the object is appended, as it has to point at the object's
    // number.
    written.emplace_back(num, tail.offset());
    // The body still has its own white space after "obj" and before "endobj", so none is added
    // here.
    tail.text += fmt::format("{} 0 obj{}endobj\n", num, *new_body);
  }
  // 9-10. The section and the trailer; Size stays, as no object is added.
  const std::size_t xref = tail.offset();
  tail.text += "xref\n";
  for (const auto& [num, offset] : written) tail.text += xref_entry(num, offset);
  tail.text += trailer_text(*t, xref);
  return std::move(tail.text);
}

// The catalog counterpart of page_entries_tail. It takes the same steps as inserted(), but keeps
// the two halves apart to trim them.
std::optional<std::string> catalog_entries_tail(std::string_view bytes, std::string_view entries) {
  // 2. The last trailer and the catalog.
  const auto t = last_trailer(bytes);
  if (!t) return std::nullopt;
  const auto catalog = object(bytes, t->root);
  if (!catalog) return std::nullopt;
  const std::string_view body = bytes.substr(catalog->start, catalog->end - catalog->start);
  // 3. The entries in place of any of the same keys, before the last ">>".
  const auto keys = detail::entry_keys(entries);
  if (!keys) return std::nullopt;
  const auto cleaned = detail::without_keys(body, *keys);
  if (!cleaned) return std::nullopt;
  const auto close = detail::dict_close(*cleaned);
  if (!close) return std::nullopt;
  const std::string_view before = trim(std::string_view(*cleaned).substr(0, *close));
  // Starts with the closing ">>". A body "<</Type/Catalog >>" with the entries "/Lang(en)" becomes
  // "<</Type/Catalog/Lang(en)>>".
  const std::string_view after = trim(std::string_view(*cleaned).substr(*close));
  // 4-5. The catalog's new version.
  Tail tail(bytes);
  const std::size_t at = tail.offset();
  // The line feed before "endobj" matters when a comment follows the dictionary: without it
  // "endobj" would become part of that comment.
  tail.text += fmt::format("{} 0 obj\n{}{}{}\nendobj\n", t->root, before, entries, after);
  // 6. The section and the trailer.
  const std::size_t xref = tail.offset();
  tail.text += "xref\n" + xref_entry(t->root, at);
  tail.text += trailer_text(*t, xref);
  return std::move(tail.text);
}

// Keeps one element per page, empty where there is no transition, because entries are matched to
// pages by position.
std::vector<std::optional<std::string>> transition_entries(std::span<const std::optional<doc::PageTransition>> list) {
  std::vector<std::optional<std::string>> out;
  out.reserve(list.size());
  for (const auto& t : list) out.push_back(t ? std::optional(trans_dict(*t)) : std::nullopt);
  return out;
}

// The same group entry for each page switched on. A Group the page already has is replaced, as
// inserted() removes entries of the same key.
std::vector<std::optional<std::string>> blend_entries(std::span<const bool> pages, bool cmyk) {
  const std::string group =
      fmt::format("/Group<</Type/Group/S/Transparency/CS/{}>>", cmyk ? "DeviceCMYK" : "DeviceRGB");
  std::vector<std::optional<std::string>> out;
  out.reserve(pages.size());
  for (const bool on : pages) out.push_back(on ? std::optional(group) : std::nullopt);
  return out;
}

// `In` is a span or an rvalue Bytes. `bytes` views the input's buffer, so the input may be
// forwarded only in the last step, once the tail is complete and owns its text.
template <class In>
std::optional<Bytes> page_update(In&& pdf, std::span<const std::optional<std::string>> entries) {
  const std::string_view bytes = view(pdf);
  // 1. Nothing to add: the input as it is, PDF or not.
  if (std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e.has_value(); }))
    return Bytes(bytes.begin(), bytes.end());
  const auto tail = page_entries_tail(bytes, entries);
  if (!tail) return std::nullopt;
  return joined(std::forward<In>(pdf), *tail);
}

template <class In>
std::optional<Bytes> catalog_update(In&& pdf, std::string_view entries) {
  const std::string_view bytes = view(pdf);
  // With no entries the input comes back as a copy without being read as a PDF.
  if (entries.empty()) return Bytes(bytes.begin(), bytes.end());
  const auto tail = catalog_entries_tail(bytes, entries);
  if (!tail) return std::nullopt;
  return joined(std::forward<In>(pdf), *tail);
}

}  // namespace

// [SECTION] the updates

std::string trans_dict(const doc::PageTransition& transition) {
  // The direction matters to blinds, box and split only. For a box it selects the motion, inward
  // when horizontal and outward otherwise.
  const std::string_view dm = transition.horizontal ? "/H" : "/V";
  const std::string_view m = transition.horizontal ? "/I" : "/O";
  std::string style;
  switch (transition.kind) {
    case doc::TransitionKind::blinds: style = fmt::format("/S/Blinds/Dm{}", dm); break;
    case doc::TransitionKind::box: style = fmt::format("/S/Box/M{}", m); break;
    // PDF has no comb style, so Glitter stands in; the zooms below likewise use Fly with a scale
    // of 0.01.
    case doc::TransitionKind::comb: style = "/S/Glitter/Di 0"; break;
    case doc::TransitionKind::cover: style = "/S/Cover/Di 0"; break;
    case doc::TransitionKind::dissolve: style = "/S/Dissolve"; break;
    case doc::TransitionKind::fade: style = "/S/Fade"; break;
    case doc::TransitionKind::push: style = "/S/Push/Di 0"; break;
    case doc::TransitionKind::split: style = fmt::format("/S/Split/Dm{}/M{}", dm, m); break;
    case doc::TransitionKind::uncover: style = "/S/Uncover/Di 0"; break;
    case doc::TransitionKind::wipe: style = "/S/Wipe/Di 0"; break;
    case doc::TransitionKind::zoom_in: style = "/S/Fly/M/I/SS 0.01"; break;
    case doc::TransitionKind::zoom_out: style = "/S/Fly/M/O/SS 0.01"; break;
  }
  // NaN as no time; adding zero turns -0 into 0, which would otherwise print as "-0.00".
  const double d = std::isnan(transition.duration) ? 0.0 : std::clamp(transition.duration, 0.0, kMaxDuration) + 0.0;
  // Horizontal blinds with `d` at 1.5 give "/Trans<</Type/Trans/S/Blinds/Dm/H/D 1.50>>"; a
  // duration of -3 is clamped and prints as 0.00.
  return fmt::format("/Trans<</Type/Trans{}/D {:.2f}>>", style, d);
}

// Element i of `entries` belongs to page i and holds complete key and value pairs without "<<" and
// ">>"; keys the page already has are replaced.
std::optional<Bytes> add_page_entries(std::span<const std::uint8_t> pdf,
                                      std::span<const std::optional<std::string>> entries) {
  return page_update(pdf, entries);
}
// The input is moved from only when a tail was built. After nullopt, or when no element has a
// value, the caller's buffer is unchanged.
std::optional<Bytes> add_page_entries(Bytes&& pdf, std::span<const std::optional<std::string>> entries) {
  return page_update(std::move(pdf), entries);
}

std::optional<Bytes> add_transitions(std::span<const std::uint8_t> pdf,
                                     std::span<const std::optional<doc::PageTransition>> transitions) {
  // The temporary list lives until the end of the full expression, so the span made from it is
  // valid throughout the call.
  return page_update(pdf, transition_entries(transitions));
}
std::optional<Bytes> add_transitions(Bytes&& pdf, std::span<const std::optional<doc::PageTransition>> transitions) {
  return page_update(std::move(pdf), transition_entries(transitions));
}

std::optional<Bytes> add_blend_space(std::span<const std::uint8_t> pdf, std::span<const bool> pages, bool cmyk) {
  return page_update(pdf, blend_entries(pages, cmyk));
}
std::optional<Bytes> add_blend_space(Bytes&& pdf, std::span<const bool> pages, bool cmyk) {
  return page_update(std::move(pdf), blend_entries(pages, cmyk));
}

// Here `entries` is one text for the single catalog, and it must parse as entries from start to
// end or the result is nullopt.
std::optional<Bytes> add_catalog_entries(std::span<const std::uint8_t> pdf, std::string_view entries) {
  return catalog_update(pdf, entries);
}
std::optional<Bytes> add_catalog_entries(Bytes&& pdf, std::string_view entries) {
  return catalog_update(std::move(pdf), entries);
}

}  // namespace vt::pdf::transitions
