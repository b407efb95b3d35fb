/*
 * Holds the element tree in memory and answers questions about it. Names are reference-counted
 * blocks, so copying an element bumps counters for its names but copies its attribute values and
 * children. Property reads go through one path: `num` and `boolean` call `prop`, which tries the
 * attribute with `get` and then the element found by `prop_el`, and the text is trimmed before it
 * is interpreted. Destruction and text gathering walk the tree with explicit stacks instead of
 * recursion.
 */
#include "idml/xml/tree.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

#include "base/utf8.h"

namespace vt::idml::xml {

// An empty name allocates nothing and keeps a null `rep_`, which the other members must therefore
// accept. No terminator is written after the text, so `data()` is only meaningful together with
// `size()`.
Name::Name(std::string_view text) {
  if (text.empty()) return;
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("XML name longer than 4 GiB");
  // The text runs on past the one-character array at the end of `Rep`; the maximum keeps room for
  // a whole `Rep` when the name is short.
  void* block = std::malloc(std::max(sizeof(Rep), offsetof(Rep, text) + text.size()));
  if (!block) throw std::bad_alloc();
  rep_ = ::new (block) Rep{{1}, static_cast<std::uint32_t>(text.size()), {}};
  std::memcpy(rep_->text, text.data(), text.size());
}

Name::Name(const Name& other) noexcept : rep_(other.rep_) {
  // Relaxed order is enough here: the source name already holds a reference, so the block cannot
  // go away during the increment.
  if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
}

// The new reference is taken before the old one is dropped, which happens when `copy` is
// destroyed; assigning a name to itself is therefore harmless.
Name& Name::operator=(const Name& other) noexcept {
  Name copy(other);
  std::swap(rep_, copy.rep_);
  return *this;
}

Name& Name::operator=(Name&& other) noexcept {
  Name taken(std::move(other));
  std::swap(rep_, taken.rep_);
  return *this;
}

Name::~Name() {
  // The last owner frees the block. Acquire-release order makes the other threads' use of it
  // happen before the free.
  if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    rep_->~Rep();
    std::free(rep_);
  }
}

// Must match the size allocated in the constructor. Each copy reports the whole shared block, so
// adding up over copies counts it repeatedly.
std::size_t Name::held() const noexcept {
  return rep_ ? std::max(sizeof(Rep), offsetof(Rep, text) + rep_->size) : 0;
}

std::ostream& operator<<(std::ostream& out, const Name& name) { return out << name.view(); }

// Defined here because `Node` is still incomplete where the header declares `El`.
El::El() = default;
El::El(Name element_name) : name(std::move(element_name)) {}
El::El(const El&) = default;
El::El(El&&) noexcept = default;
El& El::operator=(const El&) = default;
El& El::operator=(El&&) noexcept = default;

El::~El() {
  if (children.empty()) return;
  // Child lists are taken out of their elements before the elements are destroyed, so that no
  // destructor recurses into another.
  std::vector<std::vector<Node>> pending;
  pending.push_back(std::move(children));
  while (!pending.empty()) {
    std::vector<Node> level = std::move(pending.back());
    pending.pop_back();
    // `level` dies at the end of each round, when its elements have already lost their children,
    // so their destructors take the early return.
    for (Node& n : level)
      if (El* e = n.el(); e && !e->children.empty()) pending.push_back(std::move(e->children));
  }
}

// Order counts: the same attributes in another order make the elements unequal.
bool operator==(const El& a, const El& b) {
  return a.name == b.name && a.attrs == b.attrs && a.children == b.children;
}

// The view points into the stored value and lasts only until that attribute is changed or removed.
std::optional<std::string_view> El::get(std::string_view attr_name) const noexcept {
  for (const auto& [key, value] : attrs)
    if (key == attr_name) return std::string_view(value);
  return std::nullopt;
}

