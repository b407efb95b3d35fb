/*
 * Reads outside bytes into a foreign shortcut set and writes an import's report as JSON. Bytes are
 * first decoded to UTF-8; the parser then walks the text line by line, collecting areas and items,
 * where an item refers to its area by index. A second stage detects one notation from all shortcut
 * texts together, turns areas into menu, panel or tool meanings, and builds the foreign entries.
 * Size and count limits are applied while decoding and parsing, so the later stage works on
 * bounded input.
 */
#include "app-ui/commands/shortcut_import/import.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/json.h"
#include "base/utf8.h"
#include "keymap/text.h"

namespace vt::app_ui::shortcut_import {
namespace {

using Json = base::json::Value;
namespace im = keymap::import;
namespace text = keymap::text;

// Whole megabytes for the error texts: 8,388,608 / 1,048,576 = 8.
constexpr std::size_t k_megabytes = k_max_bytes / (1024 * 1024);

/// Code units in byte pairs from `from`; an odd last byte is ignored, an unpaired surrogate is
/// U+FFFD.
std::string utf16(std::span<const std::byte> bytes, std::size_t from, bool little) {
  std::string out;
  // `from` must not exceed the byte count, or this unsigned subtraction would wrap. The callers
  // pass 2 after a two-byte mark and 0 otherwise.
  out.reserve(bytes.size() - from);
  const auto unit = [&](std::size_t at) {
    const auto a = std::to_integer<std::uint16_t>(bytes[at]), b = std::to_integer<std::uint16_t>(bytes[at + 1]);
    return little ? std::uint16_t(a | (b << 8)) : std::uint16_t((a << 8) | b);
  };
  for (std::size_t at = from; at + 1 < bytes.size(); at += 2) {
    const std::uint16_t u = unit(at);
    // A high surrogate needs a complete second unit after it, hence the check up to `at + 3`. If
    // the pair does not hold, just the high unit is replaced and the next unit is read on its own.
    if (u >= 0xD800 && u <= 0xDBFF && at + 3 < bytes.size()) {
      const std::uint16_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // The extra step of 2 below, with the loop's own, passes all four bytes.
        base::utf8::encode(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00), out);
        at += 2;
        continue;
      }
    }
    base::utf8::encode(u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : char32_t{u}, out);
  }
  return out;
}

std::string utf8(std::span<const std::byte> bytes, std::size_t from) {
  const std::span<const std::byte> rest = bytes.subspan(from);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  // Well-formed text sanitizes to itself; checking is far cheaper than rebuilding it.
  return base::utf8::is_valid(text) ? std::string(text) : base::utf8::sanitize(text);
}

/// Splits at every occurrence of `by`.
std::vector<std::string_view> split(std::string_view s, std::string_view by) {
  // The parts are views into `s`, so its text must outlive them. `by` must not be empty: it would
  // be found at 0 each time and the loop would not advance.
  std::vector<std::string_view> out;
  for (std::size_t at = s.find(by); at != std::string_view::npos; at = s.find(by)) {
    out.push_back(s.substr(0, at));
    s.remove_prefix(at + by.size());
  }
  // The remainder is added even when empty, so the result has at least one part; a text without
  // the separator comes back whole.
  out.push_back(s);
  return out;
}

/// Step 5 of reading an item line: the shortcut list's entries.
std::vector<Entry> entries_of(std::string_view list) {
  std::vector<Entry> out;
  if (list.empty() || text::equals_ascii_ci(list, "[none defined]")) return out;
  // A piece without ": " continues the one before it, so each text is one span of `list`.
  std::vector<std::string_view> texts;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t comma = list.find(", ", start);
    const std::size_t end = comma == std::string_view::npos ? list.size() : comma;
    const std::string_view piece = list.substr(start, end - start);
    // "Default: A, B, Text: C" is cut into "Default: A", "B" and "Text: C"; "B" has no ": " and
    // rejoins the piece before it, giving "Default: A, B" and "Text: C". The first piece starts a
    // text regardless, so that `texts.back()` exists for later ones.
    if (first || piece.find(": ") != std::string_view::npos) {
      // Tested just when a new text would start, so the continuations of the 64th text are still
      // joined to it before the loop stops.
      if (texts.size() == k_max_shortcuts) break;
      texts.push_back(piece);
    } else {
      // The pointer difference is the text's offset in `list`, valid because each text is a view
      // into it. Extending the view to `end` brings back the comma and blank between the pieces
      // without copying.
      const std::size_t from = std::size_t(texts.back().data() - list.data());
      texts.back() = list.substr(from, end - from);
    }
    first = false;
    if (comma == std::string_view::npos) break;
    start = comma + 2;
  }
  out.reserve(texts.size());
  for (const std::string_view t : texts) {
    const std::size_t colon = t.find(": ");
    // Only the first text can lack a context, as later ones start at a piece with ": ". It is
    // dropped here but has already used one of the 64 places.
    if (colon == std::string_view::npos) continue;
    out.push_back({std::string(text::trim(t.substr(0, colon))), std::string(text::trim(t.substr(colon + 2)))});
  }
  return out;
}

