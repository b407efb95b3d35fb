// The East Asian typography commands: the parameter readers with their refusal texts, and the
// bodies that turn the parameters into one attribute object each.

#include "engine/cmd/text/asian.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/cjk_settings.h"
#include "doc/document.h"
#include "doc/emphasis_marks.h"
#include "doc/ruby.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;
using json::Value;

namespace {

// The command ids, handed to `bad` with each refusal. "type.warichu" has none because its body
// refuses nothing: a setting of the wrong kind is skipped there.
constexpr std::string_view k_ruby = "type.ruby";
constexpr std::string_view k_kenten = "type.kenten";
constexpr std::string_view k_shatai = "type.shatai";
constexpr std::string_view k_auto_tcy = "type.autoTateChuYoko";
constexpr std::string_view k_grid = "type.gridSettings";

/// A parameter read: nothing when it is not given, else its value; or the refusal.
template <class T>
using Read = std::expected<std::optional<T>, EngineError>;

/// `fmin`/`fmax`, so that a bound never loses to a NaN.
double clamp(double v, double lo, double hi) { return std::fmax(lo, std::fmin(hi, v)); }

/// The number of a JSON integer that is not negative, else nothing.
std::optional<std::uint64_t> whole(const Value& v) {
  // The cast of the signed form below relies on this test: a negative integer let through here
  // would turn into a huge unsigned count.
  if (!is_index(v)) return std::nullopt;
  return v.is_number_unsigned() ? v.get<std::uint64_t>() : static_cast<std::uint64_t>(v.get<std::int64_t>());
}

/// The first `count` characters of `text`.
std::string first_chars(std::string_view text, std::size_t count) {
  // `end` is a byte offset that moves only from one character boundary to the next, so the cut
  // never splits a multi-byte character. A text shorter than `count` comes back whole, and an
  // empty one stays empty.
  std::size_t end = 0;
  for (std::size_t n = 0; n < count && end < text.size(); ++n) end = base::utf8::next_boundary(text, end);
  return std::string(text.substr(0, end));
}

// Covers U+0000 to U+001F, DEL and U+0080 to U+009F, so tabs and line breaks count as controls
// too.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Decodes and encodes again character by character, because U+0080 to U+009F take two bytes in
// UTF-8 and a byte filter would hit parts of other characters. A text made only of controls gives
// an empty string.
std::string without_controls(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    at += d.length;
    if (!is_control(d.code_point)) base::utf8::encode(d.code_point, out);
  }
  return out;
}

// A member holding null counts as given. In `warichu_cmd`, `"lines": null` therefore sets nothing
// and yet keeps the command from toggling.
bool given(const Value& params, std::string_view name) { return member(params, name) != nullptr; }

// [SECTION] Parameter readers

/// Absent and null give nothing; anything but a boolean is refused.
Read<bool> bool_param(const Value& params, std::string_view name, std::string_view id) {
  const Value* v = member(params, name);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_boolean()) return std::unexpected(bad(id, fmt::format("`{}` must be true or false", name)));
  // A given false is a filled optional, so callers test `*flag` for presence and `**flag` for the
  // value. Testing only the first would read false as true.
  return v->get<bool>();
}

/// Absent and null give nothing; anything but a finite number is refused.
Read<double> finite_param(const Value& params, std::string_view name, std::string_view id) {
  const Value* v = member(params, name);
  if (!v || v->is_null()) return std::nullopt;
  // The type is tested before the conversion, so `get<double>` runs on numbers only. Integers pass
  // as well and come out as doubles.
  if (!v->is_number() || !std::isfinite(v->get<double>()))
    return std::unexpected(bad(id, fmt::format("`{}` must be a finite number", name)));
  return v->get<double>();
}

/// Absent and null give nothing; otherwise the canonical name of the member the value names.
template <base::NamedEnum E>
Read<std::string> enum_param(const Value& params, std::string_view name, std::string_view id) {
  const Value* v = member(params, name);
  if (!v || v->is_null()) return std::nullopt;
  auto read = json::from_value<E>(*v);
  if (!read) return std::unexpected(bad(id, fmt::format("`{}`: {}", name, read.error().message)));
  // Returns the table's own name rather than the caller's value, so `kenten_cmd` can look the name
  // up again and be sure to find the member.
  return std::string(base::name_of(*read));
}

