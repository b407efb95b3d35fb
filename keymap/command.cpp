/*
 * Writes JSON values in one canonical form and uses it for the text key of a command: its id, then
 * a blank and its parameters if it has some. `write` walks the value with its own stack and sends
 * strings and object keys through `append_string`. Both take a limit on the total size of the
 * output and stop soon after passing it. `CommandRef::key` and `key_within` differ only in that
 * limit, and `parse_key` reads the same form back.
 */
#include "keymap/command.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "base/utf8.h"
#include "keymap/limits.h"
#include "keymap/text.h"

namespace vt::keymap {
namespace {

using base::json::Value;

// No size exceeds this, so with it the writers never stop early and their result can be ignored.
constexpr std::size_t k_unbounded = std::numeric_limits<std::size_t>::max();

// Lets `CommandRef::params` return a reference even when no parameters are held.
const Value& null_value() noexcept {
  static const Value null;
  return null;
}

// Null and an empty object both count as no parameters, so their keys are the bare id. An empty
// array does count and is written as "[]".
bool has_params(const Value& v) noexcept { return !v.is_null() && !(v.is_object() && v.empty()); }

// Appends while `out` is within `limit`; false once it has passed it.
bool append_string(std::string_view text, std::string& out, std::size_t limit) {
  static constexpr char k_hex[] = "0123456789abcdef";
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Checked before each character, so the overshoot stays within a few bytes. After a false
    // result `out` keeps the partial text.
    if (out.size() > limit) return false;
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x80) {
      const auto d = base::utf8::decode(text, pos);
      // Ill-formed bytes are replaced, so the output is valid UTF-8. A genuine U+FFFD in the text
      // takes this branch too and comes out unchanged.
      if (d.code_point == 0xFFFD) out += "\uFFFD";
      else out.append(text, pos, d.length);
      pos += d.length;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          const char escape[] = {'\\', 'u', '0', '0', k_hex[c >> 4], k_hex[c & 0xF]};
          out.append(escape, sizeof escape);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++pos;
  }
  out += '"';
  return out.size() <= limit;
}

template <class I>
void append_integer(I v, std::string& out) {
  // The longest 64-bit integer takes 20 characters with its sign, so `to_chars` cannot run out of
  // room.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// An object whose keys are not all UTF-8 is written from its keys as written (ill-formed sequences
// as U+FFFD), sorted again and with repeats dropped, so that its text reads back to itself.
struct Member {
  std::string key;
  std::size_t order;  // in the object's own key order: of keys written alike, the first is kept
  const Value* value;
};
using Members = std::vector<Member>;

// Returns null when every key is valid, and `write` then iterates the object directly. Otherwise
// the keys FE and FF, for example, both become U+FFFD and only the first is kept. The entries
// point into `object`, which must outlive them unchanged.
std::unique_ptr<Members> rewritten_members(const Value& object) {
  bool clean = true;
  for (auto it = object.cbegin(); it != object.cend() && clean; ++it) clean = base::utf8::is_valid(it.key());
  if (clean) return nullptr;
  auto members = std::make_unique<Members>();
  for (auto it = object.cbegin(); it != object.cend(); ++it)
    members->push_back({base::utf8::sanitize(it.key()), members->size(), &it.value()});
  // Replacement can change the order: the byte FF sorts after a key starting with F0, but U+FFFD
  // starts with EF and sorts before it. `order` settles ties, which `std::sort` alone would leave
  // open.
  std::sort(members->begin(), members->end(),
            [](const Member& a, const Member& b) { return std::tie(a.key, a.order) < std::tie(b.key, b.order); });
  members->erase(std::unique(members->begin(), members->end(),
                             [](const Member& a, const Member& b) { return a.key == b.key; }),
                 members->end());
  return members;
}

// A container that is partly written. `members` and `member` drive the walk when the keys were
// rewritten, `next` in all other cases.
struct Frame {
  const Value* container;
  Value::const_iterator next;
  bool first;
  std::unique_ptr<Members> members{};  // set only for an object with keys that are not UTF-8
  std::size_t member = 0;
};

// One explicit stack instead of recursion: parameters of any depth are written in heap memory
// proportional to their depth, and the limit is checked between any two values.
bool write(const Value& root, std::string& out, std::size_t limit) {
  std::vector<Frame> stack;
  // Writes a scalar or an empty container completely; for any other container it writes the
  // opening bracket and pushes a frame, leaving the contents to the loop below.
  auto open = [&](const Value& v) {
    switch (v.type()) {
      case Value::value_t::object:
      case Value::value_t::array:
        if (v.empty()) {
          out += v.is_object() ? "{}" : "[]";
        } else {
          out += v.is_object() ? '{' : '[';
          stack.push_back({&v, v.cbegin(), true, v.is_object() ? rewritten_members(v) : nullptr});
        }
        return true;
      case Value::value_t::string: return append_string(v.get_ref<const std::string&>(), out, limit);
      case Value::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return true;
      case Value::value_t::number_integer: append_integer(v.get<std::int64_t>(), out); return true;
      // Kept apart from the signed case so that values above the signed 64-bit maximum keep their
      // value.
      case Value::value_t::number_unsigned: append_integer(v.get<std::uint64_t>(), out); return true;
      case Value::value_t::number_float: base::json::append_double(out, v.get<double>()); return true;
      case Value::value_t::null:
      case Value::value_t::binary:
      case Value::value_t::discarded: out += "null"; return true;
    }
    out += "null";
    return true;
  };
  if (!open(root)) return false;
  while (!stack.empty()) {
    if (out.size() > limit) return false;
    Frame& f = stack.back();
    const bool object = f.container->is_object();
    const bool done = f.members ? f.member == f.members->size() : f.next == f.container->cend();
    if (done) {
      out += object ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (!f.first) out += ',';
    f.first = false;
    const Value* child = nullptr;
    if (f.members) {
      const Member& m = (*f.members)[f.member++];
      if (!append_string(m.key, out, limit)) return false;
      child = m.value;
    } else {
      if (object && !append_string(f.next.key(), out, limit)) return false;
      child = &*f.next;
      // Moved on before `open` runs, because its push can reallocate the stack and leave `f`
      // dangling.
      ++f.next;
    }
    if (object) out += ':';
    if (!open(*child)) return false;  // may grow the stack: `f` is not used after this
  }
  return out.size() <= limit;
}

}  // namespace

CommandRef::CommandRef() = default;

CommandRef::CommandRef(std::string id) : id_(std::move(id)) {}

CommandRef CommandRef::with_params(std::string id, Value params) {
  CommandRef r(std::move(id));
  // Null is stored as no pointer at all, so explicit null and absent parameters are the same
  // state.
  if (!params.is_null()) r.params_ = std::make_shared<const Value>(std::move(params));
  return r;
}

const Value& CommandRef::params() const noexcept { return params_ ? *params_ : null_value(); }

std::string CommandRef::key() const {
  std::string out = id_;
  if (has_params(params())) {
    out += ' ';
    write(params(), out, k_unbounded);
  }
  return out;
}

// The limit covers the whole key. The id "a.b" with {"n":1} takes 3 + 1 + 7 = 11 bytes: a limit of
// 11 returns it, 10 returns none.
std::optional<std::string> CommandRef::key_within(std::size_t limit) const {
  if (id_.size() > limit) return std::nullopt;
  std::string out = id_;
  if (has_params(params())) {
    out += ' ';
    if (!write(params(), out, limit)) return std::nullopt;
  }
  return out;
}

// The result's `key` may differ from the text read, since parameters are written in canonical
// form: "x {}" gives back "x".
std::optional<CommandRef> CommandRef::parse_key(std::string_view text) {
  // 1.
  if (text.size() > k_binding_key_bytes) return std::nullopt;
  // 2. Only U+0020 separates.
  const std::size_t space = text.find(' ');
  // Without a blank `space` is npos, and the id is the whole text.
  const std::string_view id = text.substr(0, space);
  // 4.
  if (id.empty() || text::has_white_space(id)) return std::nullopt;
  if (space == std::string_view::npos) return CommandRef(std::string(id));
  // 3. One complete JSON value; the reader would pass over a byte-order mark, which is no JSON.
  const std::string_view json_text = text.substr(space + 1);
  if (json_text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  auto params = base::json::parse(json_text);
  if (!params) return std::nullopt;
  // 5.
  return with_params(std::string(id), std::move(*params));
}

bool operator==(const CommandRef& a, const CommandRef& b) {
  if (a.id_ != b.id_) return false;
  // Covers two refs that share one value and two that have none, without a deep comparison.
  if (a.params_ == b.params_) return true;
  return a.params() == b.params();
}

void write_canonical(const Value& value, std::string& out) { write(value, out, k_unbounded); }

// What `out` already holds counts towards `limit`. On false it is left with partial text, which
// the caller must discard.
bool write_canonical_within(const Value& value, std::string& out, std::size_t limit) {
  return write(value, out, limit);
}

void write_string(std::string_view text, std::string& out) { append_string(text, out, k_unbounded); }

}  // namespace vt::keymap
