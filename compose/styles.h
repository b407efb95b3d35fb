#pragma once
// The run-style table of one composition: each run's drawing and annotation style is built from its
// resolved character properties and stored once; glyphs name it by index.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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

  /// The index of the run's style, adding it when no equal style is held yet. With emphasis marks
  /// on, the marks' own style is interned first (and its overprinting copy pushed when the
  /// properties ask for overprinting); the run style refers to it.
  std::uint32_t intern(const doc::CharProps& props);
  /// The index of an equal style already held (the first met), else of the style appended.
  std::uint32_t push_unique(RunStyle style);
  /// The index of an equal style already held; none when there is none.
  [[nodiscard]] std::optional<std::uint32_t> find(const RunStyle& style) const;

  [[nodiscard]] const std::vector<RunStyle>& styles() const noexcept { return styles_; }
  /// Holds exactly `styles` (distinct, as a table hands them over), in that order.
  void restore(std::span<const RunStyle> styles);
  /// Hands the table over to the composition.
  [[nodiscard]] std::vector<RunStyle> take() && {
    index_.clear();
    return std::move(styles_);
  }

 private:
  bool family_missing(const std::string& family);

  std::function<bool(std::string_view)> has_family_;
  std::map<std::string, bool, std::less<>> missing_;
  std::vector<RunStyle> styles_;
  // Styles by a hash of some of their fields: a story may meet thousands of styles (every letter
  // coloured apart), so lookups do not scan the list. Equality still decides.
  std::unordered_multimap<std::uint64_t, std::uint32_t> index_;
};

/// A hash of the style consistent with its equality.
[[nodiscard]] std::uint64_t style_hash(const RunStyle& style) noexcept;

}  // namespace vt::compose
