#pragma once
// A reader of gettext catalogues (.po, .pot) as the build compiles them into the program's tables.
// It takes the format's lines — comments, flags, msgctxt, msgid, msgid_plural, msgstr and msgstr[n]
// with continued strings — and refuses anything else with the line it stopped at. Obsolete entries
// ("#~") are skipped. Work and memory are bounded by the text: at most `k_max_po_bytes` of input and
// `k_max_po_entries` entries.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::app_ui::i18n {

inline constexpr std::size_t k_max_po_bytes = 16u << 20;
inline constexpr std::size_t k_max_po_entries = 200'000;
inline constexpr std::size_t k_max_plural_forms = 6;

struct PoEntry {
  std::optional<std::string> context;
  std::string id;
  std::optional<std::string> plural_id;
  /// msgstr, or msgstr[0], msgstr[1], ... of a plural entry.
  std::vector<std::string> strs;
  /// The "#," flags in order ("fuzzy", "python-brace-format", ...).
  std::vector<std::string> flags;
  /// The line of the entry's msgid (1-based).
  std::size_t line = 0;
  [[nodiscard]] bool has_flag(std::string_view flag) const;
};

struct PoCatalogue {
  /// The translation of the empty msgid (the header), empty when there is none.
  std::string header;
  std::vector<PoEntry> entries;
};

struct PoError {
  std::size_t line = 0;
  std::string message;
};

/// Reads a catalogue. Refused: invalid UTF-8, unknown keywords or escapes, a string not closed on its
/// line, a msgstr index out of order, an entry without msgid or msgstr, a repeated msgctxt and msgid.
[[nodiscard]] std::expected<PoCatalogue, PoError> read_po(std::string_view text);

/// `text` as a catalogue writes a string: in double quotes, with `"`, `\\` and line breaks escaped.
[[nodiscard]] std::string po_quoted(std::string_view text);

/// The value of a header field ("Plural-Forms"), none when absent.
[[nodiscard]] std::optional<std::string> header_field(std::string_view header, std::string_view name);

}  // namespace vt::app_ui::i18n
