#pragma once
// The GREP style check shared by every command that sets paragraph attributes (local paragraph
// formatting, "type.para", and the paragraph style definitions), and the warnings the commands
// that open documents report for patterns that came with the document.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/para_attrs.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Document;
}

namespace vt::engine::cmd::style {

/// The first GREP style of `attrs` with a non-empty pattern that does not compile, as "{} (pattern
/// {})": the compiler's text and the pattern quoted. None when every pattern compiles.
[[nodiscard]] std::optional<std::string> grep_style_error(const doc::ParaAttrs& attrs);
/// `grep_style_error` as the invalid-parameters error of the command `id`.
[[nodiscard]] std::expected<void, EngineError> check_grep_styles(std::string_view id,
                                                                 const doc::ParaAttrs& attrs);
/// One text per paragraph style, then per story paragraph (numbered from 1; the texts of cells and
/// notes are not visited), whose own GREP styles hold a pattern that does not compile:
/// "paragraph style {}: GREP style not applied: {}" with the name quoted, or "story {} paragraph
/// {}: ..." with the story's number. Each distinct pattern is compiled once; the matcher bounds
/// what a pattern may cost.
[[nodiscard]] std::vector<std::string> grep_style_warnings(const doc::Document& document);

}  // namespace vt::engine::cmd::style
