#pragma once
// The review of another application's shortcut list: what the import will do (the plan view) and
// what it did (the after-import report), drawn in place of the table by `Draw::review`. Entries
// hold user text (the foreign items and shortcuts as written); they are painted, never used as
// identities or formats.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vt::keymap::ui::view::review {

/// What the review asks for in one frame.
namespace act {
struct Pick {
  std::size_t suggestion = 0;
  std::size_t candidate = 0;
};
struct Import {};
struct Close {};
struct Copy {
  std::string text;
};
}  // namespace act
using Act = std::variant<act::Pick, act::Import, act::Close, act::Copy>;

/// One line of a section.
struct Entry {
  std::optional<std::size_t> line;
  std::string text;
  std::string note;
  std::string around;
  /// A part of `around` kept whole in a right-to-left line (a chord list).
  std::string inner;
  /// `around` in the ordinary text colour rather than the weak one.
  bool plain_around = false;
  friend bool operator==(const Entry&, const Entry&) = default;
};

/// A section's title (already translated) and its entries.
struct Section {
  std::string title;
  std::vector<Entry> entries;
};

/// The Copy Report text: the title and count lines, then each section that has entries after an
/// empty line, its title, and its entries indented by two blanks; `line_text` words "line {n}".
[[nodiscard]] std::string report_text(const std::string& title, const std::string& count,
                                      const std::vector<Section>& sections,
                                      const std::function<std::string(std::size_t)>& line_text);

}  // namespace vt::keymap::ui::view::review
