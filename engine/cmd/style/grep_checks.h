#pragma once
// The GREP style check shared by every command that sets paragraph attributes: local paragraph
// formatting ("type.para") and the paragraph style definitions.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "doc/para_attrs.h"
#include "engine/engine_error.h"

namespace vt::engine::cmd::style {

/// The first GREP style of `attrs` with a non-empty pattern that does not compile, as "{} (pattern
/// {})": the compiler's text and the pattern quoted. None when every pattern compiles.
[[nodiscard]] std::optional<std::string> grep_style_error(const doc::ParaAttrs& attrs);
/// `grep_style_error` as the invalid-parameters error of the command `id`.
[[nodiscard]] std::expected<void, EngineError> check_grep_styles(std::string_view id, const doc::ParaAttrs& attrs);

}  // namespace vt::engine::cmd::style
