#pragma once
// The parse tree of the math notation. Input may nest without limit through unbraced arguments
// (\frac\frac\frac…), so nothing here walks a tree by recursion: the destructor, equality and the
// printer keep explicit work lists, and a tree a million levels deep costs heap, not stack.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vt::engine::math {

/// Drives spacing and the choice of italic.
enum class SymbolClass : std::uint8_t { variable, number, binary, relation, punctuation, ordinary };

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct Symbol {
  std::string text;
  SymbolClass cls = SymbolClass::ordinary;
};
struct Row {
  std::vector<NodePtr> items;
};
struct Fraction {
  NodePtr numerator;
  NodePtr denominator;
};
struct Radical {
  NodePtr radicand;
  NodePtr index;  // may be null
};
struct Scripts {
  NodePtr base;
  NodePtr sup;  // may be null
  NodePtr sub;  // may be null
};
struct Text {
  std::string text;
};
/// A width in em of the current size; may be negative.
struct Space {
  double em = 0;
};
struct BigOperator {
  std::string text;
};
/// Either delimiter may be empty (none).
struct Delimited {
  std::string left;
  std::string right;
  NodePtr body;
};

struct Node {
  std::variant<Symbol, Row, Fraction, Radical, Scripts, Text, Space, BigOperator, Delimited> kind;

  Node() : kind(Row{}) {}
  template <class T>
  explicit Node(T value) : kind(std::move(value)) {}
  Node(Node&&) noexcept = default;
  Node& operator=(Node&&) noexcept = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node();

  /// Moves every child onto `out`, leaving this node without children (an empty row's worth).
  void detach_children(std::vector<NodePtr>& out);
};

template <class T>
[[nodiscard]] NodePtr make(T value) {
  return std::make_unique<Node>(std::move(value));
}

/// Structural equality, iterative; null children compare equal only to null.
[[nodiscard]] bool equal(const Node& a, const Node& b);

/// A one-line form for tests and failures: `row(sym(x,var) frac(row(sym(1,num)) row()) …)`.
[[nodiscard]] std::string print(const Node& n);

}  // namespace vt::engine::math
