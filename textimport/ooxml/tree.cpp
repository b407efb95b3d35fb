/*
 * Parses one XML part into flat arrays and hands out light handles to them. parse moves the text
 * into an Arena, Builder::run fills the arrays from the tokenizer's stream, and Tree then owns the
 * result. El and Node are just an arena pointer and an index, so copying them is cheap, but they
 * must not outlive the Tree. Strings are kept as offsets into the part's text or a side pool,
 * which lets both the pool and the arrays grow while building.
 */
#include "textimport/ooxml/tree.h"

#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "format/xml/tokens.h"

namespace vt::textimport::ooxml {

namespace detail {

/// Where a view lies: in the part's text, or (top bit of `len`) in the arena's own pool.
struct Span {
  std::uint32_t off = 0;
  std::uint32_t len = 0;
};
// The same bit serves two separate fields: k_pooled marks a Span's len, k_text_ref an entry of
// Arena::refs. Input lengths and the element and text budgets all stay below it.
inline constexpr std::uint32_t k_pooled = 0x8000'0000U;
inline constexpr std::uint32_t k_text_ref = 0x8000'0000U;

// An element takes 24 bytes, and its entry in the parent's run of refs adds 4. Attributes and
// children are each a begin and a count into the arena's shared vectors.
struct ElRec {
  Span name;
  std::uint32_t attr_begin = 0;
  std::uint32_t attr_count = 0;
  std::uint32_t child_begin = 0;
  std::uint32_t child_count = 0;
};

struct AttrRec {
  Span name;
  Span value;
};

struct Arena {
  std::string input;
  std::string pool;
  std::vector<ElRec> elements;
  std::vector<AttrRec> attrs;
  std::vector<Span> texts;
  /// Children of each element, contiguous: an element index, or a text index with `k_text_ref`.
  std::vector<std::uint32_t> refs;
  // Index 0 is the container made by Builder::run, so 0 here means that no document element has
  // been found yet.
  std::uint32_t root = 0;
  /// Elements made from tags.
  std::uint32_t tagged = 0;

  [[nodiscard]] std::string_view view(Span s) const noexcept {
    if (s.len & k_pooled) return std::string_view(pool).substr(s.off, s.len & ~k_pooled);
    return std::string_view(input).substr(s.off, s.len);
  }
  /// A view of the input as it stands.
  [[nodiscard]] Span of_input(std::string_view v) const noexcept {
    // The view must lie within input, since the offset is the distance between the two pointers.
    // That is why parse moves the text into the arena before tokenizing it.
    return {static_cast<std::uint32_t>(v.data() - input.data()), static_cast<std::uint32_t>(v.size())};
  }
  // The offset is the pool's size before the append. With 5 bytes pooled, adding 3 gives offset 5
  // and length 3 with the top bit set. A Span survives a reallocation of the pool, which a
  // string_view would not.
  [[nodiscard]] Span pooled(std::string_view v) {
    const Span s{static_cast<std::uint32_t>(pool.size()), static_cast<std::uint32_t>(v.size()) | k_pooled};
    pool.append(v);
    return s;
  }
};

}  // namespace detail

namespace {

using detail::Arena;
using detail::Span;
namespace tokens = format::xml;

/// Parts are capped far below this; offsets and the pool's lengths stay within 31 bits.
constexpr std::size_t k_max_input = 1U << 30;

// "w:p" gives "p", and a name without a colon is returned whole.
std::string_view local_view(std::string_view raw) {
  const std::size_t colon = raw.rfind(':');
  return colon == std::string_view::npos ? raw : raw.substr(colon + 1);
}

/// The local name as a view of the input, or pooled when it is not UTF-8.
Span local_span(Arena& a, std::string_view raw) {
  const std::string_view name = local_view(raw);
  if (base::utf8::is_valid(name)) return a.of_input(name);
  return a.pooled(base::utf8::sanitize(name));
}

// Builds the arrays with three stacks: open_ holds the indices of unclosed elements, pending_ the
// finished children still waiting for their parent, and marks_ the size of pending_ when each open
// element began. For <a>x<b/></a>, a is element 1 and b element 2. When a closes, text 0 and
// element 2 move from pending_ to refs as its children, and 1 takes their place in pending_. One
// Builder serves for one run.
class Builder {
 public:
  Builder(Arena& a, std::string_view part) : a_(a), part_(part) {}

