#pragma once
// The element tree of one XML part of an Office package, matched by local names only (namespace
// prefixes are dropped). The tree keeps the part's text and points into it: names, text and
// attribute values are views of it wherever they read as written, and only what an entity or a
// normalised value changes is stored apart. An element costs 28 bytes, a text 12 and an attribute
// 16, whatever its length.
//
// Entity references read as the five predefined entities and "&#…;" / "&#x…;" (with an optional
// "+"); any other name, "&#X…;", a surrogate or a value past U+10FFFF gives empty text. A document
// type declaration is skipped whole, so its entities are never declared and no document can make
// the reader open anything.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vt::textimport::ooxml {

inline constexpr std::size_t k_max_nesting = 256;
/// Elements one part may hold: 64 MiB of "<a/>" would otherwise make 16 million of them.
inline constexpr std::uint32_t k_max_elements = 4'000'000;
/// Text nodes one part may hold (text between tags and each reference are one each).
inline constexpr std::uint32_t k_max_texts = 8'000'000;

namespace detail {
struct Arena;
}

class El;

/// One child of an element: an element or a text.
class Node {
 public:
  [[nodiscard]] bool is_element() const noexcept;
  /// The element; only when `is_element`.
  [[nodiscard]] El element() const noexcept;
  /// The text; empty for an element.
  [[nodiscard]] std::string_view text() const noexcept;

 private:
  friend class El;
  Node(const detail::Arena* arena, std::uint32_t ref) : arena_(arena), ref_(ref) {}
  const detail::Arena* arena_;
  std::uint32_t ref_;
};

struct Attr {
  std::string_view name;  ///< local name
  std::string_view value;
};

class El {
 public:
  /// The local name; empty for the element a part without one gives.
  [[nodiscard]] std::string_view name() const noexcept;
  [[nodiscard]] std::size_t attr_count() const noexcept;
  [[nodiscard]] Attr attr_at(std::size_t i) const noexcept;
  [[nodiscard]] std::size_t child_count() const noexcept;
  [[nodiscard]] Node child_at(std::size_t i) const noexcept;

  /// Calls `f(El)` for each element child in order, texts skipped.
  template <class F>
  void els(F&& f) const {
    for (std::size_t i = 0, n = child_count(); i < n; ++i)
      if (const Node c = child_at(i); c.is_element()) f(c.element());
  }
  /// The first element child of that local name.
  [[nodiscard]] std::optional<El> child(std::string_view name) const noexcept;
  /// The value of the first attribute of that local name.
  [[nodiscard]] std::optional<std::string_view> attr(std::string_view name) const noexcept;
  /// The "val" attribute of the first child of that name, "true" when it has none; none without
  /// such a child.
  [[nodiscard]] std::optional<std::string_view> val(std::string_view name) const noexcept;
  /// `val` as a switch: off for exactly "0", "off", "none" or "false", on for anything else.
  [[nodiscard]] std::optional<bool> on(std::string_view name) const noexcept;
  /// Appends the text of every descendant, in document order.
  void text(std::string& out) const;

 private:
  friend class Node;
  friend class Tree;
  El(const detail::Arena* arena, std::uint32_t index) : arena_(arena), index_(index) {}
  const detail::Arena* arena_;
  std::uint32_t index_;
};

/// A parsed part; its elements stay valid while it lives, and across a move.
class Tree {
 public:
  Tree(Tree&&) noexcept;
  Tree& operator=(Tree&&) noexcept;
  ~Tree();

  /// The document element, or an element with no name, attributes or children.
  [[nodiscard]] El root() const noexcept;
  [[nodiscard]] std::uint32_t element_count() const noexcept;
  /// Bytes the tree holds beside the part's text.
  [[nodiscard]] std::size_t arena_bytes() const noexcept;

 private:
  friend std::expected<Tree, std::string> parse(std::string text, std::string_view part);
  explicit Tree(std::unique_ptr<detail::Arena> arena);
  std::unique_ptr<detail::Arena> arena_;
};

/// The tree of `text`, or why not: the tokenizer's text for malformed XML, "XML elements nested
/// deeper than 256 levels", or "{part} has too many XML elements" past the element or text budget.
[[nodiscard]] std::expected<Tree, std::string> parse(std::string text,
                                                     std::string_view part = "the XML part");

/// The text an entity reference's body gives ("amp", "#65", "#x41"), as the tree reads it; empty
/// for every name and number it does not take.
[[nodiscard]] std::string reference_text(std::string_view body);

/// What follows the last colon of a raw name; invalid UTF-8 is read as U+FFFD.
[[nodiscard]] std::string local(std::string_view raw);

}  // namespace vt::textimport::ooxml
