#pragma once
// The one serialiser of IDML XML: elements holding elements and no text put each child on a line
// of its own, indented by tabs; an element holding text has all of its content written inline, as
// it stands, so that a tree read back and written again gives the same bytes. Attributes go in
// list order, only the first of a name. What XML 1.0 cannot carry is dropped (C0 controls other
// than tab, line feed and carriage return; U+FFFE and U+FFFF) and ill-formed UTF-8 is written as
// U+FFFD, so the output is always well-formed. A carriage return is written as a reference in text
// and CDATA as in attributes, since a literal one would read back as a line feed.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "idml/xml/tree.h"

namespace vt::idml::xml {

/// The declaration line every document starts with, 56 bytes with its line feed.
inline constexpr std::string_view k_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

/// Appends `text` escaped for an attribute value (`attribute`) or for element text.
void escape_into(std::string& out, std::string_view text, bool attribute);
/// Appends the element and its subtree, starting with `indent` tabs and ending with a line feed.
void write(const El& element, std::string& out, std::size_t indent);
/// The declaration line and the root.
[[nodiscard]] std::string document(const El& root);
/// The declaration line, `pi` as it is (the whole instruction), a line feed and the root.
[[nodiscard]] std::string document_with_pi(const El& root, std::string_view pi);

/// The longest CDATA section the streaming writer's callers ask for.
inline constexpr std::size_t k_cdata_section = 262144;

/// Base64 in CDATA as `Xml::base64_cdata` writes it, given a section at a time so that a large
/// encoding need not be held whole; the sections joined are the bytes of the one call.
class Base64Cdata {
 public:
  explicit Base64Cdata(std::span<const std::uint8_t> bytes, std::size_t max_section = k_cdata_section);
  /// The length of the whole encoding.
  [[nodiscard]] std::size_t size() const;
  /// Appends the next section to `out`; false when none is left.
  bool next(std::string& out);

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t step_ = 0;  ///< bytes encoded per section, whole lines of them
  std::size_t at_ = 0;
};

/// A streaming writer of one part: the start tag's attributes stay pending (set, replaced in place,
/// tested, removed) until content or the end comes; children of elements without text go on
/// tab-indented lines; control characters in text become "<?ACE {hex}?>" instructions; CDATA is
/// cut into sections of at most a given length at character boundaries. Escaping and the
/// dropping of what XML cannot carry are those of `escape_into`. Names are written as given.
class Xml {
 public:
  /// A buffer holding the declaration line.
  Xml();
  Xml& start(std::string_view name);
  Xml& attr(std::string_view name, std::string_view value);
  Xml& attr_opt(std::string_view name, const std::optional<std::string>& value);
  /// Each pair unless a pending attribute already has its name.
  Xml& attrs_missing(std::span<const std::pair<std::string_view, std::string_view>> pairs);
  [[nodiscard]] bool has_attr(std::string_view name) const;
  Xml& remove_attr(std::string_view name);
  Xml& text(std::string_view text);
  /// One or more sections of at most `max_section` bytes; nothing for an empty text.
  Xml& cdata(std::string_view text, std::size_t max_section = k_cdata_section);
  /// `bytes` as standard padded Base64 in lines of 76 characters, encoded straight into the part in
  /// sections of at most `max_section` bytes; nothing for no bytes.
  Xml& base64_cdata(std::span<const std::uint8_t> bytes, std::size_t max_section = k_cdata_section);
  /// Closes a pending start tag and makes the element one holding text, as `base64_cdata` does,
  /// and gives the length of the bytes so far: where text that the caller writes later belongs.
  std::size_t text_here();
  /// "<?{content}?>", on a line of its own at the top level.
  Xml& pi(std::string_view content);
  Xml& empty(std::string_view name, std::span<const std::pair<std::string_view, std::string_view>> attrs);
  /// Closes the innermost element, as an empty-element tag when it got no content.
  Xml& end();
  /// Closes every open element and gives the bytes.
  [[nodiscard]] std::string finish();

 private:
  void close_start();
  void indent(std::size_t depth);

  std::string buf_;
  std::vector<std::string> stack_;
  std::vector<std::pair<std::string, std::string>> attrs_;
  bool open_ = false;
  bool in_text_ = false;
};

}  // namespace vt::idml::xml
