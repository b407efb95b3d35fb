#include "base/json.h"
#include "base/ascii.h"
#include "base/json_walk.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <unordered_set>

namespace vt::base::json {

// [SECTION] Text writer

namespace {

bool needs_escape(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c < 0x20 || c == '"' || c == '\\';
}

template <class I>
void append_integer(std::string& out, I v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  static constexpr char k_hex[] = "0123456789abcdef";
  out.push_back('"');
  // Runs without anything to escape go in whole.
  while (!s.empty()) {
    const std::size_t plain = static_cast<std::size_t>(std::find_if(s.begin(), s.end(), needs_escape) - s.begin());
    out.append(s.data(), plain);
    s.remove_prefix(plain);
    if (s.empty()) break;
    const auto c = static_cast<unsigned char>(s.front());
    s.remove_prefix(1);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(k_hex[c >> 4]);
        out.push_back(k_hex[c & 15]);
    }
  }
  out.push_back('"');
}

void TextOut::newline(std::size_t level) {
  text_.push_back('\n');
  text_.append(level * 2, ' ');
}

void TextOut::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& l = stack_.back();
  VT_CHECK(!l.object, "a value inside an object needs a key first");
  if (l.count++ > 0) text_.push_back(',');
  if (style_ == Style::pretty) newline(stack_.size());
}

void TextOut::key(std::string_view key) {
  VT_CHECK(!stack_.empty() && stack_.back().object && !after_key_, "a key outside an object");
  Level& l = stack_.back();
  if (l.count++ > 0) text_.push_back(',');
  if (style_ == Style::pretty) newline(stack_.size());
  append_quoted(text_, key);
  text_ += style_ == Style::pretty ? ": " : ":";
  after_key_ = true;
}

void TextOut::begin_object() {
  before_value();
  text_.push_back('{');
  stack_.push_back({true});
}

void TextOut::begin_array() {
  before_value();
  text_.push_back('[');
  stack_.push_back({false});
}

void TextOut::end_object() {
  VT_CHECK(!stack_.empty() && stack_.back().object && !after_key_, "end_object without an open object");
  const bool any = stack_.back().count > 0;
  stack_.pop_back();
  if (any && style_ == Style::pretty) newline(stack_.size());
  text_.push_back('}');
}

void TextOut::end_array() {
  VT_CHECK(!stack_.empty() && !stack_.back().object, "end_array without an open array");
  const bool any = stack_.back().count > 0;
  stack_.pop_back();
  if (any && style_ == Style::pretty) newline(stack_.size());
  text_.push_back(']');
}

void TextOut::null() {
  before_value();
  text_ += "null";
}
void TextOut::boolean(bool v) {
  before_value();
  text_ += v ? "true" : "false";
}
void TextOut::integer(std::int64_t v) {
  before_value();
  append_integer(text_, v);
}
void TextOut::unsigned_integer(std::uint64_t v) {
  before_value();
  append_integer(text_, v);
}
void TextOut::number(double v) {
  before_value();
  append_double(text_, v);
}
void TextOut::number_f32(float v) {
  before_value();
  append_float(text_, v);
}
void TextOut::string(std::string_view v) {
  before_value();
  append_quoted(text_, v);
}

void walk(Out& out, const Value& v) {
  switch (v.type()) {
    case Value::value_t::object:
      out.begin_object();
      for (const auto& [k, e] : v.items()) {
        out.key(k);
        walk(out, e);
      }
      out.end_object();
      break;
    case Value::value_t::array:
      out.begin_array();
      for (const auto& e : v) walk(out, e);
      out.end_array();
      break;
    case Value::value_t::string: out.string(v.get_ref<const std::string&>()); break;
    case Value::value_t::boolean: out.boolean(v.get<bool>()); break;
    case Value::value_t::number_integer: out.integer(v.get<std::int64_t>()); break;
    case Value::value_t::number_unsigned: out.unsigned_integer(v.get<std::uint64_t>()); break;
    case Value::value_t::number_float: out.number(v.get<double>()); break;
    case Value::value_t::null:
    case Value::value_t::discarded:
    case Value::value_t::binary: out.null(); break;
  }
}