Json line_json(const std::optional<std::size_t>& line) { return line ? Json(*line) : Json(nullptr); }

Json keys_json(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const std::string& s : list) out.push_back(s);
  return out;
}

template <class E>
Json reason_json(E value) {
  const std::string_view name = im::to_string(value);
  return name.empty() ? Json(nullptr) : Json(std::string(name));
}


}  // namespace

std::expected<std::string, std::string> decode(std::span<const std::byte> bytes) {
  if (bytes.size() > k_max_bytes) return std::unexpected(fmt::format("the file is larger than {} MB", k_megabytes));
  // Both tests on the first two bytes need them to exist; an empty or one-byte input is taken as
  // UTF-8.
  if (bytes.size() < 2) return utf8(bytes, 0);
  const auto b0 = std::to_integer<std::uint8_t>(bytes[0]), b1 = std::to_integer<std::uint8_t>(bytes[1]);
  if (b0 == 0xFF && b1 == 0xFE) return utf16(bytes, 2, true);
  if (b0 == 0xFE && b1 == 0xFF) return utf16(bytes, 2, false);
  // EF may begin a three-byte UTF-8 mark, which is skipped, or be the low byte of a little-endian
  // unit when a zero follows. Other sequences that begin with EF stay UTF-8 from the first byte.
  if (b0 == 0xEF && bytes.size() >= 3) {
    if (b1 == 0x00) return utf16(bytes, 0, true);
    if (b1 == 0xBB && std::to_integer<std::uint8_t>(bytes[2]) == 0xBF) return utf8(bytes, 3);
    return utf8(bytes, 0);
  }
  // Without a mark, the zero byte shows the order when the first character is below U+0100: "S" is
  // 00 53 in big-endian and 53 00 in little-endian. Two zero bytes decide nothing and fall through
  // to UTF-8.
  if (b0 == 0x00 && b1 != 0x00) return utf16(bytes, 0, false);
  if (b1 == 0x00 && b0 != 0x00) return utf16(bytes, 0, true);
  return utf8(bytes, 0);
}

std::optional<std::string_view> header(std::string_view line, std::string_view label) {
  // The colon has to follow the label, blanks aside: "Product area : Tools" gives "Tools", while
  // "Product areas: Tools" gives none because "s" comes first. A label with nothing after its
  // colon gives an empty value, not none.
  if (!text::starts_with_ascii_ci(line, label) || !base::utf8::is_boundary(line, label.size())) return std::nullopt;
  const std::string_view rest = text::trim_start(line.substr(label.size()));
  if (rest.empty() || rest.front() != ':') return std::nullopt;
  return text::trim(rest.substr(1));
}

std::optional<std::string_view> strip_suffix_ignore_case(std::string_view s, std::string_view suffix) {
  // Tested first because the subtraction below is unsigned and would wrap for a text shorter than
  // the suffix.
  if (s.size() < suffix.size()) return std::nullopt;
  const std::size_t at = s.size() - suffix.size();
  if (!base::utf8::is_boundary(s, at) || !text::equals_ascii_ci(s.substr(at), suffix)) return std::nullopt;
  return s.substr(0, at);
}

