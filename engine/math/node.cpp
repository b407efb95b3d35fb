/*
 * Takes trees apart, compares them and prints them, each with a loop over a heap list. One helper
 * lists a node's children in a fixed order, and two others deal with what a node holds besides its
 * children: `same_leaf` for comparison, `head` for printing. Equality and the printer are built
 * from these, so a new node kind needs a branch in the child list, in `detach_children` and in
 * both of those helpers. The destructor relies on `detach_children` alone.
 */
#include "engine/math/node.h"

#include <fmt/format.h>

#include <utility>

namespace vt::engine::math {
namespace {

// Drops null slots, so the destructor's loop can dereference whatever it pops.
void take(NodePtr& p, std::vector<NodePtr>& out) {
  if (p) out.push_back(std::move(p));
}

/// The children in order, null slots included, so that two nodes of one kind line up.
std::vector<const Node*> children(const Node& n) {
  std::vector<const Node*> c;
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Row>) {
          for (const NodePtr& i : k.items) c.push_back(i.get());
        } else if constexpr (std::is_same_v<K, Fraction>) {
          c = {k.numerator.get(), k.denominator.get()};
        } else if constexpr (std::is_same_v<K, Radical>) {
          c = {k.radicand.get(), k.index.get()};
        } else if constexpr (std::is_same_v<K, Scripts>) {
          c = {k.base.get(), k.sup.get(), k.sub.get()};
        } else if constexpr (std::is_same_v<K, Delimited>) {
          c = {k.body.get()};
        }
      },
      n.kind);
  // Kinds without children leave the list empty.
  return c;
}

// Compares two nodes without looking at their children. The index check comes first because
// `std::get` on `b` below would throw on a different kind.
bool same_leaf(const Node& a, const Node& b) {
  if (a.kind.index() != b.kind.index()) return false;
  if (const auto* s = std::get_if<Symbol>(&a.kind)) {
    const auto& t = std::get<Symbol>(b.kind);
    return s->text == t.text && s->cls == t.cls;
  }
  if (const auto* s = std::get_if<Text>(&a.kind)) return s->text == std::get<Text>(b.kind).text;
  if (const auto* s = std::get_if<Space>(&a.kind)) return s->em == std::get<Space>(b.kind).em;
  if (const auto* s = std::get_if<BigOperator>(&a.kind)) return s->text == std::get<BigOperator>(b.kind).text;
  if (const auto* s = std::get_if<Delimited>(&a.kind)) {
    const auto& t = std::get<Delimited>(b.kind);
    return s->left == t.left && s->right == t.right;
  }
  // Only the lengths are compared here; `equal` queues the items themselves.
  if (const auto* s = std::get_if<Row>(&a.kind)) return s->items.size() == std::get<Row>(b.kind).items.size();
  // A fraction, a radical and scripts hold nothing but children, so the same kind is enough.
  return true;
}

// Indexed by the value of `SymbolClass`, so the order must follow the enum: `relation` is 3 and
// prints as "rel".
constexpr std::string_view k_class_names[] = {"var", "num", "bin", "rel", "punct", "ord"};

// The last character matters to `print`: a head ending in "(" or "," is left open for children,
// while a leaf's head ends in ")".
std::string head(const Node& n) {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Symbol>) return fmt::format("sym({},{})", k.text, k_class_names[int(k.cls)]);
        else if constexpr (std::is_same_v<K, Text>) return fmt::format("text({})", k.text);
        else if constexpr (std::is_same_v<K, Space>) return fmt::format("space({:.4f})", k.em);
        else if constexpr (std::is_same_v<K, BigOperator>) return fmt::format("op({})", k.text);
        else if constexpr (std::is_same_v<K, Row>) return "row(";
        else if constexpr (std::is_same_v<K, Fraction>) return "frac(";
        else if constexpr (std::is_same_v<K, Radical>) return "sqrt(";
        else if constexpr (std::is_same_v<K, Scripts>) return "scripts(";
        else return fmt::format("delim({},{},", k.left, k.right);
      },
      n.kind);
}

}  // namespace

// Each node has its children moved to `work` before it dies, so the nested destructor call finds
// none and returns. Destroying the pointers directly would recurse once per level.
Node::~Node() {
  std::vector<NodePtr> work;
  detach_children(work);
  while (!work.empty()) {
    NodePtr n = std::move(work.back());
    work.pop_back();
    n->detach_children(work);
  }
}

void Node::detach_children(std::vector<NodePtr>& out) {
  std::visit(
      [&](auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Row>) {
          for (NodePtr& i : k.items) take(i, out);
          // The moved-from slots are null; clearing them leaves an empty row, not a row of nulls.
          k.items.clear();
        } else if constexpr (std::is_same_v<K, Fraction>) {
          take(k.numerator, out);
          take(k.denominator, out);
        } else if constexpr (std::is_same_v<K, Radical>) {
          take(k.radicand, out);
          take(k.index, out);
        } else if constexpr (std::is_same_v<K, Scripts>) {
          take(k.base, out);
          take(k.sup, out);
          take(k.sub, out);
        } else if constexpr (std::is_same_v<K, Delimited>) {
          take(k.body, out);
        }
      },
      kind);
}

bool equal(const Node& a, const Node& b) {
  std::vector<std::pair<const Node*, const Node*>> work{{&a, &b}};
  while (!work.empty()) {
    const auto [x, y] = work.back();
    work.pop_back();
    // Two null slots match, one does not: `x^2` against `x^2_i` pairs a null `sub` with a node and
    // ends here.
    if (!x || !y) {
      if (x != y) return false;
      continue;
    }
    if (!same_leaf(*x, *y)) return false;
    const std::vector<const Node*> cx = children(*x), cy = children(*y);
    if (cx.size() != cy.size()) return false;
    for (std::size_t i = 0; i < cx.size(); ++i) work.emplace_back(cx[i], cy[i]);
  }
  return true;
}

// The base x with superscript 2 and no subscript prints as `scripts(sym(x,var) sym(2,num) -)`: a
// null slot shows as "-", and an empty row as `row()`.
std::string print(const Node& n) {
  // A frame is a node whose children are being printed, with the next child's index.
  struct Frame {
    std::vector<const Node*> children;
    std::size_t next = 0;
  };
  std::string out;
  std::vector<Frame> stack;
  const auto open = [&](const Node* node) {
    if (!node) {
      out += "-";
      return;
    }
    out += head(*node);
    if (out.back() == '(' || out.back() == ',') stack.push_back({children(*node)});
  };
  open(&n);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.children.size()) {
      out += ")";
      stack.pop_back();
      continue;
    }
    if (f.next > 0) out += " ";
    // The index moves on before `open` runs, since `open` may push a frame, reallocate the stack
    // and leave `f` dangling.
    const Node* c = f.children[f.next++];
    open(c);
  }
  return out;
}

}  // namespace vt::engine::math
