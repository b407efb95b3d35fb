#pragma once
// The credits view's data and orderings: the built-in contributors and AI models, how a contributor
// is named, the ten sort keys, the view's choices kept in the toolkit's temporary memory, and the
// number forms the tables show. Nothing here is written to disk.

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::ui {
class Context;
}

namespace vt::app_ui::credits {

/// One built-in contributor.
struct Contributor {
  std::string handle;  ///< the user name on the code-hosting service
  std::string first;   ///< first commit, an ISO 8601 UTC time stamp; may be empty
  std::string last;    ///< last commit, the same form; may be empty
  std::optional<std::string> display_name;
  std::optional<std::string> full_name{};
  std::uint64_t merged_prs = 0;
  std::uint64_t commits = 0;
  std::uint64_t lines_added = 0;
  std::uint64_t lines_deleted = 0;
  std::uint64_t binary_added = 0;
  std::uint64_t binary_removed = 0;

  /// Lines added − lines deleted, exact.
  [[nodiscard]] __int128 lines_delta() const { return static_cast<__int128>(lines_added) - lines_deleted; }
  /// "@handle: … PRs, … commits, +… / −… lines (Δ …), +… / −… binary assets, first – last".
  [[nodiscard]] std::string summary() const;
};

/// One built-in AI model credited with commits.
struct Model {
  std::string company, model, version;
  std::uint64_t commits = 0;
  std::uint64_t lines_added = 0;
  std::uint64_t lines_removed = 0;
};

enum class NameMode : std::uint8_t { username = 0, display_name = 1, real_name = 2 };
inline constexpr std::uint8_t k_name_modes = 3;
/// "Username", "Display name", "Real name" (English; translated where drawn).
[[nodiscard]] std::string_view label(NameMode mode) noexcept;
/// The shown name: "@handle", or the display or full name with "@handle" when there is none.
[[nodiscard]] std::string name(const Contributor& c, NameMode mode);

enum class SortKey : std::uint8_t {
  name = 0,
  merged_prs,
  commits,
  lines_added,
  lines_deleted,
  line_delta,
  binary_added,
  binary_removed,
  first_commit,
  last_commit,
};
inline constexpr std::uint8_t k_sort_keys = 10;
/// The long label (menus and hover texts) and the short one (column heads), in English.
[[nodiscard]] std::string_view long_label(SortKey key) noexcept;
[[nodiscard]] std::string_view short_label(SortKey key) noexcept;
/// Ascending for the name and the two time stamps, descending for the counts.
[[nodiscard]] bool default_ascending(SortKey key) noexcept;

/// The view's choices, under "credits_view" in the toolkit's temporary memory. The default lists the
/// contributors by user name, in the order they joined, as a grab bag.
struct View {
  bool ascending = true;
  std::uint8_t layout = 0;  ///< 0 grab bag, 1 table
  NameMode name_mode = NameMode::username;
  SortKey key = SortKey::first_commit;
  friend bool operator==(const View&, const View&) = default;
};

/// "1,234,567".
[[nodiscard]] std::string group(std::uint64_t n);
/// "+1,234" or "−1,234" (U+2212); magnitudes past 64 bits print as the largest 64-bit number.
[[nodiscard]] std::string signed_text(__int128 d);
/// "—" for an empty stamp; its first 10 bytes when byte 10 starts a character; else the whole text.
[[nodiscard]] std::string day(std::string_view stamp);

/// The ordering of two contributors by one key, before any reversal.
[[nodiscard]] std::strong_ordering compare(const Contributor& a, const Contributor& b, NameMode mode,
                                           SortKey key);
/// The entries in display order: stable by `compare`, reversed when descending, remaining ties by
/// name ascending (never reversed) and then by handle.
[[nodiscard]] std::vector<const Contributor*> sorted(std::span<const Contributor> entries, NameMode mode,
                                                     SortKey key, bool ascending);

/// The share of all commits a model's row shows: commits × 100 / the denominator, no decimals. The
/// denominator is the models' largest commit count (at least 1), raised to `total_commits`.
[[nodiscard]] std::uint64_t share_percent(const Model& model, std::span<const Model> models,
                                          std::uint64_t total_commits);

// [SECTION] The view (credits_ui.cpp), drawn inside the About window's credits area.

/// The address of a contributor's profile on the code-hosting service: the public repository's
/// origin and the handle.
[[nodiscard]] std::string profile_address(std::string_view handle);
/// The control row: name modes, the sort key's combo box ("credits_sort"), the direction and the
/// layout; changes `view`.
void controls(ui::Context& ctx, std::string_view language, View& view);
/// The striped table of sorted contributors ("credits_table"); a head click changes `view`, a name
/// click adds its profile to `pending_urls`.
void table(ui::Context& ctx, const std::vector<const Contributor*>& entries, std::string_view language,
           View& view, std::vector<std::string>& pending_urls);
/// The Contributors tab over the built-in list, its view kept under "credits_view".
void contributors_ui(ui::Context& ctx, std::string_view language, std::vector<std::string>& pending_urls);
/// The Models tab over the built-in list.
void models_ui(ui::Context& ctx, std::string_view language);

}  // namespace vt::app_ui::credits