/// Absent gives nothing; null is refused like any value that names no member. What is stored is
/// the caller's own value, which the attribute reads the same way.
template <base::NamedEnum E>
Read<Value> ruby_enum(const Value& params, std::string_view name, std::string_view id) {
  const Value* v = member(params, name);
  if (!v) return std::nullopt;
  // Null has no early return here, unlike in `enum_param`: it reaches the codec and is refused
  // with the codec's message.
  if (auto read = json::from_value<E>(*v); !read)
    return std::unexpected(bad(id, fmt::format("{}: {}", name, read.error().message)));
  return *v;
}

// Also bounds the font, font style and swatch names of "type.ruby", since they go through the same
// reader. It counts characters, not bytes: 256 kanji of three bytes each make 768 bytes and still
// pass.
constexpr std::size_t k_max_ruby_text_chars = 256;

/// Absent gives nothing; a string of at most 256 characters is taken as it is; null and every
/// other value are refused.
Read<std::string> ruby_text(const Value& params, std::string_view name, std::string_view id) {
  const Value* v = member(params, name);
  if (!v) return std::nullopt;
  if (!v->is_string()) return std::unexpected(bad(id, fmt::format("{}: expected a string", name)));
  const std::string& text = v->get_ref<const std::string&>();
  // Too long a text is refused whole, whereas `kenten_text` shortens it silently.
  if (base::utf8::count_chars(text) > k_max_ruby_text_chars)
    return std::unexpected(bad(id, fmt::format("{}: longer than {} characters", name, k_max_ruby_text_chars)));
  return text;
}

/// A text parameter of "type.kenten": a string cut to `max_chars` characters; absent and null
/// give nothing.
Read<std::string> kenten_text(const Value& params, std::string_view name, std::size_t max_chars) {
  const Value* v = member(params, name);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) return std::unexpected(bad(k_kenten, fmt::format("`{}` must be text", name)));
  return first_chars(v->get_ref<const std::string&>(), max_chars);
}

/// A number parameter: clamped into [min, max], then divided. `keep_null` stores a null (which
/// clears the attribute) where otherwise a null counts as not given; `whole` stores the result
/// rounded, halves away from zero.
struct NumberRule {
  // The name in the parameters; `key` below is the attribute it is stored under.
  std::string_view param;
  // Both bounds are in the parameter's unit, before the division. With 1, 1000 and 100 for
  // `xScale`, 250 is stored as 2.5, and 5000 is first held to 1000 and stored as 10.
  double min;
  double max;
  double divisor;
  std::string_view key;
  // `ruby_num` acts on this itself. `kenten_cmd` reads its numbers with `finite_param`, which
  // drops nulls, and so honours the flag in a separate pass.
  bool keep_null = false;
  // Read by `ruby_num` only; setting it in a kenten rule would have no effect. Such a rule needs a
  // minimum of zero or more, because the result is converted to an unsigned integer.
  bool whole = false;
};

Read<Value> ruby_num(const Value& params, const NumberRule& rule) {
  const Value* v = member(params, rule.param);
  if (!v) return std::nullopt;
  // Three outcomes must stay apart: an empty optional leaves the attribute alone, an optional
  // holding a JSON null clears it, and one holding a number sets it. The caller's `if (*n)` tests
  // the optional, so the null is written too.
  if (v->is_null()) return rule.keep_null ? std::optional<Value>(Value(nullptr)) : std::nullopt;
  if (!v->is_number() || !std::isfinite(v->get<double>()))
    return std::unexpected(bad(k_ruby, fmt::format("{}: expected a finite number", rule.param)));
  const double n = clamp(v->get<double>(), rule.min, rule.max) / rule.divisor;
  // The clamp has already bounded the value, so the conversion cannot overflow. For
  // `autoTcyDigits`, 2.5 becomes 3 and 40 becomes 9.
  if (rule.whole) return Value(static_cast<std::uint64_t>(std::round(n)));
  return Value(n);
}