  std::expected<void, std::string> run() {
    // The container: the part's top-level nodes become its children.
    a_.elements.push_back({});
    marks_.push_back(0);
    // The container is opened by hand with its mark, so that close can treat it like an element
    // from a tag.
    open_.push_back(0);
    // The depth limit given here also bounds the recursion in El::text.
    tokens::Tokenizer t(a_.input, {.depth = k_max_nesting});
    for (;;) {
      auto token = t.next();
      if (!token) {
        if (token.error().kind == tokens::ErrorKind::too_deep)
          return std::unexpected(fmt::format("XML elements nested deeper than {} levels", k_max_nesting));
        return std::unexpected(
            fmt::format("XML error at {}: {}", token.error().offset, token.error().message));
      }
      switch (token->kind) {
        case tokens::TokenKind::start:
        case tokens::TokenKind::empty: {
          auto made = element(token->name, t.attributes());
          if (!made) return std::unexpected(std::move(made.error()));
          // An empty tag has no end token, so it joins its parent's children at once and keeps a
          // child count of 0.
          if (token->kind == tokens::TokenKind::empty) {
            pending_.push_back(*made);
          } else {
            marks_.push_back(pending_.size());
            open_.push_back(*made);
          }
          break;
        }
        case tokens::TokenKind::end:
          close();
          break;
        case tokens::TokenKind::text:
        case tokens::TokenKind::cdata:
          if (auto added = text(a_.of_input(token->data)); !added) return added;
          break;
        // A reference is a text node of its own, even when it gives empty text, so it counts
        // toward the text budget.
        case tokens::TokenKind::reference: {
          const std::string s = reference_text(token->name);
          if (auto added = text(a_.pooled(s)); !added) return added;
          break;
        }
        case tokens::TokenKind::comment:
        case tokens::TokenKind::pi:
        case tokens::TokenKind::declaration:
        case tokens::TokenKind::doctype:
          break;
        case tokens::TokenKind::end_of_input:
          // The container is the one entry that may still be open here. More than one means an
          // unclosed element, and the message names the innermost.
          if (open_.size() > 1)
            return std::unexpected(fmt::format("XML error at {}: <{}> is not closed at the end of the part",
                                               a_.input.size(), a_.view(a_.elements[open_.back()].name)));
          close();
          // The first element at top level becomes the root; texts before it are passed over.
          for (std::uint32_t i = 0; i < a_.elements[0].child_count; ++i) {
            const std::uint32_t ref = a_.refs[a_.elements[0].child_begin + i];
            if (!(ref & detail::k_text_ref)) {
              a_.root = ref;
              break;
            }
          }
          if (a_.root == 0) {
            // No document element: the answer is an empty element, not the container.
            a_.root = static_cast<std::uint32_t>(a_.elements.size());
            // A blank record has a zero-length name and no attributes or children. Leaving root at
            // 0 would instead expose top-level text as children of the document element.
            a_.elements.push_back({});
          }
          return {};
      }
    }
  }