void TextOut::value(const Value& v) { walk(*this, v); }

std::string dump(const Value& v, Style style) {
  TextOut o(style);
  o.value(v);
  return std::move(o).text();
}

// [SECTION] Value-tree builder

Value& TreeOut::slot() {
  if (stack_.empty()) return root_;
  Value& top = *stack_.back();
  if (top.is_object()) {
    VT_CHECK(has_key_, "a value inside an object needs a key first");
    has_key_ = false;
    return top[pending_key_];
  }
  top.push_back(nullptr);
  return top.back();
}

void TreeOut::key(std::string_view key) {
  VT_CHECK(!stack_.empty() && stack_.back()->is_object() && !has_key_, "a key outside an object");
  pending_key_.assign(key);
  has_key_ = true;
}
void TreeOut::begin_object() {
  Value& s = slot();
  s = Value::object();
  stack_.push_back(&s);
}
void TreeOut::begin_array() {
  Value& s = slot();
  s = Value::array();
  stack_.push_back(&s);
}
void TreeOut::end_object() {
  VT_CHECK(!stack_.empty() && stack_.back()->is_object(), "end_object without an open object");
  stack_.pop_back();
}
void TreeOut::end_array() {
  VT_CHECK(!stack_.empty() && stack_.back()->is_array(), "end_array without an open array");
  stack_.pop_back();
}
void TreeOut::null() { slot() = nullptr; }
void TreeOut::boolean(bool v) { slot() = v; }
void TreeOut::integer(std::int64_t v) { slot() = v; }
void TreeOut::unsigned_integer(std::uint64_t v) { slot() = v; }
void TreeOut::number(double v) {
  // The tree holds what the text would say: a non-finite number is null.
  if (std::isfinite(v))
    slot() = v;
  else
    slot() = nullptr;
}
void TreeOut::number_f32(float v) {
  // The tree holds the exactly equal double: it is what the record holds, and reads back the same.
  number(static_cast<double>(v));
}
void TreeOut::string(std::string_view v) { slot() = std::string(v); }
void TreeOut::value(const Value& v) { slot() = v; }

// [SECTION] Parsing

namespace {

// The parser's message without nlohmann's "[json.exception.parse_error.101] " prefix.
std::string parse_message(const nlohmann::detail::exception& e) {
  std::string what = e.what();
  if (const auto p = what.find("] "); p != std::string::npos && what.starts_with("[json.exception"))
    what.erase(0, p + 2);
  return what;
}

// One segment of a JSON Pointer (RFC 6901: "~" and "/" are written "~0" and "~1").
void append_segment(std::string& out, std::string_view seg) {
  out += '/';
  for (char c : seg) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
}

// The parser's events as the builders below take them (values put, containers opened and
// closed), with the first failure's message kept.
template <class Derived>
class TreeSax : public nlohmann::json_sax<Value> {
 public:
  bool null() override { return self().put(nullptr); }
  bool boolean(bool v) override { return self().put(v); }
  bool number_integer(number_integer_t v) override { return self().put(v); }
  bool number_unsigned(number_unsigned_t v) override { return self().put(v); }
  bool number_float(number_float_t v, const string_t&) override { return self().put(v); }
  bool string(string_t& v) override { return self().put(std::move(v)); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return self().open(Value::object()); }
  bool start_array(std::size_t) override { return self().open(Value::array()); }
  bool end_object() override { return self().close(); }
  bool end_array() override { return self().close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    return fail(parse_message(e));
  }

  std::string error;

