/*
 * Turns typed, pasted or input-method text and delete requests into edits of the story that holds
 * the text selection. Insertions run through insert_typed or delete_surrounding, which read
 * preferences and the typing format into a Typing value before session.edit starts; type_over then
 * changes the document passed to the edit and leaves a collapsed caret. Deletions meet in
 * remove_range, which either marks text as deleted or takes it out, depending on tracking.
 * Positions are byte offsets into the story's UTF-8 text, so each step that changes the text must
 * work out the later offsets again. The one piece of shared state here is the function pointer
 * that answers whether there is room for more text.
 */
#include "engine/cmd/text/edit.h"

#include "base/json.h"

#include <limits>
#include <new>
#include <stdexcept>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/language.h"
#include "doc/story_marks.h"
#include "doc/tracked_changes.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/cells.h"
#include "engine/cmd/text/format.h"
#include "engine/cmd/text/steps.h"
#include "engine/cmd/text/text.h"
#include "engine/cmd/text/unicode.h"
#include "engine/session.h"
#include "engine/tooling.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

// These names only label the errors built with bad(); delete_selection reports under k_delete as
// well.
constexpr std::string_view k_insert = "text.insert";
constexpr std::string_view k_delete = "text.delete";
constexpr std::string_view k_surrounding = "text.deleteSurrounding";

// [SECTION] Room for the typed text

std::expected<void, std::string> ask_allocator(std::size_t have, std::size_t extra) {
  // Refuses a sum that wraps std::size_t or passes the longest std::string before any allocation
  // is tried.
  const std::optional<std::size_t> total = base::checked_add<std::size_t>(have, extra);
  if (!total || *total > std::string().max_size())
    return std::unexpected(fmt::format("{} more bytes overflow the size of a {}-byte text", extra, have));
  try {
    // The scratch string is freed on return, so this only asks whether a block of `extra` bytes
    // can be had; the story's own buffer is not touched.
    std::string room;
    room.reserve(extra);
  } catch (const std::bad_alloc&) {
    return std::unexpected(fmt::format("the allocator could not provide {} bytes", extra));
  } catch (const std::length_error&) {
    return std::unexpected(fmt::format("{} more bytes overflow the size of a {}-byte text", extra, have));
  }
  return {};
}

// Read by reserve_command_text at each call, so a ScopedReserve affects every insertion made while
// it lives.
ReserveFn g_reserve = ask_allocator;

// [SECTION] What typing does to its text

/// Typed text keeps its break and page-number characters; the marks that bind records (tables,
/// notes, anchors, references) and variable references have no record here, so they become
/// U+FFFD, as ill-formed bytes do.
std::string typed_text(std::string_view text, bool keep_variables) {
  // The reserved size is only a starting guess: one ill-formed byte grows to the three bytes of
  // U+FFFD.
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    const char32_t c = d.code_point;
    const bool variable = c >= doc::k_first_variable && c <= doc::k_last_variable;
    // `keep_variables` spares variable marks alone; a character that mark_kind_of recognises is
    // replaced either way.
    const bool bound = doc::mark_kind_of(c).has_value() || (variable && !keep_variables);
    base::utf8::encode(bound ? char32_t{0xFFFD} : c, out);
    // Steps at least one byte even if the decoder reports a length of zero, so the loop ends on
    // any input.
    at += std::max<std::size_t>(d.length, 1);
  }
  return out;
}

// The start of a story needs no case here, because type_over passes a space as the character
// before it.
bool opens_quote_after(char32_t p) {
  return unicode::is_white_space(p) || p == U'(' || p == U'[' || p == U'{' || p == 0x2013 || p == 0x2014;
}

