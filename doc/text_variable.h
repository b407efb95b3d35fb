#pragma once
// Text variables: named pieces of text the document computes. A story shows variable n of the
// document's list through the mark character U+E100 + n, so only the first 256 can be shown, and a
// mark refers to its variable by position, not by name.
//
// Stored form: one object holding "name", the kind's "type" and the kind's own keys side by side,
// then "before" and "after" when not empty. Unlike most records it has no array form.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "base/shared.h"

namespace vt::doc {

/// Whether a running header shows the first or the last matching text on its page.
enum class Use : std::uint8_t { first_on_page, last_on_page };
std::span<const base::EnumName<Use>> enum_names(Use);

namespace var_kind {

struct Custom {
  std::string text;
  friend bool operator==(const Custom&, const Custom&) = default;
};
/// The name of the document's last page, or of the current section's last page.
struct LastPageNumber {
  bool section = false;
  friend bool operator==(const LastPageNumber&, const LastPageNumber&) = default;
};
struct ChapterNumber {
  friend bool operator==(const ChapterNumber&, const ChapterNumber&) = default;
};
/// The document's title, with the file extension when `extension` is set.
struct FileName {
  bool extension = false;
  friend bool operator==(const FileName&, const FileName&) = default;
};
/// The dates carry a pattern of `format_date` (doc/vars.h).
struct CreationDate {
  std::string format;
  friend bool operator==(const CreationDate&, const CreationDate&) = default;
};
struct ModificationDate {
  std::string format;
  friend bool operator==(const ModificationDate&, const ModificationDate&) = default;
};
struct OutputDate {
  std::string format;
  friend bool operator==(const OutputDate&, const OutputDate&) = default;
};
/// Computed per page by the text composer; `character` means `style` names a character style.
struct RunningHeader {
  std::string style;
  Use use = Use::first_on_page;
  bool character = false;
  friend bool operator==(const RunningHeader&, const RunningHeader&) = default;
};
/// A variable taken over from another application, shown as its last result there.
struct Imported {
  std::string variable_type;
  std::string result;
  std::string settings_element;
  /// Key and value pairs.
  std::vector<std::array<std::string, 2>> settings;
  friend bool operator==(const Imported&, const Imported&) = default;
};

}  // namespace var_kind

using VarKind = std::variant<var_kind::Custom, var_kind::LastPageNumber, var_kind::ChapterNumber,
                             var_kind::FileName, var_kind::CreationDate, var_kind::ModificationDate,
                             var_kind::OutputDate, var_kind::RunningHeader, var_kind::Imported>;

struct TextVariable {
  /// Matched exactly; lookups take the first match.
  std::string name;
  VarKind kind;
  /// Shown around the value.
  std::string before;
  std::string after;

  /// The given name and kind with empty `before` and `after` (`new` being taken by the language).
  [[nodiscard]] static TextVariable make(std::string name, VarKind kind);
  friend bool operator==(const TextVariable&, const TextVariable&) = default;
};

using TextVariableList = std::vector<TextVariable>;

void write_json(base::json::Out&, const TextVariable&);
base::json::Status read_json(const base::json::Value&, TextVariable&);

namespace vars {

/// The seven variables a new document starts with and a stored document without "textVariables"
/// is read with.
[[nodiscard]] TextVariableList defaults();

/// The default list as one shared value, so that documents holding it share a single copy.
[[nodiscard]] const base::Shared<TextVariableList>& shared_defaults();

/// The mark character of variable n: U+E100 + n for n below 256.
[[nodiscard]] std::optional<char32_t> var_char(std::size_t n);
/// The variable index a mark character stands for: U+E100 to U+E1FF only.
[[nodiscard]] std::optional<std::size_t> var_index(char32_t c);

}  // namespace vars

}  // namespace vt::doc
