/*
 * Turns the name and bytes of a file into an `Imported` story. `import` calls `import_as`, which
 * tries name endings and leading bytes in a fixed order and hands the bytes to one importer, then
 * cuts overlong paragraphs in whatever came back. Plain text is the fallback: `plain_file` settles
 * the encoding, through `decode` or Windows-1252, and `plain` normalises line ends and builds the
 * story. The only state kept between calls is in `Utf16Units`, which the caller owns and feeds one
 * unit at a time.
 */
#include "textimport/import.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/cp1252.h"
#include "base/utf8.h"
#include "textimport/marks.h"
#include "textimport/rtf.h"
#include "textimport/tagged/tagged.h"
#include "textimport/word/import.h"
#include "textimport/xlsx/import.h"

namespace vt::textimport {

namespace {

// The size test comes first because `std::equal` reads as many bytes as the prefix has. The cast
// matters where `char` is signed: a prefix byte of 0x80 or more would otherwise compare as
// negative.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

constexpr std::string_view k_bom = "\xEF\xBB\xBF";

// Declared early because `import` calls it from outside the unnamed namespace, ahead of its
// definition.
ImportResult import_as(std::string_view name, std::span<const std::uint8_t> bytes);

// Text that declares no encoding and is not UTF-8 was written in a legacy code page, most often
// Windows-1252; read as lossy UTF-8 every accent would be lost.
Imported plain_file(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A byte-order mark settles the encoding, so a marked file with broken content is still decoded
  // lossily and never read as Windows-1252.
  const bool marked = text.starts_with(k_bom) || text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
  if (marked || base::utf8::is_valid(text)) return plain(decode(bytes));
  Imported out = plain(base::cp1252_to_utf8(text));
  out.warnings.emplace_back(k_legacy_text_warning);
  return out;
}

}  // namespace

bool is_text_file(std::string_view name) {
  const std::string lowered = base::ascii_lowered(name);
  return std::ranges::any_of(std::initializer_list<std::string_view>{".txt", ".text", ".md", ".docx", ".rtf", ".xlsx"},
                             [&](std::string_view ext) { return lowered.ends_with(ext); });
}

bool is_placed_as_text(std::string_view name, std::span<const std::uint8_t> bytes) {
  return is_text_file(name) || base::ascii_lowered(name).ends_with(".doc") || tagged::is_tagged(bytes);
}

// Joins a pair over two calls: D83D is stored and gives none, then DE00 gives 0x3D * 0x400 + 0x200
// + 0x10000 = U+1F600. The flag is cleared before the unit is looked at, so a high half followed
// by anything but a low half is dropped and the new unit is judged on its own.
std::optional<char32_t> Utf16Units::push(std::uint32_t unit) {
  const bool had_high = waiting_flag != 0;
  waiting_flag = 0;
  if (unit >= 0xDC00 && unit <= 0xDFFF && had_high)
    return static_cast<char32_t>((waiting - 0xD800) * 0x400 + (unit - 0xDC00) + 0x10000);
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    waiting_flag = 1;
    waiting = unit;
    return std::nullopt;
  }
  // A surrogate that gets here is a low half with no high half before it.
  if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF) return std::nullopt;
  return static_cast<char32_t>(unit);
}

std::string decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    const bool little = bytes[0] == 0xFF;
    std::string out;
    // Enough for any input: a unit takes at most three bytes in UTF-8, and a surrogate pair takes
    // four for its two units.
    out.reserve(bytes.size() / 2 * 3);
    // The division drops an odd last byte: 7 bytes give (7 - 2) / 2 = 2 units.
    const std::size_t units = (bytes.size() - 2) / 2;
    for (std::size_t i = 0; i < units; ++i) {
      const std::uint8_t a = bytes[2 + 2 * i];
      const std::uint8_t b = bytes[3 + 2 * i];
      const char32_t unit = little ? (char32_t{b} << 8 | a) : (char32_t{a} << 8 | b);
      // The test on `i + 1` keeps the reads of the following unit inside the buffer.
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
        const std::uint8_t c = bytes[4 + 2 * i];
        const std::uint8_t d = bytes[5 + 2 * i];
        const char32_t low = little ? (char32_t{d} << 8 | c) : (char32_t{c} << 8 | d);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          base::utf8::encode((unit - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000, out);
          ++i;
          continue;
        }
      }
      // A lone surrogate encodes as U+FFFD.
      base::utf8::encode(unit, out);
    }
    return out;
  }
  std::string text = base::utf8::sanitize(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Counts the leading marks first and erases them in one go, so the text is moved only once.
  std::size_t lead = 0;
  while (std::string_view(text).substr(lead).starts_with(k_bom)) lead += k_bom.size();
  text.erase(0, lead);
  return text;
}