// The four ranges are the printable ASCII characters without the space, digits and letters: the
// first stops just before '0', the second resumes after '9', and the others lie around the two
// letter ranges.
bool is_ascii_punctuation(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

using base::ascii_iequal;

/// The language text typed at `s` takes: its paragraph's resolved characters under the format
/// typed text takes there.
std::string language_at(const doc::Document& d, const doc::Story& story, std::size_t s) {
  // A position that para_at puts past the last paragraph is read as belonging to the last one.
  const std::size_t para = std::min(story.para_at(s), story.para_count() - 1);
  const auto resolved = d.styles->resolve_para(story.para_format(para));
  return d.styles->resolve_char(resolved.second, story.char_format_at(s)).language;
}

/// Everything typing takes from outside the document, read before the edit.
struct Typing {
  // Already passed through typed_text, so ill-formed bytes and marks without a record are gone.
  std::string text;
  bool quotes = false;
  // Borrowed from the session's preferences, not owned; null switches autocorrect off. The list
  // must stay unchanged until the edit is done.
  const std::vector<Autocorrection>* corrections = nullptr;
  // A copy, so the edit does not depend on the session's pending format staying in place; empty
  // when none is pending.
  std::optional<TypingFormat> format;
};

/// The autocorrection of the word ending at `at` when `typed` is one white-space or ASCII
/// punctuation character: the word replaced, its first capital carried over. The new end of the
/// word, or `at` unchanged.
std::size_t autocorrect(doc::Story& story, std::size_t at, std::string_view typed,
                        const std::vector<Autocorrection>& list) {
  // Anything but exactly one character is left alone, so a pasted "teh " corrects nothing while a
  // typed space does.
  if (typed.empty() || base::utf8::next_boundary(typed, 0) != typed.size()) return at;
  const char32_t c = base::utf8::decode(typed, 0).code_point;
  if (!unicode::is_white_space(c) && !is_ascii_punctuation(c)) return at;
  // 1.
  std::size_t start = at;
  while (start > 0 && unicode::is_alphabetic(char_before(story, start))) start = prev_scalar(story, start);
  // No letter stands directly before the position, as after a digit or a second space, so there is
  // no word to look up.
  if (start == at) return at;
  // Copied out of the story because the first letter is still needed to decide on the capital. The
  // separator is not part of the word: it has not been inserted yet.
  const std::string word = story.slice(start, at);
  // 2.
  const auto pair = std::ranges::find_if(list, [&](const Autocorrection& p) { return ascii_iequal(p.first, word); });
  // The first entry that matches wins, and only ASCII letters are compared without regard to case.
  if (pair == list.end()) return at;
  // 3.
  std::string replacement = pair->second;
  // With the pair "teh" and "the", a typed "Teh" becomes "The". An empty replacement skips this,
  // having no first character to raise, and simply removes the word.
  if (!replacement.empty() && unicode::is_uppercase(base::utf8::decode(word, 0).code_point)) {
    const std::size_t first = base::utf8::next_boundary(replacement, 0);
    // The old first character is cut at its boundary, not after one byte, so a multi-byte letter
    // is replaced whole.
    replacement = unicode::to_upper(base::utf8::decode(replacement, 0).code_point) + replacement.substr(first);
  }
  // 4.
  const std::size_t before = story.len();
  story.replace(start, at, replacement);
  // Adding before subtracting keeps the unsigned sum from wrapping when the word shrinks: a word
  // ending at 5 in a 5-byte story, replaced by 3 bytes, gives 5 + 3 - 5 = 3.
  return at + story.len() - before;
}

/// Types `typing` over the text selection of the working copy: the change of "text.insert".
CmdResult type_over(doc::Document& d, doc::Selection& selection, const Typing& typing) {
  // 1.
  if (!selection.text) return std::unexpected(bad(k_insert, "no insertion point"));
  // Taken by value because selection.text is overwritten at the end, where the story, frame and
  // cell are carried over from this copy.
  const doc::TextSel sel = *selection.text;
  doc::Story* story = d.text_story_mut(sel.story, sel.cell);
  if (!story) return std::unexpected(no_such_story(sel.story));
  // Quotes read the text as it is now, before anything below changes it.
  std::string text = typing.text;
  if (typing.quotes && text.find_first_of("\"'") != std::string::npos) {
    // The position may lie past the end of the text, so it is clamped before the character in
    // front of it is read.
    const std::size_t s = std::min(sel.range().first, story->len());
    const char32_t before = s == 0 ? U' ' : char_before(*story, s);
    text = typographers_quotes(text, before, quote_marks(language_at(d, *story, s)));
  }
  // 2.
  std::size_t lo = story->floor_char_boundary(std::min(sel.range().first, story->len()));
  // Clamping and rounding down keep a stale selection from pointing past the text or into the
  // middle of a UTF-8 sequence.
  std::size_t hi = story->floor_char_boundary(std::min(sel.range().second, story->len()));
  // 3. Never between a break and the line feed ending its paragraph.
  if (lo == hi && lo > 0 && char_at(*story, lo) == U'\n' && doc::is_break_char(char_before(*story, lo))) hi = ++lo;
  // A footnote is addressed through sel.cell too, as footnote_id() shows, so this one test leaves
  // out both cells and footnotes.
  const bool tracked = d.settings.track_changes && !sel.cell;
  // 4.
  if (typing.corrections && lo == hi) hi = lo = autocorrect(*story, lo, text, *typing.corrections);
  // 5.
  bool has_break = false;
  // Walks by whole characters and stops at the first break, so ordinary typing skips the rewrite
  // below.
  for (std::size_t at = 0; at < text.size() && !has_break; at = base::utf8::next_boundary(text, at))
    has_break = doc::is_break_char(base::utf8::decode(text, at).code_point);
  if (has_break) {
    // The character that will follow the new text, read at `hi` because the range up to there is
    // about to be replaced; nothing at the end of the story.
    const std::optional<char32_t> following =
        hi < story->len() ? std::optional<char32_t>(char_at(*story, hi)) : std::nullopt;
    text = doc::end_paragraphs_at_breaks(text, following);
  }
  // 6.
  std::size_t back = 0;
  // Empty text is left out both because front() and back() need a character and because a plain
  // removal must not add a line feed.
  if (!sel.cell && !text.empty() && story->table_at(lo)) {
    const doc::ParaSpan para = para_span(*story, lo);
    const std::size_t mark = story->para_text(para.index).find(doc::mark_bytes(doc::MarkKind::table));
    // `find` counts from the paragraph's start, so that start is added to get a story offset.
    // Without a mark in this paragraph, the paragraph's start serves as the anchor.
    const std::size_t anchor = mark == std::string_view::npos ? para.start : para.start + mark;
    if (lo > anchor) {
      // Behind the anchor the text moves to a new paragraph after the table: with the anchor at 10
      // and the caret at 13, "x" becomes "\nx". Text that already starts with a line feed needs no
      // second one.
      if (text.front() != '\n') text.insert(text.begin(), '\n');
    } else if (text.back() != '\n') {
      // At or before the anchor the line feed goes last, so "x" becomes "x\n" and the table keeps
      // a paragraph to itself. `back` then holds the caret in front of that added line feed, right
      // after the "x".
      text.push_back('\n');
      back = 1;
    }
  }
  std::size_t caret = 0;
  if (tracked) {
    // 7.
    const std::size_t pos = doc::mark_deleted(*story, lo, hi);
    // The full size is asked for here, since text marked as deleted can stay in the story and its
    // bytes may not come free.
    if (auto room = reserve_command_text(*story, text.size()); !room) return std::unexpected(std::move(room.error()));
    doc::CharFormat format = story->insert_format_at(pos);
    if (typing.format) apply_typing_format(format.over, *typing.format);
    // Set after the typing format so that nothing applied there can take its place.
    format.over.set_change(doc::ChangeMark::inserted);
    const std::size_t before = story->len();
    story->insert_with(pos, doc::MarkedText{text}, format);
    // Measured by how much the story grew, then reduced by the line feed added for a table.
    caret = pos + (story->len() - before) - back;
  } else {
    // 8.
    const std::size_t replaced = hi - lo;
    // Only net growth needs room: 3 bytes typed over 10 ask for 0, and the test keeps the unsigned
    // difference from wrapping.
    if (auto room = reserve_command_text(*story, text.size() > replaced ? text.size() - replaced : 0); !room)
      return std::unexpected(std::move(room.error()));
    const std::size_t before = story->len();
    story->replace(lo, hi, doc::MarkedText{text});
    // The replaced bytes are added back before subtracting: 3 bytes typed over 10 in a 100-byte
    // story leave 93, and 93 + 10 - 100 = 3.
    const std::size_t inserted = story->len() + replaced - before;
    // The new text takes its neighbour's format but never its change mark: text typed untracked
    // beside a tracked change would otherwise join it, and rejecting the change would delete it.
    if (inserted > 0)
      story->format_chars(lo, lo + inserted, [&](doc::CharFormat& f) {
        if (typing.format) apply_typing_format(f.over, *typing.format);
        f.over.clear(doc::CharAttr::change);
      });
    caret = lo + inserted - back;
  }
  // 9.
  selection.text = doc::TextSel{sel.story, caret, caret, sel.frame, sel.cell};
  json::Value out = json::Value::object();
  out["pos"] = caret;
  return out;
}

/// What "text.insert" reads outside the document: the text, whether quotes and autocorrect apply,
/// and a copy of the typing format in effect.
Typing typing_of(const Session& session, std::string text, bool raw, bool keep_variables) {
  Typing t;
  t.text = typed_text(text, keep_variables);
  t.quotes = !raw && session.prefs.typographers_quotes;
  const DocState* state = session.active();
  // Reads the document's setting alone, without looking at the selection, so autocorrect is off in
  // the cells of a tracked document too.
  const bool tracked = state && state->doc->settings.track_changes;
  // autocorrect rewrites the word directly, with no change marks, so it must stay off while
  // changes are tracked.
  if (!raw && !tracked && session.prefs.autocorrect) t.corrections = &session.prefs.autocorrect_list;
  if (const TypingFormat* format = typing_format(session)) t.format = *format;
  return t;
}

/// Tracked outside cells and footnotes: marks the range deleted; else deletes it. The end of the
/// range after the removal.
std::size_t remove_range(doc::Story& story, std::size_t start, std::size_t end, bool tracked) {
  // Text marked as deleted can remain in the story, so the returned end may lie past `start`;
  // callers use it to place the caret or count the bytes that really went.
  if (tracked) return doc::mark_deleted(story, start, end);
  story.delete_range(start, end);
  return start;
}

std::uint64_t count_param(const json::Value& params, std::string_view key) {
  // Without a usable number the count is 0, which asks for no deletion on that side.
  return id_param(params, key).value_or(0);
}

// Written as a two-element array, so the range from 3 to 7 becomes [3, 7].
json::Value range_json(doc::ByteRange r) {
  json::Value out = json::Value::array();
  out.push_back(r.start);
  out.push_back(r.end);
  return out;
}

}  // namespace

