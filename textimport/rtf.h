#pragma once
// The RTF importer: text, paragraphs, tabs, the common special characters, Unicode and
// Windows-1252 characters, bold, italic, underline, strikethrough and size, and footnotes. A table
// row becomes one paragraph, its cells apart by tabs; a list label keeps the file's own text, the
// bullets of symbol fonts as the characters they draw. Tables of fonts, colours and styles,
// headers, footers, endnotes, fields' instructions, pictures and objects are skipped; pictures and
// endnotes give one warning each.
//
// The bytes are outside input. One pass over them; the story's text is at most four bytes per
// byte read. At most `k_max_depth` groups are held at once: deeper ones are only counted, their
// content skipped, with one warning. "\binN" data is skipped whole (N bounded by what remains).
// At most `k_max_notes` footnotes are read; the rest are left out with one warning.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "doc/story.h"
#include "textimport/imported.h"

namespace vt::textimport::rtf {

inline constexpr std::size_t k_max_depth = 1024;
inline constexpr std::size_t k_max_notes = 10'000;

inline constexpr std::string_view k_picture_warning = "Pictures in the RTF file were not imported.";
inline constexpr std::string_view k_depth_warning =
    "Groups nested deeper than 1024 levels in the RTF file were not imported.";

/// The formatting of one group.
struct State {
  std::optional<double> size;
  /// Fallback characters after a "\u" escape.
  std::uint64_t uc = 1;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  /// A destination whose content is dropped.
  bool skip = false;

  /// Style "[None]" with the size, "Bold", "Italic" or "Bold Italic", underline and strikethrough
  /// set where they are on; nothing else.
  [[nodiscard]] doc::CharFormat format() const;
};

/// Refused only when the bytes, after leading white space, do not begin with "{\rtf" ("not an RTF
/// file"); anything after is read as far as it goes.
[[nodiscard]] ImportResult import(std::span<const std::uint8_t> bytes);

}  // namespace vt::textimport::rtf
