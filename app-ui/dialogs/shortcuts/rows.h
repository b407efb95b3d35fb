#pragma once
// The data side of the dialog's command table: which area tabs exist, which lines an area, search
// and filter give, what each line holds and how lines group under headings, kept in a one-entry
// cache so that a table drawn every frame rebuilds only when something the build reads changed.
// Reads the keymap, never changes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "keymap/keymap.h"
#include "app-ui/dialogs/shortcuts/options.h"
#include "app-ui/dialogs/shortcuts/text.h"

namespace vt::keymap::ui {

enum class Filter : std::uint8_t { All = 0, WithShortcut = 1, Changed = 2, Conflicts = 3 };
[[nodiscard]] std::string filter_label(Filter filter, const Text& text);

/// An area tab. `name` is the menu name (Menu), the scope (Panel) or the extra area's name (Extra);
/// empty for the others.
struct AreaId {
  enum class Kind : std::uint8_t { All, Menu, Tools, Panel, Other, Extra, Fixed };
  Kind kind = Kind::All;
  std::string name{};

  [[nodiscard]] static AreaId all() { return {}; }
  [[nodiscard]] static AreaId menu(std::string name) { return {Kind::Menu, std::move(name)}; }
  [[nodiscard]] static AreaId tools() { return {Kind::Tools, {}}; }
  [[nodiscard]] static AreaId panel(std::string scope) { return {Kind::Panel, std::move(scope)}; }
  [[nodiscard]] static AreaId other() { return {Kind::Other, {}}; }
  [[nodiscard]] static AreaId extra(std::string name) { return {Kind::Extra, std::move(name)}; }
  [[nodiscard]] static AreaId fixed() { return {Kind::Fixed, {}}; }
  friend bool operator==(const AreaId&, const AreaId&) = default;
};

struct AreaEntry {
  AreaId id;
  std::string label;
  friend bool operator==(const AreaEntry&, const AreaEntry&) = default;
};

/// The search: the trimmed text lower-cased in full (root locale), and the same text read as a
/// trigger, folded for the platform.
struct Query {
  std::string text;
  std::optional<Trigger> trigger;

  [[nodiscard]] static Query of(std::string_view typed, Platform platform);
  /// The query is empty, or the lower-cased text holds it.
  [[nodiscard]] bool hit(std::string_view candidate) const;
};

/// One shortcut shown in a command row.
struct Chip {
  std::string text;
  Binding binding;
  /// Not among the command's defaults.
  bool added = false;
  friend bool operator==(const Chip&, const Chip&) = default;
};

struct Row {
  CommandRef command;
  std::string key;
  std::string label;
  /// The menu levels between the heading and the command.
  std::vector<std::string> path;
  std::vector<Chip> chips;
  /// Position in the whole catalogue.
  std::size_t index = 0;
  bool changed = false;
  /// A tool sharing a trigger with another tool of its group: pressing it cycles through them.
  bool cycles = false;
  bool conflict = false;
  friend bool operator==(const Row&, const Row&) = default;
};

struct FixedLine {
  std::string label;
  std::string keys;
  /// The command whose current bindings hold the fixed key's trigger.
  std::optional<std::string> holder;
  friend bool operator==(const FixedLine&, const FixedLine&) = default;
};

namespace line {
struct Group {
  std::string label;
  bool collapsed = false;
  friend bool operator==(const Group&, const Group&) = default;
};
}  // namespace line
using Line = std::variant<line::Group, Row, FixedLine>;

struct Built {
  std::vector<Line> lines;
  /// Rows or fixed lines that passed area, search and filter, collapsed ones included.
  std::size_t total = 0;
  /// Same-scope conflicts of the whole keymap, default twins left out.
  std::size_t conflicts = 0;
  /// Conflicts between nested scopes.
  std::size_t shadowed = 0;

  /// The first shown row of the command.
  [[nodiscard]] std::optional<std::size_t> position(const CommandRef& command) const;
  friend bool operator==(const Built&, const Built&) = default;
};

/// What the table asks the cache for.
struct RowKey {
  std::string_view query;
  const AreaId& area;
  const std::set<std::string>& collapsed;
  Filter filter = Filter::All;
};

/// Heading, rank and how many leading menu segments a row's path leaves out.
struct Heading {
  std::optional<std::string> label;
  std::uint8_t rank = 0;
  std::size_t skip = 0;
  friend bool operator==(const Heading&, const Heading&) = default;
};
inline constexpr std::size_t k_skip_all = static_cast<std::size_t>(-1);

[[nodiscard]] std::vector<AreaEntry> areas(const Keymap& keymap, const Options& options, const Text& text);
[[nodiscard]] Heading group(const AreaId& area, const Bindable& entry, bool submenus, const Text& text);
[[nodiscard]] std::string panel_label(const Text& text, std::string_view scope);
/// The lines for the key, computed afresh.
[[nodiscard]] Built build(const Keymap& keymap, const Options& options, const Text& text, const RowKey& key);

/// One entry: the last key and its lines. The stored key holds everything the build reads: the
/// search text as typed, area, collapsed set, filter, the keymap (catalogue, platform, overrides),
/// which options built it, and the language of the host's texts (a host may make its `Text` anew
/// each frame; texts of one language are taken to be the same texts).
class RowCache {
 public:
  const Built& get(const Keymap& keymap, const Options& options, const Text& text, const RowKey& key);
  [[nodiscard]] bool empty() const noexcept { return !stored_; }
  /// Rebuilds so far, for tests and benchmarks.
  [[nodiscard]] std::size_t rebuilds() const noexcept { return rebuilds_; }

 private:
  struct Stored {
    std::string query;
    AreaId area;
    std::set<std::string> collapsed;
    Filter filter = Filter::All;
    Keymap keymap;
    const Options* options = nullptr;
    std::string language;
    Built built;
  };
  [[nodiscard]] bool holds(const Keymap& keymap, const Options& options, const Text& text, const RowKey& key) const;
  std::optional<Stored> stored_;
  std::size_t rebuilds_ = 0;
};

}  // namespace vt::keymap::ui