// [SECTION] Helpers

std::expected<void, EngineError> reserve_command_text(const doc::Story& story, std::size_t extra) {
  if (auto room = g_reserve(story.len(), extra); !room)
    return std::unexpected(EngineError::message(fmt::format("could not reserve text insertion: {}", room.error())));
  return {};
}

// The initializer saves the current function before the body replaces it, so nested instances
// restore correctly when destroyed in reverse order.
ScopedReserve::ScopedReserve(ReserveFn fn) : previous_(g_reserve) { g_reserve = fn; }
ScopedReserve::~ScopedReserve() { g_reserve = previous_; }

std::array<char32_t, 4> quote_marks(std::string_view language) {
  static constexpr std::array<char32_t, 4> k_default{0x201C, 0x201D, 0x2018, 0x2019};
  static constexpr std::array<char32_t, 4> k_guillemets{0x00AB, 0x00BB, 0x2039, 0x203A};
  static constexpr std::array<char32_t, 4> k_corners{0x300C, 0x300D, 0x300E, 0x300F};
  const std::optional<doc::LanguageTag> tag = doc::language_tag(language);
  // A name or code that gives no language tag gets the default marks.
  if (!tag) return k_default;
  const std::string_view t = tag->text();
  // Tested before the language itself, so "de-CH" gets guillemets and never reaches the "de" row.
  if (t.ends_with("-CH")) return k_guillemets;
  // Chinese is settled on the whole tag, because the script decides: "zh-Hant" takes corner
  // brackets and "zh-Hans" the default marks.
  if (t == "zh" || t == "zh-Hant") return k_corners;
  if (t == "zh-Hans") return k_default;
  const std::string_view sub = doc::language_subtag(t);
  if (sub.size() != 2) return k_default;
  const auto in = [&](std::initializer_list<std::string_view> subs) { return std::ranges::find(subs, sub) != subs.end(); };
  // U+201C closes here, though it opens in the default set, so callers must go by array position
  // and not by the character.
  if (in({"de", "cs", "sk", "bg", "lt"})) return {0x201E, 0x201C, 0x201A, 0x2018};
  if (in({"fr", "ru", "uk", "no", "nb", "nn", "el"})) return k_guillemets;
  if (in({"es", "it", "pt", "ca"})) return {0x00AB, 0x00BB, 0x201C, 0x201D};
  if (in({"nl", "pl", "ro", "hu", "hr"})) return {0x201E, 0x201D, 0x201A, 0x2019};
  // Opening and closing marks are the same character in this row, so the result cannot show which
  // side a quote was on.
  if (in({"sv", "fi"})) return {0x201D, 0x201D, 0x2019, 0x2019};
  // The guillemets point inward, the reverse of k_guillemets.
  if (in({"da"})) return {0x00BB, 0x00AB, 0x203A, 0x2039};
  if (in({"ja"})) return k_corners;
  return k_default;
}