 protected:
  bool fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

// Builds the tree through the SAX interface so that depth and repeated keys are under our control.
class Builder final : public TreeSax<Builder> {
 public:
  // One step from a container to a member: an object's key or an array's index.
  struct Step {
    std::string key;
    std::size_t index = 0;
    bool in_array = false;
  };
  struct Repeat {
    std::vector<Step> path;
    std::string key;
  };

  explicit Builder(const ParseOptions& o, std::vector<Repeat>* repeats = nullptr) : options_(o), repeats_(repeats) {}

  bool key(string_t& k) override {
    Value& obj = *stack_.back();
    if (obj.contains(k)) {
      if (options_.strict_keys && !repeats_) {
        std::string message = duplicate_field(k).message;
        if (options_.key_paths) message += " at " + pointer_to(k);
        return fail(std::move(message));
      }
      if (options_.strict_keys) repeats_->push_back({steps_, k});
      obj.erase(k);
    }
    pending_ = &obj[k];
    pending_key_ = k;
    return true;
  }

  Value root;

 private:
  friend class TreeSax<Builder>;

  Value& slot() {
    if (stack_.empty()) return root;
    Value& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(nullptr);
      return top.back();
    }
    return *pending_;
  }
  template <class T>
  bool put(T&& v) {
    slot() = std::forward<T>(v);
    return true;
  }
  bool open(Value v) {
    if (stack_.size() + 1 > options_.max_depth) return fail("recursion limit exceeded");
    Value& s = slot();
    s = std::move(v);
    if (!stack_.empty()) {
      const Value& parent = *stack_.back();
      steps_.push_back(parent.is_array() ? Step{{}, parent.size() - 1, true} : Step{pending_key_, 0, false});
    }
    stack_.push_back(&s);
    return true;
  }
  bool close() {
    stack_.pop_back();
    if (!steps_.empty()) steps_.pop_back();
    return true;
  }
  [[nodiscard]] std::string pointer_to(std::string_view key) const {
    std::string out;
    // Worked out from the steps only when a repeat is found, so that asking for paths costs nothing.
    for (const Step& step : steps_) append_segment(out, step.in_array ? std::to_string(step.index) : step.key);
    append_segment(out, key);
    return out;
  }
  const ParseOptions& options_;
  std::vector<Repeat>* repeats_;
  std::vector<Value*> stack_;
  // The steps from the root to the container on top of the stack.
  std::vector<Step> steps_;
  Value* pending_ = nullptr;
  std::string pending_key_;
};

// Parses a text whose root is an object member by member: each member (or, for the members the
// receiver splits, each of their elements) is built as a tree of its own, handed over and dropped,
// so that no more than one piece of the tree exists at a time. Failures read as the Builder's.
class PieceBuilder final : public TreeSax<PieceBuilder> {
 public:
  PieceBuilder(const ParseOptions& o, Pieces& pieces) : options_(o), pieces_(pieces) {}

  bool key(string_t& k) override {
    Level& top = levels_.back();
    bool repeated = false;
    if (top.value) {
      // One search of the object for both the test and the slot.
      const auto [at, added] = top.value->emplace(k, nullptr);
      repeated = !added;
      pending_ = &at.value();
    } else {
      repeated = !top.keys.insert(k).second;
    }
    if (repeated) {
      std::string message = duplicate_field(k).message;
      if (options_.key_paths) message += " at " + pointer_to(k);
      return fail(std::move(message));
    }
    top.key = k;
    return true;
  }

  // A root that is not an object, built whole.
  Value root;
  bool root_streamed = false;
  // What the receiver threw; nothing more is handed over, but the text is still parsed to its end.
  std::exception_ptr thrown;

 private:
  friend class TreeSax<PieceBuilder>;

  // An open container: built into a tree (`value`), or streamed (no value, only its keys kept).
  struct Level {
    Value* value = nullptr;
    bool object = false;
    std::string key;        // the last key met, in an object
    std::size_t count = 0;  // the values begun, in an array
    std::unordered_set<std::string> keys;
  };

