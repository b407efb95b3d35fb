// "style.paragraph.redefine" and "style.character.redefine".

#include "engine/cmd/style/redefine.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

// These ids head the error messages and also stand as literals in the command table, so a renamed
// command has to change in both places.
constexpr std::string_view k_redefine_para = "style.paragraph.redefine";
constexpr std::string_view k_redefine_char = "style.character.redefine";
constexpr std::string_view k_wrong_style =
    "select text using the named style; the no-style entry cannot be redefined";

/// The byte range of the run a caret at `at` stands in: the run holding the byte after it, or
/// the one ending at it when that comes first (the caret at the end of a run takes that run).
/// None in an empty text.
std::optional<std::pair<std::size_t, std::size_t>> caret_run(const doc::Story& story, std::size_t at) {
  // Run lengths are added up into byte offsets. With runs of 5 and 3 bytes, a caret at 5 gives [0,
  // 5) through the second test, a caret at 0 gives [0, 5) and a caret at 6 gives [5, 8).
  std::size_t start = 0;
  for (const doc::CharRun& run : story.runs()) {
    const std::size_t end = std::min<std::size_t>(story.len(), start + run.len);
    // `start < at` keeps a run of no length from matching a caret that stands at its start.
    if (at < end || (start < at && at == end)) return std::pair{start, end};
    start = end;
  }
  return std::nullopt;
}

/// Drops, in one text, the overrides that now match the redefined style `name`: paragraphs of
/// the style lose the paragraph overrides equal to it (paragraph form), and the runs concerned
/// keep only what differs from what their styles now give.
void clean_target(doc::Story& story, const doc::Styles& styles, const text::Target& t, RedefineKind kind,
                  const std::string& name) {
  // 1.
  std::size_t lo = t.start, hi = t.end;
  // Only the character form widens a caret to its run. The paragraph form cleans whole paragraphs,
  // so the caret's own paragraph is enough.
  if (kind == RedefineKind::character && lo == hi)
    if (auto run = caret_run(story, lo)) std::tie(lo, hi) = *run;
  // 2.
  const std::size_t first = story.para_at(lo);
  // The last byte of the range decides, not its end: over "ab\n" and "cd" the range [0, 3) ends
  // with the first paragraph, and the second stays as it is.
  const std::size_t last = story.para_at(lo < hi ? hi - 1 : lo);
  const auto [style_para, style_chars] = styles.resolve_para_style(name);
  for (const doc::ParaSpan& span : story.paras_touching(lo, hi)) {
    // 3.
    if (span.index < first || span.index > last || span.index >= story.para_count()) continue;
    // 3.1
    if (kind == RedefineKind::paragraph) {
      // Works on a copy, which is resolved with its old overrides before either field is replaced.
      // If the style now gives size 14, an override of 14 resolves to no difference and goes,
      // while one of 16 stays.
      doc::ParaFormat format = story.para_format(span.index);
      if (format.style != name) continue;
      const auto [para, chars] = styles.resolve_para(format);
      format.para = doc::ParaProps::delta(style_para, para);
      format.chars = doc::CharProps::delta(style_chars, chars);
      story.set_para_format(span.index, std::move(format));
    }
    // 3.2
    const doc::CharProps shown = styles.resolve_para(story.para_format(span.index)).second;
    // 3.3
    const std::size_t end = std::min(story.len(), span.end + 1);
    // The paragraph form takes all runs of the paragraph with its line feed, the character form
    // just the selected part. In a paragraph spanning 0 to 10 with its line feed at 10, a
    // selection [4, 6) cleans [0, 11) or [4, 6).
    const std::size_t a = kind == RedefineKind::paragraph ? span.start : std::max(span.start, lo);
    const std::size_t b = kind == RedefineKind::paragraph ? end : std::min(end, hi);
    // 3.4
    story.format_chars(a, b, [&](doc::CharFormat& run) {
      if (kind == RedefineKind::character && run.style != name) return;
      doc::CharProps in_style = shown;
      in_style.apply(styles.char_style_attrs(run.style));
      // The overrides are worked out anew as the gap between the run's style alone and the run as
      // it resolves with its overrides, so the old ones must still be in place when this is
      // evaluated.
      run.over = doc::CharProps::delta(in_style, styles.resolve_char(shown, run));
    });
  }
}

}  // namespace