std::string typographers_quotes(std::string_view text, char32_t before, const std::array<char32_t, 4>& quotes) {
  std::string out;
  out.reserve(text.size() + 8);
  // Follows the source characters, not the converted ones, so each choice depends on what was
  // typed.
  char32_t p = before;
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    const std::size_t len = std::max<std::size_t>(d.length, 1);
    const char32_t c = d.code_point;
    // With the default marks and a space before, "it's" in straight double quotes gives U+201C
    // after the space, U+2019 after the "t" and U+201D after the "s".
    if (c == U'"' || c == U'\'') {
      const bool double_quote = c == U'"';
      char32_t q = 0;
      if (opens_quote_after(p))
        q = double_quote ? quotes[0] : quotes[2];
      else if (double_quote)
        q = quotes[1];
      else
        q = unicode::is_alphabetic(p) || unicode::is_numeric(p) ? char32_t{0x2019} : quotes[3];
      base::utf8::encode(q, out);
    } else {
      // Other characters are copied as their original bytes, without encoding them again.
      out.append(text.substr(at, len));
    }
    p = c;
    at += len;
  }
  return out;
}

std::pair<std::size_t, std::size_t> with_break_pair(const doc::Story& story, std::size_t start, std::size_t end) {
  const std::size_t n = story.len();
  // A reversed range, one past the end or one off a character boundary comes back unchanged, so
  // the reads below stay on whole characters.
  if (!(start <= end && end <= n) || story.floor_char_boundary(start) != start ||
      story.floor_char_boundary(end) != end)
    return {start, end};
  const char32_t c = char_at(story, start);
  // Encoding the character gives its byte length, which shows whether the range covers exactly
  // that one character.
  if (start == end || start + base::utf8::encode(c).size() != end) return {start, end};
  // The range is the line feed, so it grows to the left: with a break just before a line feed at
  // byte 9, the range from 9 to 10 starts at the break instead. Removing only one of the two would
  // split the pair.
  if (c == U'\n' && start > 0 && doc::is_break_char(char_before(story, start))) return {prev_scalar(story, start), end};
  // The range is the break, so it grows to the right over the line feed, which is one byte.
  if (doc::is_break_char(c) && char_at(story, end) == U'\n' && end < n) return {start, end + 1};
  return {start, end};
}

