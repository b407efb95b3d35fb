// Applying paragraph and character styles: "style.paragraph.apply", "style.character.apply" and the
// story operations find/change shares.

#include "engine/cmd/style/paragraph.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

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

constexpr std::string_view k_apply_para = "style.paragraph.apply";
constexpr std::string_view k_apply_char = "style.character.apply";
constexpr std::string_view k_no_char_style = "[None]";

/// What a run in each character style shows over one paragraph's resolved character record
/// without overrides of its own, worked out once per style name.
class ShownInStyle {
 public:
  ShownInStyle(const doc::CharProps& paragraph, const doc::Styles& styles) : paragraph_(paragraph), styles_(styles) {}
  const doc::CharProps& operator()(std::string_view style) {
    auto it = memo_.find(style);
    if (it == memo_.end()) {
      const doc::CharAttrs own = styles_.char_style_attrs(style);
      std::optional<doc::CharProps> shown;
      if (!own.is_empty()) {
        shown = paragraph_;
        shown->apply(own);
      }
      it = memo_.emplace(std::string(style), std::move(shown)).first;
    }
    return it->second ? *it->second : paragraph_;
  }
  /// Drops each override of the run equal to what its style shows.
  void clean(doc::CharFormat& run) {
    if (!run.over.is_empty()) run.over.retain_differences((*this)(run.style));
  }

 private:
  const doc::CharProps& paragraph_;
  const doc::Styles& styles_;
  std::map<std::string, std::optional<doc::CharProps>, std::less<>> memo_;
};

/// The run range of paragraph `span`: the whole paragraph with its line feed.
std::pair<std::size_t, std::size_t> with_line_feed(const doc::Story& story, const doc::ParaSpan& span) {
  return {span.start, std::min(story.len(), span.end + 1)};
}

}  // namespace

void apply_para_in_story(doc::Story& story, std::size_t start, std::size_t end, std::string_view name, bool clear,
                         const doc::ParaProps& para, const doc::CharProps& chars, const doc::Styles& styles) {
  // 1. A range ending just after a line feed stops before the paragraph that begins there.
  const std::size_t last = start < end ? end - 1 : start;
  const std::size_t first_index = story.para_at(start);
  const std::size_t last_index = story.para_at(last);
  // 2.
  story.format_paras(start, last, [&](doc::ParaFormat& f) {
    f.style = std::string(name);
    if (clear) {
      f.para = {};
      f.chars = {};
    } else {
      f.para.retain_differences(para);
      f.chars.retain_differences(chars);
    }
  });
  // 3. Clearing empties every run of the range, or of the caret's paragraph.
  const std::vector<doc::ParaSpan> spans = story.paras_touching(start, end);
  if (clear) {
    const auto [r0, r1] = with_line_feed(story, spans.front());
    if (start < end)
      story.format_chars(start, std::min(end, story.len()), [](doc::CharFormat& run) { run.over = {}; });
    else
      story.format_chars(r0, r1, [](doc::CharFormat& run) { run.over = {}; });
    return;
  }
  // Cleaning. A paragraph without character overrides of its own resolves to the style's record
  // itself, so neighbours of that kind are cleaned in one pass: what a run loses depends only on
  // its character style there, and the runs split at the paragraph ends would merge again.
  ShownInStyle in_style(chars, styles);
  std::optional<std::pair<std::size_t, std::size_t>> group;
  const auto flush = [&] {
    if (group) story.format_chars(group->first, group->second, [&](doc::CharFormat& run) { in_style.clean(run); });
    group.reset();
  };
  for (const doc::ParaSpan& span : spans) {
    if (span.index < first_index || span.index > last_index || span.index >= story.para_count()) continue;
    // 3.1, 3.2
    const auto [r0, r1] = with_line_feed(story, span);
    const doc::CharAttrs& own = story.para_format(span.index).chars;
    if (own.is_empty()) {
      if (!group || group->second != r0) {
        flush();
        group = {r0, r1};
      } else {
        group->second = r1;
      }
      continue;
    }
    flush();
    doc::CharProps resolved = chars;
    resolved.apply(own);
    ShownInStyle in_paragraph(resolved, styles);
    // 3.3
    story.format_chars(r0, r1, [&](doc::CharFormat& run) { in_paragraph.clean(run); });
  }
  flush();
}

void apply_para_style(doc::Story& story, const doc::Styles& styles, std::string_view name, std::size_t start,
                      std::size_t end, bool clear) {
  const auto [para, chars] = styles.resolve_para_style(name);
  apply_para_in_story(story, start, end, name, clear, para, chars, styles);
}

void apply_char_style(doc::Story& story, const doc::Styles& styles, std::string_view name, std::size_t start,
                      std::size_t end) {
  const doc::CharAttrs& own = styles.char_style_attrs(name);
  for (const doc::ParaSpan& span : story.paras_touching(start, end)) {
    // 1.
    const std::size_t a = std::max(start, span.start);
    const std::size_t b = std::min(with_line_feed(story, span).second, end);
    if (span.index >= story.para_count() || a >= b) continue;
    // 2. What each run shows in the new style without overrides of its own.
    doc::CharProps shown = styles.resolve_para(story.para_format(span.index)).second;
    shown.apply(own);
    // 3.
    story.format_chars(a, b, [&](doc::CharFormat& run) {
      run.style = std::string(name);
      run.over.retain_differences(shown);
    });
  }
}

CmdResult apply_para(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_apply_para, "missing name"));
  const bool clear = bool_or(params, "clearOverrides", false);
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  if (!(*state)->doc->styles->para(*name))
    return std::unexpected(bad(k_apply_para, fmt::format("no paragraph style `{}`", *name)));
  // 3.
  const std::vector<text::Target> targets = text::format_targets_pub(session);
  // 4. The style is resolved once for every target.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const base::Shared<doc::Styles> styles = d.styles;
    const auto [para, chars] = styles->resolve_para_style(*name);
    for (const text::Target& t : targets)
      if (doc::Story* story = d.text_story_mut(t.story, t.cell))
        apply_para_in_story(*story, t.start, t.end, *name, clear, para, chars, *styles);
    return ok();
  });
}

CmdResult apply_char(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_apply_char, "missing name"));
  // 2. "[None]" takes the runs out of any character style, since no style may carry that name.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  if (*name != k_no_char_style && !(*state)->doc->styles->char_style(*name))
    return std::unexpected(bad(k_apply_char, fmt::format("no character style `{}`", *name)));
  // 3.
  const std::vector<text::Target> targets = text::format_targets_pub(session);
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const base::Shared<doc::Styles> styles = d.styles;
    for (const text::Target& t : targets)
      if (doc::Story* story = d.text_story_mut(t.story, t.cell)) apply_char_style(*story, *styles, *name, t.start, t.end);
    return ok();
  });
}

}  // namespace vt::engine::cmd::style
