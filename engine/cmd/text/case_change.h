#pragma once
// "type.changeCase": upper, lower, title and sentence case of the selected text (or of whole
// stories of selected frames), character by character, every run keeping its format.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::text {

enum class Case { upper, lower, title, sentence };

/// The case named exactly "upper", "lower", "title" or "sentence"; none for any other text.
[[nodiscard]] std::optional<Case> case_named(std::string_view name);

/// Walks a text one character at a time as if it began a sentence and a word, and gives each
/// character's case-changed form. Private-use characters (the story's marks) stay themselves.
class CaseMapper {
 public:
  explicit CaseMapper(Case kind) : kind_(kind) {}
  /// Appends the form of `c`, the next character, to `out`.
  void map(char32_t c, std::string& out);

 private:
  Case kind_;
  char32_t previous_ = U' ';
  bool sentence_start_ = true;
};

/// The case-changed form of each character of `text` (UTF-8), one entry per character, in order.
[[nodiscard]] std::vector<std::string> case_map(std::string_view text, Case kind);

/// "type.changeCase": null.
CmdResult change_case(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::text