// [SECTION] Commands

CmdResult insert(Session& session, const json::Value& params) { return insert_typed(session, params, false); }

// The mark travels as ordinary text parameters; `raw` turns off quotes and autocorrect, and the
// final argument keeps typed_text from replacing it with U+FFFD.
CmdResult insert_variable(Session& session, char32_t mark) {
  std::string text;
  base::utf8::encode(mark, text);
  return insert_typed(session, json::Value::object({{"text", text}, {"raw", true}}), true);
}

CmdResult insert_typed(Session& session, const json::Value& params, bool keep_variables) {
  // 1.
  std::string text = text_param(params, "text");
  // 2. A tab in a table cell goes to the next cell.
  if (text == "\t") {
    // Only a text that is a single tab can move to another cell; a tab inside longer text is
    // typed, as is one in a footnote.
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    const std::optional<doc::TextSel>& sel = (*state)->selection.text;
    if (sel && sel->cell && !sel->cell->footnote_id()) return step_cell(session, true);
  }
  // 3.
  if (auto cell = one_selected_cell_to_text(session); !cell) return std::unexpected(std::move(cell.error()));
  // 4., 6.–8.
  const bool raw = params.is_object() && params.contains("raw") && params["raw"] == json::Value(true);
  if (auto state = session.doc(); !state) return std::unexpected(std::move(state.error()));
  // Built before the edit, and after a selected cell has been turned into a text selection, so the
  // edit finds an insertion point.
  const Typing typing = typing_of(session, std::move(text), raw, keep_variables);
  // 9.
  CmdResult result = session.edit([&](doc::Document& d, doc::Selection& sel) { return type_over(d, sel, typing); });
  // 10.
  if (result) {
    const DocState* state = session.active();
    // The pending format is used up by a successful insertion, but stays while an interaction is
    // open; a failed insertion keeps it as well.
    if (!state || !state->interaction) drop_typing_format(session);
  }
  return result;
}

