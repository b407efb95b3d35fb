#pragma once
// The front door of the text importers: `import` picks one by the file's name and its first bytes
// and answers what it read. Importers keep no state and read no files; the commands hand them the
// bytes. Also the two readings the importers share: `decode` for the bytes of a text file and
// `Utf16Units` for UTF-16 code units a file writes as numbers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "textimport/imported.h"

namespace vt::textimport {

/// The file by name (a path works too) and whole content. In order, the first that holds: a name
/// ending in ".xlsx" is a spreadsheet; ".docx" or a ZIP signature is Word; ".rtf" or "{\rtf" is
/// RTF; tagged text by its first bytes; any other ".doc" is refused as legacy Word; the rest is
/// plain text: UTF-16 or UTF-8 after a byte-order mark, else UTF-8 when it is valid, else
/// Windows-1252 with `k_legacy_text_warning`. Names compare with only their ASCII letters lowered.
[[nodiscard]] ImportResult import(std::string_view name, std::span<const std::uint8_t> bytes);

inline constexpr std::string_view k_legacy_text_warning =
    "The text file is not UTF-8 and was read as Windows-1252 (Western European).";

/// The longest paragraph an import gives, in bytes. The composer makes a long paragraph a part at a
/// time where it can; where it cannot (a GREP style, text wrap, a centred or right tab) it holds
/// every glyph of the paragraph at once, some 470 bytes a character.
inline constexpr std::size_t k_max_paragraph_bytes = std::size_t{1} << 20;

/// Splits every paragraph of the story longer than `limit` bytes after its last space within the
/// limit (at a character boundary when it has none), each new paragraph in the format of the one
/// split; warns once when it split any. `import` applies it with `k_max_paragraph_bytes`.
void split_long_paragraphs(Imported& imported, std::size_t limit);

/// Whether placing sends the file the text route: ".txt", ".text", ".md", ".docx", ".rtf" or
/// ".xlsx", without regard to ASCII case. ".doc" and tagged text are known by content only.
[[nodiscard]] bool is_text_file(std::string_view name);

/// Whether a placed file goes to `import`: `is_text_file`, a ".doc" (RTF or Word by content, or
/// refused by `import` in its own words) or tagged text.
[[nodiscard]] bool is_placed_as_text(std::string_view name, std::span<const std::uint8_t> bytes);

/// The text of a file; never fails. After FF FE or FE FF the rest is UTF-16 (little- or big-endian)
/// up to its last whole unit, unpaired surrogates becoming U+FFFD, a U+FEFF after the mark kept.
/// Otherwise lossy UTF-8 (each ill-formed sequence one U+FFFD) with every leading U+FEFF removed.
[[nodiscard]] std::string decode(std::span<const std::uint8_t> bytes);

/// The plain-text importer: leading U+FEFF dropped, CR LF and CR made LF, story marks removed,
/// every paragraph in the default format. Never fails; no styles, no warnings.
[[nodiscard]] Imported plain(std::string_view text);

/// Joins surrogate halves given one code unit at a time.
struct Utf16Units {
  std::uint32_t waiting_flag = 0;
  std::uint32_t waiting = 0;
  /// The character the unit completes, or none: a high surrogate waits for its low half; a lone
  /// half, and a value that is no Unicode scalar, give nothing.
  [[nodiscard]] std::optional<char32_t> push(std::uint32_t unit);
  /// Drops a waiting high surrogate.
  void reset() { waiting_flag = 0; }
};

}  // namespace vt::textimport