std::expected<ParsedSet, std::string> parse(std::string_view all) {
  // 1, 2.
  if (all.size() > k_max_bytes) return std::unexpected(fmt::format("the set is larger than {} MB", k_megabytes));
  if (all.starts_with("\xEF\xBB\xBF")) all.remove_prefix(3);
  ParsedSet set;
  std::size_t number = 0;
  // 3. One pass over the lines; a last line without a line feed counts when not empty.
  while (!all.empty()) {
    const std::size_t feed = all.find('\n');
    std::string_view line = all.substr(0, feed);
    all.remove_prefix(feed == std::string_view::npos ? all.size() : feed + 1);
    // Counted before the line is examined, so blank and unrecognized lines keep the numbers in
    // step with the file.
    ++number;
    while (line.ends_with('\r')) line.remove_suffix(1);
    // Trimming comes before the search for " --- ", so a line that ends right after its dashes no
    // longer contains the separator and is passed over.
    line = text::trim(line);
    // 4.
    if (const auto name = header(line, "Shortcut Set")) {
      // A later "Shortcut Set" line replaces the name. Headers are tested before the separator, so
      // a header line whose value contains " --- " does not become an item.
      set.name = std::string(text::first_chars(*name, k_max_name_chars));
      set.seen_header = true;
    } else if (const auto area = header(line, "Product area")) {
      set.areas.emplace_back(text::first_chars(*area, k_max_name_chars));
      set.seen_header = true;
    } else if (const std::size_t dashes = line.find(" --- "); dashes != std::string_view::npos) {
      // Past the limit, item lines are counted without being built, but the loop goes on and still
      // reads headers.
      if (set.items.size() == k_max_items) {
        ++set.truncated;
        continue;
      }
      SetItem item;
      // Items ahead of the first area line keep no index, and `read_set` gives those an empty
      // area.
      if (!set.areas.empty()) item.area_index = set.areas.size() - 1;
      item.item = std::string(text::trim(line.substr(0, dashes)));
      // 5 is the length of " --- ". The line is cut at the first separator, so a further one stays
      // in the shortcut list.
      item.entries = entries_of(text::trim(line.substr(dashes + 5)));
      item.line = number;
      set.items.push_back(std::move(item));
    }
  }
  // 6.
  if (set.items.empty() && !set.seen_header)
    return std::unexpected(std::string("not a shortcut set: no `Product area` or `<item> --- <shortcuts>` lines"));
  return set;
}

Area area_of(std::string_view name) {
  name = text::trim(name);
  // A name that fits no case keeps this default, with no menu and both flags off. "File Menu"
  // gives the menu "File", and "Tools" gives a menu of that name as well as the tools flag.
  Area a;
  if (text::equals_ascii_ci(name, "panel menus")) {
    a.panel_menus = true;
  } else if (text::equals_ascii_ci(name, "tools")) {
    a.menu = std::string(name);
    a.tools = true;
  } else if (const auto rest = strip_suffix_ignore_case(name, " menu")) {
    const std::string_view menu = text::trim(*rest);
    // A colon would make the menu name look like a path, as ": " separates path parts in item
    // texts, so such an area gets no menu.
    if (!menu.empty() && menu.find(':') == std::string_view::npos) a.menu = std::string(menu);
  }
  return a;
}

std::expected<im::ForeignSet, std::string> read_set(std::string_view all) {
  auto parsed = parse(all);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // 1. One notation for the whole set.
  std::vector<std::string_view> written;
  for (const SetItem& item : parsed->items)
    for (const Entry& e : item.entries) written.push_back(e.text);
  // Detected over all shortcuts at once, so one ambiguous text is read like the rest of its set.
  // The views in `written` point into `parsed`, whose items must stay in place until this is done.
  const im::Flavor flavor = im::detect_flavor(std::span<const std::string_view>(written));
  // 2.
  std::vector<Area> areas;
  areas.reserve(parsed->areas.size());
  // One result for each parsed area in the same order, duplicates included, so an item's
  // `area_index` is valid for both lists.
  for (const std::string& name : parsed->areas) areas.push_back(area_of(name));
  // 3.
  std::vector<im::ForeignEntry> entries;
  entries.reserve(parsed->items.size());
  const Area none;
  for (const SetItem& item : parsed->items) {
    const Area& area = item.area_index ? areas[*item.area_index] : none;
    const std::vector<std::string_view> parts = split(item.item, ": ");
    im::ForeignEntry e = im::ForeignEntry::make(area.menu ? std::optional<std::string_view>(*area.menu) : std::nullopt,
                                                std::span<const std::string_view>(parts));
    e.line = item.line;
    e.panel_menu = area.panel_menus;
    // Both signs are needed: "Selection Tool" counts as a tool under the tools area but not under
    // a menu, and an item of the tools area without the " tool" ending does not.
    e.tool = area.tools && strip_suffix_ignore_case(item.item, " tool").has_value();
    e.keys.reserve(item.entries.size());
    for (const Entry& k : item.entries) e.keys.push_back(im::ForeignKey::read(k.context, k.text, flavor));
    entries.push_back(std::move(e));
  }
  // 4.
  im::ForeignSet set = im::ForeignSet(std::move(entries)).with_name(std::move(parsed->name));
  set.truncated = parsed->truncated;
  return set;
}

