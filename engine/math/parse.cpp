/*
 * Reads notation into a tree with a loop over a stack of work items instead of recursive calls. A
 * step on the top item either returns a finished node, which is popped and delivered to the item
 * beneath, or changes the stack and lets the loop go on. Items remember in their stage or pending
 * field where the next delivered node belongs. The characters, the position and the current end
 * live in `Parser` and are shared by all items, so a step that narrows the end must have it
 * restored later.
 */
#include "engine/math/parse.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <variant>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vt::engine::math {
namespace {

using base::ascii_digit;
using base::ascii_letter;

// The code points of Unicode's White_Space property, so a no-break space (U+00A0) is skipped like
// a blank.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string utf8(char32_t c) { return base::utf8::encode(c); }
std::string utf8(std::u32string_view s) {
  std::string out;
  for (const char32_t c : s) base::utf8::encode(c, out);
  return out;
}

struct Named {
  std::string_view name;
  std::string_view text;
  SymbolClass cls;
};
constexpr auto V = SymbolClass::variable, O = SymbolClass::ordinary, B = SymbolClass::binary,
               R = SymbolClass::relation;
// Lower-case Greek is `variable` and upper-case is `ordinary`. That holds for the commands only: a
// Γ typed directly is read by `step_atom` as a variable.
constexpr Named k_symbols[] = {
    {"alpha", "α", V},    {"beta", "β", V},       {"gamma", "γ", V},   {"delta", "δ", V},    {"epsilon", "ε", V},
    {"varepsilon", "ε", V}, {"zeta", "ζ", V},     {"eta", "η", V},     {"theta", "θ", V},    {"iota", "ι", V},
    {"kappa", "κ", V},    {"lambda", "λ", V},     {"mu", "μ", V},      {"nu", "ν", V},       {"xi", "ξ", V},
    {"pi", "π", V},       {"rho", "ρ", V},        {"sigma", "σ", V},   {"tau", "τ", V},      {"phi", "φ", V},
    {"varphi", "φ", V},   {"chi", "χ", V},        {"psi", "ψ", V},     {"omega", "ω", V},    {"Gamma", "Γ", O},
    {"Delta", "Δ", O},    {"Theta", "Θ", O},      {"Lambda", "Λ", O},  {"Pi", "Π", O},       {"Sigma", "Σ", O},
    {"Phi", "Φ", O},      {"Psi", "Ψ", O},        {"Omega", "Ω", O},   {"infty", "∞", O},    {"partial", "∂", O},
    {"nabla", "∇", O},    {"dots", "…", O},       {"ldots", "…", O},   {"cdots", "⋯", O},    {"prime", "′", O},
    {"degree", "°", O},   {"times", "×", B},      {"cdot", "·", B},    {"div", "÷", B},      {"pm", "±", B},
    {"mp", "∓", B},       {"le", "≤", R},         {"leq", "≤", R},     {"ge", "≥", R},       {"geq", "≥", R},
    {"ne", "≠", R},       {"neq", "≠", R},        {"approx", "≈", R},  {"equiv", "≡", R},    {"in", "∈", R},
    {"to", "→", R},       {"rightarrow", "→", R}, {"leftarrow", "←", R}, {"Rightarrow", "⇒", R},
};
// Widths in em, in TeX's units of 1/18 em: 1/6 is 3 units, 2/9 is 4 and 5/18 is 5. `\!` is
// negative and pulls its neighbours together.
constexpr std::pair<std::string_view, double> k_spaces[] = {
    {" ", 0.25}, {"!", -1.0 / 6}, {",", 1.0 / 6}, {":", 2.0 / 9}, {">", 2.0 / 9}, {";", 5.0 / 18}, {"quad", 1}, {"qquad", 2}};
constexpr std::pair<std::string_view, std::string_view> k_big[] = {
    {"sum", "∑"}, {"prod", "∏"}, {"int", "∫"}, {"oint", "∮"}};
constexpr std::string_view k_functions[] = {"sin", "cos", "tan", "log", "ln", "exp", "lim", "max", "min"};
// These take their argument as literal characters through `literal_text`; the functions above take
// none and show their own name.
constexpr std::string_view k_text_commands[] = {"text", "textrm", "mathrm", "operatorname"};

}  // namespace