// `ruby_cmd` walks the table in order and stops at the first bad entry, so the order decides which
// refusal is reported when several numbers are wrong.
constexpr NumberRule k_ruby_numbers[] = {
    {"xOffset", -1000, 1000, 1, "rubyXOffset"},
    {"yOffset", -1000, 1000, 1, "rubyYOffset"},
    {"size", 0.1, 1296, 1, "rubyFontSize", true},
    {"xScale", 1, 1000, 100, "rubyXScale"},
    {"yScale", 1, 1000, 100, "rubyYScale"},
    {"scalingPercent", 10, 100, 100, "rubyScalingMin"},
    {"fillTint", 0, 100, 100, "rubyFillTint", true},
    {"strokeTint", 0, 100, 100, "rubyStrokeTint", true},
    {"strokeWeight", 0, 800, 1, "rubyStrokeWeight", true},
    {"autoTcyDigits", 0, 9, 1, "rubyAutoTcyDigits", false, true},
};

// Pairs of parameter and attribute key. The values are stored unchanged, so one loop in `ruby_cmd`
// serves them all.
constexpr std::pair<std::string_view, std::string_view> k_ruby_flags[] = {
    {"openTypePro", "rubyOpenTypePro"},     {"autoTcyIncludeRoman", "rubyAutoTcyIncludeRoman"},
    {"autoTcyAutoScale", "rubyAutoTcyAutoScale"}, {"autoAlign", "rubyAutoAlign"},
    {"autoScaling", "rubyAutoScaling"},
};

/// The kenten numbers; the four of them whose null means "the text's own" clear the attribute.
constexpr NumberRule k_kenten_numbers[] = {
    {"size", 0.1, 1296, 1, "kentenSize", true},
    {"distance", -1296, 1296, 1, "kentenDistance"},
    {"xScale", 1, 1000, 100, "kentenXScale"},
    {"yScale", 1, 1000, 100, "kentenYScale"},
    {"fillTint", 0, 100, 100, "kentenFillTint", true},
    {"strokeTint", 0, 100, 100, "kentenStrokeTint", true},
    {"strokeWeight", 0, 1000, 1, "kentenStrokeWeight", true},
};

// Counted before control characters are removed: ten letters are cut to eight, and a line break
// among those eight leaves seven.
constexpr std::size_t k_max_kenten_chars = 8;
constexpr std::size_t k_max_kenten_name_chars = 256;
// The cut comes before the name is compared, so an overlong name is looked up, and quoted in the
// refusal, in its shortened form.
constexpr std::size_t k_max_grid_alignment_chars = 32;

/// Runs a reader and puts what it gives into `set` under `key`.
template <class Reader>
std::expected<void, EngineError> put(Value& set, std::string_view key, Reader&& read) {
  // The reader runs here, once. On a refusal `set` is left as it was, and when the parameter is
  // absent no key is added, which keeps "not given" distinct from a stored null.
  auto v = read();
  if (!v) return std::unexpected(std::move(v.error()));
  if (*v) set[std::string(key)] = std::move(**v);
  return {};
}

}  // namespace

// [SECTION] Character commands