  // A value begins in the container on top.
  void begin_value(Level& top) {
    if (!top.object) ++top.count;
  }

  Value& slot(Level& top) {
    if (top.object) return *pending_;
    top.value->push_back(nullptr);
    return top.value->back();
  }

  template <class T>
  bool put(T&& v) {
    if (levels_.empty()) {
      root = std::forward<T>(v);
      return true;
    }
    Level& top = levels_.back();
    begin_value(top);
    if (top.value) {
      slot(top) = std::forward<T>(v);
      return true;
    }
    piece_ = std::forward<T>(v);
    return hand_over();
  }

  bool open(Value v) {
    if (levels_.size() + 1 > options_.max_depth) return fail("recursion limit exceeded");
    Level next;
    next.object = v.is_object();
    if (levels_.empty()) {
      root_streamed = next.object;
      if (!root_streamed) {
        root = std::move(v);
        next.value = &root;
      }
    } else {
      Level& top = levels_.back();
      begin_value(top);
      if (top.value) {
        Value& s = slot(top);
        s = std::move(v);
        next.value = &s;
      } else if (levels_.size() == 1 && wants_split(top.key, next.object)) {
        split_key_ = top.key;
        guard([&] { pieces_.begin_split(split_key_); });
      } else {
        piece_ = std::move(v);
        next.value = &piece_;
      }
    }
    levels_.push_back(std::move(next));
    return true;
  }

  bool close() {
    const bool was_streamed = levels_.back().value == nullptr;
    levels_.pop_back();
    if (levels_.empty()) return true;
    if (was_streamed) {
      guard([&] { pieces_.end_split(split_key_); });
      return true;
    }
    return levels_.back().value ? true : hand_over();
  }

  // The piece just completed under the streamed container on top goes to the receiver.
  bool hand_over() {
    const Level& top = levels_.back();
    if (levels_.size() == 1)
      guard([&] { pieces_.member(top.key, std::move(piece_)); });
    else if (top.object)
      guard([&] { pieces_.element(split_key_, top.key, 0, std::move(piece_)); });
    else
      guard([&] { pieces_.element(split_key_, {}, top.count - 1, std::move(piece_)); });
    piece_ = nullptr;
    return true;
  }

  bool wants_split(std::string_view key, bool object) {
    bool split = false;
    guard([&] { split = pieces_.split(key) == (object ? Pieces::Split::object : Pieces::Split::array); });
    return split;
  }

  template <class F>
  void guard(F&& f) {
    if (thrown) return;
    try {
      f();
    } catch (...) {
      thrown = std::current_exception();
    }
  }

  [[nodiscard]] std::string pointer_to(std::string_view key) const {
    // Each open container is inside its parent's last member.
    std::string out;
    for (std::size_t i = 0; i + 1 < levels_.size(); ++i)
      append_segment(out, levels_[i].object ? levels_[i].key : std::to_string(levels_[i].count - 1));
    append_segment(out, key);
    return out;
  }

  const ParseOptions& options_;
  Pieces& pieces_;
  std::vector<Level> levels_;
  Value piece_;
  Value* pending_ = nullptr;
  std::string split_key_;
};

// The common case of a text, parsed quickly: the events the parser of nlohmann would give the
// handler, in its order, for texts of plain JSON (no byte-order mark, no escaped surrogates, no
// integer past 64 bits, no number overflowing a double, no syntax error). `fits` says whether a
// text is one; texts that are not go to nlohmann's parser, whose messages are the ones reported.
template <class Sax>
class QuickParser {
 public:
  QuickParser(std::string_view text, Sax* sax, std::size_t max_depth)
      : p_(text.data()), end_(text.data() + text.size()), sax_(sax), max_depth_(max_depth) {
    decimal_point_ = *std::localeconv()->decimal_point;
  }

  // Without a handler: whether the whole text is of the kind this parser reads.
  // With one: false when the handler refused an event.
  bool run() {
    if (!value(0)) return false;
    skip_blanks();
    return p_ == end_;
  }

