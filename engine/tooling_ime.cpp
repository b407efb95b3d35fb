// Input-method composition: marked text and commits handed to the current tool, the text context
// the platform's input client sees, and deletions around the caret through "text.deleteSurrounding".

#include "base/json.h"

#include <algorithm>
#include <limits>

#include "base/numeric.h"
#include "base/utf8.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

constexpr std::string_view k_delete_surrounding = "text.deleteSurrounding";

// The size test runs first, so the narrowing cast loses nothing and is_boundary is not asked about
// an offset past the end. An offset equal to the text's size passes that test.
bool on_boundary(std::string_view text, std::uint64_t offset) {
  return offset <= text.size() && base::utf8::is_boundary(text, static_cast<std::size_t>(offset));
}

// Elements after the second are ignored: [3, 5, 9] reads as 3 to 5, while [5, 3] or a
// single-element array gives none. An empty range such as [4, 4] is valid.
std::optional<doc::ByteRange> read_range(const base::json::Value& result, std::string_view key) {
  if (!result.is_object()) return std::nullopt;
  const auto it = result.find(key);
  if (it == result.end() || !it->is_array() || it->size() < 2) return std::nullopt;
  const auto index = [](const base::json::Value& v) -> std::optional<std::size_t> {
    if (v.is_number_unsigned()) return v.get<std::size_t>();
    // A non-negative number stored as signed is accepted too, so 4 passes in either form and -1 is
    // refused before the cast could turn it into a huge offset.
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::size_t>(v.get<std::int64_t>());
    return std::nullopt;
  };
  const std::optional<std::size_t> start = index((*it)[0]);
  const std::optional<std::size_t> end = index((*it)[1]);
  if (!start || !end || *start > *end) return std::nullopt;
  return doc::ByteRange{*start, *end};
}

// Compares only which text is meant. Length, selection and content are left out because they are
// expected to differ before and after a change.
bool same_text(const ImeTextContext& a, const ImeTextContext& b) {
  return a.document == b.document && a.story == b.story && a.cell == b.cell;
}

base::json::Value deletion_params(std::uint64_t before, std::uint64_t after, bool bytes) {
  base::json::Value params = base::json::Value::object();
  params["before"] = before;
  params["after"] = after;
  params["bytes"] = bytes;
  return params;
}

}  // namespace

// [SECTION] Plain functions

std::optional<ImeRanges> ime_delete_ranges(std::string_view text, std::uint64_t anchor, std::uint64_t focus,
                                           std::uint64_t before, std::uint64_t after, bool bytes) {
  if (!on_boundary(text, anchor) || !on_boundary(text, focus)) return std::nullopt;
  const std::size_t low = static_cast<std::size_t>(std::min(anchor, focus));
  const std::size_t high = static_cast<std::size_t>(std::max(anchor, focus));
  const std::size_t length = text.size();
  std::size_t start = low;
  std::size_t end = high;
  if (bytes) {
    // The comparison keeps the unsigned subtraction from wrapping: with low at 5 and a count of 9,
    // start is 0.
    start = before >= low ? 0 : low - static_cast<std::size_t>(before);
    // Rounds towards the selection, so a partly covered character stays. In "aé" with the caret at
    // 3 and a count of 1, start is 2, inside "é"; it moves to 3 and nothing is removed. The cap at
    // low keeps start from passing the selection.
    if (start > 0 && !base::utf8::is_boundary(text, start))
      start = std::min(base::utf8::next_boundary(text, start), low);
    // A huge count saturates instead of wrapping round to a small offset, and is then cut to the
    // text's length.
    const std::uint64_t reach =
        base::checked_add<std::uint64_t>(high, after).value_or(std::numeric_limits<std::uint64_t>::max());
    // Rounding down cannot move end in front of high, because high is itself a boundary. For "éa"
    // with the caret at 0 and a count of 1, end goes from 1 back to 0.
    end = base::utf8::floor_boundary(text, static_cast<std::size_t>(std::min<std::uint64_t>(reach, length)));
  } else {
    // Each step crosses a character, and the walk ends at the text's ends whatever the count.
    for (std::uint64_t n = 0; n < before && start > 0; ++n) start = base::utf8::prev_boundary(text, start);
    for (std::uint64_t n = 0; n < after && end < length; ++n) end = base::utf8::next_boundary(text, end);
  }
  // The selected text between low and high belongs to neither range.
  return ImeRanges{{start, low}, {high, end}};
}

