#pragma once
// Unicode White_Space, as the stored texts' trimming rules mean it.

#include <string_view>

namespace vt::doc {

[[nodiscard]] bool is_white_space(char32_t c);

/// `text` without the White_Space characters at both ends. Ill-formed bytes count as U+FFFD, which
/// is not white space.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace vt::doc
