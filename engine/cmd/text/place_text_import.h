#pragma once
// Text files as placing reads them when the text importers are not linked (the session's default
// `import_text` seam): the file's story, the styles it uses and its warnings. The filter is chosen
// by the name's extension and the content's signature. Plain text is read here; Word, RTF, tagged
// text and Excel are recognised and refused as not built.
//
// The bytes are outside input. Reading is one pass over them: the story's text is at most three
// times their length (a vertical tab becomes a three-byte forced line break) and holds one
// paragraph per line end; nothing else is kept.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/story.h"
#include "textimport/imported.h"

namespace vt::engine::cmd::place_text {

// The records every text importer answers; placing reads them as they are.
using ImportedStyle = textimport::ImportedStyle;
using Imported = textimport::Imported;
using ImportError = textimport::ImportError;

enum class TextKind : std::uint8_t { plain, word, rtf, tagged, excel };

/// The filter for the file: the content's signature first (RTF, tagged text, a ZIP or compound
/// file named as Word or Excel), then the extension, compared without regard to ASCII case. None
/// for a file no filter reads.
[[nodiscard]] std::optional<TextKind> text_kind(std::string_view name, std::span<const std::uint8_t> bytes);

/// Imports the file. Plain text must be UTF-8 (a leading byte-order mark is dropped); CR LF and CR
/// end paragraphs as LF does, a vertical tab is a forced line break, and the characters a story
/// gives a meaning of its own become U+FFFD. Refused: text that is not UTF-8 ("can't read the file:
/// {name} is not UTF-8 text (byte {n})"), a file no filter reads, and the filters not built yet.
[[nodiscard]] std::expected<Imported, ImportError> import(std::string_view name, std::span<const std::uint8_t> bytes);

/// The plain-text filter on its own.
[[nodiscard]] std::expected<Imported, ImportError> import_plain(std::string_view name, std::string_view bytes);

}  // namespace vt::engine::cmd::place_text
