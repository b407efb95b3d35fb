#pragma once
// Mojikumi: the spacing Japanese and Chinese composition puts between adjacent characters by their
// classes. The document's tables (in the style sheets) override the class defaults for pairs of
// classes; a paragraph names its table, and `mojikumi::Rules::resolve` turns the name into rules
// that answer the space between two classes. All spacing is in em.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/doc_error.h"

namespace vt::doc {

/// One spacing rule for a pair of classes: the space before the target class (after a side-class
/// character) or, with `after`, the space after it.
struct MojikumiAki {
  std::int16_t target_class = 0;
  std::int16_t side_class = 0;
  bool after = false;
  double minimum = 0.0;
  double desired = 0.0;
  double maximum = 0.0;
  /// The rank at which justification adjusts the space, lower first: 0 to 9, 0 standing for 10.
  std::int16_t priority = 0;
  /// Adjusted only as a whole.
  bool does_not_float = false;

  friend bool operator==(const MojikumiAki&, const MojikumiAki&) = default;
};

struct MojikumiTable {
  std::string name;
  /// The base set whose line-start and line-end behaviour the table keeps; empty or "Nothing" for
  /// none named.
  std::string based_on;
  /// Later rules win over earlier ones for the same pair.
  std::vector<MojikumiAki> overrides;

  friend bool operator==(const MojikumiTable&, const MojikumiTable&) = default;
};

void write_json(base::json::Out&, const MojikumiAki&);
base::json::Status read_json(const base::json::Value&, MojikumiAki&);
void write_json(base::json::Out&, const MojikumiTable&);
base::json::Status read_json(const base::json::Value&, MojikumiTable&);

namespace mojikumi {

using Class = std::uint16_t;
/// Positions rather than characters, passed by the caller: a line start (first in a pair) or line
/// end (second), and a paragraph start.
inline constexpr Class k_line_edge = 22;
inline constexpr Class k_paragraph_start = 23;

/// The character's class: 1 to 12, 18 (everything not listed: Latin, other scripts, half-width
/// katakana), 21 and 24 to 33.
[[nodiscard]] Class class_of(char32_t ch);
/// The default space before and after a character of the class; 0 for classes without one.
[[nodiscard]] double leading(Class c);
[[nodiscard]] double trailing(Class c);

enum class BaseSet : std::uint8_t {
  /// Punctuation at a line end is set without its trailing space.
  line_end_all_one_half_em,
  /// Punctuation at a line end keeps its trailing space.
  line_end_all_one_em,
  /// As `line_end_all_one_em`, and opening punctuation at a line start keeps its leading space.
  chinese_default,
};

struct PairSpacing {
  double minimum = 0.0;
  double desired = 0.0;
  double maximum = 0.0;
  /// 0 to 10.
  std::uint8_t priority = 0;
  bool does_not_float = false;
  friend bool operator==(const PairSpacing&, const PairSpacing&) = default;
};

/// The rules of one table, resolved. They borrow the table's rules: keep the tables alive.
class Rules {
 public:
  /// The rules for the name a paragraph gives: nothing for "", "None" and "Nothing"; a table of
  /// `tables` by name (after one "MojikumiTable/"), or else a base set named directly. Fails with
  /// "unknown base preset `{}`", "unsupported character classes {}/{}" or "invalid spacing range or
  /// priority".
  [[nodiscard]] static std::expected<std::optional<Rules>, DocError> resolve(std::span<const MojikumiTable> tables,
                                                                             std::string_view name);

  /// The space between a character of class `a` and a following one of class `b`.
  [[nodiscard]] PairSpacing pair(Class a, Class b) const;
  /// As `pair`, the class defaults lowered by what composition did not cut from the glyphs:
  /// `body_a` was cut from the trailing side of the first, `body_b` from the leading side of the
  /// second (0 at a line edge). A table's own rule is given unchanged.
  [[nodiscard]] PairSpacing pair_with_bodies(Class a, Class b, double body_a, double body_b) const;
  /// True when the table named no base set and the half-em set was taken.
  [[nodiscard]] bool assumed_base() const { return assumed_base_; }
  [[nodiscard]] BaseSet base() const { return base_; }
  [[nodiscard]] std::span<const MojikumiAki> overrides() const { return overrides_; }

 private:
  Rules(std::span<const MojikumiAki> overrides, BaseSet base, bool assumed)
      : overrides_(overrides), base_(base), assumed_base_(assumed) {}
  [[nodiscard]] std::optional<PairSpacing> table_rule(Class a, Class b) const;
  [[nodiscard]] PairSpacing class_defaults(Class a, Class b) const;

  std::span<const MojikumiAki> overrides_;
  BaseSet base_;
  bool assumed_base_;
};

}  // namespace mojikumi

}  // namespace vt::doc