std::optional<ImeRanges> ime_ranges_from_command(const base::json::Value& result) {
  const std::optional<doc::ByteRange> front = read_range(result, "deletedBefore");
  const std::optional<doc::ByteRange> behind = read_range(result, "deletedAfter");
  if (!front || !behind) return std::nullopt;
  return ImeRanges{*front, *behind};
}

std::string ime_commit_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    // Moves on by at least one byte, so the loop ends even if a decode reports a length of zero.
    at += std::max<std::size_t>(d.length, 1);
    // Mapped before the control test, so a carriage return survives as a line feed. Each is mapped
    // on its own: "\r\n" gives two line feeds.
    const char32_t c = d.code_point == U'\r' ? U'\n' : d.code_point;
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (control && c != U'\t' && c != U'\n') continue;
    base::utf8::encode(c, out);
  }
  return out;
}

// [SECTION] Composition

Outcome Session::tool_preedit(std::string_view text, PreeditRange range, const ViewInfo& view) {
  finish_pending();
  // 1.
  std::optional<Actions> actions = with_ctx(view, [&](const ToolContext& c) { return tool->ime_preedit(c, text, range); });
  // Without an active document there are no actions, and that counts as success.
  Outcome first = actions ? run_actions(std::move(*actions)) : Outcome{};
  // 3.
  if (first) return first;
  // 2. The actions may have replaced the tool: ask whichever is current now.
  if (tool->composing()) {
    // Reached only when running the actions failed. The tool still holds marked text, so an empty
    // preedit tells it to let go of that text.
    std::optional<Actions> clear = with_ctx(view, [&](const ToolContext& c) { return tool->ime_preedit(c, "", std::nullopt); });
    if (!clear) {
      // No context means no document for the tool to clean up in, so a fresh tool with the same id
      // takes its place and the composing state goes with the old one.
      remake_tool();
    } else if (Outcome second = run_actions(std::move(*clear)); !second) {
      return second;
    }
  }
  // Clearing worked, but the caller still gets the error of the first run.
  return first;
}

Outcome Session::end_composition() {
  finish_pending();
  // The flag makes a nested call, arriving while the actions of ime_end run, succeed without doing
  // anything instead of ending the same composition twice.
  if (ending_composition_ || !tool->composing()) return {};
  if (!active()) {
    remake_tool();
    return {};
  }
  ending_composition_ = true;
  std::optional<Actions> actions = with_ctx(ViewInfo{}, [&](const ToolContext& c) { return tool->ime_end(c); });
  Outcome outcome = actions ? run_actions(std::move(*actions)) : Outcome{};
  // The outcome is held in a variable so that the flag is lowered after a failed run as well; left
  // raised, it would turn later calls into no-ops.
  ending_composition_ = false;
  return outcome;
}

// Drops the marked text through an empty preedit, where end_composition goes through the tool's
// ime_end. Both deletion paths call this before their command, so the command does not run on top
// of the preview.
Outcome Session::end_preedit_without_typing() {
  finish_pending();
  if (!tool->composing()) return {};
  std::optional<Actions> actions =
      with_ctx(ViewInfo{}, [&](const ToolContext& c) { return tool->ime_preedit(c, "", std::nullopt); });
  if (!actions) {
    remake_tool();
    return {};
  }
  return run_actions(std::move(*actions));
}

// [SECTION] Text context and mutations