// Outside the unnamed namespace because ParseRun, the parser's friend, holds a stack of them.
enum class RowKind : std::uint8_t { top, group, left_body };
// The slot the next delivered node goes to; `none` makes it an element of its own.
enum Pending : std::uint8_t { none, sup, sub };

struct RowWork {
  RowKind kind;
  int depth;
  std::vector<NodePtr> items{};
  Pending pending = none;
};
/// Resolves at its first step into a node or into the construct it starts.
struct AtomWork {
  int depth;
};
// One argument, braced or a single atom. It replaces itself on the stack with the work that reads
// it, so it never receives a node.
struct ArgWork {
  int depth;
};
// Even stages ask and odd ones wait: 0 pushes the numerator's work, 1 awaits it, 2 pushes the
// denominator's, 3 awaits it, and 4 builds the fraction.
struct FracWork {
  int depth;
  int stage = 0;
  NodePtr numerator{};
  NodePtr denominator{};
};
// Stage 0 looks for "[", 1 awaits the index, 2 asks for the radicand, 3 awaits it and 4 builds.
// Without "[" stage 1 is skipped and the index stays null.
struct SqrtWork {
  int depth;
  int stage = 0;
  NodePtr index{};
  NodePtr radicand{};
};
/// Restores the input's end once the index, read as a whole input of its own, is done.
struct IndexWork {
  std::size_t saved_end;
  // Position of the "]", or equal to `saved_end` when there is none.
  std::size_t close;
  NodePtr index{};
};
struct LeftWork {
  std::string left;
  NodePtr body{};
};
/// An element of a "left" body: an atom with the scripts that follow it.
struct ElemWork {
  int depth;
  bool started = false;
  NodePtr base{};
  Pending pending = none;
};
using Work = std::variant<RowWork, AtomWork, ArgWork, FracWork, SqrtWork, IndexWork, LeftWork, ElemWork>;

namespace {

NodePtr empty_row() { return make(Row{}); }

/// Puts a script on `base`: into its slot when it already carries scripts, else around it.
void attach(NodePtr& base, NodePtr script, Pending which) {
  // `x^2_i` wraps x once and then fills the free slot of the same node. A repeated script replaces
  // the earlier one: `x^2^3` keeps 3. In `{x^2}_i` the base is a row, so it gets a new wrapper.
  if (!base) base = empty_row();
  if (!std::holds_alternative<Scripts>(base->kind)) base = make(Scripts{std::move(base), nullptr, nullptr});
  Scripts& s = std::get<Scripts>(base->kind);
  (which == sup ? s.sup : s.sub) = std::move(script);
}

}  // namespace

/// One run of the parser over its input: the work stack and the step of each kind of work.
struct ParseRun {
  Parser& p;
  std::vector<Work> stack{};
  // Set when a body ends at `\right` and cleared by the `LeftWork` beneath it, which is the next
  // item to step. One flag therefore serves nested pairs.
  bool body_closed = false;

  // Measured against `end_`, not the length of the text, because inside a radical's index the
  // input stops at the "]".
  bool at_end() const { return p.pos_ >= p.end_; }
  char32_t cur() const { return p.chars_[p.pos_]; }
  void skip_ws() {
    while (!at_end() && white_space(cur())) ++p.pos_;
  }
  // A letter after the word makes it another command, so `\rightarrow` does not close a body. The
  // unsigned subtraction relies on `pos_` never passing `end_`.
  bool at_right() const {
    static constexpr std::u32string_view k_right = U"\\right";
    if (p.end_ - p.pos_ < k_right.size()) return false;
    if (std::u32string_view(p.chars_).substr(p.pos_, k_right.size()) != k_right) return false;
    const std::size_t after = p.pos_ + k_right.size();
    return after >= p.end_ || !ascii_letter(p.chars_[after]);
  }

  /// A finished node, or none when the step changed the stack and the loop goes on.
  using Step = std::optional<NodePtr>;

  // Adds one element or script per step, or finishes the row. Pushing may reallocate the stack and
  // leave `r` dangling, so its fields are read and written before the push.
  Step step_row(RowWork& r) {
    skip_ws();
    // Any kind of row may end here, which is how an unclosed group or body still yields what it
    // has read.
    if (at_end()) return make(Row{std::move(r.items)});
    const char32_t c = cur();
    if (r.kind == RowKind::group && c == U'}') {
      ++p.pos_;
      return make(Row{std::move(r.items)});
    }
    if (r.kind == RowKind::left_body) {
      if (at_right()) {
        // Skips the six characters of `\right`; the delimiter after them is left for `step_left`.
        p.pos_ += 6;
        body_closed = true;
        return make(Row{std::move(r.items)});
      }
      stack.emplace_back(ElemWork{r.depth});
      return std::nullopt;
    }
    if (c == U'^' || c == U'_') {
      ++p.pos_;
      r.pending = c == U'^' ? sup : sub;
      stack.emplace_back(ArgWork{r.depth});
      return std::nullopt;
    }
    stack.emplace_back(AtomWork{r.depth});
    return std::nullopt;
  }

