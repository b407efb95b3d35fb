#pragma once
// The two JSON forms shortcut sets leave the program in. The shortcut-set file carries one set:
//   {"format": "plait-keymap", "name": ..., "overrides": <map or list form>, "version": 1}
// pretty-printed with two blanks a level, what the user keeps (Profiles::export_file and
// Profiles::import_file). The stored value under ui.json's "shortcutSets" carries every user set:
//   {"version": 1, "active": ..., "sets": [{"name": ..., "overrides": <list form>}, ...]}
// read leniently by Profiles::read_stored, which drops what it cannot use and records it. Neither
// form holds problems; the stored value holds no built-in set.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json_fwd.h"
#include "keymap/profiles.h"

namespace vt::keymap {

/// The "format" of a shortcut-set file.
inline constexpr std::string_view k_set_file_format = "plait-keymap";
/// The version both forms are written with.
inline constexpr std::uint64_t k_set_format_version = 1;
/// A longer shortcut-set file is not parsed, and the exporter refuses to write one.
inline constexpr std::size_t k_max_set_file_bytes = std::size_t{4} << 20;

/// The stored value, members in the order "version", "active", "sets"; user sets in name order,
/// each {"name", "overrides"} with the overrides in the list form.
void write_json(base::json::Out& out, const Profiles& profiles);

}  // namespace vt::keymap