// Measures first and changes afterwards: the first target alone supplies the new formatting, then
// one edit merges it into the style and cleans every target.
CmdResult redefine(Session& session, const json::Value& params, RedefineKind kind) {
  const bool paragraph = kind == RedefineKind::paragraph;
  const std::string_view id = paragraph ? k_redefine_para : k_redefine_char;
  // 1.
  const std::vector<text::Target> targets = text::format_targets_pub(session);
  // Must come before `targets.front()`, which needs at least one target.
  if (targets.empty()) return std::unexpected(bad(id, "select text using the style to redefine"));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& document = *(*state)->doc;
  const doc::Styles& styles = *document.styles;
  // 2.
  const text::Target& first = targets.front();
  const doc::Story* story = document.text_story(first.story, first.cell);
  if (!story) return std::unexpected(EngineError::from(doc::DocError::no_such_story(first.story)));
  // 3.
  const std::size_t index = story->para_at(first.start);
  if (index >= story->para_count()) return std::unexpected(bad(id, "no paragraph at the selection"));
  const doc::ParaFormat& format = story->para_format(index);
  // 4.
  auto chars = text::effective_char_format(session, first);
  if (!chars) return std::unexpected(std::move(chars.error()));
  // 5.
  const std::string at_selection = paragraph ? format.style : chars->style;
  const std::optional<std::string> given = str_param(params, "name");
  // A given name only confirms the style found at the selection; it can't pick another. The two
  // no-style entries are refused because there is no style to write to.
  if ((given && *given != at_selection) || at_selection == (paragraph ? "[No Paragraph Style]" : "[None]"))
    return std::unexpected(bad(id, k_wrong_style));
  // Refers to a local copy of the name, so it stays valid while the edit below changes the formats
  // it was read from.
  const std::string& name = at_selection;
  // 6. Computed from the document as it stands, before the frame.
  doc::ParaAttrs para_delta;
  doc::CharAttrs char_delta;
  const auto [own_para, own_chars] = styles.resolve_para(format);
  if (paragraph) {
    const auto [style_para, style_chars] = styles.resolve_para_style(name);
    para_delta = doc::ParaProps::delta(style_para, own_para);
    // The run's own overrides over the paragraph, never its character style's attributes.
    doc::CharProps shown = own_chars;
    shown.apply(chars->over);
    char_delta = doc::CharProps::delta(style_chars, shown);
  } else {
    // The paragraph's own character overrides stand on both sides of this difference and cancel
    // out. With a paragraph override of size 20 and a run override of tracking 50, only the
    // tracking reaches the character style.
    const doc::CharProps in_style = styles.resolve_char(own_chars, doc::CharFormat{name, {}});
    doc::CharProps shown = in_style;
    shown.apply(chars->over);
    char_delta = doc::CharProps::delta(in_style, shown);
  }
  // 7.
  CmdResult result = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 7.1
    doc::Styles& sheets = d.styles_mut();
    if (paragraph) {
      doc::ParagraphStyle* style = sheets.para_mut(name);
      if (!style) return std::unexpected(bad(id, "paragraph style no longer exists"));
      style->para.merge(para_delta);
      style->chars.merge(char_delta);
    } else {
      doc::CharacterStyle* style = sheets.char_style_mut(name);
      if (!style) return std::unexpected(bad(id, "character style no longer exists"));
      style->chars.merge(char_delta);
    }
    // 7.2
    const base::Shared<doc::Styles> now = d.styles;
    // The styles are fetched after the merge, since the overrides have to be compared with the new
    // values. Against the old ones the formatting just taken into the style would still count as
    // different and stay.
    for (const text::Target& t : targets)
      if (doc::Story* text = d.text_story_mut(t.story, t.cell)) clean_target(*text, *now, t, kind, name);
    // 7.3
    return json::Value{{"name", name}};
  });
  // 8.
  if (result) text::drop_typing_format(session);
  return result;
}

}  // namespace vt::engine::cmd::style
