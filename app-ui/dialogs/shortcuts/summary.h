#pragma once
// Every command that has a shortcut, grouped as the table's All Commands area groups them, as plain
// text and as a stand-alone HTML page, each shortcut written as the dialog shows it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keymap/keymap.h"
#include "app-ui/dialogs/shortcuts/text.h"

namespace vt::keymap::ui::summary {

struct Group {
  /// Empty when the commands have no heading.
  std::string title;
  /// Label and shortcut texts, in catalogue order.
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  std::uint8_t rank = 0;
  friend bool operator==(const Group&, const Group&) = default;
};

[[nodiscard]] std::vector<Group> groups(const Keymap& keymap, const Text& text);
[[nodiscard]] std::string text(const Keymap& keymap, const Text& host, std::string_view title);
[[nodiscard]] std::string html(const Keymap& keymap, const Text& host, std::string_view title);
/// The chord, followed by the scope's name in parentheses when the binding names a scope other
/// than the command's.
[[nodiscard]] std::string binding_text(const Keymap& keymap, const Text& host, const Binding& binding,
                                       const Scope& entry_scope);
/// & < > " ' replaced by their character references.
[[nodiscard]] std::string escape_html(std::string_view text);
/// Each control character (below U+0020, U+007F to U+009F) replaced by a blank.
[[nodiscard]] std::string one_line(std::string_view text);

}  // namespace vt::keymap::ui::summary
