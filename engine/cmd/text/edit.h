#pragma once
// Typing and deleting where the text selection is: "text.insert" (typing, plain pastes, input
// method commits), "text.delete" (Delete and Backspace, by character or word),
// "text.deleteSurrounding" (an input method's deletion around the selection, with an optional
// commit typed over it, all in one edit) and `delete_selection` for clearing and cutting.
//
// Typing turns straight quotes into the language's typographer's quotes, applies the autocorrect
// list, keeps every break character ending its paragraph, puts text typed beside a table's anchor
// into a paragraph of its own, marks tracked changes outside cells and footnotes, and takes the
// pending typing format. Before it inserts, it asks for the room it needs, so that a huge paste
// ends in "could not reserve text insertion: {}" instead of an abort.

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "base/json_fwd.h"
#include "doc/story.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::text {

/// "text.insert": {"pos": the caret after the typed text}.
CmdResult insert(Session& session, const base::json::Value& params);
/// "text.insert" of one variable instance mark, which typed text cannot hold; the same result and
/// undo step, without quotes or autocorrect.
CmdResult insert_variable(Session& session, char32_t mark);
/// "text.insert" with `params`; instance marks are kept when `keep_variables` is set.
CmdResult insert_typed(Session& session, const base::json::Value& params, bool keep_variables);
/// "text.delete": null.
CmdResult delete_text(Session& session, const base::json::Value& params);
/// "text.deleteSurrounding": the two ranges removed, the lengths before and after, the selection.
CmdResult delete_surrounding(Session& session, const base::json::Value& params);
/// Deletes the selected text of the active document as one edit (tracked outside cells and
/// footnotes), leaving a caret at its start; nothing when the selection's text is missing.
CmdResult delete_selection(Session& session);

/// Asks for room for `extra` more bytes in the story's text, as a request that may fail: the size
/// overflowing, or the allocator refusing. "could not reserve text insertion: {}" with the reason.
[[nodiscard]] std::expected<void, EngineError> reserve_command_text(const doc::Story& story, std::size_t extra);

/// How room is asked for: the text's length now and the bytes wanted; the reason it can't be had.
using ReserveFn = std::expected<void, std::string> (*)(std::size_t have, std::size_t extra);
/// Replaces how room is asked for while it lives, so a failing allocator can be played.
class ScopedReserve {
 public:
  explicit ScopedReserve(ReserveFn fn);
  ~ScopedReserve();
  ScopedReserve(const ScopedReserve&) = delete;
  ScopedReserve& operator=(const ScopedReserve&) = delete;

 private:
  ReserveFn previous_;
};

/// Opening double, closing double, opening single and closing single quote for a language name
/// or code as the character attribute "language" holds it.
[[nodiscard]] std::array<char32_t, 4> quote_marks(std::string_view language);
/// The straight quotes of `text` as typographer's quotes: opening after white space, "(", "[",
/// "{", an en or em dash, else closing; an apostrophe after a letter or digit is U+2019. `before`
/// is the character preceding the text.
[[nodiscard]] std::string typographers_quotes(std::string_view text, char32_t before,
                                              const std::array<char32_t, 4>& quotes);
/// The range widened so that a break character and the line feed ending its paragraph go
/// together; only a range of exactly one character changes.
[[nodiscard]] std::pair<std::size_t, std::size_t> with_break_pair(const doc::Story& story, std::size_t start,
                                                                  std::size_t end);

}  // namespace vt::engine::cmd::text