im::ImportOptions import_options(im::Remembered remembered) {
  return im::ImportOptions::application(std::move(remembered));
}

Json name_of(im::SkipReason r) { return reason_json(r); }
Json name_of(im::FailedChange r) { return reason_json(r); }
Json name_of(im::UnmatchedReason r) { return reason_json(r); }
Json name_of(im::NoChangeReason r) { return reason_json(r); }
Json name_of(im::ReadNote r) { return reason_json(r); }

// `delivered_message` looks up "set", "imported", "unmatched", "skipped", "unreadable" and
// "reason" by these names. It takes a missing member as zero or empty, so a renamed one would give
// wrong counts without an error.
Json report_json(const im::ImportReport& r) {
  Json changed = Json::array(), cleared = Json::array(), skipped = Json::array(), failed = Json::array(),
       unmatched = Json::array(), unreadable = Json::array(), approximated = Json::array(),
       suggestions = Json::array(), without_change = Json::array();
  for (const im::Changed& c : r.changed)
    changed.push_back({{"id", c.command.key()}, {"label", c.label}, {"item", c.item.str()}, {"line", line_json(c.line)},
                       {"from", keys_json(c.from)}, {"to", keys_json(c.to)}});
  for (const im::Cleared& c : r.cleared)
    cleared.push_back({{"id", c.command.key()}, {"label", c.label}, {"shortcut", c.shortcut}});
  for (const im::Skipped& s : r.skipped)
    skipped.push_back({{"id", s.command.key()}, {"item", s.item.str()}, {"line", line_json(s.line)},
                       {"shortcut", s.shortcut}, {"takenBy", s.taken_by ? Json(s.taken_by->key()) : Json(nullptr)},
                       {"reason", name_of(s.reason)}});
  for (const im::Failed& f : r.failed)
    failed.push_back({{"id", f.command.key()}, {"label", f.label}, {"change", name_of(f.change)},
                      {"shortcuts", keys_json(f.shortcuts)}});
  for (const im::Unmatched& u : r.unmatched)
    unmatched.push_back({{"item", u.item.str()}, {"line", line_json(u.line)}, {"keys", u.keys}, {"reason", name_of(u.reason)}});
  for (const im::Unreadable& u : r.unreadable)
    unreadable.push_back({{"item", u.item.str()}, {"line", line_json(u.line)}, {"keys", u.keys}, {"reason", u.reason.message()}});
  for (const im::Approximated& a : r.approximated)
    approximated.push_back({{"item", a.item.str()}, {"line", line_json(a.line)}, {"keys", a.keys}, {"note", name_of(a.note)}});
  for (const im::Suggestion& s : r.suggestions) {
    Json candidates = Json::array();
    for (const keymap::CommandRef& c : s.candidates) candidates.push_back(c.key());
    suggestions.push_back({{"item", s.item.str()}, {"line", line_json(s.line)}, {"candidates", std::move(candidates)}});
  }
  for (const im::MatchedWithoutChange& m : r.matched_without_change)
    without_change.push_back({{"id", m.command.key()}, {"label", m.label}, {"item", m.item.str()},
                              {"line", line_json(m.line)}, {"reason", name_of(m.reason)}});
  // "imported" is the length of the "changed" list, so skipped and failed items are not in it. A
  // set without a name is written as an empty string, not null.
  return Json{{"set", r.set.value_or(std::string())},
              {"imported", r.changed.size()},
              {"changed", std::move(changed)},
              {"conflictsCleared", std::move(cleared)},
              {"skipped", std::move(skipped)},
              {"failed", std::move(failed)},
              {"unmatched", std::move(unmatched)},
              {"unmatchedWithoutShortcut", r.unmatched_without_shortcut},
              {"unreadable", std::move(unreadable)},
              {"approximated", std::move(approximated)},
              {"suggestions", std::move(suggestions)},
              {"matchedWithoutChange", std::move(without_change)},
              {"truncated", r.truncated}};
}

}  // namespace vt::app_ui::shortcut_import