CmdResult ruby_cmd(Session& session, const Value& params) {
  // Nothing reaches the document until `format_chars` at the end. Any refusal on the way simply
  // drops this object, so a half-read set is never applied.
  Value set = Value::object();
  // 1.
  auto text = ruby_text(params, "text", k_ruby);
  if (!text) return std::unexpected(std::move(text.error()));
  // An empty string is a given value and is stored; only an absent `text` leaves the key out.
  if (*text) set["ruby"] = **text;
  // 2.
  const auto ruby = [&]<base::NamedEnum E>(E, std::string_view name) {
    // The first argument carries nothing but its type, from which `E` is deduced; its value is
    // ignored. The result is a reader without arguments, as `put` expects.
    return [&params, name] { return ruby_enum<E>(params, name, k_ruby); };
  };
  // The braced list is evaluated in full, left to right, before the loop looks at the first
  // result. With several bad values the earliest in the list is the one refused.
  for (auto read : {put(set, "rubyType", ruby(doc::RubyType{}, "type")),
                    put(set, "rubyAlignment", ruby(doc::RubyAlignment{}, "alignment")),
                    put(set, "rubyPosition", ruby(doc::RubyPosition{}, "position")),
                    put(set, "rubyOverhangAmount", ruby(doc::RubyOverhang{}, "overhang")),
                    put(set, "rubyParentSpacing", ruby(doc::RubyParentSpacing{}, "parentSpacing")),
                    put(set, "rubyOverprintFill", ruby(doc::AdornmentOverprint{}, "overprintFill")),
                    put(set, "rubyOverprintStroke", ruby(doc::AdornmentOverprint{}, "overprintStroke"))})
    if (!read) return std::unexpected(std::move(read.error()));
  // 3.
  for (const NumberRule& rule : k_ruby_numbers) {
    auto n = ruby_num(params, rule);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n) set[std::string(rule.key)] = std::move(**n);
  }
  // 4.
  for (const auto& [param, key] : k_ruby_flags) {
    const Value* v = member(params, param);
    if (!v) continue;
    // Null is refused here, as for the ruby enumerations, while `bool_param` would treat it as not
    // given.
    if (!v->is_boolean()) return std::unexpected(bad(k_ruby, fmt::format("{}: expected true or false", param)));
    set[std::string(key)] = *v;
  }
  // 5.
  for (const auto& [param, key] : {std::pair{"font", "rubyFont"}, std::pair{"fontStyle", "rubyFontStyle"}}) {
    auto name = ruby_text(params, param, k_ruby);
    if (!name) return std::unexpected(std::move(name.error()));
    if (*name) set[key] = **name;
  }
  // 6. The empty name stands for the text's own colour.
  for (const auto& [param, key] : {std::pair{"fill", "rubyFill"}, std::pair{"stroke", "rubyStroke"}}) {
    auto name = ruby_text(params, param, k_ruby);
    if (!name) return std::unexpected(std::move(name.error()));
    if (!*name) continue;
    // The empty name and "[None]" are not looked up, so they need no open document at this point.
    // Any other name must be a swatch of the current document.
    if (!(*name)->empty() && **name != "[None]") {
      auto state = session.doc();
      if (!state) return std::unexpected(std::move(state.error()));
      if (!(*state)->doc->swatch(**name))
        return std::unexpected(bad(k_ruby, fmt::format("{}: no swatch `{}`", param, **name)));
    }
    // The attribute holds the swatch's name, not the swatch; the lookup above only proves that it
    // exists.
    set[key] = **name;
  }
  // 7.
  return format_chars(session, set);
}

CmdResult kenten_cmd(Session& session, const Value& params) {
  Value set = Value::object();
  // 1.
  auto kind = enum_param<doc::KentenKind>(params, "kind", k_kenten);
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind) {
    // Dereferencing the lookup is sound because `enum_param` returned a name from this same table.
    // A kind that has a mark of its own also sets the character; one without leaves
    // `kentenCharacter` to the next step.
    if (const auto mark = doc::mark(*base::enum_from_name<doc::KentenKind>(**kind)))
      set["kentenCharacter"] = std::string(*mark);
    set["kentenKind"] = **kind;
  }
  // 2. Cut first, then cleaned, so fewer than eight characters may remain.
  auto character = kenten_text(params, "character", k_max_kenten_chars);
  if (!character) return std::unexpected(std::move(character.error()));
  // Must follow the kind: a character given explicitly overwrites the mark that the kind has just
  // put under the same key.
  if (*character) set["kentenCharacter"] = without_controls(**character);
  // 3.
  for (const auto& [param, key] : {std::pair{"font", "kentenFont"}, std::pair{"fontStyle", "kentenFontStyle"},
                                   std::pair{"fill", "kentenFill"}, std::pair{"stroke", "kentenStroke"}}) {
    // Colour names are taken as text here, without the swatch lookup that `ruby_cmd` makes.
    auto name = kenten_text(params, param, k_max_kenten_name_chars);
    if (!name) return std::unexpected(std::move(name.error()));
    if (*name) set[key] = std::move(**name);
  }
  // 4.
  for (const NumberRule& rule : k_kenten_numbers) {
    auto n = finite_param(params, rule.param, k_kenten);
    if (!n) return std::unexpected(std::move(n.error()));
    // A null never gets this far, since `finite_param` reports it as not given; the pass further
    // down stores it where the rule allows.
    if (*n) set[std::string(rule.key)] = clamp(**n, rule.min, rule.max) / rule.divisor;
  }
  // 5.
  const auto named = [&]<base::NamedEnum E>(E, std::string_view name) {
    return [&params, name] { return enum_param<E>(params, name, k_kenten); };
  };
  for (auto read : {put(set, "kentenPosition", named(doc::KentenPosition{}, "position")),
                    put(set, "kentenAlignment", named(doc::KentenAlignment{}, "alignment")),
                    put(set, "kentenOverprintFill", named(doc::AdornmentOverprint{}, "overprintFill")),
                    put(set, "kentenOverprintStroke", named(doc::AdornmentOverprint{}, "overprintStroke"))})
    if (!read) return std::unexpected(std::move(read.error()));
  // 6.
  for (const NumberRule& rule : k_kenten_numbers) {
    const Value* v = member(params, rule.param);
    // Has to come before the choice below, because a stored null makes `set` non-empty. `"size":
    // null` alone therefore clears the size and turns the marks on instead of toggling them.
    if (rule.keep_null && v && v->is_null()) set[std::string(rule.key)] = nullptr;
  }
  // 7.
  auto on = bool_param(params, "on", k_kenten);
  // An explicit `on` wins over everything. Without it, any setting means on, and only an empty
  // `set` toggles. The settings were read before this, so a bad one is refused even together with
  // `on` false.
  if (!on) return std::unexpected(std::move(on.error()));
  bool turn_on = true;
  if (*on) {
    // Replaces the whole object, so turning the marks off sends `kenten` alone and leaves the
    // other attributes out of the change.
    if (!**on) set = Value::object();
    turn_on = **on;
  } else if (set.empty()) {
    turn_on = !char_flag_on(session, CharFlag::kenten);
  }
  // 8.
  set["kenten"] = turn_on;
  return format_chars(session, set);
}