CmdResult delete_text(Session& session, const json::Value& params) {
  const bool forward = bool_or(params, "forward", false);
  const bool word = bool_or(params, "word", false);
  // 2. Forward steps a cluster, Backspace a scalar value; a range goes whole.
  const auto range_of = [&](const doc::Story& story, const doc::TextSel& sel) {
    std::size_t start = story.floor_char_boundary(std::min(sel.range().first, story.len()));
    std::size_t end = story.floor_char_boundary(std::min(sel.range().second, story.len()));
    if (start == end) {
      if (forward)
        end = word ? next_word(story, start) : next_char(story, start);
      else
        start = word ? prev_word(story, start) : prev_scalar(story, start);
    }
    // Applied to a selected range as well as to a single step, so selecting just a break also
    // takes its line feed.
    return with_break_pair(story, start, end);
  };
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // Nothing to delete (Backspace at the start, Delete at the end) installs nothing.
  if (const std::optional<doc::TextSel>& sel = (*state)->selection.text)
    if (const doc::Story* story = (*state)->doc->text_story(sel->story, sel->cell))
      if (const auto [from, to] = range_of(*story, *sel); from == to) return ok();
  // A missing selection or story passes the check above and is reported from in here.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 1.
    if (!selection.text) return std::unexpected(bad(k_delete, "no text"));
    const doc::TextSel sel = *selection.text;
    doc::Story* story = d.text_story_mut(sel.story, sel.cell);
    if (!story) return std::unexpected(no_such_story(sel.story));
    // 2., 3.
    const auto [from, to] = range_of(*story, sel);
    // 4., 5.
    const bool tracked = d.settings.track_changes && !sel.cell;
    const std::size_t after = remove_range(*story, from, to, tracked);
    // A tracked forward Delete moves past the marked text; otherwise the next Delete would meet
    // the same characters again. Deleting one byte at 5 that stays as marked text puts the caret
    // at 6, while Backspace and untracked deletion leave it at the start.
    const std::size_t caret = tracked && forward ? after : from;
    // 6.
    selection.text = doc::TextSel{sel.story, caret, caret, sel.frame, sel.cell};
    return ok();
  });
}

CmdResult delete_selection(Session& session) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const std::optional<doc::TextSel>& now = (*state)->selection.text;
  if (!now) return std::unexpected(bad(k_delete, "no text"));
  // A missing text changes nothing, so no new document is installed either.
  if (!(*state)->doc->text_story(now->story, now->cell)) return ok();
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    if (!selection.text) return std::unexpected(bad(k_delete, "no text"));
    const doc::TextSel sel = *selection.text;
    doc::Story* story = d.text_story_mut(sel.story, sel.cell);
    // A missing story counts as success, unlike in delete_text, which reports it.
    if (!story) return ok();
    const auto [start, end] = sel.range();
    remove_range(*story, start, end, d.settings.track_changes && !sel.cell);
    // Worked out after the removal, because the story may now be shorter.
    const std::size_t caret = story->floor_char_boundary(std::min(start, story->len()));
    selection.text = doc::TextSel{sel.story, caret, caret, sel.frame, sel.cell};
    return ok();
  });
}

