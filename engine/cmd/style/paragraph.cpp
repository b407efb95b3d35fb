// Applying paragraph and character styles: "style.paragraph.apply", "style.character.apply" and the
// story operations find/change shares.

#include "engine/cmd/style/paragraph.h"

#include <algorithm>
#include <map>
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

/// A character style's merged overrides, worked out once per name for one application.
class CharStyleAttrs {
 public:
  explicit CharStyleAttrs(const doc::Styles& styles) : styles_(styles) {}
  const doc::CharAttrs& operator()(std::string_view name) {
    auto it = memo_.find(name);
    if (it == memo_.end()) it = memo_.emplace(std::string(name), styles_.char_style_attrs(name)).first;
    return it->second;
  }

 private:
  const doc::Styles& styles_;
  std::map<std::string, doc::CharAttrs, std::less<>> memo_;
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
  // 3.
  CharStyleAttrs style_attrs(styles);
  for (const doc::ParaSpan& span : story.paras_touching(start, end)) {
    if (span.index < first_index || span.index > last_index || span.index >= story.para_count()) continue;
    // 3.1
    const doc::CharProps resolved = styles.resolve_para(story.para_format(span.index)).second;
    // 3.2
    auto [r0, r1] = with_line_feed(story, span);
    if (clear && start < end) {
      r0 = std::max(start, r0);
      r1 = std::min(end, r1);
    }
    // 3.3
    story.format_chars(r0, r1, [&](doc::CharFormat& run) {
      if (clear || run.over.is_empty()) {
        run.over = {};
        return;
      }
      const doc::CharAttrs& own = style_attrs(run.style);
      if (own.is_empty()) {
        run.over.retain_differences(resolved);
        return;
      }
      doc::CharProps shown = resolved;
      shown.apply(own);
      run.over.retain_differences(shown);
    });
  }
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