 private:
  using string_t = Value::string_t;

  void skip_blanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool at(char c) const { return p_ != end_ && *p_ == c; }

  bool value(std::size_t depth) {
    skip_blanks();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return container(depth, true);
      case '[': return container(depth, false);
      case '"': return string() && (!sax_ || sax_->string(text_));
      case 't': return literal("true") && (!sax_ || sax_->boolean(true));
      case 'f': return literal("false") && (!sax_ || sax_->boolean(false));
      case 'n': return literal("null") && (!sax_ || sax_->null());
      default: return number();
    }
  }

  bool container(std::size_t depth, bool object) {
    // nlohmann's parser refuses deeper texts through the handler; let it.
    if (!sax_ && depth >= max_depth_) return false;
    ++p_;
    constexpr auto unknown_size = static_cast<std::size_t>(-1);
    if (sax_ && !(object ? sax_->start_object(unknown_size) : sax_->start_array(unknown_size))) return false;
    const char close = object ? '}' : ']';
    skip_blanks();
    if (!at(close)) {
      while (true) {
        if (object) {
          if (!at('"') || !string()) return false;
          if (sax_ && !sax_->key(text_)) return false;
          skip_blanks();
          if (!at(':')) return false;
          ++p_;
        }
        if (!value(depth + 1)) return false;
        skip_blanks();
        if (!at(',')) break;
        ++p_;
        skip_blanks();
      }
      if (!at(close)) return false;
    }
    ++p_;
    return !sax_ || (object ? sax_->end_object() : sax_->end_array());
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool number() {
    const char* start = p_;
    const bool negative = at('-');
    if (negative) ++p_;
    if (at('0')) {
      ++p_;
    } else if (p_ != end_ && ascii_digit(*p_)) {
      while (p_ != end_ && ascii_digit(*p_)) ++p_;
    } else {
      return false;
    }
    const char* digits_end = p_;
    bool is_float = false;
    if (at('.')) {
      ++p_;
      if (p_ == end_ || !ascii_digit(*p_)) return false;
      while (p_ != end_ && ascii_digit(*p_)) ++p_;
      is_float = true;
    }
    if (at('e') || at('E')) {
      ++p_;
      if (at('+') || at('-')) ++p_;
      if (p_ == end_ || !ascii_digit(*p_)) return false;
      while (p_ != end_ && ascii_digit(*p_)) ++p_;
      is_float = true;
    }
    if (!is_float) {
      std::uint64_t n = 0;
      for (const char* q = start + (negative ? 1 : 0); q != digits_end; ++q) {
        const auto d = static_cast<std::uint64_t>(*q - '0');
        if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
        n = n * 10 + d;
      }
      if (!negative) return !sax_ || sax_->number_unsigned(n);
      if (n > std::uint64_t{1} << 63) return false;
      const auto v = n == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(n);
      return !sax_ || sax_->number_integer(v);
    }
    // As nlohmann reads it: strtod on the token, the decimal point in the locale's form.
    number_.assign(start, p_);
    if (decimal_point_ != '.') std::ranges::replace(number_, '.', decimal_point_);
    char* stop = nullptr;
    const double v = std::strtod(number_.c_str(), &stop);
    if (!std::isfinite(v)) return false;
    return !sax_ || sax_->number_float(v, number_);
  }

  // Continuation bytes of a UTF-8 sequence, the first within [lo, hi], as nlohmann accepts them.
  bool tail(std::size_t n, unsigned char lo, unsigned char hi) {
    if (static_cast<std::size_t>(end_ - p_) < n + 1) return false;
    for (std::size_t i = 1; i <= n; ++i) {
      const auto c = static_cast<unsigned char>(p_[i]);
      if (i == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return false;
    }
    if (sax_) text_.append(p_, n + 1);
    p_ += n + 1;
    return true;
  }

  // Into `text_`.
  bool string() {
    ++p_;
    text_.clear();
    while (true) {
      const char* run = p_;
      while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
        ++p_;
      }
      if (sax_) text_.append(run, p_);
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!escape()) return false;
        continue;
      }
      bool ok = false;
      if (c >= 0xC2 && c <= 0xDF) ok = tail(1, 0x80, 0xBF);
      else if (c == 0xE0) ok = tail(2, 0xA0, 0xBF);
      else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) ok = tail(2, 0x80, 0xBF);
      else if (c == 0xED) ok = tail(2, 0x80, 0x9F);
      else if (c == 0xF0) ok = tail(3, 0x90, 0xBF);
      else if (c >= 0xF1 && c <= 0xF3) ok = tail(3, 0x80, 0xBF);
      else if (c == 0xF4) ok = tail(3, 0x80, 0x8F);
      if (!ok) return false;
    }
  }

  bool escape() {
    if (end_ - p_ < 2) return false;
    const char e = p_[1];
    p_ += 2;
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': {
        if (end_ - p_ < 4) return false;
        unsigned cp = 0;
        for (int i = 0; i < 4; ++i) {
          const int h = ascii_hex_value(p_[i]);
          if (h < 0) return false;
          cp = cp * 16 + static_cast<unsigned>(h);
        }
        p_ += 4;
        // Surrogates (pairs or not) are left to nlohmann's parser.
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        if (!sax_) return true;
        if (cp < 0x80) {
          text_.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
          text_.push_back(static_cast<char>(0xC0 | (cp >> 6)));
          text_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
          text_.push_back(static_cast<char>(0xE0 | (cp >> 12)));
          text_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
          text_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        return true;
      }
      default: return false;
    }
    if (sax_) text_.push_back(plain);
    return true;
  }

  const char* p_;
  const char* end_;
  Sax* sax_;
  std::size_t max_depth_;
  char decimal_point_ = '.';
  string_t text_;
  std::string number_;
};

