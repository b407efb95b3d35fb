#include "idml/xml/parse.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.h"
#include "format/xml/tokens.h"

namespace vt::idml::xml {

namespace tokens = format::xml;

namespace {

// The bytes as UTF-8, each ill-formed sequence U+FFFD.
std::string replaced(std::string_view bytes) {
  return base::utf8::is_valid(bytes) ? std::string(bytes) : base::utf8::sanitize(bytes);
}

// What the tree holds, counted as it grows and taken from the memory budget a block at a time.
class Held {
 public:
  explicit Held(base::MemoryBudget* memory) : memory_(memory) {}
  void add(std::uint64_t bytes) { pending_ += bytes; }
  /// False once the budget refuses.
  [[nodiscard]] bool settle(bool all = false) {
    if (memory_ != nullptr && memory_->spent()) return false;
    if (memory_ == nullptr || (!all && pending_ < k_block)) return true;
    const bool ok = memory_->take(pending_);
    pending_ = 0;
    return ok;
  }
  /// Whether the budget has room for `bytes` more for a moment (a list's old buffer while it is
  /// moved into the new one); taking none.
  [[nodiscard]] bool room_for(std::uint64_t bytes) {
    if (memory_ == nullptr) return true;
    base::BudgetHold moment(memory_);
    return moment.take(bytes);
  }
  /// Bytes counted that the tree no longer holds.
  void sub(std::uint64_t bytes) {
    const std::uint64_t from_pending = std::min(bytes, pending_);
    pending_ -= from_pending;
    if (memory_ != nullptr) memory_->give_back(bytes - from_pending);
  }
  [[nodiscard]] std::string refusal() const { return memory_->refusal(); }

 private:
  static constexpr std::uint64_t k_block = 64 * 1024;
  base::MemoryBudget* memory_;
  std::uint64_t pending_ = 0;
};

// The heap bytes a string holds beyond itself.
std::uint64_t heap_of(const std::string& s) { return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0; }

// One copy of each name a part uses, shared by its elements and attributes.
class Names {
 public:
  explicit Names(Held& held) : held_(held) {}
  Name operator()(std::string_view bytes) {
    if (!base::utf8::is_valid(bytes)) return counted(Name(base::utf8::sanitize(bytes)));
    if (const auto found = names_.find(bytes); found != names_.end()) return found->second;
    Name name = counted(Name(bytes));
    names_.emplace(name.view(), name);
    return name;
  }