CmdResult shatai_cmd(Session& session, const Value& params) {
  Value set = Value::object();
  // 1.
  auto magnification = finite_param(params, "magnification", k_shatai);
  if (!magnification) return std::unexpected(std::move(magnification.error()));
  if (*magnification) set["shataiMagnification"] = clamp(**magnification, 0, 90);
  // 2. A tiny negative remainder plus 180 rounds to 180, which lies outside; it is 0 then. Adding
  // 0.0 turns a negative zero into zero.
  auto angle = finite_param(params, "angle", k_shatai);
  if (!angle) return std::unexpected(std::move(angle.error()));
  if (*angle) {
    // `fmod` keeps the sign of its first argument, hence the correction below. 200 gives 20; -30
    // stays -30 and becomes 150; -180 gives negative zero, which is not below zero and ends as 0.
    double a = std::fmod(**angle, 180.0);
    if (a < 0) a += 180.0;
    if (!(a < 180.0)) a = 0.0;
    set["shataiAngle"] = a + 0.0;
  }
  // 3.
  for (const auto& [param, key] : {std::pair{"adjustRotation", "shataiAdjustRotation"},
                                   std::pair{"adjustTsume", "shataiAdjustTsume"}}) {
    auto flag = bool_param(params, param, k_shatai);
    if (!flag) return std::unexpected(std::move(flag.error()));
    // A given false is stored as well, and it is enough to keep the set from counting as empty.
    if (*flag) set[key] = **flag;
  }
  // 4.
  if (set.empty())
    return std::unexpected(bad(k_shatai, "nothing to set: magnification, angle, adjustRotation or adjustTsume"));
  return format_chars(session, set);
}

CmdResult warichu_cmd(Session& session, const Value& params) {
  static constexpr std::string_view k_settings[] = {"lines",       "size",          "lineSpacing",
                                                    "align",       "charsBeforeBreak", "charsAfterBreak"};
  // 1.
  const Value* on_given = member(params, "on");
  bool on = true;
  if (on_given && on_given->is_boolean())
    on = on_given->get<bool>();
  else if (std::ranges::none_of(k_settings, [&](std::string_view key) { return given(params, key); }))
    on = !char_flag_on(session, CharFlag::warichu);
  // 2.
  Value set = Value::object();
  // Written first and in every case, so the set is never empty. When turning off, it is the only
  // key sent.
  set["warichu"] = on;
  // 3.
  if (on) {
    const auto finite = [&](std::string_view key) -> std::optional<double> {
      const Value* v = member(params, key);
      if (!v || !v->is_number() || !std::isfinite(v->get<double>())) return std::nullopt;
      return v->get<double>();
    };
    const auto count = [&](std::string_view key) -> std::optional<std::uint64_t> {
      const Value* v = member(params, key);
      return v ? whole(*v) : std::nullopt;
    };
    // The count is already unsigned, so the clamp works on integers: 1 becomes 2 and 40 becomes
    // 16. The two break counts below need only an upper bound for the same reason.
    if (const auto lines = count("lines")) set["warichuLines"] = std::clamp<std::uint64_t>(*lines, 2, 16);
    if (const auto size = finite("size")) set["warichuSize"] = clamp(*size, 1, 1000);
    if (const auto spacing = finite("lineSpacing")) set["warichuLineSpacing"] = clamp(*spacing, -10000, 10000);
    if (const Value* align = member(params, "align"); align && align->is_string()) set["warichuAlignment"] = *align;
    if (const auto before = count("charsBeforeBreak")) set["warichuCharsBeforeBreak"] = std::min<std::uint64_t>(*before, 100);
    if (const auto after = count("charsAfterBreak")) set["warichuCharsAfterBreak"] = std::min<std::uint64_t>(*after, 100);
  }
  // 4.
  return format_chars(session, set);
}

