#pragma once
// The run-style table of one composition: each run's drawing and annotation style is built from its
// resolved character properties and stored once; glyphs name it by index.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compose/composed.h"
#include "doc/char_attrs.h"

namespace vt::compose {

/// The underline and strikethrough a run draws, from its properties (size s): colour and tint of
/// the rule's own settings when its colour is set, else of the fill; offset 0.12 s below,
/// respectively 0.3 s above, the baseline and weight s / 14 unless set.
[[nodiscard]] Rule underline_rule(const doc::CharProps& props);
[[nodiscard]] Rule strikethrough_rule(const doc::CharProps& props);

/// The run style of a run's properties; `missing_font` says whether its family is unavailable.
[[nodiscard]] RunStyle run_style(const doc::CharProps& props, bool missing_font);

class StyleTable {
 public:
  /// `has_family` answers whether the document's fonts hold a family; it is asked once per name.
  explicit StyleTable(std::function<bool(std::string_view family)> has_family);

  /// The index of the run's style, adding it when no equal style is held yet.
  std::uint32_t intern(const doc::CharProps& props);
  /// The index of a style built elsewhere (emphasis marks derive theirs), added when new.
  std::uint32_t intern_style(RunStyle style);

  [[nodiscard]] const std::vector<RunStyle>& styles() const noexcept { return styles_; }
  /// Hands the table over to the composition.
  [[nodiscard]] std::vector<RunStyle> take() && { return std::move(styles_); }

 private:
  bool family_missing(const std::string& family);

  std::function<bool(std::string_view)> has_family_;
  std::map<std::string, bool, std::less<>> missing_;
  std::vector<RunStyle> styles_;
};

}  // namespace vt::compose
