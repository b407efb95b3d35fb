#pragma once
// The XML tree every IDML part is read into and written from: elements with ordered attributes
// (duplicates kept as read) and ordered children. Names are qualified names as written; no
// namespace is resolved. Children are found by local name, attributes by their full name, both
// exactly. A property is the attribute of its name, else the text of the element of that name
// under the first `Properties` child; reading one never fails, a missing or malformed value is
// none. Trees are plain values; destroying one takes no stack in proportion to its depth.
// Element and attribute names are shared, immutable texts: a part repeats a few dozen names over
// and over, and a name held in place would cost more than the element it names.

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vt::idml::xml {

/// An element or attribute name: a pointer to one immutable copy shared by its equal copies (and
/// by the equal names one `parse` reads), compared and read as a `std::string_view`.
class Name {
 public:
  Name() noexcept = default;
  Name(std::string_view text);  // NOLINT: a name is written as its text
  Name(const char* text) : Name(std::string_view(text)) {}
  Name(const std::string& text) : Name(std::string_view(text)) {}
  Name(const Name& other) noexcept;
  Name(Name&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
  Name& operator=(const Name& other) noexcept;
  Name& operator=(Name&& other) noexcept;
  ~Name();

  [[nodiscard]] std::string_view view() const noexcept {
    return rep_ ? std::string_view(rep_->text, rep_->size) : std::string_view();
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT
  [[nodiscard]] const char* data() const noexcept { return view().data(); }
  [[nodiscard]] std::size_t size() const noexcept { return view().size(); }
  [[nodiscard]] bool empty() const noexcept { return view().empty(); }
  [[nodiscard]] bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
  [[nodiscard]] std::size_t rfind(char c) const noexcept { return view().rfind(c); }
  /// The bytes held beside the pointer, shared with every copy.
  [[nodiscard]] std::size_t held() const noexcept;

  friend bool operator==(const Name& a, const Name& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const Name& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const Name& a, const char* b) noexcept { return a.view() == std::string_view(b); }
  friend bool operator==(const Name& a, const std::string& b) noexcept { return a.view() == b; }
  friend std::string operator+(std::string a, const Name& b) { return a.append(b.view()); }
  friend std::string operator+(const char* a, const Name& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(const Name& a, std::string_view b) { return std::string(a.view()).append(b); }
  friend std::ostream& operator<<(std::ostream& out, const Name& name);

 private:
  struct Rep {
    std::atomic<std::uint32_t> refs;
    std::uint32_t size;
    char text[1];
  };
  Rep* rep_ = nullptr;
};

struct Node;

struct El {
  Name name;
  std::vector<std::pair<Name, std::string>> attrs;
  std::vector<Node> children;

  El();
  explicit El(Name element_name);
  El(const El&);
  El(El&&) noexcept;
  El& operator=(const El&);
  El& operator=(El&&) noexcept;
  ~El();

  /// An element with that name and nothing else (the builders' starting point).
  [[nodiscard]] static El make(std::string_view element_name) { return El(Name(element_name)); }

  /// The first attribute of exactly that name.
  [[nodiscard]] std::optional<std::string_view> get(std::string_view attr_name) const noexcept;
  /// The name after its last ":", or the whole name.
  [[nodiscard]] std::string_view local() const noexcept;
  /// The child elements, in order (lazy).
  [[nodiscard]] auto elements() const;
  [[nodiscard]] const El* find(std::string_view local_name) const noexcept;
  /// The child elements of that local name, in order (lazy).
  [[nodiscard]] auto find_all(std::string_view local_name) const;
  /// The element of that local name in the first `Properties` child; later ones are not searched.
  [[nodiscard]] const El* prop_el(std::string_view local_name) const noexcept;
  /// Every text and CDATA payload of the subtree, in document order.
  [[nodiscard]] std::string text_content() const;
  [[nodiscard]] std::optional<std::string> prop(std::string_view property) const;
  /// `prop` trimmed of Unicode white space read as a decimal number; none unless finite.
  [[nodiscard]] std::optional<double> num(std::string_view property) const;
  /// `prop` trimmed: exactly "true" or "false", else none.
  [[nodiscard]] std::optional<bool> boolean(std::string_view property) const;

  /// Replaces the value of the first attribute of that name in place, else appends the pair.
  void set(std::string_view attr_name, std::string_view value);
  void set(std::string_view attr_name, const char* value) { set(attr_name, std::string_view(value)); }
  void set(std::string_view attr_name, const std::string& value) { set(attr_name, std::string_view(value)); }
  void set(std::string_view attr_name, bool value) { set(attr_name, std::string_view(value ? "true" : "false")); }
  template <std::integral Int>
    requires(!std::same_as<Int, bool> && !std::same_as<Int, char>)
  void set(std::string_view attr_name, Int value) {
    set(attr_name, std::string_view(std::to_string(value)));
  }
  void push(El child);

  template <typename Value>
  [[nodiscard]] El attr(std::string_view attr_name, Value&& value) && {
    set(attr_name, std::forward<Value>(value));
    return std::move(*this);
  }
  [[nodiscard]] El child(El element) &&;
  /// Appends a text node, an empty one too; never merged with a text node before it.
  [[nodiscard]] El text(std::string value) &&;

  friend bool operator==(const El&, const El&);
};

struct Text {
  std::string text;
  friend bool operator==(const Text&, const Text&) = default;
};
struct CData {
  std::string text;
  friend bool operator==(const CData&, const CData&) = default;
};
struct Pi {
  std::string target;
  std::string data;
  friend bool operator==(const Pi&, const Pi&) = default;
};

struct Node {
  std::variant<El, Text, CData, Pi> value;

  [[nodiscard]] const El* el() const noexcept { return std::get_if<El>(&value); }
  [[nodiscard]] El* el() noexcept { return std::get_if<El>(&value); }
  friend bool operator==(const Node&, const Node&) = default;
};

inline auto El::elements() const {
  return children | std::views::filter([](const Node& n) { return n.el() != nullptr; }) |
         std::views::transform([](const Node& n) -> const El& { return *n.el(); });
}

inline auto El::find_all(std::string_view local_name) const {
  return elements() | std::views::filter([local_name](const El& e) { return e.local() == local_name; });
}

/// `text` without the Unicode White_Space characters at either end.
[[nodiscard]] std::string_view trim(std::string_view text) noexcept;
/// Whether the code point has the Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t c) noexcept;
/// The whole of `text` read as a decimal floating-point number (optional sign; "inf", "infinity"
/// and "nan" in any case). A magnitude too large reads as an infinity, one too small as zero, both
/// with their sign. None when any part of the text is not the number.
[[nodiscard]] std::optional<double> read_number(std::string_view text) noexcept;

}  // namespace vt::idml::xml