 private:
  std::expected<std::uint32_t, std::string> element(std::string_view raw,
                                                    std::span<const tokens::Attribute> attrs) {
    if (a_.tagged >= k_max_elements)
      return std::unexpected(fmt::format("{} has too many XML elements", part_));
    ++a_.tagged;
    detail::ElRec rec;
    rec.name = local_span(a_, raw);
    // Taken before the loop, so that this element's attributes form one unbroken run.
    rec.attr_begin = static_cast<std::uint32_t>(a_.attrs.size());
    for (const tokens::Attribute& at : attrs) {
      detail::AttrRec r;
      r.name = local_span(a_, at.name);
      bool plain = base::utf8::is_valid(at.raw);
      // An ampersand, tab, line feed or carriage return is what normalising can change. A valid
      // value with none of them is viewed in place and costs no pool space.
      for (const char c : at.raw) plain = plain && c != '&' && c != '\t' && c != '\n' && c != '\r';
      if (plain) {
        r.value = a_.of_input(at.raw);
      } else {
        // A value that does not normalise reads as empty.
        auto value = tokens::normalize_attribute(at.raw);
        r.value = a_.pooled(value ? *value : std::string());
      }
      a_.attrs.push_back(r);
    }
    rec.attr_count = static_cast<std::uint32_t>(a_.attrs.size()) - rec.attr_begin;
    a_.elements.push_back(rec);
    // The caller gets an index, since a reference would dangle once the vector grows.
    return static_cast<std::uint32_t>(a_.elements.size() - 1);
  }

  std::expected<void, std::string> text(Span s) {
    if (a_.texts.size() >= k_max_texts)
      return std::unexpected(fmt::format("{} has too many XML elements", part_));
    // The reference must be formed before the push, while the size is still the new text's index:
    // the sixth text gets 5 with the top bit set.
    pending_.push_back(static_cast<std::uint32_t>(a_.texts.size()) | detail::k_text_ref);
    a_.texts.push_back(s);
    return {};
  }

