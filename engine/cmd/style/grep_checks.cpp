#include "engine/cmd/style/grep_checks.h"

#include <fmt/format.h>

#include "base/quoted.h"
#include "compose/grep.h"
#include "engine/cmd/readers.h"

namespace vt::engine::cmd::style {

std::optional<std::string> grep_style_error(const doc::ParaAttrs& attrs) {
  const doc::GrepStyles* styles = attrs.grep_styles();
  if (!styles) return std::nullopt;
  for (const doc::GrepStyle& g : *styles) {
    if (g.pattern.empty()) continue;
    if (auto compiled = compose::grep::Grep::create(g.pattern, {}); !compiled)
      return fmt::format("{} (pattern {})", compiled.error().text(), base::quoted(g.pattern));
  }
  return std::nullopt;
}

std::expected<void, EngineError> check_grep_styles(std::string_view id, const doc::ParaAttrs& attrs) {
  if (auto error = grep_style_error(attrs)) return std::unexpected(bad(id, *error));
  return {};
}

}  // namespace vt::engine::cmd::style
