#pragma once
// The window chrome's shared routines. For now the one-line text cut, which the tabs use.

#include <functional>
#include <string>
#include <string_view>

namespace vt::ui::docking::chrome {

/// The mark a cut text ends in.
inline constexpr std::string_view k_ellipsis = "\xE2\x80\xA6";

struct Truncated {
  std::string text;
  /// The text was cut (the caller shows the whole text on hover).
  bool cut = false;
};
/// `text` on one line of at most `max_width` points as `width` measures it: whole when it fits,
/// else its longest prefix (cut between characters, never inside one) that fits with "…" after
/// it, or nothing but the cut when not even "…" fits.
[[nodiscard]] Truncated truncated(std::string_view text, float max_width,
                                  const std::function<float(std::string_view)>& width);

}  // namespace vt::ui::docking::chrome
