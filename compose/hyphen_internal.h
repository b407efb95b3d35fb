#pragma once
// For the hyphenation sources of this folder only.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/hyphen.h"

namespace vt::compose::hyphen::detail {

/// Data embedded at build time: "list" (the word list), "cased" (the forms of its entries written
/// only with capitals), "patterns" (the pattern text), and the
/// mended pattern files "norwegian" and "portuguese". Empty for another name.
[[nodiscard]] std::span<const std::byte> built_in(std::string_view name) noexcept;

/// The syllable ends of a lower-cased word by the pattern library, as character counts, ascending;
/// empty when the language's dictionary cannot be loaded or the word not written in its charset.
[[nodiscard]] std::vector<std::size_t> library_points(Lang lang, std::u32string_view word);

/// The points of a normalized English word from the given tables (the built-in ones in use).
[[nodiscard]] std::vector<std::size_t> english_points(std::u32string_view word, const dict::Dictionary& list,
                                                      const patterns::Patterns& patterns);

/// Decodes a word list; on an error logs it (target "vellumtrove_compose::hyphen") and gives an
/// empty list.
[[nodiscard]] dict::Dictionary decode_or_empty(std::span<const std::byte> compressed);

/// The pattern file the library reads for a language: a path, or empty when it is embedded.
[[nodiscard]] std::string library_file(Lang lang);

/// UTF-8 of code points, and back (ill-formed bytes read as U+FFFD).
[[nodiscard]] std::string to_utf8(std::u32string_view word);
[[nodiscard]] std::u32string decode(std::string_view text);

}  // namespace vt::compose::hyphen::detail
