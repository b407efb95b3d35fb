#pragma once
// What the generated stories (the table of contents, the index) share: their outside texts made
// one paragraph, the checked rectangle of a new frame, the frame itself, and their paragraphs
// written in their styles.

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "doc/document.h"
#include "doc/selection.h"
#include "engine/engine_error.h"
#include "geom/rect.h"

namespace vt::engine::cmd::generated {

/// Line feeds, carriage returns and paragraph separators made spaces: one paragraph's text.
[[nodiscard]] std::string one_line(std::string_view text);

/// A text given from outside made fit for one paragraph of generated text: story marks and
/// variables (U+E000 to U+E1FF) dropped, and line breaks made spaces as `one_line` does.
[[nodiscard]] std::string outside_text(std::string_view text);

/// Refuses a given rectangle that is not finite or has no positive size: the frame built from it
/// would not load again once saved.
[[nodiscard]] std::expected<void, EngineError> check_rect(std::string_view id, const std::optional<std::array<double, 4>>& rect);

/// The new frame's rectangle on document page `page` (from 0): `rect` when given, else the page's
/// margin box; "no page {}" (1-based) when there is no such page.
[[nodiscard]] std::expected<geom::Rect, EngineError> frame_area(std::string_view id, const doc::Document& d,
                                                                std::size_t page,
                                                                const std::optional<std::array<double, 4>>& rect);

/// A new text frame on page `page`'s spread at `area`, on the default layer, holding `text` in
/// `first`; it becomes the selection. Returns its story.
[[nodiscard]] std::expected<doc::StoryId, EngineError> add_frame(std::string_view id, doc::Document& d, doc::Selection& selection,
                                                                 std::size_t page, const geom::Rect& area,
                                                                 std::string_view text, const doc::ParaFormat& first);

/// Paragraph i takes the style `styles[i]` and loses its own overrides; its table key stays.
void set_styles(doc::Story& story, std::span<const std::string> styles);

}  // namespace vt::engine::cmd::generated