// Expects valid UTF-8, which `strip_story_marks` relies on. "a\r\nb\rc" becomes "a\nb\nc", while
// "\n\r" stays two line ends.
Imported plain(std::string_view text) {
  while (text.starts_with(k_bom)) text.remove_prefix(k_bom.size());
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines.push_back(text[i]);
      continue;
    }
    lines.push_back('\n');
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  Imported out;
  out.story = doc::Story::with_text(doc::StoryId{0}, strip_story_marks(lines), doc::ParaFormat{});
  return out;
}

// Works in bytes. With a limit of 10, "aaa bbb ccc ddd" has its last space within the first 10
// bytes at 7, so the cut falls at 8; the 7 bytes left fit and the loop ends, giving "aaa bbb " and
// "ccc ddd".
void split_long_paragraphs(Imported& imported, std::size_t limit) {
  doc::Story& story = imported.story;
  if (limit == 0 || story.len() <= limit) return;
  const std::vector<doc::ByteRange> ranges = story.para_ranges();
  bool split = false;
  // From the end back, so that the offsets still to split stay where they were.
  for (std::size_t i = ranges.size(); i-- > 0;) {
    if (ranges[i].end - ranges[i].start <= limit) continue;
    const std::string_view text = story.para_text(i);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; text.size() - at > limit;) {
      std::size_t cut = text.substr(at, limit).rfind(' ');
      // A space at the very start of the window counts as none, since cutting after it would leave
      // a paragraph of one space.
      cut = cut == std::string_view::npos || cut == 0 ? at + limit : at + cut + 1;
      while (cut > at + 1 && !base::utf8::is_boundary(text, cut)) --cut;
      cuts.push_back(cut);
      at = cut;
    }
    // The cuts are offsets into the paragraph as it was before any insertion, so they are applied
    // last to first; each inserted line end shifts only the text behind it.
    for (std::size_t k = cuts.size(); k-- > 0;) story.insert_raw(ranges[i].start + cuts[k], "\n");
    split = split || !cuts.empty();
  }
  if (split)
    warn_once(imported.warnings, fmt::format("Paragraphs longer than {} MB were split into paragraphs of at most {} MB.",
                                             limit >> 20, limit >> 20));
}

ImportResult import(std::string_view name, std::span<const std::uint8_t> bytes) {
  // Splitting here covers every importer at once; an error passes through unchanged.
  ImportResult out = import_as(name, bytes);
  if (out) split_long_paragraphs(*out, k_max_paragraph_bytes);
  return out;
}

namespace {

// The order matters. An .xlsx file is itself a ZIP, so its name is tested before the ZIP signature
// that leads to Word. The .doc refusal comes after the content tests, so a .doc that really holds
// RTF or a ZIP is still imported.
ImportResult import_as(std::string_view name, std::span<const std::uint8_t> bytes) {
  const std::string lowered = base::ascii_lowered(name);
  if (lowered.ends_with(".xlsx")) return xlsx::import(bytes);
  if (lowered.ends_with(".docx") || starts_with(bytes, "PK\x03\x04")) return word::import(bytes);
  if (lowered.ends_with(".rtf") || starts_with(bytes, "{\\rtf")) return rtf::import(bytes);
  if (tagged::is_tagged(bytes)) return tagged::import(bytes);
  if (lowered.ends_with(".doc"))
    return std::unexpected(ImportError{ImportError::Kind::unsupported, "legacy Word .doc (save it as .docx)"});
  return plain_file(bytes);
}

}  // namespace

}  // namespace vt::textimport