std::optional<ImeTextContext> Session::text_context(std::optional<std::uint64_t> reach) const {
  // 1.
  const DocState* state = active();
  if (!state) return std::nullopt;
  // 2. While composing, the marked text is a preview: the platform sees the text without it.
  const doc::Document* document = &*state->doc;
  const doc::Selection* selection = &state->selection;
  if (tool->composing()) {
    // The text without the marked part is known only from the interaction's starting values, so a
    // composing tool without an interaction yields no context.
    if (!state->interaction) return std::nullopt;
    document = &*state->interaction->doc;
    // Document and selection must come from the same moment, or the offsets would be measured
    // against a different text.
    selection = &state->interaction->selection;
  }
  if (!selection->text) return std::nullopt;
  const doc::TextSel& sel = *selection->text;
  // 3.
  const doc::Story* story = document->text_story(sel.story, sel.cell);
  if (!story) return std::nullopt;
  // 4. Boundaries are read off the story's pieces, so only a wanted text is copied out.
  const std::size_t length = story->len();
  // Rounding down leaves an offset unchanged exactly when it is on a boundary. Both ends are
  // tested, since a stale selection could lie past the end or inside a character.
  for (std::size_t offset : {sel.anchor, sel.focus})
    if (offset > length || story->floor_char_boundary(offset) != offset) return std::nullopt;
  // 5.
  ImeTextContext context;
  context.cell = sel.cell;
  context.length = length;
  context.document = {state->uid, state->view_id};
  context.story = sel.story;
  context.anchor = sel.anchor;
  context.focus = sel.focus;
  // Without a reach, text stays empty and offset 0, while length and selection are still filled
  // in. That is enough for recording a mutation.
  if (reach) {
    const std::uint64_t lo = std::min(sel.anchor, sel.focus);
    const std::uint64_t hi = std::max(sel.anchor, sel.focus);
    // A window around the whole of a long selection would cost by the selection.
    const std::uint64_t from = hi - lo <= *reach ? lo : sel.focus;
    // A selection longer than the reach gets a window around the focus alone. With reach 100,
    // anchor 10 and focus 500 the window is 400 to 600; with anchor 450 it is 350 to 600, each
    // before rounding and clamping to the text.
    const std::uint64_t to = hi - lo <= *reach ? hi : sel.focus;
    const std::size_t start = story->floor_char_boundary(static_cast<std::size_t>(from - std::min(from, *reach)));
    // The end is rounded up where the start is rounded down, so the window may exceed the reach by
    // a few bytes but splits no character. The loop stops at the text's length at the latest,
    // which is a boundary.
    std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(base::saturating_add(to, *reach), length));
    while (story->floor_char_boundary(end) != end) ++end;
    context.text = story->slice(start, end);
    context.offset = start;
  }
  return context;
}

std::optional<ImeTextContext> Session::ime_text_context(std::uint64_t reach) const { return text_context(reach); }

std::expected<bool, EngineError> Session::ime_deletion_changes_text(std::uint64_t before, std::uint64_t after,
                                                                    bool bytes) const {
  // The counts may reach anywhere in the text.
  const std::optional<ImeTextContext> context = ime_text_context();
  // No text selection means nothing to delete, which is not an error.
  if (!context) return false;
  const std::optional<ImeRanges> ranges =
      ime_delete_ranges(context->text, context->anchor, context->focus, before, after, bytes);
  if (!ranges) return std::unexpected(EngineError::message("the IME text selection is not on character boundaries"));
  // The selection itself does not count. A caret at 0 with before 3 and after 0 gives two empty
  // ranges, hence false.
  return ranges->first.start < ranges->first.end || ranges->second.start < ranges->second.end;
}

std::optional<ImeMutation> Session::ime_mutation_from_states(const ImeTextContext& before, doc::ByteRange front,
                                                             doc::ByteRange behind, std::string inserted) const {
  // 1. The after side needs the text's length, not the text.
  const std::optional<ImeTextContext> now = text_context(std::nullopt);
  // The active document or its text selection may be gone after the change; then there is no
  // mutation to describe.
  if (!now) return std::nullopt;
  const ImeTextContext& after = *now;
  // 2.
  if (!same_text(before, after)) return std::nullopt;
  // 3.
  ImeMutation m;
  m.cell = after.cell;
  m.inserted = std::move(inserted);
  m.document = after.document;
  m.story = after.story;
  // This selection and the two deleted ranges are offsets into the old text; only the after values
  // refer to the new one.
  m.before_selection = {before.anchor, before.focus};
  m.after_selection = {after.anchor, after.focus};
  m.length_before = before.length;
  m.length_after = after.length;
  m.deleted_before = front;
  m.deleted_after = behind;
  return m;
}

