/*
 * Reads command parameters out of JSON for the command families, and holds the checks that decide
 * whether a command is available. Lookups go through one member function, and the readers built on
 * it come in two kinds: lenient ones return a fallback or nothing for a wrong type, strict ones
 * return an error naming the command and the key. Other functions carry file paths that are not
 * valid UTF-8 through JSON as Base64, and work out which objects a command acts on. Nothing here
 * changes the session or the document.
 */
#include "base/json.h"
#include "engine/cmd/readers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/base64.h"
#include "base/utf8.h"
#include "doc/item.h"
#include "engine/command.h"
#include "engine/session.h"

namespace vt::engine::cmd {

// The pointer refers into `params`, so it is valid only while that value lives unchanged. A key
// holding null gives a pointer to the null, not nullptr; callers that treat both alike must test
// for it.
const base::json::Value* member(const base::json::Value& params, std::string_view key) noexcept {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

namespace {

// Call only after is_index has accepted the value: a negative number would wrap to a huge index.
std::uint64_t index_value(const base::json::Value& v) noexcept {
  return v.is_number_unsigned() ? v.get<std::uint64_t>() : static_cast<std::uint64_t>(v.get<std::int64_t>());
}

/// The first `N` elements of an array of at least `N` numbers.
template <std::size_t N>
std::optional<std::array<double, N>> numbers(const base::json::Value& params, std::string_view key) noexcept {
  const base::json::Value* v = member(params, key);
  // Extra elements are ignored, so five numbers serve where four are wanted. The numbers are not
  // tested for being finite; finite_rect and finite_extent do that.
  if (!v || !v->is_array() || v->size() < N) return std::nullopt;
  std::array<double, N> out{};
  for (std::size_t k = 0; k < N; ++k) {
    const base::json::Value& e = (*v)[k];
    if (!e.is_number()) return std::nullopt;
    out[k] = e.get<double>();
  }
  return out;
}

// Unusable elements are dropped without an error, and order and duplicates are kept: [3, -1, "x",
// 3] gives 3, 3.
std::vector<doc::ItemId> indexes_of(const base::json::Value& array) {
  std::vector<doc::ItemId> out;
  for (const base::json::Value& e : array)
    if (is_index(e)) out.push_back(doc::ItemId{index_value(e)});
  return out;
}

using base::ascii_alnum;

/// Whether "ids" is one of the text's runs of ASCII letters and digits.
bool offers_ids(std::string_view text) noexcept {
  std::size_t k = 0;
  while (k < text.size()) {
    if (!ascii_alnum(text[k])) {
      ++k;
      continue;
    }
    // The whole run is measured before comparing, so "ids" inside a longer word such as "grids"
    // does not count.
    std::size_t end = k;
    while (end < text.size() && ascii_alnum(text[end])) ++end;
    if (text.substr(k, end - k) == "ids") return true;
    k = end;
  }
  return false;
}

std::string not_negative_integer(std::string_view key) { return fmt::format("`{}` must be a non-negative integer", key); }

/// What `storable_params` found wrong, with the path to it from the innermost step outwards:
/// "[k]" for an array element, else the key.
struct Unstorable {
  struct Step {
    bool element = false;
    std::string text;
  };
  // A view is enough, since the problems are the constant texts below, which outlive the walk.
  std::string_view problem;
  std::vector<Step> steps;
};

constexpr std::string_view k_not_finite = "must be a finite number";
constexpr std::string_view k_not_utf8 = "must be UTF-8 text";
constexpr std::string_view k_too_deep = "must not nest deeper than 128 levels";
static_assert(k_max_param_depth == 128, "the refusal text gives the depth");

// The first key of a path has no dot before it. Invalid bytes in a key are replaced, so the error
// message itself remains valid text.
std::string key_step(std::string_view key, bool first) {
  const std::string name = base::utf8::is_valid(key) ? std::string(key) : base::utf8::sanitize(key);
  return first ? name : "." + name;
}

/// Walks `v`; the path is only built on the way out of a failure, so a storable value costs one visit
/// per node.
std::optional<Unstorable> unstorable(const base::json::Value& v, std::size_t depth) {
  using T = base::json::Value::value_t;
  switch (v.type()) {
    case T::number_float:
      // Only floats need this test; integers, booleans and null fall to the default case and can
      // be stored as they are.
      if (!std::isfinite(v.get<double>())) return Unstorable{k_not_finite, {}};
      return std::nullopt;
    case T::string:
      if (!base::utf8::is_valid(v.get_ref<const std::string&>())) return Unstorable{k_not_utf8, {}};
      return std::nullopt;
    case T::object:
      // The outermost container is at depth 0, so 128 nested containers pass and the next one is
      // refused, even if empty. The check also bounds the recursion of this function.
      if (depth >= k_max_param_depth) return Unstorable{k_too_deep, {}};
      for (const auto& [key, e] : v.items()) {
        // Keys are tested like string values, before their content is visited.
        if (!base::utf8::is_valid(key)) return Unstorable{k_not_utf8, {{false, key}}};
        if (auto bad = unstorable(e, depth + 1)) {
          // Each level adds its own step after the inner ones. For a NaN at `{"a": [0, {"b":
          // NaN}]}` the steps arrive as b, [1], a, and storable_params reads them backwards into
          // `a[1].b`.
          bad->steps.push_back({false, key});
          return bad;
        }
      }
      return std::nullopt;
    case T::array:
      if (depth >= k_max_param_depth) return Unstorable{k_too_deep, {}};
      for (std::size_t k = 0; k < v.size(); ++k)
        if (auto bad = unstorable(v[k], depth + 1)) {
          bad->steps.push_back({true, fmt::format("[{}]", k)});
          return bad;
        }
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

// Accepts both integer forms, because a non-negative number may be held as signed when it was set
// from code. A float is refused even when whole, such as 3.0.
bool is_index(const base::json::Value& v) noexcept {
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

// Null, text and a missing key all give the fallback. Use finite_number where a wrong type has to
// be reported.
double f64_or(const base::json::Value& params, std::string_view key, double fallback) noexcept {
  const base::json::Value* v = member(params, key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

bool bool_or(const base::json::Value& params, std::string_view key, bool fallback) noexcept {
  const base::json::Value* v = member(params, key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// The text comes back as it is, with no UTF-8 check; utf8_param is the one that refuses invalid
// bytes.
std::optional<std::string> str_param(const base::json::Value& params, std::string_view key) {
  const base::json::Value* v = member(params, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get_ref<const std::string&>();
}

std::optional<std::uint64_t> id_param(const base::json::Value& params, std::string_view key) noexcept {
  const base::json::Value* v = member(params, key);
  if (!v || !is_index(*v)) return std::nullopt;
  return index_value(*v);
}

// None means there is no array at all; an array without a usable id gives an empty list. The
// targets function relies on that difference.
std::optional<std::vector<doc::ItemId>> ids_param(const base::json::Value& params, std::string_view key) {
  const base::json::Value* v = member(params, key);
  if (!v || !v->is_array()) return std::nullopt;
  return indexes_of(*v);
}

std::optional<geom::Point> point_param(const base::json::Value& params, std::string_view key) noexcept {
  const auto n = numbers<2>(params, key);
  if (!n) return std::nullopt;
  return geom::Point{(*n)[0], (*n)[1]};
}

// Four plain numbers, with no order required between the corners and no check that they are
// finite.
std::optional<std::array<double, 4>> rect_param(const base::json::Value& params, std::string_view key) noexcept {
  return numbers<4>(params, key);
}

// Brings line ends to a single form: "a\r\nb\rc" becomes "a\nb\nc". Working on bytes is fine for
// UTF-8, as no byte of a multi-byte character equals these control codes.
std::string normalize_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\r') {
      out += '\n';
      // Skips the line feed of a CR LF pair, which would otherwise give two line ends.
      if (k + 1 < text.size() && text[k + 1] == '\n') ++k;
    } else if (c == '\v') {
      // A vertical tab becomes the Unicode line separator, which stays distinct from the "\n"
      // written for a line end.
      out += "\u2028";
    } else {
      out += c;
    }
  }
  return out;
}

// Missing and empty text look the same to the caller; use str_param when they must be told apart.
std::string text_param(const base::json::Value& params, std::string_view key) {
  const base::json::Value* v = member(params, key);
  if (!v || !v->is_string()) return {};
  return normalize_text(v->get_ref<const std::string&>());
}

// Stops at the first problem met, so the message names one place even if several values are bad.
std::expected<void, EngineError> storable_params(std::string_view id, const base::json::Value& params) {
  auto bad_value = unstorable(params, 0);
  if (!bad_value) return {};
  // With no steps the fault lies in the parameters as a whole, and there is no path to quote.
  if (bad_value->steps.empty()) return std::unexpected(bad(id, fmt::format("the parameters {}", bad_value->problem)));
  std::string path;
  for (auto step = bad_value->steps.rbegin(); step != bad_value->steps.rend(); ++step)
    path += step->element ? step->text : key_step(step->text, path.empty());
  return std::unexpected(bad(id, fmt::format("`{}` {}", path, bad_value->problem)));
}

// Has three outcomes: none for a missing key, the number, or an error. An explicit null is an
// error here, not a missing value.
std::expected<std::optional<double>, EngineError> finite_number(const base::json::Value& params, std::string_view key,
                                                                std::string_view id) {
  const base::json::Value* v = member(params, key);
  if (!v) return std::nullopt;
  if (!v->is_number() || !std::isfinite(v->get<double>()))
    return std::unexpected(bad(id, fmt::format("`{}` {}", key, k_not_finite)));
  return v->get<double>();
}

// A value that is no string counts as missing; only a string with invalid bytes is an error.
std::expected<std::optional<std::string>, EngineError> utf8_param(const base::json::Value& params, std::string_view key,
                                                                  std::string_view id) {
  const base::json::Value* v = member(params, key);
  if (!v || !v->is_string()) return std::nullopt;
  const std::string& text = v->get_ref<const std::string&>();
  if (!base::utf8::is_valid(text)) return std::unexpected(bad(id, fmt::format("`{}` {}", key, k_not_utf8)));
  return text;
}

namespace {
std::string bytes_key(std::string_view key) { return std::string(key) + "Bytes"; }
}  // namespace

// A path comes either as text under `key` or, for names that are not UTF-8, as Base64 under the
// same key with "Bytes" added, as in "path" and "pathBytes". Giving both is refused, since they
// could disagree.
std::expected<std::optional<std::string>, EngineError> path_param(const base::json::Value& params, std::string_view id,
                                                                  std::string_view key) {
  const std::string raw_key = bytes_key(key);
  const std::optional<std::string> text = str_param(params, key);
  const std::optional<std::string> raw = str_param(params, raw_key);
  if (!raw) return text;
  if (text) return std::unexpected(bad(id, fmt::format("give `{}` or `{}`, not both", key, raw_key)));
  auto decoded = base::base64::decode(*raw);
  if (!decoded) return std::unexpected(bad(id, fmt::format("`{}` is not Base64: {}", raw_key, decoded.error())));
  if (decoded->empty()) return std::unexpected(bad(id, fmt::format("`{}` holds no bytes", raw_key)));
  // System calls take file names as NUL-terminated strings, so such a path would be cut off at
  // that byte.
  if (std::ranges::find(*decoded, std::uint8_t{0}) != decoded->end())
    return std::unexpected(bad(id, fmt::format("`{}` holds a NUL byte, which no file name has", raw_key)));
  return std::string(decoded->begin(), decoded->end());
}

// For commands that cannot run without a path: path_param leaves an absent one as none, and here
// that becomes an error.
std::expected<std::string, EngineError> need_path(const base::json::Value& params, std::string_view id,
                                                  std::string_view key) {
  auto path = path_param(params, id, key);
  if (!path) return std::unexpected(std::move(path.error()));
  if (!*path) return std::unexpected(bad(id, fmt::format("missing `{}`", key)));
  return std::move(**path);
}

// The readable key is always written. The bytes key is added only when the text had to be altered,
// and then it alone holds the exact path. To hand such a path back, a caller sends the bytes key
// without the other, as path_param refuses the pair.
void put_path(base::json::Value& out, std::string_view key, std::string_view path) {
  if (base::utf8::is_valid(path)) {
    out[std::string(key)] = path;
    return;
  }
  out[std::string(key)] = base::utf8::sanitize(path);
  out[bytes_key(key)] = base::base64::encode(path);
}

// Rewrites paths with invalid UTF-8 into the form path_param reads back, so that these entries can
// be written as JSON text. Valid paths and other keys stay unchanged.
base::json::Value with_path_bytes(base::json::Value params) {
  if (!params.is_object()) return params;
  for (const std::string_view key : {std::string_view("path"), std::string_view("dir")}) {
    const auto it = params.find(key);
    if (it == params.end() || !it->is_string() || base::utf8::is_valid(it->get_ref<const std::string&>())) continue;
    // Encoded before the erase, which destroys the string the iterator refers to.
    std::string encoded = base::base64::encode(std::string_view(it->get_ref<const std::string&>()));
    params.erase(it);
    params[bytes_key(key)] = std::move(encoded);
  }
  return params;
}

// The default error handler of dump throws on invalid UTF-8; this one substitutes a replacement
// character, so even bad input can be quoted in a message.
std::string shown(const base::json::Value& v) {
  return v.dump(-1, ' ', false, base::json::Value::error_handler_t::replace);
}

// Works on a copy, so the caller's parameters keep their old value. Anything that is not an object
// is replaced by a new object holding just this key.
base::json::Value with_param(const base::json::Value& params, std::string_view key, const base::json::Value& value) {
  base::json::Value out = params.is_object() ? params : base::json::Value::object();
  out[std::string(key)] = value;
  return out;
}

// Takes a bare index, which means a document spread, or an object that must name its kind: {kind:
// "parent", index: 2} is the parent spread 2. Whether the spread exists is not tested here.
std::expected<doc::SpreadRef, EngineError> spread_param(const base::json::Value& params, std::string_view id) {
  const base::json::Value* v = member(params, "spread");
  if (!v || v->is_null()) return doc::SpreadRef::doc_spread(0);
  if (v->is_number()) {
    if (!is_index(*v)) return std::unexpected(bad(id, not_negative_integer("spread")));
    return doc::SpreadRef::doc_spread(index_value(*v));
  }
  if (v->is_object()) {
    const base::json::Value* index = member(*v, "index");
    if (!index) return std::unexpected(bad(id, "missing `spread.index`"));
    if (!is_index(*index)) return std::unexpected(bad(id, not_negative_integer("spread.index")));
    const base::json::Value* kind = member(*v, "kind");
    if (kind && kind->is_string() && kind->get_ref<const std::string&>() == "doc")
      return doc::SpreadRef::doc_spread(index_value(*index));
    if (kind && kind->is_string() && kind->get_ref<const std::string&>() == "parent")
      return doc::SpreadRef::parent_spread(index_value(*index));
    return std::unexpected(bad(id, "`spread.kind` must be `doc` or `parent`"));
  }
  return std::unexpected(bad(id, "`spread` must be a non-negative integer or {kind: doc|parent, index}"));
}

// An "ids" array wins over "id", and both win over the selection. An empty array means no objects
// and does not fall back to the selection. With explicit ids no document needs to be open, and
// their existence is left for the caller to check.
std::expected<std::vector<doc::ItemId>, EngineError> targets(const Session& session, const base::json::Value& params) {
  if (auto ids = ids_param(params, "ids")) return std::move(*ids);
  if (auto one = id_param(params, "id")) return std::vector<doc::ItemId>{doc::ItemId{*one}};
  const DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  return state->selection.items;
}

// Returns only objects the parameters name, never the selection, and only for commands whose
// parameter text mentions "ids". Unlike targets, an array with no usable id gives none, and "id"
// is not tried after it.
std::optional<std::vector<doc::ItemId>> named_targets(const CommandSpec& spec, const base::json::Value& params) {
  if (!offers_ids(spec.params)) return std::nullopt;
  if (const base::json::Value* ids = member(params, "ids"); ids && ids->is_array()) {
    std::vector<doc::ItemId> out = indexes_of(*ids);
    if (out.empty()) return std::nullopt;
    return out;
  }
  if (auto one = id_param(params, "id")) return std::vector<doc::ItemId>{doc::ItemId{*one}};
  return std::nullopt;
}

std::expected<std::array<double, 4>, EngineError> finite_rect(std::string_view id, const std::array<double, 4>& rect) {
  for (double v : rect)
    if (!std::isfinite(v)) return std::unexpected(bad(id, "the position and size must stay finite numbers"));
  return rect;
}

// Tests the differences too, since they can overflow: 1e308 and -1e308 are each finite, but the
// distance between them is infinite.
std::expected<void, EngineError> finite_extent(std::string_view id, const std::array<double, 4>& r) {
  if (auto finite = finite_rect(id, r); !finite) return std::unexpected(std::move(finite.error()));
  if (!std::isfinite(r[2] - r[0]) || !std::isfinite(r[3] - r[1]))
    return std::unexpected(bad(id, "the position and size must stay finite numbers"));
  return {};
}

EngineError bad(std::string_view id, std::string_view reason) { return EngineError::invalid_params(id, reason); }

EngineError no_such_item(doc::ItemId id) { return EngineError::from(doc::DocError::no_such_item(id)); }

// Success with nothing to report is a JSON null.
CmdResult ok() { return base::json::Value(); }

// Compares the exact text, so a check that wants to be recognised here must return the shared
// constants, as has_selection does.
bool selection_reason(std::string_view reason) noexcept {
  return reason == k_nothing_selected || reason == k_select_two_or_more;
}

// Like the checks below, returns none when the command is available and otherwise the reason it is
// not.
std::optional<std::string> always(const Session&) { return std::nullopt; }

std::optional<std::string> has_doc(const Session& session) {
  if (!session.active()) return "no document open";
  return std::nullopt;
}

// Counts selected objects only; a text insertion point without any selected object is still
// refused.
std::optional<std::string> has_selection(const Session& session) {
  const DocState* state = session.active();
  if (!state) return "no document open";
  if (state->selection.items.empty()) return std::string(k_nothing_selected);
  return std::nullopt;
}

std::optional<std::string> has_text(const Session& session) {
  const DocState* state = session.active();
  if (!state) return "no document open";
  if (!state->selection.text) return "no text insertion point";
  return std::nullopt;
}

std::optional<std::string> has_text_or_frames(const Session& session) {
  const DocState* state = session.active();
  if (!state) return "no document open";
  // Text is tested first, so an insertion point is enough whatever objects are selected. Otherwise
  // one text frame among them suffices, and ids that no longer lead to an item are passed over.
  if (state->selection.text) return std::nullopt;
  for (doc::ItemId id : state->selection.items)
    if (const doc::Item* item = state->doc->item(id); item && item->is_text_frame()) return std::nullopt;
  return "select text or a text frame";
}

}  // namespace vt::engine::cmd