std::string_view El::local() const noexcept {
  const std::string_view text = name;
  const std::size_t colon = text.rfind(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

const El* El::find(std::string_view local_name) const noexcept {
  for (const Node& n : children)
    if (const El* e = n.el(); e && e->local() == local_name) return e;
  return nullptr;
}

const El* El::prop_el(std::string_view local_name) const noexcept {
  const El* properties = find("Properties");
  return properties ? properties->find(local_name) : nullptr;
}

std::string El::text_content() const {
  std::string out;
  // Depth-first over an explicit stack, children in document order.
  std::vector<std::pair<const El*, std::size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    // These are references into `stack`, so `index` is advanced before `emplace_back`, which may
    // move the frames; neither is used after it.
    auto& [el, index] = stack.back();
    if (index == el->children.size()) {
      stack.pop_back();
      continue;
    }
    const Node& n = el->children[index++];
    if (const auto* t = std::get_if<Text>(&n.value)) out += t->text;
    else if (const auto* c = std::get_if<CData>(&n.value)) out += c->text;
    else if (const El* e = n.el()) stack.emplace_back(e, 0);
  }
  return out;
}

// An attribute wins even when its value is empty; the `Properties` element is then not consulted.
std::optional<std::string> El::prop(std::string_view property) const {
  if (const auto value = get(property)) return std::string(*value);
  if (const El* e = prop_el(property)) return e->text_content();
  return std::nullopt;
}

std::optional<double> El::num(std::string_view property) const {
  const auto value = prop(property);
  if (!value) return std::nullopt;
  // `read_number` accepts infinities and NaN, so they are filtered out on the next line.
  const auto number = read_number(trim(*value));
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

std::optional<bool> El::boolean(std::string_view property) const {
  const auto value = prop(property);
  if (!value) return std::nullopt;
  const std::string_view t = trim(*value);
  if (t == "true") return true;
  if (t == "false") return false;
  return std::nullopt;
}

void El::set(std::string_view attr_name, std::string_view value) {
  for (auto& [key, old] : attrs)
    if (key == attr_name) {
      old.assign(value);
      return;
    }
  attrs.emplace_back(Name(attr_name), std::string(value));
}

void El::push(El element) { children.push_back(Node{std::move(element)}); }

// Callable only on an rvalue; the element is moved out as the result, so calls can be chained from
// `make`.
El El::child(El element) && {
  push(std::move(element));
  return std::move(*this);
}

El El::text(std::string value) && {
  children.push_back(Node{Text{std::move(value)}});
  return std::move(*this);
}

bool is_white_space(char32_t c) noexcept {
  // The 25 code points of the White_Space property.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto d = base::utf8::decode(text, begin);
    if (d.code_point == 0xFFFD || !is_white_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t at = base::utf8::prev_boundary(text, end);
    const auto d = base::utf8::decode(text, at);
    // The decoded character must end exactly at `end`; otherwise the tail is not one whole
    // character and is kept.
    if (at + d.length != end || d.code_point == 0xFFFD || !is_white_space(d.code_point)) break;
    end = at;
  }
  return text.substr(begin, end - begin);
}

namespace {

// Whether a decimal numeral that std::from_chars found out of range is too large (rather than too
// small): its order of magnitude from the position of its first non-zero digit and its exponent.
bool overflows(std::string_view numeral) noexcept {
  std::size_t i = 0;
  if (i < numeral.size() && (numeral[i] == '-' || numeral[i] == '+')) ++i;
  std::int64_t integer_digits = 0, leading_zeros = 0;
  bool seen_digit = false, seen_point = false;
  for (; i < numeral.size(); ++i) {
    const char c = numeral[i];
    if (c == '.') {
      seen_point = true;
    } else if (c >= '0' && c <= '9') {
      // Zeros before the first non-zero digit add no magnitude; those after the point push it down
      // and are counted.
      if (!seen_digit && c == '0') {
        if (seen_point) ++leading_zeros;
        continue;
      }
      seen_digit = true;
      if (!seen_point) ++integer_digits;
    } else {
      break;
    }
  }
  // The power of ten of the first non-zero digit: 123.4 gives 2, and 0.001 has two leading zeros
  // and gives -3. With an exponent of 400 the latter sums to 397, too large; with -400 it sums to
  // -403, too small.
  const std::int64_t magnitude = !seen_digit ? 0 : integer_digits > 0 ? integer_digits - 1 : -(leading_zeros + 1);
  std::int64_t exponent = 0;
  if (i < numeral.size() && (numeral[i] == 'e' || numeral[i] == 'E')) {
    ++i;
    const bool negative = i < numeral.size() && numeral[i] == '-';
    if (i < numeral.size() && (numeral[i] == '-' || numeral[i] == '+')) ++i;
    for (; i < numeral.size() && numeral[i] >= '0' && numeral[i] <= '9'; ++i)
      exponent = std::min<std::int64_t>(exponent * 10 + (numeral[i] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

}  // namespace

std::optional<double> read_number(std::string_view text) noexcept {
  std::string_view numeral = text;
  // std::from_chars takes "-" but not "+".
  if (numeral.starts_with('+')) {
    numeral.remove_prefix(1);
    // Without this check "+-5" would be read as -5, since the plus is already removed.
    if (numeral.starts_with('-') || numeral.starts_with('+')) return std::nullopt;
  }
  if (numeral.empty()) return std::nullopt;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(numeral.data(), numeral.data() + numeral.size(), value);
  // Trailing characters reject the whole text, so "12pt" gives none. White space is not skipped
  // either, hence the trimming in `num`.
  if (ptr != numeral.data() + numeral.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    const bool negative = numeral.starts_with('-');
    // `std::from_chars` reports both extremes with the same error and leaves `value` unchanged, so
    // the numeral is examined again: "-1e400" gives minus infinity, "-1e-400" negative zero.
    value = overflows(numeral) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
  }
  if (ec != std::errc{}) return std::nullopt;
  return value;
}

}  // namespace vt::idml::xml
