#pragma once
// Kinsoku sets: the line-breaking rules of Chinese, Japanese and Korean text. A paragraph carries
// its whole set (not a reference) in its attributes, and the hanging mode beside it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/enum_names.h"
#include "base/json_fwd.h"

namespace vt::doc {

/// Each list is a text whose characters are its members; order and repetition do not matter.
struct Kinsoku {
  std::string name;
  /// Characters that must not begin a line.
  std::string no_start;
  /// Characters that must not end a line.
  std::string no_end;
  /// Characters that must not be split where two of the same stand together.
  std::string inseparable;
  /// Characters that may hang past the end of a line, under the paragraph's hanging mode.
  std::string hanging;

  /// A built-in set by its plain or interchange name ("HardKinsoku", "kSoftKinsokuName"), after
  /// leading "KinsokuTable/" and then "$ID/" prefixes; nothing for any other name.
  [[nodiscard]] static std::optional<Kinsoku> named(std::string_view name);

  /// Whether a line may break between `before` and `after`.
  [[nodiscard]] bool allows(char32_t before, char32_t after) const;

  friend bool operator==(const Kinsoku&, const Kinsoku&) = default;
};

enum class KinsokuHang : std::uint8_t { none, regular, force };
inline constexpr std::array<base::EnumName<KinsokuHang>, 3> k_kinsoku_hang_names{
    {{KinsokuHang::none, "none"}, {KinsokuHang::regular, "regular"}, {KinsokuHang::force, "force"}}};
constexpr std::span<const base::EnumName<KinsokuHang>> enum_names(KinsokuHang) { return k_kinsoku_hang_names; }

/// The lists of the built-in sets; the Korean and Chinese sets carry the soft lists.
inline constexpr std::string_view k_soft_kinsoku_no_start =
    "\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\uFF1F\uFF01\uFF09\u300D\u300F\u3011\u3015\u3009\u300B\uFF5D\uFF3D"
    "\u3019\u3017\u2019\u201D!),.:;?]}";
/// The hard set's no-start list is the soft one followed by these: the prolonged sound mark, the
/// small kana and the iteration marks.
inline constexpr std::string_view k_hard_kinsoku_more_no_start =
    "\u30FC\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3"
    "\u30E5\u30E7\u30EE\u30F5\u30F6\u3005\u303B\u309D\u309E\u30FD\u30FE";
inline constexpr std::string_view k_kinsoku_no_end =
    "\uFF08\u300C\u300E\u3010\u3014\u3008\u300A\uFF5B\uFF3B\u3018\u3016\u2018\u201C([{";
inline constexpr std::string_view k_kinsoku_hanging = "\u3001\u3002\uFF0C\uFF0E,.";

void write_json(base::json::Out&, const Kinsoku&);
base::json::Status read_json(const base::json::Value&, Kinsoku&);

}  // namespace vt::doc