 private:
  Name counted(Name name) {
    held_.add(name.held());
    return name;
  }
  Held& held_;
  std::unordered_map<std::string_view, Name> names_;
};

El start_el(const tokens::Tokenizer& reader, std::string_view name, Names& names, Held& held) {
  // 1.
  El el(names(name));
  // 2.
  const auto attributes = reader.attributes();
  el.attrs.reserve(attributes.size());
  for (const tokens::Attribute& a : attributes) {
    auto value = tokens::normalize_attribute(a.raw);
    el.attrs.emplace_back(names(a.name), value ? std::move(*value) : replaced(a.raw));
    held.add(heap_of(el.attrs.back().second));
  }
  held.add(el.attrs.capacity() * sizeof(el.attrs[0]));
  return el;
}

// A child appended: the list's room is what it holds, doubled as it fills until the element
// closes, and taken before it doubles, so that a list past the budget is never allocated (the
// child is then dropped, and the parse refused at the next token).
void append(El& parent, Node node, Held& held) {
  auto& children = parent.children;
  if (children.size() == children.capacity()) {
    const std::size_t grown = std::max<std::size_t>(1, 2 * children.capacity());
    held.add((grown - children.capacity()) * sizeof(Node));
    if (!held.settle(true) || !held.room_for(children.capacity() * sizeof(Node))) return;
    children.reserve(grown);
  }
  children.push_back(std::move(node));
}

bool is_xml_space(std::string_view text) noexcept {
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

// Whether an open element has met a text other than white space, or a CDATA section.
struct Open {
  bool text = false;
};

// White-space texts between the elements of an element that holds no other text are indentation,
// and were most of a part's nodes: they are dropped. An element holding other text keeps every
// text, and `Content` keeps its own always: what it holds is its text, never its elements.
void close(El& el, const Open& open, Held& held) {
  auto& children = el.children;
  const bool has_element = std::ranges::any_of(children, [](const Node& n) { return n.el() != nullptr; });
  if (has_element && !open.text && el.local() != "Content")
    std::erase_if(children, [&](const Node& n) {
      const auto* text = std::get_if<Text>(&n.value);
      if (text != nullptr) held.sub(heap_of(text->text));
      return text != nullptr;
    });
  // The list grew by doubling; what it holds now stays as long as the tree.
  const std::size_t room = children.capacity();
  children.shrink_to_fit();
  held.sub((room - children.capacity()) * sizeof(Node));
}

void push_text(El& el, std::string_view text, Held& held) {
  if (text.empty()) return;
  if (!el.children.empty())
    if (auto* last = std::get_if<Text>(&el.children.back().value)) {
      const std::uint64_t before = heap_of(last->text);
      last->text += text;
      held.add(heap_of(last->text) - before);
      return;
    }
  std::string copy(text);
  held.add(heap_of(copy));
  append(el, Node{Text{std::move(copy)}}, held);
}

}  // namespace

std::expected<El, std::string> parse(std::string_view bytes) {
  NodeBudget budget;
  return parse(bytes, budget);
}

std::expected<El, std::string> parse(std::string_view bytes, NodeBudget& budget) {
  const std::uint64_t left = budget.used < budget.limit ? budget.limit - budget.used : 0;
  tokens::Tokenizer reader(bytes, {k_max_depth, left});
  // 1.
  std::vector<El> stack;
  stack.reserve(32);
  stack.emplace_back("#document");
  std::vector<Open> open{Open{}};
  open.reserve(32);
  const auto done = [&] { budget.used += reader.nodes(); };
  std::string scratch;
  Held held(budget.memory);
  Names names(held);
  // 2.
  for (;;) {
    auto token = reader.next();
    if (!token) {
      done();
      const tokens::Error& e = token.error();
      switch (e.kind) {
        case tokens::ErrorKind::too_deep:
          return std::unexpected(fmt::format("XML elements nested deeper than {} levels at {}", k_max_depth, e.offset));
        case tokens::ErrorKind::too_many_nodes:
          return std::unexpected(fmt::format("more than {} XML nodes in the package", budget.limit));
        case tokens::ErrorKind::attribute:
          return std::unexpected(e.message);
        default:
          return std::unexpected(fmt::format("XML error at {}: {}", e.offset, e.message));
      }
    }
    if (!held.settle()) {
      done();
      return std::unexpected(held.refusal());
    }
    switch (token->kind) {
      case tokens::TokenKind::start:
        stack.push_back(start_el(reader, token->name, names, held));
        open.emplace_back();
        break;
      case tokens::TokenKind::empty:
        append(stack.back(), Node{start_el(reader, token->name, names, held)}, held);
        break;
      case tokens::TokenKind::end: {
        if (stack.size() < 2) {
          done();
          return std::unexpected(std::string("unbalanced end tag"));
        }
        close(stack.back(), open.back(), held);
        El el = std::move(stack.back());
        stack.pop_back();
        open.pop_back();
        append(stack.back(), Node{std::move(el)}, held);
        break;
      }
      case tokens::TokenKind::text:
        if (const auto bad = base::utf8::first_invalid(token->data)) {
          done();
          return std::unexpected(fmt::format("invalid UTF-8 at byte {}", token->offset + *bad));
        }
        if (!is_xml_space(token->data)) open.back().text = true;
        push_text(stack.back(), token->data, held);
        break;
      case tokens::TokenKind::cdata:
        open.back().text = true;
        push_text(stack.back(), replaced(token->data), held);
        break;
      case tokens::TokenKind::pi: {
        Pi pi{replaced(token->name), replaced(trim(token->data))};
        held.add(heap_of(pi.target) + heap_of(pi.data));
        append(stack.back(), Node{std::move(pi)}, held);
        break;
      }
      case tokens::TokenKind::reference: {
        const std::string_view body = token->name;
        if (body.starts_with('#')) {
          const auto c = tokens::character_reference(body);
          if (!c) {
            done();
            return std::unexpected(c.error());
          }
          scratch.clear();
          base::utf8::encode(*c, scratch);
          if (!is_xml_space(scratch)) open.back().text = true;
          push_text(stack.back(), scratch, held);
        } else if (const auto bad = base::utf8::first_invalid(body)) {
          done();
          return std::unexpected(fmt::format("invalid UTF-8 at byte {}", token->offset + 1 + *bad));
        } else if (const auto c = tokens::predefined_entity(body)) {
          open.back().text = true;
          push_text(stack.back(), std::string_view(&*c, 1), held);
        }
        break;
      }
      case tokens::TokenKind::comment:
      case tokens::TokenKind::declaration:
      case tokens::TokenKind::doctype:
        break;
      case tokens::TokenKind::end_of_input: {
        done();
        if (!held.settle(true)) return std::unexpected(held.refusal());
        // 3.
        if (stack.size() != 1) return std::unexpected(std::string("unexpected end of document"));
        for (Node& n : stack.front().children)
          if (El* root = n.el()) return std::move(*root);
        return std::unexpected(std::string("empty document"));
      }
    }
  }
}

}  // namespace vt::idml::xml
