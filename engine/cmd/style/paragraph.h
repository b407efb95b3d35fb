#pragma once
// Applying paragraph and character styles to text. Applying sets the style name on the paragraphs
// or runs of a range and cleans their local overrides: an override equal to what the styles now
// give is dropped, a different one stays. Clearing (paragraph styles only) drops them all.
//
// The story operations check no names: a name no style has resolves to the defaults, so callers
// (the commands below, find/change) check names first. None of them fails.

#include <cstddef>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/char_attrs.h"
#include "doc/para_attrs.h"
#include "engine/engine_error.h"

namespace vt::doc {
class Story;
struct Styles;
}  // namespace vt::doc

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::style {

/// "style.paragraph.apply": {name, clearOverrides?} on every formatting target of the selection.
CmdResult apply_para(Session& session, const base::json::Value& params);
/// "style.character.apply": {name}. "[None]" is always accepted and takes the runs out of any
/// character style.
CmdResult apply_char(Session& session, const base::json::Value& params);

/// The paragraph style `name` resolved once, then `apply_para_in_story` over [start, end).
void apply_para_style(doc::Story& story, const doc::Styles& styles, std::string_view name, std::size_t start,
                      std::size_t end, bool clear);
/// Gives the paragraphs from the one holding `start` to the one holding the range's last byte (a
/// caret: its own paragraph) the style `name`; `para` and `chars` must be its resolved records
/// (`Styles::resolve_para_style`), which each restyled paragraph's runs are cleaned from. With
/// `clear` their overrides and those of their runs go (the runs' only within the range, unless it
/// is a caret); without it each paragraph's overrides are cleaned against the style, and every
/// run of those paragraphs against the paragraph as it now resolves with the run's own character
/// style over it.
void apply_para_in_story(doc::Story& story, std::size_t start, std::size_t end, std::string_view name, bool clear,
                         const doc::ParaProps& para, const doc::CharProps& chars, const doc::Styles& styles);
/// Gives the runs of [start, end) the character style `name` ("[None]": none) and drops each
/// override equal to what the run then shows without it.
void apply_char_style(doc::Story& story, const doc::Styles& styles, std::string_view name, std::size_t start,
                      std::size_t end);

}  // namespace vt::engine::cmd::style