  // The hyphen and the asterisk become the minus and asterisk operators. Brackets, "/" and "|"
  // fall to the default and are ordinary. The character is consumed first, so the parser moves on
  // whatever it is.
  Step symbol(char32_t c) {
    ++p.pos_;
    switch (c) {
      case U'\'': return make(Symbol{"′", SymbolClass::ordinary});
      case U'*': return make(Symbol{"∗", SymbolClass::binary});
      case U'+': return make(Symbol{"+", SymbolClass::binary});
      case U'-': return make(Symbol{"−", SymbolClass::binary});
      case U',':
      case U';': return make(Symbol{utf8(c), SymbolClass::punctuation});
      case U'<':
      case U'=':
      case U'>': return make(Symbol{utf8(c), SymbolClass::relation});
      default: return make(Symbol{utf8(c), SymbolClass::ordinary});
    }
  }

  // Keeps blanks and backslashes as they stand, so `\text{if }` holds its trailing space. Inner
  // braces are counted and kept: `{a{b}c}` gives `a{b}c`. Without a brace one character is taken,
  // and an unclosed brace runs to the end.
  std::string literal_text() {
    skip_ws();
    if (at_end()) return {};
    if (cur() != U'{') return utf8(p.chars_[p.pos_++]);
    ++p.pos_;
    std::u32string out;
    int open = 1;
    while (!at_end()) {
      const char32_t c = p.chars_[p.pos_++];
      if (c == U'{') ++open;
      if (c == U'}' && --open == 0) break;
      out += c;
    }
    return utf8(out);
  }

  // Called while the atom's own work is on top. A construct replaces that item instead of being
  // pushed over it, so its finished node goes straight to whoever asked for the atom.
  Step command(int depth) {
    const std::string name = utf8(p.command());
    for (const auto& [n, em] : k_spaces)
      if (n == name) return make(Space{em});
    if (name.size() == 1 && std::string_view("#$%&_").find(name[0]) != std::string_view::npos)
      return make(Symbol{name, SymbolClass::ordinary});
    if (name == "{" || name == "}") return make(Symbol{name, SymbolClass::punctuation});
    if (name == "frac" || name == "dfrac" || name == "tfrac") {
      stack.back() = FracWork{depth};
      return std::nullopt;
    }
    if (name == "sqrt") {
      stack.back() = SqrtWork{depth};
      return std::nullopt;
    }
    if (name == "left") {
      std::string left = p.delimiter();
      // At the limit no body is opened: the delimiter is used up and the pair comes out with an
      // empty row inside.
      if (depth + 1 > k_max_depth) return make(Delimited{std::move(left), "", empty_row()});
      stack.back() = LeftWork{std::move(left)};
      stack.emplace_back(RowWork{RowKind::left_body, depth + 1});
      return std::nullopt;
    }
    if (std::ranges::find(k_text_commands, name) != std::end(k_text_commands)) return make(Text{literal_text()});
    if (std::ranges::find(k_functions, name) != std::end(k_functions)) return make(Text{name});
    for (const auto& [n, t] : k_big)
      if (n == name) return make(BigOperator{std::string(t)});
    for (const Named& s : k_symbols)
      if (s.name == name) return make(Symbol{std::string(s.text), s.cls});
    // Also reached by a `\right` with no body to close, and by a lone backslash at the end of the
    // input, whose name is empty.
    return make(Text{"\\" + name});
  }