thread_local detail::RepeatedKeys* t_repeated = nullptr;

// Runs the parser over `text` into a handler with an `error` member; false with `error` set on failure.
template <class Sax>
bool run_sax(std::string_view text, Sax& b, bool quick = false) {
  bool ok = false;
  try {
    if (quick)
      ok = QuickParser<Sax>(text, &b, 0).run();
    else
      ok = Value::sax_parse(text.begin(), text.end(), &b, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception& e) {
    // Invalid UTF-8 inside strings, for instance, is reported by an exception from the lexer.
    if (b.error.empty()) b.error = e.what();
    ok = false;
  }
  // The lexer takes a NUL byte for the end of input, so the bytes after one would go unread. No
  // JSON text holds a raw NUL (strings must escape it), so any NUL left after a value is an error.
  if (ok && text.find('\0') != std::string_view::npos) {
    b.error = "syntax error while parsing value - unexpected NUL byte";
    ok = false;
  }
  if (!ok && b.error.empty()) b.error = "invalid JSON";
  return ok;
}

Result<Value> run_parse(std::string_view text, Builder& b) {
  if (!run_sax(text, b)) return std::unexpected(Error{std::move(b.error)});
  return std::move(b.root);
}

}  // namespace

Result<Value> parse(std::string_view text, ParseOptions options) {
  Builder b(options);
  return run_parse(text, b);
}

Status parse_pieces(std::string_view text, const ParseOptions& options, Pieces& pieces) {
  VT_CHECK(options.strict_keys, "pieces are read with strict keys");
  PieceBuilder b(options, pieces);
  // Most texts are read by the quick parser; it first checks that the text is one it reads, so
  // that nothing is handed over twice.
  const bool quick = QuickParser<PieceBuilder>(text, nullptr, options.max_depth).run();
  if (!run_sax(text, b, quick)) return std::unexpected(Error{std::move(b.error)});
  if (b.thrown) std::rethrow_exception(b.thrown);
  if (!b.root_streamed) pieces.whole(std::move(b.root));
  return {};
}