  // The children gathered since the element opened become its own, contiguous.
  void close() {
    // Runs for each end tag and once more for the container. Deeper elements have already moved
    // their own children to refs, so what lies in pending_ above the mark is just this element's
    // direct children, in document order.
    const std::uint32_t index = open_.back();
    const std::size_t mark = marks_.back();
    open_.pop_back();
    marks_.pop_back();
    detail::ElRec& rec = a_.elements[index];
    rec.child_begin = static_cast<std::uint32_t>(a_.refs.size());
    rec.child_count = static_cast<std::uint32_t>(pending_.size() - mark);
    a_.refs.insert(a_.refs.end(), pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
    pending_.resize(mark);
    // Must follow the resize, or the element would be cut off again with its children. The
    // container has no parent, so it is not added anywhere.
    if (!open_.empty()) pending_.push_back(index);
  }

  Arena& a_;
  std::string_view part_;
  std::vector<std::uint32_t> open_;
  std::vector<std::size_t> marks_;
  std::vector<std::uint32_t> pending_;
};

}  // namespace

bool Node::is_element() const noexcept {
  return !(ref_ & detail::k_text_ref);
}
// A text's reference still carries the top bit, and as an element index it would lie far outside
// the array; hence the need to ask is_element first.
El Node::element() const noexcept {
  return El(arena_, ref_);
}
std::string_view Node::text() const noexcept {
  if (is_element()) return {};
  return arena_->view(arena_->texts[ref_ & ~detail::k_text_ref]);
}

std::string_view El::name() const noexcept {
  return arena_->view(arena_->elements[index_].name);
}
std::size_t El::attr_count() const noexcept {
  return arena_->elements[index_].attr_count;
}
Attr El::attr_at(std::size_t i) const noexcept {
  const detail::AttrRec& r = arena_->attrs[arena_->elements[index_].attr_begin + i];
  return {arena_->view(r.name), arena_->view(r.value)};
}
std::size_t El::child_count() const noexcept {
  return arena_->elements[index_].child_count;
}
Node El::child_at(std::size_t i) const noexcept {
  return Node(arena_, arena_->refs[arena_->elements[index_].child_begin + i]);
}

// A linear scan of the direct children; deeper descendants are not searched.
std::optional<El> El::child(std::string_view name) const noexcept {
  for (std::size_t i = 0, n = child_count(); i < n; ++i) {
    const Node c = child_at(i);
    if (c.is_element() && c.element().name() == name) return c.element();
  }
  return std::nullopt;
}

// Prefixes are gone by now, so two attributes that differ only in prefix look alike and the first
// one is returned.
std::optional<std::string_view> El::attr(std::string_view name) const noexcept {
  for (std::size_t i = 0, n = attr_count(); i < n; ++i)
    if (const Attr a = attr_at(i); a.name == name) return a.value;
  return std::nullopt;
}

std::optional<std::string_view> El::val(std::string_view name) const noexcept {
  const std::optional<El> c = child(name);
  if (!c) return std::nullopt;
  // The default stands in for a missing attribute only. An attribute written as val="" gives an
  // empty text, which the switch reading below takes as on.
  return c->attr("val").value_or("true");
}

std::optional<bool> El::on(std::string_view name) const noexcept {
  const auto v = val(name);
  if (!v) return std::nullopt;
  return !(*v == "0" || *v == "off" || *v == "none" || *v == "false");
}

void El::text(std::string& out) const {
  // Depth is bounded by the nesting limit, so the walk may recurse.
  for (std::size_t i = 0, n = child_count(); i < n; ++i) {
    const Node c = child_at(i);
    if (c.is_element())
      c.element().text(out);
    else
      out.append(c.text());
  }
}

Tree::Tree(std::unique_ptr<detail::Arena> arena) : arena_(std::move(arena)) {}
// These members are defaulted here because Arena is an incomplete type in the header, where
// unique_ptr could not destroy it. A move passes on the same heap arena, so existing El handles
// stay good, while the tree moved from has none and must not be read.
Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;
Tree::~Tree() = default;

El Tree::root() const noexcept {
  return El(arena_.get(), arena_->root);
}
std::uint32_t Tree::element_count() const noexcept {
  return arena_->tagged;
}
std::size_t Tree::arena_bytes() const noexcept {
  const Arena& a = *arena_;
  // Counts capacity and not size, so the spare room left by vector growth is included.
  return a.pool.capacity() + a.elements.capacity() * sizeof(detail::ElRec) +
         a.attrs.capacity() * sizeof(detail::AttrRec) + a.texts.capacity() * sizeof(Span) +
         a.refs.capacity() * sizeof(std::uint32_t);
}

// Named entities are tried first, then numbers: "#65" and "#x41" (4 * 16 + 1) both give "A".
std::string reference_text(std::string_view body) {
  if (const auto c = tokens::predefined_entity(body)) return std::string(1, *c);
  if (!body.starts_with('#')) return {};
  std::string_view digits = body.substr(1);
  // "#X41" reads as decimal, and so gives nothing.
  const bool hex = digits.starts_with('x');
  if (hex) digits.remove_prefix(1);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return {};
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int d = hex ? base::ascii_hex_value(c) : base::ascii_digit(c) ? c - '0' : -1;
    if (d < 0) return {};
    // The limit is tested after each digit, so the value before a step is at most 0x10FFFF. Times
    // 16 plus 15 that still fits in 32 bits, and a long run of digits cannot wrap round to a valid
    // character.
    value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
    if (value > 0x10FFFF) return {};
  }
  // A NUL would end the text wherever it is handed on as a C string.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return base::utf8::encode(static_cast<char32_t>(value));
}

std::expected<Tree, std::string> parse(std::string text, std::string_view part) {
  // Tested before anything is built, because Span stores offsets and lengths in 32 bits with the
  // top one reserved.
  if (text.size() >= k_max_input) return std::unexpected(fmt::format("{} is too large to read as XML", part));
  auto arena = std::make_unique<Arena>();
  arena->input = std::move(text);
  Builder b(*arena, part);
  // On failure the half-built arena is freed on return and just the message goes back.
  if (auto built = b.run(); !built) return std::unexpected(std::move(built.error()));
  return Tree(std::move(arena));
}

// Returns its own copy, so the result does not depend on the raw name staying alive.
std::string local(std::string_view raw) {
  return base::utf8::sanitize(local_view(raw));
}

}  // namespace vt::textimport::ooxml
