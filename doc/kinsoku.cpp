/*
 * Builds the predefined line-breaking sets from their names, decides whether a line may break
 * between two characters, and stores sets as JSON. A name is stripped of its prefixes and matched
 * against a table whose flag picks the hard or the soft no-start list. The break test works on any
 * set, built-in or read from a document.
 */
#include "doc/kinsoku.h"

#include "base/json.h"
#include "doc/prefixes_internal.h"
#include "doc/char_list.h"

namespace vt::doc {

namespace json = base::json;

namespace {

struct BuiltIn {
  std::string_view name;
  bool hard;
};

constexpr BuiltIn k_built_in[] = {
    {"HardKinsoku", true},
    {"kHardKinsokuName", true},
    {"SoftKinsoku", false},
    {"kSoftKinsokuName", false},
    {"KoreanKinsoku", false},
    {"kKoreanKinsokuName", false},
    {"SimplifiedChineseKinsoku", false},
    {"kSimpChineseKinsokuName", false},
    {"TraditionalChineseKinsoku", false},
    {"kTradChineseKinsokuName", false},
};

const json::Record<Kinsoku>& schema() {
  static const auto s = [] {
    json::Record<Kinsoku> r("Kinsoku");
    r.field("name", &Kinsoku::name)
        .field("noStart", &Kinsoku::no_start)
        .field("noEnd", &Kinsoku::no_end)
        .field("inseparable", &Kinsoku::inseparable)
        .field("hanging", &Kinsoku::hanging);
    return r;
  }();
  return s;
}

}  // namespace

std::optional<Kinsoku> Kinsoku::named(std::string_view name) {
  const std::string_view bare = detail::strip_leading(detail::strip_leading(name, "KinsokuTable/"), "$ID/");
  for (const auto& b : k_built_in) {
    if (b.name != bare) continue;
    std::string no_start(k_soft_kinsoku_no_start);
    if (b.hard) no_start += k_hard_kinsoku_more_no_start;
    // The set keeps the spelling it was asked for, so "HardKinsoku" and "kHardKinsokuName" give
    // equal lists but unequal sets. Inseparable stays empty.
    return Kinsoku{std::string(bare), std::move(no_start), std::string(k_kinsoku_no_end), {},
                   std::string(k_kinsoku_hanging)};
  }
  return std::nullopt;
}

// The hanging list plays no part here. With the hard set a break before U+30FC is refused; with
// the soft set it is allowed after a letter.
bool Kinsoku::allows(char32_t before, char32_t after) const {
  if (holds_char(no_end, before)) return false;
  if (holds_char(no_start, after)) return false;
  if (before == after) return !holds_char(inseparable, before);
  return true;
}

void write_json(json::Out& o, const Kinsoku& v) { schema().write(o, v); }
json::Status read_json(const json::Value& v, Kinsoku& out) { return schema().read(v, out); }

}  // namespace vt::doc