void allow_repeated_keys(const Value& object) noexcept {
  if (!t_repeated) return;
  for (auto& r : t_repeated->repeats)
    if (r.object == &object) r.allowed = true;
}

namespace detail {

RepeatedKeys::RepeatedKeys() noexcept : outer_(t_repeated) { t_repeated = this; }
RepeatedKeys::~RepeatedKeys() { t_repeated = outer_; }

Status RepeatedKeys::parse(std::string_view text, const ParseOptions& options) {
  std::vector<Builder::Repeat> found;
  Builder b(options, &found);
  auto parsed = run_parse(text, b);
  if (!parsed) return std::unexpected(parsed.error());
  tree = std::move(*parsed);
  // The tree stays here unchanged while it is read, so the objects' addresses can stand for them.
  for (const auto& f : found) {
    const Value* at = &tree;
    for (const auto& step : f.path) at = step.in_array ? &(*at)[step.index] : &(*at)[step.key];
    repeats.push_back({at, f.key, false});
  }
  return {};
}

Status RepeatedKeys::check() const {
  for (const auto& r : repeats)
    if (!r.allowed) return std::unexpected(duplicate_field(r.key));
  return {};
}

}  // namespace detail

// [SECTION] Error texts

std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded: return "null";
    case Value::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case Value::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Value::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Value::value_t::number_float: return fmt::format("floating point `{}`", format_double(v.get<double>()));
    case Value::value_t::string: {
      std::string s = "string ";
      append_quoted(s, v.get_ref<const std::string&>());
      return s;
    }
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    case Value::value_t::binary: return "byte array";
  }
  return "null";
}

Error invalid_type(const Value& found, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", describe(found), expected)};
}
Error invalid_value(std::string_view found, std::string_view expected) {
  return {fmt::format("invalid value: {}, expected {}", found, expected)};
}
Error invalid_length(std::size_t length, std::string_view expected) {
  return {fmt::format("invalid length {}, expected {}", length, expected)};
}
Error missing_field(std::string_view key) { return {fmt::format("missing field `{}`", key)}; }
Error duplicate_field(std::string_view key) { return {fmt::format("duplicate field `{}`", key)}; }

std::string one_of(std::span<const std::string_view> names) {
  if (names.empty()) return "no variants";
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string s = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += ", ";
    s += fmt::format("`{}`", names[i]);
  }
  return s;
}

Error unknown_variant(std::string_view name, std::span<const std::string_view> accepted) {
  if (accepted.empty()) return {fmt::format("unknown variant `{}`, there are no variants", name)};
  return {fmt::format("unknown variant `{}`, expected {}", name, one_of(accepted))};
}

Result<std::size_t> read_enum_name(const Value& v, std::span<const std::string_view> names) {
  const auto find = [&](std::string_view name) -> Result<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    return std::unexpected(unknown_variant(name, names));
  };
  if (v.is_string()) return find(v.get_ref<const std::string&>());
  if (!v.is_object()) return std::unexpected(invalid_type(v, "string or map"));
  if (v.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
  auto i = find(v.begin().key());
  if (i && !v.begin().value().is_null()) return std::unexpected(invalid_type(v.begin().value(), "unit"));
  return i;
}

Result<std::uint64_t> parse_numeric_key(std::string_view key) {
  std::uint64_t n = 0;
  const auto* end = key.data() + key.size();
  const auto r = std::from_chars(key.data(), end, n);
  if (key.empty() || !(key[0] >= '0' && key[0] <= '9') || r.ec != std::errc() || r.ptr != end) {
    if (!key.empty() && key[0] == '-') return std::unexpected(invalid_value(fmt::format("integer `{}`", key), "u64"));
    return std::unexpected(Error{"invalid value: expected key to be a number in quotes"});
  }
  return n;
}

}  // namespace vt::base::json
