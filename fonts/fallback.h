#pragma once
// The family chains the fallback walks for a character a face lacks: Hangul, kana and Bopomofo by
// the character alone, Han ideographs and CJK punctuation by the run's language, Malayalam by script.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fonts/db.h"

namespace vt::fonts::fallback {

/// Family names, first choice first.
using Chain = std::span<const std::string_view>;

/// The CJK chain for the character; Han needs a language tag whose primary subtag is "ja", "ko" or
/// "zh" (case-sensitive; "zh-Hant…" is Traditional). Nothing for other characters or languages.
[[nodiscard]] std::optional<Chain> cjk_chain(char32_t c, std::optional<std::string_view> language);
/// The chain of a script that has one (Malayalam).
[[nodiscard]] std::optional<Chain> script_chain(char32_t c);

}  // namespace vt::fonts::fallback

namespace vt::fonts {

/// The compiled-in fonts meant for Japanese documents, Mincho families first, Regular first within.
[[nodiscard]] std::vector<PlaitFont> japanese_document_fonts();

}  // namespace vt::fonts