std::optional<ImeMutation> Session::ime_mutation_from_command(const ImeTextContext& before,
                                                              const base::json::Value& result,
                                                              std::string inserted) const {
  const std::optional<ImeRanges> ranges = ime_ranges_from_command(result);
  // The command has already run by now, so a result without both ranges means no mutation record,
  // not a failed deletion.
  if (!ranges) return std::nullopt;
  return ime_mutation_from_states(before, ranges->first, ranges->second, std::move(inserted));
}

// [SECTION] Commits and deletions

ImeResult Session::delete_surrounding(const ImeTextContext& before, const base::json::Value& params,
                                      std::string inserted) {
  // 5. A composition that survived clearing its marked text must not outlive a command that acts.
  if (tool->composing()) {
    const CommandSpec* spec = registry_->find(k_delete_surrounding);
    // A command that neither acts nor edits leaves the composition alone.
    if (spec && (spec->acts || spec->edits))
      if (Outcome ended = seams_.end_composition(*this); !ended) return std::unexpected(std::move(ended.error()));
  }
  // 6.
  CmdResult result = guarded(k_delete_surrounding, params);
  if (!result) return std::unexpected(std::move(result.error()));
  return ime_mutation_from_command(before, *result, std::move(inserted));
}

ImeResult Session::ime_delete_surrounding(std::uint64_t before, std::uint64_t after, bool bytes) {
  finish_pending();
  // 1.
  const std::expected<bool, EngineError> changes = ime_deletion_changes_text(before, after, bytes);
  if (!changes) return std::unexpected(changes.error());
  // Returns before the preedit is cleared, so a deletion that would remove nothing leaves a
  // running composition untouched.
  if (!*changes) return std::nullopt;
  // 2.
  const std::optional<ImeTextContext> context = text_context(std::nullopt);
  // The snapshot precedes the clearing and the command, because the mutation needs the old
  // selection and length. During a composition it already describes the text without the marked
  // part.
  if (!context) return std::nullopt;
  // 3.
  if (Outcome cleared = end_preedit_without_typing(); !cleared) return std::unexpected(std::move(cleared.error()));
  // 4.-6.
  return delete_surrounding(*context, deletion_params(before, after, bytes), {});
}

ImeResult Session::ime_commit_after_delete(std::string_view text, const ViewInfo& view, std::uint64_t before,
                                           std::uint64_t after, bool bytes) {
  finish_pending();
  // 1.
  const std::expected<bool, EngineError> changes = ime_deletion_changes_text(before, after, bytes);
  if (!changes) return std::unexpected(changes.error());
  // With nothing to delete, the text goes through the current tool like any other commit.
  if (!*changes) return ime_commit(text, view);
  // 2.
  const std::optional<ImeTextContext> context = text_context(std::nullopt);
  if (!context) return std::nullopt;
  if (Outcome cleared = end_preedit_without_typing(); !cleared) return std::unexpected(std::move(cleared.error()));
  // 3.
  std::string cleaned = ime_commit_text(text);
  // 4. Deleting and typing are one command, so one undo step.
  base::json::Value params = deletion_params(before, after, bytes);
  // The command receives the cleaned text, and the same string is reported as inserted, so the
  // record matches what was sent.
  params["commit"] = cleaned;
  return delete_surrounding(*context, params, std::move(cleaned));
}

ImeResult Session::ime_commit(std::string_view text, const ViewInfo& view) {
  finish_pending();
  // 1.
  const std::optional<ImeTextContext> context = text_context(std::nullopt);
  // 2.
  if (std::optional<Actions> actions = with_ctx(view, [&](const ToolContext& c) { return tool->ime_commit(c, text); }))
    if (Outcome ran = run_actions(std::move(*actions)); !ran) return std::unexpected(std::move(ran.error()));
  // 3.
  if (!context) return std::nullopt;
  const std::uint64_t low = std::min(context->anchor, context->focus);
  const std::uint64_t high = std::max(context->anchor, context->focus);
  // Nothing around the selection is deleted, so both ranges are empty and sit at its edges: a
  // selection from 4 to 9 gives 4 to 4 and 9 to 9. The selected text counts as replaced by the
  // inserted text.
  return ime_mutation_from_states(*context, {static_cast<std::size_t>(low), static_cast<std::size_t>(low)},
                                  {static_cast<std::size_t>(high), static_cast<std::size_t>(high)},
                                  ime_commit_text(text));
}

}  // namespace vt::engine
