#pragma once
// Which export records a file's version has, what stands in for a missing one and which decoded
// EPUB pairs the version keeps. The steps themselves are `export_step` and `publish_export_step`
// (`later_steps.h`).

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::indd::model::prefs {

using DefaultPairs = std::vector<std::pair<std::string_view, std::string_view>>;

/// The reflowable EPUB settings of a file without its record.
[[nodiscard]] DefaultPairs epub_defaults(std::uint32_t major, std::uint32_t minor);
/// Whether a decoded EPUB pair exists in a file of this version.
[[nodiscard]] bool epub_pair_kept(std::string_view name, std::uint32_t major, std::uint32_t minor);

}  // namespace vt::indd::model::prefs