// [SECTION] Paragraph commands

CmdResult auto_tcy_cmd(Session& session, const Value& params) {
  Value set = Value::object();
  // 1.
  auto digits = finite_param(params, "digits", k_auto_tcy);
  if (!digits) return std::unexpected(std::move(digits.error()));
  // Rounded before the clamp, so the cast gets a whole number from 0 to 10: 2.5 gives 3, -3 gives
  // 0 and 12 gives 10. Zero is stored like any other count.
  if (*digits) set["autoTcy"] = static_cast<std::uint64_t>(clamp(std::round(**digits), 0, 10));
  // 2.
  auto roman = bool_param(params, "includeRoman", k_auto_tcy);
  if (!roman) return std::unexpected(std::move(roman.error()));
  if (*roman) set["autoTcyIncludeRoman"] = **roman;
  // 3.
  if (set.empty()) return std::unexpected(bad(k_auto_tcy, "nothing to set: digits or includeRoman"));
  return format_paras(session, set);
}

CmdResult grid_settings_cmd(Session& session, const Value& params) {
  Value set = Value::object();
  // 1.
  auto first_line = bool_param(params, "firstLineOnly", k_grid);
  if (!first_line) return std::unexpected(std::move(first_line.error()));
  // False and absent both give "allLines". The difference matters further down, where
  // `*first_line` tells whether the parameter was given at all.
  const std::string_view grid_align = *first_line && **first_line ? "firstLineOnly" : "allLines";
  // 2.
  std::optional<std::string> alignment;
  if (const Value* v = member(params, "alignment"); v && !v->is_null()) {
    if (!v->is_string()) return std::unexpected(bad(k_grid, "`alignment` must be text"));
    alignment = first_chars(v->get_ref<const std::string&>(), k_max_grid_alignment_chars);
  }
  // 3, 4.
  if (alignment && *alignment == "none") {
    // "none" takes precedence over `firstLineOnly` and leaves `gridReference` out of the change.
    set["gridAlign"] = "none";
  } else if (alignment) {
    // "romanBaseline" is accepted as another name for "baseline", which is what gets stored. The
    // refusal below quotes the name as the caller gave it.
    const std::string reference = *alignment == "romanBaseline" ? std::string("baseline") : *alignment;
    if (!base::enum_from_name<doc::CharacterAlignment>(reference))
      return std::unexpected(bad(k_grid, fmt::format("unknown alignment `{}`", *alignment)));
    set["gridAlign"] = std::string(grid_align);
    set["gridReference"] = reference;
  } else if (*first_line) {
    // With `firstLineOnly` alone, only the choice of lines changes and the reference is not sent.
    // An explicit false is a real setting here and stores "allLines".
    set["gridAlign"] = std::string(grid_align);
  }
  // 5.
  auto gyoudori = finite_param(params, "gyoudori", k_grid);
  if (!gyoudori) return std::unexpected(std::move(gyoudori.error()));
  // Rounding before the clamp keeps the unsigned cast within 0 to 100: 1.5 is stored as 2 and -4
  // as 0.
  if (*gyoudori) set["gridGyoudori"] = static_cast<std::uint64_t>(clamp(std::round(**gyoudori), 0, 100));
  // 6.
  auto para_gyoudori = bool_param(params, "paragraphGyoudori", k_grid);
  if (!para_gyoudori) return std::unexpected(std::move(para_gyoudori.error()));
  if (*para_gyoudori) set["paragraphGyoudori"] = **para_gyoudori;
  // 7.
  if (set.empty())
    return std::unexpected(
        bad(k_grid, "nothing to set: alignment, firstLineOnly, gyoudori or paragraphGyoudori"));
  return format_paras(session, set);
}

}  // namespace vt::engine::cmd::text
