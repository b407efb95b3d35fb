#pragma once
// "type.fillWithPlaceholder": a text frame's story filled with whole pseudo-Latin sentences, as
// many as its thread holds, measured by composing a scratch copy of the document.

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Document;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::text {

/// The most sentences a fill appends, and how many it appends between two measurements.
inline constexpr std::size_t k_max_placeholder_sentences = 400;
inline constexpr std::size_t k_placeholder_measure_every = 3;
/// Sentences per paragraph, used in turn.
inline constexpr std::array<std::size_t, 7> k_placeholder_paragraphs{2, 2, 3, 3, 5, 2, 4};

/// The source text's sentences, each ending with its full stop, in text order.
[[nodiscard]] const std::vector<std::string_view>& placeholder_sentences();

/// How each measurement composes: from the start, or from inside the measurement before it (the
/// paragraphs before the last one it held are unchanged, so their kept composer states serve).
enum class Measure { afresh, resumed };

/// What fills the story `story` of `document` (a scratch copy, changed here): sentences appended in
/// paragraphs, composed after every third, cut after the last full stop before the overset text
/// (or where it begins) at the first composition that oversets. Trailing white space is kept.
/// "no such story {}" when the story is missing. Both ways of measuring give the same text.
[[nodiscard]] std::expected<std::string, EngineError> placeholder_text(doc::Document& document, doc::StoryId story,
                                                                       Measure measure = Measure::resumed);

/// "type.fillWithPlaceholder": null.
CmdResult fill_placeholder(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::text
