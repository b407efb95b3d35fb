/*
 * Compiles the GREP patterns held in paragraph attributes and turns the first one that fails into
 * text. A single record is checked without a memo and can become a command error; a whole document
 * is scanned with one memo shared by its styles and story paragraphs, and yields warnings instead
 * of an error.
 */
#include "engine/cmd/style/grep_checks.h"

#include <map>

#include <fmt/format.h>

#include "base/quoted.h"
#include "compose/grep.h"
#include "doc/document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "engine/cmd/readers.h"

namespace vt::engine::cmd::style {

namespace {

/// The failure text of each distinct pattern, so that a document repeating one pattern in many
/// paragraphs compiles it once.
using Compiled = std::map<std::string, std::optional<std::string>, std::less<>>;

std::optional<std::string> first_failure(const doc::ParaAttrs& attrs, Compiled* memo) {
  const doc::GrepStyles* styles = attrs.grep_styles();
  if (!styles) return std::nullopt;
  for (const doc::GrepStyle& g : *styles) {
    // An empty pattern is passed over, so it is neither compiled nor reported.
    if (g.pattern.empty()) continue;
    const auto compile = [&]() -> std::optional<std::string> {
      if (auto compiled = compose::grep::Grep::create(g.pattern, {}); !compiled)
        return fmt::format("{} (pattern {})", compiled.error().text(), base::quoted(g.pattern));
      return std::nullopt;
    };
    std::optional<std::string> failure;
    if (memo) {
      // A null entry means the pattern compiled, so `fresh`, not the stored value, tells whether
      // it still has to be compiled.
      auto [it, fresh] = memo->try_emplace(g.pattern);
      if (fresh) it->second = compile();
      failure = it->second;
    } else {
      failure = compile();
    }
    // Stopping here gives at most one text per record, even when several of its patterns fail.
    if (failure) return failure;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> grep_style_error(const doc::ParaAttrs& attrs) {
  return first_failure(attrs, nullptr);
}

std::expected<void, EngineError> check_grep_styles(std::string_view id, const doc::ParaAttrs& attrs) {
  if (auto error = grep_style_error(attrs)) return std::unexpected(bad(id, *error));
  return {};
}

std::vector<std::string> grep_style_warnings(const doc::Document& document) {
  // Declared outside both loops so that a pattern used by a style and again by a paragraph is
  // looked up the second time.
  Compiled memo;
  std::vector<std::string> out;
  for (const doc::ParagraphStyle& style : document.styles->paragraph.items())
    if (auto text = first_failure(style.para, &memo))
      out.push_back(
          fmt::format("paragraph style {}: GREP style not applied: {}", base::quoted(style.name), *text));
  for (const auto& [id, story] : *document.stories)
    for (std::size_t i = 0; i < story->para_count(); ++i)
      if (auto text = first_failure(story->para_format(i).para, &memo))
        out.push_back(
            fmt::format("story {} paragraph {}: GREP style not applied: {}", id.value, i + 1, *text));
  return out;
}

}  // namespace vt::engine::cmd::style