  // Takes its work by value because `stack.back()` is overwritten below.
  Step step_atom(AtomWork a) {
    skip_ws();
    // A construct cut off by the end gets empty rows for its arguments: `\frac` alone is a
    // fraction of two.
    if (at_end()) return empty_row();
    const char32_t c = cur();
    if (c == U'\\') {
      ++p.pos_;
      return command(a.depth);
    }
    if (c == U'{') {
      ++p.pos_;
      if (a.depth + 1 > k_max_depth) return empty_row();
      stack.back() = RowWork{RowKind::group, a.depth + 1};
      return std::nullopt;
    }
    // A run of digits and dots is one symbol, so `3.14` is a single number and `x^23` raises x to
    // 23. Letters come one at a time.
    if (ascii_digit(c) || c == U'.') {
      std::u32string number;
      while (!at_end() && (ascii_digit(cur()) || cur() == U'.')) number += p.chars_[p.pos_++];
      return make(Symbol{utf8(number), SymbolClass::number});
    }
    if (ascii_letter(c) || (c >= 0xAA && u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC))) {
      ++p.pos_;
      return make(Symbol{utf8(c), SymbolClass::variable});
    }
    return symbol(c);
  }

  // A braced argument adds two levels and a bare one adds none. From the top row at depth 1,
  // braced scripts nest to depths 3, 5 and so on up to 255, which is 127 of them, while a bare
  // `\frac\frac` chain grows only the heap stack.
  Step step_arg(ArgWork g) {
    skip_ws();
    if (!at_end() && cur() == U'{') {
      ++p.pos_;
      if (g.depth + 2 > k_max_depth) return empty_row();
      stack.back() = RowWork{RowKind::group, g.depth + 2};
      return std::nullopt;
    }
    stack.back() = AtomWork{g.depth};
    return std::nullopt;
  }

  Step step_frac(FracWork& f) {
    if (f.stage == 0 || f.stage == 2) {
      ++f.stage;
      // Copied out before the push, which may move `f`.
      const int depth = f.depth;
      stack.emplace_back(ArgWork{depth});
      return std::nullopt;
    }
    return make(Fraction{std::move(f.numerator), std::move(f.denominator)});
  }

  Step step_sqrt(SqrtWork& s) {
    if (s.stage == 0) {
      skip_ws();
      // Set before the early return: with no "[" nothing is pushed, and the loop steps this same
      // item again at stage 2.
      s.stage = 2;
      if (at_end() || cur() != U'[') return std::nullopt;
      ++p.pos_;
      // The first "]" ends the index, whatever brackets or braces lie between. If there is none,
      // `close` equals `end_` and the rest of the input is the index.
      const std::size_t close =
          std::find(p.chars_.begin() + std::ptrdiff_t(p.pos_), p.chars_.begin() + std::ptrdiff_t(p.end_), U']') -
          p.chars_.begin();
      if (s.depth + 2 > k_max_depth) {
        s.index = empty_row();
        // Jumps over the unread index so that the radicand is still found.
        p.pos_ = close < p.end_ ? close + 1 : p.end_;
        return std::nullopt;
      }
      s.stage = 1;
      const int depth = s.depth;
      // Pushed before `end_` is narrowed, as it saves the old value. The row above it is of kind
      // `top`, so it stops only at the narrowed end. Nested radicals restore their ends in reverse
      // order.
      stack.emplace_back(IndexWork{p.end_, close});
      p.end_ = close;
      stack.emplace_back(RowWork{RowKind::top, depth + 2});
      return std::nullopt;
    }
    if (s.stage == 2) {
      s.stage = 3;
      const int depth = s.depth;
      stack.emplace_back(ArgWork{depth});
      return std::nullopt;
    }
    return make(Radical{std::move(s.radicand), std::move(s.index)});
  }

  // Runs once the index row has been delivered, and puts the position just past the "]" where the
  // radicand starts.
  Step step_index(IndexWork& w) {
    p.end_ = w.saved_end;
    p.pos_ = w.close < w.saved_end ? w.close + 1 : w.saved_end;
    return std::move(w.index);
  }

  // A body that ran out of input never set the flag, so no right delimiter is read and it stays
  // empty.
  Step step_left(LeftWork& l) {
    std::string right = std::exchange(body_closed, false) ? p.delimiter() : std::string();
    return make(Delimited{std::move(l.left), std::move(right), std::move(l.body)});
  }

  // Steps first to push its atom, then once per script that follows, and hands over the base when
  // no "^" or "_" is next.
  Step step_elem(ElemWork& e) {
    if (!e.started) {
      e.started = true;
      const int depth = e.depth;
      stack.emplace_back(AtomWork{depth});
      return std::nullopt;
    }
    skip_ws();
    if (!at_end() && (cur() == U'^' || cur() == U'_')) {
      e.pending = cur() == U'^' ? sup : sub;
      ++p.pos_;
      const int depth = e.depth;
      stack.emplace_back(ArgWork{depth});
      return std::nullopt;
    }
    return std::move(e.base);
  }

  Step step(Work& w) {
    return std::visit(
        [&](auto& k) -> Step {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, RowWork>) return step_row(k);
          else if constexpr (std::is_same_v<K, AtomWork>) return step_atom(k);
          else if constexpr (std::is_same_v<K, ArgWork>) return step_arg(k);
          else if constexpr (std::is_same_v<K, FracWork>) return step_frac(k);
          else if constexpr (std::is_same_v<K, SqrtWork>) return step_sqrt(k);
          else if constexpr (std::is_same_v<K, IndexWork>) return step_index(k);
          else if constexpr (std::is_same_v<K, LeftWork>) return step_left(k);
          else return step_elem(k);
        },
        w);
  }

  // Atom and argument work have no branch: they are replaced or finish themselves and never wait
  // for a node.
  static void deliver(Work& w, NodePtr n) {
    std::visit(
        [&](auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, RowWork>) {
            if (k.pending == none) {
              k.items.push_back(std::move(n));
              return;
            }
            // A script with nothing before it, as in `^2`, gets an empty row as its base.
            if (k.items.empty()) k.items.push_back(empty_row());
            // `pending` is reset in the same statement, so the node after a script starts a new
            // element.
            attach(k.items.back(), std::move(n), std::exchange(k.pending, none));
          } else if constexpr (std::is_same_v<K, FracWork>) {
            (k.stage == 1 ? k.numerator : k.denominator) = std::move(n);
            ++k.stage;
          } else if constexpr (std::is_same_v<K, SqrtWork>) {
            if (k.stage == 1) {
              k.index = std::move(n);
              k.stage = 2;
            } else {
              k.radicand = std::move(n);
              k.stage = 4;
            }
          } else if constexpr (std::is_same_v<K, IndexWork>) {
            k.index = std::move(n);
          } else if constexpr (std::is_same_v<K, LeftWork>) {
            k.body = std::move(n);
          } else if constexpr (std::is_same_v<K, ElemWork>) {
            if (!k.base) k.base = std::move(n);
            else attach(k.base, std::move(n), std::exchange(k.pending, none));
          }
        },
        w);
  }

  // For `x^2` the row pushes an atom and receives x, sees "^", notes `sup` and pushes an argument;
  // the 2 then lands on x. The bottom item is the top row, so the result holds a `Row`.
  Node run() {
    stack.emplace_back(RowWork{RowKind::top, 1});
    for (;;) {
      Step done = step(stack.back());
      if (!done) continue;
      stack.pop_back();
      if (stack.empty()) return std::move(**done);
      deliver(stack.back(), std::move(*done));
    }
  }
};