CmdResult delete_surrounding(Session& session, const json::Value& params) {
  // 1.
  const std::uint64_t before = count_param(params, "before");
  const std::uint64_t after = count_param(params, "after");
  const bool bytes = params.is_object() && params.contains("bytes") && params["bytes"] == json::Value(true);
  const std::string commit = ime_commit_text(str_param(params, "commit").value_or(""));
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  if (!(*state)->selection.text) return std::unexpected(bad(k_surrounding, "no text insertion point"));
  // A copy, since it is read again when deciding on the tab, while the edit works from its own
  // selection.
  const doc::TextSel sel = *(*state)->selection.text;
  const doc::Story* story = (*state)->doc->text_story(sel.story, sel.cell);
  if (!story) return std::unexpected(no_such_story(sel.story));
  // 3.
  const std::optional<ImeRanges> ranges = ime_delete_ranges(story->text(), sel.anchor, sel.focus, before, after, bytes);
  if (!ranges) return std::unexpected(bad(k_surrounding, "the IME text selection is not on character boundaries"));
  // 4.
  const std::size_t length_before = story->len();
  // 6. A tab committed in a table cell moves to the next cell, after the deletion.
  const bool tab_in_cell = commit == "\t" && sel.cell && !sel.cell->footnote_id();
  // Stays empty when there is nothing to type, and so also tells the edit and the clean-up below
  // whether a commit takes place.
  std::optional<Typing> typing;
  if (!commit.empty() && !tab_in_cell) typing = typing_of(session, commit, false, false);
  // 5., 6. The deletions and the commit in one edit: all of it or nothing; none when nothing
  // changes.
  const bool deletes = ranges->first.start < ranges->first.end || ranges->second.start < ranges->second.end;
  CmdResult edited = !deletes && !typing ? ok() : session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    if (!selection.text) return std::unexpected(bad(k_surrounding, "no text insertion point"));
    doc::TextSel now = *selection.text;
    doc::Story* text = d.text_story_mut(now.story, now.cell);
    if (!text) return std::unexpected(no_such_story(now.story));
    const bool tracked = d.settings.track_changes && !now.cell;
    // The later range goes first, so the offsets of the earlier one still hold. With 2 to 5 and 8
    // to 10 untracked, removing 8 to 10 leaves 2 to 5 in place.
    if (ranges->second.start < ranges->second.end)
      remove_range(*text, ranges->second.start, ranges->second.end, tracked);
    std::size_t removed = 0;
    if (ranges->first.start < ranges->first.end) {
      const std::size_t end = remove_range(*text, ranges->first.start, ranges->first.end, tracked);
      // Counts only bytes that really left the story. Removing 2 to 5 untracked gives 3, so a
      // selection from 5 to 8 moves to 2 to 5; tracked text that is merely marked gives 0 and the
      // selection stays.
      removed = tracked ? ranges->first.end - end : ranges->first.end - ranges->first.start;
    }
    // Stops at 0 instead of wrapping the unsigned offset.
    now.anchor = now.anchor >= removed ? now.anchor - removed : 0;
    now.focus = now.focus >= removed ? now.focus - removed : 0;
    selection.text = now;
    if (!typing) return ok();
    one_selected_cell_to_text(d, selection);
    // Types over the selection as just moved, so text selected between the two ranges is replaced
    // by the commit.
    return type_over(d, selection, *typing);
  });
  if (!edited) return edited;
  if (typing) {
    const DocState* active = session.active();
    // Same rule as in insert_typed: a commit uses up the pending format unless an interaction is
    // open.
    if (!active || !active->interaction) drop_typing_format(session);
  }
  if (tab_in_cell)
    if (CmdResult stepped = step_cell(session, true); !stepped) return stepped;
  // 7.
  json::Value out = json::Value::object();
  // These stay 0 when no text selection is left to report.
  std::size_t anchor = 0, focus = 0, length_after = 0;
  if (const DocState* active = session.active(); active && active->selection.text) {
    const doc::TextSel& now = *active->selection.text;
    anchor = now.anchor;
    focus = now.focus;
    // After a step to another cell this measures the story now selected, which can differ from the
    // one behind `length_before`.
    if (const doc::Story* text = active->doc->text_story(now.story, now.cell)) length_after = text->len();
  }
  // 8.
  out["anchor"] = anchor;
  // Both ranges are given in offsets of the text before the edit, not after it.
  out["deletedAfter"] = range_json(ranges->second);
  out["deletedBefore"] = range_json(ranges->first);
  out["focus"] = focus;
  out["lengthAfter"] = length_after;
  out["lengthBefore"] = length_before;
  return out;
}

}  // namespace vt::engine::cmd::text