Parser::Parser(std::string_view text) {
  // The byte count is an upper bound on the number of code points.
  chars_.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    chars_ += d.code_point;
    // Advances by at least one byte, so the loop ends even on a decoded length of 0.
    i += std::max<std::size_t>(d.length, 1);
  }
  end_ = chars_.size();
}

// Leaves the position at the end, so a second call on the same object gives an empty row.
Node Parser::parse() { return ParseRun{*this}.run(); }

std::u32string Parser::command() {
  if (pos_ >= end_) return {};
  if (!ascii_letter(chars_[pos_])) return std::u32string(1, chars_[pos_++]);
  const std::size_t from = pos_;
  while (pos_ < end_ && ascii_letter(chars_[pos_])) ++pos_;
  return chars_.substr(from, pos_ - from);
}

// A "." means no delimiter, and a command not listed here is consumed and gives none as well.
// Other single characters stand for themselves.
std::string Parser::delimiter() {
  while (pos_ < end_ && white_space(chars_[pos_])) ++pos_;
  if (pos_ >= end_) return {};
  const char32_t c = chars_[pos_++];
  if (c == U'.') return {};
  if (c != U'\\') return utf8(c);
  const std::u32string name = command();
  if (name == U"langle") return "⟨";
  if (name == U"rangle") return "⟩";
  if (name == U"{") return "{";
  if (name == U"}") return "}";
  if (name == U"|") return "‖";
  return {};
}

Node parse(std::string_view text) { return Parser(text).parse(); }

}  // namespace vt::engine::math
